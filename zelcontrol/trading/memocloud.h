#pragma once

// The memo cloud dialogs: the user agreement (1034), the two turn-on boards (1031: take the
// server's memos; 1033: give this PC's memos to the server) and the turn-off confirmation (1032).
// Each runs modally (IDOK after "Use"/"Confirm", IDCANCEL after "Cancel", Esc or the close box)
// and talks only to the port manager, which owns the memo-cloud state word.

#include <memory>
#include <vector>

#include "pal/dialog.h"
#include "qb/export.h"

namespace zeldata {
class IVDPortMgr;
}

namespace zelcontrol {

// A dialog built from one of the library's memo cloud templates.
class QB_EXPORT CMemoCloudDialog : public pal::CDialog {
public:
    CMemoCloudDialog(pal::UINT template_id, pal::CWnd* parent);
    ~CMemoCloudDialog() override;
    pal::BOOL OnInitDialog() override;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
};

}  // namespace zelcontrol

class QB_EXPORT CloudAgreeBoard : public zelcontrol::CMemoCloudDialog {
public:
    explicit CloudAgreeBoard(pal::CWnd* parent);
    zeldata::IVDPortMgr* m_pPortMgr;

protected:
    void OnOK() override;
    void OnCancel() override;
};

class QB_EXPORT CloudTransBoard : public zelcontrol::CMemoCloudDialog {
public:
    explicit CloudTransBoard(pal::CWnd* parent);
    zeldata::IVDPortMgr* m_pPortMgr;

protected:
    void OnOK() override;
    void OnCancel() override;
};

class QB_EXPORT CloudTransUploadBoard : public zelcontrol::CMemoCloudDialog {
public:
    explicit CloudTransUploadBoard(pal::CWnd* parent);
    zeldata::IVDPortMgr* m_pPortMgr;

protected:
    void OnOK() override;
    void OnCancel() override;
};

class QB_EXPORT CloudOffDlg : public zelcontrol::CMemoCloudDialog {
public:
    explicit CloudOffDlg(pal::CWnd* parent);
};
