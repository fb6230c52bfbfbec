/*
 * Two owner-drawn controls are declared here on top of pal::CButton, each reached through an
 * abstract interface. Setters and window messages change plain state members, and DrawItem turns
 * that state into pixels. The push button splits its painting into virtual steps for face, focus
 * frame, image and text, so a derived button can replace one of them. The check box gets its mouse
 * enter and leave calls from the tracking base it is built on. Both remember the theme and the
 * colour set they use.
 */
#pragma once

// The skinned push button (type 500) and the skinned check box (type 506).

#include <QImage>

#include <string>

#include "pal/controls/button.h"
#include "pal/controls/imagelist.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "tooltip.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// The check state travels as an int rather than a BOOL, which leaves room for more than two
// states.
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
    // Not reachable from outside, so a check box cannot be deleted through this interface.
    ~ICheckBoxEx() = default;
};

// Event codes of the push button.
inline constexpr int CE_BUTTON_RCLICK = 0x89;
inline constexpr int CE_BUTTON_RDBLCLK = 0x8A;
inline constexpr int CE_TAB = 0x7E;
inline constexpr int CE_SHIFTTAB = 0x7F;

// Face styles of the push button.
inline constexpr int BFS_DROPARROW = 0x10;
// Each face style is a bit of its own, so styles combine with OR: BFS_GRADIENT | BFS_SQUARE is
// 0x2020. A new style needs a bit not yet taken in this list, which is not in numeric order.
inline constexpr int BFS_GRADIENT = 0x20;
inline constexpr int BFS_WHITE = 0x40;
inline constexpr int BFS_FLAT = 0x80;
inline constexpr int BFS_TAB = 0x200;
inline constexpr int BFS_HOTFACE = 0x4000;
inline constexpr int BFS_SQUARE = 0x2000;

// The 5 % darker copy of a bitmap that a button shows at rest: every pixel other than the
// transparent colour loses 5 % of each channel (truncated).
QB_EXPORT pal::COLORREF DarkenBy5Percent(pal::COLORREF color);

// The check-box state images of the tree control: `list` (deleted first when it exists) is made
// anew with 17 images of 16 x 16 pixels on the background colour: 1 unchecked, 2 checked,
// 3 three-state, 5 to 7 the same three disabled, 9 to 15 again 1 to 7, and 0, 4, 8, 12 and
// 16 blank. FALSE without a DC or list, or when the bitmap, the list or a memory DC cannot be
// made.
QB_EXPORT pal::BOOL BuildCheckStateImages(pal::CDC* dc, pal::CImageList* list, pal::COLORREF back);

}  // namespace zelcontrol

class QB_EXPORT CButtonEx : public pal::CButton,
                            public zelcontrol::IZelUnknownImpl<CButtonEx>,
                            public zelcontrol::IButtonEx {
public:
    CButtonEx();
    ~CButtonEx() override;
    // Converts to the interface first: with several bases its address differs from the object's,
    // and the void* carries no type to correct that later.
    void* MainInterface() { return static_cast<zelcontrol::IButtonEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CButtonEx)

    void SetPushed(pal::BOOL pushed) override;
    // Reports m_bPushed alone. m_bPressed and m_bAlwaysPressed are separate flags and do not show
    // in this answer.
    pal::BOOL GetPushed() override { return m_bPushed; }
    int SetLinkTarget(const char* target) override;
    pal::BOOL GetDefaultButton() override { return m_bDefault; }
    // Stores the switch and returns 0 whatever is passed, so the result says nothing about
    // success.
    int SetHoverWhenInactive(pal::BOOL on) override {
        m_bHoverWhenInactive = on;
        return 0;
    }
    void SetTooltip(const char* text, pal::BOOL activate) override;
    void SetTooltipById(pal::UINT string_id, pal::BOOL activate) override;
    void GetTooltip(std::string* text) override;
    // The handle is stored as passed, without a copy, and must stay valid while the button may
    // show it. The result is 1 in every case.
    int SetButtonCursor(pal::HCURSOR cursor) override {
        m_hCursor = cursor;
        return 1;
    }
    int SetSystemLook(pal::BOOL on, pal::BOOL redraw) override;
    int SetAlignMode(pal::BYTE mode, pal::BOOL redraw) override;
    int SetImageMode(pal::BYTE mode, pal::BOOL redraw) override;
    // One icon is the two-icon case with a rest id of 0.
    void SetIcon(int icon_id) override { SetIcons(icon_id, 0); }
    int SetIcons(int active_id, int rest_id) override;
    // Gives back the active icon's id only; the rest id has no getter here.
    int GetIcon() override { return m_nIconActive; }
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crFace; }
    void SetTextColor(PimColor color) override;
    PimColor GetTextColor() override { return m_crText; }
    void SetAlwaysPressed(pal::BOOL on) override;
    pal::BOOL GetAlwaysPressed() override { return m_bAlwaysPressed; }
    // Takes effect at the next paint, as nothing is redrawn here.
    void SetHotTrackColor(PimColor color) override { m_crHotFace = color; }
    void SetPressedColor(PimColor color) override { m_crPressedText = color; }
    void SetCornerMark(pal::BOOL on) override { m_bCornerMark = on; }
    void SetTabNotify(pal::BOOL on) override { m_bTabNotify = on; }
    void SetToggleMode(pal::BOOL on) override;
    void SetTextAlign(int align) override;
    int GetTextAlign() override { return m_nTextAlign; }
    void SetImageSource(pal::HINSTANCE module) override { m_hImageModule = module; }
    int SetPressedEdge(pal::BOOL on, pal::BOOL redraw) override;
    int SetShowFocusRect(pal::BOOL on, pal::BOOL redraw) override;
    void SetFaceStyle(int style) override;
    void SetCaptureHover(pal::BOOL on) override { m_bCaptureHover = on; }
    pal::BOOL GetCaptureHover() override { return m_bCaptureHover; }
    int SetBitmap(pal::HBITMAP bitmap, pal::COLORREF transparent, pal::HBITMAP second, int unused) override;
    void SetImageSet(pal::HINSTANCE module, pal::UINT normal_id, pal::UINT pressed_id,
                     pal::UINT disabled_id) override;
    // While this is set, a change of theme leaves the colours alone (see ReloadThemeColors).
    void SetKeepCustomColors(pal::BOOL keep) override { m_bKeepCustomColors = keep; }
    void SetColorSet(int colorset, pal::BOOL keep_font) override;

    // Window shape and face edges: 0 all corners cut, 1 top corners, 2 bottom corners, 3 square.
    void SetEdgeMode(int mode);

    // The rectangle comes by pointer, so this step can hand a changed one back to its caller. The
    // focus frame gets a copy and cannot.
    virtual int DrawFace(pal::CDC* dc, pal::RECT* rc);
    virtual int DrawFocusFrame(pal::CDC* dc, pal::RECT rc);
    // `item` is a copy but `text_rc` is shared with the text step, which lets the image take its
    // room out of the text's area. The image therefore has to be dealt with before the text is
    // drawn.
    virtual void DrawImage(pal::CDC* dc, pal::BOOL has_text, pal::RECT item, pal::RECT* text_rc,
                           pal::BOOL pressed, pal::BOOL disabled);
    virtual void DrawButtonText(pal::CDC* dc, const std::string& text, pal::RECT item, pal::RECT* text_rc,
                                pal::BOOL pressed, pal::BOOL disabled);

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void PreSubclassWindow() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::BOOL IsHot() const { return m_bHover; }
    pal::BOOL IsToggle() const { return m_bToggle; }
    // Points into the button's own buffer: the pointer lives no longer than the button and shows
    // later changes of the target. Without a target it is an empty string, not null.
    const char* LinkTarget() const { return m_szLinkTarget; }

protected:
    // At paint time: when the colour theme differs from the one the colours were last loaded for
    // and custom colours are not kept, loads the theme's face, text, disabled, hot and pressed
    // colours of `colorset`.
    void ReloadThemeColors(int colorset);

private:
    // Holds bare handles and has no destructor, so dropping a record frees nothing, and a copied
    // record shares its handles with the first. Exactly one place may delete them.
    struct BitmapRecord {
        pal::HBITMAP hBitmap = nullptr;
        int cx = 0;
        int cy = 0;
        pal::HBITMAP hMask = nullptr;
        pal::COLORREF crTransparent = 0;
    };

    void Redraw();
    void Repaint();
    void OnClicked();
    void TrackHover();
    void EndHover();
    void ApplyRegion();
    void FreeImages();
    void Trace(int event);
    pal::LRESULT SendNotice(pal::UINT message, int code);
    // Has two results: the image's rectangle is returned and the text's is changed through
    // `text_rc`. Being const, it leaves the button's own state alone.
    pal::RECT LayoutImage(pal::RECT item, int w, int h, pal::BOOL has_text, pal::RECT* text_rc) const;
    void DrawBitmapImage(pal::CDC* dc, pal::BOOL has_text, pal::RECT item, pal::RECT* text_rc);
    void DrawPngImage(pal::CDC* dc, pal::RECT item);
    int IconIdOf(int id) const;

    pal::BOOL m_bSystemLook = pal::FALSE;
    pal::BOOL m_bHover = pal::FALSE;
    pal::BOOL m_bPressed = pal::FALSE;
    pal::BOOL m_bFocus = pal::FALSE;
    pal::BOOL m_bDisabled = pal::FALSE;
    pal::BOOL m_bDefault = pal::FALSE;
    pal::BOOL m_bToggle = pal::FALSE;
    pal::BYTE m_nAlignMode = 0;
    pal::BOOL m_bPressedEdge = pal::FALSE;
    pal::BOOL m_bShowFocusRect = pal::FALSE;
    pal::BOOL m_bMouseDown = pal::FALSE;
    pal::BOOL m_bAlwaysPressed = pal::FALSE;
    pal::BOOL m_bCornerMark = pal::FALSE;
    int m_nImageMarginX = 3;
    int m_nImageMarginY = 3;
    int m_nPressOffsetX = 1;
    int m_nPressOffsetY = 1;
    PimColor m_crDisabledBack;
    PimColor m_crDisabledText;
    PimColor m_crFace;
    PimColor m_crText;
    PimColor m_crHotFace;
    PimColor m_crPressedText;
    // The button starts with alignment 1, while the check box below starts with 0.
    int m_nTextAlign = 1;
    int m_nTheme = 2;
    pal::BOOL m_bKeepCustomColors = pal::FALSE;
    int m_nColorSet = 0;
    pal::HFONT m_hFont = nullptr;
    pal::HCURSOR m_hCursor = nullptr;
    // On from the start, so hovering in an inactive window has to be switched off explicitly.
    pal::BOOL m_bHoverWhenInactive = pal::TRUE;
    pal::BOOL m_bPushed = pal::FALSE;
    // Room for 259 characters and the closing zero; the zero fill makes a new button's target
    // empty.
    char m_szLinkTarget[260] = {};
    pal::BOOL m_bTabNotify = pal::TRUE;
    pal::BOOL m_bHasTooltip = pal::FALSE;
    int m_nIconActive = 0;
    int m_nIconRest = 0;
    // One byte per side, so an icon's height and width have to stay within 255.
    pal::BYTE m_cyIcon = 0;
    pal::BYTE m_cxIcon = 0;
    pal::HINSTANCE m_hImageModule = nullptr;
    // Value 3 is the square shape in SetEdgeMode's list and agrees with the BFS_SQUARE face style
    // that the next member starts with.
    int m_nCornerMode = 3;
    int m_nFaceStyle = zelcontrol::BFS_SQUARE;
    pal::BOOL m_bCaptureHover = pal::FALSE;
    // An id and its picture share an index with m_png, so both arrays must keep the same length
    // and order.
    pal::UINT m_nPngId[3] = {};
    QImage m_png[3];
    // Two slots, as SetBitmap accepts two bitmaps.
    BitmapRecord m_Bitmap[2];
};

// The tracking base comes first and supplies the enter and leave calls; the interface is a later
// base, which is why MainInterface has to cast.
class QB_EXPORT CCheckEx : public CTrackCtrl<pal::CButton>,
                           public zelcontrol::IZelUnknownImpl<CCheckEx>,
                           public zelcontrol::ICheckBoxEx {
public:
    CCheckEx();
    ~CCheckEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ICheckBoxEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CCheckEx)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetCheck(int check) override;
    // Answers from the member without asking the window, so it works before the window exists.
    int GetCheck() override { return m_nCheck; }
    void SetTextAlign(int align) override;
    int GetTextAlign() override { return m_nTextAlign; }
    // The flag is reduced to 0 or 1 because it is kept in a byte: a BOOL of 256 stored directly
    // would be cut to 0 and read as off. Nothing is repainted here.
    void SetBoxFill(pal::BOOL on, PimColor color) override {
        m_bBoxFill = on != 0;
        m_crBoxFill = color;
    }
    void SetCheckStyle(int style) override;
    void SetColorSet(int colorset) override;

    void SetBorderColor(PimColor color);
    void SetBorderStyle(int style);
    int GetBorderStyle() const { return m_nBorderStyle; }

    void OnMouseEnter(int x, int y) override;
    void OnMouseLeave() override;
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void PreSubclassWindow() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::BOOL IsHot() const { return m_bHot; }
    // How many times the control has painted itself (for the repaint checks of the tests).
    int PaintCount() const { return m_nPaints; }

private:
    void Redraw();
    void Trace();

    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crBorder;
    PimColor m_crBoxFill;
    int m_nTextAlign = 0;
    int m_nBorderStyle = 0;
    int m_nCheck = 0;
    // These flags are bytes, not BOOLs, so any value put in them should first be reduced to 0 or
    // 1.
    pal::BYTE m_bMouseDown = 0;
    pal::BYTE m_bHot = 0;
    pal::BYTE m_bFocus = 0;
    pal::BYTE m_bBoxFill = 0;
    int m_nCheckStyle = 1;
    int m_nTheme = 2;
    pal::BOOL m_bKeepCustomColors = pal::FALSE;
    int m_nColorSet = 0;
    int m_nPaints = 0;
};

// The creator exports (zelCreateObject with the type id, then the control's own interface);
// zelCreateButton is declared with the button's interface.
QB_EXPORT_C zelcontrol::ICheckBoxEx* zelCreateCheckBox();
