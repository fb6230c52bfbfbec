#pragma once

// The account PIN entry (type 545): a masked 6-character PIN field and a small "Remember PIN"
// check box. Ticking the box has the host verify the PIN ("jxvds.chkpin.prc") and keeps it for
// the session (zelManage, in memory only), so that later PIN controls show it filled and
// read-only. A screen may ask for a check (RequestPinCheck) and hears the answer as event 999
// (WM_USER+2002, lParam the text "TRUE" or the host's message). When the preferences ask for a
// reset, focusing the field offers the reset dialog and sends the new PIN ("jxvds.resetpin.prc").
// Requests name the PIN bytes through a registered field list (pal/field_list.h), so the request
// layer keeps them out of logs and dumps; the control logs and traces no PIN.
//
// Events to the parent (WM_USER+2002, lParam the control's window): 100 Enter, 101 field full,
// 126 Tab, 127 Shift+Tab; 999 the check result.

#include <cstdint>
#include <memory>
#include <string>

#include "pal/wnd.h"
#include "zelcontrol/pinpassword.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

class CEditEx;
class CButtonEx;

namespace zelcontrol {

#pragma pack(push, 1)
// The body of "jxvds.chkpin.prc" (single-byte texts, zero-padded).
struct PIN_CHECK_RQ {
    char userId[45];    // 0
    char userName[32];  // 45
    char pin[6];        // 77
    char zero[17];      // 83
};
static_assert(sizeof(PIN_CHECK_RQ) == 100);

// The body of "jxvds.resetpin.prc": the new PIN twice, blank-filled to 6.
struct PIN_RESET_RQ {
    char userId[45];    // 0, from the sign-on reply
    char userName[32];  // 45, bytes 77..108 of the sign-on reply
    char pin[6];        // 77
    char pinAgain[6];   // 83
    char zero[11];      // 89
};
static_assert(sizeof(PIN_RESET_RQ) == 100);

// The reply of "jxvds.resetpin.prc" (big-endian integers).
struct PIN_RESET_RP {
    std::int32_t result;  // 1: reset done
    std::int32_t value;
    char rest[192];
};
static_assert(sizeof(PIN_RESET_RP) == 200);

// The session header that goes with both requests.
struct PIN_SESSION_HEADER {
    char code[5];             // "PIN_P"
    std::int32_t number;      // 0
    std::uint32_t fieldList;  // handle of the request's PIN field list
    char zero13[3];
    char account[9];  // check: the user's first account number
    char zero25[20];
};
static_assert(sizeof(PIN_SESSION_HEADER) == 45);
#pragma pack(pop)

// The message of a refused new PIN (other than 6 characters).
inline constexpr const char* kPinLengthMessage = "The PIN must have 6 characters.";

}  // namespace zelcontrol

class QB_EXPORT CPinPassword : public pal::CWnd,
                               public zelcontrol::IZelUnknownImpl<CPinPassword>,
                               public zelcontrol::IPINPassword {
public:
    static constexpr int kFieldId = 31000;
    static constexpr int kCheckId = 32000;

    CPinPassword();
    ~CPinPassword() override;
    void* MainInterface() { return static_cast<zelcontrol::IPINPassword*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CPinPassword)
    using pal::CWnd::Create;

    void SetText(const char* text) override;
    void GetText(std::string& text) override;
    void LoadSavedPin() override;
    void SetBackColor(PimColor color) override;
    void RequestPinCheck() override;
    bool IsPinComplete() override;
    void SetKeepColors(int value) override;
    void SetEditBackColor(PimColor color) override;
    void SetCheckBackColor(PimColor color) override;
    void SetEditForeColor(PimColor color) override;
    void SetColorSet(int value) override;
    void GetCheckedPin(std::string& pin) override;

    // The check box's answer to a click: `remember` is the new state.
    void OnRememberPin(bool remember);
    // Sends the check of the typed PIN; false when it could not be sent.
    bool SendPinCheck();
    // Sends a new PIN (exactly 6 characters, else refused with a message); false when not sent.
    bool SendPinReset(const std::string& pin);

    // For its users and tests.
    CEditEx* Field() { return m_edit.get(); }
    CButtonEx* CheckBox() { return m_check.get(); }
    int IsRemembered() const { return m_bRemembered; }
    int PendingCheck() const { return m_nCheckId; }
    int PendingReset() const { return m_nResetId; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void OnFieldFocus();
    void OnReply(int id, int map_id);
    void Event2(int code, pal::LPARAM lParam);
    void ForgetCheckedPin();

    std::unique_ptr<CEditEx> m_edit;
    std::unique_ptr<CButtonEx> m_check;
    PimColor m_crBack;
    int m_bRemembered = 0;
    int m_nCheckId = 0;
    int m_nResetId = 0;
    int m_bNotifyParent = 0;
    int m_nTheme = 2;
    int m_bKeepColors = 0;
    int m_nColorSet = 0;
    bool m_bInReset = false;
    std::string m_strReply;  // the event 999 text while the parent reads it
    // The PIN of the check on its way: kept when the host accepts it, whatever the field holds
    // by then. Wiped when the reply comes, except an accepted check the parent asked for: that
    // PIN stays for the parent (GetCheckedPin) until the next check or the control's end.
    std::string m_strCheckedPin;
};
