// The facility in an installation: the screen table filtered by the role table, damaged files,
// and screens created from their modules. Each test runs again as a child process inside a
// fresh installation root, whose folders the facility uses.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "content_builders.h"
#include "rolbase/rolbase.h"
#include "sample_screen.h"
#include "zelcore/zelcore.h"
#include "zelcore_testing.h"

namespace {

using zctest::BuildAccessControl;
using zctest::BuildUiContent;
using zctest::ListItems;
using zctest::ScreenEntry;

// The path as the facility's messages spell it. It is built from the child's trade folder, so the
// tests call it only in their child part.
std::string ContentPath(const std::string& suffix = "") {
    return zctest::ChildTrade() + "/System Data/uicontent" + suffix + ".dat";
}
std::string AccessPath(const std::string& suffix = "") {
    return zctest::ChildTrade() + "/System Data/AccessControl" + suffix + ".dat";
}

// Loads the tables as the main program does, with an optional suffix and the given lists.
void Load(zelcore::CZelFacility& f, const std::optional<std::string>& suffix,
          const std::vector<std::string>& roles, const std::vector<std::string>& personal) {
    // Both lists stay in named strings because the call gets bare pointers into them. The counts
    // are items, not bytes: roles 3 and 5 make 16 bytes and a count of 2.
    const std::string role_items = ListItems(roles);
    const std::string personal_items = ListItems(personal);
    // A missing suffix is passed as a null pointer, which is a different argument from an empty
    // string.
    f.LoadUIContentInfo(suffix ? suffix->c_str() : nullptr, role_items.data(), static_cast<int>(roles.size()),
                        personal_items.data(), static_cast<int>(personal.size()), 0);
}

// Copies the screen numbers out of the facility's map, so that a whole table can be compared with
// an expected set in one check.
std::set<int> TableKeys(zelcore::CZelFacility& f) {
    std::set<int> keys;
    for (const auto& [screen, info] : *f.GetMapUIContentInfo())
        keys.insert(screen);
    return keys;
}

// ---- the table and the user's access ------------------------------------------------------

const std::vector<ScreenEntry> kScreens = {
    {42, 1, {"", "Too low", "scr42.dll"}},      {1000, 1, {"", "Watch", "scr1000.dll"}},
    {2000, 1, {"", "Chart", "scr2000.dll"}},    {3000, 1, {"", "Orders", "scr3000.dll"}},
    {3101, 1, {"", "Mine", "scr3101.dll"}},     {70000, 1, {"", "Wide", "scr70000.dll"}},
    {1000, 1, {"", "Second of 1000", "x.dll"}},
};
// Roles 1 to 5 over screens 1000, 2000, 3000: role 3 gives 1000 the code 2, role 5 gives
// 1000 the code 8 and 2000 the code 4.
const std::string kAccess16 =
    BuildAccessControl(16, {1000, 2000, 3000}, {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {8, 4, 0}});
// The two codes share one byte, 0x03: screen 1000 gets 0 from the high half and 70000 gets 3 from
// the low half.
const std::string kAccess17 = BuildAccessControl(17, {1000, 70000}, {{0, 3}});

// The codes and the table are checked apart, because a code can be asked for a screen that no file
// lists, such as 77777. The role table is held by pointer, so it has to be a constant that
// outlives the test, like the two above.
struct AccessCase {
    const char* name;
    std::optional<std::string> suffix;
    std::vector<std::string> roles;
    std::vector<std::string> personal;
    const std::string* access_file;
    std::map<int, int> codes;  // expected access codes
    std::set<int> table;       // expected screens of the table
};

// GoogleTest finds this overload by argument type and prints the case's name instead of dumping
// the bytes of the struct.
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessCases : public ::testing::TestWithParam<AccessCase> {};

// The parent process only fills the root and runs the child, then returns; the checks below the
// early return belong to the child. A fresh process per case matters because the tables load once
// per process.
TEST_P(AccessCases, FilterTheTable) {
    const AccessCase& c = GetParam();
    const std::string suffix = c.suffix.value_or("");
    if (zctest::RanInInstallRoot([&](zctest::InstallRoot& root) {
            // Both files carry the same suffix: for "_o" they are uicontent_o.dat and
            // AccessControl_o.dat.
            root.WriteSystemData("uicontent" + suffix + ".dat", BuildUiContent(kScreens));
            root.WriteSystemData("AccessControl" + suffix + ".dat", *c.access_file);
        }))
        return;

    // Logging and the capture are set up before Load, because the lines checked below are written
    // while it runs.
    zctest::EnableFrameworkLog();
    zctest::DebugCapture debug;
    zctest::TestFacility f;
    Load(f, c.suffix, c.roles, c.personal);
    // In RolesAreOred, screen 1000 gets 2 from role 3 and 8 from role 5, so 2 | 8 = 0xA; 2000 gets
    // 0 | 4 = 4; 3000 gets 0 from both. With role 9999 or no roles the answer is 15, even for
    // 77777, which no file lists. The owner suffix turns the empty role list into no access,
    // leaving only personal screens.
    for (const auto& [screen, code] : c.codes)
        EXPECT_EQ(f.GetAccessControlCode(screen), code) << screen;
    // A screen stays in the table only if its code is not 0. That is why 3101 and 70000, absent
    // from the version 16 role table, appear with all access or, for 3101, as a personal screen.
    EXPECT_EQ(TableKeys(f), c.table);
    EXPECT_TRUE(debug.Contains("uicontent skip: Screen number less than 100 (42)"));
    // The 7 counts the entries of the file, not those kept: screen 42 and the second entry of 1000
    // are among them.
    EXPECT_TRUE(debug.Contains("[zelcore] LoadUIContent (" + ContentPath(suffix) + ") added 7"));
    for (const std::string& p : c.personal) {
        // An item 0 names no screen, so no line is demanded for it. For 3101 the expected text is
        // "Add Personal Menu 03101".
        if (p != "0") {
            EXPECT_TRUE(debug.Contains("Add Personal Menu 0" + p));
        }
    }
    // The first entry of a number wins.
    zelcore::STUICONTENTINFO* info = nullptr;
    // Two cases leave 1000 out of their table: the owner suffix, and version 17, where its code is
    // 0.
    if (c.table.count(1000) != 0) {
        ASSERT_TRUE(f.FindUIContentInfo(1000, info));
        EXPECT_STREQ(info->pszText[1], "Watch");
        // The entry's access field is 15 whatever the roles gave: in RolesAreOred the code of 1000
        // is 0xA, yet this field still reads 15. The real code comes from GetAccessControlCode.
        EXPECT_EQ(info->byAccess, 15);
        EXPECT_EQ(info->pFixed[4], 1);
    }
    EXPECT_FALSE(f.FindUIContentInfo(42, info));
    // This count is 0 even in the cases whose table holds screen 1000 with that very module.
    EXPECT_EQ(f.GetUIContentInfoCount("scr1000.dll"), 0);

    // The tables are loaded once per process.
    zctest::TestFacility later;
    // Role 9999 would open every valid screen if this call read the files, so an empty table shows
    // that it did not.
    Load(later, std::nullopt, {"9999"}, {});
    EXPECT_TRUE(TableKeys(later).empty());
}

// GoogleTest builds each test's name from the case's name, so names have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Facility, AccessCases,
                         ::testing::Values(AccessCase{"RolesAreOred",
                                                      std::nullopt,
                                                      {"3", "5"},
                                                      {},
                                                      &kAccess16,
                                                      {{1000, 0xA}, {2000, 4}, {3000, 0}, {77777, 0}},
                                                      {1000, 2000}},
                                           AccessCase{"AllAccessRoleStopsTheRoles",
                                                      std::nullopt,
                                                      {"9999", "3"},
                                                      {},
                                                      &kAccess16,
                                                      {{1000, 15}, {3000, 15}, {77777, 15}},
                                                      {1000, 2000, 3000, 3101, 70000}},
                                           AccessCase{"NoRolesGiveAllAccess",
                                                      std::nullopt,
                                                      {},
                                                      {},
                                                      &kAccess16,
                                                      {{2000, 15}},
                                                      {1000, 2000, 3000, 3101, 70000}},
                                           AccessCase{"OwnerSuffixWithoutRolesGivesOnlyPersonalScreens",
                                                      "_o",
                                                      {},
                                                      {"3101"},
                                                      &kAccess16,
                                                      {{1000, 0}, {3101, 15}},
                                                      {3101}},
                                           AccessCase{"PersonalScreenWithoutRole",
                                                      std::nullopt,
                                                      {"3"},
                                                      {"3101", "0"},
                                                      &kAccess16,
                                                      {{1000, 2}, {3101, 15}, {2000, 0}},
                                                      {1000, 3101}},
                                           AccessCase{"Version17ReadsWideNumbers",
                                                      std::nullopt,
                                                      {"1"},
                                                      {},
                                                      &kAccess17,
                                                      {{70000, 3}, {1000, 0}},
                                                      {70000}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refused role tables -----------------------------------------------------------------

struct AccessFileCase {
    // Also serves as the test's name, so the naming rule of the cases above holds here too.
    const char* name;
    std::optional<std::string> file;  // none: no file
    const char* log;                  // the line's text before " (<path>)"
};

void PrintTo(const AccessFileCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessFileCases : public ::testing::TestWithParam<AccessFileCase> {};

// The load ends without touching the tables, even for the all-access role.
TEST_P(AccessFileCases, AreRefusedWithALogLine) {
    const AccessFileCase& c = GetParam();
    if (zctest::RanInInstallRoot([&](zctest::InstallRoot& root) {
            root.WriteSystemData("uicontent.dat", BuildUiContent(kScreens));
            // No file and an empty file are different cases: the first must log that the file
            // cannot be opened, the second that its format is invalid.
            if (c.file) root.WriteSystemData("AccessControl.dat", *c.file);
        }))
        return;

    zctest::EnableFrameworkLog();
    zctest::DebugCapture debug;
    zctest::TestFacility f;
    // The strongest grants are asked for, the all-access role and a personal screen, so zero codes
    // below mean that neither was applied after the refusal.
    Load(f, std::nullopt, {"9999"}, {"3101"});
    EXPECT_TRUE(debug.Contains(std::string(c.log) + " (" + AccessPath() + ")"));
    EXPECT_TRUE(debug.Contains("ZELCORE"));
    EXPECT_EQ(f.GetAccessControlCode(1000), 0);
    EXPECT_EQ(f.GetAccessControlCode(3101), 0);
    EXPECT_TRUE(TableKeys(f).empty());
}

// Changes only the low byte of the 32-bit version at offset 2. The other three are zero in the
// version 16 file, so a value up to 255 becomes the whole version.
std::string WithVersion(std::uint32_t version) {
    std::string file = kAccess16;
    file[2] = static_cast<char>(version);
    return file;
}

// The wrong magic swaps the first two bytes, F0 0F, for F1 0F and keeps the rest. The screen list
// holds three two-byte numbers in bytes 8 to 13, so a cut to 11 bytes splits the second one.
INSTANTIATE_TEST_SUITE_P(
    Facility, AccessFileCases,
    ::testing::Values(
        AccessFileCase{"Missing", std::nullopt, "Cannot open file"},
        AccessFileCase{"WrongMagic", "\xF1\x0F" + kAccess16.substr(2), "Invalid file format error"},
        AccessFileCase{"Version18", WithVersion(18), "Invalid file version error"},
        AccessFileCase{"ScreenListCutShort", kAccess16.substr(0, 11), "Invalid file format error"},
        AccessFileCase{"Empty", std::string(), "Invalid file format error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Facility, BadRoleRecordsAreSkippedAndTheOthersCount) {
    if (zctest::RanInInstallRoot([&](zctest::InstallRoot& root) {
            root.WriteSystemData("uicontent.dat", BuildUiContent(kScreens));
            root.WriteSystemData("AccessControl.dat", kAccess16);
        }))
        return;

    zctest::EnableFrameworkLog();
    zctest::DebugCapture debug;
    zctest::TestFacility f;
    // Only role 3 has a record. Role 0 lies below the first one, role 7 would start at 16 + 6 * 2
    // = 28 in a file of 26 bytes, and "abc" reads as number 0.
    Load(f, std::nullopt, {"0", "3", "7", "abc"}, {});
    EXPECT_TRUE(debug.Contains("Invalid record 1(" + AccessPath() + " , role no = 0) "));
    EXPECT_TRUE(debug.Contains("Invalid record 2(" + AccessPath() + " , role no = 7) "));
    EXPECT_EQ(f.GetAccessControlCode(1000), 2);
    // The skipped roles must not turn the list into an empty one, which would give all access;
    // only role 3's code 2 for screen 1000 is left.
    EXPECT_EQ(TableKeys(f), std::set<int>{1000});
}

// ---- refused screen tables ---------------------------------------------------------------

struct ContentFileCase {
    const char* name;
    std::string file;
    // Both kinds show the same message box; only the log tells them apart.
    bool damaged;  // logged as damaged (else only the format message)
};

void PrintTo(const ContentFileCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case pairs one bad screen table with a good role table, so that the refusal can come only
// from the screen table.
class ContentFileCases : public ::testing::TestWithParam<ContentFileCase> {};

TEST_P(ContentFileCases, AreRefusedWithoutReadingPastTheEnd) {
    const ContentFileCase& c = GetParam();
    if (zctest::RanInInstallRoot([&](zctest::InstallRoot& root) {
            root.WriteSystemData("uicontent.dat", c.file);
            root.WriteSystemData("AccessControl.dat", kAccess16);
        }))
        return;

    zctest::EnableFrameworkLog();
    zctest::DebugCapture debug;
    // Catches the message boxes in place of the user, and has to exist before Load, which raises
    // them.
    zctest::MessageBoxCatcher boxes;
    zctest::TestFacility f;
    // No roles and no suffix mean all access, so the table is empty because of the file and not
    // because of missing rights.
    Load(f, std::nullopt, {}, {});
    EXPECT_TRUE(TableKeys(f).empty());
    // Comparing the whole list also checks that the box appears exactly once.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"File format error (" + ContentPath() + ")"});
    // Checked in both directions: the case with wrong header words must not log the damage line.
    EXPECT_EQ(debug.Contains("Damaged file refused (" + ContentPath() + ")"), c.damaged);
}

// Overwrites four bytes, low byte first, in its own copy of the file. The position has to leave
// four bytes up to the end, otherwise the file would grow and the case would test something else.
std::string Patched(std::string file, std::size_t at, std::uint32_t value) {
    std::string v;
    zctest::PutU32(v, value);
    return file.replace(at, 4, v);
}

// This file has 50 bytes: the entry count at 12, the entry's offset at 20, its fixed part in 24 to
// 37 and its texts in 38 to 49. The cuts and patches below rely on these positions.
const std::string kGood = BuildUiContent({{1000, 1, {"a", "b", "c", "d", "e", "f"}}});

// A count of 5000 needs an index up to byte 40016. The offset 0xFFFFFFF0 is so large that adding
// the 20 bytes an entry takes at least would wrap to 4 in 32-bit arithmetic. The cut to 30 bytes
// ends inside the fixed part, which needs 38, and the last cut drops one NUL.
INSTANTIATE_TEST_SUITE_P(
    Facility, ContentFileCases,
    ::testing::Values(ContentFileCase{"HeaderCutShort", kGood.substr(0, 10), true},
                      ContentFileCase{"IndexRunsPastTheEnd", Patched(kGood, 12, 5000), true},
                      ContentFileCase{"EntryStartsPastTheEnd", Patched(kGood, 20, 0xFFFFFFF0u), true},
                      ContentFileCase{"FixedPartCutShort", kGood.substr(0, 30), true},
                      ContentFileCase{"LastTextUnterminated", kGood.substr(0, kGood.size() - 1), true},
                      ContentFileCase{"WrongHeaderWords", Patched(kGood, 8, 15), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A second process finds the shared copy of the first process's file, whatever its suffix.
TEST(Facility, ASecondProcessReadsTheFirstProcessesTable) {
    // The parent part is written out here because two child processes have to overlap, with
    // different settings in one root.
    if (!zctest::InChild()) {
        zctest::InstallRoot root("root");
        root.WriteSystemData("uicontent_a.dat", BuildUiContent({{1000, 1, {"", "first", "scr1000.dll"}}}));
        root.WriteSystemData("uicontent_b.dat", BuildUiContent({{1000, 1, {"", "second", "scr1000.dll"}},
                                                                {2000, 1, {"", "only b", "scr2000.dll"}}}));
        root.WriteSystemData("AccessControl_a.dat", kAccess16);
        root.WriteSystemData("AccessControl_b.dat", kAccess16);
        zctest::InstallRoot::Held first;
        root.Set("SUFFIX", "_a");
        root.StartHeld(first);
        // The second process may start only after the first has loaded its table; otherwise either
        // file could become the shared one.
        ASSERT_TRUE(first.WaitReady());
        // The copy takes its own SUFFIX, while both objects lead to the same installation.
        zctest::InstallRoot second_root = root;
        second_root.Set("SUFFIX", "_b");
        EXPECT_EQ(second_root.RunChild(), 0);
        // The first process is let go only now, so it was alive for the whole run of the second.
        EXPECT_EQ(first.Release(), 0);
        return;
    }
    // From here on the same code runs in both child processes, which differ only in their SUFFIX
    // setting.
    zctest::MarkChildRan();
    zctest::TestFacility f;
    const std::string suffix = zctest::ChildSetting("SUFFIX");
    Load(f, suffix, {}, {});
    zelcore::STUICONTENTINFO* info = nullptr;
    ASSERT_TRUE(f.FindUIContentInfo(1000, info));
    // The second process's own file says "second" and also lists 2000. Finding "first" and no 2000
    // shows that its file was not used.
    EXPECT_STREQ(info->pszText[1], "first");
    EXPECT_FALSE(f.FindUIContentInfo(2000, info));
    // Only the first process waits, and it does so after loading, so that being ready means the
    // table is there. The second has to exit on its own, since the parent waits for its exit code.
    if (suffix == "_a") zctest::ChildReadyAndWait();
}

// ---- screens from their modules ----------------------------------------------------------

const std::vector<ScreenEntry> kModuleScreens = {
    {1000, 1, {"", "Sample", "scr1000.dll;extra"}},
    {1001, 3, {"", "Sample 3", "scr1000.dll"}},
    {150, 7, {"", "No type", "scr1000.dll"}},
    {1100, 1, {"", "Up", "../scr1100.dll"}},
    {1101, 1, {"", "Down", "sub/scr1101.dll"}},
    {1102, 1, {"", "Back", "..\\scr1100.dll"}},
    {1103, 1, {"", "Nameless", ""}},
    {1200, 1, {"", "Missing", "scr1200.dll"}},
    {1300, 1, {"", "No factory", "empty.dll"}},
    {sample::kNotAScreen, 1, {"", "", "scr1000.dll"}},
    {sample::kStartFails, 1, {"", "", "scr1000.dll"}},
    {sample::kReturnsNull, 1, {"", "", "scr1000.dll"}},
    {2000, 2, {"", "Builder", "", "chart.vdx"}},
    {4000, 4, {"", "Composite", "layout.xml;Chart.VDX", "builder.vdx"}},
    {4001, 4, {"", "Composite dll", "layout2.xml;scr5000.DLL"}},
    {4002, 4, {"", "Composite other", "layout3.xml;readme.txt"}},
    {4003, 4, {"", "Composite unsafe", "layout4.xml;../scr1100.dll"}},
};

// The table names modules with .dll, while the files on disk end in .so. One sample module is
// placed under several names, so a test can tell which copy was loaded by asking the screen for
// its module file. No scr1200.so is placed, which gives the case of a missing module.
void PrepareModules(zctest::InstallRoot& root) {
    root.WriteSystemData("uicontent.dat", BuildUiContent(kModuleScreens));
    root.WriteSystemData("AccessControl.dat", kAccess16);
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "Screen/scr1000.so");
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "Screen/scr5000.so");
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "libzelcontrol.so");
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "libzelcomposite.so");
    root.PlaceModule(ZELCORE_EMPTY_MODULE, "Screen/empty.so");
    // What a name with a path in it would reach.
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "scr1100.so");
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "Screen/sub/scr1101.so");
}

// Gives null both for a null screen and for a failed query, so one check on the result covers
// both. The pointer is borrowed: the tests drop a screen with a single Release on its own object
// and then find no live objects. The cast holds only for screens made by the sample module.
sample::ISampleScreen* Sample(zelcore::IZelScreen* screen) {
    void* out = nullptr;
    if (screen == nullptr || screen->GetUnknown()->QueryInterface(zelcore::IID_IZelOwnInterface, &out) != 0)
        return nullptr;
    return static_cast<sample::ISampleScreen*>(out);
}

// Tells "not loaded" from "loaded but empty": -1 means that the module is not in the process or
// lacks the export, 0 that it is loaded and all its objects are gone.
int LiveSampleObjects(const std::string& module) {
    // RTLD_NOLOAD gives a handle only if the module is already loaded, so asking does not load it
    // and spoil the answer.
    void* handle = dlopen(module.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return -1;
    auto live = reinterpret_cast<SampleLiveObjectsFn>(dlsym(handle, kSampleLiveObjectsExport));
    const int count = live != nullptr ? live() : -1;
    // A successful dlopen adds a reference even with RTLD_NOLOAD. It is given back after the call,
    // while the function pointer is still valid.
    dlclose(handle);
    return count;
}

// A context as a frame fills it for one screen.
struct Context {
    // The holder is declared below but is initialized before this body runs, so its handle can be
    // used here. The values set are the ones the tests later look for in the started screen and
    // its block.
    explicit Context(int screen) {
        tbcx_SetSubTrCode(holder.m_hCtx, screen);
        tbcx_SetCallerFrameType(holder.m_hCtx, PFMODE_FLOATING);
        tbcx_SetCreateOrg(holder.m_hCtx, 0x101);
        tbcx_SetFontSize(holder.m_hCtx, 12);
        tbcx_SetBold(holder.m_hCtx, true);
        tbcx_SetVectored(holder.m_hCtx, true);
    }
    zelcore::CTBCX_CREATECONTEXT holder{tbcx_MakeTRCREATECONTEXT()};
};

TEST(Facility, CreatesAScreenFromItsModuleAndTellsItsListeners) {
    if (zctest::RanInInstallRoot(PrepareModules)) return;

    zctest::App();
    zctest::TestFacility f;
    Load(f, std::nullopt, {}, {});
    zctest::TestWindow frame(nullptr, pal::RECT{0, 0, 400, 300});
    zctest::TestSite site(&frame);
    // Lets the site act as frame mediator, which the last check on the screen's block depends on.
    site.offer_mediator_ = true;

    Context ctx(1000);
    zelcore::IZelScreen* screen = f.CreateUIContent(ctx.holder.m_hCtx, &site, false);
    ASSERT_NE(screen, nullptr);
    sample::ISampleScreen* sample = Sample(screen);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->CreatedScreen(), 1000);
    // The module text is "scr1000.dll;extra", yet no file text reaches the module for a type 1
    // screen.
    EXPECT_STREQ(sample->CreatedFile(), "");
    EXPECT_EQ(sample->CreatedSite(), &site);
    EXPECT_EQ(std::string(sample->ModuleFile()), zctest::ChildTrade() + "/Screen/scr1000.so");
    EXPECT_EQ(screen->GetSite(), &site);
    EXPECT_EQ(site.notified_, screen);
    // The order counts: the site hears of the screen first and is asked for the parent window
    // after that.
    EXPECT_EQ(site.calls_, (std::vector<std::string>{"Notify13", "ChangeParent2"}));
    // Started once in the host window's client area.
    EXPECT_EQ(sample->StartCount(), 1);
    EXPECT_EQ(sample->StartParent(), frame.hwnd());
    EXPECT_EQ(sample->StartOrigin(), 0x101u);
    const pal::RECT rc = sample->StartRect();
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 400);
    EXPECT_EQ(rc.bottom, 300);
    // The screen's block.
    const HTBI h = screen->GetHTBI();
    // Both bits of 0x21 have to be set; the mask leaves the other bits out of the check.
    EXPECT_EQ(tbi_GetTBIType(h, 0) & 0x21u, 0x21u);
    EXPECT_EQ(tbi_GetZelScreen(h), screen);
    EXPECT_EQ(tbi_GetFrameStyle(h) & 0x10u, 0x10u);
    EXPECT_TRUE(tbi_GetIsAbleToCloseFlag(h));
    EXPECT_FALSE(tbi_GetUseTrToolbarFlag(h));
    EXPECT_FALSE(tbi_GetUseTrIndexTabFlag(h));
    EXPECT_EQ(tbi_GetSubTrCode(h), 1000);
    EXPECT_EQ(tbi_GetFrameMode(h), PFMODE_FLOATING);
    EXPECT_EQ(tbi_GetFontSize(h), 12);
    EXPECT_TRUE(tbi_GetBold(h));
    EXPECT_TRUE(tbi_GetVectored(h));
    // The cast picks the mediator base of the site, whose address may differ from that of the site
    // itself.
    EXPECT_EQ(tbi_GetFrameMediatorPtr(h), static_cast<zelcore::IZelEventFrameMediator*>(&site));

    // A second screen of the same module: one module record, counted twice.
    zctest::TestSite site2(&frame);
    Context ctx2(1001);
    zelcore::IZelScreen* screen2 = f.CreateUIContent(ctx2.holder.m_hCtx, &site2, false);
    ASSERT_NE(screen2, nullptr);
    // The record is keyed by the name from the table, with .dll, although the file loaded is
    // scr1000.so.
    const std::string module = zctest::ChildTrade() + "/Screen/scr1000.dll";
    ASSERT_EQ(f.Modules().size(), 1u);
    EXPECT_EQ(f.Modules().count(module), 1u);
    EXPECT_EQ(f.Modules().at(module).nScreenCount, 2);
    EXPECT_EQ(f.Screens().size(), 2u);
    EXPECT_EQ(LiveSampleObjects(zctest::ChildTrade() + "/Screen/scr1000.so"), 2);

    // Moved to an MDI frame, the screen tells its listener and posts to the new host.
    zctest::TestWindow new_frame;
    zctest::TestWindow listener;
    // The window that the site leads the screen to on its next change of parent.
    site.next_ = &new_frame;
    tbi_AddPFMODEListener(h, listener.hwnd());
    EXPECT_EQ(screen->ChangeParentMode(PFMODE_MDICHILD), 0);
    // The listener has its message as soon as the call returns, without draining a queue. The size
    // is asserted because the next line reads the first element.
    const auto told = listener.MessagesOf(zelcore::WM_ZEL_PFMODECHANGED);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].wParam, 0u);
    // The new host's message is posted, not sent, so it shows up only after its queue is drained.
    new_frame.DrainPosted();
    EXPECT_EQ(new_frame.MessagesOf(zelcore::WM_ZEL_PFMODECHANGED).size(), 1u);
    EXPECT_EQ(new_frame.MessagesOf(zelcore::WM_ZEL_PFMODECHANGED)[0].wParam, 0u);

    screen->GetUnknown()->Release();
    screen2->GetUnknown()->Release();
    // The answer is 0 and not -1: both objects are gone, while the module itself is still loaded.
    EXPECT_EQ(LiveSampleObjects(zctest::ChildTrade() + "/Screen/scr1000.so"), 0);
}

struct ModuleChoice {
    int screen;
    // Passed on as the last argument of CreateUIContent. For type 4 it moves the choice to the
    // second part of the module text.
    bool extension;
    const char* module;  // the file loaded, under the trade folder
    const char* file;    // the file text handed to zelCreateScreen
};

// Each content type reaches its module, and each module's own zelCreateScreen is called.
TEST(Facility, ChoosesTheModuleByTypeAndExtension) {
    if (zctest::RanInInstallRoot(PrepareModules)) return;

    zctest::App();
    zctest::TestFacility f;
    Load(f, std::nullopt, {}, {});
    zctest::TestWindow frame;
    // Screen 4000 has the text "layout.xml;Chart.VDX". With the extension, the ending .VDX leads
    // to the control module, which gets the next text, builder.vdx; without it, the composite
    // module gets layout.xml. For 4001 the second part, scr5000.DLL, names a module in the Screen
    // folder. The upper-case endings check that case does not matter.
    const ModuleChoice choices[] = {
        {1001, false, "Screen/scr1000.so", ""},
        {2000, false, "libzelcontrol.so", "chart.vdx"},
        {4000, true, "libzelcontrol.so", "builder.vdx"},
        {4000, false, "libzelcomposite.so", "layout.xml"},
        {4001, true, "Screen/scr5000.so", ""},
        {1000, true, "Screen/scr1000.so", ""},  // the extension rule is only for type 4
    };
    for (const ModuleChoice& c : choices) {
        SCOPED_TRACE(c.screen);
        zctest::TestSite site(&frame);
        Context ctx(c.screen);
        zelcore::IZelScreen* screen = f.CreateUIContent(ctx.holder.m_hCtx, &site, c.extension);
        sample::ISampleScreen* sample = Sample(screen);
        // A null screen also ends up here as null, so the Release below has a screen to work on.
        ASSERT_NE(sample, nullptr);
        // Every copy holds the same code, so only the module's own path shows which one was
        // chosen.
        EXPECT_EQ(std::string(sample->ModuleFile()), zctest::ChildTrade() + "/" + c.module);
        EXPECT_STREQ(sample->CreatedFile(), c.file);
        screen->GetUnknown()->Release();
    }
}

// The box text has to match in full, while the log text may be any part of what was captured.
struct Failure {
    int screen;
    bool extension;
    std::string box;  // expected message box, "" for none
    std::string log;  // expected part of a framework-log line, "" for none
};

TEST(Facility, RefusesScreensThatCannotBeMade) {
    if (zctest::RanInInstallRoot(PrepareModules)) return;

    zctest::App();
    zctest::EnableFrameworkLog();
    zctest::TestFacility f;
    Load(f, std::nullopt, {}, {});
    zctest::TestWindow frame;
    const std::string screen_dir = zctest::ChildTrade() + "/Screen";
    // Screen 150 has type 7, which counts as not specified. The backslash in 1102 is refused like
    // a slash, and 4003 shows that the second part of the text is checked too. In 4002 the ending
    // .txt fits no module, so the name in the message is empty. The last three reach the sample
    // module and fail there without a message.
    const std::vector<Failure> failures = {
        {777, false, "", ""},  // not in the table
        {150, false, "No screen [#0150] information. (Type not specified)", ""},
        {1100, false, "", "Module name refused (../scr1100.dll)"},
        {1101, false, "", "Module name refused (sub/scr1101.dll)"},
        {1102, false, "", "Module name refused (..\\scr1100.dll)"},
        {1103, false, "", "Module name refused ()"},
        {4003, true, "", "Module name refused (../scr1100.dll)"},
        {1200, false, "Failed to load module [" + screen_dir + "/scr1200.so]", ""},
        {4002, true, "Failed to load module []", ""},
        {1300, false, "Could not find function zelCreateScreen in module" + screen_dir + "/empty.so.", ""},
        {sample::kReturnsNull, false, "", ""},
        {sample::kNotAScreen, false, "", ""},
        {sample::kStartFails, false, "", ""},
    };
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.screen);
        // A new capture and a new box list for each case keep one case's messages out of the next.
        zctest::DebugCapture debug;
        zctest::MessageBoxCatcher boxes;
        zctest::TestSite site(&frame);
        Context ctx(c.screen);
        EXPECT_EQ(f.CreateUIContent(ctx.holder.m_hCtx, &site, c.extension), nullptr);
        // An empty text here means that no box at all may appear.
        EXPECT_EQ(boxes.texts, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        for (pal::UINT type : boxes.types)
            EXPECT_EQ(type, pal::MB_OK);  // an OK button only
        // An empty log text is skipped, so these cases do not claim that nothing was logged.
        if (!c.log.empty()) {
            EXPECT_TRUE(debug.Contains(c.log));
        }
    }
    // A site that refuses the screen.
    zctest::TestSite refusing(&frame);
    // Screen 1000 can be created in the other tests, so the null result here comes from the site's
    // answer of 0.
    refusing.change_parent2_answer_ = 0;
    Context ctx(1000);
    EXPECT_EQ(f.CreateUIContent(ctx.holder.m_hCtx, &refusing, false), nullptr);

    // Every object made on the way was released, and nothing outside the Screen folder loaded.
    EXPECT_EQ(LiveSampleObjects(screen_dir + "/scr1000.so"), 0);
    // These copies lie where the refused names would lead; -1 means that they were not loaded.
    EXPECT_EQ(LiveSampleObjects(zctest::ChildTrade() + "/scr1100.so"), -1);
    EXPECT_EQ(LiveSampleObjects(screen_dir + "/sub/scr1101.so"), -1);
    // A screen that failed part of the way must not stay in the facility's list either.
    EXPECT_TRUE(f.Screens().empty());
}

}  // namespace
