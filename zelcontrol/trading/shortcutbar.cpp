// The shortcut bar, its items and panes, the dialog theme that paints them, and the two small
// drawing-context helpers (double buffer and font selector).

#include "shortcutbar.h"

#include <algorithm>
#include <cstring>

#include "../controls/rects.h"
#include "pal/controls.h"
#include "zelcontrol/porttree.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"

namespace {

// One layout at a time in the whole process: a layout started from inside another is skipped.
bool g_layoutRunning = false;

constexpr pal::UINT kCaptionFormat = 0x8025;      // DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
constexpr pal::UINT kPaneCaptionFormat = 0x8024;  // DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS

// A rectangle with negative width or height counts as empty too; the layout can produce one in a
// very small window.
bool IsEmpty(const pal::RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

const char* PaneClass() {
    // The static makes the registration run once, at the first call; later panes reuse the same
    // name.
    static const char* name = pal::AfxRegisterWndClass(0, pal::LoadCursor(nullptr, pal::IDC_ARROW));
    return name;
}

void RegisterBarClass() {
    pal::WNDCLASS wc;
    // Each bar's constructor comes here, so a class that is already registered is left as it is.
    if (pal::GetClassInfo(nullptr, kShortCutBarClass, &wc)) return;
    wc.style = 0;
    wc.hCursor = pal::LoadCursor(nullptr, pal::IDC_ARROW);
    // No background brush is needed, since OnPaint covers the whole client area.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kShortCutBarClass;
    pal::RegisterClass(&wc);
}

}  // namespace

// ---------------------------------------------------------------- item

CZelShortCutBarItem::CZelShortCutBarItem(CZelShortCutBar* bar, int id, const char* caption, pal::CWnd* client)
    : m_nID(id), m_pClient(client), m_pShortcutBar(bar) {
    SetCaption(caption);
}

// Splits at the first line feed: "Mail\nOpen the mail" gives the caption "Mail" and the tooltip
// "Open the mail". Without a line feed both get the whole text, and null counts as empty.
void CZelShortCutBarItem::SetCaption(const char* caption) {
    const std::string text = caption != nullptr ? caption : "";
    const auto lf = text.find('\n');
    if (lf != std::string::npos) {
        m_strCaption = text.substr(0, lf);
        m_strToolTip = text.substr(lf + 1);
    } else {
        m_strCaption = text;
        m_strToolTip = text;
    }
}

// ---------------------------------------------------------------- paint manager

CZelShortCutBarPaintManager::CZelShortCutBarPaintManager() = default;
CZelShortCutBarPaintManager::~CZelShortCutBarPaintManager() = default;

// Rebuilds fonts and colours from the current system settings. It runs in the bar's constructor
// and again at WM_SYSCOLORCHANGE, so the old font objects have to be deleted before new ones are
// created in the same members.
void CZelShortCutBarPaintManager::RefreshMetrics() {
    pal::LOGFONT lf{};
    if (pal::CFont* base = zelGetCFont(4); base != nullptr) base->GetLogFont(&lf);
    m_fntText.DeleteObject();
    m_fntCaption.DeleteObject();
    m_fntPaneCaption.DeleteObject();
    // The text and caption fonts share one base font and differ in weight alone; with m_bBoldItem
    // set they are the same.
    lf.lfWeight = m_bBoldItem ? pal::FW_BOLD : pal::FW_NORMAL;
    m_fntText.CreateFontIndirect(&lf);
    lf.lfWeight = pal::FW_BOLD;
    m_fntCaption.CreateFontIndirect(&lf);
    pal::LOGFONT pane{};
    std::strncpy(pane.lfFaceName, "Kib Text", sizeof(pane.lfFaceName) - 1);
    // A negative height asks for the character height instead of the cell height.
    pane.lfHeight = -12;
    pane.lfWeight = pal::FW_BOLD;
    m_fntPaneCaption.CreateFontIndirect(&pane);
    m_clrText = m_clrTextSelected = m_clrTextHot = m_clrPaneCaptionText =
        pal::GetSysColor(pal::COLOR_BTNTEXT);
    m_clrFace = pal::GetSysColor(pal::COLOR_BTNFACE);
}

// Paints the background through FillItem first and the caption over it. A large item shows its
// full caption, a small one in the bottom strip just the first character.
void CZelShortCutBarPaintManager::DrawItem(pal::CDC* dc, CZelShortCutBarItem* item) {
    CZelShortCutBar* bar = item->m_pShortcutBar;
    const bool hot = bar != nullptr && bar->GetHotItem() == item;
    const bool selected = bar != nullptr && bar->GetSelectedItem() == item;
    // Selected wins over hot when an item is both.
    dc->SetTextColor(selected ? m_clrTextSelected : hot ? m_clrTextHot : m_clrText);
    FillItem(dc, item);
    // The font selector puts the old font back when it goes out of scope, so the DC leaves here as
    // it came.
    CZelFontDC font(dc);
    font.SetFont(&m_fntCaption);
    const int oldMode = dc->SetBkMode(pal::TRANSPARENT);
    if (item->m_bLarge) {
        pal::RECT rc = item->m_rcItem;
        rc.left = 5;
        dc->DrawText(item->m_strCaption, &rc, kCaptionFormat);
    } else {
        // The first character: one byte below 126, else a double-byte character; a caption
        // shorter than that gives what it has.
        const std::string& caption = item->m_strCaption;
        std::size_t n = 0;
        if (!caption.empty()) {
            const auto c = static_cast<unsigned char>(caption[0]);
            // The limit to the caption's size keeps a lone lead byte from reading past the end:
            // "Mail" gives 1 byte, a first byte of 0xB0 gives 2, or 1 if nothing follows it.
            n = std::min<std::size_t>(c >= 1 && c <= 125 ? 1 : 2, caption.size());
        }
        if (n > 0) {
            const int cx = (item->m_rcItem.left + item->m_rcItem.right) / 2;
            const int cy = (item->m_rcItem.top + item->m_rcItem.bottom) / 2;
            // The box is 20 by 20 whatever the icon size, which just sets its offset from the
            // centre. With a size of 16 and an item from 100 to 130, the centre is 115 and the box
            // runs from 107 to 127.
            pal::RECT rc{cx - m_nIconSize / 2, cy - m_nIconSize / 2, cx - m_nIconSize / 2 + 20,
                         cy - m_nIconSize / 2 + 20};
            dc->DrawText(std::string_view(caption.data(), n), &rc, kCaptionFormat);
        }
    }
    dc->SetBkMode(oldMode);
}

// Measures and draws in one method: the return value is the height used, 0 without a caption.
// Layout calls it with a null DC and draw off to learn where the items start, so the band height
// and the returned 20 must stay equal.
int CZelShortCutBarPaintManager::DrawPaneCaption(pal::CDC* dc, CZelShortCutBarPane* pane, pal::BOOL draw) {
    if (!pane->m_bShowCaption) return 0;
    if (draw && dc != nullptr) {
        pal::RECT client;
        pane->GetClientRect(&client);
        pal::RECT band{0, 0, client.right, 20};
        dc->FillSolidRect(&band, pal::GetSysColor(pal::COLOR_BTNSHADOW));
        CZelFontDC font(dc);
        font.SetFont(&m_fntPaneCaption);
        dc->SetTextColor(pal::GetSysColor(pal::COLOR_WINDOW));
        const int oldMode = dc->SetBkMode(pal::TRANSPARENT);
        band.left = 4;
        dc->DrawText(pane->GetCaption(), &band, kPaneCaptionFormat);
        dc->SetBkMode(oldMode);
    }
    return 20;
}

// Returns the caption height whether it draws or not. Drawing uses the rectangle that the pane's
// Layout stored in the item, so a layout has to come first.
int CZelShortCutBarPaintManager::DrawPaneItemCaption(pal::CDC* dc, CZelShortCutBarPaneItem* item,
                                                     pal::BOOL draw) {
    if (draw && dc != nullptr && m_nPaneItemCaptionHeight > 0) {
        pal::RECT rc = item->m_rcCaption;
        dc->FillSolidRect(&rc, m_clrFace);
        dc->FillSolidRect(rc.left, rc.bottom - 1, rc.right - rc.left, 1,
                          pal::GetSysColor(pal::COLOR_BTNSHADOW));
        CZelFontDC font(dc);
        font.SetFont(&m_fntText);
        dc->SetTextColor(pal::GetSysColor(pal::COLOR_BTNTEXT));
        const int oldMode = dc->SetBkMode(pal::TRANSPARENT);
        // The left edge moves after both fills, so the text is indented but the background is not.
        rc.left = 7;
        dc->DrawText(item->m_strCaption, &rc, kPaneCaptionFormat);
        dc->SetBkMode(oldMode);
    }
    return m_nPaneItemCaptionHeight;
}

// ---------------------------------------------------------------- dialog theme

namespace ZelShortcutBarPaintThemes {

CZelShortCutBarDialogTheme::CZelShortCutBarDialogTheme() = default;

void CZelShortCutBarDialogTheme::RefreshMetrics() {
    // The base call comes first: it builds the fonts and sets defaults, which the theme's own
    // colours then refine.
    CZelShortCutBarPaintManager::RefreshMetrics();
    m_clrFace = pal::GetSysColor(pal::COLOR_BTNFACE);
    // The selected, normal and border colours are derived from the button face and follow the
    // system scheme; the hot and pressed pairs are fixed. m_clrFace must therefore be set before
    // these calls.
    m_clrSelectedTop = RgbGetColor(m_clrFace, -0.2f, -0.1f, 0);
    m_clrHotTop = pal::RGB(255, 255, 220);
    m_clrHotBottom = pal::RGB(247, 192, 91);
    m_clrPressedTop = pal::RGB(232, 127, 8);
    m_clrPressedBottom = pal::RGB(247, 218, 124);
    m_clrNormalTop = RgbGetColor(m_clrFace, 0.05f, 0.0f, 0);
    m_clrBorder = RgbGetColor(m_clrFace, -0.4f, -0.2f, 0);
}

// Clears the client to the window colour, then shades the last line, where the small items sit.
// With 4 lines that strip starts 3 line heights below the gripper.
void CZelShortCutBarDialogTheme::FillShortcutBar(pal::CDC* dc, CZelShortCutBar* bar) {
    pal::RECT client;
    bar->GetClientRect(&client);
    dc->FillSolidRect(&client, pal::GetSysColor(pal::COLOR_WINDOW));
    const int lines = bar->GetExpandedLinesCount();
    pal::RECT strip{0, bar->GetGripperRect().bottom + (lines - 1) * CZelShortCutBar::kLineHeight,
                    client.right, client.bottom};
    if (!IsEmpty(strip)) DrawVGradation(dc, strip, m_clrNormalTop, m_clrFace);
}

void CZelShortCutBarDialogTheme::DrawFrame(pal::CDC* dc, CZelShortCutBar* bar) {
    pal::RECT rc;
    bar->GetWindowRect(&rc);
    // A window DC has its origin at the window's corner, so just the size of the screen rectangle
    // is used.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    dc->FillSolidRect(0, 0, w, 1, m_clrBorder);
    dc->FillSolidRect(0, h - 1, w, 1, m_clrBorder);
    dc->FillSolidRect(0, 0, 1, h, m_clrBorder);
    dc->FillSolidRect(w - 1, 0, 1, h, m_clrBorder);
}

// Chooses the gradient from three states: selected, under the mouse, and pressed. Large items fall
// back to the normal gradient; a small item at rest draws nothing and lets the strip painted by
// FillShortcutBar show through.
void CZelShortCutBarDialogTheme::FillItem(pal::CDC* dc, CZelShortCutBarItem* item) {
    CZelShortCutBar* bar = item->m_pShortcutBar;
    const CZelShortCutBarItem* pressed = bar->GetPressedItem();
    const bool hot = bar->GetHotItem() == item;
    const bool selected = bar->GetSelectedItem() == item;
    const bool otherPressed = pressed != nullptr && pressed != item;
    const pal::RECT& rc = item->m_rcItem;
    // The selected item keeps its resting look while the mouse is elsewhere or while another item
    // is held down.
    if (selected && (!hot || otherPressed)) {
        DrawVGradation(dc, rc, m_clrSelectedTop, m_clrFace);
    } else if ((selected && hot && !otherPressed) || (hot && pressed == item)) {
        // Reached for the selected item under the mouse and for an item held down with the mouse
        // still on it.
        DrawVGradation(dc, rc, m_clrPressedTop, m_clrPressedBottom);
    } else if ((!selected && hot && pressed == nullptr) || (pressed == item && !hot)) {
        // Also used for an unselected item that is held down after the mouse has left it, to show
        // that it is still the pressed one.
        DrawVGradation(dc, rc, m_clrHotTop, m_clrHotBottom);
    } else if (item->m_bLarge) {
        DrawVGradation(dc, rc, m_clrNormalTop, m_clrFace);
    }
    // The line lies one pixel above the item; for the first large item that is the gripper's
    // bottom row.
    if (item->m_bLarge && rc.top != bar->GetClientPaneRect().top)
        dc->FillSolidRect(rc.left, rc.top - 1, rc.right - rc.left, 1, m_clrBorder);
}

// Returns the gripper height in both modes. Reposition calls it with a null DC before the gripper
// rectangle is known, so the rectangle may be read only when drawing.
int CZelShortCutBarDialogTheme::DrawGripper(pal::CDC* dc, CZelShortCutBar* bar, pal::BOOL draw) {
    if (draw && dc != nullptr) {
        const pal::RECT rc = bar->GetGripperRect();
        const int w = rc.right - rc.left;
        DrawHGradation(dc, rc, m_clrNormalTop, m_clrFace);
        dc->FillSolidRect(rc.left, rc.top, w, 1, m_clrBorder);
        dc->FillSolidRect(rc.left, rc.top + 1, w, 1, pal::RGB(255, 255, 255));
        dc->FillSolidRect(rc.left, rc.bottom - 1, w, 1, m_clrBorder);
        // Six dots of 2 pixels, 4 apart, roughly centred: a width of 200 starts them at 90, and a
        // narrow bar at no less than 2.
        int x = std::max(2, (w - 20) / 2);
        for (int i = 0; i < 6; ++i, x += 4)
            dc->FillSolidRect(rc.left + x, rc.top + 3, 2, 2, m_clrSelectedTop);
    }
    return 9;
}

}  // namespace ZelShortcutBarPaintThemes

// ---------------------------------------------------------------- bar

CZelShortCutBar::CZelShortCutBar()
    : m_pPaintManager(std::make_unique<ZelShortcutBarPaintThemes::CZelShortCutBarDialogTheme>()) {
    // Fonts and colours must exist before the first paint.
    m_pPaintManager->RefreshMetrics();
    // The expand button is created first and stays the last element: AddItem inserts before it,
    // and Reposition finds it with back().
    auto expand = std::make_unique<CZelShortCutBarItem>(this, -1, "", nullptr);
    expand->m_bExpandButton = 1;
    m_arrItems.push_back(std::move(expand));
    m_hSizeCursor = pal::LoadCursor(nullptr, pal::IDC_SIZENS);
    m_hHandCursor = pal::LoadCursor(nullptr, pal::IDC_HAND);
    RegisterBarClass();
}

CZelShortCutBar::~CZelShortCutBar() = default;

// The bar owns the item, and the returned pointer stays valid when the list grows because the
// vector holds pointers. The client window is kept as a plain pointer and is not owned.
CZelShortCutBarItem* CZelShortCutBar::AddItem(int id, const char* caption, pal::CWnd* client) {
    auto item = std::make_unique<CZelShortCutBarItem>(this, id, caption, client);
    CZelShortCutBarItem* raw = item.get();
    m_arrItems.insert(m_arrItems.end() - 1, std::move(item));
    // A new client stays hidden until its item is selected, unless it is the window already on
    // show.
    if (client != nullptr && client->IsWindow() && client != m_pClientWnd) client->ShowWindow(pal::SW_HIDE);
    Reposition();
    return raw;
}

void CZelShortCutBar::SetExpandedLinesCount(int lines) {
    // The wish is stored as a height, the same member that dragging the gripper sets; Reposition
    // turns it into a number of lines that fits.
    m_nDesiredExpandedHeight = lines * kLineHeight;
    Reposition();
}

// An index outside the list gives null. The expand button counts as the last index.
CZelShortCutBarItem* CZelShortCutBar::GetItem(int index) const {
    if (index < 0 || index >= static_cast<int>(m_arrItems.size())) return nullptr;
    return m_arrItems[static_cast<std::size_t>(index)].get();
}

// Counts items by m_bVisible, the expand button included; items that merely lack room (m_bHidden)
// still count.
int CZelShortCutBar::GetVisibleItemCount() const {
    return static_cast<int>(std::count_if(m_arrItems.begin(), m_arrItems.end(),
                                          [](const auto& i) { return i->m_bVisible != 0; }));
}

// Lays out the bar from top to bottom: client window, gripper, large items one per line, and a
// last line of small items aligned to the right. It does nothing before the window exists, so
// items can be added earlier.
void CZelShortCutBar::Reposition() {
    if (g_layoutRunning || !IsWindow()) return;
    // The flag is shared by every bar, so a return added between here and its reset would stop all
    // later layouts.
    g_layoutRunning = true;
    pal::RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    const int grip = m_pPaintManager->DrawGripper(nullptr, this, pal::FALSE);
    for (auto& item : m_arrItems)
        item->m_bHidden = 0;
    int visible = GetVisibleItemCount();
    int minClient = m_nMinClientHeight;
    // A pane as client can raise the minimum height, so the lines available may change with the
    // selection.
    if (auto* pane = dynamic_cast<CZelShortCutBarPane*>(m_pClientWnd); pane != nullptr)
        minClient = std::max(minClient, pane->GetMinimumHeight());
    // Whole lines only: a dragged height of 100 with lines of 32 gives 3.
    int lines = m_nDesiredExpandedHeight / kLineHeight;
    // Too many lines are cut to what the client minimum leaves. With a height of 300, a gripper of
    // 9, a minimum of 100 and lines of 32, a wish for 8 leaves 35, so it becomes 191 / 32 = 5.
    if (h - lines * kLineHeight - grip < minClient) lines = (h - minClient - grip) / kLineHeight;
    if (lines > visible) lines = visible;
    // This limit comes last, so one line remains even when the room or the item count gives zero
    // or less.
    if (lines < 1) lines = 1;
    m_nExpandedLines = lines;
    m_rcGripper = pal::RECT{0, h - lines * kLineHeight - grip, w, h - lines * kLineHeight};
    m_rcClient = pal::RECT{0, 0, w, m_rcGripper.top};

    const bool expandVisible = m_arrItems.back()->m_bVisible != 0;
    int lastVisible = -1;
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        if (m_arrItems[static_cast<std::size_t>(i)]->m_bVisible) lastVisible = i;
    std::size_t index = 0;
    int rest = lines;
    for (; index < m_arrItems.size(); ++index) {
        CZelShortCutBarItem* item = m_arrItems[index].get();
        if (!item->m_bVisible) continue;
        // The last line is normally the strip, so large items stop when one line is left. The
        // exception is a hidden expand button and a single item to go, which then fills that line
        // as a large one.
        const bool lastLarge = rest == 1 && !expandVisible && static_cast<int>(index) == lastVisible;
        if (rest < 2 && !lastLarge) break;
        item->m_bLarge = 1;
        // rest falls by one per item, so the tops go down one line at a time from the gripper.
        const int top = m_rcGripper.bottom + (lines - rest) * kLineHeight;
        item->m_rcItem = pal::RECT{0, top, w, top + kLineHeight};
        --rest;
        --visible;
    }
    // visible now counts the items left for the strip. With a width of 100, slots of 22 and 6
    // items left, 4 slots fit and x starts at 12: three items go to 12, 34 and 56, two are hidden,
    // and the expand button takes 78.
    int stripSlots = std::min(visible, w / kStripWidth);
    int x = w - stripSlots * kStripWidth;
    for (; index < m_arrItems.size(); ++index) {
        CZelShortCutBarItem* item = m_arrItems[index].get();
        if (!item->m_bVisible) continue;
        item->m_bLarge = 0;
        if (item->m_bExpandButton) {
            // The expand button has a fixed place in the bottom right corner, which the branch
            // below keeps free by refusing the last slot while the button is visible.
            item->m_rcItem = pal::RECT{w - kStripWidth, h - kLineHeight, w, h};
        } else if (stripSlots > 1 || (stripSlots == 1 && !expandVisible)) {
            item->m_rcItem = pal::RECT{x, h - kLineHeight, x + kStripWidth, h};
        } else {
            // Hidden means no room in this layout; the flag is cleared at the start of the next
            // one. Painting and hit testing skip such items.
            item->m_bHidden = 1;
            item->m_rcItem = pal::RECT{0, 0, 0, 0};
        }
        x += kStripWidth;
        --stripSlots;
    }
    // Only the current client is moved, so SelectItem has to lay out again after a change of
    // client.
    if (m_pClientWnd != nullptr && m_pClientWnd->IsWindow()) m_pClientWnd->MoveWindow(&m_rcClient, pal::TRUE);
    Invalidate(pal::FALSE);
    g_layoutRunning = false;
}

// Sent, not posted, because SelectItem needs the parent's answer. Without a parent the answer is
// 0, which lets a selection go ahead.
pal::LRESULT CZelShortCutBar::Notify(pal::WPARAM code, pal::LPARAM lParam) {
    pal::CWnd* parent = GetParent();
    return parent != nullptr ? parent->SendMessage(WM_SHORTCUTBAR_NOTIFY, code, lParam) : 0;
}

// Changes the selection and swaps the client window. Null, the expand button and the item already
// selected are ignored, without any notification.
void CZelShortCutBar::SelectItem(CZelShortCutBarItem* item) {
    if (item == nullptr || item->m_bExpandButton || item == m_pSelected) return;
    // The parent can refuse with -1; asking before any state changes means there is nothing to
    // undo.
    if (Notify(SCBN_SELCHANGING, reinterpret_cast<pal::LPARAM>(item)) == -1) return;
    // Items may share one client window, which then stays on show without being hidden first.
    if (item->m_pClient != m_pClientWnd) {
        if (m_pClientWnd != nullptr && m_pClientWnd->IsWindow()) m_pClientWnd->ShowWindow(pal::SW_HIDE);
        m_pClientWnd = item->m_pClient;
        if (m_pClientWnd != nullptr && m_pClientWnd->IsWindow()) m_pClientWnd->ShowWindow(pal::SW_SHOW);
    }
    m_pSelected = item;
    // Laying out before the second notification lets the parent find the new client in its final
    // place.
    Reposition();
    Notify(SCBN_SELCHANGED, reinterpret_cast<pal::LPARAM>(item));
}

CZelShortCutBarItem* CZelShortCutBar::HitTest(pal::POINT p) const {
    for (const auto& item : m_arrItems)
        if (item->m_bVisible && !item->m_bHidden && Inside(item->m_rcItem, p)) return item.get();
    return nullptr;
}

// Sets the item under the mouse and repaints only when it changes.
void CZelShortCutBar::UpdateHot(pal::POINT p) {
    CZelShortCutBarItem* hot = HitTest(p);
    if (hot == m_pHot) return;
    m_pHot = hot;
    Invalidate(pal::FALSE);
    if (hot != nullptr) {
        pal::TRACKMOUSEEVENT tme;
        // A leave request is used up by one WM_MOUSELEAVE, so it is made again each time an item
        // becomes hot.
        tme.dwFlags = pal::TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        pal::TrackMouseEvent(&tme);
    }
}

// Covers a window that the object takes over after its creation, for which no OnCreate arrives
// here.
void CZelShortCutBar::PreSubclassWindow() {
    Reposition();
}

int CZelShortCutBar::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    Reposition();
    return 0;
}

pal::BOOL CZelShortCutBar::OnEraseBkgnd(pal::CDC*) {
    // Reports the background as done: OnPaint fills the whole client from a buffer, and erasing
    // first would flicker.
    return pal::TRUE;
}

void CZelShortCutBar::OnNcPaint() {
    pal::CWindowDC dc(this);
    m_pPaintManager->DrawFrame(&dc, this);
}

void CZelShortCutBar::OnPaint() {
    pal::CPaintDC paint(this);
    pal::RECT client;
    GetClientRect(&client);
    // Declared after the paint DC and so destroyed before it: the buffer copies itself to the
    // screen in its destructor, while the paint DC is still valid.
    CZelBufferDC dc(paint.GetSafeHdc(), client);
    m_pPaintManager->FillShortcutBar(&dc, this);
    if (!IsEmpty(m_rcGripper)) m_pPaintManager->DrawGripper(&dc, this, pal::TRUE);
    for (auto& item : m_arrItems)
        if (item->m_bVisible && !item->m_bHidden) m_pPaintManager->DrawItem(&dc, item.get());
}

void CZelShortCutBar::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Reposition();
}

void CZelShortCutBar::OnMouseMove(pal::UINT, pal::CPoint point) {
    if (m_bTracking) {
        pal::RECT client;
        GetClientRect(&client);
        // The wished height is the distance from the mouse to the bottom edge: at 300 in a client
        // of 400 it is 100. Reposition rounds and limits it, so a mouse outside the window does no
        // harm.
        m_nDesiredExpandedHeight = client.bottom - client.top - point.y;
        Reposition();
        return;
    }
    UpdateHot(point);
}

void CZelShortCutBar::OnMouseLeave() {
    if (m_pHot != nullptr) {
        m_pHot = nullptr;
        Invalidate(pal::FALSE);
    }
}

void CZelShortCutBar::OnLButtonDown(pal::UINT, pal::CPoint point) {
    // The capture keeps mouse moves and the button-up coming to the bar when the mouse leaves it,
    // for a drag as for a press.
    if (Inside(m_rcGripper, point)) {
        m_bTracking = true;
        SetCapture();
        return;
    }
    if (CZelShortCutBarItem* item = HitTest(point); item != nullptr) {
        m_pPressed = item;
        // Set at once so that the item shows the pressed gradient without waiting for a mouse
        // move.
        m_pHot = item;
        Invalidate(pal::FALSE);
        SetCapture();
    }
}

void CZelShortCutBar::OnLButtonUp(pal::UINT, pal::CPoint point) {
    // The pressed item is copied and the members cleared before the capture is released, because
    // the release leads to OnCaptureChanged, which resets the same state.
    CZelShortCutBarItem* pressed = m_pPressed;
    m_bTracking = false;
    m_pPressed = nullptr;
    pal::CWnd::ReleaseCapture();
    if (pressed == nullptr) return;
    m_pHot = HitTest(point);
    // Only a release over the item that was pressed selects it; moving off before letting go
    // cancels the click.
    if (pressed == m_pHot)
        SelectItem(pressed);
    else
        Invalidate(pal::FALSE);
}

// The hot item is updated before the parent is told, so GetHotItem gives the item under the click;
// the message itself carries just the client coordinates.
void CZelShortCutBar::OnRButtonDown(pal::UINT, pal::CPoint point) {
    UpdateHot(point);
    Notify(SCBN_RBUTTONDOWN, pal::MAKELPARAM(point.x, point.y));
    pal::POINT now{};
    // The parent handles the notification before Notify returns, and the mouse may have moved by
    // then, so the hot item is found again from the current position.
    if (pal::GetCursorPos(&now)) {
        ScreenToClient(&now);
        UpdateHot(now);
    }
}

// Ends a drag or a press when the capture goes elsewhere without a button-up; otherwise the bar
// would go on following the mouse.
void CZelShortCutBar::OnCaptureChanged(pal::CWnd* wnd) {
    m_bTracking = false;
    if (m_pPressed != nullptr) {
        m_pPressed = nullptr;
        Invalidate(pal::FALSE);
    }
    pal::CWnd::OnCaptureChanged(wnd);
}

pal::BOOL CZelShortCutBar::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const pal::UINT id = pal::LOWORD(wParam);
    if (id == ID_SHORTCUTBAR_SHOWMORE) {
        // Counts from the lines now shown, not from the wished height, so a step has its effect
        // even after the layout cut the wish down.
        if (m_nExpandedLines != GetVisibleItemCount()) SetExpandedLinesCount(m_nExpandedLines + 1);
        return pal::TRUE;
    }
    if (id == ID_SHORTCUTBAR_SHOWFEWER) {
        if (m_nExpandedLines > 1) SetExpandedLinesCount(m_nExpandedLines - 1);
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

pal::LRESULT CZelShortCutBar::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_SETCURSOR) {
        pal::POINT p{};
        // The message does not carry the position in client coordinates, so it is asked for. While
        // dragging, the size cursor stays even off the gripper.
        pal::GetCursorPos(&p);
        ScreenToClient(&p);
        if (m_bTracking || Inside(m_rcGripper, p)) {
            pal::SetCursor(m_hSizeCursor);
            // TRUE keeps the default handling from setting the cursor back.
            return pal::TRUE;
        }
        if (m_pHot != nullptr) {
            pal::SetCursor(m_hHandCursor);
            return pal::TRUE;
        }
    } else if (message == pal::WM_SYSCOLORCHANGE) {
        // New colours first, then a layout, which also repaints; the message still goes on to the
        // base class.
        m_pPaintManager->RefreshMetrics();
        Reposition();
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- pane

CZelShortCutBarPane::CZelShortCutBarPane() = default;

CZelShortCutBarPane::~CZelShortCutBarPane() {
    // Destroyed here, while the pane's own overrides are still in force.
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CZelShortCutBarPane::Create(CZelShortCutBar* bar, const char* caption) {
    // Kept before the window is created, as messages sent during creation already reach the
    // handlers of this class.
    m_pShortcutBar = bar;
    m_strCaption = caption != nullptr ? caption : "";
    // The window starts without a size; the bar's Reposition gives it one once it is the current
    // client.
    return pal::CWnd::Create(PaneClass(), "", 0x56000000, pal::RECT{0, 0, 0, 0}, bar, 0);
}

void CZelShortCutBarPane::AddItem(const char* caption, pal::CWnd* child) {
    auto item = std::make_unique<CZelShortCutBarPaneItem>();
    item->m_strCaption = caption != nullptr ? caption : "";
    // The child window is kept as a plain pointer and is not owned by the pane; the item itself
    // is.
    item->m_pWndClient = child;
    item->m_pPane = this;
    m_arrItems.push_back(std::move(item));
    Layout();
}

CZelShortCutBarPaneItem* CZelShortCutBarPane::GetItem(int index) const {
    if (index < 0 || index >= static_cast<int>(m_arrItems.size())) return nullptr;
    return m_arrItems[static_cast<std::size_t>(index)].get();
}

// Stacks the items from the top: caption, top margin, child window, bottom margin. The last one
// takes what is left. With no margins, item captions of 20, heights of 100 and a pane of 300, the
// first child gets 40 to 140 and the second 160 to 300.
void CZelShortCutBarPane::Layout() {
    if (!IsWindow()) return;
    if (m_arrItems.empty()) {
        Invalidate(pal::FALSE);
        return;
    }
    CZelShortCutBarPaintManager* pm = m_pShortcutBar->GetPaintManager();
    pal::RECT client;
    GetClientRect(&client);
    const int width = client.right, height = client.bottom;
    // Both caption methods are called here just to measure, with no DC, so that layout and drawing
    // share the same heights.
    int y = pm->DrawPaneCaption(nullptr, this, pal::FALSE);
    for (std::size_t i = 0; i < m_arrItems.size(); ++i) {
        CZelShortCutBarPaneItem* item = m_arrItems[i].get();
        const int captionHeight =
            item->m_bShowCaption ? pm->DrawPaneItemCaption(nullptr, item, pal::FALSE) : 0;
        item->m_rcCaption = pal::RECT{0, y, width, y + captionHeight};
        const int top = item->m_rcCaption.bottom + m_rcMargins.top;
        // Any item but the last has its own height, cut at the pane's bottom edge.
        const int bottom = i + 1 == m_arrItems.size() ? height : std::min(height, top + item->m_nHeight);
        item->m_rcClient = pal::RECT{m_rcMargins.left, top, width - m_rcMargins.right, bottom};
        if (item->m_pWndClient != nullptr && item->m_pWndClient->IsWindow())
            item->m_pWndClient->MoveWindow(&item->m_rcClient, pal::TRUE);
        // Goes on by the item's full height, even if its window was cut shorter.
        y = top + item->m_nHeight + m_rcMargins.bottom;
    }
    Invalidate(pal::FALSE);
}

void CZelShortCutBarPane::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

void CZelShortCutBarPane::OnPaint() {
    pal::CPaintDC paint(this);
    pal::RECT client;
    GetClientRect(&client);
    CZelBufferDC dc(paint.GetSafeHdc(), client);
    dc.FillSolidRect(&client, pal::GetSysColor(pal::COLOR_WINDOW));
    if (m_bShowCaption && m_pShortcutBar != nullptr)
        m_pShortcutBar->GetPaintManager()->DrawPaneCaption(&dc, this, pal::TRUE);
}

// Passes tree notifications on to the bar's parent. They are posted, so the sender gets 1 before
// the parent has handled them, and whatever lParam refers to must still exist by then.
pal::LRESULT CZelShortCutBarPane::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_PORTTREE_NOTIFY) {
        if (m_pShortcutBar != nullptr)
            if (pal::CWnd* owner = m_pShortcutBar->GetParent(); owner != nullptr)
                owner->PostMessage(message, wParam, lParam);
        return 1;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- drawing helpers

CZelBufferDC::CZelBufferDC(pal::HDC target, const pal::RECT& rect)
    : m_pTarget(pal::CDC::FromHandle(target)), m_rect(rect) {
    CreateCompatibleDC(m_pTarget);
    // The bitmap reaches from the origin to the right and bottom edges, so drawing uses client
    // coordinates unchanged. An empty client still gets 1 by 1.
    m_bitmap.CreateCompatibleBitmap(m_pTarget, std::max<int>(1, rect.right), std::max<int>(1, rect.bottom));
    m_pOldBitmap = SelectObject(&m_bitmap);
}

// Copies the finished picture to the target in one step, which is what makes it appear without
// flicker.
CZelBufferDC::~CZelBufferDC() {
    if (m_pTarget != nullptr)
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                          this, m_rect.left, m_rect.top, pal::SRCCOPY);
    // The bitmap must be out of the DC before the member destructors delete it.
    if (m_pOldBitmap != nullptr) SelectObject(m_pOldBitmap);
}

// Puts back the font first, then the saved DC state if there is one; -1 means that none was saved.
CZelFontDC::~CZelFontDC() {
    if (m_pDC == nullptr) return;
    if (m_pOldFont != nullptr) m_pDC->SelectObject(m_pOldFont);
    if (m_nSavedDC != -1) m_pDC->RestoreDC(m_nSavedDC);
}

void CZelFontDC::SetFont(pal::CFont* font) {
    if (m_pDC == nullptr || font == nullptr) return;
    pal::CFont* old = m_pDC->SelectObject(font);
    // Only the first replaced font is remembered, so after several calls the destructor still
    // restores the one the DC had at the start.
    if (m_pOldFont == nullptr) m_pOldFont = old;
}
