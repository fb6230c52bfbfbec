// The user information and preference dialogs of the frame menu.

#include "vdsetting/dialogs.h"

#include <algorithm>

#include "pal/fit.h"
#include "pal/keys.h"
#include "pal/msgbox.h"
#include "zelManage/preference.h"
#include "zeldata/accinfo.h"
#include "zeldata/transferdlg.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace vdsetting {

namespace {

std::string Trimmed(std::string text) {
    text.resize(std::min(text.size(), std::char_traits<char>::length(text.c_str())));
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

std::vector<std::string> UserAccounts() {
    std::vector<std::string> accounts;
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) {
        std::vector<std::string> raw;
        if (info->GetAccountNoList(raw))
            for (const std::string& account : raw)
                if (std::string a = Trimmed(account); !a.empty()) accounts.push_back(a);
    }
    return accounts;
}

constexpr int kLineHeight = 22, kMargin = 14, kLabelWidth = 130, kWidth = 380;

}  // namespace

UserInformation ReadUserInformation() {
    UserInformation out;
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    std::string id, name, customer;
    int type = 0;
    if (info != nullptr) {
        info->GetUserId(id);
        info->GetUserName(name);
        info->GetCustomerNo(customer);
        type = info->GetUserType();
    }
    const std::string kind = type == zeldata::NC_USERTYPE_CUSTOMER ? "Customer"
                             : type == zeldata::NC_USERTYPE_STAFF  ? "Staff"
                             : type == 0                           ? ""
                                                                   : "Type " + std::to_string(type);
    std::string accounts;
    for (const std::string& a : UserAccounts())
        accounts += (accounts.empty() ? "" : ", ") + a;
    out.lines = {{"User ID", OrDash(Trimmed(id))},
                 {"Name", OrDash(Trimmed(name))},
                 {"User type", OrDash(kind)},
                 {"Customer number", OrDash(Trimmed(customer))},
                 {"Accounts", OrDash(accounts)}};
    return out;
}

// ---- CUserInfoDlg -------------------------------------------------------------------------

CUserInfoDlg::CUserInfoDlg(UserInformation info, pal::CWnd* parent) : info_(std::move(info)) {
    m_pParentWnd = parent;
    m_template.caption = "User Information";
    const int height = 2 * kMargin + static_cast<int>(info_.lines.size()) * kLineHeight + 44;
    m_template.rect = {0, 0, kWidth, height};
}

CUserInfoDlg::~CUserInfoDlg() = default;

pal::BOOL CUserInfoDlg::OnInitDialog() {
    int y = kMargin;
    for (const auto& [label, value] : info_.lines) {
        auto l = std::make_unique<pal::CStatic>();
        l->Create((label + ":").c_str(), pal::WS_CHILD | pal::WS_VISIBLE,
                  {kMargin, y, kMargin + kLabelWidth, y + kLineHeight}, this);
        texts_.push_back(std::move(l));
        auto v = std::make_unique<pal::CStatic>();
        v->Create(value.c_str(), pal::WS_CHILD | pal::WS_VISIBLE,
                  {kMargin + kLabelWidth, y, kWidth - kMargin, y + kLineHeight}, this);
        texts_.push_back(std::move(v));
        y += kLineHeight;
    }
    ok_.Create("OK", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
               {kWidth - kMargin - 80, y + 10, kWidth - kMargin, y + 38}, this, pal::IDOK);
    pal::FitClientToChildren(*this, kMargin);
    CenterWindow();
    ok_.SetFocus();
    return pal::FALSE;
}

// ---- CPreferenceDlg -----------------------------------------------------------------------

CPreferenceDlg::CPreferenceDlg(pal::CWnd* parent) {
    m_pParentWnd = parent;
    m_template.caption = "Preferences";
    m_template.rect = {0, 0, kWidth, 192};
}

CPreferenceDlg::~CPreferenceDlg() = default;

pal::BOOL CPreferenceDlg::OnInitDialog() {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    const auto check_style = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_AUTOCHECKBOX;
    confirm_.Create("Confirm each order before it is sent", check_style,
                    {kMargin, kMargin, kWidth - kMargin, kMargin + kLineHeight}, this, IDC_CONFIRM_ORDER);
    auto_save_.Create("Save the settings when the program closes", check_style,
                      {kMargin, kMargin + kLineHeight, kWidth - kMargin, kMargin + 2 * kLineHeight}, this,
                      IDC_AUTO_SAVE);
    dark_theme_.Create("Use the dark colour theme", check_style,
                       {kMargin, kMargin + 2 * kLineHeight, kWidth - kMargin, kMargin + 3 * kLineHeight},
                       this, IDC_DARK_THEME);
    const int y = kMargin + 3 * kLineHeight + 12;
    auto label = std::make_unique<pal::CStatic>();
    label->Create("Default account:", pal::WS_CHILD | pal::WS_VISIBLE,
                  {kMargin, y + 3, kMargin + kLabelWidth, y + kLineHeight}, this);
    labels_.push_back(std::move(label));
    // The platform's combo box is as high as its rectangle (its list drops below it): one line,
    // so that it leaves the buttons under it in view.
    account_.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::CBS_DROPDOWNLIST,
                    {kMargin + kLabelWidth, y, kWidth - kMargin, y + kLineHeight}, this, IDC_ACCOUNT);
    accounts_ = UserAccounts();
    const std::string current = pref != nullptr ? Trimmed(pref->GetDefaultMainAccount()) : std::string();
    int selected = accounts_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        account_.AddString(accounts_[i].c_str());
        if (accounts_[i] == current) selected = static_cast<int>(i);
    }
    account_.SetCurSel(selected);
    if (pref != nullptr) {
        confirm_.SetCheck(pref->IsConfirmPopupOrder() ? 1 : 0);
        auto_save_.SetCheck(pref->IsAutoSaveSetting() ? 1 : 0);
        dark_theme_.SetCheck(pref->GetColorTheme() == 1 ? 1 : 0);
    }
    ok_.Create("OK", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
               {kWidth - kMargin - 168, 144, kWidth - kMargin - 88, 172}, this, pal::IDOK);
    cancel_.Create("Cancel", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                   {kWidth - kMargin - 80, 144, kWidth - kMargin, 172}, this, pal::IDCANCEL);
    pal::FitClientToChildren(*this, kMargin);
    CenterWindow();
    confirm_.SetFocus();
    return pal::FALSE;
}

void CPreferenceDlg::OnOK() {
    if (jxcfg::IPreference* pref = mcfg_GetIPreference()) {
        pref->SetConfirmPopupOrder(confirm_.GetCheck() != 0 ? 1 : 0);
        pref->SetAutoSaveSetting(auto_save_.GetCheck() != 0 ? 1 : 0);
        const int at = account_.GetCurSel();
        if (at >= 0 && at < static_cast<int>(accounts_.size()))
            pref->SetDefaultMainAccount(accounts_[static_cast<std::size_t>(at)].c_str());
        const int theme = dark_theme_.GetCheck() != 0 ? 1 : 0;
        const bool new_theme = theme != pref->GetColorTheme();
        pref->SetColorTheme(theme);
        pref->SetPreferenceData();
        pref->NotifyChanged(0);
        // The theme changes the colours of every window: the frame hears of it as of any
        // change of colours, tells the ticker background and the screens (which renew what
        // they keep of the colours) and paints everything again.
        if (new_theme && m_pParentWnd != nullptr) m_pParentWnd->SendMessage(pal::WM_SYSCOLORCHANGE, 0, 0);
    }
    EndDialog(pal::IDOK);
}

}  // namespace vdsetting

namespace {

constexpr ZELLOG_TAG kLog{"vdSetting", -1, nullptr};

// What the frame menu offers and this installation does not hold: the user is told so over the
// frame, and the log keeps the same words.
void TellNotAvailable(pal::HWND frame, const char* what) {
    const std::string text = std::string(what) + " not available in this installation.";
    ZLOG_WARN(kLog, "%s", text.c_str());
    pal::MessageBox(frame, text.c_str(), zelGetProductName(), pal::MB_OK | pal::MB_ICONINFORMATION);
}

void Tell(pal::HWND frame, const char* text) {
    pal::MessageBox(frame, text, zelGetProductName(), pal::MB_OK | pal::MB_ICONINFORMATION);
}

// What the log and the user are told at the end of a transfer the user asked for from the menu
// (a time-out the progress box tells itself).
struct TransferTexts {
    const char* doneLog;
    const char* doneUser;
    const char* timedOutLog;
    const char* failedLog;
    const char* failedUser;
    void (*done)() = nullptr;  // what a completed transfer leaves before the user is told
};

// Runs the transfer (0 up, 1 down) with its progress box over the frame.
void RunTransfer(pal::HWND frame, int kind, const TransferTexts& texts) {
    zeldata::CTransferDlg transfer(kind, true, pal::CWnd::FromHandle(frame));
    transfer.DoModal();
    switch (transfer.Result()) {
        case zeldata::CTransferDlg::Outcome::Done:
            if (texts.done != nullptr) texts.done();
            ZLOG_TRACE(kLog, "%s", texts.doneLog);
            Tell(frame, texts.doneUser);
            break;
        case zeldata::CTransferDlg::Outcome::TimedOut:
            ZLOG_WARN(kLog, "%s", texts.timedOutLog);
            break;
        default:
            ZLOG_WARN(kLog, "%s", texts.failedLog);
            Tell(frame, texts.failedUser);
            break;
    }
}

// "Save server": the user's settings go up as the close sends them, whatever the automatic
// saving says; the user hears how it ended.
void SaveToServer(pal::HWND frame) {
    ZLOG_TRACE0(kLog, "Saving the user settings to the server");
    RunTransfer(
        frame, 0,
        {"The user settings were saved to the server", "The user settings were saved to the server.",
         "Saving the user settings to the server timed out", "The user settings were not saved to the server",
         "Failed to upload. The user settings were not saved to the server."});
}

// "From Server": once the user agrees, the settings kept on the server replace the "User"
// folder. The running program read its settings at the start and keeps them; the downloaded
// ones are used from the next start, and this session's close leaves them as they came.
void LoadFromServer(pal::HWND frame) {
    const int answer =
        pal::MessageBox(frame,
                        "The settings of the User folder are replaced by the settings saved on the server.\n"
                        "Do you want to download them?",
                        zelGetProductName(), pal::MB_OKCANCEL | pal::MB_ICONQUESTION);
    if (answer != pal::IDOK) return;
    ZLOG_TRACE0(kLog, "Downloading the user settings from the server");
    const TransferTexts texts{
        "The user settings were downloaded from the server: the close of this session "
        "keeps them (no screens saved, no upload)",
        "The user settings were downloaded from the server.\n"
        "They take effect when the program starts again.",
        "Downloading the user settings from the server timed out",
        "The user settings were not downloaded from the server",
        "Failed to download. The user settings were not changed.",
        vdsetting::MarkSettingsDownloaded};
    RunTransfer(frame, 1, texts);
}

}  // namespace

bool vds_OnCommand(pal::HWND frame, int command) {
    pal::CWnd* parent = pal::CWnd::FromHandle(frame);
    switch (command) {
        case 7918:
            TellNotAvailable(frame, "Wallpapers are");
            return true;
        case 7883:
            TellNotAvailable(frame, "Saving the user settings to a file is");
            return true;
        case 7884:
            TellNotAvailable(frame, "Loading the user settings from a file is");
            return true;
        case 7879:
            SaveToServer(frame);
            return true;
        case 7880:
            LoadFromServer(frame);
            return true;
        case 8502:
            TellNotAvailable(frame, "The time capsule is");
            return true;
        case 7238: {
            vdsetting::CUserInfoDlg dialog(vdsetting::ReadUserInformation(), parent);
            dialog.DoModal();
            return true;
        }
        case 7202: {
            vdsetting::CPreferenceDlg dialog(parent);
            dialog.DoModal();
            return true;
        }
        default:
            return false;
    }
}
