/*
 * Lets GDI-style drawing reach a printer or a PDF file through Qt. A DC draws into an in-memory
 * page image, and EndPage paints that image onto the QPrinter with a QPainter that stays open for
 * the whole job. The in_doc_ and in_page_ flags enforce the order StartDoc, StartPage, EndPage,
 * EndDoc, and calls out of order return SP_ERROR. Targets come from the default printer, its
 * override, the print dialog or a dialog hook. The hooks and the override are shared by the
 * process and guarded by one mutex.
 */
#include "pal/printdc.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "pal/text.h"

#include "pal/wnd.h"

namespace pal {
namespace {

// Guards the three globals below. Callers copy a hook under the lock and run it after release,
// because the mutex is not recursive and a hook may itself call one of the setters.
std::mutex g_hooks_mutex;
PrintDialogHook g_dialog_hook;
std::optional<PrinterTarget> g_default_override;
PrintPageHook g_page_hook;

QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The override wins over the system's printer. For a system printer only the name is filled in, so
// orientation and resolution keep the defaults of PrinterTarget (portrait, 300 dpi).
std::optional<PrinterTarget> DefaultTarget() {
    {
        std::lock_guard lock(g_hooks_mutex);
        if (g_default_override) return g_default_override;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return std::nullopt;
    PrinterTarget target;
    target.printer = info.printerName().toStdString();
    return target;
}

}  // namespace

// Exists from a successful StartDoc until EndDoc or AbortDoc. The document name stays in the
// caller's CP949 bytes, which is also how the page hook receives it.
struct CPrinterDC::Job {
    QPainter painter;
    std::string document;
};

CPrinterDC::CPrinterDC(const PrinterTarget& target)
    : target_(target), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setResolution(target_.resolution > 0 ? target_.resolution : 300);
    if (!target_.pdf_file.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(Local(target_.pdf_file));
    } else if (!target_.printer.empty()) {
        printer_->setPrinterName(Local(target_.printer));
    }
    printer_->setPageOrientation(target_.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    // The size is read only after resolution, printer and orientation are set, since each can
    // change it: a printable width of 8 inches at 300 dpi gives 2400 pixels. The minimum of 1
    // avoids a null image.
    page_ = QImage(std::max(printer_->width(), 1), std::max(printer_->height(), 1), QImage::Format_RGB32);
    page_.fill(Qt::white);
    AttachImage(&page_);
}

CPrinterDC::~CPrinterDC() {
    // A running job is dropped while printer_ and job_ still exist. DeleteDC then runs before
    // page_, the image attached to the DC, is destroyed with the members.
    if (in_doc_) AbortDoc();
    DeleteDC();
}

int CPrinterDC::GetDeviceCaps(int index) const {
    switch (index) {
        case HORZRES:
            return printer_->width();
        case VERTRES:
            return printer_->height();
        case LOGPIXELSX:
            return printer_->logicalDpiX();
        case LOGPIXELSY:
            return printer_->logicalDpiY();
        case HORZSIZE:
            return printer_->widthMM();
        case VERTSIZE:
            return printer_->heightMM();
        default:
            return CDC::GetDeviceCaps(index);
    }
}

int CPrinterDC::StartDoc(const DOCINFO* info) {
    if (in_doc_ || m_hDC == nullptr) return SP_ERROR;
    // The job stays local until the painter has begun, so a failed start leaves the DC without a
    // job and StartDoc can be tried again.
    auto job = std::make_unique<Job>();
    job->document = info != nullptr && info->lpszDocName != nullptr ? info->lpszDocName : "";
    // The job's name is the system's text (code page 949), not a name of the file system.
    printer_->setDocName(QString::fromStdString(FromCp949(job->document)));
    if (!job->painter.begin(printer_.get())) return SP_ERROR;
    job_ = std::move(job);
    in_doc_ = true;
    pages_ = 0;
    return 1;
}

int CPrinterDC::StartPage() {
    if (!in_doc_ || in_page_) return SP_ERROR;
    // Beginning the painter already opens the first page, so newPage is needed only from the
    // second on. A three-page job calls it twice; calling it for the first page too would put out
    // a blank sheet.
    if (pages_ > 0 && !printer_->newPage()) return SP_ERROR;
    // The white fill can change the DC's background colour, so the caller's colour is put back
    // afterwards.
    const COLORREF bk = GetBkColor();
    FillSolidRect(0, 0, page_.width(), page_.height(), RGB(255, 255, 255));
    SetBkColor(bk);
    in_page_ = true;
    return 1;
}

int CPrinterDC::EndPage() {
    if (!in_doc_ || !in_page_) return SP_ERROR;
    in_page_ = false;
    // A FALSE answer drops the whole job, including pages drawn earlier, and this page is neither
    // counted nor shown to the page hook.
    if (abort_proc_ != nullptr && !abort_proc_(m_hDC, 0)) {
        AbortDoc();
        return SP_ERROR;
    }
    ++pages_;
    job_->painter.drawImage(0, 0, page_);
    PrintPageHook hook;
    {
        std::lock_guard lock(g_hooks_mutex);
        hook = g_page_hook;
    }
    // The hook gets a deep copy, so an image it keeps does not change when the DC draws the next
    // page.
    if (hook) hook(page_.copy(), job_->document);
    return 1;
}

int CPrinterDC::EndDoc() {
    if (!in_doc_) return SP_ERROR;
    in_doc_ = false;
    in_page_ = false;
    // Ending the painter completes the document. A page still open at this point is not printed,
    // since only EndPage draws the picture.
    const bool ended = job_->painter.end();
    job_.reset();
    if (!ended) RemovePartialFile();
    return ended ? 1 : SP_ERROR;
}

int CPrinterDC::AbortDoc() {
    if (!in_doc_) return SP_ERROR;
    // The abort comes before the painter ends, because ending first would finish the document as a
    // normal job. The file is removed last, once painting to it has stopped.
    printer_->abort();
    job_->painter.end();
    job_.reset();
    in_doc_ = false;
    in_page_ = false;
    RemovePartialFile();
    return 1;
}

void CPrinterDC::RemovePartialFile() {
    // A job printed to a file that did not end leaves no half-written document.
    if (!target_.pdf_file.empty()) std::remove(target_.pdf_file.c_str());
}

int CPrinterDC::SetAbortProc(ABORTPROC proc) {
    if (m_hDC == nullptr) return SP_ERROR;
    abort_proc_ = proc;
    return 1;
}

int PrinterDeviceCaps(const CDC* dc, int index) {
    if (dc == nullptr) return 0;
    if (const auto* printer = dynamic_cast<const CPrinterDC*>(dc)) return printer->GetDeviceCaps(index);
    return dc->GetDeviceCaps(index);
}

std::string CPrinterDC::GetDeviceName() const {
    if (!target_.pdf_file.empty()) return "PDF";
    // Asks QPrinter rather than target_, so a target with an empty name still reports the printer
    // Qt selected.
    return printer_->printerName().toStdString();
}

std::string CPrinterDC::GetPortName() const {
    if (!target_.pdf_file.empty()) return target_.pdf_file;
    return GetDeviceName();
}

std::unique_ptr<CPrinterDC> CreateDefaultPrinterDC() {
    std::optional<PrinterTarget> target = DefaultTarget();
    if (!target) return nullptr;
    return std::make_unique<CPrinterDC>(*target);
}

std::unique_ptr<CPrinterDC> AskPrinterDC(CWnd* owner) {
    PrintDialogHook hook;
    {
        std::lock_guard lock(g_hooks_mutex);
        hook = g_dialog_hook;
    }
    if (hook) {
        // Without a default printer the hook still gets a blank target, which it can fill in, for
        // example with a PDF file.
        PrinterTarget target = DefaultTarget().value_or(PrinterTarget{});
        if (!hook(&target)) return nullptr;
        return std::make_unique<CPrinterDC>(target);
    }
    if (qApp == nullptr) return nullptr;
    // This printer only collects the dialog's choices. Printer or file and orientation are carried
    // over to the target; the resolution stays at 300.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    PrinterTarget target;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Stored in the local 8-bit encoding, which Local decodes again. An empty path counts as a
        // cancel, since CPrinterDC would take a target without a file for a printer.
        target.pdf_file = printer.outputFileName().toLocal8Bit().toStdString();
        if (target.pdf_file.empty()) return nullptr;
    } else {
        target.printer = printer.printerName().toStdString();
    }
    target.orientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return std::make_unique<CPrinterDC>(target);
}

PrintDialogHook SetPrintDialogHook(PrintDialogHook hook) {
    std::lock_guard lock(g_hooks_mutex);
    return std::exchange(g_dialog_hook, std::move(hook));
}

std::optional<PrinterTarget> SetDefaultPrinterOverride(std::optional<PrinterTarget> target) {
    std::lock_guard lock(g_hooks_mutex);
    return std::exchange(g_default_override, std::move(target));
}

PrintPageHook SetPrintPageHook(PrintPageHook hook) {
    std::lock_guard lock(g_hooks_mutex);
    return std::exchange(g_page_hook, std::move(hook));
}

}  // namespace pal
