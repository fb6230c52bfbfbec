#pragma once

// The hidden window that hosts the sign-on component: it starts the sign-on, answers the
// component's questions (password change, PIN reset) and hands the outcome to the login window.

#include <string>

#include "pal/com.h"
#include "pal/wnd.h"
#include "signon/signon.h"

namespace qbstarter {

inline constexpr pal::UINT WM_EXSIGNON_SELF = 8025;
inline constexpr pal::UINT WM_EXSIGNON_RESULT = 8026;

class CExSignOnWnd : public pal::CWnd {
public:
    CExSignOnWnd();
    ~CExSignOnWnd() override;

    bool SignOn();
    void Release();
    int GetConnectedClientCount();
    bool GetServerKey(std::string* key);
    bool CreateComponent();

    // Events of the component (through the sink).
    void OnSignOnResult(long kind, const std::string& message);
    void OnLogOff();
    void OnRepeatNotice();

    std::string m_strUserId, m_strPassword, m_strNewPassword;
    int m_nResult = 0;
    int m_bLogOff = 0;
    int m_bExit = 0;

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnPaint() override;
    void OnDestroy() override;

private:
    class Sink;
    pal::com::ComPtr<IExSignOn> component_;
    pal::com::ComPtr<pal::IUnknown> sink_;
    pal::DWORD cookie_ = 0;
    bool advised_ = false;
};

}  // namespace qbstarter
