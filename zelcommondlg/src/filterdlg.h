#pragma once

// The stock filter: each screen that lists stocks owns a numbered filter that keeps the kinds of
// security it shows. Filters live in "Filter.ini" of the User folder, one section per filter
// number; CFilterDlg edits one, and the exports InvokeFilterDlg, LoadFilterInfo and
// GetFilterSymbols (zelcommondlg.h) read it and turn it into codes.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pal/types.h"
#include "pal/wnd.h"
#include "zeldrawing/titlewnd.h"

namespace zelcontrol {
class IButtonEx;
}

namespace zelcommondlg {

// From security kind (the code master's stock kind) to 0 or 1.
using FilterSettings = std::map<int, int>;

// The security kinds of a filter, in the order every filter operation walks them.
inline constexpr int kFilterKinds[] = {8, 0, 12, 11, 5, 2, 10};

// The full path of the filter file: "Filter.ini" in the User folder.
std::string FilterFilePath();

// The settings of a stored filter (a missing file: common stock only).
FilterSettings LoadFilter(int filter_id);

// The codes that pass the settings; 0 with an empty set when the settings filter nothing out
// (empty, or every kind on). A kind missing from the settings is added with 0.
int FilterSymbols(FilterSettings& settings, std::set<std::string>& codes);

}  // namespace zelcommondlg

class CFilterDlg : public CTitleDialog {
public:
    static constexpr pal::UINT IDD = 15000;
    static constexpr int IDC_SECURITIES = 15002;
    static constexpr int IDC_COMMON_STOCK = 15003;
    static constexpr int IDC_WARRANT = 15004;
    static constexpr int IDC_DERIVATIVE_WARRANT = 15006;
    static constexpr int IDC_PREFERRED = 15007;
    static constexpr int IDC_ETF = 15008;
    static constexpr int IDC_UNIT_TRUST = 15009;
    static constexpr int IDC_FOREIGN_COMMON_STOCK = 15010;

    explicit CFilterDlg(pal::CWnd* parent);
    ~CFilterDlg() override;

    pal::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

    // The values of the boxes in the order of the filter file's keys: securities (the master
    // switch), common stock, foreign common stock, warrant, derivative warrant, preferred, ETF,
    // unit trust.
    int m_nSecurities = 1;
    int m_nCommonStock = 1;
    int m_nForeignCommonStock = 0;
    int m_nWarrant = 0;
    int m_nDerivativeWarrant = 0;
    int m_nPreferred = 0;
    int m_nEtf = 0;
    int m_nUnitTrust = 0;
    int m_nFilterId = -1;
    std::string m_strCaption;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    int* ValueOf(int id);
    void EnableKindBoxes(bool enable);

    zelcontrol::IButtonEx* m_pCancel = nullptr;
    zelcontrol::IButtonEx* m_pOk = nullptr;
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
};
