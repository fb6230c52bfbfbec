/*
 * Lets code outside the control library drive a label and a push button without knowing their
 * classes. A creator function hands out an interface pointer, the caller works the control through
 * virtual calls, and one Release at the end gives the object back. The two interfaces share no
 * base class, though several method names occur in both. Library and callers must be built with
 * the same declaration order, since a virtual call is bound to a position and not to a name.
 */
#pragma once

// The label and the push button of the basic controls as other libraries use them: the
// interfaces and their creators. The controls are reference-counted objects; a caller gives one
// back with Release through GetUnknown.

#include <string>

#include "pal/gdi.h"
#include "pal/types.h"
#include "pal/wnd.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// New methods belong after the last one: inserting one higher up shifts each later slot for
// callers already built. The macro stands first, so any virtual methods it declares come before
// SetBackColor.
class ILabelEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetBorderColorLeft(PimColor color) = 0;
    virtual PimColor GetBorderColorLeft() = 0;
    virtual void SetBorderColorTop(PimColor color) = 0;
    virtual PimColor GetBorderColorTop() = 0;
    virtual void SetBorderColorRight(PimColor color) = 0;
    virtual PimColor GetBorderColorRight() = 0;
    virtual void SetBorderColorBottom(PimColor color) = 0;
    virtual PimColor GetBorderColorBottom() = 0;
    virtual void SetBorderStyle(int style) = 0;
    virtual int GetBorderStyle() = 0;
    virtual void SetTextAlignment(int placement) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetIndent(int indent) = 0;
    virtual int GetIndent() = 0;
    virtual void SetText(const char* text) = 0;
    virtual const char* GetText() = 0;
    virtual void SetTooltip(const char* text, int flag) = 0;
    virtual void GetTooltip(std::string* text) = 0;
    // Has no getter of its own; colours can be read back only side by side, through the four
    // getters above.
    virtual void SetBorderColor(PimColor color) = 0;
    virtual void SetCopyMenu(pal::BOOL on) = 0;
    virtual pal::BOOL GetCopyMenu() = 0;
    virtual void SetKeepCustomColors(pal::BOOL keep) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    // Protected, so deleting through an ILabelEx pointer does not compile and the reference count
    // alone decides when the object ends.
    ~ILabelEx() = default;
};

// Not interchangeable with ILabelEx by a cast: SetBackColor is the first method after the macro
// there but the sixteenth here, so the same call would land in SetPushed.
class IButtonEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetPushed(pal::BOOL pushed) = 0;
    virtual pal::BOOL GetPushed() = 0;
    virtual int SetLinkTarget(const char* target) = 0;
    virtual pal::BOOL GetDefaultButton() = 0;
    virtual int SetHoverWhenInactive(pal::BOOL on) = 0;
    virtual void SetTooltip(const char* text, pal::BOOL activate) = 0;
    // The separate name keeps a literal 0 unambiguous; as overloads of SetTooltip, the pointer and
    // the number version would both accept it.
    virtual void SetTooltipById(pal::UINT string_id, pal::BOOL activate) = 0;
    virtual void GetTooltip(std::string* text) = 0;
    virtual int SetButtonCursor(pal::HCURSOR cursor) = 0;
    virtual int SetSystemLook(pal::BOOL on, pal::BOOL redraw) = 0;
    virtual int SetAlignMode(pal::BYTE mode, pal::BOOL redraw) = 0;
    virtual int SetImageMode(pal::BYTE mode, pal::BOOL redraw) = 0;
    virtual void SetIcon(int icon_id) = 0;
    virtual int SetIcons(int active_id, int rest_id) = 0;
    virtual int GetIcon() = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetTextColor(PimColor color) = 0;
    virtual PimColor GetTextColor() = 0;
    virtual void SetAlwaysPressed(pal::BOOL on) = 0;
    virtual pal::BOOL GetAlwaysPressed() = 0;
    virtual void SetHotTrackColor(PimColor color) = 0;
    virtual void SetPressedColor(PimColor color) = 0;
    virtual void SetCornerMark(pal::BOOL on) = 0;
    virtual void SetTabNotify(pal::BOOL on) = 0;
    virtual void SetToggleMode(pal::BOOL on) = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetImageSource(pal::HINSTANCE module) = 0;
    virtual int SetPressedEdge(pal::BOOL on, pal::BOOL redraw) = 0;
    virtual int SetShowFocusRect(pal::BOOL on, pal::BOOL redraw) = 0;
    virtual void SetFaceStyle(int style) = 0;
    virtual void SetCaptureHover(pal::BOOL on) = 0;
    virtual pal::BOOL GetCaptureHover() = 0;
    // The transparent colour is a plain COLORREF, unlike the PimColor that the other colour
    // methods take.
    virtual int SetBitmap(pal::HBITMAP bitmap, pal::COLORREF transparent, pal::HBITMAP second,
                          int unused) = 0;
    virtual void SetImageSet(pal::HINSTANCE module, pal::UINT normal_id, pal::UINT pressed_id,
                             pal::UINT disabled_id) = 0;
    virtual void SetKeepCustomColors(pal::BOOL keep) = 0;
    virtual void SetColorSet(int colorset, pal::BOOL keep_font) = 0;

protected:
    ~IButtonEx() = default;
};

}  // namespace zelcontrol

// The exported name carries no type information, so a caller built with an older interface layout
// still links and then calls the wrong slots.
QB_EXPORT_C zelcontrol::ILabelEx* zelCreateLabel();
QB_EXPORT_C zelcontrol::IButtonEx* zelCreateButton();
