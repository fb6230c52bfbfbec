// The login window: its form states painted (grabs saved as artefacts), keyboard use, the field
// checks, the update reports, and the sign-on outcomes with a stand-in sign-on component.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fake_pc_client.h"
#include "login_window.h"
#include "pal/com.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/registry.h"
#include "paltest/guitest.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "signon/signon.h"
#include "starter_services.h"
#include "update/dn_client.h"

namespace fs = std::filesystem;
using namespace qbstarter;

namespace {

// A sign-on component that records its calls; the test fires its events.
class FakeSignOn : public pal::com::ComObject<IExSignOn, pal::IConnectionPointContainer> {
public:
    static inline FakeSignOn* last = nullptr;
    static inline pal::HRESULT sign_on_result = pal::S_OK;
    std::vector<std::string> calls;
    pal::com::ConnectionPoint point{*this, _IExSignOnEvents::kIid};

    FakeSignOn() { last = this; }
    ~FakeSignOn() override {
        if (last == this) last = nullptr;
    }
    pal::HRESULT SignOn(pal::BSTR project, pal::BSTR id, pal::BSTR password,
                        pal::BSTR new_password) override {
        calls.push_back("SignOn " + pal::com::BstrToCp949(project) + " " + pal::com::BstrToCp949(id) + " " +
                        pal::com::BstrToCp949(password) + " " + pal::com::BstrToCp949(new_password));
        return sign_on_result;
    }
    pal::HRESULT Close() override {
        calls.push_back("Close");
        return pal::S_OK;
    }
    // The session's PC client, when a test gives one.
    static inline pal::com::ComPtr<FakePcClient> session;
    pal::HRESULT QuerySession(pal::VARIANT*) override { return session ? pal::S_OK : pal::E_FAIL; }
    pal::HRESULT GetInfoObject(pal::IUnknown** object) override {
        *object = nullptr;
        if (!session) return pal::E_FAIL;
        return session->QueryInterface(pal::IID_IUnknown, reinterpret_cast<void**>(object));
    }
    pal::HRESULT ResetPIN(pal::BSTR pin) override {
        calls.push_back("ResetPIN " + pal::com::BstrToCp949(pin));
        return pal::S_OK;
    }
    pal::HRESULT FindConnectionPoint(pal::REFIID iid, pal::IConnectionPoint** out) override {
        return pal::com::FindConnectionPointIn({&point}, iid, out);
    }
    void Fire(long kind, const std::string& message) {
        pal::com::Bstr a(""), m(message), c("");
        point.ForEachSink<_IExSignOnEvents>(
            [&](_IExSignOnEvents* sink) { sink->OnSignOnResult(kind, a.get(), m.get(), c.get()); });
    }
    void FireLogOff() {
        point.ForEachSink<_IExSignOnEvents>([](_IExSignOnEvents* sink) { sink->OnLogOff(); });
    }
    void FireRepeatNotice() {
        pal::com::Bstr a("Signed on elsewhere"), b("");
        point.ForEachSink<_IExSignOnEvents>(
            [&](_IExSignOnEvents* sink) { sink->OnRepeatNotice(pal::VARIANT_TRUE, a.get(), b.get()); });
    }
};

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        qbtest::ResetRegistry();  // the id an earlier sign-on saved
        folder_ = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
        fs::create_directories(folder_ + "/system/log");
        LauncherFolders().launcher = folder_;
        TradeProject().folder = folder_;
        auto factory = pal::com::MakeObject<pal::com::ClassFactory<FakeSignOn>>();
        ASSERT_EQ(pal::CoRegisterClassObject(CLSID_ExSignOn, factory.get(), pal::CLSCTX_INPROC_SERVER,
                                             pal::REGCLS_MULTIPLEUSE, &cookie_),
                  pal::S_OK);
        FakeSignOn::sign_on_result = pal::S_OK;
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return answer_;
        });
    }
    void TearDown() override {
        FakeSignOn::session = {};
        pal::SetMessageBoxHook({});
        pal::CoRevokeClassObject(cookie_);
    }

    std::unique_ptr<CQBStarter> Open(const std::string& command_line = "") {
        LaunchContext context;
        context.command_line = command_line;
        context.launcher_folder = folder_;
        context.test_mode = &test_mode_;
        auto window = std::make_unique<CQBStarter>(context);
        EXPECT_TRUE(window->CreateDlg());
        paltest::ShowAndExpose(*window);
        return window;
    }

    std::unique_ptr<CQBStarter> SignOnInTestMode(const std::string& settings,
                                                 const std::string& command_line);
    long SessionPolls() const;

    std::string LaunchKey() {
        return pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\System",
                                        "ncConnKey")
            .value_or("<none>");
    }

    std::string folder_;
    pal::DWORD cookie_ = 0;
    int test_mode_ = 0;
    int answer_ = pal::IDOK;
    std::vector<std::string> boxes_;
};

pal::COLORREF At(const QImage& image, int x, int y) {
    return paltest::PixelAt(image, x, y);
}

bool HasInk(const QImage& image, const pal::RECT& rc, bool (*match)(QColor)) {
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (match(image.pixelColor(x, y))) return true;
    return false;
}

TEST_F(LoginWindowTest, PaintsEachFormState) {
    auto window = Open();
    for (int state = 0; state <= 6; ++state) {
        window->SetFormState(state);
        const QImage image = paltest::Grab(*window);
        paltest::SaveScreenshot(image, "login_form_state_" + std::to_string(state));
        const bool input = state == 0 || state == 5;
        EXPECT_EQ(window->IdEdit().IsWindowVisible() != 0, input) << state;
        EXPECT_EQ(window->IdEdit().IsWindowEnabled() != 0, state == 0) << state;
        EXPECT_EQ(window->Progress().IsWindowVisible() != 0, state == 2 || state == 3) << state;
        // The line under the id edit belongs to the input panel (states 0, 4, 5).
        const bool line = At(image, 860, 149) == pal::RGB(0xDC, 0xDC, 0xDC);
        EXPECT_EQ(line, state == 0 || state == 4 || state == 5) << state;
        if (state == 2 || state == 3) {
            EXPECT_EQ(At(image, 648, 213), pal::RGB(20, 151, 245)) << state;
        }
    }
}

// The left picture is the installation's "Image/login_image1.png" when it has one, else the
// launcher's own banner; the close box shows its pictures; the window has its icon. Nothing is left
// an empty panel or a blank box.
TEST_F(LoginWindowTest, TheLeftPictureAndTheCloseBoxAreNeverBlank) {
    const auto colours = [](const QImage& image, const QRect& area) {
        std::set<QRgb> seen;
        for (int y = area.top(); y <= area.bottom(); y += 3)
            for (int x = area.left(); x <= area.right(); x += 3)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    {
        auto window = Open();
        const QImage image = paltest::Grab(*window);
        paltest::SaveScreenshot(image, "login_own_banner");
        EXPECT_GT(colours(image, QRect(0, 0, 600, 417)), 50u);  // a picture, not a flat field
        EXPECT_GT(colours(image, QRect(880, 5, 30, 30)), 2u);   // the close box's cross
        // The window carries the launcher's icon, the one its desktop entry shows.
        const QImage icon = window->windowIcon().pixmap(48, 48).toImage();
        ASSERT_FALSE(icon.isNull());
        EXPECT_GT(colours(icon, icon.rect()), 2u);
    }
    QImage own(600, 417, QImage::Format_RGB32);
    own.fill(QColor(200, 30, 40));
    std::filesystem::create_directories(folder_ + "/Image");
    ASSERT_TRUE(own.save(QString::fromStdString(folder_ + "/Image/login_image1.png")));
    auto window = Open();
    const QImage image = paltest::Grab(*window);
    EXPECT_EQ(At(image, 300, 200), pal::RGB(200, 30, 40));
    EXPECT_EQ(colours(image, QRect(0, 0, 600, 417)), 1u);
}

TEST_F(LoginWindowTest, HoverAndPressColourTheLinks) {
    auto window = Open();
    const pal::RECT forgot{737, 242, 867, 258};
    auto cyan = [](QColor c) { return c.red() < 90 && c.green() > 180 && c.blue() > 180; };
    auto magenta = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() > 180; };
    EXPECT_FALSE(HasInk(paltest::Grab(*window), forgot, cyan));
    pal::SendMessage(window->m_hWnd, pal::WM_MOUSEMOVE, 0, pal::MAKELPARAM(800, 250));
    EXPECT_TRUE(HasInk(paltest::Grab(*window), forgot, cyan));
    pal::SendMessage(window->m_hWnd, pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(800, 250));
    const QImage pressed = paltest::Grab(*window);
    paltest::SaveScreenshot(pressed, "login_forgot_pressed");
    EXPECT_TRUE(HasInk(pressed, forgot, magenta));
}

TEST_F(LoginWindowTest, KeyboardMovesThroughTheFormAndEscapeDoesNotClose) {
    auto window = Open();
    window->IdEdit().SetFocus();
    auto key = [&](pal::UINT vk) {
        pal::MSG msg;
        msg.hwnd = pal::CWnd::GetFocus()->m_hWnd;
        msg.message = pal::WM_KEYDOWN;
        msg.wParam = vk;
        return window->PreTranslateMessage(&msg);
    };
    EXPECT_TRUE(key(pal::VK_TAB));
    EXPECT_EQ(pal::CWnd::GetFocus(), &window->PasswordEdit());
    EXPECT_TRUE(key(pal::VK_TAB));
    EXPECT_EQ(pal::CWnd::GetFocus(), &window->ConnectButton());
    window->IdEdit().SetFocus();
    EXPECT_TRUE(key(pal::VK_RETURN));  // Enter in the id edit moves on
    EXPECT_EQ(pal::CWnd::GetFocus(), &window->PasswordEdit());
    EXPECT_TRUE(key(pal::VK_ESCAPE));
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->EndResult(), 0);

    // Enter in the password edit connects: with both fields empty the id is asked for first.
    EXPECT_TRUE(key(pal::VK_RETURN));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Login ID is empty");
    window->IdEdit().SetWindowText("u1");
    EXPECT_TRUE(key(pal::VK_RETURN));
    EXPECT_EQ(boxes_.back(), "Login Password is empty");
    // Connect with the focus in the id edit only moves the focus.
    window->PasswordEdit().SetWindowText("pw");
    window->IdEdit().SetFocus();
    window->SendMessage(pal::WM_COMMAND, 203, 0);
    EXPECT_EQ(pal::CWnd::GetFocus(), &window->PasswordEdit());
    EXPECT_EQ(window->Step(), 0);
}

// A report as FetchUpdate sends it.
void Report(CQBStarter& window, pal::ULONG_PTR code, const void* data, pal::DWORD size) {
    pal::COPYDATASTRUCT cds;
    cds.dwData = code;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(data);
    window.SendMessage(pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&cds));
}

TEST_F(LoginWindowTest, UpdateReportsMoveTheProgress) {
    auto window = Open();
    const char with_bracket[] = "system/a.so[3/10]";
    Report(*window, 1004, with_bracket, sizeof with_bracket);
    EXPECT_EQ(window->CurrentFile(), "system/a.so");
    const char plain[] = "system/b.so";
    Report(*window, 1004, plain, sizeof plain);
    EXPECT_EQ(window->CurrentFile(), "system/b.so");
    std::int32_t total = 400, done = 100;
    Report(*window, 1001, &total, 4);
    Report(*window, 1002, &done, 4);
    EXPECT_DOUBLE_EQ(window->Percent(), 25.0);
    EXPECT_EQ(window->Progress().GetPos(), 25);
    window->SetFormState(2);
    paltest::SaveScreenshot(paltest::Grab(*window), "login_update_progress");
}

// The launcher against a download server whose release lacks a file: the version check finds
// the installation out of date and starts the FetchUpdate of the launcher's folder, here a
// stand-in that runs until the test lets it end; the test sends its reports.
class LoginWindowUpdateTest : public LoginWindowTest {
protected:
    void SetUp() override {
        LoginWindowTest::SetUp();
        LauncherRuntimeFlags::Get().restart_after_update = 0;
        www_ = qbtest::MakeTempSubdir(qbtest::PerTest("www"));
        qbtest::WriteFile(www_ + "/master_e.dat", "master_1.dat");
        qbtest::WriteFile(www_ + "/master_1.dat", "M,F,notes.txt,trade,0BADF00D,10\n");
        http_ = std::make_unique<paltest::HttpTestServer>(www_, www_ + "/../requests.log");
        ASSERT_TRUE(http_->Start());
        const std::string port = std::to_string(http_->port());
        qbtest::WriteFile(folder_ + "/system data/server_list.ini",
                          "[LOCAL]\nC_DOMAIN=localhost\nC_PORT=1\nC_IP1=127.0.0.1\nC_DN_DOMAIN=localhost\n"
                          "C_DN_PORT=" +
                              port + "\nC_DN_IP1=127.0.0.1\n");
        qbtest::WriteFile(folder_ + "/system data/server_config.ini",
                          "[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n"
                          "[TEST]\nDN_PORTS=" +
                              port + "\n");
        // The stand-in updater: it tells its process id, and ends when "stop" appears or when it
        // is ended.
        qbtest::WriteFile(folder_ + "/FetchUpdate", "#!/bin/sh\necho $$ > '" + folder_ +
                                                        "/updater.pid'\nwhile [ ! -e '" + folder_ +
                                                        "/stop' ]; do sleep 0.05; done\n");
        ::chmod((folder_ + "/FetchUpdate").c_str(), 0755);
    }
    void TearDown() override {
        qbtest::WriteFile(folder_ + "/stop", "");
        LoginWindowTest::TearDown();
    }
    // Opens the window with the automatic sign-on and waits until it watches the updater.
    std::unique_ptr<CQBStarter> OpenUpdating() {
        auto window = Open("/id:user1 /pwd:pw /autostart");
        EXPECT_TRUE(paltest::PumpUntil([&] { return window->FormState() == 2 || window->Step() == 0; },
                                       std::chrono::seconds(60)));
        EXPECT_EQ(window->FormState(), 2) << window->StatusText();
        return window;
    }
    // The updater stand-in is still running.
    bool UpdaterRuns() const {
        const auto pid =
            static_cast<pal::DWORD>(std::atoi(qbtest::ReadFile(folder_ + "/updater.pid").c_str()));
        return pid != 0 && pal::Process::IsAlive(pid);
    }

    std::string www_;
    std::unique_ptr<paltest::HttpTestServer> http_;
};

// A pass that placed its files, or left files in use for FetchPendUpdate, leads to the restart
// through FetchPendUpdate. A failed pass placed nothing: the user is told so, nothing restarts,
// and the sign-on goes on with the installation as it is.
TEST_F(LoginWindowUpdateTest, AFinishedPassRestartsThroughThePendingUpdaterUnlessItFailed) {
    const struct {
        std::int32_t result;
        bool restart;
    } cases[] = {{update::UPD_RESULT_DONE, true},
                 {update::UPD_RESULT_PENDING, true},
                 {update::UPD_RESULT_FAILED, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        LauncherRuntimeFlags::Get().restart_after_update = 0;
        fs::remove(folder_ + "/stop");
        auto window = OpenUpdating();
        boxes_.clear();
        Report(*window, 4000, &c.result, 4);
        qbtest::WriteFile(folder_ + "/stop", "");
        if (c.restart) {
            ASSERT_TRUE(
                paltest::PumpUntil([&] { return window->EndResult() != 0; }, std::chrono::seconds(60)));
            EXPECT_EQ(LauncherRuntimeFlags::Get().restart_after_update, 1);
            EXPECT_EQ(window->EndResult(), pal::IDOK);
            EXPECT_EQ(window->Step(), 6);
            EXPECT_TRUE(boxes_.empty());
            continue;
        }
        ASSERT_TRUE(paltest::PumpUntil(
            [&] { return FakeSignOn::last != nullptr && !FakeSignOn::last->calls.empty(); },
            std::chrono::seconds(60)));
        EXPECT_EQ(FakeSignOn::last->calls.front().rfind("SignOn trade user1 pw", 0), 0u);
        EXPECT_EQ(LauncherRuntimeFlags::Get().restart_after_update, 0);
        EXPECT_EQ(window->EndResult(), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(
            boxes_[0],
            "The update failed: the files received from the update server could not be verified. Nothing "
            "was installed; the installation is unchanged.");
    }
}

// An updater is given 5.1 s (51 ticks of the watch) for its first report. Once it has reported it
// is waited for as long as it runs, reports or not (putting files in place sends none); one that
// ends without its result is given up at the next tick.
TEST_F(LoginWindowUpdateTest, AnUpdaterIsWaitedForOnceItHasReportedAndGivenUpWhenItEnds) {
    struct Case {
        const char* what;
        bool reports;
        bool ends;
        bool given_up;  // after 60 ticks
    };
    const Case cases[] = {{"silent from the start", false, false, true},
                          {"quiet after a report", true, false, false},
                          {"ended after a report", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder_ + "/stop");
        fs::remove(folder_ + "/updater.pid");
        auto window = OpenUpdating();
        if (c.reports) {
            const std::int32_t total = 1000;
            Report(*window, 1001, &total, 4);
        }
        ASSERT_TRUE(paltest::PumpUntil([&] { return UpdaterRuns(); }, std::chrono::seconds(30)));
        if (c.ends) {
            qbtest::WriteFile(folder_ + "/stop", "");
            ASSERT_TRUE(paltest::PumpUntil([&] { return !UpdaterRuns() || window->FormState() != 2; },
                                           std::chrono::seconds(30)));
        }
        for (int tick = 0; tick < 60 && window->FormState() == 2; ++tick)
            window->OnTimerTick(8);
        EXPECT_EQ(window->StatusText() == "Fail to Update", c.given_up) << window->StatusText();
        EXPECT_EQ(window->FormState() == 2, !c.given_up);
        if (!c.given_up) {
            EXPECT_TRUE(UpdaterRuns());
        }
        EXPECT_EQ(LauncherRuntimeFlags::Get().restart_after_update, 0);
        qbtest::WriteFile(folder_ + "/stop", "");
        ASSERT_TRUE(paltest::PumpUntil([&] { return !UpdaterRuns(); }, std::chrono::seconds(30)));
    }
}

// An updater given up for its silence is cancelled without holding the window: the registration
// starts at once while the updater is still stopping, its late reports move nothing, and one that
// does not stop by itself (this stand-in ignores the cancel) is ended by the launcher.
TEST_F(LoginWindowUpdateTest, ASilentUpdaterIsEndedWithoutHoldingTheWindow) {
    auto window = OpenUpdating();
    ASSERT_TRUE(paltest::PumpUntil([&] { return UpdaterRuns(); }, std::chrono::seconds(30)));
    for (int tick = 0; tick < 60 && window->FormState() == 2; ++tick)
        window->OnTimerTick(8);
    ASSERT_EQ(window->StatusText(), "Fail to Update");
    EXPECT_EQ(window->FormState(), 3);
    EXPECT_TRUE(UpdaterRuns());
    const std::int32_t total = 1000, done = 100;
    Report(*window, 1001, &total, 4);
    Report(*window, 1002, &done, 4);
    EXPECT_DOUBLE_EQ(window->Percent(), 100.0);
    EXPECT_TRUE(paltest::PumpUntil([&] { return !UpdaterRuns(); }, std::chrono::seconds(60)));
}

// The hint lies over the empty edit; a click on it is a click on the edit, so what is typed
// next lands in the field that was clicked (never the password in the visible id field).
TEST_F(LoginWindowTest, AClickOnAHintFocusesItsField) {
    auto window = Open();
    for (ncEdit2* edit : {&window->PasswordEdit(), &window->IdEdit()}) {
        ASSERT_TRUE(edit->HintShown());
        window->ConnectButton().SetFocus();
        paltest::Click(*edit, {20, 14});
        EXPECT_EQ(pal::CWnd::GetFocus(), edit);
        EXPECT_FALSE(edit->HintShown());
    }
    // Leaving an empty field shows its hint again; one with text keeps it hidden.
    window->IdEdit().SetWindowText("user1");
    paltest::Click(window->PasswordEdit(), {20, 14});
    EXPECT_FALSE(window->IdEdit().HintShown());
    window->ConnectButton().SetFocus();
    EXPECT_TRUE(window->PasswordEdit().HintShown());
}

TEST_F(LoginWindowTest, SignOnOutcomes) {
    test_mode_ = 1;  // no update check, no registration
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", "[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n");
    auto window = Open();
    window->IdEdit().SetWindowText("user1");
    window->PasswordEdit().SetWindowText("secret");
    window->PasswordEdit().SetFocus();

    // Refused by the host: its message is shown, the form returns to idle.
    window->SendMessage(pal::WM_COMMAND, 203, 0);
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
    EXPECT_EQ(FakeSignOn::last->calls[0], "SignOn trade user1 secret ");
    EXPECT_EQ(window->FormState(), 4);
    FakeSignOn::last->Fire(99, "Wrong password   ");
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->FormState() == 0; }));
    EXPECT_EQ(boxes_.back(), "Wrong password");
    EXPECT_EQ(window->Step(), 6);

    // The next Connect starts again; a call refused because the host cannot be reached says so
    // and returns to idle through step 7.
    FakeSignOn::sign_on_result = pal::E_FAIL;
    const std::size_t shown = boxes_.size();
    window->SendMessage(pal::WM_COMMAND, 203, 0);
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->Step() == 0; }));
    EXPECT_EQ(window->FormState(), 0);
    ASSERT_EQ(boxes_.size(), shown + 1);
    EXPECT_EQ(boxes_.back(),
              "Failed to connect to the server.\nThe server does not answer; please try again later.");

    // Signed on: form 6; the session cannot be found, so the run ends and the key says so.
    FakeSignOn::sign_on_result = pal::S_OK;
    window->SendMessage(pal::WM_COMMAND, 203, 0);
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && FakeSignOn::last->calls.size() >= 1; }));
    FakeSignOn::last->Fire(1, "");
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }));
    EXPECT_EQ(window->FormState(), 6);
    EXPECT_EQ(window->EndResult(), pal::IDCANCEL);
    EXPECT_EQ(boxes_.back(), "Session of the client conneted to server not found");
    EXPECT_EQ(LaunchKey(), "-1");
}

// In test mode no main program is started: the window is signed on with a session of one client,
// the launch key written, and the launcher waits for another process to join.
std::unique_ptr<CQBStarter> LoginWindowTest::SignOnInTestMode(const std::string& settings,
                                                              const std::string& command_line) {
    test_mode_ = 1;
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", settings);
    FakeSignOn::session = pal::com::MakeObject<FakePcClient>();
    FakeSignOn::session->client_count = 1;
    FakeSignOn::session->server_key = "{0C0FFEE0-1111-2222-3333-444455556666}";
    auto window = Open(command_line);
    EXPECT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
    if (FakeSignOn::last) FakeSignOn::last->Fire(1, "");
    EXPECT_TRUE(paltest::PumpUntil([&] { return LaunchKey() == FakeSignOn::session->server_key; },
                                   std::chrono::seconds(30)));
    return window;
}

// How often the launcher has asked the session for its count of clients.
long LoginWindowTest::SessionPolls() const {
    return std::count(FakeSignOn::session->calls.begin(), FakeSignOn::session->calls.end(), "GetData 53 ");
}

TEST_F(LoginWindowTest, InTestModeTheSignedOnLauncherWaitsForTheJoinWithoutATimeLimit) {
    auto window = SignOnInTestMode("[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n[TEST]\nJOIN_LIMIT_MS=300\n",
                                   "/id:user1 /pwd:pw /autostart");
    ASSERT_EQ(LaunchKey(), FakeSignOn::session->server_key);
    // No main program is started: the launcher polls the session well past the limit of a real run.
    ASSERT_TRUE(paltest::PumpUntil([&] { return SessionPolls() >= 5 || window->EndResult() != 0; },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(window->EndResult(), 0);
    for (const auto& box : boxes_)
        EXPECT_EQ(box.find("connection timeout"), std::string::npos) << box;
    // Another process joins the session: the launcher ends as after a start.
    FakeSignOn::session->client_count = 2;
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(window->EndResult(), pal::IDOK);
    EXPECT_EQ(LaunchKey(), FakeSignOn::session->server_key);
}

// A developer run (switch STARTER) says that the login window closes, but the launcher stays,
// hidden, with the sign-on component and its session until the main program has joined; only
// then does it end and release the component.
TEST_F(LoginWindowTest, ADeveloperRunEndsTheLauncherOnlyOnceTheMainProgramHasJoined) {
    // No main program of its own: the test joins for it.
    auto window =
        SignOnInTestMode("[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n", "/id:user1 /pwd:pw /autostart /starter");
    ASSERT_EQ(LaunchKey(), FakeSignOn::session->server_key);
    EXPECT_NE(
        std::find(boxes_.begin(), boxes_.end(),
                  "Quillbarrow Launcher will close Login Window\nbecause you are developer as Starter Run"),
        boxes_.end());
    ASSERT_TRUE(paltest::PumpUntil([&] { return SessionPolls() >= 3 || window->EndResult() != 0; },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(window->EndResult(), 0);
    ASSERT_NE(FakeSignOn::last, nullptr);
    EXPECT_EQ(std::count(FakeSignOn::last->calls.begin(), FakeSignOn::last->calls.end(), "Close"), 0);
    // The main program joins: the launcher ends as after any start.
    FakeSignOn::session->client_count = 2;
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(window->EndResult(), pal::IDOK);
    EXPECT_EQ(LaunchKey(), FakeSignOn::session->server_key);
}

TEST_F(LoginWindowTest, DecliningThePinResetCountsAsSignedOn) {
    test_mode_ = 1;
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", "[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n");
    auto window = Open("/id:user2 /pwd:pw2 /autostart");
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
    EXPECT_EQ(FakeSignOn::last->calls[0], "SignOn trade user2 pw2 ");
    answer_ = pal::IDNO;
    FakeSignOn::last->Fire(3, "");
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }));
    EXPECT_EQ(boxes_[0], "Do you want to reset PIN?");
    EXPECT_EQ(window->FormState(), 6);
}

// Answers the password dialog once it is up: new password and confirmation.
void AnswerPasswordDialog(const std::string& new_password, const std::string& confirm) {
    QTimer::singleShot(50, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<CPasswordChangeDlg*>(w);
            if (dialog == nullptr || !dialog->IsWindow()) continue;
            dialog->m_edNew.SetWindowText(new_password);
            dialog->m_edConfirm.SetWindowText(confirm);
            dialog->SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
            return;
        }
        AnswerPasswordDialog(new_password, confirm);  // not up yet
    });
}

TEST_F(LoginWindowTest, APasswordChangeSignsOnAgainOrEndsTheLauncher) {
    test_mode_ = 1;
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", "[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n");
    {
        auto window = Open("/id:user1 /pwd:oldpass /autostart");
        ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
        AnswerPasswordDialog("newpass1", "newpass1");
        FakeSignOn::last->Fire(2, "");
        ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last->calls.size() >= 2; }));
        EXPECT_EQ(FakeSignOn::last->calls[1], "SignOn trade user1 oldpass newpass1");
        EXPECT_EQ(window->EndResult(), 0);
    }
    // Too short (or the old one again): the launcher ends.
    auto window = Open("/id:user1 /pwd:oldpass /autostart");
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
    AnswerPasswordDialog("abc", "abc");
    FakeSignOn::last->Fire(2, "");
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }));
    EXPECT_EQ(window->EndResult(), pal::IDCANCEL);
    EXPECT_EQ(boxes_.back(), "Exit the Quillbarrow Launcher.");
    EXPECT_EQ(LaunchKey(), "-1");
}

// Answers the PIN dialog once it is up.
void AnswerPinDialog(const std::string& pin) {
    QTimer::singleShot(50, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<CResetPINDlg*>(w);
            if (dialog == nullptr || !dialog->IsWindow()) continue;
            dialog->m_edPIN.SetWindowText(pin);
            dialog->m_edConfirm.SetWindowText(pin);
            dialog->SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
            return;
        }
        AnswerPinDialog(pin);  // not up yet
    });
}

// A PIN reset goes to the component; its outcome comes later as a sign-on event: a reset PIN
// signs on, a refusal shows the host's message and returns to the form.
TEST_F(LoginWindowTest, APinResetEndsWithTheHostsOutcome) {
    test_mode_ = 1;
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", "[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n");
    for (const bool accepted : {true, false}) {
        boxes_.clear();
        auto window = Open("/id:user2 /pwd:pw2 /autostart");
        ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
        answer_ = pal::IDYES;
        AnswerPinDialog("4821");
        FakeSignOn::last->Fire(3, "");
        ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last->calls.size() >= 2; }));
        EXPECT_EQ(FakeSignOn::last->calls[1], "ResetPIN 4821");
        // Nothing moves until the host has answered.
        EXPECT_EQ(window->EndResult(), 0);
        EXPECT_EQ(window->FormState(), 4);
        if (accepted) {
            FakeSignOn::last->Fire(1, "");
            ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }));
            EXPECT_EQ(window->FormState(), 6);
        } else {
            FakeSignOn::last->Fire(0, "The PIN is too simple.");
            ASSERT_TRUE(paltest::PumpUntil([&] { return window->FormState() == 0; }));
            EXPECT_EQ(boxes_.back(), "The PIN is too simple.");
            EXPECT_EQ(window->Step(), 6);
            EXPECT_EQ(window->EndResult(), 0);
        }
        window->DestroyWindow();
    }
}

// A log-off ends the launcher with a cancelled launch key; a repeat notice during the sign-on
// counts as its (failed) result.
TEST_F(LoginWindowTest, LogOffEndsTheLauncherAndARepeatNoticeEndsTheSignOn) {
    test_mode_ = 1;
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", "[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n");
    {
        auto window = Open("/id:user1 /pwd:pw1 /autostart");
        ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
        FakeSignOn::last->FireLogOff();
        ASSERT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }));
        EXPECT_EQ(boxes_.back(), "Logoff");
        EXPECT_EQ(window->EndResult(), pal::IDCANCEL);
        EXPECT_EQ(window->FormState(), 5);
        EXPECT_EQ(LaunchKey(), "-1");
    }
    boxes_.clear();
    auto window = Open("/id:user1 /pwd:pw1 /autostart");
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
    FakeSignOn::last->FireRepeatNotice();
    ASSERT_TRUE(paltest::PumpUntil([&] { return window->FormState() == 0; }));
    EXPECT_EQ(window->Step(), 6);
    EXPECT_EQ(window->EndResult(), 0);
    EXPECT_TRUE(boxes_.empty());
}

// The PIN dialog checks only that both fields agree: two empty fields agree, and the host judges
// the PIN.
TEST_F(LoginWindowTest, ThePinDialogTakesAnyTwoEqualPinsEvenEmptyOnes) {
    paltest::GuiApp();
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "typed");
        boxes_.clear();
        CResetPINDlg dialog;
        dialog.m_strNewPIN = "stale";
        QTimer::singleShot(50, [&] {
            if (!empty) {
                dialog.m_edPIN.SetWindowText("1234");
                dialog.m_edConfirm.SetWindowText("1235");
                dialog.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
                dialog.m_edConfirm.SetWindowText("1234");
            }
            dialog.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
            // A dialog that refused its OK would stay up: it is ended with a code of its own.
            QTimer::singleShot(2000, &dialog, [&] { dialog.EndDialog(99); });
        });
        EXPECT_EQ(dialog.DoModal(), pal::IDOK);
        if (empty) {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_EQ(dialog.m_strNewPIN, "");
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], "Initial PIN and confirming PIN do not match.");
            EXPECT_EQ(dialog.m_strNewPIN, "1234");
        }
    }
}

// The small dialogs carry the launcher's icon, and their caption is written in the Thai set: the
// bytes A1 A1 A1 A1 are four Thai letters there (in the Korean set, two blank full-width spaces).
TEST_F(LoginWindowTest, TheSmallDialogsCarryTheIconAndWriteThaiCaptions) {
    CResetPINDlg dialog;
    ASSERT_TRUE(dialog.CreateDlg());
    EXPECT_FALSE(dialog.windowIcon().isNull());
    dialog.SetWindowText("\xA1\xA1\xA1\xA1");
    paltest::ShowAndExpose(dialog);
    const QImage caption = paltest::Grab(dialog).copy(0, 0, 200, CTitleDialog::kCaptionHeight);
    int lit = 0;
    for (int y = 3; y < caption.height() - 3; ++y)
        for (int x = 3; x < caption.width(); ++x)
            lit += qGray(caption.pixel(x, y)) > 128;
    EXPECT_GT(lit, 20);
    dialog.DestroyWindow();
}

// The close box of the small dialogs lights while the pointer is over it, and goes out when the
// pointer leaves the dialog from it (the box sits at the dialog's edge).
TEST_F(LoginWindowTest, TheCloseBoxGoesOutWhenThePointerLeavesTheDialog) {
    CResetPINDlg dialog;
    ASSERT_TRUE(dialog.CreateDlg());
    paltest::ShowAndExpose(dialog);
    pal::RECT rc{};
    dialog.GetClientRect(&rc);
    const pal::POINT box{rc.right - CTitleDialog::kCaptionHeight / 2, CTitleDialog::kCaptionHeight / 2};
    const auto lit = [&] {
        const QColor c = paltest::Grab(dialog).pixelColor(box.x - 6, box.y);
        return c.red() > 150 && c.green() < 90;
    };
    EXPECT_FALSE(lit());
    paltest::MouseMove(dialog, box);
    ASSERT_TRUE(paltest::WaitUntil([&] { return dialog.CloseBoxHot(); }));
    EXPECT_TRUE(lit());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dialog.windowHandle(), &leave);
    EXPECT_TRUE(paltest::WaitUntil([&] { return !dialog.CloseBoxHot(); }));
    EXPECT_FALSE(lit());
    dialog.DestroyWindow();
}

TEST_F(LoginWindowTest, TheSpecialModesTakeTheirPasswordsFromTheSettings) {
    test_mode_ = 1;
    // The installation's settings file, with the host names already resolved and no download.
    std::string settings = qbtest::ReadFile(QBSTARTER_SOURCE_DIR "/data/server_config.ini");
    settings.replace(settings.find("USE_DNS=Y"), 9, "USE_DNS=N");
    settings.replace(settings.find("DOWNLOAD=Y"), 10, "DOWNLOAD=N");
    qbtest::WriteFile(folder_ + "/system data/server_config.ini", settings);
    auto window = Open();
    window->PasswordEdit().SetFocus();
    window->SendMessage(4025, 12, 0);  // the trial button
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); }));
    EXPECT_EQ(FakeSignOn::last->calls[0], "SignOn trade " + std::string(45, '@') + " %%4826 ");
    // The placeholder id is never kept as the saved id.
    EXPECT_EQ(
        pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\OPTIONS", "LOGIN_ID")
            .value_or(""),
        "");
}

// A window that looks at the login window when its posted message comes: the first message of
// the login window's own loop.
class LoginLooker : public paltest::HostWindow {
public:
    static constexpr pal::UINT kLook = pal::WM_USER + 78;
    CQBStarter* login = nullptr;
    int looked = 0;
    bool visible = false;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message != kLook) return paltest::HostWindow::WindowProc(message, wParam, lParam);
        ++looked;
        visible = login->IsWindowVisible() != 0;
        login->EndDialog(pal::IDCANCEL);
        return 0;
    }
};

// "/hide" keeps the login window hidden through its loop (the automatic sign-on runs unseen).
TEST(LauncherSwitches, TheHideSwitchKeepsTheLoginWindowHidden) {
    paltest::GuiApp();
    qbtest::ResetRegistry();
    const std::string folder = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
    fs::create_directories(folder + "/system/log");
    LauncherFolders().launcher = folder;
    TradeProject().folder = folder;
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    int test_mode = 0;
    struct Case {
        const char* line;
        bool visible;
    };
    for (const Case& c : {Case{"/skipdownload", true}, Case{"/hide /skipdownload", false}}) {
        SCOPED_TRACE(c.line);
        LaunchContext context;
        context.command_line = c.line;
        context.launcher_folder = folder;
        context.test_mode = &test_mode;
        CQBStarter login(context);
        LoginLooker looker;
        looker.login = &login;
        // Posted before the window's own loop starts: the first message that loop dispatches.
        pal::PostMessage(looker.m_hWnd, LoginLooker::kLook, 0, 0);
        login.DoModal();
        EXPECT_EQ(looker.looked, 1);
        EXPECT_EQ(looker.visible, c.visible);
    }
    pal::SetMessageBoxHook({});
}

// Once signed on, the launcher starts the main program once and waits for it to join. A later
// event of the sign-on component while it waits (a repeat notice the host publishes, a second
// sign-on result) starts nothing more: one main program, whose join still ends the launcher.
TEST_F(LoginWindowTest, AnEventWhileTheMainProgramJoinsStartsNoSecondMainProgram) {
    struct Case {
        const char* what;
        bool repeat_notice;  // else a second sign-on result
    };
    const Case cases[] = {{"repeat notice", true}, {"second sign-on result", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_mode_ = 0;
        boxes_.clear();
        qbtest::WriteFile(folder_ + "/system data/server_config.ini", "[SERVER]\nUSE_DNS=N\nDOWNLOAD=N\n");
        const std::string starts = folder_ + "/starts";
        fs::remove(starts);
        // The main program: notes its start and runs on; the test joins the session for it.
        qbtest::WriteFile(folder_ + "/QBMain", "#!/bin/sh\necho $$ >> '" + starts + "'\nexec sleep 300\n");
        ::chmod((folder_ + "/QBMain").c_str(), 0755);
        FakeSignOn::session = pal::com::MakeObject<FakePcClient>();
        FakeSignOn::session->client_count = 1;
        FakeSignOn::session->server_key = "{0C0FFEE0-1111-2222-3333-444455556666}";
        auto window = Open("/id:user1 /pwd:pw /autostart");
        ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); },
                                       std::chrono::seconds(60)));
        FakeSignOn::last->Fire(1, "");
        ASSERT_TRUE(
            paltest::PumpUntil([&] { return !qbtest::ReadFile(starts).empty(); }, std::chrono::seconds(60)));
        const long polls = SessionPolls();
        if (c.repeat_notice) {
            FakeSignOn::last->FireRepeatNotice();
        } else {
            FakeSignOn::last->Fire(1, "");
        }
        // Several polls of the join later, the event has long been handled.
        ASSERT_TRUE(
            paltest::PumpUntil([&] { return SessionPolls() >= polls + 3 || window->EndResult() != 0; },
                               std::chrono::seconds(60)));
        EXPECT_EQ(window->EndResult(), 0);
        // The main program joins: the launcher ends as after any start.
        FakeSignOn::session->client_count = 2;
        EXPECT_TRUE(paltest::PumpUntil([&] { return window->EndResult() != 0; }, std::chrono::seconds(60)));
        EXPECT_EQ(window->EndResult(), pal::IDOK);
        EXPECT_EQ(LaunchKey(), FakeSignOn::session->server_key);
        std::istringstream lines(qbtest::ReadFile(starts));
        std::vector<std::string> pids;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) pids.push_back(line);
        for (const auto& pid : pids)
            ::kill(static_cast<pid_t>(std::atoi(pid.c_str())), SIGKILL);
        EXPECT_EQ(pids.size(), 1u);
        window->DestroyWindow();
    }
}

// After the last download port failed the form is idle while the registration runs, and its end
// leads on to the sign-on. A LOGIN pressed meanwhile starts nothing: no second version check, no
// second registration; the run that is under way signs on once.
TEST_F(LoginWindowTest, AConnectWhileTheRegistrationRunsStartsNothing) {
    qbtest::WriteFile(folder_ + "/system data/server_list.ini",
                      "[LOCAL]\nC_DOMAIN=localhost\nC_PORT=1\nC_IP1=127.0.0.1\nC_DN_DOMAIN=localhost\n"
                      "C_DN_PORT=1\nC_DN_IP1=127.0.0.1\n");
    qbtest::WriteFile(folder_ + "/system data/server_config.ini",
                      "[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n"
                      "[TEST]\nDN_PORTS=1\n");
    // The one file to register: a program that runs until the test lets it end (or gives up).
    const std::string stop = folder_ + "/stop";
    qbtest::WriteFile(folder_ + "/system data/regfile.dat", "$SYS/slow\n");
    qbtest::WriteFile(folder_ + "/slow", "#!/bin/sh\necho \"$1\" > \"$0.ran\"\ni=0\nwhile [ ! -e '" + stop +
                                             "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n");
    ::chmod((folder_ + "/slow").c_str(), 0755);
    auto window = Open("/id:user1 /pwd:pw /autostart");
    ASSERT_TRUE(
        paltest::PumpUntil([&] { return fs::exists(folder_ + "/slow.ran") && window->FormState() == 0; },
                           std::chrono::seconds(60)));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("connection failed"), std::string::npos) << boxes_[0];

    window->SendMessage(pal::WM_COMMAND, 203, 0);
    EXPECT_EQ(boxes_.size(), 1u) << boxes_.back();
    EXPECT_EQ(window->Step(), 0);

    qbtest::WriteFile(stop, "");
    ASSERT_TRUE(paltest::PumpUntil([&] { return FakeSignOn::last && !FakeSignOn::last->calls.empty(); },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(FakeSignOn::last->calls[0], "SignOn trade user1 pw ");
    window->DestroyWindow();
}

}  // namespace
