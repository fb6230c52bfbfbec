#pragma once

// The code select view: the body of the symbol search dialog. A shortcut bar with one pane per
// code type (each showing the portfolio tree), a search edit and the list of matching codes.
// The owner sets the code types, creates the view as a child (id 0x4000) and places it by its
// preferred size; when the user confirms a row the view posts WM_CEXSELECTVIEW_NOTIFY
// (CEXSELECTVIEW_CHOSEN) to its parent, which reads the chosen code and name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pal/types.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/codeitem.h"

inline constexpr pal::UINT WM_CEXSELECTVIEW_NOTIFY = 0x65A;
inline constexpr pal::WPARAM CEXSELECTVIEW_CHOSEN = 0x65B;

namespace pal {
class CImageList;
class CListCtrl;
}  // namespace pal
namespace zelcontrol {
class IPortTree;
}
class CLabelEx;
class CEditEx;
class CButtonEx;
class CSplitterEx;
class CZelShortCutBar;
class CZelShortCutBarPane;

class QB_EXPORT CCexSEICodeSelectView : public pal::CWnd {
public:
    CCexSEICodeSelectView();
    ~CCexSEICodeSelectView() override;

    // Set before the window is created.
    std::uint64_t m_codeTypes = 0;
    std::uint64_t m_extStyle = 0;
    // Read or set after.
    int m_nMode = 0;
    zelcontrol::IPortTree* m_pPortTree = nullptr;
    pal::RECT m_rcPreferred{0, 0, 0, 0};

    // The chosen code and name (copies of the chosen row; empty until a row is taken) and the
    // search text at that moment.
    const char* GetChosenCode() const { return m_hasChoice ? m_strChosenCode.c_str() : nullptr; }
    const char* GetChosenName() const { return m_hasChoice ? m_strChosenName.c_str() : nullptr; }
    const std::string& GetTypedText() const { return m_strTyped; }

    // The rows now shown, the current table and the children, for the dialog and tests.
    const std::vector<CexCodeItem>& ShownList() const { return m_shown; }
    int CurrentTable() const { return m_nTable; }
    CEditEx* SearchEdit() const { return m_edit.get(); }
    pal::CListCtrl* List() const { return m_list.get(); }
    CZelShortCutBar* Bar() const { return m_bar.get(); }
    int SortColumn() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bSortAscending; }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    // The search over the current table (what EN_UPDATE of the edit runs).
    void RunSearch();
    // Sort by a column as a click on its header does.
    void SortBy(int column);
    // Take the row at the selection mark; `notify` posts the result notice.
    pal::LRESULT TakeSelection(bool notify);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnPaint() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;

private:
    void SelectPane(const std::string& caption, CZelShortCutBarPane* pane);
    void LoadGroupCodes();
    void FillAllCodes();
    void SetListCount(int n);
    bool TakeRow(int row);

    std::unique_ptr<CLabelEx> m_label;
    std::unique_ptr<CEditEx> m_edit;
    std::unique_ptr<CButtonEx> m_clear;
    std::unique_ptr<CZelShortCutBar> m_bar;
    std::vector<std::unique_ptr<CZelShortCutBarPane>> m_panes;
    std::unique_ptr<CSplitterEx> m_splitter;
    std::unique_ptr<pal::CImageList> m_rowImages;  // 1 x 20, empty: sets the code list's row height
    std::unique_ptr<pal::CListCtrl> m_list;

    int m_nTable = -1;
    std::vector<CexCodeItem> m_shown;
    std::vector<CexCodeItem> m_group;
    int m_nSortColumn = 0;
    bool m_bSortAscending = true;
    bool m_hasChoice = false;
    std::string m_strChosenCode, m_strChosenName, m_strTyped;
};
