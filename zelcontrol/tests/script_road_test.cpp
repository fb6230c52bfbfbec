// A builder screen on the real request road: a request and a subscription of the screen's
// window travel through WexMain32 and QBWexServer to hostsim, and the reply and the
// publications reach the screen's script as OnWexRp and OnWexPb.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../script/scriptentry.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore_testing.h"

using namespace std::chrono_literals;

namespace {

using namespace zelcontrol;

// The handlers carry the name given by _SetName, so "Road" must match the prefix of Road_OnWexRp
// and Road_OnWexPb. Get exposes the globals by number: 0 the request id, 1 the reply handle, 2 the
// publication count, 3 whether the ids joined so far are exactly "SCR0001||", that is one id, then
// an empty one, each closed by a bar.
const char* const kRoad =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; int g_rp = 0; uint g_map = 0; int g_pbs = 0; String g_ids;\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(4, \"Road\");\n"
    "  if (g_screen.Create(h, 0, 0, 200, 100, 0) < 0) return 0; return g_screen.OnInitialUpdate(); }\n"
    "void Road_OnWexRp(int nRqID, uint unParam) { g_rp = nRqID; g_map = unParam; }\n"
    "void Road_OnWexPb(int nPbID, uint unParam) { ++g_pbs; g_ids += g_screen.GetUserScreenID(unParam) + "
    "\"|\"; "
    "}\n"
    "int Get(int which) { return which == 0 ? g_rp : which == 1 ? int(g_map) : which == 2 ? g_pbs :\n"
    "  (g_ids == \"SCR0001||\" ? 1 : 0); }\n";

// Calls the module's Get through the engine, in a context made and released per call. A module
// without that declaration gives -1, which none of the waits below takes for success.
int Get(const std::string& module, int which) {
    const HVDPRTE engine = VDRunner::GetInstance().m_hEngine;
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, module.c_str(), "int Get(int which)", &type);
    if (fn < 0) return -1;
    HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
    br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(which));
    br_RTEscExecute(ctx);
    const int value = static_cast<int>(br_RTEscGetReturnDWord(ctx));
    br_RTEscRelease(ctx);
    return value;
}

// "hexdata" of a publication: a 12-byte screen id and the 32-bit frame window it is meant for.
std::string PublicationHex(const std::string& id, std::uint32_t window) {
    std::string bytes = id;
    // Pads with NULs to the fixed width: "SCR0001" is 7 bytes and gains 5, so the window always
    // starts at offset 12.
    bytes.resize(12, '\0');
    // Low byte first: window 0x00012345 is appended as 45 23 01 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((window >> (8 * i)) & 0xFF));
    std::string hex;
    // The unsigned type matters: a negative char would widen to int and print as ffffffxx instead
    // of two digits.
    for (unsigned char b : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof(pair), "%02x ", b);
        hex += pair;
    }
    return hex;
}

TEST(ScriptRoad, RepliesAndPublicationsReachTheScreensScript) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    zctest::App();
    // Answers each message box at once, so that none can block the unattended run.
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    const std::string root = qbtest::MakeInstallRoot("root");
    const std::string server = wexe2e::StageServer(root, QBWEXSERVER_PATH);
    std::string error;
    ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
    const std::string fixtures = qbtest::MakeTempSubdir("fixtures");
    // The reply text "hello" is what WexGetRp must return further down.
    qbtest::WriteFile(fixtures + "/rq/t.screen", "data hello\n");

    // The screen, in a frame window whose handle the publications name.
    const std::string vdx = root + "/trade/Screen";
    qbtest::WriteFile(vdx + "/Road.vdx", kRoad);
    br_RTEseSetVdxPath(VDRunner::GetInstance().m_hEngine, vdx.c_str());
    zctest::TestWindow frame(nullptr, pal::RECT{0, 0, 400, 300});
    zctest::TestSite site(&frame);
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Road", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    ASSERT_EQ(unknown->QueryInterface(0x8004, &z), pal::S_OK);
    auto* screen = static_cast<zelcore::IZelScreen*>(z);
    screen->SetSite(&site);
    ASSERT_EQ(screen->StartScreen(frame.hwnd(), 1, 0, 0, 0, 200, 100), 1);
    const pal::HWND hwnd = screen->GetHwnd();
    ASSERT_NE(hwnd, 0u);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    // The void pointer holds a CWnd address, so it is cast to CWnd first and only then down to
    // buCScreen; a direct cast would skip any base-class pointer adjustment.
    const std::string module = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd))->ModuleName();
    const auto frame32 = static_cast<std::uint32_t>(frame.hwnd());
    // Written only now because the frame's handle was unknown earlier, and before the host starts.
    // The second record names handle + 1, a window other than this frame, so its screen id must
    // come out empty.
    qbtest::WriteFile(fixtures + "/pb/t.screen.pb", "hexdata " + PublicationHex("SCR0001", frame32) +
                                                        "\nhexdata " + PublicationHex("OTHER", frame32 + 1) +
                                                        "\n");

    auto host = std::make_unique<wexe2e::HostSim>(
        HOSTSIM_PATH, fixtures, root + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"});
    ASSERT_GT(host->Port(), 0);
    ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
    ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
    // Taken while connected, since the teardown needs it after WexMainEnd to see the process go.
    const pal::DWORD server_pid = wexe2e::ServerPid();
    ASSERT_NE(server_pid, 0u);

    // A request of the screen's window: its reply reaches OnWexRp with the request id and a
    // reply the API hands out.
    const int rq = WexRq(hwnd, "t.screen", "abc", 3, 0, 20, 1, 0, 0);
    ASSERT_GT(rq, 0);
    // The reply arrives through the message loop, so the test pumps while it polls the script; a
    // timeout prints the host's output.
    EXPECT_TRUE(wexe2e::PumpUntil([&] { return Get(module, 0) == rq; }, 20000ms)) << host->Out();
    const int map = Get(module, 1);
    EXPECT_GT(map, 0);
    char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {}, data[64] = {};
    int flags = 0;
    const int n = WexGetRp(hwnd, map, subject, data, sizeof data, &flags, text, 0, nullptr);
    // The guard keeps a negative result from turning into a huge size_t length.
    EXPECT_EQ(std::string(data, n > 0 ? static_cast<std::size_t>(n) : 0u), "hello");

    // Publications: the one meant for this screen's frame gives its screen id, the other none.
    const int sb = WexSbExt(hwnd, "t.screen.pb", 3, 0);
    ASSERT_GT(sb, 0);
    EXPECT_TRUE(wexe2e::PumpUntil([&] { return Get(module, 2) >= 2; }, 20000ms)) << host->Out();
    // The wait accepts two or more; this check rejects a surplus publication already counted.
    EXPECT_EQ(Get(module, 2), 2);
    EXPECT_EQ(Get(module, 3), 1);
    WexSbc(hwnd, sb);

    // The screen lets go of the site and its window is destroyed while the reference is still
    // held; Release must then return 0, which shows that no other reference is left.
    screen->SetSite(nullptr);
    static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd))->DestroyWindow();
    EXPECT_EQ(unknown->Release(), 0);
    WexMainEnd();
    // The server gets five seconds to exit by itself, then is killed and waited for, so that it
    // does not outlive the test. The host is stopped after it.
    if (!wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(server_pid); }, 5000ms)) {
        pal::Process::Kill(server_pid);
        pal::Process::Wait(server_pid, 5000);
    }
    host.reset();
    pal::SetMessageBoxHook({});
}

}  // namespace
