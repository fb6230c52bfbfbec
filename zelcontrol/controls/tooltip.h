#pragma once

// The hover-tracking base of the skinned controls (CTrackCtrl<Base>), the tooltip window that
// labels, radio buttons and the group button's drop window share (GetGlobalToolTipCtrl) and the
// one the push buttons share (GetButtonToolTipCtrl).

#include <string>

#include "pal/wnd_defs.h"
#include "qb/export.h"

namespace zelcontrol {

class IGlobalToolTipCtrl {
public:
    virtual pal::BOOL Create(pal::CWnd* parent) = 0;
    virtual void SetTooltip(pal::CWnd* tool, const char* text, int activate) = 0;
    virtual void RelayEvent(pal::MSG* msg) = 0;
    virtual void RemoveTool(pal::CWnd* tool) = 0;
    virtual void AddTool(pal::CWnd* tool, const char* text) = 0;
    virtual void UpdateTipText(pal::CWnd* tool, const char* text) = 0;
    virtual void Activate(pal::BOOL activate) = 0;
    virtual int GetToolCount() = 0;
    virtual void GetText(std::string& text, pal::CWnd* tool) = 0;
    // Destroys the tooltip window when there is one; the next tool makes a new one.
    virtual void DestroyTipWindow() = 0;

protected:
    ~IGlobalToolTipCtrl() = default;
};

// The process's shared tooltip service (made on first use, freed when the library unloads).
QB_EXPORT IGlobalToolTipCtrl* GetGlobalToolTipCtrl();
// The push buttons' shared tooltip: the same service over a window of its own that no control
// owns, in the library's font.
QB_EXPORT IGlobalToolTipCtrl* GetButtonToolTipCtrl();

// Every four-character "\r\n" (backslash r backslash n) of a tip text becomes CR LF.
QB_EXPORT std::string ExpandTipBreaks(const char* text);

}  // namespace zelcontrol

// Mouse-hover hooks for a window class: OnMouseEnter when the pointer comes to rest over the
// window (hover time 1 ms), OnMouseLeave when it leaves.
template <class Base>
class CTrackCtrl : public Base {
public:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_MOUSELEAVE) {
            // The window's default handling of the leave notice calls the hook (OnMouseLeave).
            m_bHover = 0;
            m_bTracking = 0;
            return Base::WindowProc(message, wParam, lParam);
        }
        const pal::LRESULT result = Base::WindowProc(message, wParam, lParam);
        switch (message) {
            case pal::WM_MOUSEMOVE:
                if (m_bTracking == 0) {
                    pal::TRACKMOUSEEVENT tme;
                    tme.cbSize = 16;
                    tme.dwFlags = pal::TME_HOVER | pal::TME_LEAVE;
                    tme.hwndTrack = this->m_hWnd;
                    tme.dwHoverTime = 1;
                    if (pal::_TrackMouseEvent(&tme)) m_bTracking = 1;
                }
                break;
            case pal::WM_MOUSEHOVER:
                m_bHover = 1;
                OnMouseEnter(static_cast<short>(lParam & 0xFFFF),
                             static_cast<short>((lParam >> 16) & 0xFFFF));
                break;
            default:
                break;
        }
        return result;
    }

    virtual void OnMouseEnter(int x, int y) = 0;
    void OnMouseLeave() override = 0;

    int m_bTracking = 0;
    int m_bHover = 0;
};
