// What the library does when it is loaded into a process and when it leaves it.

#include "internal.h"

namespace zelutil::detail {

namespace {

struct Library {
    Library() { AttachLogSwitches(); }
    ~Library() {
        FreeMessageTables();
        DestroyIniHelper();
        DestroyStaffMemory();
        DestroySoundList();
        DestroyLogFile();  // with a final flush
        DetachLogSwitches();
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

const Library g_library;

}  // namespace

}  // namespace zelutil::detail
