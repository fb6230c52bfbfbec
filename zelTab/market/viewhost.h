#pragma once

// The outside list views that cells host: the host window (titled with the view's ProgID), the
// view's interface, and the cell's event sink advised on the view's connection point.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/com/axhost.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"
#include "rizviews.h"

// The events of a hosted view as the cell sees them: the dispid and the arguments in their
// order (first argument first).
using ViewEventHandler = std::function<void(pal::DISPID id, const std::vector<pal::VARIANT>& args)>;

inline constexpr pal::DWORD kViewCookieNone = 0xFEFEFEFE;

class CHostedView {
public:
    CHostedView() = default;
    ~CHostedView() { Destroy(); }
    CHostedView(const CHostedView&) = delete;
    CHostedView& operator=(const CHostedView&) = delete;

    // Hosts the view `prog_id` in a child of `parent` (empty rectangle, style 0x56000000, id),
    // asks it for `iid` and advises the sink. False, with nothing kept, when the host or the
    // interface fails; a refused advice keeps the view (no events).
    bool Create(pal::CWnd* parent, const char* prog_id, pal::UINT id, const pal::IID& iid,
                ViewEventHandler handler);
    // Unadvises, destroys the host window and releases the view.
    void Destroy();

    template <class I>
    I* View() const {
        return static_cast<I*>(view_.get());
    }
    pal::CWnd* Host() const { return host_.get(); }
    pal::DWORD Cookie() const { return cookie_; }

private:
    std::unique_ptr<pal::com::CAxWindow> host_;
    pal::com::ComPtr<pal::IUnknown> view_;
    pal::com::ComPtr<pal::IUnknown> sink_;
    pal::DWORD cookie_ = kViewCookieNone;
};

// The text of a VARIANT argument (texts, numbers and flags), "" for others.
std::string ViewArgText(const pal::VARIANT& v);
// The integer of a VARIANT argument (numbers, flags, numeric texts), 0 for others.
long ViewArgLong(const pal::VARIANT& v);

// An OLE font (IFontDisp) of the drawing layer's current font, for a view's font operation;
// null when none can be made. The caller releases it.
pal::IFontDisp* MakeViewFont();
