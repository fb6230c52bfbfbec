#pragma once

// The code selection dialog ("Edit Target Symbols", template 103): the portfolio tree on the
// left, the group's symbols in the middle list, the chosen symbols on the right; the chosen
// codes go back through a named global string array of the facility on Confirm.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pal/controls.h"
#include "pal/controls/edit.h"
#include "smlistctrl.h"
#include "zeldrawing/titlewnd.h"

namespace zelcontrol {
class IButtonEx;
class IPortTree;
}  // namespace zelcontrol

class CCodeSelectDlg : public CTitleDialog {
public:
    enum { IDD = 103 };
    enum : int {
        IDC_EDIT_SEARCH = 1005,
        IDC_EDIT_ADDCODE = 1004,
        IDC_TREE_FRAME = 1002,
        IDC_LIST_CANDIDATES = 1008,
        IDC_LIST_SELECTED = 1007,
        IDC_BTN_ADDALL = 1010,
        IDC_BTN_ADD = 1011,
        IDC_BTN_REMOVE = 1012,
        IDC_BTN_REMOVEALL = 1013,
        IDC_EDIT_GROUPNAME = 1006,
        IDC_DIVIDER = 1003,
        IDC_TREE_HEADER = 1014,
        IDC_SELECTED_COUNT = 1009,
        IDC_CANDIDATE_COUNT = 1015,
        IDC_TREE = 1028,
    };
    static constexpr pal::UINT kMsgTreeNotice = 2076;

    explicit CCodeSelectDlg(pal::CWnd* parent);
    ~CCodeSelectDlg() override;

    // Stores the masks, the maximum and the array names (null counts as empty) and reads the
    // input arrays: each text trimmed, empty ones left out.
    void SetUp(std::uint64_t item_mask, std::uint64_t selected_mask, std::uint64_t excluded_mask,
               pal::DWORD option, int max_count, const char* input1, const char* input2, const char* output);

    pal::BOOL OnInitDialog() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // For the callers' tests: the parts of the dialog.
    CSMListCtrl& Candidates() { return m_listCandidates; }
    CSMListCtrl& Selection() { return m_listSelected; }
    pal::CEdit& SearchEdit() { return m_editSearch; }
    pal::CEdit& AddCodeEdit() { return m_editAddCode; }
    zelcontrol::IPortTree* Tree() const { return m_pTree.get(); }
    const std::vector<std::string>& FirstInput() const { return m_vecInput1; }
    const std::vector<std::string>& SecondInput() const { return m_vecInput2; }
    const std::string& GroupKey() const { return m_strGroupKey; }

protected:
    void OnOK() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    void OnDestroy() override;

private:
    struct TreeDeleter {
        void operator()(zelcontrol::IPortTree* tree) const;
    };

    void MakeControls();
    void UpdateData(bool from_controls);
    int FillList(CSMListCtrl& list, const std::vector<std::string>& codes);
    void UpdateCounts();
    bool IsFull();
    bool IsAlreadySelected(const std::string& code);
    int AppendSelected(int position, const std::string& code, const std::string& name);
    void AddRows(const std::vector<int>& rows);
    void OnAddSelected();
    void OnAddAll();
    void OnRemoveSelected();
    void OnRemoveAll();
    void OnSearchChanged();
    void OnAddCodeChanged();
    void OnTreeNotice(pal::WPARAM wParam, pal::LPARAM lParam);
    bool EnterInSearch();
    void Message(const std::string& text);

    CSMListCtrl m_listCandidates;
    CSMListCtrl m_listSelected;
    std::array<zelcontrol::IButtonEx*, 6> m_pButtons{};
    pal::CStatic m_stSelectedCount;
    pal::CEdit m_editAddCode;
    pal::CEdit m_editGroupName;
    pal::CEdit m_editSearch;
    pal::CStatic m_stTreeHeader;
    pal::CStatic m_stCandidateCount;
    std::vector<std::unique_ptr<pal::CWnd>> m_otherItems;  // labels, frames and the divider
    std::string m_strSearch;
    std::string m_strAddCode;
    std::unique_ptr<zelcontrol::IPortTree, TreeDeleter> m_pTree;
    std::string m_strGroupKey;
    std::uint64_t m_nItemMask = 0;
    std::uint64_t m_nSelectedMask = 0;
    std::uint64_t m_nExcludedMask = 0;
    pal::DWORD m_dwOption = 0;
    int m_nMaxCount = 50;
    std::string m_strInput1, m_strInput2, m_strOutput;
    std::vector<std::string> m_vecInput1, m_vecInput2;
    pal::HWND m_hParent = 0;
};
