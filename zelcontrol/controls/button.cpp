// The skinned push button.

#include <algorithm>
#include <cstring>

#include "colors.h"
#include "controls.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "skinbutton.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

// Runs an owner-drawn push button that can also act as a toggle or open a link. WindowProc turns
// mouse, focus and key messages into flags for hover, mouse-down and pushed, and the setters
// change the look; both then ask for a repaint. DrawItem does the painting and reads those flags:
// first the face, then icon, bitmap and PNG, and the caption last. The pictures come before the
// caption because LayoutImage cuts down the text rectangle that DrawButtonText then fills. Bitmap
// handles belong to the button from SetBitmap until FreeImages deletes them.
ZELCONTROL_DEFINE_CLASS(CButtonEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateButton, 500, zelcontrol::IButtonEx)

using pal::BOOL;
using pal::COLORREF;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace zelcontrol {

// Each channel is scaled on its own and the fraction is dropped, so 255 becomes 242 (from 242.25)
// and 10 becomes 9. Zero stays zero, so black does not change.
COLORREF DarkenBy5Percent(COLORREF color) {
    auto channel = [](int v) { return static_cast<int>(v - v * 0.05); };
    return pal::RGB(channel(pal::GetRValue(color)), channel(pal::GetGValue(color)),
                    channel(pal::GetBValue(color)));
}

}  // namespace zelcontrol

namespace {

// A colour of the button colour table (the palette's button look).
COLORREF ButtonColor(int index, int colorset) {
    return zelJXColor(static_cast<pal::WORD>(index), colorset);
}

// Captions take the same break expansion as the text in SetTooltip, so a break is written the same
// way in both.
std::string ExpandBreaks(const std::string& text) {
    return zelcontrol::ExpandTipBreaks(text.c_str());
}

// A picture of a bitmap with the transparent colour left out (alpha 0); null without one.
QImage MaskedImage(const QImage& source, COLORREF transparent) {
    // The conversion gives every pixel a 32-bit value with an alpha byte that the loop can clear,
    // whatever depth the source has. The source image itself is not changed.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // COLORREF and QRgb store red and blue in opposite order, so the key is rebuilt channel by
    // channel. RGB(255, 128, 0) is 0x0080FF as a COLORREF but 0xFF8000 in a QRgb.
    const QRgb key =
        qRgb(pal::GetRValue(transparent), pal::GetGValue(transparent), pal::GetBValue(transparent));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Alpha is masked off on both sides of the comparison, so only the colour decides whether
        // a pixel is cleared.
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) row[x] = 0;
    }
    return image;
}

}  // namespace

// Starts with the palette's colours for colour set 0. ReloadThemeColors replaces them during a
// paint when the theme differs from m_nTheme.
CButtonEx::CButtonEx()
    : m_crDisabledBack(Role(29, 0)),
      m_crDisabledText(Role(30, 0)),
      m_crFace(Role(17, 0)),
      m_crText(Role(21, 0)),
      m_crHotFace(Role(23, 0)),
      m_crPressedText(Role(24, 0)),
      m_hFont(zelGetFont(3)) {
    // Gives the press offset its first value of one pixel right and down. No redraw is asked for,
    // as there is no window yet.
    SetImageMode(0, pal::FALSE);
    SetLinkTarget(nullptr);
}

// The window must go here and not in a base destructor: only while this class is still alive does
// WM_DESTROY reach its WindowProc, which takes the button out of the tooltip control. The images
// follow once nothing can paint them.
CButtonEx::~CButtonEx() {
    if (IsWindow()) DestroyWindow();
    FreeImages();
}

// Paints before it returns, because RDW_UPDATENOW skips the wait for the next paint message. It
// does nothing without a window, so setters that end here may run before creation.
void CButtonEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

// Only marks the button as dirty, so several changes in a row end in one paint. Use Redraw where
// the new look must show at once.
void CButtonEx::Repaint() {
    if (IsWindow()) Invalidate(pal::TRUE);
}

// Has no effect outside toggle mode. BM_SETCHECK ends here too, so a check message sent to a plain
// button is ignored.
void CButtonEx::SetPushed(BOOL pushed) {
    if (!m_bToggle) return;
    m_bPushed = pushed != 0;
    Repaint();
}

// Null clears the target, and OnClicked then opens nothing. Longer text is cut to the buffer size
// less one; since the buffer is zeroed first, the last byte stays zero and the string is
// terminated.
int CButtonEx::SetLinkTarget(const char* target) {
    std::memset(m_szLinkTarget, 0, sizeof(m_szLinkTarget));
    if (target != nullptr) std::strncpy(m_szLinkTarget, target, sizeof(m_szLinkTarget) - 1);
    return 0;
}

// Null leaves the present tooltip alone. The text is handed to the tooltip control only when the
// window exists, so call this after creation.
void CButtonEx::SetTooltip(const char* text, BOOL activate) {
    if (text == nullptr) return;
    // This flag makes PreTranslateMessage pass mouse messages on to the tooltip control.
    m_bHasTooltip = pal::TRUE;
    if (!IsWindow()) return;
    zelcontrol::IGlobalToolTipCtrl* tip = zelcontrol::GetButtonToolTipCtrl();
    if (!tip->Create(this)) return;
    const std::string copy = zelcontrol::ExpandTipBreaks(text);
    // The old entry is removed first, so a second call replaces the tip and does not register the
    // button twice.
    tip->RemoveTool(this);
    tip->AddTool(this, copy.c_str());
    tip->UpdateTipText(this, copy.c_str());
    tip->Activate(activate);
}

// Looks in the image module if one was set, otherwise in the library's own module. A missing or
// empty string leaves the present tooltip as it is.
void CButtonEx::SetTooltipById(UINT string_id, BOOL activate) {
    char buffer[512] = {};
    const pal::HINSTANCE module = m_hImageModule != nullptr ? m_hImageModule : zelcontrol::ModuleHandle();
    if (pal::LoadString(module, string_id, buffer, sizeof(buffer)) <= 0 || buffer[0] == 0) return;
    SetTooltip(buffer, activate);
}

// The output is cleared before the window check, so the caller never sees stale text. Trace relies
// on this when it tests for an empty tip.
void CButtonEx::GetTooltip(std::string* text) {
    if (text == nullptr) return;
    text->clear();
    if (IsWindow()) zelcontrol::GetButtonToolTipCtrl()->GetText(*text, this);
}

// Chooses between the two branches of DrawItem: on gives the flat system look with a hover frame,
// off gives the skinned face from DrawFace.
int CButtonEx::SetSystemLook(BOOL on, BOOL redraw) {
    m_bSystemLook = on;
    if (redraw) Repaint();
    return 0;
}

// Modes run from 0 to 3 and are the cases of LayoutImage: picture left, on top, right, or over the
// whole face. A larger value returns 1 and keeps the old mode.
int CButtonEx::SetAlignMode(pal::BYTE mode, BOOL redraw) {
    if (mode > 3) return 1;
    m_nAlignMode = mode;
    if (redraw) Repaint();
    return 0;
}

// Sets how far the content moves while the button is pressed: (1, 1) for mode 0 and (0, 2) for
// mode 1. LayoutImage and DrawButtonText both use the pair, so picture and caption move together.
// Other modes return 2 and change nothing.
int CButtonEx::SetImageMode(pal::BYTE mode, BOOL redraw) {
    if (mode == 0) {
        m_nPressOffsetX = 1, m_nPressOffsetY = 1;
    } else if (mode == 1) {
        m_nPressOffsetX = 0, m_nPressOffsetY = 2;
    } else {
        return 2;
    }
    if (redraw) Repaint();
    return 0;
}

// Colour theme 1 has its own icons 1000 above the normal ones, used only with colour set 0: 129
// becomes 1129. The ids are stored without the offset and mapped at each use, so a theme change
// takes effect at the next paint.
int CButtonEx::IconIdOf(int id) const {
    return mcfg_GetColorTheme() == 1 && m_nColorSet == 0 ? id + 1000 : id;
}

// Measures the active icon once and keeps only the size; DrawImage loads the icons again for each
// paint. The resting icon is laid out with the same size, so the two should match.
int CButtonEx::SetIcons(int active_id, int rest_id) {
    m_nIconActive = active_id;
    // Zero means no separate resting icon, and the active one then serves both states.
    m_nIconRest = rest_id != 0 ? rest_id : active_id;
    // If the icon can't be loaded, the size stays zero and the layout reserves no width beyond the
    // margin.
    m_cxIcon = m_cyIcon = 0;
    if (void* active =
            GetImageResource(m_hImageModule, zeldrawing::MakeIntResource(IconIdOf(m_nIconActive)), 1, 0, 0)) {
        const pal::SIZE size = pal::GetIconSize(static_cast<pal::HICON>(active));
        // The sizes are stored in a byte each, so an icon may be at most 255 pixels wide and high.
        m_cxIcon = static_cast<pal::BYTE>(size.cx);
        m_cyIcon = static_cast<pal::BYTE>(size.cy);
        ReleaseResource(active);
    }
    Redraw();
    return 0;
}

// Also puts the disabled colours back to the palette values of set 0. A later theme change
// overwrites the face colour in ReloadThemeColors unless m_bKeepCustomColors is set.
void CButtonEx::SetBackColor(PimColor color) {
    m_crFace = color;
    m_crDisabledBack = Role(29, 0);
    m_crDisabledText = Role(30, 0);
    Redraw();
}

// Used for the enabled, unpressed caption only. The disabled and pressed states have their own
// colours, and some face styles override all three in DrawButtonText.
void CButtonEx::SetTextColor(PimColor color) {
    m_crText = color;
    Redraw();
}

// Invalidate and UpdateWindow together paint the new state before the call returns.
void CButtonEx::SetAlwaysPressed(BOOL on) {
    m_bAlwaysPressed = on;
    if (IsWindow()) {
        Invalidate(pal::TRUE);
        UpdateWindow();
    }
}

// The toggle state lives in m_bToggle and m_bPushed, not in the window style. The style's type is
// set to owner-draw here so that painting keeps going through DrawItem.
void CButtonEx::SetToggleMode(BOOL on) {
    m_bToggle = on;
    if (IsWindow()) ModifyStyle(pal::BS_TYPEMASK, pal::BS_OWNERDRAW, pal::SWP_FRAMECHANGED);
}

// 0 is left, 2 is right and CALIGN_DISTRIBUTED spreads the text over the width; DrawButtonText
// centres for any other value.
void CButtonEx::SetTextAlign(int align) {
    m_nTextAlign = align;
    Redraw();
}

// Matters only in the system look, where DrawItem draws the edge while the button is pressed.
int CButtonEx::SetPressedEdge(BOOL on, BOOL redraw) {
    m_bPressedEdge = on;
    if (redraw) Repaint();
    return 0;
}

int CButtonEx::SetShowFocusRect(BOOL on, BOOL redraw) {
    m_bShowFocusRect = on;
    if (redraw) Repaint();
    return 0;
}

void CButtonEx::SetFaceStyle(int style) {
    m_nFaceStyle = style;
    Redraw();
}

// A nonzero colour set also switches to font 4; pass keep_font to hold on to the present font.
void CButtonEx::SetColorSet(int colorset, BOOL keep_font) {
    m_nColorSet = colorset;
    if (colorset != 0 && !keep_font) m_hFont = zelGetFont(4);
    Repaint();
}

// DrawFace reads the mode at the next paint, but the window's outline is cut by ApplyRegion on
// WM_SIZE. Set the mode before the window gets its size so that the two agree.
void CButtonEx::SetEdgeMode(int mode) {
    m_nCornerMode = mode;
    Redraw();
}

// The one place where stored bitmap handles are deleted. Each record is reset afterwards, so a
// second call finds null handles and does nothing, which the destructor relies on after an earlier
// call.
void CButtonEx::FreeImages() {
    for (BitmapRecord& record : m_Bitmap) {
        if (record.hBitmap != nullptr) pal::DeleteObject(record.hBitmap);
        if (record.hMask != nullptr) pal::DeleteObject(record.hMask);
        record = BitmapRecord{};
    }
    for (QImage& png : m_png)
        png = QImage();
}

// With a valid first bitmap the button takes over both handles: they are deleted here on failure
// and by FreeImages later, so the caller must not delete them. Returns 1 if the handle is not a
// usable bitmap. A null bitmap just removes the pictures.
int CButtonEx::SetBitmap(pal::HBITMAP bitmap, COLORREF transparent, pal::HBITMAP second, int /*unused*/) {
    // This deletes the handles now held, so the caller must not pass one of them back in. It also
    // drops any PNG pictures.
    FreeImages();
    if (bitmap == nullptr) {
        Repaint();
        return 0;
    }
    pal::BITMAP info;
    if (pal::GetObject(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
        pal::DeleteObject(bitmap);
        if (second != nullptr) pal::DeleteObject(second);
        return 1;
    }
    const QImage first = pal::QImageOf(bitmap);
    // Slot 0 is the picture for hover and press, slot 1 the one at rest. No mask is stored,
    // because MaskedImage works transparency out from the colour at paint time.
    m_Bitmap[0] = {bitmap, info.bmWidth, info.bmHeight, nullptr, transparent};
    // The resting picture: the second bitmap, or the first made 5 % darker.
    pal::HBITMAP rest = second;
    if (rest == nullptr) {
        QImage dark = first.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < dark.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(dark.scanLine(y));
            for (int x = 0; x < dark.width(); ++x) {
                const COLORREF c = pal::RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
                // The transparent colour must stay exact. If it were darkened too, MaskedImage
                // would no longer match it and the background would show as a solid box.
                if (c == transparent) continue;
                const COLORREF d = zelcontrol::DarkenBy5Percent(c);
                row[x] = qRgb(pal::GetRValue(d), pal::GetGValue(d), pal::GetBValue(d));
            }
        }
        rest = pal::CreateBitmapFromImage(dark);
    }
    if (rest != nullptr) {
        pal::BITMAP rest_info;
        // Slot 1 is filled only when the resting bitmap can be read; otherwise it stays empty and
        // DrawBitmapImage falls back to slot 0.
        if (pal::GetObject(rest, sizeof(rest_info), &rest_info) != 0)
            m_Bitmap[1] = {rest, rest_info.bmWidth, rest_info.bmHeight, nullptr, transparent};
        else
            pal::DeleteObject(rest);
    }
    Repaint();
    return 0;
}

// A zero id for pressed or disabled takes the normal picture. Bitmaps set through SetBitmap are
// dropped as well, since FreeImages clears both kinds.
void CButtonEx::SetImageSet(pal::HINSTANCE module, UINT normal_id, UINT pressed_id, UINT disabled_id) {
    m_hImageModule = module;
    m_nPngId[0] = normal_id;
    m_nPngId[1] = pressed_id != 0 ? pressed_id : normal_id;
    m_nPngId[2] = disabled_id != 0 ? disabled_id : normal_id;
    FreeImages();
    const std::string name = pal::Resources::ModuleName(module);
    for (int i = 0; i < 3; ++i) {
        // An id is zero here only if normal_id was zero, because the other two fall back to it.
        // DrawItem then skips the PNG step.
        if (m_nPngId[i] == 0) continue;
        m_png[i] = pal::Resources::LoadPng(name, m_nPngId[i]);
    }
    Redraw();
}

// Called at the start of each paint, but reads the palette only when the theme has changed since
// the last load. That way a theme switch needs no message to the button.
void CButtonEx::ReloadThemeColors(int colorset) {
    const int theme = mcfg_GetColorTheme();
    if (theme == m_nTheme || m_bKeepCustomColors) return;
    m_nTheme = theme;
    // Only colour set 0 takes its face from the palette; the other sets use the system's 3D face
    // colour.
    m_crFace = colorset == 0 ? Role(17, 0) : RgbMakePimColor(pal::GetSysColor(pal::COLOR_3DFACE));
    m_crText = TextRole(21, colorset);
    m_crDisabledBack = Role(29, colorset);
    m_crDisabledText = Role(30, colorset);
    m_crHotFace = Role(23, colorset);
    m_crPressedText = Role(24, colorset);
}

// Works out the state, paints the face and then the content. The state flags are stored in members
// because DrawFace, LayoutImage and the picture methods read them from there.
void CButtonEx::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    ReloadThemeColors(m_nColorSet);
    UINT state = dis->itemState;
    // Replaces the whole state and not just one bit, so a button that is always pressed is never
    // drawn as disabled or focused.
    if (m_bAlwaysPressed) state = pal::ODS_SELECTED;
    const BOOL selected = (state & pal::ODS_SELECTED) != 0;
    // A toggle looks pressed while it is held down and also while it is latched; a plain button
    // only while held.
    m_bPressed = m_bToggle ? (selected || m_bPushed) : selected;
    m_bFocus = (state & pal::ODS_FOCUS) != 0;
    m_bDisabled = (state & pal::ODS_DISABLED) != 0;

    RECT item = dis->rcItem;
    // Pairs with RestoreDC at the end, which undoes the background mode and whatever else the
    // drawing steps leave set.
    const int saved = dc->SaveDC();
    dc->SetBkMode(pal::TRANSPARENT);
    // Some faces paint nothing for some states, such as the flat and gradient styles when
    // disabled; this fill is then what shows.
    dc->FillSolidRect(&item, zelGetColor2(17, m_nColorSet));

    const int L = item.left, T = item.top, R = item.right, B = item.bottom;
    // Six pixels form a small triangle in the lower right corner: one at B - 6, two at B - 5 and
    // three at B - 4.
    auto corner_mark = [&] {
        if (!m_bCornerMark) return;
        const COLORREF mark = zelGetColor2(2, m_nColorSet);
        const pal::POINT dots[6] = {{R - 4, B - 6}, {R - 5, B - 5}, {R - 4, B - 5},
                                    {R - 6, B - 4}, {R - 5, B - 4}, {R - 4, B - 4}};
        for (const pal::POINT& p : dots)
            dc->SetPixel(p.x, p.y, mark);
    };
    if (m_bSystemLook) {
        if (m_bDisabled)
            dc->FillSolidRect(&item, Rgb(m_crDisabledBack));
        else if (m_nTheme == 0)
            dc->FillSolidRect(&item, pal::GetSysColor(pal::COLOR_3DFACE));
        if (m_bHover) {
            const COLORREF frame = zelGetColor2(22, m_nColorSet);
            // Right and bottom lie just outside the item, so the far lines are drawn at R - 1 and
            // B - 1 to stay inside.
            DrawLine(dc, L, T, R, T, frame, 1);
            DrawLine(dc, L, T, L, B - 1, frame, 1);
            DrawLine(dc, L, B - 1, R, B - 1, frame, 1);
            DrawLine(dc, R - 1, T + 1, R - 1, B, frame, 1);
        }
        corner_mark();
        if (m_bPressed && m_bPressedEdge) DrawFocusFrame(dc, item);
    } else {
        DrawFace(dc, &item);
    }

    // Begins as the whole face. Each picture step may take its share from it, and the caption gets
    // what is left.
    RECT text_rc = item;
    const std::string caption = GetWindowText();
    const BOOL has_text = !caption.empty();
    if (m_nIconActive != 0) DrawImage(dc, has_text, item, &text_rc, m_bPressed, m_bDisabled);
    if (m_Bitmap[0].hBitmap != nullptr) DrawBitmapImage(dc, has_text, item, &text_rc);
    if (m_nPngId[0] != 0) DrawPngImage(dc, item);
    if (has_text) DrawButtonText(dc, ExpandBreaks(caption), item, &text_rc, m_bPressed, m_bDisabled);
    // Only the system look draws a focus rectangle; the skinned face shows focus through state 16
    // in DrawFace.
    if (m_bSystemLook && m_bShowFocusRect && m_bFocus) {
        RECT focus = {item.left + 3, item.top + 3, item.right - 3, item.bottom - 3};
        dc->DrawFocusRect(&focus);
    }
    dc->RestoreDC(saved);
}

// Reduces the flags to one state code: 8 disabled, 4 pressed, 2 hover, 16 focus, 1 at rest. The
// order of the tests is the priority, so a disabled button never looks hovered, and focus shows
// only when nothing stronger applies.
int CButtonEx::DrawFace(pal::CDC* dc, RECT* rc) {
    // With a bitmap the face is just a plain fill; corner mark and drop arrow are left out.
    if (m_Bitmap[0].hBitmap != nullptr) {
        dc->FillSolidRect(rc, Rgb(m_crFace));
        return 0;
    }
    int state = 1;
    if (m_bDisabled)
        state = 8;
    else if ((m_bHover && m_bMouseDown) || m_bPressed)
        state = 4;
    else if (m_bHover)
        state = 2;
    else if (m_bFocus)
        state = 16;
    // Corner mode 1 gives edge 3 and mode 2 gives edge 12; otherwise the face style itself is
    // passed as the edge.
    const int edge = m_nCornerMode == 1 ? 3 : m_nCornerMode == 2 ? 12 : m_nFaceStyle;
    zeldrawing::IDrawHelper* helper = GetIDrawHelper();
    RECT& r = *rc;
    switch (m_nFaceStyle) {
        case zelcontrol::BFS_GRADIENT:
        case zelcontrol::BFS_FLAT:
            if (state == 1 || state == 16) {
                if (m_nFaceStyle == zelcontrol::BFS_FLAT) {
                    dc->FillSolidRect(&r, Rgb(m_crFace));
                } else {
                    // r refers to DrawItem's own rectangle, so it grows for the later steps too:
                    // 0..24 becomes -8..32. The middle stays at 12, so centred pictures and
                    // captions do not move.
                    r.top -= 8, r.bottom += 8;
                    helper->DrawGradientBox(dc, r.left, r.top, r.right, r.bottom, pal::FALSE);
                }
            } else if (state == 2 || state == 4) {
                // A copy is grown here, so the raised or sunken edge below still follows the real
                // border.
                RECT grown = {r.left, r.top - 8, r.right, r.bottom + 8};
                helper->DrawGradientBox(dc, grown.left, grown.top, grown.right, grown.bottom, pal::FALSE);
                dc->DrawEdge(&r, state == 2 ? pal::BDR_RAISEDINNER : pal::BDR_SUNKENINNER, pal::BF_RECT);
            }
            break;
        case zelcontrol::BFS_WHITE:
            dc->FillSolidRect(&r, pal::RGB(255, 255, 255));
            break;
        case zelcontrol::BFS_TAB:
            // DrawButtonText runs after this and picks the font up from the member.
            m_hFont = zelGetFont(3);
            if (m_bAlwaysPressed) {
                dc->FillSolidRect(&r, zelGetColor2(17, m_nColorSet));
                RECT strip = {r.left, r.top, r.right, r.top + 3};
                dc->FillSolidRect(&strip, ButtonColor(29, m_nColorSet));
            } else {
                dc->FillSolidRect(&r, zelGetColor2(52, m_nColorSet));
            }
            break;
        default:
            // Only this style takes the hot colour on hover. All other cases pass the normal face
            // colour and leave the difference to the state code.
            if (m_nFaceStyle == zelcontrol::BFS_HOTFACE && state == 2)
                helper->DrawButtonFace(dc, r, Rgb(m_crHotFace), 2, edge, m_nColorSet, m_bKeepCustomColors);
            else
                helper->DrawButtonFace(dc, r, Rgb(m_crFace), state, edge, m_nColorSet, 0);
            break;
    }
    // Drawn after the face, which would otherwise cover it.
    if (m_bCornerMark) {
        const COLORREF mark = zelGetColor2(2, m_nColorSet);
        const int R = r.right, B = r.bottom;
        const pal::POINT dots[6] = {{R - 4, B - 6}, {R - 5, B - 5}, {R - 4, B - 5},
                                    {R - 6, B - 4}, {R - 5, B - 4}, {R - 4, B - 4}};
        for (const pal::POINT& p : dots)
            dc->SetPixel(p.x, p.y, mark);
    }
    // Tested as a bit, while the switch above compares the whole style value, so the arrow can be
    // added on top of a face drawn by another case.
    if (m_nFaceStyle & zelcontrol::BFS_DROPARROW) {
        DrawDownArrow(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, pal::RGB(0x70, 0x70, 0x70));
    }
    return 0;
}

// Swapping the two colours turns the frame from raised to sunken, as the light then seems to fall
// from the other side.
int CButtonEx::DrawFocusFrame(pal::CDC* dc, RECT rc) {
    const COLORREF shadow = pal::GetSysColor(pal::COLOR_3DSHADOW);
    const COLORREF light = pal::GetSysColor(pal::COLOR_3DHILIGHT);
    if (m_bPressed)
        dc->Draw3dRect(&rc, shadow, light);
    else
        dc->Draw3dRect(&rc, light, shadow);
    return 0;
}

// Returns where the picture goes and takes its space out of text_rc when there is a caption. In
// mode 0, with a 100 by 24 face, a 16 by 16 picture and a margin of 4, the picture starts at (4,
// 4) and the text at x = 20.
RECT CButtonEx::LayoutImage(RECT item, int w, int h, BOOL has_text, RECT* text_rc) const {
    RECT image = item;
    switch (m_nAlignMode) {
        case 0:
            if (!has_text) {
                image.left = item.left + (item.right - item.left - w) / 2;
            } else {
                image.left = item.left + m_nImageMarginX;
                text_rc->left += m_nImageMarginX + w;
            }
            image.top = item.top + (item.bottom - item.top - h) / 2;
            break;
        case 1:
            image.left = item.left + (item.right - item.left - w) / 2;
            if (has_text) {
                image.top = m_nImageMarginY;
                text_rc->top += h;
            } else {
                image.top = item.top + (item.bottom - item.top - h) / 2;
            }
            break;
        case 2: {
            RECT client;
            GetClientRect(&client);
            if (!has_text) {
                image.left = item.left + (item.right - item.left - w) / 2;
            } else {
                image.left = client.right - m_nImageMarginX - w;
                text_rc->left = m_nImageMarginX;
                // Uses the left value set one line above, so the order matters. With a right edge
                // of 100, margin 4 and width 16 the text ends at 100 - 24 = 76, four pixels before
                // the picture at 80.
                text_rc->right = text_rc->right - (text_rc->left + m_nImageMarginX + w);
            }
            image.top = item.top + (item.bottom - item.top - h) / 2;
            break;
        }
        default:  // the whole face
            // The given size is replaced by that of the face, and text_rc is left whole, so the
            // caption is drawn over the picture.
            w = item.right - item.left;
            h = item.bottom - item.top;
            break;
    }
    image.right = image.left + w;
    image.bottom = image.top + h;
    // A toggle can stay pressed for long and is not shifted. DrawButtonText makes the same test
    // for the caption, so keep the two in step.
    if (m_bPressed && !m_bToggle) {
        image.left += m_nPressOffsetX, image.right += m_nPressOffsetX;
        image.top += m_nPressOffsetY, image.bottom += m_nPressOffsetY;
    }
    return image;
}

// Loads both icons for the paint and releases both at the end, whichever was drawn. The layout
// runs even if loading failed, so the caption keeps its place.
void CButtonEx::DrawImage(pal::CDC* dc, BOOL has_text, RECT item, RECT* text_rc, BOOL pressed,
                          BOOL /*disabled*/) {
    void* active =
        GetImageResource(m_hImageModule, zeldrawing::MakeIntResource(IconIdOf(m_nIconActive)), 1, 0, 0);
    void* rest =
        GetImageResource(m_hImageModule, zeldrawing::MakeIntResource(IconIdOf(m_nIconRest)), 1, 0, 0);
    const RECT image = LayoutImage(item, m_cxIcon, m_cyIcon, has_text, text_rc);
    // Hover does not count for a toggle: it shows the active icon only while pressed, so the icon
    // tells whether it is on.
    const bool resting = !(m_bHover && !m_bToggle) && !pressed;
    void* icon = resting && rest != nullptr ? rest : active;
    if (icon != nullptr)
        dc->DrawState(pal::POINT{image.left, image.top},
                      pal::SIZE{image.right - image.left, image.bottom - image.top},
                      static_cast<pal::HICON>(icon), pal::DST_ICON);
    if (active != nullptr) ReleaseResource(active);
    if (rest != nullptr) ReleaseResource(rest);
}

// The choice between hot and resting picture follows the same rule as DrawImage. Each record
// brings its own size, so the two bitmaps may differ.
void CButtonEx::DrawBitmapImage(pal::CDC* dc, BOOL has_text, RECT item, RECT* text_rc) {
    const bool resting = !(m_bHover && !m_bToggle) && !m_bPressed;
    const BitmapRecord& record = resting && m_Bitmap[1].hBitmap != nullptr ? m_Bitmap[1] : m_Bitmap[0];
    const RECT at = LayoutImage(item, record.cx, record.cy, has_text, text_rc);
    QImage picture = MaskedImage(pal::QImageOf(record.hBitmap), record.crTransparent);
    if (m_bDisabled) {
        // The disabled look: the shape in the shadow colour, embossed with the highlight colour.
        QImage shape = picture;
        // Paints each pixel that is not transparent in one colour, shifted by dx both ways. The
        // copy is separated from shape at the first write, so the second stamp starts from the
        // same outline.
        auto stamp = [&](COLORREF color, int dx) {
            QImage tinted = shape;
            for (int y = 0; y < tinted.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
                for (int x = 0; x < tinted.width(); ++x)
                    if (qAlpha(row[x]) != 0)
                        row[x] = qRgb(pal::GetRValue(color), pal::GetGValue(color), pal::GetBValue(color));
            }
            dc->DrawImage(at.left + dx, at.top + dx, tinted);
        };
        // The highlight goes first, one pixel down and right. The shadow then covers all but a
        // thin light rim, which gives the engraved look; the other order would hide the shadow.
        stamp(pal::GetSysColor(pal::COLOR_3DHILIGHT), 1);
        stamp(pal::GetSysColor(pal::COLOR_3DSHADOW), 0);
        return;
    }
    dc->DrawImage(at.left, at.top, picture);
}

// Drawn unscaled at the top left corner, without taking room from the caption. Disabled wins over
// pressed.
void CButtonEx::DrawPngImage(pal::CDC* dc, RECT item) {
    const QImage& png = m_bDisabled ? m_png[2] : m_bPressed ? m_png[1] : m_png[0];
    if (!png.isNull()) dc->DrawImage(item.left, item.top, png);
}

// Works in two passes: the wrapped text is measured, then placed and drawn in a rectangle of
// exactly that size. The final place is written back to text_rc.
void CButtonEx::DrawButtonText(pal::CDC* dc, const std::string& text, RECT /*item*/, RECT* text_rc,
                               BOOL pressed, BOOL /*disabled*/) {
    pal::CFont* font = m_hFont != nullptr ? pal::CFont::FromHandle(m_hFont) : nullptr;
    pal::CFont* old_font = font != nullptr ? dc->SelectObject(font) : nullptr;
    if (pressed && !m_bToggle) {
        text_rc->left += m_nPressOffsetX, text_rc->right += m_nPressOffsetX;
        text_rc->top += m_nPressOffsetY, text_rc->bottom += m_nPressOffsetY;
    }
    const RECT box = *text_rc;
    const bool distributed = m_nTextAlign == zelcontrol::CALIGN_DISTRIBUTED;
    const UINT align = distributed         ? 0
                       : m_nTextAlign == 2 ? pal::DT_RIGHT
                       : m_nTextAlign == 0 ? 0
                                           : pal::DT_CENTER;
    RECT bounds = box;
    // DT_CALCRECT only measures and draws nothing. The width of the box sets where lines wrap, and
    // the height that comes back is used to centre the block by hand, because DT_VCENTER works for
    // single lines only.
    dc->DrawText(text, &bounds, align | pal::DT_CALCRECT | pal::DT_WORDBREAK | pal::DT_VCENTER);
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    RECT place = bounds;
    // With a box height of 24 and a text height of 15 the offset is 9 / 2 = 4.
    const int top = box.top + (box.bottom - box.top - h) / 2;
    if (m_nTextAlign == 0) {
        // Left and right aligned text keeps 4 pixels from the edge of its box.
        place = {box.left + 4, top, box.left + 4 + w, top + h};
    } else if (m_nTextAlign == 2) {
        place = {box.right - 4 - w, top, box.right - 4, top + h};
    } else if (distributed) {
        place = {box.left + 4, box.top, box.right - 4, box.bottom};
    } else {
        const int left = box.left + (box.right - box.left - w) / 2;
        place = {left, top, left + w, top + h};
    }
    *text_rc = place;

    COLORREF color = Rgb(m_crText);
    if (m_bDisabled)
        color = Rgb(m_crDisabledText);
    else if (m_bPressed)
        color = Rgb(m_crPressedText);
    // These styles fix their own text colour from set 0 and so replace the choice made just above,
    // including the disabled colour.
    switch (m_nFaceStyle) {
        case zelcontrol::BFS_TAB:
            color = ButtonColor(m_bAlwaysPressed ? 29 : 5, 0);
            break;
        case 0x400:
            color = ButtonColor(m_bHover && !m_bPressed ? 29 : 11, 0);
            break;
        case 0x800:
            color = ButtonColor(m_bHover && !m_bPressed ? 27 : 11, 0);
            break;
        case 0x1000:
            color = ButtonColor(m_bPressed ? 2 : 11, 0);
            break;
        default:
            break;
    }
    dc->SetBkMode(pal::TRANSPARENT);
    if (distributed) {
        // This call takes UTF-16, so the caption is converted from code page 949 first. It is
        // given the full height of the box, not the measured one.
        zelcontrol::GetControlDraw()->DrawDistributedText(dc, place, pal::Cp949ToUtf16(text), 0, 11, color);
    } else {
        const COLORREF old_color = dc->SetTextColor(color);
        RECT draw = place;
        dc->DrawText(text, &draw, align | pal::DT_WORDBREAK | pal::DT_VCENTER);
        dc->SetTextColor(old_color);
    }
    if (old_font != nullptr) dc->SelectObject(old_font);
}

// Cuts the window to a polygon with two points for each corner. Mode 0 takes the tips off all four
// corners, mode 1 only the top ones and mode 2 only the bottom ones.
void CButtonEx::ApplyRegion() {
    RECT rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    pal::POINT p[8];
    switch (m_nCornerMode) {
        case 0:
            p[0] = {L, T + 1}, p[1] = {L + 1, T}, p[2] = {R - 1, T}, p[3] = {R, T + 1};
            p[4] = {R, B - 2}, p[5] = {R - 2, B}, p[6] = {L + 1, B}, p[7] = {L, B - 2};
            break;
        case 1:
            p[0] = {L, T + 1}, p[1] = {L + 1, T}, p[2] = {R - 1, T}, p[3] = {R, T + 1};
            // A square corner is written as the same point twice, which keeps the count at the
            // eight that the call below passes.
            p[4] = {R, B}, p[5] = {R, B}, p[6] = {L, B}, p[7] = {L, B};
            break;
        case 2:
            p[0] = {L, T}, p[1] = {L, T}, p[2] = {R, T}, p[3] = {R, T};
            p[4] = {R, B - 2}, p[5] = {R - 2, B}, p[6] = {L + 1, B}, p[7] = {L, B - 2};
            break;
        default:
            p[0] = p[1] = {L, T}, p[2] = p[3] = {R, T}, p[4] = p[5] = {R, B}, p[6] = p[7] = {L, B};
            break;
    }
    // By the Win32 rule the window owns the region once it is set, so it must not be deleted here.
    SetWindowRgn(pal::CreatePolygonRgn(p, 8, pal::ALTERNATE), pal::FALSE);
}

// Records the caption with the tip in brackets, so a button "Save" with the tip "Save file" is
// traced as "Save(Save file)". A button without a caption can still be told by its tip.
void CButtonEx::Trace(int event) {
    std::string text = GetWindowText();
    std::string tip;
    GetTooltip(&tip);
    if (!tip.empty()) text += "(" + tip + ")";
    zelmng_ContorlTrace(m_hWnd, event, GetDlgCtrlID(), text.c_str(), GetIcon());
}

// Packs control id and code into wParam and passes the window handle as lParam, so the parent can
// tell which button sent the event. The parent's answer is returned.
LRESULT CButtonEx::SendNotice(UINT message, int code) {
    return zelcontrol::SendToParent(this, message, zelcontrol::MakeEventWParam(GetDlgCtrlID(), code),
                                    static_cast<LPARAM>(m_hWnd));
}

// A toggle only flips its state; a link target is looked at only when the button is not a toggle.
void CButtonEx::OnClicked() {
    SetFocus();
    if (m_bToggle) {
        m_bPushed = !m_bPushed;
        Repaint();
    } else if (m_szLinkTarget[0] != 0) {
        // Only web addresses open (in the desktop's browser); a program path never runs.
        zelcontrol::OpenLink(m_szLinkTarget);
    }
}

// Many messages end the hover, so the early return spares a repaint when there is none.
void CButtonEx::EndHover() {
    if (!m_bHover) return;
    m_bHover = pal::FALSE;
    Repaint();
}

// Runs after each mouse move and decides from the real cursor position. There are two ways to
// notice that the mouse has left: holding the capture, or asking for WM_MOUSELEAVE.
void CButtonEx::TrackHover() {
    pal::POINT cursor{};
    pal::GetCursorPos(&cursor);
    pal::CWnd* under = pal::CWnd::WindowFromPoint(cursor);
    const bool left_down = pal::GetKeyState(pal::VK_LBUTTON) < 0;
    // With the left button down and no hover yet, the drag began elsewhere, so the button must not
    // light up.
    if (left_down && !m_bHover) return;
    const bool active_ok = m_bHoverWhenInactive || pal::CWnd::GetActiveWindow() != nullptr;
    if (m_bCaptureHover) {
        if (pal::CWnd::GetCapture() != this && pal::CWnd::GetActiveWindow() != nullptr &&
            GetOwner() != nullptr) {
            m_bHover = pal::TRUE;
            // With the capture, moves outside the button still arrive here, and the branch below
            // can then end the hover.
            SetCapture();
            Repaint();
        } else if (under != this) {
            EndHover();
            // While the left button is down the capture is kept, so that a press in progress still
            // gets its release.
            if (!left_down) pal::CWnd::ReleaseCapture();
        }
        return;
    }
    if (under == this && active_ok) {
        // Returning early means that the leave message is asked for once for each time the mouse
        // enters.
        if (m_bHover) return;
        m_bHover = pal::TRUE;
        Repaint();
        pal::TRACKMOUSEEVENT tme;
        tme.cbSize = 16;
        tme.dwFlags = pal::TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        pal::_TrackMouseEvent(&tme);
    } else {
        EndHover();
    }
}

// Reads the type from the style before ModifyStyle replaces it, and keeps what it meant in
// members.
void CButtonEx::PreSubclassWindow() {
    const pal::DWORD style = GetStyle();
    const pal::DWORD type = style & pal::BS_TYPEMASK;
    // This bit is set in BS_CHECKBOX (2) and BS_AUTOCHECKBOX (3), so a check box made in a dialog
    // becomes a toggle here.
    if (type & 2) m_bToggle = pal::TRUE;
    if (type == pal::BS_DEFPUSHBUTTON) m_bDefault = pal::TRUE;
    ModifyStyle(pal::BS_TYPEMASK, pal::BS_OWNERDRAW, pal::SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL CButtonEx::PreTranslateMessage(pal::MSG* msg) {
    if (msg->hwnd == m_hWnd) {
        if (m_bHasTooltip) {
            zelcontrol::IGlobalToolTipCtrl* tip = zelcontrol::GetButtonToolTipCtrl();
            if (msg->message == pal::WM_MOUSEMOVE || msg->message == pal::WM_LBUTTONDOWN ||
                msg->message == pal::WM_LBUTTONUP) {
                if (tip->Create(this)) tip->RelayEvent(msg);
            }
        }
        // The second press of a double click becomes an ordinary press, so quick clicks each
        // count. Without it every other click would arrive as a different message.
        if (msg->message == pal::WM_LBUTTONDBLCLK) msg->message = pal::WM_LBUTTONDOWN;
    }
    return CButton::PreTranslateMessage(msg);
}

// Cases that break go on to the base class at the end; cases that return have either called it
// themselves, because their work must come after it, or replace its handling.
LRESULT CButtonEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_REFLECT_COMMAND:
            if (pal::HIWORD(wParam) == pal::BN_CLICKED) OnClicked();
            return 0;
        case pal::WM_REFLECT_CTLCOLOR:
            // A hollow brush paints nothing, so the background is left to DrawItem.
            return reinterpret_cast<LRESULT>(pal::GetStockObject(pal::HOLLOW_BRUSH));
        case pal::WM_LBUTTONDOWN:
            // DrawFace uses this with the hover flag to show the pressed face.
            m_bMouseDown = pal::TRUE;
            break;
        case pal::WM_LBUTTONUP:
            m_bMouseDown = pal::FALSE;
            Trace(143);
            break;
        case pal::WM_RBUTTONUP:
            Trace(144);
            SendNotice(zelcontrol::WM_ZELCTRL_EVENT, zelcontrol::CE_BUTTON_RCLICK);
            break;
        case pal::WM_RBUTTONDBLCLK:
            Trace(145);
            SendNotice(zelcontrol::WM_ZELCTRL_EVENT, zelcontrol::CE_BUTTON_RDBLCLK);
            break;
        case pal::WM_MOUSEMOVE: {
            // The base class sees the move first, so that TrackHover works on the state and
            // capture it leaves behind.
            const LRESULT r = CButton::WindowProc(message, wParam, lParam);
            TrackHover();
            return r;
        }
        case pal::WM_MOUSELEAVE:
        case pal::WM_KILLFOCUS:
        case pal::WM_CANCELMODE:
            EndHover();
            break;
        case pal::WM_ACTIVATE:
            if (pal::LOWORD(wParam) == pal::WA_INACTIVE) EndHover();
            break;
        case pal::WM_ENABLE:
            if (wParam == 0) EndHover();
            break;
        case pal::WM_CAPTURECHANGED:
            if (m_bCaptureHover && m_bHover) {
                pal::CWnd::ReleaseCapture();
                Repaint();
            }
            break;
        case pal::WM_SETCURSOR:
            if (m_hCursor != nullptr) {
                pal::SetCursor(m_hCursor);
                // Returning 1 stops the default handling, which would set the class cursor again.
                return 1;
            }
            break;
        case pal::WM_GETDLGCODE: {
            // The window type is always owner-draw, so the base class can't know whether this is
            // the default button. Its two bits are removed and set again from m_bDefault.
            const LRESULT code = CButton::WindowProc(message, wParam, lParam) &
                                 ~(pal::DLGC_DEFPUSHBUTTON | pal::DLGC_UNDEFPUSHBUTTON);
            return code | (m_bDefault ? pal::DLGC_DEFPUSHBUTTON : pal::DLGC_UNDEFPUSHBUTTON);
        }
        case pal::WM_CHAR: {
            const LRESULT r = CButton::WindowProc(message, wParam, lParam);
            // Shift with Tab reports CE_SHIFTTAB, so the parent can move the focus backwards.
            if (wParam == static_cast<WPARAM>(pal::VK_TAB) && m_bTabNotify)
                SendNotice(zelcontrol::WM_ZELCTRL_EVENT2, pal::GetKeyState(pal::VK_SHIFT) < 0
                                                              ? zelcontrol::CE_SHIFTTAB
                                                              : zelcontrol::CE_TAB);
            return r;
        }
        case pal::WM_KEYDOWN:
        case pal::WM_KEYUP:
            if (wParam == static_cast<WPARAM>(pal::VK_RETURN)) {
                // Enter presses the button as Space does.
                pal::keybd_event(static_cast<pal::BYTE>(pal::VK_SPACE), 57,
                                 message == pal::WM_KEYUP ? pal::KEYEVENTF_KEYUP : 0, 0);
                // Enter itself goes no further. Down and up are each turned into Space, so the
                // button sees a complete press.
                return 0;
            }
            break;
        // Dialogs move the default button with this message. The wish is kept in m_bDefault, and
        // the type is forced to owner-draw: BS_DEFPUSHBUTTON (1) goes on as BS_OWNERDRAW (11), or
        // DrawItem would no longer be called.
        case pal::BM_SETSTYLE: {
            const pal::DWORD type = static_cast<pal::DWORD>(wParam) & pal::BS_TYPEMASK;
            if (type == pal::BS_DEFPUSHBUTTON)
                m_bDefault = pal::TRUE;
            else if (type == pal::BS_PUSHBUTTON)
                m_bDefault = pal::FALSE;
            return CButton::WindowProc(message, (wParam & ~WPARAM{pal::BS_TYPEMASK}) | pal::BS_OWNERDRAW,
                                       lParam);
        }
        case pal::BM_SETCHECK:
            // The indeterminate state counts as pushed, as the button knows only on and off.
            SetPushed(wParam == pal::BST_CHECKED || wParam == pal::BST_INDETERMINATE);
            return 0;
        case pal::BM_GETCHECK:
            return GetPushed();
        case pal::WM_SETFONT: {
            const LRESULT r = CButton::WindowProc(message, wParam, lParam);
            // The font in the message goes to the base class, but the button itself paints with
            // font 4 of the library.
            m_hFont = zelGetFont(4);
            return r;
        }
        case pal::WM_SIZE: {
            const LRESULT r = CButton::WindowProc(message, wParam, lParam);
            // The region does not follow the window by itself, so it is cut again for each new
            // size.
            ApplyRegion();
            return r;
        }
        case pal::WM_DESTROY:
            // Removed while the window still exists, so the tooltip control keeps no entry for a
            // dead button.
            zelcontrol::GetButtonToolTipCtrl()->RemoveTool(this);
            break;
        default:
            break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}
