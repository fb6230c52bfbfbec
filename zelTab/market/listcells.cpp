// The daily list and ticker cells.

#include "listcells.h"

#include <algorithm>

#include "hogalist.h"
#include "pal/com/bstr.h"
#include "pal/com/olefont.h"
#include "pal/profile.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace {

constexpr int kWeekListViewId = 100;
constexpr int kTimeListViewId = 210;
// The daily list reports its loading under the panel's id, as the tab screen counts it.
constexpr int kWeekListRequestId = 3012;
constexpr int kTimeListRequestId = 3036;

// Sends the code as one text parameter, so "ABC" goes out as "SCODE=ABC". A null code sends
// "SCODE=" with nothing after it, which still reaches the view's SetCode.
template <class View>
void ListCellCode(View* view, const char* code) {
    // The cells pass GetView() on unchecked, so the case of a view that could not be created, or
    // is already destroyed, ends here for both of them.
    if (view == nullptr) return;
    pal::com::Bstr params(std::string("SCODE=") + (code != nullptr ? code : ""));
    view->SetCode(params.get());
}

template <class View>
void ListCellFont(View* view) {
    if (view == nullptr) return;
    if (pal::IFontDisp* font = MakeViewFont()) {
        view->SetFont(font);
        // MakeViewFont hands its reference to the caller, so it is given back here; otherwise each
        // font change would leave one font object behind.
        font->Release();
    }
}

// The right click of a list view: the menu at the event's point, its exports run by the view.
template <class View>
void ListCellMenu(ICellCommon* cell, View* view, const std::vector<pal::VARIANT>& args,
                  int (*chooser)(ICellCommon*, int, int)) {
    // The size is tested first, since the name and both coordinates are read from the arguments
    // without another check.
    if (args.size() < 3 || ViewArgText(args[0]) != "OnRButtonDown") return;
    RunViewExport(
        view, chooser(cell, static_cast<int>(ViewArgLong(args[1])), static_cast<int>(ViewArgLong(args[2]))));
}

}  // namespace

void RelayViewBusy(ICellCommon* cell, const std::vector<pal::VARIANT>& args, int id) {
    // The cast is unchecked: a context set on one of these cells has to be an ICellSink.
    auto* sink = static_cast<ICellSink*>(cell->GetCellContext());
    if (sink == nullptr || args.empty() || args[0].vt != pal::VT_BOOL) return;
    // The two constants are compared exactly. VARIANT_TRUE is -1, so a view that sends 1 neither
    // begins nor ends a request.
    if (args[0].boolVal == pal::VARIANT_TRUE)
        sink->BeginRequest(id);
    else if (args[0].boolVal == pal::VARIANT_FALSE)
        sink->EndRequest(id);
}

// The daily list.

CWeekListWnd::CWeekListWnd() : splitter_(vdctl_CreateEzSplitter()), menu_chooser_(&TrackCellMenu) {
    // Registers ATL's window class for hosting controls before CreateView can need it. Each cell
    // calls it again, which does no harm.
    pal::AtlAxWinInit();
}

CWeekListWnd::~CWeekListWnd() = default;

// Fails with -1, which cancels the window, when the base class fails or there is no tab screen. A
// view that cannot be created does not fail the cell: it stays linked and its methods skip the
// view.
int CWeekListWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    CreateView();
    m_pTrWnd->LinkCell(this);
    return 0;
}

void CWeekListWnd::CreateView() {
    // Makes repeated calls harmless: OnCreate and LoadSettings both come here, and the second one
    // finds the host and returns. After a failed creation there is no host, so the next call tries
    // again.
    if (m_hWnd == 0 || view_.Host() != nullptr) return;
    // The event handler captures this cell by plain pointer, so the view must not outlive it;
    // OnDestroy destroys the view for that reason.
    if (!view_.Create(
            this, rizviews::kWeekListProgId, kWeekListViewId, rizviews::ISWeekList::kIid,
            [this](pal::DISPID id, const std::vector<pal::VARIANT>& args) { OnViewEvent(id, args); }))
        return;
    // The splitter needs the host window, so it gets its target only after the view was created.
    if (splitter_) splitter_->SetTarget(this, view_.Host());
    rizviews::ISWeekList* view = GetView();
    pal::com::Bstr name("ZELTAB_DAILY_02");
    view->SetLayoutName(name.get());
    // OnPaint uses the same header height to place the top line of the frame, so the two must
    // change together.
    view->SetHeaderHeight(zelGetListHeaderHeight());
    view->SetRowHeight(zelGetListDataHeight());
}

// The view goes first, while the cell that its events call is still whole. The mouse handlers test
// the splitter, so they stay usable after the reset.
void CWeekListWnd::OnDestroy() {
    view_.Destroy();
    splitter_.reset();
    ICellCommon::OnDestroy();
}

void CWeekListWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    // The client area is kept in frame_ because OnPaint draws the border from it. The view is
    // inset by one pixel on each side to leave that border visible: a 400 by 300 cell gives a view
    // of 398 by 298 at (1, 1).
    GetClientRect(&frame_);
    if (pal::CWnd* host = view_.Host())
        host->MoveWindow(frame_.left + 1, frame_.top + 1, frame_.right - frame_.left - 2,
                         frame_.bottom - frame_.top - 2);
}

void CWeekListWnd::SetCode(const char* code) {
    ListCellCode(GetView(), code);
}

void CWeekListWnd::ResetContent() {
    if (rizviews::ISWeekList* view = GetView()) view->Reset();
}

void CWeekListWnd::SaveSettings(const char* section) {
    if (m_pTrWnd == nullptr) return;
    const char* ini = m_pTrWnd->GetIniPath();
    // Nothing is written without both a section and a settings file.
    if (section == nullptr || ini == nullptr) return;
    pal::Profile::WriteKeys(section,
                            {{"WEEKLIST_SHOW_CHART", std::to_string(chart_flag_)},
                             {"WEEKLIST_SLIDER_POS", std::to_string(slider_pos_)}},
                            ini);
}

void CWeekListWnd::LoadSettings(const char* section) {
    if (m_pTrWnd == nullptr) return;
    const char* ini = m_pTrWnd->GetIniPath();
    chart_flag_ = static_cast<int>(pal::Profile::GetInt(section, "WEEKLIST_SHOW_CHART", 1, ini));
    // Without a stored position the value becomes -1, not the 0 of a new cell.
    slider_pos_ = static_cast<int>(pal::Profile::GetInt(section, "WEEKLIST_SLIDER_POS", -1, ini));
    // Normally OnCreate has already made the view and this does nothing; it matters when that
    // attempt failed.
    if (chart_flag_ != 0) CreateView();
}

void CWeekListWnd::ApplyFonts() {
    ListCellFont(GetView());
}

void CWeekListWnd::OnCellNotify(void* data, int code) {
    // A colours notice counts only when it carries no data; every other notice is ignored.
    if (data != nullptr || code != kCellNoticeColors) return;
    if (rizviews::ISWeekList* view = GetView()) view->Refresh();
}

void CWeekListWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    // OnEraseBkgnd leaves the background alone, so the whole client area has to be filled here.
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
    if (GetView() == nullptr) return;
    pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    pal::CPen* old = dc.SelectObject(&pen);
    const int top = static_cast<int>(frame_.top) + zelGetListHeaderHeight();
    dc.MoveTo(frame_.left, top);
    // LineTo leaves out its end pixel. Each corner is drawn by the line that starts there, and the
    // last line closes on the pixel where the first began.
    dc.LineTo(frame_.right - 1, top);
    dc.LineTo(frame_.right - 1, frame_.bottom - 1);
    dc.LineTo(frame_.left, frame_.bottom - 1);
    dc.LineTo(frame_.left, top);
    // The old pen must be back in the device context before `pen` is destroyed, because GDI does
    // not delete a selected object.
    dc.SelectObject(old);
}

void CWeekListWnd::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    if (splitter_) splitter_->OnLButtonDown(point);
    ICellCommon::OnLButtonDown(flags, point);
}

void CWeekListWnd::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    if (splitter_) splitter_->OnMouseMove(point);
    ICellCommon::OnMouseMove(flags, point);
}

void CWeekListWnd::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    // The splitter finishes its drag before the widths are measured, so the position stored is the
    // one after the drag.
    if (splitter_) splitter_->OnLButtonUp(point);
    pal::RECT client;
    GetClientRect(&client);
    pal::RECT host{};
    if (pal::CWnd* w = view_.Host()) w->GetClientRect(&host);
    // Keeps the position at least 10 pixels short of the cell's width: a view 398 wide in a cell
    // 400 wide stores 390. Without a view the host width is 0. This runs on each button release,
    // not only after a drag.
    slider_pos_ = std::min<int>(host.right - host.left, client.right - client.left - 10);
    ICellCommon::OnLButtonUp(flags, point);
}

pal::BOOL CWeekListWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The low word holds the command id; the high word is of no interest here.
    const int id = static_cast<int>(wParam & 0xFFFF);
    rizviews::ISWeekList* view = GetView();
    if (id == 200 || id == 201) {
        // The command counts as handled even when there is no view to run it.
        if (view != nullptr) id == 200 ? view->Command1() : view->Command2();
        return pal::TRUE;
    }
    if (id == 202) {
        chart_flag_ = 1 - chart_flag_;
        RecalcLayout();
        return pal::TRUE;
    }
    return ICellCommon::OnCommand(wParam, lParam);
}

void CWeekListWnd::OnViewEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args) {
    if (id == rizviews::kEventBusy) RelayViewBusy(this, args, kWeekListRequestId);
    // The chooser is read at the time of the click, so one set later through SetMenuChooser takes
    // effect at once.
    if (id == rizviews::kEventPoint) ListCellMenu(this, GetView(), args, menu_chooser_);
}

pal::LRESULT CWeekListWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_ZELTAB_VIEWLOADING) {
        // The loading message goes out under the same request id as the busy event, and it ends
        // here without reaching the base class.
        RelayViewLoading(this, wParam, kWeekListRequestId);
        return 0;
    }
    // After the refresh the message still goes on to the base class, unlike the loading message
    // above.
    if (message == pal::WM_SYSCOLORCHANGE)
        if (rizviews::ISWeekList* view = GetView()) view->Refresh();
    return ICellCommon::WindowProc(message, wParam, lParam);
}

// The ticker.

CTimeListWnd::CTimeListWnd() : menu_chooser_(&TrackCellMenu) {
    pal::AtlAxWinInit();
}

CTimeListWnd::~CTimeListWnd() = default;

int CTimeListWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    CreateView();
    m_pTrWnd->LinkCell(this);
    return 0;
}

void CTimeListWnd::CreateView() {
    // The same guard as in the daily list: LoadSettings may call again without making a second
    // view.
    if (m_hWnd == 0 || view_.Host() != nullptr) return;
    if (!view_.Create(
            this, rizviews::kHogaListProgId, kTimeListViewId, rizviews::ISHogaList2::kIid,
            [this](pal::DISPID id, const std::vector<pal::VARIANT>& args) { OnViewEvent(id, args); }))
        return;
    rizviews::ISHogaList2* view = GetView();
    pal::com::Bstr name("ZELTAB_TIME_02");
    view->SetLayoutName(name.get());
    view->SetOption1(-1);
    view->SetOption2(-1);
    view->SetOption3(0);
}

void CTimeListWnd::OnDestroy() {
    // Destroyed before the base class cleans up, since the view's event handler points to this
    // cell.
    view_.Destroy();
    ICellCommon::OnDestroy();
}

void CTimeListWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    // The view fills the whole client area, without the one-pixel inset of the daily list, as no
    // frame is drawn around it here.
    if (pal::CWnd* host = view_.Host())
        host->MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

void CTimeListWnd::SetCode(const char* code) {
    ListCellCode(GetView(), code);
}

void CTimeListWnd::ResetContent() {
    if (rizviews::ISHogaList2* view = GetView()) view->Reset();
}

// The ticker keeps no settings, so the section is ignored and the call only makes sure that the
// view exists.
void CTimeListWnd::LoadSettings(const char*) {
    CreateView();
}

void CTimeListWnd::ApplyFonts() {
    ListCellFont(GetView());
}

void CTimeListWnd::OnCellNotify(void* data, int code) {
    if (data != nullptr || code != kCellNoticeColors) return;
    if (rizviews::ISHogaList2* view = GetView()) view->Refresh();
}

void CTimeListWnd::OnViewEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args) {
    if (id == rizviews::kEventBusy) RelayViewBusy(this, args, kTimeListRequestId);
    if (id == rizviews::kEventPoint) ListCellMenu(this, GetView(), args, menu_chooser_);
}

pal::LRESULT CTimeListWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_ZELTAB_VIEWLOADING) {
        RelayViewLoading(this, wParam, kTimeListRequestId);
        return 0;
    }
    return ICellCommon::WindowProc(message, wParam, lParam);
}
