// The basic size of a screen window and the symbol its frame shows.

#include <map>
#include <string>

#include "pal/wnd.h"
#include "rolbase/rolbase.h"

namespace {

struct FrameSymbol {
    std::string title;  // the frame's title before a symbol was shown
    std::string code;
};

std::map<pal::HWND, FrameSymbol>& FrameSymbols() {
    static std::map<pal::HWND, FrameSymbol> symbols;
    return symbols;
}

}  // namespace

void tbc_ResizeToBasic(pal::HWND screen_wnd) {
    pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd);
    if (w == nullptr) return;
    const pal::SIZE basic = tbi_GetBasicSize(tbi_GetHTBI(screen_wnd));
    if (basic.cx <= 0 || basic.cy <= 0) return;
    w->SetWindowPos(nullptr, 0, 0, basic.cx, basic.cy, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
}

void QB_SetScreenSymbol(pal::HWND wnd, const char* code) {
    const pal::HWND frame = tbc_GetFrameHwnd(wnd);
    pal::CWnd* f = pal::CWnd::FromHandle(frame);
    if (f == nullptr) return;
    auto& symbols = FrameSymbols();
    // Entries of frames that are gone are dropped; a new window may reuse nothing but its number.
    std::erase_if(symbols, [](const auto& entry) { return pal::CWnd::FromHandle(entry.first) == nullptr; });
    auto [it, added] = symbols.try_emplace(frame);
    if (added) it->second.title = f->GetWindowText();
    it->second.code = code != nullptr ? code : "";
    f->SetWindowText(it->second.code.empty() ? it->second.title : it->second.title + " " + it->second.code);
}

std::string QB_GetScreenSymbol(pal::HWND wnd) {
    const auto it = FrameSymbols().find(tbc_GetFrameHwnd(wnd));
    return it == FrameSymbols().end() ? std::string() : it->second.code;
}
