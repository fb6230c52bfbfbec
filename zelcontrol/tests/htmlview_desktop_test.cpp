// The browser control's page on a real X server with a window manager (Xvfb and openbox): the
// window that holds a page keeps painting as a plain window, its other children's paints put on
// the screen as they are, not composed again with the page's picture through OpenGL.

#include <gtest/gtest.h>

#include <QSurface>
#include <QWindow>

#include <string>

#include "paltest/guitest.h"
#include "paltest/net_peers.h"
#include "program_desktop.h"
#include "qbtest.h"
#include "webengine_setup.h"
#include "zelcontrol/htmlview.h"

using namespace zelcontrol;

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);

TEST(PageOnTheDesktop, TheWindowOfAPageKeepsPaintingAsAPlainWindow) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    const std::string root = qbtest::MakeTempSubdir("pages");
    qbtest::WriteFile(root + "/page.html",
                      "<html><head><title>shown</title></head><body>A page</body></html>");
    paltest::HttpTestServer server(root, qbtest::TempDir() + "/pages.log");
    ASSERT_TRUE(server.Start());

    paltest::HostWindow screen(640, 400);
    ASSERT_TRUE(paltest::ShowAndExpose(screen));
    IHtmlViewEx* iface = zelCreateHtmlView();
    ASSERT_NE(iface, nullptr);
    auto* view = static_cast<CHtmlViewEx*>(iface->GetWnd());
    ASSERT_TRUE(view->CreateView(pal::WS_VISIBLE, pal::RECT{0, 0, 600, 360}, &screen, 77));
    ASSERT_NE(view->Page(), nullptr);
    iface->Navigate(
        ("http://127.0.0.1:" + std::to_string(server.port()) + "/ltdown/quillbarrow/page.html").c_str());
    ASSERT_TRUE(paltest::WaitUntil([&] { return view->Page()->Title() == "shown"; }, 120000))
        << view->Page()->Title();
    // A paint of the window beside the page.
    screen.Invalidate(pal::TRUE);
    screen.UpdateWindow();
    paltest::WaitUntil([] { return false; }, 500);
    ASSERT_NE(screen.windowHandle(), nullptr);
    EXPECT_EQ(screen.windowHandle()->surfaceType(), QSurface::RasterSurface);
    view->DestroyWindow();
    iface->GetUnknown()->Release();
}

}  // namespace
