// MessageBox over QMessageBox, and the hook that answers boxes in its place.

#include "pal/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QThread>

#include <mutex>
#include <utility>
#include <vector>

#include "gdi_internal.h"
#include "pal/error.h"
#include "pal/wnd.h"

namespace pal {

namespace {

// Guards both hooks below. It is held only while they are copied or exchanged, not while one runs.
std::mutex g_hook_lock;
MessageBoxHook g_hook;
MessageBoxCheckHook g_check_hook;

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int id;
};

// The order of the buttons counts: MessageBox uses the default-button number in `type` as an index
// into this list. An unknown type gets a lone OK, so the list is not empty.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return MessageBox(owner, text, caption, type, nullptr);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type, MessageBoxCheck* check) {
    const std::string_view body = text != nullptr ? text : "";
    // A null caption shows as "Error". Both null tests are needed, as a string_view cannot be
    // built from a null pointer.
    const std::string_view title = caption != nullptr ? caption : "Error";
    MessageBoxHook hook;
    MessageBoxCheckHook check_hook;
    {
        // The hooks are copied out so that they run unlocked. A hook that opens another box or
        // replaces a hook would otherwise lock the same mutex again and deadlock.
        std::lock_guard guard(g_hook_lock);
        hook = g_hook;
        check_hook = g_check_hook;
    }
    // The check hook wins when both are set, and it receives a null `check` from the overload
    // without one. Hooks come before the thread test, so they can answer from a thread other than
    // the GUI's, or without a QApplication.
    if (check_hook) return check_hook(owner, body, title, type, check);
    if (hook) return hook(owner, body, title, type);

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Qt's widgets may be used only in the application's thread. The 0 returned here matches none
    // of the button ids.
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    const std::vector<ButtonSpec> buttons = ButtonsOf(type);
    QMessageBox::StandardButtons set;
    for (const ButtonSpec& b : buttons)
        set |= b.button;
    QMessageBox box(IconOf(type), gdi::ToQString(title), gdi::ToQString(body), set, CWnd::FromHandle(owner));
    // MB_DEFBUTTON2 is 0x100, which gives index 1: No in a Yes/No box. An index past the last
    // button falls back to the first.
    const std::size_t def = (type & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons[def < buttons.size() ? def : 0].button);
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QCheckBox* check_box = nullptr;
    if (check != nullptr) {
        // The box owns the check box and destroys it on return, so its state is read before then.
        check_box = new QCheckBox(gdi::ToQString(check->text), &box);
        check_box->setChecked(check->checked);
        box.setCheckBox(check_box);
    }
    box.exec();
    // Written back however the box was closed, cancelling included.
    if (check != nullptr && check_box != nullptr) check->checked = check_box->isChecked();

    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec& b : buttons) {
        if (b.button == clicked) return b.id;
    }
    // Closed without a button.
    for (const ButtonSpec& b : buttons) {
        if (b.id == IDCANCEL) return IDCANCEL;
    }
    // A lone OK counts as pressed. Yes/No and Abort/Retry/Ignore give IDCANCEL, although they have
    // no such button.
    return buttons.size() == 1 ? buttons.front().id : IDCANCEL;
}

// Returns the previous hook, so a caller can put it back later. Setting an empty one brings the
// real box back, unless a check hook is set.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard guard(g_hook_lock);
    return std::exchange(g_hook, std::move(hook));
}

// Kept apart from the plain hook: while this one is set the other is not called, and clearing it
// lets the other answer again.
MessageBoxCheckHook SetMessageBoxCheckHook(MessageBoxCheckHook hook) {
    std::lock_guard guard(g_hook_lock);
    return std::exchange(g_check_hook, std::move(hook));
}

}  // namespace pal
