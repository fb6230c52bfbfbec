#pragma once

// CDialog: a dialog box built in code, modal (DoModal, a nested message loop) or modeless
// (Create). There are no dialog resources: the dialog's template (style, rectangle, caption,
// font) is a member that the derived class fills before the window is made, and the controls
// are made in OnInitDialog. IDOK and IDCANCEL commands end a modal dialog through OnOK and
// OnCancel; WM_CLOSE and the Escape key of a top-level dialog count as IDCANCEL; Tab and
// Shift+Tab move the focus between its controls. Enter in a top-level dialog presses the push
// button that has the focus, else the default button (DM_GETDEFID: the first child whose
// WM_GETDLGCODE has DLGC_DEFPUSHBUTTON), else sends IDOK; a disabled default button makes it do
// nothing, and a control that asks for the key (DLGC_WANTALLKEYS, as a multi-line edit with
// ES_WANTRETURN does) keeps it. A dialog ended from OnInitDialog is never
// shown; one that hides itself there stays hidden until it shows itself.
//
// CPropertySheet: a dialog that shows one of its pages (CPropertyPage, child dialogs) at a
// time in its client area. It draws no tab strip: the owner switches pages with
// SetActivePage.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pal/gdi.h"
#include "pal/msgbox.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

// The dialog's default button: DM_GETDEFID answers MAKELONG(id, DC_HASDEFID), or 0 when the
// dialog has none.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr WORD DC_HASDEFID = 0x534B;

// The part of a dialog template that a dialog built in code has.
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD ex_style = WS_EX_DLGMODALFRAME;
    RECT rect{0, 0, 320, 240};  // the window rectangle: screen coordinates, or the parent's
                                // client coordinates for a child dialog
    std::string caption;
    // The dialog's font; without a face the dialog keeps the default font.
    std::string font_face;
    int font_points = 0;
    int font_weight = FW_NORMAL;
    // `rect` is in dialog units of the font and gives the client area, as a resource
    // template does; the window grows by its frame.
    bool dialog_units = false;
};

// The template of a captioned modal dialog whose client area is `width` x `height` dialog units
// of its font, as a resource template gives one.
inline DialogTemplate DialogUnitTemplate(std::string caption, std::string font_face, int font_points,
                                         int width, int height) {
    DialogTemplate t;
    t.caption = std::move(caption);
    t.font_face = std::move(font_face);
    t.font_points = font_points;
    t.dialog_units = true;
    t.rect = RECT{0, 0, width, height};
    return t;
}

// Dialog base units of a font (null: the default font): the average width of the Latin
// letters and the character height. A horizontal dialog unit is a quarter of the first, a
// vertical one an eighth of the second.
QB_EXPORT SIZE GetDialogBaseUnits(CFont* font);
// Converts a rectangle from dialog units to pixels with the given base units.
QB_EXPORT void MapDialogUnits(const SIZE& base_units, RECT* rect);

// The keyboard navigation of a form of standard controls, which dialogs and MDI children share:
// a Tab key on an edit, button, combo box or list box inside `container` that does not ask for
// the key itself (WM_GETDLGCODE) moves the focus to the next tab stop of the control's form in
// creation order, Shift+Tab to the one before. The form is the control's parent, or the
// outermost control parent (WS_EX_CONTROLPARENT) around it: up to the container when the
// container is a form itself (a dialog), else up to the window under the container (an MDI
// child holds its form). TRUE when the message was such a key (its key-down moved the focus,
// its character is spent).
QB_EXPORT BOOL PreTranslateTabKey(CWnd* container, MSG* msg, bool container_is_form);

class QB_EXPORT CDialog : public CWnd {
public:
    CDialog() = default;
    CDialog(const char* template_name, CWnd* parent);
    CDialog(UINT template_id, CWnd* parent);
    ~CDialog() override;

    // Makes the window of a modeless dialog (shown when the template has WS_VISIBLE) and runs
    // OnInitDialog. FALSE when the window cannot be made.
    BOOL CreateDlg(CWnd* parent = nullptr);
    // Makes the dialog, disables its owner, runs the modal loop until EndDialog and destroys
    // the window; returns EndDialog's result, -1 when the window cannot be made.
    virtual INT_PTR DoModal();
    // Ends a modal dialog with `result` (hiding it); a modeless dialog is hidden.
    void EndDialog(int result);
    virtual BOOL OnInitDialog() { return TRUE; }
    // Converts dialog units of the template's font to pixels; usable before the window exists.
    void MapDialogRect(RECT* rect) const;

    DialogTemplate m_template;
    std::string m_lpszTemplateName;  // the template's name, kept for derived classes
    UINT m_nIDHelp = 0;              // the template's id
    CWnd* m_pParentWnd = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

private:
    CFont* TemplateFont() const;

    bool modal_ = false;
    bool ended_ = false;  // EndDialog came before the modal loop ran
    int end_result_ = IDCANCEL;
    HWND return_taken_ = 0;  // the window whose Return key-down the dialog took, until its character
    mutable std::unique_ptr<CFont> font_;
};

// A page of a property sheet: a child dialog made by the sheet.
class QB_EXPORT CPropertyPage : public CDialog {
public:
    CPropertyPage() = default;
    explicit CPropertyPage(UINT template_id) : CDialog(template_id, nullptr) {}
    ~CPropertyPage() override;
    // The page's title (the caption of its template).
    std::string GetTitle() const { return m_template.caption; }
    // Called when the page becomes (OnSetActive) or stops being (OnKillActive) the shown page;
    // FALSE from OnKillActive keeps the page.
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return TRUE; }
};

class QB_EXPORT CPropertySheet : public CDialog {
public:
    CPropertySheet() = default;
    CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT select_page = 0);
    // The caption is string `caption_id` of `module` (left empty without a module).
    CPropertySheet(UINT caption_id, CWnd* parent = nullptr, UINT select_page = 0, HINSTANCE module = nullptr);
    ~CPropertySheet() override;

    // Pages are owned by the caller and must outlive the sheet's window.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }
    CPropertyPage* GetActivePage() const { return GetPage(active_); }
    // Shows the page (made on first use); FALSE for an index outside the pages or when the
    // shown page refuses to leave.
    BOOL SetActivePage(int index);

    BOOL OnInitDialog() override;

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    UINT select_page_ = 0;
};

}  // namespace pal
