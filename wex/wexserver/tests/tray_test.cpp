// The tray: its window hands the client clean-up to the object, the icon's notifications open
// one status dialog listing the links, and the menu's "Close" ends everything. Offscreen
// there is no system tray, so the handlers are driven directly.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "paltest/recorder.h"
#include "server_fixture.h"
#include "wexserver/system_tray.h"
#include "wexserver/wex_socket_object.h"
#include "wexshare/cmd_records.h"

using namespace wexsvr;
using namespace wexsvr_test;

namespace {

class AppEnvironment : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[20] = "wexserver_tray_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new AppEnvironment);

class Tray : public ServerFixture {
protected:
    Tray() { tray.Create(); }
    int trayQuits = 0;
    CSystemTray tray{*socket, false, [this] { ++trayQuits; }};
};

TEST_F(Tray, TheTrayWindowRunsTheClientCleanup) {
    ASSERT_NE(tray.GetSafeHwnd(), 0u);
    EXPECT_EQ(socket->GetTrayWnd(), tray.GetSafeHwnd());
    EXPECT_EQ(pal::FindWindow(TRAY_WINDOW_CLASS, nullptr), tray.GetSafeHwnd());
    EXPECT_FALSE(tray.IconShown());
    EXPECT_EQ(tray.IconResource(), ICON_RUNNING);
    tray.Create();  // a second creation changes nothing
    EXPECT_EQ(socket->GetTrayWnd(), tray.GetSafeHwnd());

    const pal::DWORD a = Attach(), b = Attach();
    socket->AddRefClient();
    socket->AddRefClient();
    // A client process ended: the link closes it, the clean-up travels through the tray window.
    socket->OnClientExited(a);
    ASSERT_TRUE(paltest::PumpUntil([&] { return socket->FindCookie(a) == nullptr; }));
    EXPECT_EQ(shared->exited, std::vector<pal::DWORD>{a});
    EXPECT_EQ(socket->GetClientRefCount(), 1);
    EXPECT_EQ(quits, 0);
    pal::SendMessage(tray.GetSafeHwnd(), UM_CLIENT_CLEANUP, 0, b);
    EXPECT_EQ(socket->GetLinkCount(), 0u);
    EXPECT_EQ(quits, 1);  // the last client: the process ends at once
}

TEST_F(Tray, DoubleClickOpensOneStatusDialogListingTheLinks) {
    ASSERT_NE(Attach(kKeyA, "trade", "10.0.0.1", 7000), 0u);
    ASSERT_NE(Attach(kKeyB, "chart", "10.0.0.2", 7001), 0u);
    links[1]->connected = false;  // the second link has dropped

    tray.OnTrayNotification(TRAY_ICON_ID + 1, pal::WM_LBUTTONDBLCLK);  // another icon
    EXPECT_EQ(tray.StatusDialog(), nullptr);
    tray.OnTrayNotification(TRAY_ICON_ID, pal::WM_LBUTTONDBLCLK);
    QDialog* dlg = tray.StatusDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Quillbarrow PC Server Information");
    QTreeWidget* list = tray.StatusList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(0), "Server Name");
    EXPECT_EQ(list->headerItem()->text(3), "Connection address");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "trade");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Connecting");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "10.0.0.1");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "End");

    // While it is open, clicks only bring it to the front.
    tray.OnTrayNotification(TRAY_ICON_ID, pal::WM_LBUTTONDBLCLK);
    tray.OnTrayNotification(TRAY_ICON_ID, pal::WM_RBUTTONUP);
    EXPECT_EQ(tray.StatusDialog(), dlg);
    EXPECT_EQ(dlg->findChildren<QTreeWidget*>().size(), 1);
    EXPECT_FALSE(tray.Menu()->isVisible());

    dlg->close();
    ASSERT_TRUE(paltest::PumpUntil([&] { return tray.StatusDialog() == nullptr; }));
    tray.OnTrayNotification(TRAY_ICON_ID, pal::WM_RBUTTONUP);
    EXPECT_TRUE(tray.Menu()->isVisible());
    tray.Menu()->hide();
}

TEST_F(Tray, MenuCloseClosesEveryLinkAndEnds) {
    QMenu* menu = tray.Menu();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "&Quillbarrow PC Server Information");
    EXPECT_EQ(actions[1]->text(), "Close (&x)");
    EXPECT_EQ(menu->defaultAction(), actions[0]);

    ASSERT_NE(Attach(kKeyA), 0u);
    ASSERT_NE(Attach(kKeyB), 0u);
    actions[1]->trigger();
    EXPECT_EQ(socket->GetLinkCount(), 0u);
    EXPECT_EQ(shared->destroyed, 2);
    EXPECT_EQ(trayQuits, 1);
    actions[0]->trigger();
    EXPECT_NE(tray.StatusDialog(), nullptr);
    EXPECT_EQ(tray.StatusList()->topLevelItemCount(), 0);
}

// The server object makes its tray over its own socket; the tray reads the socket as it goes,
// so the object must end it first (a sanitizer build sees a read of freed memory otherwise).
TEST(TrayOfTheObject, EndsWithTheObjectBeforeItsSocket) {
    ServerConfig config;
    config.exitDelayMs = 20;
    config.makeTray = [](CWexSocket& socket) -> std::unique_ptr<ITrayHost> {
        return std::make_unique<CSystemTray>(socket, false);
    };
    SetServerConfig(std::move(config));
    auto object = pal::com::MakeObject<CWexSocketObject>();
    ASSERT_EQ(object->FinalConstruct(), pal::S_OK);
    const pal::HWND trayWnd = object->Socket().GetTrayWnd();
    ASSERT_NE(trayWnd, 0u);
    EXPECT_EQ(pal::FindWindow(TRAY_WINDOW_CLASS, nullptr), trayWnd);
    object.reset();
    EXPECT_EQ(pal::FindWindow(TRAY_WINDOW_CLASS, nullptr), 0u);
    SetServerConfig({});
}

}  // namespace
