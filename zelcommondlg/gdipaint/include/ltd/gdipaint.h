#pragma once

// The paint base of windows that draw their own buttons and panels as images: an image store
// (ltd::ISupportImage) of items with an id, a rectangle, flags and a state, the hot and the
// pressed item for hot tracking, and a tooltip that shows a per-item text while the mouse rests
// on an item. The host window lays its items out in RecalcLayout, draws them in its own paint
// handler and hands its mouse messages to the Host* operations below; clicks come back through
// OnItemClick.
//
// Item ids: the group in the high 16 bits, the number in the low 16 bits (an item of group 0
// has its number as id); 0 is no item. Items with flag kItemClickable take part in hot
// tracking and clicks. States: 0 normal, 1 hot, 2 pressed.
//
// Built into each library that hosts it (static, hidden symbols). UI thread only.

#include <map>
#include <memory>
#include <string>

#include "pal/types.h"
#include "pal/wnd.h"

namespace pal {
class CToolTipCtrl;
}

namespace ltd {

class ISupportImage;

inline constexpr pal::DWORD kItemClickable = 2;
inline constexpr int kItemNormal = 0;
inline constexpr int kItemHot = 1;
inline constexpr int kItemPressed = 2;
// The id OnHotItem gets when the mouse is over no item.
inline constexpr pal::DWORD kNoHotItem = 0x8FFFFFFF;
// Kinds of OnMouseNotify.
inline constexpr int kMouseNotifyButtonUp = 2;

constexpr pal::DWORD MakeItemId(pal::WORD number, pal::WORD group) {
    return (static_cast<pal::DWORD>(group) << 16) | number;
}

class CBaseGdiSupport {
public:
    CBaseGdiSupport();
    virtual ~CBaseGdiSupport();
    CBaseGdiSupport(const CBaseGdiSupport&) = delete;
    CBaseGdiSupport& operator=(const CBaseGdiSupport&) = delete;

    // Each does nothing (or answers 0 or an empty rectangle) without an image store.
    void AddItem(pal::WORD number, pal::DWORD flags, pal::WORD group);
    // The first item, in ascending id order, whose rectangle holds the point and that is
    // clickable; 0 when none.
    pal::DWORD HitTest(int x, int y) const;
    // An item locked by the store keeps its state.
    void SetItemState(pal::DWORD id, int state);
    int GetItemState(pal::DWORD id) const;
    // Also serves items of group 0 by their number (their id).
    pal::RECT GetItemRect(pal::DWORD id) const;
    void SetItemRect(pal::WORD number, pal::WORD group, const pal::RECT& rc);
    // Frees the image store and clears the pressed and hot state.
    void ReleaseSupport();

    ISupportImage* GetSupport() const { return m_pSupport.get(); }
    pal::DWORD GetHotItem() const { return MakeItemId(m_wHotNumber, m_wHotGroup); }
    pal::DWORD GetPressedItem() const { return MakeItemId(m_wPressedNumber, m_wPressedGroup); }
    bool IsPressed() const { return m_bPressed != 0; }

protected:
    struct SupportDeleter {
        void operator()(ISupportImage* support) const;
    };
    // Makes the store when there is none (for the initialisers).
    void CreateSupport(pal::HINSTANCE module);

    int m_bPressed = 0;
    pal::WORD m_wPressedGroup = 0;
    pal::WORD m_wPressedNumber = 0;
    pal::WORD m_wHotGroup = 0;
    pal::WORD m_wHotNumber = 0;
    std::unique_ptr<ISupportImage, SupportDeleter> m_pSupport;
};

class CBaseGdiPaint : public CBaseGdiSupport {
public:
    // The longest tip text shown; longer texts are cut.
    static constexpr int kTipTextMax = 255;

    CBaseGdiPaint();
    ~CBaseGdiPaint() override;

    // --- hooks ---
    // Makes the tooltip for the owner when there is an owner and no tooltip yet.
    virtual void CreateTooltip(pal::HWND owner);
    // Shows the item's tip text, or hides the tip (kNoHotItem, no text for the item).
    virtual void OnHotItem(pal::DWORD id, const pal::POINT* point);
    // The host sets the item rectangles here.
    virtual void RecalcLayout() {}
    virtual void Initialize(pal::HINSTANCE module, pal::HWND owner);
    // As Initialize without an owner (no tooltip).
    virtual void InitializeImages(pal::HINSTANCE module);
    virtual int OnItemClick(pal::DWORD /*id*/) { return 0; }
    virtual int OnItemHook(pal::DWORD /*id*/) { return 0; }
    // The same for hosts that keep their items in the non-client area.
    virtual int OnNcItemClick(pal::DWORD /*id*/) { return 0; }
    virtual int OnMouseNotify(int /*kind*/, int /*x*/, int /*y*/) { return 0; }
    virtual int OnNcMouseNotify(int /*kind*/, int /*x*/, int /*y*/) { return 0; }

    // --- tip texts ---
    void SetItemTip(pal::DWORD id, const std::string& text) { m_mapTips[id] = text; }
    const std::string& GetCurrentTip() const { return m_strTip; }
    // The tooltip window (0 while there is none) and the window registered as its tool.
    pal::HWND GetTipWindow() const { return m_tip.hwndTip; }
    pal::HWND GetTipTool() const { return m_tip.hwndTool; }
    const char* GetTipBuffer() const { return m_tip.szText; }

    // --- the mouse protocol of a client-area host (client coordinates) ---
    // Each does the items' part; the host runs its own default processing around it as the
    // protocol says (down: after; move: before; up: after).
    void HostButtonDown(pal::CWnd& host, pal::POINT point);
    void HostMouseMove(pal::CWnd& host, pal::POINT point);
    void HostButtonUp(pal::CWnd& host, pal::POINT point);
    // Returns 1.
    int HostMouseLeave(pal::CWnd& host);

protected:
    void Setup(pal::HINSTANCE module, pal::HWND owner);
    // Makes the tooltip window (once) and registers the tool; 0 when it cannot be made.
    pal::BOOL CreateTipWindow(pal::HWND tool);
    // Moves the tip to another tool window (0: none) and empties its text.
    void SetTipTool(pal::HWND tool);
    // Null or "" empties the tip and pops it.
    void SetTipText(const char* text);
    void DestroyTipWindow();
    void ShowTip(pal::HWND owner, const char* text);

private:
    void AddTool(pal::HWND tool);
    void DropHot(pal::CWnd& host);

    struct TipRecord {
        pal::HWND hwndTip = 0;
        pal::HWND hwndTool = 0;
        char szText[kTipTextMax + 1] = {};
    };

    std::string m_strTip;
    std::map<pal::DWORD, std::string> m_mapTips;
    TipRecord m_tip;
    pal::HWND m_hOwner = 0;
    std::unique_ptr<pal::CToolTipCtrl> m_pTipCtrl;
};

}  // namespace ltd
