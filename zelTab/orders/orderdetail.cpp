// The order detail popup.

#include "orderdetail.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QPointer>

#include "../src/cell.h"
#include "accgrid.h"
#include "acctab.h"
#include "confirmsend.h"
#include "editcell.h"
#include "orderdetailgrid.h"
#include "orderrecords.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/menu.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/stockorder.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/labelex.h"
#include "zelcontrol/pinpassword.h"
#include "zelcontrol/priceeditor.h"
#include "zeldata/accinfo.h"
#include "zeldata/ticodemgr.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace {

// A reply to a request of the popup arrives as this message: WindowProc hands its wParam (the
// request id) and lParam (the reply's handle) to OnReply.
constexpr pal::UINT kDetailWexReply = 2025;
constexpr pal::UINT kDetailWexPublish = 2031;
constexpr pal::UINT kDetailControlEvent = 0xBD1;
constexpr pal::COLORREF kDetailFace = 0xF0F0F0;
constexpr pal::COLORREF kDetailFrame = 0xBFBBB9;
constexpr int kDetailReplyFailed = 0x20000000;
// Bit 31 of the reply flag, which arrives as a signed int. The tests in OnReply cast the flag to
// unsigned first, so that both sides of the mask have the same type.
constexpr unsigned kDetailReplyContinues = 0x80000000u;

std::string DetailField(const char* field, unsigned width) {
    return FieldText(field, width);
}

// "%ld" with thousands separators.
std::string DetailCount(long value) {
    // vdd_AddComma edits the text in place, so 1234567 comes back as "1,234,567". Whoever reads
    // such a cell back as a number must take the commas out first, as SubmitOrder does.
    std::string text = std::to_string(value);
    vdd_AddComma(text);
    return text;
}

// HHMMSS as "HH:MM:SS"; other texts as they stand.
std::string DetailTime(const char* field) {
    // "093015" becomes "09:30:15". A text that is not exactly six characters long, an empty one
    // included, is returned unchanged, so the substr calls never start past its end.
    const std::string text = DetailField(field, 6);
    if (text.size() != 6) return text;
    return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
}

// Prices travel as whole hundredths: 1250 is shown as 12.50.
std::string DetailPrice(std::int32_t hundredths) {
    return FormattedDouble(hundredths / 100.0, 2, FMT_COMMA);
}

// The price, or the price type's text when there is none ("0.00" for a limit order).
std::string DetailPriceOrType(std::int32_t hundredths, char priceType) {
    if (hundredths > 0) return DetailPrice(hundredths);
    const std::string type = GetOrderConditionText(priceType);
    return type.empty() ? "0.00" : type;
}

// These words are also keys. The price type cell shows the translated word, and ShowChoiceMenu and
// SubmitOrder find the type again by comparing the cell with the same words. A word changed here
// must change in both of those lists, or the order would go out as a limit order. A code without a
// case here counts as LIMIT.
const char* DetailPriceTypeWord(char priceType) {
    switch (priceType) {
        case 'M':
            return "MP";
        case 'A':
            return "ATO";
        case 'C':
            return "ATC";
        case 'L':
            return "MTL";
        case 'K':
            return "MKT";
        default:
            return "LIMIT";
    }
}

// Needed before atol or AtofC, which stop at the first comma: "1,200" would be read as 1.
void DetailRemoveCommas(std::string& text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
}

// With one of these statuses the price, the volume and the price type can no longer be edited. The
// trustee cell follows a looser rule, see SetEditableCells.
bool DetailFinishedStatus(char status) {
    return status == '2' || status == '4' || status == '8';
}

// Gives back the popup's reference to a control of the control library.
template <class Control>
void DetailReleaseControl(Control*& control) {
    // The pointer is nulled after the release, so a second call on the same member does nothing.
    if (control != nullptr) control->GetUnknown()->Release();
    control = nullptr;
}

// Without a font the parameter is 0, which WM_SETFONT takes as a request for the system font.
pal::WPARAM DetailFontParam(int kind) {
    pal::CFont* font = zelGetCFont(kind);
    return reinterpret_cast<pal::WPARAM>(font != nullptr ? static_cast<pal::HFONT>(*font) : nullptr);
}

// Lets a control that could not be created pass through as a null window, which DetailMove,
// DetailShow and CaptionWidth accept. The layout code therefore needs no null checks of its own.
template <class Control>
pal::CWnd* DetailWnd(Control* control) {
    return control != nullptr ? control->GetWnd() : nullptr;
}

bool DetailHasWindow(pal::CWnd* wnd) {
    return wnd != nullptr && wnd->IsWindow();
}

void DetailMove(pal::CWnd* wnd, int x, int y, int cx, int cy) {
    if (DetailHasWindow(wnd)) wnd->MoveWindow(x, y, cx, cy, pal::TRUE);
}

void DetailShow(pal::CWnd* wnd, bool show) {
    if (DetailHasWindow(wnd)) wnd->ShowWindow(show ? pal::SW_SHOW : pal::SW_HIDE);
}

}  // namespace

// The focus goes to the inner price editor when that has a window, because that is where the
// typing takes place. Otherwise the cell itself takes it.
void FocusEditCell(zeltab::CEditCell& cell) {
    zelcontrol::IPriceEditor* editor = cell.GetEditor();
    if (editor != nullptr && editor->GetWnd() != nullptr && editor->GetWnd()->IsWindow())
        editor->GetWnd()->SetFocus();
    else
        cell.SetFocus();
}

// The edit cell object exists from here on, but its window is made in CreateControls, since it
// needs the order grid's window as its parent. The popup does not own the parent pointer and drops
// it in Dispose.
COrderDetailWndPopup::COrderDetailWndPopup(IOrderDetlParent* parent)
    : m_pParent(parent), m_pEditCell(std::make_unique<zeltab::CEditCell>()) {}

COrderDetailWndPopup::~COrderDetailWndPopup() {
    // Cleared before DestroyWindow, because that runs OnDestroy, which would otherwise call
    // CloseDetailPopup on the parent while the popup is already being deleted.
    m_pParent = nullptr;
    if (IsWindow()) DestroyWindow();
    // The references are given back after the window is gone, so the control objects outlive their
    // child windows.
    DetailReleaseControl(m_pClose);
    DetailReleaseControl(m_pReset);
    DetailReleaseControl(m_pBack);
    DetailReleaseControl(m_pSubmit);
    DetailReleaseControl(m_pPin);
    DetailReleaseControl(m_pPinLabel);
    DetailReleaseControl(m_pHeading);
    DetailReleaseControl(m_pCancel);
    DetailReleaseControl(m_pChange);
}

// Stores the keys without asking for anything; they take effect with the next inquiries. The
// details and the history use both keys, the deals use the order number alone.
void COrderDetailWndPopup::SetOrderKeys(std::int32_t orderNo, std::int32_t orderKey) {
    m_nOrderNo = orderNo;
    m_nOrderKey = orderKey;
}

pal::BOOL COrderDetailWndPopup::Open() {
    if (m_pParent == nullptr) return pal::FALSE;
    // Centred on the screen.
    const int width = pal::GetSystemMetrics(pal::SM_CXSCREEN);
    // The position is half of what the popup leaves free. On a 1920 x 1080 screen a popup of 800 x
    // 690 goes to x = 560 and y = 195.
    const int height = pal::GetSystemMetrics(pal::SM_CYSCREEN);
    const int x = (width - kWidth) / 2;
    const int y = (height - kHeight) / 2;
    const char* wndClass = pal::AfxRegisterWndClass(0);
    if (!CreateEx(0, wndClass, "", 0x82C90000, x, y, kWidth, kHeight, m_pParent->GetParentHwnd(), 0))
        return pal::FALSE;
    // Creating the window has already run OnCreate, so the controls and grids exist here. The
    // inquiries come last because replies are sent to m_hWnd and written into those grids.
    ShowWindow(pal::SW_SHOW);
    SetWindowText(EXLC("Order Detatils"));
    SendInquiries();
    return pal::TRUE;
}

// Can be called while earlier inquiries are still out. Their ids are overwritten by the new ones,
// so a late reply for the former order ends its wait level in OnReply but matches no branch there
// and is not shown.
void COrderDetailWndPopup::Reload(std::int32_t orderNo, std::int32_t orderKey) {
    SetOrderKeys(orderNo, orderKey);
    SendInquiries();
}

void COrderDetailWndPopup::ReloadSavedPin() {
    if (m_pPin != nullptr) m_pPin->LoadSavedPin();
}

void COrderDetailWndPopup::EndAllWaits() {
    // Replies that will never be read end their wait levels with the popup.
    if (m_pParent != nullptr)
        for (std::size_t n = m_waits.size(); n > 0; --n)
            m_pParent->EndWait();
    // Emptying the set makes a second call harmless to the parent's count: Dispose calls this, and
    // the OnDestroy it sets off calls it again.
    m_waits.clear();
}

// Ends the popup's life in one of three ways: a window already being destroyed leaves the deletion
// to PostNcDestroy, a live window is destroyed and deleted on that same path, and a popup without
// a window is deleted here. The caller must not use the pointer afterwards.
void COrderDetailWndPopup::Dispose() {
    m_bDisposed = true;
    EndAllWaits();
    m_pParent = nullptr;
    // A window being destroyed frees the popup when its last message is done (PostNcDestroy).
    if (m_bDestroying) return;
    if (IsWindow()) {
        // PostNcDestroy runs inside this call and deletes the object, so nothing may touch a
        // member after it.
        DestroyWindow();
        return;
    }
    delete this;
}

// Runs after the last message of the window. When Dispose has not been called, the object stays
// alive without a window, and with m_bDestroying cleared a later Dispose takes the direct delete.
void COrderDetailWndPopup::PostNcDestroy() {
    m_bDestroying = false;
    if (m_bDisposed) delete this;
}

// ---- creation and layout ----

int COrderDetailWndPopup::OnCreate(pal::LPCREATESTRUCT cs) {
    // A result of -1 makes the window creation fail, and Open then returns FALSE.
    if (CWndFrameWnd::OnCreate(cs) == -1) return -1;
    CreateControls();
    return 0;
}

// Builds the child windows once per window. The buttons, labels and PIN field start with an empty
// rectangle and the grids with a provisional one; LayoutControls(0) at the end gives them their
// places. The order grid comes first because the edit cell is created as a child of its window.
void COrderDetailWndPopup::CreateControls() {
    const int g = zelGetControlHGap();
    const int v = zelGetControlVGap();
    pal::RECT client{};
    GetClientRect(&client);
    const pal::RECT gridRect{g, v, client.right - g, v + 275};
    const pal::RECT none{0, 0, 0, 0};
    const PimColor face = RgbMakePimColor(kDetailFace);
    const PimColor text = RgbMakePimColor(zelGetColor2(2, 1));

    m_pOrderGrid = std::make_unique<COrdDetailGrid>(this);
    m_pOrderGrid->m_nKind = COrdDetailGrid::kOrderForm;
    m_pOrderGrid->CreateGrid(pal::WS_CHILD | pal::WS_VISIBLE, gridRect, this, IDC_ORDER_GRID);

    m_pEditCell->Create(nullptr, nullptr, 0x56010000, none, m_pOrderGrid->GetGridWnd(), IDC_EDIT_CELL);
    m_pEditCell->SetNotifyWindow(m_hWnd);
    m_pEditCell->ShowWindow(pal::SW_HIDE);

    // When no button can be made the member stays null, and the rest of the popup works without
    // it. The caption passed in is the English text, which EXLC looks up for display.
    auto makeButton = [&](zelcontrol::IButtonEx*& button, const char* caption, int id) {
        button = zelCreateButton();
        if (button == nullptr) return;
        if (auto* wnd = dynamic_cast<pal::CButton*>(button->GetWnd())) {
            wnd->Create(EXLC(caption), 0x56010000, none, this, static_cast<pal::UINT>(id));
            wnd->SendMessage(pal::WM_SETFONT, DetailFontParam(4), 1);
            wnd->SendMessage(pal::WM_SETFONT, DetailFontParam(3), 1);
        }
        button->SetColorSet(1, pal::FALSE);
        button->SetFaceStyle(15);
    };
    auto makeLabel = [&](zelcontrol::ILabelEx*& label, const char* caption, pal::DWORD style, int id,
                         int align) {
        label = zelCreateLabel();
        if (label == nullptr) return;
        if (auto* wnd = dynamic_cast<pal::CStatic*>(label->GetWnd())) {
            wnd->Create(EXLC(caption), style, none, this, static_cast<pal::UINT>(id));
            wnd->SendMessage(pal::WM_SETFONT, DetailFontParam(3), 1);
        }
        label->SetTextAlignment(align);
        label->SetBorderStyle(0);
        label->SetKeepCustomColors(pal::TRUE);
        label->SetBackColor(face);
        label->SetForeColor(text);
    };

    makeLabel(m_pHeading, "", 0x56010000, IDC_HEADING, 1);
    makeButton(m_pChange, "Change Order", IDC_CHANGE);
    if (m_pChange != nullptr) m_pChange->SetBackColor(face);
    makeButton(m_pCancel, "Cancel Order", IDC_CANCEL);
    makeButton(m_pSubmit, "Submit", IDC_SUBMIT);
    makeButton(m_pBack, "Back", IDC_BACK);
    makeButton(m_pReset, "Reset", IDC_RESET);
    makeButton(m_pClose, "Close", IDC_CLOSE);
    makeLabel(m_pPinLabel, "PIN", 0x56000020, IDC_PIN_LABEL, 7);
    // Hidden until LayoutControls finds both an editing mode and a customer login. The PIN field
    // below starts hidden for the same reason.
    DetailShow(DetailWnd(m_pPinLabel), false);

    m_pPin = zelPINPassword();
    if (m_pPin != nullptr) {
        m_pPin->GetWnd()->Create(nullptr, nullptr, 0x56010000, none, this, IDC_PIN);
        m_pPin->GetWnd()->ShowWindow(pal::SW_HIDE);
        m_pPin->LoadSavedPin();
        m_pPin->SetKeepColors(1);
        m_pPin->SetColorSet(1);
        m_pPin->SetBackColor(face);
        m_pPin->SetEditBackColor(RgbMakePimColor(0xFFFFFF));
        m_pPin->SetEditForeColor(RgbMakePimColor(0x000000));
        m_pPin->SetCheckBackColor(face);
    }

    m_pDealGrid = std::make_unique<COrdDetailGrid>(this);
    // kDeals and kHistory are also the values OnGridNotice compares lParam with when a list
    // reports its end, which is how it knows which list needs its next page.
    m_pDealGrid->m_nKind = COrdDetailGrid::kDeals;
    m_pDealGrid->CreateGrid(pal::WS_CHILD | pal::WS_VISIBLE, gridRect, this, IDC_DEAL_GRID);
    m_pHistoryGrid = std::make_unique<COrdDetailGrid>(this);
    m_pHistoryGrid->m_nKind = COrdDetailGrid::kHistory;
    m_pHistoryGrid->CreateGrid(pal::WS_CHILD | pal::WS_VISIBLE, gridRect, this, IDC_HISTORY_GRID);

    LayoutControls(0);
}

// Decides whether the PIN label and field are placed and shown. SubmitOrder does not ask this; it
// looks at whether a PIN text is there.
bool COrderDetailWndPopup::IsCustomer() const {
    return zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0;
}

// Measures the caption the window has now, so a translated caption gets a button of its own width.
// A control without a window counts as 0 wide.
int COrderDetailWndPopup::CaptionWidth(pal::CDC& dc, pal::CWnd* wnd) const {
    if (!DetailHasWindow(wnd)) return 0;
    pal::CFont* font = zelGetCFont(4);
    return zelGetFontStringSize2(dc.GetSafeHdc(), font != nullptr ? static_cast<pal::HFONT>(*font) : nullptr,
                                 wnd->GetWindowText().c_str(), 1)
        .cx;
}

// Switches between viewing (0), changing (1) and cancelling (2), and places every control for that
// mode. The mode is stored even when there is no window to lay out. No inquiry is sent here: a
// caller that wants fresh values calls SendInquiries itself.
void COrderDetailWndPopup::LayoutControls(int mode) {
    m_nMode = mode;
    if (!IsWindow()) return;
    const int h = zelGetControlHeight(0);
    const int g = zelGetControlHGap();
    const int v = zelGetControlVGap();
    pal::RECT rc{};
    GetClientRect(&rc);
    const int w = rc.right - rc.left;
    pal::CDC* dc = GetDC();
    auto cx = [&](pal::CWnd* wnd) { return dc != nullptr ? CaptionWidth(*dc, wnd) : 0; };
    const bool customer = IsCustomer();

    // First row: the heading at the left; Back, Change Order and Cancel Order from the right.
    const int y1 = v + 4;
    DetailMove(DetailWnd(m_pHeading), g, y1, w / 2 - g, h);
    // The list runs from right to left. With rc.right 800, a gap of 5, Cancel Order 90 wide and
    // Change Order 100 wide, Cancel Order takes 705 to 795, right becomes 700, and Change Order
    // takes 600 to 700.
    int right = rc.right - g;
    for (pal::CWnd* wnd : {DetailWnd(m_pCancel), DetailWnd(m_pChange), DetailWnd(m_pBack)}) {
        const int width = cx(wnd);
        DetailMove(wnd, right - width, y1, width, h);
        right -= width + g;
    }

    // Second row: Submit at the right, the PIN for a customer, then Reset.
    const int y2 = 2 * v + 4 + h;
    const int submitWidth = cx(DetailWnd(m_pSubmit));
    const int submitX = rc.right - g - submitWidth;
    DetailMove(DetailWnd(m_pSubmit), submitX, y2, submitWidth, h);
    // Holds the left edge of what has been placed so far, so Reset lands beside Submit, or beside
    // the PIN label for a customer. With submitX 700, a gap of 5 and a label 30 wide, the PIN
    // field starts at 590, the label at 555, and Reset ends at 550.
    int leftmost = submitX;
    if (customer) {
        const int pinX = submitX - 2 * g - 100;
        DetailMove(DetailWnd(m_pPin), pinX, y2, 100, h);
        const int labelWidth = cx(DetailWnd(m_pPinLabel));
        leftmost = pinX - g - labelWidth;
        DetailMove(DetailWnd(m_pPinLabel), leftmost, y2, labelWidth, h);
    }
    const int resetWidth = cx(DetailWnd(m_pReset));
    DetailMove(DetailWnd(m_pReset), leftmost - g - resetWidth, y2, resetWidth, h);

    // Back, Reset and Submit belong to both editing modes, and the PIN additionally needs a
    // customer. Change Order and Cancel Order stay visible in every mode; UpdateOrderButtons
    // enables or disables them.
    const bool editing = mode == 1 || mode == 2;
    DetailShow(DetailWnd(m_pBack), editing);
    DetailShow(DetailWnd(m_pReset), editing);
    DetailShow(DetailWnd(m_pSubmit), editing);
    DetailShow(DetailWnd(m_pPinLabel), editing && customer);
    DetailShow(DetailWnd(m_pPin), editing && customer);
    for (pal::CWnd* wnd :
         {DetailWnd(m_pChange), DetailWnd(m_pCancel), DetailWnd(m_pHeading), DetailWnd(m_pClose)})
        DetailShow(wnd, true);

    // The grids: the order form (rows 3 and 5 only in change mode), the deals, the history.
    const int gy = y2 + h + 4 * v;
    // The two rows opened in change mode are 25 high each, so the grid grows by 50, from 175 to
    // 225. A new row height needs the same correction here.
    int orderHeight = 175;
    if (m_pOrderGrid != nullptr && m_pOrderGrid->IsWindow()) {
        m_pOrderGrid->SetRowHeight(3, mode == 1 ? 25 : 0);
        m_pOrderGrid->SetRowHeight(5, mode == 1 ? 25 : 0);
        SetEditableCells(mode == 1 ? pal::TRUE : pal::FALSE);
        if (mode == 1) orderHeight = 225;
        m_pOrderGrid->MoveWindow(rc.left + g, gy, (rc.right - g) - (rc.left + g), orderHeight, pal::TRUE);
    }
    // The deals keep a height of 100 and the history takes what is left above the Close button.
    // With a client height of 660, v = 5, h = 20 and mode 0, gy is 74, the deals start at 269, the
    // history at 389, and it is 231 high. In change mode both lists move down 50 and the history
    // shrinks to 181.
    const int dealTop = gy + orderHeight + 4 * v;
    if (m_pDealGrid != nullptr && m_pDealGrid->IsWindow())
        m_pDealGrid->MoveWindow(g, dealTop, rc.right - 2 * g, 100, pal::TRUE);
    const int historyTop = dealTop + 100 + 4 * v;
    if (m_pHistoryGrid != nullptr && m_pHistoryGrid->IsWindow())
        m_pHistoryGrid->MoveWindow(g, historyTop, rc.right - 2 * g, (rc.bottom - 4 * v - h) - historyTop,
                                   pal::TRUE);

    if (pal::CWnd* close = DetailWnd(m_pClose); DetailHasWindow(close)) {
        const int width = cx(close);
        close->MoveWindow((rc.right - width) / 2, rc.bottom - v - h, width, h, pal::TRUE);
    }
    // Released after the last caption has been measured, since cx uses this device context up to
    // the Close button.
    if (dc != nullptr) ReleaseDC(dc);

    for (COrdDetailGrid* grid : {m_pOrderGrid.get(), m_pDealGrid.get(), m_pHistoryGrid.get()})
        if (grid != nullptr && grid->IsWindow()) grid->RedrawAll();
    // The frames around the grids are drawn by the popup, not by the grids, so its whole surface
    // has to be painted again when a grid has moved or changed height.
    RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_ALLCHILDREN);
}

// ---- painting, frame ----

void COrderDetailWndPopup::PaintClient(pal::CDC& dc) {
    // Shared by OnPaint, OnNcPaint and OnNcActivate. It fills the background and then draws a one
    // pixel frame around each grid that has a window.
    pal::RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, kDetailFace);
    pal::CPen pen(pal::PS_SOLID, 1, kDetailFrame);
    pal::CPen* old = dc.SelectObject(&pen);
    // Without the empty brush, Rectangle would fill its inside and paint over the grid's area.
    dc.SelectStockObject(pal::NULL_BRUSH);
    for (COrdDetailGrid* grid : {m_pOrderGrid.get(), m_pDealGrid.get(), m_pHistoryGrid.get()}) {
        if (grid == nullptr || !grid->IsWindow()) continue;
        pal::RECT r{};
        grid->GetWindowRect(&r);
        ScreenToClient(&r);
        // Rectangle leaves out its right and bottom edge. For a grid from 5 to 795 the call gets 4
        // and 796, and the lines fall on pixels 4 and 795, just outside the grid.
        dc.Rectangle(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    }
    // The pen is a local object, so it must leave the device context before it is destroyed at the
    // end of the method.
    dc.SelectObject(old);
    if (m_pPinLabel != nullptr) {
        m_pPinLabel->SetKeepCustomColors(pal::TRUE);
        m_pPinLabel->SetBackColor(RgbMakePimColor(kDetailFace));
        m_pPinLabel->SetForeColor(RgbMakePimColor(zelGetColor2(2, 1)));
    }
}

void COrderDetailWndPopup::OnPaint() {
    pal::CPaintDC dc(this);
    PaintClient(dc);
}

// Reports the background as erased. PaintClient fills the whole client area itself, and an extra
// erase before it would show as flicker.
pal::BOOL COrderDetailWndPopup::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void COrderDetailWndPopup::OnNcPaint() {
    {
        // The inner block ends the client device context before the base class paints the frame.
        pal::CClientDC dc(this);
        PaintClient(dc);
    }
    CWndFrameWnd::OnNcPaint();
}

pal::BOOL COrderDetailWndPopup::OnNcActivate(pal::BOOL active) {
    {
        pal::CClientDC dc(this);
        PaintClient(dc);
    }
    return CWndFrameWnd::OnNcActivate(active);
}

void COrderDetailWndPopup::OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) {
    m_bFramePress = true;
    CWndFrameWnd::OnNcLButtonDown(hit, screen_point);
}

void COrderDetailWndPopup::OnDestroy() {
    // Set before the parent is told below. If the parent answers with Dispose, that call sees the
    // flag and returns without deleting, so the rest of this method still has its members. The
    // deletion follows in PostNcDestroy.
    m_bDestroying = true;
    KillTimer(kReloadTimer);
    EndAllWaits();
    // Closed from the frame (its close button), or by the window system (its close key, with no
    // press on the frame before): the view forgets the popup and frees it. Told only after a
    // press on the frame, the view would keep a popup without a window after a close by the key,
    // reload it on the next order and never show one again. A close the view asked for
    // (Dispose) has let go of the parent already.
    m_bFramePress = false;
    if (m_pParent != nullptr) m_pParent->CloseDetailPopup();
    // The edit cell goes before the grids because its window is a child of the order grid's window
    // and would be destroyed along with it.
    if (m_pEditCell != nullptr && m_pEditCell->IsWindow()) m_pEditCell->DestroyWindow();
    m_pEditCell.reset();
    for (std::unique_ptr<COrdDetailGrid>* grid : {&m_pOrderGrid, &m_pDealGrid, &m_pHistoryGrid}) {
        if (*grid != nullptr && (*grid)->IsWindow()) (*grid)->DestroyWindow();
        grid->reset();
    }
    CWndFrameWnd::OnDestroy();
}

pal::BOOL COrderDetailWndPopup::PreTranslateMessage(pal::MSG* msg) {
    // A cell number other than -1 means an edit is open. While the focus is inside the popup the
    // wheel message is then swallowed, so the grid cannot scroll away under the editor.
    if (msg->message == pal::WM_MOUSEWHEEL && m_pEditCell != nullptr && m_pEditCell->GetCol() != -1 &&
        m_pEditCell->GetRow() != -1) {
        pal::CWnd* focus = pal::CWnd::GetFocus();
        if (focus != nullptr && (focus == this || IsChild(focus))) return pal::TRUE;
    }
    return CWndFrameWnd::PreTranslateMessage(msg);
}

// ---- messages ----

pal::LRESULT COrderDetailWndPopup::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kDetailWexReply:
            return OnReply(static_cast<int>(wParam), lParam);
        // These messages end here and do not reach the base class.
        case kDetailWexPublish:
        case kDetailControlEvent:
        case pal::WM_SYSCOLORCHANGE:
            return 0;
        case COrdDetailGrid::kNotice:
            return OnGridNotice(static_cast<int>(wParam), lParam);
        // The system uses the low four bits of wParam for itself, so they are masked off before
        // the command is compared.
        case pal::WM_SYSCOMMAND:
            // The popup keeps its 800 x 690: a maximise (the caption's double click, the
            // maximise box) is refused, and one the window system made already is undone. With
            // no sizing frame and no maximise, no size limits (WM_GETMINMAXINFO) are needed.
            if ((wParam & 0xFFF0) == pal::SC_MAXIMIZE) {
                if (IsZoomed()) ShowWindow(pal::SW_RESTORE);
                return 0;
            }
            return CWndFrameWnd::WindowProc(message, wParam, lParam);
        default:
            return CWndFrameWnd::WindowProc(message, wParam, lParam);
    }
}

pal::BOOL COrderDetailWndPopup::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(wParam)) {
        case IDC_CHANGE:
            // Change and cancel mode start from the values already in the grid; no new inquiry is
            // sent.
            LayoutControls(1);
            return pal::TRUE;
        case IDC_CANCEL:
            LayoutControls(2);
            return pal::TRUE;
        case IDC_BACK:
            // Typed values are dropped by asking again: the details reply overwrites the cells of
            // the order form. Reset does the same but stays in the current mode.
            LayoutControls(0);
            SendInquiries();
            return pal::TRUE;
        case IDC_RESET:
            SendInquiries();
            return pal::TRUE;
        case IDC_SUBMIT: {
            // Taken before SubmitOrder, because a reply handled while the confirmation is open can
            // set the mode back to 0, and the id must still go to the right member.
            const bool cancel = m_nMode == 2;
            (cancel ? m_nCancelRequest : m_nChangeRequest) = 0;
            // The popup may go while the order confirmation runs.
            const QPointer<COrderDetailWndPopup> self(this);
            const int id = SubmitOrder(cancel ? pal::TRUE : pal::FALSE);
            // An id of -1 or any other below 10 can be stored too. It matches no reply, since
            // OnReply leaves before its comparisons for such ids.
            if (self) (cancel ? m_nCancelRequest : m_nChangeRequest) = id;
            return pal::TRUE;
        }
        case IDC_CLOSE:
            // The parent may dispose of the popup in this call, so the method returns without
            // using a member again.
            if (m_pParent != nullptr) m_pParent->CloseDetailPopup();
            return pal::TRUE;
        default:
            return CWndFrameWnd::OnCommand(wParam, lParam);
    }
}

// A window timer repeats until it is killed, so it is stopped before the reload and each order
// reply leads to one reload.
void COrderDetailWndPopup::OnTimer(pal::UINT_PTR id) {
    if (id != kReloadTimer) {
        CWndFrameWnd::OnTimer(id);
        return;
    }
    // About a second after an order's reply: the order is read again.
    KillTimer(kReloadTimer);
    Reload(m_nOrderNo, m_nOrderKey);
}

void COrderDetailWndPopup::ShowMessage(const char* text) {
    pal::MessageBox(m_hWnd, text != nullptr ? text : "", zelGetProductName(), pal::MB_OK);
}

// ---- the inquiries ----

int COrderDetailWndPopup::Sent(int id) {
    // Ids from 10 up stand for a request that is out. A lower result means nothing will come back,
    // so no wait level is begun that nobody would end. The id is passed on unchanged for the
    // caller to store.
    if (id >= 10 && m_pParent != nullptr) {
        m_waits.insert(id);
        m_pParent->BeginWait();
    }
    return id;
}

// Three separate requests whose replies may come in any order; OnReply tells them apart by id. The
// two lists are emptied at once, while the order form keeps its old values until its reply
// arrives.
void COrderDetailWndPopup::SendInquiries() {
    RequestDetails();
    RequestDeals(false);
    RequestChangeHistory(false);
}

void COrderDetailWndPopup::RequestDetails() {
    ZEVU_JXVDSORDERDETAILSINQ_RQ_INPUT0 block{};
    block.orderNo = m_nOrderNo;
    block.orderKey = m_nOrderKey;
    // The conversion works on the block in place, so it has to come after the last field is filled
    // and right before sending.
    SwapOrderDetailsRequest(block);
    char session[WEX_SESSION_HEADER_LEN];
    MakeOrderSessionHeader(session);
    m_nDetailsRequest =
        Sent(WexRqNgi(m_hWnd, kOrderDetailsSubject, &block, sizeof block, 0, 10, session, 1, 0));
}

// With next false the list is emptied and read from key 0. With next true the page after the last
// one is asked for, using the key that page's reply left in m_nDealNextKey, and its rows are added
// below the present ones.
void COrderDetailWndPopup::RequestDeals(bool next) {
    if (!next && m_pDealGrid != nullptr) m_pDealGrid->DeleteAll();
    ZEVU_JXVDSDEALDETAILSINQ_RQ_INPUT0 block{};
    block.orderNo = m_nOrderNo;
    block.nextKey = next ? m_nDealNextKey : 0;
    block.rowsPerPage = kDealRowsPerPage;
    SwapDealRequest(block);
    char session[WEX_SESSION_HEADER_LEN];
    MakeOrderSessionHeader(session);
    m_nDealRequest =
        Sent(WexRqNgi(m_hWnd, kDealDetailsSubject, &block, sizeof block, next ? 0x40 : 0, 10, session, 1, 0));
}

// Pages like RequestDeals, with a next key of its own, but this request also names the order key.
void COrderDetailWndPopup::RequestChangeHistory(bool next) {
    if (!next && m_pHistoryGrid != nullptr) m_pHistoryGrid->DeleteAll();
    ZEVU_JXVDSCHANGEHISTORYINQ_RQ_INPUT0 block{};
    block.orderNo = m_nOrderNo;
    block.nextKey = next ? m_nHistoryNextKey : 0;
    block.rowsPerPage = kHistoryRowsPerPage;
    block.orderKey = m_nOrderKey;
    SwapHistoryRequest(block);
    char session[WEX_SESSION_HEADER_LEN];
    MakeOrderSessionHeader(session);
    m_nHistoryRequest = Sent(
        WexRqNgi(m_hWnd, kChangeHistorySubject, &block, sizeof block, next ? 0x40 : 0, 10, session, 1, 0));
}

void COrderDetailWndPopup::TakeFailureNotice() {
    const auto endWaitOf = [this](int id) {
        m_waits.erase(id);
        if (m_pParent != nullptr) m_pParent->EndWait();
    };
    // The notice names no request: it is taken as the first of the popup's requests still out,
    // which is forgotten (so a next page can be asked for again) and whose wait level ends.
    for (int* request :
         {&m_nDetailsRequest, &m_nDealRequest, &m_nHistoryRequest, &m_nChangeRequest, &m_nCancelRequest}) {
        // Ids below 10 never enter m_waits, so unsent or failed requests are skipped here. If
        // details 41 has been answered while deals 42 and history 43 are out, the notice is
        // charged to 42, and 43 keeps its wait level.
        const int id = *request;
        if (m_waits.count(id) == 0) continue;
        TakePendingReply(0, *request, [&] { endWaitOf(id); });
        return;
    }
    // Only requests that a newer one replaced are out: one of their levels ends.
    if (!m_waits.empty()) endWaitOf(*m_waits.begin());
}

// Every reply passes through here. A reply whose id matches none of the stored ones, for example
// from before a reload, ends its wait level and is otherwise ignored.
pal::LRESULT COrderDetailWndPopup::OnReply(int id, pal::LPARAM map) {
    // The request layer's failure notice (id 0: a reply it could not read, or every open request
    // when the PC server ends) ends the level of one request still out.
    if (id == 0) {
        TakeFailureNotice();
        return 0;
    }
    // Otherwise only a reply to one of the popup's own requests ends the wait level its request
    // began.
    if (m_waits.erase(id) != 0 && m_pParent != nullptr) m_pParent->EndWait();
    if (id < 10) return 0;
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    int flag = 0;
    // Reads the reply into the given buffer and returns the bytes received, or 0 after showing the
    // message of a failed reply. It also fills flag, which the list branches test afterwards for a
    // further page, so that test must come after the read.
    auto read = [&](void* buffer, int size) {
        const int got =
            WexGetRp(m_hWnd, static_cast<int>(map), subject, buffer, size, &flag, message, 0, nullptr);
        if (got <= 0 || (flag & kDetailReplyFailed) != 0) {
            ShowMessage(message);
            return 0;
        }
        return got;
    };
    if (id == m_nDetailsRequest) {
        auto reply = std::make_unique<OrderDetailsReply>();
        if (read(reply.get(), sizeof(OrderDetailsReply)) <= 0) return 0;
        SwapOrderDetailsReply(*reply);
        ShowOrderDetails(*reply);
        UpdateOrderButtons();
        // Which cells may be edited depends on the status that has just arrived, so the marks are
        // set again when the user is in change mode.
        if (m_nMode == 1) SetEditableCells(pal::TRUE);
    } else if (id == m_nDealRequest) {
        // Cleared before the read, so that a page that fails does not block the next request:
        // OnGridNotice asks for one only while this is below 10.
        m_nDealRequest = 0;
        auto reply = std::make_unique<DealDetailsReply>();
        const int got = read(reply.get(), sizeof(DealDetailsReply));
        if (got <= 0) return 0;
        SwapDealReply(*reply);
        // The row count is worked out from the header's count, the page size and the bytes
        // received, and AppendDeals uses it as its loop limit over reply.rows.
        AppendDeals(*reply, ListRowsToShow(reply->header.count, kDealRowsPerPage, got,
                                           sizeof(ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT1)));
        m_bDealsNext = (static_cast<unsigned>(flag) & kDetailReplyContinues) != 0;
        // The key is taken over only when more rows follow. Without the continue bit the old key
        // stays, but m_bDealsNext is then false and it is not used.
        if (m_bDealsNext) m_nDealNextKey = reply->header.nextKey;
    } else if (id == m_nHistoryRequest) {
        m_nHistoryRequest = 0;
        auto reply = std::make_unique<ChangeHistoryReply>();
        const int got = read(reply.get(), sizeof(ChangeHistoryReply));
        if (got <= 0) return 0;
        SwapHistoryReply(*reply);
        AppendChangeHistory(*reply, ListRowsToShow(reply->header.count, kHistoryRowsPerPage, got,
                                                   sizeof(ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT1)));
        m_bHistoryNext = (static_cast<unsigned>(flag) & kDetailReplyContinues) != 0;
        if (m_bHistoryNext) m_nHistoryNextKey = reply->header.nextKey;
    } else if (id == m_nCancelRequest || id == m_nChangeRequest) {
        // The reply has not been read at this point. Its handle goes on as it is, because the
        // order sender reads order replies itself.
        OnOrderReply(id, map);
    }
    return 0;
}

void COrderDetailWndPopup::ShowOrderDetails(const OrderDetailsReply& reply) {
    // Kept before the grid is looked for, so m_details is current even when there is nothing to
    // draw into.
    m_details = reply;
    const ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1& r = reply.records[0];
    COrdDetailGrid* grid = m_pOrderGrid.get();
    if (grid == nullptr) return;
    // Drawing is held back while the cells are filled and must be switched on again below; a
    // return added in between would leave the grid without updates.
    grid->EnableUpdate(pal::FALSE);
    char number[64];
    std::snprintf(number, sizeof number, "%ld / %ld", static_cast<long>(r.refNo),
                  static_cast<long>(r.orderNo));
    grid->QuickSetText(1, 0, number);
    grid->QuickSetText(3, 0, EXLC("N/A"));
    grid->QuickSetText(1, 1, date2string(static_cast<unsigned>(r.tradeDate), true).c_str());
    grid->QuickSetText(3, 1, DetailTime(r.tradeTime).c_str());
    grid->QuickSetText(5, 1, DetailField(r.traderId, 4).c_str());
    const std::string symbol = DetailField(r.symbol, 20);
    // The suffix is for display only: symbol "ABC" with trustee '2' is shown as "ABC-R". The name
    // lookup below and SubmitOrder use the plain symbol.
    const std::string shownSymbol = symbol + (r.trustee == '2' ? "-R" : "");
    grid->QuickSetText(1, 2, shownSymbol.c_str());
    grid->QuickSetText(3, 2, EXLC(r.side == 'B' ? "Buy" : "Sell"));
    grid->QuickSetText(1, 3, EXLC(r.trustee == '2' ? "NVDR" : "NORMAL"));
    grid->QuickSetText(1, 4, DetailPriceOrType(r.price, r.priceType).c_str());
    grid->QuickSetText(3, 4, DetailCount(r.volume).c_str());
    grid->QuickSetText(1, 5, EXLC(DetailPriceTypeWord(r.priceType)));
    grid->QuickSetText(1, 6, DetailCount(r.iceberg).c_str());
    grid->QuickSetText(3, 6, EXLC(r.validity == 'I' ? "IOC" : r.validity == 'F' ? "FOK" : ""));
    grid->QuickSetText(5, 6,
                       EXLC(r.orderType == 'S'   ? "Short lending"
                            : r.orderType == 'V' ? "Auto Order"
                                                 : "Normal"));
    std::string status = "Approve";
    // Status '9' shows its word alone; for the others the reason code follows in brackets.
    if (r.status != '9')
        status = std::string(GetOrderStatusText(r.status)) + " (" + DetailField(r.reason, 3) + ")";
    grid->QuickSetText(1, 7, status.c_str());
    grid->QuickSetText(3, 7, DetailCount(r.matched).c_str());
    // The open rest of the order: 1000 ordered, 300 matched and 200 cancelled leaves 500.
    grid->QuickSetText(5, 7, DetailCount(static_cast<long>(r.volume) - r.matched - r.cancelled).c_str());
    grid->QuickSetText(1, 8, DetailField(r.cancelId, 4).c_str());
    grid->QuickSetText(3, 8, DetailTime(r.cancelTime).c_str());
    grid->QuickSetText(5, 8, DetailCount(r.cancelled).c_str());
    grid->EnableUpdate(pal::TRUE);
    grid->RedrawAll();

    if (zeldata::IZelTiCodeMgr* codes = zeldata::zelGetITiCodeMgr();
        codes != nullptr && m_pHeading != nullptr) {
        // An empty symbol clears the heading. A symbol the code table has no name for still shows,
        // followed by the colon alone.
        std::string heading;
        if (!symbol.empty()) {
            const char* name = codes->GetName(symbol.c_str());
            heading = shownSymbol + " : " + (name != nullptr ? name : "");
        }
        m_pHeading->SetText(heading.c_str());
    }
}

bool COrderDetailWndPopup::IsFinished() const {
    return DetailFinishedStatus(Order().status);
}

// Status '2' turns off Cancel Order but leaves Change Order on. Statuses '4' and '8' turn off
// Cancel Order, and Change Order stays on only if something was matched: 300 matched enables it, 0
// disables it. With any other status both are enabled.
void COrderDetailWndPopup::UpdateOrderButtons() {
    const ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1& r = Order();
    bool change = true;
    bool cancel = r.status != '2';
    if (r.status == '4' || r.status == '8') {
        change = r.matched > 0;
        cancel = false;
    }
    if (pal::CWnd* wnd = DetailWnd(m_pChange); DetailHasWindow(wnd))
        wnd->EnableWindow(change ? pal::TRUE : pal::FALSE);
    if (pal::CWnd* wnd = DetailWnd(m_pCancel); DetailHasWindow(wnd))
        wnd->EnableWindow(cancel ? pal::TRUE : pal::FALSE);
}

// Adds rows below those already there, so pages follow one another; emptying the list is left to
// RequestDeals. No rows or no grid leaves everything as it is.
void COrderDetailWndPopup::AppendDeals(const DealDetailsReply& reply, int rows) {
    COrdDetailGrid* grid = m_pDealGrid.get();
    if (rows <= 0 || grid == nullptr) return;
    grid->EnableUpdate(pal::FALSE);
    for (int i = 0; i < rows; ++i) {
        const ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT1& d = reply.rows[i];
        grid->AppendRow();
        const long row = grid->GetNumberRows() - 1;
        grid->FormatRow(row);
        grid->QuickSetText(0, row, DetailTime(d.time).c_str());
        grid->QuickSetText(1, row, std::to_string(d.dealNo).c_str());
        grid->QuickSetText(2, row, DetailField(d.traderId, 4).c_str());
        grid->QuickSetText(3, row, DetailPrice(d.price).c_str());
        grid->QuickSetText(4, row, DetailCount(d.volume).c_str());
        // The small addition keeps an amount whose binary value lies just under its decimal one
        // from losing a hundredth when it is formatted. It is far too small to show in two
        // decimals.
        grid->QuickSetText(
            5, row, FormattedDouble(static_cast<double>(d.amount) / 100.0 + 0.00001, 2, FMT_COMMA).c_str());
    }
    grid->EnableUpdate(pal::TRUE);
    grid->FitLastColumn();
}

void COrderDetailWndPopup::AppendChangeHistory(const ChangeHistoryReply& reply, int rows) {
    COrdDetailGrid* grid = m_pHistoryGrid.get();
    if (rows <= 0 || grid == nullptr) return;
    grid->EnableUpdate(pal::FALSE);
    for (int i = 0; i < rows; ++i) {
        const ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT1& h = reply.rows[i];
        grid->AppendRow();
        const long row = grid->GetNumberRows() - 1;
        grid->FormatRow(row);
        grid->QuickSetText(0, row, DetailField(h.accountNo, 10).c_str());
        grid->QuickSetText(1, row, DetailPriceOrType(h.price, h.priceType).c_str());
        grid->QuickSetText(2, row, DetailCount(h.volume).c_str());
        grid->QuickSetText(3, row, DetailCount(h.iceberg).c_str());
        grid->QuickSetText(4, row, std::string(1, h.trustee).c_str());
        grid->QuickSetText(5, row, DetailTime(h.time).c_str());
        grid->QuickSetText(6, row, DetailField(h.traderId, 4).c_str());
        // The field may be filled to its last byte without a closing zero, so the length is
        // bounded by the field's size before the string is built.
        grid->QuickSetText(7, row, std::string(h.detail, strnlen(h.detail, sizeof h.detail)).c_str());
    }
    grid->EnableUpdate(pal::TRUE);
    grid->FitLastColumn();
}

// ---- grid notices, editing ----

pal::LRESULT COrderDetailWndPopup::OnGridNotice(int code, pal::LPARAM lParam) {
    // Column and row are packed into lParam for the notices about a cell. For kNoticeEnd the same
    // lParam is the kind of the list instead, and these two values are not used.
    const int col = pal::LOWORD(static_cast<pal::DWORD>(lParam));
    const long row = pal::HIWORD(static_cast<pal::DWORD>(lParam));
    switch (code) {
        case COrdDetailGrid::kNoticeEnd:
            // The next page, unless one is on its way already.
            if (lParam == COrdDetailGrid::kDeals && m_bDealsNext && m_nDealRequest < 10) RequestDeals(true);
            if (lParam == COrdDetailGrid::kHistory && m_bHistoryNext && m_nHistoryRequest < 10)
                RequestChangeHistory(true);
            return 0;
        case COrdDetailGrid::kNoticeClick:
            // Row 3 opens the trustee menu, row 5 the price type menu, and row 4 the editor for
            // the price (column 1) or the volume (column 3).
            if (m_nMode == 1 && col == 1 && row == 3)
                ShowChoiceMenu(1, 3);
            else if (col == 1 && row == 5)
                ShowChoiceMenu(1, 5);
            else if (m_nMode == 1 && row == 4 && (col == 1 || col == 3))
                BeginCellEdit(col, 4);
            return 0;
        case 100:
        case 101:
        case 121:
            // These codes close an open edit and store its text. The result of CommitEdit goes
            // back to the grid: 0 when a value was stored, 1 when no edit was open.
            if (m_nMode == 1 && row == 4 && (col == 1 || col == 3)) return CommitEdit();
            return 0;
        default:
            return 0;
    }
}

// The trustee cell stays editable longer than the rest. With status '2' it is open while price,
// volume and price type are locked; with '4' it is open only if something was matched. Passing
// FALSE locks all four cells.
void COrderDetailWndPopup::SetEditableCells(pal::BOOL on) {
    COrdDetailGrid* grid = m_pOrderGrid.get();
    if (grid == nullptr) return;
    const ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1& r = Order();
    const pal::BOOL trustee = on && !(r.status == '4' && r.matched <= 0) ? pal::TRUE : pal::FALSE;
    const pal::BOOL others = on && !DetailFinishedStatus(r.status) ? pal::TRUE : pal::FALSE;
    grid->SetCellEditable(1, 3, trustee);
    grid->SetCellEditable(1, 5, others);
    grid->SetCellEditable(1, 4, others);
    grid->SetCellEditable(3, 4, others);
}

void COrderDetailWndPopup::BeginCellEdit(int col, long row) {
    zeltab::CEditCell* edit = m_pEditCell.get();
    COrdDetailGrid* grid = m_pOrderGrid.get();
    if (edit == nullptr || grid == nullptr || IsFinished() || m_nMode != 1 || row != 4 ||
        (col != 1 && col != 3))
        return;
    // A second click on the cell being edited keeps the typed text and only brings the editor and
    // the focus back.
    if (edit->GetCol() == col && edit->GetRow() == row) {
        edit->ShowWindow(pal::SW_SHOW);
        FocusEditCell(*edit);
        return;
    }
    const long before = edit->GetRow();
    if (edit->GetCol() != -1 && edit->GetRow() != -1) {
        const int oldCol = edit->GetCol();
        const long oldRow = edit->GetRow();
        // Marked as not editing before the window is hidden, so a commit notice set off by hiding
        // it finds no open cell and returns. The old cell keeps the text the grid had; storing
        // typed text is the work of CommitEdit.
        edit->SetCell(-1, -1);
        edit->ShowWindow(pal::SW_HIDE);
        grid->DetachCell(oldCol, oldRow);
    }
    const std::string text = grid->QuickGetText(col, row);
    edit->SetCell(col, row);
    grid->AttachWindow(col, row, edit);
    if (zelcontrol::IPriceEditor* editor = edit->GetEditor()) {
        editor->SetEditBackColor(RgbMakePimColor(0xFFFFFF));
        editor->SetForeColor(RgbMakePimColor(0x000000));
    }
    if (col == 1) {
        // The upper limit of the price, 99999999.99, is above what the order record can hold, so
        // SubmitOrder checks the range once more.
        edit->SetMinimumText("0.00");
        edit->SetMaximumText("99999999.99");
    } else {
        edit->SetMinimumText("1");
        edit->SetMaximumText("99999999");
    }
    edit->SetText(text);
    edit->ShowWindow(pal::SW_SHOW);
    FocusEditCell(*edit);
    if (before >= 0) grid->RedrawRow(before);
}

// Moves the typed text into the grid cell and ends the edit. Nothing is sent from here;
// SubmitOrder later reads the value from the cell.
pal::LRESULT COrderDetailWndPopup::CommitEdit() {
    zeltab::CEditCell* edit = m_pEditCell.get();
    COrdDetailGrid* grid = m_pOrderGrid.get();
    if (edit == nullptr || grid == nullptr || edit->GetCol() == -1 || edit->GetRow() == -1) return 1;
    const int col = edit->GetCol();
    const long row = edit->GetRow();
    // Cleared first, so a further commit notice arriving while the editor is being hidden stops at
    // the test above and does not store twice.
    edit->SetCell(-1, -1);
    edit->ShowWindow(pal::SW_HIDE);
    std::string text = edit->GetText();
    DetailRemoveCommas(text);
    grid->DetachCell(col, row);
    grid->QuickSetText(col, row, text.c_str());
    grid->RedrawRow(row);
    if (pal::CWnd* submit = DetailWnd(m_pSubmit); DetailHasWindow(submit)) submit->SetFocus();
    SetEditableCells(pal::TRUE);
    return 0;
}

void COrderDetailWndPopup::ShowChoiceMenu(int col, long row) {
    COrdDetailGrid* grid = m_pOrderGrid.get();
    if (grid == nullptr || (row != 3 && row != 5)) return;
    // The price type is fixed once the order is finished, but the trustee menu still opens, in
    // line with SetEditableCells.
    if (row == 5 && IsFinished()) return;
    struct Choice {
        pal::UINT id;
        const char* text;
    };
    // The ids must stay distinct across both lists and 22 to 26 must stay together, because the
    // result is sorted by these numbers below. 0 cannot be used, as it means no choice.
    static constexpr Choice kTrustee[] = {{11, "NORMAL"}, {12, "NVDR"}};
    static constexpr Choice kPriceType[] = {{21, "LIMIT"}, {22, "MP"},  {23, "MTL"},
                                            {24, "MKT"},   {25, "ATO"}, {26, "ATC"}};
    const std::string current = grid->QuickGetText(1, row);
    pal::CMenu menu;
    menu.CreatePopupMenu();
    // The first entry of each list is ticked unless the cell holds another entry's word, so an
    // unknown or empty text counts as NORMAL or LIMIT.
    pal::UINT checked = row == 3 ? 11 : 21;
    if (row == 3) {
        if (current == EXLC("NVDR")) checked = 12;
        for (const Choice& c : kTrustee)
            menu.AppendMenu(pal::MF_STRING | (c.id == checked ? pal::MF_CHECKED : 0), c.id, EXLC(c.text));
    } else {
        for (const Choice& c : kPriceType)
            if (c.id != 21 && current == EXLC(c.text)) checked = c.id;
        for (const Choice& c : kPriceType)
            menu.AppendMenu(pal::MF_STRING | (c.id == checked ? pal::MF_CHECKED : 0), c.id, EXLC(c.text));
    }
    // The menu opens at the clicked cell's own corner, taken from the grid, rather than at fixed
    // offsets from the popup: the cell is where the user clicked whatever the grid's scroll.
    pal::RECT rc{};
    grid->GetCellRect(col, row, &rc);
    grid->ClientToScreen(&rc);
    const int choice = pal::TrackPopupMenu(menu, pal::TPM_RIGHTALIGN | pal::TPM_NONOTIFY | pal::TPM_RETURNCMD,
                                           rc.right, rc.bottom, 0, m_hWnd);
    // 0 comes back when the menu is closed without a choice.
    if (choice == 0 || m_pOrderGrid == nullptr) return;
    const auto text = [&](const Choice* list, std::size_t n) -> const char* {
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<int>(list[i].id) == choice) return EXLC(list[i].text);
        return nullptr;
    };
    if (choice == 11 || choice == 12) {
        grid->QuickSetText(1, 3, text(kTrustee, std::size(kTrustee)));
    } else if (choice == 21) {
        // Going back to a limit order restores the price the order had when it was last read, not
        // a price typed before the type was changed.
        grid->QuickSetText(1, 4, DetailPrice(Order().price).c_str());
        grid->QuickSetText(1, 5, text(kPriceType, std::size(kPriceType)));
    } else if (choice >= 22 && choice <= 26) {
        const char* word = text(kPriceType, std::size(kPriceType));
        // For the other types the word fills the price cell too, as there is no price to show.
        // SubmitOrder takes the type from row 5 and replaces this text with 0.00.
        grid->QuickSetText(1, 4, word);
        grid->QuickSetText(1, 5, word);
    }
    for (long r = 3; r <= 5; ++r)
        grid->RedrawRow(r);
}

// ---- change and cancel orders ----

std::string COrderDetailWndPopup::PinText() const {
    // Empty when there is no PIN field or nothing is in it; SubmitOrder then goes through the
    // confirmation.
    std::string pin;
    if (m_pPin != nullptr) m_pPin->GetText(pin);
    return pin;
}

// Builds the order record from two sources: price, volume, price type and trustee come from the
// cells as edited, the rest from the order last read. Returns the request id, or -1 when a check
// stops the order or the confirmation sends none.
int COrderDetailWndPopup::SubmitOrder(pal::BOOL cancel) {
    COrdDetailGrid* grid = m_pOrderGrid.get();
    if (grid == nullptr) return -1;
    const ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1& r = Order();
    zelCoreCom::STOCK_ORDER_RECORD record;
    record.nLetter177 = ' ';
    record.nTimedFlag = ' ';
    record.nOrderKind = cancel ? 'F' : 'G';

    std::string volumeText = grid->QuickGetText(3, 4);
    DetailRemoveCommas(volumeText);
    const long volume = std::atol(volumeText.c_str());

    std::string type = grid->QuickGetText(1, 5);
    trimStringA(type, " ");
    std::string priceText = grid->QuickGetText(1, 4);
    // A blank stands for a limit order and remains when the cell holds none of the words below.
    record.nPriceType = ' ';
    struct TypeWord {
        const char* word;
        char code;
    };
    for (const TypeWord& t : {TypeWord{"MP", 'M'}, TypeWord{"ATO", 'A'}, TypeWord{"ATC", 'C'},
                              TypeWord{"MTL", 'L'}, TypeWord{"MKT", 'K'}})
        if (type == EXLC(t.word)) {
            record.nPriceType = t.code;
            priceText = "0.00";
        }
    DetailRemoveCommas(priceText);
    // The cast below cuts off decimals, so the value is nudged up first. 0.29 times 100 comes out
    // as 28.999..., which would become 28; with the addition it is 29.001 and becomes 29.
    const double hundredths = (pal::AtofC(priceText.c_str()) + 0.00001) * 100.0;
    // A price whose hundredths do not fit the record's field is refused, not wrapped.
    if (hundredths >= static_cast<double>(INT_MAX) + 1.0) {
        ShowMessage(EXLC("The price is out of range."));
        return -1;
    }
    // The largest price that gets here is 21,474,836.47, which gives 2147483647. One hundredth
    // more was refused above.
    record.nPrice = static_cast<int>(hundredths);

    // Only a change of a limit order needs a price. A cancel does not, nor does an order with
    // status '2'.
    if (record.nPriceType == ' ' && m_nMode == 1 && r.status != '2' && record.nPrice <= 0) {
        ShowMessage(EXLC("Enter Price."));
        return -1;
    }
    // The upper bound makes the cast to int below exact. Zero, negative and unreadable volumes end
    // here without a message, since atol returns 0 for a text with no number.
    if (volume <= 0 || volume > INT_MAX) return -1;
    record.nQuantity = static_cast<int>(volume);

    const char validity = r.validity;
    record.nCondition =
        (validity == ' ' || validity == 'I' || validity == 'F' || validity == 'O') ? validity : ' ';
    record.nLetter162 = r.side == 'B' ? 'B' : 'S';
    record.nLetter161 = std::strcmp(grid->QuickGetText(1, 3), EXLC("NVDR")) == 0 ? '2' : ' ';

    if (!cancel) {
        // Blank and other trustee codes are brought to the two values the record uses, so that
        // they compare equal. A change that leaves price, volume and trustee as they were is not
        // sent.
        const int orderTrustee = r.trustee == '2' ? '2' : ' ';
        if (record.nPrice == r.price && record.nQuantity == r.volume && record.nLetter161 == orderTrustee)
            return -1;
    }

    record.nPassFlag = 0;
    record.strAccount = DetailField(r.accountNo, 10);
    record.strPin = PinText();
    record.strSymbol = DetailField(r.symbol, 20);
    // These three numbers tie the new record to the order that is to be changed or cancelled.
    record.nOrigin1 = r.orderKey;
    record.nOrigin2 = r.refNo;
    record.nOrigin3 = r.orderNo;
    record.nScreenNo = 4004;

    // The confirmation also runs with the preference switched off if no PIN was typed.
    if (mcfg_IsConfirmPopupOrder() != 0 || record.strPin.empty()) {
        int id = -1;
        const pal::BOOL sent = ConfirmAndSendOrder(this, &record, &id);
        // From here on only local values are used, because the popup may have gone while the
        // confirmation was open. This path adds nothing to m_waits, so OnReply ends no wait level
        // for its id.
        ClearOrderPin(record.strPin);
        return sent ? id : -1;
    }

    // Straight to the order sender with the PIN typed here; the log line names no PIN.
    zel_GetILogFile()->WriteFlush("4004", 0, (std::string(kPinLogLabel) + "******").c_str());
    // The wait begins before the order is sent, so Sent cannot be used here. A failed send ends
    // the level again right below; otherwise the id in m_waits lets OnReply end it.
    if (m_pParent != nullptr) m_pParent->BeginWait();
    const int id = Get_IStockOrder()->SendOrder(m_hWnd, record);
    ClearOrderPin(record.strPin);
    if (id < 10) {
        if (m_pParent != nullptr) m_pParent->EndWait();
    } else {
        m_waits.insert(id);
    }
    return id;
}

void COrderDetailWndPopup::OnOrderReply(int id, pal::LPARAM map) {
    zelCoreCom::STOCK_ORDER_REPLY result;
    std::string message;
    // On result 2 the message is shown and the order is read again at once, with the mode left as
    // it is. Any other result returns to viewing and reads the order again after the timer.
    if (Get_IStockOrder()->OnReply(m_hWnd, id, static_cast<int>(map), result, message) == 2) {
        ShowMessage(message.c_str());
        Reload(m_nOrderNo, m_nOrderKey);
        return;
    }
    // Back to viewing, which locks the cells until the user chooses Change Order again. Setting a
    // timer that is already running restarts it, so two replies close together lead to one reload.
    LayoutControls(0);
    // The second's wait before the reload is a timer, not a sleep: the popup keeps painting and
    // taking input meanwhile.
    SetTimer(kReloadTimer, 1000);
}
