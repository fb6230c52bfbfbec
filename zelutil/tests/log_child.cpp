// A second process on the framework log's switch block.
//   zelutil_log_child set <index> <value>   writes one switch, as the outside switch tool does
//   zelutil_log_child log <text>            writes an error line through zellog_write0
//   zelutil_log_child enabled               exits with zellog_IsEnableLog()

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pal/shared_memory.h"
#include "zelutil/zellog.h"

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "set") == 0) {
        pal::SharedMemory block;
        if (!block.Open("ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", 52)) return 2;
        static_cast<std::int32_t*>(block.data())[std::atoi(argv[2])] = std::atoi(argv[3]);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "log") == 0) {
        zellog_write0(ZELLT_ERROR, "child", "log_child.cpp", 1, argv[2]);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "enabled") == 0) return zellog_IsEnableLog();
    return 3;
}
