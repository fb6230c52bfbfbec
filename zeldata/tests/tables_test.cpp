// Code-master tables, the table registry and the code-master manager.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../src/datamgr.h"
#include "fixture.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "paltest/recorder.h"
#include "zeldata/codetable.h"
#include "zeldata/ticodemgr.h"
#include "zelutil/syspath.h"

using namespace zeldata;
using zdtest::Root;

// Writes small master files into a temporary root, loads them through the table registry and
// checks the rows, the typed getters and the code manager's lookups. A table is fetched by id or
// name, its typed interface comes from QueryInterface, and the positions returned by Find are
// handed to the getters of both. The registry keeps loaded tables for the process, so changed
// files take effect through a reload, and tests of things done once per process run in a process
// of their own. The last tests check that the manager's cached lists follow a reload and that
// colour changes reach the main window.
TEST(TextReader, CutFieldAndLineEnds) {
    std::string rest = "a||b", field;
    EXPECT_TRUE(CutField(rest, field, '|'));
    EXPECT_EQ(field, "a");
    // An empty field between two separators still returns true; false is kept for the end of the
    // input, so callers can tell the two apart.
    EXPECT_TRUE(CutField(rest, field, '|'));
    EXPECT_EQ(field, "");
    EXPECT_TRUE(CutField(rest, field, '|'));
    EXPECT_EQ(field, "b");
    EXPECT_TRUE(rest.empty());
    EXPECT_FALSE(CutField(rest, field, '|'));

    const std::string dir = qbtest::MakeTempSubdir("reader");
    // Mixes the three kinds of line end: CR LF, LF alone and CR alone. The blank line at the end
    // yields no entry.
    qbtest::WriteFile(dir + "/f", "one\r\ntwo\nthree\rfour\r\n\r\n");
    CTextLineReader reader;
    ASSERT_TRUE(reader.Load((dir + "/f").c_str()));
    std::vector<std::string> lines;
    for (std::string l; reader.NextLine(l);)
        lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    qbtest::WriteFile(dir + "/empty", "\r\n\n");
    // A file holding nothing but line ends counts as not loaded, just like a missing one.
    EXPECT_FALSE(reader.Load((dir + "/empty").c_str()));
    EXPECT_FALSE(reader.Load((dir + "/missing").c_str()));
}

TEST(CodeTables, ShortStockRowAndFallbacks) {
    Root root(false);
    // Three of the five rows count: the blank row and the one without a code are skipped, and the
    // second B1 stays as a row of its own. The first row has padded fields and only five columns,
    // so getters for later columns must cope with its absence.
    qbtest::WriteFile(
        root.data + "/smast.dat",
        " 005930 | 1 | Samsung | T | S \n   \n|1|no code\nB1|0|b|Z|A|k|s||0|XQ|0|0|0|0|2.9|3|0|0|TB\n"
        "B1|0|dup\n");
    IZelCodeTable* t = zelGetCodeTable(CT_TI_STOCK);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetCount(), 3);
    void* p = nullptr;
    // QueryInterface returns 0 on success. The interface it gives reads the same rows, so
    // positions found through t are valid for s.
    ASSERT_EQ(t->GetUnknown()->QueryInterface(CCT_IID_TISTOCK, &p), 0);
    auto* s = static_cast<ICTTiStock*>(p);
    ZELCTPOS pos = t->Find("005930");
    ASSERT_NE(pos, nullptr);
    EXPECT_STREQ(s->GetName(pos), "Samsung");
    EXPECT_EQ(s->GetStockKind(pos), 9);
    EXPECT_EQ(s->GetMarket(pos), 2);
    // A column missing from a short row gives 0 here, while a null position gives 2, as the last
    // check of this test shows.
    EXPECT_EQ(s->GetNum15Kind(pos), 0);
    EXPECT_STREQ(s->GetBoardText(pos), "");
    ZELCTPOS b = t->Find("B1");
    EXPECT_EQ(s->GetStockKind(b), 8);  // unlisted letter
    EXPECT_EQ(s->GetExMark(b), 0);
    // The 15th column holds 2.9 and is read as 2: the fraction is cut off, not rounded.
    EXPECT_EQ(s->GetNum15(b), 2);
    EXPECT_EQ(s->GetNum15Kind(b), 1);
    EXPECT_EQ(s->GetNum16Kind(b), 2);
    EXPECT_EQ(s->GetBoard(b), 3);
    // Rows are numbered from 0 in file order, so 005930 is 0, the first B1 is 1 and the duplicate
    // is 2, reachable only by index.
    EXPECT_EQ(t->FindIndex("B1"), 1);  // the first of two rows with one code
    EXPECT_STREQ(t->GetName(t->GetItemPos(2)), "dup");
    EXPECT_EQ(t->GetItemPos(-1), nullptr);
    EXPECT_EQ(t->GetItemPos(3), nullptr);
    EXPECT_EQ(t->Find(nullptr), nullptr);
    EXPECT_EQ(t->FindIndex(nullptr), -1);
    // A foreign position gives the fallbacks.
    IZelCodeTable* elw = zelGetCodeTable(CT_TI_ELW);
    ASSERT_NE(elw, nullptr);
    EXPECT_EQ(elw->GetCount(), 0);
    // The position belongs to the stock table, so the ELW table must recognise that it is not its
    // own and return empty text.
    EXPECT_STREQ(elw->GetCode(pos), "");
    EXPECT_EQ(s->GetNum15Kind(nullptr), 2);
}

// Real columns are written with '.' and read so under any numeric locale of the process.
TEST(CodeTables, RealColumnsReadTheirPointUnderAnyNumericLocale) {
    // The same check runs once per locale with a new root each time, so the file is written and
    // read again under the locale then in force.
    const auto check = [](const char* where) {
        SCOPED_TRACE(where);
        Root root(false);
        // The numbers in the getter names count columns from 1: 2.5 is the 23rd and 12.5 the 34th.
        // The values have exact binary forms, so they can be compared with EXPECT_EQ.
        qbtest::WriteFile(root.data + "/smast.dat",
                          "R1|0|r|Z|A|k|s||0|XQ|0|0|0|0|0|0|0|0|TB|0|0|t|2.5|1.25|-0.5|1e2|3.75|0|x|0|0|0|0|"
                          "12.5|0\n");
        IZelCodeTable* t = zelGetCodeTable(CT_TI_STOCK);
        ASSERT_NE(t, nullptr);
        void* p = nullptr;
        ASSERT_EQ(t->GetUnknown()->QueryInterface(CCT_IID_TISTOCK, &p), 0);
        auto* s = static_cast<ICTTiStock*>(p);
        const ZELCTPOS pos = t->Find("R1");
        ASSERT_NE(pos, nullptr);
        EXPECT_EQ(s->GetReal23(pos), 2.5);
        EXPECT_EQ(s->GetReal24(pos), 1.25);
        EXPECT_EQ(s->GetReal25(pos), -0.5);
        EXPECT_EQ(s->GetReal26(pos), 100.0);
        EXPECT_EQ(s->GetReal27(pos), 3.75);
        EXPECT_EQ(s->GetReal34(pos), 12.5);
    };
    check("C locale");
    // From here on the process uses a decimal comma. A locale-dependent conversion would stop at
    // the point and read 2.5 as 2. Where there is no such locale the test is skipped, but only
    // after the first check has run.
    qbtest::CommaDecimalNumbers comma;
    if (!comma.switched()) GTEST_SKIP() << "no comma-decimal locale here: " << comma.why();
    check("comma-decimal locale");
}

TEST(CodeTables, DamagedAndEmptyFilesDoNotCrash) {
    Root root(false);
    // The explicit length keeps the zero byte in the data; without it the string would end there.
    qbtest::WriteFile(root.data + "/emast.dat", std::string("J1|1|n|Q||||||||\n||||\n\0garbage", 27));
    qbtest::WriteFile(root.data + "/imast.dat", "|A|K|I|name|I99\nx\n");
    qbtest::WriteFile(root.data + "/imemb.dat", "");
    IZelCodeTable* elw = zelGetCodeTable(CT_TI_ELW);
    // Only J1 counts. The row of bare separators has no code, and the tail that begins with a zero
    // byte adds no row.
    ASSERT_EQ(elw->GetCount(), 1);
    void* p = nullptr;
    elw->GetUnknown()->QueryInterface(CCT_IID_TIELW, &p);
    auto* e = static_cast<ICTTiElw*>(p);
    EXPECT_EQ(e->GetElwKind(elw->Find("J1")), 12);
    EXPECT_EQ(e->GetCallPut(elw->Find("J1")), 2);
    EXPECT_EQ(e->GetSettleKind(elw->Find("J1")), 1);
    IZelCodeTable* index = zelGetCodeTable(CT_TI_INDEX);
    EXPECT_EQ(index->GetCount(), 1);  // the row with an empty first column is skipped
    EXPECT_EQ(index->Find("I99"), nullptr);
    // An empty file still gives a usable table with no rows, but the table is not marked as
    // loaded.
    EXPECT_EQ(zelGetCodeTable(CT_TI_INDEX_COMP)->GetCount(), 0);
    EXPECT_EQ(DataMgr().IsLoaded(CT_TI_INDEX_COMP), 0);
}

// A master file that is there but is no master text (random bytes here, a folder in its place
// there) is logged and told, once the event loop turns: the code-table box names the table. A
// missing file is the state before the first delivery and tells nothing.
TEST(CodeTables, AMasterThatIsThereAndCannotBeReadIsLoggedAndTold) {
    // A table is told once per process: in a process of its own, whatever an earlier test of the
    // program told.
    qbtest::InFreshProcess([] {
        // QCoreApplication keeps references to argc and argv, so both are locals that outlive it.
        int argc = 1;
        char name[] = "zeldata_internal_test";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        Root root(false);
        std::string noise;
        // The fixed seed makes the noise the same on every run. The bytes are taken from bit 16
        // upwards because the low bits of such a generator repeat after short cycles.
        std::uint32_t seed = 12345;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1103515245u + 12345u;
            noise.push_back(static_cast<char>(seed >> 16));
        }
        qbtest::WriteFile(root.data + "/smast.dat", noise);
        // A folder with the file's name exists but cannot be read as a file, which is a different
        // failure from damaged content.
        std::filesystem::create_directories(root.data + "/emast.dat");
        std::vector<std::pair<std::string, std::string>> boxes;
        // Records the boxes instead of showing them and answers OK at once, so nothing waits for a
        // user. The previous hook is put back later because this one refers to the local list.
        const auto previous = pal::SetMessageBoxHook(
            [&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
                boxes.emplace_back(std::string(caption), std::string(text));
                return pal::IDOK;
            });
        zelGetCodeTable(CT_TI_STOCK);
        zelGetCodeTable(CT_TI_ELW);
        zelGetCodeTable(CT_TI_INDEX);     // missing: nothing to tell
        zelReloadCodeTable(CT_TI_STOCK);  // told once
        // The lookups must not open a box themselves; the messages wait for the event loop.
        EXPECT_TRUE(boxes.empty()) << "no box inside the lookup";
        paltest::PumpUntil([&] { return boxes.size() >= 2; }, std::chrono::seconds(10));
        // Pumps a little longer after the second box, so that an unwanted third one, from the
        // missing file or the repeated reload, would have time to arrive before the count is
        // checked.
        paltest::PumpFor(std::chrono::milliseconds(200));
        pal::SetMessageBoxHook(previous);
        // The lines went to the day's log (the daily log object's own folder, made by it), whatever the
        // framework log's switches say; they name this test's own files.
        std::string log;
        // Reads the log files in the folder together, so the test need not work out the current
        // day's file name.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(GetRawSystemPath(7)) + "/log"))
            if (entry.path().extension() == ".log") log += qbtest::ReadFile(entry.path());
        EXPECT_NE(log.find("Code table data file " + root.data + "/smast.dat is damaged"), std::string::npos)
            << log;
        EXPECT_NE(log.find("Code table data file " + root.data + "/emast.dat could not be read"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("imast.dat"), std::string::npos) << log;
        // Stops here if the count is wrong, because the lines below index both entries.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].first, "Code Table Manager");
        EXPECT_NE(boxes[0].second.find("1. Code table data file (Stocks) can not be loaded."),
                  std::string::npos)
            << boxes[0].second;
        EXPECT_NE(boxes[1].second.find("(ELWs)"), std::string::npos) << boxes[1].second;
    });
}

TEST(TableRegistry, IdsNamesReloadAndRelease) {
    Root root;
    // The ids just below the first table and just above the last one must give null.
    EXPECT_EQ(zelGetCodeTable(CT_TI_STOCK - 1), nullptr);
    EXPECT_EQ(zelGetCodeTable(CT_TI_INDEX_COMP + 1), nullptr);
    EXPECT_EQ(zelGetCodeTable(CT_TI_ELW), zelGetCodeTable(CT_TI_ELW));
    // Id and name lead to the same table object. Names are case-sensitive, so the lower-case form
    // finds nothing.
    EXPECT_EQ(zelGetCodeTable("CT_TI_ELW"), zelGetCodeTable(CT_TI_ELW));
    EXPECT_EQ(zelGetCodeTable("ct_ti_elw"), nullptr);
    EXPECT_EQ(zelGetCodeTable(""), nullptr);
    EXPECT_EQ(zelGetCodeTable(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(zelGetCodeTable(CT_TI_STOCK)->GetCount(), 300);
    EXPECT_EQ(DataMgr().IsLoaded(CT_TI_ELW), 1);

    // Once the file is gone, a reload returns 0 and empties the table; the rows read earlier are
    // not kept.
    std::filesystem::remove(root.data + "/emast.dat");
    EXPECT_EQ(zelReloadCodeTable(CT_TI_ELW), 0);
    EXPECT_EQ(zelGetCodeTable(CT_TI_ELW)->GetCount(), 0);
    EXPECT_EQ(DataMgr().IsLoaded(CT_TI_ELW), 0);
    EXPECT_EQ(zelReloadCodeTable(12), 0);

    // Loads the index table first, so that the release has a loaded mark to clear.
    zelGetCodeTable(CT_TI_INDEX);
    EXPECT_EQ(ReleaseZelDataMgr(0), 1);
    EXPECT_EQ(DataMgr().IsLoaded(CT_TI_INDEX), 0);
    EXPECT_EQ(DataMgr().IsLoaded(CT_TI_STOCK), 1);  // the stock table leaves its mark
    // Tables can still be fetched after the release, with their full number of rows.
    EXPECT_EQ(zelGetCodeTable(CT_TI_STOCK)->GetCount(), 300);
}

TEST(TableRegistry, StagedDataFilesMoveIntoPlace) {
    Root root(false);
    qbtest::WriteFile(root.trade + "/data_tmp/data/a.dat", "new");
    qbtest::WriteFile(root.trade + "/data/b.dat", "keep");
    qbtest::WriteFile(root.trade + "/data_tmp/data/b.dat", "older");
    // Gives both copies of b.dat the same time, so the staged one is not newer and must not
    // replace the copy in place. Without this line the staged file, written last, could count as
    // newer.
    std::filesystem::last_write_time(root.trade + "/data_tmp/data/b.dat",
                                     std::filesystem::last_write_time(root.trade + "/data/b.dat"));
    // The staged files move when the data manager is made, once per process.
    qbtest::InFreshProcess([&] {
        DataMgr();
        EXPECT_EQ(qbtest::ReadFile(root.trade + "/data/a.dat"), "new");
        EXPECT_EQ(qbtest::ReadFile(root.trade + "/data/b.dat"), "keep");
        // The staging folder goes away as a whole, including the b.dat that was not taken over.
        EXPECT_FALSE(std::filesystem::exists(root.trade + "/data_tmp"));
    });
}

TEST(CodeMgr, LookupsListsAndKinds) {
    Root root;
    IZelTiCodeMgr* m = zelGetITiCodeMgr();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCodeKind("A000001"), 1);
    EXPECT_EQ(m->GetCodeKind("J000001"), 2);
    EXPECT_EQ(m->GetCodeKind("I03"), 3);
    EXPECT_EQ(m->GetCodeKind("nope"), 0);
    EXPECT_EQ(m->GetName("A000007"), zdtest::StockName(7));
    EXPECT_EQ(m->GetStockCodeByName(zdtest::StockName(42).c_str()), std::string("A000042"));
    EXPECT_EQ(m->GetSecurityKind("A000008"), 9);  // letter T
    // An unknown code gives 8, the same value as a stock with an unlisted kind letter.
    EXPECT_EQ(m->GetSecurityKind("nope"), 8);
    EXPECT_EQ(m->GetElwCallPut("A000001"), 2);
    EXPECT_EQ(m->GetStockIndexOf("A000000"), 0);
    // 0 is also the index of the first stock, so this result alone does not show whether the code
    // was found.
    EXPECT_EQ(m->GetStockIndexOf("nope"), 0);
    // Negative numbers count as nonzero, so the result is -1 and not the first positive value.
    EXPECT_DOUBLE_EQ(m->FirstNonZero(0, -1, 5), -1);
    // Just one leading character is removed, so the second dot remains.
    EXPECT_EQ(m->StripIndexPrefix(".."), ".");
    EXPECT_STREQ(m->GetIndexNameByGroupKey("000"), "");
    EXPECT_STREQ(m->GetStockIndustryIndexCode("A000012"), "I03");

    TextList codes, names, values;
    EXPECT_EQ(m->GetStockList(codes, names, values), 300);
    // The return value is the length of the lists after the call, 300 + 300, not the number of
    // rows added.
    EXPECT_EQ(m->GetStockList(codes, names, values), 600);  // appends
    // The lists still hold 600 entries at this point, so a result of 10 shows that this call
    // starts them afresh instead of appending.
    EXPECT_EQ(m->GetIndexListByMarket(3, codes, names, values), 10);
    EXPECT_EQ(m->GetIndexListByMarket(0, codes, names, values), 0);
    EXPECT_EQ(m->GetIndexMemberList("I01", codes, names), 30);
    EXPECT_EQ(names[0], zdtest::StockName(0));
    EXPECT_EQ(m->GetElwIssuerList(codes, names, values), 7);
    EXPECT_EQ(m->GetElwListByUnderlyingCallPut(1, "A000001", codes, names, values), 2);  // J000001, J000051
    // The filter takes its value as it is: no warrant is of call-or-put -1.
    EXPECT_EQ(m->GetElwListByUnderlyingCallPut(-1, "A000001", codes, names, values), 0);
    EXPECT_EQ(m->GetElwListByUnderlying("A000001", codes, names, values), 2);
    EXPECT_EQ(m->GetIndexListByType(1, codes, names, values), 3);  // market A, industry: K01, K03, K05
}

TEST(CodeMgr, CachesFollowAReload) {
    Root root;
    IZelTiCodeMgr* m = zelGetITiCodeMgr();
    TextList codes, names, values;
    // This call and the issuer query below run before the files change, so anything the manager
    // caches from the old tables is already in place when they are reloaded.
    EXPECT_EQ(m->GetStockList(codes, names, values), 300);
    EXPECT_EQ(m->IsElwIssuer("ISS3"), 1);
    zdtest::WriteMasters(root.data, {20, 5});
    // Leaves one warrant in the ELW master, J9 on underlying U1 from issuer NEW, so ISS3 must
    // disappear from the issuers after the reload.
    qbtest::WriteFile(root.data + "/emast.dat", "J9|0|e|W|U1|under|NEW|issuer\n");
    ASSERT_EQ(zelReloadCodeTable(CT_TI_STOCK), 1);
    ASSERT_EQ(zelReloadCodeTable(CT_TI_ELW), 1);
    // GetStockList appends, so without clearing the count would be 300 + 20 = 320.
    codes.clear(), names.clear(), values.clear();
    EXPECT_EQ(m->GetStockList(codes, names, values), 20);
    EXPECT_EQ(m->IsElwIssuer("ISS3"), 0);
    EXPECT_EQ(m->IsElwIssuer("NEW"), 1);
    EXPECT_EQ(m->IsElwUnderlying("U1"), 1);
}

// A code's colour set or removed through the manager is told to the application's main window,
// which repaints the codes.
TEST(CodeMgr, CodeColourChangesAreToldToTheMainWindow) {
    Root root;
    paltest::RecorderTarget main{"Main"};
    pal::SetMainWindow(main.hwnd());
    IZelTiCodeMgr* m = zelGetITiCodeMgr();
    m->SetCodeProperty("A000001", 0x0000FF, 0, 0);
    // The recorder's count is cumulative, so one call to set and one to remove give 1 and then 2.
    EXPECT_EQ(main.Count(pal::WM_SYSCOLORCHANGE), 1u);
    EXPECT_EQ(m->RemoveCodeProperty("A000001"), 1);
    EXPECT_EQ(main.Count(pal::WM_SYSCOLORCHANGE), 2u);
    // The recorder is destroyed when the test ends, so its handle must not remain registered as
    // the main window for later tests.
    pal::SetMainWindow(0);
}
