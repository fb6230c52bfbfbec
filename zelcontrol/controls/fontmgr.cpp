// The screen font managers: per-window managers of registered controls with the proportional
// and the anchored layout, and the process-wide manager of the screens' and windows' managers.

#include "zelcontrol/fontmgr.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "pal/com/bstr.h"
#include "pal/com/olefont.h"
#include "pal/controls.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/message.h"
#include "rolbase/rolbase.h"
#include "ugrid/ugctrl.h"
#include "zeldrawing/font.h"
#include "zelutil/zellog.h"

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_FONTMGR{"FONT", -1, nullptr};
// Font size in pixels at which the scale factor is 1: layouts use px / 12, so 18 pixels enlarge a
// design rectangle 1.5 times.
constexpr double kNeutralPixels = 12.0;
// Automation's DISPID_PROPERTYPUT: a property put has to pass its new value as an argument named
// with this id.
constexpr pal::DISPID kDispidPropertyPut = -3;

// A plain cast would cut toward zero; flooring first keeps negative coordinates moving the same
// way as positive ones, so -0.5 gives -1. The float overload below keeps single-precision products
// from being widened.
pal::LONG Floor(double v) {
    return static_cast<pal::LONG>(std::floor(v));
}
pal::LONG Floor(float v) {
    return static_cast<pal::LONG>(std::floor(v));
}

int Width(const pal::RECT& r) {
    return r.right - r.left;
}
int Height(const pal::RECT& r) {
    return r.bottom - r.top;
}

}  // namespace

using zelcontrol::IScrFontMgr;
using zelcontrol::SCRFONT_ANCHORS;
using zelcontrol::SCRFONT_CONTROL;
using zelcontrol::SCRFONT_OPTIONS;

class CGlbScrFontMgr;

// Keeps one record per control of a window and computes the control's rectangle from its design
// rectangle. Layout mode 2 scales by font pixels over 12 and shares the leftover space through the
// anchors; the other modes scale by client size over design size. Mode, font pixels and boldness
// come from the manager's own options if it has them, else from its owner, else from defaults.
// Instances must be made with new, because DetachWindow deletes the object.
class CScrFontMgr final : public IScrFontMgr {
public:
    // Joining the live set here is what lets Alive recognise the manager and lets other managers'
    // destructors clear their pointers to it.
    CScrFontMgr(pal::CWnd* wnd, bool bold) : m_pWnd(wnd), m_hBaseFont(zelGetFont(bold ? 3 : 4)) {
        Live().insert(this);
    }
    ~CScrFontMgr() override {
        // Managers that still name this one (as a container's manager or as their options'
        // owner) forget it, so that no layout reaches a freed manager.
        Live().erase(this);
        // This manager has already left the set, so the walk meets just the others, including
        // those whose records name it as a nested manager.
        for (CScrFontMgr* other : Live()) {
            if (other->m_pOwner == this) other->m_pOwner = nullptr;
            for (SCRFONT_CONTROL& c : other->m_controls)
                if (c.pNested == this) c.pNested = nullptr;
        }
    }

    // The set is allocated and deliberately not freed, so destructors that run during process
    // teardown can still use it.
    static std::set<CScrFontMgr*>& Live() {
        static auto* live = new std::set<CScrFontMgr*>();  // outlives every manager
        return *live;
    }

    pal::CWnd* Window() const { return m_pWnd.data(); }

    // Both sizes must be positive, otherwise the previous design size stays; the ratios divide by
    // these values.
    void SetDesignSize(int cx, int cy) override {
        if (cx > 0 && cy > 0) {
            m_cxDesign = cx;
            m_cyDesign = cy;
        }
    }
    // Reading has a side effect: without an owner the live window's client size replaces the
    // stored design size. With an owner the stored design size is returned unchanged, and that is
    // the base the mode 2 layout scales from.
    void GetCurrentSize(pal::CSize* out) override {
        if (m_pOwner == nullptr) {
            if (pal::CWnd* wnd = LiveWindow()) {
                pal::RECT rc{};
                wnd->GetClientRect(&rc);
                m_cxDesign = Width(rc);
                m_cyDesign = Height(rc);
            }
        }
        if (out != nullptr) *out = pal::CSize(m_cxDesign, m_cyDesign);
    }
    // Reports the size in whole pixels, cut rather than rounded. In mode 2 it is the owner's
    // setting, otherwise the size last applied by CreateScaledFont.
    int GetFontSize() override {
        if (m_pOwner == nullptr) return 12;
        if (m_pOwner->GetLayoutMode() == 2) return static_cast<int>(m_pOwner->GetFontPixels());
        return static_cast<int>(m_dFontPixels);
    }
    // Predicts the size for a client area without applying it. With a design of 800 by 600, a
    // client of 1000 by 900 gives ratios 1.25 and 1.5; the smaller one times 12 yields 15.
    int GetFontSizeFor(int cx, int cy) override {
        if (m_pOwner == nullptr) return 12;
        if (m_pOwner->GetLayoutMode() == 2) return static_cast<int>(m_pOwner->GetFontPixels());
        if (HasDesignSize()) return static_cast<int>(std::floor(MinRatio(cx, cy) * kNeutralPixels));
        return static_cast<int>(m_dFontPixels);
    }
    void CreateScaledFont(double px, pal::BOOL force) override;
    void AddControl(void* control, pal::RECT design, SCRFONT_ANCHORS anchors, int kind,
                    pal::CWnd* insert_after, pal::UINT flags) override;
    // Measures the window itself and hands the result to LayoutChildren. Mode 0 there means the
    // manager's own layout mode. Without a design size or a live window nothing happens.
    void RescaleToClient(pal::BOOL force, int mode) override {
        pal::CWnd* wnd = LiveWindow();
        if (!HasDesignSize() || wnd == nullptr) return;
        pal::RECT rc{};
        wnd->GetClientRect(&rc);
        LayoutChildren(rc, force, mode);
    }
    void RemoveAllControls() override { m_controls.clear(); }
    // Stopping at the first match is enough, since AddControl keeps a single record per control. A
    // container's nested manager is not freed with its record.
    void RemoveControl(void* control) override {
        auto it = std::find_if(m_controls.begin(), m_controls.end(),
                               [control](const SCRFONT_CONTROL& c) { return c.pControl == control; });
        if (it != m_controls.end()) m_controls.erase(it);
    }
    // The object is gone on return, so the caller must drop its pointer. The global map is keyed
    // by window, so `wnd` has to be the one this manager was made for; its entry goes first so
    // that a lookup cannot return the freed manager.
    void DetachWindow(pal::CWnd* wnd) override {
        zel_GetIGlbScrFontMgr()->RemoveWindow(wnd);
        m_controls.clear();
        delete this;
    }
    // Without a design size the outputs are left untouched, so callers have to initialise them, as
    // MapRect does with zeros.
    void GetRatio(float* rx, float* ry, int cx, int cy) override {
        if (!HasDesignSize()) return;
        if (rx != nullptr) *rx = static_cast<float>(cx) / static_cast<float>(m_cxDesign);
        if (ry != nullptr) *ry = static_cast<float>(cy) / static_cast<float>(m_cyDesign);
    }
    pal::RECT* MapRect(pal::RECT* out, pal::RECT r, int cx, int cy, SCRFONT_ANCHORS anchors,
                       int mode) override;
    // Records the size without moving a control. Nested managers are given the rectangles of the
    // last layout, not ones recomputed from cx and cy.
    void SetClientSize(int cx, int cy) override {
        m_cxClient = cx;
        m_cyClient = cy;
        for (SCRFONT_CONTROL& c : m_controls)
            if (c.nKind == zelcontrol::SCRFONT_KIND_CONTAINER && c.pNested != nullptr)
                c.pNested->SetClientSize(Width(c.rcCurrent), Height(c.rcCurrent));
    }
    void ResizeChildren(int cx, int cy, pal::BOOL force) override;
    // Rounds up, so the scaled size does not fall short of the exact one: 101 at 15 pixels is
    // 126.25 and becomes 127. `out` must not be null.
    pal::CSize* ScaleSize(pal::CSize* out, int cx, int cy, double px) override {
        out->cx = static_cast<pal::LONG>(std::ceil(cx * px / kNeutralPixels));
        out->cy = static_cast<pal::LONG>(std::ceil(cy * px / kNeutralPixels));
        return out;
    }
    // Converts points to pixels with the screen's vertical resolution: 9 points at 96 dots per
    // inch are 12 pixels.
    double GetScreenDpiScale(int points) override {
        pal::CClientDC screen(nullptr);
        return points * screen.GetDeviceCaps(pal::LOGPIXELSY) / 72.0;
    }
    void GetClientSize(pal::CSize* out) override {
        if (out != nullptr) *out = pal::CSize(m_cxClient, m_cyClient);
    }
    // An index outside 0 to 2, negative ones included, gets the last entry, whose zeros make
    // Anchor shift nothing. The table is static, so the returned pointer stays valid.
    const SCRFONT_ANCHORS* GetAnchorPreset(int index) override {
        static constexpr SCRFONT_ANCHORS kPresets[] = {
            {1, 0, 1, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}};
        return &kPresets[index >= 0 && index <= 2 ? index : 3];
    }
    // Having options makes the manager its own owner. OtherOwner then returns null, which keeps
    // the getters from calling themselves endlessly. A repeated call discards the earlier
    // settings.
    void CreateOptions() override {
        m_pOptions = std::make_unique<SCRFONT_OPTIONS>();
        m_pOwner = this;
    }
    // The pointer is borrowed; the owner's destructor clears it in the managers that still hold
    // it.
    void SetOwner(IScrFontMgr* owner) override { m_pOwner = owner; }
    IScrFontMgr* GetOwner() override { return m_pOwner; }
    // Like the other option setters, this does nothing on a manager without options, which goes on
    // following its owner.
    void SetLayoutMode(int mode) override {
        if (m_pOptions) m_pOptions->nLayoutMode = mode;
    }
    // Own options win, then the owner's answer, then mode 2. The other inherited settings are
    // looked up in the same order with their own defaults.
    int GetLayoutMode() override {
        if (m_pOptions) return m_pOptions->nLayoutMode;
        if (IScrFontMgr* owner = OtherOwner()) return owner->GetLayoutMode();
        return 2;
    }
    void SetFontPixels(double px) override {
        if (m_pOptions) m_pOptions->dFontPixels = px;
    }
    double GetFontPixels() override {
        if (m_pOptions) return m_pOptions->dFontPixels;
        if (IScrFontMgr* owner = OtherOwner()) return owner->GetFontPixels();
        return kNeutralPixels;
    }
    void SetScreenSize(int cx, int cy) override {
        if (!m_pOptions) return;
        m_pOptions->nScreenWidth = cx;
        m_pOptions->nScreenHeight = cy;
    }
    void GetScreenSize(pal::CSize* out) override {
        if (out == nullptr) return;
        if (m_pOptions) {
            // One non-zero dimension is enough for the stored size to count as set. If both are
            // zero, the size is derived from the current one: 400 by 300 at 18 pixels gives 600 by
            // 450.
            if (m_pOptions->nScreenWidth != 0 || m_pOptions->nScreenHeight != 0) {
                *out = pal::CSize(m_pOptions->nScreenWidth, m_pOptions->nScreenHeight);
                return;
            }
            pal::CSize current;
            GetCurrentSize(&current);
            ScaleSize(out, current.cx, current.cy, m_pOptions->dFontPixels);
            return;
        }
        if (IScrFontMgr* owner = OtherOwner()) return owner->GetScreenSize(out);
        *out = pal::CSize(0, 0);
    }
    // The unrounded counterpart of GetFontSizeFor, used by the proportional layout. Taking the
    // smaller ratio stops the text from outgrowing the tighter direction.
    double GetFontPixelsFor(int cx, int cy) override {
        if (m_pOwner == nullptr) return kNeutralPixels;
        if (m_pOwner->GetLayoutMode() == 2) return m_pOwner->GetFontPixels();
        if (HasDesignSize()) return MinRatio(cx, cy) * kNeutralPixels;
        return m_dFontPixels;
    }
    double GetCurrentFontPixels() override {
        if (m_pOwner == nullptr) return kNeutralPixels;
        if (m_pOwner->GetLayoutMode() == 2) return m_pOwner->GetFontPixels();
        return m_dFontPixels;
    }
    pal::IFontDisp* GetOleFont() override;
    // Returns 0 once the window or its handle is gone, which is how the process-wide manager
    // recognises an entry to replace.
    pal::HWND GetWindowHandle() override {
        pal::CWnd* wnd = LiveWindow();
        return wnd != nullptr ? wnd->m_hWnd : 0;
    }
    void LayoutChildren(pal::RECT client, pal::BOOL force, int mode) override;
    // The option holds 1 for bold and 2 for not bold, as SetBold writes it; a value other than 1
    // reads as not bold.
    pal::BOOL IsBold() override {
        if (m_pOptions) return m_pOptions->nBold == 1 ? pal::TRUE : pal::FALSE;
        if (IScrFontMgr* owner = OtherOwner()) return owner->IsBold();
        return pal::FALSE;
    }
    void SetBold(pal::BOOL bold) override {
        if (m_pOptions) m_pOptions->nBold = bold ? 1 : 2;
    }
    void CreateOptionsBold(pal::BOOL bold) override {
        CreateOptions();
        SetBold(bold);
    }
    // The active design size is picked from the boldness at this moment, so the options or the
    // owner must be in place first. A later SetBold does not switch it. Unlike SetDesignSize, this
    // accepts zero and negative sizes, with which the layouts then do nothing.
    void SetDesignSizes(int cx, int cy, int cx_bold, int cy_bold) override {
        m_cxNormal = cx;
        m_cyNormal = cy;
        m_cxBold = cx_bold;
        m_cyBold = cy_bold;
        m_bSingleDesign = cx_bold == cx && cy_bold == cy ? 1 : 0;
        m_cxDesign = IsBold() ? cx_bold : cx;
        m_cyDesign = IsBold() ? cy_bold : cy;
    }
    bool IsSingleDesignSize() override { return m_bSingleDesign != 0; }
    void GetStyleDesignSize(pal::CSize* out) override {
        if (!IsFontStyle()) return GetCurrentSize(out);
        const bool bold = IsBold() != pal::FALSE;
        // References, so that a size measured below is written back to the pair for the current
        // weight and not just returned.
        int& cx = bold ? m_cxBold : m_cxNormal;
        int& cy = bold ? m_cyBold : m_cyNormal;
        if (m_pOwner == nullptr) {
            if (pal::CWnd* wnd = LiveWindow()) {
                pal::RECT rc{};
                wnd->GetClientRect(&rc);
                cx = Width(rc);
                cy = Height(rc);
            }
        }
        if (out != nullptr) *out = pal::CSize(cx, cy);
    }
    bool IsFontStyle() override {
        if (m_pOptions) return m_pOptions->nFontStyle == 1;
        if (IScrFontMgr* owner = OtherOwner()) return owner->IsFontStyle();
        return false;
    }
    void SetFontStyle(pal::BYTE style) override {
        if (m_pOptions) m_pOptions->nFontStyle = style;
    }
    void ResizeGridCells(pal::BOOL force, int mode) override;

private:
    // A record's nested manager may have gone while a layout ran (its window died).
    static bool Alive(IScrFontMgr* mgr) {
        // Looks the address up without reading through it, so a pointer to a freed manager can be
        // tested too.
        return mgr != nullptr && Live().count(static_cast<CScrFontMgr*>(mgr)) != 0;
    }
    bool HasDesignSize() const { return m_cxDesign > 0 && m_cyDesign > 0; }
    // Call this only with a design size set, since it divides by both dimensions; its callers test
    // HasDesignSize first.
    double MinRatio(int cx, int cy) const {
        return std::min(static_cast<double>(cx) / m_cxDesign, static_cast<double>(cy) / m_cyDesign);
    }
    // The owner when it is another manager (a screen's manager is its own owner).
    IScrFontMgr* OtherOwner() const { return m_pOwner != this ? m_pOwner : nullptr; }
    // The managed window while it exists and has a handle.
    pal::CWnd* LiveWindow() const {
        pal::CWnd* wnd = m_pWnd.data();
        return wnd != nullptr && wnd->IsWindow() ? wnd : nullptr;
    }
    // Proportional rectangle of a design rectangle: by the proportional ratios (single
    // precision, as GetRatio gives them and MapRect uses them), or by the anchored layout's
    // font factor.
    static pal::RECT Scale(const pal::RECT& r, float kx, float ky) {
        // Each product in single precision too: taken in double it keeps the error of a ratio
        // such as 1.3f, and 10 × 1.3f floors to 12 where MapRect's 13 is meant.
        return pal::RECT{Floor(static_cast<float>(r.left) * kx), Floor(static_cast<float>(r.top) * ky),
                         Floor(static_cast<float>(r.right) * kx), Floor(static_cast<float>(r.bottom) * ky)};
    }
    // The type of the factors picks the overload, so the font factor must stay a double. Edges are
    // scaled rather than widths, so two controls that share an edge in the design still share it
    // afterwards.
    static pal::RECT Scale(const pal::RECT& r, double kx, double ky) {
        return pal::RECT{Floor(r.left * kx), Floor(r.top * ky), Floor(r.right * kx), Floor(r.bottom * ky)};
    }
    // Each edge moves by its own factor times the extra space. With dx 50, left 0 and right 1
    // widen the control by 50, while 1 and 1 move it by 50 at the same width.
    static void Anchor(pal::RECT* r, const SCRFONT_ANCHORS& a, int dx, int dy) {
        r->left += static_cast<pal::LONG>(a.left * dx);
        r->right += static_cast<pal::LONG>(a.right * dx);
        r->top += static_cast<pal::LONG>(a.top * dy);
        r->bottom += static_cast<pal::LONG>(a.bottom * dy);
    }
    // Moves a record's control to `r` as its kind asks (kind 2's cell scale is the caller's).
    static void Move(const SCRFONT_CONTROL& c, const pal::RECT& r) {
        // For this kind pControl points to a host record, not to a CWnd, so it must not reach the
        // cast further down. A host whose handle no longer maps to a window is skipped.
        if (c.nKind == zelcontrol::SCRFONT_KIND_ACTIVEX) {
            const auto* host = static_cast<const zelcontrol::SCRFONT_AXHOST*>(c.pControl);
            if (pal::CWnd::FromHandle(host->m_hWnd) == nullptr) return;
            pal::SetWindowPos(host->m_hWnd, c.pInsertAfter != nullptr ? c.pInsertAfter->m_hWnd : 0, r.left,
                              r.top, Width(r), Height(r), c.nFlags);
            return;
        }
        // The cast from void* is valid only if the caller stored a pal::CWnd pointer; a derived
        // pointer has to be converted to CWnd* before it is passed to AddControl.
        auto* wnd = static_cast<pal::CWnd*>(c.pControl);
        wnd->SetWindowPos(c.pInsertAfter, r.left, r.top, Width(r), Height(r), c.nFlags);
        if (c.nKind <= 1 && dynamic_cast<pal::CStatic*>(wnd) != nullptr) wnd->Invalidate(pal::TRUE);
    }
    // Gives null when the window is not a CUGCtrl, whatever the record's kind says, so callers
    // test the result. It must not be used on an ActiveX record.
    static CUGCtrl* Grid(const SCRFONT_CONTROL& c) {
        return dynamic_cast<CUGCtrl*>(static_cast<pal::CWnd*>(c.pControl));
    }
    pal::HRESULT PutOleFont(const SCRFONT_CONTROL& c);

    QPointer<pal::CWnd> m_pWnd;
    std::vector<SCRFONT_CONTROL> m_controls;
    // The reference for the proportional ratios. Until both are positive the layouts return
    // without moving anything.
    int m_cxDesign = 0, m_cyDesign = 0;
    int m_cxNormal = 0, m_cyNormal = 0, m_cxBold = 0, m_cyBold = 0;
    // Client size noted by the last layout that had records, or by SetClientSize from the
    // containing manager.
    int m_cxClient = 0, m_cyClient = 0;
    // The size last handed out by CreateScaledFont, compared there to skip needless font changes.
    double m_dFontPixels = kNeutralPixels;
    pal::BYTE m_bSingleDesign = 1;
    // Null in managers made for plain windows unless CreateOptions is called; those take their
    // settings from m_pOwner.
    std::unique_ptr<SCRFONT_OPTIONS> m_pOptions;
    // Not owned. It may be null, another manager, or this one when the manager has options.
    IScrFontMgr* m_pOwner = nullptr;
    pal::HFONT m_hBaseFont = 0;
    // Holds the reference behind the raw pointer that GetOleFont returns.
    pal::com::ComPtr<pal::IFontDisp> m_pOleFont;
};

void CScrFontMgr::AddControl(void* control, pal::RECT design, SCRFONT_ANCHORS anchors, int kind,
                             pal::CWnd* insert_after, pal::UINT flags) {
    // Adding a known control again updates its rectangle and anchors but keeps its first kind,
    // insert-after window and flags. To change those, remove the control first.
    for (SCRFONT_CONTROL& c : m_controls) {
        if (c.pControl != control) continue;
        c.rcDesign = design;
        c.anchors = anchors;
        if (kind == zelcontrol::SCRFONT_KIND_CONTAINER && c.pNested != nullptr) {
            // The container's new design size becomes the base of its own children's layout, so
            // the two have to change together.
            c.pNested->SetDesignSize(Width(design), Height(design));
            if (m_pOwner != nullptr) c.pNested->SetOwner(m_pOwner);
        }
        return;
    }
    SCRFONT_CONTROL c;
    c.pControl = control;
    c.rcDesign = design;
    c.nKind = kind;
    c.anchors = anchors;
    c.pInsertAfter = insert_after;
    c.nFlags = flags;
    if (kind == zelcontrol::SCRFONT_KIND_CONTAINER) {
        // The container needs its window handle by now: a manager whose window has none is
        // replaced at the next lookup, which would lose the design size set by the first of these
        // two calls.
        auto* wnd = static_cast<pal::CWnd*>(control);
        zel_GetIGlbScrFontMgr()->CreateWindowFontMgr(wnd, design);
        c.pNested = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(wnd);
        // The nested manager gets this manager's owner, not this manager, so all levels read the
        // screen's settings directly. A container added before the owner is set is left without
        // one.
        if (m_pOwner != nullptr && c.pNested != nullptr) c.pNested->SetOwner(m_pOwner);
    }
    m_controls.push_back(c);
}

void CScrFontMgr::CreateScaledFont(double px, pal::BOOL force) {
    // An unchanged size sends no messages, so a control added since the last change gets its font
    // only when `force` is set.
    if (px == m_dFontPixels && !force) return;
    if (px < 0.0) px = 1.0;
    const bool bold = IsBold() != pal::FALSE;
    // The base font depends on the weight alone. The pixel size goes to the grids and into
    // m_dFontPixels.
    m_hBaseFont = zelGetFont(bold ? 3 : 4);
    for (const SCRFONT_CONTROL& c : m_controls) {
        if (c.pControl == nullptr) continue;
        switch (c.nKind) {
            case 0:
            case 1:
            case 3:
                static_cast<pal::CWnd*>(c.pControl)
                    ->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(m_hBaseFont), pal::TRUE);
                break;
            case 2:
                static_cast<pal::CWnd*>(c.pControl)
                    ->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(m_hBaseFont), pal::TRUE);
                // The pixel size is cut to a whole number and negated, so 15.8 is passed as -15;
                // 700 and 400 are the usual bold and normal weights.
                if (CUGCtrl* grid = Grid(c))
                    grid->SetResizeFont("Kib Text", -static_cast<int>(px), 0, bold ? 700 : 400);
                break;
            case 4: {
                // A control that cannot take the font is logged and left as it is; the other
                // controls still get theirs.
                const pal::HRESULT hr = PutOleFont(c);
                if (pal::FAILED(hr))
                    ZLOG_WARN(ZELLOG_TAG_FONTMGR, "font of an ActiveX control not set: 0x%08X",
                              static_cast<unsigned>(hr));
                break;
            }
            default:
                break;
        }
    }
    // Stored after the messages, so code run by WM_SETFONT that asks for the last applied size
    // still reads the previous one.
    m_dFontPixels = px;
}

// Asks the host window for its control's interface, looks up the Font property by name and puts
// the OLE font there. Failures come back as an HRESULT, which the caller logs before going on to
// the next control.
pal::HRESULT CScrFontMgr::PutOleFont(const SCRFONT_CONTROL& c) {
    const auto* host = static_cast<const zelcontrol::SCRFONT_AXHOST*>(c.pControl);
    pal::IUnknown* unknown = nullptr;
    if (pal::CWnd::FromHandle(host->m_hWnd) == nullptr ||
        pal::SendMessage(host->m_hWnd, zelcontrol::SCRFONT_WM_GETCONTROL, 0,
                         reinterpret_cast<pal::LPARAM>(&unknown)) != 1 ||
        unknown == nullptr)
        return pal::E_NOINTERFACE;
    // Attach takes over a reference without adding one, so the host's answer must carry a
    // reference for the caller; the smart pointer releases it on every return below.
    auto control = pal::com::ComPtr<pal::IUnknown>::Attach(unknown);
    pal::com::ComPtr<pal::IDispatch> dispatch = control.As<pal::IDispatch>();
    if (!dispatch) return pal::E_NOINTERFACE;
    pal::IFontDisp* font = GetOleFont();
    if (font == nullptr) return pal::E_FAIL;
    // The property's id can differ between controls, so it is looked up by name. The string is a
    // local variable because the names array needs a writable pointer.
    std::u16string name = u"Font";
    pal::LPOLESTR names[] = {name.data()};
    pal::DISPID id = pal::DISPID_UNKNOWN;
    pal::HRESULT hr = dispatch->GetIDsOfNames(pal::GUID_NULL, names, 1, 0, &id);
    if (pal::FAILED(hr)) return hr;
    pal::VARIANT arg{};
    arg.vt = pal::VT_DISPATCH;
    arg.pdispVal = font;  // borrowed for the call
    pal::DISPID named = kDispidPropertyPut;
    pal::DISPPARAMS params;
    params.rgvarg = &arg;
    params.cArgs = 1;
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
    return dispatch->Invoke(id, pal::GUID_NULL, 0, pal::DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                            nullptr);
}

// Builds a new font object from the base font at each call. The returned pointer is borrowed and
// lasts until the next call or the manager's end; a caller that keeps it longer must add a
// reference.
pal::IFontDisp* CScrFontMgr::GetOleFont() {
    m_pOleFont.reset();
    pal::LOGFONT lf{};
    if (m_hBaseFont == 0 || pal::GetObject(static_cast<pal::HGDIOBJ>(m_hBaseFont), sizeof(lf), &lf) == 0)
        return nullptr;
    pal::CClientDC screen(nullptr);
    const int dpi = screen.GetDeviceCaps(pal::LOGPIXELSY);
    if (dpi <= 0) return nullptr;
    // The description borrows this string's pointer, so it has to live until the font has been
    // created.
    pal::com::Bstr face(lf.lfFaceName);
    pal::FONTDESC desc;
    desc.lpstrName = face.get();
    // The size is a currency value, points times 10000, hence 72 * 10000 over the resolution: 16
    // pixels at 96 give 120000, or 12 points. The height may be negative, so its absolute value is
    // used. The 64-bit cast comes first because a height of 3000 would already overflow 32 bits.
    desc.cySize.int64 = static_cast<pal::LONGLONG>(std::abs(lf.lfHeight)) * 720000 / dpi;
    desc.sWeight = static_cast<pal::SHORT>(lf.lfWeight);
    desc.sCharset = lf.lfCharSet;
    desc.fItalic = lf.lfItalic != 0;
    desc.fUnderline = lf.lfUnderline != 0;
    desc.fStrikethrough = lf.lfStrikeOut != 0;
    // The result code is not needed: the pointer was reset above, so a failed creation returns
    // null.
    pal::OleCreateFontIndirect(&desc, pal::IID_IFontDisp, m_pOleFont.put_void());
    return m_pOleFont.get();
}

// Computes where a design rectangle would lie in a client of cx by cy without moving anything.
// Mode 1 is proportional and mode 2 anchored; 0 picks between them from the layout mode, and other
// values give an empty rectangle.
pal::RECT* CScrFontMgr::MapRect(pal::RECT* out, pal::RECT r, int cx, int cy, SCRFONT_ANCHORS anchors,
                                int mode) {
    if (mode == 0) mode = GetLayoutMode() == 2 ? 2 : 1;
    *out = pal::RECT{};
    if (mode == 1) {
        // GetRatio leaves these alone when there is no design size, and the zeros then produce an
        // empty rectangle.
        float rx = 0.0f, ry = 0.0f;
        GetRatio(&rx, &ry, cx, cy);
        *out = pal::RECT{static_cast<pal::LONG>(r.left * rx), static_cast<pal::LONG>(r.top * ry),
                         static_cast<pal::LONG>(r.right * rx), static_cast<pal::LONG>(r.bottom * ry)};
    } else if (mode == 2) {
        // With a design of 400 by 300 and 18 pixels, the base is 600 by 450. In a client 650 wide,
        // edges 10 and 110 scale to 15 and 165, and a right factor of 1 adds the extra 50, giving
        // 15 and 215.
        const double px = m_pOwner != nullptr ? m_pOwner->GetFontPixels() : kNeutralPixels;
        pal::CSize current, base;
        GetCurrentSize(&current);
        ScaleSize(&base, current.cx, current.cy, px);
        if (base.cx == 0 && base.cy == 0) return out;
        const double k = px / kNeutralPixels;
        *out = Scale(r, k, k);
        Anchor(out, anchors, cx - base.cx, cy - base.cy);
    }
    return out;
}

// Mode 2 goes to ResizeChildren; other non-zero modes use the proportional layout below. Fonts are
// set before the controls move.
void CScrFontMgr::LayoutChildren(pal::RECT client, pal::BOOL force, int mode) {
    if (!HasDesignSize()) return;
    const int cw = Width(client), ch = Height(client);
    if (mode == 0) mode = GetLayoutMode();
    if (mode == 2) return ResizeChildren(cw, ch, force);
    CreateScaledFont(GetFontPixelsFor(cw, ch), force);
    const float rx = static_cast<float>(cw) / static_cast<float>(m_cxDesign);
    const float ry = static_cast<float>(ch) / static_cast<float>(m_cyDesign);
    if (!m_controls.empty()) {
        m_cxClient = cw;
        m_cyClient = ch;
    }
    // Moving a control may run code that changes the list: walk a copy.
    const std::vector<SCRFONT_CONTROL> records = m_controls;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCRFONT_CONTROL c = records[i];
        c.rcCurrent = Scale(c.rcDesign, rx, ry);
        // The live list may have shifted while an earlier control moved, so the result is written
        // back only if the same control is still at this index.
        if (i < m_controls.size() && m_controls[i].pControl == c.pControl)
            m_controls[i].rcCurrent = c.rcCurrent;
        // Done before the container moves, so code that its resize runs can already read the new
        // size. The nested manager's own controls are not laid out here.
        if (c.nKind == zelcontrol::SCRFONT_KIND_CONTAINER && Alive(c.pNested))
            c.pNested->SetClientSize(Width(c.rcCurrent), Height(c.rcCurrent));
        if (c.pControl == nullptr || c.nKind < 0 || c.nKind > 4) continue;
        Move(c, c.rcCurrent);
        // Cell scaling is skipped for a zero or negative ratio, as with a collapsed client area.
        if (c.nKind == zelcontrol::SCRFONT_KIND_GRID && rx > 0 && ry > 0)
            if (CUGCtrl* grid = Grid(c)) grid->SetResizeCell(rx, ry);
    }
}

// The anchored layout: controls grow with the font factor, and the difference between the client
// and the scaled design is handed out through the anchors.
void CScrFontMgr::ResizeChildren(int cx, int cy, pal::BOOL force) {
    const double px = m_pOwner != nullptr ? m_pOwner->GetFontPixels() : kNeutralPixels;
    pal::CSize current, base;
    GetCurrentSize(&current);
    ScaleSize(&base, current.cx, current.cy, px);
    if (base.cx == 0 && base.cy == 0) return;
    const double k = px / kNeutralPixels;
    // Space left over beyond the scaled design; negative when the client is smaller, which pulls
    // anchored edges back.
    const int dx = cx - base.cx, dy = cy - base.cy;
    CreateScaledFont(px, force);
    const std::vector<SCRFONT_CONTROL> records = m_controls;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCRFONT_CONTROL c = records[i];
        pal::RECT r = Scale(c.rcDesign, k, k);
        Anchor(&r, c.anchors, dx, dy);
        if (i < m_controls.size() && m_controls[i].pControl == c.pControl) m_controls[i].rcCurrent = r;
        if (c.pControl == nullptr || c.nKind < 0 || c.nKind > 4) continue;
        Move(c, r);
        if (c.nKind == zelcontrol::SCRFONT_KIND_GRID && k > 0)
            if (CUGCtrl* grid = Grid(c)) grid->SetResizeCell(static_cast<float>(k), static_cast<float>(k));
        // Checked after the move because that may have destroyed the container. A container
        // designed 200 wide at factor 1.5 and stretched by 50 is 350 wide; its manager scales its
        // own design to 300 and so shares out the same 50.
        if (c.nKind == zelcontrol::SCRFONT_KIND_CONTAINER && Alive(c.pNested))
            c.pNested->ResizeChildren(Width(r), Height(r), force);
    }
}

// Resizes grids and ActiveX controls and merely repaints the other kinds. The ratios are
// proportional whatever the mode; the resolved mode is passed on to the nested managers.
void CScrFontMgr::ResizeGridCells(pal::BOOL force, int mode) {
    pal::CWnd* wnd = LiveWindow();
    if (!HasDesignSize() || wnd == nullptr) return;
    pal::RECT rc{};
    wnd->GetClientRect(&rc);
    const int cw = Width(rc), ch = Height(rc);
    if (mode == 0) mode = GetLayoutMode();
    CreateScaledFont(GetFontPixelsFor(cw, ch), force);
    const float rx = static_cast<float>(cw) / static_cast<float>(m_cxDesign);
    const float ry = static_cast<float>(ch) / static_cast<float>(m_cyDesign);
    if (!m_controls.empty()) {
        m_cxClient = cw;
        m_cyClient = ch;
    }
    const std::vector<SCRFONT_CONTROL> records = m_controls;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCRFONT_CONTROL c = records[i];
        // Nested managers go first, whatever the record's kind. That work may free managers, so
        // the pointer is tested again before its next use.
        if (Alive(c.pNested)) c.pNested->ResizeGridCells(force, mode);
        c.rcCurrent = Scale(c.rcDesign, rx, ry);
        if (i < m_controls.size() && m_controls[i].pControl == c.pControl)
            m_controls[i].rcCurrent = c.rcCurrent;
        if (c.nKind == zelcontrol::SCRFONT_KIND_CONTAINER && Alive(c.pNested))
            c.pNested->SetClientSize(Width(c.rcCurrent), Height(c.rcCurrent));
        if (c.pControl == nullptr) continue;
        switch (c.nKind) {
            case 0:
            case 1:
            case 3:
                static_cast<pal::CWnd*>(c.pControl)->Invalidate(pal::TRUE);
                break;
            case 2:
                Move(c, c.rcCurrent);
                if (rx > 0 && ry > 0)
                    if (CUGCtrl* grid = Grid(c)) grid->SetResizeCell(rx, ry);
                break;
            case 4:
                Move(c, c.rcCurrent);
                break;
            default:
                break;
        }
    }
}

// The process-wide manager. It makes no window: it only keeps the two maps.
class CGlbScrFontMgr final : public zelcontrol::IGlbScrFontMgr {
public:
    ~CGlbScrFontMgr() override {
        m_screens.clear();  // at process exit: managers still registered are left as they are
        m_windows.clear();
    }

    // Takes both the weight and the font style from the screen's own settings, whereas
    // RegisterScreenEx gets the weight from its caller and leaves the font style unset.
    IScrFontMgr* RegisterScreen(pal::CWnd* screen) override {
        const HTBI h = tbi_GetHTBI(screen != nullptr ? screen->m_hWnd : 0);
        return Register(screen, tbi_GetBold(h), true);
    }
    void UnregisterScreen(pal::CWnd* screen) override {
        auto it = m_screens.find(screen);
        if (it == m_screens.end()) return;
        // The entry leaves the map before the manager is freed; the manager's destructor then
        // clears the owner pointer of the window managers that followed it.
        IScrFontMgr* mgr = it->second;
        m_screens.erase(it);
        delete mgr;
    }
    // Reuses the window's manager if it has one. An empty rectangle leaves that manager's earlier
    // design size in place.
    void CreateWindowFontMgr(pal::CWnd* wnd, pal::RECT rect) override {
        if (IScrFontMgr* mgr = Ensure(wnd))
            mgr->SetDesignSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    // Forgets the entry without freeing the manager; DetachWindow calls this and then deletes
    // itself.
    void RemoveWindow(pal::CWnd* wnd) override { m_windows.erase(wnd); }
    IScrFontMgr* FindScreen(pal::CWnd* screen) override {
        auto it = m_screens.find(screen);
        return it != m_screens.end() ? it->second : nullptr;
    }
    // A lookup that creates: an unknown window gets a new manager without a design size, and null
    // comes back only for a null window.
    IScrFontMgr* GetWindowFontMgr(pal::CWnd* wnd) override { return Ensure(wnd); }
    IScrFontMgr* RegisterScreenEx(pal::CWnd* screen, pal::BOOL bold) override {
        return Register(screen, bold != pal::FALSE, false);
    }

private:
    IScrFontMgr* Register(pal::CWnd* screen, bool bold, bool with_style) {
        // A second registration returns null, not the existing manager, which FindScreen gives.
        if (m_screens.count(screen) != 0) return nullptr;
        const HTBI h = tbi_GetHTBI(screen != nullptr ? screen->m_hWnd : 0);
        auto* mgr = new CScrFontMgr(screen, bold);
        // Must come before the setters below, because they ignore their values until the options
        // exist.
        mgr->CreateOptionsBold(bold ? pal::TRUE : pal::FALSE);
        mgr->SetFontPixels(mgr->GetScreenDpiScale(tbi_GetFontSize(h)));
        mgr->SetLayoutMode(tbi_GetVectored(h) ? 1 : 2);
        const pal::SIZE size = tbi_GetScrSize(h);
        mgr->SetScreenSize(size.cx, size.cy);
        if (with_style) mgr->SetFontStyle(tbi_GetFontStyle(h));
        m_screens[screen] = mgr;
        return mgr;
    }
    // The window's manager, made (not bold) when missing or when its window is gone. A manager
    // replaced because its window is gone is freed here: nothing else would ever free it.
    IScrFontMgr* Ensure(pal::CWnd* wnd) {
        if (wnd == nullptr) return nullptr;
        auto it = m_windows.find(wnd);
        if (it != m_windows.end()) {
            // A new window can be allocated at a freed one's address and match the old key. The
            // manager's guarded pointer is null by then, so the stale entry is recognised and its
            // records are not applied to the new window.
            if (it->second->GetWindowHandle() != 0 && it->second->Window() == wnd) return it->second;
            CScrFontMgr* dead = it->second;
            m_windows.erase(it);
            delete dead;
        }
        auto* mgr = new CScrFontMgr(wnd, false);
        m_windows[wnd] = mgr;
        return mgr;
    }

    std::map<pal::CWnd*, IScrFontMgr*> m_screens;  // owned
    std::map<pal::CWnd*, CScrFontMgr*> m_windows;  // not owned
};

zelcontrol::IGlbScrFontMgr* zel_GetIGlbScrFontMgr() {
    // Made on the first call and shared by all callers, so window and screen managers are found in
    // the same two maps.
    static CGlbScrFontMgr manager;
    return &manager;
}
