#pragma once

// CHeaderCtrl: the column header of a report list (and a control of its own). A row of items,
// each with a width, a caption, a format and a value of the caller's, shown in their display
// order (HDM_ORDERTOINDEX maps a position to an item).
//
// Notices to the parent (WM_NOTIFY with NMHEADER): a left press and release on the same item
// sends HDN_ITEMCLICKA (iButton 0); a drag of an item's right divider (the 4 pixels round it)
// changes the width and sends HDN_ITEMCHANGEDA when released. Before each width change of a
// divider drag it sends HDN_ITEMCHANGINGA (pitem the new width); a non-zero answer keeps the old
// width. HDM_SETITEMA with a width sends HDN_ITEMCHANGEDA as well, so that a list lays its rows
// out again.
//
// HDM_LAYOUT (HDLAYOUT): the header's place at the top of prc, its height the font's height
// plus 8 (0 with HDS_HIDDEN); pwpos gets the place and prc's top moves below it. The owning
// list positions the header with it.

#include <string>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD HDS_BUTTONS = 0x0002;
inline constexpr DWORD HDS_HIDDEN = 0x0008;

inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_HEIGHT = HDI_WIDTH;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr UINT HDI_LPARAM = 0x0008;
inline constexpr UINT HDI_BITMAP = 0x0010;
inline constexpr UINT HDI_IMAGE = 0x0020;
inline constexpr UINT HDI_ORDER = 0x0080;

inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_STRING = 0x4000;

inline constexpr UINT HDM_FIRST = 0x1200;
inline constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;   // → count
inline constexpr UINT HDM_INSERTITEMA = HDM_FIRST + 1;    // index, HDITEM* → index or -1
inline constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;     // index → BOOL
inline constexpr UINT HDM_GETITEMA = HDM_FIRST + 3;       // index, HDITEM* → BOOL
inline constexpr UINT HDM_SETITEMA = HDM_FIRST + 4;       // index, HDITEM* → BOOL
inline constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;         // 0, HDLAYOUT* → TRUE
inline constexpr UINT HDM_HITTEST = HDM_FIRST + 6;        // 0, HDHITTESTINFO* → item or -1
inline constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;    // index, RECT* → BOOL
inline constexpr UINT HDM_ORDERTOINDEX = HDM_FIRST + 15;  // position → index

inline constexpr UINT HDN_FIRST = 0u - 300u;
inline constexpr UINT HDN_ITEMCHANGINGA = HDN_FIRST - 0;
inline constexpr UINT HDN_ITEMCHANGINGW = HDN_FIRST - 20;
inline constexpr UINT HDN_ITEMCHANGEDA = HDN_FIRST - 1;
inline constexpr UINT HDN_ITEMCLICKA = HDN_FIRST - 2;
inline constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21;
inline constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22;

struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    char* pszText = nullptr;
    HBITMAP hbm = nullptr;
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};
using LPHDITEM = HDITEM*;

struct HDLAYOUT {
    RECT* prc = nullptr;
    WINDOWPOS* pwpos = nullptr;
};

// HDM_HITTEST flags: nowhere, on an item, on the divider at an item's right edge.
inline constexpr UINT HHT_NOWHERE = 0x0001;
inline constexpr UINT HHT_ONHEADER = 0x0002;
inline constexpr UINT HHT_ONDIVIDER = 0x0004;

struct HDHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
    int iItem = -1;
};

struct NMHEADER {
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    HDITEM* pitem = nullptr;
};
using LPNMHEADER = NMHEADER*;

class QB_EXPORT CHeaderCtrl : public CWnd {
public:
    CHeaderCtrl() = default;
    ~CHeaderCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    int InsertItem(int index, HDITEM* item) {
        return static_cast<int>(
            SendMessage(HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) {
        return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index)));
    }
    BOOL GetItem(int index, HDITEM* item) const {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, HDITEM* item) {
        return static_cast<BOOL>(
            SendMessage(HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItemRect(int index, RECT* rc) const {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc)));
    }
    int OrderToIndex(int order) const {
        return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order)));
    }
    BOOL Layout(HDLAYOUT* layout) {
        return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
    }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Item {
        int width = 0;
        std::string text;
        int fmt = HDF_LEFT | HDF_STRING;
        LPARAM param = 0;
        int image = 0;
        UINT mask = 0;
    };
    void Paint(CDC& dc);
    int ItemAt(POINT p, bool* divider) const;
    RECT ItemRect(int index) const;
    LRESULT Notify(UINT code, int item, int button, int width = -1);

    std::vector<Item> items_;
    int pressed_ = -1;   // item pressed, -1 none
    int tracking_ = -1;  // item whose divider is dragged, -1 none
    int track_start_x_ = 0;
    int track_start_width_ = 0;
};

}  // namespace pal
