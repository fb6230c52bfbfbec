#pragma once

// The two field editors. CFieldEditorDialog edits a script screen's column table kept by the
// calling module's field-editor handler; CFieldEditDlg2 edits a field set of zeldata's field
// manager. Both show the set's fields in a CFieldEditorListCtrl, one check box a field.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fieldlist.h"
#include "pal/dialog.h"
#include "zeldata/fieldeditor.h"

namespace zelcontrol {
class IButtonEx;
}
namespace zeldata {
class IZelFieldMgr;
}

namespace zelcommondlg {

// What the two editors share: the controls (made in code), the buttons and the list's layout.
class CFieldDialogBase : public pal::CDialog {
public:
    static constexpr pal::UINT IDD = 104;
    static constexpr int IDC_RESET = 13002;
    static constexpr int IDC_TOP = 13003;
    static constexpr int IDC_UP = 13004;
    static constexpr int IDC_DOWN = 13005;
    static constexpr int IDC_BOTTOM = 13006;
    static constexpr int IDC_LIST = 202;

    explicit CFieldDialogBase(pal::CWnd* parent);
    ~CFieldDialogBase() override;

    CFieldEditorListCtrl& List() { return m_list; }
    // 0 to top, 1 up, 2 down, 3 to bottom.
    virtual void MoveItem(int direction) = 0;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnDestroy() override;
    void OnPaint() override;
    // Makes the controls and the buttons; `tips` the move buttons' tooltips (may be null).
    void CreateControls(const std::array<std::string, 4>* tips);
    void AddColumns(const std::string& name_title, const std::string& id_title);
    // The list's height from `rows` (at most 16) and `minimum`, then the buttons and the dialog.
    void LayOut(int rows, int minimum);
    // The selected row when exactly one is selected, else -1.
    int SingleSelection() const;
    // Moves row s to the place of `direction` and selects it there.
    void MoveSelected(int s, int direction);
    virtual void OnReset() = 0;

    CFieldEditorListCtrl m_list;

private:
    std::array<zelcontrol::IButtonEx*, 7> m_buttons{};
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
    pal::RECT m_separator{};
};

class CFieldEditorDialog : public CFieldDialogBase {
public:
    explicit CFieldEditorDialog(pal::CWnd* parent);

    pal::BOOL OnInitDialog() override;
    void OnOK() override;
    void MoveItem(int direction) override;

    void FillList();
    bool SaveFieldList();

    zeldata::tagSTABLEINFO10 m_table;
    std::vector<std::int16_t> m_hiddenIds;
    std::string m_url;

protected:
    void OnReset() override;
};

}  // namespace zelcommondlg

class CFieldEditDlg2 : public zelcommondlg::CFieldDialogBase {
public:
    explicit CFieldEditDlg2(pal::CWnd* parent);

    pal::BOOL OnInitDialog() override;
    void OnOK() override;
    void MoveItem(int direction) override;

    pal::BOOL FillList(pal::BOOL from_system);
    pal::BOOL SaveFieldList();

    std::string m_strKey;

protected:
    void OnReset() override;

private:
    void ShowCorrupt(const char* path);

    zeldata::IZelFieldMgr* m_pFieldMgr = nullptr;
    int m_nFixedCount = 0;
};
