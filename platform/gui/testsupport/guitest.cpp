#include "paltest/guitest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace paltest {

QApplication& GuiApp() {
    static QApplication* app = []() -> QApplication* {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "pal_gui_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // kept until the process ends
    }();
    return *app;
}

bool ShowAndExpose(pal::CWnd& wnd) {
    // The toolkit's five seconds are not enough on a loaded machine; the waits end as soon as the
    // window is there.
    constexpr int kLimitMs = 30000;
    wnd.ShowWindow(pal::SW_SHOW);
    if (!QTest::qWaitForWindowExposed(&wnd, kLimitMs)) return false;
    wnd.activateWindow();
    return QTest::qWaitForWindowActive(&wnd, kLimitMs);
}

HostWindow::HostWindow(int width, int height, QPoint screen_pos, pal::DWORD style) {
    GuiApp();
    CreateEx(0, nullptr, "host", style & ~pal::WS_VISIBLE, screen_pos.x(), screen_pos.y(), width, height, 0,
             0);
    if (style & pal::WS_VISIBLE) ShowAndExpose(*this);
}

HostWindow::~HostWindow() {
    DestroyWindow();
}

ImageDC::ImageDC(int width, int height, pal::COLORREF fill) : image_(width, height, QImage::Format_RGB32) {
    image_.fill(pal::QColorOf(fill));
    AttachImage(&image_);
}

ImageDC::~ImageDC() {
    DeleteDC();
}

pal::COLORREF ImageDC::Pixel(int x, int y) const {
    return PixelAt(image_, x, y);
}

QImage Grab(pal::CWnd& wnd) {
    wnd.UpdateWindow();
    return wnd.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string SaveScreenshot(const QImage& image, const std::string& name) {
    const char* dir = std::getenv("QB_TEST_TMP");
    const QString path = QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QDir::tempPath())
                             .filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

pal::COLORREF PixelAt(const QImage& image, int x, int y) {
    if (!image.valid(x, y)) return pal::CLR_INVALID;
    const QRgb c = image.pixel(x, y);
    return pal::RGB(qRed(c), qGreen(c), qBlue(c));
}

QRect InkBounds(const QImage& image, pal::COLORREF background, QRect within) {
    if (within.isNull()) within = image.rect();
    within &= image.rect();
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (PixelAt(image, x, y) != background) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

double ContrastRatio(pal::COLORREF a, pal::COLORREF b) {
    const auto luminance = [](pal::COLORREF c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(pal::GetRValue(c)) + 0.7152 * channel(pal::GetGValue(c)) +
               0.0722 * channel(pal::GetBValue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double InkContrast(const QImage& image, pal::COLORREF background, QRect within) {
    const QRect ink = InkBounds(image, background, within);
    double best = 1.0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            best = std::max(best, ContrastRatio(PixelAt(image, x, y), background));
    return best;
}

namespace {
// The window that receives the input and the point in its coordinates: input goes through
// the window system path, so that Qt finds the window under the point (or the capture).
QWindow* TopWindow(pal::CWnd& wnd) {
    return wnd.window()->windowHandle();
}

QPoint WindowPoint(pal::CWnd& wnd, pal::POINT client) {
    pal::POINT p = client;
    wnd.ClientToScreen(&p);
    return wnd.window()->mapFromGlobal(QPoint(p.x, p.y));
}
}  // namespace

void Click(pal::CWnd& wnd, pal::POINT client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(TopWindow(wnd), button, modifiers, WindowPoint(wnd, client));
}

void MousePress(pal::CWnd& wnd, pal::POINT client, Qt::MouseButton button) {
    QTest::mousePress(TopWindow(wnd), button, Qt::NoModifier, WindowPoint(wnd, client));
}

void MouseRelease(pal::CWnd& wnd, pal::POINT client, Qt::MouseButton button) {
    QTest::mouseRelease(TopWindow(wnd), button, Qt::NoModifier, WindowPoint(wnd, client));
}

void DoubleClick(pal::CWnd& wnd, pal::POINT client) {
    QTest::mouseDClick(TopWindow(wnd), Qt::LeftButton, Qt::NoModifier, WindowPoint(wnd, client));
}

void MouseMove(pal::CWnd& wnd, pal::POINT client) {
    // The window system tells a window when the mouse enters it; QTest does not, so the first
    // move over a window brings the enter that lets Qt track enter and leave of the widgets.
    static QPointer<QWindow> entered;
    QWindow* top = TopWindow(wnd);
    const QPoint at = WindowPoint(wnd, client);
    if (entered != top) {
        QEnterEvent enter(at, at, top->mapToGlobal(at));
        QCoreApplication::sendEvent(top, &enter);
        entered = top;
    }
    QTest::mouseMove(top, at);
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool TypeFileNames(QFileDialog* dialog, const QString& names) {
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (box == nullptr) return false;
    box->setText(names);
    return true;
}

namespace {

// A shown modal dialog of the type: the active modal widget when it is one, else any other.
QDialog* ShownModal(const QMetaObject& type) {
    const auto fits = [&](QWidget* widget) -> QDialog* {
        auto* dialog = qobject_cast<QDialog*>(widget);
        return dialog != nullptr && dialog->isVisible() && dialog->isModal() &&
                       dialog->metaObject()->inherits(&type)
                   ? dialog
                   : nullptr;
    };
    if (QDialog* dialog = fits(QApplication::activeModalWidget())) return dialog;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (QDialog* dialog = fits(widget)) return dialog;
    return nullptr;
}

// Rejects (closes) every shown modal widget, the top one first.
void RejectModals() {
    for (int round = 0; round < 16; ++round) {
        QWidget* top = QApplication::activeModalWidget();
        if (top == nullptr) return;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
    }
}

}  // namespace

// Lives on the GUI thread, as the timer that polls for the dialog; the timer is deleted first.
struct DialogAnswer::Watch {
    const QMetaObject* type = nullptr;
    std::function<void(QDialog*)> answer;
    int limit_ms = 0;
    QElapsedTimer since;       // since the watch began, then since the answer
    QPointer<QDialog> dialog;  // the dialog answered
    bool answered = false;
    bool gave_up = false;
    std::unique_ptr<QTimer> timer;

    void Poll() {
        if (!answered) {
            if (QDialog* shown = ShownModal(*type)) {
                answered = true;
                dialog = shown;
                since.restart();
                // From the event loop rather than from this poll, so that the poll goes on while
                // the answer runs a loop of its own.
                QTimer::singleShot(0, timer.get(), [this] {
                    if (dialog) answer(dialog);
                });
            } else if (since.elapsed() > limit_ms) {
                GiveUp("no " + std::string(type->className()) + " showed");
            }
            return;
        }
        if (dialog.isNull() || !dialog->isVisible()) {
            timer->stop();
        } else if (since.elapsed() > limit_ms) {
            GiveUp("the " + std::string(type->className()) + " stayed after its answer");
        }
    }
    void GiveUp(const std::string& what) {
        ADD_FAILURE() << what << " within " << limit_ms << " ms";
        gave_up = true;
        timer->stop();
        RejectModals();
    }
};

DialogAnswer::DialogAnswer(const QMetaObject& type, std::function<void(QDialog*)> answer, int limit_ms)
    : watch_(std::make_shared<Watch>()) {
    watch_->type = &type;
    watch_->answer = std::move(answer);
    watch_->limit_ms = limit_ms;
    watch_->since.start();
    watch_->timer = std::make_unique<QTimer>();
    watch_->timer->setInterval(10);
    QObject::connect(watch_->timer.get(), &QTimer::timeout, [watch = watch_.get()] { watch->Poll(); });
    watch_->timer->start();
}

DialogAnswer::~DialogAnswer() {
    watch_->timer.reset();
    if (watch_->gave_up) return;
    if (!watch_->answered)
        ADD_FAILURE() << "no " << watch_->type->className() << " showed";
    else if (watch_->dialog && watch_->dialog->isVisible())
        ADD_FAILURE() << "the " << watch_->type->className() << " is still shown after its answer";
}

}  // namespace paltest
