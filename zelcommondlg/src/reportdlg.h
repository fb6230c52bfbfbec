#pragma once

// CReportDlg: the report dialog. It hosts the report viewer control (child 1001) under a
// "Close" button, hands the viewer the caller's report parameter unchanged, and opens
// maximised and resizable.

#include <string>

#include "pal/com/axhost.h"
#include "pal/controls/button.h"
#include "pal/dialog.h"

namespace zelcommondlg {

// The viewer control's class.
inline constexpr const char* kReportViewerClass = "{0DEF32F8-170F-46F8-B1FF-4BF7443F5F25}";
inline constexpr int kReportViewerId = 1001;

class CReportDlg : public pal::CDialog {
public:
    CReportDlg(pal::CWnd* parent, std::string parameter);
    ~CReportDlg() override;

    pal::BOOL OnInitDialog() override;

    pal::CButton m_close;
    pal::com::CAxWindow m_viewer;

protected:
    void OnSize(pal::UINT type, int cx, int cy) override;

private:
    void CallViewer(pal::LONG dispid, const std::string& text);

    std::string m_parameter;
};

}  // namespace zelcommondlg
