// The market-watch signal list: the shipped list, the user's INI file, the caller's blocks and
// the notices.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "folder_writes.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "paltest/recorder.h"
#include "zeldata/codetable.h"
#include "zeldata/mwatch.h"

using namespace zeldata;
using zdtest::Root;

namespace {

// The tests write a shipped list or an INI file into a fresh root, get the manager, and compare
// the list it answers with the expected records. Releasing the manager writes the list to this INI
// path, and the next zelGetIMWatchMgr call loads it again, so a release followed by a get is a
// full round trip. Signal and ListOf build and fetch records through the caller-side blocks, while
// ExpectList compares them field by field. The last tests register recording windows and check who
// is notified of a change, how often and in which order.
std::string IniPath(const Root& root) {
    return root.user + "/VW8092.INI";
}

// The whole list through GetSignals.
std::vector<MWatchSignal> ListOf(IZelMWatchMgr* mgr) {
    int count = -1;
    EXPECT_TRUE(mgr->GetCount(&count));
    // Sized once before the addresses are taken: growing the vector afterwards would leave the
    // pointers in the block dangling.
    std::vector<MWatchSignal> records(static_cast<std::size_t>(count));
    std::vector<MWatchSignal*> pointers;
    for (auto& r : records)
        pointers.push_back(&r);
    const MWatchSignalBlock block{0, 0, pointers.data()};
    EXPECT_TRUE(mgr->GetSignals(count, &block));
    return records;
}

MWatchSignal Signal(std::int32_t key, std::int32_t link, const char* color, std::int32_t value,
                    const char* name) {
    // Zeroing first and copying at most size - 1 characters leaves both texts terminated, however
    // long the input is.
    MWatchSignal s{};
    s.keyCode = key;
    s.linkCode = link;
    std::strncpy(s.colorName, color, sizeof s.colorName - 1);
    s.colorValue = value;
    std::strncpy(s.signalName, name, sizeof s.signalName - 1);
    return s;
}

struct Expected {
    std::int32_t key;
    std::int32_t link;
    std::string color;
    std::int32_t value;
    std::string name;
};

void ExpectList(const std::vector<MWatchSignal>& list, const std::vector<Expected>& expected) {
    // A fatal check, because the loop indexes expected by the position in list; it leaves only
    // this helper, not the calling test.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].keyCode, expected[i].key);
        EXPECT_EQ(list[i].linkCode, expected[i].link);
        EXPECT_EQ(list[i].colorName, expected[i].color);
        EXPECT_EQ(list[i].colorValue, expected[i].value);
        EXPECT_EQ(list[i].signalName, expected[i].name);
    }
}

}  // namespace

TEST(MWatch, ShippedListIsParsedAndReachesTheIniOnDeletion) {
    Root root(false);
    const std::string longName(120, 'N');
    // The first four lines give no signal: one is a remark, one a bare "--", one lacks the leading
    // "--" and one has two separators where three are needed. Blanks before "--" are accepted, and
    // so are extra fields after the link code. The lower-case file name is found just as the
    // upper-case one in the other tests is.
    qbtest::WriteFile(root.trade + "/siglist8092.dat",
                      "; shipped signals\r\n"
                      "--\r\n"
                      "not a signal//1//RED//7400\r\n"
                      "--Two separators//1//RED\r\n"
                      "  --  Rising fast  //  5//DKBLUE//7400  \r\n"
                      "--Sky//6//LIGHTBLUEISHTONE//7401// //\n"
                      "--Old screen//13// RED //7026\n"
                      "--" +
                          longName +
                          "//-3//PURPLE//x\n"
                          "--\xB0\xA1\xB0\xA1//7//  GRAY//  12 // 34\n");
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr, zelGetIMWatchMgr());
    // Colour values hold red in the low byte and blue in the high one: RED is 255, DKBLUE
    // 0xA00000. DKBLUE must not get the 0xFF0000 given to the other name that contains BLUE.
    // PURPLE is not known and gives 0, as does the link text "x", and the 120-character name is
    // cut to 99.
    const std::vector<Expected> shipped = {
        {5, 7400, "DKBLUE", 10485760, "Rising fast"},
        // The colour name is cut to 11 characters and found by containment.
        {6, 7401, "LIGHTBLUEIS", 16711680, "Sky"},
        // The shipped list keeps link 7026; the colour field is not trimmed.
        {13, 7026, " RED ", 255, "Old screen"},
        {-3, 0, "PURPLE", 0, std::string(99, 'N')},
        {7, 12, "  GRAY", 8421504, "\xB0\xA1\xB0\xA1"},
    };
    ExpectList(ListOf(mgr), shipped);

    // The list reaches its file in one rewrite, not one per key.
    qbtest::FolderWrites writes(root.user);
    ASSERT_TRUE(writes.Watching());
    // Nothing was changed by a caller, yet the release writes the list; the watcher above has to
    // be in place before this call.
    EXPECT_EQ(ReleaseZelDataMgr(0), 1);
    EXPECT_EQ(writes.Replacements("VW8092.INI"), 1);
    const std::string ini = IniPath(root);
    EXPECT_EQ(pal::Profile::Get("SignalCountInfo", "SignalCount", "", ini), "5");
    EXPECT_EQ(pal::Profile::Get("SignalInfo-0", "RealColor", "", ini), "10485760");
    EXPECT_EQ(pal::Profile::Get("SignalInfo-3", "SignalName", "", ini), std::string(99, 'N'));
    EXPECT_EQ(pal::Profile::Get("SignalInfo-4", "LinkCode", "", ini), "12");

    // Read back from the INI file, where key 13 with link 7026 becomes link 7254. The INI
    // reader trims values, so the padded colour names come back trimmed.
    std::vector<Expected> fromIni = shipped;
    // 7026 + 228 is 7254. The colour value stays 255 because the trimmed name still matches.
    fromIni[2] = {13, 7026 + 228, "RED", 255, "Old screen"};
    fromIni[4].color = "GRAY";
    // The first manager is gone, so this call makes a new one, which now finds a list in the INI
    // file and prefers it to the shipped one.
    ExpectList(ListOf(zelGetIMWatchMgr()), fromIni);
}

// Delete without the flag that frees the object still writes the list.
TEST(MWatch, DeleteWithoutTheFreeFlagStillWritesTheList) {
    Root root(false);
    qbtest::WriteFile(root.trade + "/SIGLIST8092.DAT", "--Shipped//1//RED//7400\n");
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();
    const std::string ini = root.user + "/VW8092.INI";
    // Loading the shipped list writes nothing by itself.
    EXPECT_FALSE(std::filesystem::exists(ini));
    mgr->Delete(0);
    EXPECT_EQ(pal::Profile::Get("SignalCountInfo", "SignalCount", "", ini), "1");
}

TEST(MWatch, IniListDefaultsLimitsAndStaleSections) {
    Root root(false);
    const std::string ini = IniPath(root);
    qbtest::WriteFile(root.trade + "/SIGLIST8092.DAT", "--Shipped//1//RED//7400\n");
    const std::string longName(150, 'n');
    // Section 1 is absent and section 4 lies beyond the count of 4, which covers sections 0 to 3.
    // RealColor=1 beside WHITE shows which of the two decides the colour value.
    qbtest::WriteFile(
        ini,
        "[SignalCountInfo]\nSignalCount=4\n"
        "[SignalInfo-0]\nKeyCode=12\nLinkCode=7026\nColor=WHITE\nRealColor=1\nSignalName=First\n"
        "[SignalInfo-2]\nKeyCode=abc\nColor=VERYLONGCOLOURNAME\nSignalName=" +
            longName +
            "\n"
            "[SignalInfo-3]\nKeyCode=11\nLinkCode=7026\nColor=\n"
            "[SignalInfo-4]\nKeyCode=99\nSignalName=Stale\n");
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();
    // WHITE gives 16777215, so the stored RealColor is not used. Link 7026 becomes 7254 for key 12
    // but stays for key 11. A key that is not a number reads as 0, a missing link as 7400, and an
    // empty Color stays empty where a missing one gives BLACK.
    ExpectList(ListOf(mgr), {
                                {12, 7254, "WHITE", 16777215, "First"},
                                // A missing section gives the defaults.
                                {0, 7400, "BLACK", 0, ""},
                                {0, 7400, "VERYLONGCOL", 0, std::string(99, 'n')},
                                {11, 7026, "", 0, ""},
                            });

    // A count of 0 or below takes the shipped list; a huge count reads a bounded list.
    struct Case {
        const char* count;
        int expected;
    };
    for (const Case& c : {Case{"0", 1}, Case{"-2", 1}, Case{"2000000000", 1000}}) {
        SCOPED_TRACE(c.count);
        // Only the count changes between the cases; the sections stay, and the 1000 records read
        // for the huge count are mostly defaults.
        pal::Profile::WriteString("SignalCountInfo", "SignalCount", c.count, ini.c_str());
        EXPECT_TRUE(mgr->Reload());
        int count = -1;
        EXPECT_TRUE(mgr->GetCount(&count));
        EXPECT_EQ(count, c.expected);
    }

    // A shorter list leaves the higher sections; the count governs the next load.
    const MWatchSignal only = Signal(1, 2, "CYAN", 16776960, "Only");
    // The block takes non-const pointers even for input, hence the cast.
    MWatchSignal* pointers[] = {const_cast<MWatchSignal*>(&only)};
    const MWatchSignalBlock block{0, 0, pointers};
    // Replaces the whole list, including the 1000 records left by the last case above.
    EXPECT_TRUE(mgr->SetSignals(1, &block));
    ReleaseZelDataMgr(0);
    EXPECT_EQ(pal::Profile::Get("SignalCountInfo", "SignalCount", "", ini), "1");
    EXPECT_EQ(pal::Profile::Get("SignalInfo-0", "Color", "", ini), "CYAN");
    EXPECT_EQ(pal::Profile::Get("SignalInfo-4", "SignalName", "", ini), "Stale");
    ExpectList(ListOf(zelGetIMWatchMgr()), {{1, 2, "CYAN", 16776960, "Only"}});
}

TEST(MWatch, NoListAnywhereGivesAnEmptyListAndCreatesTheFolder) {
    Root root(false);
    // Root made this folder; removing it means the release below has to create it again before it
    // can write.
    std::filesystem::remove_all(root.user);
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();
    int count = -1;
    EXPECT_TRUE(mgr->GetCount(&count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(mgr->GetCount(nullptr));
    EXPECT_FALSE(mgr->Reserved());
    ReleaseZelDataMgr(0);
    // An empty list is written as a count of "0" and not skipped.
    EXPECT_EQ(pal::Profile::Get("SignalCountInfo", "SignalCount", "", IniPath(root)), "0");
}

TEST(MWatch, BlocksAndCountsFromCallers) {
    Root root(false);
    qbtest::WriteFile(root.trade + "/SIGLIST8092.DAT", "--A//1//RED//7400\n--B//2//BLUE//7401\n");
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();

    // More records asked for than the list holds: only the list's are written.
    MWatchSignal out[3];
    // The fill pattern makes untouched memory visible: a record nobody wrote still has the key
    // 0x5A5A5A5A.
    std::memset(out, 0x5A, sizeof out);
    // The null entry stands where signal B would go. It is passed over without failing the call,
    // unlike in SetSignals, where a null record refuses the block.
    MWatchSignal* outPointers[] = {&out[0], nullptr, &out[2]};
    const MWatchSignalBlock outBlock{0, 0, outPointers};
    EXPECT_TRUE(mgr->GetSignals(3, &outBlock));
    EXPECT_STREQ(out[0].signalName, "A");
    EXPECT_EQ(out[2].keyCode, 0x5A5A5A5A);
    EXPECT_FALSE(mgr->GetSignals(1, nullptr));
    const MWatchSignalBlock empty{0, 0, nullptr};
    EXPECT_FALSE(mgr->GetSignals(1, &empty));
    EXPECT_FALSE(mgr->SetSignals(1, &empty));

    // A missing record rejects the whole block.
    MWatchSignal full = Signal(9, 9, "", 77, "");
    // Fills both arrays to the last byte, leaving no terminator for the manager to find.
    std::memset(full.colorName, 'C', sizeof full.colorName);
    std::memset(full.signalName, 'S', sizeof full.signalName);
    MWatchSignal* withGap[] = {&full, nullptr};
    const MWatchSignalBlock gapBlock{0, 0, withGap};
    EXPECT_FALSE(mgr->SetSignals(2, &gapBlock));
    // The good first record was not taken over either: the list still has its two shipped signals.
    EXPECT_EQ(ListOf(mgr).size(), 2u);

    // Unterminated texts are kept terminated; the caller's colour value is kept as given.
    const MWatchSignalBlock fullBlock{0, 0, withGap};
    // The array with the gap is valid now, because a count of 1 reads only its first pointer.
    EXPECT_TRUE(mgr->SetSignals(1, &fullBlock));
    // 11 and 99 characters are what fits before the terminator. The name matches no colour, and 77
    // survives because SetSignals does not derive the value from the name.
    ExpectList(ListOf(mgr), {{9, 9, std::string(11, 'C'), 77, std::string(99, 'S')}});
}

TEST(MWatch, NoticesGoOnceToEachLiveWindowLastRegisteredFirst) {
    // Qt keeps references to argc and argv, so they are declared before app and outlive it.
    int argc = 1;
    char name[] = "zeldata_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Root root(false);
    // Registering the same name again gives the same message number, which is how the test and the
    // manager agree on it.
    const pal::UINT msg = pal::RegisterWindowMessage("WM_MKTWATCHINFO_CHANGED");
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();

    std::vector<pal::HWND> order;
    paltest::RecorderTarget a, b;
    for (auto* t : {&a, &b})
        t->Answer(msg, [&order, t](const paltest::RecordedMessage&) {
            order.push_back(t->hwnd());
            return pal::LRESULT{0};
        });
    pal::HWND gone = 0;
    {
        // The scope ends the window's life while its handle stays registered, so the notice has to
        // cope with a dead handle.
        paltest::RecorderTarget c;
        gone = c.hwnd();
        EXPECT_TRUE(mgr->RegisterWindow(gone));
    }
    EXPECT_TRUE(mgr->RegisterWindow(a.hwnd()));
    EXPECT_TRUE(mgr->RegisterWindow(b.hwnd()));
    // Registering a again neither adds a second notice nor moves it: b, registered after the first
    // a, is still told first.
    EXPECT_TRUE(mgr->RegisterWindow(a.hwnd()));
    EXPECT_TRUE(mgr->RegisterWindow(0));

    // Reload sends the notice even though there is no list to load here.
    EXPECT_TRUE(mgr->Reload());
    EXPECT_EQ(order, (std::vector<pal::HWND>{b.hwnd(), a.hwnd()}));
    const auto notice = a.MessagesOf(msg);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].wParam, 0u);
    EXPECT_EQ(notice[0].lParam, 0);

    // A count of 0 or below changes nothing and sends nothing.
    const MWatchSignal s = Signal(1, 1, "RED", 255, "X");
    MWatchSignal* pointers[] = {const_cast<MWatchSignal*>(&s)};
    const MWatchSignalBlock block{0, 0, pointers};
    EXPECT_TRUE(mgr->SetSignals(0, &block));
    EXPECT_TRUE(mgr->SetSignals(-1, &block));
    EXPECT_EQ(a.Count(msg), 1u);

    EXPECT_TRUE(mgr->UnregisterWindow(b.hwnd()));
    // Unregistering a window that is no longer registered is answered with true as well.
    EXPECT_TRUE(mgr->UnregisterWindow(b.hwnd()));
    EXPECT_TRUE(mgr->SetSignals(1, &block));
    EXPECT_EQ(a.Count(msg), 2u);
    // b keeps the one notice it had from Reload.
    EXPECT_EQ(b.Count(msg), 1u);
}

TEST(MWatch, WindowUnregisteringDuringItsNotice) {
    int argc = 1;
    char name[] = "zeldata_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Root root(false);
    const pal::UINT msg = pal::RegisterWindowMessage("WM_MKTWATCHINFO_CHANGED");
    IZelMWatchMgr* mgr = zelGetIMWatchMgr();
    paltest::RecorderTarget a, b, c;
    // c, told first, drops both others; a and b then get nothing.
    c.Answer(msg, [&](const paltest::RecordedMessage&) {
        // Changes the registrations while the manager is still sending, so it must check before
        // each send that the window is still registered; going through a copy taken at the start
        // would still reach a and b.
        mgr->UnregisterWindow(a.hwnd());
        mgr->UnregisterWindow(b.hwnd());
        return pal::LRESULT{0};
    });
    // c is registered last so that it is told first, before either window it drops.
    for (auto* t : {&a, &b, &c})
        mgr->RegisterWindow(t->hwnd());
    EXPECT_TRUE(mgr->Reload());
    EXPECT_EQ(c.Count(msg), 1u);
    EXPECT_EQ(a.Count(msg) + b.Count(msg), 0u);
}
