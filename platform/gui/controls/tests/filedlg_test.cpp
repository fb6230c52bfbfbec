// The file and colour choosers run modally; the tests answer them offscreen once they show, and
// fail rather than hang when a dialog they wait for does not come or does not close.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <functional>

#include "pal/controls/colordlg.h"
#include "pal/controls/filedlg.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

// Both calls in the test below must give the same directory, since the two names are typed into
// one dialog. The file has to exist, because Qt's ExistingFiles mode accepts no other names, and
// the temporary stream is closed at the end of its statement, so the byte is written before the
// path is used.
std::string MakeFile(const std::string& name) {
    const std::filesystem::path dir = qbtest::MakeTempSubdir("qb_filedlg_test");
    const auto path = dir / name;
    std::ofstream(path) << "x";
    return path.string();
}

TEST(FileDialog, OkGivesTheChosenFilesAndCancelNone) {
    paltest::GuiApp();
    const std::string a = MakeFile("a.txt");
    const std::string b = MakeFile("b.dat");

    // The filter text is pairs of description and pattern, closed by an empty entry, so these two
    // pairs give the two name filters expected below.
    pal::CFileDialog many(pal::TRUE, nullptr, nullptr, pal::OFN_ALLOWMULTISELECT, "Text|*.txt|All|*.*||");
    {
        // The answer is set up before DoModal, which does not return until the dialog has closed.
        const auto answer = paltest::AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            EXPECT_EQ(dialog->nameFilters().size(), 2);
            dialog->setDirectory(QString::fromStdString(std::filesystem::path(a).parent_path().string()));
            // An ASSERT in this lambda leaves only the lambda: the dialog would then stay open,
            // unaccepted, which the helper reports as a failure.
            ASSERT_TRUE(paltest::TypeFileNames(dialog, "\"a.txt\" \"b.dat\""));
            // QFileDialog declares accept protected, so it is called through QDialog, where it is
            // public; being virtual, it still runs the file dialog's own version with its checks
            // of the names.
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_EQ(many.DoModal(), pal::IDOK);
    }
    ASSERT_EQ(many.GetPathNames().size(), 2u);
    // With several files chosen the single-file getters speak of the first one, in the order
    // typed: for a.txt the extension comes without its dot and the title without the extension.
    EXPECT_EQ(many.GetPathName(), a);
    EXPECT_EQ(many.GetFileName(), "a.txt");
    EXPECT_EQ(many.GetFileExt(), "txt");
    EXPECT_EQ(many.GetFileTitle(), "a");
    EXPECT_EQ(many.GetPathNames()[1], b);

    pal::CFileDialog save(pal::FALSE, "txt", "out.txt", pal::OFN_OVERWRITEPROMPT);
    {
        const auto answer = paltest::AnswerDialog<QFileDialog>([](QFileDialog* dialog) {
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            dialog->reject();
        });
        EXPECT_EQ(save.DoModal(), pal::IDCANCEL);
    }
    // The proposed name out.txt is no result: after a cancel the path is empty.
    EXPECT_EQ(save.GetPathName(), "");
}

TEST(FileDialog, ClassicFiltersBecomeQtFilters) {
    EXPECT_EQ(pal::CFileDialog::QtFilter("Text|*.txt|Data|*.dat;*.csv||"),
              "Text (*.txt);;Data (*.dat *.csv)");
    // A description that already ends in its pattern does not get it twice, as in "Text (*.txt)
    // (*.txt)".
    EXPECT_EQ(pal::CFileDialog::QtFilter("Text (*.txt)|*.txt||"), "Text (*.txt)");
    EXPECT_EQ(pal::CFileDialog::QtFilter(""), "");
}

TEST(ColorDialog, TheColourSetWhileShownIsTheChoice) {
    paltest::GuiApp();
    pal::CColorDialog dialog(pal::RGB(1, 2, 3));
    {
        const auto answer = paltest::AnswerDialog<QColorDialog>([&](QColorDialog* shown) {
            // The colour is set on the wrapper while DoModal is running, and must reach the Qt
            // dialog on screen at once.
            dialog.SetCurrentColor(pal::RGB(10, 20, 30));
            EXPECT_EQ(shown->currentColor(), QColor(10, 20, 30));
            shown->accept();
        });
        EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    }
    EXPECT_EQ(dialog.GetColor(), pal::RGB(10, 20, 30));

    pal::CColorDialog cancelled(pal::RGB(1, 2, 3));
    {
        const auto answer = paltest::AnswerDialog<QColorDialog>([](QColorDialog* shown) { shown->reject(); });
        EXPECT_EQ(cancelled.DoModal(), pal::IDCANCEL);
    }
    // A cancel leaves the colour given at construction.
    EXPECT_EQ(cancelled.GetColor(), pal::RGB(1, 2, 3));
}

// A test that answers a dialog fails, and does not hang, when the dialog stays after its answer
// (an accept refused), when another modal dialog runs in its place (rejected, so that its run
// ends) and when none shows at all.
TEST(DialogAnswer, FailsInsteadOfHanging) {
    paltest::GuiApp();
    // Ignores accept but keeps QDialog's reject, so the helper can still end its run.
    class Stubborn : public QDialog {
    public:
        void accept() override {}
    };
    Stubborn stubborn;
    QDialog other;
    const struct {
        QDialog* running;
        const QMetaObject* awaited;
        const char* failure;
    } cases[] = {
        {&stubborn, &QDialog::staticMetaObject, "the QDialog stayed after its answer within 300 ms"},
        {&other, &QFileDialog::staticMetaObject, "no QFileDialog showed within 300 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // Neither Accepted (1) nor Rejected (0), so an exec that never returned a result is told
        // apart from a rejected one.
        int result = -1;
        // Passes only if the block raises exactly one non-fatal failure with this text in it; that
        // failure is then not counted against the test.
        EXPECT_NONFATAL_FAILURE(
            {
                const paltest::DialogAnswer answer(
                    *c.awaited, [](QDialog* dialog) { dialog->accept(); }, 300);
                result = c.running->exec();
            },
            c.failure);
        EXPECT_EQ(result, QDialog::Rejected);
    }

    // No dialog is run here, so the failure must come from the answer object alone.
    EXPECT_NONFATAL_FAILURE(
        { const auto answer = paltest::AnswerDialog<QColorDialog>([](QColorDialog*) {}); },
        "no QColorDialog showed");
}

}  // namespace
