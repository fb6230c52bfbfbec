/*
 * Holds the user's settings in memory, reads them from ini files below the install folder named in
 * the registry, and writes the user's own file back. CPrefData does the file work, CPreference
 * wraps it with getters, setters and an active flag, and the mcfg_ functions forward to one
 * process-wide CPreference. A setter changes memory only: SetPreferenceData writes the values to
 * disk, and GetPreferenceData replaces them with what the files hold. While the object is not
 * active, the mcfg_ getters answer with fixed values and the mcfg_ setters do nothing.
 */
#include "preference_impl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "zelManage/userfilereport.h"
#include "zelutil/dailylog.h"

namespace jxcfg {

namespace {

constexpr const char* kTradeKey = "Software\\Quillbarrow\\trade";
constexpr const char* kOptionsKey = "Software\\Quillbarrow\\trade\\OPTIONS";
constexpr const char* kSection = "MAIN";

// Whether a file that is there cannot be read (a folder in its place, no permission, a read
// error); `error` then holds why.
bool UnreadableFile(const std::string& path, int& error) {
    struct stat st {};
    // A file that is not there does not count as unreadable, so a first start without a settings
    // file reports nothing.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    // Checked before the open, because opening something like a named pipe for reading could
    // block. EISDIR stands for whatever is not a regular file.
    if (!S_ISREG(st.st_mode)) {
        error = EISDIR;
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return true;
    }
    char byte = 0;
    // An empty file reads 0 bytes and still counts as readable; only -1 is a failure.
    const bool read = ::read(fd, &byte, 1) >= 0;
    // Taken before close, which may change errno. The value has a meaning only when the function
    // returns true.
    error = errno;
    ::close(fd);
    return !read;
}

// Null until zelmng_SetUserFileReport installs a callback. It is atomic so that one thread can
// install it while another loads it.
std::atomic<ZelmngUserFileReport> g_user_file_report{nullptr};

// A user settings file that cannot be read reads as the defaults, and the profile's writes refuse
// to replace a file they could not read, so it is kept for the user. It is reported once a
// process: to the user-file notices when a library above installed them, else to the day's log
// of the installation.
void ReportUnreadable(const std::string& root, const std::string& path) {
    // Set only when a failure is found, so loads that read the file well do not use up the single
    // report.
    static bool told = false;
    int error = 0;
    if (told || !UnreadableFile(path, error)) return;
    told = true;
    if (ZelmngUserFileReport report = g_user_file_report.load()) {
        // The last argument tells the kind of failure: 0 for a read here, 1 for a write in Save.
        report(path.c_str(), error, 0);
        return;
    }
    const std::string text =
        "The user settings file " + path +
        " could not be read: the settings are the defaults, and the file is not written over";
    zelutil::dailylog::AppendLines(pal::ResolvePath(root + pal::NativePath("\\System\\log")),
                                   {zelutil::dailylog::FormatLine("zelManage", 1, text)});
}

// An empty file name means there is no install folder, and gives the default without asking the
// profile.
int ReadInt(const char* key, int def, const std::string& file) {
    if (file.empty()) return def;
    return static_cast<int>(pal::Profile::GetInt(kSection, key, def, file.c_str()));
}

}  // namespace

// Reads the registry once, when the object is made. Without a Path value the root stays empty,
// UserFile and CommonFile then return empty names, Load yields the defaults and Save does nothing.
CPrefData::CPrefData() {
    if (auto path = pal::Registry::GetString(pal::HKEY_CURRENT_USER, kTradeKey, "Path")) {
        // The value is read into a 260-byte buffer.
        m_strRootPath = path->substr(0, pal::MAX_PATH - 1);
    }
    // This flag comes from the registry alone: Load, Save and Reset leave it as it is.
    if (auto flag = pal::Registry::GetDword(pal::HKEY_CURRENT_USER, kOptionsKey, "isNeedToResetPIN")) {
        m_bResetPin = static_cast<int>(*flag);
    }
}

// Without an install folder the files would land at the file-system root: nothing is read
// or written then.
std::string CPrefData::UserFile() const {
    if (m_strRootPath.empty()) return {};
    return pal::ResolvePath(m_strRootPath + pal::NativePath("\\user\\Quillbarrow.ini"));
}

std::string CPrefData::CommonFile() const {
    if (m_strRootPath.empty()) return {};
    return pal::ResolvePath(m_strRootPath + pal::NativePath("\\system data\\CommonSetting.ini"));
}

// Reads the common file anew at each call; Reset uses it so that the minimum follows the
// installation and not a fixed number.
int CPrefData::ReadMinimumOrderValue() const {
    return ReadInt("MinimumOrdervalue", 50000, CommonFile());
}

// Replaces the values in memory, including changes that were not saved, and a key missing from the
// file gets the default given here. The account PIN and its keep flag are not read, as Save does
// not write them: they live in memory only. The defaults of the user keys must stay the same as
// those in Reset, or a reset and a missing file would give different settings.
void CPrefData::Load() {
    const std::string user = UserFile();
    ReportUnreadable(m_strRootPath, user);
    m_nLanguage = ReadInt("Language", 0, user);
    m_nContentFont = ReadInt("FontSize", 0, user);
    m_nUiFont = ReadInt("UiFontSize", 0, user);
    // The theme is read back like every other saved key (1 when the file has none). Reset to
    // 1 at every load, the saved key would never be used and the theme the user chose would be
    // lost at each start.
    m_nColorTheme = ReadInt("Theme", 1, user);
    m_bMultiScreenPin = ReadInt("MultiScreen", 1, user);
    m_bConfirmPopupOrder = ReadInt("ConfirmPopupOrder", 1, user);
    m_bDealConfirmPopup = ReadInt("DealConfirmPopup", 1, user);
    m_nDefaultOrderValue = ReadInt("Defaultordervalue", 50000, user);
    m_strDefaultMainAccount.clear();
    // ReadInt checks for an empty file name itself; this direct profile call needs its own check.
    // The account was cleared above, so it stays empty without an install folder.
    if (!user.empty()) {
        // Room for 260 characters and the terminator.
        char account[261] = {};
        pal::Profile::GetString(kSection, "DefaultMainAccount", "", account, sizeof account, user.c_str());
        m_strDefaultMainAccount = account;
    }
    m_bAlwaysOnTop = ReadInt("AlwaysOnTop", 0, user);
    m_bAutoSaveSetting = ReadInt("AutoSaveSetting", 1, user);
    m_bNVDR = ReadInt("NVDR", 0, user);
    m_bNoticeMessage = ReadInt("NoticeMessage", 1, user);
    // The two order limits come from the common file, which Save does not write. Values set
    // through SetMaxOrderValue or SetMinimumOrderValue therefore last only until the next load.
    const std::string common = CommonFile();
    m_nMaxOrderValue = ReadInt("MaxOrderValue", 10000000, common);
    m_nMinimumOrderValue = ReadInt("MinimumOrdervalue", 50000, common);
}

// Writes the user's file only. The key names must match those in Load letter for letter, such as
// "Defaultordervalue", or a saved value would not be found again. A new setting needs a line here,
// in Load and in Reset.
void CPrefData::Save() const {
    const std::string user = UserFile();
    if (user.empty()) return;
    const auto number = [](int value) { return std::to_string(value); };
    // One write of the whole file, and none when nothing changed.
    const pal::BOOL written = pal::Profile::WriteKeys(kSection,
                                                      {{"Language", number(m_nLanguage)},
                                                       {"FontSize", number(m_nContentFont)},
                                                       {"UiFontSize", number(m_nUiFont)},
                                                       {"Theme", number(m_nColorTheme)},
                                                       {"MultiScreen", number(m_bMultiScreenPin)},
                                                       {"ConfirmPopupOrder", number(m_bConfirmPopupOrder)},
                                                       {"DealConfirmPopup", number(m_bDealConfirmPopup)},
                                                       {"Defaultordervalue", number(m_nDefaultOrderValue)},
                                                       {"DefaultMainAccount", m_strDefaultMainAccount},
                                                       {"AlwaysOnTop", number(m_bAlwaysOnTop)},
                                                       {"AutoSaveSetting", number(m_bAutoSaveSetting)},
                                                       {"NVDR", number(m_bNVDR)},
                                                       {"NoticeMessage", number(m_bNoticeMessage)}},
                                                      user);
    // Reported at each failed write, unlike the read failure, which is told once a process.
    if (!written)
        if (ZelmngUserFileReport report = g_user_file_report.load()) report(user.c_str(), errno, 1);
}

// Puts the defaults in memory and forgets the account PIN; the file keeps the old values until
// Save runs. The maximum order value and the two reset flags are not touched.
void CPrefData::Reset() {
    m_nLanguage = 0;
    m_nContentFont = 0;
    m_nUiFont = 0;
    m_nColorTheme = 1;
    m_bMultiScreenPin = 1;
    m_bAccountPINSave = 0;
    m_strAccountPIN.clear();
    m_bConfirmPopupOrder = 1;
    m_bDealConfirmPopup = 1;
    m_nDefaultOrderValue = 50000;
    m_strDefaultMainAccount.clear();
    m_bAlwaysOnTop = 0;
    m_bNVDR = 0;
    m_bAutoSaveSetting = 1;
    m_bNoticeMessage = 1;
    m_nMinimumOrderValue = ReadMinimumOrderValue();
}

// A null channel selects the process-wide one; another can be passed to send the change messages
// elsewhere.
CPreference::CPreference(zelmng::WindowChannel* channel)
    : m_pChannel(channel != nullptr ? channel : &zelmng::ProcessWindowChannel()) {}

// Only reports success: it neither loads the settings nor makes the object active, so callers do
// both themselves.
int CPreference::Init() {
    return 1;
}
// Clears the flag but keeps the settings, so a later SetActive finds them as they were.
int CPreference::Deactivate() {
    m_bActive = 0;
    return 1;
}
void CPreference::SetActive(int active) {
    m_bActive = active;
}
// The flag gates the mcfg_ functions only; the methods of this class work whether it is set or
// not.
int CPreference::IsActive() {
    return m_bActive;
}

// Posts the change to the main window with the kind of change as the last argument. Returns 0 when
// there is no main window or the post fails, else 1.
int CPreference::NotifyChanged(int what) {
    zelmng::WindowChannel& channel = *m_pChannel;
    const pal::HWND main_window = channel.GetMainWindow();
    if (main_window == 0) return 0;
    return channel.PostMessage(main_window, kPreferenceChangedMessage, 0, what) ? 1 : 0;
}

int CPreference::IsMultiScreenPin() {
    return m_data.m_bMultiScreenPin;
}
int CPreference::IsAccountPINSave() {
    return m_data.m_bAccountPINSave;
}
// The pointer leads into the stored string, so it holds only until the PIN is set again or the
// settings are reset.
const char* CPreference::GetAccountPIN() {
    return m_data.m_strAccountPIN.c_str();
}
// The values are stored before the message goes out, so a receiver that asks back gets the new
// ones. The result tells whether the message was posted; the PIN is stored in either case.
int CPreference::SetAccountPINSave(int keep, const char* pin) {
    m_data.m_bAccountPINSave = keep;
    // A null pointer must not be assigned to a std::string, so it is stored as an empty PIN.
    m_data.m_strAccountPIN = pin != nullptr ? pin : "";
    return NotifyChanged(kChangedAccountPin);
}
void CPreference::SetContentFont(int size) {
    m_data.m_nContentFont = size;
}
int CPreference::GetContentFont() {
    return m_data.m_nContentFont;
}
int CPreference::IsContentFont(int size) {
    return size == m_data.m_nContentFont ? 1 : 0;
}
int CPreference::GetColorTheme() {
    return m_data.m_nColorTheme;
}
void CPreference::SetColorTheme(int theme) {
    m_data.m_nColorTheme = theme;
}
void CPreference::SetUiFont(int size) {
    m_data.m_nUiFont = size;
}
int CPreference::GetUiFont() {
    return m_data.m_nUiFont;
}
int CPreference::IsUiFont(int size) {
    return size == m_data.m_nUiFont ? 1 : 0;
}
void CPreference::SetConfirmPopupOrder(int on) {
    m_data.m_bConfirmPopupOrder = on;
}
int CPreference::IsConfirmPopupOrder() {
    return m_data.m_bConfirmPopupOrder;
}
void CPreference::SetDealConfirmPopup(int on) {
    m_data.m_bDealConfirmPopup = on;
}
int CPreference::IsDealConfirmPopup() {
    return m_data.m_bDealConfirmPopup;
}
void CPreference::SetDefaultOrderValue(int value) {
    m_data.m_nDefaultOrderValue = value;
}
int CPreference::GetDefaultOrderValue() {
    return m_data.m_nDefaultOrderValue;
}
// Null clears the account, as an empty text does.
void CPreference::SetDefaultMainAccount(const char* account) {
    m_data.m_strDefaultMainAccount = account != nullptr ? account : "";
}
// The pointer holds only until the account is set, reset or loaded again; a caller that keeps it
// longer needs its own copy.
const char* CPreference::GetDefaultMainAccount() {
    return m_data.m_strDefaultMainAccount.c_str();
}
void CPreference::SetAlwaysOnTop(int on) {
    m_data.m_bAlwaysOnTop = on;
}
int CPreference::IsAlwaysOnTop() {
    return m_data.m_bAlwaysOnTop;
}
void CPreference::SetAutoSaveSetting(int on) {
    m_data.m_bAutoSaveSetting = on;
}
int CPreference::IsAutoSaveSetting() {
    return m_data.m_bAutoSaveSetting;
}
// Resets the values in memory at once and always returns 1. SetPreferenceData must follow if the
// defaults are to reach the file.
int CPreference::ResetAllSetting() {
    m_data.Reset();
    return 1;
}
void CPreference::SetPreferenceData() {
    m_data.Save();
}
void CPreference::GetPreferenceData() {
    m_data.Load();
}
void CPreference::SetNVDR(int on) {
    m_data.m_bNVDR = on;
}
int CPreference::IsNVDR() {
    return m_data.m_bNVDR;
}
void CPreference::SetMaxOrderValue(int value) {
    m_data.m_nMaxOrderValue = value;
}
int CPreference::GetMaxOrderValue() {
    return m_data.m_nMaxOrderValue;
}
void CPreference::SetNoticeMessage(int on) {
    m_data.m_bNoticeMessage = on;
}
int CPreference::IsNoticeMessage() {
    return m_data.m_bNoticeMessage;
}
// Changes the flag in memory only; the registry value it was first read from is not written.
void CPreference::SetResetPin(int on) {
    m_data.m_bResetPin = on;
}
int CPreference::IsResetPin() {
    return m_data.m_bResetPin;
}
// Only remembers the flag; the reset itself is done by ResetAllSetting.
void CPreference::SetResetAllSetting(int on) {
    m_data.m_bResetAllSetting = on;
}
int CPreference::IsResetAllSetting() {
    return m_data.m_bResetAllSetting;
}
void CPreference::SetMinimumOrderValue(int value) {
    m_data.m_nMinimumOrderValue = value;
}
int CPreference::GetMinimumOrderValue() {
    return m_data.m_nMinimumOrderValue;
}

// Built at the first call, which is also when the registry is read: an install path written there
// later is not seen by this object. The language makes the first construction safe between
// threads, but the settings themselves have no lock here.
CPreference& ProcessPreference() {
    static CPreference preference;
    return preference;
}

}  // namespace jxcfg

using jxcfg::ProcessPreference;

namespace {
// Asks for the process-wide object, so the first mcfg_ call creates it even if it is not active.
bool Active() {
    return ProcessPreference().IsActive() != 0;
}
}  // namespace

// Hands out the object whether or not it is active, unlike the other mcfg_ functions, so that a
// caller can reach it to activate it. It is a static object and must not be deleted.
jxcfg::IPreference* mcfg_GetIPreference() {
    return &ProcessPreference();
}
// The value after the colon is the answer while inactive. Here it equals the default in Load, but
// that does not hold for every getter below.
int mcfg_IsMultiScreenPin() {
    return Active() ? ProcessPreference().IsMultiScreenPin() : 1;
}
int mcfg_IsAccountPINSave() {
    return Active() ? ProcessPreference().IsAccountPINSave() : 0;
}
// Gives an empty text while inactive, so the result is not null in either case.
const char* mcfg_GetAccountPIN() {
    return Active() ? ProcessPreference().GetAccountPIN() : "";
}
// Drops the result of the notification, so a caller cannot learn here whether the main window was
// told.
void mcfg_SetAccountPINSave(int keep, const char* pin) {
    if (Active()) ProcessPreference().SetAccountPINSave(keep, pin);
}
int mcfg_GetContentFont() {
    return Active() ? ProcessPreference().GetContentFont() : 0;
}
int mcfg_IsContentFont(int size) {
    return Active() ? ProcessPreference().IsContentFont(size) : 0;
}
// Answers 0 while inactive, whereas a load without a saved theme gives 1.
int mcfg_GetColorTheme() {
    return Active() ? ProcessPreference().GetColorTheme() : 0;
}
int mcfg_GetUiFont() {
    return Active() ? ProcessPreference().GetUiFont() : 0;
}
int mcfg_IsUiFont(int size) {
    return Active() ? ProcessPreference().IsUiFont(size) : 0;
}
void mcfg_SetConfirmPopupOrder(int on) {
    if (Active()) ProcessPreference().SetConfirmPopupOrder(on);
}
int mcfg_IsConfirmPopupOrder() {
    return Active() ? ProcessPreference().IsConfirmPopupOrder() : 1;
}
void mcfg_SetDealConfirmPopup(int on) {
    if (Active()) ProcessPreference().SetDealConfirmPopup(on);
}
int mcfg_IsDealConfirmPopup() {
    return Active() ? ProcessPreference().IsDealConfirmPopup() : 1;
}
void mcfg_SetDefaultOrderValue(int value) {
    if (Active()) ProcessPreference().SetDefaultOrderValue(value);
}
// Answers 1 while inactive, not the 50000 that a load without the key gives.
int mcfg_GetDefaultOrderValue() {
    return Active() ? ProcessPreference().GetDefaultOrderValue() : 1;
}
void mcfg_SetDefaultMainAccount(const char* account) {
    if (Active()) ProcessPreference().SetDefaultMainAccount(account);
}
const char* mcfg_GetDefaultMainAccount() {
    return Active() ? ProcessPreference().GetDefaultMainAccount() : "";
}
void mcfg_SetAlwaysOnTop(int on) {
    if (Active()) ProcessPreference().SetAlwaysOnTop(on);
}
// Answers 1 while inactive, although the default after a load is 0.
int mcfg_IsAlwaysOnTop() {
    return Active() ? ProcessPreference().IsAlwaysOnTop() : 1;
}
void mcfg_SetAutoSaveSetting(int on) {
    if (Active()) ProcessPreference().SetAutoSaveSetting(on);
}
// Answers 0 while inactive, although the default after a load is 1.
int mcfg_IsAutoSaveSetting() {
    return Active() ? ProcessPreference().IsAutoSaveSetting() : 0;
}
// 0 means that the object was not active and nothing was reset.
int mcfg_ResetAllSetting() {
    return Active() ? ProcessPreference().ResetAllSetting() : 0;
}
void mcfg_SetPreferenceData() {
    if (Active()) ProcessPreference().SetPreferenceData();
}
// The object must be made active first, or this call loads nothing and the getters keep their
// fixed answers.
void mcfg_GetPreferenceData() {
    if (Active()) ProcessPreference().GetPreferenceData();
}
void mcfg_SetNVDR(int on) {
    if (Active()) ProcessPreference().SetNVDR(on);
}
int mcfg_IsNVDR() {
    return Active() ? ProcessPreference().IsNVDR() : 1;
}
void mcfg_SetMaxOrderValue(int value) {
    if (Active()) ProcessPreference().SetMaxOrderValue(value);
}
// While inactive the limit reads as 1, so the object has to be active and loaded before the value
// is used as a limit.
int mcfg_GetMaxOrderValue() {
    return Active() ? ProcessPreference().GetMaxOrderValue() : 1;
}
void mcfg_SetNoticeMessage(int on) {
    if (Active()) ProcessPreference().SetNoticeMessage(on);
}
int mcfg_IsNoticeMessage() {
    return Active() ? ProcessPreference().IsNoticeMessage() : 1;
}
void mcfg_SetRessetPin(int on) {
    if (Active()) ProcessPreference().SetResetPin(on);
}
int mcfg_IsResetPin() {
    return Active() ? ProcessPreference().IsResetPin() : 1;
}
void mcfg_SetResetAllSetting(int on) {
    if (Active()) ProcessPreference().SetResetAllSetting(on);
}
int mcfg_IsResetAllSetting() {
    return Active() ? ProcessPreference().IsResetAllSetting() : 0;
}
void mcfg_SetMinimumOrderValue(int value) {
    if (Active()) ProcessPreference().SetMinimumOrderValue(value);
}
int mcfg_GetMinimumOrderValue() {
    return Active() ? ProcessPreference().GetMinimumOrderValue() : 1;
}

// Install the callback before the first load: an unreadable file found earlier goes to the day's
// log and is not reported again. The callback gets the path, an error number, and 0 for a read or
// 1 for a write. Null removes it, and read failures go to the log again.
void zelmng_SetUserFileReport(ZelmngUserFileReport report) {
    jxcfg::g_user_file_report.store(report);
}
