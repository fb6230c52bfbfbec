#pragma once

// CToolTipCtrl: the tooltip control. Tools are windows (TTF_IDISHWND: uId is the tool's
// handle and the whole window counts) or rectangles of a window (uId an id of the caller's,
// rect in the window's client coordinates). The tooltip learns where the mouse is from
// RelayEvent (TTM_RELAYEVENT with the message as the tool's window got it), or by itself
// for tools added with TTF_SUBCLASS. When the mouse comes onto a tool the tip appears after
// the initial delay below the cursor and goes after the auto-pop delay, when the mouse
// leaves the tool or a button goes down (it does not come back until the mouse has left that
// tool). Tracking tools (TTM_TRACKACTIVATE) show at once where TTM_TRACKPOSITION puts them.
// The text is shown on one line unless a maximum width is set (TTM_SETMAXTIPWIDTH): then it
// breaks at line breaks and at that width. Texts are CP949; without TTS_NOPREFIX a '&' is
// taken as a mnemonic prefix, as elsewhere.

#include <QTimer>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;
inline constexpr DWORD TTS_NOANIMATE = 0x10;
inline constexpr DWORD TTS_NOFADE = 0x20;
inline constexpr DWORD TTS_BALLOON = 0x40;

inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr UINT TTF_TRACK = 0x0020;
inline constexpr UINT TTF_ABSOLUTE = 0x0080;
inline constexpr UINT TTF_TRANSPARENT = 0x0100;

inline constexpr DWORD TTDT_AUTOMATIC = 0;
inline constexpr DWORD TTDT_RESHOW = 1;
inline constexpr DWORD TTDT_AUTOPOP = 2;
inline constexpr DWORD TTDT_INITIAL = 3;

// wParam, lParam and result of each message:
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;          // BOOL
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;      // TTDT_, milliseconds (-1: default)
inline constexpr UINT TTM_ADDTOOL = WM_USER + 4;           // 0, TOOLINFO* → TRUE
inline constexpr UINT TTM_DELTOOL = WM_USER + 5;           // 0, TOOLINFO*
inline constexpr UINT TTM_NEWTOOLRECT = WM_USER + 6;       // 0, TOOLINFO*
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;        // 0, MSG*
inline constexpr UINT TTM_GETTOOLINFO = WM_USER + 8;       // 0, TOOLINFO* → TRUE when found
inline constexpr UINT TTM_SETTOOLINFO = WM_USER + 9;       // 0, TOOLINFO*
inline constexpr UINT TTM_GETTEXT = WM_USER + 11;          // buffer size (0: 80), TOOLINFO*
inline constexpr UINT TTM_UPDATETIPTEXT = WM_USER + 12;    // 0, TOOLINFO*
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;     // → count
inline constexpr UINT TTM_TRACKACTIVATE = WM_USER + 17;    // BOOL, TOOLINFO*
inline constexpr UINT TTM_TRACKPOSITION = WM_USER + 18;    // 0, MAKELPARAM(x, y) on the screen
inline constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;    // COLORREF
inline constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;  // COLORREF
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;     // TTDT_ → milliseconds
inline constexpr UINT TTM_GETTIPBKCOLOR = WM_USER + 22;
inline constexpr UINT TTM_GETTIPTEXTCOLOR = WM_USER + 23;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;  // 0, width (-1: none) → previous
inline constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_UPDATE = WM_USER + 29;

struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = 0;     // the window that holds the tool
    UINT_PTR uId = 0;  // the tool's id, or its window handle with TTF_IDISHWND
    RECT rect{};       // the tool's area in hwnd's client coordinates (not TTF_IDISHWND)
    HINSTANCE hinst = nullptr;
    char* lpszText = nullptr;
    LPARAM lParam = 0;
};
using LPTOOLINFO = TOOLINFO*;

class QB_EXPORT CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;
    using CWnd::Create;
    // A top-most popup owned by the parent's top-level window, hidden until a tip shows.
    BOOL Create(CWnd* parent, DWORD style = 0);

    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // A window tool (TTF_IDISHWND | TTF_SUBCLASS) when `rect` is null and `id` 0, else a
    // rectangle of the window (TTF_SUBCLASS) with that id.
    BOOL AddTool(CWnd* wnd, const char* text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(const char* text, CWnd* wnd, UINT_PTR id = 0);
    void GetText(std::string& text, CWnd* wnd, UINT_PTR id = 0) const;
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    BOOL GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR id = 0) const;
    void SetToolInfo(TOOLINFO* info) { SendMessage(TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(info)); }
    void SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect);
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void SetDelayTime(UINT delay) {
        SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay));
    }
    void SetDelayTime(DWORD which, int delay) { SendMessage(TTM_SETDELAYTIME, which, delay); }
    int GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which)); }
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    int GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
    void SetTipBkColor(COLORREF color) { SendMessage(TTM_SETTIPBKCOLOR, color); }
    void SetTipTextColor(COLORREF color) { SendMessage(TTM_SETTIPTEXTCOLOR, color); }
    void Pop() { SendMessage(TTM_POP); }
    void Update() { SendMessage(TTM_UPDATE); }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        UINT flags = 0;
        HWND hwnd = 0;
        UINT_PTR id = 0;
        RECT rect{};
        std::string text;
        LPARAM param = 0;
    };
    Tool* Find(HWND hwnd, UINT_PTR id);
    const Tool* Find(HWND hwnd, UINT_PTR id) const;
    Tool* ToolAt(HWND hwnd, POINT screen);
    void Relay(const MSG& msg);
    void Watch(const Tool& tool, bool watch);
    void ShowTip(const Tool& tool, QPoint at, bool below_cursor);
    void Hide();
    void SelectTipFont(CDC& dc);
    QSize TipSize(const std::string& text);
    void Paint(CDC& dc);

    std::vector<Tool> tools_;
    bool active_ = true;
    int initial_ms_ = 500;
    int autopop_ms_ = 5000;
    int reshow_ms_ = 100;
    int max_width_ = -1;
    COLORREF back_;
    COLORREF text_color_;
    // The tool under the mouse, the one shown, and the one tracked (by window and id).
    std::optional<std::pair<HWND, UINT_PTR>> current_;
    std::optional<std::pair<HWND, UINT_PTR>> shown_;
    std::optional<std::pair<HWND, UINT_PTR>> tracked_;
    bool suppressed_ = false;  // a button went down over the current tool
    QPoint track_point_;
    QPoint last_point_;  // where the mouse was last seen over a tool (screen)
    QTimer initial_;
    QTimer autopop_;
};

}  // namespace pal
