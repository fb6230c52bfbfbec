#pragma once

// The control painter: borders in the twelve border styles, edit frames, check and radio marks
// with their captions, aligned and distributed texts, fills and four-colour frames. It holds no
// state; the library keeps one for the process (GetControlDraw). Every operation restores what
// it changes in the DC.

#include <string>
#include <string_view>

#include "pal/dc.h"
#include "pal/types.h"
#include "qb/export.h"

namespace zelcontrol {

// Border styles (CBS_), text placements (CTA_) and alignments (CALIGN_).
enum : int {
    CBS_NONE = 0,
    CBS_THINCOLOR,
    CBS_LARGECOLOR,
    CBS_FRAME,
    CBS_THINFRAME,
    CBS_LIGHTFRAME,
    CBS_THINLIGHTFRAME,
    CBS_SUNKEN,
    CBS_HIGH,
    CBS_LOW,
    CBS_UP,
    CBS_ETCHED
};
enum : int {
    CTA_TOPLEFT = 0,
    CTA_MIDDLELEFT,
    CTA_BOTTOMLEFT,
    CTA_TOPCENTER,
    CTA_MIDDLECENTER,
    CTA_BOTTOMCENTER,
    CTA_TOPRIGHT,
    CTA_MIDDLERIGHT,
    CTA_BOTTOMRIGHT,
    CTA_TOPDISTRIBUTED = 10,
    CTA_MIDDLEDISTRIBUTED,
    CTA_BOTTOMDISTRIBUTED
};
inline constexpr int CALIGN_LEFT = 0;
inline constexpr int CALIGN_CENTER = 1;
inline constexpr int CALIGN_RIGHT = 2;
inline constexpr int CALIGN_DISTRIBUTED = 0x10000000;

// States of the check and radio marks.
inline constexpr int CDS_NORMAL = 0;
inline constexpr int CDS_PRESSED = 1;
inline constexpr int CDS_HOT = 2;
inline constexpr int CDS_DISABLED = 4;

class QB_EXPORT CzelControlDraw {
public:
    virtual ~CzelControlDraw() = default;

    virtual void DrawRoundCheck(pal::CDC* dc, pal::RECT rc, int state, pal::BOOL focused, pal::BOOL checked,
                                pal::BOOL show_chip, pal::COLORREF back, pal::COLORREF text,
                                pal::COLORREF chip, const char* caption, int align, int colorset);
    virtual void DrawRoundRadio(pal::CDC* dc, pal::RECT rc, int state, pal::BOOL focused, pal::BOOL selected,
                                pal::COLORREF back, pal::COLORREF text, const char* caption, int align,
                                pal::BOOL title_mode, int accent);
    virtual void DrawEditFrame(pal::CDC* dc, pal::RECT rc, pal::COLORREF inner, pal::BOOL enabled,
                               pal::BOOL read_only, int colorset);
    virtual void DrawPlainFrame(pal::CDC* dc, pal::RECT rc);
    virtual void DrawClassicRadio(pal::CDC* dc, pal::RECT rc, int state, pal::BOOL focused,
                                  pal::BOOL selected, pal::COLORREF back, pal::COLORREF text,
                                  const char* caption, int align, pal::BOOL title_mode);
    virtual void DrawClassicCheck(pal::CDC* dc, pal::RECT rc, int state, pal::BOOL focused, pal::BOOL checked,
                                  pal::BOOL show_chip, pal::COLORREF back, pal::COLORREF text,
                                  pal::COLORREF chip, const char* caption, int align);

    // Draws the border of `style` and moves `rc` inwards by its width.
    void DrawBorder(pal::CDC* dc, int style, pal::RECT* rc, pal::COLORREF color);
    void DrawTripleFrame(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
    void DrawTextByStyle(pal::CDC* dc, int inset, pal::COLORREF color, const char* text, pal::RECT rc,
                         int align);
    void DrawMultiLineText(pal::CDC* dc, int inset, int placement, pal::COLORREF color, const char* text,
                           pal::UINT extra_flags, pal::RECT rc);
    void FillSolidRect(pal::CDC* dc, pal::COLORREF color, pal::RECT rc);
    void FillRectOpaque(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
    void DrawClippedText(pal::CDC* dc, int max_chars, pal::RECT rc, const char* text, int flags);
    // A 1-px frame with one colour per side; moves `rc` inwards by 1.
    void DrawFourColorFrame(pal::CDC* dc, pal::RECT* rc, pal::COLORREF blank, pal::COLORREF left,
                            pal::COLORREF top, pal::COLORREF right, pal::COLORREF bottom);
    // A UTF-16 text with its letters spread over the width (placements 10, 11, 12).
    void DrawDistributedText(pal::CDC* dc, pal::RECT rc, const std::u16string& text, int inset, int placement,
                             pal::COLORREF color);

    // The middle-row placement of an alignment; `other` for unknown values.
    static int PlacementOfAlign(int align, int other);
};

// The process-wide painter.
QB_EXPORT CzelControlDraw* GetControlDraw();

// A 1-px rectangle outline (right and bottom edges at right - 1 and bottom - 1).
QB_EXPORT void DrawFrameRect(pal::CDC* dc, pal::COLORREF color, pal::RECT rc);

}  // namespace zelcontrol
