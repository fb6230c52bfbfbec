// The report dialog with the report viewer control, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../src/reportdlg.h"
#include "pal/com/class_registry.h"
#include "pal/paths.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "zelcommondlg/zelcommondlg.h"

namespace {

namespace fs = std::filesystem;

// Walks Qt's top-level widgets, where plain Qt windows drop out because the cast to CWnd gives
// null. The window must also be visible with the exact caption "Report". A null result means no
// dialog is up: the poll in RunReport then waits for its next tick, and the missing-viewer test
// uses it to show that no window was left behind.
pal::CWnd* FindReport() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<pal::CWnd*>(w);
        if (wnd != nullptr && wnd->IsWindow() && wnd->IsWindowVisible() && wnd->GetWindowText() == "Report")
            return wnd;
    }
    return nullptr;
}

// Runs the export while `act` drives the dialog once it is up.
int RunReport(const std::string& parameter, const std::function<void(pal::CWnd& dlg)>& act,
              bool* shown = nullptr) {
    paltest::GuiApp();
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted) return;
        if (pal::CWnd* dlg = FindReport()) {
            // Set before `act` runs, since `act` may process events itself and a further tick
            // would then drive the same dialog twice.
            acted = true;
            act(*dlg);
        }
    });
    // The timer has to be running before the export is called: the call returns only when the
    // dialog has ended, so the ticks that find and end it come from the event loop running inside
    // that call.
    poll.start();
    const int result = InvokeOzReportDlg(0, parameter.c_str());
    if (shown != nullptr) *shown = acted;
    return result;
}

// A report file beside the test program (the viewer's program folder), removed afterwards.
struct ReportFile {
    // The process id keeps test programs that run at the same time out of each other's folders.
    // Tests pass this relative name in the parameter, while `path` is the full one used for
    // writing and deleting.
    std::string folder = "reportdlg-" + std::to_string(::getpid());
    std::string path;
    ReportFile() {
        const std::string program = pal::ProgramFilePath();
        // Cuts the program path at its last slash, so "/x/bin/test" with process 12 gives
        // "/x/bin/reportdlg-12".
        path = program.substr(0, program.rfind('/')) + "/" + folder;
        qbtest::WriteFile(path + "/sales.txt", "Sales of the day\n");
    }
    ~ReportFile() {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void Register() {
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to be
    // void. A failure leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(OZVIEWER_PATH)));
}

// Gives the child's rectangle in the dialog's client coordinates, going through screen
// coordinates. A missing child gives an all-zero rectangle, so the caller's comparisons fail
// instead of a null pointer being used.
pal::RECT RectIn(pal::CWnd& dlg, pal::CWnd* child) {
    pal::RECT rc{};
    if (child == nullptr) return rc;
    child->GetWindowRect(&rc);
    dlg.ScreenToClient(&rc);
    return rc;
}

TEST(ReportDialog, CloseGivesOneAndEveryOtherEndZero) {
    Register();
    ReportFile report;
    struct Case {
        const char* name;
        std::function<void(pal::CWnd&)> end;
        int result;
    };
    const Case cases[] = {
        {"Close button",
         [](pal::CWnd& dlg) {
             pal::CWnd* close = dlg.GetDlgItem(pal::IDOK);
             ASSERT_NE(close, nullptr);
             paltest::Click(*close, pal::POINT{20, 10});
         },
         1},
        {"close box", [](pal::CWnd& dlg) { dlg.SendMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE); }, 0},
        {"Escape", [](pal::CWnd& dlg) { dlg.SendMessage(pal::WM_COMMAND, pal::IDCANCEL); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown, caption;
        bool zoomed = false;
        const int result = RunReport(report.folder + "/sales.txt", [&](pal::CWnd& dlg) {
            // Everything to be checked is copied out here, while the dialog is still up; the
            // expectations run after RunReport has returned and the windows are no longer
            // available.
            zoomed = dlg.IsZoomed() != 0;
            auto* host = dynamic_cast<pal::com::CAxWindow*>(dlg.GetDlgItem(zelcommondlg::kReportViewerId));
            ASSERT_NE(host, nullptr);
            ASSERT_NE(host->ControlWindow(), nullptr);
            shown = host->ControlWindow()->GetWindowText();
            caption = dlg.GetDlgItem(pal::IDOK)->GetWindowText();
            c.end(dlg);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(zoomed);
        // The parameter was "reportdlg-<pid>/sales.txt", so the control's window text is the file
        // name without its folder.
        EXPECT_EQ(shown, "sales.txt");
        EXPECT_EQ(caption, "Close");
    }
}

TEST(ReportDialog, AnEmptyParameterStillReachesTheViewer) {
    Register();
    std::string shown;
    RunReport("", [&](pal::CWnd& dlg) {
        auto* host = dynamic_cast<pal::com::CAxWindow*>(dlg.GetDlgItem(zelcommondlg::kReportViewerId));
        ASSERT_NE(host, nullptr);
        shown = host->ControlWindow()->GetWindowText();
        dlg.SendMessage(pal::WM_COMMAND, pal::IDOK);
    });
    // The viewer's answer to an empty report path.
    EXPECT_EQ(shown, "No report file was given.");
}

TEST(ReportDialog, ResizingKeepsTheButtonTopLeftAndTheViewerFillingTheRest) {
    Register();
    struct Size {
        int cx, cy;
    };
    std::vector<std::pair<pal::RECT, pal::RECT>> seen;
    std::vector<pal::RECT> clients;
    QDir().mkpath(ZELCOMMONDLG_ARTEFACT_DIR);
    RunReport("", [&](pal::CWnd& dlg) {
        // The dialog opens zoomed, as the first test checks, so it is restored before being given
        // explicit sizes.
        dlg.ShowWindow(pal::SW_RESTORE);
        for (const Size s : {Size{640, 480}, Size{300, 200}}) {
            dlg.MoveWindow(20, 20, s.cx, s.cy, pal::TRUE);
            pal::RECT client;
            dlg.GetClientRect(&client);
            clients.push_back(client);
            seen.emplace_back(RectIn(dlg, dlg.GetDlgItem(pal::IDOK)),
                              RectIn(dlg, dlg.GetDlgItem(zelcommondlg::kReportViewerId)));
            paltest::Grab(dlg).save(QString(ZELCOMMONDLG_ARTEFACT_DIR) + "/reportdlg_" +
                                    QString::number(s.cx) + ".png");
        }
        dlg.SendMessage(pal::WM_COMMAND, pal::IDOK);
    });
    // Stops here if the callback did not run through both sizes, because the loop and the last
    // check index `clients` by the same positions as `seen`.
    ASSERT_EQ(seen.size(), 2u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& [button, viewer] = seen[i];
        EXPECT_EQ(button.left, 10);
        EXPECT_EQ(button.top, 10);
        EXPECT_EQ(button.right, 80);
        EXPECT_EQ(button.bottom, 40);
        // The button covers 10 to 80 across and 10 to 40 down, so the viewer starts 5 below it and
        // keeps a margin of 10 at the left, right and bottom. A client area 300 wide would put the
        // viewer's right edge at 290.
        EXPECT_EQ(viewer.left, 10);
        EXPECT_EQ(viewer.top, 45);
        EXPECT_EQ(viewer.right, clients[i].right - 10);
        EXPECT_EQ(viewer.bottom, clients[i].bottom - 10);
    }
    // Shows that the two sizes really gave different client widths; otherwise the margins would
    // have been checked twice against one layout.
    EXPECT_NE(clients[0].right, clients[1].right);
}

TEST(ReportDialog, WithoutTheViewerTheDialogStaysShutAndTheExportGivesZero) {
    // Nothing registered in this test's own registry.
    qbtest::ResetRegistry();
    // Starts as true so that the false expected below has to come from RunReport.
    bool shown = true;
    // Should a dialog open after all, the callback closes it, so the test fails on its
    // expectations instead of waiting for ever.
    const int result = RunReport(
        "any", [](pal::CWnd& dlg) { dlg.SendMessage(pal::WM_COMMAND, pal::IDOK); }, &shown);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(FindReport(), nullptr);
}

TEST(ReportDialog, ExportedByNameFromTheShippedLibrary) {
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing dependency
    // already fails here with the dlerror text. The lookup below uses the plain name, which finds
    // the export only if it has C linkage.
    void* library = dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "InvokeOzReportDlg"), nullptr);
    dlclose(library);
}

}  // namespace
