/*
 * Declares the abstract service through which callers ask about codes: they get the shared object
 * from the getter and look things up by code, name, key, market, kind or position. Single answers
 * come back as the return value, lists through TextList references that the caller supplies. The
 * calls go through the virtual table, so the order of declaration is part of the binary contract:
 * a method inserted in the middle moves those after it, and a module built against the old order
 * would then call the wrong one.
 */
#pragma once

// The code-master manager: one lookup service over the four code-master tables, forwarding a
// few calls to the code properties, the colour setup, the watch lists and the short groups.
// Text results point into table records (or a static empty text) and stay valid until that
// table is next reloaded.

#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {

using TextList = std::vector<std::string>;

class IZelTiCodeMgr {
public:
    // No lookup takes a table as an argument, so the lookups depend on the tables attached to this
    // object. Text pointers from earlier results lead into table records, so drop or copy them
    // before UnbindTables.
    virtual void BindTables() = 0;
    virtual void UnbindTables() = 0;
    virtual const char* GetName(const char* code) = 0;
    virtual int GetCodeKind(const char* code) = 0;
    virtual int IsCodeOfKind(const char* code, int kind) = 0;
    virtual int GetCount(int kind) = 0;
    virtual int GetStockList(TextList& codes, TextList& names, TextList& values) = 0;
    // Numbers and counts arrive as text and need converting before they are compared or added: as
    // texts, "9" sorts after "10". IVDPortMgr takes its group numbers as int, so a number from
    // this list needs the same conversion there.
    virtual int GetWatchGroupList(TextList& numbers, TextList& names, TextList& counts) = 0;
    virtual int GetStockListByMarket(int market, TextList& codes, TextList& names, TextList& values) = 0;
    virtual int GetIndexListByMarket(int market, TextList& codes, TextList& names, TextList& values) = 0;
    virtual int GetIndexMemberList(const char* indexCode, TextList& codes, TextList& names) = 0;
    virtual int AddCodePropertyIfAbsent(const char* code, pal::LONG colour, pal::LONG value2, int value3) = 0;
    virtual int RemoveCodeProperty(const char* code) = 0;
    virtual int RemoveAllCodeProperties() = 0;
    virtual int GetCodeProperty(const char* code, pal::LONG* colour, pal::LONG* value2, int* value3) = 0;
    // One property is spread over five lists, so read the same position in each. The first four
    // follow the argument order of SetCodeProperty.
    virtual int GetCodePropertyList(TextList& codes, std::vector<pal::LONG>& colours,
                                    std::vector<pal::LONG>& values2, std::vector<int>& values3,
                                    TextList& extras) = 0;
    virtual int SaveCodeProperty() = 0;
    // Returns nothing, whereas IVDCodeProperty::Set takes the same arguments and answers an int. A
    // caller that needs that answer has to use IVDCodeProperty directly.
    virtual void SetCodeProperty(const char* code, pal::LONG colour, pal::LONG value2, int value3) = 0;
    virtual pal::COLORREF GetStockCodeColor(const char* code) = 0;
    virtual int GetWatchMaxItemCount() = 0;
    virtual int GetCodeListByShortGroup(const char* key, TextList& codes, TextList& names) = 0;
    virtual const char* GetShortGroupName(const char* key) = 0;
    virtual const char* GetStockCodeAt(int index) = 0;
    virtual double GetElwReal13(const char* code) = 0;
    virtual const char* GetStockIndustryKey(const char* code) = 0;
    virtual int GetStockMarket(const char* code) = 0;
    virtual int GetSecurityKind(const char* code) = 0;
    virtual const char* GetStockCodeByName(const char* name) = 0;
    virtual const char* GetElwUnderlyingCode(const char* code) = 0;
    virtual const char* GetSubText(const char* code) = 0;
    virtual const char* Reserved30(int a, int b, int c, int d, int e) = 0;
    virtual void Reserved31(int a, int b, int c, int d, int e, std::string& out1, std::string& out2) = 0;
    virtual int GetStockCount() = 0;
    virtual double FirstNonZero(double a, double b, double c) = 0;
    virtual int GetElwList(TextList& codes, TextList& names, TextList& values) = 0;
    virtual int GetElwIssuerList(TextList& codes, TextList& names, TextList& values) = 0;
    virtual int GetSubNumber(const char* code) = 0;
    virtual int IsElwIssuer(const char* code) = 0;
    virtual int GetElwListByIssuer(const char* issuer, TextList& codes, TextList& names,
                                   TextList& values) = 0;
    virtual int IsElwUnderlying(const char* code) = 0;
    virtual int GetElwListByUnderlying(const char* underlying, TextList& codes, TextList& names,
                                       TextList& values) = 0;
    // The selector comes before the underlying code here, so this is not GetElwListByUnderlying
    // with an argument appended.
    virtual int GetElwListByUnderlyingCallPut(int callPut, const char* underlying, TextList& codes,
                                              TextList& names, TextList& values) = 0;
    virtual int GetElwListByRightForm(int form, TextList& codes, TextList& names, TextList& values) = 0;
    virtual int GetElwUnderlyingList(TextList& codes, TextList& names, TextList& values) = 0;
    virtual const char* GetIndexNameByGroupKey(const char* key) = 0;
    virtual int GetShortGroupList(TextList& codes, TextList& names) = 0;
    // The lists are in the order keys, names, codes, while GetIndexListByType takes codes, names,
    // keys. They share one type, so the compiler accepts them in the wrong order.
    virtual int GetIndexGroupListByMarket(int market, TextList& keys, TextList& names, TextList& codes) = 0;
    virtual int GetStockIndexOf(const char* code) = 0;
    virtual int GetElwCallPut(const char* code) = 0;
    virtual double GetElwReal21(const char* code) = 0;
    virtual const char* GetElwIssuerCode(const char* code) = 0;
    virtual const char* GetElwText9(const char* code) = 0;
    virtual const char* GetElwText19(const char* code) = 0;
    virtual const char* GetElwText18(const char* code) = 0;
    virtual int GetElwNum20(const char* code) = 0;
    virtual double GetElwReal10(const char* code) = 0;
    virtual const char* GetElwUnderlyingName(const char* code) = 0;
    virtual int IsElwCode(const char* code) = 0;
    virtual const char* GetStockIndustryIndexCode(const char* code) = 0;
    virtual const char* GetStockSectorIndexCode(const char* code) = 0;
    // Takes and returns its text by value, so the result belongs to the caller and does not depend
    // on a table reload, unlike the const char* results.
    virtual std::string StripIndexPrefix(std::string text) = 0;
    virtual int GetStockListByKind(int kind, TextList& codes, TextList& names, TextList& values) = 0;
    virtual int GetIndexListByType(int type, TextList& codes, TextList& names, TextList& keys) = 0;

protected:
    // Protected and not virtual, so a caller cannot delete the manager through this interface; the
    // pointer from zelGetITiCodeMgr is borrowed.
    ~IZelTiCodeMgr() = default;
};

QB_EXPORT IZelTiCodeMgr* zelGetITiCodeMgr();

}  // namespace zeldata
