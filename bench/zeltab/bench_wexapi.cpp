// The request API as the zelTab benches answer it, and their main.

#include "bench_wexapi.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "wexmain32/wexmain32.h"

// Runs the benchmarks either in place or in a copy of the program under a temporary folder, and
// answers the request API from memory. For the copy, BenchMainInRoot() starts a second process
// marked by an environment variable, and that process goes straight to BenchMain(). A benchmark
// puts its bytes in g_reply and g_replyFlags, and the code under test reads them back through
// WexGetRp().
extern char** environ;

namespace zeltabbench {

std::string g_reply;
int g_replyFlags = 0;
int g_lastId = 1000;

// Writes the low bytes of v with the highest first: 0x1234 in 2 bytes gives 0x12, then 0x34. The
// string must already reach past at + bytes - 1, as it isn't grown here.
void PutBE(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}

namespace {

constexpr const char* kInRootVariable = "ZELTAB_BENCH_IN_ROOT";

int RunInRoot(int argc, char** argv, const std::string& tradeDir,
              const std::function<void(const std::filesystem::path&)>& prepare) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/zeltab-bench-XXXXXX";
    // mkdtemp puts the real name into pattern, which is used as the path from here on.
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path trade = fs::path(pattern) / "trade";
    fs::create_directories(trade);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    fs::copy_file(self, trade / self.filename());
    const std::string dist = tradeDir + "/";
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> copied;
    for (std::string line; std::getline(maps, line);) {
        // The fields before the path in a maps line hold no slash, so the first one starts the
        // path; mappings without a file have none.
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // A library is mapped in several pieces, and the set lets it be copied once. The slash at
        // the end of dist keeps a sibling such as trade2 from matching trade.
        if (path.rfind(dist, 0) != 0 || !copied.insert(path).second) continue;
        fs::copy_file(path, trade / fs::path(path).filename(), fs::copy_options::overwrite_existing);
    }
    prepare(trade);
    std::vector<std::string> env{std::string(kInRootVariable) + "=1", "LD_LIBRARY_PATH=" + trade.string()};
    // The old library path is left out so that the copied libraries' folder is the only value the
    // child sees.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) env.emplace_back(*e);
    std::vector<char*> envp, args;
    // envp points into the strings of env, so env must not change after this.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (trade / self.filename()).string();
    args.push_back(program.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    pid_t pid = -1;
    // The result stays 1 if the spawn or the wait fails or a signal ends the child.
    int status = 0, code = 1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), envp.data()) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        code = WEXITSTATUS(status);
    // With an error code, a failed removal doesn't throw and the child's result is still returned.
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return code;
}

}  // namespace

int BenchMain(int argc, char** argv, const std::function<void()>& setUp) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (setUp) setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int BenchMainInRoot(int argc, char** argv, const char* tradeDir,
                    const std::function<void(const std::filesystem::path& trade)>& prepare) {
    // Set only for the child, this stops it from copying and starting itself again.
    if (std::getenv(kInRootVariable) != nullptr) return BenchMain(argc, argv);
    return RunInRoot(argc, argv, tradeDir, prepare);
}

}  // namespace zeltabbench

using zeltabbench::g_lastId;
using zeltabbench::g_reply;
using zeltabbench::g_replyFlags;

QB_EXPORT_C int WexRq(pal::HWND, const char*, const void*, int, int, int, int, int, int) {
    return ++g_lastId;
}
QB_EXPORT_C int WexRqNgi(pal::HWND, const char*, const void*, int, int, int, char*, int, int) {
    return ++g_lastId;
}
QB_EXPORT_C int WexSbExt(pal::HWND, const char*, int, int) {
    return ++g_lastId;
}
QB_EXPORT_C int WexSbc(pal::HWND, int) {
    return 1;
}
QB_EXPORT_C int WexClose(pal::HWND, int) {
    return 1;
}
// Copies at most size bytes and leaves g_reply as it is, so the same reply can be read repeatedly.
QB_EXPORT_C int WexGetRp(pal::HWND, int, char*, void* data, int size, int* flags, char*, int, int*) {
    const int n = std::min(size, static_cast<int>(g_reply.size()));
    std::memcpy(data, g_reply.data(), static_cast<std::size_t>(n));
    if (flags != nullptr) *flags = g_replyFlags;
    return n;
}
// The delivery record is the address of a publication held by the program.
QB_EXPORT_C int WexGetPb(pal::LPARAM record, void* data, int size) {
    const auto* pb = reinterpret_cast<const std::string*>(record);
    const int n = std::min(size, static_cast<int>(pb->size()));
    std::memcpy(data, pb->data(), static_cast<std::size_t>(n));
    return n;
}
