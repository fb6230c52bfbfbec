#pragma once

// zeldata's two hidden windows as the library start sees them: the code-master window and the
// cloud synchronisation window. Each window's own code hands StartCodeTableMonitor a maker of
// its object with SetMonitorWindowMakers; without a maker that window is not created.

#include <string>

#include "pal/types.h"

namespace pal {
class CWnd;
}

namespace zeldata {

class CMonitorWnd {
public:
    virtual ~CMonitorWnd() = default;
    virtual bool HasWindow() = 0;
    // Creates the window (owned by `owner` where the window has an owner).
    virtual bool CreateWnd(pal::CWnd* owner) = 0;
    virtual void DestroyWnd() = 0;
};

class CMasterMonitorWnd : public CMonitorWnd {
public:
    virtual int UploadUserSettingSaveToServer(pal::CWnd* owner) = 0;
    virtual int DownloadUserSettingFromServer(int mode, pal::CWnd* owner) = 0;
    virtual int AddAccountInfoNotify(pal::LONG window) = 0;
    virtual int RemoveAccountInfoNotify(pal::LONG window) = 0;
    virtual int UpdateAccountInfo(const std::string& account) = 0;
};

class CCloudMonitorWnd : public CMonitorWnd {
public:
    virtual int IsClosingDate(pal::LONG date, std::string& out) = 0;
    virtual int GetSignalStgyName(const std::string& id, std::string& out) = 0;
};

using MasterWndMaker = CMasterMonitorWnd* (*)();
using CloudWndMaker = CCloudMonitorWnd* (*)();
void SetMonitorWindowMakers(MasterWndMaker master, CloudWndMaker cloud);

}  // namespace zeldata
