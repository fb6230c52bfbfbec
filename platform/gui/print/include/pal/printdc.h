#pragma once

// Printer DCs over QPrinter, and the print dialogs.
//
// A CPrinterDC draws each page into a page picture of the printable area (device pixels at
// the target's resolution, origin at the printable area's corner) with the GDI rules of CDC;
// EndPage sends the picture to the printer. A job runs StartDoc, (StartPage, EndPage)...,
// EndDoc; AbortDoc (or destroying the DC during a job) drops it. Targets are a printer of the
// system or a PDF file.
//
// The print dialogs are QPrintDialog; a hook (SetPrintDialogHook) answers them instead of the
// user, and the default printer can be replaced (SetDefaultPrinterOverride), for machines
// without printers.

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pal/dc.h"
#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"

class QPrinter;

namespace pal {

class CWnd;

inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;
inline constexpr int SP_ERROR = -1;

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    const char* lpszDocName = nullptr;  // CP949 bytes
    const char* lpszOutput = nullptr;
    const char* lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// The job's abort procedure: called while the job runs; FALSE ends it.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// Where a printer DC sends its pages.
struct PrinterTarget {
    std::string printer;   // the system printer's name; empty: the system's default printer
    std::string pdf_file;  // when set: this PDF file instead of a printer
    short orientation = DMORIENT_PORTRAIT;
    int resolution = 300;  // dots per inch of the page picture
};

class QB_EXPORT CPrinterDC : public CDC {
public:
    explicit CPrinterDC(const PrinterTarget& target);
    ~CPrinterDC() override;

    // The printer's capabilities (they take the place of CDC's screen answers, so ask through a
    // CPrinterDC, or through PrinterDeviceCaps for any DC): HORZRES and VERTRES the printable
    // area in pixels, LOGPIXELSX/Y the resolution, HORZSIZE/VERTSIZE in millimetres.
    int GetDeviceCaps(int index) const;
    // TRUE while a job runs.
    BOOL IsPrinting() const { return in_doc_ ? TRUE : FALSE; }

    // A positive job id, SP_ERROR when the job cannot be started (already running, the
    // printer or file cannot be opened).
    int StartDoc(const DOCINFO* info);
    // Clears the page picture (white); SP_ERROR outside a job or inside a page.
    int StartPage();
    // Sends the page; SP_ERROR outside a page or when the job was aborted.
    int EndPage();
    // Ends the job; SP_ERROR when it was not running or could not be finished.
    int EndDoc();
    int AbortDoc();
    // Keeps the procedure, which EndPage calls before sending the page (a FALSE answer aborts
    // the job). SP_ERROR for a DC without a printer.
    int SetAbortProc(ABORTPROC proc);

    const PrinterTarget& Target() const { return target_; }
    // The printer's name ("PDF" for a file target) and port (the file's path, or the name).
    std::string GetDeviceName() const;
    std::string GetPortName() const;

private:
    void RemovePartialFile();
    PrinterTarget target_;
    std::unique_ptr<QPrinter> printer_;
    struct Job;
    std::unique_ptr<Job> job_;
    QImage page_;
    ABORTPROC abort_proc_ = nullptr;
    bool in_doc_ = false;
    bool in_page_ = false;
    int pages_ = 0;
};

// GetDeviceCaps of a printer DC, or of any other DC.
QB_EXPORT int PrinterDeviceCaps(const CDC* dc, int index);

// The default printer (print setup's defaults): null when there is none.
QB_EXPORT std::unique_ptr<CPrinterDC> CreateDefaultPrinterDC();
// The print dialog (PD_RETURNDC): the chosen printer's DC, null when it is cancelled or no
// printer can be chosen.
QB_EXPORT std::unique_ptr<CPrinterDC> AskPrinterDC(CWnd* owner);

// Answers the print dialog instead of the user: gets the proposed target (the default
// printer), may change it, and returns false to cancel. Empty: the dialog is shown again.
// Returns the previous hook.
using PrintDialogHook = std::function<bool(PrinterTarget* target)>;
QB_EXPORT PrintDialogHook SetPrintDialogHook(PrintDialogHook hook);
// Replaces the system's default printer (nullopt: the system's again); returns the previous.
QB_EXPORT std::optional<PrinterTarget> SetDefaultPrinterOverride(std::optional<PrinterTarget> target);
// Sees every page picture as EndPage sends it. Returns the previous hook.
using PrintPageHook = std::function<void(const QImage& page, const std::string& document)>;
QB_EXPORT PrintPageHook SetPrintPageHook(PrintPageHook hook);

}  // namespace pal
