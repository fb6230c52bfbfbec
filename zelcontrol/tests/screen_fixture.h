#pragma once

// Pieces of the tests that open a real screen module through the screen factory: the site
// that hosts the screen, a control list written as the builder writes it, and running one of
// the module's functions.

#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../script/scriptentry.h"
#include "../script/scriptmodule.h"
#include "pal/types.h"
#include "paltest/guitest.h"
#include "vdprte/vdprte.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"

namespace screen_test {

// The site of a screen: a host window and nothing else.
class Site : public zelcore::IZelSite, public zelcore::IZelUnknown {
public:
    Site(int width = 500, int height = 300) : window(width, height) {}
    virtual ~Site() = default;
    paltest::HostWindow window;
    std::vector<std::pair<int, int>> resized;  // ResizeClient calls, in order
    pal::HRESULT QueryInterface(int, void**) override { return pal::E_FAIL; }
    int AddRef() override { return 2; }
    int Release() override { return 1; }
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetTitle(const char*) override {}
    void EndWaitCursor() override {}
    void BeginWaitCursor() override {}
    int OnScreenEvent(pal::LPARAM, pal::LPARAM) override { return 0; }
    pal::HWND GetHwnd() override { return window.m_hWnd; }
    void SetUserValue(int) override {}
    int GetUserValue() override { return 0; }
    void Notify8(pal::LPARAM) override {}
    void ChangeParent(PFMODE) override {}
    int ChangeParent2(HCRECTX) override { return 1; }
    pal::CWnd* GetWnd() override { return &window; }
    pal::CWnd* GetWnd2() override { return &window; }
    void Notify13(zelcore::IZelScreen*) override {}
    void ResizeClient(int cx, int cy) override { resized.emplace_back(cx, cy); }
    void Notify15(int) override {}
    int Query16() override { return 0; }
    int Query17() override { return 0; }
};

using Properties = std::vector<std::pair<std::string, std::string>>;

// A property list as the builder writes it: name|length|value| for each property.
inline std::string List(const Properties& properties) {
    std::string text;
    for (const auto& [name, value] : properties)
        text += name + "|" + std::to_string(value.size()) + "|" + value + "|";
    return text;
}

// `text` as a script string literal.
inline std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A control of a screen module: its script type, name and builder property list.
struct Control {
    const char* type;
    const char* name;
    Properties properties;
};

// The module's declarations of `controls` and the lines that name and create each of them
// with CreateS on the screen window `s`.
struct ControlLines {
    std::string declarations;
    std::string creation;
};

inline ControlLines LinesOf(const std::vector<Control>& controls) {
    ControlLines lines;
    for (const Control& c : controls) {
        const std::string name = c.name;
        lines.declarations += std::string(c.type) + " " + name + ";\n";
        lines.creation += "  " + name + "._SetName(" + std::to_string(name.size()) + ", \"" + name + "\"); " +
                          name + ".CreateS(s, " + Quoted(List(c.properties)) + ");\n";
    }
    return lines;
}

// Runs the function `decl` of a module instance, with one 32-bit argument when `with_arg`; its
// 32-bit result (0 for a void function, whose result register holds whatever ran last), -1000 -
// the engine's state when it did not finish, -2000 when there is no such function.
inline int Run(HVDPRTE engine, const std::string& instance, const char* decl, int arg = 0,
               bool with_arg = false) {
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance.c_str(), decl, &type);
    if (fn < 0) return -2000;
    HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
    if (with_arg) br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(arg));
    const int r = br_RTEscExecute(ctx);
    int value = -1000 - r;
    if (r == VDPRTE_EXEC_FINISHED)
        value = type == VDPRTE_TYPE_VOID ? 0 : static_cast<int>(br_RTEscGetReturnDWord(ctx));
    br_RTEscRelease(ctx);
    return value;
}

// The screen of `module` made through the screen factory and started on `site` (300 x 200), as
// the program does; null when it cannot be made or does not start. `unknown` gets the screen's
// object, which the test releases.
inline zelcontrol::buCScreen* StartScreen(Site& site, const char* module, zelcore::IZelUnknown** unknown) {
    *unknown = zelCreateScreen(1, module, nullptr);
    if (*unknown == nullptr) return nullptr;
    void* z = nullptr;
    (*unknown)->QueryInterface(0x8004, &z);
    auto* started = static_cast<zelcore::IZelScreen*>(z);
    started->SetSite(&site);
    if (started->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 300, 200) != 1) return nullptr;
    void* wnd = nullptr;
    (*unknown)->QueryInterface(1, &wnd);
    return static_cast<zelcontrol::buCScreen*>(static_cast<pal::CWnd*>(wnd));
}

// Runs `act` on the screen's dialog once it runs modal and shows, from the event loop.
inline void WhenModalShown(zelcontrol::buCScreen* screen,
                           std::function<void(zelcontrol::buCDialogCtrl*)> act) {
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, screen, act] {
        if (screen->Floating().empty()) return;
        auto* dialog = dynamic_cast<zelcontrol::buCDialogCtrl*>(screen->Floating().front());
        if (dialog == nullptr || !dialog->IsModalRunning() || !dialog->IsWindowVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

}  // namespace screen_test
