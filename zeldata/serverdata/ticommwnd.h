#pragma once

// CTiCommWnd: zeldata's hidden code-master window. It keeps the four code-master files in step
// with the server, carries the setting-pack transfers of the "User" folder and keeps the
// per-account amounts that the account screens show.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "monitor.h"
#include "pal/message.h"
#include "road.h"
#include "zeldata/accinfo.h"
#include "zeldata/accountinfo.h"

namespace zeldata {

// Notices of the window.
inline constexpr pal::UINT WM_TI_UPDATE_DONE = 0x7EF0;  // to the main window, 0 / 0
inline constexpr pal::UINT WM_TI_PROGRESS = 0x7EF1;     // to the owner, state / 0

// Progress states as the owner sees them.
inline constexpr int TI_STATE_LOADING = 1;
inline constexpr int TI_STATE_CHECKING = 2;
inline constexpr int TI_STATE_DONE = 4;
inline constexpr int TI_STATE_FAILED = -1;

namespace serverdata {

// What the window uses of the rest of the system. DefaultServices() binds the real ones; tests
// replace single entries.
struct Services {
    // Preferences.
    std::function<bool()> hasPreference;
    std::function<bool()> autoSaveSetting;
    std::function<bool()> resetAllSetting;
    std::function<void()> savePreferences;
    // Asks the main program to close its main window.
    std::function<void()> closeMainWindow;
    // Start sequence of the cloud synchronisation window.
    std::function<void()> startCloudSync;
    // Watch lists and memos changed on the server.
    std::function<void(const std::string& customerNo)> resetPortsForUser;
    std::function<void()> resyncMemos;
    // Reloads a code table from its master file (1 when loaded).
    std::function<int(unsigned id)> reloadTable;
    // Shows a server's failure text over the window.
    std::function<void(pal::HWND wnd, const std::string& text)> showError;
    // The signed-on user.
    std::function<int()> userCategory;
    std::function<std::string()> customerNo;
    std::function<std::string()> customerNoShort;
    std::function<std::string()> userIdShort;
    // The sign-on entry of an account of the user; false when there is none.
    std::function<bool(const std::string& account, ZelAccountRecord& out)> accountOfUser;
};

Services DefaultServices();

}  // namespace serverdata

class CTiCommWnd final : public pal::MessageTarget, public CMasterMonitorWnd {
public:
    CTiCommWnd(serverdata::IRequestRoad& road, serverdata::Services services);
    ~CTiCommWnd() override;
    CTiCommWnd(const CTiCommWnd&) = delete;
    CTiCommWnd& operator=(const CTiCommWnd&) = delete;

    // ---- window ----
    bool HasWindow() override { return GetSafeHwnd() != 0; }
    bool CreateWnd(pal::CWnd* owner) override;
    // The same with the owner's handle (0: no owner).
    bool Create(pal::HWND owner);
    void DestroyWnd() override;
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // ---- setting packs ----
    int UploadUserSettingSaveToServer(pal::CWnd* owner) override;
    int DownloadUserSettingFromServer(int mode, pal::CWnd* owner) override;
    int Upload(pal::HWND owner);
    int Download(int checkAfterLoad, pal::HWND owner);
    // reset: false tests whether a settings reset is pending, true records it.
    int CheckSettingReset(bool record);
    int RemoveListedFiles();
    int PackUserSettings();
    // Restores the downloaded pack into the "User" folder; false leaves the folder as it was.
    bool RestoreSettingPack();
    std::string PackPath(bool load) const;

    // ---- account notices ----
    int AddAccountInfoNotify(pal::LONG window) override;
    int RemoveAccountInfoNotify(pal::LONG window) override;
    int UpdateAccountInfo(const std::string& account) override;
    const tagTIACCINFO* FindAccount(const std::string& account) const;

    int ProgressState() const { return m_nState; }

private:
    // Start-up and code masters.
    int OnCreate();
    void OnDestroy();
    void OnTimer(pal::UINT_PTR id);
    pal::LRESULT OnWexRp(pal::WPARAM id, pal::LPARAM mapId);
    void OnWexPb(pal::WPARAM id, pal::LPARAM record);
    // restored: the downloaded pack replaced the "User" folder.
    void EndSettingsPhase(bool restored);
    void RequestMasterStatus();
    void OnStatusReply(pal::LPARAM mapId);
    void RequestMasterFile(unsigned tableId, bool next, std::int32_t offset);
    void OnChunkReply(unsigned tableId, pal::LPARAM mapId);
    bool ExpandMasterFile(unsigned tableId);
    void MasterTransferFailed(unsigned tableId, const char* why);
    void OtherRequestFailed();
    void FinishMasterUpdate();
    void RequestSB();
    bool AllTablesLoaded() const;
    void StartTimer();
    void StopTimer();
    void NotifyOwner(int state, pal::LPARAM outcome = 0);
    bool OwnerHasWindow() const;

    // Setting packs.
    int SendSettingPack(bool first);
    void OnSaveReply(pal::LPARAM mapId);
    // completed: the whole pack went up.
    void EndSettingsSave(bool completed);
    int RequestSettingPack(bool first);
    void OnLoadReply(pal::LPARAM mapId);
    bool CustomerSignOn() const;

    // Account notices.
    void RequestAccountInfoSB();
    void RequestCnCrSB();
    void OnAccountReply(pal::LPARAM mapId);
    void OnFillNotice(pal::LPARAM record);
    void OnConcernNotice(pal::LPARAM record);
    int NotifyAccountInfo(const std::string& account);
    tagTIACCINFO& AccountRecord(const std::string& account);

    void Log(const char* text);

    serverdata::IRequestRoad& m_road;
    serverdata::Services m_svc;

    std::map<int, unsigned> m_pendingFiles;        // request id -> table id
    std::map<unsigned, std::string> m_newVersion;  // table id -> server's version text
    int m_nStatusRq = 0;
    int m_nVersionSb = 0;
    int m_nConcernSb = 0;

    struct SaveState;
    struct LoadState;
    std::unique_ptr<SaveState> m_save;
    std::unique_ptr<LoadState> m_load;

    std::string m_userKey;
    int m_nState = 0;
    int m_nSaveRq = 0;
    int m_nLoadRq = 0;
    int m_nTicks = 0;
    pal::UINT_PTR m_nTimer = 0;
    pal::HWND m_owner = 0;
    int m_bCheckAfterLoad = 1;

    int m_nAccountRq = 0;
    std::vector<pal::HWND> m_notify;
    std::map<std::string, std::unique_ptr<tagTIACCINFO>> m_accounts;
    int m_nAccountSb = 0;
};

namespace serverdata {
// Maker of the window for the library start (SetMonitorWindowMakers).
CMasterMonitorWnd* MakeTiCommWnd();
}  // namespace serverdata

}  // namespace zeldata
