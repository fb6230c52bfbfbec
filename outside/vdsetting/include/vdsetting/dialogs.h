#pragma once

// The two dialogs of the frame menu that vdSetting serves: the signed-on user's information and
// the user's preferences.

#include <memory>
#include <string>
#include <vector>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/dialog.h"
#include "qb/export.h"

namespace vdsetting {

// What the user information shows: each line a label and its value.
struct UserInformation {
    std::vector<std::pair<std::string, std::string>> lines;
};
// The signed-on user's id, name, kind, customer number and accounts, from the session's account
// information; a value the session does not hold is shown as "-".
QB_EXPORT UserInformation ReadUserInformation();

class QB_EXPORT CUserInfoDlg : public pal::CDialog {
public:
    explicit CUserInfoDlg(UserInformation info, pal::CWnd* parent = nullptr);
    ~CUserInfoDlg() override;
    const UserInformation& Information() const { return info_; }

protected:
    pal::BOOL OnInitDialog() override;

private:
    UserInformation info_;
    std::vector<std::unique_ptr<pal::CStatic>> texts_;
    pal::CButton ok_;
};

// The preferences: confirming orders before they go, saving the settings at the close, the
// colour theme (dark or classic) and the default account; OK stores them in the user's
// preference file, tells the main window and redraws it in the chosen theme.
class QB_EXPORT CPreferenceDlg : public pal::CDialog {
public:
    enum { IDC_CONFIRM_ORDER = 1001, IDC_AUTO_SAVE = 1002, IDC_ACCOUNT = 1003, IDC_DARK_THEME = 1004 };
    explicit CPreferenceDlg(pal::CWnd* parent = nullptr);
    ~CPreferenceDlg() override;

protected:
    pal::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    pal::CButton confirm_, auto_save_, dark_theme_, ok_, cancel_;
    pal::CComboBox account_;
    std::vector<std::unique_ptr<pal::CStatic>> labels_;
    std::vector<std::string> accounts_;
};

}  // namespace vdsetting
