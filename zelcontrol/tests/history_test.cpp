// The code history: order of recent and pinned codes, the limit, the notices, the file and the
// older files it takes over.

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "codehistory.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "trading_env.h"
#include "zelcontrol/codeitem.h"

using namespace tradingtest;
using zelcontrol::trading::CCexCodeHistory;

namespace {

constexpr int kStock = 80000130, kElw = 80000131, kIndex = 80000132;

std::string Codes(ICexCodeHistoryMgr& h, std::uint64_t sel = 7) {
    std::vector<CexHistoryEntry*> list;
    h.GetCodeList(sel, &list);
    std::string text;
    for (const CexHistoryEntry* e : list)
        text += std::string(e->code) + (std::string(e->pinText) == "Static" ? "*" : "") + " ";
    return text;
}

using HistoryTest = TradingTest;

TEST_F(HistoryTest, PinnedCodesStayOnTopRecentFirstAndTheListKeeps200) {
    CCexCodeHistory h;
    paltest::RecorderTarget w("W");
    h.RegisterWindow(w.hwnd());
    EXPECT_EQ(h.AddCode(kStock, "A000001", 1), 1);
    EXPECT_EQ(h.AddCodePinned(kStock, "A000002", 0, 1), 2);
    EXPECT_EQ(h.AddCode(kElw, "J000001", 1), 3);
    EXPECT_EQ(Codes(h), "A000002* J000001 A000001 ");
    // A pinned code "added" again moves nothing but is announced; an unpinned one moves up.
    EXPECT_EQ(h.AddCode(kStock, "A000002", 1), 3);
    EXPECT_EQ(h.AddCode(kStock, "A000001", 1), 3);
    EXPECT_EQ(Codes(h), "A000002* A000001 J000001 ");
    EXPECT_EQ(w.Count(WM_CEXHISTORY_CHANGED), 4u);
    EXPECT_EQ(h.InsertCodeAt(kIndex, "I01", 9, 0, 0), 4);
    EXPECT_EQ(Codes(h), "A000002* A000001 J000001 I01 ");
    EXPECT_EQ(Codes(h, CCES_ELW), "J000001 ");
    int table = 5;
    EXPECT_STREQ(h.GetRecentCode(CCES_STOCK, 0, &table), "A000002");
    EXPECT_EQ(table, kStock);
    EXPECT_STREQ(h.GetLatestCode(CCES_INDEX, nullptr), "I01");
    EXPECT_STREQ(h.GetRecentCode(0x8, 0, &table), "");
    EXPECT_EQ(h.AddCode(80000133, "A000001", 0), 0);  // no history for that table

    // The same code under two tables: -1 removes the first in list order, with its notice first.
    h.AddCode(kElw, "A000001", 0);
    EXPECT_EQ(h.RemoveCode("A000001", -1), 4);
    EXPECT_EQ(Codes(h), "A000002* A000001 J000001 I01 ");
    EXPECT_EQ(w.MessagesOf(WM_CEXHISTORY_CHANGED).back().wParam, CEXHISTORY_REMOVE);
    EXPECT_EQ(h.RemoveCode("NOPE", kStock), 0);
    h.UnregisterWindow(12345);

    // 200 at most: the last item goes, the pinned one stays on top.
    for (int i = 0; i < 210; ++i)
        h.AddCode(kStock, ("X" + std::to_string(i)).c_str(), 0);
    ASSERT_EQ(h.History()->items.size(), 200u);
    EXPECT_EQ(h.History()->items.front().code, "A000002");
    EXPECT_EQ(std::next(h.History()->items.begin())->code, "X209");
    EXPECT_EQ(h.History()->items.back().code, "X11");
    EXPECT_EQ(h.AddCode(kElw, "J000002", 0), 200);

    // Stock alone clears every table; stock and index leave the ELW items.
    h.ClearCodes(CCES_STOCK | CCES_INDEX, 0);
    EXPECT_EQ(Codes(h, CCES_STOCK | CCES_INDEX), "");
    EXPECT_NE(Codes(h, CCES_ELW), "");
    h.ClearCodes(CCES_STOCK, 0);
    EXPECT_EQ(Codes(h), "");
}

// A code re-added from the store's own text (the latest code, an entry of the list) keeps its
// text, and its notice names it: the caller's text is taken before the store's item goes. The
// code is longer than a text kept inside its item, so a read of the freed text shows.
TEST_F(HistoryTest, ACodeReAddedFromTheStoresOwnTextKeepsItsText) {
    const std::string code = "A0000010000000000000000001";
    CCexCodeHistory h;
    paltest::RecorderTarget w("W");
    std::vector<std::string> added;
    w.Answer(WM_CEXHISTORY_CHANGED, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        if (m.wParam == CEXHISTORY_ADD) added.emplace_back(reinterpret_cast<const char*>(m.lParam));
        return 0;
    });
    h.RegisterWindow(w.hwnd());
    struct Case {
        const char* name;
        int (*add)(CCexCodeHistory& h, const char* code);
    };
    const Case cases[] = {
        {"AddCode", [](CCexCodeHistory& h, const char* c) { return h.AddCode(kStock, c, 1); }},
        {"AddCodePinned", [](CCexCodeHistory& h, const char* c) { return h.AddCodePinned(kStock, c, 1, 1); }},
        {"InsertCodeAt",
         [](CCexCodeHistory& h, const char* c) { return h.InsertCodeAt(kStock, c, 1, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.ClearCodes(CCES_STOCK, 0);
        h.AddCode(kStock, code.c_str(), 0);
        h.AddCode(kStock, "A000002", 0);
        added.clear();
        std::vector<CexHistoryEntry*> list;
        h.GetCodeList(CCES_STOCK, &list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(c.add(h, list[1]->code), 2);
        EXPECT_EQ(h.History()->items.size(), 2u);
        EXPECT_TRUE(std::any_of(h.History()->items.begin(), h.History()->items.end(), [&](const auto& i) {
            return i.code == code;
        })) << Codes(h);
        EXPECT_EQ(added, std::vector<std::string>{code});
    }
}

// Removing a code from any table as the first call of a run reads the history first.
TEST_F(HistoryTest, RemovingFromAnyTableFirstReadsTheHistory) {
    qbtest::WriteFile(Path("SGHISTORYCODE.DAT"),
                      "80000130|A000001|NonStatic\r\n80000131|J000002|NonStatic\r\n");
    CCexCodeHistory h;
    EXPECT_EQ(h.RemoveCode("J000002", -1), 1);
    h.SaveAll();
    EXPECT_EQ(qbtest::ReadFile(Path("SGHISTORYCODE.DAT")), "80000130|A000001|NonStatic\r\n");
}

TEST_F(HistoryTest, TheFileIsReadKeptAndRewrittenWithoutBadLines) {
    qbtest::WriteFile(Path("SGHISTORYCODE.DAT"),
                      "80000130|A000001|Static\r\n80000131|J000002\r\nno bar here\r\n"
                      "80000130|ZZZ|NonStatic\r\n80000132|I03|NonStatic\r\n");
    {
        CCexCodeHistory h;
        EXPECT_EQ(Codes(h), "A000001* J000002 I03 ");
        // The bad lines are gone from the file at once; the line after the one without "|" stays.
        EXPECT_EQ(qbtest::ReadFile(Path("SGHISTORYCODE.DAT")),
                  "80000130|A000001|Static\r\n80000131|J000002|NonStatic\r\n80000132|I03|NonStatic\r\n");
        // Cleared codes do not come back from the file, nor are the others doubled.
        h.ClearCodes(CCES_STOCK | CCES_INDEX, 0);
        EXPECT_EQ(h.ReloadHistory(CCES_STOCK), 0);
        EXPECT_EQ(Codes(h), "J000002 ");
        h.AddCode(kStock, "A000005", 0);
        h.SaveAll();
    }
    EXPECT_EQ(qbtest::ReadFile(Path("SGHISTORYCODE.DAT")),
              "80000130|A000005|NonStatic\r\n80000131|J000002|NonStatic\r\n");
}

TEST_F(HistoryTest, OlderFilesAreTakenOverInPlaceOfTheCurrentOne) {
    qbtest::WriteFile(Path("SGHISTORYCODE.DAT"), "80000130|A000009|Static\r\n");
    qbtest::WriteFile(Path("HISTORY3.DAT"), "A000001\r\nI02\r\nnothing\r\nJ000004\r\n");
    std::string old(70, '\0');
    old.replace(0, 7, "A000007");
    qbtest::WriteFile(Path("HISTORY2.DAT"), old + std::string(70, '\0'));
    CCexCodeHistory h;
    EXPECT_EQ(Codes(h), "A000001 I02 J000004 A000007 ");
    EXPECT_TRUE(std::filesystem::exists(Path("__HISTORY3.DAT__")));
    EXPECT_FALSE(std::filesystem::exists(Path("HISTORY3.DAT")));
    EXPECT_FALSE(std::filesystem::exists(Path("HISTORY2.DAT")));
    EXPECT_EQ(qbtest::ReadFile(Path("SGHISTORYCODE.DAT")),
              "80000130|A000001|NonStatic\r\n80000132|I02|NonStatic\r\n80000131|J000004|NonStatic\r\n"
              "80000130|A000007|NonStatic\r\n");
}

// The process's store writes its file when the application quits (while the application and
// the libraries it uses are there), not later.
TEST_F(HistoryTest, TheProcessStoreIsSavedWhenTheApplicationQuits) {
    paltest::GuiApp();
    ICexCodeHistoryMgr* h = zelGetCodeHistoryMgr();
    ASSERT_EQ(h, zelGetCodeHistoryMgr());
    EXPECT_EQ(h->AddCode(kStock, "A000003", 0), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("SGHISTORYCODE.DAT")));
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QApplication::exec();
    EXPECT_EQ(qbtest::ReadFile(Path("SGHISTORYCODE.DAT")), "80000130|A000003|NonStatic\r\n");
}

}  // namespace
