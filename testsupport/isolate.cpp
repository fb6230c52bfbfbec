/*
 * Makes a throwaway folder tree, points the environment at it and replaces the running program
 * through execv, which keeps the process ID and hands on the changed environment. Control never
 * comes back to the caller: a failed mkdtemp, subfolder or exec ends in exit status 2.
 */
#include "isolate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace qbtest {

void IsolateAndExec(const char* program, char* const* argv) {
    std::random_device rd;
    std::ostringstream session;
    // The process ID is written before std::hex, so it stays decimal: 4321 with 0xabc gives
    // "t4321xabc".
    session << "t" << getpid() << "x" << std::hex << (rd() & 0xFFFFFF);
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "qbtest-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (made == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const fs::path root = made;
    for (const char* sub : {"config", "registry", "run", "tmp"}) {
        // create_directories also returns false for a folder that already exists; only an error
        // code with it is a failure.
        if (!fs::create_directories(root / sub, ec) && ec) {
            std::fprintf(stderr, "cannot make %s: %s\n", (root / sub).c_str(), ec.message().c_str());
            std::exit(2);
        }
    }
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace, ec);
    setenv("QB_SESSION", session.str().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("QB_REGISTRY_DIR", (root / "registry").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    // The shared temporary folder too, so that whatever the test or its children leave there goes
    // with the test's own folder.
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    // Overwrite is 0 here: a platform the caller has already chosen stays.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QB_TEST_TMP", root.c_str(), 1);
    execv(program, argv);
    std::perror("execv");
    std::exit(2);
}

}  // namespace qbtest
