#pragma once

// vdCommonDlg's excluded-codes dialog (ASK_EXCLUSION_DLG, looked up by name in "vdcommondlg.so"):
// the codes a screen proposes on the left, the user's excluded codes on the right. The user adds
// a proposed code (or one typed into the field under the proposals) to the excluded list and
// removes codes from it; OK hands the list back, Cancel leaves it as it was.
//
// The exchange is the caller's: arrays of pointers to 13-byte buffers, a code taking at most 12
// bytes and its zero; at most 600 codes either way.

#include <memory>
#include <string>
#include <vector>

#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/controls/listbox.h"
#include "pal/dialog.h"

namespace vdcommondlg {

inline constexpr int kExclusionMax = 600;
inline constexpr int kExclusionCodeBytes = 13;

// ASK_EXCLUSION_DLG: `first` is the owner window when it names one. Shows the dialog with the
// `candidateCount` proposals and the `*codeCount` codes; on OK writes the list into `codes` and
// its length into *codeCount and answers 1, else 0 with both untouched.
int AskExclusion(pal::LPARAM first, int candidateCount, char** candidates, int* codeCount, char** codes);

class CExclusionDlg : public pal::CDialog {
public:
    enum {
        IDC_CANDIDATES = 1101,
        IDC_CODES = 1102,
        IDC_TYPED = 1103,
        IDC_ADD = 1104,
        IDC_REMOVE = 1105,
    };

    CExclusionDlg(std::vector<std::string> candidates, std::vector<std::string> codes,
                  pal::CWnd* parent = nullptr);
    ~CExclusionDlg() override;

    // The excluded list as the dialog holds it (after OK: what the user accepted).
    const std::vector<std::string>& Codes() const { return codes_; }

protected:
    pal::BOOL OnInitDialog() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // Adds the typed code, or else the selected proposal; a code already listed, an empty one and
    // one past the 600th are not added.
    void Add();
    void Remove();

    std::vector<std::string> candidates_;
    std::vector<std::string> codes_;
    pal::CListBox candidateList_, codeList_;
    pal::CEdit typed_;
    pal::CButton add_, remove_, ok_, cancel_;
    std::unique_ptr<pal::CWnd> candidateLabel_, codeLabel_;
};

}  // namespace vdcommondlg
