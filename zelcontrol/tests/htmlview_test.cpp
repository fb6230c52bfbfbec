// The browser control end to end, offscreen, with pages from the loopback HTTP server: window
// .external for a trusted origin only, a screen link opening a screen with its codes, the 0x84
// veto, cookies both ways, and inner pop-up frames sized as the page asked. One test: every
// page engine start is costly.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../trading/download.h"
#include "pal/printdc.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "paltest/net_peers.h"
#include "qbtest.h"
#include "webengine_setup.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/htmlview.h"
#include "zelcore_testing.h"

using namespace zelcontrol;

namespace {

class CodeFacility : public zctest::TestFacility {
public:
    std::map<int, std::string> codes;
    std::vector<int> opened;
    void ClearGlobalCode() override { codes.clear(); }
    void SetGlobalCode(int index, const char* text) override { codes[index] = text; }
    int GetGlobalCode(int index, std::string& text) override {
        text = codes.count(index) ? codes[index] : "";
        return 1;
    }
    pal::HWND LT_InvokeScreen(pal::HWND, int screen, int, int) override {
        opened.push_back(screen);
        return 0;
    }
};

// The screen around the view: sees event 0x84 and vetoes addresses with "veto" in them.
class Screen : public paltest::HostWindow {
public:
    Screen() : HostWindow(640, 400, QPoint(20, 20)) {}
    std::vector<std::string> navigations;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELCTRL_EVENT && (wParam >> 16) == CE_BEFORENAVIGATE) {
            const std::string url = reinterpret_cast<const char*>(lParam);
            navigations.push_back(url);
            return url.find("veto") != std::string::npos ? 1 : 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

const char kPage[] = R"(<html><head><title>loading</title></head><body>
<a id="tc" href="#TC2004;1=005930;3=KOSPI">screen</a>
<script>
window.onload = function () {
  var r = [];
  r.push(window.external.vdIsOurCustomBrowser());
  window.external.VDSETWEX2KVALUE('BrowserTest', 'Key', 'v1');
  r.push(window.external.vdGetWex2kValue('BrowserTest', 'key', 'none'));
  try { window.external.vdNoSuchMember(); r.push('no error'); } catch (e) { r.push('error'); }
  r.push(window.external.vdIsInnerPopupMode == false);
  document.cookie = 'pagecookie=abc; path=/';
  document.title = 'done ' + JSON.stringify(r);
};
</script></body></html>)";

const char kUntrusted[] = R"(<html><body><script>
window.onload = function () {
  var r;
  try { window.external.vdIsOurCustomBrowser(); r = 'reached'; } catch (e) { r = 'refused'; }
  document.title = 'untrusted ' + r;
};
</script></body></html>)";

const char kPopups[] = R"(<html><head><title>popups</title></head><body><script>
function openTwo() {
  window.open('', 'one', 'width=300,height=200');
  window.open('', 'two', 'width=300,height=200');
}
</script></body></html>)";

// A trusted page with a frame of its own origin and one of another origin; each frame reports
// whether it has window.external, and the foreign one clicks its own screen link first.
const char kFramed[] = R"(<html><head><title>framed</title></head><body><script>
var seen = [];
function note(t) { seen.push(t); seen.sort(); document.title = seen.join('|'); }
window.addEventListener('message', function (e) { note(e.data); });
</script>
<iframe id="f" src="inner.html"></iframe><iframe id="g" src="FOREIGN"></iframe>
</body></html>)";

const char kInner[] = R"(<html><body><a id="tc" href="#TC2005;1=000660">screen</a><script>
window.onload = function () {
  var r;
  try { r = window.external.vdIsOurCustomBrowser() ? 'yes' : 'no'; } catch (e) { r = 'none'; }
  parent.note('inner ' + r);
};
</script></body></html>)";

const char kForeign[] = R"(<html><body><a id="tc" href="#TC2006;1=000001">screen</a><script>
window.onload = function () {
  document.getElementById('tc').click();
  var r;
  try { window.external.vdIsOurCustomBrowser(); r = 'reached'; } catch (e) { r = 'refused'; }
  parent.postMessage('foreign ' + r, '*');
};
</script></body></html>)";

}  // namespace

// The frames of a page: each navigation inside a frame is offered to the screen first (a vetoed
// page is never fetched), a screen link clicked in a frame of a trusted origin opens its screen,
// and such a frame has window.external; a frame of another origin gets neither.
TEST(HtmlView, FramesAreOfferedToTheScreenAndJudgedByTheirOwnOrigin) {
    paltest::GuiApp();
    CodeFacility facility;
    SetZelFacility(&facility);
    const std::string root = qbtest::MakeTempSubdir("frames");
    paltest::HttpTestServer server(root, qbtest::TempDir() + "/frames.log");
    ASSERT_TRUE(server.Start());
    const std::string port = std::to_string(server.port());
    const std::string base = "http://127.0.0.1:" + port + "/ltdown/quillbarrow/";
    const std::string other = "http://localhost:" + port + "/ltdown/quillbarrow/";
    std::string framed = kFramed;
    framed.replace(framed.find("FOREIGN"), 7, other + "foreign.html");
    qbtest::WriteFile(root + "/framed.html", framed);
    qbtest::WriteFile(root + "/inner.html", kInner);
    qbtest::WriteFile(root + "/foreign.html", kForeign);
    qbtest::WriteFile(root + "/after.html", "<html><body>after</body></html>");
    SetWex2kIniPath(qbtest::TempDir() + "/Wex2k.ini");
    const std::string ini = Wex2kIniPath();
    pal::Profile::WriteString("Web", "TrustedOrigins", ("http://127.0.0.1:" + port).c_str(), ini.c_str());

    Screen screen;
    IHtmlViewEx* iface = zelCreateHtmlView();
    ASSERT_NE(iface, nullptr);
    auto* view = static_cast<CHtmlViewEx*>(iface->GetWnd());
    ASSERT_TRUE(view->CreateView(pal::WS_VISIBLE, pal::RECT{0, 0, 600, 360}, &screen, 77));
    iface->Navigate((base + "framed.html").c_str());
    ASSERT_TRUE(
        paltest::WaitUntil([&] { return view->Page()->Title() == "foreign refused|inner yes"; }, 60000))
        << view->Page()->Title();
    auto offered = [&](const std::string& url) {
        return std::find(screen.navigations.begin(), screen.navigations.end(), url) !=
               screen.navigations.end();
    };
    EXPECT_TRUE(offered(base + "inner.html"));
    EXPECT_TRUE(offered(other + "foreign.html"));
    EXPECT_TRUE(offered(other + "foreign.html#TC2006;1=000001"));  // offered, then refused
    EXPECT_TRUE(facility.opened.empty());

    // The trusted frame's screen link opens its screen.
    view->Page()->RunScript("document.getElementById('f').contentDocument.getElementById('tc').click();");
    ASSERT_TRUE(paltest::WaitUntil([&] { return !facility.opened.empty(); }, 20000));
    EXPECT_EQ(facility.opened, std::vector<int>{2005});
    EXPECT_EQ(facility.codes, (std::map<int, std::string>{{1, "000660"}}));

    // A page the screen vetoes inside the frame is never fetched; the next one is.
    view->Page()->RunScript("document.getElementById('f').src = 'veto-frame.html';");
    ASSERT_TRUE(paltest::WaitUntil([&] { return offered(base + "veto-frame.html"); }, 20000));
    view->Page()->RunScript("document.getElementById('f').src = 'after.html';");
    auto fetched = [&](const std::string& name) {
        for (const std::string& request : server.Requests())
            if (request.find(name) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(paltest::WaitUntil([&] { return fetched("after.html"); }, 20000));
    EXPECT_FALSE(fetched("veto-frame"));

    view->DestroyWindow();
    iface->GetUnknown()->Release();
    pal::Profile::WriteString("Web", nullptr, nullptr, ini.c_str());
    SetZelFacility(nullptr);
}

TEST(HtmlView, TrustedPagesGetTheExternalObjectLinksAndPopups) {
    paltest::GuiApp();
    CodeFacility facility;
    SetZelFacility(&facility);
    const std::string root = qbtest::MakeTempSubdir("pages");
    qbtest::WriteFile(root + "/page.html", kPage);
    qbtest::WriteFile(root + "/untrusted.html", kUntrusted);
    qbtest::WriteFile(root + "/popups.html", kPopups);
    paltest::HttpTestServer server(root, qbtest::TempDir() + "/pages.log");
    ASSERT_TRUE(server.Start());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/ltdown/quillbarrow/";
    const std::string other = "http://localhost:" + std::to_string(server.port()) + "/ltdown/quillbarrow/";
    SetWex2kIniPath(qbtest::TempDir() + "/Wex2k.ini");
    const std::string ini = Wex2kIniPath();
    pal::Profile::WriteString("Web", "TrustedOrigins",
                              ("http://127.0.0.1:" + std::to_string(server.port())).c_str(), ini.c_str());

    Screen screen;
    IHtmlViewEx* iface = zelCreateHtmlView();
    ASSERT_NE(iface, nullptr);
    auto* view = static_cast<CHtmlViewEx*>(iface->GetWnd());
    ASSERT_TRUE(view->CreateView(pal::WS_VISIBLE, pal::RECT{0, 0, 600, 360}, &screen, 77));
    ASSERT_NE(view->Page(), nullptr);
    EXPECT_EQ(iface->GoSearch(), pal::E_NOTIMPL);
    // A one-pixel frame in the painter's plain-frame colour surrounds the page.
    {
        pal::RECT window, client;
        view->GetWindowRect(&window);
        view->GetClientRect(&client);
        EXPECT_EQ(client.right, window.right - window.left - 2);
        EXPECT_EQ(client.bottom, window.bottom - window.top - 2);
        paltest::ImageDC probe(4, 4);
        GetControlDraw()->DrawPlainFrame(&probe, pal::RECT{0, 0, 4, 4});
        const QImage grab = paltest::Grab(*view);
        for (const QPoint p : {QPoint(0, 0), QPoint(grab.width() - 1, grab.height() / 2),
                               QPoint(grab.width() / 2, grab.height() - 1)})
            EXPECT_EQ(paltest::PixelAt(grab, p.x(), p.y()), probe.Pixel(0, 0)) << p.x() << "," << p.y();
    }

    iface->Navigate((base + "page.html").c_str());
    ASSERT_TRUE(paltest::WaitUntil([&] { return view->Page()->Title().rfind("done", 0) == 0; }, 60000))
        << view->Page()->Title();
    EXPECT_EQ(view->Page()->Title(), R"(done [true,"v1","error",true])");
    char value[64] = {};
    pal::Profile::GetString("BrowserTest", "Key", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "v1");
    ASSERT_FALSE(screen.navigations.empty());
    EXPECT_EQ(screen.navigations.front(), base + "page.html");

    // Cookies: the page's, and one set from here that the page sees.
    std::string cookie;
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return iface->GetCookie((base + "page.html").c_str(), "pagecookie", cookie); }, 20000));
    EXPECT_EQ(cookie, "abc");
    ASSERT_TRUE(iface->SetCookie((base + "page.html").c_str(), "fromapp", "xyz"));
    view->Page()->RunScript("document.title = 'cookies ' + document.cookie;");
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return view->Page()->Title().find("fromapp=xyz") != std::string::npos; }, 20000))
        << view->Page()->Title();

    // A screen link opens the screen with its codes and goes nowhere.
    view->Page()->RunScript("document.getElementById('tc').click();");
    ASSERT_TRUE(paltest::WaitUntil([&] { return !facility.opened.empty(); }, 20000));
    EXPECT_EQ(facility.opened, std::vector<int>{2004});
    EXPECT_EQ(facility.codes, (std::map<int, std::string>{{1, "005930"}, {3, "KOSPI"}}));
    EXPECT_EQ(view->Page()->Url(), base + "page.html");

    // The screen vetoes a navigation: it never reaches the server.
    view->Page()->RunScript("location.href = 'veto.html';");
    ASSERT_TRUE(paltest::WaitUntil([&] { return screen.navigations.back() == base + "veto.html"; }, 20000));

    // The page printed through the print dialog's choice, here a PDF file.
    const std::string pdf = qbtest::TempDir() + "/page.pdf";
    pal::SetPrintDialogHook([&](pal::PrinterTarget* target) {
        target->pdf_file = pdf;
        return true;
    });
    iface->Print();
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return std::filesystem::exists(pdf) && qbtest::ReadFile(pdf).rfind("%PDF-", 0) == 0; }, 30000));
    pal::SetPrintDialogHook({});

    // A print link of the trusted page opens the batch dialog with its documents.
    std::size_t listed = 0;
    CInetDownloadDlg::SetShowHook([&](CInetDownloadDlg& dialog) {
        listed = dialog.Items().size();
        dialog.PostMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
    });
    view->Page()->RunScript(
        "var a = document.createElement('a'); a.href = location.origin + '/x$PRINT???Text=Report.xls&URL=' + "
        "location.origin + '/ltdown/quillbarrow/r.xls'; document.body.appendChild(a); a.click();");
    ASSERT_TRUE(paltest::WaitUntil([&] { return listed != 0; }, 20000));
    EXPECT_EQ(listed, 1u);
    CInetDownloadDlg::SetShowHook({});

    // A page of another origin gets no window.external.
    iface->Navigate((other + "untrusted.html").c_str());
    ASSERT_TRUE(paltest::WaitUntil([&] { return view->Page()->Title().rfind("untrusted", 0) == 0; }, 20000));
    EXPECT_EQ(view->Page()->Title(), "untrusted refused");
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.find("veto"), std::string::npos);

    // Inner pop-ups: two quick window.open calls share the one blank frame, sized as asked.
    view->SetInnerPopupMode(1);
    iface->Navigate((base + "popups.html").c_str());
    ASSERT_TRUE(paltest::WaitUntil([&] { return view->Page()->Title() == "popups"; }, 20000));
    view->Page()->RunScript("openTwo();");
    ASSERT_TRUE(paltest::WaitUntil([&] { return !view->PopupFrames().empty(); }, 20000));
    CWebPopupWnd* frame = view->PopupFrames().front();
    {
        // The page of a pop-up frame has no frame of its own.
        pal::RECT window, client;
        frame->View()->GetWindowRect(&window);
        frame->View()->GetClientRect(&client);
        EXPECT_EQ(client.right, window.right - window.left);
    }
    ASSERT_TRUE(paltest::WaitUntil(
        [&] {
            pal::RECT rc;
            frame->GetWindowRect(&rc);
            return rc.right - rc.left == 300 + 2 * pal::GetSystemMetrics(pal::SM_CXFRAME);
        },
        20000));
    EXPECT_EQ(view->PopupFrames().size(), 1u);
    EXPECT_EQ(frame->OwnerView(), view->m_hWnd);

    view->DestroyWindow();
    iface->GetUnknown()->Release();
    pal::Profile::WriteString("Web", nullptr, nullptr, ini.c_str());
    pal::Profile::WriteString("BrowserTest", nullptr, nullptr, ini.c_str());
    SetZelFacility(nullptr);
}
