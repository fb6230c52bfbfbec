#include "qbtest.h"

#include "isolate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace qbtest {

std::string g_temp_dir;

const std::string& TempDir() {
    return g_temp_dir;
}

std::string MakeTempSubdir(const std::string& name) {
    fs::path p = fs::path(g_temp_dir) / name;
    fs::create_directories(p);
    return p.string();
}

std::string PerTest(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return name;
    std::string folder = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : folder)
        if (c == '/') c = '_';  // parameterised names
    return folder + "/" + name;
}

std::string MakeInstallRoot(const std::string& name) {
    fs::path root = fs::path(g_temp_dir) / name;
    for (const char* sub : {"trade/Screen", "trade/System", "trade/Image", "trade/User", "trade/System Data",
                            "trade/lang", "trade/data", "trade/log"}) {
        fs::create_directories(root / sub);
    }
    return root.string();
}

void ResetRegistry() {
    const char* dir = std::getenv("QB_REGISTRY_DIR");
    if (dir == nullptr || *dir == '\0') return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
}

void InFreshProcess(const std::function<void()>& check) {
    // The "threadsafe" style starts this program again (a fork would keep what this process has
    // already made); the new process has this one's environment and temporary folder.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&check] {
        check();
        // The new process's failures are shown with this test's: its error output comes back here.
        const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                             part.line_number(), part.message());
        }
        std::exit(testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

std::string HelperPath(const std::string& name) {
    return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

long ThreadPageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

namespace {
// Never changes: it keeps the compiler from ending or looping the recursion.
volatile bool g_deeper = true;
}  // namespace

[[gnu::noinline]] int OverflowTheStack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return (g_deeper ? OverflowTheStack(depth + 1) : 0) + frame[0];
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that fails while it is read (a process's /proc file when the process ends meanwhile:
    // the read answers ESRCH, which the stream reports by throwing) gives what was read.
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
    }
    return bytes;
}

namespace {

// Removes the shared-memory objects (and their lock files) of this test's session that the last
// holder left behind (a crashed child, or a test that ends while a mapping is open). They live in
// the user's runtime folder: the test's own, which goes with the temporary folder, and the
// fallback in /tmp that a test may have used with $XDG_RUNTIME_DIR unset.
void RemoveSessionSharedMemory() {
    const char* session = std::getenv("QB_SESSION");
    if (session == nullptr || *session == '\0') return;
    const std::string prefix = "qb." + std::to_string(getuid()) + "." + session + ".";
    const fs::path folders[] = {fs::path(g_temp_dir) / "run" / "quillbarrow",
                                fs::path("/tmp") / ("quillbarrow-" + std::to_string(getuid()))};
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), ec);
        }
    }
}

void TearDownEnvironment() {
    if (g_temp_dir.empty() || std::getenv("QB_KEEP_TEST_DIR") != nullptr) return;
    RemoveSessionSharedMemory();
    std::error_code ec;
    fs::remove_all(g_temp_dir, ec);
}

}  // namespace
CommaDecimalNumbers::CommaDecimalNumbers() {
    static const std::string made = [] {
        const std::string folder = MakeTempSubdir("locales");
        const std::string command =
            "localedef -c -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        const int rc = std::system(command.c_str());
        return fs::exists(folder + "/de_DE.UTF-8/LC_NUMERIC") ? folder
                                                              : "localedef gave " + std::to_string(rc);
    }();
    if (!fs::exists(made + "/de_DE.UTF-8/LC_NUMERIC")) {
        why_ = made;
        return;
    }
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    previous_ = now != nullptr ? now : "C";
    if (const char* had = std::getenv("LOCPATH")) locpath_ = had;
    ::setenv("LOCPATH", made.c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        why_ = "setlocale refused the locale made in " + made;
        return;
    }
    if (std::localeconv()->decimal_point[0] != ',') why_ = "the locale's decimal point is not ','";
}

CommaDecimalNumbers::~CommaDecimalNumbers() {
    if (previous_.empty()) return;
    std::setlocale(LC_NUMERIC, previous_.c_str());
    if (locpath_)
        ::setenv("LOCPATH", locpath_->c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}

}  // namespace qbtest

int main(int argc, char** argv) {
    std::vector<char*> original_argv(argv, argv + argc);
    original_argv.push_back(nullptr);
    testing::InitGoogleMock(&argc, argv);
    // Listing tests (ctest discovery) needs no environment.
    bool listing = false;
    for (char* arg : original_argv) {
        if (arg != nullptr && std::string(arg).rfind("--gtest_list_tests", 0) == 0) listing = true;
    }
    if (listing) return RUN_ALL_TESTS();
    // Started by hand rather than through qbtest_launch (as ctest starts it): make the isolated
    // world and start again in it.
    const char* tmp = std::getenv("QB_TEST_TMP");
    if (tmp == nullptr) qbtest::IsolateAndExec("/proc/self/exe", original_argv.data());
    qbtest::g_temp_dir = tmp;
    int rc = RUN_ALL_TESTS();
    qbtest::TearDownEnvironment();
    return rc;
}
