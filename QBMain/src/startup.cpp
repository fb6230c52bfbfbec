// The start-up checks and the registry and launcher functions of the main program.

#include "startup.h"
#include "internal.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "pal/com.h"
#include "pal/crash_report.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelManage/zelmng.h"
#include "zeldata/accinfo.h"
#include "zeldata/zeldata.h"
#include "zelutil/syspath.h"
#include "zelutil/waveplayer.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace qbmain {

namespace {

// Holds the work the program does around its windows at start-up and at its end: it reads data
// keys of the PC client, sets the clock, starts the usage trace, and passes state to the launcher
// and the next run through the registry. The data-key readers share ReadWexValue, which hands the
// value to a callback before freeing it. SignonCommand builds on them, syncing the time from two
// clock keys before it asks whether the user is signed on. ServerTimeFromKeys and
// ChooseDefaultMainAccount decide from their arguments alone, while their callers fetch the facts.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks only ends here, so the search from the end below must find something. For "
    // ab " the first is 2 and the last 3, giving a length of 2.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string SystemKey() {
    return std::string(zelGetRegistryRoot(1)) + "\\System";
}

// Reads a data key of the PC client: `read` gets the VARIANT that holds the value (the second
// one when it holds one, else the first) and says whether it took it; false when the call
// failed or it did not.
template <typename Read>
bool ReadWexValue(int key, Read read) {
    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    // `read` runs only when the call succeeded, and it must copy what it needs, since both
    // VARIANTs are cleared before the return.
    const bool ok = ::WexGetData(key, &v1, &v2) != 0 && read(v2.vt != pal::VT_EMPTY ? v2 : v1);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return ok;
}

// A data key of the PC client as text: true when the client answered.
bool ReadWexText(int key, std::string& text) {
    // A value that is neither a text nor a 32-bit integer leaves `text` as it was, as does a
    // failed call.
    return ReadWexValue(key, [&](const pal::VARIANT& v) {
        if (v.vt == pal::VT_BSTR) {
            text = pal::com::BstrToCp949(v.bstrVal);
            return true;
        }
        if (v.vt == pal::VT_I4) {
            text = std::to_string(v.lVal);
            return true;
        }
        return false;
    });
}

TimeOfDay LocalTimeOfDay() {
    // The seconds and the milliseconds come from this one reading, so they belong to the same
    // moment.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

void Sync(const TimeOfDay& t) {
    zelSyncServerTime(t.hour, t.minute, t.second, t.millisecond);
}

long long MillisOf(long hhmmssmmm) {
    // The digits are cut off from the left: 93015250 is 9 h, 30 min, 15 s and 250 ms, which makes
    // 34215250 ms since midnight.
    const long long h = hhmmssmmm / 10000000, m = hhmmssmmm / 100000 % 100, s = hhmmssmmm / 1000 % 100,
                    ms = hhmmssmmm % 1000;
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

}  // namespace

bool DataKeyIsSet(int key) {
    // A number in the VARIANT's union, whatever its type; a text is not one.
    pal::SHORT value = 0;
    return ReadWexValue(key,
                        [&](const pal::VARIANT& v) {
                            // For a text the union holds a pointer, whose bits could pass for a
                            // set flag.
                            if (v.vt == pal::VT_BSTR) return false;
                            value = v.iVal;
                            return true;
                        }) &&
           value != 0;
}

// A text gives 0 just as a failed call does, so callers cannot tell either from a real 0.
std::int64_t DataKey64(int key) {
    std::int64_t value = 0;
    ReadWexValue(key, [&](const pal::VARIANT& v) {
        if (v.vt != pal::VT_BSTR) value = v.llVal;
        return v.vt != pal::VT_BSTR;
    });
    return value;
}

TraceStartFacts ReadTraceStartFacts() {
    TraceStartFacts facts;
    facts.dev_server = DataKeyIsSet(104);
    facts.base_time = DataKey64(105);
    facts.base_counter = DataKey64(106);
    std::string address;
    // Key 31 is asked for only when the user is staff, and a failed read counts as not being on
    // the internal host.
    facts.staff_on_internal_host = zeldata::UsertypeIs(zeldata::NC_USERTYPE_STAFF) != 0 &&
                                   ReadWexText(31, address) && address == kInternalHostAddress;
    return facts;
}

void StartUsageTrace(zelmng::IUserTrace& trace, const TraceStartFacts& facts, bool console,
                     const std::string& folder) {
    if (facts.dev_server || console) trace.SetMode(11);
    const auto low = [](std::int64_t v) { return static_cast<pal::DWORD>(static_cast<std::uint64_t>(v)); };
    const auto high = [](std::int64_t v) {
        return static_cast<pal::DWORD>(static_cast<std::uint64_t>(v) >> 32);
    };
    // Each 64-bit value is passed as two halves: 0x0000000500000007 goes in as low 7 and high 5.
    // Mode, clock base and folder are all set before Start.
    trace.SetBaseTime(low(facts.base_time), high(facts.base_time), low(facts.base_counter),
                      high(facts.base_counter));
    trace.SetTraceFolder(folder.c_str());
    zelmng_nlog(0, "UserTrace Start !!");
    trace.Start();
    if (facts.dev_server || facts.staff_on_internal_host) {
        // Encryption goes off before the log goes on, so that the lines written from here on are
        // plain.
        zelmng_mnglog_encrypt(0);
        zelmng_log_onoff(1);
    }
    zelmng_nlog(0, "Quillbarrow SignOn OK !!");
    char now[32] = {};
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // When strftime returns 0 the buffer's content is undefined, so it is emptied before it is
    // printed.
    if (localtime_r(&t, &tm) == nullptr || std::strftime(now, sizeof now, "%y-%m-%d %H:%M:%S", &tm) == 0)
        now[0] = '\0';
    zelmng_NormalTrace2(0, 1, 1, "Quillbarrow PC Time(%s)", now);
    std::string host, mid;
    vdd_GetIWex()->GetItem(6, host);
    vdd_GetIWex()->GetItem(7, mid);
    zelmng_NormalTrace2(0, 1, 11, "HOST(%s) MID(%s)", host.c_str(), mid.c_str());
}

std::string AppProfilePath() {
    return std::string(GetRawSystemPath(1)) + "/QBMain.ini";
}

void PlayProfileSound(const std::string& profile, const char* key, bool wait) {
    // A profile without the entry counts as sound off.
    if (pal::Profile::GetInt("System", "USESound", 0, profile.c_str()) == 0) return;
    char file[260] = {};
    pal::Profile::GetString("System", key, "", file, sizeof file, profile.c_str());
    if (file[0] == '\0') return;
    // A sound waited for is counted (kind bit 1) so that its end can be seen.
    zelutil::SPlayOption option;
    // The kind set here is the one the loop below asks IsPlaySoundOnAir about; without it the wait
    // would not be tied to this sound.
    if (wait) option.mask = 1, option.kind = 2;
    if (!zelutil::PlaySoundA(file, option) || !wait) return;
    // A steady clock keeps the 30-second limit right even if the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (zelutil::IsPlaySoundOnAir(2) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string ProjectFromCommandLine(const std::string& line) {
    // Only the search uses the upper-case copy; it has the same length, so its offsets fit `line`.
    // For "/prj:Demo /x" the name starts at 5 and ends at 9, giving "demo".
    const std::string upper = Upper(line);
    const auto at = upper.find("/PRJ:");
    if (at == std::string::npos) return "trade";
    const auto start = at + 5;
    const auto end = upper.find(' ', start);
    std::string name = Trim(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.empty() ? "trade" : name;
}

bool IsLaunchKeyText(const std::string& text) {
    if (text.size() != 38) return false;
    std::string inner;
    for (char c : text)
        if (c != '{' && c != '}') inner += c;
    // The length is tested first because many braces may have gone: 38 characters with 15 braces
    // leave 23, and index 23 would then be past the last character.
    return inner.size() > 23 && inner[8] == '-' && inner[13] == '-' && inner[18] == '-' && inner[23] == '-';
}

// Works in the order read, empty, check. `key` is set only at the very end, so it is empty after
// each failure, and a key that could not be emptied in the registry is not handed out either.
bool ServerKeyCheck(std::string& key) {
    key.clear();
    const std::string path = SystemKey();
    if (!pal::Registry::KeyExists(pal::HKEY_CURRENT_USER, path)) {
        ZLOG_ERR(kLog, "RegOpenKeyEx Fail (%s)", path.c_str());
        return false;
    }
    const auto text = pal::Registry::GetString(pal::HKEY_CURRENT_USER, path, "ncConnKey");
    if (!text) {
        ZLOG_ERR0(kLog, "RegQueryValueEx Fail - ncConnKey");
        return false;
    }
    // Emptied at once, whether or not the text is then taken.
    if (!pal::Registry::SetString(pal::HKEY_CURRENT_USER, path, "ncConnKey", "")) {
        ZLOG_ERR0(kLog, "RegSetValueEx Fail - ncConnKey");
        return false;
    }
    if (!IsLaunchKeyText(*text)) {
        // The text is never written: it may be a real key in a damaged form.
        ZLOG_ERR(kLog, "Error Server Key - (%zu characters)", text->size());
        return false;
    }
    key = *text;
    return true;
}

TimeOfDay ServerTimeFromKeys(const TimeOfDay& local, long receive, long bp) {
    if (receive == bp) return local;
    constexpr long long kDay = 24LL * 3600 * 1000;
    long long at = ((local.hour * 60LL + local.minute) * 60 + local.second) * 1000 + local.millisecond;
    at += MillisOf(bp) - MillisOf(receive);
    // Wraps the time around midnight in both directions. 23:59:59.500 moved by +2000 ms gives
    // 00:00:01.500; 00:00:00.500 moved by -2000 ms is -1500, whose remainder stays negative until
    // a day is added, giving 23:59:58.500.
    at = ((at % kDay) + kDay) % kDay;
    return {static_cast<int>(at / 3600000), static_cast<int>(at / 60000 % 60),
            static_cast<int>(at / 1000 % 60), static_cast<int>(at % 1000)};
}

bool SignonCommand() {
    const TimeOfDay local = LocalTimeOfDay();
    std::string receive, bp;
    // Both clock keys are needed. If one is missing, the PC's own time is synced instead and the
    // function ends without asking for the sign-on.
    if (!ReadWexText(26, receive)) {
        ZLOG_ERR0(kLog, "WexGetData(INFO_RECEIVE_TIME) Error Fail!");
        Sync(local);
        return false;
    }
    if (!ReadWexText(27, bp)) {
        ZLOG_ERR0(kLog, "WexGetData(INFO_BP_TIME) Error Fail!");
        Sync(local);
        return false;
    }
    Sync(ServerTimeFromKeys(local, std::atol(receive.c_str()), std::atol(bp.c_str())));
    std::string signed_on;
    if (ReadWexText(28, signed_on) && signed_on == "1") {
        vdd_GetIWex()->OnSignOn();
        return true;
    }
    // An empty `signed_on` can mean a failed read or an empty answer, so the key is read once more
    // to tell them apart: an answer brings the message, a failure only the log line.
    if (!signed_on.empty() || ReadWexText(28, signed_on)) {
        const char* text = EXLC("Try again after sign-on");
        pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK | pal::MB_SYSTEMMODAL);
        ZLOG_ERR(kLog, "%s", text);
    } else {
        ZLOG_ERR0(kLog, "WexGetData(INFO_ISSIGNON) fail");
    }
    return false;
}

std::string CrashReportFolder() {
    return pal::ResolvePath(std::string(GetRawSystemPath(7)) + "/log");
}

bool ReportEarlierCrash(const std::string& folder) {
    const std::optional<pal::CrashMarker> crash = pal::TakeCrashMarker(folder, "QBMain");
    if (!crash) return false;
    // Logged before the message box, which holds up the program until the user closes it.
    ZLOG_ERR(kLog, "The previous run ended abnormally: %s (report %s)", crash->reason.c_str(),
             crash->report.c_str());
    zelmng_nlog(0, "Quillbarrow previous run ended abnormally: %s", crash->reason.c_str());
    const std::string text = std::string(zelGetProductName()) +
                             " ended unexpectedly the last time it ran.\n\nReason: " + crash->reason +
                             "\n\nThe report is in:\n" + crash->report;
    pal::MessageBox(0, text.c_str(), zelGetProductName(), pal::MB_OK | pal::MB_ICONWARNING);
    return true;
}

bool WriteRestartFlag(pal::DWORD value) {
    return pal::Registry::SetDword(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Restart", value);
}

std::string ReadInstallPath() {
    return pal::Registry::GetString(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Path").value_or("");
}

pal::DWORD StartLauncher(const std::string& install, const std::vector<std::string>& args) {
    // An empty path, which ReadInstallPath returns for a missing entry, would otherwise make the
    // program "/QBStarter" in the root folder.
    if (install.empty()) return 0;
    const std::string program = install + "/QBStarter";
    pal::SpawnOptions options;
    options.working_dir = install;
    options.detached = true;
    return pal::Process::Spawn(program, args, options);
}

pal::DWORD LauncherOnce::Start(const std::string& install, const std::vector<std::string>& args) {
    if (started_) return pid_;
    // Set before the result is known, so a failed start is not tried again: later calls return the
    // same 0, and their arguments are ignored.
    started_ = true;
    pid_ = StartLauncher(install, args);
    return pid_;
}

bool TakeRunStarter() {
    const auto value = pal::Registry::GetDword(pal::HKEY_CURRENT_USER, OptionsKey(), "RunStarter");
    // Any value but 0 is cleared, yet only 1 counts as a request: a stored 2 is reset and still
    // gives false. A missing entry reads as 0 and is not created.
    if (value.value_or(0) != 0)
        pal::Registry::SetDword(pal::HKEY_CURRENT_USER, OptionsKey(), "RunStarter", 0);
    return value.value_or(0) == 1;
}

void WriteRunStarter(pal::DWORD value) {
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, OptionsKey(), "RunStarter", value);
}

void HandLoginIdToLauncher(const std::string& id) {
    if (id.empty() ||
        pal::Registry::GetDword(pal::HKEY_CURRENT_USER, OptionsKey(), "SAVE_LOGIN_ID").value_or(1) == 0)
        return;
    // A failure is only logged; the launcher's stored id then stays as it was.
    if (!pal::Registry::SetString(pal::HKEY_CURRENT_USER, OptionsKey(), "LOGIN_ID", id))
        ZLOG_ERR0(kLog, "The new sign-on id could not be kept for the launcher");
}

std::string ChooseDefaultMainAccount(bool customer, const std::string& stored,
                                     const std::function<bool(const std::string&)>& is_mine,
                                     const std::function<std::string()>& first_account) {
    // Leaves before either callback is called; SetDefaultMainAccountAtStart relies on this when
    // there is no account object.
    if (!customer) return {};
    if (!stored.empty() && is_mine(stored)) return stored;
    // Asked for only when the stored account is empty or no longer the user's. A record text of
    // "12345  01" is cut to "12345  " and trimmed to "12345"; seven blanks give no account.
    std::string account = first_account().substr(0, 7);
    const auto first = account.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return account.substr(first, account.find_last_not_of(' ') - first + 1);
}

// The preference is written when the choice differs from the stored account or is empty, so a user
// who is not a customer has any earlier default cleared.
void SetDefaultMainAccountAtStart() {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    if (pref == nullptr) return;
    zeldata::IAccInfo* accounts = zeldata::GetIAccInfo();
    const char* stored = pref->GetDefaultMainAccount();
    const std::string current = stored != nullptr ? stored : "";
    // A missing account object is passed on as "not a customer", which keeps the two callbacks
    // below from using a null pointer.
    const std::string chosen = ChooseDefaultMainAccount(
        accounts != nullptr && zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0, current,
        [&](const std::string& account) { return accounts->IsMyAccount(account.c_str()); },
        [&] {
            zeldata::ZelAccountRecord record{};
            if (accounts->GetAccountOfUser(&record, "") == nullptr) return std::string();
            // Built from the field's full size, so the text need not end in a zero byte.
            return std::string(record.accountNo, sizeof record.accountNo);
        });
    // A customer whose stored account is still theirs keeps it untouched.
    if (chosen != current || chosen.empty()) pref->SetDefaultMainAccount(chosen.c_str());
}

}  // namespace qbmain
