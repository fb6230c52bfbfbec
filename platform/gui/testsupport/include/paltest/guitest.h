#pragma once

// Window test support: the offscreen application, a shown host window, image DCs, screenshots
// under QB_TEST_TMP, pixel reads and mouse input at client coordinates.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

#include "pal/dc.h"
#include "pal/wnd.h"

namespace paltest {

// The test process's QApplication (offscreen platform), made on first use and kept until exit.
QApplication& GuiApp();

// A top-level popup window, shown and exposed on the offscreen screen with its client area at
// `screen_pos`; tests create child windows on it.
class HostWindow : public pal::CWnd {
public:
    explicit HostWindow(int width = 200, int height = 150, QPoint screen_pos = QPoint(40, 30),
                        pal::DWORD style = pal::WS_POPUP | pal::WS_VISIBLE);
    ~HostWindow() override;
};

// Shows a top-level window and waits until it is exposed; true when it is.
bool ShowAndExpose(pal::CWnd& wnd);

// A DC that draws into its own image (white unless told).
class ImageDC : public pal::CDC {
public:
    ImageDC(int width, int height, pal::COLORREF fill = pal::RGB(255, 255, 255));
    ~ImageDC() override;
    ImageDC(const ImageDC&) = delete;
    ImageDC& operator=(const ImageDC&) = delete;
    // A copy of the picture so far.
    QImage Image() const { return image_.copy(); }
    pal::COLORREF Pixel(int x, int y) const;

private:
    QImage image_;
};

// Paints what the window has pending and returns its picture (the whole window rectangle).
QImage Grab(pal::CWnd& wnd);
// Saves an image as <QB_TEST_TMP>/<name>.png; returns the path, empty on failure.
std::string SaveScreenshot(const QImage& image, const std::string& name);
pal::COLORREF PixelAt(const QImage& image, int x, int y);
// The smallest rectangle around the pixels (inside `within`, default the whole image) whose
// colour differs from `background`; an empty rectangle when there are none.
QRect InkBounds(const QImage& image, pal::COLORREF background, QRect within = QRect());
// The WCAG contrast ratio of two colours (1 for equal colours to 21 for black on white).
double ContrastRatio(pal::COLORREF a, pal::COLORREF b);
// How well the ink inside `within` (default the whole image) stands out from `background`: the
// highest contrast ratio of any of its pixels against it; 1 when there is no ink. Anti-aliased
// text has a few pixels of its full colour, so readable text reaches its colour's ratio.
double InkContrast(const QImage& image, pal::COLORREF background, QRect within = QRect());

// Mouse input at a point of the window's client area, through the window system's path (the
// top-level window's QWindow), so that it reaches the window under the point or the capture.
void Click(pal::CWnd& wnd, pal::POINT client, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(pal::CWnd& wnd, pal::POINT client);
// A press and a release apart (a held button); points may lie outside the client area.
void MousePress(pal::CWnd& wnd, pal::POINT client, Qt::MouseButton button = Qt::LeftButton);
void MouseRelease(pal::CWnd& wnd, pal::POINT client, Qt::MouseButton button = Qt::LeftButton);
void MouseMove(pal::CWnd& wnd, pal::POINT client);
// Runs the event loop until `done` or the time-out; true when done.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 5000);

// Answers the next modal dialog of a type (a QDialog subclass) that the code under test runs in
// its own modal loop, from that loop: once a dialog of the type shows modal, `answer` runs on it,
// and the dialog must then close. A dialog that does not show within the limit, or stays after
// its answer (a refused accept, a box of its own over it), fails the test, and every modal
// dialog then shown is rejected, so that the loop that waits for it ends: never a hang. Made
// before the call that runs the dialog; its end checks that the dialog was answered and closed.
class DialogAnswer {
public:
    DialogAnswer(const QMetaObject& type, std::function<void(QDialog*)> answer, int limit_ms);
    ~DialogAnswer();
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;  // shared with the timer that polls
};

// Types `names` into the file chooser's name box ("\"a.txt\" \"b.txt\"" for more than one), as a
// user does: QFileDialog::selectFile leaves the box alone while it has the keyboard focus, which
// it takes once the chooser is active. False when the chooser has no such box.
bool TypeFileNames(QFileDialog* dialog, const QString& names);

template <class D>
DialogAnswer AnswerDialog(std::function<void(D*)> answer, int limit_ms = 30000) {
    return DialogAnswer(
        D::staticMetaObject, [answer](QDialog* dialog) { answer(static_cast<D*>(dialog)); }, limit_ms);
}

}  // namespace paltest
