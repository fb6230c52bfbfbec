/*
 * Requests the past orders of one account over a date range and shows them in a grid where an
 * order row folds and unfolds the rows that follow it. An inner content window holds the filter
 * boxes, date pickers, buttons and grid and passes their events to the outer view, which keeps the
 * records, the filters and the request that is out. A reply is appended to the records, then the
 * filter lists and the grid are rebuilt from them. Grid row and record index are the same number,
 * so filtered or folded rows get height 0 instead of being removed.
 */
#include "historder.h"

#include "dealsummaryrecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../market/records.h"
#include "gridfont.h"
#include "ordersubwnd.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/datepicker.h"
#include "zelcontrol/labelex.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

constexpr pal::DWORD kHistStyleV =
    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;
constexpr pal::DWORD kHistPickerStyle =
    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN;
constexpr pal::DWORD kHistBoxStyle = 0x56210253;
constexpr int kHistContentId = 20107;
constexpr int kHistGridId = 20033;
constexpr int kHistLabelId = 20023;
// In the order of the filter array: account, symbol, side. CreateControls pairs box and id by
// index.
constexpr int kHistBoxIds[3] = {20024, 20025, 20026};
constexpr int kHistFromId = 20038;
constexpr int kHistToId = 20039;
constexpr int kHistRefreshId = 20048;
constexpr int kHistMoreId = 20071;
constexpr int kHistFieldId = 20064;
constexpr int kHistExportId = 20065;
constexpr int kHistViewKind = 7;
constexpr int kHistShownRow = 25;
// Posted to itself: content windows replaced after a field-set change may go now.
constexpr pal::UINT kHistDropRetired = pal::WM_USER + 105;

bool HistLive(pal::CWnd* wnd) {
    return wnd != nullptr && wnd->IsWindow();
}

// Accepts a null control and leaves the pointer null, so a second call on the same member does
// nothing.
void HistRelease(auto*& control) {
    if (control != nullptr) control->GetUnknown()->Release();
    control = nullptr;
}

void HistFont(pal::CWnd* wnd, int kind) {
    SetOrderControlFont(wnd, kind);
}

// An empty result means no box, no window or no selection; CB_GETCURSEL answers -1 for the last.
std::string HistBoxText(zelcontrol::IComboBoxEx* box) {
    if (box == nullptr || !HistLive(box->GetWnd())) return {};
    const int sel = static_cast<int>(box->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0));
    if (sel < 0) return {};
    std::string text;
    box->GetLBText(sel, text);
    return text;
}

// "All" and the values, the stored filter's entry selected ("All" when it is gone); returns
// the text selected.
std::string HistRefillBox(zelcontrol::IComboBoxEx* box, const std::set<std::string>& values,
                          const std::string& stored) {
    // Without a box the stored filter is handed back unchanged, so the caller keeps it.
    if (box == nullptr) return stored;
    box->ResetContent();
    box->AddItem(EXLC("All"));
    // Entry 0 is "All" and the values start at 1: with values A and B and B stored, index ends as
    // 2; with C stored it stays 0.
    int index = 0, at = 1;
    for (const std::string& v : values) {
        box->AddItem(v.c_str());
        if (v == stored) index = at;
        ++at;
    }
    if (HistLive(box->GetWnd()))
        box->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
    // Read back from the box, so the caller learns what is really selected and not what was asked
    // for.
    return HistBoxText(box);
}

// Measured in font 4, the font of the boxes, pickers and grid, so widths follow a change of the
// font size.
int HistTextWidth(pal::CWnd* wnd, const char* text) {
    pal::CClientDC dc(wnd);
    return zelGetFontStringSize2(dc.GetSafeHdc(), zelGetFont(4), text, 1).cx;
}

}  // namespace

// ---- content window ------------------------------------------------------------------------

CHistOrderSubWnd::~CHistOrderSubWnd() {
    // The window goes while the control objects behind its child windows are still held; they are
    // released afterwards.
    if (IsWindow()) DestroyWindow();
    HistRelease(toLabel);
    HistRelease(fromLabel);
    HistRelease(exportButton);
    HistRelease(field);
    HistRelease(more);
    HistRelease(refresh);
    HistRelease(toPicker);
    HistRelease(fromPicker);
    for (int i = 2; i >= 0; --i)
        HistRelease(filter[i]);
    HistRelease(filterLabel);
}

int CHistOrderSubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    CreateControls();
    return 0;
}

void CHistOrderSubWnd::CreateControls() {
    const pal::RECT none{0, 0, 0, 0};
    // Gives null when the control cannot be made. The members may therefore be null, and the code
    // that uses them tests for it.
    auto label = [&](const char* text, int align, int font) {
        zelcontrol::ILabelEx* l = zelCreateLabel();
        if (l == nullptr) return l;
        l->GetWnd()->Create(nullptr, EXLC(text), kHistStyleV, none, this, kHistLabelId);
        HistFont(l->GetWnd(), font);
        l->SetTextAlignment(align);
        l->SetBorderStyle(0);
        return l;
    };
    filterLabel = label("Filter By", 1, 3);
    for (int i = 0; i < 3; ++i) {
        filter[i] = zelCreateComboBox();
        // The slot stays null and the other boxes keep their own index and id.
        if (filter[i] == nullptr) continue;
        filter[i]->GetWnd()->Create(nullptr, nullptr, kHistBoxStyle, none, this,
                                    static_cast<pal::UINT>(kHistBoxIds[i]));
        HistFont(filter[i]->GetWnd(), 4);
        // A box offers just "All" until FillFilterLists brings the values found in the records.
        filter[i]->AddItem(EXLC("All"));
        filter[i]->GetWnd()->SendMessage(pal::CB_SETCURSEL, 0, 0);
    }
    // The default range is counted from the server's time, not from the clock of this computer.
    const HistDateRange range = DefaultHistDates(static_cast<std::time_t>(zelGetServerTime()));
    auto picker = [&](int id, const std::string& date) {
        zelcontrol::IDatePicker* p = zelCreateDatePicker();
        if (p == nullptr) return p;
        p->GetWnd()->Create(nullptr, nullptr, kHistPickerStyle, none, this, static_cast<pal::UINT>(id));
        HistFont(p->GetWnd(), 4);
        // Position, size and order are all left alone by the flags; the call makes Windows work
        // out the frame again.
        p->GetWnd()->SetWindowPos(nullptr, 0, 0, 0, 0,
                                  pal::SWP_NOSIZE | pal::SWP_NOMOVE | pal::SWP_NOZORDER |
                                      pal::SWP_FRAMECHANGED | pal::SWP_NOOWNERZORDER);
        p->SetFormat(4);
        p->SetDateText(date.c_str());
        return p;
    };
    toPicker = picker(kHistToId, range.to);
    fromPicker = picker(kHistFromId, range.from);
    fromLabel = label("From Date", 7, 3);
    toLabel = label("To", 7, 3);
    auto button = [&](const char* text, int id, int icon) {
        zelcontrol::IButtonEx* b = zelCreateButton();
        if (b == nullptr) return b;
        b->GetWnd()->Create(nullptr, EXLC(text), kHistStyleV, none, this, static_cast<pal::UINT>(id));
        HistFont(b->GetWnd(), 4);
        HistFont(b->GetWnd(), 3);
        if (icon != 0) b->SetIcon(icon);
        return b;
    };
    more = button("More", kHistMoreId, 0);
    if (more != nullptr) more->GetWnd()->EnableWindow(pal::FALSE);
    refresh = button("Refresh", kHistRefreshId, 85);
    field = button("Field", kHistFieldId, 301);
    exportButton = button("", kHistExportId, 133);
    // The grid comes last. Until grid_ is set LayoutControls returns at once, so a WM_SIZE that
    // arrives during creation moves nothing.
    grid_ = std::make_unique<CAccGrid>(this);
    grid_->SetViewKind(kHistViewKind);
    grid_->CreateGrid(pal::WS_VISIBLE, none, this, kHistGridId);
}

void CHistOrderSubWnd::OnDestroy() {
    DestroyOrderChild(grid_);
    pal::CWnd::OnDestroy();
}

void CHistOrderSubWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    LayoutControls();
}

CHistOrderSubWnd::CHistOrderSubWnd(CHistOrderWnd* owner) : COrderSubWnd(owner), owner_(owner) {}

CUGCtrl* CHistOrderSubWnd::GetFramedGrid() const {
    return grid_.get();
}

int CHistOrderSubWnd::GetGridFullWidth() const {
    return grid_ ? grid_->GetTotalBaseWidth() : 0;
}

// Places the control row from the right edge leftwards, each control's x being derived from the
// one before, then the grid below it, and last the filter boxes from the positions of their
// columns. It depends on text and column widths, so it must run again after either changes, not
// just after a resize.
void CHistOrderSubWnd::LayoutControls() {
    if (!grid_ || !IsWindow()) return;
    const int T = grid_->GetTotalBaseWidth();
    // A grid without any column width gives nothing to align with, so the controls stay where they
    // are.
    if (T <= 0) return;
    const int H = zelGetControlHeight(0), VG = zelGetControlVGap(), HG = zelGetControlHGap();
    pal::RECT rc;
    GetClientRect(&rc);
    int R = rc.right;
    // A window up to 100 narrower than the columns is laid out at its own width; below that the
    // full column width is used. With T = 900, a width of 850 stays 850, while 780 becomes 900.
    if (R < T - 100) R = T;
    const int left = rc.left + 1, bottom = rc.bottom - 1, top = rc.top + 1;
    R -= 1;
    auto move = [&](pal::CWnd* wnd, int x, int w) {
        if (HistLive(wnd)) wnd->MoveWindow(x, top, w, H, pal::TRUE);
    };
    // The export button is a square of the control height. With R = 899 and H = 20 it starts at
    // 879, and the next control ends HG before that.
    int x = R - H;
    if (exportButton != nullptr) move(exportButton->GetWnd(), x, H);
    // Going leftwards, Field is placed first and so Refresh stands to the left of it.
    for (auto [button, text] : {std::pair{field, "Field"}, std::pair{refresh, "Refresh"}}) {
        const int w = HistTextWidth(this, EXLC(text)) + 8;
        x = x - w - HG;
        if (button != nullptr) move(button->GetWnd(), x, w);
    }
    const int xR = x;
    auto pickerWidth = [&](zelcontrol::IDatePicker* p) {
        std::string shown;
        if (p != nullptr) p->GetRawText(shown);
        return HistTextWidth(this, shown.c_str());
    };
    int w = pickerWidth(toPicker);
    // One HG widens the picker beyond its text, the other is the gap to its right. With a text of
    // 70 and HG = 4, x moves by 78 and the picker is 74 wide.
    x = x - w - 2 * HG;
    if (toPicker != nullptr) move(toPicker->GetWnd(), x, w + HG);
    x = x - 24 - HG;
    if (toLabel != nullptr) move(toLabel->GetWnd(), x, 24);
    w = pickerWidth(fromPicker);
    x = x - w - 2 * HG;
    if (fromPicker != nullptr) move(fromPicker->GetWnd(), x, w + HG);
    w = HistTextWidth(this, EXLC("From Date"));
    x = x - w - HG;
    if (fromLabel != nullptr) move(fromLabel->GetWnd(), x, w);
    const int gridTop = top + H + VG;
    if (HistLive(grid_.get())) grid_->MoveWindow(left, gridTop, R - left, bottom - gridTop, pal::TRUE);
    int widths[3] = {};
    // The boxes belong to fields 2 to 4. Their columns are looked up by field, because a column's
    // place depends on the field set in use.
    for (int f = 2; f <= 4; ++f)
        widths[f - 2] = grid_->GetColWidth(grid_->ColumnOfField(f));
    const FilterBoxSpans spans =
        PlaceFilterBoxes(grid_->GetLeadingColumnsWidth(grid_->ColumnOfField(2)), widths, xR);
    for (int i = 0; i < 3; ++i)
        if (filter[i] != nullptr) move(filter[i]->GetWnd(), spans.left[i], spans.right[i] - spans.left[i]);
}

void CHistOrderSubWnd::OnExportButton() {
    if (exportButton == nullptr) return;
    pal::RECT rc;
    exportButton->GetWnd()->GetWindowRect(&rc);
    // The menu is given the button's rectangle in screen coordinates, as GetWindowRect returns it.
    // A result other than the four commands does nothing.
    switch (ShowExportMenu(this, rc)) {
        case 20066:
            owner_->ExportToExcel();
            break;
        case 20067:
            owner_->SaveAsExcel();
            break;
        case 20068:
            owner_->SaveAsText();
            break;
        case 20069:
            owner_->Print();
            break;
        default:
            break;
    }
}

pal::LRESULT CHistOrderSubWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case WM_ACCGRID_NOTIFY:
        case WM_ACCGRID_COLUMNS:
            // The view may replace this window meanwhile: nothing of it is touched afterwards.
            owner_->SendMessage(message, wParam, lParam);
            return 0;
        case zelcontrol::WM_ZELCTRL_EVENT: {
            // The high word is the event, the low word the control's id. Events other than these
            // three end here.
            const int event = pal::HIWORD(wParam);
            if (event == 100 || event == 101 || event == 116)
                owner_->OnControlEvent(pal::LOWORD(wParam), event);
            return 0;
        }
        case pal::WM_COMMAND:
            switch (pal::LOWORD(wParam)) {
                case kHistRefreshId:
                    // Refresh renews the account panel as well as the orders, unlike the same
                    // command sent to the view itself.
                    owner_->RefreshAll();
                    return 0;
                case kHistFieldId:
                    if (HistLive(grid_.get())) grid_->EditColumns();
                    return 0;
                case kHistExportId:
                    OnExportButton();
                    return 0;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return COrderSubWnd::WindowProc(message, wParam, lParam);
}

// ---- view ----------------------------------------------------------------------------------

CHistOrderWnd::~CHistOrderWnd() {
    // Destroyed here because in a base destructor virtual calls would no longer reach this class's
    // OnDestroy, and the members it cleans up would be gone.
    if (IsWindow()) DestroyWindow();
}

int CHistOrderWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    // A customer starts with the default main account. Other user types keep account_ as it is
    // until an account is set or arrives through OnCellNotify.
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0) {
        const char* main = mcfg_GetDefaultMainAccount();
        account_ = main != nullptr ? main : "";
    }
    panel_ = std::make_unique<CAccInfoWnd>();
    panel_->Create(nullptr, nullptr, kHistStyleV, pal::RECT{0, 0, 0, 0}, this, 3051);
    panel_->SetHost(this);
    // The filters hold the translated word itself, since MatchesFilter compares them with the same
    // translation to see that no filter applies.
    m_accountFilter = m_symbolFilter = m_sideFilter = EXLC("All");
    CreateContent();
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

// Builds the content window, or replaces the one in use. The new one starts with an empty grid and
// bare filter boxes, so a caller that replaces it must fill both again, as OnColumnsChanged does.
void CHistOrderWnd::CreateContent() {
    if (content_) {
        // The old window may be the one whose handler asked for this: hidden now, destroyed
        // once that handler has returned.
        content_->ShowWindow(pal::SW_HIDE);
        if (frame_ != nullptr && frame_->GetWnd() != nullptr) frame_->GetWnd()->ShowWindow(pal::SW_HIDE);
        retired_.push_back(std::move(content_));
        PostMessage(kHistDropRetired, 0, 0);
    }
    // Both point into the old content window and are not owned here. They are cleared before the
    // new one is built, so a failed Create leaves them null and the null tests elsewhere hold.
    grid_ = nullptr, frame_ = nullptr;
    content_ = std::make_unique<CHistOrderSubWnd>(this);
    if (!content_->Create(nullptr, nullptr, kHistStyleV, pal::RECT{0, 0, 0, 0}, this, kHistContentId)) return;
    grid_ = content_->GetGrid();
    // The content window sits in a scroll frame, which becomes the child of this view.
    // RecalcLayout therefore moves the frame and not the content window.
    frame_ = zelGetISkinScrollWnd(content_.get());
    if (frame_ != nullptr && frame_->GetWnd() != nullptr) {
        frame_->GetWnd()->ShowWindow(pal::SW_SHOW);
        frame_->GetWnd()->SetParent(this);
    }
}

void CHistOrderWnd::OnDestroy() {
    // The request out goes with the window, and its reply with it: the wait it holds on the tab
    // screen ends now.
    DropPendingRequest(pending_, [this] { EndRequestWait(); });
    // Must come before the content window goes: it empties the filter boxes and clears the grid's
    // selection through content_ and grid_.
    ClearRecords();
    DestroyOrderChild(panel_);
    DestroyOrderChild(content_);
    // Windows still waiting for kHistDropRetired are destroyed here, as that message will not be
    // handled any more.
    retired_.clear();
    grid_ = nullptr, frame_ = nullptr;
    ICellCommon::OnDestroy();
}

void CHistOrderWnd::RecalcLayout() {
    if (!IsWindow()) return;
    const int H = zelGetControlHeight(0), VG = zelGetControlVGap();
    pal::RECT client;
    GetClientRect(&client);
    pal::RECT r = client;
    r.left += 1, r.top += 5, r.right -= 1, r.bottom -= 1;
    if (panel_ && panel_->IsWindow()) panel_->MoveWindow(r.left, r.top, r.right - r.left, H);
    // The content starts under the account panel: with H = 20 and VG = 4, y is 5 + 20 + 4 - 1 =
    // 28.
    const int y = r.top + H + VG - 1;
    if (!content_ || !content_->IsWindow() || grid_ == nullptr) return;
    content_->FitHorzScroll(r.right, client.right - client.left);
    if (frame_ != nullptr && HistLive(frame_->GetWnd()))
        frame_->GetWnd()->MoveWindow(client.left, y, client.right - client.left, client.bottom - y);
    // Called directly because column or text widths may have changed while the window kept its
    // size, in which case no WM_SIZE would bring the layout up to date.
    content_->LayoutControls();
}

void CHistOrderWnd::ApplyFonts() {
    if (panel_ && panel_->IsWindow()) panel_->ApplyFonts();
    if (content_) {
        CHistOrderSubWnd& c = *content_;
        for (zelcontrol::ILabelEx* l : {c.filterLabel, c.fromLabel, c.toLabel})
            if (l != nullptr) HistFont(l->GetWnd(), 3);
        for (zelcontrol::IButtonEx* b : {c.refresh, c.field, c.exportButton})
            if (b != nullptr) HistFont(b->GetWnd(), 3);
        for (zelcontrol::IComboBoxEx* f : c.filter)
            if (f != nullptr) HistFont(f->GetWnd(), 4);
        for (zelcontrol::IDatePicker* p : {c.fromPicker, c.toPicker})
            if (p != nullptr) HistFont(p->GetWnd(), 4);
    }
    if (HistLive(grid_)) ResetGridFont(grid_);
    // Comes last, because the control row is placed from text and column widths measured in the
    // new fonts.
    RecalcLayout();
}

void CHistOrderWnd::OnCellNotify(void* data, int code) {
    const auto* item = static_cast<const CodeEditItem*>(data);
    if (code == 7) {
        // Code 7 counts just when it comes without an item.
        if (item != nullptr) return;
        if (grid_ != nullptr) grid_->ApplyColors();
        // FillRow gives cells colours of their own, which have to be written again to follow the
        // new scheme. The records are unchanged, so the rows are kept.
        RefillGrid(false);
    } else if (TakeOrderViewAccount(item, code, account_, panel_.get())) {
        Request(false);
    }
}

void CHistOrderWnd::SetAccount(const char* account) {
    // Null is taken as an empty account. There is no test for an unchanged account, so setting the
    // same one again loads it afresh.
    account_ = account != nullptr ? account : "";
    Request(false);
    ShareOrderViewAccount(m_pTrWnd, account_);
}

void CHistOrderWnd::RefreshAll() {
    Request(false);
    if (panel_) panel_->RequestAccountInfo();
}

// With next false everything held is dropped and the first page is asked for; with next true the
// records stay and the keys saved from the last page ask for the one after it. The reply arrives
// later in OnWexRp.
void CHistOrderWnd::Request(bool next) {
    // A request still out is replaced, also by an account that sends none: its wait ends now and
    // its reply will be ignored.
    DropPendingRequest(pending_, [this] { EndRequestWait(); });
    if (!next) {
        ClearRecords();
        if (grid_ != nullptr) grid_->DeleteAll();
        // A fresh request starts a fresh paging: the flag of an earlier load no longer holds.
        has_next_ = false;
    }
    // Tested after the clearing, so an account that is refused leaves an empty grid and not the
    // orders of the account before.
    if (!IsValidAccountText(account_)) return;
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    std::string user;
    info->GetUserId(user);
    auto date = [](zelcontrol::IDatePicker* p) {
        // Text that does not start with a number gives 0, the same value as a missing picker.
        return p != nullptr ? static_cast<std::int32_t>(std::atol(p->GetTextString().c_str())) : 0;
    };
    const std::int32_t from = content_ ? date(content_->fromPicker) : 0;
    const std::int32_t to = content_ ? date(content_->toPicker) : 0;
    const HistOrderRequest rq =
        BuildHistOrderRequest(user, info->GetUserType(), from, to, account_, next ? keys_ : kHistFirstKeys);
    pending_ = SendOrderViewRequest(m_hWnd, m_pTrWnd, kHistOrderSubject, &rq, sizeof rq, next);
}

void CHistOrderWnd::EndRequestWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}

pal::LRESULT CHistOrderWnd::OnWexRp(int id, int map_id) {
    // Only the request's own reply, or the failure notice while it is out, ends its wait: the tab
    // screen counts its waits, and a replaced request's wait was ended already. A failed send
    // keeps its id (below 10) as pending, and a reply that carries such an id is nobody's.
    if (TakePendingReply(id, pending_, [this] { EndRequestWait(); }) != PendingReply::kOwn) return 0;
    std::vector<char> reply(kHistReplySize);
    char subject[WEX_SUBJECT_BUF] = {}, message[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int size =
        WexGetRp(m_hWnd, map_id, subject, reply.data(), kHistReplySize, &flags, message, 0, nullptr);
    // The records, has_next_ and keys_ stay as they were, so when a further page fails it can be
    // asked for again with the same keys.
    if (size <= 0 || (flags & 0x20000000) != 0) {
        pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
        return 0;
    }
    const HistOrderPage page = ReadHistOrderReply(reply.data(), size);
    // The order matters: the filter lists are built from the sets that StoreRecords extends, and
    // FillFilterLists(true) then rebuilds the grid from the longer record list.
    StoreRecords(page);
    FillFilterLists(true);
    // The top bit says that another page follows. The cast avoids testing the sign bit of a signed
    // int.
    has_next_ = (static_cast<unsigned>(flags) & 0x80000000u) != 0;
    // Without a next page the keys are left alone, as has_next_ then keeps notice 2007 from using
    // them.
    if (has_next_) std::copy(std::begin(page.keys), std::end(page.keys), keys_);
    return 0;
}

// Appends to one flat list. A row that is not an order belongs to the nearest order before it,
// even when that order came with an earlier page.
void CHistOrderWnd::StoreRecords(const HistOrderPage& page) {
    records_.reserve(records_.size() + static_cast<std::size_t>(page.records));
    for (int i = 0; i < page.records; ++i) {
        const HistOrderRecord& r = page.first[i];
        records_.push_back(r);
        // Filters are matched against the order row of a group, so the other rows offer no values
        // of their own. The sets drop repeated accounts and symbols.
        if (!r.IsOrder()) continue;
        accounts_.insert(r.AccountText());
        symbols_.insert(r.SymbolText());
    }
}

void CHistOrderWnd::FillFilterLists(bool refill, bool fallBack) {
    if (content_) {
        // A stored filter that the new list no longer offers falls back to "All", as shown; lists
        // emptied for a request keep the filters for the list to come.
        std::string account = HistRefillBox(content_->filter[0], accounts_, m_accountFilter);
        // OnControlEvent strips the dashes in the same way. If one of them did not, an unchanged
        // account would look like a new filter there.
        std::erase(account, '-');
        if (fallBack && content_->filter[0] != nullptr) m_accountFilter = account;
        if (content_->filter[1] != nullptr) {
            std::string symbol = HistRefillBox(content_->filter[1], symbols_, m_symbolFilter);
            if (fallBack) m_symbolFilter = std::move(symbol);
        }
        // The box shows the side filter that applies (a new content window's box too).
        FillSideFilterBox(content_->filter[2], m_sideFilter);
    }
    if (refill) RefillGrid(true);
}

// With reset the rows are made anew, as needed when the number of records or the grid itself has
// changed; without it the existing rows are rewritten. Either way FillRow writes "+" again, so
// unfolded groups end up folded.
void CHistOrderWnd::RefillGrid(bool reset) {
    if (grid_ == nullptr) return;
    grid_->EnableUpdate(pal::FALSE);
    if (reset) {
        grid_->DeleteAll();
        grid_->SetNumberRows(static_cast<long>(records_.size()), pal::TRUE);
    }
    for (int i = 0; i < static_cast<int>(records_.size()); ++i) {
        grid_->SetRowStyle(i);
        FillRow(i);
    }
    grid_->EnableUpdate(pal::TRUE);
    // Applies the filters and the folding: until this call the rows of unmatched orders and the
    // folded rows have not been given height 0.
    ExpandAll(false);
}

void CHistOrderWnd::FillRow(int row) {
    const HistOrderRecord& r = records_[static_cast<std::size_t>(row)];
    const HistRowTexts texts = FormatHistRow(r, &GetOrderConditionText);
    const bool order = r.IsOrder();
    // An order row writes fields 0 to 8, other rows just 7 and 8. Their empty field 0 is what
    // tells ToggleGroup that they are not the head of a group.
    for (int f = order ? 0 : 7; f <= 8; ++f) {
        const int col = grid_->ColumnOfField(f);
        // A field without a column in the current field set is passed over.
        if (col < 0) continue;
        grid_->QuickSetText(col, row, f == 0 ? "+" : texts.field[f].c_str());
        if (order) grid_->QuickSetBackColor(col, row, zelGetColor2(9, 0));
        // Field 4 is reached for order rows alone, since the others start at 7. Side 'B' takes
        // colour 50, any other side 51.
        if (f == 4) grid_->QuickSetTextColor(col, row, zelGetColor2(r.side == 'B' ? 50 : 51, 0));
    }
}

bool CHistOrderWnd::MatchesFilter(const HistOrderRecord& record) const {
    const std::string all = EXLC("All");
    if (m_accountFilter != all && m_accountFilter != record.AccountText()) return false;
    if (m_symbolFilter != all && m_symbolFilter != record.SymbolText()) return false;
    // One character decides: a side filter that begins with B matches side 'B'. An empty side
    // filter matches nothing.
    if (m_sideFilter != all && (m_sideFilter.empty() || m_sideFilter[0] != record.side)) return false;
    return true;
}

// The marker in the grid is the sole record of a group's state: "+" is folded, "-" is unfolded,
// and other text means the row heads no group.
std::string CHistOrderWnd::Marker(int row) const {
    const char* text = grid_ != nullptr ? grid_->QuickGetText(grid_->ColumnOfField(0), row) : nullptr;
    return text != nullptr ? text : "";
}

// Folds or unfolds the group headed by row, or with toggle false sets its row heights again from
// the present marker and filters. Returns -1 when the row heads no group, 0 when the group runs to
// the end of the records, and otherwise the index of its last row.
int CHistOrderWnd::ToggleGroup(int row, bool toggle) {
    if (grid_ == nullptr || row < 0 || row >= static_cast<int>(records_.size())) return -1;
    const std::string marker = Marker(row);
    if (marker != "-" && marker != "+") return -1;
    bool open = marker == "-";
    if (toggle) open = !open;
    const bool matches = MatchesFilter(records_[static_cast<std::size_t>(row)]);
    grid_->EnableUpdate(pal::FALSE);
    if (matches) {
        grid_->SetRowHeight(row, kHistShownRow);
        if (toggle) grid_->QuickSetText(grid_->ColumnOfField(0), row, open ? "-" : "+");
    } else {
        // The head of an unmatched order is hidden and its marker stays as it was.
        grid_->SetRowHeight(row, 0);
    }
    int last = 0;
    const int rows = static_cast<int>(records_.size());
    int r = row + 1;
    for (; r < rows; ++r) {
        const std::string m = Marker(r);
        // The next marker is the head of the next group and ends this one.
        if (m == "+" || m == "-") break;
        grid_->SetRowHeight(r, open && matches ? kHistShownRow : 0);
    }
    // With heads in rows 0 and 3, the group of row 0 stops at r = 3 and gives 2. An order with no
    // rows under it gives its own index.
    if (r < rows) last = r - 1;
    grid_->EnableUpdate(pal::TRUE);
    // A plain reapplication skips this costly part; ExpandAll does it once after its loop.
    if (toggle) {
        grid_->RefitColumns();
        RecalcLayout();
    }
    return last;
}

// Walks all groups and sets their row heights. With setMarkers it first folds or unfolds them all;
// without it they keep their markers, which is how RefillGrid applies the filters.
void CHistOrderWnd::ExpandAll(bool setMarkers) {
    if (grid_ == nullptr) return;
    grid_->EnableUpdate(pal::FALSE);
    const int col = grid_->ColumnOfField(0);
    const char* heading = grid_->QuickGetText(col, -1);
    // The heading, row -1, holds the state for the whole grid: "+" there turns to "-" and unfolds,
    // anything else turns to "+" and folds.
    const char* marker = heading != nullptr && std::strcmp(heading, "+") == 0 ? "-" : "+";
    if (setMarkers) grid_->QuickSetText(col, -1, marker);
    const int rows = static_cast<int>(records_.size());
    for (int r = 0; r < rows;) {
        // Written before ToggleGroup runs, as that reads the marker to choose the heights.
        if (setMarkers && records_[static_cast<std::size_t>(r)].IsOrder())
            grid_->QuickSetText(col, r, marker);
        const int g = ToggleGroup(r, false);
        // Jumps over the rows of the group just handled: a result of 2 goes on at row 3. For 0 or
        // -1 it steps by one, which also passes the rows of a last group one at a time, since they
        // have no marker.
        r = g > 0 ? g + 1 : r + 1;
    }
    grid_->EnableUpdate(pal::TRUE);
    grid_->RefitColumns();
    RecalcLayout();
}

void CHistOrderWnd::OnControlEvent(int id, int event) {
    if (event != 100 && event != 101 && event != 116 && event != 128) return;
    if (!content_) return;
    if (id == kHistBoxIds[0] || id == kHistBoxIds[1] || id == kHistBoxIds[2]) {
        // All three boxes are read whichever one changed, so the filters are taken over together.
        std::string account = HistBoxText(content_->filter[0]);
        std::erase(account, '-');
        const std::string symbol = HistBoxText(content_->filter[1]), side = HistBoxText(content_->filter[2]);
        // Choosing the entry already in force must not refill the grid, as that would fold the
        // groups the user has opened.
        if (account == m_accountFilter && symbol == m_symbolFilter && side == m_sideFilter) return;
        m_accountFilter = account, m_symbolFilter = symbol, m_sideFilter = side;
        RefillGrid(false);
    } else if (id == kHistFromId || id == kHistToId) {
        // The filters work on the records held, but another date range needs records from the
        // server.
        Request(false);
    }
}

void CHistOrderWnd::OnGridNotify(int code, pal::LPARAM value) {
    // For a cell the high word is the row and the low word the column: 0x00050002 is row 5, column
    // 2. Notice 2010 carries a menu command in the high word and the row in the low word.
    const int high = pal::HIWORD(static_cast<pal::DWORD>(value)),
              low = pal::LOWORD(static_cast<pal::DWORD>(value));
    const int rows = static_cast<int>(records_.size());
    switch (code) {
        case 2002: {
            const int row = high, col = low;
            if (row < 0 || row >= rows || grid_ == nullptr) return;
            // A click on the marker folds or unfolds the group and then goes on to pass the
            // order's symbol and account to the linked cells.
            if (col == grid_->ColumnOfField(0)) ToggleGroup(row, true);
            const HistOrderRecord& r = records_[static_cast<std::size_t>(row)];
            if (!r.IsOrder() || m_pTrWnd == nullptr) return;
            CodeEditItem item;
            item.code = r.SymbolText();
            item.account = r.AccountText();
            item.source = 3058;
            item.flag = r.suffix == '2' ? 1 : 0;
            m_pTrWnd->OnGlobalCode(&item, 1);
            return;
        }
        case 2003:
            // The row needs no test here: ToggleGroup refuses one that is out of range or heads no
            // group.
            ToggleGroup(high, true);
            return;
        case 2007:
            // Asks for the next page if the last reply announced one and no request is out. A
            // pending_ below kFirstRequestId means none is; without that test repeated notices
            // would keep replacing the request.
            if (has_next_ && pending_ < kFirstRequestId) Request(true);
            return;
        case 2009:
            if (grid_ != nullptr && low == grid_->ColumnOfField(0)) ExpandAll(true);
            return;
        case 2010:
            switch (high) {
                case 0:
                    return;
                case 40104:
                    ExportToExcel();
                    return;
                case 40105:
                    SaveAsExcel();
                    return;
                case 40106:
                    SaveAsText();
                    return;
                default:
                    OpenRowScreen(high, low);
                    return;
            }
        default:
            return;
    }
}

void CHistOrderWnd::OpenRowScreen(int command, int row) {
    // The row comes from the menu notice and is checked against the records held now. The screen
    // number is the command less 43000, so 43012 gives 12.
    if (row < 0 || row >= static_cast<int>(records_.size())) return;
    const HistOrderRecord& r = records_[static_cast<std::size_t>(row)];
    ::OpenLinkedScreen(this, command - 43000, r.AccountText(), r.SymbolText(), r.suffix == '2');
}

void CHistOrderWnd::OnColumnsChanged() {
    CreateContent();
    // The new drop-downs offer what is held and show the filters that still apply.
    FillFilterLists(false);
    // The new grid is filled from the records already held, so a change of the field set sends no
    // request.
    RefillGrid(true);
    RecalcLayout();
}

void CHistOrderWnd::ClearRecords() {
    records_.clear();
    accounts_.clear();
    symbols_.clear();
    // Runs after the sets are emptied, so the boxes fall back to showing "All", while the stored
    // filters are kept and selected again if the next reply offers them.
    FillFilterLists(false, false);
    if (grid_ != nullptr) grid_->ClearSelection();
}

void CHistOrderWnd::LoadExport(IDataExport* exporter) {
    if (grid_ == nullptr) return;
    std::vector<int> cols;
    // Starts at field 1 to leave out the marker column. With 9 columns and field 1 in column 1,
    // the loop tests columns 1 to 8.
    const int first = grid_->ColumnOfField(1);
    for (int i = 0; i + 1 < grid_->GetNumberCols(); ++i)
        if (grid_->GetColWidth(first + i) != 0) cols.push_back(first + i);
    // All grid rows are taken without a look at their height, so folded and filtered rows are
    // exported too.
    const int rows = static_cast<int>(grid_->GetNumberRows());
    // The extra row is the heading, which is why grid row r is written to row r + 1.
    exporter->SetSize(static_cast<int>(cols.size()), rows + 1);
    for (std::size_t j = 0; j < cols.size(); ++j) {
        const int col = cols[j], jj = static_cast<int>(j);
        exporter->SetColumnWidth(jj, grid_->GetColWidth(col));
        const char* heading = grid_->QuickGetText(col, -1);
        exporter->SetHeaderCell(jj, 0, heading != nullptr ? heading : "", 1, 0x20000000, 0x20000000);
        for (int r = 0; r < rows; ++r) {
            CUGCell cell;
            grid_->GetCell(col, r, &cell);
            const int a = cell.GetAlignment();
            const char* text = grid_->QuickGetText(col, r);
            exporter->SetCell(jj, r + 1, text != nullptr ? text : "",
                              a == 33   ? 0
                              : a == 34 ? 2
                                        : 1,
                              ExportTextColour(cell), 0x20000000);
        }
    }
}

// The four outputs share this path, so the exporter is loaded from the grid as it stands at each
// call. run is a plain function pointer, and a lambda passed to it cannot capture anything.
void CHistOrderWnd::Export(void (*run)(IDataExport*)) {
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return;
    LoadExport(exporter);
    run(exporter);
}

void CHistOrderWnd::ExportToExcel() {
    Export([](IDataExport* e) { e->ExportToExcel(); });
}
void CHistOrderWnd::SaveAsExcel() {
    Export([](IDataExport* e) { e->SaveAsExcel(0, 0, 0); });
}
void CHistOrderWnd::SaveAsText() {
    Export([](IDataExport* e) { e->SaveAsText(0, 0, 0); });
}
void CHistOrderWnd::Print() {
    Export([](IDataExport* e) { e->Print(); });
}

// The same menu as in the content window, for an export command that reaches the view itself.
void CHistOrderWnd::OnExportButton() {
    if (!content_ || content_->exportButton == nullptr) return;
    pal::RECT rc;
    content_->exportButton->GetWnd()->GetWindowRect(&rc);
    switch (ShowExportMenu(this, rc)) {
        case 20066:
            ExportToExcel();
            break;
        case 20067:
            SaveAsExcel();
            break;
        case 20068:
            SaveAsText();
            break;
        case 20069:
            Print();
            break;
        default:
            break;
    }
}

pal::LRESULT CHistOrderWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kTabWexReply:
            // wParam is the request's id, matched against pending_, and lParam is the handle
            // WexGetRp needs to fetch the reply.
            return OnWexRp(static_cast<int>(wParam), static_cast<int>(lParam));
        case kTabWexPublish:
        case pal::WM_SYSCOLORCHANGE:
            return 0;
        case WM_ACCGRID_NOTIFY:
            OnGridNotify(static_cast<int>(wParam), lParam);
            return 0;
        case WM_ACCGRID_COLUMNS:
            OnColumnsChanged();
            return 0;
        case zelcontrol::WM_ZELCTRL_EVENT:
            OnControlEvent(pal::LOWORD(wParam), pal::HIWORD(wParam));
            return 0;
        case kHistDropRetired:
            // The message was posted, so the handler that led to the replacement has returned and
            // its window can be destroyed.
            retired_.clear();
            return 0;
        case pal::WM_COMMAND:
            switch (pal::LOWORD(wParam)) {
                case kHistRefreshId:
                    Request(false);
                    return 0;
                case kHistMoreId:
                    Request(true);
                    return 0;
                case kHistFieldId:
                    if (HistLive(grid_)) grid_->EditColumns();
                    return 0;
                case kHistExportId:
                    OnExportButton();
                    return 0;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return ICellCommon::WindowProc(message, wParam, lParam);
}
