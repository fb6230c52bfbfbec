// The window operations of the screen objects, on the widgets behind window handles, and the
// message box.

#include "window_ops.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "diag.h"
#include "pal/debug.h"
#include "pal/message.h"
#include "pal/text.h"

namespace zelcore::detail {

namespace {

QWidget* WidgetOf(pal::HWND wnd) {
    return wnd != 0 ? dynamic_cast<QWidget*>(pal::TargetFromHandle(wnd)) : nullptr;
}

QString ToQt(const std::string& cp949) {
    return QString::fromStdString(pal::FromCp949(cp949));
}

}  // namespace

bool WindowExists(pal::HWND wnd) {
    return wnd != 0 && pal::IsWindow(wnd) != pal::FALSE;
}

pal::HWND ParentOf(pal::HWND wnd) {
    QWidget* widget = WidgetOf(wnd);
    if (widget == nullptr) return 0;
    for (QWidget* p = widget->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* target = dynamic_cast<pal::MessageTarget*>(p);
            target != nullptr && target->GetSafeHwnd() != 0)
            return target->GetSafeHwnd();
    }
    return 0;
}

void HideWindow(pal::HWND wnd) {
    if (QWidget* widget = WidgetOf(wnd)) widget->hide();
}

std::string WindowText(pal::HWND wnd, std::size_t buffer_size) {
    QWidget* widget = WidgetOf(wnd);
    if (widget == nullptr || buffer_size == 0) return {};
    std::string text = pal::ToCp949(widget->windowTitle().toStdString());
    if (text.size() >= buffer_size) text.resize(buffer_size - 1);
    return text;
}

void SetWindowText(pal::HWND wnd, const std::string& text) {
    if (QWidget* widget = WidgetOf(wnd)) widget->setWindowTitle(ToQt(text));
}

void ShowHostWindow(pal::HWND wnd) {
    QWidget* widget = WidgetOf(wnd);
    if (widget == nullptr) return;
    if (!widget->isVisible())
        widget->showNormal();
    else if (widget->isMinimized())
        widget->showNormal();
    widget->window()->raise();
}

pal::RECT ClientRect(pal::HWND wnd) {
    QWidget* widget = WidgetOf(wnd);
    if (widget == nullptr) return {};
    return pal::RECT{0, 0, widget->width(), widget->height()};
}

void FillClientAndFocus(pal::HWND wnd, pal::HWND host) {
    QWidget* widget = WidgetOf(wnd);
    QWidget* host_widget = WidgetOf(host);
    if (widget == nullptr) return;
    if (host_widget != nullptr) widget->setGeometry(0, 0, host_widget->width(), host_widget->height());
    widget->update();
    widget->setFocus();
}

void ShowMessage(const std::string& text) {
    // Without a widget application there is nobody to show a box to; the text still reaches
    // the debugger output.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        pal::OutputDebugString(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQt(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace zelcore::detail
