#pragma once

// The container part of script controls that hold other script controls (the screen, control
// modules, dialog and custom controls, the canvas, the tab control): the children in
// registration order, the layout engine with the scale factors, the layout mode, the margins
// and the bold setting. Also the record of a script call that a child sends its container
// window (UM_SCRIPTEVENT).

#include <functional>
#include <string>
#include <vector>

#include "pal/com/variant.h"
#include "qb/export.h"
#include "zelcontrol/scriptlayout.h"
#include "zelcontrol/scriptuic.h"

namespace pal {
class CWnd;
}

namespace zelcontrol {

class CWindowlessChildren;

// Script call arguments of 32 bits.
inline pal::VARIANT VariantI4(int v) {
    pal::VARIANT out;
    pal::VariantInit(&out);
    out.vt = pal::VT_I4;
    out.lVal = v;
    return out;
}

inline pal::VARIANT VariantUI4(pal::DWORD v) {
    pal::VARIANT out;
    pal::VariantInit(&out);
    out.vt = pal::VT_UI4;
    out.ulVal = v;
    return out;
}

// The arguments of a script call, in declaration order (element 0 is the first argument).
struct ScriptCallArgs {
    pal::VARIANT* rgvarg = nullptr;
    void* rgdispidNamedArgs = nullptr;  // always null
    pal::UINT cArgs = 0;
    pal::UINT cNamedArgs = 0;  // always 0
};

// lParam of UM_SCRIPTEVENT; lives on the sender's stack.
struct ScriptCallInfo {
    char szFunction[311] = {};  // a declaration, or a plain name with nByName
    int nByName = 0;
    pal::WORD wCallKind = 3;  // 1 server or HTTP reply, 2 publication, 3 other
    int nMoveFocus = 0;
    int nArrayElement = 0;
    int nArrayIndex = 0;
    int nReserved = 0;
    int nId1 = -1;
    int nId2 = -1;
    ScriptCallArgs args;
    // Set by the container when a function with a result ran to its end: the sender clears
    // and frees it.
    pal::VARIANT* pResult = nullptr;

    // The fields as after construction; the function text stays.
    void Reset() {
        nByName = 0;
        wCallKind = 3;
        nMoveFocus = 0;
        nArrayElement = 0;
        nArrayIndex = 0;
        nReserved = 0;
        nId1 = -1;
        nId2 = -1;
        args = ScriptCallArgs{};
        pResult = nullptr;
    }
};

class QB_EXPORT ncsCContainerBase : public IVDPContainer {
public:
    // Takes the standard font into the layout engine.
    ncsCContainerBase();
    // The children that remain forget this container (ForgetChildren).
    virtual ~ncsCContainerBase();
    ncsCContainerBase(const ncsCContainerBase&) = delete;
    ncsCContainerBase& operator=(const ncsCContainerBase&) = delete;

    void SetOwner(IVDPUIC* owner) { m_pOwner = owner; }

    IVDPUIC* GetOwner() override { return m_pOwner; }
    int GetLayoutMode() override { return m_nLayoutMode; }
    const double* GetScale() override { return m_layouter.GetScale(); }
    const pal::RECT* GetMarginRect() override { return &m_rcMargin; }
    void InitLayout(int width, int height, const pal::RECT* margin) override;
    int SetLayoutMode(int mode) override;
    void ResizeEx(int width, int height, pal::UINT flags) override;
    int D2RX(int x) override { return static_cast<int>(x * GetScale()[0]); }
    int D2RY(int y) override { return static_cast<int>(y * GetScale()[1]); }
    int R2DX(int x) override { return static_cast<int>(x / GetScale()[0]); }
    int R2DY(int y) override { return static_cast<int>(y / GetScale()[1]); }
    void RecalcLayout() override;
    void ApplyTextSize(int point_size, int width, int height, bool keep_shown) override;
    void SetBoldAll(int bold, bool notify) override;

    // The children, in registration order (the container window adds and removes them).
    std::vector<IVDPUIC*>& Children() { return m_children; }
    // Empties the child list when the container goes (its window's end, or its destruction):
    // each child that still names this container as its own drops it, so that none of its
    // later moves, resizes or repaint notices reads the gone container.
    void ForgetChildren();
    // A child that ends takes itself out of the list (the two forget each other, whichever ends
    // first), also when no unregistration notice reached the container's window.
    void DropChild(IVDPUIC* child);
    CUILayouter& Layouter() { return m_layouter; }
    int GetActiveLayoutMode() const { return m_nActiveLayoutMode; }
    int GetBold() const { return m_nBold; }

    // The margin of the container's layout: taken from the property list's indent rectangle,
    // and put and read as the property texts 1028 to 1031 (left, top, right, bottom). False
    // for any other property.
    void LoadMargin(IScriptPropertyManager* properties);
    bool MarginPropertyText(int index, std::string* out) const;
    bool PutMarginPropertyText(int index, int value);

    // Code 7: moves the two panes and the bar by the bar's offset.
    static void OnSplitterMoved(ncsCContainerBase* container, const SplitterNotifyInfo* info);

    // ---- what the script container windows (screen, Control) handle alike ----
    // The positions in the window's event list of the events the shared handling fires, and
    // how it fires one (position, arguments, count, call kind).
    struct OwnEventPositions {
        int mouse_down, mouse_up, mouse_move, wex_rp, wex_http_rp, wex_pb, sys_color_change;
    };
    using OwnEventSink =
        std::function<void(int position, pal::VARIANT* args, pal::UINT count, pal::WORD call_kind)>;
    // Sends the record of the window's own event (the declaration "void <name>_<tail>") to the
    // window itself; a result is dropped.
    static void SendOwnEvent(pal::CWnd& window, const std::string& declaration, pal::VARIANT* args,
                             pal::UINT count, pal::WORD call_kind);
    // Mouse presses and moves (a windowless child under the press takes it, else the event),
    // double and right clicks of windowless children, server replies and publications, and the
    // colour change passed on to floating children. `default_proc` runs the window's own
    // handling of the message. True when the message was handled, with its result.
    static bool HandleOwnMessage(CWindowlessChildren& windowless, const std::vector<IVDPUIC*>& floating,
                                 const OwnEventPositions& events, const OwnEventSink& fire,
                                 const std::function<pal::LRESULT()>& default_proc, pal::UINT message,
                                 pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result);

private:
    IVDPUIC* m_pOwner = nullptr;
    int m_nActiveLayoutMode = kLayoutRatio;
    int m_nLayoutMode = kLayoutRatio;
    pal::RECT m_rcMargin{};
    CUILayouter m_layouter;
    std::vector<IVDPUIC*> m_children;
    int m_nBold = 0;
};

}  // namespace zelcontrol
