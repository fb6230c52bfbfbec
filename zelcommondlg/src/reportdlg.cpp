// The report dialog and its export.

#include "reportdlg.h"

#include <QApplication>
#include <QThread>

#include <utility>

#include "pal/com/bstr.h"
#include "pal/com/dispatch.h"
#include "pal/com/variant.h"
#include "zelLang/zelLang.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelutil/zellog.h"

namespace zelcommondlg {

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_REPORTDLG{"zelcommondlg", -1, nullptr};

}  // namespace

// The parameter is moved into m_parameter because it is needed only later, when OnInitDialog hands
// it to the viewer.
CReportDlg::CReportDlg(pal::CWnd* parent, std::string parameter)
    : pal::CDialog(107u, parent), m_parameter(std::move(parameter)) {
    // The template is built here, not loaded from the library's resources, so no resource module
    // is switched around the dialog.
    m_template.style =
        pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU | pal::WS_MAXIMIZEBOX | pal::WS_THICKFRAME;
    m_template.ex_style = 0;
    m_template.rect = pal::RECT{0, 0, 400, 280};
    // The 400 by 280 rectangle counts in dialog units, not pixels, so its pixel size follows the
    // dialog font.
    m_template.dialog_units = true;
    m_template.caption = EXLC("Report");
}

CReportDlg::~CReportDlg() = default;

// Creates the button first and the viewer second, then makes the two viewer calls, which need the
// control to exist. Maximising comes last, so the size message it causes finds both children and
// lays them out.
pal::BOOL CReportDlg::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    pal::RECT client;
    GetClientRect(&client);
    // The button carries IDOK, so pressing it ends the modal loop with the result that
    // InvokeOzReportDlg reports as 1.
    m_close.Create(EXLC("Close"), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
                   pal::RECT{10, 10, 80, 40}, this, pal::IDOK);
    const pal::RECT view{10, 45, client.right - 10, client.bottom - 10};
    if (!m_viewer.CreateHost(this, view, kReportViewerClass, pal::WS_VISIBLE | pal::WS_TABSTOP,
                             kReportViewerId)) {
        // Without the viewer the dialog does not open.
        ZLOG_WARN(ZELLOG_TAG_REPORTDLG, "the report viewer %s cannot be created (0x%08X)", kReportViewerClass,
                  static_cast<unsigned>(m_viewer.LastError()));
        // DoModal then returns -1, which InvokeOzReportDlg turns into 0 and ScriptReportDlg passes
        // on as 0xFFFFFFFF.
        EndDialog(-1);
        return pal::FALSE;
    }
    CallViewer(1, "Close");
    CallViewer(2, m_parameter);
    ShowWindow(pal::SW_MAXIMIZE);
    return pal::TRUE;
}

// Calls one viewer method by its dispatch number with a single string argument. If the control
// gives no IDispatch the call is skipped silently, and the method's own result is not passed back.
void CReportDlg::CallViewer(pal::LONG dispid, const std::string& text) {
    pal::com::ComPtr<pal::IDispatch> viewer;
    if (pal::FAILED(m_viewer.QueryControl(viewer.put())) || !viewer) return;
    pal::VARIANT arg;
    arg.vt = pal::VT_BSTR;
    arg.bstrVal = pal::com::BstrFromCp949(text);
    pal::DISPPARAMS params;
    params.rgvarg = &arg;
    // One argument is declared, so rgvarg may point at the single local VARIANT instead of an
    // array.
    params.cArgs = 1;
    viewer->Invoke(dispid, pal::GUID_NULL, 0, pal::DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // The variant owns the BSTR made above; clearing it frees the string once the call is over.
    pal::VariantClear(&arg);
}

// Size messages can arrive before OnInitDialog has made the children, hence the IsWindow checks.
void CReportDlg::OnSize(pal::UINT type, int cx, int cy) {
    pal::CDialog::OnSize(type, cx, cy);
    if (m_close.IsWindow()) {
        m_close.MoveWindow(10, 10, 70, 30, pal::TRUE);
    }
    if (m_viewer.IsWindow()) {
        // Keeps the margins of OnInitDialog: a 400 by 280 client area gives a 380 by 225 viewer,
        // ending 10 pixels from the right and bottom edges.
        m_viewer.MoveWindow(10, 45, cx - 20, cy - 55, pal::TRUE);
    }
}

}  // namespace zelcommondlg

// Returns 1 only when the dialog ends with IDOK. A missing application object, a call from another
// thread than the application's, a viewer that cannot be made and an exception all give 0, so no
// exception crosses the exported boundary.
int InvokeOzReportDlg(pal::HWND hParent, const char* pszParam) {
    try {
        if (QApplication::instance() == nullptr ||
            QThread::currentThread() != QApplication::instance()->thread())
            return 0;
        zelcommondlg::CReportDlg dlg(pal::CWnd::FromHandle(hParent), pszParam != nullptr ? pszParam : "");
        return dlg.DoModal() == pal::IDOK ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
