/*
 * Shows an account's deals in a grid with three filter boxes above it and three totals rows below.
 * A load clears what is held, asks for a page of deals, then sends follow-up requests until no
 * held deal is pending, and only then filters and paints the rows. The cell window owns the deals,
 * the filters and the requests; the body window holds the controls and forwards their events to
 * it. The filtered list points into the owned deals and matches the grid row for row, so the two
 * must change together. A field-set change replaces the whole body while the data and filters stay
 * in the cell.
 */
#include "dealsummary.h"

#include <algorithm>
#include <cstring>

#include "../market/records.h"
#include "gridfont.h"
#include "ordersubwnd.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

constexpr pal::DWORD kDealChildStyle = 0x56010000;
constexpr pal::DWORD kDealBoxStyle = 0x56210253;
constexpr int kDealBodyId = 20105;
constexpr int kDealGridId = 20031;
constexpr int kDealSumGridId = 20035;
constexpr int kDealBoxIds[3] = {20024, 20025, 20026};
constexpr int kDealRefreshId = 20046;
constexpr int kDealFieldId = 20064;
constexpr int kDealExportId = 20065;
constexpr int kDealViewKind = 5;
// Posted to itself: the bodies replaced after a field-set change may go now.
constexpr pal::UINT kDealDropRetired = pal::WM_USER + 105;
// Indexed by heading row plus 3: row -3 takes the first label and row -1 the last.
constexpr const char* kDealTotalLabels[3] = {"Total Buy", "Total Sell", "Buy/Sell Amount"};

// The selected text of a drop-down ("" without a selection).
std::string DealBoxText(zelcontrol::IComboBoxEx* box) {
    if (box == nullptr || box->GetWnd() == nullptr || !box->GetWnd()->IsWindow()) return {};
    const int sel = static_cast<int>(box->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0));
    // The control answers with a negative index when nothing is selected.
    if (sel < 0) return {};
    std::string text;
    box->GetLBText(sel, text);
    return text;
}

// Empties a drop-down and gives it "All" and `items`; selects the entry equal to `select`
// ("All" when none is) and returns the selected text.
std::string DealRefillBox(zelcontrol::IComboBoxEx* box, const std::set<std::string>& items,
                          const std::string& select) {
    // Without a box the answer is still "All", so a filter set from it lets the rows through
    // instead of matching none.
    if (box == nullptr) return EXLC("All");
    box->ResetContent();
    box->AddItem(EXLC("All"));
    // Position 0 belongs to "All", so the items count from 1. With the items "A" and "B" and
    // select "B", the loop ends with index 2; a text that is not among them leaves index at 0.
    int index = 0, at = 1;
    for (const std::string& item : items) {
        box->AddItem(item.c_str());
        if (item == select) index = at;
        ++at;
    }
    if (box->GetWnd() != nullptr && box->GetWnd()->IsWindow())
        box->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
    return DealBoxText(box);
}

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void DealRelease(auto*& control) {
    if (control != nullptr) control->GetUnknown()->Release();
    control = nullptr;
}

bool DealLive(pal::CWnd* wnd) {
    return wnd != nullptr && wnd->IsWindow();
}

}  // namespace

// ---- body --------------------------------------------------------------------------------

CDealSummarySubWnd::~CDealSummarySubWnd() {
    // The window must go while this is still a CDealSummarySubWnd: once the base destructor runs,
    // virtual calls no longer reach this class's OnDestroy. The controls are released after their
    // windows have gone with the parent.
    if (IsWindow()) DestroyWindow();
    for (auto*& box : boxes_)
        DealRelease(box);
    for (auto*& button : buttons_)
        DealRelease(button);
}

int CDealSummarySubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    // The children start with an empty rectangle; RecalcLayout gives them their places.
    const pal::RECT none{0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        boxes_[i] = zelCreateComboBox();
        if (boxes_[i] == nullptr) continue;
        boxes_[i]->GetWnd()->Create(nullptr, nullptr, kDealBoxStyle, none, this,
                                    static_cast<pal::UINT>(kDealBoxIds[i]));
        SetOrderControlFont(boxes_[i]->GetWnd(), 4);
        boxes_[i]->AddItem(EXLC("All"));
        boxes_[i]->GetWnd()->SendMessage(pal::CB_SETCURSEL, 0, 0);
    }
    // The order is relied on elsewhere: RecalcLayout and OnExportButton take index 0 as Refresh, 1
    // as Field and 2 as export.
    const struct {
        const char* text;
        int id, icon;
    } buttons[3] = {{"Refresh", kDealRefreshId, 85}, {"Field", kDealFieldId, 301}, {"", kDealExportId, 133}};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = zelCreateButton();
        if (buttons_[i] == nullptr) continue;
        buttons_[i]->GetWnd()->Create(nullptr, EXLC(buttons[i].text), kDealChildStyle, none, this,
                                      static_cast<pal::UINT>(buttons[i].id));
        SetOrderControlFont(buttons_[i]->GetWnd(), 3);
        buttons_[i]->SetIcon(buttons[i].icon);
    }
    grid_ = std::make_unique<CAccGrid>(this);
    // The kind goes in before CreateGrid, the order of calls that the totals grid's header lays
    // down.
    grid_->SetViewKind(kDealViewKind);
    grid_->CreateGrid(pal::WS_VISIBLE, none, this, kDealGridId);
    sum_ = std::make_unique<CAccSumGrid>(this);
    sum_->SetViewKind(kDealViewKind);
    sum_->CreateGrid(pal::WS_VISIBLE, none, this, kDealSumGridId);
    return 0;
}

void CDealSummarySubWnd::OnDestroy() {
    DestroyOrderChild(grid_);
    DestroyOrderChild(sum_);
    pal::CWnd::OnDestroy();
}

void CDealSummarySubWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

CDealSummarySubWnd::CDealSummarySubWnd(CDealSummaryWnd* owner) : COrderSubWnd(owner), owner_(owner) {}

CUGCtrl* CDealSummarySubWnd::GetFramedGrid() const {
    return grid_.get();
}

CUGCtrl* CDealSummarySubWnd::GetFramedTotals() const {
    return sum_.get();
}

int CDealSummarySubWnd::GetGridFullWidth() const {
    return grid_ ? grid_->GetTotalBaseWidth() : 0;
}

// Works from the outside in: the totals rows at the bottom, the tool row at the top and the order
// grid between them. The tool row is then filled from the right, and the filter boxes get what is
// left. Does nothing while the columns have no width yet.
void CDealSummarySubWnd::RecalcLayout() {
    if (!grid_ || !IsWindow()) return;
    const int W = grid_->GetTotalBaseWidth();
    if (W <= 0) return;
    const int H = zelGetControlHeight(0), V = zelGetControlVGap(), G = zelGetControlHGap();
    pal::RECT r;
    GetClientRect(&r);
    // A client area more than 100 short of the columns' base width is laid out at that full width.
    // With W at 900, a client width of 780 becomes 900, while 820 is kept.
    if (r.right < W - 100) r.right = W;
    r.top += 1, r.left += 1, r.right -= 1, r.bottom -= 1;
    const int T = sum_ ? sum_->GetTH_Height() : 0;
    // With r.top 1, r.bottom 399, H 20, V 4 and T 60, the grid starts at 25 with height 314 and so
    // ends at 339. The totals start at 340 with height 59, which leaves one pixel row between the
    // two.
    if (DealLive(grid_.get()))
        grid_->MoveWindow(r.left, r.top + V + H, r.right - r.left, (r.bottom - T) - (r.top + V + H));
    if (sum_ && DealLive(sum_.get())) sum_->MoveWindow(r.left, r.bottom - T + 1, r.right - r.left, T - 1);
    // The tool row from the right: export, Field, Refresh.
    int x = r.right - H;
    if (buttons_[2] != nullptr) buttons_[2]->GetWnd()->MoveWindow(x, r.top, H, H);
    pal::CClientDC dc(this);
    for (int i : {1, 0}) {
        if (buttons_[i] == nullptr) continue;
        const char* text = i == 1 ? EXLC("Field") : EXLC("Refresh");
        const int w = zelGetFontStringSize2(dc.GetSafeHdc(), zelGetFont(4), text, 1).cx + 8;
        // x is the left edge of the button placed last, so each step moves further left. A button
        // that could not be created takes no room.
        x -= G + w;
        buttons_[i]->GetWnd()->MoveWindow(x, r.top, w, H);
    }
    int widths[3] = {};
    for (int f = 0; f < 3; ++f)
        widths[f] = grid_->GetColWidth(grid_->ColumnOfField(f));
    // By now x is the left edge of the leftmost button, which the box placement gets together with
    // the widths of the columns of fields 0 to 2.
    const FilterBoxSpans spans = PlaceFilterBoxes(0, widths, x);
    for (int i = 0; i < 3; ++i)
        if (boxes_[i] != nullptr && DealLive(boxes_[i]->GetWnd()))
            boxes_[i]->GetWnd()->MoveWindow(spans.left[i], r.top, spans.right[i] - spans.left[i], H);
    // Comes last so that the totals take the widths the grid has after it was moved.
    CopyColumnWidths();
}

// Copies by column index, which works because both grids load the same field set. The loop stops
// at the smaller column count, so a grid without its columns yet is no problem.
void CDealSummarySubWnd::CopyColumnWidths() {
    if (!grid_ || !sum_) return;
    for (int c = 0; c < sum_->GetNumberCols() && c < grid_->GetNumberCols(); ++c)
        sum_->SetColWidth(c, grid_->GetColWidth(c));
    sum_->RedrawAll();
}

void CDealSummarySubWnd::OnFilterEvent(int id, int event) {
    if (id != kDealBoxIds[0] && id != kDealBoxIds[1] && id != kDealBoxIds[2]) return;
    if (event != 100 && event != 101 && event != 116) return;
    std::string account = DealBoxText(boxes_[0]);
    // Dashes are dropped because the filter is compared with the account as the deals hold it;
    // FillFilterBoxes strips them in the same way.
    std::erase(account, '-');
    const std::string code = DealBoxText(boxes_[1]), side = DealBoxText(boxes_[2]);
    // An event that leaves all three selections as they were costs no rebuild.
    if (account == owner_->m_accountFilter && code == owner_->m_codeFilter && side == owner_->m_sideFilter)
        return;
    // The filters are kept in the cell and not here, so they outlive this body when the field set
    // changes.
    owner_->m_accountFilter = account;
    owner_->m_codeFilter = code;
    owner_->m_sideFilter = side;
    owner_->Rebuild();
}

void CDealSummarySubWnd::OnExportButton() {
    if (buttons_[2] == nullptr) return;
    pal::RECT rc;
    buttons_[2]->GetWnd()->GetWindowRect(&rc);
    // The menu hands back the chosen command as its result; any value outside these four leaves
    // everything as it is.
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

pal::LRESULT CDealSummarySubWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case WM_ACCGRID_NOTIFY:
        case WM_ACCGRID_COLUMNS: {
            // The cell may replace this body while it handles the message: nothing of the body
            // is touched after the forwarding.
            owner_->SendMessage(message, wParam, lParam);
            return 0;
        }
        case zelcontrol::WM_ZELCTRL_EVENT:
            OnFilterEvent(pal::LOWORD(wParam), pal::HIWORD(wParam));
            return 0;
        case pal::WM_COMMAND:
            switch (pal::LOWORD(wParam)) {
                case kDealRefreshId:
                    owner_->RefreshAll();
                    return 0;
                case kDealFieldId:
                    if (DealLive(grid_.get())) grid_->EditColumns();
                    return 0;
                case kDealExportId:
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

// ---- cell --------------------------------------------------------------------------------

CDealSummaryWnd::~CDealSummaryWnd() {
    if (IsWindow()) DestroyWindow();
}

pal::CWnd* CDealSummaryWnd::GetScrollFrame() const {
    return frame_ != nullptr ? frame_->GetWnd() : nullptr;
}

// Customers start with their default main account, other users with none. The window is linked to
// the tab screen last, when the panel and the body already exist to answer its calls.
int CDealSummaryWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0) {
        const char* main = mcfg_GetDefaultMainAccount();
        account_ = main != nullptr ? main : "";
    }
    panel_ = std::make_unique<CAccInfoWnd>();
    panel_->Create(nullptr, nullptr, kDealChildStyle, pal::RECT{0, 0, 0, 0}, this, 3051);
    panel_->SetHost(this);
    // The filters hold the translated word, as the boxes do. PassesFilter compares with the same
    // translation, so an untranslated "All" could filter out the rows.
    m_accountFilter = m_codeFilter = m_sideFilter = EXLC("All");
    CreateBody();
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

void CDealSummaryWnd::CreateBody() {
    if (body_) {
        // The old body may be the window whose handler asked for this: it is hidden now and
        // destroyed once that handler has returned.
        body_->ShowWindow(pal::SW_HIDE);
        if (pal::CWnd* frame = GetScrollFrame()) frame->ShowWindow(pal::SW_HIDE);
        retired_.push_back(std::move(body_));
        // Posted, not sent: a sent message would be handled at once and destroy the window whose
        // handler is still running.
        PostMessage(kDealDropRetired, 0, 0);
    }
    // Cleared before the new window is created, so that after a failed Create the other methods
    // find null and not pointers into the retired body.
    grid_ = nullptr, sum_ = nullptr, frame_ = nullptr;
    body_ = std::make_unique<CDealSummarySubWnd>(this);
    if (!body_->Create(nullptr, nullptr, kDealChildStyle, pal::RECT{0, 0, 0, 0}, this, kDealBodyId)) return;
    grid_ = body_->GetGrid();
    sum_ = body_->GetSumGrid();
    frame_ = zelGetISkinScrollWnd(body_.get());
    if (frame_ != nullptr && frame_->GetWnd() != nullptr) {
        frame_->GetWnd()->ShowWindow(pal::SW_SHOW);
        frame_->GetWnd()->SetParent(this);
    }
}

void CDealSummaryWnd::OnDestroy() {
    // The requests out go with the window, and their replies with them: the waits they hold on
    // the tab screen end now.
    DropPendingRequest(request_id_, [this] { EndRequestWait(); });
    DropPendingRequest(inter_id_, [this] { EndRequestWait(); });
    // Runs while the body still exists, because it refills the filter boxes and resets the totals
    // through grid_ and sum_. Those point into the body and are nulled once it is gone.
    ClearData();
    DestroyOrderChild(panel_);
    DestroyOrderChild(body_);
    // A body retired shortly before may still be waiting for its posted message, which this window
    // will no longer handle.
    retired_.clear();
    grid_ = nullptr, sum_ = nullptr, frame_ = nullptr;
    ICellCommon::OnDestroy();
}

void CDealSummaryWnd::RecalcLayout() {
    if (!IsWindow()) return;
    const int H = zelGetControlHeight(0), V = zelGetControlVGap();
    pal::RECT r;
    GetClientRect(&r);
    r.top += 5, r.left += 1, r.right -= 1, r.bottom -= 1;
    if (panel_ && panel_->IsWindow()) panel_->MoveWindow(r.left, r.top, r.right - r.left, H);
    if (!body_ || !body_->IsWindow() || grid_ == nullptr) return;
    body_->FitHorzScroll(r.right, (r.right + 1) - (r.left - 1));
    if (pal::CWnd* frame = GetScrollFrame(); frame != nullptr && frame->IsWindow()) {
        const int top = r.top + V + H - 1;
        // The frame takes back the one-pixel inset and spans the full client width. For a client
        // of 800 x 600 with H 20 and V 4, it sits at left 0, top 28, with width 800 and height
        // 572.
        frame->MoveWindow(r.left - 1, top, (r.right + 1) - (r.left - 1), (r.bottom + 1) - top);
    }
    // Must follow the moves above, since the body lays itself out from its own client rectangle.
    body_->RecalcLayout();
}

void CDealSummaryWnd::ApplyFonts() {
    if (panel_ && panel_->IsWindow()) panel_->ApplyFonts();
    if (body_) {
        for (int i = 0; i < 3; ++i) {
            if (auto* box = body_->GetFilterBox(i); box != nullptr && DealLive(box->GetWnd()))
                SetOrderControlFont(box->GetWnd(), 4);
            if (auto* button = body_->GetButton(i); button != nullptr && DealLive(button->GetWnd()))
                SetOrderControlFont(button->GetWnd(), 3);
        }
    }
    ResetGridFont(grid_);
    ResetGridFont(sum_);
    // The layout is redone because the tool buttons' widths are measured from their text and the
    // totals' height comes from the grid's heading.
    RecalcLayout();
}

void CDealSummaryWnd::OnCellNotify(void* data, int code) {
    const auto* item = static_cast<const CodeEditItem*>(data);
    if (code == 7) {
        if (item != nullptr) return;
        if (grid_ != nullptr) grid_->ApplyColors();
        if (sum_ != nullptr) sum_->ApplyColors();
        // The buy and sell colours are written into the cells, so new colours need the rows
        // written again. The set of rows is unchanged, hence no reset.
        ShowRows(false);
    } else if (TakeOrderViewAccount(item, code, account_, panel_.get())) {
        RequestDealSummary(false);
    }
}

void CDealSummaryWnd::SetAccount(const char* account) {
    account_ = account != nullptr ? account : "";
    RequestDealSummary(false);
    ShareOrderViewAccount(m_pTrWnd, account_);
}

void CDealSummaryWnd::RefreshAll() {
    RequestDealSummary(false);
    if (panel_) panel_->RequestAccountInfo();
}

void CDealSummaryWnd::EndRequestWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}

void CDealSummaryWnd::RequestDealSummary(bool next) {
    // A request still out is replaced, also by an account that sends none: its wait ends now and
    // its reply will be ignored. A fresh load drops the prices asked for the rows it clears.
    DropPendingRequest(request_id_, [this] { EndRequestWait(); });
    if (!next) DropPendingRequest(inter_id_, [this] { EndRequestWait(); });
    if (!next) {
        ClearData();
        if (grid_ != nullptr) grid_->DeleteAll();
        // A fresh request starts a fresh paging: the flag of an earlier load no longer holds.
        more_ = false;
    }
    // Checked after the clearing, so an account that fails here leaves an empty view and not the
    // previous account's deals.
    if (!IsValidAccountText(account_)) return;
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    std::string user;
    info->GetUserId(user);
    zeldata::ZelAccountRecord entry{};
    // An account not found for this user is sent with a zero flag.
    const char flag = info->GetAccountOfUser(&entry, account_.c_str()) != nullptr ? entry.accountKind : '\0';
    // A first page is asked for with key 0, a further one with the key kept from the last reply.
    const DealSummaryRequest rq =
        BuildDealSummaryRequest(user, info->GetUserType(), account_, flag, next ? key_ : 0);
    request_id_ = SendOrderViewRequest(m_hWnd, m_pTrWnd, kDealSummarySubject, &rq, sizeof rq, next);
}

void CDealSummaryWnd::RequestInter() {
    if (deals_.empty()) return;
    // Fills the request block from the held deals. OnWexReply calls this method again while deals
    // are pending, so one load can take several rounds.
    inter_.Next(deals_, *inter_block_);
    DropPendingRequest(inter_id_, [this] { EndRequestWait(); });
    inter_id_ = SendOrderViewRequest(m_hWnd, m_pTrWnd, kInterSubject, inter_block_.get(),
                                     sizeof(InterRequest), false);
}

pal::LRESULT CDealSummaryWnd::OnWexReply(int id, int map_id) {
    char subject[WEX_SUBJECT_BUF] = {}, message[WEX_TEXT_BUF] = {};
    int flags = 0;
    // Only a request's own reply, or the failure notice while one is out, ends its wait cursor:
    // the tab screen counts its waits, and a replaced request's wait was ended already. A reply
    // that carries no id is nobody's to read.
    const auto end = [this] { EndRequestWait(); };
    const PendingReply list = TakePendingReply(id, request_id_, end);
    // The second request is looked at only if the reply was not the list's, so one reply ends at
    // most one wait.
    const PendingReply inter = list == PendingReply::kOther ? TakePendingReply(id, inter_id_, end) : list;
    if (list == PendingReply::kOwn) {
        std::vector<char> reply(kDealReplySize);
        const int size =
            WexGetRp(m_hWnd, map_id, subject, reply.data(), kDealReplySize, &flags, message, 0, nullptr);
        if (size <= 0 || (flags & 0x20000000) != 0) {
            pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
            return 0;
        }
        DealSummaryPage page = ReadDealSummaryReply(reply.data(), size);
        // The rows are stored first because both following steps read them: the next request is
        // built from deals_, and the filter boxes from the account and code sets. Nothing is
        // painted yet; that waits for the follow-up replies.
        StoreDealRows(page);
        RequestInter();
        FillFilterBoxes();
        // The top bit of the flags says that more deals follow. The cast keeps the test in
        // unsigned arithmetic, as that bit is the sign of an int.
        more_ = (static_cast<unsigned>(flags) & 0x80000000u) != 0;
        if (more_) key_ = page.key;
    } else if (inter == PendingReply::kOwn) {
        // The buffer is reused between rounds; clearing it keeps the end of a longer earlier reply
        // from showing behind a shorter one.
        std::fill(inter_reply_.begin(), inter_reply_.end(), '\0');
        const int size = WexGetRp(m_hWnd, map_id, subject, inter_reply_.data(), kInterReplySize, &flags,
                                  message, 0, nullptr);
        if (size <= 0 || (flags & 0x20000000) != 0) {
            pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
            return 0;
        }
        inter_.Read(inter_reply_.data(), size, deals_);
        // Painting waits for the last round, so the rows appear once with their follow-up data.
        if (inter_.Pending(deals_))
            RequestInter();
        else
            Rebuild();
    }
    return 0;
}

void CDealSummaryWnd::StoreDealRows(DealSummaryPage& page) {
    if (page.items.empty() || grid_ == nullptr) return;
    for (DealSummaryItem& item : page.items) {
        accounts_.insert(item.account);
        codes_.insert(item.code);
        // The move comes after the two inserts, which still need the item's texts. Each deal is
        // allocated on its own, so the pointers in shown_ stay valid while further pages make
        // deals_ grow.
        deals_.push_back(std::make_unique<DealSummaryItem>(std::move(item)));
    }
    grid_->EnableUpdate(pal::TRUE);
}

bool CDealSummaryWnd::PassesFilter(const DealSummaryItem& item) const {
    const std::string all = EXLC("All");
    if (m_accountFilter != all && m_accountFilter != item.account) return false;
    if (m_codeFilter != all && m_codeFilter != item.code) return false;
    // Only the first letter of the side filter counts: "Buy" lets through the deals whose side is
    // 'B'.
    if (m_sideFilter != all && (m_sideFilter.empty() || m_sideFilter[0] != item.side)) return false;
    return true;
}

// Keeps shown_ in the order of deals_, and ShowRows writes entry i into grid row i. The
// notifications and the totals use a row number directly as an index into shown_, so the grid must
// not be reordered on its own.
void CDealSummaryWnd::Rebuild() {
    shown_.clear();
    for (const auto& item : deals_)
        if (PassesFilter(*item)) shown_.push_back(item.get());
    ShowRows(true);
}

// With reset the rows are created anew to match shown_; without it the texts are rewritten in
// place, which assumes that the number of rows has not changed.
void CDealSummaryWnd::ShowRows(bool reset) {
    if (grid_ == nullptr || sum_ == nullptr) return;
    const int n = static_cast<int>(shown_.size());
    grid_->EnableUpdate(pal::FALSE);
    if (reset) {
        grid_->DeleteAll();
        grid_->SetNumberRows(n, pal::TRUE);
    }
    for (int i = 0; i < n; ++i) {
        grid_->SetRowStyle(i);
        const DealRowTexts texts = FormatDealRow(*shown_[static_cast<std::size_t>(i)]);
        for (int f = 0; f < 9; ++f) {
            const int col = grid_->ColumnOfField(f);
            // A field that has no column in the current field set is skipped.
            if (col < 0) continue;
            if (f == 4 && texts.field[4].empty()) continue;  // no average without a quantity
            grid_->QuickSetText(col, i, texts.field[f].c_str());
            if (f == 2)
                grid_->QuickSetTextColor(
                    col, i, zelGetColor2(shown_[static_cast<std::size_t>(i)]->IsBuy() ? 50 : 51, 0));
        }
    }
    grid_->EnableUpdate(pal::TRUE);
    // The order matters: the columns are fitted to the new texts, the totals grid then copies
    // those widths, and the layout comes last because the filter boxes are placed by column width.
    grid_->RefitColumns();
    if (body_) body_->CopyColumnWidths();
    UpdateTotals();
    RecalcLayout();
}

void CDealSummaryWnd::UpdateTotals() {
    if (grid_ == nullptr || sum_ == nullptr) return;
    DealTotals totals;
    // The smaller of the two counts keeps r valid for both the grid and shown_.
    const int rows =
        static_cast<int>(std::min<long>(grid_->GetNumberRows(), static_cast<long>(shown_.size())));
    // Rows with height 0 stay out of the sums, so the totals cover the rows that take up space in
    // the grid.
    for (int r = 0; r < rows; ++r)
        if (grid_->GetRowHeight(r) != 0) totals.Add(*shown_[static_cast<std::size_t>(r)]);
    const int cols[3] = {grid_->ColumnOfField(5), grid_->ColumnOfField(6), grid_->ColumnOfField(8)};
    for (int row = 0; row < 3; ++row) {
        const DealTotals::Row t = totals.Texts(row);
        const std::string* texts[3] = {&t.amount, &t.charges, &t.net};
        // The totals' rows 0 to 2 go to heading rows -3 to -1. Fields 5, 6 and 8 take amount,
        // charges and net, each where its column exists.
        for (int k = 0; k < 3; ++k)
            if (cols[k] >= 0) sum_->QuickSetText(cols[k], row - 3, texts[k]->c_str());
    }
    sum_->RedrawAll();
}

void CDealSummaryWnd::ResetTotals() {
    if (grid_ != nullptr) grid_->ClearSelection();
    if (sum_ == nullptr || grid_ == nullptr) return;
    // Blanks the cells first and then puts the label and the zeros back. The last column is left
    // alone. The labels are written here and not in UpdateTotals, so a new totals grid needs this
    // call.
    for (int row = -3; row <= -1; ++row) {
        for (int c = 0; c + 1 < sum_->GetNumberCols(); ++c) {
            sum_->QuickSetTextColor(c, row, zelGetColor2(2, 0));
            sum_->QuickSetText(c, row, "");
        }
        if (const int c = grid_->ColumnOfField(0); c >= 0)
            sum_->QuickSetText(c, row, kDealTotalLabels[row + 3]);
        for (int f : {5, 6, 8})
            if (const int c = grid_->ColumnOfField(f); c >= 0) sum_->QuickSetText(c, row, "0.00");
    }
    sum_->RedrawAll();
}

void CDealSummaryWnd::ClearData() {
    // Goes before deals_, which owns the objects these pointers refer to.
    shown_.clear();
    deals_.clear();
    accounts_.clear();
    codes_.clear();
    // With the account and code sets empty, their boxes offer just "All" and both filters fall
    // back to it. A fresh load therefore forgets these two filters, while loading a further page
    // keeps them.
    FillFilterBoxes();
    inter_.Clear();
    ResetTotals();
}

void CDealSummaryWnd::FillFilterBoxes() {
    if (!body_) return;
    std::string account = DealRefillBox(body_->GetFilterBox(0), accounts_, m_accountFilter);
    std::erase(account, '-');
    m_accountFilter = account;
    m_codeFilter = DealRefillBox(body_->GetFilterBox(1), codes_, m_codeFilter);
    // The side box is selected from the side filter, not from its own position before it was
    // refilled: after the field set was edited it is a new box at "All" while the filter kept
    // holds, and the boxes show the filters that apply (as in the overnight and historical views).
    FillSideFilterBox(body_->GetFilterBox(2), m_sideFilter);
}

void CDealSummaryWnd::OnGridNotify(int code, pal::LPARAM value) {
    // The value packs two numbers. The high word is a row for code 2002 and a menu command for
    // 2010, where the low word is the row.
    const int high = pal::HIWORD(static_cast<pal::DWORD>(value)),
              low = pal::LOWORD(static_cast<pal::DWORD>(value));
    switch (code) {
        case 2002: {
            if (high < 0 || high >= static_cast<int>(shown_.size()) || m_pTrWnd == nullptr) return;
            const DealRowTexts texts = FormatDealRow(*shown_[static_cast<std::size_t>(high)]);
            CodeEditItem item;
            item.code =
                CoreMemCopy2Trim(shown_[static_cast<std::size_t>(high)]->code.c_str(),
                                 static_cast<unsigned>(shown_[static_cast<std::size_t>(high)]->code.size()),
                                 zelutil::Trim::Both);
            item.account = texts.field[0];
            item.source = 3058;
            item.flag = shown_[static_cast<std::size_t>(high)]->IsSuffixed() ? 1 : 0;
            m_pTrWnd->OnGlobalCode(&item, 1);
            return;
        }
        case 2007:
            // A further page is requested when the last reply announced one and no list request is
            // out; an id below kFirstRequestId means none is. Without that test, repeated
            // notifications would keep replacing the request under way.
            if (more_ && request_id_ < kFirstRequestId) RequestDealSummary(true);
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

void CDealSummaryWnd::OpenRowScreen(int command, int row) {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const DealSummaryItem& item = *shown_[static_cast<std::size_t>(row)];
    ::OpenLinkedScreen(
        this, command - 43000, FormatDealRow(item).field[0],
        CoreMemCopy2Trim(item.code.c_str(), static_cast<unsigned>(item.code.size()), zelutil::Trim::Both),
        item.IsSuffixed());
}

void CDealSummaryWnd::OnColumnsChanged() {
    // Builds the view again from the data already held, without a new request. The labels and
    // zeros go in before ShowRows, which then replaces the zeros with the real totals.
    CreateBody();
    // The new boxes offer what is held and show the filters that still apply.
    FillFilterBoxes();
    ResetTotals();
    ShowRows(true);
    RecalcLayout();
    if (body_) body_->CopyColumnWidths();
}

void CDealSummaryWnd::LoadExportTable(IDataExport* exporter) {
    if (grid_ == nullptr) return;
    std::vector<int> cols;
    // Columns without width are left out, so a column's place in the export can differ from its
    // index in the grid.
    for (int c = 0; c < grid_->GetNumberCols(); ++c)
        if (grid_->GetColWidth(c) > 0) cols.push_back(c);
    const int n = static_cast<int>(grid_->GetNumberRows());
    // The 4 stands for the heading row and the three totals rows. With 10 deals the table has 14
    // rows: the heading at 0, the deals at 1 to 10 and the totals at 11 to 13.
    exporter->SetSize(static_cast<int>(cols.size()), n + 4);
    auto align = [](const CUGCell& cell) {
        const int a = cell.GetAlignment();
        return a == 33 ? 0 : a == 34 ? 2 : 1;
    };
    for (std::size_t j = 0; j < cols.size(); ++j) {
        const int col = cols[j], jj = static_cast<int>(j);
        exporter->SetColumnWidth(jj, grid_->GetColWidth(col));
        const char* heading = grid_->QuickGetText(col, -1);
        exporter->SetHeaderCell(jj, 0, heading != nullptr ? heading : "", 1, 0x20000000, 0x20000000);
        // Reads either grid with the same column index, which relies on the totals grid having its
        // columns in the order grid's order.
        auto put = [&](CUGCtrl* from, long row, int at) {
            CUGCell cell;
            from->GetCell(col, row, &cell);
            const char* text = from->QuickGetText(col, row);
            exporter->SetCell(jj, at, text != nullptr ? text : "", align(cell), ExportTextColour(cell),
                              0x20000000);
        };
        for (int r = 0; r < n; ++r)
            put(grid_, r, r + 1);
        if (sum_ != nullptr)
            for (int k = 0; k < 3; ++k)
                put(sum_, k - 3, n + 1 + k);
    }
}

// Fills the exporter from the grid as it stands and then runs one action on it. The lambdas passed
// in capture nothing, which is what lets them convert to a plain function pointer. Without an
// exporter the command does nothing.
void CDealSummaryWnd::Export(void (*run)(IDataExport*)) {
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return;
    LoadExportTable(exporter);
    run(exporter);
}

void CDealSummaryWnd::ExportToExcel() {
    Export([](IDataExport* e) { e->ExportToExcel(); });
}
void CDealSummaryWnd::SaveAsExcel() {
    Export([](IDataExport* e) { e->SaveAsExcel(0, 0, 0); });
}
void CDealSummaryWnd::SaveAsText() {
    Export([](IDataExport* e) { e->SaveAsText(0, 0, 0); });
}
void CDealSummaryWnd::Print() {
    Export([](IDataExport* e) { e->Print(); });
}

pal::LRESULT CDealSummaryWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kTabWexReply:
            return OnWexReply(static_cast<int>(wParam), static_cast<int>(lParam));
        case kTabWexPublish:
            return 0;
        // Answered here without the base class; the view recolours itself when OnCellNotify brings
        // code 7.
        case pal::WM_SYSCOLORCHANGE:
            return 0;
        case WM_ACCGRID_NOTIFY:
            OnGridNotify(static_cast<int>(wParam), lParam);
            return 0;
        case WM_ACCGRID_COLUMNS:
            OnColumnsChanged();
            return 0;
        case kDealDropRetired:
            retired_.clear();
            return 0;
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
