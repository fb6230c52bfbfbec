#pragma once

// Exports of vdsysmng: which system runs the machine, physical memory, processor load and
// the installed processors, for outside screen modules.

#include "pal/wnd.h"
#include "qb/export.h"

namespace vdsysmng {

// System codes of IDeskManager::GetOSCode. 1 to 11 name the Windows versions that the codes
// were first given to; every Linux system answers kOsLinux (12), a code of its own above
// them, so that a caller's "code above 6" test (IsWin2000OrLater) holds on a current system.
// 0 is kept for a system that cannot be classified.
enum OsCode : int {
    kOsUnknown = 0,
    kOsWin95 = 1,
    kOsWin98 = 2,
    kOsWinMe = 3,
    kOsWin32s = 4,
    kOsWinNT351 = 5,
    kOsWinNT4 = 6,
    kOsWin2000 = 7,
    kOsWinServer2003 = 8,
    kOsWinXP = 9,
    kOsWinVista = 10,
    kOsWinServerLonghorn = 11,
    kOsLinux = 12,
};

// The system monitor. Texts stay valid until the next refresh of the same kind. Not
// synchronised: use one manager from one thread at a time.
class IDeskManager {
public:
    virtual ~IDeskManager() = default;
    virtual int GetOSCode() = 0;
    // The distribution's PRETTY_NAME of os-release ("Linux" without one), the kernel release
    // and a line break, e.g. "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)\n".
    virtual const char* GetOSName() = 0;
    // true when GetOSCode() is above 6.
    virtual bool IsWin2000OrLater() = 0;
    // Reads total and available physical memory (/proc/meminfo); false, with the texts
    // unchanged, when they cannot be read.
    virtual bool RefreshMemory() = 0;
    virtual const char* GetTotalMemory() = 0;  // KB, "%ld"
    virtual const char* GetAvailMemory() = 0;  // KB, "%ld"
    // Takes a processor-load sample (busy share of all processors' time, from /proc/stat).
    // The first sample gives "0"; later ones the load in percent since the previous sample
    // ("%f"); a sample taken before any time has passed keeps the previous load. false, with
    // the text unchanged, when the counters cannot be read or the code is not above 6.
    virtual bool RefreshCpuUsage() = 0;
    virtual const char* GetCpuUsage() = 0;
    // Reads the processor list anew: one record per physical processor package, from
    // /proc/cpuinfo and /sys. false, with an empty list, when the list cannot be read.
    virtual bool RefreshProcessors() = 0;
    virtual int GetProcessorCount() = 0;
    // Texts of one record, or null for an index outside the list.
    virtual const char* GetProcessorName(int index) = 0;
    virtual const char* GetProcessorVersion(int index) = 0;   // "Model %s, Stepping %s"
    virtual const char* GetProcessorMaxClock(int index) = 0;  // MHz, "%ld"
    virtual const char* GetProcessorFamily(int index) = 0;    // "%ld"
};

// A small window that shows the processor load (or the memory load) as a bar, with the
// figures in its tooltip, sampled every interval. The caller creates the window (as a child
// window, with Create), places it, and deletes the object after destroying the window.
class ICPUState : public pal::CWnd {
public:
    // true: the bar shows the memory load instead of the processor load.
    virtual void SetShowMemory(bool show) = 0;
    // The sampling interval (2000 ms until set); restarts the sampling when the window exists.
    virtual void SetInterval(pal::UINT interval_ms) = 0;
};

}  // namespace vdsysmng

// The process-wide manager, created on the first call and kept until the library is
// unloaded; never null.
QB_EXPORT_C vdsysmng::IDeskManager* mng_GetIDeskManager();
// A new load view over the process-wide manager, or null when the manager does not report a
// current system (IsWin2000OrLater false). The caller owns it.
QB_EXPORT_C vdsysmng::ICPUState* mng_GetICPUStateView();
