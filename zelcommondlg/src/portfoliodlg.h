#pragma once

// The watch-list group dialog: a combo chooses one of the user's watch-list groups, the right
// list shows its symbols and the left list the candidates (the caller's array, or the group
// chosen in the portfolio tree in mode 2). The user moves symbols with the arrow buttons, by
// double click, by drag and drop or by typing a code; nothing reaches the watch lists before
// Confirm, which writes back the groups the dialog showed and hands the current group's codes to
// the caller's array.

#include <memory>
#include <string>
#include <vector>

#include "pal/controls/dragimage.h"
#include "pal/controls/listctrl.h"
#include "pal/types.h"
#include "pal/wnd.h"
#include "portgroups.h"
#include "zeldrawing/titlewnd.h"

class CSMListCtrl;
class CEditListCtrl;
class CJComboBox;
namespace zelcontrol {
class IButtonEx;
class IPortTree;
}  // namespace zelcontrol

class CPortfolioDlg : public CTitleDialog {
public:
    static constexpr pal::UINT IDD = 105;
    static constexpr int IDC_SEARCH = 1017;
    static constexpr int IDC_GROUPLIST = 1018;
    static constexpr int IDC_GROUPCOMBO = 1019;
    static constexpr int IDC_CANDIDATES = 1020;
    static constexpr int IDC_RENAME = 1021;
    static constexpr int IDC_ADDALL = 1022;
    static constexpr int IDC_ADD = 1023;
    static constexpr int IDC_REMOVE = 1024;
    static constexpr int IDC_REMOVEALL = 1025;
    static constexpr int IDC_COUNT = 1026;
    static constexpr int IDC_CODE = 1027;
    static constexpr int IDC_TREE = 1028;
    static constexpr int IDC_TREEGROUP = 1029;
    // The portfolio tree's notice and the right list's end-of-edit notice.
    static constexpr pal::UINT WM_PORTTREE = 2076;
    static constexpr pal::UINT WM_CELLEDITED = 6025;  // zelcommondlg::kMsgCellEdited

    explicit CPortfolioDlg(pal::CWnd* parent);
    ~CPortfolioDlg() override;

    // Kind 0 to 2 (others as 0), the group to show first, the caller's array of candidates and
    // the most symbols a group may hold (0: the watch-list manager's maximum).
    void SetParams(int kind, int group, const char* array_name, unsigned max_items);

    pal::BOOL OnInitDialog() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnOK() override;
    void OnDestroy() override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;

    // What the dialog works on, for its caller and its tests.
    int m_nMode = 0;
    int m_nGroupNo = 0;
    std::string m_strInputName;
    unsigned m_nMaxItems = 0;
    CPortOut m_portOut;
    CPortIN m_portIn;
    CSMListCtrl& Candidates() { return *m_pCandidates; }
    CEditListCtrl& GroupList() { return *m_pGroupList; }
    CJComboBox& GroupCombo() { return *m_pCombo; }
    zelcontrol::IPortTree* Tree() const { return m_pTree.get(); }

    // The actions of the buttons, the edits and the drop; `position` is a row of the right list.
    void AddSelected(int position);
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    void MoveSelected(int position);
    void SyncGroupOrder(int group);
    void SortGroupList(int column);

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;

private:
    void CreateControls();
    void Layout();
    void FillGroupCombo();
    void FillCandidateList();
    void FillGroupList(int group);
    void InsertRow(const PORTITEM& item, int position);
    void UpdateCountLabel();
    bool IsFull() const;
    void Tell(const std::string& text);
    bool AddCandidateOfRow(int row, int& position);
    void OnGroupChange();
    void OnRename();
    void OnRegisterCode();
    void OnSearch();
    pal::LRESULT OnPortTree(pal::WPARAM wParam, pal::LPARAM lParam);
    void OnCellEdited(pal::LPARAM lParam);
    void BeginDrag(pal::CListCtrl* list, int row, pal::POINT point);
    static void ScrollToTop(pal::CListCtrl& list, int row);
    static int RowKey(const pal::CListCtrl& list, int row);

    std::unique_ptr<CJComboBox> m_pCombo;
    std::unique_ptr<CSMListCtrl> m_pCandidates;
    std::unique_ptr<CEditListCtrl> m_pGroupList;
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
    std::vector<std::pair<int, zelcontrol::IButtonEx*>> m_buttons;
    std::string m_strSearch;
    std::string m_strCode;

    // The drag of rows between and within the lists.
    bool m_bDragging = false;
    int m_nDragRow = -1;
    pal::CDragImage m_dragImage;
    pal::CListCtrl* m_pDragSource = nullptr;
    pal::CWnd* m_pDropTarget = nullptr;
    pal::POINT m_ptLast{};

    std::unique_ptr<zelcontrol::IPortTree> m_pTree;  // mode 2 only
    int m_bAscending[5] = {1, 1, 1, 1, 1};
};

// Runs the dialog for InvokePortfolioDlg's kinds 0 to 3: the current group on Confirm, else -1.
int RunPortfolioDlg(pal::HWND parent, int kind, int group, const char* array_name, int max_items);
