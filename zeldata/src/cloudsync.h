#pragma once

// What the watch-list manager asks of the cloud synchronisation window. The window registers
// itself with SetCloudWnd when it is created; without one, the forwarding operations do nothing.

#include <string>

#include "pal/types.h"
#include "zeldata/userdata.h"

namespace zeldata {

class CCloudSyncWnd {
public:
    // The start sequence, run once the code-master window has finished its own start-up.
    virtual int StartSync() = 0;
    virtual int UploadGroups(const std::string& key, const TextList& numbers, const TextList& names,
                             const TextList& items) = 0;
    virtual int RequestGroupDownload(const std::string& key, const TextList& keys) = 0;
    virtual int UploadBookmarks() = 0;
    virtual int RequestBookmarks(const std::string& key) = 0;
    virtual int CheckVersions(const std::string& key) = 0;
    virtual int CheckVersionsAndUpload(const std::string& key) = 0;
    virtual void SetNotifyWindow(pal::HWND window) = 0;
    virtual void SetOption(int value) = 0;
    virtual int RequestMemoCheck(std::string a, std::string b, std::string c, std::string d,
                                 std::string e) = 0;
    virtual int UploadMemos(int count, TextList a, TextList b, TextList c, TextList d, TextList e) = 0;
    virtual int DeleteServerMemos(int number, TextList a, TextList b) = 0;
    virtual int UploadAllMemos() = 0;
    virtual int DownloadAllMemos() = 0;
    virtual int MemoVersionState() = 0;
    virtual int GetMemoState() = 0;
    virtual void SetMemoState(int value) = 0;
    virtual void SetServerHasMemos(int value) = 0;
    virtual int BackupMemoBeforeCloud() = 0;
    virtual int BackupMemoDaily() = 0;
    virtual int DeleteAllServerMemos(const std::string& key) = 0;
    virtual int ResyncMemos() = 0;

protected:
    ~CCloudSyncWnd() = default;
};

CCloudSyncWnd* CloudWnd();
void SetCloudWnd(CCloudSyncWnd* wnd);

// The registered owner of the memo texts (IVDPortMgr::SetMemoSource), or null.
class IMemoSource;
IMemoSource* MemoSource();

}  // namespace zeldata
