#pragma once

// The start-up checks and the registry and launcher functions of the main program, apart from
// its windows so that tests reach them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pal/session.h"
#include "pal/types.h"

namespace zelmng {
class IUserTrace;
}

namespace qbmain {

// The project named by "/PRJ:<name>" on the command line (any case), up to the next blank,
// trimmed and lower-cased; "trade" without the switch or with an empty name.
std::string ProjectFromCommandLine(const std::string& line);

// A launch key: 38 characters; with every '{' and '}' removed, '-' at 8, 13, 18 and 23.
bool IsLaunchKeyText(const std::string& text);

// Reads "ncConnKey" under root + "\System" and empties it at once (whatever the text is);
// true with the key in `key` when it is a launch key. Failures are logged (never the key).
bool ServerKeyCheck(std::string& key);

// The host's time of day from the PC client's receive time and BP time (HHMMSSmmm each): the
// local time moved by (bp − receive); equal times give the local time itself.
struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const TimeOfDay&) const = default;
};
TimeOfDay ServerTimeFromKeys(const TimeOfDay& local, long receive, long bp);

// Reads keys 26, 27 (clock) and 28 (signed on) of the PC client, synchronises the clock and
// tells the session object of the sign-on; false (and "Try again after sign-on" when the client
// answered another value) when not signed on.
bool SignonCommand();

// A data key of the PC client read as a number: the short value of a key that answers one
// (a flag, a short), true when the call succeeded and it is not 0.
bool DataKeyIsSet(int key);
// The 64-bit value of a data key (0 when the call failed).
std::int64_t DataKey64(int key);

// What the PC client tells the usage trace at start-up.
struct TraceStartFacts {
    bool dev_server = false;              // key 104
    std::int64_t base_time = 0;           // key 105: the server's time (microseconds)
    std::int64_t base_counter = 0;        // key 106: the counter value at that time
    bool staff_on_internal_host = false;  // staff signed on at the internal host (key 31)
};
TraceStartFacts ReadTraceStartFacts();
// The host address at which staff sign on inside the firm: their user log is written plain.
inline constexpr const char* kInternalHostAddress = "10.10.10.10";

// Starts the usage trace: the console mode (a development server or `console`), the server's
// clock base, the trace folder (`folder`), the start; the user log of a development server, or
// of staff on the internal host, is switched on and written plain; then the first lines.
void StartUsageTrace(zelmng::IUserTrace& trace, const TraceStartFacts& facts, bool console,
                     const std::string& folder);

// The application profile of the program: "QBMain.ini" in the program folder.
std::string AppProfilePath();
// Plays the wave file that `key` of the profile's [System] names, when [System] "USESound" is
// not 0 and the name is not empty; with `wait` it returns once the sound has played (30
// seconds at most), else at once.
void PlayProfileSound(const std::string& profile, const char* key, bool wait);

// One running copy per user session (the launcher tells an ending copy by its lock let go).
class InstanceLock : public pal::InstanceLock {
public:
    explicit InstanceLock(const std::string& name = "QBMain") : pal::InstanceLock(name) {}
};

// The program's log folder ("log" beside the System folder's files): a crash leaves its report,
// its log line and the marker for the next start there.
std::string CrashReportFolder();
// Tells of a crash of the program's previous run: the marker it left in `folder` is taken, logged
// and shown to the user in a message box. false when there was none.
bool ReportEarlierCrash(const std::string& folder);

// "Restart" under "Software\Quillbarrow\trade".
bool WriteRestartFlag(pal::DWORD value);
// "Path" under the same key: the installation folder; "" when missing.
std::string ReadInstallPath();
// Starts the launcher "<install>/QBStarter" with an argument vector (no shell); its process id,
// or 0 when it could not be started.
pal::DWORD StartLauncher(const std::string& install, const std::vector<std::string>& args);

// The launcher may be started once per run of the program: SWITCH ACCOUNT and restart mode 1
// both ask for it at the end. Returns what StartLauncher returned the first time.
class LauncherOnce {
public:
    pal::DWORD Start(const std::string& install, const std::vector<std::string>& args);
    bool Started() const { return started_; }

private:
    bool started_ = false;
    pal::DWORD pid_ = 0;
};

// The default main account at start-up. A customer keeps the stored one when it is one of their
// accounts (`is_mine`), else their first account (`first_account`: the first 7 characters of
// the record, trimmed) becomes it; any other user has none. Returns the account to store.
std::string ChooseDefaultMainAccount(bool customer, const std::string& stored,
                                     const std::function<bool(const std::string&)>& is_mine,
                                     const std::function<std::string()>& first_account);
// The same for the signed-on user and the preference object (nothing without one).
void SetDefaultMainAccountAtStart();

// root + "\OPTIONS" "RunStarter": read, and cleared so that it never reaches the next session.
bool TakeRunStarter();
void WriteRunStarter(pal::DWORD value);
// The id a change of sign-on signed off with is the launcher's next one: root + "\OPTIONS"
// "LOGIN_ID", which its login window shows, written when the user keeps ids there
// ("SAVE_LOGIN_ID", 1 unless set) and the id is not empty.
void HandLoginIdToLauncher(const std::string& id);

}  // namespace qbmain
