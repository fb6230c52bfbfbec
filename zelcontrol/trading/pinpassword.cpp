// The account PIN entry.

#include "pinpassword.h"

#include <algorithm>
#include <cstring>

#include "../controls/colors.h"
#include "../controls/memdc.h"
#include "../controls/skinbutton.h"
#include "../controls/winconst.h"
#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/field_list.h"
#include "pal/msgbox.h"
#include "resetpin.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/editex.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"

// Joins an edit field for a six-character PIN with a check box that remembers it, and has the host
// check or reset the PIN. Requests are asynchronous: the send methods store a request id, and
// WindowProc hands a reply with a matching id to OnReply. A check starts either from
// RequestPinCheck, whose outcome goes to the parent as event 999, or from the check box, whose
// outcome goes into the saved-PIN setting; m_bNotifyParent tells the two apart. LoadSavedPin then
// brings the field, the icon and m_bRemembered in line with that setting.
ZELCONTROL_DEFINE_CLASS(CPinPassword)
ZELCONTROL_DEFINE_CREATOR(zelPINPassword, 545, zelcontrol::IPINPassword)

using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr pal::DWORD kFieldStyle = 0x560100A0u;
constexpr pal::DWORD kCheckStyle = 0x56010000u;
constexpr int kIconKept = 382, kIconNotKept = 383;

// The PIN fields of each request body: a count, then offset and length of each.
constexpr std::int32_t kCheckFields[] = {1, 77, 6};
// Two fields that lie back to back: the first covers bytes 77 to 82, so the second starts at 77 +
// 6 = 83. The offsets must follow the layout of the request body.
constexpr std::int32_t kResetFields[] = {2, 77, 6, 83, 6};

// Copies at most width bytes and adds no terminator. Bytes past a short text keep their value, so
// callers pass zero-initialised bodies: four characters in a field of six leave two zero bytes,
// eight are cut to six.
void CopyField(char* field, std::size_t width, const std::string& text) {
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Wipes a buffer that held a PIN; the compiler may not drop it.
void Scrub(void* data, std::size_t size) {
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// The account stays zeroed here; SendPinCheck fills it in afterwards, SendPinReset sends it as it
// is.
zelcontrol::PIN_SESSION_HEADER Header(const std::int32_t* fields) {
    zelcontrol::PIN_SESSION_HEADER header{};
    std::memcpy(header.code, "PIN_P", 5);
    header.fieldList = pal::RegisterFieldList(fields);
    return header;
}

void Warn(pal::HWND owner, const char* text) {
    pal::MessageBox(owner, text, zelGetProductName(), pal::MB_OK | pal::MB_ICONEXCLAMATION);
}

}  // namespace

CPinPassword::CPinPassword()
    : m_edit(std::make_unique<CEditEx>()), m_check(std::make_unique<CButtonEx>()), m_crBack(Role(1)) {}

// The window is destroyed here, not left to the base destructor, because by then the OnDestroy
// override would no longer be called and the child controls would be gone.
CPinPassword::~CPinPassword() {
    ForgetCheckedPin();
    if (IsWindow()) DestroyWindow();
}

// The characters are overwritten before clear(), which only resets the length and would leave them
// in the buffer.
void CPinPassword::ForgetCheckedPin() {
    Scrub(m_strCheckedPin.data(), m_strCheckedPin.size());
    m_strCheckedPin.clear();
}

void CPinPassword::Event2(int code, LPARAM lParam) {
    if (IsWindow())
        zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2,
                                 zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

// Returning -1 makes the window creation fail. The children start with empty rectangles and get
// their places in OnSize. LoadSavedPin comes last because it writes to both of them.
int CPinPassword::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    if (!m_edit->Create(kFieldStyle, pal::RECT{0, 0, 0, 0}, this, kFieldId)) return -1;
    m_edit->SetLimitText(6);
    if (!m_check->Create("", kCheckStyle, pal::RECT{0, 0, 0, 0}, this, kCheckId)) return -1;
    m_check->SetTooltip(EXLC("Remember PIN"), pal::TRUE);
    m_check->SetFaceStyle(0x2000);
    const pal::HFONT font = zelGetFont(4);
    m_edit->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    LoadSavedPin();
    return 0;
}

// The check box takes the right 20 pixels and a gap of 2 separates it from the field: a width of
// 100 gives the field 0 to 78 and the box 80 to 100. Below 22 the field's width is held at 0
// instead of going negative.
void CPinPassword::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    if (m_check->IsWindow()) m_check->MoveWindow(cx - 20, 0, 20, cy);
    if (m_edit->IsWindow()) m_edit->MoveWindow(0, 0, std::max(0, cx - 22), cy);
}

void CPinPassword::OnPaint() {
    pal::CPaintDC paint(this);
    const int theme = mcfg_GetColorTheme();
    // While the colours are kept, the new theme is not recorded either, so a change made meanwhile
    // is picked up by the first paint after the flag is cleared. A non-zero colour set records the
    // theme but leaves the background alone.
    if (theme != m_nTheme && !m_bKeepColors) {
        m_nTheme = theme;
        if (m_nColorSet == 0) m_crBack = Role(1);
    }
    zelcontrol::CMemDC dc(&paint);
    pal::RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, PimColorGetColor(m_crBack, 0.0f, 0.0f));
}

void CPinPassword::OnDestroy() {
    if (m_edit->IsWindow()) m_edit->DestroyWindow();
    if (m_check->IsWindow()) m_check->DestroyWindow();
    pal::CWnd::OnDestroy();
}

void CPinPassword::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    if (m_edit->IsWindow()) m_edit->SetFocus();
}

// ---- interface ---------------------------------------------------------------------------------

void CPinPassword::SetText(const char* text) {
    if (m_edit->IsWindow()) m_edit->SetWindowText(text != nullptr ? text : "");
}

// Without a field window the caller's string is left unchanged, so callers start with an empty one
// if they need to tell.
void CPinPassword::GetText(std::string& text) {
    if (m_edit->IsWindow()) text = m_edit->GetWindowText();
}

void CPinPassword::GetCheckedPin(std::string& pin) {
    // A PIN kept while its check is still on its way has not been accepted yet.
    pin = m_nCheckId == 0 ? m_strCheckedPin : std::string();
}

// With a saved PIN the field shows it and becomes read-only. Without one only the lock is lifted
// and the text stays, so a PIN the host refused can be corrected in place.
void CPinPassword::LoadSavedPin() {
    if (mcfg_IsAccountPINSave()) {
        if (m_edit->IsWindow()) {
            const char* pin = mcfg_GetAccountPIN();
            m_edit->SetWindowText(pin != nullptr ? pin : "");
            m_edit->SendMessage(pal::EM_SETREADONLY, 1, 0);
            m_edit->Invalidate();
        }
        m_check->SetIcon(kIconKept);
        m_bRemembered = 1;
    } else {
        m_check->SetIcon(kIconNotKept);
        if (m_edit->IsWindow()) {
            m_edit->SendMessage(pal::EM_SETREADONLY, 0, 0);
            m_edit->Invalidate();
        }
        m_bRemembered = 0;
    }
}

void CPinPassword::SetBackColor(PimColor color) {
    m_crBack = color;
    if (IsWindow()) Invalidate();
}

// The flag is set before sending because OnReply reads it to choose the receiver. If the request
// cannot be sent, the user gets a warning and no event 999 follows.
void CPinPassword::RequestPinCheck() {
    m_bNotifyParent = 1;
    SendPinCheck();
}

// Users of other types than customer count as complete whatever the field holds.
bool CPinPassword::IsPinComplete() {
    if (!zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER)) return true;
    std::string text;
    GetText(text);
    return text.size() == 6;
}

void CPinPassword::SetKeepColors(int value) {
    m_bKeepColors = value;
    if (value != 0) {
        m_edit->SetFixedColors(pal::TRUE);
        m_check->SetKeepCustomColors(pal::TRUE);
    }
}

void CPinPassword::SetEditBackColor(PimColor color) {
    m_edit->SetBackColor(color);
}

void CPinPassword::SetCheckBackColor(PimColor color) {
    m_check->SetBackColor(color);
}

void CPinPassword::SetEditForeColor(PimColor color) {
    m_edit->SetForeColor(color);
}

void CPinPassword::SetColorSet(int value) {
    m_nColorSet = value;
    m_edit->SetColorSet(value);
    m_check->SetColorSet(value, pal::FALSE);
}

// ---- check and reset ---------------------------------------------------------------------------

void CPinPassword::OnRememberPin(bool remember) {
    // Ticking only starts a check: m_bRemembered stays 0 until OnReply has stored the accepted PIN
    // and called LoadSavedPin. The local copy serves the test for an empty field and is wiped
    // straight after it.
    if (remember) {
        std::string pin;
        GetText(pin);
        if (pin.empty()) {
            Warn(m_hWnd, EXLC("Please enter your PIN."));
            return;
        }
        Scrub(pin.data(), pin.size());
        SendPinCheck();
        return;
    }
    m_bRemembered = 0;
    mcfg_SetAccountPINSave(0, "");
    LoadSavedPin();
}

bool CPinPassword::SendPinCheck() {
    zelcontrol::PIN_CHECK_RQ body{};
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    std::string text;
    info->GetUserId(text);
    CopyField(body.userId, sizeof body.userId, text);
    info->GetUserName(text);
    CopyField(body.userName, sizeof body.userName, text);
    std::string pin;
    GetText(pin);
    CopyField(body.pin, sizeof body.pin, pin);
    // The previous PIN is wiped before the assignment, which might otherwise release the old
    // buffer with its characters still in it.
    ForgetCheckedPin();
    m_strCheckedPin = pin;
    Scrub(pin.data(), pin.size());
    zelcontrol::PIN_SESSION_HEADER header = Header(kCheckFields);
    zeldata::ZelAccountRecord account{};
    info->GetAccountOfUser(&account, "");
    std::memcpy(header.account, account.accountNo, sizeof account.accountNo);
    // A second check sent before the first reply replaces the id, so the earlier reply no longer
    // matches and WindowProc drops it.
    m_nCheckId = WexRqNgi(m_hWnd, "jxvds.chkpin.prc", &body, sizeof body, 0, 10,
                          reinterpret_cast<char*>(&header), 1, 0);
    Scrub(&body, sizeof body);
    // An id below 10 means the request was not sent. It is set to 0, the value for "no check
    // pending" that GetCheckedPin and WindowProc rely on.
    if (m_nCheckId < 10) {
        m_nCheckId = 0;
        ForgetCheckedPin();
        // No reply will come to clear it: a later tick of the check box must not be taken for
        // the screen's check.
        m_bNotifyParent = 0;
        Warn(m_hWnd, EXLC("Rq Error.(jxvds.check.pin.prc)"));
        return false;
    }
    return true;
}

bool CPinPassword::SendPinReset(const std::string& pin) {
    // The host takes exactly six characters: anything else would be cut or blank-padded.
    if (pin.size() != 6) {
        Warn(m_hWnd, EXLC(zelcontrol::kPinLengthMessage));
        return false;
    }
    zelcontrol::PIN_RESET_RQ body{};
    char signon[WEX_SIGNON_RP_LEN] = {};
    GetSignonRp(signon);
    // Id and name come from the sign-on reply, the name starting 77 bytes in. Each copy fills its
    // whole body field, so both ranges must stay inside the sign-on buffer.
    std::memcpy(body.userId, signon, sizeof body.userId);
    std::memcpy(body.userName, signon + 77, sizeof body.userName);
    zeldata::SetStrE2EData(reinterpret_cast<std::uint8_t*>(body.pin), 6, pin.c_str(), 6);
    zeldata::SetStrE2EData(reinterpret_cast<std::uint8_t*>(body.pinAgain), 6, pin.c_str(), 6);
    zelcontrol::PIN_SESSION_HEADER header = Header(kResetFields);
    m_nResetId = WexRqNgi(m_hWnd, "jxvds.resetpin.prc", &body, sizeof body, 0, 10,
                          reinterpret_cast<char*>(&header), 1, 0);
    Scrub(&body, sizeof body);
    if (m_nResetId < 10) {
        m_nResetId = 0;
        Warn(m_hWnd, EXLC("SendZovRQ Fail(jxvds.resetpin.prc)"));
        return false;
    }
    return true;
}

void CPinPassword::OnFieldFocus() {
    // The focus comes back to the field when the question or the dialog closes: it is not asked
    // again from inside itself.
    if (m_bInReset || !mcfg_IsResetPin()) return;
    // Stays set through SendPinReset too, so the focus returning after one of its warnings does
    // not bring the question up again. Each path from here must reach the reset at the end.
    m_bInReset = true;
    if (pal::MessageBox(m_hWnd, "Do you want to reset PIN?", "Quillbarrow", pal::MB_YESNO) == pal::IDYES) {
        zelcontrol::CResetPINDlg dlg;
        const pal::INT_PTR result = dlg.DoModal();
        if (result == pal::IDOK) {
            std::string pin = dlg.NewPin();
            SendPinReset(pin);
            Scrub(pin.data(), pin.size());
        }
    }
    m_bInReset = false;
}

void CPinPassword::OnReply(int id, int map_id) {
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    int flags = 0;
    if (id == m_nCheckId) {
        // Cleared before the parent is told, since GetCheckedPin returns an empty string as long
        // as an id is pending.
        m_nCheckId = 0;
        char data[1] = {};
        const int r = WexGetRp(m_hWnd, map_id, subject, data, sizeof data, &flags, message, 0, nullptr);
        const bool failed = r == -2 || (flags & WEX_RP_FAILED) != 0;
        if (m_bNotifyParent) {
            // The parent takes the PIN the host checked, not what the field holds by now.
            if (failed) ForgetCheckedPin();
            // Cleared before the event goes out, so a parent that requests another check from its
            // handler does not lose the new flag.
            m_bNotifyParent = 0;
            m_strReply = failed ? message : "TRUE";
            // The parent gets "TRUE" or the host's error text. The pointer refers to m_strReply
            // and holds only until the next reply to the parent overwrites it.
            Event2(999, reinterpret_cast<LPARAM>(m_strReply.c_str()));
            return;
        }
        // This is the check box's route: a refusal also erases the saved PIN. The kept copy is
        // wiped only after the setting has been written from it.
        if (failed) {
            Warn(m_hWnd, message);
            mcfg_SetAccountPINSave(0, "");
        } else {
            // The PIN the host checked, not what the field holds now: the field stays editable
            // while the check is on its way.
            mcfg_SetAccountPINSave(1, m_strCheckedPin.c_str());
        }
        ForgetCheckedPin();
        LoadSavedPin();
        return;
    }
    if (id == m_nResetId) {
        m_nResetId = 0;
        zelcontrol::PIN_RESET_RP reply{};
        const int r = WexGetRp(m_hWnd, map_id, subject, &reply, sizeof reply, &flags, message, 0, nullptr);
        if (r == -2 || (flags & WEX_RP_FAILED) != 0) {
            Warn(m_hWnd, message);
            return;
        }
        nhioconv_i4(&reply.result);
        nhioconv_i4(&reply.value);
        // Only result 1 switches the reset setting off; after a "No", a cancelled dialog or a
        // failed reset, OnFieldFocus asks again at the next focus.
        if (reply.result == 1) {
            mcfg_SetRessetPin(0);
            pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
        }
    }
}

pal::BOOL CPinPassword::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (pal::LOWORD(wParam) == kCheckId && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        // The direction comes from m_bRemembered, not from the button's own state: 0 starts a
        // check, 1 forgets the saved PIN.
        OnRememberPin(m_bRemembered == 0);
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

LRESULT CPinPassword::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2: {
            // Events of the field end here. Four codes go on to the parent under this control's
            // id, with this window's handle in place of the field's data, and 120 leads to the
            // reset question.
            if (pal::LOWORD(wParam) != kFieldId) break;
            const int code = pal::HIWORD(wParam);
            if (code == 100 || code == 101 || code == 126 || code == 127)
                Event2(code, static_cast<LPARAM>(m_hWnd));
            else if (code == 120)
                OnFieldFocus();
            return 0;
        }
        case kWmWexRp:
            // Idle ids are 0, so without the first test a message with a zero id would pass as an
            // awaited reply.
            if (wParam != 0 &&
                (static_cast<int>(wParam) == m_nCheckId || static_cast<int>(wParam) == m_nResetId))
                OnReply(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        // OnPaint fills the whole client area, so erasing first would only add flicker.
        case pal::WM_ERASEBKGND:
            return 1;
        // The base handles the message first and supplies the result; the field then gets font 4
        // again, whatever font was sent.
        case pal::WM_SETFONT: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            if (m_edit->IsWindow())
                m_edit->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(zelGetFont(4)), 1);
            return r;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
