// The code-master manager: lookups over the four code-master tables.

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "datamgr.h"
#include "internal.h"
#include "pal/message.h"

namespace zeldata {

namespace {
bool IsNull(const char* text) {
    return text == nullptr;
}
}  // namespace

// Answers lookups by code, name, group or market from four tables. Each table is held as a pair of
// pointers: the table itself finds and walks rows, and a typed interface reads the fields of a
// row. The typed getters take the row position that the table hands out, so a lookup goes from
// code to position to field. Watch groups, code colours and short groups belong to other managers,
// which are fetched anew on each call and checked for null.
class CTiCodeMgr final : public zelcore::IZelUnknown, public IZelTiCodeMgr {
public:
    // Binding happens here, so an instance can answer lookups as soon as it exists. A table that
    // was not available stays null until BindTables is called again.
    CTiCodeMgr() { BindTables(); }
    virtual ~CTiCodeMgr() { UnbindTables(); }
    // A copy would release the same table references a second time in its destructor, so copying
    // is ruled out.
    CTiCodeMgr(const CTiCodeMgr&) = delete;
    CTiCodeMgr& operator=(const CTiCodeMgr&) = delete;

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override {
        // One interface id is answered; on failure the caller's pointer is left as it was. The
        // cast below picks one of the two base classes, whose addresses within the object differ.
        if (id != ZEL_IID_UNKNOWN || out == nullptr) return pal::E_FAIL;
        *out = static_cast<zelcore::IZelUnknown*>(this);
        return 0;
    }
    int AddRef() override { return ++m_nRef; }
    // The count is only reported. Reaching zero deletes nothing, as the instance lives until
    // DeleteCodeMgr destroys it.
    int Release() override { return --m_nRef; }

    // May be called repeatedly: a pair whose typed interface is already set is left alone, so a
    // later call picks up just what was missing before.
    void BindTables() override {
        if (m_pStock == nullptr) Bind(CT_TI_STOCK, CCT_IID_TISTOCK, m_pStockTable, m_pStock);
        if (m_pElw == nullptr) {
            Bind(CT_TI_ELW, CCT_IID_TIELW, m_pElwTable, m_pElw);
            // The maps read rows through both warrant pointers, so they are built after Bind.
            // Later reloads of the table are caught by RefreshCaches.
            BuildElwMaps();
        }
        if (m_pIndex == nullptr) Bind(CT_TI_INDEX, CCT_IID_TIINDEX, m_pIndexTable, m_pIndex);
        if (m_pIndexComp == nullptr)
            Bind(CT_TI_INDEX_COMP, CCT_IID_TIINDEXCOMP, m_pIndexCompTable, m_pIndexComp);
        // Runs even when nothing new was bound. It starts from empty lists, so repeated calls do
        // not pile up duplicates.
        BuildStockLists();
    }

    void UnbindTables() override {
        // Two releases belong to each pair: one for the table from zelGetCodeTable, one for the
        // typed interface from QueryInterface. Either pointer may be null when binding did not
        // find it.
        for (IZelCodeTable* t : {m_pStockTable, m_pElwTable, m_pIndexTable, m_pIndexCompTable})
            if (t != nullptr) t->GetUnknown()->Release();
        if (m_pStock) m_pStock->GetObject()->Release();
        if (m_pElw) m_pElw->GetObject()->Release();
        if (m_pIndex) m_pIndex->GetObject()->Release();
        if (m_pIndexComp) m_pIndexComp->GetObject()->Release();
    }

    const char* GetName(const char* code) override {
        switch (GetCodeKind(code)) {
            case 1:
                return m_pStock->GetNameByCode(code);
            case 2:
                return m_pElw->GetNameByCode(code);
            case 3:
                return m_pIndex->GetNameByCode(code);
            default:
                return kEmpty;
        }
    }

    // Tries the stock, warrant and index tables in that order and the first hit wins, so a code
    // present in both the stock and the index table reports 1. A result of 0 means that none of
    // them has it.
    int GetCodeKind(const char* code) override {
        for (int kind = 1; kind <= 3; ++kind)
            if (IsCodeOfKind(code, kind)) return kind;
        return 0;
    }

    // Membership is decided by the table lookup, not by the shape or length of the code. A null
    // code, a kind outside 1 to 3 or a table that is not bound gives 0.
    int IsCodeOfKind(const char* code, int kind) override {
        if (!Bound() || IsNull(code)) return 0;
        switch (kind) {
            case 1:
                return m_pStockTable && m_pStockTable->Find(code) ? 1 : 0;
            case 2:
                return m_pElwTable && m_pElwTable->Find(code) ? 1 : 0;
            case 3:
                if (m_pIndexTable == nullptr) return 0;
                if (m_pIndexTable->Find(code)) return 1;
                // Index codes may be passed without their leading dot: when "001" is not found as
                // it stands, ".001" is tried. The empty text is left out, as it would turn into a
                // search for a lone dot.
                return *code != '\0' && m_pIndexTable->Find((std::string(".") + code).c_str()) ? 1 : 0;
            default:
                return 0;
        }
    }

    // Kind 4, the index members, can be counted here although IsCodeOfKind knows only 1 to 3. An
    // unknown kind or an unbound table counts as 0.
    int GetCount(int kind) override {
        IZelCodeTable* t = kind == 1   ? m_pStockTable
                           : kind == 2 ? m_pElwTable
                           : kind == 3 ? m_pIndexTable
                           : kind == 4 ? m_pIndexCompTable
                                       : nullptr;
        return t ? t->GetCount() : 0;
    }

    int GetStockList(TextList& codes, TextList& names, TextList& values) override {
        // The lists are served from cached copies, so the caches are checked against the load
        // counters before anything is copied.
        RefreshCaches();
        codes.insert(codes.end(), m_codes.begin(), m_codes.end());
        names.insert(names.end(), m_names.begin(), m_names.end());
        values.insert(values.end(), m_values.begin(), m_values.end());
        return static_cast<int>(codes.size());
    }

    int GetWatchGroupList(TextList& numbers, TextList& names, TextList& counts) override {
        // Emptied before the manager is asked for, so a 0 returned for want of a manager does not
        // leave entries of an earlier call behind.
        numbers.clear(), names.clear(), counts.clear();
        IVDPortMgr* port = zelGetIVDPortMgr();
        return port ? port->GetGroupList(numbers, names, counts) : 0;
    }

    int GetStockListByMarket(int market, TextList& codes, TextList& names, TextList& values) override {
        return Collect(m_pStockTable, codes, names, values,
                       [&](ZELCTPOS p) { return m_pStock->GetMarket(p) == market; });
    }

    int GetIndexListByMarket(int market, TextList& codes, TextList& names, TextList& values) override {
        // Market 3 switches the filter off, and the row's market is then not even read. With
        // market 1, a row of market 2 is skipped.
        return Collect(m_pIndexTable, codes, names, values,
                       [&](ZELCTPOS p) { return market == 3 || m_pIndex->GetMarket(p) == market; });
    }

    // Walks the whole membership table, as each row pairs one index with one member, and keeps the
    // rows whose index code matches exactly. No leading dot is added here, so the code must be
    // written as it is in the table.
    int GetIndexMemberList(const char* indexCode, TextList& codes, TextList& names) override {
        codes.clear(), names.clear();
        if (!Bound() || m_pIndexCompTable == nullptr || IsNull(indexCode)) return 0;
        for (int i = 0; i < m_pIndexCompTable->GetCount(); ++i) {
            ZELCTPOS p = m_pIndexCompTable->GetItemPos(i);
            if (std::strcmp(m_pIndexComp->GetIndexCode(p), indexCode) != 0) continue;
            const char* member = m_pIndexComp->GetMemberCode(p);
            codes.emplace_back(member);
            // GetName looks through stocks, warrants and indexes. A member found in none of them
            // keeps its place with an empty name, so the two lists stay in step.
            names.emplace_back(GetName(member));
        }
        return static_cast<int>(codes.size());
    }

    int AddCodePropertyIfAbsent(const char* code, pal::LONG colour, pal::LONG value2, int value3) override {
        if (IsNull(code)) return 0;
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        return prop ? prop->AddIfAbsent(code, colour, value2, value3) : 0;
    }

    int RemoveCodeProperty(const char* code) override {
        if (IsNull(code)) return 0;
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        // Returning here when nothing was removed keeps the main window from repainting for no
        // change.
        if (prop == nullptr || !prop->Remove(code)) return 0;
        TellColoursChanged();
        return 1;
    }

    int RemoveAllCodeProperties() override {
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        return prop ? prop->RemoveAll() : 0;
    }

    int GetCodeProperty(const char* code, pal::LONG* colour, pal::LONG* value2, int* value3) override {
        if (IsNull(code)) return 0;
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        return prop && prop->Get(code, colour, value2, value3) ? 1 : 0;
    }

    int GetCodePropertyList(TextList& codes, std::vector<pal::LONG>& colours, std::vector<pal::LONG>& values2,
                            std::vector<int>& values3, TextList& extras) override {
        // All five lists are emptied even when there is no manager, so that 0 comes with empty
        // lists.
        codes.clear(), colours.clear(), values2.clear(), values3.clear(), extras.clear();
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        return prop ? prop->GetList(codes, colours, values2, values3, extras) : 0;
    }

    int SaveCodeProperty() override {
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        return prop ? prop->Save() : 0;
    }

    void SetCodeProperty(const char* code, pal::LONG colour, pal::LONG value2, int value3) override {
        if (IsNull(code)) return;
        IVDCodeProperty* prop = zelGetIVDCodeProperty();
        // The result of Set decides whether the main window is told; a zero result sends no
        // message.
        if (prop && prop->Set(code, colour, value2, value3)) TellColoursChanged();
    }

    // This colour comes from the setup manager, not from the code properties handled above. A null
    // code or a missing manager gives 0.
    pal::COLORREF GetStockCodeColor(const char* code) override {
        if (IsNull(code)) return 0;
        IVDSetupMgr* setup = zelGetIVDSetupMgr();
        return setup ? setup->GetCodeColor(code) : 0;
    }

    int GetWatchMaxItemCount() override {
        IVDPortMgr* port = zelGetIVDPortMgr();
        return port ? port->GetMaxItemCount() : 0;
    }

    int GetCodeListByShortGroup(const char* key, TextList& codes, TextList& names) override {
        IStockShortGroup* sg = zelGetIStockShortGroup();
        return sg ? sg->GetCodeListByShortGroup(key, codes, names) : 0;
    }

    const char* GetShortGroupName(const char* key) override {
        IStockShortGroup* sg = zelGetIStockShortGroup();
        return sg ? sg->GetShortGroupName(key) : kEmpty;
    }

    const char* GetStockCodeAt(int index) override {
        return m_pStockTable ? m_pStockTable->GetCode(m_pStockTable->GetItemPos(index)) : kEmpty;
    }

    // The single-field getters share one pattern: IsElw or IsStock proves that the typed interface
    // is set and that the code is in the table, and only then is the position looked up and the
    // field read. Without that test a null position could reach the typed getter.
    double GetElwReal13(const char* code) override {
        return IsElw(code) ? m_pElw->GetReal13(ElwPos(code)) : 0;
    }
    const char* GetStockIndustryKey(const char* code) override {
        return IsStock(code) ? m_pStock->GetIndustryKey(StockPos(code)) : kEmpty;
    }
    // A code that is no stock reports market 1, so a caller that must tell the two apart has to
    // ask IsCodeOfKind first.
    int GetStockMarket(const char* code) override {
        return IsStock(code) ? m_pStock->GetMarket(StockPos(code)) : 1;
    }
    // Stocks and warrants each report the kind stored in their own row. Anything else, index codes
    // and null included, gives 8.
    int GetSecurityKind(const char* code) override {
        if (IsStock(code)) return m_pStock->GetStockKind(StockPos(code));
        if (IsElw(code)) return m_pElw->GetElwKind(ElwPos(code));
        return 8;
    }

    // Walks the rows because Find goes by code. The comparison is exact, byte for byte, and when
    // two stocks share a name the earlier row wins.
    const char* GetStockCodeByName(const char* name) override {
        if (!Bound() || m_pStockTable == nullptr || IsNull(name)) return kEmpty;
        for (int i = 0; i < m_pStockTable->GetCount(); ++i) {
            ZELCTPOS p = m_pStockTable->GetItemPos(i);
            if (std::strcmp(m_pStockTable->GetName(p), name) == 0) return m_pStockTable->GetCode(p);
        }
        return kEmpty;
    }

    const char* GetElwUnderlyingCode(const char* code) override {
        return IsElw(code) ? m_pElw->GetUnderlyingCode(ElwPos(code)) : kEmpty;
    }
    // The field read depends on the table: text 22 for a stock, text 17 for a warrant.
    const char* GetSubText(const char* code) override {
        if (IsStock(code)) return m_pStock->GetText22(StockPos(code));
        if (IsElw(code)) return m_pElw->GetText17(ElwPos(code));
        return kEmpty;
    }
    const char* Reserved30(int, int, int, int, int) override { return kEmpty; }
    // The five numbers are ignored. Both texts are emptied so that the caller does not go on with
    // old contents.
    void Reserved31(int, int, int, int, int, std::string& out1, std::string& out2) override {
        out1.clear();
        out2.clear();
    }
    int GetStockCount() override { return Bound() && m_pStockTable ? m_pStockTable->GetCount() : 0; }
    // Picks in argument order: 0, 3, 5 gives 3, and three zeros give 0. A NaN compares unequal to
    // zero, so it counts as a value and is returned.
    double FirstNonZero(double a, double b, double c) override { return a != 0 ? a : b != 0 ? b : c; }

    int GetElwList(TextList& codes, TextList& names, TextList& values) override {
        return Collect(m_pElwTable, codes, names, values, [](ZELCTPOS) { return true; });
    }

    // Answered from the map, so an issuer appears once however many warrants it has, and the order
    // is by code rather than by table row.
    int GetElwIssuerList(TextList& codes, TextList& names, TextList& values) override {
        RefreshCaches();
        return FromMap(m_issuers, codes, names, values, false);
    }

    // The field numbers run the other way round from GetSubText: 17 for a stock, 22 for a warrant.
    int GetSubNumber(const char* code) override {
        if (IsStock(code)) return m_pStock->GetNum17(StockPos(code));
        if (IsElw(code)) return m_pElw->GetNum22(ElwPos(code));
        return 0;
    }

    int IsElwIssuer(const char* code) override {
        RefreshCaches();
        return !IsNull(code) && m_issuers.count(code) ? 1 : 0;
    }

    int GetElwListByIssuer(const char* issuer, TextList& codes, TextList& names, TextList& values) override {
        // This test also keeps a null issuer away from strcmp below. An issuer is known only if
        // some row gave both its code and its name, so one that has no name anywhere yields empty
        // lists.
        if (!IsElwIssuer(issuer)) {
            codes.clear(), names.clear(), values.clear();
            return 0;
        }
        return Collect(m_pElwTable, codes, names, values,
                       [&](ZELCTPOS p) { return std::strcmp(m_pElw->GetIssuerCode(p), issuer) == 0; });
    }

    int IsElwUnderlying(const char* code) override {
        RefreshCaches();
        return !IsNull(code) && m_underlyings.count(code) ? 1 : 0;
    }

    int GetElwListByUnderlying(const char* underlying, TextList& codes, TextList& names,
                               TextList& values) override {
        return ElwsOfUnderlying(std::nullopt, underlying, codes, names, values);
    }

    int GetElwListByUnderlyingCallPut(int callPut, const char* underlying, TextList& codes, TextList& names,
                                      TextList& values) override {
        return ElwsOfUnderlying(callPut, underlying, codes, names, values);
    }

    int GetElwListByRightForm(int form, TextList& codes, TextList& names, TextList& values) override {
        return Collect(m_pElwTable, codes, names, values,
                       [&](ZELCTPOS p) { return m_pElw->GetRightForm(p) == form; });
    }

    int GetElwUnderlyingList(TextList& codes, TextList& names, TextList& values) override {
        RefreshCaches();
        return FromMap(m_underlyings, codes, names, values, true);
    }

    const char* GetIndexNameByGroupKey(const char* key) override {
        // The key "000" is taken as belonging to no group, so it gives the empty text even if an
        // index row carries it.
        if (!Bound() || m_pIndexTable == nullptr || IsNull(key) || std::strcmp(key, "000") == 0)
            return kEmpty;
        ZELCTPOS p = FirstIndexOfKey(key);
        return p ? m_pIndex->GetName(p) : kEmpty;
    }

    int GetShortGroupList(TextList& codes, TextList& names) override {
        IStockShortGroup* sg = zelGetIStockShortGroup();
        return sg ? sg->GetShortGroupList(codes, names) : 0;
    }

    // The three lists run in step: one position describes the same index in each. Indexes that
    // share a group key are not merged, so a key can appear several times.
    int GetIndexGroupListByMarket(int market, TextList& keys, TextList& names, TextList& codes) override {
        keys.clear(), names.clear(), codes.clear();
        if (!Bound() || m_pIndexTable == nullptr) return 0;
        for (int i = 0; i < m_pIndexTable->GetCount(); ++i) {
            ZELCTPOS p = m_pIndexTable->GetItemPos(i);
            if (market != 3 && m_pIndex->GetMarket(p) != market) continue;
            keys.emplace_back(m_pIndex->GetGroupKey(p));
            names.emplace_back(m_pIndex->GetName(p));
            codes.emplace_back(m_pIndex->GetCode(p));
        }
        return static_cast<int>(keys.size());
    }

    // Gives the row number within the stock table. The negative result for an unknown code is
    // turned into 0, which is also the number of the first row, so the caller must check the code
    // separately.
    int GetStockIndexOf(const char* code) override {
        if (!Bound() || m_pStockTable == nullptr || IsNull(code)) return 0;
        const int index = m_pStockTable->FindIndex(code);
        return index < 0 ? 0 : index;
    }

    // A code that is no warrant gets 2 here, while the Real and Num getters nearby fall back to 0.
    int GetElwCallPut(const char* code) override {
        return IsElw(code) ? m_pElw->GetCallPut(ElwPos(code)) : 2;
    }
    double GetElwReal21(const char* code) override {
        return IsElw(code) ? m_pElw->GetReal21(ElwPos(code)) : 0;
    }
    const char* GetElwIssuerCode(const char* code) override {
        return IsElw(code) ? m_pElw->GetIssuerCode(ElwPos(code)) : kEmpty;
    }
    const char* GetElwText9(const char* code) override {
        return IsElw(code) ? m_pElw->GetText9(ElwPos(code)) : kEmpty;
    }
    const char* GetElwText19(const char* code) override {
        return IsElw(code) ? m_pElw->GetText19(ElwPos(code)) : kEmpty;
    }
    const char* GetElwText18(const char* code) override {
        return IsElw(code) ? m_pElw->GetText18(ElwPos(code)) : kEmpty;
    }
    int GetElwNum20(const char* code) override { return IsElw(code) ? m_pElw->GetNum20(ElwPos(code)) : 0; }
    double GetElwReal10(const char* code) override {
        return IsElw(code) ? m_pElw->GetReal10(ElwPos(code)) : 0;
    }
    const char* GetElwUnderlyingName(const char* code) override {
        return IsElw(code) ? m_pElw->GetUnderlyingName(ElwPos(code)) : kEmpty;
    }
    int IsElwCode(const char* code) override { return IsCodeOfKind(code, 2); }

    // This getter and the next differ only in the flag, which chooses which of the stock's two
    // keys is matched against the group keys of the indexes.
    const char* GetStockIndustryIndexCode(const char* code) override { return IndexOfStockKey(code, true); }
    const char* GetStockSectorIndexCode(const char* code) override { return IndexOfStockKey(code, false); }

    // Takes off one dot at most: ".001" becomes "001", "..1" becomes ".1", and a text without a
    // leading dot comes back unchanged. It undoes the dot that IsCodeOfKind adds for its second
    // try.
    std::string StripIndexPrefix(std::string text) override {
        if (!text.empty() && text[0] == '.') text.erase(0, 1);
        return text;
    }

    int GetStockListByKind(int kind, TextList& codes, TextList& names, TextList& values) override {
        return Collect(m_pStockTable, codes, names, values,
                       [&](ZELCTPOS p) { return m_pStock->GetStockKind(p) == kind; });
    }

    // Types 0 to 4 each stand for a pairing of market and group kind, and any other type takes
    // every index. A row with market 2 and kind 1 is taken for type 2 but not for 0, 1, 3 or 4;
    // with kind 0 it is taken for type 0, which covers both markets.
    int GetIndexListByType(int type, TextList& codes, TextList& names, TextList& keys) override {
        codes.clear(), names.clear(), keys.clear();
        if (!Bound() || m_pIndexTable == nullptr) return 0;
        for (int i = 0; i < m_pIndexTable->GetCount(); ++i) {
            ZELCTPOS p = m_pIndexTable->GetItemPos(i);
            const int market = m_pIndex->GetMarket(p);
            const int kind = m_pIndex->GetGroupKind(p);
            bool take = true;
            switch (type) {
                case 0:
                    take = (market == 1 || market == 2) && kind == 0;
                    break;
                case 1:
                    take = market == 1 && kind == 1;
                    break;
                case 2:
                    take = market == 2 && kind == 1;
                    break;
                case 3:
                    take = market == 1 && kind == 2;
                    break;
                case 4:
                    take = market == 2 && kind == 2;
                    break;
                default:
                    break;
            }
            if (!take) continue;
            codes.emplace_back(m_pIndex->GetCode(p));
            names.emplace_back(m_pIndex->GetName(p));
            keys.emplace_back(m_pIndex->GetGroupKey(p));
        }
        return static_cast<int>(codes.size());
    }

private:
    // The table pointer is stored before the interface is asked for, so a typed pointer that is
    // set has its table beside it; IsStock, IsElw and IndexOfStockKey rely on this. When the
    // interface is refused, the table stays bound and the typed pointer stays null.
    template <class Typed>
    void Bind(unsigned id, int iid, IZelCodeTable*& table, Typed*& typed) {
        table = zelGetCodeTable(id);
        if (table == nullptr) return;
        void* p = nullptr;
        if (table->GetUnknown()->QueryInterface(iid, &p) == 0) typed = static_cast<Typed*>(p);
    }

    // True as soon as one of the eight pointers is set, so it says nothing about a particular
    // table. Callers still test the table they are about to use.
    bool Bound() const {
        return m_pStockTable || m_pStock || m_pElwTable || m_pElw || m_pIndexTable || m_pIndex ||
               m_pIndexCompTable || m_pIndexComp;
    }

    // Neither this nor ElwPos tests its table pointer, so they may be called only after IsStock or
    // IsElw has accepted the code.
    ZELCTPOS StockPos(const char* code) const { return m_pStockTable->Find(code); }
    ZELCTPOS ElwPos(const char* code) const { return m_pElwTable->Find(code); }
    bool IsStock(const char* code) { return m_pStock && IsCodeOfKind(code, 1); }
    bool IsElw(const char* code) { return m_pElw && IsCodeOfKind(code, 2); }

    // The warrants of an underlying; with a call-or-put value, only those whose value equals it.
    int ElwsOfUnderlying(std::optional<int> callPut, const char* underlying, TextList& codes, TextList& names,
                         TextList& values) {
        // The map test refreshes the caches first, so an underlying that arrived with a reload is
        // known at once. It also turns away null, which strcmp below could not take.
        if (!IsElwUnderlying(underlying)) {
            codes.clear(), names.clear(), values.clear();
            return 0;
        }
        return Collect(m_pElwTable, codes, names, values, [&](ZELCTPOS p) {
            // With a call-or-put value of 1, a warrant on this underlying whose own value is 0 is
            // dropped; with no value given, both pass.
            return std::strcmp(m_pElw->GetUnderlyingCode(p), underlying) == 0 &&
                   (!callPut || m_pElw->GetCallPut(p) == *callPut);
        });
    }

    // The shared walk behind the filtered lists, which keeps table order. The predicate gets a row
    // position and must read it through the typed interface of the same table. The lists are
    // emptied before the tests, so an early 0 still leaves them empty.
    template <class Pred>
    int Collect(IZelCodeTable* table, TextList& codes, TextList& names, TextList& values, Pred take) {
        codes.clear(), names.clear(), values.clear();
        if (!Bound() || table == nullptr) return 0;
        for (int i = 0; i < table->GetCount(); ++i) {
            ZELCTPOS p = table->GetItemPos(i);
            if (!take(p)) continue;
            codes.emplace_back(table->GetCode(p));
            names.emplace_back(table->GetName(p));
            // One empty value per row keeps the three lists equally long for callers that walk
            // them with a single index.
            values.emplace_back();
        }
        return static_cast<int>(codes.size());
    }

    // The map iterates in ascending order of code, so the lists come out sorted and free of
    // duplicate codes.
    static int FromMap(const std::map<std::string, std::string>& map, TextList& codes, TextList& names,
                       TextList& values, bool skip_empty) {
        codes.clear(), names.clear(), values.clear();
        for (const auto& [code, name] : map) {
            if (skip_empty && (code.empty() || name.empty())) continue;
            codes.push_back(code);
            names.push_back(name);
            values.emplace_back();
        }
        return static_cast<int>(codes.size());
    }

    // A linear search: when several indexes share a group key, the one earliest in the table
    // stands for the group. Null means that no index carries the key.
    ZELCTPOS FirstIndexOfKey(const char* key) {
        for (int i = 0; i < m_pIndexTable->GetCount(); ++i) {
            ZELCTPOS p = m_pIndexTable->GetItemPos(i);
            if (std::strcmp(m_pIndex->GetGroupKey(p), key) == 0) return p;
        }
        return nullptr;
    }

    // Works in two steps: the stock's row gives its industry or sector key, then the first index
    // with that group key gives the code. A stock whose sector key is "013" is answered with the
    // code of the first index whose group key is "013".
    const char* IndexOfStockKey(const char* code, bool industry) {
        if (!IsStock(code) || m_pIndex == nullptr || std::strcmp(code, "000") == 0) return kEmpty;
        ZELCTPOS s = StockPos(code);
        const char* key = industry ? m_pStock->GetIndustryKey(s) : m_pStock->GetSectorKey(s);
        ZELCTPOS p = FirstIndexOfKey(key);
        return p ? m_pIndex->GetCode(p) : kEmpty;
    }

    void BuildStockLists() {
        m_codes.clear(), m_names.clear(), m_values.clear();
        // The count is noted before the table test, so with no table bound RefreshCaches does not
        // rebuild the empty lists on every call.
        m_stockLoads = DataMgr().LoadCount(CT_TI_STOCK);
        if (m_pStockTable == nullptr) return;
        for (int i = 0; i < m_pStockTable->GetCount(); ++i) {
            ZELCTPOS p = m_pStockTable->GetItemPos(i);
            // Rows without a position are left out, so these lists can be shorter than the count
            // that GetStockCount reports.
            if (p == nullptr) continue;
            m_codes.emplace_back(m_pStockTable->GetCode(p));
            m_names.emplace_back(m_pStockTable->GetName(p));
            m_values.emplace_back();
        }
    }

    void BuildElwMaps() {
        m_issuers.clear(), m_underlyings.clear();
        m_elwLoads = DataMgr().LoadCount(CT_TI_ELW);
        // Both pointers are needed, the table for positions and the typed interface for fields.
        // With either missing, both maps stay empty.
        if (m_pElwTable == nullptr || m_pElw == nullptr) return;
        for (int i = 0; i < m_pElwTable->GetCount(); ++i) {
            ZELCTPOS p = m_pElwTable->GetItemPos(i);
            const char* code = m_pElw->GetIssuerCode(p);
            const char* name = m_pElw->GetIssuerName(p);
            // The first complete row decides the name: after rows A/X and A/Y the map holds X for
            // A. A row lacking code or name is passed over, so a later complete row can still
            // supply the entry.
            if (*code && *name) m_issuers.try_emplace(code, name);
        }
        for (int i = 0; i < m_pElwTable->GetCount(); ++i) {
            ZELCTPOS p = m_pElwTable->GetItemPos(i);
            const char* code = m_pElw->GetUnderlyingCode(p);
            const char* name = m_pElw->GetUnderlyingName(p);
            if (*code && *name) m_underlyings.try_emplace(code, name);
        }
    }

    // The caches follow the tables: a reload since they were built rebuilds them. Built only at
    // binding, they would keep offering, after the master update, the stocks, issuers and
    // underlyings of the file it replaced, while every lookup by code sees the new one.
    void RefreshCaches() {
        // Each cache has its own counter, so a reload of the warrant master leaves the stock lists
        // alone. The builders store the new count themselves, which stops the next call from
        // building again.
        if (m_stockLoads != DataMgr().LoadCount(CT_TI_STOCK)) BuildStockLists();
        if (m_elwLoads != DataMgr().LoadCount(CT_TI_ELW)) BuildElwMaps();
    }

    // The application's main window repaints the codes in their new colours.
    static void TellColoursChanged() {
        // With no main window there is nobody to tell and the message is dropped. Callers store
        // the change first, since a window that repaints on this message reads the colours again.
        if (const pal::HWND main = pal::GetMainWindow(); main != 0)
            pal::SendMessage(main, pal::WM_SYSCOLORCHANGE, 0, 0);
    }

    // Starts at 1 to stand for the creator's own reference.
    std::int32_t m_nRef = 1;
    IZelCodeTable* m_pStockTable = nullptr;
    ICTTiStock* m_pStock = nullptr;
    IZelCodeTable* m_pElwTable = nullptr;
    ICTTiElw* m_pElw = nullptr;
    IZelCodeTable* m_pIndexTable = nullptr;
    ICTTiIndex* m_pIndex = nullptr;
    IZelCodeTable* m_pIndexCompTable = nullptr;
    ICTTiIndexComp* m_pIndexComp = nullptr;
    // Issuer code to issuer name; the map below does the same for underlyings. Both serve the
    // membership tests as well as the lists.
    std::map<std::string, std::string> m_issuers;
    std::map<std::string, std::string> m_underlyings;
    // Filled together, one entry in each per stock, so equal positions belong to the same stock.
    TextList m_codes, m_names, m_values;
    // The load counts of the stock and warrant tables at the time their caches were last built.
    unsigned m_stockLoads = 0;
    unsigned m_elwLoads = 0;
};

// The class is defined in this source file, so code that sees only its declaration has to create
// and delete instances through these functions.
CTiCodeMgr* CreateCodeMgr() {
    return new CTiCodeMgr;
}
void DeleteCodeMgr(CTiCodeMgr* mgr) {
    delete mgr;
}
// Converting to the base class needs the full class definition, which is why the conversion is a
// function here.
IZelTiCodeMgr* CodeMgrInterface(CTiCodeMgr* mgr) {
    return mgr;
}

IZelTiCodeMgr* zelGetITiCodeMgr() {
    CZelDataMgr& mgr = DataMgr();
    // Created on the first request and kept in the data manager, so later calls share the same
    // instance, its bound tables and its caches.
    if (mgr.m_pCodeMgr == nullptr) mgr.m_pCodeMgr = CreateCodeMgr();
    return mgr.m_pCodeMgr;
}

}  // namespace zeldata
