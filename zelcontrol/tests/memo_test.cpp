// The memo store and service: the memo file and its older and backup files, the lists, the
// editing operations with their questions, the notices and what reaches the server copy.

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <memory>

#include "../controls/calendar.h"
#include "full_disk.h"
#include "memomgr.h"
#include "pal/msgbox.h"
#include "pal/registry.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "trading_env.h"
#include "zelcontrol/codeitem.h"
#include "zeldata/codetable.h"
#include "zelutil/syspath.h"

using namespace tradingtest;
using zelcontrol::trading::CCexMemoMgr;

namespace {

const std::string kSep(61, '=');

std::string Entry(const std::string& day, const std::string& code, const std::string& text) {
    std::string body;
    for (char c : text)
        body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return day + "@" + code + "/" + body + "\r\n" + kSep + "\r\n";
}

std::string Memo2Record(const std::string& code, const std::string& text) {
    std::string r(529, '\0');
    r.replace(0, code.size(), code);
    r.replace(16, text.size(), text);
    return r;
}

class MemoTest : public TradingTest {
protected:
    void SetUp() override {
        TradingTest::SetUp();
        server.upload = [this](const std::string& c, const std::string& d, const std::string& t) {
            sent.push_back("up " + c + d + " " + t);
        };
        server.remove = [this](const std::string& c, const std::string& d) {
            sent.push_back("del " + c + d);
        };
        server.cloudFlag = [this] { return cloudFlag; };
        server.notify1676 = [this](pal::LPARAM code) { sent.push_back("1676 " + std::to_string(code)); };
        server.registerSource = [this](zeldata::IMemoSource* s) { source = s; };
    }
    void TearDown() override {
        if (mgr) mgr->End();
        mgr.reset();
        pal::SetMessageBoxCheckHook({});
        TradingTest::TearDown();
    }
    CCexMemoMgr& Make() {
        mgr = std::make_unique<CCexMemoMgr>(server);
        return *mgr;
    }
    std::string File() const { return qbtest::ReadFile(Path("PimMemo3.mno")); }
    // Answers every question with `answer`, ticking the check box when `tick`; records the texts.
    void AnswerBoxes(int answer, bool tick) {
        pal::SetMessageBoxCheckHook([this, answer, tick](pal::HWND, std::string_view text,
                                                         std::string_view caption, pal::UINT type,
                                                         pal::MessageBoxCheck* check) {
            questions.push_back(std::string(caption) + ": " + std::string(text));
            EXPECT_EQ(type, pal::MB_YESNO | pal::MB_ICONQUESTION);
            if (check != nullptr && tick) check->checked = true;
            return answer;
        });
    }

    zelcontrol::trading::MemoServer server;
    std::unique_ptr<CCexMemoMgr> mgr;
    std::vector<std::string> sent, questions;
    zeldata::IMemoSource* source = nullptr;
    int cloudFlag = 2;
};

TEST_F(MemoTest, MemoFileLoadsKeepsUnknownCodesAndSavesTheSameLines) {
    const std::string two = K("첫째 줄\n둘째 줄");
    const std::string file = Entry("20240102", "A000001", two) + "A000002/" + K("날짜 없음") + "\r\n" + kSep +
                             "\r\n" + Entry("00000000", "J000003", "zero day") +
                             "20240103@ABCDEFGHIJKLM/long code\r\n" +
                             Entry("20240104", "Q999", K("표에 없는 코드"));
    qbtest::WriteFile(Path("PimMemo3.mno"), file);
    CCexMemoMgr& m = Make();
    EXPECT_EQ(m.LoadMemoFile(1), 1);
    EXPECT_EQ(m.MemoCount(), 4);  // the 13-character code's line is dropped, its text lines too
    EXPECT_EQ(m.GetUndatedFlag(), 0);
    std::vector<MemoRecord> list;
    m.GetMemoList(CCES_STOCK | CCES_ELW, &list);
    ASSERT_EQ(list.size(), 3u);  // table-filtered lists leave the unknown code out
    EXPECT_EQ(list[0].key, "A00000120240102");
    EXPECT_EQ(list[0].text, two);
    EXPECT_EQ(list[0].name, K("삼성전자1"));
    EXPECT_EQ(list[1].key, "A000002" + today);
    EXPECT_EQ(list[2].key, "J000003" + today);
    m.GetMemosByCode("Q999", &list);
    EXPECT_TRUE(list.empty());

    // The save writes every memo back, the unknown code's too, in key order.
    ASSERT_EQ(m.SaveMemoFile(1), 1);
    EXPECT_EQ(File(), Entry("20240102", "A000001", two) + Entry(today, "A000002", K("날짜 없음")) +
                          Entry(today, "J000003", "zero day") +
                          Entry("20240104", "Q999", K("표에 없는 코드")));

    // A load while memos are in memory and the file has lines changes nothing.
    qbtest::WriteFile(Path("PimMemo3.mno"), Entry("20240102", "A000009", "other"));
    m.LoadMemoFile(1);
    EXPECT_EQ(m.MemoCount(), 4);
    // Not in memo mode: nothing.
    EXPECT_TRUE(m.IsMemoStoreEmpty(0x8));
}

TEST_F(MemoTest, MemosWrittenBeforeTheFirstLoadSurviveItAndReachTheFile) {
    struct Case {
        const char* name;
        bool exists;
        std::string content;
    };
    const std::string other = Entry("20240102", "A000002", "from the file");
    for (const Case& c :
         {Case{"missing", false, ""}, Case{"empty", true, ""}, Case{"blank lines", true, "\r\n\r\n"},
          Case{"with memos", true, other + Entry(today, "A000001", "older text")}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        if (c.exists) qbtest::WriteFile(Path("PimMemo3.mno"), c.content);
        CCexMemoMgr& m = Make();
        const std::string text = K("적어 둔 메모");
        m.SetMemo(1, "A000001", &text);
        EXPECT_EQ(m.MemoCount(), 1);
        EXPECT_EQ(m.LoadMemoFile(1), 1);
        std::string got;
        EXPECT_EQ(m.GetMemo(1, "A000001", &got), 1);
        EXPECT_EQ(got, text);
        mgr->End();
        mgr.reset();

        // A new manager reads back what the first one held, and nothing older replaces it.
        CCexMemoMgr& again = Make();
        again.LoadMemoFile(1);
        got.clear();
        EXPECT_EQ(again.GetMemo(1, "A000001", &got), 1);
        EXPECT_EQ(got, text);
        const bool hadOther = c.content.find("A000002") != std::string::npos;
        EXPECT_EQ(again.MemoCount(), hadOther ? 2 : 1);
        EXPECT_EQ(File().find("older text"), std::string::npos);
        mgr->End();
        mgr.reset();
    }
}

TEST_F(MemoTest, OlderMemoFileIsConvertedBesideTheNewerOneAndGoesOnlyAfterTheSave) {
    struct Case {
        bool withNewer;
        bool marked;
        std::size_t expected;
    };
    for (const Case& c : {Case{true, false, 6}, Case{false, false, 5}, Case{true, true, 1}}) {
        SCOPED_TRACE(std::to_string(c.withNewer) + std::to_string(c.marked));
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        // Records of codes no table holds are kept too; only the marker and empty texts go.
        std::string old = Memo2Record("A000001", K("하나")) + Memo2Record("A000002", "two") +
                          Memo2Record("J000003", "three") + Memo2Record("I01", "index") +
                          Memo2Record("ZZZ", "no table") + Memo2Record("A000004", "");
        if (c.marked) old += Memo2Record("VER0317", "");
        qbtest::WriteFile(Path("PimMemo2.mno"), old);
        if (c.withNewer) qbtest::WriteFile(Path("PimMemo3.mno"), Entry("20240101", "A000005", "newer"));
        CCexMemoMgr& m = Make();
        m.LoadMemoFile(1);
        EXPECT_EQ(static_cast<std::size_t>(m.MemoCount()), c.expected);
        EXPECT_EQ(m.GetUndatedFlag(), c.marked ? 0 : 1);
        m.SaveMemoFile(1);
        EXPECT_EQ(std::filesystem::exists(Path("PimMemo2.mno")), false);
        if (c.withNewer) {
            EXPECT_NE(File().find(Entry("20240101", "A000005", "newer")), std::string::npos);
        }
        if (!c.marked) {
            EXPECT_NE(File().find(Entry(today, "A000001", K("하나"))), std::string::npos);
        }
        mgr.reset();
    }
    // An empty older file is deleted by the load.
    qbtest::WriteFile(Path("PimMemo2.mno"), "");
    Make().LoadMemoFile(1);
    EXPECT_FALSE(std::filesystem::exists(Path("PimMemo2.mno")));
}

TEST_F(MemoTest, EditingStoresSavesNotifiesAndReachesTheServerCopy) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    paltest::RecorderTarget w1("W1"), w2("W2");
    EXPECT_EQ(m.RegisterWindow(w1.hwnd()), 1);
    EXPECT_EQ(m.RegisterWindow(w1.hwnd()), 2);
    m.RegisterWindow(w2.hwnd());
    std::string seenCode, seenDay;
    std::vector<int> found;
    w2.Answer(WM_CEXMEMO_CHANGED, [&](const paltest::RecordedMessage& msg) {
        seenCode = reinterpret_cast<const char*>(msg.wParam);
        seenDay = reinterpret_cast<const char*>(msg.lParam);
        std::string text;
        found.push_back(m.GetMemo(1, "A000001", &text));
        return pal::LRESULT{0};
    });
    const std::string text = K("메모\n두 줄");
    EXPECT_EQ(m.SetMemo(1, "A000001", &text), 1);
    EXPECT_EQ(File(), Entry(today, "A000001", text));
    EXPECT_EQ(w1.Count(WM_CEXMEMO_CHANGED), 2u);  // registered twice
    EXPECT_EQ(w1.Count(WM_CEXMEMO_REFRESH), 2u);
    EXPECT_EQ(seenCode + seenDay, "A000001" + today);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], 1);  // the store has changed when the notice comes
    // An emptied memo leaves the file and every list, and the server deletes it too.
    const std::string empty;
    EXPECT_EQ(m.SetMemo(1, "A000001", &empty), 0);
    EXPECT_EQ(File(), "");
    EXPECT_EQ(sent, (std::vector<std::string>{"up A000001" + today + " " + text, "del A000001" + today}));
    sent.clear();

    // Of a given day: a text over 5120 characters stays here and goes nowhere while the cloud is on.
    EXPECT_EQ(m.SetMemoOfDate(1, "A000002", "20240102", std::string(5121, 'x')), 1);
    EXPECT_EQ(m.SetMemoOfDate(1, "A000002", "20240103", "short"), 2);
    cloudFlag = 1;
    EXPECT_EQ(m.SetMemoOfDate(1, "A000002", "20240104", "cloud off"), 3);
    EXPECT_EQ(sent, (std::vector<std::string>{"1676 3", "up A00000220240103 short"}));
    EXPECT_EQ(m.CurrentDate(), today);

    // DeleteMemo alone does not save.
    m.SetCurrentDate("20240103");
    sent.clear();
    EXPECT_EQ(m.DeleteMemo(1, "A000002"), 2);
    EXPECT_EQ(sent, (std::vector<std::string>{"del A00000220240103"}));
    EXPECT_NE(File().find("short"), std::string::npos);
    m.SaveMemoFile(1);
    EXPECT_EQ(File().find("short"), std::string::npos);

    // The kind-taking operations refuse a selection word.
    EXPECT_EQ(m.StoreMemoOfDate(0, "A000003", "20240105", "x", 1), 0);
    EXPECT_EQ(m.DeleteMemoOfDate(0, "A000002", "20240102", 1), 0);
    // AddMemoIfNew keeps an existing memo.
    EXPECT_EQ(m.AddMemoIfNew(0, "A000002", "", "20240102", "new", 0), 0);
    EXPECT_EQ(m.AddMemoIfNew(0, "A000004", "", "20240102", "new", 0), 1);
    std::vector<MemoRecord> list;
    m.GetMemosByCode("A000002", &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text.size(), 5121u);
    m.UnregisterWindow(w2.hwnd());
}

TEST_F(MemoTest, QuestionsAndTheirSwitches) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    m.SetMemoOfDate(1, "A000001", "20240102", "old day");
    m.SetMemoOfDate(1, "A000001", "20240103", "on the new day");
    m.SetMemoOfDate(1, "A000002", today.c_str(), "to delete");
    sent.clear();

    // Delete: "No" changes nothing; "Yes" with the box ticked switches the question off.
    AnswerBoxes(pal::IDNO, true);
    EXPECT_EQ(m.DeleteMemoConfirm(1, "A000002", "[A000002]", 0), 0);
    EXPECT_EQ(m.MemoCount(), 3);
    AnswerBoxes(pal::IDYES, true);
    EXPECT_EQ(m.DeleteMemoConfirm(1, "A000002", "[A000002]", 0), 1);
    EXPECT_EQ(questions,
              (std::vector<std::string>{"Delete memo: [A000002] Are you sure you want to delete the memo?",
                                        "Delete memo: [A000002] Are you sure you want to delete the memo?"}));
    int skipDelete = 0, skipModify = 0;
    m.GetConfirmFlags(&skipDelete, &skipModify);
    EXPECT_EQ(skipDelete, 1);
    EXPECT_EQ(skipModify, 0);

    // Modify, ticked: later modifications ask nothing.
    questions.clear();
    std::string text = "changed";
    EXPECT_EQ(m.ModifyMemoConfirm(zeldata::CT_TI_STOCK, "A000001", "20240102", &text, 0, "A000001", "", 0),
              1);
    EXPECT_EQ(
        questions,
        (std::vector<std::string>{"Modify memo:  Are you sure you want to Modify the memo (02/01/2024) ? "}));
    // The date change follows the same switch: switched on again (as the settings dialog does), it
    // asks; "No" changes nothing, "Yes" with the box ticked switches it off.
    m.SetConfirmFlags(1, 0);
    questions.clear();
    AnswerBoxes(pal::IDNO, false);
    EXPECT_EQ(m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240103", "20240102", &text, 0,
                                      "A000001", ""),
              0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind("Change the date: Do you want to change the date", 0), 0u);
    AnswerBoxes(pal::IDYES, true);
    EXPECT_EQ(m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240103", "20240102", &text, 0,
                                      "A000001", ""),
              1);
    m.GetConfirmFlags(&skipDelete, &skipModify);
    EXPECT_EQ(skipModify, 1);
    // Moved: the old day is gone, the new day's memo replaced, both deleted on the server.
    EXPECT_EQ(File(), Entry("20240103", "A000001", "changed"));
    EXPECT_EQ(sent, (std::vector<std::string>{"del A000002" + today, "up A00000120240102 changed",
                                              "del A00000120240103", "del A00000120240102",
                                              "up A00000120240103 changed"}));
    // Switched off: asked no more.
    questions.clear();
    text = "again";
    EXPECT_EQ(m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240104", "20240103", &text, 0,
                                      "A000001", ""),
              1);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(File(), Entry("20240104", "A000001", "again"));
}

TEST_F(MemoTest, DailyBackupCopiesBeforeItDeletesTheOlderOne) {
    qbtest::WriteFile(Path("PimMemo3.mno"), Entry("20240102", "A000001", "x"));
    qbtest::WriteFile(Path("20240101_PimMemo3.bak"), "older");
    Make();
    EXPECT_EQ(qbtest::ReadFile(Path(today + "_PimMemo3.bak")), Entry("20240102", "A000001", "x"));
    EXPECT_FALSE(std::filesystem::exists(Path("20240101_PimMemo3.bak")));
    // A second use of the day copies nothing.
    qbtest::WriteFile(Path("PimMemo3.mno"), "changed");
    mgr->BackupMemoFile(1);
    EXPECT_EQ(qbtest::ReadFile(Path(today + "_PimMemo3.bak")), Entry("20240102", "A000001", "x"));
}

// A store that is empty, damaged or cannot be read is never copied over the last good backup:
// the day's copy is made only of a store that was read and holds memos.
TEST_F(MemoTest, ABadStoreNeverReplacesTheLastGoodBackup) {
    const std::string good = Entry("20240102", "A000001", "kept");
    struct Case {
        const char* name;
        std::function<void(const std::string& store)> make;
    };
    const Case cases[] = {
        {"empty", [](const std::string& store) { qbtest::WriteFile(store, ""); }},
        {"no memo in its bytes",
         [](const std::string& store) { qbtest::WriteFile(store, "\x01\xFEjunk\r\n"); }},
        // opens, but reading its start fails, whoever reads it
        {"unreadable",
         [](const std::string& store) { std::filesystem::create_symlink("/proc/self/mem", store); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        qbtest::WriteFile(Path("20240101_PimMemo3.bak"), good);
        c.make(Path("PimMemo3.mno"));
        Make();
        EXPECT_EQ(qbtest::ReadFile(Path("20240101_PimMemo3.bak")), good);
        EXPECT_FALSE(std::filesystem::exists(Path(today + "_PimMemo3.bak")));
        mgr->End();
        mgr.reset();
    }
}

// A store that is there but cannot be read is neither replaced by a save nor taken as empty: the
// user is told once, the memos written meanwhile stay in memory, and once the store can be read
// the two are joined and saved.
TEST_F(MemoTest, AStoreThatCannotBeReadIsKeptUntilItCanBeRead) {
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    const std::string store = Path("PimMemo3.mno");
    std::filesystem::create_symlink("/proc/self/mem", store);  // opens, but reading its start fails
    CCexMemoMgr& m = Make();
    EXPECT_EQ(m.LoadMemoFile(1), 1);
    const std::string text = "written meanwhile";
    m.SetMemo(1, "A000002", &text);
    std::string got;
    EXPECT_EQ(m.GetMemo(1, "A000002", &got), 1);  // loads again, and fails again
    m.SaveMemoFile(1);
    m.ApplyServerMemos({{"A000003", "20240104", "from the server"}}, {}, false);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(store)))
        << "the store was saved over";
    ASSERT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u) << "told once";
    EXPECT_NE(boxes[0].find("memo file could not be read"), std::string::npos) << boxes[0];

    // Readable again: its memos join those written meanwhile, and all of them are saved.
    std::filesystem::remove(store);
    qbtest::WriteFile(store, Entry("20240102", "A000001", "in the store"));
    m.LoadMemoFile(1);
    EXPECT_EQ(File(), Entry("20240102", "A000001", "in the store") + Entry(today, "A000002", text) +
                          Entry("20240104", "A000003", "from the server"));
    EXPECT_EQ(boxes.size(), 1u);
    pal::SetMessageBoxHook({});
}

// A store cut short or of random bytes holds lines that are no whole memos of the store: it is
// kept aside under a name of its own, the user is told, its whole memos stay in use, and no copy
// of it replaces a backup that holds memos it lacks, on that day or a later one.
TEST_F(MemoTest, ADamagedStoreIsKeptAsideAndNeverCostsTheBackupAMemo) {
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    const std::string first = Entry("20240102", "A000001", "first memo");
    const std::string good = first + Entry("20240103", "A000002", "second memo, a longer one");
    struct Case {
        const char* name;
        std::string store;
        std::string kept;  // what the store holds once it was read
    };
    const Case cases[] = {
        {"cut inside its second memo", good.substr(0, first.size() + 40), first},
        {"random bytes with a slash", "C?\xE1+/\xEC\xBE garbage\n", ""},
        {"a line that is no memo between two", first + "20240103@ABCDEFGHIJKLM/long code\r\n" + kSep + "\r\n",
         first},
    };
    // A folder of each case's own: a file is told once a session.
    const std::string base = user;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        user = base + "/" + std::to_string(++n);
        zelcontrol::trading::SetUserFolderForTest(user);
        std::filesystem::create_directories(user);
        qbtest::WriteFile(Path("20240104_PimMemo3.bak"), good);
        qbtest::WriteFile(Path("PimMemo3.mno"), c.store);
        CCexMemoMgr& m = Make();
        EXPECT_FALSE(std::filesystem::exists(Path(today + "_PimMemo3.bak")))
            << "a damaged store was backed up";
        m.LoadMemoFile(1);
        EXPECT_EQ(qbtest::ReadFile(Path(today + "_PimMemo3.damaged")), c.store);
        EXPECT_EQ(File(), c.kept);
        EXPECT_EQ(qbtest::ReadFile(Path("20240104_PimMemo3.bak")), good);
        ASSERT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, 20000));
        EXPECT_NE(boxes[0].find("memo file was damaged"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(Path(today + "_PimMemo3.damaged")), std::string::npos) << boxes[0];
        mgr->End();
        mgr.reset();

        // The next day's backup is a copy of the new store; the older one keeps the memo it lacks.
        zelcontrol::trading::SetTodayForTest("20240106");
        Make();
        if (!c.kept.empty()) {
            EXPECT_EQ(qbtest::ReadFile(Path("20240106_PimMemo3.bak")), c.kept);
        }
        EXPECT_EQ(qbtest::ReadFile(Path("20240104_PimMemo3.bak")), good);
        mgr->End();
        mgr.reset();
        zelcontrol::trading::SetTodayForTest(today);
    }
    user = base;
    zelcontrol::trading::SetUserFolderForTest(user);
    pal::SetMessageBoxHook({});
}

// A save that cannot write the store (a full disk: here a file size limit) keeps the memo in
// memory and tells the user once; the next save that can write takes it to the file, and a later
// failure is told again.
TEST_F(MemoTest, AMemoThatCouldNotBeSavedIsToldAndSavedOnceTheFileCanBeWritten) {
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    const std::string first = "typed on a full disk", second = "and one more";
    {
        qbtest::FullDisk full;
        m.SetMemoOfDate(1, "A000001", "20240102", first);
        EXPECT_EQ(m.SaveMemoFile(1), 0);
        m.SetMemoOfDate(1, "A000002", "20240102", second);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("PimMemo3.mno")));
    ASSERT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u) << "told once";
    EXPECT_NE(boxes[0].find("memo could not be saved"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(Path("PimMemo3.mno")), std::string::npos) << boxes[0];
    std::string text;
    m.SetCurrentDate("20240102");
    EXPECT_EQ(m.GetMemo(1, "A000001", &text), 1);
    EXPECT_EQ(text, first);

    // With room again the service's end writes both.
    mgr->End();
    EXPECT_EQ(File(), Entry("20240102", "A000001", first) + Entry("20240102", "A000002", second));

    // A failure after that success is told again.
    {
        qbtest::FullDisk full;
        m.SetMemoOfDate(1, "A000003", "20240102", std::string(200, 'x'));
    }
    ASSERT_TRUE(paltest::WaitUntil([&] { return boxes.size() == 2; }, 20000));
    pal::SetMessageBoxHook({});
}

TEST_F(MemoTest, MemoFoldersTakeTheInstallationsMemoFiles) {
    CCexMemoMgr& m = Make();
    m.EnsureMemoFolders();  // no installation folder known: only the folder
    EXPECT_TRUE(std::filesystem::is_directory(Path("_CMEMO")));
    EXPECT_FALSE(std::filesystem::exists(Path("_CMEMO/_RENEWMEMO")));
    const std::string install = qbtest::MakeTempSubdir("install");
    qbtest::WriteFile(install + "/user/PimMemo3.mno", "three");
    qbtest::WriteFile(install + "/user/PimMemo2.mno", "two");
    pal::Registry::SetValue(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Path",
                            pal::RegValue::FromString(install));
    qbtest::WriteFile(Path("_CMEMO/_RENEWMEMO/PimMemo3.mno"), "old copy");
    m.EnsureMemoFolders();
    EXPECT_EQ(qbtest::ReadFile(Path("_CMEMO/_RENEWMEMO/PimMemo3.mno")), "three");
    EXPECT_EQ(qbtest::ReadFile(Path("_CMEMO/_RENEWMEMO/PimMemo2.mno")), "two");
}

TEST_F(MemoTest, DayMonthAndLatestQueries) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    m.SetMemoOfDate(1, "A000001", "20240102", "a");
    m.SetMemoOfDate(1, "A000001", "20240131", "b");
    m.SetMemoOfDate(1, "J000001", "20240131", "elw");
    m.SetMemoOfDate(1, "A000002", "20240201", "c");
    std::vector<MemoRecord> list;
    std::map<std::string, std::string> counts;
    EXPECT_EQ(m.GetMonthMemoDays("19001230", "31", &list, &counts), 0);
    EXPECT_EQ(m.GetMonthMemoDays("20240115", "31", &list, &counts), 1);
    EXPECT_EQ(counts, (std::map<std::string, std::string>{{"20240102", "1"}, {"20240131", "2"}}));
    EXPECT_EQ(list.size(), 2u);  // stock memos only
    // A second month's query starts from an empty list.
    EXPECT_EQ(m.GetMonthMemoDays("20240201", "29", &list, &counts), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "c");
    m.GetMemosByDate("20240131", &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].code, "A000001");
    m.GetMemosByMonth("202401", &list);
    EXPECT_EQ(list.size(), 2u);
    m.SearchMemos("c", &list);
    ASSERT_EQ(list.size(), 1u);
    std::string text, day = "keep";
    EXPECT_EQ(m.GetLatestMemo(1, "A000001", &text, &day), 1);
    EXPECT_EQ(text + day, "b20240131");
    day = "keep";
    EXPECT_EQ(m.GetLatestMemo(1, "A000009", &text, &day), 0);
    EXPECT_EQ(text + day, "keep");
    std::vector<MemoGroup> groups;
    m.GetMemoGroupsByCode(&groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].records.size(), 2u);
}

// A code that no table holds (a memo note's stand-in code) keeps its memos; its latest memo is the
// one GetMemo finds and a save replaces, though the lists that filter by table leave it out.
TEST_F(MemoTest, TheLatestMemoOfACodeNoTableHoldsIsFound) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    m.SetMemoOfDate(1, "A999990", "20240102", "older");
    m.SetMemoOfDate(1, "A999990", "20240105", "kept");
    std::string text, day;
    EXPECT_EQ(m.GetLatestMemo(1, "A999990", &text, &day), 1);
    EXPECT_EQ(text + day, "kept20240105");
    m.SetCurrentDate("20240105");
    EXPECT_EQ(m.GetMemo(1, "A999990", &text), 1);
    EXPECT_EQ(text, "kept");
    std::vector<MemoRecord> list;
    m.GetMemosByCode("A999990", &list);
    EXPECT_TRUE(list.empty());
}

TEST_F(MemoTest, ServerChangesAreAppliedSavedOnceAndAnnounced) {
    qbtest::WriteFile(Path("PimMemo3.mno"),
                      Entry("20240102", "A000001", "mine") + Entry("20240103", "A000002", "x"));
    CCexMemoMgr& m = Make();
    ASSERT_EQ(source, static_cast<zeldata::IMemoSource*>(&m));
    std::vector<zeldata::MemoText> memos;
    m.GetMemos(memos);  // loads on demand
    ASSERT_EQ(memos.size(), 2u);
    paltest::RecorderTarget w("W");
    m.RegisterWindow(w.hwnd());
    m.ApplyServerMemos({{"A000003", "20240104", K("서버\n메모")}}, {{"A000002", "20240103", ""}}, false);
    EXPECT_EQ(File(), Entry("20240102", "A000001", "mine") + Entry("20240104", "A000003", K("서버\n메모")));
    EXPECT_EQ(w.Count(WM_CEXMEMO_CHANGED), 2u);
    m.ApplyServerMemos({{"A000009", "20240109", "all"}}, {}, true);
    EXPECT_EQ(File(), Entry("20240109", "A000009", "all"));
    EXPECT_TRUE(sent.empty());  // what came from the server does not go back
    m.End();
    EXPECT_EQ(source, nullptr);
}

// The child month calendar marks a day with what the process's memo manager holds for it
// (stock memos, as the day's list gives them), when no other source is set.
TEST_F(MemoTest, MonthCalendarMarksComeFromTheProcesssMemoManager) {
    ICexMemoMgr* m = zelGetMemoMgr();
    m->LoadMemoFile(1);
    m->SetMemoOfDate(1, "A000001", "20240131", "a");
    m->SetMemoOfDate(1, "J000001", "20240130", "elw");
    EXPECT_EQ(zelcontrol::CalendarMemoCount("20240131"), 1);
    EXPECT_EQ(zelcontrol::CalendarMemoCount("20240130"), 0);
    EXPECT_EQ(zelcontrol::CalendarMemoCount("20240129"), 0);
    // A source of the calendar's own takes the place of the manager.
    auto previous =
        zelcontrol::SetCalendarMemoSource([](const std::string& day) { return day == "20240129" ? 3 : 0; });
    EXPECT_EQ(zelcontrol::CalendarMemoCount("20240129"), 3);
    EXPECT_EQ(zelcontrol::CalendarMemoCount("20240131"), 0);
    zelcontrol::SetCalendarMemoSource(previous);
}

// A selection word (1) where a code-table id belongs: every modify operation refuses it, answers 0
// and leaves the memos as they were, whatever the question's answer.
TEST_F(MemoTest, ASelectionWordAsKindIsRefusedByEveryModifyOperation) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    m.SetMemoOfDate(1, "A000001", "20240102", "old day");
    m.SetMemoOfDate(1, "A000001", "20240103", "new day");
    const std::string before = File();
    AnswerBoxes(pal::IDYES, false);
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    std::string text = "changed";
    const Case cases[] = {
        {"modify, no question",
         [&] { return m.ModifyMemoConfirm(1, "A000001", "20240102", &text, 0, "A000001", "", 1); }},
        {"modify, asked",
         [&] { return m.ModifyMemoConfirm(1, "A000001", "20240102", &text, 0, "A000001", "", 0); }},
        {"change date, same day",
         [&] {
             return m.ChangeMemoDateConfirm(1, "A000001", "20240102", "20240102", &text, 0, "A000001", "");
         }},
        {"change date, other day",
         [&] {
             return m.ChangeMemoDateConfirm(1, "A000001", "20240103", "20240102", &text, 0, "A000001", "");
         }},
        {"add if new", [&] { return m.AddMemoIfNew(0, "A000007", "", "20240102", "added", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(m.MemoCount(), 2);
        EXPECT_EQ(File(), before);
    }
}

// Clearing or moving one code's memo leaves every other memo in the day, month and code lists:
// a day (or code, or month) group that holds one other memo is not the group of the memo removed.
TEST_F(MemoTest, RemovingAMemoThatIsNotThereKeepsTheOtherMemosListed) {
    struct Case {
        const char* name;
        std::function<void(CCexMemoMgr&)> act;
    };
    std::string moved = "moved";
    const Case cases[] = {
        {"move A000001 onto B's day",
         [&](CCexMemoMgr& m) {
             m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240203", "20240102", &moved, 0,
                                     "A000001", "");
         }},
        {"empty text for A000003 on B's day",
         [](CCexMemoMgr& m) { m.SetMemoOfDate(1, "A000003", "20240203", ""); }},
        {"delete A000003's memo of B's day (none)",
         [](CCexMemoMgr& m) {
             m.SetCurrentDate("20240203");
             m.DeleteMemo(1, "A000003");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("PimMemo3.mno"));
        mgr.reset();
        CCexMemoMgr& m = Make();
        m.LoadMemoFile(1);
        AnswerBoxes(pal::IDYES, false);
        m.SetMemoOfDate(1, "A000001", "20240102", "A's memo");
        m.SetMemoOfDate(1, "A000002", "20240203", "B's memo");  // alone on its day and in its month
        m.SetMemoOfDate(1, "A000003", "20240102", "C's memo");  // C's only memo
        c.act(m);
        std::vector<MemoRecord> list;
        m.GetMemosByDate("20240203", &list);
        bool b = false;
        for (const MemoRecord& r : list)
            b = b || r.code == "A000002";
        EXPECT_TRUE(b) << "B's memo missing from its day";
        m.GetMemosByMonth("202402", &list);
        b = false;
        for (const MemoRecord& r : list)
            b = b || r.code == "A000002";
        EXPECT_TRUE(b) << "B's memo missing from its month";
        m.GetMemosByCode("A000003", &list);
        EXPECT_EQ(list.size(), 1u) << "C's memo missing from its code";
    }
}

// The modify questions show the day as DD/MM/YYYY, or none for a day of 7 characters or fewer,
// and their check box text is CP949 like every other text of the box.
TEST_F(MemoTest, TheModifyQuestionsDayAndCheckBoxText) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    std::vector<std::string> checks;
    pal::SetMessageBoxCheckHook(
        [&](pal::HWND, std::string_view text, std::string_view, pal::UINT, pal::MessageBoxCheck* check) {
            questions.emplace_back(text);
            checks.push_back(check != nullptr ? check->text : "(none)");
            return pal::IDNO;
        });
    struct Case {
        const char* day;
        const char* question;
    };
    for (const Case& c : {Case{"20240102", " Are you sure you want to Modify the memo (02/01/2024) ? "},
                          Case{"2024010", " Are you sure you want to Modify the memo?"},
                          Case{"0", " Are you sure you want to Modify the memo?"}}) {
        SCOPED_TRACE(c.day);
        questions.clear();
        checks.clear();
        std::string text = "memo";
        EXPECT_EQ(m.ModifyMemoConfirm(zeldata::CT_TI_STOCK, "A000001", c.day, &text, 0, "A000001", "", 0), 0);
        EXPECT_EQ(questions, std::vector<std::string>{c.question});
        EXPECT_EQ(checks, std::vector<std::string>{K("Don’t show this again")});
    }
    checks.clear();
    std::string text = "memo";
    m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240102", "20240102", &text, 0, "A000001", "");
    EXPECT_EQ(checks, std::vector<std::string>{K("Don’t show this again")});
}

// Moving a memo to another day deletes both days' memos on the server, also where this PC holds
// none: a memo another PC put on the new day would come back with the next check.
TEST_F(MemoTest, MovingAMemoDeletesBothDaysOnTheServer) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    m.SetMemoOfDate(1, "A000001", "20240102", "memo");
    m.SetConfirmFlags(0, 1);
    sent.clear();
    std::string text = "memo";
    EXPECT_EQ(m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240105", "20240102", &text, 0,
                                      "A000001", ""),
              1);
    EXPECT_EQ(sent, (std::vector<std::string>{"del A00000120240105", "del A00000120240102",
                                              "up A00000120240105 memo"}));
    EXPECT_EQ(File(), Entry("20240105", "A000001", "memo"));
}

// The settings dialog's "Confirm when changing memo" governs the date-change question too: off, it
// is not asked; on again, it is asked again even after its own box was ticked.
TEST_F(MemoTest, TheChangeConfirmationSwitchGovernsTheDateChangeQuestion) {
    CCexMemoMgr& m = Make();
    m.LoadMemoFile(1);
    m.SetMemoOfDate(1, "A000001", "20240102", "memo");
    std::string text = "memo";
    AnswerBoxes(pal::IDYES, true);
    // Switched off by the settings dialog: not asked.
    m.SetConfirmFlags(0, 1);
    m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240103", "20240102", &text, 0, "A000001", "");
    EXPECT_TRUE(questions.empty()) << "switched off in the settings, the date question is not asked";
    // Ticked in the date question (if asked), then switched on again by the settings dialog.
    m.SetConfirmFlags(0, 0);
    m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240104", "20240103", &text, 0, "A000001", "");
    m.SetConfirmFlags(0, 0);
    questions.clear();
    m.ChangeMemoDateConfirm(zeldata::CT_TI_STOCK, "A000001", "20240105", "20240104", &text, 0, "A000001", "");
    EXPECT_EQ(questions.size(), 1u) << "switched on in the settings, the date question is asked";
}

}  // namespace
