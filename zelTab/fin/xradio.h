#pragma once

// CXRadioButton: an owner-drawn row of radio items (a circle and a caption each, left to right).
// A click on an item checks it and tells the parent with WM_COMMAND (the control id, code 0).

#include <string>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/wnd.h"

class CXRadioButton : public pal::CWnd {
public:
    struct XBTN {
        pal::RECT circle{};
        pal::RECT caption_area{};
        std::string caption;
        pal::BOOL checked = pal::FALSE;
    };

    CXRadioButton() = default;
    ~CXRadioButton() override = default;
    CXRadioButton(const CXRadioButton&) = delete;
    CXRadioButton& operator=(const CXRadioButton&) = delete;

    // `items`: captions each ended by ';'. FALSE when the window cannot be made (the parsed items stay).
    using pal::CWnd::Create;
    pal::BOOL Create(pal::CWnd* parent, pal::UINT id, const pal::RECT& rect, const std::string& items,
                     int selected);
    void SetButtonFont(pal::CFont* font);
    void ApplyColors();
    void UncheckItem(int index);
    int GetIdealWidth();

    const std::vector<XBTN>& Items() const { return m_items; }
    int GetSelectedIndex() const { return m_nSelected; }
    void SetFrameColor(pal::COLORREF color) { m_crFrame = color; }
    pal::BOOL m_bFrame = pal::TRUE;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;

private:
    void DrawCircle(pal::CDC* dc, const XBTN& item, pal::CPen* frame_pen);
    pal::CFont* SelectGroupFont(pal::CDC* dc);

    pal::CFont m_font;
    pal::COLORREF m_crBack = pal::RGB(255, 255, 255);
    pal::COLORREF m_crFrame = 0x2222;
    pal::COLORREF m_crText = 0;
    pal::COLORREF m_crCheck = 0;
    int m_nSelected = -1;
    std::vector<XBTN> m_items;
};
