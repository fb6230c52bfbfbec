#pragma once

// The portfolio data object "raviDataObjectT.JXDataObject": an in-process class that answers
// the portfolio tree's parameter strings ("BIND_TYPE=n;KEY=value;...") with rows from the host,
// in parts, and tells of them through the connection point of IJXDataObjectEvents, on the thread
// that made it.
//
// Each Request turns its BIND_TYPE into one host request through the object's own PC client.
// The subjects come from "System/jxdataobject.ini" beside the library:
//   [Subjects]  1=<theme list>  2=<theme codes>  3=<strategy groups>  4=<strategies>
//               5=<strategy codes>
//   [Parts]     Rows=<rows per part, 50 when absent>
// The request data is the record JXRequestRecord below followed by the parameter string.
//
// The host's reply (CP949 text, lines ending in "\n", fields split by "|"):
//   NEXT|<next key>                      the next key (types 3 and 4); absent: none
//   CONT|<strategy id>|<next key>|<CNT1>|<CNT2>|<time>|<next division>   (type 5)
//   ROW|<text 1>|<text 2>|<text 3>|<number>                             one per row
// Other lines are skipped. A host error reply makes OnDataReceived(1).
//
// The rows are handed out in parts: the first part fires OnDataReceived(0); each RequestNext
// adds the next part and fires OnPartReceived; IsComplete gives VARIANT_TRUE (-1) once every
// row has been handed out. GetResult gives the result set (VT_I8 holding its address), owned by
// the object and valid until the next Request or Close.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/com/guid.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"

namespace jxdata {

inline constexpr const char* kProgId = "raviDataObjectT.JXDataObject";
inline constexpr const char* kObjectName = "raviData1T.doPortTree";
inline constexpr pal::CLSID CLSID_JXDataObject = pal::com::MakeGuid("{3B0E94C2-7A51-4E3F-9C6D-52B1A8D0F417}");

struct JXRow {
    std::string text1, text2, text3;
    long number = 0;
};

struct JXContinuation {
    std::string strategyId, nextKey;
    int cnt1 = 0, cnt2 = 0;
    std::string time, nextDivision;
};

// The result set: the rows handed out so far.
struct JXResultSet {
    int type = 0;  // 1 theme list, 2 theme codes, 3 strategy groups, 4 strategies, 5 strategy codes
    std::vector<JXRow> rows;
    std::string nextKey;
    JXContinuation continuation;
};

// The fixed start of the request data: the bind type and index as digits, the next key (or the
// strategy-code next key) left-aligned in 20 bytes padded with blanks, then the theme code or
// strategy id in 20 bytes; hostsim fixtures match on these offsets.
struct JXRequestRecord {
    char bindType[1];
    char index[1];
    char nextKey[20];
    char id[20];
};
static_assert(sizeof(JXRequestRecord) == 42);

class IJXDataObject : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{6D440E85-4E8D-44B0-9C13-9B777899B82C}");
    virtual pal::HRESULT Request(pal::BSTR object, pal::BSTR parameters, pal::LONG reserved) = 0;  // 3
    virtual pal::HRESULT Close() = 0;                                                              // 4
    virtual pal::HRESULT Reserved5() = 0;
    virtual pal::HRESULT Reserved6() = 0;
    virtual pal::HRESULT Reserved7() = 0;
    virtual pal::HRESULT GetResult(pal::VARIANT* out) = 0;  // 8
    virtual pal::HRESULT Reserved9() = 0;
    virtual pal::HRESULT RequestNext(pal::LONG reserved) = 0;     // 10
    virtual pal::HRESULT GetRowCount(pal::LONG* out) = 0;         // 11
    virtual pal::HRESULT IsComplete(pal::VARIANT_BOOL* out) = 0;  // 12
};

class IJXDataObjectEvents : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{AF1B55A1-2E7C-4FC9-AC72-BB35BB02A108}");
    virtual pal::HRESULT OnDataReceived(pal::LONG error) = 0;  // 3
    virtual pal::HRESULT Reserved4(pal::LONG) = 0;
    virtual pal::HRESULT OnPartReceived(pal::LONG unused) = 0;  // 5
    virtual pal::HRESULT Reserved6(pal::LONG, pal::LONG, pal::LONG, pal::LONG) = 0;
    virtual pal::HRESULT Reserved7(pal::LONG, pal::LONG, pal::LONG, pal::LONG) = 0;
    virtual pal::HRESULT Reserved8(pal::LONG, pal::LONG, pal::LONG, pal::LONG) = 0;
};

// The result set a GetResult variant points to; null when it holds none.
inline const JXResultSet* ResultOf(const pal::VARIANT& v) {
    return v.vt == pal::VT_I8 ? reinterpret_cast<const JXResultSet*>(static_cast<std::intptr_t>(v.llVal))
                              : nullptr;
}

}  // namespace jxdata
