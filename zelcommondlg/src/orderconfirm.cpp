// The order confirmation and its two entries.

#include "orderconfirm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "rolbase/rolbase.h"
#include "zelCoreCom/stockorder.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/labelex.h"
#include "zelcontrol/pinpassword.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

using ConfirmKind = COrderConfirm::Kind;

// What each order kind brings: its sound, its picture and the colour of its values.
struct OrderKindLook {
    ConfirmKind kind;
    int sound;
    pal::UINT bitmap;
    // Role number that ValueColor hands to zelGetColor2 for the parts drawn as values.
    pal::UINT colorRole;
};
constexpr OrderKindLook kOrderKindLooks[] = {
    {ConfirmKind::Buy, 8, 13008, 50},
    {ConfirmKind::Sell, 7, 13007, 51},
    {ConfirmKind::Change, 11, 13009, 32},
    {ConfirmKind::Cancel, 12, 13010, 34},
};

// Gives null for Kind::None, which has no row. The callers test for that and then do without
// sound, picture and value colour.
const OrderKindLook* ConfirmLookOf(ConfirmKind kind) {
    for (const OrderKindLook& look : kOrderKindLooks)
        if (look.kind == kind) return &look;
    return nullptr;
}

// The texts of line 5 that name the kind of a type 1 order, sought in this order.
struct OrderKindWord {
    const char* text;
    ConfirmKind kind;
};
// OrderKind takes the first word found anywhere in the text, with case respected, so a word's
// place in this table decides when a text holds two of them. "New Buy" and "Buy" give the same
// kind, so their order between themselves does not matter.
constexpr OrderKindWord kOrderKindWords[] = {
    {"New Buy", ConfirmKind::Buy}, {"Buy", ConfirmKind::Buy},       {"New Sell", ConfirmKind::Sell},
    {"Sell", ConfirmKind::Sell},   {"Change", ConfirmKind::Change}, {"Cancel", ConfirmKind::Cancel},
};

// Template 102 in dialog units: the buttons, the PIN label and the place of the PIN control.
struct ConfirmItem {
    int id;
    const char* text;
    int x, y, cx, cy;
};
constexpr ConfirmItem kConfirmOk = {pal::IDOK, "Confirm", 68, 98, 50, 14};
constexpr ConfirmItem kConfirmCancel = {pal::IDCANCEL, "Cancel", 133, 98, 50, 14};
constexpr ConfirmItem kConfirmPinLabel = {COrderConfirm::IDC_PIN_LABEL, "PIN", 14, 70, 19, 14};
// Lends only its rectangle: the control put there is created with IDC_PIN, so the id -1 and the
// empty text are never used.
constexpr ConfirmItem kConfirmPinPlace = {-1, "", 36, 70, 52, 14};

// Strips trailing white space and turns null into an empty string, so the later tests for an empty
// or zero line can work on plain strings.
std::string ConfirmTrimRight(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                          s.back() == '\v' || s.back() == '\f'))
        s.pop_back();
    return s;
}

// Reads the leading digits as atoi does: an empty or non-numeric text counts as 0 and gives false.
bool ConfirmIntAboveZero(const std::string& text) {
    return std::atoi(text.c_str()) > 0;
}

// The same test for prices, where a fraction counts: "0.25" is above zero here but would be 0 as
// an integer.
bool ConfirmNumberAboveZero(const std::string& text) {
    return std::atof(text.c_str()) > 0.0;
}

// Overwrites a text that held a PIN before it is freed.
void ConfirmScrubText(std::string& text) {
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // not read again. The zeroing must come before clear(), which sets the size to 0 and would
    // leave the loop nothing to do.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void ConfirmMessage(pal::HWND owner, const char* text) {
    pal::MessageBox(owner, text, zelGetProductName(), pal::MB_OK);
}

}  // namespace

// Builds the dialog template in memory and fetches the fonts. The controls are not made until
// OnInitDialog, so until then their pointers are null.
COrderConfirm::COrderConfirm(pal::CWnd* parent)
    : CTitleDialog(IDD, parent),
      m_hLabelFont(zelGetFont(4)),
      m_hValueFont(zelGetFont(3)),
      m_hQuestionFont(zelGetFont(3)),
      m_pParent(parent) {
    m_template = pal::DialogUnitTemplate("Order Confirm", "Kib", 8, 255, 114);
}

COrderConfirm::~COrderConfirm() {
    // The window goes first, while this object's own OnDestroy can still run and the control
    // objects behind the child windows still exist.
    if (IsWindow()) DestroyWindow();
    ReleaseControls();
    ConfirmScrubText(m_strPin);
}

// Drops the references to the control objects and nulls the pointers, so a second call finds
// nothing to release. A control that could not be created is null and is skipped.
void COrderConfirm::ReleaseControls() {
    for (zelcontrol::IButtonEx** button : {&m_pOk, &m_pCancel}) {
        if (*button != nullptr) (*button)->GetUnknown()->Release();
        *button = nullptr;
    }
    if (m_pPinLabel != nullptr) m_pPinLabel->GetUnknown()->Release();
    m_pPinLabel = nullptr;
    if (m_pPin != nullptr) m_pPin->GetUnknown()->Release();
    m_pPin = nullptr;
}

void COrderConfirm::SetOrder(zelCoreCom::STOCK_ORDER_RECORD* order, int* result, int type,
                             const std::array<const char*, 7>& lines) {
    // The order and the result pointer are kept, not copied, so both must outlive DoModal: OnOK
    // writes the PIN into the order and the sender's answer into the result.
    m_pOrder = order;
    m_pResult = result;
    m_nType = type;
    m_bBatch = false;
    // Types 1 and 2 take lines 0 to 5, type 3 lines 0 to 3, type 4 all seven.
    const std::size_t count = type == 3 ? 4 : type == 4 ? 7 : 6;
    for (std::size_t i = 0; i < m_strLines.size(); ++i)
        m_strLines[i] = i < count ? ConfirmTrimRight(lines[i]) : std::string();
}

void COrderConfirm::SetBatch(const ORDERCONFIRM_BATCH_SUMMARY* summary) {
    // Kept by pointer and read again at each paint, so the summary must stay valid until the
    // dialog has closed.
    m_pSummary = summary;
    m_nType = 0;
    m_bBatch = true;
}

COrderConfirm::Kind COrderConfirm::OrderKind() const {
    if (m_bBatch) {
        if (m_pSummary == nullptr) return ConfirmKind::None;
        if (m_pSummary->kind == 'D') return ConfirmKind::Buy;
        if (m_pSummary->kind == 'F' || m_pSummary->kind == 'G') return ConfirmKind::Cancel;
        // An unlisted letter gives None: the dialog still opens, but without a picture.
        return ConfirmKind::None;
    }
    switch (m_nType) {
        case 1:
            // Only type 1 needs the text, since it covers several kinds; types 2 to 4 each stand
            // for one fixed kind.
            for (const OrderKindWord& word : kOrderKindWords)
                if (m_strLines[5].find(word.text) != std::string::npos) return word.kind;
            return ConfirmKind::None;
        case 2:
        case 4:
            return ConfirmKind::Change;
        case 3:
            return ConfirmKind::Cancel;
        default:
            return ConfirmKind::None;
    }
}

std::string COrderConfirm::FormatAccountNo(const std::string& text) {
    if (text.size() != 9) return text;
    return text.substr(0, 3) + "-" + text.substr(3);
}

std::string COrderConfirm::FormatThousands(const std::string& text) {
    const std::size_t dot = text.find('.');
    // Length of the part before the decimal point, or of the whole text when there is no point.
    const std::size_t n = dot == std::string::npos ? text.size() : dot;
    if (n <= 3) return text;
    std::string out;
    // Length of the first group, 1 to 3 digits. For "1234567" n is 7, so head is 6 % 3 + 1 = 1 and
    // the loop adds ",234" and ",567". For "123456.50" n is 6 and head is 3, which gives "123,456"
    // before the fraction is appended unchanged.
    const std::size_t head = (n - 1) % 3 + 1;
    out.append(text, 0, head);
    for (std::size_t i = head; i < n; i += 3) {
        out += ',';
        out.append(text, i, 3);
    }
    out.append(text, n, std::string::npos);
    return out;
}

pal::INT_PTR COrderConfirm::DoModal() {
    // Template 102 is built in code and the picture is loaded by the library's own module name,
    // so no resource module is made current here nor restored in OnInitDialog.
    return CTitleDialog::DoModal();
}

pal::BOOL COrderConfirm::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    // Drops the picture of an earlier run, so a kind without a look does not show the old one.
    m_bmp.Release();

    // The kind's sound (single mode) and picture.
    const OrderKindLook* look = ConfirmLookOf(OrderKind());
    if (ISound* sound = vdd_GetISound(); sound != nullptr && !m_bBatch && look != nullptr)
        sound->Play(look->sound, 0, -1, 0);
    if (look != nullptr) m_bmp.LoadBitmap(look->bitmap);

    if (void* icon = GetImageResource(nullptr, zeldrawing::MakeIntResource(26), 1, 0, 0))
        SetIcon(static_cast<pal::HICON>(icon), pal::FALSE);

    // Turns a template rectangle from dialog units into pixels. MapDialogRect measures by this
    // dialog's font, so the window must exist already.
    auto place = [this](const ConfirmItem& item) {
        pal::RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        return rc;
    };

    // OK and Cancel: skinned buttons with their tips and icons.
    for (const ConfirmItem* item : {&kConfirmOk, &kConfirmCancel}) {
        zelcontrol::IButtonEx* button = zelCreateButton();
        // A missing button leaves its member null, and the later steps test for that; the dialog
        // still opens.
        if (button == nullptr) continue;
        (item->id == pal::IDOK ? m_pOk : m_pCancel) = button;
        // The member is set before this cast, so the object is released by ReleaseControls even
        // when its window turns out to be unusable.
        auto* window = dynamic_cast<pal::CButton*>(button->GetWnd());
        if (window == nullptr) continue;
        window->Create(item->text,
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (item->id == pal::IDOK ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       place(*item), this, static_cast<pal::UINT>(item->id));
        button->SetTooltip(EXLC(item->id == pal::IDOK ? "Order check confim" : "Order check cancel"),
                           pal::TRUE);
    }
    // Runs after the loop that creates the buttons, since it needs both members set.
    for (zelcontrol::IButtonEx* button : {m_pOk, m_pCancel})
        if (button != nullptr) button->SetColorSet(1, pal::FALSE);
    if (m_pOk != nullptr) m_pOk->SetIcons(1027, 1027);
    if (m_pCancel != nullptr) m_pCancel->SetIcons(11, 11);

    // The PIN label, in the dialog's own colours.
    const PimColor face = RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNFACE));
    m_pPinLabel = zelCreateLabel();
    if (m_pPinLabel != nullptr) {
        if (auto* window = dynamic_cast<pal::CStatic*>(m_pPinLabel->GetWnd())) {
            window->Create(kConfirmPinLabel.text, pal::WS_CHILD | pal::WS_VISIBLE, place(kConfirmPinLabel),
                           this, static_cast<pal::UINT>(kConfirmPinLabel.id));
            m_pPinLabel->SetBorderStyle(0);
            window->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(3)), 0);
            m_pPinLabel->SetKeepCustomColors(pal::TRUE);
            m_pPinLabel->SetBackColor(face);
            m_pPinLabel->SetForeColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNTEXT)));
        }
    }

    // The PIN control where the template's hidden place holder lies.
    m_pPin = zelPINPassword();
    if (m_pPin != nullptr) {
        m_pPin->GetWnd()->Create(
            nullptr, "",
            pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP,
            place(kConfirmPinPlace), this, IDC_PIN);
        m_pPin->SetColorSet(1);
        m_pPin->SetBackColor(face);
    }

    // The PIN: the kept one, else the order's own, with the focus on the control.
    if (mcfg_IsAccountPINSave()) {
        if (m_pPin != nullptr) m_pPin->SetText(mcfg_GetAccountPIN());
    } else {
        // A batch has no single order to take a PIN from, so its field starts empty here.
        if (!m_bBatch && m_pOrder != nullptr && m_pPin != nullptr) m_pPin->SetText(m_pOrder->strPin.c_str());
        PinFocus();
    }
    // Only a customer enters a PIN.
    if (!zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER)) {
        // Hidden rather than left out: the control object still exists, and OnOK goes on asking it
        // whether a PIN is complete.
        if (m_pPinLabel != nullptr) m_pPinLabel->GetWnd()->ShowWindow(pal::SW_HIDE);
        if (m_pPin != nullptr) m_pPin->GetWnd()->ShowWindow(pal::SW_HIDE);
    }

    const char* title = "Batch Order check";
    if (!m_bBatch) {
        title = m_nType == 2   ? "Price change order check"
                : m_nType == 4 ? "Type change order check"
                : m_nType == 3 ? "Cancel order check"
                               : "Order check";
    }
    SetWindowText(EXLC(title));

    // With both coordinates at 0 or below, the dialog stays where the base class put it.
    if (m_nX > 0 || m_nY > 0) Place();
    return pal::FALSE;  // the focus is set
}

// Centres the dialog over the screen window that holds the parent, or else over the parent itself.
// The caller's coordinates are used as a position only when neither rectangle can be had;
// otherwise they have merely switched this method on.
void COrderConfirm::Place() {
    // m_pParent is a QPointer and reads as null once the parent is destroyed, so the handle is
    // then 0.
    pal::HWND parent = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : 0;
    HTBI screenInfo = 0;
    pal::HWND screen = 0;
    Quillbarrow_GetScreenFromChild(parent, &screenInfo, &screen);
    pal::RECT r{};
    int x = m_nX, y = m_nY;
    const bool onScreen = screen != 0 && pal::GetWindowRect(screen, &r);
    if (onScreen || (parent != 0 && pal::GetWindowRect(parent, &r))) {
        // Subtracts fixed halves of the dialog's size instead of measuring it. Over a window from
        // 100 to 1100 across and 50 to 850 down, the corner lands at 600 - 230 = 370 and 450 - 130
        // = 320.
        x = (r.left + r.right) / 2 - 230;
        y = (r.top + r.bottom) / 2 - 130;
    } else {
        // Kept inside the virtual screen (no lower bound).
        pal::RECT own{};
        GetWindowRect(&own);
        const int w = own.right - own.left, h = own.bottom - own.top;
        const int screenW = pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
        const int screenH = pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
        // Pulls the dialog back by its overhang: 400 pixels wide at x = 1700 on a 1920 pixel
        // screen moves to 1520. The next line does the same downwards and keeps 32 pixels free at
        // the bottom.
        if (x + w > screenW) x = screenW - w;
        if (y + h > screenH - 32) y = screenH - h - 32;
        m_nX = x;
        m_nY = y;
    }
    SetWindowPos(nullptr, x, y, 0, 0, pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_SHOWWINDOW);
}

void COrderConfirm::PinFocus() {
    if (m_pPin != nullptr && m_pPin->GetWnd()->IsWindow()) m_pPin->GetWnd()->SetFocus();
}

// The text is a plain copy of the PIN, so the caller has to scrub it after use, as OnOK does.
// Without a control it is empty.
std::string COrderConfirm::PinText() const {
    std::string text;
    if (m_pPin != nullptr) m_pPin->GetText(text);
    return text;
}

// CLR_INVALID stands for "no colour of its own" and must not reach SetTextColor; DrawTextPart
// tests for it.
pal::COLORREF COrderConfirm::ValueColor() const {
    const OrderKindLook* look = ConfirmLookOf(OrderKind());
    return look != nullptr ? zelGetColor2(look->colorRole, 0) : pal::CLR_INVALID;
}

// Draws one part at the pen and moves the pen right by the text's width plus a gap of 2 pixels, so
// the parts of a row have to be drawn in order. The width is measured with the font selected here.
void COrderConfirm::DrawTextPart(pal::CDC& dc, pal::POINT& pen, const std::string& text, int style) {
    const pal::HFONT font = style == kLabel ? m_hLabelFont : style == kValue ? m_hValueFont : m_hQuestionFont;
    if (font != nullptr) dc.SelectObject(pal::CFont::FromHandle(font));
    pal::COLORREF color = pal::GetSysColor(pal::COLOR_BTNTEXT);
    if (style == kValue) color = ValueColor();
    if (style == kHighlight) color = zelGetColor2(3, 0);
    // A value of no known kind keeps the colour the DC has.
    if (color != pal::CLR_INVALID) dc.SetTextColor(color);
    dc.TextOut(pen.x, pen.y, text);
    pen.x += dc.GetTextExtent(text).cx + 2;
}

// Builds the rows for the current type out of the line texts. Each order type adds three or four
// rows; type 3 has no separate order type row, so its question follows the second row directly.
std::vector<COrderConfirm::Row> COrderConfirm::OrderRows() const {
    const auto& l = m_strLines;
    std::vector<Row> rows;
    rows.reserve(4);  // the parts of a row are filled through references into it
    auto row = [&rows](int step) -> std::vector<TextPart>& { return rows.emplace_back(Row{step, {}}).parts; };
    // Shared by types 2 to 4. A quantity that is empty or not above zero is shown as the word
    // "Unmatch" instead of a number of shares.
    auto quantity = [&l](std::vector<TextPart>& parts) {
        if (ConfirmIntAboveZero(l[2])) {
            parts.push_back({FormatThousands(l[2]), kValue});
            parts.push_back({"Shares", kLabel});
        } else {
            parts.push_back({"Unmatch", kLabel});
        }
    };

    row(0) = {{FormatAccountNo(l[0]), kValue}, {"Account", kLabel}, {l[1], kValue}, {"Stock", kLabel}};
    // This reference stays in use while row() appends more rows, so a type that needed a fifth row
    // would need a larger reserve as well, or the reference would dangle.
    std::vector<TextPart>& second = row(20);
    switch (m_nType) {
        case 1:
            second = {{FormatThousands(l[2]), kValue}, {"Shares", kLabel}};
            // A price of zero or an empty price is left out together with its unit.
            if (ConfirmNumberAboveZero(l[3]))
                second.insert(second.end(), {{FormatThousands(l[3]), kValue}, {"THB", kLabel}});
            second.push_back({l[4], kValue});
            row(20) = {{l[5], kValue}, {"Order is ready.", kLabel}};
            row(30) = {{"Would you like to send the order?", kQuestion}};
            break;
        case 2:
            quantity(second);
            if (ConfirmNumberAboveZero(l[3]))
                second.insert(second.end(), {{FormatThousands(l[3]), kValue}, {"THB", kLabel}});
            second.insert(second.end(), {{FormatThousands(l[4]), kValue}, {"THB", kLabel}});
            row(20) = {{l[5], kHighlight}, {"Order is ready.", kLabel}};
            row(30) = {{"Would you like to send the change order?", kQuestion}};
            break;
        case 3:
            quantity(second);
            second.insert(second.end(), {{l[3], kValue}, {"Order is ready.", kLabel}});
            row(30) = {{"Would you like to send the cancel order?", kQuestion}};
            break;
        case 4: {
            quantity(second);
            const bool price = ConfirmNumberAboveZero(l[3]);
            if (price) {
                second.insert(second.end(), {{FormatThousands(l[3]), kValue}, {"THB", kLabel}});
                if (!l[5].empty()) second.insert(second.end(), {{l[5], kHighlight}, {"Order", kLabel}});
            }
            if (ConfirmIntAboveZero(l[4]))
                second.insert(second.end(), {{FormatThousands(l[4]), kValue}, {"THB", kLabel}});
            std::vector<TextPart>& third = row(20);
            // Without a price the order type moves down to this row.
            if (!l[5].empty() && !price) third = {{l[5], kValue}, {"Order", kLabel}};
            third.insert(third.end(), {{l[6], kHighlight}, {"Type change order is ready.", kLabel}});
            row(30) = {{"Would you like to send the type change order?", kQuestion}};
            break;
        }
        default:
            break;
    }
    return rows;
}

// Formats the batch summary into one line for the buys and one for the sells. With no summary or
// an unknown kind both lines stay empty and the question is still drawn.
std::vector<COrderConfirm::Row> COrderConfirm::BatchRows() const {
    const char* buy = nullptr;
    const char* sell = nullptr;
    const int kind = m_pSummary != nullptr ? m_pSummary->kind : 0;
    if (kind == 'D') {
        buy = "Buy Orders: #Account %d, #Symbol %d, Total Volume %d";
        sell = "Sell Orders: #Account %d, #Symbol %d, Total Volume %d";
    } else if (kind == 'F') {
        buy = "Cancel Buy Orders: #Account %d, #Symbol %d, Total Volume %d";
        sell = "Cancel Sell Orders: #Account %d, #Symbol %d, Total Volume %d";
    } else if (kind == 'G') {
        buy = "Change Buy Orders: #Account %d, #Symbol %d, Total Volume %d";
        sell = "Change Sell Orders: #Account %d, #Symbol %d, Total Volume %d";
    }
    char buyLine[128] = {};
    char sellLine[128] = {};
    // The summary can be read here without another null test: buy is set only for a kind letter
    // that came from a summary, and sell is set along with it.
    if (buy != nullptr) {
        std::snprintf(buyLine, sizeof buyLine, buy, m_pSummary->buyAccounts, m_pSummary->buySymbols,
                      m_pSummary->buyVolume);
        std::snprintf(sellLine, sizeof sellLine, sell, m_pSummary->sellAccounts, m_pSummary->sellSymbols,
                      m_pSummary->sellVolume);
    }
    return {{0, {{buyLine, kLabel}}},
            {20, {{sellLine, kLabel}}},
            {30, {{"Would you like to submit the orders above?", kQuestion}}}};
}

std::vector<COrderConfirm::Row> COrderConfirm::Rows() const {
    return m_bBatch ? BatchRows() : OrderRows();
}

void COrderConfirm::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, pal::GetSysColor(pal::COLOR_BTNFACE));
    // The font found in the DC is remembered, because DrawTextPart selects others and the original
    // must be back before the DC is released.
    pal::CFont* oldFont =
        m_hLabelFont != nullptr ? dc.SelectObject(pal::CFont::FromHandle(m_hLabelFont)) : nullptr;
    dc.SetBkMode(pal::TRANSPARENT);
    // The picture's right edge lies at x = 56 whatever its width, 8 pixels left of the text.
    if (m_bmp.HasBitmap()) m_bmp.DrawTrans(&dc, 56 - m_bmp.GetWidth(), 18);
    pal::POINT pen{64, 18};
    for (const Row& row : Rows()) {
        // Each row returns the pen to the left edge and moves it down by its step. The steps 0,
        // 20, 20 and 30 put the rows of a type 1 order at y = 18, 38, 58 and 88.
        pen = {64, pen.y + row.step};
        for (const TextPart& part : row.parts)
            DrawTextPart(dc, pen, part.text, part.style);
    }
    if (oldFont != nullptr) dc.SelectObject(oldFont);
}

// Closes a single order by sending it, and a batch once its PIN is settled. An incomplete PIN
// keeps the dialog open with the focus back on the field.
void COrderConfirm::OnOK() {
    // Until SetReady is called, OK does nothing; both entries call it before DoModal.
    if (!m_bReady) return;
    const pal::HWND parent = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : 0;
    if (!m_bBatch) {
        if (m_pPin == nullptr || !m_pPin->IsPinComplete()) {
            ConfirmMessage(m_hWnd, EXLC("Please enter your PIN."));
            PinFocus();
            return;
        }
        if (m_pOrder != nullptr) {
            std::string pin = PinText();
            // The order keeps its own copy of the PIN for the sender; only the local copy is
            // scrubbed.
            m_pOrder->strPin = pin;
            ConfirmScrubText(pin);
            // Runs while the dialog is still open, so the answer is in *result before DoModal
            // returns. The handle is 0 when the parent has meanwhile gone.
            const int sent = Get_IStockOrder()->SendOrder(parent, *m_pOrder);
            if (m_pResult != nullptr) *m_pResult = sent;
        }
        // The caller reads the sender's answer from *result: the dialog itself ends with 1.
        EndDialog(1);
        return;
    }
    // A kept PIN needs no check here, and InvokeBatchOrderConfirmDlg hands out that same PIN
    // instead of AcceptedPin().
    if (mcfg_IsAccountPINSave()) {
        EndDialog(1);
        return;
    }
    if (m_pPin == nullptr || !m_pPin->IsPinComplete()) {
        ConfirmMessage(m_hWnd, EXLC("Please enter your PIN."));
        PinFocus();
        return;
    }
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER)) {
        // The answer comes back as event 999 of the PIN control (OnControlEvent).
        m_pPin->RequestPinCheck();
        // The dialog stays open until the answer arrives; OnControlEvent then closes it or asks
        // again.
        return;
    }
    EndDialog(1);
}

void COrderConfirm::OnCancel() {
    EndDialog(0);
}

pal::LRESULT COrderConfirm::OnControlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The low word names the control and the high word the event. Anything but the PIN control's
    // check answer is ignored.
    if (pal::LOWORD(wParam) != IDC_PIN) return 0;
    if (pal::HIWORD(wParam) != zelcontrol::CE_PINCHECK) return 0;
    const char* answer = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
    // Only the first four characters are compared, so text after "TRUE" does not turn the answer
    // into a refusal.
    if (std::strncmp(answer, "TRUE", 4) == 0) {
        // The PIN the host checked: the field stays editable while the check is on its way.
        ConfirmScrubText(m_strPin);
        if (m_pPin != nullptr) m_pPin->GetCheckedPin(m_strPin);
        EndDialog(1);
        return 0;
    }
    if (*answer == '\0') {
        // No answer text: the PIN could not be checked, so it is not taken as accepted.
        ConfirmMessage(m_hWnd, EXLC("The PIN could not be checked. Please try again."));
        PinFocus();
        return 0;
    }
    // Any other text is a refusal and is shown to the user as it came. The field is emptied for a
    // new entry, whereas after a missing answer above the typed PIN stays for another try.
    ConfirmMessage(m_hWnd, answer);
    if (m_pPin != nullptr) m_pPin->SetText("");
    PinFocus();
    return 0;
}

pal::LRESULT COrderConfirm::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == zelcontrol::WM_ZELCTRL_EVENT2) return OnControlEvent(wParam, lParam);
    return CTitleDialog::WindowProc(message, wParam, lParam);
}

void COrderConfirm::OnDestroy() {
    CTitleDialog::OnDestroy();
    m_bmp.Release();
}

// --- the entries ---

QB_EXPORT_C int InvokeOrderConfirmDlg2(zelCoreCom::STOCK_ORDER_RECORD* order, int* result, pal::CWnd* parent,
                                       int type, const char* line0, const char* line1, const char* line2,
                                       const char* line3, const char* line4, const char* line5,
                                       const char* line6, int x, int y) {
    // Returns 0 just as Cancel does, and leaves *result untouched.
    if (type < 1 || type > 4) {
        ConfirmMessage(parent != nullptr ? parent->GetSafeHwnd() : 0, "OrderConfirm Type Error");
        return 0;
    }
    COrderConfirm dlg(parent);
    dlg.SetPosition(x, y);
    dlg.SetOrder(order, result, type, {line0, line1, line2, line3, line4, line5, line6});
    dlg.SetReady();
    // 1 means that the user confirmed, not that the order was accepted: the caller must look at
    // *result for that. After Cancel it is 0 and *result has not been written.
    return static_cast<int>(dlg.DoModal());
}

QB_EXPORT_C int InvokeBatchOrderConfirmDlg(const ORDERCONFIRM_BATCH_SUMMARY* summary, std::string* pin,
                                           pal::CWnd* parent, int x, int y) {
    COrderConfirm dlg(parent);
    dlg.SetPosition(x, y);
    dlg.SetBatch(summary);
    dlg.SetReady();
    // On any end but a confirmation the caller's PIN string keeps what it had.
    if (dlg.DoModal() != 1) return 0;
    // Copied out before dlg goes out of scope, since its destructor wipes the accepted PIN.
    if (pin != nullptr) *pin = mcfg_IsAccountPINSave() ? mcfg_GetAccountPIN() : dlg.AcceptedPin();
    return 1;
}
