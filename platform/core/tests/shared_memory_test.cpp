#include "pal/shared_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "pal/debug.h"
#include "pal/error.h"
#include "pal/process.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "qbtest.h"

namespace {

using pal::DWORD;
using pal::SharedMemory;

bool AllZero(const SharedMemory& m) {
    const auto* p = static_cast<const unsigned char*>(m.data());
    return std::all_of(p, p + m.size(), [](unsigned char c) { return c == 0; });
}

std::string TextAt(const SharedMemory& m) {
    return std::string(static_cast<const char*>(m.data()));
}

// Polls `done` with short sleeps; false when it did not come true within a generous limit.
template <class F>
bool WaitUntil(F done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using paltest::ChildGuard;
using paltest::SpawnChild;

int RunChild(const std::vector<std::string>& args) {
    DWORD pid = SpawnChild(args);
    if (pid == 0) return -1;
    EXPECT_EQ(pal::Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    return pal::Process::ExitCode(pid).value_or(-1);
}

TEST(SharedMemoryTest, CreatedZeroedThenOpenedByLaterOpeners) {
    SharedMemory a;
    ASSERT_TRUE(a.Open("Local\\Map1", 10000));
    EXPECT_FALSE(a.AlreadyExisted());
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_SUCCESS);
    EXPECT_EQ(a.size(), 10000u);
    EXPECT_EQ(a.name(), "Local\\Map1");
    EXPECT_TRUE(AllZero(a));
    std::strcpy(static_cast<char*>(a.data()), "hello");

    SharedMemory b;
    ASSERT_TRUE(b.Open("Local\\Map1", 100));
    EXPECT_TRUE(b.AlreadyExisted());
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(TextAt(b), "hello");

    SharedMemory c;
    ASSERT_TRUE(c.Open("Local\\Map1", 0, SharedMemory::Mode::OpenExisting));
    EXPECT_TRUE(c.AlreadyExisted());
    EXPECT_GE(c.size(), 10000u);  // size 0 maps the whole object

    // Larger than the existing object is refused, and so is a zero-sized creation.
    SharedMemory d;
    EXPECT_FALSE(d.Open("Local\\Map1", 1 << 20));
    EXPECT_FALSE(d.IsOpen());
    EXPECT_FALSE(d.Open("Local\\Other", 0));
}

TEST(SharedMemoryTest, GoneAfterLastCloseAndRecreatedZeroed) {
    SharedMemory missing;
    EXPECT_FALSE(missing.Open("gone", 64, SharedMemory::Mode::OpenExisting));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);

    SharedMemory a;
    SharedMemory b;
    ASSERT_TRUE(a.Open("gone", 64));
    ASSERT_TRUE(b.Open("gone", 64));
    std::memset(a.data(), 0x5A, 64);
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    // Still held by b.
    SharedMemory c;
    ASSERT_TRUE(c.Open("gone", 64, SharedMemory::Mode::OpenExisting));
    EXPECT_EQ(static_cast<unsigned char*>(c.data())[63], 0x5A);
    c.Close();
    b.Close();

    EXPECT_FALSE(c.Open("gone", 64, SharedMemory::Mode::OpenExisting));
    ASSERT_TRUE(c.Open("gone", 64));
    EXPECT_FALSE(c.AlreadyExisted());
    EXPECT_TRUE(AllZero(c));
}

TEST(SharedMemoryTest, MoveKeepsTheMappingAlive) {
    SharedMemory a;
    ASSERT_TRUE(a.Open("moved", 32));
    std::strcpy(static_cast<char*>(a.data()), "kept");
    SharedMemory b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    a.Close();  // closing the moved-from object must not unlink b's
    SharedMemory c;
    c = std::move(b);
    EXPECT_FALSE(b.IsOpen());
    SharedMemory d;
    ASSERT_TRUE(d.Open("moved", 32, SharedMemory::Mode::OpenExisting));
    EXPECT_EQ(TextAt(d), "kept");
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(c.name(), "moved");
}

TEST(SharedMemoryTest, UnnamedMappingIsPrivate) {
    SharedMemory a;
    SharedMemory b;
    ASSERT_TRUE(a.Open("", 16));
    ASSERT_TRUE(b.Open("", 16));
    EXPECT_FALSE(b.AlreadyExisted());
    EXPECT_NE(a.data(), b.data());
    EXPECT_TRUE(AllZero(a));
}

// Populated pages are there before the first write: writing them takes no page fault, where
// writing the pages of a mapping that was not populated takes one each.
TEST(SharedMemoryTest, PopulatedPagesTakeNoFaultOnTheirFirstWrite) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory takes page faults of its own as the pages are written";
#endif
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 64;
    const struct {
        const char* name;  // empty: an unnamed mapping
        bool populate;
    } cases[] = {{"populated", true}, {"", true}, {"not populated", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.populate ? ", populated" : ", not populated"));
        SharedMemory map;
        // One page more than is written, and populated from inside the first page: the range
        // covers the whole pages it touches.
        ASSERT_TRUE(map.Open(c.name, (kPages + 1) * page));
        if (c.populate) {
            ASSERT_TRUE(map.Populate(page / 2, (kPages - 1) * page));
        }
        auto* bytes = static_cast<volatile char*>(map.data());
        const long before = qbtest::ThreadPageFaults();
        for (std::size_t i = 0; i < kPages; ++i)
            bytes[i * page] = 1;
        const long taken = qbtest::ThreadPageFaults() - before;
        if (c.populate) {
            EXPECT_LT(taken, 4);
        } else {
            EXPECT_GE(taken, static_cast<long>(kPages));
        }
    }
    SharedMemory closed;
    EXPECT_FALSE(closed.Populate(0, page));
}

TEST(SharedMemoryTest, OtherProcessOpensAndSeesBytes) {
    // Created here, opened there.
    SharedMemory mine;
    ASSERT_TRUE(mine.Open("xproc", 4096));
    std::strcpy(static_cast<char*>(mine.data()), "from-parent");
    EXPECT_EQ(RunChild({"shm-write", "xproc", "from-parent", "from-child"}), 0);
    EXPECT_EQ(TextAt(mine), "from-child");
    mine.Close();

    // Created there, opened here; then gone once the creator is killed and we close.
    std::string ready = qbtest::TempDir() + "/shm-ready";
    ::unlink(ready.c_str());
    DWORD pid = SpawnChild({"shm-hold", "xproc2", "held-by-child", ready});
    ChildGuard guard{pid};
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ::access(ready.c_str(), F_OK) == 0; }));
    SharedMemory theirs;
    ASSERT_TRUE(theirs.Open("xproc2", 4096, SharedMemory::Mode::OpenExisting));
    EXPECT_TRUE(theirs.AlreadyExisted());
    EXPECT_EQ(TextAt(theirs), "held-by-child");
    EXPECT_TRUE(pal::Process::Kill(pid));
    EXPECT_EQ(pal::Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_EQ(TextAt(theirs), "held-by-child");
    theirs.Close();
    EXPECT_FALSE(theirs.Open("xproc2", 4096, SharedMemory::Mode::OpenExisting));
}

TEST(SharedMemoryTest, ObjectOfCrashedLastHolderIsRecreatedZeroed) {
    std::string ready = qbtest::TempDir() + "/crash-ready";
    ::unlink(ready.c_str());
    DWORD pid = SpawnChild({"shm-hold", "crashed", "stale-bytes", ready});
    ChildGuard guard{pid};
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ::access(ready.c_str(), F_OK) == 0; }));
    EXPECT_TRUE(pal::Process::Kill(pid));
    EXPECT_EQ(pal::Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);

    SharedMemory probe;
    EXPECT_FALSE(probe.Open("crashed", 4096, SharedMemory::Mode::OpenExisting));
    SharedMemory m;
    ASSERT_TRUE(m.Open("crashed", 4096));
    EXPECT_FALSE(m.AlreadyExisted());
    EXPECT_TRUE(AllZero(m));
}

TEST(SharedMemoryTest, ProcessesOpeningAtOnceCreateItExactlyOnce) {
    // Each child opens, counts itself in and waits for all before leaving; exit code 10 says
    // "created", 11 "already existed".
    constexpr int kChildren = 6;
    std::vector<DWORD> pids;
    for (int i = 0; i < kChildren; ++i)
        pids.push_back(SpawnChild({"shm-race", "race", std::to_string(kChildren)}));
    int created = 0;
    int opened = 0;
    for (DWORD pid : pids) {
        ASSERT_EQ(pal::Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
        int code = pal::Process::ExitCode(pid).value_or(-1);
        created += code == 10;
        opened += code == 11;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(opened, kChildren - 1);
}

// Objects are files of this user in the user's runtime folder, never names in the machine-wide
// /dev/shm; files there of another owner are refused with a line that names them.
TEST(SharedMemoryTest, ObjectsLiveInTheRuntimeFolderAndForeignOnesAreRefused) {
    const std::string file = pal::RuntimeDir() + "/" + pal::ScopedName("shm", "owned");
    SharedMemory mine;
    ASSERT_TRUE(mine.Open("owned", 64));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_NE(::access(("/dev/shm/" + pal::ScopedName("shm", "owned")).c_str(), F_OK), 0);

    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner can be made only as root";
    constexpr uid_t kOther = 54321;
    std::vector<std::string> lines;
    pal::DebugSink previous =
        pal::SetDebugOutputSink([&lines](std::string_view s) { lines.emplace_back(s); });
    struct Restore {
        pal::DebugSink sink;
        ~Restore() { pal::SetDebugOutputSink(std::move(sink)); }
    } restore{std::move(previous)};

    // An object that is in use, whose file another user owns.
    ASSERT_EQ(::chown(file.c_str(), kOther, kOther), 0);
    SharedMemory other;
    pal::SetLastError(0);
    EXPECT_FALSE(other.Open("owned", 64));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(other.Open("owned", 64, SharedMemory::Mode::OpenExisting));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"owned\""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(file), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(std::to_string(kOther)), std::string::npos) << lines.back();
    mine.Close();
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << "the last close removes it";

    // A lock file of another owner, made before any process of ours opened the object.
    const std::string lock = pal::RuntimeDir() + "/" + pal::ScopedName("shm", "planted") + ".lock";
    qbtest::WriteFile(lock, "");
    ASSERT_EQ(::chown(lock.c_str(), kOther, kOther), 0);
    lines.clear();
    pal::SetLastError(0);
    EXPECT_FALSE(other.Open("planted", 64));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ACCESS_DENIED);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(lock), std::string::npos) << lines.back();
    ::unlink(lock.c_str());
    EXPECT_TRUE(other.Open("planted", 64));
}

}  // namespace
