#pragma once

// The owner-drawn popup menu: every item it adds carries a record (marker 0x505A0A0) and is
// measured and drawn by the menu in the theme's colours, with a gutter for check marks and
// icons, right-aligned accelerators after a tab and, in styles 2 and 4, a four-digit screen
// number in the gutter. Items of other code (without the marker) are left alone.

#include <cstdint>
#include <string>

#include "pal/controls/menu.h"
#include "pal/gdi.h"
#include "zelcontrol/menuex.h"
#include "zelcontrol/zelcontrol.h"

// IMenuEx: zelcontrol/menuex.h.

namespace zelcontrol {

inline constexpr std::uint32_t kMenuItemMarker = 0x505A0A0;

struct CMenuItemData {
    std::uint32_t marker = kMenuItemMarker;
    pal::UINT_PTR id = 0;
    int separator = 0;
    std::string text;
    int image = -1;
};

}  // namespace zelcontrol

class QB_EXPORT CMenuEx : public pal::CMenu,
                          public zelcontrol::IZelUnknownImpl<CMenuEx>,
                          public zelcontrol::IMenuEx {
public:
    CMenuEx();
    ~CMenuEx() override;
    void* MainInterface() { return static_cast<zelcontrol::IMenuEx*>(this); }

    zelcore::IZelUnknown* GetUnknown() override { return static_cast<IZelUnknownImpl<CMenuEx>*>(this); }
    pal::CMenu* GetMenu() override { return this; }
    int LoadFromMenu(pal::CMenu* plain) override;
    pal::BOOL InsertItem(int position, const char* text, pal::UINT flags, pal::UINT_PTR id) override;
    pal::BOOL AppendItem(const char* text, pal::UINT flags, pal::UINT_PTR id) override;
    pal::BOOL AppendSeparator(int style) override;
    int ReleaseItem(int position, int unused) override;
    pal::BOOL Destroy() override;
    int SetMenuStyle(int style) override { return m_nStyle = style; }
    pal::COLORREF SetBackColor(pal::COLORREF c) override { return m_crBack = c; }
    pal::COLORREF SetGutterColor(pal::COLORREF c) override { return m_crGutter = c; }
    pal::COLORREF SetSelectColor(pal::COLORREF c) override { return m_crSelect = c; }
    pal::COLORREF SetSelectBorderColor(pal::COLORREF c) override { return m_crSelectBorder = c; }
    pal::COLORREF SetTextColor(pal::COLORREF c) override { return m_crText = c; }
    pal::HINSTANCE SetImageInstance(pal::HINSTANCE instance) override { return m_hImageInstance = instance; }

    pal::BOOL AppendSubMenu(const char* text, pal::CMenu* submenu);
    pal::BOOL AppendItemEx(const char* text, pal::UINT_PTR id, int image);

    void DrawItem(pal::DRAWITEMSTRUCT* dis) override;
    void MeasureItem(pal::MEASUREITEMSTRUCT* mis) override;
    virtual void DrawBackground(pal::CDC* dc, pal::RECT rc, pal::BOOL selected, pal::BOOL disabled);
    virtual void DrawItemText(pal::CDC* dc, pal::RECT rc, const std::string& text, pal::BOOL selected,
                              pal::BOOL disabled, pal::UINT format);
    virtual void DrawCheckMark(pal::CDC* dc, pal::RECT rc, pal::BOOL selected);
    virtual void DrawImage(pal::CDC* dc, pal::RECT rc, int image);

    int GutterWidth() const;
    int WidestText() const { return m_nWidest; }
    // The text's width as the menu measures it (gutter and margins included).
    int MeasureTextWidth(const std::string& text) const;
    // Splits "dddd rest" (four digits, a blank) into the code and the rest; false otherwise.
    static bool SplitScreenNumber(const std::string& text, std::string* code, std::string* rest);

private:
    zelcontrol::CMenuItemData* NewRecord(pal::UINT_PTR id, int separator, const std::string& text, int image);
    void FreeItems();
    int MeasureRowHeight() const;

    int m_nStyle = 1;
    pal::CFont* m_pFont = nullptr;
    pal::COLORREF m_crBack;
    pal::COLORREF m_crGutter;
    pal::COLORREF m_crSelect;
    pal::COLORREF m_crSelectBorder;
    pal::COLORREF m_crText;
    pal::COLORREF m_crDisabled;
    pal::HINSTANCE m_hImageInstance = nullptr;
    int m_nWidest = 0;
};
