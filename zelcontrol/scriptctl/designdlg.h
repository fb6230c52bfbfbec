#pragma once

// The design-time pickers of script control properties: the icon picker (the Icon property of
// buttons: the icons of zeldrawing's icon store) and the flag-set picker (the flag sets of the
// account and code editors). Both are modal dialogs built in code with the template sizes of
// the library's dialogs (dialog units of Arial 8).

#include <cstdint>
#include <memory>
#include <string>

#include "../controls/controls.h"
#include "../controls/tree.h"
#include "pal/controls/button.h"
#include "pal/controls/listbox.h"
#include "pal/dialog.h"
#include "qb/export.h"

namespace zelcontrol {

// The address behind the icon picker's hint: a setting, empty by default; an empty address
// opens nothing.
QB_EXPORT void SetIconGuideAddress(std::string address);
QB_EXPORT const std::string& IconGuideAddress();

// Control ids of the icon picker.
inline constexpr pal::UINT kIconListId = 6002;
inline constexpr pal::UINT kIconHintId = 6005;
inline constexpr pal::UINT kFlagTreeId = 6009;

// The Icon editor of the buttons: opens the icon picker on `current`; true with the chosen icon
// id (the list index + 1, greater than 0) when the user confirmed a choice.
QB_EXPORT bool PickIcon(pal::CWnd* parent, int current, int* chosen);

class QB_EXPORT CPropertySelectIconDlg : public pal::CDialog {
public:
    explicit CPropertySelectIconDlg(pal::CWnd* parent = nullptr);
    ~CPropertySelectIconDlg() override;

    // The icons offered: ids 1 to the count of zeldrawing's store (the first gap ends it).
    static int IconCount();
    // Selects icon `icon_id` (0: nothing); false when the store has fewer icons.
    bool SetIconSource(int icon_id);
    // The chosen list index after DoModal (-1: nothing); the icon id is the index + 1.
    int SelectedIndex() const { return m_nSelected; }

    pal::CListBox& List() { return m_list; }
    CLinkLabelEx& Hint() { return m_hint; }

    pal::BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void DrawIconItem(const pal::DRAWITEMSTRUCT* dis);

    pal::CListBox m_list;
    CLinkLabelEx m_hint;
    pal::CButton m_ok;
    pal::CButton m_cancel;
    int m_nSelected = 0;
};

class QB_EXPORT CPropertySelectItemsDlg : public pal::CDialog {
public:
    explicit CPropertySelectItemsDlg(pal::CWnd* parent = nullptr);
    ~CPropertySelectItemsDlg() override;

    // Control type (522 account editor, 531 code editor), title, property name, and a word
    // the dialog keeps for the caller.
    void Setup(int control_type, const std::string& title, const std::string& property, std::uint64_t extra);

    // The flag set: the preselection before DoModal, the result after IDOK.
    std::uint64_t m_nValue = 0;

    CTreeCtrlChk& Tree() { return m_tree; }
    pal::BOOL OnInitDialog() override;

protected:
    void OnOK() override;

private:
    pal::CButton m_ok;
    pal::CButton m_cancel;
    CTreeCtrlChk m_tree;
    std::string m_strTitle;
    std::string m_strProperty;
    int m_nControlType = 0;
    std::uint64_t m_nExtra = 0;
};

}  // namespace zelcontrol
