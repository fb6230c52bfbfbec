#pragma once

// The sign-on component: signs a user on at the host through the PC client, and tells the
// outcome as events. The dispatch interfaces are used through their vtables (slots from 3 on),
// the event interface under the dispinterface's id.

#include "pal/com.h"

inline constexpr pal::CLSID CLSID_ExSignOn = pal::com::MakeGuid("{CD590C8E-DCAE-4BA2-945A-71B1CCF34F68}");

class IExSignOn : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{4846BDE0-0048-46D1-B517-73C9F8911B00}");

    // Starts a sign-on; S_OK means under way, the outcome comes as event 1.
    virtual pal::HRESULT SignOn(pal::BSTR project, pal::BSTR user_id, pal::BSTR password,
                                pal::BSTR new_password) = 0;
    virtual pal::HRESULT Close() = 0;
    // Succeeds while a signed-on session exists.
    virtual pal::HRESULT QuerySession(pal::VARIANT* value) = 0;
    // The PC client object of the session (it answers IZuzezeDudaro).
    virtual pal::HRESULT GetInfoObject(pal::IUnknown** object) = 0;
    virtual pal::HRESULT ResetPIN(pal::BSTR new_pin) = 0;
};

// Events: 1 the sign-on outcome (kind 1 signed on, 2 password change required, 3 PIN reset
// offered, any other a failure whose message is the second text), 2 log-off, 3 a repeat notice.
class _IExSignOnEvents : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{AA420A45-2F08-4D5A-9E54-429C84EDC938}");

    virtual pal::HRESULT OnSignOnResult(pal::LONG kind, pal::BSTR text1, pal::BSTR message,
                                        pal::BSTR text3) = 0;
    virtual pal::HRESULT OnLogOff() = 0;
    virtual pal::HRESULT OnRepeatNotice(pal::VARIANT_BOOL flag, pal::BSTR text1, pal::BSTR text2) = 0;
};

// What the stand-in sends and reads, for the host fixtures that answer it:
// - request "jxots.customer.login.prc" (user type 1) or "jxots.staff.login.prc": 150 bytes, the
//   user id at offset 0 (45 bytes), the new password at offset 90 (45 bytes), zero-filled; the
//   password itself goes only into the session's sign-on request record (data key 14) and at
//   offset 45 of the request, which the host link enciphers;
// - reply: a status byte ('0' signed on, 'P' password change required, 'N' PIN reset offered),
//   then the sign-on record (zero-filled to its 7890 bytes; the user id at offset 0);
// - an error reply fails the sign-on with the host's message;
// - PIN reset, once signed on: "jxots.customer.resetpin.prc" (or "jxots.staff.resetpin.prc"),
//   90 bytes, the user id at offset 0 and the new PIN at offset 45 (45 bytes each), enciphered;
//   a reply whose first byte is '0' is a reset PIN (event 1 kind 1), anything else a failure
//   (an error reply with the host's message);
// - repeat notices, subscribed once signed on: publications of "jxots.notice.repeat", a flag
//   byte ('1' set), a text of 40 bytes, then the second text (zero-filled or blank-padded);
// - a lost link (or PC server) after sign-on is a log-off (event 2).
inline constexpr int kSignOnRequestSize = 150;
inline constexpr int kSignOnReplySize = 7890;
inline constexpr int kPinResetRequestSize = 90;
inline constexpr char kRepeatNoticeSubject[] = "jxots.notice.repeat";
