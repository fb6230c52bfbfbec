// Starts a test program in an isolated world of its own (see isolate.h): ctest runs every test
// case through it. The test program would otherwise set that world up itself and start again,
// loading its libraries twice; this small program loads none of them.
//
//   qbtest_launch <test program> [arguments...]

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "isolate.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <test program> [arguments...]\n", argv[0]);
        return 2;
    }
    // Listing the cases (ctest's discovery) needs no world, and leaves no folder behind.
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_list_tests")) {
            execv(argv[1], argv + 1);
            std::perror("execv");
            return 2;
        }
    }
    qbtest::IsolateAndExec(argv[1], argv + 1);
}
