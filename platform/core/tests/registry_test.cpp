/*
 * Exercises pal::Registry, a store of keys and typed values kept in one text file per root, from
 * plain round trips to damaged files and competing writers. The fixture empties the stores before
 * each test. A test then changes the store through Registry calls or writes the file's text
 * directly, and reads the result back through Registry. Since reads may be answered from memory,
 * tests that care about the file's contents call TouchStore before reading again. Failures are
 * checked twice over where the cause matters: by the returned false or empty optional, and by the
 * code in pal::GetLastError.
 */
#include "pal/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pal/error.h"
#include "pal/paths.h"
#include "qbtest.h"
#include "scoped_env.h"

namespace {

using pal::HKEY_CURRENT_USER;
using pal::HKEY_LOCAL_MACHINE;
using pal::Registry;
using pal::RegType;
using pal::RegValue;

// Gives one string holding each byte value once, in order. It includes NUL, both line-end
// characters and the store format's own '[', ']', '=' and '%', so a value made from it survives
// only if the store escapes what it must.
std::string AllBytes() {
    std::string s;
    // The counter is an int because a char could never reach 256, and the loop would not end.
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}

// Makes the next read parse the file again, as another process's change would.
void TouchStore(pal::HKEY root) {
    // Appends a line that is neither a key line nor a value, so the contents stay the same while
    // the file differs. The read and the write are separate steps outside Registry, so call this
    // only when no other writer is active: a value stored between them would be lost.
    std::string path = Registry::StorePath(root);
    qbtest::WriteFile(path, qbtest::ReadFile(path) + "# touched\n");
}

// Each test starts with empty stores, and gets the test's own store folder back when it points
// the stores elsewhere.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override { qbtest::ResetRegistry(); }

private:
    // As a member it is built before SetUp and destroyed after the test body, so the variable is
    // put back even when a failed ASSERT leaves the body early.
    ScopedEnv registry_dir_{"QB_REGISTRY_DIR"};
};

// Stores values whose names and data contain the characters that give the file its structure, then
// checks them from memory and again after a fresh parse.
TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile) {
    const std::string key = "Software\\Trade\\" + std::string("\xC7\xD1\xB1\xDB") + " [x]=%";
    // The explicit length keeps the leading NUL; without it the literal would end there and add
    // nothing.
    const std::string odd_name = "na=me[%]\\\n\r\t" + std::string("\0\xFF", 2);
    // The %41 is literal text. If the percent sign were stored unescaped, the parse would turn it
    // into 'A' (0x41), and the second pass would fail.
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, key, "Text", "a=b [c] %41 \\ end"));
    ASSERT_TRUE(Registry::SetDword(HKEY_CURRENT_USER, key, "Count", 0xDEADBEEF));
    ASSERT_TRUE(Registry::SetValue(HKEY_CURRENT_USER, key, "Blob", RegValue::FromBinary(AllBytes())));
    ASSERT_TRUE(Registry::SetValue(HKEY_CURRENT_USER, key, "Bytes", RegValue::FromString(AllBytes())));
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, key, odd_name, "odd"));
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, key, "", "default"));
    // An empty value is still a value: it must come back as a present Binary with no data, not as
    // a missing one.
    ASSERT_TRUE(Registry::SetValue(HKEY_CURRENT_USER, key, "Empty", RegValue::FromBinary("")));
    // An empty path names the root itself, which can hold values of its own.
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "", "AtRoot", "r"));

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "cached" : "parsed");
        EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, key, "Text"), "a=b [c] %41 \\ end");
        EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, key, "Count"), 0xDEADBEEFu);
        auto blob = Registry::GetValue(HKEY_CURRENT_USER, key, "Blob");
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->type, RegType::Binary);
        EXPECT_EQ(blob->data, AllBytes());
        EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, key, "Bytes"), AllBytes());
        EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, key, odd_name), "odd");
        EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, key, ""), "default");
        auto empty = Registry::GetValue(HKEY_CURRENT_USER, key, "Empty");
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->type, RegType::Binary);
        EXPECT_EQ(empty->data, "");
        EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "", "AtRoot"), "r");
        // Touching at the end of the first pass is what makes the second one parse. The second
        // pass touches too, which adds one more line to the count below.
        TouchStore(HKEY_CURRENT_USER);
    }

    // Each item stays on its own line.
    std::string text = qbtest::ReadFile(Registry::StorePath(HKEY_CURRENT_USER));
    // Eight values and the two touched lines make ten; the other five belong to the store's own
    // layout, so changing that layout changes this number. A line break written raw from "Blob",
    // "Bytes" or the odd name would raise it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);

    // Typed accessors do not convert.
    pal::SetLastError(0);
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, key, "Text"), std::nullopt);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_DATA);
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, key, "Count"), std::nullopt);
    // A Dword is held as four bytes, lowest first: 0x01020304 becomes 04 03 02 01. The same four
    // bytes typed as Binary are refused by AsDword, so the type decides, not the size.
    EXPECT_EQ(RegValue::FromDword(0x01020304).data, std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(RegValue::FromBinary(std::string("\x04\x03\x02\x01", 4)).AsDword(), std::nullopt);
}

// Lookups match in any letter case, while enumeration reports the spelling that created the key or
// value, even after a write that used another.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "Software\\Trade\\SVRINFO", "HostName", "one"));
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "SOFTWARE\\trade\\svrinfo", "HOSTNAME", "two"));
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "software\\TRADE\\SvrInfo", "hostname"), "two");
    EXPECT_TRUE(Registry::KeyExists(HKEY_CURRENT_USER, "software\\trade"));
    EXPECT_TRUE(Registry::KeyExists(HKEY_CURRENT_USER, "Software\\Trade\\"));  // a trailing separator
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, "SOFTWARE"), std::vector<std::string>{"Trade"});
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, "software\\trade\\svrinfo"),
              std::vector<std::string>{"HostName"});
    // Case folding is ASCII only: CP949 bytes compare as they are.
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "K", "\xC7\xD1", "a"));
    // 0xE7 is 0xC7 with bit 0x20 set, the same step that turns 'A' into 'a'. Folding beyond ASCII
    // would make these two names equal.
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "K", "\xE7\xD1"), std::nullopt);
}

// Order of creation must survive both an overwrite and a parse of the file; the names are chosen
// so that sorting them would give a different order.
TEST_F(RegistryTest, EnumerationKeepsInsertionOrder) {
    for (const char* k : {"Zeta", "alpha", "Mid"})
        ASSERT_TRUE(Registry::CreateKey(HKEY_CURRENT_USER, std::string("Root\\") + k));
    for (const char* v : {"z", "A", "m"})
        ASSERT_TRUE(Registry::SetDword(HKEY_CURRENT_USER, "Root", v, 1));
    ASSERT_TRUE(Registry::SetDword(HKEY_CURRENT_USER, "Root", "a", 2));  // replaces "A" in place
    TouchStore(HKEY_CURRENT_USER);
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, "Root"),
              (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, "Root"), (std::vector<std::string>{"z", "A", "m"}));
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, "Root", "A"), 2u);
    // A key without subkeys gives an empty list, whereas a missing key gives nullopt and an error
    // code.
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, "Root\\Mid"), std::vector<std::string>{});
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, ""), std::vector<std::string>{"Root"});
    pal::SetLastError(0);
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, "Nope"), std::nullopt);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, "Root\\Nope"), std::nullopt);
}

// Checks failures first, while the tree is intact, then successful deletions whose order matters
// because each one changes what the next finds.
TEST_F(RegistryTest, DeleteRulesAndErrors) {
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "A\\B\\C", "v", "1"));
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "A\\D", "v", "2"));

    struct Case {
        const char* what;
        bool ok;
        pal::DWORD error;
    };
    // Reads the error code right after the call made in its argument list, and only for expected
    // failures, as a success need not set one.
    auto check = [](const Case& c, bool ok) {
        EXPECT_EQ(ok, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(pal::GetLastError(), c.error) << c.what;
        }
    };
    pal::SetLastError(0);
    // B still holds C, and DeleteKey removes only keys without subkeys; DeleteTree is the call
    // that takes the children too.
    check({"DeleteKey with subkeys", false, pal::ERROR_ACCESS_DENIED},
          Registry::DeleteKey(HKEY_CURRENT_USER, "a\\b"));
    check({"DeleteKey missing", false, pal::ERROR_FILE_NOT_FOUND},
          Registry::DeleteKey(HKEY_CURRENT_USER, "A\\X"));
    check({"DeleteTree missing", false, pal::ERROR_FILE_NOT_FOUND},
          Registry::DeleteTree(HKEY_CURRENT_USER, "X\\Y"));
    check({"DeleteValue missing", false, pal::ERROR_FILE_NOT_FOUND},
          Registry::DeleteValue(HKEY_CURRENT_USER, "A\\D", "w"));
    check({"DeleteValue no key", false, pal::ERROR_FILE_NOT_FOUND},
          Registry::DeleteValue(HKEY_CURRENT_USER, "Q", "v"));
    check({"GetValue missing value", false, pal::ERROR_FILE_NOT_FOUND},
          Registry::GetValue(HKEY_CURRENT_USER, "A\\D", "w").has_value());
    check({"GetValue missing key", false, pal::ERROR_FILE_NOT_FOUND},
          Registry::GetValue(HKEY_CURRENT_USER, "A\\Q", "v").has_value());
    check({"empty component", false, pal::ERROR_INVALID_PARAMETER},
          Registry::CreateKey(HKEY_CURRENT_USER, "A\\\\B"));
    check({"leading separator", false, pal::ERROR_INVALID_PARAMETER},
          Registry::SetString(HKEY_CURRENT_USER, "\\A", "v", "x"));
    check({"root is not deleted", false, pal::ERROR_INVALID_PARAMETER},
          Registry::DeleteTree(HKEY_CURRENT_USER, ""));
    // The data is two characters long, but a Dword needs exactly four bytes, so the mismatch is
    // refused before it reaches the store.
    check({"Dword of wrong size", false, pal::ERROR_INVALID_PARAMETER},
          Registry::SetValue(HKEY_CURRENT_USER, "A", "v", RegValue{RegType::Dword, "12"}));
    check({"bad root", false, pal::ERROR_INVALID_HANDLE},
          Registry::KeyExists(static_cast<pal::HKEY>(7), "A"));

    check({"DeleteKey leaf", true, 0}, Registry::DeleteKey(HKEY_CURRENT_USER, "a\\b\\c"));
    // This same key was refused above; it can go now because the line before removed its only
    // subkey.
    check({"DeleteKey now a leaf", true, 0}, Registry::DeleteKey(HKEY_CURRENT_USER, "A\\B"));
    check({"DeleteValue", true, 0}, Registry::DeleteValue(HKEY_CURRENT_USER, "a\\d", "V"));
    // Deleting the last value leaves the key in place, so the list is empty rather than nullopt.
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, "A\\D"), std::vector<std::string>{});
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "A\\D\\E\\F", "v", "3"));
    check({"DeleteTree", true, 0}, Registry::DeleteTree(HKEY_CURRENT_USER, "a"));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CURRENT_USER, "A"));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CURRENT_USER, "A\\D\\E\\F"));
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, ""), std::vector<std::string>{});
}

TEST_F(RegistryTest, StoreFilesAndTheirPlaces) {
    // Copied into a string because the pointer from getenv must not be relied on after the
    // variable is unset below.
    std::string dir = std::getenv("QB_REGISTRY_DIR");
    EXPECT_EQ(Registry::StorePath(HKEY_CURRENT_USER), dir + "/user.reg");
    EXPECT_EQ(Registry::StorePath(HKEY_LOCAL_MACHINE), dir + "/machine.reg");
    EXPECT_EQ(Registry::StorePath(pal::HKEY_CLASSES_ROOT), dir + "/classes.reg");

    // Roots are separate stores.
    ASSERT_TRUE(Registry::SetString(HKEY_LOCAL_MACHINE, "Software\\X", "v", "machine"));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CURRENT_USER, "Software\\X"));
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "Software\\X", "v", "user"));
    EXPECT_EQ(Registry::GetString(HKEY_LOCAL_MACHINE, "Software\\X", "v"), "machine");
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/user.reg").c_str(), &st), 0);
    // The mask drops the file type bits. 0600 lets only the owner read and write the store.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Without the override: the per-user file under $XDG_CONFIG_HOME in a private folder,
    // the machine file in "registry" beside the folder that holds the program.
    unsetenv("QB_REGISTRY_DIR");
    std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Registry::StorePath(HKEY_CURRENT_USER), config + "/quillbarrow/user.reg");
    // The write comes before the stat so that the folder is there to be examined.
    ASSERT_TRUE(Registry::SetDword(HKEY_CURRENT_USER, "K", "v", 5));
    ASSERT_EQ(::stat((config + "/quillbarrow").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, "K", "v"), 5u);
    std::string tests_dir = qbtest::HelperPath("x");
    // Drops the "/x" to leave the folder of the helper programs; the next line drops that folder's
    // name too. For example, /opt/app/tests/x gives /opt/app/tests, then /opt/app, so the machine
    // file is expected at /opt/app/registry/machine.reg.
    tests_dir.resize(tests_dir.size() - 2);
    std::string install_root = tests_dir.substr(0, tests_dir.rfind('/'));
    EXPECT_EQ(Registry::StorePath(HKEY_LOCAL_MACHINE), install_root + "/registry/machine.reg");
}

// Covers two ways a store can be out of reach. Both report ERROR_ACCESS_DENIED, which lets a
// caller tell them from an absent key or value, reported as ERROR_FILE_NOT_FOUND.
TEST_F(RegistryTest, UnwritableOrUnreadableStoreFails) {
    // A file where the folder should be: the store cannot be written.
    std::string blocker = qbtest::TempDir() + "/not-a-dir";
    qbtest::WriteFile(blocker, "x");
    setenv("QB_REGISTRY_DIR", blocker.c_str(), 1);
    pal::SetLastError(0);
    EXPECT_FALSE(Registry::SetString(HKEY_CURRENT_USER, "A", "v", "x"));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ACCESS_DENIED);
    // The failed write must leave nothing behind in memory either, or the key would seem to exist
    // until the next parse.
    EXPECT_FALSE(Registry::KeyExists(HKEY_CURRENT_USER, "A"));

    // A folder where the store file should be: it cannot be read, and is never overwritten.
    std::string dir = qbtest::MakeTempSubdir("odd");
    ASSERT_TRUE(pal::MakeDirs(dir + "/user.reg"));
    setenv("QB_REGISTRY_DIR", dir.c_str(), 1);
    pal::SetLastError(0);
    EXPECT_FALSE(Registry::GetString(HKEY_CURRENT_USER, "A", "v"));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Registry::SetString(HKEY_CURRENT_USER, "A", "v", "x"));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_ACCESS_DENIED);
}

// A bad line costs only itself, except that a bad key line also takes the values below it, up to
// the next good key line. They must not land in the preceding key or in the root.
TEST_F(RegistryTest, DamagedStoreKeepsWhatCanBeRead) {
    std::string path = Registry::StorePath(HKEY_CURRENT_USER);
    // The piece with NUL bytes is a std::string of stated length, since a plain literal would be
    // cut at the first NUL. Joining it also makes the whole expression a std::string.
    std::string damaged =
        "orphan=s:before any key\n"
        "[Good]\r\n"
        "A=s:one\r\n"
        "B=d:zz\n"  // bad number
        "C=x:1\n"   // unknown type
        "D=s:%4\n"  // cut escape
        "no equals sign\n"
        "A=s:second A\n"  // a repeat: the first counts
        "E=b:0102\n"
        "[Broken\\\\Path]\n"  // empty component
        "F=s:lost\n"
        "[Deep\\Er]\n"  // creates its parent
        "G=d:10\n"
        "[unterminated\n"
        "H=s:lost too\n" +
        std::string("\0\0\xFF[", 4) +
        "\n"
        "[Good]\n"   // a repeated key line continues the same key
        "I=s:more";  // no line end
    qbtest::WriteFile(path, damaged);

    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, ""), (std::vector<std::string>{"Good", "Deep"}));
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, "Good"), (std::vector<std::string>{"A", "E", "I"}));
    // Shows both that the first A wins over the repeat and that the carriage return before the
    // line end is not part of the value.
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "Good", "A"), "one");
    auto e = Registry::GetValue(HKEY_CURRENT_USER, "Good", "E");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data, "\x01\x02");
    // Numbers are written in hexadecimal, so "d:10" reads as 16.
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, "Deep\\Er", "G"), 16u);
    // Neither the orphan before the first key nor the values under broken key lines have become
    // values of the root.
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, ""), std::vector<std::string>{});

    // A write rewrites the store cleanly.
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "Good", "J", "new"));
    TouchStore(HKEY_CURRENT_USER);
    EXPECT_EQ(Registry::EnumValues(HKEY_CURRENT_USER, "Good"),
              (std::vector<std::string>{"A", "E", "I", "J"}));

    // Garbage of every byte never crashes.
    std::string noise;
    // 251 is prime and does not divide 7919, so each run of 251 bytes holds every value from 0 to
    // 250 once, in the same scrambled order on every run. The largest product, 4095 * 7919, fits
    // in an int.
    for (int i = 0; i < 4096; ++i)
        noise.push_back(static_cast<char>((i * 7919) % 251));
    qbtest::WriteFile(path, noise);
    (void)Registry::EnumKeys(HKEY_CURRENT_USER, "");
    // Content that makes no sense does not block writing, unlike a store that cannot be opened.
    EXPECT_TRUE(Registry::SetDword(HKEY_CURRENT_USER, "After", "v", 1));
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, "After", "v"), 1u);
}

// A store is a file: a key line nested deeper than a registry goes (512 levels) is passed over as
// a damaged line, and so is a path that deep given by a caller; the rest of the store is read and
// written as ever.
TEST_F(RegistryTest, KeysNestedTooDeepArePassedOver) {
    // The first name counts as level one, so this path has 200000 levels and the one below has
    // 512, the deepest that is accepted.
    std::string deep = "Deep";
    for (int level = 1; level < 200000; ++level)
        deep += "\\x";
    std::string limit = "Top";
    for (int level = 1; level < 512; ++level)
        limit += "\\x";
    qbtest::WriteFile(Registry::StorePath(HKEY_CURRENT_USER),
                      "[Good]\nA=s:one\n[" + deep + "]\nB=s:lost\n[" + limit + "]\nC=d:7\n");
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "Good", "A"), "one");
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, limit, "C"), 7u);
    EXPECT_FALSE(Registry::GetString(HKEY_CURRENT_USER, deep, "B"));
    EXPECT_FALSE(Registry::SetString(HKEY_CURRENT_USER, deep, "B", "x"));
    // One component more makes 513 levels, the smallest path that must be refused.
    EXPECT_FALSE(Registry::SetString(HKEY_CURRENT_USER, limit + "\\y", "D", "x"));
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, "Good", "E", "written"));
    TouchStore(HKEY_CURRENT_USER);
    // "Deep" is absent, so a path beyond the limit is dropped whole and not cut down to its upper
    // levels. "Top" shows that the deepest accepted key also survives a rewrite and a new parse.
    EXPECT_EQ(Registry::EnumKeys(HKEY_CURRENT_USER, ""), (std::vector<std::string>{"Good", "Top"}));
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "Good", "E"), "written");
    EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, limit, "C"), 7u);
}

// Writers in two processes (and threads within one) each add their own values; none is lost.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kPerWriter = 200;
    auto write_all = [](const std::string& who) {
        for (int i = 0; i < kPerWriter; ++i) {
            // The writer's name is part of the value name, as in p1_0 or t1_199, so no writer
            // replaces another's value and each loss shows in the count.
            if (!Registry::SetDword(HKEY_CURRENT_USER, "Software\\Race", who + "_" + std::to_string(i),
                                    static_cast<pal::DWORD>(i))) {
                return false;
            }
        }
        return true;
    };
    std::vector<pid_t> children;
    for (const char* who : {"p1", "p2"}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The children are forked before any thread starts, because a child inherits only the
        // calling thread and could find a lock held for good by one that is gone. _exit keeps the
        // child from running the parent's exit handlers or the rest of the tests.
        if (pid == 0) ::_exit(write_all(who) ? 0 : 1);
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    // Holds char rather than bool because vector<bool> packs its elements into shared words, and
    // two threads setting neighbours would race.
    std::vector<char> thread_ok(2, 0);
    for (int t = 0; t < 2; ++t) {
        // The index is captured by value since the loop changes it while the thread runs; what is
        // captured by reference outlives the joins below.
        threads.emplace_back([&, t] { thread_ok[t] = write_all("t" + std::to_string(t)) ? 1 : 0; });
    }
    for (auto& th : threads)
        th.join();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit code means something only after a normal exit, so a child killed by a signal
        // fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(thread_ok, (std::vector<char>{1, 1}));

    auto names = Registry::EnumValues(HKEY_CURRENT_USER, "Software\\Race");
    ASSERT_TRUE(names);
    // Two processes and two threads with 200 values each make 800. The count is taken only after
    // all four have finished.
    EXPECT_EQ(names->size(), 4u * kPerWriter);
    for (const char* who : {"p1", "p2", "t0", "t1"}) {
        for (int i = 0; i < kPerWriter; ++i) {
            EXPECT_EQ(Registry::GetDword(HKEY_CURRENT_USER, "Software\\Race",
                                         who + std::string("_") + std::to_string(i)),
                      static_cast<pal::DWORD>(i));
        }
    }
}

}  // namespace
