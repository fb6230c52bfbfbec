// The control painter.

#include "zelcontrol/draw.h"

#include <algorithm>
#include <vector>

#include "pal/gdi.h"
#include "pal/text.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

using pal::CDC;
using pal::COLORREF;
using pal::RECT;

namespace {

// A glyph: rows of (row, first column, last column).
struct Run {
    // Both columns are included: {0,6,8} sets three pixels in row 0, at columns 6, 7 and 8.
    int row, from, to;
};
using Glyph = std::vector<Run>;

// clang-format off
const Glyph kGlyphA = {{0,6,8},{1,3,11},{2,2,12},{3,1,13},{4,1,9},{4,12,13},{5,1,2},{5,4,8},{5,12,13},
    {6,0,2},{6,5,7},{6,11,14},{7,0,2},{7,6,6},{7,10,14},{8,0,3},{8,9,14},{9,1,4},{9,8,13},{10,1,5},{10,7,13},
    {11,1,13},{12,2,12},{13,3,11},{14,6,8}};
// Like kGlyphA it spans rows and columns 0 to 14. That 15 px size is why the painters place it 7
// px above the middle line.
const Glyph kGlyphB = {{0,6,8},{1,3,11},{2,2,3},{2,11,12},{3,1,2},{3,12,13},{4,1,1},{4,13,13},{5,1,1},{5,13,13},
    {6,0,1},{6,13,14},{7,0,1},{7,13,14},{8,0,1},{8,13,14},{9,1,1},{9,13,13},{10,1,1},{10,13,13},{11,1,2},{11,12,13},
    {12,2,3},{12,11,12},{13,3,11},{14,6,8}};
// This glyph and kGlyphD hold single pixels that the painters draw in a theme-adjusted colour
// alongside kGlyphA or kGlyphB.
const Glyph kGlyphC = {{0,5,5},{0,9,9},{2,4,4},{2,10,10},{3,3,3},{3,11,11},{4,2,2},{4,12,12},{5,0,0},{5,14,14},
    {9,0,0},{9,14,14},{10,2,2},{10,12,12},{11,3,3},{11,11,11},{12,4,4},{12,10,10},{14,5,5},{14,9,9}};
const Glyph kGlyphD = {{0,4,4},{0,10,10},{2,5,5},{2,9,9},{4,0,0},{4,14,14},{5,2,2},{5,12,12},{9,2,2},{9,12,12},
    {10,0,0},{10,14,14},{12,5,5},{12,9,9},{14,4,4},{14,10,10}};
// Drawn from the top left corner of the 12 px box in DrawClassicCheck; its rows and columns 3 to 9
// stay clear of the box's frame.
const Glyph kGlyphE = {{3,9,9},{4,8,9},{5,3,3},{5,7,9},{6,3,4},{6,6,8},{7,3,7},{8,4,6},{9,5,5}};
const Glyph kGlyphFDot = {{4,6,8},{5,5,9},{6,4,10},{7,4,10},{8,4,10},{9,5,9},{10,6,8}};
// Covers rows and columns 0 to 11, hence the offset of 6 in DrawClassicRadio. kGlyphH shares the
// same origin.
const Glyph kGlyphG = {{0,4,7},{1,2,3},{1,8,9},{2,1,1},{2,10,10},{3,1,1},{3,10,10},{4,0,0},{4,11,11},{5,0,0},
    {5,11,11},{6,0,0},{6,11,11},{7,0,0},{7,11,11},{8,1,1},{8,10,10},{9,1,1},{9,10,10},{10,2,3},{10,8,9},{11,4,7}};
const Glyph kGlyphH = {{4,5,6},{5,4,7},{6,4,7},{7,5,6}};
// clang-format on

void DrawGlyph(CDC* dc, const Glyph& glyph, int x, int y, COLORREF color) {
    // Only the listed pixels are set, so whatever was painted before shows through the gaps.
    // Callers therefore fill first and layer glyphs in order.
    for (const Run& r : glyph)
        for (int c = r.from; c <= r.to; ++c)
            dc->SetPixel(x + c, y + r.row, color);
}

COLORREF RoleColor(int role, int colorset) {
    return zelGetColor2(static_cast<pal::UINT>(role), colorset);
}
COLORREF Lighten(COLORREF c) {
    return RgbGetColor(c, 0.1f, 0.05f, 0);
}
COLORREF Darken(COLORREF c) {
    return RgbGetColor(c, -0.1f, -0.05f, 0);
}
COLORREF ThemeAdjust(COLORREF c) {
    // Read from the preferences on every call, so a new theme shows at the next paint. Numbers
    // other than 0 and 1 leave the colour as it is.
    const int theme = mcfg_GetColorTheme();
    if (theme == 0) return Lighten(c);
    if (theme == 1) return Darken(c);
    return c;
}

bool HasLineBreak(const std::string& text) {
    // Looks for real CR LF only; text with the escaped form must go through ExpandEscapedBreaks
    // first.
    return text.find("\r\n") != std::string::npos;
}

// Every four-character "\r\n" (backslash r backslash n) becomes CR LF.
std::string ExpandEscapedBreaks(std::string text) {
    for (std::size_t at = 0; (at = text.find("\\r\\n", at)) != std::string::npos;) {
        text.replace(at, 4, "\r\n");
        // Steps over the two characters just written, so the search goes on behind them and the
        // loop ends.
        at += 2;
    }
    return text;
}

pal::UINT FlagsOfPlacement(int placement) {
    // Placements 0 to 8 form a grid: the quotient by 3 chooses left, centre or right, the
    // remainder top, middle or bottom. Placement 5 is 3 + 2, so centre and bottom. The distributed
    // placements 10 to 12 land in the default, but DrawMultiLineText leaves for
    // DrawDistributedText before these flags are used on them.
    switch (placement) {
        case 0:
            return pal::DT_WORDBREAK;
        case 1:
            return pal::DT_VCENTER | pal::DT_WORDBREAK;
        case 2:
            return pal::DT_BOTTOM | pal::DT_WORDBREAK;
        case 3:
            return pal::DT_CENTER | pal::DT_WORDBREAK;
        case 4:
            return pal::DT_CENTER | pal::DT_VCENTER | pal::DT_WORDBREAK;
        case 5:
            return pal::DT_CENTER | pal::DT_BOTTOM | pal::DT_WORDBREAK;
        case 6:
            return pal::DT_RIGHT | pal::DT_WORDBREAK;
        case 7:
            return pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_WORDBREAK;
        case 8:
            return pal::DT_RIGHT | pal::DT_BOTTOM | pal::DT_WORDBREAK;
        default:
            return pal::DT_VCENTER | pal::DT_WORDBREAK;
    }
}

// Changes the caller's rectangle. Nothing stops it from turning inside out when by is more than
// half the width or height.
void Shrink(RECT& rc, int by) {
    rc.left += by;
    rc.top += by;
    rc.right -= by;
    rc.bottom -= by;
}

// Draws one ring and moves rc inside it, so that consecutive calls nest from the outside in.
// RingLine works the same way with a single colour.
void Ring3d(CDC* dc, RECT& rc, COLORREF tl, COLORREF br) {
    dc->Draw3dRect(&rc, tl, br);
    Shrink(rc, 1);
}
void RingLine(CDC* dc, RECT& rc, COLORREF c) {
    DrawFrameRect(dc, c, rc);
    Shrink(rc, 1);
}

// The focus rectangle round a caption (shared by the check and radio marks).
void DrawCaptionFocus(CDC* dc, const RECT& caption_rc, const std::string& caption, int align, COLORREF text,
                      COLORREF back, bool keep_left) {
    // The focus rectangle is drawn with the DC's text and background colours, so both are set for
    // it and put back at the end.
    const COLORREF old_text = dc->SetTextColor(text);
    const COLORREF old_back = dc->SetBkColor(back);
    if (HasLineBreak(caption)) {
        dc->DrawFocusRect(&caption_rc);
    } else if (align == CALIGN_LEFT || align == CALIGN_CENTER || align == CALIGN_RIGHT ||
               align == CALIGN_DISTRIBUTED) {
        RECT box = caption_rc;
        if (align == CALIGN_DISTRIBUTED) {
            // Distributed text reaches both edges of its rectangle, so no measuring is needed and
            // the box simply goes 1 px beyond on each side.
            box.left = caption_rc.left - 1;
            box.right = caption_rc.right + 1;
        } else {
            RECT m = caption_rc;
            // DT_CALCRECT draws nothing and shrinks m to the size of the text. The align value
            // itself is passed on as DrawText flags.
            dc->DrawText(caption, &m, pal::DT_CALCRECT | pal::DT_VCENTER | static_cast<pal::UINT>(align));
            const int free_h = (caption_rc.bottom - caption_rc.top) - (m.bottom - m.top);
            const int free_w = (caption_rc.right - caption_rc.left) - (m.right - m.left);
            // The measured box is moved to where the caption was drawn. With a caption area from
            // 20 to 120 and text 60 px wide, 40 px are free: centred text moves by 20 to 40..100,
            // and the 1 px margin makes the box 39..101.
            m.top += free_h / 2;
            m.bottom += free_h / 2;
            const int dx = align == CALIGN_RIGHT ? free_w : align == CALIGN_CENTER ? free_w / 2 : 0;
            m.left += dx;
            m.right += dx;
            box = m;
            box.left -= 1;
            box.right += 1;
            box.top -= 1;
        }
        // The margin must not pass the right end of the caption area. On the left, only callers
        // with keep_left ask for the same, so for the others a left-aligned box may start 1 px
        // before the caption.
        box.right = std::min(box.right, caption_rc.right);
        if (keep_left) box.left = std::max(box.left, caption_rc.left);
        dc->DrawFocusRect(&box);
    }
    dc->SetTextColor(old_text);
    dc->SetBkColor(old_back);
}

}  // namespace

void DrawFrameRect(CDC* dc, COLORREF color, RECT rc) {
    // An empty or inverted rectangle draws nothing; without this test the lines below would leave
    // marks outside it.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    pal::CPen pen(pal::PS_SOLID, 1, color);
    pal::CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(rc.left, rc.top);
    // LineTo leaves out its end point, so each side stops one pixel short and the next side starts
    // on that corner.
    dc->LineTo(rc.right - 1, rc.top);
    dc->LineTo(rc.right - 1, rc.bottom - 1);
    dc->LineTo(rc.left, rc.bottom - 1);
    dc->LineTo(rc.left, rc.top);
    // Matters for a rectangle of 1 by 1 px, where all four lines have no length and draw nothing.
    dc->SetPixel(rc.left, rc.top, color);
    // The pen must be out of the DC before its destructor runs at the end of the scope.
    dc->SelectObject(old);
}

int CzelControlDraw::PlacementOfAlign(int align, int other) {
    // The four alignments map to the middle row of the placements: 1, 4 and 7, and 11 for
    // distributed. Any other value gives the caller's fallback.
    switch (align) {
        case CALIGN_LEFT:
            return 1;
        case CALIGN_CENTER:
            return 4;
        case CALIGN_RIGHT:
            return 7;
        case CALIGN_DISTRIBUTED:
            return 11;
        default:
            return other;
    }
}

void CzelControlDraw::DrawBorder(CDC* dc, int style, RECT* rc, COLORREF color) {
    using pal::GetSysColor;
    const COLORREF face = GetSysColor(pal::COLOR_3DFACE);
    const COLORREF shadow = GetSysColor(pal::COLOR_3DSHADOW);
    const COLORREF hilite = GetSysColor(pal::COLOR_3DHIGHLIGHT);
    const COLORREF dk = GetSysColor(pal::COLOR_3DDKSHADOW);
    const COLORREF light = GetSysColor(pal::COLOR_3DLIGHT);
    // The caller's rectangle shrinks by 1 px a side for each ring, so it comes back as the space
    // left inside the border. Style 3 draws three rings and turns 0,0,100,20 into 3,3,97,17; an
    // unknown style leaves it unchanged.
    RECT& r = *rc;
    switch (style) {
        case 1:
            RingLine(dc, r, color);
            break;
        case 2:
            RingLine(dc, r, color);
            RingLine(dc, r, color);
            break;
        case 3:
            Ring3d(dc, r, hilite, dk);
            RingLine(dc, r, face);
            Ring3d(dc, r, dk, hilite);
            break;
        case 4:
            Ring3d(dc, r, hilite, dk);
            Ring3d(dc, r, dk, hilite);
            break;
        case 5:
            Ring3d(dc, r, hilite, shadow);
            RingLine(dc, r, face);
            Ring3d(dc, r, shadow, hilite);
            break;
        case 6:
            Ring3d(dc, r, hilite, shadow);
            Ring3d(dc, r, shadow, hilite);
            break;
        case 7:
            Ring3d(dc, r, shadow, hilite);
            Ring3d(dc, r, dk, light);
            break;
        case 8:
            Ring3d(dc, r, hilite, dk);
            Ring3d(dc, r, light, shadow);
            break;
        case 9:
            Ring3d(dc, r, shadow, hilite);
            break;
        case 10:
            Ring3d(dc, r, hilite, shadow);
            break;
        case 11:
            Ring3d(dc, r, shadow, hilite);
            Ring3d(dc, r, hilite, shadow);
            break;
        default:
            break;  // 0, negative and unknown styles draw nothing
    }
}

void CzelControlDraw::DrawTripleFrame(CDC* dc, RECT rc, COLORREF color) {
    // rc is a copy here, so unlike DrawBorder the caller's rectangle keeps its size after the
    // three rings.
    RingLine(dc, rc, RoleColor(22, 0));
    RingLine(dc, rc, color);
    RingLine(dc, rc, color);
}

void CzelControlDraw::DrawEditFrame(CDC* dc, RECT rc, COLORREF inner, pal::BOOL enabled, pal::BOOL read_only,
                                    int colorset) {
    // Two nested rings in both cases. An editable field takes both colours from its colour set and
    // ignores inner; a read-only or disabled one uses inner for the second ring, so that it blends
    // with the fill.
    if (enabled && !read_only) {
        Ring3d(dc, rc, RoleColor(22, colorset), RoleColor(22, colorset));
        dc->Draw3dRect(&rc, RoleColor(19, colorset), RoleColor(19, colorset));
        return;
    }
    // Reached with enabled set only for a read-only field, which gets a shade of colour set 7; a
    // disabled one gets role 30.
    const COLORREF outer = enabled ? ColorsetGetColor(7, -0.3f, -0.15f, 0) : RoleColor(30, colorset);
    Ring3d(dc, rc, outer, outer);
    dc->Draw3dRect(&rc, inner, inner);
}

void CzelControlDraw::DrawPlainFrame(CDC* dc, RECT rc) {
    dc->Draw3dRect(&rc, RoleColor(7, 0), RoleColor(7, 0));
}

void CzelControlDraw::FillSolidRect(CDC* dc, COLORREF color, RECT rc) {
    pal::CBrush brush(color);
    dc->FillRect(&rc, &brush);
}

void CzelControlDraw::FillRectOpaque(CDC* dc, RECT rc, COLORREF color) {
    const COLORREF old = dc->SetBkColor(color);
    // With ETO_OPAQUE an empty string still fills the whole rectangle with the background colour,
    // so no brush has to be made.
    dc->ExtTextOut(rc.left, rc.top, pal::ETO_OPAQUE | pal::ETO_CLIPPED, &rc, "");
    dc->SetBkColor(old);
}

void CzelControlDraw::DrawTextByStyle(CDC* dc, int inset, COLORREF color, const char* text, RECT rc,
                                      int align) {
    // An unknown alignment falls back to placement 4, the centre, whereas the check and radio
    // marks fall back to 1, the left.
    DrawMultiLineText(dc, inset, PlacementOfAlign(align, 4), color, text, 0, rc);
}

void CzelControlDraw::DrawMultiLineText(CDC* dc, int inset, int placement, COLORREF color, const char* text,
                                        pal::UINT extra_flags, RECT rc) {
    Shrink(rc, inset);
    pal::UINT flags = FlagsOfPlacement(placement);
    // Null becomes empty text. The escaped breaks are expanded before the test below, so a caption
    // written with them takes the multi-line path.
    const std::string s = ExpandEscapedBreaks(text ? text : "");
    const bool distributed = placement >= 10 && placement <= 12;
    if (!HasLineBreak(s)) {
        // On a single line DrawText handles DT_VCENTER and DT_BOTTOM itself, so rc needs no
        // moving. The flag also switches off wrapping: text without a break stays on one line
        // however long it is.
        flags |= pal::DT_SINGLELINE;
        if (distributed) {
            DrawDistributedText(dc, rc, pal::Cp949ToUtf16(s), inset, placement, color);
            return;
        }
    } else {
        if (distributed) {
            DrawDistributedText(dc, rc, pal::Cp949ToUtf16(s), 0, placement, color);
            return;
        }
        // The middle rows (1, 4, 7) and the bottom rows (2, 5, 8) move; any other placement stays
        // at the top.
        const int group = placement >= 0 && placement <= 8 ? placement % 3 : 0;  // 1 middle, 2 bottom
        // DrawText honours vertical alignment only for single lines, so a block with breaks is
        // measured and moved by hand. In a box 60 px high with text 40 px high, 20 px are free:
        // the middle placements move down 10 and the bottom ones 20.
        if (group != 0) {
            RECT m = rc;
            dc->DrawText(s, &m, pal::DT_CALCRECT | pal::DT_WORDBREAK | pal::DT_VCENTER | flags);
            const int free_h = (rc.bottom - rc.top) - (m.bottom - m.top);
            const int dy = group == 1 ? free_h / 2 : free_h;
            m.top += dy;
            m.bottom += dy;
            // Measuring has narrowed m to the widest line. The full right edge is restored so that
            // centred and right-aligned lines use the whole width again.
            m.right = rc.right;
            rc = m;
        }
    }
    const COLORREF old_color = dc->SetTextColor(color);
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    dc->DrawText(s, &rc, flags | extra_flags);
    dc->SetBkMode(old_mode);
    dc->SetTextColor(old_color);
}

void CzelControlDraw::DrawDistributedText(CDC* dc, RECT rc, const std::u16string& text, int inset,
                                          int placement, COLORREF color) {
    // Also protects the division by the number of letters below, and lets empty lines pass in the
    // multi-line case.
    if (text.empty()) return;
    const COLORREF old_color = dc->SetTextColor(color);
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    const std::u16string crlf = u"\r\n";
    std::u16string t = text;
    for (std::size_t at = 0; (at = t.find(u"\\r\\n", at)) != std::u16string::npos;) {
        t.replace(at, 4, crlf);
        at += 2;
    }
    // Without a break the letters are spread here; with breaks the text is split and each line
    // comes back through this branch. As the pieces hold no break, the recursion is one level
    // deep.
    if (t.find(crlf) == std::u16string::npos) {
        Shrink(rc, inset);
        const std::string all = pal::Utf16ToCp949(t);
        const pal::CSize extent = dc->GetTextExtent(all);
        const int n = static_cast<int>(t.size());
        int y = rc.top;
        if (placement == 11) {
            // Text taller than the rectangle stays at the top edge instead of moving above it.
            // Placement 10 starts at the top as well.
            const int free_h = rc.bottom - extent.cy - rc.top;
            if (free_h >= 1) y = rc.top + free_h / 2;
        } else if (placement == 12) {
            y = rc.bottom - extent.cy;
        }
        // The step is the average letter width plus an equal share of the free space. Five letters
        // of 10 px in a width of 100 leave 50 px for four gaps: 10 + 12.5 = 22.5, so they start at
        // 0, 22, 45, 67 and 90. The divisor of 1 covers a single letter, which has no gap.
        const double step = static_cast<double>(extent.cx) / n +
                            static_cast<double>(rc.right - extent.cx - rc.left) / (n > 1 ? n - 1 : 1);
        double x = rc.left;
        for (int i = 0; i < n; ++i) {
            const std::string letter = pal::Utf16ToCp949(t.substr(static_cast<std::size_t>(i), 1));
            int xi = static_cast<int>(x);
            // The last letter is set from the right edge by its own width, so rounding and uneven
            // letter widths cannot leave a gap there or push it outside.
            if (i == n - 1) xi = rc.right - dc->GetTextExtent(letter).cx;
            dc->ExtTextOut(xi, y, pal::ETO_CLIPPED, &rc, letter);
            x += step;
        }
    } else {
        const std::string all = pal::Utf16ToCp949(t);
        // This branch does not use inset: the rectangle is divided as it comes.
        RECT m = rc;
        dc->DrawText(all, &m, pal::DT_CALCRECT | pal::DT_WORDBREAK | pal::DT_VCENTER);
        const int free_h = (rc.bottom - rc.top) - (m.bottom - m.top);
        const int dy = placement == 11 ? free_h / 2 : placement == 12 ? free_h : 0;
        m.top += dy;
        m.bottom += dy;
        // The lines must spread over the full width, not over the width DrawText measured for the
        // longest one.
        m.right = rc.right;
        std::vector<std::u16string> lines;
        for (std::size_t from = 0;;) {
            const std::size_t at = t.find(crlf, from);
            // Two breaks in a row give an empty line, which draws nothing but still takes its
            // share of the height.
            lines.push_back(t.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
            if (at == std::u16string::npos) break;
            from = at + 2;
        }
        // Every line gets the same height: three lines in a block of 48 px get 16 each. The list
        // cannot be empty, since the loop adds an entry before it can end.
        const int share = (m.bottom - m.top) / static_cast<int>(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            RECT line{m.left, m.top + share * static_cast<int>(i), m.right,
                      m.top + share * static_cast<int>(i + 1)};
            // Placement 10 and inset 0, because the block as a whole has already been moved into
            // place and each line only has to start at the top of its strip.
            DrawDistributedText(dc, line, lines[i], 0, 10, color);
        }
    }
    dc->SetBkMode(old_mode);
    dc->SetTextColor(old_color);
}

void CzelControlDraw::DrawClippedText(CDC* dc, int max_chars, RECT rc, const char* text, int flags) {
    std::string s = text ? text : "";
    // The limit counts bytes of the string, not letters. Zero or a negative value means no limit.
    if (max_chars > 0 && max_chars < static_cast<int>(s.size()))
        s.resize(static_cast<std::size_t>(max_chars));
    const pal::CSize extent = dc->GetTextExtent(s);
    pal::UINT align = pal::TA_LEFT | pal::TA_TOP;
    int y = rc.top;
    int x = rc.left;
    // The flags are tested in a fixed order: 4 centres vertically and wins over 8, which is
    // bottom; 2 is right and wins over 1, which centres horizontally. With none set the text
    // starts at the top left. Text too large to be centred starts at the top or left edge and is
    // clipped at the other end.
    if (flags & 4) {
        const int free_h = (rc.bottom - rc.top) - extent.cy;
        if (free_h > 0) y = rc.top + free_h / 2;
    } else if (flags & 8) {
        y = rc.bottom;
        // The reference point moves to the bottom edge with y, so the text height need not be
        // subtracted; TA_RIGHT does the same for the width.
        align = pal::TA_BOTTOM;
    }
    if (flags & 2) {
        x = rc.right;
        align |= pal::TA_RIGHT;
    } else if (flags & 1) {
        const int free_w = (rc.right - rc.left) - extent.cx;
        if (free_w > 0) x = rc.left + free_w / 2;
    }
    const pal::UINT old = dc->SetTextAlign(align);
    dc->ExtTextOut(x, y, pal::ETO_CLIPPED, &rc, s);
    dc->SetTextAlign(old);
}

void CzelControlDraw::DrawFourColorFrame(CDC* dc, RECT* rc, COLORREF blank, COLORREF left, COLORREF top,
                                         COLORREF right, COLORREF bottom) {
    // The sides are drawn from the original rectangle, as *rc is moved inside the frame at the end
    // for the caller to go on with.
    const RECT r = *rc;
    auto segment = [dc](int x1, int y1, int x2, int y2, COLORREF c) {
        pal::CPen pen(pal::PS_SOLID, 1, c);
        pal::CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
        dc->SelectObject(old);
    };
    // Each segment leaves out its end point, so going clockwise every side owns the corner where
    // it starts: top has the top left one, right the top right, bottom the bottom right and left
    // the bottom left.
    segment(r.left, r.top, r.right - 1, r.top, top);
    segment(r.right - 1, r.top, r.right - 1, r.bottom - 1, right);
    segment(r.right - 1, r.bottom - 1, r.left, r.bottom - 1, bottom);
    segment(r.left, r.bottom - 1, r.left, r.top, left);
    // A side in the blank colour would leave a hole at the corner it owns, so that pixel is
    // repainted in the colour of the side that ends there.
    if (top == blank) dc->SetPixel(r.left, r.top, left);
    if (right == blank) dc->SetPixel(r.right - 1, r.top, top);
    if (bottom == blank) dc->SetPixel(r.right - 1, r.bottom - 1, right);
    if (left == blank) dc->SetPixel(r.left, r.bottom - 1, bottom);
    Shrink(*rc, 1);
}

void CzelControlDraw::DrawRoundCheck(CDC* dc, RECT rc, int state, pal::BOOL focused, pal::BOOL checked,
                                     pal::BOOL show_chip, COLORREF /*back*/, COLORREF text, COLORREF chip,
                                     const char* caption, int align, int colorset) {
    // The mark sits on the rectangle's vertical middle (its top plus half its height). Half the
    // height alone would put it above its caption in any rectangle that does not start at the
    // DC's top, as every check box but the first of a screen drawn in one DC.
    const int x = rc.left;
    const int y = rc.top + (rc.bottom - rc.top) / 2 - 7;
    const int theme = mcfg_GetColorTheme();
    if (checked) {
        const COLORREF c = ThemeAdjust(RoleColor(50, colorset));
        // kGlyphA goes last so that its colour wins where the shapes overlap: the pixel at row 2,
        // column 4 of kGlyphC lies within its run {2,2,12}.
        DrawGlyph(dc, kGlyphC, x, y, c);
        DrawGlyph(dc, kGlyphD, x, y, c);
        DrawGlyph(dc, kGlyphA, x, y, RoleColor(50, colorset));
    } else {
        const COLORREF c = RoleColor(state == CDS_HOT ? 50 : 29, colorset);
        DrawGlyph(dc, kGlyphB, x, y, c);
        const COLORREF c1 = ThemeAdjust(c);
        DrawGlyph(dc, kGlyphC, x, y, c1);
        // The second set of pixels starts from the adjusted colour and may be shifted once more:
        // under theme 1 in every state, under theme 0 only when hot.
        COLORREF c2 = c1;
        if (state == CDS_HOT && theme == 0) c2 = Lighten(c2);
        if (theme == 1) c2 = Darken(c2);
        DrawGlyph(dc, kGlyphD, x, y, c2);
    }
    RECT cap = rc;
    cap.left = rc.left + 20;
    if (state == CDS_DISABLED) text = RoleColor(30, colorset);
    const int placement = PlacementOfAlign(align, 1);
    if (placement == 11) {
        cap.left += 2;
        cap.right -= 2;
    }
    if (show_chip) {
        // The chip is 15 by 8 px and stands on the middle line. In a rectangle from 40 to 60 the
        // line is at 50 and the chip runs from 42 to 50.
        const int m = rc.top + (rc.bottom - rc.top) / 2;
        RECT chip_rc{rc.left, m - 8, rc.left + 15, m};
        FillSolidRect(dc, chip, chip_rc);
        cap.left = chip_rc.left + 20;
    }
    const std::string s = ExpandEscapedBreaks(caption ? caption : "");
    DrawMultiLineText(dc, 0, placement, text, s.c_str(), 0, cap);
    // The unnamed back parameter is not used, so the DC's current background colour is passed for
    // the focus rectangle. An empty caption gets none.
    if (focused && !s.empty()) DrawCaptionFocus(dc, cap, s, align, text, dc->GetBkColor(), false);
}

void CzelControlDraw::DrawClassicCheck(CDC* dc, RECT rc, int state, pal::BOOL focused, pal::BOOL checked,
                                       pal::BOOL show_chip, COLORREF /*back*/, COLORREF text, COLORREF chip,
                                       const char* caption, int align) {
    struct Look {
        COLORREF fill, frame, tick;
    };
    // These are the colours of the normal state; pressed, hot and disabled each replace all three.
    // They are fixed values and do not follow the theme or a colour set.
    Look look{0xFFFFFF, 0xCACCCC, 0x4C4C4C};
    if (state == CDS_PRESSED) look = {0xFFFFFF, 0x7E7F80, 0x4C4C4C};
    if (state == CDS_HOT) look = {0xFFFFFF, 0xA9B300, 0xA9B200};
    if (state == CDS_DISABLED) look = {0xF0F0F0, 0xCACCCC, 0xB1B3B3};
    // The 12 px box is centred on the rectangle's middle line: from 40 to 60 the line is at 50 and
    // the box runs from 44 to 56. Like the round check, it counts from rc.top and not from the top
    // of the DC.
    const int m = rc.top + (rc.bottom - rc.top) / 2;
    RECT box{rc.left, m - 6, rc.left + 12, m + 6};
    FillSolidRect(dc, look.fill, box);
    DrawFrameRect(dc, look.frame, box);
    if (checked) DrawGlyph(dc, kGlyphE, box.left, box.top, look.tick);
    RECT cap = rc;
    cap.left = rc.left + 14;
    if (state == CDS_DISABLED) text = 0xCCCCCC;
    if (show_chip) {
        RECT chip_rc{rc.left + 1, m - 6, rc.left + 9, m + 6};
        FillSolidRect(dc, chip, chip_rc);
        // The chip lies inside the box: the caption starts 11 px after the chip's left edge,
        // beside the box as without a chip (the round check keeps its caption in place too).
        cap.left = chip_rc.left + 11;
    }
    const int placement = PlacementOfAlign(align, 1);
    if (placement == 11) {
        cap.left += 2;
        cap.right -= 2;
    }
    const std::string s = ExpandEscapedBreaks(caption ? caption : "");
    DrawMultiLineText(dc, 0, placement, text, s.c_str(), 0, cap);
    if (focused && !s.empty()) DrawCaptionFocus(dc, cap, s, align, text, dc->GetBkColor(), false);
}

void CzelControlDraw::DrawRoundRadio(CDC* dc, RECT rc, int state, pal::BOOL focused, pal::BOOL selected,
                                     COLORREF back, COLORREF text, const char* caption, int align,
                                     pal::BOOL title_mode, int accent) {
    // The whole rectangle is filled first, so the mark and caption of an earlier state are gone
    // before the new ones are drawn; the check marks leave the background to their caller.
    FillSolidRect(dc, back, rc);
    RECT cap = rc;
    const bool disabled = state == CDS_DISABLED;
    if (title_mode) {
        // Title mode shows the caption alone, moved in by 5 px, with neither a mark nor, further
        // down, a focus rectangle.
        cap.left = rc.left + 5;
    } else {
        const int theme = mcfg_GetColorTheme();
        // Role 29 is the default. Being disabled changes it to 31 only without an accent, and a
        // selected, enabled radio replaces it below with 50 or 51.
        COLORREF c = RoleColor(29, 0);
        if (disabled && accent == 0) {
            c = RoleColor(31, 0);
        } else if (accent > 0 && !selected && theme == 1) {
            c = RoleColor(2, 0);
        }
        const int x = rc.left;
        const int y = rc.top + (rc.bottom - rc.top) / 2 - 7;
        if (selected) {
            if (!disabled) c = RoleColor(accent == 51 ? 51 : 50, 0);
            DrawGlyph(dc, kGlyphB, x, y, c);
            DrawGlyph(dc, kGlyphFDot, x, y, c);
        } else {
            DrawGlyph(dc, kGlyphB, x, y, c);
        }
        DrawGlyph(dc, kGlyphC, x, y, ThemeAdjust(c));
        // kGlyphD gets the adjustment twice and kGlyphC once, so under themes 0 and 1 the two sets
        // shift in steps; under other themes all have the colour of the ring.
        DrawGlyph(dc, kGlyphD, x, y, ThemeAdjust(ThemeAdjust(c)));
        cap.left = rc.left + 20;
    }
    COLORREF color = text;
    // The order matters: a selection with an accent comes before the disabled test, so a disabled
    // but selected radio with accent 50 keeps its caption in role 50. Role 30 is left for disabled
    // radios that are not selected or have no accent.
    if (selected && accent == 50) {
        color = RoleColor(50, 0);
    } else if (selected && accent == 51) {
        color = RoleColor(51, 0);
    } else if (selected && accent > 0) {
        color = text;
    } else if (disabled) {
        color = RoleColor(30, 0);
    }
    const int placement = PlacementOfAlign(align, 1);
    if (placement == 11) {
        cap.left += 2;
        cap.right -= 2;
    }
    const std::string s = ExpandEscapedBreaks(caption ? caption : "");
    DrawMultiLineText(dc, 0, placement, color, s.c_str(), 0, cap);
    // keep_left is set because the 1 px margin of the focus box would otherwise reach out of the
    // caption area towards the mark.
    if (focused && !title_mode && !s.empty()) DrawCaptionFocus(dc, cap, s, align, color, back, true);
}

void CzelControlDraw::DrawClassicRadio(CDC* dc, RECT rc, int state, pal::BOOL focused, pal::BOOL selected,
                                       COLORREF back, COLORREF text, const char* caption, int align,
                                       pal::BOOL title_mode) {
    FillSolidRect(dc, back, rc);
    RECT cap = rc;
    const bool disabled = state == CDS_DISABLED;
    if (!title_mode) {
        // Ring and dot have separate colours: pressed changes only the ring, disabled only the
        // dot, and hot gives both the same one.
        COLORREF ring = 0xCACCCC, dot = 0x4C4C4C;
        if (state == CDS_PRESSED) ring = 0x7E7F80;
        if (state == CDS_HOT) ring = dot = 0xA9B200;
        if (disabled) dot = 0xB1B3B3;
        const int m = rc.top + (rc.bottom - rc.top) / 2;
        const int x = rc.left, y = m - 6;
        // The fill is 8 by 8 px, 2 px inside the 12 px mark, so its corners do not show outside
        // the ring. It goes first, as ring and dot are painted over it.
        RECT inner{x + 2, y + 2, x + 10, y + 10};
        FillSolidRect(dc, disabled ? 0xF0F0F0 : 0xFFFFFF, inner);
        DrawGlyph(dc, kGlyphG, x, y, ring);
        if (selected) DrawGlyph(dc, kGlyphH, x, y, dot);
        cap.left = rc.left + 14;
    }
    // Here the disabled state always overrides the caller's text colour, as this radio knows no
    // accent.
    const COLORREF color = disabled ? 0xF3F3F3 : text;
    const int placement = PlacementOfAlign(align, 1);
    if (placement == 11) {
        cap.left += 2;
        cap.right -= 2;
    }
    const std::string s = ExpandEscapedBreaks(caption ? caption : "");
    DrawMultiLineText(dc, 0, placement, color, s.c_str(), 0, cap);
    if (focused && !title_mode && !s.empty()) DrawCaptionFocus(dc, cap, s, align, color, back, true);
}

}  // namespace zelcontrol
