// The totals row of the order views.

#include "accsumgrid.h"

#include "accgrid.h"
#include "gridfont.h"
#include "pal/controls/mdiframe.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/popupmenu.h"
#include "zeldata/fieldmgr.h"
#include "zeldrawing/color.h"

namespace {

constexpr short kSumAlignRight = 34, kSumAlignCentre = 36;
constexpr short kSumBorderAll = 12;

}  // namespace

CAccSumGrid::CAccSumGrid(pal::CWnd* owner) : m_pOwner(owner), m_strFieldSet(AccFieldSetName(0)) {}

// The window is destroyed in this body, while the object is still a CAccSumGrid, so messages sent
// during destruction still reach this class's overrides.
CAccSumGrid::~CAccSumGrid() {
    m_gridPen.DeleteObject();
    if (IsWindow()) DestroyWindow();
}

// This only records the kind and its field set. The heading rows are chosen in OnSetup and the
// columns in BuildColumns, so a kind set after those have run does not show until they run again.
void CAccSumGrid::SetViewKind(int kind) {
    m_nViewKind = kind;
    m_strFieldSet = AccFieldSetName(kind);
}

void CAccSumGrid::OnSetup() {
    if (GetFont(0) == nullptr) ResetGridFont(this);
    SetDefFont(0);
    // Setup can run more than once, so the old pen is released before a new one is created in the
    // same member.
    m_gridPen.DeleteObject();
    m_gridPen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    // The grid has no data rows: the totals are heading cells, addressed by negative row numbers.
    SetNumberRows(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetHS_Height(0);
    SetVS_Width(0);
    m_bCanSizeCol = m_bCanSizeRow = m_bCanSizeTopHdg = m_bCanSizeSideHdg = 0;
    EnableExcelBorders(pal::FALSE);
    if (m_nViewKind == kAccKindDealSummary) {
        // Three heading rows of 25 make up the height of 75. They are numbered -3 to -1, and
        // BuildColumns puts one caption in each.
        SetTH_NumberRows(3);
        SetTH_Height(75);
        SetTH_RowHeight(-3, 25);
        SetTH_RowHeight(-2, 25);
        SetTH_RowHeight(-1, 25);
    } else {
        SetTH_NumberRows(1);
        SetTH_Height(25);
        SetTH_RowHeight(-1, 25);
    }
    SetDefRowHeight(25);
    BuildColumns();
}

// Builds one text and one width per field. A hidden field keeps its place with width 0, so a
// column number equals its field index: visible 80, hidden, visible 100 gives widths 80, 0, 100
// and last visible column 2. Without a field manager both lists stay empty and the result is still
// true, so BuildColumns tests the width list instead.
bool CAccSumGrid::LoadLayout() {
    m_texts.clear();
    m_widths.clear();
    if (m_pFieldMgr == nullptr) m_pFieldMgr = zeldata::zelGetIFieldMgr();
    if (m_pFieldMgr == nullptr) return true;
    const char* set = m_strFieldSet.c_str();
    const int count = m_pFieldMgr->GetItemCount(set);
    for (int i = 0; i < count; ++i) {
        const char* text = m_pFieldMgr->GetItemVName(set, i);
        int width = 0;
        if (m_pFieldMgr->GetItemVisible(set, i) == 1) {
            width = m_pFieldMgr->GetItemColWidth(set, i);
            m_nLastVisible = i;
        }
        m_texts.emplace_back(text != nullptr ? text : "");
        m_widths.push_back(width);
    }
    return m_texts.size() == m_widths.size();
}

void CAccSumGrid::BuildColumns() {
    LoadLayout();
    const int n = static_cast<int>(m_widths.size());
    // With no fields the columns and cells of an earlier build are left as they are.
    if (n == 0) return;
    SetNumberCols(n, pal::FALSE);
    for (int c = 0; c < n; ++c) {
        CUGCell def;
        // The default is read, changed and written back so that its other settings survive.
        GetColDefault(c, &def);
        def.SetAlignment(kSumAlignRight);
        SetColDefault(c, &def);
        if (m_nViewKind == kAccKindPortfolioCash || m_nViewKind == kAccKindPortfolioCredit) {
            QuickSetBorderColor(c, -1, &m_gridPen);
            QuickSetBorder(c, -1, kSumBorderAll);
            if (c == 1) {
                QuickSetText(c, -1, EXLC("Total"));
                QuickSetAlignment(c, -1, kSumAlignCentre);
            } else {
                QuickSetAlignment(c, -1, kSumAlignRight);
            }
        } else if (m_nViewKind == kAccKindDealSummary) {
            for (long r = -3; r < 0; ++r) {
                QuickSetBorderColor(c, r, &m_gridPen);
                QuickSetBorder(c, r, kSumBorderAll);
                if (c != 1) QuickSetAlignment(c, r, kSumAlignRight);
            }
            // The captions belong to column 0 but are written on the pass for column 1, after
            // column 0 has its borders and alignment. A field set with a single column therefore
            // gets no captions.
            if (c == 1) {
                QuickSetText(0, -1, EXLC("Buy/Sell Amount"));
                QuickSetText(0, -2, EXLC("Total Sell"));
                QuickSetText(0, -3, EXLC("Total Buy"));
            }
        }
    }
    RedrawAll();
}

void CAccSumGrid::FitColumns() {
    if (m_widths.empty()) return;
    pal::RECT client{0, 0, 0, 0};
    if (IsWindow()) GetClientRect(&client);
    const pal::RECT bar = GetVScrollRect();
    const int barWidth = bar.right - bar.left;
    // The scroll bar's width is taken off first: a client width of 800 with a bar of 17 leaves
    // 783. Without a window the client width counts as 0.
    const int available = client.right - client.left - barWidth;
    // The last visible column takes the rest only when its base is not 0; the shared rule of the
    // order grid gives the same widths, so the totals line up with its columns.
    std::vector<int> widths = FitAccColumnWidths(m_widths, m_nLastVisible, available, barWidth);
    for (std::size_t i = 0; i < widths.size(); ++i)
        SetColWidth(static_cast<int>(i), widths[i]);
    RedrawAll();
}

void CAccSumGrid::ApplyColors() {
    RefreshDefBorderPen();
    m_gridPen.DeleteObject();
    m_gridPen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    // Starting at -3 is only an upper bound for the other kinds. With one heading row, -3 and -2
    // are skipped by the check below and only -1 is coloured; the deal summary colours all three.
    const long first = m_nViewKind == kAccKindPortfolioCash ? -1 : -3;
    for (int c = 0; c < GetNumberCols(); ++c) {
        for (long r = first; r < 0; ++r) {
            if (-r > GetTH_NumberRows()) continue;
            QuickSetBorderColor(c, r, &m_gridPen);
            QuickSetBackColor(c, r, zelGetColor2(5, 0));
            // The views write their totals in the theme's text colour of the time (colour 2): a
            // text left in the old theme's colour would not read on the new background (white on
            // the light look's grey). The views colour their signed totals again after this.
            QuickSetTextColor(c, r, zelGetColor2(2, 0));
        }
    }
    RedrawAll();
}

int CAccSumGrid::OnCanSizeCol(int) {
    return m_bCanSizeCol != 0 ? 1 : 0;
}
int CAccSumGrid::OnCanSizeRow(long) {
    return m_bCanSizeRow != 0 ? 1 : 0;
}
int CAccSumGrid::OnCanSizeTopHdg() {
    return m_bCanSizeTopHdg != 0 ? 1 : 0;
}
int CAccSumGrid::OnCanSizeSideHdg() {
    return m_bCanSizeSideHdg != 0 ? 1 : 0;
}

void CAccSumGrid::OnLClicked(int, long, int, pal::RECT*, pal::POINT*, int) {
    // Only the first click redraws the current row; while the flag is set, later ones return at
    // once.
    if (m_bClickedOnce != 0) return;
    m_bClickedOnce = 1;
    RedrawRow(GetCurrentRow());
}

void CAccSumGrid::OnTH_RClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                                int processed) {
    // The totals live in the heading rows: a right click there is the grid's right click.
    OnRClicked(col, row, updn, rect, point, processed);
}

void CAccSumGrid::OnRClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) {
    // The menu shows on the press; the release comes after the menu's own loop has ended.
    if (updn != 1) return;
    zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu();
    if (menu == nullptr) return;
    // Without a point the menu opens at the grid's top left corner, since the position is in
    // client coordinates until converted.
    pal::POINT at = point != nullptr ? *point : pal::POINT{0, 0};
    ClientToScreen(&at);
    // The menu opens only when the grid sits somewhere inside an MDI child window. The walk stops
    // at the nearest one, so it opens once at most.
    for (pal::CWnd* up = GetParent(); up != nullptr; up = up->GetParent()) {
        if (dynamic_cast<pal::CMDIChildWnd*>(up) == nullptr) continue;
        menu->ResetTarget();
        menu->Reserved(7222, 0, 0);
        menu->TrackPopup(at.x, at.y, this, 0, 1);
        break;
    }
    OnLClicked(col, row, updn, rect, point, processed);
}

void CAccSumGrid::OnGetCell(int, long row, CUGCell* cell) {
    SetHighlightRow(pal::TRUE);
    SetCurrentCellMode(1);
    // Heading rows get the same background colour, 5, that ApplyColors stores in them.
    cell->SetBackColor(zelGetColor2(row < 0 ? 5 : 8, 0));
}

pal::BOOL CAccSumGrid::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The command id is the low 16 bits; the high word is ignored, so 0x000180E8 gives 33000.
    const pal::UINT id = static_cast<pal::UINT>(wParam & 0xFFFF);
    if (id >= 33000 && id <= 33040) {
        if (zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu())
            menu->OnMenuCommand(static_cast<int>(id));
        // Ids in this range count as handled even when there is no menu object, so they do not
        // reach the base class.
        return pal::TRUE;
    }
    if (id >= 30101 && id <= 30103) {
        if (id == 30101) CopyGridCurrentCell(this);
        return pal::TRUE;
    }
    return CUGCtrl::OnCommand(wParam, lParam);
}

void CAccSumGrid::OnSize(pal::UINT type, int cx, int cy) {
    // The base class handles the new size first, because FitColumns then reads the client area and
    // the scroll bar's rectangle.
    CUGCtrl::OnSize(type, cx, cy);
    FitColumns();
}
