#pragma once

// The modal dialog in which the user enters a new PIN twice when the order PIN has to be reset.
// It only compares the two entries (exactly, case-sensitive) and sends nothing; after OK its
// caller takes the new PIN from NewPin(). Both edits are password edits; the texts are never
// logged.

#include <memory>
#include <string>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"
#include "zeldrawing/titlewnd.h"

namespace zelcontrol {

class IButtonEx;

class QB_EXPORT CResetPINDlg : public CTitleDialog {
public:
    static constexpr pal::UINT IDD = 621;
    static constexpr int IDC_NEWPIN = 394;
    static constexpr int IDC_CONFIRMPIN = 395;

    CResetPINDlg();
    ~CResetPINDlg() override;

    // The entries as last exchanged with the edits (after OK: the new PIN and its confirmation).
    const std::string& NewPin() const { return m_strNewPin; }
    const std::string& ConfirmPin() const { return m_strConfirmPin; }

    pal::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void TakeTexts();
    void FocusAndSelect(int id);

    IButtonEx* m_pOk = nullptr;
    IButtonEx* m_pCancel = nullptr;
    std::string m_strNewPin;
    std::string m_strConfirmPin;
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
};

}  // namespace zelcontrol
