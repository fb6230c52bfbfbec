// Virtual keys: Qt's keys mapped to Windows' codes, and the key state table.

#include "pal/keys.h"

#include <QGuiApplication>

#include "pal/message.h"
#include "pal/wnd.h"

#include <array>
#include <atomic>

namespace pal {
namespace {

// What NoteKeyState has recorded, indexed by virtual key. The entries are atomic one by one, so a
// read from another thread is no data race, but `down` and `toggled` of one key are not updated as
// a pair.
struct KeyTable {
    std::array<std::atomic<bool>, 256> down{};
    std::array<std::atomic<bool>, 256> toggled{};
};

KeyTable& keys() {
    static KeyTable t;
    return t;
}

bool IsToggleKey(UINT vk) {
    return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL;
}

// Asks Qt for the mouse buttons and the generic modifiers, so that GetKeyState reports them even
// when no key event was noted. The side-specific codes such as VK_LSHIFT end in the default and
// rely on the table alone. Without a QGuiApplication there is nothing to ask.
bool QtKeyDown(int vk) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (vk) {
        case VK_LBUTTON:
            return buttons & Qt::LeftButton;
        case VK_RBUTTON:
            return buttons & Qt::RightButton;
        case VK_MBUTTON:
            return buttons & Qt::MiddleButton;
        case VK_SHIFT:
            return mods & Qt::ShiftModifier;
        case VK_CONTROL:
            return mods & Qt::ControlModifier;
        case VK_MENU:
            return mods & Qt::AltModifier;
        default:
            return false;
    }
}

}  // namespace

// Bit 0x8000 means held and bit 1 means toggled on. The cast to a signed SHORT makes a held key
// negative: Caps Lock held and switched on gives 0x8001, that is -32767.
SHORT GetKeyState(int vk) {
    // The tables have 256 entries, so this check must come before the indexing below.
    if (vk < 0 || vk > 255) return 0;
    const auto i = static_cast<std::size_t>(vk);
    int state = 0;
    if (keys().down[i] || QtKeyDown(vk)) state |= 0x8000;
    if (keys().toggled[i]) state |= 1;
    return static_cast<SHORT>(state);
}

SHORT GetAsyncKeyState(int vk) {
    // Drops the toggle bit, which leaves -32768 for a held key and 0 for a released one.
    return static_cast<SHORT>(GetKeyState(vk) & 0x8000);
}

void NoteKeyState(UINT vk, bool down) {
    if (vk > 255) return;
    auto& t = keys();
    // The toggle flips only when the key goes from up to down, so auto-repeated presses do not
    // flip it again. This has to run before `down` is overwritten, as it compares with the old
    // state.
    if (down && !t.down[vk] && IsToggleKey(vk)) t.toggled[vk] = !t.toggled[vk];
    t.down[vk] = down;
    // The generic modifier follows its left and right keys.
    auto generic = [&](UINT l, UINT r, UINT g) {
        if (vk == l || vk == r) t.down[g] = t.down[l] || t.down[r] || (vk == g && down);
    };
    // With both Shift keys held, releasing the left one leaves VK_SHIFT down, because the right
    // one still is; it clears when the second is released. A change noted for VK_SHIFT itself was
    // already stored above.
    generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
    generic(VK_LMENU, VK_RMENU, VK_MENU);
}

// Maps the symbol Qt reports to the key that carries it on a US keyboard, so a shifted and an
// unshifted symbol of one key share a code. The modifiers serve only to tell the keypad from the
// main keys. The result is 0 for a key with no mapping, and the keyboard hook filter then passes
// the event on without calling a hook.
UINT VirtualKeyOf(int qt_key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        // Qt's codes for digits equal Windows' codes for the main row. Key_5 stays 0x35 there, and
        // on the keypad becomes VK_NUMPAD0 + 5, which is 0x65.
        return static_cast<UINT>(keypad ? VK_NUMPAD0 + (qt_key - Qt::Key_0) : qt_key);
    }
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return static_cast<UINT>(qt_key);
    // Both ranges are consecutive, so the offset carries over: Key_F5 gives VK_F1 + 4.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return static_cast<UINT>(VK_F1 + (qt_key - Qt::Key_F1));
    switch (qt_key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab, while in Windows it is still the Tab key.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Clear:
            return VK_CLEAR;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_Hangul:
            return VK_HANGUL;
        case Qt::Key_Hangul_Hanja:
            return VK_HANJA;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Select:
            return VK_SELECT;
        case Qt::Key_Print:
            return VK_SNAPSHOT;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Help:
            return VK_HELP;
        case Qt::Key_Meta:
            return VK_LWIN;
        case Qt::Key_Menu:
            return VK_APPS;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return VK_SCROLL;
        case Qt::Key_Asterisk:
            // The keypad's operators have codes of their own. On the main row the asterisk is
            // Shift+8, hence the code of the digit.
            return keypad ? VK_MULTIPLY : '8';
        case Qt::Key_Plus:
            // Plus and equals share one main-row key, so Key_Equal below gives the same
            // VK_OEM_PLUS.
            return keypad ? VK_ADD : VK_OEM_PLUS;
        case Qt::Key_Minus:
            return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
        case Qt::Key_Period:
            return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
        case Qt::Key_Slash:
            return keypad ? VK_DIVIDE : VK_OEM_2;
        case Qt::Key_Comma:
            return VK_OEM_COMMA;
        case Qt::Key_Equal:
            return VK_OEM_PLUS;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return VK_OEM_1;
        case Qt::Key_Question:
            return VK_OEM_2;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return VK_OEM_3;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return VK_OEM_4;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return VK_OEM_5;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return VK_OEM_6;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return VK_OEM_7;
        // The shifted symbols of the digit row give the code of the digit beneath them.
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
            return '3';
        case Qt::Key_Dollar:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
            return '6';
        case Qt::Key_Ampersand:
            return '7';
        case Qt::Key_ParenLeft:
            return '9';
        case Qt::Key_ParenRight:
            return '0';
        case Qt::Key_Underscore:
            return VK_OEM_MINUS;
        case Qt::Key_Less:
            return VK_OEM_COMMA;
        case Qt::Key_Greater:
            return VK_OEM_PERIOD;
        default:
            return 0;
    }
}

bool IsExtendedKey(int qt_key, Qt::KeyboardModifiers modifiers) {
    // On the keypad only Enter and the slash are extended. Home, the arrows and the like, when
    // they come from the keypad, carry KeypadModifier and so are not; the separate keys of the
    // same names reach the switch and are.
    if (modifiers & Qt::KeypadModifier) return qt_key == Qt::Key_Enter || qt_key == Qt::Key_Slash;
    switch (qt_key) {
        case Qt::Key_Insert:
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_NumLock:
        case Qt::Key_Print:
        case Qt::Key_Meta:
        case Qt::Key_Menu:
        case Qt::Key_AltGr:
            return true;
        default:
            return false;
    }
}

// Posts a key message to the focus window and does not write the key table itself. With no focus
// window the key is dropped.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR /*extra*/) {
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr || !focus->IsWindow()) return;
    const bool up = (flags & KEYEVENTF_KEYUP) != 0;
    // Packs the fields as Windows does: repeat count 1 in the low word, the scan code from bit 16,
    // the extended flag in bit 24. A release also sets bit 30 (was down before) and bit 31 (is
    // going up). Scan code 0x1E gives 0x001E0001 for the press and 0xC01E0001 for the release.
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16);
    if (flags & KEYEVENTF_EXTENDEDKEY) lParam |= LPARAM{1} << 24;
    if (up) lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    focus->PostMessage(up ? WM_KEYUP : WM_KEYDOWN, vk, lParam);
}

}  // namespace pal
