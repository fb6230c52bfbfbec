#pragma once

// The batch printing of office documents that a page offers with a "$PRINT" link: the link's
// documents, their downloads into a private folder of the run, and their printing through the
// automation objects "Excel.Application", "Word.Application" and "Powerpoint.Application"
// (served by LibreOffice where it is installed, see RegisterOfficeAutomation).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/com/dispatch.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/checklistbox.h"
#include "pal/controls/progress.h"
#include "pal/dialog.h"
#include "pal/types.h"
#include "qb/export.h"

namespace zelcontrol {

struct DownloadItem {
    int checked = 1;
    std::string local_path;  // the name's base name in DownloadFolder()
    std::string url;
    int kind = 0;  // 0 Excel, 1 Word, 2 PowerPoint
    std::string name;
};
using DownloadItems = std::map<int, DownloadItem>;

// The kind by the name's last extension as written (".xls", ".doc", ".ppt" or these with an
// "x" after them); -1 for any other name. A name that only holds one of them in its middle
// ("a.xls.exe") is no office document and is never handed to an office program.
QB_EXPORT int DocumentKind(const std::string& name);
// The documents of a "$PRINT" link: "Text=<name>&URL=<url>" items separated by "[!]" after the
// marker and three characters. Names without a known kind, and URLs that are not http or https
// of a trusted origin, are left out.
QB_EXPORT DownloadItems ParsePrintLink(const std::string& source);
// The run's private download folder (mode 0700), made on first use and removed at exit.
QB_EXPORT std::string DownloadFolder();
// Fetches a document (http or https of a trusted origin) into `path`; false when it could not be had
// completely (no partial file is left).
QB_EXPORT bool DownloadDocument(const std::string& url, const std::string& path);
// The same; `cancelled` is polled while the document arrives (at least every 100 ms) and true
// stops the download (false, nothing left behind).
QB_EXPORT bool DownloadDocument(const std::string& url, const std::string& path,
                                const std::function<bool()>& cancelled);

// Calls by member name on one target, with a cache of the DISPIDs.
class QB_EXPORT DispatchInvoker {
public:
    explicit DispatchInvoker(pal::IDispatch* target) : target_(target) {}
    ~DispatchInvoker();
    DispatchInvoker(const DispatchInvoker&) = delete;
    DispatchInvoker& operator=(const DispatchInvoker&) = delete;
    // `args` in the caller's order. The result stays in Result() until the next call.
    pal::HRESULT Invoke(pal::WORD flags, const char* name, int count, const pal::VARIANT* args);
    const pal::VARIANT& Result() const { return result_; }
    // The result's object (VT_DISPATCH) with a reference of its own, or null.
    pal::IDispatch* ResultObject() const;

private:
    pal::IDispatch* target_;
    std::map<std::string, pal::DISPID> cache_;
    pal::VARIANT result_;
};

struct PrintRunResult {
    int printed = 0;
    int failed = 0;
    bool cancelled = false;
};
// Downloads and prints the checked documents one after the other. A document that fails asks
// "%s printing failed. \nDo you want to continue printing?"; Cancel stops the run. The
// applications that were started are told to quit at the end.
QB_EXPORT PrintRunResult PrintDocuments(const DownloadItems& items, pal::CWnd* owner);
// What a run tells while it runs, and how it is stopped.
struct PrintRunObserver {
    // A checked document's turn begins; `turn` counts the checked documents from 0.
    std::function<void(int turn, const DownloadItem& item)> onDocument;
    // Polled before each document and while a document downloads: true ends the run as
    // cancelled (the document being fetched is dropped and not reported as failed).
    std::function<bool()> cancelled;
};
QB_EXPORT PrintRunResult PrintDocuments(const DownloadItems& items, pal::CWnd* owner,
                                        const PrintRunObserver& observer);
// The message after a run: "Print completed", or how many documents failed.
QB_EXPORT std::string PrintRunSummary(const PrintRunResult& result);

// Registers the three application ProgIDs for this process when LibreOffice ("soffice") is
// installed; false (and nothing registered) without it.
QB_EXPORT bool RegisterOfficeAutomation();
// The certificate authorities that https downloads trust, as a PEM file (empty: the
// system's); tests name the one of their server.
QB_EXPORT void SetDownloadCaFile(const std::string& path);
// Prints documents into PDF files in `folder` instead of to the default printer (empty: the
// printer again).
QB_EXPORT void SetOfficePrintFolder(const std::string& folder);

}  // namespace zelcontrol

namespace zelcontrol {

// The batch print dialog of a "$PRINT" link ("Batch printing"): the documents with check
// boxes, Print (the checked ones), a hidden Print all, and Close. IDOK once a print run was
// made, IDCANCEL when closed.
class QB_EXPORT CInetDownloadDlg : public pal::CDialog {
public:
    explicit CInetDownloadDlg(const std::string& source, pal::CWnd* parent = nullptr);
    ~CInetDownloadDlg() override;
    const DownloadItems& Items() const { return m_mapItems; }
    // The documents' list (7202), one checked row per document in the items' order.
    pal::CCheckListBox& List() { return m_wndList; }
    // The last run's summary text ("Print completed" ...), empty before a run.
    const std::string& Summary() const { return summary_; }

    // Sees each batch dialog once its controls are made (tests answer it in place of the user).
    using ShowHook = std::function<void(CInetDownloadDlg& dialog)>;
    static ShowHook SetShowHook(ShowHook hook);

protected:
    pal::BOOL OnInitDialog() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void PrintChecked();
    std::string source_;
    DownloadItems m_mapItems;
    pal::CCheckListBox m_wndList;
    pal::CButton print_, print_all_, close_;
    std::string summary_;
};

}  // namespace zelcontrol

namespace zelcontrol {

// The print run's dialog ("File Printing"): a status line, a progress bar over the documents,
// the current file's line and Cancel. The caller fills m_mapItems (indexes from 0) and runs
// DoModal; the run starts a moment after the dialog shows. IDOK when every document was
// handled (printed or reported as failed), IDCANCEL when cancelled: Cancel (or Esc, or closing
// the window) says "Cancel printing..." and stops the run before the next document or during a
// download.
class QB_EXPORT CHttpDownloadDlg : public pal::CDialog {
public:
    explicit CHttpDownloadDlg(pal::CWnd* parent = nullptr);
    ~CHttpDownloadDlg() override;

    DownloadItems m_mapItems;
    const PrintRunResult& RunResult() const { return run_; }
    bool IsCancelled() const { return m_bCancelled; }
    pal::CStatic& StatusLine() { return status_; }
    pal::CStatic& FileLine() { return file_; }
    pal::CProgressCtrl& Progress() { return progress_; }
    pal::CButton& CancelButton() { return cancel_; }

    static constexpr pal::UINT kTimerStart = 1001;

protected:
    pal::BOOL OnInitDialog() override;
    void OnTimer(pal::UINT_PTR id) override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void Run();

    int m_nNextIndex = 0;
    bool m_bCancelled = false;
    bool m_bBusy = false;
    PrintRunResult run_;
    pal::CStatic status_, file_;
    pal::CProgressCtrl progress_;
    pal::CButton cancel_;
};

}  // namespace zelcontrol
