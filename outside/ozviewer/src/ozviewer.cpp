// The report viewer control: shows a PDF (Qt PDF), a CP949 text file or a message.

#include "ozviewer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pal/com/axhost.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "pal/com/dispatch.h"
#include "pal/com/variant.h"
#include "pal/dc.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "qb/export.h"

using namespace pal;

namespace {

// Serves one in-process control class: DllGetClassObject hands out a factory for OzViewer, whose
// Invoke reads the first argument as text and passes it to the OzViewWnd it owns. Invoke succeeds
// without effect while there is no such window, so the host has to create the control window
// before a report can appear. ShowReport turns a path into page images, text or a message, and
// OnPaint draws what is held, with pages taking precedence over text.
const int kOzViewerModuleMarker = 0;
constexpr int kOzViewerMargin = 8;
constexpr int kOzViewerPageGap = 8;

// The lambda takes unsigned char because tolower is undefined for negative values, which non-ASCII
// bytes give where char is signed.
std::string OzLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The program folder: the folder of the running program.
std::string OzProgramFolder() {
    std::string path = ProgramFilePath();
    // For "/opt/app/main" the last slash is at 8 and the result is "/opt/app", without a trailing
    // slash, so ShowReport adds one when it joins the report path.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The view: pages or text under each other, scrolled by the wheel.
class OzViewWnd : public CWnd {
public:
    void Clear() {
        pages_.clear();
        text_.clear();
        scroll_ = 0;
        SetWindowText("");
        Invalidate();
    }

    void ShowReport(const std::string& parameter) {
        // Emptying first gives every outcome below no pages and scroll 0. OnPaint draws text_ only
        // when pages_ is empty, so leftover pages would hide a message.
        Clear();
        const std::string folder = OzProgramFolder();
        const std::string native = NativePath(parameter);
        if (native.empty()) {
            ShowMessage("No report file was given.");
            return;
        }
        // Without this test "/etc/hostname" would be looked up below the program folder, because
        // the folder is put in front of it.
        if (native.front() == '/') {
            ShowMessage("The report path must be relative to the program folder: " + parameter);
            return;
        }
        const auto found = FindFileNoCase(folder + "/" + native);
        if (!found) {
            ShowMessage("The report file does not exist: " + parameter);
            return;
        }
        // A relative path can still climb out with "..", so the path that was found is checked,
        // not the parameter. This has to come before the file is opened.
        if (!PathInsideFolder(*found, folder)) {
            ShowMessage("The report path leads out of the program folder: " + parameter);
            return;
        }
        // The name comes from the found path, so the title shows the file's own spelling; the
        // lower-case copy serves only the extension tests.
        const std::string name = found->substr(found->rfind('/') + 1);
        const std::string lower = OzLower(name);
        if (lower.ends_with(".pdf")) {
            LoadPdf(*found, name, parameter);
        } else if (lower.ends_with(".txt") || lower.ends_with(".text")) {
            QFile file(QString::fromStdString(*found));
            if (!file.open(QIODevice::ReadOnly)) {
                ShowMessage("The report file cannot be read: " + parameter);
                return;
            }
            const QByteArray bytes = file.readAll();
            // The explicit length keeps bytes that follow an embedded zero. An empty file leaves
            // text_ empty, and the view is then plain white under the file's name.
            text_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            text_is_message_ = false;
            SetWindowText(name);
            Invalidate();
        } else {
            ShowMessage("This kind of report cannot be shown here (PDF and text files only): " + parameter);
        }
    }

protected:
    void OnPaint() override {
        PAINTSTRUCT ps;
        CDC* dc = BeginPaint(&ps);
        RECT rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, pages_.empty() ? RGB(255, 255, 255) : RGB(128, 128, 128));
        if (!pages_.empty()) {
            CDC* target = dc;
            // Scrolling moves the start upwards: with scroll_ 60 the first page begins at 8 - 60 =
            // -52, and each later page follows from the height of the one before.
            int y = kOzViewerMargin - scroll_;
            for (const QImage& page : pages_) {
                // Centres the page but keeps the left margin: a 404-wide page in a 420-wide view
                // gets x = 8, and a 50-wide page in a 40-wide view gets 8 instead of -5.
                const int x = std::max(kOzViewerMargin, (static_cast<int>(rc.right) - page.width()) / 2);
                CBitmap bitmap;
                bitmap.CreateFromImage(page);
                CDC memory;
                memory.CreateCompatibleDC(target);
                CBitmap* old = memory.SelectObject(&bitmap);
                target->BitBlt(x, y, page.width(), page.height(), &memory, 0, 0, SRCCOPY);
                // The old bitmap goes back before the locals are destroyed, since GDI does not
                // allow a bitmap to be deleted while it is selected into a device context.
                memory.SelectObject(old);
                y += page.height() + kOzViewerPageGap;
            }
        } else if (!text_.empty()) {
            // The top moves up with the scroll, and the far lower bottom leaves room for long
            // text, which DrawText would otherwise clip at the rectangle's edge.
            RECT text_rc{kOzViewerMargin, kOzViewerMargin - scroll_, rc.right - kOzViewerMargin,
                         rc.bottom + 100000};
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(text_is_message_ ? RGB(160, 0, 0) : RGB(0, 0, 0));
            // DT_NOPREFIX draws "&" as it stands instead of underlining the next character.
            dc->DrawText(text_, &text_rc, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        }
        EndPaint(&ps);
    }

    void OnSize(UINT type, int cx, int cy) override {
        CWnd::OnSize(type, cx, cy);
        if (document_ && cx > 0 && cx != rendered_width_) RenderPages();
    }

    BOOL OnMouseWheel(UINT, short delta, CPoint) override {
        // One wheel notch is a delta of 120 and moves the view by 60 pixels; turning towards the
        // user gives a negative delta and raises scroll_. The floor of 0 keeps the content from
        // sliding below its top margin.
        scroll_ = std::max(0, scroll_ - delta / 2);
        Invalidate();
        return TRUE;
    }

private:
    void ShowMessage(const std::string& message) {
        text_ = message;
        text_is_message_ = true;
        SetWindowText(message);
        Invalidate();
    }

    void LoadPdf(const std::string& path, const std::string& name, const std::string& parameter) {
        document_ = std::make_unique<QPdfDocument>();
        if (document_->load(QString::fromStdString(path)) != QPdfDocument::Error::None ||
            document_->pageCount() < 1) {
            // Dropping the failed document keeps a later OnSize from rendering it over the
            // message.
            document_.reset();
            ShowMessage("The PDF report cannot be read: " + parameter);
            return;
        }
        RenderPages();
        SetWindowText(name);
        Invalidate();
    }

    // Every page at the view's width (less the margins).
    void RenderPages() {
        pages_.clear();
        RECT rc;
        GetClientRect(&rc);
        // Holds the client width, not the page width, because OnSize compares it with its cx. A
        // change of height alone needs no new rendering.
        rendered_width_ = static_cast<int>(rc.right);
        // A 420-wide view gives pages of 420 - 16 = 404; the floor of 50 keeps the size positive
        // in a very narrow view.
        const int width = std::max(50, static_cast<int>(rc.right) - 2 * kOzViewerMargin);
        for (int i = 0; i < document_->pageCount(); ++i) {
            const QSizeF points = document_->pagePointSize(i);
            // A page without a width is left out, as the height below is divided by it. At width
            // 404 a page of 420 by 595 points becomes 572 high.
            if (points.width() <= 0) continue;
            const QSize size(width, static_cast<int>(width * points.height() / points.width()));
            QImage page = document_->render(i, size);
            if (page.isNull()) continue;
            // The rendered page can have transparent parts, so it is painted onto an opaque white
            // image before it is kept for blitting.
            QImage flat(page.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            {
                // The inner block ends the painter before flat is moved into pages_; a painter
                // must not outlive its image.
                QPainter painter(&flat);
                painter.drawImage(0, 0, page);
            }
            pages_.push_back(std::move(flat));
        }
        Invalidate();
    }

    std::unique_ptr<QPdfDocument> document_;
    std::vector<QImage> pages_;
    int rendered_width_ = 0;
    std::string text_;
    // Chooses red or black ink in OnPaint and matters only while text_ is not empty.
    bool text_is_message_ = false;
    int scroll_ = 0;
};

// The first argument as a CP949 text; false when it is missing or no text.
bool OzTextArgument(DISPPARAMS* params, std::string& text) {
    if (params == nullptr || params->cArgs < 1 || params->rgvarg == nullptr) return false;
    // DISPPARAMS holds the arguments in reverse, so the first one is last: with two arguments it
    // is rgvarg[1].
    const VARIANT& v = params->rgvarg[params->cArgs - 1];
    // Other types are not converted. Invoke answers them with DISP_E_BADPARAMCOUNT, as it does a
    // missing argument.
    if (v.vt != VT_BSTR) return false;
    text = com::BstrToCp949(v.bstrVal);
    return true;
}

class OzViewer final : public com::ComObject<IDispatch, IAxControlWindow> {
public:
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // Tests the bit and not the whole value, so a call flagged as both method and property get
        // (1 | 2 = 3) is accepted.
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (id != ozviewer::kDispIdCommand && id != ozviewer::kDispIdReport) return DISP_E_MEMBERNOTFOUND;
        std::string text;
        if (!OzTextArgument(params, text)) return DISP_E_BADPARAMCOUNT;
        if (!wnd_) return S_OK;
        if (id == ozviewer::kDispIdCommand) {
            // The comparison is exact, so "close" is ignored.
            if (text == "Close") wnd_->Clear();
        } else {
            wnd_->ShowReport(text);
        }
        return S_OK;
    }

    // IAxControlWindow
    HRESULT CreateControlWindow(HWND parent, const RECT& rect, HWND* window) override {
        return com::CreateControlWindowIn(
            wnd_, [&] { return std::make_unique<OzViewWnd>(); }, parent, rect, window);
    }
    HRESULT DestroyControlWindow() override { return com::DestroyControlWindowIn(wnd_); }

private:
    std::unique_ptr<OzViewWnd> wnd_;
};

com::ClassInfo OzViewerInfo() {
    com::ClassInfo info;
    info.clsid = ozviewer::kViewerClass;
    info.description = "Report viewer";
    // The marker's address lies in this library, which ties the registered path to the library and
    // not to the program calling DllRegisterServer.
    info.inproc_server = ModulePathOf(&kOzViewerModuleMarker);
    info.threading_model = "Apartment";
    return info;
}

}  // namespace

QB_EXPORT_C HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != ozviewer::kViewerClass) return CLASS_E_CLASSNOTAVAILABLE;
    return com::MakeObject<com::ClassFactory<OzViewer>>()->QueryInterface(iid, object);
}

QB_EXPORT_C HRESULT DllRegisterServer() {
    return com::RegisterClassInfo(OzViewerInfo(), com::RegistrationScope::User);
}

QB_EXPORT_C HRESULT DllUnregisterServer() {
    // Must use the same scope as DllRegisterServer, or the entry made there would stay.
    return com::UnregisterClassInfo(OzViewerInfo(), com::RegistrationScope::User);
}
