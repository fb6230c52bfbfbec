#pragma once

// CTabCtrl: a row of tabs above a display area. Each tab has a caption, an image index and a
// value of the caller's; one is the current selection. A tab is as wide as its caption plus the
// padding (at least the minimum tab width), or, with TCS_FIXEDWIDTH, the width set with
// TCM_SETITEMSIZE, which also fixes the height of the row.
//
// A press on another tab sends TCN_SELCHANGING to the parent (a non-zero answer keeps the
// selection), changes the selection and sends TCN_SELCHANGE; Left and Right do the same by
// keyboard. TCM_SETCURSEL changes the selection without notices. TCS_OWNERDRAWFIXED: each tab
// is painted by WM_DRAWITEM (ODT_TAB) to the parent, reflected to the control's DrawItem.
// TCM_ADJUSTRECT turns a window rectangle into the display area below the tabs (FALSE) and
// back (TRUE).

#include <string>
#include <vector>

#include "pal/controls/notify.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
inline constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;

inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;     // index, TCITEM* → BOOL
inline constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;     // index, TCITEM* → BOOL
inline constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;  // index, TCITEM* → index or -1
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;   // index → BOOL
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;  // index, RECT* → BOOL
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;    // index → previous
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;      // 0, TCHITTESTINFO* → index or -1
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;   // larger flag, RECT*
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;  // 0, MAKELPARAM(cx, cy) → previous size
inline constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;   // 0, MAKELPARAM(cx, cy)
inline constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
inline constexpr UINT TCM_SETMINTABWIDTH = TCM_FIRST + 49;  // 0, width (-1 default) → previous

inline constexpr UINT TCN_FIRST = 0u - 550u;
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEM {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};

struct TCHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
};

class QB_EXPORT CTabCtrl : public CWnd {
public:
    CTabCtrl() = default;
    ~CTabCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    LONG InsertItem(int index, const char* text);
    BOOL DeleteItem(int index) {
        return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    BOOL GetItem(int index, TCITEM* item) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    std::string GetItemText(int index) const;
    BOOL GetItemRect(int index, RECT* rc) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc)));
    }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
    }
    void AdjustRect(BOOL larger, RECT* rc) {
        SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rc));
    }
    CSize SetItemSize(CSize size);
    void SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
    int SetMinTabWidth(int width) { return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, width)); }

    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Tab {
        std::string text;
        int image = -1;
        LPARAM param = 0;
    };
    int RowHeight() const;
    int TabWidth(int index) const;
    RECT TabRect(int index) const;
    void Paint(CDC& dc);
    bool ChangeSelection(int index);

    std::vector<Tab> tabs_;
    int current_ = -1;
    SIZE item_size_{0, 0};  // TCM_SETITEMSIZE; cy 0: from the font
    SIZE padding_{6, 3};
    int min_width_ = -1;
};

}  // namespace pal
