#pragma once

// The server automation window and the service announcement dialog.

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/dialog.h"
#include "zelCoreCom/serverauto.h"

namespace zelCoreCom {

// The announcement dialog (template 1000): its buttons do nothing; it ends with Escape or its
// close box, as IDCANCEL.
class CStipulationDlg final : public pal::CDialog {
public:
    static constexpr pal::UINT IDD = 1000;
    explicit CStipulationDlg(pal::CWnd* parent);
    ~CStipulationDlg() override;

    pal::BOOL OnInitDialog() override;

    int m_nAgreed = 0;
    std::string m_strText;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    pal::CButton m_confirm, m_cancel, m_termination;
    pal::CStatic m_notice, m_accountLabel, m_account, m_stateLabel, m_state;
};

class CServerAutoWnd final : public IServerAuto {
public:
    CServerAutoWnd();
    ~CServerAutoWnd() override;

    int ShowStipulation() override;
    int CheckService(const char* pszText, int nValue) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    std::string m_strAccount;
    int m_nAgreed = 0;
    std::list<std::pair<std::string, std::int32_t>> m_queue;
    int m_nPending = 0;
    int m_nRqId = 0;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnTimer(pal::UINT_PTR id) override;

private:
    pal::LRESULT OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam);
};

}  // namespace zelCoreCom
