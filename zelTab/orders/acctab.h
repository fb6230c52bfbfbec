#pragma once

// What the order and account views (cells 3052 to 3058) share beside ICellCommon.
//
// - IAccTab: every order and account cell implements it; the account summary panel
//   (CAccInfoWnd) calls it on the view that hosts it when the user picks an account or toggles
//   the details.
// - IOrderDetlParent: the order-detail popup calls it on the view that opened it. A view that
//   opens the popup keeps it in one slot (m_pDetailPopup) and, when it closes, clears the slot
//   and the process-wide pointer to the open popup (ClearDetailPopupSlot). Only one popup is
//   open in the process at a time: OpenDetailPopup() is that pointer.

#include "pal/geometry.h"
#include "pal/types.h"

class COrderDetailWndPopup;

class IAccTab {
public:
    virtual ~IAccTab() = default;
    // The account chosen in the panel (empty: every account of the user).
    virtual void SetAccount(const char* account) = 0;
    // The panel's details were shown (1) or hidden (0).
    virtual void SetDisplayMode(int mode) = 0;
};

// The process-wide pointer to the open order-detail popup (null when none is open).
COrderDetailWndPopup*& OpenDetailPopup();

class IOrderDetlParent {
public:
    // The popup closed: the view forgets it.
    virtual void CloseDetailPopup() = 0;
    // Kept for its place; does nothing.
    virtual void Reserved() {}
    // The view window's rectangle in screen coordinates.
    virtual pal::RECT GetParentRect() = 0;
    // The view window.
    virtual pal::HWND GetParentHwnd() = 0;
    // One more / one less wait-cursor level of the view's tab screen.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;

protected:
    ~IOrderDetlParent() = default;

    // Empties the view's popup slot and, when it is the open popup, the process-wide pointer.
    void ClearDetailPopupSlot() {
        if (m_pDetailPopup != nullptr && OpenDetailPopup() == m_pDetailPopup) OpenDetailPopup() = nullptr;
        m_pDetailPopup = nullptr;
    }

    COrderDetailWndPopup* m_pDetailPopup = nullptr;  // the popup this view opened (not owned here)
};
