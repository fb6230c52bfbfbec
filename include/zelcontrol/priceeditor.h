/*
 * Gives other libraries an abstract view of a price entry field, so that they depend on a table of
 * virtual calls and not on the control's class. A caller gets the object from the exported
 * function, works through the interface pointer alone and ends its use by reference count, since
 * the pointer cannot be deleted. Text, limits and colours go in and out through setter and getter
 * pairs, while prices are only pushed in. The style constants are plain ints, which the compiler
 * does not check against the setter they are passed to.
 */
#pragma once

// The price editor as other libraries take it: zelCreatePriceEditor makes one (count 1, no window
// yet); the caller creates its window through GetWnd and gives it back through its unknown.
// Events to its parent with WM_USER+2001 (Tab and Shift+Tab with WM_USER+2002): 100 Enter, 101
// the field is full, 120 / 121 focus came / left, 126 / 127 Tab / Shift+Tab, and the others of
// the control library.

#include <string>

#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

// These values are consecutive choices, not mask bits, so they must not be combined: CSS_VERTICAL
// | CSS_HORIZONTAL is 1 | 2 = 3, which is CSS_VERTICAL2 and not CSS_VERTHORZ (4).
inline constexpr int CSS_NONE = 0;
inline constexpr int CSS_VERTICAL = 1;
inline constexpr int CSS_HORIZONTAL = 2;
inline constexpr int CSS_VERTICAL2 = 3;
inline constexpr int CSS_VERTHORZ = 4;

// Also single choices, and they overlap the CSS_ values: 4 is both CES_STOCKOPTION and
// CSS_VERTHORZ, so a constant from the wrong family compiles without complaint.
inline constexpr int CES_NONE = 0;
inline constexpr int CES_STOCK = 1;
inline constexpr int CES_FUTURE = 2;
inline constexpr int CES_OPTION = 3;
inline constexpr int CES_STOCKOPTION = 4;
inline constexpr int CES_STOCKFUTURE = 5;
inline constexpr int CES_JAPAN = 6;
inline constexpr int CES_CHINA = 7;
inline constexpr int CES_HONGKONG = 8;
inline constexpr int CES_OVERSEAFUTURE = 9;
inline constexpr int CES_FXMARGIN = 10;

namespace zelcontrol {

// Callers reach each method by its position in the virtual table, so inserting, removing or
// reordering one means rebuilding every library that includes this header.
class IPriceEditor {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetText(const char* text) = 0;
    // The string is returned by value across the library boundary, so both sides must be built
    // with the same std::string layout and heap.
    virtual std::string GetPlainTextString() = 0;
    virtual int GetPlainText(std::string& text) = 0;
    virtual int GetDisplayText(std::string& text) = 0;
    virtual void SetWindowText(const char* text) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetEditBackColor(PimColor color) = 0;
    virtual PimColor GetEditBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetSpinStyle(int style) = 0;
    virtual int GetSpinStyle() = 0;
    virtual void SetEditorStyle(int style) = 0;
    virtual int GetEditorStyle() = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetIncrement(double increment) = 0;
    virtual double GetIncrement() = 0;
    virtual void SetReadOnly(int read_only) = 0;
    virtual int GetReadOnly() = 0;
    virtual void EnableWindow(pal::BOOL enable) = 0;
    virtual void ShowPriceSelectWnd(const char* code, double current, double upper, double lower,
                                    double last) = 0;
    virtual void ShowPriceSelectWndAt(const char* code, double current, double upper, double lower,
                                      double last, int x, int y) = 0;
    // Takes the same five values in the same order as ShowPriceSelectWnd. The four prices are all
    // doubles, so swapped arguments compile silently.
    virtual void SetBasicData(const char* code, double current, double upper, double lower, double last) = 0;
    virtual void SetRealData(double current) = 0;
    virtual void SetMaximumText(const char* text) = 0;
    virtual void GetMaximumText(std::string& text) = 0;
    virtual void SetMinimumText(const char* text) = 0;
    virtual void GetMinimumText(std::string& text) = 0;
    virtual void SetDecimalPlaces(int places) = 0;
    virtual int GetDecimalPlaces() = 0;
    virtual void SetThousandsSeparator(int on) = 0;
    virtual int GetThousandsSeparator() = 0;
    virtual int GetOneCharSelect() = 0;
    virtual void SetOneCharSelect(int on) = 0;
    virtual void SetFullSelectionMode(int on) = 0;
    virtual int GetFullSelectionMode() = 0;
    virtual void SetSel(int start, int end) = 0;
    virtual void GetSel(int* start, int* end) = 0;
    virtual void SetWheelAsArrows(int on) = 0;
    virtual void SetNotifyChange(int on) = 0;
    virtual void SetTabToButton(int on) = 0;
    virtual void SetFocusCtrl(int field) = 0;
    virtual void SetInitialValueType(int type) = 0;
    virtual int GetInitialValueType() = 0;
    virtual void SetSelectAllOnClick(int on) = 0;
    virtual void SetPopupButton(int on) = 0;
    virtual int GetPopupButton() = 0;
    virtual void SetFrameStyle(int style) = 0;
    virtual void SetPreselectPrice(double price) = 0;

protected:
    // Protected and non-virtual, so that delete on an IPriceEditor pointer does not compile and
    // the count alone decides the object's end.
    ~IPriceEditor() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IPriceEditor* zelCreatePriceEditor();
