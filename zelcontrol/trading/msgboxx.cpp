// The message box with a check box, on the platform's message box.

#include "msgboxx.h"

#include <QCoreApplication>

#include "pal/message.h"
#include "pal/msgbox.h"

namespace {

std::string ApplicationName() {
    if (QCoreApplication::instance() != nullptr) {
        const std::string name = QCoreApplication::applicationName().toStdString();
        if (!name.empty()) return name;
    }
    return "Quillbarrow";
}

}  // namespace

CMessageBoxX::CMessageBoxX(const char* text_, const char* caption_, pal::UINT style_, pal::HWND parent)
    : caption(caption_ != nullptr ? caption_ : ApplicationName()),
      text(text_ != nullptr ? text_ : ""),
      ownerWnd(parent != 0 ? parent : pal::GetMainWindow()),
      style(style_) {}

void CMessageBoxX::SetCheckBox(const char* text_, int checked_) {
    hasCheckBox = 1;
    checkText = text_ != nullptr ? text_ : "";
    checked = checked_ != 0 ? 1 : 0;
}

int CMessageBoxX::DoModal() {
    if ((style & pal::MB_ICONMASK) == 0) {
        const pal::UINT buttons = style & pal::MB_TYPEMASK;
        if (buttons == pal::MB_OK || buttons == pal::MB_OKCANCEL)
            style |= pal::MB_ICONEXCLAMATION;
        else if (buttons == pal::MB_YESNOCANCEL || buttons == pal::MB_YESNO)
            style |= pal::MB_ICONQUESTION;
    }
    if (hasCheckBox == 0) return pal::MessageBox(ownerWnd, text.c_str(), caption.c_str(), style);
    // The platform's box lays the check box out itself, between the text and the buttons, and
    // grows to hold it: a long check text widens the box instead of being cut.
    pal::MessageBoxCheck check{checkText, checked != 0};
    const int result = pal::MessageBox(ownerWnd, text.c_str(), caption.c_str(), style, &check);
    checked = check.checked ? 1 : 0;
    return result;
}

int AfxMessageBox(const char* text, pal::UINT type) {
    return pal::MessageBox(pal::GetMainWindow(), text, ApplicationName().c_str(), type);
}
