// The usage-trace recorder: records, merges, screens, reports, timers, emergency stop and the
// console mirror.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "pal/text.h"
#include "trace_fixture.h"

namespace {

using zelmng::CMngLog;
using zelmng_test::FakeChannel;
using zelmng_test::TraceTest;

using zelmng_test::kSep;
// Drives the recorder through the TraceTest fixture: a test starts it, feeds it events and moves
// the manual clock with Advance, which makes due timers fire on a thread of their own. What the
// recorder stores is taken out as one text by Report and split into records. What it tells others
// is read back from the fake sink, channel and console and from the client log. Most tests depend
// on the order of calls, since events are kept only between start and stop and outside an
// emergency stop or open dialog. kEnd is the closing character of each console line, in the code
// page those lines use.
const std::string kEnd = pal::ToCp949("。");

TEST(TraceTextTest, TextsAreEscapedAndCut) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The characters that build a record (= ; | and the comma) are replaced, so a text can't break
    // the report apart; a space becomes an underscore. In the second case the input holds a
    // backslash and a letter, two characters, not a real line break or tab. The limit is 512
    // bytes: the last input has 513, and a cut at 512 would keep half of the two-byte character,
    // so 511 remain.
    const Case cases[] = {
        {"a=b;c|d,e f", "a$b!c*d^e_f"},
        {"line\\nnext\\tend", "line`0next`1end"},
        {std::string(600, 'x'), std::string(512, 'x')},
        // A two-byte character is not split at the cut.
        {std::string(511, 'x') + "\xB0\xA1", std::string(511, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zelmng::EscapeTraceText(c.in), c.out);
}

// The arguments are the window, the screen number, the event id and then the texts. A screen
// number of 0 means the recorder must find the screen from the window, while a given number is
// used as it is, padded to five digits. An empty text leaves out its whole piece, so the second
// record ends after E.
TEST_F(TraceTest, RecordsCarryTheirPieces) {
    StartTrace(/*with_sink=*/false);
    trace.PlainEvent(5, 0, 7, "a b");
    trace.PlainEvent(5, 12345, 8, "");
    trace.CodeEvent(5, 300, 9, "005930");
    trace.ControlEvent(6, 0, 10, 1, "OK", 27, "");
    trace.ControlEvent(6, 0, 11, 2, "OK", 0, "detail");
    trace.ControlEvent(6, 0, 12, 3, "OK", 999, "");
    const std::string report = Report();
    // The time has nine digits at any hour, and each record ends with its own bar, the last one
    // too. The six matches must cover the whole report, so nothing may stand between records.
    EXPECT_TRUE(std::regex_match(report, std::regex("(T=\\d{9};S=[^|]*\\|){6}"))) << report;
    const auto records = Records(report);
    ASSERT_EQ(records.size(), 6u);
    // Without a sink every window resolves to the pseudo-screen 16.
    EXPECT_EQ(WithoutTime(records[0]), "S=F0016;E=0007;ET=a_b");
    EXPECT_EQ(WithoutTime(records[1]), "S=12345;E=0008");
    EXPECT_EQ(WithoutTime(records[2]), "S=00300;E=0009;CO=005930");
    // Message number 27 has a name, which is put between the number and the button text. Number
    // 999 below has none and gives just I0999, and number 0 gives no message piece at all. The
    // last argument, "detail", does not appear in the record.
    EXPECT_EQ(WithoutTime(records[3]), "S=F0016;E=0010;ET=" + pal::ToCp949("I0027_확인") + "_OK");
    EXPECT_EQ(WithoutTime(records[4]), "S=F0016;E=0011;ET=OK");
    EXPECT_EQ(WithoutTime(records[5]), "S=F0016;E=0012;ET=I0999_OK");
}

// The ids differ, so merging doesn't apply and a shared time must not make one event replace
// another. Record i must hold id 100 + i, which also checks that the report keeps the order of
// recording.
TEST_F(TraceTest, EventsOfTheSameMillisecondAreAllKept) {
    StartTrace();
    for (int id = 100; id < 150; ++id)
        trace.PlainEvent(5, 1000, id, "x");
    int count = 0;
    const auto records = Records(Report(61440, &count));
    EXPECT_EQ(count, 50);
    ASSERT_EQ(records.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(records[i].find("E=0" + std::to_string(100 + i)), std::string::npos);
}

// Two events merge only if their text or code agrees as well as window and id. Five calls leave
// three records here: one for both Buy events, one for 005930 and one for the two 000660 events.
TEST_F(TraceTest, RepeatsMergeButDifferentCodesDoNot) {
    StartTrace();
    trace.ControlEvent(20, 0, 7, 0, "Buy", 0, "");
    trace.ControlEvent(20, 0, 7, 0, "Buy", 0, "");
    trace.CodeEvent(21, 0, 12, "005930");
    trace.CodeEvent(21, 0, 12, "000660");
    trace.CodeEvent(21, 0, 12, "000660");
    const auto records = Records(Report());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(WithoutTime(records[0]), "S=F0016;E=0007;ET=Buy");
    EXPECT_EQ(WithoutTime(records[1]), "S=F0016;E=0012;CO=005930");
    EXPECT_EQ(WithoutTime(records[2]), "S=F0016;E=0012;CO=000660");
    zelmng::CInfo info;
    trace.GetInfo(&info);
    // The merged Buy event is still counted, so the count is 2 for Buy plus 1 for each of the two
    // codes. It can therefore be higher than the number of records in the report.
    EXPECT_EQ(info.m_nEventRecorded, 4);  // the repeated code stops before it is counted
}

TEST_F(TraceTest, TrackedScreensGiveInstancesAndScreenChanges) {
    StartTrace();
    channel.parents[101] = 100;
    channel.parents[201] = 200;
    sink.SetScreen(100, 1234);
    sink.SetScreen(101, 1234);
    sink.SetScreen(201, 2000);

    trace.CreateTimeText(1, 100, 1234, "open");
    trace.PlainEvent(101, 0, 7, "x");
    // The child now shows another screen. The next event on it first adds a record with id 20,
    // which has the old screen in S and the new number in ET, and only then its own record under
    // 5678. That is why seven calls give eight records.
    sink.SetScreen(101, 5678);
    trace.PlainEvent(101, 0, 7, "y");
    // Opened with tracking off: its child windows are never matched.
    trace.CreateTimeText(0, 200, 2000, "");
    trace.PlainEvent(201, 0, 7, "z");
    trace.CloseTimeText(0, 100, 0, nullptr);
    trace.PlainEvent(101, 0, 7, "w");

    const auto records = Records(Report());
    std::vector<std::string> pieces;
    for (const auto& record : records)
        pieces.push_back(WithoutTime(record));
    const std::vector<std::string> expected = {
        "S=01234;E=0001;I=001;ET=open",
        "S=01234;E=0007;I=001;ET=x",
        "S=01234;E=0020;I=001;ET=5678",
        "S=05678;E=0007;I=001;ET=y",
        "S=02000;E=0001",
        "S=02000;E=0007;ET=z",
        "S=01234;E=0002;I=001;ET=00:00:00",
        "S=05678;E=0007;ET=w",
    };
    EXPECT_EQ(pieces, expected);
}

// The base is the present time, so the test may run just before midnight. The duration must come
// out right then too, which a difference of plain times of day would not give.
TEST_F(TraceTest, CloseRecordsTheDurationOpen) {
    const std::time_t t0 = std::time(nullptr);
    StartTrace(true, t0);
    trace.CreateTimeText(1, 300, 3000, "");
    // The clock follows a new base: 1 hour, 2 minutes and 3 seconds later.
    SetBase(t0 + 3723);
    trace.CloseTime(0, 300, 3000, 0);
    const auto records = Records(Report());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(WithoutTime(records[1]), "S=03000;E=0002;I=001;ET=01:02:03");
}

TEST_F(TraceTest, ReportsStopBeforeTheMaximum) {
    StartTrace();
    ConnectConsole();
    for (int id = 101; id <= 103; ++id)
        trace.PlainEvent(30, 0, id, "abc");
    // The sample has the length of each of the three records, 12 + 8 + 7 + 7 = 34 bytes, because
    // time, screen and id have fixed widths.
    const unsigned int record = std::string("T=000000000;S=F0016;E=0101;ET=abc|").size();

    int count = -1;
    // With no room for a record the report is empty, the caller's count keeps its old value and
    // the three events stay waiting. The console is told about the empty report all the same.
    EXPECT_EQ(Report(0, &count), "");
    EXPECT_EQ(count, -1);
    EXPECT_EQ(trace.WaitingEvents(), 3u);
    EXPECT_EQ(console.Matching("cnt:0_size:0_").size(), 1u);
    EXPECT_EQ(console.Matching(pal::ToCp949("(남은_이벤트:_3)")).size(), 1u);

    // The size must stay below the maximum, not reach it. With 68 bytes allowed, two records of 34
    // don't fit and one is sent; with 69 the remaining two both go.
    EXPECT_EQ(Records(Report(2 * record, &count)).size(), 1u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Records(Report(2 * record + 1, &count)).size(), 2u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(trace.WaitingEvents(), 0u);
    count = -1;
    EXPECT_EQ(Report(61440, &count), "");
    EXPECT_EQ(count, -1);

    zelmng::CInfo info;
    EXPECT_EQ(trace.GetInfo(&info), &info);
    EXPECT_EQ(info.m_nEventRecorded, 3);
    EXPECT_EQ(info.m_nEventSent, 3);
    // Four reports were asked for, but the two that came back empty are not counted.
    EXPECT_EQ(info.m_nEventReports, 2);
    EXPECT_EQ(info.m_nEventLeft, 0);
}

TEST_F(TraceTest, FullBufferAsksTheSinkWhichTakesTheReportAtOnce) {
    StartTrace();
    int taken = -1;
    // The handler takes the report from inside the notice, so the recorder must not hold a lock
    // that Report needs while it calls the sink. The maximum of 1 << 20 bytes is far above the
    // roughly 32 bytes for each of the 1001 records, so one report empties the buffer.
    sink.on_buffer_full = [&](int) { Report(1 << 20, &taken); };
    // The ids run from 1000 to 2000 without a repeat, so no event merges and each one adds to the
    // buffer. The notice comes after the last event is stored, as the 1001 taken records show.
    for (int i = 0; i < 1001; ++i)
        trace.PlainEvent(5, 1000, 1000 + i, "e");
    const auto calls = sink.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "full");
    EXPECT_EQ(calls[0].code, 2);
    EXPECT_EQ(taken, 1001);
    EXPECT_EQ(trace.WaitingEvents(), 0u);
}

TEST_F(TraceTest, PeriodicTimersAskTheSinkOnTheTimerThread) {
    StartTrace();
    // The retention is set to a value other than 30 so that the check at the end can tell the
    // setting timer changed it. Its timer is stopped to keep that job from running in this test.
    userlog.ArmRetention(99);
    userlog.RetentionTimer().Stop();
    trace.PlainEvent(5, 1000, 7, "x");
    Advance(899999);
    EXPECT_TRUE(sink.Calls().empty());
    Advance(1);
    auto calls = sink.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "timer");
    EXPECT_EQ(calls[0].code, 1);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());

    trace.SettingRecord(12345, "0001=a;");
    // The clock is now at 1,500,000 ms. The send timer, with its 900,000 ms, is not due again
    // before 1,800,000, so the second call can come only from the setting send timer.
    Advance(600000);
    calls = sink.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].code, 4);
    // The setting send timer also arms the client log's retention job with 30 days.
    EXPECT_EQ(userlog.Retention(), 30);
}

// The main frame takes its sink back before it is destroyed, and a console object disconnects
// before it goes: a call that another thread had already begun must end before the object is
// let go, and none begins after it.
TEST_F(TraceTest, LettingTheSinkOrConsoleGoWaitsForItsCallOnAnotherThread) {
    StartTrace();
    ConnectConsole();
    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> hold;  // sets the call that is held
        std::function<void()> call;                       // begins it, on another thread
        std::function<void()> let_go;
        std::function<std::size_t()> calls;  // calls of the object so far
    };
    // Each event gets a new id, as a repeat could merge with the one before it.
    int event = 100;
    zelmng_test::RecordingConsole replacement;
    const Case cases[] = {
        {"sink", [&](std::function<void()> held) { sink.on_send_timer = [held](int) { held(); }; },
         [&] { Advance(900000); }, [&] { trace.SetSink(nullptr); }, [&] { return sink.Calls().size(); }},
        {"console", [&](std::function<void()> held) { console.on_line = held; },
         [&] { trace.PlainEvent(5, 1000, ++event, "x"); }, [&] { trace.StopConsoleTimer(); },
         [&] { return console.Lines().size(); }},
        {"console replaced",
         [&](std::function<void()> held) {
             // The case before this one ended with the console disconnected, so it is connected
             // again before its lines can be held.
             ConnectConsole();
             console.on_line = held;
         },
         [&] { trace.PlainEvent(5, 1000, ++event, "x"); }, [&] { trace.LoadVocabulary(&replacement); },
         [&] { return console.Lines().size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This event is recorded before the hold is set, so it can't block this thread. In the
        // sink case it is still waiting when the send timer fires.
        trace.PlainEvent(5, 1000, ++event, "waiting");
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> finished{false};
        std::atomic<bool> once{false};
        c.hold([&, released] {
            // Only the first call is held. Later calls return at once, or they would wait for a
            // release that has already been given or set the entered promise twice, which throws.
            if (once.exchange(true)) return;
            entered.set_value();
            // The wait has a limit so that a failing test ends instead of hanging. The flag is set
            // after it, as the last thing the held call does.
            released.wait_for(std::chrono::seconds(60));
            finished = true;
        });
        std::thread other(c.call);
        // Letting go must begin while the call is inside the object, so the test goes on only
        // after the callback has reported its entry.
        ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

        // The flag is read right after let_go returns. It is true only if let_go waited for the
        // callback to end; had it returned early, the callback would still be held.
        std::atomic<bool> finished_when_let_go{false};
        auto let_go = std::async(std::launch::async, [&] {
            c.let_go();
            finished_when_let_go = finished.load();
        });
        // Still held by the running call.
        EXPECT_EQ(let_go.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        release.set_value();
        ASSERT_EQ(let_go.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        other.join();
        EXPECT_TRUE(finished_when_let_go);

        // Let go: nothing reaches it any more.
        const std::size_t before = c.calls();
        // The same trigger runs again, now on this thread. For the sink that is another full send
        // interval, for the console a new event, and the number of calls must stay as it was.
        c.call();
        EXPECT_EQ(c.calls(), before);
    }
}

TEST_F(TraceTest, EmergencyStopHoldsRecordingAndTheReleaseRestartsTheTimersLater) {
    StartTrace();
    ConnectConsole();
    // Mode 9 is the emergency stop, 8 its release and 7 the plain stop. The stop also ends both
    // periodic timers, so 50 minutes on the clock bring no call to the sink.
    trace.SetMode(9);
    EXPECT_EQ(trace.Mode(), 9);
    EXPECT_FALSE(trace.Timer(CMngLog::kSendTimer).IsRunning());
    EXPECT_FALSE(trace.Timer(CMngLog::kSettingSendTimer).IsRunning());
    trace.PlainEvent(5, 1000, 7, "held");
    EXPECT_EQ(trace.WaitingEvents(), 0u);
    Advance(3000000);
    EXPECT_TRUE(sink.Calls().empty());

    trace.SetMode(8);
    EXPECT_EQ(trace.Mode(), 8);
    trace.PlainEvent(5, 1000, 7, "again");
    EXPECT_EQ(trace.WaitingEvents(), 1u);
    // The periodic timers return after a random delay of at most 14 minutes.
    Advance(14 * 60000);
    EXPECT_TRUE(trace.Timer(CMngLog::kSendTimer).IsRunning());
    EXPECT_FALSE(trace.Timer(CMngLog::kRestartTimer).IsRunning());
    Advance(900000);
    ASSERT_FALSE(sink.Calls().empty());
    EXPECT_EQ(sink.Calls()[0].code, 1);

    EXPECT_EQ(console.Matching("emergency_stop_rq").size(), 1u);
    EXPECT_EQ(console.Matching("emergency_start").size(), 1u);
    EXPECT_EQ(console.Matching("emergency_random_second").size(), 1u);
    EXPECT_EQ(console.Matching("callback_timer_rand_-_timer_start").size(), 1u);

    trace.SetMode(7);
    EXPECT_EQ(trace.Mode(), 7);
    EXPECT_FALSE(trace.IsStarted());
}

TEST_F(TraceTest, FirstServerBaseTimeIsUsed) {
    // Years count from 1900 and months from 0, so this is 4 March 2021, 05:06:07 local time. A
    // tm_isdst of -1 lets mktime work out summer time itself. Times are numbers of the form
    // HHMMSSmmm, so dividing by 1000 leaves 50607.
    std::tm fields{};
    fields.tm_year = 121;
    fields.tm_mon = 2;
    fields.tm_mday = 4;
    fields.tm_hour = 5;
    fields.tm_min = 6;
    fields.tm_sec = 7;
    fields.tm_isdst = -1;
    SetBase(std::mktime(&fields));
    EXPECT_EQ(trace.GetCurrentDate(), 20210304);
    EXPECT_EQ(trace.GetCurrentTime() / 1000, 50607);
    // Setting the base time starts the client log as well, before the recorder itself is started.
    EXPECT_TRUE(userlog.IsStarted());
    EXPECT_EQ(userlog.Clock().GetDateNumber(), 20210304);
    trace.Start();
    EXPECT_EQ(trace.GetLoginTime() / 1000, 50607);
    EXPECT_EQ(Report(), "");
}

TEST_F(TraceTest, MissingBaseTimeFallsBackToTheLocalClockAndSaysSo) {
    trace.SetBaseTime(0, 0, 0, 0);
    trace.Start();
    const auto records = Records(Report());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(WithoutTime(records[0]), "S=F0016;E=0000;ET=Time_Error_:_Local_Time_read");
    EXPECT_TRUE(userlog.IsStarted());
}

// A release sent again re-arms the restart timer. A callback of the earlier arming that had
// fired and waited for the lock meanwhile (played here by handing the timer that arming)
// leaves the new delay running; the current arming restarts the periodic timers.
TEST_F(TraceTest, RestartCallbackOfAnEarlierReleaseLeavesTheNewDelay) {
    zelmng::TraceTimerIntervals intervals;
    intervals.restart_unit_ms = 1000;
    trace.SetIntervals(intervals);
    std::uint32_t units = 3;
    // The draw reads the variable by reference, so changing units decides the delay of the next
    // release: 3 units of 1000 ms at first, then 5.
    trace.SetRestartDraw([&units] { return units; });
    StartTrace();
    ConnectConsole();
    si::CTimer& restart = trace.Timer(CMngLog::kRestartTimer);
    trace.SetMode(9);
    trace.SetMode(8);
    const std::uint64_t earlier = restart.GetArming();
    units = 5;
    trace.SetMode(8);
    ASSERT_NE(restart.GetArming(), earlier);
    ASSERT_TRUE(restart.IsRunning());

    // Each start gives the timer a new arming number. A callback with an old number must neither
    // stop the running timer nor start the periodic ones, or recording would resume sending before
    // the new delay is over.
    restart.OnArmedTimer(earlier);
    EXPECT_TRUE(restart.IsRunning());
    EXPECT_FALSE(trace.Timer(CMngLog::kSendTimer).IsRunning());
    EXPECT_FALSE(trace.Timer(CMngLog::kSettingSendTimer).IsRunning());
    EXPECT_TRUE(console.Matching("callback_timer_rand").empty());

    // The current arming fires after its own 5 units.
    Advance(5 * 1000 - 1);
    EXPECT_TRUE(restart.IsRunning());
    EXPECT_FALSE(trace.Timer(CMngLog::kSendTimer).IsRunning());
    Advance(1);
    EXPECT_FALSE(restart.IsRunning());
    EXPECT_TRUE(trace.Timer(CMngLog::kSendTimer).IsRunning());
    EXPECT_EQ(console.Matching("callback_timer_rand").size(), 1u);
}

// Each timer fires at the interval it is given (the program's own intervals are the defaults).
TEST_F(TraceTest, TimersRunAtTheIntervalsTheyAreGiven) {
    zelmng::TraceTimerIntervals intervals;
    intervals.pending_write_ms = 300;
    intervals.forced_send_ms = 400;
    intervals.console_ms = 500;
    intervals.send_ms = 700;
    intervals.setting_send_ms = 1100;
    intervals.restart_unit_ms = 10;
    trace.SetIntervals(intervals);
    StartTrace();
    ConnectConsole();
    trace.SetForcedSend(12345, 1);
    // The cases must stay in rising order of due time, because the clock only moves forward from
    // one to the next.
    const struct {
        int timer;
        long long due;
    } cases[] = {{CMngLog::kPendingWriteTimer, 300},
                 {CMngLog::kForcedSendTimer, 400},
                 {CMngLog::kConsoleTimer, 500},
                 {CMngLog::kSendTimer, 700},
                 {CMngLog::kSettingSendTimer, 1100}};
    long long now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.due);
        // Stops 1 ms short of the due time. For the second case that is 400 - 1 - 300 = 99 ms, and
        // the one step after it must bring the first firing.
        Advance(c.due - 1 - now);
        EXPECT_EQ(trace.Timer(c.timer).GetFireCount(), 0);
        Advance(1);
        EXPECT_EQ(trace.Timer(c.timer).GetFireCount(), 1);
        now = c.due;
    }
    // After an emergency stop the periodic timers come back within 14 units.
    trace.SetMode(9);
    EXPECT_FALSE(trace.Timer(CMngLog::kSendTimer).IsRunning());
    trace.SetMode(8);
    // With a unit of 10 ms the longest delay is 140 ms, so this step covers any delay drawn.
    Advance(14 * 10);
    EXPECT_FALSE(trace.Timer(CMngLog::kRestartTimer).IsRunning());
    EXPECT_TRUE(trace.Timer(CMngLog::kSendTimer).IsRunning());
}

TEST_F(TraceTest, ConsoleObjectGetsNamedLinesAndTicks) {
    trace.SetSink(&sink);
    trace.LoadVocabulary(&console);  // before Start: nothing connects
    StartTrace();
    trace.PlainEvent(5, 12345, 7, "none");
    Advance(10000);
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_EQ(console.Ticks(), 0);

    // The console is called without the recorder's lock held: it may call back.
    zelmng::CInfo info;
    console.on_line = [&] { trace.GetInfo(&info); };
    ConnectConsole();
    trace.PlainEvent(5, 12345, 7, "buy");
    trace.PlainEvent(40, 0, 8, "");
    const auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::regex first("\\d\\d:\\d\\d:\\d\\d \\d{3}" + kSep + "12345" + kSep +
                           "\\[MV10\\]U\\[I=000 S=12345 E=0007_l_click X= ET=buy" + kEnd);
    EXPECT_TRUE(std::regex_match(lines[0], first)) << lines[0];
    // Without a screen number or a known window the line shows the pseudo-screen 16 with its name,
    // and an empty text leaves out ET.
    EXPECT_NE(lines[1].find("S=00016_dialog_or_popup E=0008_l_dbclick X= " + kEnd), std::string::npos)
        << lines[1];
    // Usage lines are copied into the client log with the screen number as code.
    const auto log_lines = userlog.Lines();
    ASSERT_EQ(log_lines.size(), 2u);
    EXPECT_NE(log_lines[0].find(kSep + "C12345" + kSep), std::string::npos);
    EXPECT_NE(log_lines[1].find(kSep + "C16" + kSep), std::string::npos);

    Advance(30000);
    // One tick comes every 10 seconds. After the disconnect both the ticks and the lines end,
    // though events are still accepted.
    EXPECT_EQ(console.Ticks(), 3);
    EXPECT_EQ(trace.StopConsoleTimer(), 1);
    Advance(30000);
    EXPECT_EQ(console.Ticks(), 3);
    trace.PlainEvent(5, 12345, 9, "after");
    EXPECT_EQ(console.Lines().size(), 2u);
}

TEST_F(TraceTest, ConsoleWindowGetsRecordsOnlyWithTheFlagAndAWindow) {
    StartTrace();
    channel.console = 77;
    trace.PlainEvent(5, 12345, 7, "a");
    EXPECT_EQ(channel.find_calls, 0);
    EXPECT_TRUE(channel.sent.empty());

    // Mode 11 turns on the search for a console window. Before it, the recorder doesn't even look
    // for one.
    trace.SetMode(11);
    channel.console = 0;
    trace.PlainEvent(5, 12345, 8, "b");
    EXPECT_EQ(channel.last_title, "MORVATH_LOG_CONSOLE");
    EXPECT_TRUE(channel.sent.empty());
    // The copy in the client log depends on a line being delivered, so without a window the log
    // stays empty too.
    EXPECT_TRUE(userlog.Lines().empty());

    channel.console = 77;
    trace.PlainEvent(5, 12345, 9, "c");
    ASSERT_EQ(channel.sent.size(), 1u);
    const FakeChannel::CopyData& record = channel.sent[0];
    EXPECT_EQ(record.window, 77u);
    EXPECT_EQ(record.id, 1u);
    // The record has a fixed size: a 4-byte kind and 2048 bytes for the line. The rest after the
    // text must be zero, so no leftover memory is sent to the other process.
    ASSERT_EQ(record.bytes.size(), 2052u);
    std::int32_t kind = 0;
    std::memcpy(&kind, record.bytes.data(), 4);
    EXPECT_EQ(kind, 1);
    const std::string line = FakeChannel::RecordLine(record);
    EXPECT_NE(line.find("[MV10]U[I=000 S=12345 E=0009 X= ET=c" + kEnd), std::string::npos) << line;
    EXPECT_EQ(record.bytes.find_first_not_of('\0', 4 + line.size()), std::string::npos);
    EXPECT_EQ(userlog.Lines().size(), 1u);
}

TEST_F(TraceTest, FrameworkLogLinesReachOnlyARunningConsole) {
    trace.SetMode(11);
    channel.console = 77;
    // The flag and the window are both there, but a line sent before the start is dropped.
    trace.WexLog("before start");
    EXPECT_TRUE(channel.sent.empty());

    StartTrace();
    ConnectConsole();
    trace.WexLog("open file a.txt");
    const auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::regex shape("\\d\\d:\\d\\d:\\d\\d \\d{3}" + kSep + "0" + kSep +
                           "S=  LOG E=  X=ET=open_file_a.txt" + kEnd);
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
    // Framework lines go to the console alone: they are neither stored as usage events nor copied
    // into the client log.
    EXPECT_EQ(trace.WaitingEvents(), 0u);
    EXPECT_TRUE(userlog.Lines().empty());
}

TEST_F(TraceTest, OpenDialogHoldsUsageEvents) {
    StartTrace();
    ConnectConsole();
    trace.DialogStart();
    EXPECT_TRUE(trace.IsDialogOpen());
    // The event is dropped, not put off: after the dialog ends only the new one is waiting.
    trace.PlainEvent(5, 1000, 7, "held");
    EXPECT_EQ(trace.WaitingEvents(), 0u);
    trace.DialogEnd();
    trace.PlainEvent(5, 1000, 7, "kept");
    EXPECT_EQ(trace.WaitingEvents(), 1u);
    EXPECT_EQ(console.Matching(pal::ToCp949("X=ET=대화상자_시작")).size(), 1u);
    EXPECT_EQ(console.Matching(pal::ToCp949("대화상자_종료_Modal(FALSE)_-_event_dialog_start")).size(), 1u);
}

TEST_F(TraceTest, ClientRequestLogsGoToTheSink) {
    StartTrace();
    trace.ClientTrLog(100, "a", "b", "005930", "c");
    // With a null text the whole request log is left out, so the sink has one entry. Its first
    // field is 16 because window 100 has no known screen.
    trace.ClientTrLog(100, "a", "b", "005930", nullptr);
    ASSERT_EQ(sink.client_logs.size(), 1u);
    EXPECT_EQ(sink.client_logs[0], "16|a|b|005930|c");
}

TEST_F(TraceTest, StopKeepsWaitingEventsButReportsNothing) {
    StartTrace();
    trace.PlainEvent(5, 1000, 7, "x");
    // 65541 is 65536 + 5, so the timer is kept under id 5 and is read back with that number. An id
    // that was not started gives 0.
    EXPECT_EQ(trace.StartTimer(65541), 0);  // the id's low 16 bits: 5
    EXPECT_GE(trace.GetTimerMs(5), 0);
    EXPECT_EQ(trace.GetTimerMs(6), 0);
    trace.Stop();
    EXPECT_EQ(trace.Mode(), 7);
    EXPECT_EQ(trace.WaitingEvents(), 1u);
    // The event is still in the buffer, but a stopped recorder hands nothing out. Stopping also
    // forgets the running time measurements, so id 5 reads 0 below.
    EXPECT_EQ(Report(), "");
    EXPECT_EQ(trace.GetTimerMs(5), 0);
    for (int timer : {CMngLog::kSendTimer, CMngLog::kSettingSendTimer, CMngLog::kPendingWriteTimer,
                      CMngLog::kConsoleTimer, CMngLog::kForcedSendTimer}) {
        EXPECT_FALSE(trace.Timer(timer).IsRunning());
    }
}

}  // namespace
