#pragma once

// The outside list views of the tab screens, in-process controls of the class registry hosted
// with pal::com::CAxWindow (registered by the library's DllRegisterServer):
//
//   "rizIrad1I.CoSHogaList2"     order book and tick list of a symbol (ISHogaList2)
//   "rizIrad1I.CoSWeekList"      daily list of a symbol (ISWeekList)
//   "rizIrad1I.CoNewStockMember" member view of a symbol (INewStockMember)
//
// Each fetches the ticks of its symbol ("jxiis.stk.tick") or its current prices
// ("jxiis.stk.curr") through WexRq, sends its host window's parent 0x804 (wParam 1) before it
// asks and 0x804 (0) when the reply has come, and fires the events of IViewEvents to the sinks
// advised on its connection point: 4 (busy), 33 "OnRButtonDown" with the point in the parent's
// client coordinates, and for the member view 32 and 33 for clicks on its lines. A click on a
// price row of the order book posts 0x809 (wParam 0, lParam price x 100) to the host's parent.
// The exports hand the shown rows to zoDori's data exporter.

#include "pal/com/dispatch.h"
#include "pal/com/guid.h"
#include "pal/types.h"

namespace pal {
class IFontDisp;
}

namespace rizviews {

inline constexpr const char* kHogaListProgId = "rizIrad1I.CoSHogaList2";
inline constexpr const char* kWeekListProgId = "rizIrad1I.CoSWeekList";
inline constexpr const char* kMemberProgId = "rizIrad1I.CoNewStockMember";

inline constexpr pal::CLSID kHogaListClass = pal::com::MakeGuid("{5A0E7C31-7B52-4E0B-8F14-3C2D9A61B701}");
inline constexpr pal::CLSID kWeekListClass = pal::com::MakeGuid("{5A0E7C31-7B52-4E0B-8F14-3C2D9A61B702}");
inline constexpr pal::CLSID kMemberClass = pal::com::MakeGuid("{5A0E7C31-7B52-4E0B-8F14-3C2D9A61B703}");

// Messages to the host window's parent.
inline constexpr pal::UINT kMsgViewLoading = 0x804;  // wParam 1 loading, 0 loaded
inline constexpr pal::UINT kMsgPricePicked = 0x809;  // wParam 0, lParam price x 100

// Event dispids of IViewEvents (Invoke with DISPATCH_METHOD, arguments in reverse order).
inline constexpr pal::DISPID kEventValue = 3;   // long
inline constexpr pal::DISPID kEventBusy = 4;    // VARIANT_BOOL
inline constexpr pal::DISPID kEventClick = 32;  // BSTR name, VARIANT value
inline constexpr pal::DISPID kEventPoint = 33;  // BSTR name, VARIANT x, VARIANT y

// The events interface; a sink is an IDispatch that answers this id.
class IViewEvents : public pal::IDispatch {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{58c01357-f28a-4070-ac50-046b3064cadd}");
};

// The order book and tick list view.
class ISHogaList2 : public pal::IDispatch {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{9941a270-a4d0-45ff-a566-7516d8794be0}");
    // "ZELTAB_TIME_01", "_03", "_04": order book of 10, 5 or 7 levels a side; "_02": tick list.
    virtual pal::HRESULT SetLayoutName(pal::BSTR name) = 0;
    // "SCODE=<code>": the symbol, whose ticks are fetched.
    virtual pal::HRESULT SetCode(pal::BSTR params) = 0;
    virtual pal::HRESULT SetFont(pal::IFontDisp* font) = 0;
    virtual pal::HRESULT Refresh() = 0;
    virtual pal::HRESULT Reset() = 0;
    virtual pal::HRESULT SetOption1(long value) = 0;
    virtual pal::HRESULT SetOption2(long value) = 0;
    virtual pal::HRESULT SetOption3(long value) = 0;
    virtual pal::HRESULT ExportToExcel() = 0;
    virtual pal::HRESULT SaveAsExcel() = 0;
    virtual pal::HRESULT SaveAsText() = 0;
};

// The daily list view.
class ISWeekList : public pal::IDispatch {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{b341d984-341b-4087-8a67-a1ba1206cf21}");
    virtual pal::HRESULT SetLayoutName(pal::BSTR name) = 0;
    virtual pal::HRESULT SetCode(pal::BSTR params) = 0;
    virtual pal::HRESULT SetFont(pal::IFontDisp* font) = 0;
    virtual pal::HRESULT Refresh() = 0;
    virtual pal::HRESULT Reset() = 0;
    virtual pal::HRESULT SetHeaderHeight(long pixels) = 0;
    virtual pal::HRESULT SetRowHeight(long pixels) = 0;
    virtual pal::HRESULT Command1() = 0;
    virtual pal::HRESULT Command2() = 0;
    virtual pal::HRESULT ExportToExcel() = 0;
    virtual pal::HRESULT SaveAsExcel() = 0;
    virtual pal::HRESULT SaveAsText() = 0;
};

// The member view.
class INewStockMember : public pal::IDispatch {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{69092936-C4B2-46B2-B891-66546460FE20}");
    virtual pal::HRESULT SetCode(pal::BSTR params) = 0;           // "SCODE=<code>"
    virtual pal::HRESULT RefreshColors() = 0;                     // colours re-read
    virtual pal::HRESULT SetFont(pal::IFontDisp* font) = 0;       // the font of the lines
    virtual pal::HRESULT SetShowTitle(pal::VARIANT_BOOL on) = 0;  // a clickable title line
    virtual pal::HRESULT SetShowEtc(pal::VARIANT_BOOL on) = 0;    // a clickable "more" line
};

// What a view shows (ours, for tests): the layout name, the code, the rows it drew and how
// many exports and refreshes it has run, and the texts of its first row. Answered through the
// view's IDispatch with dispid kDispIdState and no arguments: a BSTR
// "layout|code|rows|exports|refreshes|layout calls|first row" (the first row's cells joined by ";").
inline constexpr pal::DISPID kDispIdState = 1000;

}  // namespace rizviews
