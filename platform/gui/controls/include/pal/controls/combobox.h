#pragma once

// CComboBox: a combo box of the drop-down style (CBS_DROPDOWN: an edit part for typing) or the
// drop-down list style (CBS_DROPDOWNLIST: a selection field), with a drop-down button at the
// right and a pop-up list below it. Its two parts are windows of their own, made at WM_CREATE:
// the edit part (a CEdit child, id 1001) and the list (a CListBox pop-up owned by the combo,
// id 1000). A derived class hands its own CEdit and CListBox objects to UseParts before
// creating the window, and they become the parts (GetComboBoxInfo names their windows).
//
// Rows, texts, item data and the selection live in the list and answer the CB_ messages. With
// CBS_OWNERDRAWFIXED the rows are owner-drawn: the list's WM_DRAWITEM, WM_MEASUREITEM and
// WM_DELETEITEM go to the combo, which passes them to its parent as the combo's own (ODT_COMBOBOX,
// the combo's id and window), where they are reflected to the combo (OnChildNotify); the closed
// selection field is drawn with itemState ODS_COMBOBOXEDIT.
//
// The parent hears WM_COMMAND with CBN_DROPDOWN before the list opens and CBN_CLOSEUP after it
// closes, CBN_SELCHANGE when the user moves the selection, CBN_SELENDOK when a row is chosen
// (a click in the list, Enter) and CBN_SELENDCANCEL when the list closes otherwise (Escape, a
// click elsewhere), CBN_EDITCHANGE for typing in the edit part, and CBN_SETFOCUS /
// CBN_KILLFOCUS. While the list is open the combo holds the mouse capture, and keys that reach
// the combo go to the list. F4 and Alt+Down open and close the list; with the extended interface
// (CB_SETEXTENDEDUI) Down opens it too.

#include <string>

#include "pal/controls/edit.h"
#include "pal/controls/listbox.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_SETEXTENDEDUI = 0x0155;
inline constexpr UINT CB_GETEXTENDEDUI = 0x0156;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
inline constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT CBN_SELENDCANCEL = 10;
inline constexpr int kComboEditId = 1001;
inline constexpr int kComboListId = 1000;

struct COMBOBOXINFO {
    DWORD cbSize = sizeof(COMBOBOXINFO);
    RECT rcItem{};    // the selection field or edit part (client coordinates)
    RECT rcButton{};  // the drop-down button (client coordinates)
    DWORD stateButton = 0;
    HWND hwndCombo = 0;
    HWND hwndItem = 0;  // the edit part (0 without one)
    HWND hwndList = 0;
};

QB_EXPORT BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info);

class QB_EXPORT CComboBox : public CWnd {
public:
    CComboBox();
    ~CComboBox() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The objects that become the edit part and the list at creation (null: the combo's own).
    void UseParts(CEdit* edit, CListBox* list);
    BOOL GetComboBoxInfo(COMBOBOXINFO* info) const;

    int AddString(const char* text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int InsertString(int index, const char* text) {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    std::string GetLBText(int index) const;
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int FindStringExact(int start, const char* text) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int start, const char* text) {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show ? 1 : 0); }
    BOOL GetDroppedState() const { return SendMessage(CB_GETDROPPEDSTATE) != 0; }
    int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
    int GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
    void GetDroppedControlRect(RECT* rect) const {
        SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect));
    }
    int SetItemHeight(int index, UINT height) {
        return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
    }
    int GetItemHeight(int index) const {
        return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    int SetExtendedUI(BOOL extended = TRUE) {
        return static_cast<int>(SendMessage(CB_SETEXTENDEDUI, extended ? 1 : 0));
    }
    BOOL SetEditSel(int start, int end) {
        return SendMessage(CB_SETEDITSEL, 0,
                           static_cast<LPARAM>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)))) !=
               CB_ERR;
    }
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }

    // Whether a key pressed in the edit part goes to the combo (the list keys, F4, and Enter and
    // Escape while the list is open); the edit passes those on after its own handling declined them.
    bool TakesEditKey(const CWnd* from, UINT vk) const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The list's row-drawing for combos that are not owner-drawn, and the closed field.
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSysKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* old_focus) override;
    void OnKillFocus(CWnd* new_focus) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Notify(UINT code);
    CEdit* EditPart() const { return has_edit_ ? edit_ : nullptr; }
    CListBox* ListPart() const { return list_; }
    RECT ButtonRect() const;
    RECT FieldRect() const;

private:
    void Drop(bool open, bool chosen);
    bool ListTookFocus(const CWnd* new_focus) const;
    void SyncFieldText();
    void LayoutEdit();
    int TextLineHeight();
    LRESULT ForwardOwnerDraw(UINT message, WPARAM wParam, LPARAM lParam);

    CEdit own_edit_;
    CListBox own_list_;
    CEdit* edit_ = &own_edit_;
    CListBox* list_ = &own_list_;
    bool has_edit_ = false;
    bool dropped_ = false;
    bool extended_ui_ = false;
    bool focused_ = false;
    int field_height_ = 0;
    int list_height_ = 0;  // the open list's height a tall creation rectangle gave, or 0
    int dropped_width_ = 0;
};

}  // namespace pal
