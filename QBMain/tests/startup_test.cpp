// The start-up checks and the registry and launcher functions; the publication parts, the
// group table, the wait state and the trace configuration check; the colour functions.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comm_sink.h"
#include "controls.h"
#include "pal/clock.h"
#include "pal/crash_report.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/thread_check.h"
#include "pal/wave_out_fake.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "pim_app.h"
#include "qbtest.h"
#include "startup.h"
#include "zelManage/usertrace.h"

namespace {

using namespace qbmain;
using namespace std::chrono_literals;

// The launch key test writes ncConnKey under this key and reads it back, so the path has to be the
// one ServerKeyCheck reads.
const std::string kSystem = "Software\\Quillbarrow\\trade\\System";

TEST(Startup, ProjectFromTheCommandLine) {
    // The switch is found in either case and after other words, its value is turned to lower case
    // and ends at a blank: "/PRJ:Futures /X" gives "futures". A blank straight after the colon
    // counts as no value, so "/PRJ:  Spaced" falls back to "trade" like an empty line does.
    const struct {
        const char* line;
        const char* project;
    } cases[] = {{"", "trade"},
                 {"/PRJ:Futures /X", "futures"},
                 {"/prj:Options", "options"},
                 {"CUST /PRJ: ", "trade"},
                 {"/PRJ:  Spaced", "trade"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFromCommandLine(c.line), c.project) << c.line;
}

TEST(Startup, LaunchKeyForms) {
    // The accepted form has 38 characters: 36 of digits and dashes plus two braces.
    EXPECT_TRUE(IsLaunchKeyText("{11111111-2222-3333-4444-555555555555}"));
    // Braces elsewhere still pass when the dashes fall right once they are removed.
    EXPECT_TRUE(IsLaunchKeyText("11111111-{2222-3333-4444-55555555555}5"));
    EXPECT_FALSE(IsLaunchKeyText("11111111-2222-3333-4444-555555555555"));  // 36, no braces
    // The underscore stands where the first dash belongs, so the right length and braces are not
    // enough.
    EXPECT_FALSE(IsLaunchKeyText("{11111111_2222-3333-4444-555555555555}"));
    EXPECT_FALSE(IsLaunchKeyText(""));
}

TEST(Startup, TheLaunchKeyIsErasedWhetherOrNotItIsTaken) {
    // Starts non-empty, so that refusals which left the string alone would show in the first round
    // of the loop, where an empty key is expected.
    std::string key = "x";
    // Relies on the registry holding no ncConnKey yet, so it has to come before the loop that
    // writes one.
    EXPECT_FALSE(ServerKeyCheck(key));  // no key at all
    for (const char* text : {"not a key", "{11111111-2222-3333-4444-555555555555}"}) {
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, kSystem, "ncConnKey", text);
        const bool taken = ServerKeyCheck(key);
        EXPECT_EQ(taken, text[0] == '{') << text;
        EXPECT_EQ(key, taken ? text : "");
        // The fallback "?" tells an absent value from an empty one: the value must still be there,
        // with its text blanked, after a refusal as much as after a success.
        EXPECT_EQ(pal::Registry::GetString(pal::HKEY_CURRENT_USER, kSystem, "ncConnKey").value_or("?"), "");
    }
}

TEST(Startup, ServerTimeFromTheReceiveAndBpTimes) {
    const TimeOfDay local{10, 0, 0, 0};
    // The times are numbers of the form HHMMSSmmm, so 93000000 is 09:30:00.000. The second time
    // minus the first is the offset added to the local time.
    EXPECT_EQ(ServerTimeFromKeys(local, 93000000, 93000000), local);  // a zero offset
    // 93001500 is 1.5 seconds after 93000000, so 10:00:00.000 becomes 10:00:01.500; with the two
    // swapped, the same 1.5 seconds are taken off.
    EXPECT_EQ(ServerTimeFromKeys(local, 93000000, 93001500), (TimeOfDay{10, 0, 1, 500}));
    EXPECT_EQ(ServerTimeFromKeys(local, 93001500, 93000000), (TimeOfDay{9, 59, 58, 500}));
    // An offset of 200 ms on 23:59:59.900 passes midnight, and the result wraps to 00:00:00.100
    // instead of giving an hour of 24.
    EXPECT_EQ(ServerTimeFromKeys({23, 59, 59, 900}, 0, 200), (TimeOfDay{0, 0, 0, 100}));
}

// A run that broke a thread rule ended with its reason in the log folder; the next start tells the
// user once, with the reason and the report.
TEST(Startup, TheNextStartTellsOfACrashOnce) {
    const std::string folder = qbtest::MakeTempSubdir("qbmain_crash") + "/log";
    // The block runs in a child process, so its end does not take the test run with it, while the
    // report it leaves in the folder stays for the checks below. The owner is made on one thread
    // and checked on another, which breaks the rule. The exit with 0 is reached only if the check
    // lets that pass, and then the expected code, 128 plus the abort signal's number, is not met.
    EXPECT_EXIT(
        {
            pal::InstallCrashReport(folder, "QBMain");
            pal::ThreadOwner owner;
            std::thread timer(
                [&] { PAL_ASSERT_OWNER(owner, "the client is used on the thread that made it"); });
            timer.join();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGABRT), "QBMain ended: thread rule broken");
    std::vector<std::string> boxes;
    // The hook takes the place of the real box, which would wait for a user. It holds a reference
    // to the vector above, so it must not outlive this test.
    const pal::MessageBoxHook previous =
        pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT type) {
            EXPECT_EQ(type & pal::MB_ICONWARNING, pal::MB_ICONWARNING);
            boxes.emplace_back(text);
            return pal::IDOK;
        });
    EXPECT_TRUE(ReportEarlierCrash(folder));
    // The second call finds nothing left to tell; the count of one box below confirms that it
    // showed none.
    EXPECT_FALSE(ReportEarlierCrash(folder));
    // Put back before the ASSERT that follows, since a failing ASSERT leaves the test at once and
    // would leave a hook that refers to a destroyed vector.
    pal::SetMessageBoxHook(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("ended unexpectedly"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("the client is used on the thread that made it"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(folder + "/QBMain_crash_"), std::string::npos) << boxes[0];
}

// A start that ends before the user's settings were read (no launch key; a second copy while
// one runs) leaves the settings the user saved in the last session as they were. The program runs
// in a process of its own that finds the installation in the registry from its start, as the real
// program does.
TEST(Startup, AStartThatFailsEarlyKeepsTheUsersSavedSettings) {
    // This branch is the child's: the parent starts the same test again with the variable set.
    // Without the check each child would start another one.
    if (std::getenv("QBMAIN_FAILED_START") != nullptr) {
        paltest::GuiApp();
        CPimApp pim("");
        const bool started = pim.InitInstance();
        // Called although the start failed, so that whatever the exit path writes to the settings
        // is covered by the parent's comparison too.
        pim.ExitInstance();
        // The exit code carries the answer to the parent: 0 for the expected failed start, 3 for
        // one that went through. Leaving here also keeps the child out of the parent's part below.
        std::exit(started ? 3 : 0);
    }
    const std::string saved =
        "[MAIN]\nLanguage=1\nFontSize=2\nTheme=3\nDefaultMainAccount=1234567\nAutoSaveSetting=0\n";
    const struct {
        const char* name;
        bool another_copy_runs;
    } cases[] = {{"no launch key", false}, {"a second copy", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string install = qbtest::MakeTempSubdir("failed start");
        std::filesystem::create_directories(install + "/user");
        const std::string ini = install + "/user/Quillbarrow.ini";
        qbtest::WriteFile(ini, saved);
        // Has to be written before the child is spawned, because the child looks up its
        // installation here.
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", install);
        // Lives for one round of the loop. In the second case the parent holds the lock while the
        // child runs, which makes the child the second copy; in the first case it is never
        // acquired.
        InstanceLock running;
        if (c.another_copy_runs) {
            ASSERT_TRUE(running.Acquire());
        }
        pal::SpawnOptions options;
        options.extra_env = {"QBMAIN_FAILED_START=1"};
        // The program started is this same test binary, narrowed by the filter to this one test.
        // The filter repeats the test's name, so a rename has to change both.
        const pal::DWORD child = pal::Process::Spawn(
            "/proc/self/exe", {"--gtest_filter=Startup.AStartThatFailsEarlyKeepsTheUsersSavedSettings"},
            options);
        ASSERT_NE(child, 0u);
        pal::Process::Wait(child, 120000);
        EXPECT_EQ(pal::Process::ExitCode(child), 0) << "the start was to fail";
        const std::string after = qbtest::ReadFile(ini);
        // The lines are looked for one by one, so added lines or another order in the file do no
        // harm; a lost or changed value does.
        for (const char* line :
             {"Language=1", "FontSize=2", "Theme=3", "DefaultMainAccount=1234567", "AutoSaveSetting=0"})
            EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    }
}

TEST(Startup, TheLauncherStartsOnceWithAnArgumentVectorAndRunStarterIsCleared) {
    const std::string install = qbtest::MakeTempSubdir("install dir");  // a blank in the path
    const std::string out = install + "/args.txt";
    qbtest::WriteFile(install + "/QBStarter", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + out + "'\n");
    ::chmod((install + "/QBStarter").c_str(), 0755);
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", install);
    EXPECT_EQ(ReadInstallPath(), install);

    LauncherOnce once;
    EXPECT_NE(once.Start(ReadInstallPath(), {"CUST"}), 0u);
    EXPECT_NE(once.Start(ReadInstallPath(), {}), 0u);  // the same start, not a second one
    EXPECT_TRUE(once.Started());
    // The launcher is a process of its own, so its output arrives some time after Start has
    // returned.
    ASSERT_TRUE(paltest::PumpUntil([&] { return !qbtest::ReadFile(out).empty(); }, 10s));
    std::this_thread::sleep_for(300ms);  // a second start would have written by now
    EXPECT_EQ(qbtest::ReadFile(out), "CUST|");

    WriteRunStarter(1);
    // Taking the flag also clears it, which is why the second call answers false with no write
    // between them.
    EXPECT_TRUE(TakeRunStarter());
    EXPECT_FALSE(TakeRunStarter());  // never into the next session
    EXPECT_TRUE(WriteRestartFlag(1));
    EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Restart"), 1u);
}

TEST(Startup, TheDefaultMainAccountOfACustomerIsOneOfTheirs) {
    // The caller supplies both look-ups: this one tells whether an account belongs to the
    // customer, the next gives the raw first record.
    const auto mine = [](const std::string& account) { return account == "1234567" || account == "76543"; };
    // The record: the blank-padded account number in its first 7 characters, then more fields.
    const auto first = [] { return std::string("76543  Krest of the record"); };
    struct Case {
        bool customer;
        std::string stored, expected;
    } cases[] = {
        {true, "1234567", "1234567"},  // still theirs: kept
        {true, "", "76543"},           // none: the first account (7 characters, trimmed)
        {true, "9999999", "76543"},    // not theirs (any more)
        {false, "1234567", ""},        // staff: none
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDefaultMainAccount(c.customer, c.stored, mine, first), c.expected) << c.stored;
    // A customer without accounts gets none.
    EXPECT_EQ(ChooseDefaultMainAccount(true, "", mine, [] { return std::string(); }), "");
}

// The usage trace runs on the server's clock: the base time and counter value the PC client
// gives at start-up.
TEST(Startup, TheUsageTraceTakesTheServersClock) {
    // The test works on the trace object the library hands out, so it is stopped at the end of the
    // test.
    zelmng::IUserTrace* trace = zelmng_GetIUserTrace();
    ASSERT_NE(trace, nullptr);
    const std::string folder = qbtest::MakeTempSubdir("trace_start");
    std::tm day{};
    // An isdst of -1 lets mktime work out daylight saving for that day. The value is 2 January
    // 2024, 10:00 local time.
    day.tm_year = 2024 - 1900, day.tm_mon = 0, day.tm_mday = 2, day.tm_hour = 10, day.tm_isdst = -1;
    const std::int64_t server_seconds = std::mktime(&day);
    TraceStartFacts facts;
    // The base time is in microseconds, hence the factor of a million on the seconds.
    facts.base_time = server_seconds * 1000000;
    // Read at this moment, so the server's clock stands at 10:00 now and runs on from there with
    // the counter.
    facts.base_counter = pal::QueryPerformanceCounter();
    StartUsageTrace(*trace, facts, false, folder);
    // The minute of tolerance covers the time that passes between reading the counter and asking.
    // The real date is far away, so a trace on the machine's own clock would fail.
    EXPECT_NEAR(static_cast<double>(trace->GetCurrentTimeT()), static_cast<double>(server_seconds), 60.0);
    EXPECT_EQ(trace->GetLoginDate(), 20240102);
    trace->Stop();
}

// The start and exit sounds of the application profile: played only with "USESound" on; the
// exit sound is waited for.
TEST(Startup, TheProfileSoundsPlayWhenTheProfileSaysSo) {
    const std::string folder = qbtest::MakeTempSubdir("profile_sounds");
    // Gives the low bytes of a number, least significant first, as WAV headers need them: le(8000,
    // 4) is 40 1F 00 00 in hex.
    const auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(v >> (8 * i));
        return out;
    };
    const std::string samples(64, '\x10');
    // A minimal PCM file: one channel, 8000 samples a second, 16 bits each, hence 16000 bytes a
    // second and 2 bytes a block. The sizes must agree with the content: the body comes to 100
    // bytes, 36 of headers and 64 of samples, and the RIFF length counts just those.
    const std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
                             le(2, 2) + le(16, 2) + "data" +
                             le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
    qbtest::WriteFile(folder + "/start.wav", "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body);
    const std::string profile = folder + "/QBMain.ini";
    const std::string sounds =
        "InitSoundFile=" + folder + "/start.wav\nExitSoundFile=" + folder + "/start.wav\n";
    pal::FakeWaveOutDevices devices;

    // The sound files are named and present here too, so only the switch can be what keeps the
    // device silent.
    qbtest::WriteFile(profile, "[System]\nUSESound=0\n" + sounds);
    PlayProfileSound(profile, "InitSoundFile", false);
    EXPECT_EQ(devices.WriteCount(), 0u);

    qbtest::WriteFile(profile, "[System]\nUSESound=1\n" + sounds);
    PlayProfileSound(profile, "InitSoundFile", false);
    EXPECT_EQ(devices.WriteCount(), 1u);
    EXPECT_EQ(devices.LastBuffer(), samples);
    // Ends the start sound, so that only the exit sound can be playing in the last part.
    devices.FinishAll();

    // The exit sound: the call returns once the sound has played.
    std::thread device([&] {
        // This thread plays the part of the device, since the waiting call blocks the test's own
        // thread. The start sound was write one, so the exit sound is write two.
        while (devices.WriteCount() < 2)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(200ms);
        devices.FinishAll();
    });
    // Taken before the call that makes the second write. The device thread begins its 200 ms only
    // after that write, so they fall wholly inside the measured time.
    const auto before = std::chrono::steady_clock::now();
    PlayProfileSound(profile, "ExitSoundFile", true);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_EQ(devices.PlayingCount(), 0u);
    device.join();
}

TEST(CommSink, TerminateNoticeForThisSessionOnly) {
    // The notice is built by hand: the user padded with blanks at 0, a four-byte number at 65 with
    // its highest byte first (0, 0, 0, 101 is 101), and the message from 69. The remaining bytes
    // stay zero.
    std::string data(610, '\0');
    std::memcpy(data.data(), "user1   ", 8);
    data[65] = 0, data[66] = 0, data[67] = 0, data[68] = 101;
    std::memcpy(data.data() + 69, "  Closed by the host.  ", 23);
    const TerminateNotice notice = ParseTerminate(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(notice.user, "user1");
    EXPECT_EQ(notice.mid, 101u);
    EXPECT_EQ(notice.message, "Closed by the host.");
    // User and number must both match, the number being compared with the session's text form; an
    // empty text matches no notice here.
    EXPECT_TRUE(TerminateIsForUs(notice, "user1", "101"));
    EXPECT_FALSE(TerminateIsForUs(notice, "user2", "101"));
    EXPECT_FALSE(TerminateIsForUs(notice, "user1", "102"));
    EXPECT_FALSE(TerminateIsForUs(notice, "user1", ""));
    // Data of length 0 yields a notice that is for nobody, even when the session has an empty user
    // and the number 0.
    EXPECT_FALSE(TerminateIsForUs(ParseTerminate(data.data(), 0), "", "0"));

    const std::uint32_t handle = 0x12345;
    // The handle is read in the machine's own byte order, and fewer than four bytes give 0 instead
    // of a partial value.
    EXPECT_EQ(DestroyAllHandle(reinterpret_cast<const char*>(&handle), 4), 0x12345u);
    EXPECT_EQ(DestroyAllHandle(reinterpret_cast<const char*>(&handle), 3), 0u);
}

TEST(CommSink, ClientRequestLogText) {
    // Each part ends with a comma and the code gets "CO=" in front. Null and empty parts are left
    // out together with their comma, so screen 16 with only the last text gives "S=16,only,".
    const struct {
        int screen;
        const char *text1, *text2, *code, *text4;
        const char* expected;
    } cases[] = {
        {1000, "rq", "jxvds.quote", "005930", "12ms", "S=1000,rq,jxvds.quote,CO=005930,12ms,"},
        {16, "", nullptr, "", "only", "S=16,only,"},
        {0, nullptr, nullptr, nullptr, nullptr, "S=0,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceRecordText(c.screen, c.text1, c.text2, c.code, c.text4), c.expected);
    // A long text is cut so that it fits the buffer with its terminating zero.
    const std::string long_text(kTraceBuffer, 'x');
    const std::string cut = TraceRecordText(7, "", "", "", long_text.c_str());
    // The cut takes the end of the record, closing comma included; the screen number at the front
    // stays whole.
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(kTraceBuffer - 1));
    EXPECT_EQ(cut.rfind("S=7,xxx", 0), 0u);
}

TEST(CommSink, TraceConfigurationClearsScreensWithOlderOrMissingFiles) {
    // The comment line, the blank line and the CR before a line end must all be passed over, and
    // 01234 must be read as screen 1234.
    const std::string config = "# screens\n\n01234 20240102\r\n05000 20240102\n07000 20231231\n";
    // The callback gives the date of the screen's file, 0 when there is none. Screen 7000 has
    // 20240101 against 20231231 in its line, so it is newer and kept; only 1234, with 0, is
    // cleared.
    const auto cleared = TraceScreensToClear(config, [](int screen) -> std::int64_t {
        if (screen == 5000) return 20240102;  // as new as the line: kept
        if (screen == 7000) return 20240101;
        return 0;  // missing
    });
    EXPECT_EQ(cleared, (std::vector<int>{1234}));
}

TEST(CommSink, GroupTable) {
    // The pairs sit on the edges of the table: reference 1 takes 1 but not 2, reference 2 takes 9
    // but not 10, and reference 4 takes 1 and 4 but not 5. References 0, 3, 10 and 11 take no part
    // in the pairs tried.
    const struct {
        int reference, other;
        bool takes_part;
    } cases[] = {{0, 1, false}, {3, 3, false},  {10, 1, false}, {1, 1, true}, {1, 2, false},
                 {2, 9, true},  {2, 10, false}, {4, 1, true},   {4, 4, true}, {4, 5, false},
                 {9, 9, true},  {11, 1, false}, {1, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupTakesPart(c.reference, c.other), c.takes_part) << c.reference << "/" << c.other;
}

TEST(CommSink, WaitStateNestsAndASecondBeginNeverShortensIt) {
    WaitState wait;
    // Begin answers true only when it opens the wait, and End only when it closes the outermost
    // level.
    EXPECT_TRUE(wait.Begin(5));
    EXPECT_FALSE(wait.Begin(2));
    EXPECT_EQ(wait.SecondsLeft(), 5);
    EXPECT_EQ(wait.Level(), 2);
    EXPECT_FALSE(wait.End());
    EXPECT_TRUE(wait.End());
    // An End too many is ignored and must not upset the count, as the fresh Begin and its two
    // ticks then show.
    EXPECT_FALSE(wait.End());
    wait.Begin(2);
    EXPECT_FALSE(wait.Tick());
    // Two seconds were asked for, so the second tick brings the time to zero and reports it.
    EXPECT_TRUE(wait.Tick());
}

TEST(Colours, HlsRoundTripAndAdjust) {
    for (pal::COLORREF c :
         {pal::RGB(255, 0, 0), pal::RGB(0, 128, 255), pal::RGB(120, 120, 120), pal::RGB(34, 177, 76)}) {
        // No adjustment must give back exactly the same colour, although the conversion there and
        // back may be off by up to 3 in a channel, as allowed below.
        EXPECT_EQ(AdjustColor(0, 0, c), c);
        const pal::COLORREF back = HlsToRgb(RgbToHls(c));
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((back >> shift) & 0xFF), static_cast<int>((c >> shift) & 0xFF), 3);
    }
    // The mask keeps the lowest and the third byte, hue and saturation, and leaves out the
    // lightness between them, which is not zero for this grey.
    EXPECT_EQ(RgbToHls(pal::RGB(128, 128, 128)) & 0xFF00FF, 0u);  // grey: no hue, no saturation
    EXPECT_EQ(AdjustColor(100, 0, pal::RGB(10, 20, 30)), pal::RGB(255, 255, 255));
    EXPECT_EQ(AdjustColor(-100, 0, pal::RGB(10, 20, 30)), pal::RGB(0, 0, 0));
    // A COLORREF holds red in its lowest byte, so RGB(1, 2, 3) is 0x030201. The conversion swaps
    // red and blue and sets the alpha byte to full.
    EXPECT_EQ(ToArgb(pal::RGB(1, 2, 3)), 0xFF010203u);
}

}  // namespace
