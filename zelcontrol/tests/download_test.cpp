// The batch printing of a page's documents: the "$PRINT" link's items, the private download
// folder, and whole runs through the batch dialog with LibreOffice printing into PDF files.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../trading/download.h"
#include "framework_log.h"
#include "pal/debug.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "paltest/net_peers.h"
#include "qbtest.h"
#include "zelcontrol/htmlview_external.h"

using namespace zelcontrol;

namespace {

// Follows a print link from its text to finished documents: ParsePrintLink yields the items,
// DownloadDocument fetches one file, and PrintDocuments or the dialogs take the items through
// fetching and printing. The fixture runs a local HTTP server for each test and enters its origin
// as trusted, since items from other origins are dropped. DoModal blocks until its dialog ends, so
// tests act inside it through hooks and timers set up beforehand. TearDown resets the hooks and
// the trusted origins; a test that sets the print folder or the CA file puts it back itself.
class Download : public ::testing::Test {
protected:
    // The order matters: the ini path must be set before the profile is written, and the server
    // must have started before its port is read, because both base_ and the trusted origin are
    // built from that port.
    void SetUp() override {
        paltest::GuiApp();
        SetWex2kIniPath(qbtest::TempDir() + "/Wex2k.ini");
        root_ = qbtest::MakeTempSubdir("docs");
        server_ = std::make_unique<paltest::HttpTestServer>(root_, qbtest::TempDir() + "/docs.log");
        ASSERT_TRUE(server_->Start());
        // Tests put their files straight into root_, yet ask for them below this path: a request
        // for /ltdown/quillbarrow/m.doc is answered with root_/m.doc.
        base_ = "http://127.0.0.1:" + std::to_string(server_->port()) + "/ltdown/quillbarrow/";
        pal::Profile::WriteString("Web", "TrustedOrigins",
                                  ("http://127.0.0.1:" + std::to_string(server_->port())).c_str(),
                                  Wex2kIniPath().c_str());
    }
    // Hooks set by the tests hold lambdas that capture local variables by reference; one left in
    // place would write to dead objects when the next test shows a box or a dialog.
    void TearDown() override {
        pal::Profile::WriteString("Web", "TrustedOrigins", nullptr, Wex2kIniPath().c_str());
        pal::SetMessageBoxHook({});
        CInetDownloadDlg::SetShowHook({});
    }
    // base_ ends in a slash, so a URL is base_ plus the bare file name.
    std::string root_, base_;
    std::unique_ptr<paltest::HttpTestServer> server_;
};

// Tests that need a real printout skip when this is false. Runs in which no document arrives do
// without it, as they fail or are cancelled before anything is printed.
bool HaveLibreOffice() {
    return RegisterOfficeAutomation();
}

TEST_F(Download, ThePrintLinkListsTheDocumentsItMayFetch) {
    // Kinds 0, 1 and 2 go by the lower-case extension at the very end of the name, and -1 refuses
    // it. "R.XLS" fails on its case, ".xls" has nothing before the extension, and "a.xls.exe" ends
    // in something else.
    struct Case {
        std::string name;
        int kind;
    } kinds[] = {{"a.xls", 0},  {"a.xlsx", 0}, {"b.doc", 1}, {"b.docx", 1},     {"c.ppt", 2},
                 {"c.pptx", 2}, {"R.XLS", -1}, {".xls", -1}, {"a.xls.exe", -1}, {"a.pdf", -1}};
    for (const Case& c : kinds)
        EXPECT_EQ(DocumentKind(c.name), c.kind) << c.name;

    // Six entries, parted by "[!]", of which three survive: "Report.XLS" has no valid kind, x.doc
    // comes from an origin that is not trusted, and y.doc is a file URL. In the literal, \xDA ends
    // only because "M" is no hex digit; a name starting with A to F there would be swallowed by
    // the escape.
    const std::string link =
        "http://x/page$PRINT???Text=Report.xls&URL=" + base_ +
        "r.xls[!]Text=My%20\xA1\xDAMemo.doc&URL=" + base_ + "m.doc[!]Text=Report.XLS&URL=" + base_ +
        "r.xls[!]Text=../../evil.doc&URL=" + base_ +
        "e.doc[!]Text=x.doc&URL=http://elsewhere.example/x.doc[!]Text=y.doc&URL=file:///etc/passwd";
    const DownloadItems items = ParsePrintLink(link);
    // Refused entries leave no gap in the keys: evil.doc is the fourth entry of the link but has
    // key 2. The run dialog's items are numbered from 0 in the same way.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.at(0).name, "Report.xls");
    EXPECT_EQ(items.at(0).kind, 0);
    EXPECT_EQ(items.at(0).url, base_ + "r.xls");
    EXPECT_EQ(items.at(1).name, "My Memo.doc");  // the star is removed, "%20" is a blank
    EXPECT_EQ(items.at(1).kind, 1);
    // Names from the page never leave the run's private folder.
    EXPECT_EQ(items.at(2).local_path, DownloadFolder() + "/evil.doc");
    for (const auto& [i, item] : items)
        EXPECT_EQ(std::filesystem::path(item.local_path).parent_path(), DownloadFolder());
    // Only the owner may enter the folder; the mask drops the file type bits, which st_mode
    // carries as well.
    struct stat st {};
    ASSERT_EQ(::stat(DownloadFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A download that fails leaves nothing behind.
    EXPECT_FALSE(DownloadDocument(base_ + "missing.doc", DownloadFolder() + "/missing.doc"));
    // Both the final name and the same name with ".part" are looked for, so neither a finished nor
    // a half-written file may remain.
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/missing.doc"));
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/missing.doc.part"));
    qbtest::WriteFile(root_ + "/m.doc", "memo");
    EXPECT_TRUE(DownloadDocument(base_ + "m.doc", DownloadFolder() + "/m.doc"));
    EXPECT_EQ(qbtest::ReadFile(DownloadFolder() + "/m.doc"), "memo");
}

// A loopback HTTPS server with a certificate of its own for 127.0.0.1.
class TlsServer {
public:
    // A constructor cannot return a failure, so each early return leaves port_ at 0, which the
    // test must check before it uses the server. The script binds port 0, lets the system pick a
    // free one and prints it; that line on its standard output is how the number gets here.
    explicit TlsServer(const std::string& root) {
        const std::string dir = qbtest::MakeTempSubdir("tls");
        cert_ = dir + "/cert.pem";
        const std::string key = dir + "/key.pem";
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  QString::fromStdString(key), "-out", QString::fromStdString(cert_)});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return;
        const std::string script = dir + "/serve.py";
        // The flush is needed because Python buffers output to a pipe: without it the port would
        // stay in the buffer while serve_forever runs, and the constructor would wait in vain.
        qbtest::WriteFile(script,
                          "import http.server, os, ssl, sys\n"
                          "os.chdir(sys.argv[1])\n"
                          "class H(http.server.SimpleHTTPRequestHandler):\n"
                          "    def log_message(self, *args): pass\n"
                          "srv = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                          "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                          "ctx.load_cert_chain(sys.argv[2], sys.argv[3])\n"
                          "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
                          "print(srv.server_address[1], flush=True)\n"
                          "srv.serve_forever()\n");
        server_.start("python3", {QString::fromStdString(script), QString::fromStdString(root),
                                  QString::fromStdString(cert_), QString::fromStdString(key)});
        if (!server_.waitForStarted(30000)) return;
        // One wake-up may bring only part of a line, so it waits until a whole one is there. If
        // the script ends or stays silent for 30 seconds, the loop stops, and an empty line
        // converts to 0.
        while (!server_.canReadLine() && server_.waitForReadyRead(30000)) {
        }
        port_ = server_.readLine().trimmed().toInt();
    }
    // The script serves without end, so it has to be killed; waiting afterwards keeps the QProcess
    // from being destroyed while its process still runs.
    ~TlsServer() {
        server_.kill();
        server_.waitForFinished(30000);
    }
    int port() const { return port_; }
    const std::string& cert() const { return cert_; }

private:
    QProcess server_;
    std::string cert_;
    int port_ = 0;
};

TEST_F(Download, HttpsDocumentsAreFetchedFromServersWithAValidCertificate) {
    const std::string root = qbtest::MakeTempSubdir("tls_docs");
    qbtest::WriteFile(root + "/m.doc", "secure memo");
    TlsServer tls(root);
    ASSERT_NE(tls.port(), 0);
    const std::string origin = "https://127.0.0.1:" + std::to_string(tls.port());
    // Replaces the HTTP origin from SetUp. With this origin trusted, the refusal that follows can
    // only come from the certificate.
    pal::Profile::WriteString("Web", "TrustedOrigins", origin.c_str(), Wex2kIniPath().c_str());
    const std::string path = DownloadFolder() + "/secure.doc";

    // A certificate no authority vouches for: nothing is fetched and nothing left.
    EXPECT_FALSE(DownloadDocument(origin + "/m.doc", path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    // Trusting the server's own certificate.
    SetDownloadCaFile(tls.cert());
    EXPECT_TRUE(DownloadDocument(origin + "/m.doc", path));
    EXPECT_EQ(qbtest::ReadFile(path), "secure memo");
    // The name in the certificate must be the host's (both origins trusted here).
    const std::string by_name = "https://localhost:" + std::to_string(tls.port());
    // The list takes several origins parted by commas. Without by_name in it, the next download
    // would be refused for its origin and would say nothing about the certificate's name.
    pal::Profile::WriteString("Web", "TrustedOrigins", (origin + "," + by_name).c_str(),
                              Wex2kIniPath().c_str());
    EXPECT_FALSE(DownloadDocument(by_name + "/m.doc", path + "2"));
    // The same file and target path work under the address, so the refusal just before was due to
    // the host name alone.
    EXPECT_TRUE(DownloadDocument(origin + "/m.doc", path + "2"));
    // The CA file stays set for later downloads in this process, so it is cleared here.
    SetDownloadCaFile({});
    std::filesystem::remove(path);
    std::filesystem::remove(path + "2");
}

TEST_F(Download, TheRunDialogShowsItsProgressAndCancelStopsADownload) {
    qbtest::WriteFile(root_ + "/slow.doc", std::string(40 * 1024, 'x'));
    qbtest::WriteFile(root_ + "/m.doc", "memo");
    // The control file slows down this one path, so that the download is still under way when the
    // poll timer sees its request.
    qbtest::WriteFile(root_ + "/_control.json", R"({"slow": {"/ltdown/quillbarrow/slow.doc": 1}})");
    CHttpDownloadDlg dialog;
    // The fields are checked, local_path, url, kind and name. The run takes the items in key
    // order: one that is missing, one that is cancelled halfway, and one that must not be reached.
    dialog.m_mapItems[0] = DownloadItem{1, DownloadFolder() + "/Gone.doc", base_ + "gone.doc", 1, "Gone.doc"};
    dialog.m_mapItems[1] = DownloadItem{1, DownloadFolder() + "/Slow.doc", base_ + "slow.doc", 1, "Slow.doc"};
    dialog.m_mapItems[2] = DownloadItem{1, DownloadFolder() + "/Memo.doc", base_ + "m.doc", 1, "Memo.doc"};

    // The document that cannot be fetched is reported while the dialog shows it; going on.
    std::vector<std::string> questions;
    int pos_at_question = -1, high = -1, low = -1;
    std::string file_at_question;
    // Runs inside DoModal while the first document's failure is being reported. The progress and
    // file lines are copied here because they show this state only during the run; IDOK tells the
    // run to go on to the slow document.
    pal::SetMessageBoxHook([&](pal::HWND owner, std::string_view text, std::string_view, pal::UINT) {
        questions.emplace_back(text);
        EXPECT_EQ(owner, dialog.m_hWnd);
        pos_at_question = dialog.Progress().GetPos();
        dialog.Progress().GetRange(low, high);
        file_at_question = dialog.FileLine().GetWindowText();
        return pal::IDOK;
    });
    // Cancel once the slow document is on its way.
    std::string status_after_cancel;
    bool button_enabled_after_cancel = true;
    QTimer poll;
    // The timer fires while DoModal is running, so the dialog must keep handling events during a
    // download for this to work at all.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (const std::string& r : server_->Requests())
            if (r.find("slow.doc") != std::string::npos && !dialog.IsCancelled()) {
                // Stopped first, so that a tick arriving while the cancel is handled cannot send a
                // second one.
                poll.stop();
                // SendMessage returns only after the command has been handled, so the status line
                // and the button can be read right after it.
                dialog.SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
                status_after_cancel = dialog.StatusLine().GetWindowText();
                button_enabled_after_cancel = dialog.CancelButton().IsWindowEnabled() != pal::FALSE;
                return;
            }
    });
    poll.start(50);

    // Taken before the run, so that the check further down looks only at requests made by this
    // dialog.
    const std::size_t earlier = server_->Requests().size();
    EXPECT_EQ(dialog.DoModal(), pal::IDCANCEL);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              DownloadFolder() + "/Gone.doc printing failed. \nDo you want to continue printing?");
    // The position already counts the document in hand: 1 for the first of three, in a range from
    // 0 to 3.
    EXPECT_EQ(pos_at_question, 1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);
    EXPECT_EQ(file_at_question, DownloadFolder() + "/Gone.doc");
    EXPECT_EQ(status_after_cancel, "Cancel printing...");
    EXPECT_FALSE(button_enabled_after_cancel);
    // The slow download was dropped, nothing of it is left, and the last document was never asked for.
    EXPECT_TRUE(dialog.RunResult().cancelled);
    // Only Gone.doc counts as failed; the document dropped by the cancel does not.
    EXPECT_EQ(dialog.RunResult().failed, 1);
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Slow.doc"));
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Slow.doc.part"));
    const std::vector<std::string> requests = server_->Requests();
    for (std::size_t i = earlier; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].find("m.doc"), std::string::npos) << requests[i];
    std::filesystem::remove(root_ + "/_control.json");

    // Cancel before the run has begun ends the dialog at once.
    CHttpDownloadDlg early;
    early.m_mapItems[0] = DownloadItem{1, DownloadFolder() + "/Memo.doc", base_ + "m.doc", 1, "Memo.doc"};
    // Has to be queued before DoModal, which does not return until the dialog has ended; the timer
    // fires once the event loop runs.
    QTimer::singleShot(0, [&early] { early.PostMessage(pal::WM_COMMAND, pal::IDCANCEL, 0); });
    EXPECT_EQ(early.DoModal(), pal::IDCANCEL);
    EXPECT_EQ(early.RunResult().printed + early.RunResult().failed, 0);
}

TEST_F(Download, TheBatchListsTheDocumentsCheckedAndPrintsOnlyTheCheckedOnes) {
    // Both documents are missing on the server: the run asks about each one it tries.
    std::vector<std::string> questions;
    // Collects the failure questions and the closing summary alike; IDOK lets the run go on after
    // each failure.
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        questions.emplace_back(text);
        return pal::IDOK;
    });
    std::vector<std::string> rows;
    std::vector<int> checks;
    // Here the rows are read as the dialog first shows them, before the user has changed anything:
    // both documents start out checked.
    CInetDownloadDlg::SetShowHook([&](CInetDownloadDlg& dialog) {
        pal::CCheckListBox& list = dialog.List();
        EXPECT_EQ(list.GetDlgCtrlID(), 7202);
        for (int i = 0; i < list.GetCount(); ++i) {
            rows.push_back(list.GetText(i));
            checks.push_back(list.GetCheck(i));
        }
        // Once the dialog shows, the user unchecks the first document with a click on its box.
        QTimer::singleShot(0, &dialog, [&dialog, &list] {
            // Clicks the centre of the box rather than calling SetCheck, so the path from the
            // mouse to the item's checked field is tested too.
            const pal::RECT box = list.CheckRect(0);
            paltest::Click(list, pal::POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            EXPECT_EQ(dialog.Items().at(0).checked, 0);
            EXPECT_EQ(dialog.Items().at(1).checked, 1);
            // 7206 prints the checked documents. It is posted, not sent, so the run starts after
            // this lambda has returned.
            dialog.PostMessage(pal::WM_COMMAND, 7206, 0);
        });
    });
    CInetDownloadDlg dialog("x$PRINT???Text=One.xls&URL=" + base_ + "one.xls[!]Text=Two.doc&URL=" + base_ +
                            "two.doc");
    // The result is IDOK although the only document failed: failures that were answered with OK do
    // not make the run a cancelled one.
    EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    EXPECT_EQ(rows, (std::vector<std::string>{"One.xls", "Two.doc"}));
    EXPECT_EQ(checks, (std::vector<int>{1, 1}));
    // The run had the checked document only; with it failed, the summary says so.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0],
              DownloadFolder() + "/Two.doc printing failed. \nDo you want to continue printing?");
    // The total counts the documents in the run, not the rows in the list; the unchecked One.xls
    // is left out of it.
    EXPECT_EQ(questions[1], "Print completed: 1 of 1 documents failed");

    // Print all checks every document again and runs them all.
    questions.clear();
    CInetDownloadDlg::SetShowHook([](CInetDownloadDlg& dialog) {
        // Unchecked on purpose: if command 7205 went by the check marks, One.xls would be left out
        // and only two boxes would come up.
        dialog.List().SetCheck(0, 0);
        dialog.PostMessage(pal::WM_COMMAND, 7205, 0);
    });
    CInetDownloadDlg all("x$PRINT???Text=One.xls&URL=" + base_ + "one.xls[!]Text=Two.doc&URL=" + base_ +
                         "two.doc");
    EXPECT_EQ(all.DoModal(), pal::IDOK);
    // Two failure questions and one summary.
    EXPECT_EQ(questions.size(), 3u);
}

TEST_F(Download, TheBatchDialogPrintsTheDocumentsIntoPdfFiles) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
    qbtest::WriteFile(root_ + "/r.xls", "a,b\n1,2\n");
    qbtest::WriteFile(root_ + "/m.doc", "Memo text\n");
    const std::string pdfs = qbtest::MakeTempSubdir("pdfs_batch");
    // Sends the printouts to a folder as PDF files. The setting outlasts the test, hence the reset
    // at its end.
    SetOfficePrintFolder(pdfs);
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    CInetDownloadDlg::SetShowHook([](CInetDownloadDlg& dialog) {
        ASSERT_EQ(dialog.Items().size(), 2u);
        dialog.PostMessage(pal::WM_COMMAND, 7206, 0);
    });
    CInetDownloadDlg dialog("x$PRINT???Text=Report.xls&URL=" + base_ + "r.xls[!]Text=Memo.doc&URL=" + base_ +
                            "m.doc");
    EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    // The PDF is named after the item's name in the link, not after the file on the server, which
    // is r.xls.
    EXPECT_TRUE(std::filesystem::exists(pdfs + "/Report.pdf"));
    EXPECT_TRUE(std::filesystem::exists(pdfs + "/Memo.pdf"));
    // Exactly one box, so no failure was asked about; without failures the summary carries no
    // numbers.
    EXPECT_EQ(boxes, std::vector<std::string>{"Print completed"});
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Report.xls"));  // printed documents are deleted
    SetOfficePrintFolder({});
}

// A failed print logs the failing call's message ("ppt : %s", for every kind of document), and a
// presentation logs its steps as they go well.
TEST_F(Download, APrintRunLogsItsFailuresAndThePresentationsSteps) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
    qbtest::FrameworkLogOn log;
    ASSERT_TRUE(log.Open());
    std::vector<std::string> lines;
    // The sink writes into lines, a local, so the previous sink is put back as soon as the run is
    // over.
    const pal::DebugSink previous =
        pal::SetDebugOutputSink([&](std::string_view line) { lines.emplace_back(line); });
    qbtest::WriteFile(root_ + "/empty.ppt", "");  // arrives, but no application opens it
    qbtest::WriteFile(root_ + "/empty.doc", "");
    qbtest::WriteFile(root_ + "/s.ppt", "Slide text\n");
    const std::string pdfs = qbtest::MakeTempSubdir("pdfs_logged");
    SetOfficePrintFolder(pdfs);
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    DownloadItems items;
    items[0] = DownloadItem{1, DownloadFolder() + "/Empty.ppt", base_ + "empty.ppt", 2, "Empty.ppt"};
    items[1] = DownloadItem{1, DownloadFolder() + "/Empty.doc", base_ + "empty.doc", 1, "Empty.doc"};
    items[2] = DownloadItem{1, DownloadFolder() + "/Slides.ppt", base_ + "s.ppt", 2, "Slides.ppt"};
    const PrintRunResult run = PrintDocuments(items, nullptr);
    pal::SetDebugOutputSink(previous);
    SetOfficePrintFolder({});
    EXPECT_EQ(run.failed, 2);
    EXPECT_EQ(run.printed, 1);
    // Counts the lines that contain the text anywhere, as a logged line may have more in front of
    // it.
    auto count = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    struct Line {
        const char* text;
        long times;
    };
    // Both empty files give the error, hence 2. Both presentations pass the "seccess" step, but
    // Empty.ppt fails before "ppt file open", so from there on only Slides.ppt logs and each count
    // is 1. The spelling has to match the logged text.
    for (const Line& l : {Line{"ppt : Unspecified error", 2}, Line{"ppt : presentations seccess~", 2},
                          Line{"] ppt : ppt file open~", 1}, Line{"] ppt : printoptions~", 1},
                          Line{"ppt : PrintInBackground1", 1}, Line{"print success~", 1},
                          Line{"ppt : PrintInBackground2", 1}, Line{"ppt : Presentation close~", 1}})
        EXPECT_EQ(count(l.text), l.times) << l.text;
}

TEST_F(Download, AFailedDocumentAsksWhetherToGoOnAndCancelStops) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
    qbtest::WriteFile(root_ + "/m.doc", "Memo text\n");
    const std::string pdfs = qbtest::MakeTempSubdir("pdfs_cancel");
    SetOfficePrintFolder(pdfs);
    DownloadItems items;
    // The missing document comes first, so cancelling at its question has to keep Memo.doc, which
    // could be printed, from being reached.
    items[0] = DownloadItem{1, DownloadFolder() + "/Gone.doc", base_ + "gone.doc", 1, "Gone.doc"};
    items[1] = DownloadItem{1, DownloadFolder() + "/Memo.doc", base_ + "m.doc", 1, "Memo.doc"};
    std::vector<std::string> questions;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT type) {
        questions.emplace_back(text);
        EXPECT_EQ(type, pal::MB_OKCANCEL);
        return pal::IDCANCEL;
    });
    const PrintRunResult run = PrintDocuments(items, nullptr);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(run.printed, 0);
    // One box only: a cancelled run is not followed by a summary.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              DownloadFolder() + "/Gone.doc printing failed. \nDo you want to continue printing?");
    EXPECT_FALSE(std::filesystem::exists(pdfs + "/Memo.pdf"));

    // Going on prints the rest, and the summary says how many failed.
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    // The same items run again with OK as the answer. The counts start afresh, and the summary's
    // total is printed plus failed: 1 + 1 = 2.
    const PrintRunResult on = PrintDocuments(items, nullptr);
    EXPECT_EQ(on.printed, 1);
    EXPECT_EQ(on.failed, 1);
    EXPECT_TRUE(std::filesystem::exists(pdfs + "/Memo.pdf"));
    EXPECT_EQ(PrintRunSummary(on), "Print completed: 1 of 2 documents failed");
    SetOfficePrintFolder({});
}

}  // namespace
