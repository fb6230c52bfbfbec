#include "pal/session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "pal/error.h"
#include "pal/process.h"
#include "qbtest.h"
#include "scoped_env.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(SessionTest, RuntimeDirIsCreatedPrivateUnderXdgRuntimeDir) {
    std::string base = qbtest::MakeTempSubdir("xdg");
    ScopedEnv env("XDG_RUNTIME_DIR", base.c_str());
    std::string dir = pal::RuntimeDir();
    EXPECT_EQ(dir, base + "/quillbarrow");
    EXPECT_EQ(ModeOf(dir), 0700u);

    // A folder left group- and world-readable is tightened rather than refused.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(pal::RuntimeDir(), dir);
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(SessionTest, RuntimeDirFallsBackToTmpPerUser) {
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    std::string dir = pal::RuntimeDir();
    EXPECT_EQ(dir, "/tmp/quillbarrow-" + std::to_string(::getuid()));
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(SessionTest, RuntimeDirRefusesLinksFilesAndForeignOwners) {
    std::string base = qbtest::MakeTempSubdir("xdg-bad");
    ScopedEnv env("XDG_RUNTIME_DIR", base.c_str());
    std::string dir = base + "/quillbarrow";

    // A symlink planted in place of the folder.
    std::string target = qbtest::MakeTempSubdir("elsewhere");
    ASSERT_EQ(::symlink(target.c_str(), dir.c_str()), 0);
    pal::SetLastError(0);
    EXPECT_EQ(pal::RuntimeDir(), "");
    EXPECT_NE(pal::GetLastError(), 0u);
    ASSERT_EQ(::unlink(dir.c_str()), 0);

    // A plain file.
    qbtest::WriteFile(dir, "x");
    EXPECT_EQ(pal::RuntimeDir(), "");
    ASSERT_EQ(::unlink(dir.c_str()), 0);

    // A folder of another user (only root can make one).
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    pal::SetLastError(0);
    EXPECT_EQ(pal::RuntimeDir(), "");
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ACCESS_DENIED);
}

TEST(SessionTest, SessionNameComesFromEnvironment) {
    {
        ScopedEnv env("QB_SESSION", "alpha");
        EXPECT_EQ(pal::SessionName(), "alpha");
    }
    {
        ScopedEnv env("QB_SESSION", nullptr);
        EXPECT_EQ(pal::SessionName(), "default");
    }
    {
        ScopedEnv env("QB_SESSION", "");
        EXPECT_EQ(pal::SessionName(), "default");
    }
}

bool IsSafeToken(const std::string& token) {
    if (token.empty() || token.size() >= NAME_MAX - 10) return false;
    for (char c : token) {
        if (c == '/' || c == '\0' || static_cast<unsigned char>(c) < 0x20 ||
            static_cast<unsigned char>(c) >= 0x7F)
            return false;
    }
    return token != "." && token != "..";
}

TEST(SessionTest, ScopedNamesAreSafeAndDistinct) {
    const std::string long_a(1000, 'a');
    const std::string long_b = long_a + "b";
    const std::string long_c = "b" + long_a;
    // Names that a sloppy escape or truncation would merge.
    const std::string names[] = {
        "Local\\X", "Local/X", "Local_X", "Local%5CX", "local\\x", "VIZOZIQ/SHAREMAP/1",
        "a.b",      "a%2Eb",   "a~b",     "",          ".",        "..",
        "\xB0\xA1", "sp ace",  long_a,    long_b,      long_c,     std::string("nul\0in", 6),
    };
    std::set<std::string> tokens;
    for (const std::string& name : names) {
        std::string token = pal::ScopedName("shm", name);
        EXPECT_TRUE(IsSafeToken(token)) << token;
        EXPECT_EQ(token, pal::ScopedName("shm", name)) << "not deterministic";
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), std::size(names));

    // The kind and the session are part of the scope, without ambiguity at the separators.
    EXPECT_NE(pal::ScopedName("shm", "x"), pal::ScopedName("event", "x"));
    EXPECT_NE(pal::ScopedName("a.b", "c"), pal::ScopedName("a", "b.c"));
    std::string in_one = pal::ScopedName("shm", "x");
    ScopedEnv env("QB_SESSION", "other-session");
    EXPECT_NE(pal::ScopedName("shm", "x"), in_one);
    EXPECT_NE(pal::ScopedName("shm", "x").find(std::to_string(::getuid())), std::string::npos);
}

}  // namespace

// One copy per session, and nothing left after it; another process tells whether a copy holds
// the lock (the launcher tells an ending main program so).
TEST(SessionTest, AnInstanceLockIsOneCopysAndToldToOthers) {
    pal::InstanceLock first("InstanceLockTest");
    pal::InstanceLock second("InstanceLockTest");
    EXPECT_FALSE(pal::InstanceLock::IsHeld("InstanceLockTest"));
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(pal::InstanceLock::IsHeld("InstanceLockTest"));
    EXPECT_TRUE(first.Acquire());  // already held
    first.Release();
    EXPECT_FALSE(pal::InstanceLock::IsHeld("InstanceLockTest"));
    EXPECT_TRUE(second.Acquire());
    second.Release();
    // Another copy's lock is told while it runs, and its end (even without releasing) frees it.
    const pal::DWORD child = pal::Process::Spawn(
        "/bin/sh", {"-c", "exec 9>'" + first.Path() + "'; flock -n 9 && exec sleep 120"}, {});
    ASSERT_NE(child, 0u);
    bool told = false;
    for (int i = 0; i < 6000 && !told && pal::Process::IsAlive(child); ++i) {
        told = pal::InstanceLock::IsHeld("InstanceLockTest");
        if (!told) ::usleep(10000);
    }
    EXPECT_TRUE(told);
    pal::Process::Kill(child, SIGKILL);
    pal::Process::Wait(child, 60000);
    EXPECT_FALSE(pal::InstanceLock::IsHeld("InstanceLockTest"));
    EXPECT_TRUE(first.Acquire());
}
