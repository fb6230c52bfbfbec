/*
 * Hands out the code-master tables by id or by name and lets a caller read their items without
 * knowing how a table is stored. The usual path is zelGetCodeTable for the general interface, Find
 * or GetItemPos for a position, then a getter that takes this position. For fields of one table
 * kind, the caller goes on through GetUnknown and QueryInterface to the typed interface, which
 * takes the same positions. New contents come in as update rows or by a reload, and windows can
 * register per table id for its events. Positions and texts point straight into the records, so
 * readers depend on when a table is refilled.
 */
#pragma once

// The four code-master tables (stock, ELW, index, index members), the table registry and the
// data manager, and the exports that reach them.
//
// A table is one object that answers through several interfaces; positions (ZELCTPOS) point to
// its item records and texts point into them, valid until the table is next cleared or reloaded.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"
#include "zelcore/zelcore.h"

namespace zeldata {

// Code-table ids.
inline constexpr unsigned CT_TI_STOCK = 80000130;
inline constexpr unsigned CT_TI_ELW = 80000131;
inline constexpr unsigned CT_TI_INDEX = 80000132;
inline constexpr unsigned CT_TI_INDEX_COMP = 80000133;

// Interface ids of QueryInterface.
inline constexpr int ZEL_IID_UNKNOWN = 0x8001;
// QueryInterface fills a plain void pointer, so the compiler cannot check that the id fits the
// type the caller casts to. These numbers share one space with zelcore's ids: 0x8001 above equals
// IID_IZelUnknown, and a new id must not reuse a value from either list.
inline constexpr int CCT_IID_CODETABLE = 0x8101;
inline constexpr int CCT_IID_TISTOCK = 0x8120;
inline constexpr int CCT_IID_TIELW = 0x8121;
inline constexpr int CCT_IID_TIINDEX = 0x8122;
inline constexpr int CCT_IID_TIINDEXCOMP = 0x8123;
inline constexpr int CCT_IID_UPDATE = 0x8FFF;

// A position in a table: the address of one of its item records; null means none.
using ZELCTPOS = const void*;

// Item records. Every record starts with its type stamp (the record type's size) and its index
// in the table's item list (-1 until added).
struct tagstTI_CODE_STOCK_ITEM {
    // A default member initializer sees the complete type, so sizeof is valid here. The stamp
    // follows the layout: with a 32-byte std::string and 8-byte alignment the index record gives
    // 184 and the index-member record 176. Adding a field changes the stamp, and nothing enforces
    // that two record types differ in size.
    std::int32_t nType = static_cast<std::int32_t>(sizeof(tagstTI_CODE_STOCK_ITEM));
    std::int32_t nIndex = -1;
    std::string code;
    std::int32_t flag2 = 0;
    std::string name;
    // Kind starts at 8 and market at 1, so a record that was never filled does not read as 0 in
    // these fields. The string members also rule out clearing a record with memset; assign a fresh
    // record instead.
    std::int32_t stockKind = 8;
    std::int32_t market = 1;
    std::string marketText;
    std::string industryKey;
    std::string sectorKey;
    std::string text8;
    std::int32_t flag9 = 0;
    std::string exMarkText;
    // The text and the number are separate fields with separate getters. Nothing in the record
    // keeps them in step, so code that sets one has to set the other; the same goes for boardText
    // and board.
    std::int32_t exMark = 0;
    std::int32_t flag11 = 0, flag12 = 0, flag13 = 0, flag14 = 0;
    std::int32_t num15 = 0, kind15 = 0;
    std::int32_t num16 = 0, kind16 = 0;
    std::int32_t num17 = 0;
    std::int32_t flag18 = 0;
    std::string boardText;
    std::int32_t board = 0;
    std::int32_t flag20 = 0;
    std::int32_t state21 = 0;
    std::string text22;
    double real23 = 0, real24 = 0, real25 = 0, real26 = 0, real27 = 0;
    std::int32_t num28 = 0;
    std::string text29;
    std::int32_t flag30 = 0, flag31 = 0;
    std::int32_t num32 = 0, kind32 = 0;
    std::int32_t num33 = 0, kind33 = 0;
    double real34 = 0;
    // These five, like flag2 and marketText, have no getter in ICTTiStock.
    std::int32_t flag35 = 0, flag36 = 0, flag37 = 0, flag38 = 0, flag39 = 0;
};

struct tagstTI_CODE_ELW_ITEM {
    std::int32_t nType = static_cast<std::int32_t>(sizeof(tagstTI_CODE_ELW_ITEM));
    std::int32_t nIndex = -1;
    std::string code;
    std::int32_t flag2 = 0;
    std::string name;
    std::int32_t elwKind = 12;
    std::string underlyingCode;
    std::string underlyingName;
    std::string issuerCode;
    std::string issuerName;
    std::string text9;
    double real10 = 0;
    std::int32_t num11 = 0;
    // Starts at 2, not 0, as elwKind starts at 12 and settleKind at 1; a zeroed record would
    // therefore report something else than a default one.
    std::int32_t callPut = 2;
    double real13 = 0;
    std::int32_t rightForm = 0;
    std::int32_t settleKind = 1;
    std::int32_t num16 = 0;
    std::string text17, text18, text19;
    std::int32_t num20 = 0;
    double real21 = 0;
    std::int32_t num22 = 0;
    std::string text23;
    double real24 = 0;
};

struct tagstTI_CODE_INDEX_ITEM {
    std::int32_t nType = static_cast<std::int32_t>(sizeof(tagstTI_CODE_INDEX_ITEM));
    std::int32_t nIndex = -1;
    std::string code;
    std::string marketText;
    std::int32_t market = 1;
    std::string groupKey;
    std::string groupKindText;
    std::int32_t groupKind = 0;
    std::string name;
};

struct tagstTI_CODE_INDEX_COMP_ITEM {
    std::int32_t nType = static_cast<std::int32_t>(sizeof(tagstTI_CODE_INDEX_COMP_ITEM));
    std::int32_t nIndex = -1;
    std::string code;
    // A member record carries three codes: code, indexCode and memberCode. ICTTiIndexComp has a
    // getter for each, so a caller must pick the one it means.
    std::string indexCode;
    std::string groupKindText;
    std::int32_t groupKind = 0;
    std::string memberCode;
    std::string name;
};

class ICTObject {
public:
    virtual zelcore::IZelUnknown* GetUnknown() = 0;
    virtual void Destroy() = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    // Protected and not virtual, so delete through this interface does not compile; it would be
    // undefined behaviour on the object behind it.
    ~ICTObject() = default;
};

class IZelCodeTable {
public:
    virtual int GetCount() = 0;
    // Walk a table by index with GetCount and this method; a position is a void pointer and cannot
    // be stepped to the next item.
    virtual ZELCTPOS GetItemPos(int index) = 0;
    // Null means the code was not found, so test the result before handing it to a getter.
    virtual ZELCTPOS Find(const char* code) = 0;
    virtual int FindIndex(const char* code) = 0;
    virtual const char* GetCode(ZELCTPOS pos) = 0;
    virtual const char* GetNameByCode(const char* code) = 0;
    virtual const char* GetName(ZELCTPOS pos) = 0;
    // The way from the general interface to a typed one: call QueryInterface on the result, for
    // example with CCT_IID_TISTOCK, and use what it returns as ICTTiStock.
    virtual zelcore::IZelUnknown* GetUnknown() = 0;
    virtual int GetFieldCount() = 0;
    virtual const char* GetFieldString(ZELCTPOS pos, int column) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IZelCodeTable() = default;
};

// One row handed to the data manager's UpdateTable: a kind character and its column texts.
struct ZelTableUpdateRow {
    char kind = ' ';
    std::vector<std::string> columns;
};

// The table update record.
struct ZelTableUpdate {
    // The counts are independent of the vectors and start at 0; adding two entries to rows leaves
    // rowCount at 0. Whoever fills the record sets both.
    std::uint32_t id = 0;
    std::string englishName;
    std::string koreanName;
    std::int32_t rowCount = 0;
    std::int32_t codeLength = 0;
    std::int32_t columnCount = 0;
    std::vector<ZelTableUpdateRow> rows;
};

class ICTUpdate {
public:
    virtual int Reload() = 0;
    // Takes the same vector type as ZelTableUpdate::rows, so the rows of an update record can be
    // passed by address without copying.
    virtual int UpdateRows(const std::vector<ZelTableUpdateRow>* rows) = 0;
    virtual int Reserved(int a, int b) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~ICTUpdate() = default;
};

// Never cast an IZelCodeTable pointer to this type. GetCode is the second slot here but the fifth
// there, where the second is GetItemPos, so the call would run the wrong method.
class ICTTiStock {
public:
    virtual zelcore::IZelUnknown* GetObject() = 0;
    virtual const char* GetCode(ZELCTPOS pos) = 0;
    virtual const char* GetNameByCode(const char* code) = 0;
    virtual const char* GetName(ZELCTPOS pos) = 0;
    virtual int GetMarket(ZELCTPOS pos) = 0;
    virtual int GetStockKind(ZELCTPOS pos) = 0;
    virtual const char* GetIndustryKey(ZELCTPOS pos) = 0;
    virtual const char* GetSectorKey(ZELCTPOS pos) = 0;
    virtual const char* GetText8(ZELCTPOS pos) = 0;
    virtual int GetFlag9(ZELCTPOS pos) = 0;
    virtual const char* GetExMarkText(ZELCTPOS pos) = 0;
    virtual int GetExMark(ZELCTPOS pos) = 0;
    virtual int GetFlag11(ZELCTPOS pos) = 0;
    virtual int GetFlag12(ZELCTPOS pos) = 0;
    virtual int GetFlag13(ZELCTPOS pos) = 0;
    virtual int GetFlag14(ZELCTPOS pos) = 0;
    virtual int GetNum15(ZELCTPOS pos) = 0;
    virtual int GetNum15Kind(ZELCTPOS pos) = 0;
    virtual int GetNum16(ZELCTPOS pos) = 0;
    virtual int GetNum16Kind(ZELCTPOS pos) = 0;
    virtual int GetNum17(ZELCTPOS pos) = 0;
    virtual int GetFlag18(ZELCTPOS pos) = 0;
    virtual const char* GetBoardText(ZELCTPOS pos) = 0;
    virtual int GetBoard(ZELCTPOS pos) = 0;
    virtual int GetFlag20(ZELCTPOS pos) = 0;
    virtual int GetState21(ZELCTPOS pos) = 0;
    virtual const char* GetText22(ZELCTPOS pos) = 0;
    virtual double GetReal23(ZELCTPOS pos) = 0;
    virtual double GetReal24(ZELCTPOS pos) = 0;
    virtual double GetReal25(ZELCTPOS pos) = 0;
    virtual double GetReal26(ZELCTPOS pos) = 0;
    virtual double GetReal27(ZELCTPOS pos) = 0;
    virtual int GetNum28(ZELCTPOS pos) = 0;
    virtual const char* GetText29(ZELCTPOS pos) = 0;
    virtual int GetFlag30(ZELCTPOS pos) = 0;
    virtual int GetFlag31(ZELCTPOS pos) = 0;
    virtual int GetNum32(ZELCTPOS pos) = 0;
    virtual int GetNum32Kind(ZELCTPOS pos) = 0;
    virtual int GetNum33(ZELCTPOS pos) = 0;
    virtual int GetNum33Kind(ZELCTPOS pos) = 0;
    virtual double GetReal34(ZELCTPOS pos) = 0;

protected:
    ~ICTTiStock() = default;
};

// The getters end at num22; text23 and real24 of the record have none here. A position must come
// from the ELW table, since ZELCTPOS has no type that would stop a stock position from compiling.
class ICTTiElw {
public:
    virtual zelcore::IZelUnknown* GetObject() = 0;
    virtual const char* GetCode(ZELCTPOS pos) = 0;
    virtual const char* GetNameByCode(const char* code) = 0;
    virtual const char* GetName(ZELCTPOS pos) = 0;
    virtual int GetFlag2(ZELCTPOS pos) = 0;
    virtual int GetElwKind(ZELCTPOS pos) = 0;
    virtual const char* GetUnderlyingCode(ZELCTPOS pos) = 0;
    virtual const char* GetUnderlyingName(ZELCTPOS pos) = 0;
    virtual const char* GetIssuerCode(ZELCTPOS pos) = 0;
    virtual const char* GetIssuerName(ZELCTPOS pos) = 0;
    virtual const char* GetText9(ZELCTPOS pos) = 0;
    virtual double GetReal10(ZELCTPOS pos) = 0;
    virtual int GetNum11(ZELCTPOS pos) = 0;
    virtual int GetCallPut(ZELCTPOS pos) = 0;
    virtual double GetReal13(ZELCTPOS pos) = 0;
    virtual int GetRightForm(ZELCTPOS pos) = 0;
    virtual int GetSettleKind(ZELCTPOS pos) = 0;
    virtual int GetNum16(ZELCTPOS pos) = 0;
    virtual const char* GetText17(ZELCTPOS pos) = 0;
    virtual const char* GetText18(ZELCTPOS pos) = 0;
    virtual const char* GetText19(ZELCTPOS pos) = 0;
    virtual int GetNum20(ZELCTPOS pos) = 0;
    virtual double GetReal21(ZELCTPOS pos) = 0;
    virtual int GetNum22(ZELCTPOS pos) = 0;

protected:
    ~ICTTiElw() = default;
};

class ICTTiIndex {
public:
    virtual zelcore::IZelUnknown* GetObject() = 0;
    virtual const char* GetCode(ZELCTPOS pos) = 0;
    virtual const char* GetNameByCode(const char* code) = 0;
    virtual const char* GetName(ZELCTPOS pos) = 0;
    virtual int GetMarket(ZELCTPOS pos) = 0;
    virtual int GetGroupKind(ZELCTPOS pos) = 0;
    virtual const char* GetGroupKey(ZELCTPOS pos) = 0;

protected:
    ~ICTTiIndex() = default;
};

class ICTTiIndexComp {
public:
    virtual zelcore::IZelUnknown* GetObject() = 0;
    virtual const char* GetCode(ZELCTPOS pos) = 0;
    virtual const char* GetNameByCode(const char* code) = 0;
    virtual const char* GetName(ZELCTPOS pos) = 0;
    virtual const char* GetMemberCode(ZELCTPOS pos) = 0;
    virtual const char* GetIndexCode(ZELCTPOS pos) = 0;
    virtual int GetGroupKind(ZELCTPOS pos) = 0;

protected:
    ~ICTTiIndexComp() = default;
};

// Unlike zelGetCodeTable, GetTable tells by its result why a table is not available. It delivers
// the IZelUnknown, so a QueryInterface call must follow before items can be read.
class ICTManager {
public:
    virtual int Reserved(int a, int b) = 0;
    // 0 success, -2 unknown id, -5 not created, -1 no IZelUnknown.
    virtual int GetTable(unsigned id, zelcore::IZelUnknown** out) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~ICTManager() = default;
};

class IZelDataMgr {
public:
    virtual int UpdateTable(const ZelTableUpdate* record) = 0;
    virtual int IsLoaded(unsigned id) = 0;
    // The loaded state is kept by table id and can be set from outside, apart from any UpdateTable
    // call.
    virtual int SetLoaded(unsigned id, int flag) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IZelDataMgr() = default;
};

QB_EXPORT IZelCodeTable* zelGetCodeTable(unsigned id);
// A literal 0 is ambiguous between the two overloads, while nullptr selects this one. The CT_TI
// constants are unsigned and match the id overload exactly.
QB_EXPORT IZelCodeTable* zelGetCodeTable(const char* name);
// Ends the validity of positions and texts that any caller still holds for this table. To find an
// item again afterwards, keep its code in a std::string of your own, not the pointer from GetCode,
// and call Find anew.
QB_EXPORT int zelReloadCodeTable(unsigned id);
QB_EXPORT int ReleaseZelDataMgr(int unused);
QB_EXPORT int RegisterCodeTableEventListener(unsigned id, pal::HWND window);
// Takes the same pair of id and window as the registration, so a window that registered for two
// tables has to name each id.
QB_EXPORT void UnregisterCodeTableEventListener(unsigned id, pal::HWND window);

}  // namespace zeldata
