/*
 * Keeps a window's input method state in dynamic properties of its CWnd and answers the Imm calls
 * from them. A context is the window's own handle cast to another type, so nothing is allocated
 * and a call that takes one finds the window by looking the handle up again. Composition and
 * result text come in through imm_detail::SetCompositionText and go out through
 * ImmGetCompositionString. The conversion mode is stored as given and also turned into Qt input
 * method hints.
 */
#include "pal/imm.h"

#include "imm_internal.h"

#include <QVariant>

#include <algorithm>
#include <cstring>

#include "pal/wnd.h"

namespace pal {

namespace {

constexpr const char* kConversion = "pal.ime.conversion";
constexpr const char* kComposition = "pal.ime.composition";
constexpr const char* kResult = "pal.ime.result";

CWnd* WindowOf(HIMC context) {
    return CWnd::FromHandle(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(context)));
}

}  // namespace

HIMC ImmGetContext(HWND hwnd) {
    if (CWnd::FromHandle(hwnd) == nullptr) return nullptr;
    return reinterpret_cast<HIMC>(static_cast<std::uintptr_t>(hwnd));
}

BOOL ImmReleaseContext(HWND hwnd, HIMC context) {
    // Nothing is freed. The null test matters: for a handle that names no window, ImmGetContext
    // gives null too, and the two nulls would compare equal.
    return context != nullptr && ImmGetContext(hwnd) == context;
}

BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence) {
    CWnd* wnd = WindowOf(context);
    if (wnd == nullptr) return FALSE;
    // A window whose mode was never set has no such property, and the invalid QVariant reads as 0.
    if (conversion != nullptr) *conversion = wnd->property(kConversion).toUInt();
    if (sentence != nullptr) *sentence = IME_SMODE_NONE;
    return TRUE;
}

BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD /*sentence*/) {
    CWnd* wnd = WindowOf(context);
    if (wnd == nullptr) return FALSE;
    wnd->setProperty(kConversion, QVariant::fromValue<uint>(conversion));
    Qt::InputMethodHints hints = wnd->inputMethodHints();
    // Only the two Latin hints change; the widget's other hints stay as they were.
    if (conversion & IME_CMODE_NATIVE) {
        hints &= ~(Qt::ImhPreferLatin | Qt::ImhLatinOnly);
    } else {
        hints |= Qt::ImhPreferLatin | Qt::ImhLatinOnly;
    }
    wnd->setInputMethodHints(hints);
    return TRUE;
}

std::string ImmCompositionText(HWND hwnd, DWORD index) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (wnd == nullptr) return {};
    const char* name = index == GCS_RESULTSTR ? kResult : kComposition;
    return wnd->property(name).toByteArray().toStdString();
}

LONG ImmGetCompositionString(HIMC context, DWORD index, void* buffer, DWORD size) {
    if (WindowOf(context) == nullptr || (index != GCS_COMPSTR && index != GCS_RESULTSTR)) return -1;
    const std::string text =
        ImmCompositionText(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(context)), index);
    // Without a buffer the answer is the length in bytes. Otherwise it is the number of bytes
    // copied, with no terminating zero: 6 bytes of text into a buffer of 4 copies 4 and returns 4.
    if (buffer == nullptr || size == 0) return static_cast<LONG>(text.size());
    const std::size_t n = std::min<std::size_t>(text.size(), size);
    std::memcpy(buffer, text.data(), n);
    return static_cast<LONG>(n);
}

namespace imm_detail {

void SetCompositionText(CWnd* wnd, DWORD index, const std::string& text) {
    wnd->setProperty(index == GCS_RESULTSTR ? kResult : kComposition, QByteArray::fromStdString(text));
}

}  // namespace imm_detail

}  // namespace pal
