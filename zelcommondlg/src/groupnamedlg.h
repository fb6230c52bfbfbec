#pragma once

// The small dialog in which the user renames a watch-list group: the caller sets the name
// before DoModal and reads it after IDOK (trimmed, 1 to 50 bytes, without ':').

#include <memory>
#include <string>
#include <vector>

#include "pal/dialog.h"
#include "pal/wnd.h"

namespace pal {
class CToolTipCtrl;
}
namespace zelcontrol {
class IButtonEx;
}

class CGroupNameEditDlg : public pal::CDialog {
public:
    static constexpr pal::UINT IDD = 108;
    static constexpr int IDC_NAME = 1016;
    static constexpr std::size_t kMaxName = 50;

    explicit CGroupNameEditDlg(pal::CWnd* parent);
    ~CGroupNameEditDlg() override;

    pal::BOOL OnInitDialog() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    void OnOK() override;
    void OnDestroy() override;

    std::string m_strName;

private:
    void Refuse(const char* text);

    std::unique_ptr<pal::CToolTipCtrl> m_tooltip;
    zelcontrol::IButtonEx* m_pOk = nullptr;
    zelcontrol::IButtonEx* m_pCancel = nullptr;
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
};
