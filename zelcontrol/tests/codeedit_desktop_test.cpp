// The stock-code editor of a screen on a real X server with a window manager (Xvfb and openbox),
// met the way a user meets it: real clicks and keys (XTest) into a screen module opened through
// the screen factory, on zeldata's fabricated code tables in an installation root.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../script/scriptentry.h"
#include "../scriptctl/script_accounteditor.h"
#include "../trading/codeeditor.h"
#include "../trading/tradingdata.h"
#include "masters_root.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"
#include "zelcore_testing.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
using qbdesktop::Desk;
using zelcontrol::buCScreen;

constexpr int kLong = 30000;  // ms: generous, for a loaded machine

// A screen with a stock-code editor and, after it, an edit: the editor notes each code update.
const char* const kCodeScreen =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; CodeEditor codeStock; Edit edtNext;\n"
    "array<int> g_log;\n"
    "int Count() { return int(g_log.length()); }\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(4, \"Code\");\n"
    "  if (g_screen.Create(h, 0, 0, 320, 120, 0) < 0) return 0;\n"
    "  Hwnd s = g_screen.GetHandle();\n"
    "  codeStock._SetName(9, \"codeStock\");\n"
    "  codeStock.CreateS(s, \"PosLeft|2|10|PosTop|2|10|Width|3|150|Height|2|22|\");\n"
    "  edtNext._SetName(7, \"edtNext\");\n"
    "  edtNext.CreateS(s, \"PosLeft|3|180|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  return g_screen.OnInitialUpdate(); }\n"
    "void codeStock_OnCodeUpdate() { g_log.insertLast(1); }\n";

template <class T>
T* Named(zelcontrol::ncsCContainerBase& container, const std::string& name) {
    for (zelcontrol::IVDPUIC* child : container.Children())
        if (*child->GetName() == name) return dynamic_cast<T*>(child);
    return nullptr;
}

// The screen module "Code" in a screen folder of the test's own, where the script engine finds it;
// the engine, or 0 without one.
HVDPRTE PlaceCodeScreen() {
    const HVDPRTE engine = zelcontrol::VDRunner::GetInstance().m_hEngine;
    if (engine == 0) return 0;
    const std::string folder = qbtest::MakeTempSubdir("screens");
    br_RTEseSetVdxPath(engine, folder.c_str());
    qbtest::WriteFile(folder + "/Code.vdx", kCodeScreen);
    return engine;
}

bool HasFocus(pal::CWnd* wnd) {
    pal::CWnd* focus = pal::CWnd::GetFocus();
    return wnd != nullptr && focus != nullptr && (focus == wnd || wnd->IsChild(focus));
}

}  // namespace

// What stands at the memo store's place ("User/PimMemo3.mno") when the user opens a screen with a
// stock-code editor and closes it again, with yesterday's good backup of the store beside it.
struct DamagedStore {
    const char* name;
    std::function<void(const std::string& store)> make;
    bool unreadable;         // the user is told, and the store is never saved over
    bool needsNoReadRights;  // shown only by a user whom a file's mode keeps from reading it
    bool damaged = false;    // lines that are no memos: the user is told, and the store kept aside
};

const std::string kSeparator(61, '=');
const std::string kGoodStore = "20240102@A000001/first memo\r\n" + kSeparator + "\r\n" +
                               "20240103@A000002/second memo\r\n" + kSeparator + "\r\n";
const char* const kYesterdaysBackup = "20000101_PimMemo3.bak";

const DamagedStore kDamagedStores[] = {
    // A link to memory that opens but whose reading fails, whoever reads it (root as well).
    {"UnreadableForAnyone",
     [](const std::string& store) { std::filesystem::create_symlink("/proc/self/mem", store); }, true, false},
    // The store with its memos and no read permission: only a user who cannot read it shows it.
    {"WithoutReadPermission",
     [](const std::string& store) {
         qbtest::WriteFile(store, kGoodStore);
         std::filesystem::permissions(store, std::filesystem::perms::none);
     },
     true, true},
    {"Empty", [](const std::string& store) { qbtest::WriteFile(store, ""); }, false, false},
    // Random bytes without a "/": no line of them reads as a memo.
    {"RandomBytes",
     [](const std::string& store) {
         std::mt19937 random(7);
         std::string bytes(4096, '\0');
         for (char& b : bytes) {
             b = static_cast<char>(random() & 0xFF);
             if (b == '/') b = '.';
         }
         qbtest::WriteFile(store, bytes);
     },
     false, false, true},
};

void PrintTo(const DamagedStore& c, std::ostream* os) {
    *os << c.name;
}

class MemoStoreThroughACodeEditor : public testing::TestWithParam<DamagedStore> {};

// This user reads a file whatever its mode says (root, or a user with the capability).
bool ReadsEveryFile() {
    const std::string probe = qbtest::TempDir() + "/mode-probe";
    qbtest::WriteFile(probe, "x");
    std::filesystem::permissions(probe, std::filesystem::perms::none);
    const bool reads = ::access(probe.c_str(), R_OK) == 0;
    std::filesystem::remove(probe);
    return reads;
}

// The user types the start of a code into the screen's code field: the auto-search list opens
// under it; Enter takes the list's code, as Enter on a whole code does, and the screen goes on
// to its next field.
TEST(CodeEditorOnADesktop, EnterOnTheAutoSearchListGoesOnToTheNextField) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    paltest::GuiApp();
    const HVDPRTE engine = PlaceCodeScreen();
    ASSERT_NE(engine, 0u);

    screen_test::Site site(360, 160);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Code", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    auto* started = static_cast<zelcore::IZelScreen*>(z);
    started->SetSite(&site);
    ASSERT_EQ(started->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 320, 120), 1);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    ASSERT_NE(screen, nullptr);
    const std::string module = screen->ModuleName();

    auto* editor = Named<CCexContainer>(*screen, "codeStock");
    auto* next = Named<pal::CWnd>(*screen, "edtNext");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(next, nullptr);
    // The list is made a moment after the editor; typing before that shows none.
    ASSERT_TRUE(paltest::WaitUntil([&] { return !editor->AutoListPending(); }, kLong));

    pal::CWnd& field = editor->Sect().edit;
    // Into the code field from the next one, as the user clicks.
    for (pal::CWnd* into : {next, &field}) {
        pal::POINT at{4, 6};
        into->ClientToScreen(&at);
        Desk().Click(at.x, at.y);
        ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(into); }, kLong));
    }
    Desk().Type("A00");
    ASSERT_TRUE(paltest::WaitUntil(
        [&] {
            return field.GetWindowText() == "A00" && editor->AutoList() != nullptr &&
                   editor->AutoList()->IsWindowVisible();
        },
        kLong))
        << "the list did not open for \"" << field.GetWindowText() << "\" (list "
        << (editor->AutoList() == nullptr ? "none" : "made") << ")";
    const int updates = screen_test::Run(engine, module, "int Count()");

    Desk().Key("Return");
    ASSERT_TRUE(
        paltest::WaitUntil([&] { return screen_test::Run(engine, module, "int Count()") > updates; }, kLong))
        << "the script heard of no code";
    EXPECT_EQ(field.GetWindowText(), "A000000");
    EXPECT_FALSE(editor->AutoList()->IsWindowVisible());
    EXPECT_TRUE(paltest::WaitUntil([&] { return HasFocus(next); }, kLong))
        << "the focus is in "
        << (pal::CWnd::GetFocus() != nullptr ? pal::CWnd::GetFocus()->GetClassName() : "nothing");
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "codeeditor_list_enter_failed");

    screen->DestroyWindow();
    unknown->Release();
}

// The user opens a screen with a stock-code editor, clicks into its code field and closes the
// screen, with a store that cannot be read, an empty one or one of random bytes: a store that
// cannot be read is not saved over and the user is told once; one of random bytes is kept aside
// and the user told; the last good backup stays, and no backup of a bad store takes its place.
TEST_P(MemoStoreThroughACodeEditor, NeitherTheStoreNorTheLastGoodBackupIsLost) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    const DamagedStore& c = GetParam();
    if (c.needsNoReadRights && ReadsEveryFile()) GTEST_SKIP() << "this user reads a file without read rights";
    if (zctest::RanInInstallRoot([&](zctest::InstallRoot& root) {
            zctest::WriteFabricatedMasters(root);
            const std::string user = root.Trade() + "/User";
            std::filesystem::create_directories(user);
            qbtest::WriteFile(user + "/" + kYesterdaysBackup, kGoodStore);
            c.make(user + "/PimMemo3.mno");
        }))
        return;
    paltest::GuiApp();
    zctest::EnableFrameworkLog();
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    const std::string user = zctest::ChildTrade() + "/User";
    const std::string store = user + "/PimMemo3.mno";
    const auto storeBefore = std::filesystem::symlink_status(store).type();
    const auto storeSize = std::filesystem::is_regular_file(std::filesystem::symlink_status(store))
                               ? std::filesystem::file_size(store)
                               : 0;
    const HVDPRTE engine = PlaceCodeScreen();
    ASSERT_NE(engine, 0u);

    screen_test::Site site(360, 160);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = screen_test::StartScreen(site, "Code", &unknown);
    ASSERT_NE(screen, nullptr);
    auto* editor = Named<CCexContainer>(*screen, "codeStock");
    ASSERT_NE(editor, nullptr);
    pal::CWnd& field = editor->Sect().edit;
    pal::POINT at{4, 6};
    field.ClientToScreen(&at);
    Desk().Click(at.x, at.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(&field); }, kLong));
    screen->DestroyWindow();
    unknown->Release();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    EXPECT_EQ(qbtest::ReadFile(user + "/" + kYesterdaysBackup), kGoodStore) << "the last good backup";
    EXPECT_FALSE(std::filesystem::exists(user + "/" + zelcontrol::trading::Today() + "_PimMemo3.bak"))
        << "a backup of a bad store";
    if (c.unreadable) {
        EXPECT_EQ(std::filesystem::symlink_status(store).type(), storeBefore) << "the store was saved over";
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(store))) {
            EXPECT_EQ(std::filesystem::file_size(store), storeSize);
        }
        ASSERT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, kLong)) << "the user was not told";
        EXPECT_EQ(boxes.size(), 1u);
        // The day's log names the store.
        std::string logs;
        for (const auto& entry : std::filesystem::directory_iterator(zctest::ChildTrade() + "/System/log"))
            logs += qbtest::ReadFile(entry.path().string());
        EXPECT_NE(logs.find(store + " could not be read"), std::string::npos) << logs;
    } else if (c.damaged) {
        ASSERT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, kLong)) << "the user was not told";
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("memo file was damaged"), std::string::npos) << boxes[0];
        EXPECT_TRUE(std::filesystem::exists(user + "/" + zelcontrol::trading::Today() + "_PimMemo3.damaged"));
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    pal::SetMessageBoxHook({});
}

INSTANTIATE_TEST_SUITE_P(Stores, MemoStoreThroughACodeEditor, testing::ValuesIn(kDamagedStores),
                         [](const testing::TestParamInfo<DamagedStore>& info) { return info.param.name; });
