#pragma once

// The balloon information tip: one popup window for the process with rounded corners and a tail
// whose tip sits on the mouse position. A tool's window relays its mouse messages; the balloon
// appears 600 ms after the mouse stopped over a registered tool and goes when the mouse moves
// off the anchor (checked every 100 ms) or a button goes down. Its window is owned by the tool
// that made it and goes with that tool's screen; the next tool the pointer rests on makes it
// again.

#include <map>
#include <memory>
#include <string>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"

class QB_EXPORT CXInfoTip : public pal::CWnd {
public:
    struct TipToolInfo {
        std::string szText;
        pal::HICON hIcon = nullptr;
    };
    static constexpr pal::UINT_PTR kShowTimer = 100;
    static constexpr pal::UINT_PTR kHideTimer = 101;

    CXInfoTip();
    ~CXInfoTip() override;

    using pal::CWnd::Create;
    pal::BOOL Create(pal::CWnd* parent);
    void AddTool(pal::CWnd* tool);
    void ShowTip(const char* text, const pal::POINT* anchor);
    void SetTipIcon(pal::HICON icon);
    void RelayEvent(const pal::MSG* msg);
    // The balloon's size (w, h + 25) for the current text and icon.
    pal::SIZE BalloonSize();

    // Tool entries by window handle; the registering control owns the entries' content.
    std::map<pal::HWND, std::unique_ptr<TipToolInfo>> m_tools;
    const std::string& GetText() const { return m_szText; }
    pal::POINT GetAnchor() const { return m_ptOrigin; }
    pal::UINT_PTR GetTimerId() const { return m_nTimer; }

protected:
    void OnPaint() override;
    void OnTimer(pal::UINT_PTR id) override;
    void OnDestroy() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }

private:
    // The balloon's region in window coordinates; *w and *h get the body's size.
    pal::HRGN ComputeRegion(pal::CDC* dc, int* w, int* h);
    void Hide();

    int m_nDelay = 600;
    pal::POINT m_ptOrigin{0, 0};
    std::string m_szText;
    pal::UINT_PTR m_nTimer = 0;
    pal::HICON m_hIcon = nullptr;
    int m_nIconWidth = 0;
    int m_nIconHeight = 0;
    pal::CFont m_font;
};

namespace zelcontrol {
// The process's info tip (its window is made by the first user's Create).
QB_EXPORT CXInfoTip* GetInfoTip();
// The two system-monitor colours worked out when the library loads (0 and 1).
QB_EXPORT pal::COLORREF GetSysMonColor(int index);
}  // namespace zelcontrol
