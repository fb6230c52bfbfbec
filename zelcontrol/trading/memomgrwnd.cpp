// The memo manager window: creation, layout, painting, frameless move and resize, hover
// transparency, the settings command and its end.

#include "memomgrwnd.h"

#include "../controls/calendar.h"
#include "../controls/datepicker.h"
#include "../controls/memdc.h"
#include "../controls/skinbutton.h"
#include "../controls/winconst.h"
#include "memoedit.h"
#include "pal/msgbox.h"
#include "rolbase/rolbase.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/editex.h"
#include "zeldata/accinfo.h"
#include "zeldata/userdata.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zodori.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// COLORREF keeps red in the low byte, so this is RGB 57, 61, 65. OnPaint draws the outline and the
// line under the title band with it.
constexpr pal::COLORREF kFrame = 0x413D39;
constexpr pal::COLORREF kTitleButtonBack = 0x826E5A;  // RGB 90, 110, 130
// The band picture's colour, which the title buttons standing on it take as their background.
constexpr pal::COLORREF kBand = kTitleButtonBack;
constexpr pal::DWORD kMemoListStyle = 0x4680040D;
constexpr pal::UINT kSysColorChange = 0x0015;

// One row of the button table in OnCreate. The caption picks the look: null gives a title button
// with an icon on the band colour, "" with an icon gives a picture button, and other text gives a
// text button on white.
struct ButtonSpec {
    pal::UINT id;
    const char* caption;  // null: a title button
    int icon;
    const char* tip;
    // Client coordinates at creation. OnSize moves only the settings and close buttons afterwards;
    // the others keep this place.
    pal::RECT rect;
    bool visible;
};

}  // namespace

// The memos are loaded before any window exists, so the service already holds them when OnCreate
// fills the lists.
CCexMemoMgrWnd::CCexMemoMgrWnd(ICexMemoMgr* service) : m_service(service) {
    Service().LoadMemoFile(1);
    portMgr = zeldata::zelGetIVDPortMgr();
}

// Acts only when the window still exists. A window closed earlier has already saved in OnDestroy,
// and one that was never created saves nothing here.
CCexMemoMgrWnd::~CCexMemoMgrWnd() {
    if (IsWindow()) {
        Service().SaveMemoFile(1);
        DestroyWindow();
    }
}

// A null service given to the constructor falls back to the process-wide manager, which is never
// null, so callers need no check.
ICexMemoMgr& CCexMemoMgrWnd::Service() const {
    return m_service != nullptr ? *m_service : *zelGetMemoMgr();
}

// Searches by control id. The pointer stays owned by the buttons vector and is null when no such
// button has been made, which is why callers test it.
CButtonEx* CCexMemoMgrWnd::Button(pal::UINT id) const {
    for (const auto& b : buttons)
        if (b && static_cast<pal::UINT>(b->GetDlgCtrlID()) == id) return b.get();
    return nullptr;
}

// Null for an id other than the two date fields, and also until OnCreate has made the pickers. The
// caller does not own the result.
CComboPopupEx* CCexMemoMgrWnd::DatePicker(pal::UINT id) const {
    return id == kStartDate ? startDatePicker.get() : id == kEndDate ? endDatePicker.get() : nullptr;
}

pal::BOOL CCexMemoMgrWnd::CreateManagerWindow(int x, int y, int width, int height) {
    // A -1 in either coordinate discards both and places the window 150 pixels in from the bottom
    // right of the primary screen. On a 1920 x 1080 screen a 700 x 400 window goes to x = 1920 -
    // 700 - 150 = 1070 and y = 1080 - 400 - 150 = 530.
    if (x == -1 || y == -1) {
        pal::RECT d{0, 0, 1920, 1080};
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->geometry();
            d = pal::RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        }
        x = d.right - width - 150;
        y = d.bottom - height - 150;
    }
    const char* cls = pal::AfxRegisterWndClass(pal::CS_HREDRAW | pal::CS_VREDRAW,
                                               pal::LoadCursor(nullptr, pal::IDC_ARROW), nullptr, nullptr);
    return CreateEx(pal::WS_EX_TOPMOST | pal::WS_EX_TOOLWINDOW, cls, "",
                    pal::WS_POPUP | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                    pal::RECT{x, y, x + width, y + height}, nullptr, 0);
}

int CCexMemoMgrWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    setMinimumSize(kMinWidth, kMinHeight);
    zelmng_ScreenTrace(m_hWnd, 24, 724, "");
    pal::CFont* font = zelGetCFont(4);
    const PimColor white = RgbMakePimColor(0xFFFFFF);
    pal::RECT client;
    GetClientRect(&client);
    const int r = client.right;
    // The cloud button is created for every user type but shown to customers only, so
    // Button(kMemoCloud) finds it in either case.
    const bool customer = zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) == 1;
    // The row order is also the creation order, and the kCloseAll row marks where the second group
    // begins. The two search buttons share one rectangle, so only one of them should be visible at
    // a time.
    const ButtonSpec specs[] = {
        {kSettings, nullptr, 1021, "Setttings", {r - 34, 7, r - 18, 23}, true},
        {kNewMemo, "New memo", 0, nullptr, {150, 34, 215, 56}, true},
        {kEditMemo, "Edit memo", 0, nullptr, {216, 34, 281, 56}, true},
        {kDeleteMemo, "Delete memo", 0, nullptr, {282, 34, 347, 56}, true},
        {kMemoCloud, "", 389, "Memo Cloud", {627, 34, 647, 56}, customer},
        {kSearchMemo, "Search memo", 0, nullptr, {561, 34, 626, 56}, true},
        {kSearchDate, "Search date", 0, nullptr, {561, 34, 626, 56}, false},
        {kCloseAll, nullptr, 1014, "Close all memos", {0, 0, 0, 0}, false},
        {kClose, nullptr, 1011, "Close", {r - 18, 7, r - 2, 23}, true},
        {kAll, "All", 0, nullptr, {4, 34, 46, 56}, true},
        {kByStock, "By stock", 0, nullptr, {47, 34, 89, 56}, true},
        {kByDate, "By date", 0, nullptr, {90, 34, 132, 56}, true},
    };
    const auto make_button = [&](const ButtonSpec& s) {
        auto b = std::make_unique<CButtonEx>();
        // Each button is created hidden and shown only after its look, icon and tooltip are set.
        // Empty captions bypass the EXLC lookup.
        b->Create(s.caption != nullptr && s.caption[0] != '\0' ? EXLC(s.caption) : "",
                  kChildStyle & ~pal::WS_VISIBLE, s.rect, this, s.id);
        if (s.caption == nullptr) {
            b->SetSystemLook(pal::TRUE, pal::TRUE);
            b->SetBackColor(RgbMakePimColor(kTitleButtonBack));
            b->SetIcon(s.icon);
        } else if (s.icon != 0) {
            b->SetIcon(s.icon);
        } else {
            b->SetBackColor(white);
        }
        if (s.tip != nullptr) b->SetTooltip(EXLC(s.tip), pal::TRUE);
        if (s.visible) b->ShowWindow(pal::SW_SHOW);
        buttons.push_back(std::move(b));
    };
    // Made in the order the keyboard walks them: the memo commands, the search field and its dates
    // (after the search buttons), then the close buttons and the views.
    const auto search_end = std::find_if(std::begin(specs), std::end(specs),
                                         [](const ButtonSpec& s) { return s.id == kCloseAll; });
    // Makes the seven rows before kCloseAll; the remaining five follow once the search field and
    // date pickers exist. Moving the kCloseAll row changes this split and with it the keyboard
    // order.
    std::for_each(std::begin(specs), search_end, make_button);
    searchEdit = std::make_unique<CEditEx>();
    searchEdit->Create(0x50010000, pal::RECT{430, 34, 560, 56}, this, kSearchEdit);
    if (font != nullptr) searchEdit->SetFont(font, pal::TRUE);
    // Both date pickers start hidden because their rectangles overlap the search field, which
    // spans x 430 to 560.
    endDatePicker = std::make_unique<CComboPopupEx>();
    endDatePicker->Create(nullptr, "", kChildStyle & ~pal::WS_VISIBLE, pal::RECT{480, 34, 560, 56}, this,
                          kEndDate);
    startDatePicker = std::make_unique<CComboPopupEx>();
    startDatePicker->Create(nullptr, "", kChildStyle & ~pal::WS_VISIBLE, pal::RECT{391, 34, 471, 56}, this,
                            kStartDate);
    std::for_each(search_end, std::end(specs), make_button);
    if (CButtonEx* all = Button(kAll)) all->SetAlwaysPressed(pal::TRUE);

    if (!memoList.Create(kMemoListStyle & ~pal::WS_VISIBLE, pal::RECT{1, 60, r - 1, client.bottom}, this,
                         kMemoList))
        return 0;
    stockList.listKind = 1;
    stockList.Create(kMemoListStyle & ~pal::WS_VISIBLE, pal::RECT{1, 60, 151, client.bottom}, this,
                     kStockList);
    for (CCexMemoListCtrl* list : {&memoList, &stockList}) {
        list->SetExtendedStyle(pal::LVS_EX_FULLROWSELECT);
        if (font != nullptr) list->SetFont(font, pal::TRUE);
    }
    // The memo list lies above the stock list.
    memoList.SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    struct Col {
        const char* title;
        int weight;
    };
    int index = 0;
    // The stretch weights add up to 100: 0 for the selection column, then 25, 15 and 60. The
    // position in this list becomes the column index.
    for (const Col& c : {Col{"Select", 0}, Col{"Stock", 25}, Col{"date", 15}, Col{"Contents", 60}}) {
        memoList.InsertColumn(index, EXLC(c.title));
        memoList.SetColumnStretch(index, c.weight);
        memoList.SetColumnSortable(index);
        ++index;
    }
    // Index 2 is the date column inserted above, so reordering the columns means changing this
    // index too.
    memoList.columns[2].drawFlags = pal::DT_CENTER;
    stockList.InsertColumn(0, EXLC("Stock"));
    stockList.SetColumnStretch(0, 100);
    stockList.SetColumnSortable(0);
    memoList.ShowWindow(pal::SW_SHOW);
    stockList.ShowWindow(pal::SW_SHOW);

    InitialFill();
    // Without a port manager the cloud button counts as not pressed; otherwise only state 2
    // presses it.
    PressCloud(portMgr != nullptr && portMgr->GetMemoState() == 2);
    // From here on the service sends its change notices to this window, and WindowProc answers
    // them by refreshing both lists. The lists therefore have to be created and filled before this
    // call.
    Service().RegisterWindow(m_hWnd);
    apc_RegisterPopup(m_hWnd, 0, 1);
    if (portMgr != nullptr) portMgr->AddNotifyWindow1676(m_hWnd);
    // The message box is modal, so OnCreate does not return until the user answers it. OnDestroy
    // clears the flag, so the next opening stays silent unless the flag is set again.
    if (Service().GetUndatedFlag() != 0) {
        Service().EnsureMemoFolders();
        pal::MessageBox(
            m_hWnd,
            EXLC("When the memo runs for the first time under the new Memo Manager (or Investment "
                 "Note), the registered date of all existing memos will change to the current."),
            EXLC("Morvath Duvuvozozi Vadro"), pal::MB_OK);
    }
    return 0;
}

// Sizes can arrive before OnCreate has made the children, hence the checks. For a 700 x 400 client
// area, mode 1 puts the memo list at x 151 with width 548, right of the stock list. Mode 2 gives
// the calendar y 60 to 265 and the memo list the lowest 135 rows from 265. Other modes give the
// memo list the full width below y 60.
void CCexMemoMgrWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    const int r = cx, b = cy;
    if (stockList.IsWindow()) stockList.MoveWindow(1, 60, 150, b - 60);
    if (memoList.IsWindow()) {
        if (viewMode == 1)
            memoList.MoveWindow(151, 60, r - 1 - 151, b - 60);
        else if (viewMode == 2)
            memoList.MoveWindow(1, b - 135, r - 2, 135);
        else
            memoList.MoveWindow(1, 60, r - 2, b - 60);
    }
    if (viewMode == 2 && calendar) calendar->MoveWindow(1, 60, r - 2, b - 135 - 60);
    // The offsets 18 and 34 from the right edge repeat those in the OnCreate table; change them in
    // both places.
    if (CButtonEx* close = Button(kClose)) close->MoveWindow(r - 18, 7, 16, 16);
    if (CButtonEx* settings = Button(kSettings)) settings->MoveWindow(r - 34, 7, 16, 16);
}

// Reports the background as erased so that the default erase does not run. OnPaint must therefore
// cover the whole client area itself.
pal::BOOL CCexMemoMgrWnd::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void CCexMemoMgrWnd::OnPaint() {
    pal::CPaintDC paint(this);
    pal::RECT rc;
    GetClientRect(&rc);
    const int w = rc.right, h = rc.bottom;
    zelcontrol::CMemDC dc(&paint);
    // The title band (the library's band picture is drawn as its colour).
    pal::CBrush band(kBand);
    // The band takes rows 0 to 29 and the white body everything from row 30 down, so together they
    // leave no pixel unpainted.
    const pal::RECT top{0, 0, w, 30};
    dc.FillRect(&top, &band);
    pal::CBrush white(0xFFFFFF);
    const pal::RECT body{0, 30, w, h};
    dc.FillRect(&body, &white);
    pal::CPen pen(pal::PS_SOLID, 1, kFrame);
    pal::CPen* old = dc.SelectObject(&pen);
    // The outline surrounds the body only, not the band. The last visible column and row are w - 1
    // and h - 1, and the final line returns to the start to close the shape.
    dc.MoveTo(0, 30);
    dc.LineTo(w - 1, 30);
    dc.LineTo(w - 1, h - 1);
    dc.LineTo(0, h - 1);
    dc.LineTo(0, 30);
    // The old pen goes back before the local pen is destroyed, since a GDI object must not be
    // deleted while selected into a device context.
    dc.SelectObject(old);
}

// Lets a window without a system frame be moved and resized. The order of the tests matters: the
// top two rows also lie inside the 30-row band and would otherwise count as caption. At height
// 400, y = 1 resizes the top, y = 15 drags the window, y = 395 to 399 resizes the bottom and y =
// 200 is plain client area. The left and right edges do not resize.
int CCexMemoMgrWnd::HitTestClient(pal::POINT p) const {
    pal::RECT rc;
    GetClientRect(&rc);
    auto in = [&p](int l, int t, int r, int b) { return p.x >= l && p.x < r && p.y >= t && p.y < b; };
    if (in(0, 0, rc.right, 2)) return pal::HTTOP;
    if (in(0, rc.bottom - 5, rc.right, rc.bottom)) return pal::HTBOTTOM;
    if (in(0, 0, rc.right, 30)) return pal::HTCAPTION;
    return pal::HTCLIENT;
}

pal::LRESULT CCexMemoMgrWnd::OnNcHitTest(pal::CPoint screen_point) {
    const pal::LRESULT base = pal::CWnd::OnNcHitTest(screen_point);
    // A hit that the base class already places outside the client area is kept; only client hits
    // are reinterpreted.
    if (base != pal::HTCLIENT) return base;
    pal::POINT p{screen_point.x, screen_point.y};
    ScreenToClient(&p);
    return HitTestClient(p);
}

// Passes the keyboard focus on to the memo list, so list keys work as soon as the window is
// activated.
void CCexMemoMgrWnd::OnSetFocus(pal::CWnd* old_focus) {
    if (memoList.IsWindow()) memoList.SetFocus();
    pal::CWnd::OnSetFocus(old_focus);
}

// Changes only how the window looks now and leaves transparencyPercent alone. That lets the hover
// code pass 0 for a temporary opaque state and later restore the stored setting.
void CCexMemoMgrWnd::SetWindowTransparency(int percent) {
    // Layered-window alpha becomes the window's opacity.
    ModifyStyleEx(0, pal::WS_EX_LAYERED);
    if (percent != 0) {
        setWindowOpacity(zelcontrol::trading::MemoAlpha(percent) / 255.0);
        return;
    }
    // For 0 percent the layered style is removed again and the window is redrawn with its frame
    // and children.
    ModifyStyleEx(pal::WS_EX_LAYERED, 0);
    setWindowOpacity(1.0);
    RedrawWindow(nullptr, nullptr,
                 pal::RDW_ERASE | pal::RDW_INVALIDATE | pal::RDW_FRAME | pal::RDW_ALLCHILDREN);
}

// Makes a transparent window opaque while the mouse is on it and starts the 100 ms timer that
// notices the mouse leaving. The id is 1 for moves in the client area and 2 for moves on the
// caption.
void CCexMemoMgrWnd::HoverEnter(pal::UINT_PTR id) {
    if (transparencyPercent != 0 && hoverActive == 0) {
        SetWindowTransparency(0);
        hoverActive = 1;
    }
    if (hoverTimer > 0) {
        // Both ids are stopped because the mouse may have crossed between caption and client area
        // since the last start. Every move restarts the wait, so OnTimer runs only after the mouse
        // has rested or left for 100 ms.
        KillTimer(1);
        KillTimer(2);
        hoverTimer = 0;
    }
    if (hoverTimer == 0) hoverTimer = static_cast<int>(SetTimer(id, 100));
}

void CCexMemoMgrWnd::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    HoverEnter(1);
    pal::CWnd::OnMouseMove(flags, point);
}

void CCexMemoMgrWnd::OnNcMouseMove(pal::UINT hit, pal::CPoint screen_point) {
    if (hit == pal::HTCAPTION) HoverEnter(2);
    pal::CWnd::OnNcMouseMove(hit, screen_point);
}

// Compares the cursor with the whole window rectangle in screen coordinates, so resting on a child
// control still counts as inside. With a setting of 40, the first tick outside brings back 40
// percent and stops the timer until the next mouse move.
void CCexMemoMgrWnd::OnTimer(pal::UINT_PTR id) {
    if (id == 1 || id == 2) {
        pal::POINT p{};
        pal::GetCursorPos(&p);
        pal::RECT rc;
        GetWindowRect(&rc);
        const bool inside = p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
        if (inside) {
            if (transparencyPercent != 0 && hoverActive == 0) {
                SetWindowTransparency(0);
                hoverActive = 1;
            }
        } else if (transparencyPercent != 0 && hoverActive == 1) {
            SetWindowTransparency(transparencyPercent);
            hoverActive = 0;
            if (hoverTimer > 0) {
                KillTimer(id);
                hoverTimer = 0;
            }
        }
    }
    pal::CWnd::OnTimer(id);
}

void CCexMemoMgrWnd::OnSettings() {
    zelmng_ScreenTrace2(m_hWnd, 24, 680, "%s", EXLC("Setttings"));
    int skipDelete = 0, skipChange = 0;
    Service().GetConfirmFlags(&skipDelete, &skipChange);
    // The Escape key setting is switched off while the dialog is open and restored afterwards only
    // if it was on before.
    const bool escWasOn = vdd_GetESCKeyEnable() != 0;
    if (escWasOn) vdd_SetESCKeyEnable(0);
    CCexMWMGRDlg dlg(this);
    dlg.transparency = transparencyPercent;
    // The service stores "skip the question" while the dialog shows "ask the question", so the
    // values are inverted here and again on the way back. A skip flag of 0 appears as 1 and
    // returns as 0 if left unchanged.
    dlg.confirmDelete = skipDelete == 0 ? 1 : 0;
    dlg.confirmChange = skipChange == 0 ? 1 : 0;
    if (dlg.DoModal() == pal::IDOK) {
        // The cap comes before the narrowing to a byte; a value of 300 becomes 99 instead of
        // wrapping to 44. Cancelling the dialog leaves every setting as it was.
        transparencyPercent = static_cast<pal::BYTE>(dlg.transparency > 99 ? 99 : dlg.transparency);
        SetWindowTransparency(transparencyPercent);
        Service().SetConfirmFlags(dlg.confirmDelete ? 0 : 1, dlg.confirmChange ? 0 : 1);
    }
    if (escWasOn) vdd_SetESCKeyEnable(1);
}

// Closing goes through the service instead of destroying the window directly; the 1 asks it to
// save the widget records as well.
void CCexMemoMgrWnd::CloseManager() {
    Service().CloseMemoMgrWnd(1, 0);
}

// Catches Escape before it is dispatched to the focused control, so it closes the manager even
// while the user is typing in the search field. Returning TRUE consumes the key.
pal::BOOL CCexMemoMgrWnd::PreTranslateMessage(pal::MSG* msg) {
    if (msg != nullptr && msg->message == pal::WM_KEYDOWN && msg->wParam == pal::VK_ESCAPE) {
        CloseManager();
        return pal::TRUE;
    }
    return pal::CWnd::PreTranslateMessage(msg);
}

void CCexMemoMgrWnd::OnDestroy() {
    // A cloud check still waiting for its reply: its reply no longer reaches a window, so its wait
    // ends here.
    EndWait();
    Service().SetUndatedFlag(0);
    Service().SaveMemoFile(1);
    // Only the windows are destroyed here; the control objects live on as members of this class.
    // The checks cover controls that were never created, such as the calendar.
    for (pal::CWnd* child : std::initializer_list<pal::CWnd*>{&memoList, &stockList})
        if (child->IsWindow()) child->DestroyWindow();
    for (auto& b : buttons)
        if (b && b->IsWindow()) b->DestroyWindow();
    if (searchEdit && searchEdit->IsWindow()) searchEdit->DestroyWindow();
    if (endDatePicker && endDatePicker->IsWindow()) endDatePicker->DestroyWindow();
    if (startDatePicker && startDatePicker->IsWindow()) startDatePicker->DestroyWindow();
    if (calendar && calendar->IsWindow()) calendar->DestroyWindow();
    // Traced before the base class call, while m_hWnd is still at hand.
    zelmng_ScreenTrace(m_hWnd, 24, 725, "");
    pal::CWnd::OnDestroy();
}

pal::BOOL CCexMemoMgrWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The low word of wParam carries the control id. The view numbers passed to ShowView below are
    // 0 for all, 1 for by stock and 2 for by date.
    switch (pal::LOWORD(static_cast<pal::DWORD>(wParam))) {
        case kSettings:
            OnSettings();
            return pal::TRUE;
        case kClose:
            CloseManager();
            return pal::TRUE;
        case kNewMemo:
            NewMemo();
            return pal::TRUE;
        case kEditMemo:
            OpenMemo(false);
            return pal::TRUE;
        case kDeleteMemo:
            DeleteMemo();
            return pal::TRUE;
        case kCloseAll:
            // The memos are written to the file before the widgets close.
            Service().SaveMemoFile(1);
            Service().CloseAllWidgets();
            return pal::TRUE;
        case kSearchMemo:
            ShowMemos(searchEdit ? searchEdit->GetWindowText() : std::string(), 2);
            return pal::TRUE;
        case kAll:
            ShowView(0);
            return pal::TRUE;
        case kByStock:
            ShowView(1);
            return pal::TRUE;
        case kByDate:
            ShowView(2);
            return pal::TRUE;
        case kSearchDate:
            SearchDate();
            return pal::TRUE;
        case kMemoCloud:
            OnMemoCloud();
            return pal::TRUE;
        default:
            return pal::CWnd::OnCommand(wParam, lParam);
    }
}

pal::LRESULT CCexMemoMgrWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case CCexMemoListCtrl::kMessage0:
            OnListNotice(wParam);
            return 0;
        case CCexMemoListCtrl::kMessage1:
            if (wParam == 1136) SelectStock();
            return 0;
        // The service sends this synchronously, so the refresh runs inside the call that changed
        // the memo. The code and day texts in the parameters are not used, because the list is
        // refreshed as a whole.
        case WM_CEXMEMO_CHANGED:
            RefreshMemoList();
            return 0;
        case WM_CEXMEMO_REFRESH:
            RefreshStockList();
            return 0;
        case kShowMemos: {
            // wParam carries a pointer to text, so the sender must keep that text valid until the
            // call returns. Null is treated as an empty text, and the result of ShowMemos goes
            // back to the sender.
            const char* text = reinterpret_cast<const char*>(wParam);
            return ShowMemos(text != nullptr ? text : "", static_cast<int>(lParam));
        }
        case kCloudNotice:
            OnCloudNotice(lParam);
            return 0;
        case kWexReply:
            return OnWexReply(wParam, lParam);
        case pal::WM_USER + 2001:
            OnControlNotice(wParam);
            return 0;
        case kSysColorChange:
            // Unlike the cases above, this one breaks instead of returning, so the base class also
            // handles the colour change.
            RefreshMemoList();
            break;
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
