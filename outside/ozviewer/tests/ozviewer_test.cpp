// The report viewer control in a host window, called as the report dialog calls it.

#include <gtest/gtest.h>

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ozviewer.h"
#include "pal/com/activation.h"
#include "pal/com/axhost.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "pal/com/dispatch.h"
#include "pal/com/variant.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

namespace fs = std::filesystem;

// Drives the registered viewer through its public route: the test registers the library, hosts the
// control by its class text, and sends commands and paths through IDispatch with this helper.
// Report files are written beside the test program, because the viewer resolves paths against that
// folder. Each result is judged twice, by the view's window text and by the colour of the ink in a
// grabbed picture, so a right title over a wrong drawing still fails.
pal::HRESULT Call(pal::IDispatch* viewer, pal::LONG id, const std::string& text) {
    pal::VARIANT arg;
    arg.vt = pal::VT_BSTR;
    arg.bstrVal = pal::com::BstrFromCp949(text);
    pal::DISPPARAMS params;
    params.rgvarg = &arg;
    params.cArgs = 1;
    const pal::HRESULT hr =
        viewer->Invoke(id, pal::GUID_NULL, 0, pal::DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // The caller owns the argument, so the string made for it is freed here after Invoke has
    // returned.
    pal::VariantClear(&arg);
    return hr;
}

void WritePdf(const std::string& path) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(40);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, "Quarterly report");
    // The solid band gives plenty of dark pixels however the text is rendered. It starts about
    // halfway down the page, near y = 8 + 572 / 2 = 294 in the test's view, and so shows without
    // scrolling.
    painter.fillRect(QRect(0, writer.height() / 2, writer.width(), writer.height() / 4), Qt::black);
    writer.newPage();
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, "Page two");
}

// Report files beside the test program (the viewer's program folder), removed afterwards.
struct ReportFolder {
    // The process id keeps test programs that run at the same time out of each other's folders.
    std::string name = "ozviewer-reports-" + std::to_string(::getpid());
    std::string path;
    ReportFolder() {
        const std::string program = pal::ProgramFilePath();
        path = program.substr(0, program.rfind('/')) + "/" + name;
        fs::create_directories(path);
    }
    ~ReportFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(path, ec);
    }
};

TEST(OzViewer, ShowsPdfAndTextReportsAndRefusesTheRest) {
    paltest::GuiApp();
    // Registration has to come first, since the host is given only the class text to find the
    // control by.
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(OZVIEWER_PATH)));
    ReportFolder reports;
    WritePdf(reports.path + "/Report.pdf");
    qbtest::WriteFile(reports.path + "/report.txt", pal::ToCp949("손익 보고서\n\t1분기 1,250\n"));
    qbtest::WriteFile(reports.path + "/form.ozd", "<ozd/>");
    qbtest::WriteFile(reports.path + "/broken.pdf", "not a pdf");

    paltest::HostWindow host(420, 560);
    pal::com::CAxWindow viewer;
    ASSERT_TRUE(viewer.CreateHost(&host, pal::RECT{0, 0, 420, 560}, ozviewer::kViewerClassText,
                                  pal::WS_VISIBLE, 1001))
        << std::hex << viewer.LastError();
    pal::com::ComPtr<pal::IDispatch> dispatch;
    ASSERT_TRUE(pal::SUCCEEDED(viewer.QueryControl(dispatch.put())));
    pal::CWnd* view = viewer.ControlWindow();
    ASSERT_NE(view, nullptr);

    struct Case {
        std::string parameter;
        std::string shown;  // the view's text: the file, or a part of the message
        bool report;        // black ink of a report; else the message's red ink
    };
    // Parameters start with the folder's bare name; reports.path would be a rooted path where the
    // program's own path is one, and the viewer refuses those.
    const std::string dir = reports.name;
    const Case cases[] = {
        {dir + "/report.pdf", "Report.pdf", true},  // found without regard to case
        {dir + "\\report.txt", "report.txt", true},
        {dir + "/form.ozd", "cannot be shown", false},
        {dir + "/broken.pdf", "cannot be read", false},
        {dir + "/missing.pdf", "does not exist", false},
        {"/etc/hostname", "must be relative", false},
        {"../CMakeCache.txt", "leads out of the program folder", false},
    };
    // All cases use the same view, so a message that follows a report also shows that the black
    // ink of the report is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        EXPECT_EQ(Call(dispatch.get(), ozviewer::kDispIdReport, c.parameter), pal::S_OK);
        EXPECT_NE(view->GetWindowText().find(c.shown), std::string::npos) << view->GetWindowText();
        const QImage grab = paltest::Grab(*view);
        int black = 0, red = 0;
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x) {
                const QColor px = grab.pixelColor(x, y);
                // The limits separate the view's colours: black text passes here, the grey
                // background at 128 passes neither test, and message ink of (160, 0, 0) counts
                // only as red.
                if (px.red() < 80 && px.green() < 80 && px.blue() < 80) ++black;
                if (px.red() > 120 && px.green() < 60 && px.blue() < 60) ++red;
            }
        EXPECT_EQ(black > 0, c.report) << black;
        EXPECT_EQ(red > 0, !c.report) << red;
        if (c.parameter.ends_with(".pdf") && c.report) {
            fs::create_directories(OZVIEWER_ARTEFACT_DIR);
            grab.save(QString(OZVIEWER_ARTEFACT_DIR) + "/ozviewer_pdf.png");
            // Page one's black band lies inside the grey view, on a white page.
            EXPECT_EQ(paltest::PixelAt(grab, 2, 2), pal::RGB(128, 128, 128));
        }
    }

    // Commands: "Close" empties the view, others are ignored.
    EXPECT_EQ(Call(dispatch.get(), ozviewer::kDispIdReport, dir + "/report.txt"), pal::S_OK);
    // The title must survive an unknown command, which shows that it was ignored and did not empty
    // the view.
    EXPECT_EQ(Call(dispatch.get(), ozviewer::kDispIdCommand, "Print"), pal::S_OK);
    EXPECT_EQ(view->GetWindowText(), "report.txt");
    EXPECT_EQ(Call(dispatch.get(), ozviewer::kDispIdCommand, "Close"), pal::S_OK);
    EXPECT_EQ(view->GetWindowText(), "");
    // Empty ink bounds against white mean that the text is gone from the drawing as well as from
    // the title.
    EXPECT_EQ(paltest::InkBounds(paltest::Grab(*view), pal::RGB(255, 255, 255)).isEmpty(), true);
    EXPECT_EQ(Call(dispatch.get(), 3, "x"), pal::DISP_E_MEMBERNOTFOUND);
}

}  // namespace
