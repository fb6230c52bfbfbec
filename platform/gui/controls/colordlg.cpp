/*
 * Shows a colour picker modally and hands the choice back as a COLORREF, which changes on OK and
 * is kept on Cancel.
 */
#include "pal/controls/colordlg.h"

#include <QColorDialog>

#include "pal/msgbox.h"

namespace pal {

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : color_(initial), flags_(flags), parent_(parent) {}

CColorDialog::~CColorDialog() = default;

INT_PTR CColorDialog::DoModal() {
    QWidget* owner = parent_ != nullptr && parent_->IsWindow() ? parent_->window() : nullptr;
    QColorDialog dialog(QColor(GetRValue(color_), GetGValue(color_), GetBValue(color_)), owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    // SetCurrentColor can run while exec() spins its event loop and reaches the open dialog
    // through this pointer. It is cleared afterwards because the dialog is a local object.
    shown_ = &dialog;
    const int result = dialog.exec();
    shown_ = nullptr;
    if (result != QDialog::Accepted) return IDCANCEL;
    const QColor chosen = dialog.currentColor();
    color_ = RGB(chosen.red(), chosen.green(), chosen.blue());
    return IDOK;
}

void CColorDialog::SetCurrentColor(COLORREF color) {
    color_ = color;
    if (shown_ != nullptr)
        shown_->setCurrentColor(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
}

}  // namespace pal
