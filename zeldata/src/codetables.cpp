// The four code-master tables: loading "smast.dat", "emast.dat", "imast.dat" and "imemb.dat"
// and answering lookups by code and by position.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/file_util.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "zelutil/zellog.h"

namespace zeldata {

namespace {

// atoi: leading digits with an optional sign, 0 otherwise; clamped to 32 bits.
std::int32_t ToInt(const std::string& text) {
    errno = 0;
    // Parsed in 64 bits so that the range test sees the real number: "99999999999" gives
    // 2147483647 and not its low 32 bits. strtoll itself stops at its own limits, so still longer
    // numbers clamp the same way.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}
double ToReal(const std::string& text) {
    return text.empty() ? 0.0 : pal::AtofC(text.c_str());
}
std::int32_t ToFlag(const std::string& text) {
    // Only the exact text "1" sets a flag; "01", "Y" and an empty field all give 0. The fields
    // arrive trimmed, so blanks do not matter.
    return text == "1" ? 1 : 0;
}

struct Letter {
    const char* text;
    int value;
};
// Compares whole texts, case included, and gives the fallback for an empty or unknown one. Where
// the fallback equals a listed value, the result alone cannot tell the two cases apart.
int FromLetters(const std::string& text, std::initializer_list<Letter> list, int fallback) {
    for (const auto& l : list)
        if (text == l.text) return l.value;
    return fallback;
}
// Shifts 1, 2 and 3 to 0, 1 and 2. Other numbers give 0 as well, so a kind of 0 does not prove
// that the column held 1.
int NumKind(std::int32_t n) {
    return n == 1 ? 0 : n == 2 ? 1 : n == 3 ? 2 : 0;
}
int Market(const std::string& t) {
    // A row counts as market 1 unless the field is exactly "S".
    return FromLetters(t, {{"A", 1}, {"S", 2}}, 1);
}
int GroupKind(const std::string& t) {
    return FromLetters(t, {{"X", 0}, {"I", 1}, {"S", 2}}, 0);
}

// The fields of one row after the first: cut at "|", trimmed; missing ones read as empty.
class RowFields {
public:
    explicit RowFields(std::string rest) : rest_(std::move(rest)) {}
    // Each call uses up one column, so the order of calls is the column order of the file. A
    // column that is not needed must still be fetched, or the ones after it shift.
    std::string Next() {
        std::string field;
        CutField(rest_, field, '|');
        detail::TrimBoth(field);
        return field;
    }

private:
    std::string rest_;
};

// The first column, the code, is already taken when this runs. The numbers in the field names are
// column positions: flag2 is the second column, num15 the fifteenth, flag39 the last one read.
// Adding or moving a line here changes what the lines after it receive.
void ParseStock(tagstTI_CODE_STOCK_ITEM& r, RowFields& f) {
    r.flag2 = ToFlag(f.Next());
    r.name = f.Next();
    // An unknown letter gives 8, the value of "S", which is also what GetStockKind gives for a
    // position that is not in the table.
    r.stockKind = FromLetters(f.Next(),
                              {{"F", 0},
                               {"L", 2},
                               {"M", 3},
                               {"N", 4},
                               {"P", 5},
                               {"Q", 6},
                               {"R", 7},
                               {"S", 8},
                               {"T", 9},
                               {"U", 10},
                               {"X", 13},
                               {"Y", 14}},
                              8);
    r.marketText = f.Next();
    r.market = Market(r.marketText);
    r.industryKey = f.Next();
    r.sectorKey = f.Next();
    r.text8 = f.Next();
    r.flag9 = ToFlag(f.Next());
    // The text is kept beside the number because an empty mark gives 0, the same as "XA"; only the
    // text tells them apart.
    r.exMarkText = f.Next();
    r.exMark = FromLetters(
        r.exMarkText,
        {{"XA", 0}, {"XB", 1}, {"XD", 2}, {"XN", 3}, {"XR", 4}, {"XS", 5}, {"XT", 6}, {"XW", 7}, {"X", 8}},
        0);
    r.flag11 = ToFlag(f.Next());
    r.flag12 = ToFlag(f.Next());
    r.flag13 = ToFlag(f.Next());
    r.flag14 = ToFlag(f.Next());
    // The number is kept as read and its kind derived from it: "2" gives num15 2 and kind15 1.
    r.num15 = ToInt(f.Next());
    r.kind15 = NumKind(r.num15);
    r.num16 = ToInt(f.Next());
    r.kind16 = NumKind(r.num16);
    r.num17 = ToInt(f.Next());
    r.flag18 = ToFlag(f.Next());
    r.boardText = f.Next();
    // An unknown or empty board reads as 0, like "T1"; boardText keeps what the file said.
    r.board = FromLetters(r.boardText, {{"T1", 0}, {"T2", 1}, {"T3", 2}, {"TB", 3}}, 0);
    r.flag20 = ToFlag(f.Next());
    r.state21 = FromLetters(f.Next(), {{"0", 0}, {"1", 1}, {"2", 2}}, 0);
    r.text22 = f.Next();
    r.real23 = ToReal(f.Next());
    r.real24 = ToReal(f.Next());
    r.real25 = ToReal(f.Next());
    r.real26 = ToReal(f.Next());
    r.real27 = ToReal(f.Next());
    r.num28 = ToInt(f.Next());
    r.text29 = f.Next();
    r.flag30 = ToFlag(f.Next());
    r.flag31 = ToFlag(f.Next());
    r.num32 = ToInt(f.Next());
    r.kind32 = NumKind(r.num32);
    r.num33 = ToInt(f.Next());
    r.kind33 = NumKind(r.num33);
    r.real34 = ToReal(f.Next());
    r.flag35 = ToFlag(f.Next());
    r.flag36 = ToFlag(f.Next());
    r.flag37 = ToFlag(f.Next());
    r.flag38 = ToFlag(f.Next());
    r.flag39 = ToFlag(f.Next());
}

// Works like ParseStock: the code is taken beforehand, the calls follow the columns from the
// second to the twenty-fourth, and the numbered fields carry their column position.
void ParseElw(tagstTI_CODE_ELW_ITEM& r, RowFields& f) {
    r.flag2 = ToFlag(f.Next());
    r.name = f.Next();
    r.elwKind = FromLetters(f.Next(), {{"I", 1}, {"V", 11}, {"W", 12}}, 12);
    r.underlyingCode = f.Next();
    r.underlyingName = f.Next();
    r.issuerCode = f.Next();
    r.issuerName = f.Next();
    r.text9 = f.Next();
    r.real10 = ToReal(f.Next());
    r.num11 = ToInt(f.Next());
    // An unknown letter gets 2, a value of its own beside 0 for "C" and 1 for "P".
    r.callPut = FromLetters(f.Next(), {{"C", 0}, {"P", 1}}, 2);
    r.real13 = ToReal(f.Next());
    r.rightForm = FromLetters(f.Next(), {{"E", 0}, {"A", 1}, {"P", 2}}, 0);
    // Here the fallback is 1, so an empty field reads the same as "A".
    r.settleKind = FromLetters(f.Next(), {{"S", 0}, {"A", 1}}, 1);
    r.num16 = ToInt(f.Next());
    r.text17 = f.Next();
    r.text18 = f.Next();
    r.text19 = f.Next();
    r.num20 = ToInt(f.Next());
    r.real21 = ToReal(f.Next());
    r.num22 = ToInt(f.Next());
    r.text23 = f.Next();
    r.real24 = ToReal(f.Next());
}

// In this file the code is the sixth column, not the first, so it is set here. It must be set
// before Load enters the record in the lookup map.
void ParseIndex(tagstTI_CODE_INDEX_ITEM& r, RowFields& f) {
    r.marketText = f.Next();
    r.market = Market(r.marketText);
    r.groupKey = f.Next();
    r.groupKindText = f.Next();
    r.groupKind = GroupKind(r.groupKindText);
    r.name = f.Next();
    r.code = f.Next();
}

// The row's first column becomes the record's code, the second the index code and the fourth the
// member code. Many rows may share a first column, which matters for Find.
void ParseIndexComp(tagstTI_CODE_INDEX_COMP_ITEM& r, RowFields& f) {
    r.indexCode = f.Next();
    r.groupKindText = f.Next();
    r.groupKind = GroupKind(r.groupKindText);
    r.memberCode = f.Next();
}

// A master that cannot be used goes to the day's log whatever the framework log's switches say:
// it is what support reads first when a user's codes are missing.
void CodeTableDayLogLine(ZELWEXLOG_FLAG kind, const char*, unsigned, const char* text) {
    zel_GetILogFile()->WriteFlush("ZEL_CODETABLE", kind == ZELWEXLOG_ERROR ? 1 : 0, text);
}
constexpr ZELLOG_TAG ZELLOG_TAG_ZEL_CODETABLE{"ZEL_CODETABLE", -1, nullptr, &CodeTableDayLogLine};

// What differs between the four tables.
template <class Rec>
struct TableTraits;
// Only the specialisations are defined, so a CTiTable for another record type does not compile
// until its constants and its Parse are supplied.
template <>
struct TableTraits<tagstTI_CODE_STOCK_ITEM> {
    static constexpr unsigned kId = CT_TI_STOCK;
    static constexpr const char* kFile = "smast.dat";
    static constexpr const char* kName = "Stock";
    static constexpr int kIid = CCT_IID_TISTOCK;
    static constexpr bool kCodeInFirst = true;
    // The stock table leaves its loaded mark in place when it is destroyed; the other three clear
    // theirs.
    static constexpr bool kUnmarkOnDestroy = false;
    static void Parse(tagstTI_CODE_STOCK_ITEM& r, RowFields& f) { ParseStock(r, f); }
};
template <>
struct TableTraits<tagstTI_CODE_ELW_ITEM> {
    static constexpr unsigned kId = CT_TI_ELW;
    static constexpr const char* kFile = "emast.dat";
    static constexpr const char* kName = "ELW";
    static constexpr int kIid = CCT_IID_TIELW;
    static constexpr bool kCodeInFirst = true;
    static constexpr bool kUnmarkOnDestroy = true;
    static void Parse(tagstTI_CODE_ELW_ITEM& r, RowFields& f) { ParseElw(r, f); }
};
template <>
struct TableTraits<tagstTI_CODE_INDEX_ITEM> {
    static constexpr unsigned kId = CT_TI_INDEX;
    static constexpr const char* kFile = "imast.dat";
    static constexpr const char* kName = "Index";
    static constexpr int kIid = CCT_IID_TIINDEX;
    // Load does not store the first column as the code for this table; ParseIndex supplies it.
    static constexpr bool kCodeInFirst = false;
    static constexpr bool kUnmarkOnDestroy = true;
    static void Parse(tagstTI_CODE_INDEX_ITEM& r, RowFields& f) { ParseIndex(r, f); }
};
template <>
struct TableTraits<tagstTI_CODE_INDEX_COMP_ITEM> {
    static constexpr unsigned kId = CT_TI_INDEX_COMP;
    static constexpr const char* kFile = "imemb.dat";
    static constexpr const char* kName = "Index member";
    static constexpr int kIid = CCT_IID_TIINDEXCOMP;
    static constexpr bool kCodeInFirst = true;
    static constexpr bool kUnmarkOnDestroy = true;
    static void Parse(tagstTI_CODE_INDEX_COMP_ITEM& r, RowFields& f) { ParseIndexComp(r, f); }
};

// The parts every table shares: the object, its unknown, the generic table and the update
// interface. The typed interface is added by the concrete table.
template <class Rec>
class CTiTable : public ICTObject, public zelcore::IZelUnknown, public IZelCodeTable, public ICTUpdate {
public:
    using Traits = TableTraits<Rec>;

    // Builds an empty table. Each concrete class calls Load from its own constructor, so a table
    // handed out has already tried its file.
    CTiTable() = default;
    virtual ~CTiTable() {
        Clear();
        if (Traits::kUnmarkOnDestroy) DataMgr().SetLoaded(Traits::kId, 0);
    }
    CTiTable(const CTiTable&) = delete;
    CTiTable& operator=(const CTiTable&) = delete;

    // ICTObject / IZelCodeTable / ICTUpdate
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    // Always frees the object, whereas Delete does so only with bit 0 set and otherwise does
    // nothing.
    void Destroy() override { Delete(1); }
    void Delete(unsigned flags) override {
        if (flags & 1u) delete this;
    }

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override {
        if (out == nullptr) return pal::E_FAIL;
        void* p = Query(id);
        // On failure the caller's pointer is left unchanged. On success no reference is added; a
        // caller that counts must call AddRef itself.
        if (p == nullptr) return pal::E_FAIL;
        *out = p;
        return 0;
    }
    int AddRef() override { return ++m_nRef; }
    // Only counts: reaching 0 does not free the table. Its life ends through Destroy or Delete.
    int Release() override { return --m_nRef; }

    int GetCount() override { return static_cast<int>(m_items.size()); }
    ZELCTPOS GetItemPos(int index) override {
        if (index < 0 || index >= GetCount()) return nullptr;
        // A position is the address of the record itself. The records are allocated one by one, so
        // positions stay valid while the list grows, but Reload and destruction end them.
        return m_items[static_cast<std::size_t>(index)].get();
    }
    ZELCTPOS Find(const char* code) override { return FindRec(code); }
    int FindIndex(const char* code) override {
        const Rec* r = FindRec(code);
        return r == nullptr ? -1 : r->nIndex;
    }
    const char* GetCode(ZELCTPOS pos) override {
        const Rec* r = Own(pos);
        return r == nullptr ? kEmpty : r->code.c_str();
    }
    // An unknown or null code gives a null position, which GetName turns into the empty text, so
    // no separate test is needed.
    const char* GetNameByCode(const char* code) override { return GetName(Find(code)); }
    const char* GetName(ZELCTPOS pos) override {
        const Rec* r = Own(pos);
        return r == nullptr ? kEmpty : r->name.c_str();
    }
    int GetFieldCount() override { return 0; }
    const char* GetFieldString(ZELCTPOS, int) override { return kEmpty; }

    // Positions and text pointers handed out earlier are dead after this, whatever the result. The
    // mark is cleared before loading, so if the file cannot be read the table is left empty and
    // marked as not loaded.
    int Reload() override {
        Clear();
        DataMgr().SetLoaded(Traits::kId, 0);
        return Load();
    }
    int UpdateRows(const std::vector<ZelTableUpdateRow>*) override { return 0; }
    int Reserved(int, int) override { return 0; }

    // Reads the file into an empty table; 1 when it was read.
    int Load() {
        // Counts attempts, so a load that fails below is counted too.
        DataMgr().CountLoad(Traits::kId);
        CTextLineReader reader;
        const std::string path = detail::JoinPath(detail::SysPath(6), Traits::kFile);
        // The table reads what it can as ever; a file that is there and is no master text is
        // logged and the user told once a process (the rows of a damaged file say nothing true).
        static bool told = false;
        // The static flag sits in a template member, so each table type has its own: trouble with
        // the stock file does not silence a later message about the index file. The file is
        // checked on each load even after the message has been given.
        if (const char* trouble = pal::TextFileTrouble(path); trouble != nullptr && !told) {
            told = true;
            ZLOG_ERR(ZELLOG_TAG_ZEL_CODETABLE, "Code table data file %s %s", path.c_str(), trouble);
            CodeTableMessage(-1, Traits::kName);
        }
        if (!reader.Load(path.c_str())) return 0;
        std::string line;
        while (reader.NextLine(line)) {
            std::string first;
            CutField(line, first, '|');
            detail::TrimBoth(first);
            // Rows without a first field are skipped, also in the index table, where that field is
            // otherwise dropped.
            if (first.empty()) continue;
            auto rec = std::make_unique<Rec>();
            if (Traits::kCodeInFirst) rec->code = first;
            // The line has already lost its first field, so the parser starts at the second
            // column. It can be moved away because NextLine fills it anew on the next turn.
            RowFields fields(std::move(line));
            Traits::Parse(*rec, fields);
            // Taken before the record is added, so the count is the position it is about to get:
            // the first record gets 0. Own relies on nIndex matching the place in m_items.
            rec->nIndex = GetCount();
            // The first row of a code wins the lookup. If rows 0 and 5 share a code, Find gives
            // row 0, while row 5 still counts and is reached by position. The raw pointer stays
            // good after the move below, since only ownership changes hands.
            m_map.try_emplace(rec->code, rec.get());
            m_items.push_back(std::move(rec));
        }
        DataMgr().SetLoaded(Traits::kId, 1);
        return 1;
    }

protected:
    // The casts matter: with several base classes each interface may lie at its own address, and a
    // void pointer keeps no type. The caller casts back to the interface it asked for, so exactly
    // that address must be returned.
    virtual void* Query(int id) {
        switch (id) {
            case ZEL_IID_UNKNOWN:
                return static_cast<zelcore::IZelUnknown*>(this);
            case CCT_IID_CODETABLE:
                return static_cast<IZelCodeTable*>(this);
            case CCT_IID_UPDATE:
                return static_cast<ICTUpdate*>(this);
            default:
                return nullptr;
        }
    }

    // The record behind a position of this table, or null for a null or foreign position.
    const Rec* Own(ZELCTPOS pos) const {
        if (pos == nullptr) return nullptr;
        // The first 32-bit word of a record must hold the size of its type. Testing it first turns
        // away a record of another size before nIndex is read from it.
        const auto* head = static_cast<const std::int32_t*>(pos);
        if (head[0] != static_cast<std::int32_t>(sizeof(Rec))) return nullptr;
        const auto* r = static_cast<const Rec*>(pos);
        // A matching size is not enough: the record must also sit in this table at the index it
        // claims. A record of the same type from another table object fails here, because the slot
        // holds a different address.
        if (r->nIndex < 0 || static_cast<std::size_t>(r->nIndex) >= m_items.size() ||
            m_items[static_cast<std::size_t>(r->nIndex)].get() != r)
            return nullptr;
        return r;
    }

    const Rec* FindRec(const char* code) const {
        if (code == nullptr) return nullptr;
        // The code must match exactly; it is neither trimmed nor changed in case here.
        const auto it = m_map.find(code);
        return it == m_map.end() ? nullptr : it->second;
    }

private:
    void Clear() {
        // The map holds plain pointers to the records that m_items owns, so it is emptied before
        // they are freed.
        m_map.clear();
        m_items.clear();
    }

    std::int32_t m_nRef = 1;
    std::vector<std::unique_ptr<Rec>> m_items;
    std::unordered_map<std::string, const Rec*> m_map;
};

// Generates a text getter that passes the position through Own, so a null or foreign position
// gives the empty text. The pointer returned belongs to the record and lasts as long as the record
// does.
#define ZD_TEXT(name, member)                  \
    const char* name(ZELCTPOS pos) override {  \
        const auto* r = Own(pos);              \
        return r ? r->member.c_str() : kEmpty; \
    }
// The fallback is the answer for a position that is not in this table. It is chosen per getter and
// need not equal what the parser stores for an unknown field.
#define ZD_VALUE(type, name, member, fallback) \
    type name(ZELCTPOS pos) override {         \
        const auto* r = Own(pos);              \
        return r ? r->member : (fallback);     \
    }

class CTiStock final : public CTiTable<tagstTI_CODE_STOCK_ITEM>, public ICTTiStock {
public:
    // A constructor cannot return Load's result, so a missing file shows as a count of 0 and a
    // loaded mark that is not set.
    CTiStock() { Load(); }
    zelcore::IZelUnknown* GetObject() override { return this; }
    // Both bases declare this method, so one override serves both. The qualified name calls the
    // shared version; without it the method would call itself for ever.
    const char* GetCode(ZELCTPOS pos) override { return CTiTable::GetCode(pos); }
    const char* GetNameByCode(const char* code) override { return CTiTable::GetNameByCode(code); }
    const char* GetName(ZELCTPOS pos) override { return CTiTable::GetName(pos); }
    // The kind getters fall back to 2, while a row whose number is not 1, 2 or 3 has kind 0, so an
    // invalid position and an unlisted number give different answers.
    ZD_VALUE(int, GetMarket, market, 1)
    ZD_VALUE(int, GetStockKind, stockKind, 8)
    ZD_TEXT(GetIndustryKey, industryKey)
    ZD_TEXT(GetSectorKey, sectorKey)
    ZD_TEXT(GetText8, text8)
    ZD_VALUE(int, GetFlag9, flag9, 0)
    ZD_TEXT(GetExMarkText, exMarkText)
    ZD_VALUE(int, GetExMark, exMark, 0)
    ZD_VALUE(int, GetFlag11, flag11, 0)
    ZD_VALUE(int, GetFlag12, flag12, 0)
    ZD_VALUE(int, GetFlag13, flag13, 0)
    ZD_VALUE(int, GetFlag14, flag14, 0)
    ZD_VALUE(int, GetNum15, num15, 0)
    ZD_VALUE(int, GetNum15Kind, kind15, 2)
    ZD_VALUE(int, GetNum16, num16, 0)
    ZD_VALUE(int, GetNum16Kind, kind16, 2)
    ZD_VALUE(int, GetNum17, num17, 0)
    ZD_VALUE(int, GetFlag18, flag18, 0)
    ZD_TEXT(GetBoardText, boardText)
    ZD_VALUE(int, GetBoard, board, 0)
    ZD_VALUE(int, GetFlag20, flag20, 0)
    ZD_VALUE(int, GetState21, state21, 0)
    ZD_TEXT(GetText22, text22)
    ZD_VALUE(double, GetReal23, real23, 0.0)
    ZD_VALUE(double, GetReal24, real24, 0.0)
    ZD_VALUE(double, GetReal25, real25, 0.0)
    ZD_VALUE(double, GetReal26, real26, 0.0)
    ZD_VALUE(double, GetReal27, real27, 0.0)
    ZD_VALUE(int, GetNum28, num28, 0)
    ZD_TEXT(GetText29, text29)
    ZD_VALUE(int, GetFlag30, flag30, 0)
    ZD_VALUE(int, GetFlag31, flag31, 0)
    ZD_VALUE(int, GetNum32, num32, 0)
    ZD_VALUE(int, GetNum32Kind, kind32, 2)
    ZD_VALUE(int, GetNum33, num33, 0)
    ZD_VALUE(int, GetNum33Kind, kind33, 2)
    ZD_VALUE(double, GetReal34, real34, 0.0)

protected:
    // Answers the id of the typed interface here and leaves the shared ones to the base, so an
    // unknown id ends as null and QueryInterface fails.
    void* Query(int id) override {
        return id == Traits::kIid ? static_cast<ICTTiStock*>(this) : CTiTable::Query(id);
    }
};

class CTiElw final : public CTiTable<tagstTI_CODE_ELW_ITEM>, public ICTTiElw {
public:
    CTiElw() { Load(); }
    zelcore::IZelUnknown* GetObject() override { return this; }
    const char* GetCode(ZELCTPOS pos) override { return CTiTable::GetCode(pos); }
    const char* GetNameByCode(const char* code) override { return CTiTable::GetNameByCode(code); }
    const char* GetName(ZELCTPOS pos) override { return CTiTable::GetName(pos); }
    // GetCallPut gives 0 for a position that is not in the table, the value of "C", but 2 for a
    // row with an unknown letter; check the position before relying on a 0.
    ZD_VALUE(int, GetFlag2, flag2, 0)
    ZD_VALUE(int, GetElwKind, elwKind, 12)
    ZD_TEXT(GetUnderlyingCode, underlyingCode)
    ZD_TEXT(GetUnderlyingName, underlyingName)
    ZD_TEXT(GetIssuerCode, issuerCode)
    ZD_TEXT(GetIssuerName, issuerName)
    ZD_TEXT(GetText9, text9)
    ZD_VALUE(double, GetReal10, real10, 0.0)
    ZD_VALUE(int, GetNum11, num11, 0)
    ZD_VALUE(int, GetCallPut, callPut, 0)
    ZD_VALUE(double, GetReal13, real13, 0.0)
    ZD_VALUE(int, GetRightForm, rightForm, 0)
    ZD_VALUE(int, GetSettleKind, settleKind, 1)
    ZD_VALUE(int, GetNum16, num16, 0)
    ZD_TEXT(GetText17, text17)
    ZD_TEXT(GetText18, text18)
    ZD_TEXT(GetText19, text19)
    ZD_VALUE(int, GetNum20, num20, 0)
    ZD_VALUE(double, GetReal21, real21, 0.0)
    ZD_VALUE(int, GetNum22, num22, 0)

protected:
    void* Query(int id) override {
        return id == Traits::kIid ? static_cast<ICTTiElw*>(this) : CTiTable::Query(id);
    }
};

class CTiIndex final : public CTiTable<tagstTI_CODE_INDEX_ITEM>, public ICTTiIndex {
public:
    // Lookups by code in this table go by the sixth column, as ParseIndex stores it.
    CTiIndex() { Load(); }
    zelcore::IZelUnknown* GetObject() override { return this; }
    const char* GetCode(ZELCTPOS pos) override { return CTiTable::GetCode(pos); }
    const char* GetNameByCode(const char* code) override { return CTiTable::GetNameByCode(code); }
    const char* GetName(ZELCTPOS pos) override { return CTiTable::GetName(pos); }
    ZD_VALUE(int, GetMarket, market, 1)
    ZD_VALUE(int, GetGroupKind, groupKind, 0)
    ZD_TEXT(GetGroupKey, groupKey)

protected:
    void* Query(int id) override {
        return id == Traits::kIid ? static_cast<ICTTiIndex*>(this) : CTiTable::Query(id);
    }
};

// Find gives just the first row of a code. To reach all rows that share it, a caller has to walk
// the positions from 0 to GetCount and compare.
class CTiIndexComp final : public CTiTable<tagstTI_CODE_INDEX_COMP_ITEM>, public ICTTiIndexComp {
public:
    CTiIndexComp() { Load(); }
    zelcore::IZelUnknown* GetObject() override { return this; }
    const char* GetCode(ZELCTPOS pos) override { return CTiTable::GetCode(pos); }
    const char* GetNameByCode(const char* code) override { return CTiTable::GetNameByCode(code); }
    const char* GetName(ZELCTPOS pos) override { return CTiTable::GetName(pos); }
    ZD_TEXT(GetMemberCode, memberCode)
    ZD_TEXT(GetIndexCode, indexCode)
    ZD_VALUE(int, GetGroupKind, groupKind, 0)

protected:
    void* Query(int id) override {
        return id == Traits::kIid ? static_cast<ICTTiIndexComp*>(this) : CTiTable::Query(id);
    }
};

#undef ZD_TEXT
#undef ZD_VALUE

}  // namespace

// The table comes back already loaded, or empty if its file could not be read. The caller owns it
// and ends it with Destroy; the three functions below work the same way.
ICTObject* CreateStockTable() {
    return new CTiStock;
}
ICTObject* CreateElwTable() {
    return new CTiElw;
}
ICTObject* CreateIndexTable() {
    return new CTiIndex;
}
ICTObject* CreateIndexCompTable() {
    return new CTiIndexComp;
}

}  // namespace zeldata
