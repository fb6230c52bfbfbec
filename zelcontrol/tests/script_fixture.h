/*
 * Stands in for the surroundings of a script control, so that tests can create real windows and
 * check where they end up. Scale reaches a control on two routes: the parent window answers a
 * notice with two factors, or a container part hands out a fixed pair. The control delegates the
 * real work to its script base and records what passes through it, and the text helpers turn
 * rectangles into strings that compare in one expectation. Tests set the public switches before
 * creating the window, since creation reads them.
 */
#pragma once

// Pieces of the script runtime tests: a container window, a container part with fixed scale
// factors, and a script control over a plain window.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../script/scriptprops.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "zelcontrol/scriptuic.h"

namespace script_test {

using namespace zelcontrol;

// A container window: answers the scale query and records the other notices.
class Host : public paltest::HostWindow {
public:
    Host() : HostWindow(400, 300) {}
    double sx = 1.0;
    double sy = 1.0;
    std::vector<std::pair<int, IVDPUIC*>> notices;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == UM_CHILDNOTIFY) {
            // The meaning of lParam depends on wParam: for the scale query it points to two
            // doubles that the sender reads back, x first; for the other notices it is a
            // ChildNotifyInfo.
            if (wParam == CNC_QUERY_SCALE) {
                auto* scale = reinterpret_cast<double*>(lParam);
                scale[0] = sx;
                scale[1] = sy;
            } else {
                notices.emplace_back(static_cast<int>(wParam),
                                     reinterpret_cast<ChildNotifyInfo*>(lParam)->sender);
            }
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// The container part that a control's Move and Resize read their scale from.
class Scales : public IVDPContainer {
public:
    virtual ~Scales() = default;
    explicit Scales(double x = 1.0, double y = 1.0) : scale_{x, y} {}
    // Borrowed pointer: the test sets it and keeps the control alive.
    IVDPUIC* owner = nullptr;
    IVDPUIC* GetOwner() override { return owner; }
    int GetLayoutMode() override { return 1; }
    const double* GetScale() override { return scale_; }
    const pal::RECT* GetMarginRect() override { return &margin_; }
    void InitLayout(int w, int h, const pal::RECT*) override { init = {w, h}; }
    int SetLayoutMode(int) override { return 1; }
    void ResizeEx(int, int, pal::UINT) override {}
    // The four conversions ignore the scale factors, so a factor shows up solely through GetScale.
    int D2RX(int x) override { return x; }
    int D2RY(int y) override { return y; }
    int R2DX(int x) override { return x; }
    int R2DY(int y) override { return y; }
    void RecalcLayout() override {}
    void ApplyTextSize(int, int, int, bool) override {}
    void SetBoldAll(int, bool) override {}
    // Stays at -1, -1 until InitLayout is called, which tells "never called" from a call with 0 x
    // 0.
    std::pair<int, int> init{-1, -1};

private:
    double scale_[2];
    pal::RECT margin_{};
};

// A script control over a plain window.
class TestCtrl : public pal::CWnd, public ncsCUICBase<TestCtrl> {
public:
    // The script operations, not the window's of the same names.
    using ncsCUICBase<TestCtrl>::Move;
    using ncsCUICBase<TestCtrl>::Redraw;
    using ncsCUICBase<TestCtrl>::Resize;
    using ncsCUICBase<TestCtrl>::Show;
    zelcore::IZelUnknown* UnknownPart() { return nullptr; }
    IVDPUIC& uic() { return *this; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override {
        return CreateChildWindow(parent, flags, [&](pal::DWORD style, int id) {
            // With fail set, the callback reports failure before any window exists, which lets a
            // test reach the error path of creation.
            return fail ? false
                        : CreateEx(0, nullptr, "", style, x, y, w, h, parent,
                                   static_cast<pal::UINT_PTR>(id)) != 0;
        });
    }
    int IsContainer() override { return own ? 1 : 0; }
    IVDPContainer* GetContainerInterface() override { return own; }
    int IsWindowless() override { return windowless ? 1 : 0; }
    void LoadProperties(IScriptPropertyManager* p) override { text = p->GetValue("Text", 1); }
    void MoveAndResize(double x, double y, double w, double h) override {
        // Counted before the base runs, so a layout pass that leaves a child alone shows as 0 once
        // the test has reset the counter.
        ++placed;
        ncsCUICBase<TestCtrl>::MoveAndResize(x, y, w, h);
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_SETFONT) fonts.push_back(reinterpret_cast<pal::HFONT>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::string Design() {
        double l = 0, t = 0, w = 0, h = 0;
        // Left, top, width and height in design units, cut to whole numbers; Placed gives right
        // and bottom instead. A design of "10,10,100,20" at scale 1 is therefore placed at
        // "10,10,110,30".
        GetRect(&l, &t, &w, &h);
        return std::to_string(static_cast<int>(l)) + "," + std::to_string(static_cast<int>(t)) + "," +
               std::to_string(static_cast<int>(w)) + "," + std::to_string(static_cast<int>(h));
    }

    pal::RECT Placed() {
        pal::RECT rc{};
        GetWindowRect(&rc);
        // GetWindowRect answers in screen coordinates; the parent's client area is the origin the
        // tests expect, so the window needs a parent here.
        GetParent()->ScreenToClient(&rc);
        return rc;
    }

    bool fail = false;
    bool windowless = false;
    IVDPContainer* own = nullptr;
    std::string text;
    int placed = 0;
    std::vector<pal::HFONT> fonts;
};

inline std::string Text(const pal::RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace script_test
