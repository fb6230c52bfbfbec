/*
 * Lets other libraries drive two controls through abstract interfaces, without seeing the classes
 * that implement them. A caller gets a pointer from one of the two creators, and each later call
 * on it goes through the virtual table. The integer constants belong to the push button alone: one
 * group names the events it reports, the other the styles that SetFaceStyle takes.
 */
#pragma once

// The skinned push button (type 500) and the skinned check box (type 506) as other libraries
// reach them: their interfaces, face styles, event codes and creators.

#include <string>

#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// The order of the virtual methods is part of the binary contract, because a compiled caller picks
// a method by its table slot. After inserting, removing or reordering one, rebuild the
// implementation and its callers together.
class IButtonEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetPushed(pal::BOOL pushed) = 0;
    virtual pal::BOOL GetPushed() = 0;
    virtual int SetLinkTarget(const char* target) = 0;
    virtual pal::BOOL GetDefaultButton() = 0;
    virtual int SetHoverWhenInactive(pal::BOOL on) = 0;
    virtual void SetTooltip(const char* text, pal::BOOL activate) = 0;
    virtual void SetTooltipById(pal::UINT string_id, pal::BOOL activate) = 0;
    // The text goes into a std::string that the caller owns. It crosses the library boundary, so
    // both sides need the same C++ runtime and string layout.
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
    // `transparent` is a COLORREF, while the colour setters above take a PimColor. The last
    // argument has no default, so callers must still pass it.
    virtual int SetBitmap(pal::HBITMAP bitmap, pal::COLORREF transparent, pal::HBITMAP second,
                          int unused) = 0;
    virtual void SetImageSet(pal::HINSTANCE module, pal::UINT normal_id, pal::UINT pressed_id,
                             pal::UINT disabled_id) = 0;
    virtual void SetKeepCustomColors(pal::BOOL keep) = 0;
    virtual void SetColorSet(int colorset, pal::BOOL keep_font) = 0;

protected:
    // Protected and not virtual, so outside code cannot `delete` the control through this pointer.
    ~IButtonEx() = default;
};

// Shares no declared base class with IButtonEx, so a pointer to one must not be cast to the other,
// although some methods have the same names.
class ICheckBoxEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetCheck(int check) = 0;
    virtual int GetCheck() = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetBoxFill(pal::BOOL on, PimColor color) = 0;
    virtual void SetCheckStyle(int style) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    ~ICheckBoxEx() = default;
};

// Event codes of the push button.
inline constexpr int CE_BUTTON_RCLICK = 0x89;
inline constexpr int CE_BUTTON_RDBLCLK = 0x8A;
inline constexpr int CE_TAB = 0x7E;
inline constexpr int CE_SHIFTTAB = 0x7F;

// Face styles of the push button.
inline constexpr int BFS_DROPARROW = 0x10;
// Each style is a separate bit, so values can be ORed without disturbing one another: BFS_GRADIENT
// | BFS_TAB is 0x220.
inline constexpr int BFS_GRADIENT = 0x20;
inline constexpr int BFS_WHITE = 0x40;
inline constexpr int BFS_FLAT = 0x80;
inline constexpr int BFS_TAB = 0x200;
inline constexpr int BFS_HOTFACE = 0x4000;
inline constexpr int BFS_SQUARE = 0x2000;

}  // namespace zelcontrol

// The creator exports (zelCreateObject with the type id, then the control's own interface).
QB_EXPORT_C zelcontrol::IButtonEx* zelCreateButton();
QB_EXPORT_C zelcontrol::ICheckBoxEx* zelCreateCheckBox();
