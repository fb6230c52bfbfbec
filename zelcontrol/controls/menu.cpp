// The owner-drawn popup menu.

#include "menu.h"

#include <algorithm>

#include "zelLang/zelLang.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

// Builds popup menus whose rows are measured and drawn by this code. Each item added here carries
// a heap record in its item data, and the menu hands that pointer back when a row must be measured
// or drawn. The style number decides the gutter width and whether a leading four-digit code is
// split from the caption. Records and nested menus belong to the menu once inserted, so they must
// be freed while the menu handle still exists.
ZELCONTROL_DEFINE_CLASS(CMenuEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateMenu, 536, zelcontrol::IMenuEx)

using pal::BOOL;
using pal::COLORREF;
using pal::RECT;
using pal::UINT;
using zelcontrol::CMenuItemData;

namespace {

// Returns null for zero or for data without the marker, and callers then skip the item. The marker
// is read through the pointer, so nonzero data must point to readable memory.
CMenuItemData* RecordOf(pal::ULONG_PTR data) {
    auto* record = reinterpret_cast<CMenuItemData*>(data);
    return record != nullptr && record->marker == zelcontrol::kMenuItemMarker ? record : nullptr;
}

}  // namespace

CMenuEx::CMenuEx()
    : m_pFont(pal::CFont::FromHandle(zelGetFont(4))),
      m_crBack(zelGetColor2(1, 0)),
      m_crGutter(zelGetColor2(1, 0)),
      m_crSelect(zelGetColor2(12, 0)),
      m_crSelectBorder(zelGetColor2(12, 0)),
      m_crText(zelGetColor2(2, 0)),
      m_crDisabled(zelGetColor2(30, 0)),
      m_hImageInstance(zelcontrol::ModuleHandle()) {}

CMenuEx::~CMenuEx() {
    FreeItems();
}

// Styles 2 and 4 need 33 pixels because DrawItem centres the four-digit code in a box of that
// width. Zero means no gutter, and then no check mark or image is drawn.
int CMenuEx::GutterWidth() const {
    switch (m_nStyle) {
        case 1:
            return 18;
        case 2:
            return 33;
        case 3:
            return 22;
        case 4:
            return 33;
        default:
            return 0;
    }
}

// Splits "0101 Chart" into "0101" and "Chart". The length test comes first so that text[4] exists;
// "0101" alone is refused. On false the outputs are left untouched, which lets callers preset them
// with the full text.
bool CMenuEx::SplitScreenNumber(const std::string& text, std::string* code, std::string* rest) {
    if (text.size() < 5 || text[4] != ' ') return false;
    for (int i = 0; i < 4; ++i)
        if (text[static_cast<std::size_t>(i)] < '0' || text[static_cast<std::size_t>(i)] > '9') return false;
    if (code) *code = text.substr(0, 4);
    if (rest) *rest = text.substr(5);
    return true;
}

int CMenuEx::MeasureTextWidth(const std::string& text) const {
    pal::CClientDC dc(nullptr);
    pal::CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    int width = dc.GetTextExtent(text).cx;
    if (old) dc.SelectObject(old);
    std::string kept = text;
    if (m_nStyle == 2 || m_nStyle == 4) SplitScreenNumber(text, nullptr, &kept);
    // The extent was taken from the full text, code included. In style 2, a 100-pixel text needs
    // 100 + 33 + 10 = 143, and a tab adds 50 to keep the right-hand part apart.
    width += GutterWidth() + 10;
    if (kept.find('\t') != std::string::npos) width += 50;
    return width;
}

int CMenuEx::MeasureRowHeight() const {
    pal::CClientDC dc(nullptr);
    pal::CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    const int height = dc.GetTextExtent("W").cy + 3;
    if (old) dc.SelectObject(old);
    return height;
}

// The caller owns the new record until the menu accepts it, and must delete it if insertion fails.
// Captions raise m_nWidest, which later gives the rows a common minimum width; separators do not
// count.
CMenuItemData* CMenuEx::NewRecord(pal::UINT_PTR id, int separator, const std::string& text, int image) {
    auto* record = new CMenuItemData;
    record->id = id;
    record->separator = separator;
    record->text = text;
    record->image = image;
    if (!separator) m_nWidest = std::max(m_nWidest, MeasureTextWidth(text));
    return record;
}

BOOL CMenuEx::InsertItem(int position, const char* text, UINT flags, pal::UINT_PTR id) {
    if (flags & pal::MF_SEPARATOR) {
        CMenuItemData* record = NewRecord(0, 1, "", -1);
        if (!InsertMenu(static_cast<UINT>(position),
                        pal::MF_OWNERDRAW | pal::MF_SEPARATOR | pal::MF_BYPOSITION, 0,
                        reinterpret_cast<pal::UINT_PTR>(record))) {
            delete record;
        }
        return pal::TRUE;
    }
    CMenuItemData* record = NewRecord(id, 0, text ? text : "", -1);
    // With MF_OWNERDRAW the last argument is item data, not a string, so the record pointer
    // travels there and the caption lives only in the record.
    const BOOL ok = InsertMenu(static_cast<UINT>(position), flags | pal::MF_OWNERDRAW | pal::MF_BYPOSITION,
                               id, reinterpret_cast<pal::UINT_PTR>(record));
    if (!ok) delete record;
    return ok;
}

BOOL CMenuEx::AppendItem(const char* text, UINT flags, pal::UINT_PTR id) {
    if (flags & pal::MF_SEPARATOR) {
        AppendSeparator(1);
        return pal::TRUE;
    }
    // When flags hold MF_POPUP, id must be the submenu's handle, as LoadFromMenu passes it.
    CMenuItemData* record = NewRecord(id, 0, text ? text : "", -1);
    const BOOL ok = AppendMenu(flags | pal::MF_OWNERDRAW, id, reinterpret_cast<pal::UINT_PTR>(record));
    if (!ok) delete record;
    return ok;
}

BOOL CMenuEx::AppendSeparator(int style) {
    // The style is stored as the separator kind: 1 draws its line in the disabled colour, 2 in the
    // gutter colour. Measuring and drawing treat only these two as separators.
    CMenuItemData* record = NewRecord(0, style, "", -1);
    const BOOL ok =
        AppendMenu(pal::MF_OWNERDRAW | pal::MF_SEPARATOR, 0, reinterpret_cast<pal::UINT_PTR>(record));
    if (!ok) delete record;
    return ok;
}

BOOL CMenuEx::AppendSubMenu(const char* text, pal::CMenu* submenu) {
    if (submenu == nullptr) return pal::FALSE;
    const auto handle = reinterpret_cast<pal::UINT_PTR>(submenu->GetSafeHmenu());
    // The handle serves as both the item's id and its popup. If the submenu is a CMenuEx,
    // ReleaseItem or FreeItems will delete it, so it must come from new and hang in one menu only.
    CMenuItemData* record = NewRecord(handle, 0, text ? text : "", -1);
    const BOOL ok =
        AppendMenu(pal::MF_OWNERDRAW | pal::MF_POPUP, handle, reinterpret_cast<pal::UINT_PTR>(record));
    if (!ok) delete record;
    return ok;
}

BOOL CMenuEx::AppendItemEx(const char* text, pal::UINT_PTR id, int image) {
    // The image is a resource number that DrawImage loads at each drawing; -1 means none.
    CMenuItemData* record = NewRecord(id, 0, text ? text : "", image);
    const BOOL ok = AppendMenu(pal::MF_OWNERDRAW, id, reinterpret_cast<pal::UINT_PTR>(record));
    if (!ok) delete record;
    return ok;
}

// Deletes the record and any nested CMenuEx, then removes the item. Later items move down one
// position, so several are best released from the end. The second argument is ignored, and the
// result is 1 even when the position does not exist.
int CMenuEx::ReleaseItem(int position, int) {
    pal::MENUITEMINFO info;
    info.fMask = pal::MIIM_TYPE | pal::MIIM_DATA | pal::MIIM_SUBMENU;
    if (GetMenuItemInfo(static_cast<UINT>(position), &info, pal::TRUE)) {
        if (info.fType & pal::MFT_OWNERDRAW) delete RecordOf(info.dwItemData);
        if (info.hSubMenu != nullptr)
            delete dynamic_cast<CMenuEx*>(pal::CMenu::FromHandlePermanent(info.hSubMenu));
        // The item goes with its record, so the menu never draws a freed record.
        RemoveMenu(static_cast<UINT>(position), pal::MF_BYPOSITION);
    }
    return 1;
}

void CMenuEx::FreeItems() {
    // Makes the destructor's call harmless after Destroy, when the handle no longer names a menu.
    if (m_hMenu == nullptr || !pal::IsMenu(m_hMenu)) return;
    const int count = static_cast<int>(GetMenuItemCount());
    for (int i = 0; i < count; ++i) {
        pal::MENUITEMINFO info;
        info.fMask = pal::MIIM_TYPE | pal::MIIM_DATA | pal::MIIM_SUBMENU;
        if (!GetMenuItemInfo(static_cast<UINT>(i), &info, pal::TRUE)) continue;
        if (info.fType & pal::MFT_OWNERDRAW) {
            if (CMenuItemData* record = RecordOf(info.dwItemData)) {
                delete record;
                // Unlike in ReleaseItem, the items stay in the menu. Zeroed data makes RecordOf
                // return null, so a later measure, draw or second pass cannot reach the deleted
                // record.
                info.fMask = pal::MIIM_DATA;
                info.dwItemData = 0;
                SetMenuItemInfo(static_cast<UINT>(i), &info, pal::TRUE);
            }
        }
        // Deleting a nested CMenuEx runs its own FreeItems, so the whole tree is released. A
        // submenu of another class gives null here and is left alone.
        if (info.hSubMenu != nullptr)
            delete dynamic_cast<CMenuEx*>(pal::CMenu::FromHandlePermanent(info.hSubMenu));
    }
}

BOOL CMenuEx::Destroy() {
    // Records can be found only through the live menu, so they go before the handle does.
    FreeItems();
    return DestroyMenu();
}

// Copies a plain menu into this one, submenus included, after any items already here. Returns 0 if
// the source is null or not a menu, otherwise 1, even for an empty one.
int CMenuEx::LoadFromMenu(pal::CMenu* plain) {
    if (plain == nullptr || !pal::IsMenu(plain->GetSafeHmenu())) return 0;
    const int count = static_cast<int>(plain->GetMenuItemCount());
    for (int i = 0; i < count; ++i) {
        pal::MENUITEMINFO info;
        info.fMask = pal::MIIM_ID | pal::MIIM_TYPE | pal::MIIM_DATA | pal::MIIM_SUBMENU;
        plain->GetMenuItemInfo(static_cast<UINT>(i), &info, pal::TRUE);
        std::string text;
        plain->GetMenuString(static_cast<UINT>(i), text, pal::MF_BYPOSITION);
        // Style 3 leaves out entries with these captions, along with any submenu below them.
        if (m_nStyle == 3 && (text == EXLC("Setttings") || text == EXLC("View") || text == EXLC("Help")))
            continue;
        if (info.hSubMenu == nullptr) {
            // Only the separator bit is passed on, so the checked state is copied separately
            // afterwards, by command id.
            AppendItem(text.c_str(), info.fType & pal::MF_SEPARATOR, info.wID);
            if (info.wID != 0 && (plain->GetMenuState(info.wID, pal::MF_BYCOMMAND) & pal::MF_CHECKED))
                CheckMenuItem(info.wID, pal::MF_CHECKED);
        } else {
            auto* sub = new CMenuEx;
            // The style must be set before the nested load, since it affects both the measured
            // widths and the captions skipped there.
            sub->m_nStyle = m_nStyle;
            sub->m_crBack = m_crBack;
            sub->m_crGutter = m_crGutter;
            sub->m_crSelect = m_crSelect;
            sub->m_crSelectBorder = m_crSelectBorder;
            // The nested menu needs a handle before items can be appended. Once attached below,
            // the object is owned by its item and freed by FreeItems.
            sub->CreatePopupMenu();
            sub->LoadFromMenu(pal::CMenu::FromHandle(info.hSubMenu));
            AppendItem(text.c_str(), pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(sub->GetSafeHmenu()));
        }
    }
    return 1;
}

void CMenuEx::MeasureItem(pal::MEASUREITEMSTRUCT* mis) {
    CMenuItemData* record = RecordOf(mis->itemData);
    if (record == nullptr) return;
    if (record->separator == 1 || record->separator == 2) {
        mis->itemHeight = static_cast<UINT>(pal::GetSystemMetrics(pal::SM_CYMENUCHECK) / 2);
        mis->itemWidth = 0;
        return;
    }
    // A caption of "@" gives a row of zero height: the item exists but takes no space. Other rows
    // are at least 18 pixels high.
    mis->itemHeight = record->text == "@" ? 0u : static_cast<UINT>(std::max(MeasureRowHeight(), 18));
    // With m_nWidest 120 and an own width of 90, style 4 asks for 120 + 18 = 138.
    mis->itemWidth =
        static_cast<UINT>(std::max(m_nWidest, MeasureTextWidth(record->text)) + (m_nStyle == 4 ? 18 : 0));
}

void CMenuEx::DrawItem(pal::DRAWITEMSTRUCT* dis) {
    CMenuItemData* record = RecordOf(dis->itemData);
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (record == nullptr || dc == nullptr) return;
    const RECT r = dis->rcItem;
    const int w = GutterWidth();
    if (record->separator == 1 || record->separator == 2) {
        DrawBackground(dc, r, pal::FALSE, pal::FALSE);
        // The line sits halfway down the row: top 40 and bottom 47 give 43.
        const int m = r.top + (r.bottom - r.top) / 2;
        pal::CPen pen(pal::PS_SOLID, 1, record->separator == 1 ? m_crDisabled : m_crGutter);
        pal::CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(r.left + w + 5, m);
        dc->LineTo(r.right, m);
        dc->SelectObject(old);
        return;
    }
    const BOOL selected = (dis->itemState & pal::ODS_SELECTED) ? pal::TRUE : pal::FALSE;
    const BOOL disabled = (dis->itemState & pal::ODS_GRAYED) ? pal::TRUE : pal::FALSE;
    const bool checked = (dis->itemState & pal::ODS_CHECKED) != 0;
    std::string text = record->text;
    std::string code;
    if (m_nStyle == 2 || m_nStyle == 4) {
        std::string rest;
        if (SplitScreenNumber(text, &code, &rest)) text = rest;
    }
    // The background fills the whole row, so it must come before the mark, image and text.
    DrawBackground(dc, r, selected, disabled);
    // A check mark takes the place of the item's image; both would use the same gutter space.
    if (checked && m_nStyle != 0) {
        DrawCheckMark(dc, RECT{r.left + 2, r.top + 2, r.left + 18 - 2, r.bottom - 2}, selected);
    } else if (record->image != -1 && m_nStyle != 0) {
        DrawImage(dc, RECT{r.left + 1, r.top + 1, r.left + 19, r.bottom + 1}, record->image);
    }
    RECT t = r;
    t.left = r.left + w + 5;
    const std::size_t tab = text.find('\t');
    // In "Copy\tCtrl+C" the part before the tab is drawn at the left and the rest at the right, 10
    // pixels in from the edge.
    if (tab != std::string::npos) {
        DrawItemText(dc, t, text.substr(0, tab), selected, disabled, pal::DT_LEFT);
        t.right -= 10;
        DrawItemText(dc, t, text.substr(tab + 1), selected, disabled, pal::DT_RIGHT);
    } else {
        DrawItemText(dc, t, text, selected, disabled, pal::DT_LEFT);
    }
    if ((m_nStyle == 2 || m_nStyle == 4) && !code.empty()) {
        DrawItemText(dc, RECT{r.left, r.top, r.left + 33, r.bottom}, code, selected, disabled,
                     pal::DT_CENTER);
    }
}

void CMenuEx::DrawBackground(pal::CDC* dc, RECT rc, BOOL selected, BOOL disabled) {
    if (selected) {
        pal::CPen pen(pal::PS_SOLID, 1, m_crSelectBorder);
        // A disabled row under the pointer gets the selection border but keeps the normal
        // background inside. The selection also covers the gutter.
        pal::CBrush brush(disabled ? m_crBack : m_crSelect);
        pal::CPen* old_pen = dc->SelectObject(&pen);
        pal::CBrush* old_brush = dc->SelectObject(&brush);
        dc->Rectangle(&rc);
        // The old brush and pen go back before the local ones are destroyed, as an object must not
        // be deleted while selected.
        dc->SelectObject(old_brush);
        dc->SelectObject(old_pen);
        return;
    }
    dc->FillSolidRect(&rc, m_crBack);
    if (m_nStyle >= 1 && m_nStyle <= 4) {
        RECT gutter{rc.left, rc.top, rc.left + GutterWidth(), rc.bottom};
        dc->FillSolidRect(&gutter, m_crGutter);
    }
}

void CMenuEx::DrawItemText(pal::CDC* dc, RECT rc, const std::string& text, BOOL, BOOL disabled, UINT format) {
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    pal::CFont* old_font = m_pFont ? dc->SelectObject(m_pFont) : nullptr;
    const COLORREF old_color = dc->SetTextColor(disabled ? m_crDisabled : m_crText);
    // Moves the text box one pixel right and down without changing its size.
    rc.left += 1;
    rc.right += 1;
    rc.top += 1;
    rc.bottom += 1;
    dc->DrawText(text, &rc, format | pal::DT_VCENTER | pal::DT_SINGLELINE);
    dc->SetTextColor(old_color);
    if (old_font) dc->SelectObject(old_font);
    dc->SetBkMode(old_mode);
}

void CMenuEx::DrawCheckMark(pal::CDC* dc, RECT rc, BOOL) {
    // Eight offsets run down from (4,4) to (8,8) and up to (11,5); each is drawn three pixels
    // tall, which gives the stroke its thickness.
    const int steps[8][2] = {{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 7}, {10, 6}, {11, 5}};
    for (const auto& s : steps)
        for (int k = 0; k < 3; ++k)
            dc->SetPixel(rc.left + s[0], rc.top + s[1] + k, m_crText);
}

void CMenuEx::DrawImage(pal::CDC* dc, RECT rc, int image) {
    void* icon =
        GetImageResource(m_hImageInstance, zeldrawing::MakeIntResource(static_cast<UINT>(image)), 1, 0, 0);
    // If the image cannot be loaded, the row simply has no picture; a loaded one is released after
    // each drawing.
    if (icon == nullptr) return;
    dc->DrawState(pal::POINT{rc.left, rc.top}, pal::SIZE{rc.right - rc.left, rc.bottom - rc.top},
                  static_cast<pal::HICON>(icon), pal::DST_ICON | pal::DSS_NORMAL);
    ReleaseResource(icon);
}
