// The script web browser end to end on pages of the loopback HTTP server: putting Url navigates,
// the screen's OnBeforeNavigate answering 1 cancels, OnNavigateComplete gets the address,
// cookies go both ways, and the domain replacement changes nothing while no hosts are set.
// One test: every page engine start is costly.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "../scriptctl/browser.h"
#include "pal/com/bstr.h"
#include "paltest/guitest.h"
#include "paltest/net_peers.h"
#include "qbtest.h"
#include "webengine_setup.h"
#include "zelcontrol/htmlview_external.h"
#include "zelcontrol/scriptcontainer.h"

using namespace zelcontrol;

namespace {

// The screen: records the browser's script calls with their address argument and vetoes
// addresses with "veto" in them.
class Screen : public paltest::HostWindow {
public:
    Screen() : HostWindow(640, 400, QPoint(20, 20)) {}
    std::vector<std::string> before;
    std::vector<std::string> complete;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == UM_CHILDNOTIFY) return 0;
        if (message == UM_SCRIPTEVENT) {
            auto* info = reinterpret_cast<ScriptCallInfo*>(lParam);
            const std::string function = info->szFunction;
            std::string url;
            if (info->args.cArgs == 1 && info->args.rgvarg[0].vt == pal::VT_BSTR)
                url = pal::com::BstrToCp949(info->args.rgvarg[0].bstrVal);
            if (function == "int wb_OnBeforeNavigate(String strUrl)") {
                before.push_back(url);
                info->pResult = new pal::VARIANT(VariantI4(url.find("veto") != std::string::npos ? 1 : 0));
            } else if (function == "void wb_OnNavigateComplete(String strUrl)") {
                complete.push_back(url);
            }
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    bool Completed(const std::string& url) const {
        for (const std::string& u : complete)
            if (u == url) return true;
        return false;
    }
};

}  // namespace

TEST(ScriptCtlBrowser, UrlNavigatesTheScriptVetoesAndHearsOfEachPage) {
    paltest::GuiApp();
    const std::string root = qbtest::MakeTempSubdir("browser_pages");
    qbtest::WriteFile(root + "/page.html", "<html><head><title>page</title></head><body>page</body></html>");
    qbtest::WriteFile(root + "/other.html",
                      "<html><head><title>other</title></head><body>other</body></html>");
    qbtest::WriteFile(root + "/veto.html", "<html><body>never</body></html>");
    paltest::HttpTestServer server(root, qbtest::TempDir() + "/browser_pages.log");
    ASSERT_TRUE(server.Start());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/ltdown/quillbarrow/";
    SetWex2kIniPath(qbtest::TempDir() + "/Wex2k_browser.ini");

    Screen screen;
    buCWebBrowser wb;
    wb.SetName("wb");
    ASSERT_GT(static_cast<IVDPUIC&>(wb).Create(screen.m_hWnd, 0, 0, 600, 360, 0), 0);
    ASSERT_NE(wb.Page(), nullptr) << "the page engine did not start";

    // Putting Url navigates at once; the screen is asked first and told at the end.
    ASSERT_EQ(wb.PutPropertyText("Url", base + "page.html"), 1);
    ASSERT_TRUE(paltest::WaitUntil([&] { return screen.Completed(base + "page.html"); }, 60000));
    ASSERT_FALSE(screen.before.empty());
    EXPECT_EQ(screen.before.front(), base + "page.html");

    // The user follows a link: Url still reads as put.
    wb.Page()->RunScript("location.href = 'other.html';");
    ASSERT_TRUE(paltest::WaitUntil([&] { return screen.Completed(base + "other.html"); }, 20000));
    std::string text;
    wb.GetPropertyText("Url", &text);
    EXPECT_EQ(text, base + "page.html");

    // The script answers 1: the page is never requested.
    wb.put_Url(base + "veto.html");
    ASSERT_TRUE(paltest::WaitUntil([&] { return screen.before.back() == base + "veto.html"; }, 20000));
    wb.Page()->RunScript("document.title = 'still other';");
    ASSERT_TRUE(paltest::WaitUntil([&] { return wb.Page()->Title() == "still other"; }, 20000));
    EXPECT_FALSE(screen.Completed(base + "veto.html"));
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.find("veto.html"), std::string::npos) << request;

    // Cookies set here are read back, and the page sees them.
    ASSERT_TRUE(wb.SetCookie((base + "other.html").c_str(), "fromscript", "v42"));
    std::string cookie;
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return wb.GetCookie((base + "other.html").c_str(), "fromscript", cookie) && cookie == "v42"; },
        20000));
    wb.Page()->RunScript("document.title = 'cookies ' + document.cookie;");
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return wb.Page()->Title().find("fromscript=v42") != std::string::npos; }, 20000));

    // No hosts configured: nothing is replaced.
    wb.put_Url(base + "page.html");
    wb.ReplaceCurrentDomain("127.0.0.1");
    wb.ReplaceCurrentDomain("");
    EXPECT_EQ(wb.get_Url(), base + "page.html");

    EXPECT_EQ(buCWebBrowser::EscapeUrl("a b/c?d=\xB0\xA1"), "a%20b/c?d=%B0%A1");
    wb.DestroyWindow();
}
