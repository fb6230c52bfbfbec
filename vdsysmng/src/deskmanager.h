#pragma once

// The system monitor behind mng_GetIDeskManager, reading /proc, /sys and /etc.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vdsysmng/vdsysmng.h"

namespace vdsysmng {

// The system classification: its code and name text, fixed when made.
class COSVerMng {
public:
    explicit COSVerMng(const std::string& root);

    int m_nCode = kOsUnknown;
    std::string m_strName;
};

struct CProcessorInfo {
    std::string m_strFamily;
    std::string m_strMaxClock;
    std::string m_strName;
    std::string m_strVersion;
};

class CDeskManager final : public IDeskManager {
public:
    // `root` is put in front of every system file path ("/proc/stat" is read as
    // root + "/proc/stat"); empty reads the running system.
    explicit CDeskManager(std::string root = {});

    int GetOSCode() override { return m_osVer.m_nCode; }
    const char* GetOSName() override { return m_osVer.m_strName.c_str(); }
    bool IsWin2000OrLater() override { return m_osVer.m_nCode > kOsWinNT4; }
    bool RefreshMemory() override;
    const char* GetTotalMemory() override { return m_strTotalMemory.c_str(); }
    const char* GetAvailMemory() override { return m_strAvailMemory.c_str(); }
    bool RefreshCpuUsage() override;
    const char* GetCpuUsage() override { return m_strLoad.c_str(); }
    bool RefreshProcessors() override;
    int GetProcessorCount() override { return static_cast<int>(m_processors.size()); }
    const char* GetProcessorName(int index) override;
    const char* GetProcessorVersion(int index) override;
    const char* GetProcessorMaxClock(int index) override;
    const char* GetProcessorFamily(int index) override;

private:
    const CProcessorInfo* Processor(int index) const;

    std::string m_strRoot;
    COSVerMng m_osVer;
    std::string m_strTotalMemory;
    std::string m_strAvailMemory;
    // Processor load: the timestamp is the total jiffies of all processors, the
    // processor-time counter their idle jiffies, both from /proc/stat.
    bool m_bFirstSample = true;
    double m_dPrevTimestamp = 0;
    std::int64_t m_llPrevProcTime = 0;
    double m_dLoad = 0;
    std::string m_strLoad;
    std::vector<CProcessorInfo> m_processors;
};

}  // namespace vdsysmng
