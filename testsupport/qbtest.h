#pragma once

// Isolation for tests: every test process gets its own session name, registry folder,
// runtime folder and temporary root, set in the environment before any test runs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qbtest {

// The process's temporary folder (removed at exit unless $QB_KEEP_TEST_DIR is set).
const std::string& TempDir();
// A fresh folder under TempDir().
std::string MakeTempSubdir(const std::string& name);
// `name` inside a folder of the running test ("<suite>.<test>/<name>"; just `name` outside a
// test), for MakeTempSubdir and MakeInstallRoot: each test then gets folders of its own.
std::string PerTest(const std::string& name);
// An empty installation root under TempDir(): <root>/trade with its usual subfolders.
// Returns <root>.
std::string MakeInstallRoot(const std::string& name = "root");
// Empties the test's registry ($QB_REGISTRY_DIR): every store starts again with no keys.
// For fixtures whose tests write the registry, so that no test sees another's entries.
void ResetRegistry();
// Runs `check` in a new process of this test program: the running test starts again there (its
// set-up and the statements before this call run again) and then runs `check`, whose failed
// checks fail the test. For what a library does once per process, at its first use, which this
// process may already have done in an earlier test of the same run.
void InFreshProcess(const std::function<void()>& check);
// Path of a program built beside the test executables (child-process helpers).
std::string HelperPath(const std::string& name);
// Page faults the calling thread has taken so far (minor and major).
long ThreadPageFaults();
// Calls itself until the calling thread's stack is gone (for the crash handlers' tests): ends in
// a fault, never in a return.
int OverflowTheStack(int depth = 0);
// Writes bytes to a file, creating its folders.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Switches the C library's numeric locale (LC_NUMERIC) to one whose decimal point is ',' until
// the object ends, as a desktop session of such a language does. The locale is made once per
// process with localedef in TempDir(); where it cannot be made, switched() is false and why()
// says what failed.
class CommaDecimalNumbers {
public:
    CommaDecimalNumbers();
    ~CommaDecimalNumbers();
    CommaDecimalNumbers(const CommaDecimalNumbers&) = delete;
    CommaDecimalNumbers& operator=(const CommaDecimalNumbers&) = delete;
    bool switched() const { return why_.empty(); }
    const std::string& why() const { return why_; }

private:
    std::string previous_;
    std::optional<std::string> locpath_;  // $LOCPATH before, restored at the end
    std::string why_;
};

}  // namespace qbtest
