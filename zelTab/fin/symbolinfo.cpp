// The symbol header of the financial tabs.

#include "symbolinfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../market/records.h"
#include "../src/cellcontrols.h"
#include "pal/controls.h"
#include "pal/text.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/labelex.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"

namespace {

// The reply flag of a host error.
constexpr std::uint32_t kSymbolHeaderHostError = 0x20000000u;

// Without a font the message carries 0, which makes the control use the system font; the last
// argument asks for an immediate redraw.
void SymbolHeaderFont(zelcontrol::ILabelEx* label, int size) {
    pal::CWnd* wnd = label != nullptr ? label->GetWnd() : nullptr;
    if (wnd == nullptr || !wnd->IsWindow()) return;
    pal::CFont* font = zelGetCFont(size);
    wnd->SendMessage(pal::WM_SETFONT,
                     font != nullptr ? reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()) : 0, 1);
}

// Creates the label with an empty rectangle, to be placed by Layout. On failure the half-made
// label is released and null returned, so the label members can be null for the life of the
// header.
zelcontrol::ILabelEx* SymbolHeaderLabel(pal::CWnd* parent, pal::UINT id, const char* text, int align,
                                        int size) {
    zelcontrol::ILabelEx* label = zelCreateLabel();
    if (label == nullptr) return nullptr;
    // The cast yields null both for a missing window and for one of another class, so one test
    // covers both.
    auto* wnd = dynamic_cast<pal::CStatic*>(label->GetWnd());
    if (wnd == nullptr || !wnd->Create(text, 0x56010000, pal::RECT{}, parent, id)) {
        ReleaseCellControl(label);
        return nullptr;
    }
    SymbolHeaderFont(label, size);
    label->SetTextAlignment(align);
    label->SetBorderStyle(0);
    return label;
}

std::string SymbolHeaderTrim(const char* text) {
    std::string s = text != nullptr ? text : "";
    _ttrimString(s, " \t\r\n");
    return s;
}

}  // namespace

// The record has its full size, all zero, from the start. The reply fills it, publications
// overwrite four of its fields, and RefreshLabels draws from it, so it may be read at any time.
CSymbolInfoWnd::CSymbolInfoWnd() : m_record(kCurrReplySize, '\0') {}

CSymbolInfoWnd::~CSymbolInfoWnd() {
    ReleaseCellControl(m_pPrice);
    ReleaseCellControl(m_pChange);
    ReleaseCellControl(m_pName);
}

int CSymbolInfoWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    m_pPrice = SymbolHeaderLabel(this, kPriceLabelId, "0.00", 4, 3);
    m_pChange = SymbolHeaderLabel(this, kChangeLabelId, "0.00 (0.00%)", 1, 3);
    m_pName = SymbolHeaderLabel(this, kNameLabelId, "", 1, 4);
    return 0;
}

// The subscription is ended while m_hWnd is still this window's handle, hence before the base
// class runs.
void CSymbolInfoWnd::OnDestroy() {
    if (m_nSubscriptionId != 0) WexSbc(m_hWnd, m_nSubscriptionId);
    m_nSubscriptionId = 0;
    pal::CWnd::OnDestroy();
}

void CSymbolInfoWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, zelGetColor2(40, 0));
}

void CSymbolInfoWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

void CSymbolInfoWnd::ApplyFonts() {
    SymbolHeaderFont(m_pPrice, 3);
    SymbolHeaderFont(m_pChange, 3);
    SymbolHeaderFont(m_pName, 4);
    Layout();
}

// With g = 4 the price starts at 8, the change at 8 + 80 + 4 + 2 = 94 and the name at 94 + 110 +
// 16 + 2 = 222, which makes m_nWidth 622. The width follows from the gap alone, not from the
// client area, so the header's final size need not be known first.
void CSymbolInfoWnd::Layout() {
    pal::RECT client{};
    GetClientRect(&client);
    const int g = zelGetControlHGap();
    const int h = client.bottom - client.top;
    auto place = [h](zelcontrol::ILabelEx* label, int x, int w) {
        pal::CWnd* wnd = label != nullptr ? label->GetWnd() : nullptr;
        if (wnd != nullptr && wnd->IsWindow()) wnd->MoveWindow(x, 0, w, h);
    };
    const int price_x = 2 * g;
    const int change_x = price_x + 80 + g + 2;
    const int name_x = change_x + 110 + 4 * g + 2;
    place(m_pPrice, price_x, 80);
    place(m_pChange, change_x, 110);
    place(m_pName, name_x, 400);
    m_nWidth = name_x + 400;
}

// Starts the cycle of request, reply and subscription. An empty code is refused and leaves the
// current code, request and labels alone. A second call before the reply replaces m_nRequestId, so
// the first reply is then ignored. TRUE means only that the request was sent.
pal::BOOL CSymbolInfoWnd::SetCode(const char* code) {
    const std::string trimmed = SymbolHeaderTrim(code);
    if (trimmed.empty()) return pal::FALSE;
    // The code changes at once, while the old subscription lasts until the reply; OnPublication
    // compares codes to keep the old symbol's prices out meanwhile.
    m_strCode = trimmed;
    const std::string in = CurrRequestInput(m_strCode.c_str()).substr(0, kRequestInputSize);
    m_nRequestId = WexRq(m_hWnd, kCurrSubject, in.data(), kRequestInputSize, 0x1000000, 30, 1, 0, 0);
    return m_nRequestId >= kFirstRequestId ? pal::TRUE : pal::FALSE;
}

// Maps the host's sign character to the colour roles the summary grid uses for positive (32),
// negative (34) and zero (47) values. '3', and the zero byte of a cleared record, fall to 47.
int CSymbolInfoWnd::SignRole(char sign) {
    switch (sign) {
        case '1':
        case '2':
        case '6':
        case '7':
            return 32;
        case '4':
        case '5':
        case '8':
        case '9':
            return 34;
        default:
            return 47;
    }
}

// The rate is printed as it comes, not multiplied by 100: 1.5 and 2.25 give "1.50 (2.25%) " with a
// closing space.
std::string CSymbolInfoWnd::ChangeText(double change, double rate) {
    char text[96];
    pal::SnprintfC(text, sizeof(text), "%.2f (%.2f%%) ", change, rate);
    return text;
}

// Draws from m_record alone, so the reply and publication paths both update the record first and
// then call this. The numbers must already be converted. Price and change share the sign's colour;
// the name keeps its own.
void CSymbolInfoWnd::RefreshLabels() {
    const char* r = m_record.data();
    const pal::COLORREF color = zelGetColor2(static_cast<pal::UINT>(SignRole(RecChar(r, curr::kSign))), 0);
    char text[64];
    pal::SnprintfC(text, sizeof(text), "%.02f", static_cast<double>(RecF32(r, curr::kLast)));
    if (m_pPrice != nullptr) {
        m_pPrice->SetText(text);
        m_pPrice->SetForeColor(color);
    }
    if (m_pChange != nullptr) {
        m_pChange->SetText(ChangeText(RecF32(r, curr::kChange), RecF32(r, curr::kRate)).c_str());
        m_pChange->SetForeColor(color);
    }
    if (m_pName != nullptr) {
        // The name field is bounded by the record, whether or not the host ended it.
        m_pName->SetText(RecText(r, curr::kName).c_str());
    }
}

// Shows the starting texts again in the plain text role 2, and clears the record so that no name
// or price of an earlier reply remains.
void CSymbolInfoWnd::ResetDisplay() {
    std::fill(m_record.begin(), m_record.end(), '\0');
    const pal::COLORREF text = zelGetColor2(2, 0);
    if (m_pPrice != nullptr) {
        m_pPrice->SetText("0.00");
        m_pPrice->SetForeColor(text);
    }
    if (m_pChange != nullptr) {
        m_pChange->SetText("0.00 (0.00%)");
        m_pChange->SetForeColor(text);
    }
    if (m_pName != nullptr) m_pName->SetText("");
}

void CSymbolInfoWnd::OnReply(pal::WPARAM id, pal::LPARAM map_id) {
    if (m_nRequestId == 0 || static_cast<int>(id) != m_nRequestId) return;
    // Forgetting the id lets each reply be taken only once.
    m_nRequestId = 0;
    std::fill(m_record.begin(), m_record.end(), '\0');
    char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read = WexGetRp(m_hWnd, static_cast<int>(map_id), subject, m_record.data(), kCurrReplySize,
                              &flags, msg, 0, nullptr);
    if (read >= 1 && (static_cast<std::uint32_t>(flags) & kSymbolHeaderHostError) == 0) {
        // The order matters: the conversion makes the numbers readable, the labels show them, and
        // only then are publications asked for, which update a record that already holds the name.
        SwapCurrReply(m_record.data());
        RefreshLabels();
        Subscribe();
    } else {
        ResetDisplay();
    }
}

// Ends the old subscription before anything can return early, so at most one is held and an id of
// 0 means none.
void CSymbolInfoWnd::Subscribe() {
    if (m_nSubscriptionId != 0) WexSbc(m_hWnd, m_nSubscriptionId);
    m_nSubscriptionId = 0;
    if (m_strCode.empty()) return;
    char subject[kSubjectText];
    // A subject that does not fit its field is not subscribed (a cut one would name another).
    if (!MakeSubject(subject, "stcr.", "*.*.", m_strCode.c_str())) return;
    m_nSubscriptionId = WexSbExt(m_hWnd, subject, 0, 0);
}

// Takes only publications of the current subscription and the current symbol; others are answered
// with 1 and change nothing. A record that cannot be read is answered with 0.
pal::LRESULT CSymbolInfoWnd::OnPublication(pal::WPARAM id, pal::LPARAM record) {
    if (m_nSubscriptionId == 0 || static_cast<int>(id) != m_nSubscriptionId) return 1;
    char r[kStcrSize] = {};
    if (WexGetPb(record, r, kStcrSize) < 1) return 0;
    SwapStcr(r);
    std::string code = RecText(r, stcr::kCode);
    // m_strCode was trimmed of the same characters, so padding in the record's field does not
    // spoil the comparison.
    _ttrimString(code, " \t\r\n");
    if (code != m_strCode) return 1;
    // The publication's last price, change, rate and sign take the place of the reply's.
    for (const auto& [to, from] :
         {std::pair{curr::kLast, stcr::kLast}, std::pair{curr::kChange, stcr::kChange},
          std::pair{curr::kRate, stcr::kRate}, std::pair{curr::kSign, stcr::kSign}})
        std::memcpy(m_record.data() + to.at, r + from.at, static_cast<std::size_t>(from.width));
    // The name is not among the copied fields, so the one from the reply stays on show.
    RefreshLabels();
    return 1;
}

pal::LRESULT CSymbolInfoWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kTabWexReply) {
        OnReply(wParam, lParam);
        return 0;
    }
    // The result of OnPublication goes back to the sender, whereas a reply is answered with 0
    // whether or not it was taken.
    if (message == kTabWexPublish) return OnPublication(wParam, lParam);
    if (message == 0x0400 + 2001) return 0;
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
