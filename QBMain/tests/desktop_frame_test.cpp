// The frame's own parts on a real X server in the demo's world, driven by real pointer events:
// the program's icon as the window manager gets it and as the screens' captions show it, and the
// menus of the frame opened where the user asks for them.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class FrameParts : public TraderDesktop {
protected:
    FrameParts() : TraderDesktop("frame") {}
};

// The program's icon: the picture of resource 7099.
QImage ProgramIcon() {
    return QImage(QBTEST_TRADE_DIR "/res/QBMain/icon/7099.png").convertToFormat(QImage::Format_ARGB32);
}

// The mean difference of the colour channels of two pictures of one size, over the pixels the
// second covers wholly (a pixel drawn over a background is that background where it is clear).
double Difference(const QImage& shown, const QImage& expected, QPoint at = {}) {
    double sum = 0;
    int counted = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            if (qAlpha(e) < 250) continue;
            const QRgb s = shown.pixel(at.x() + x, at.y() + y);
            sum +=
                std::abs(qRed(s) - qRed(e)) + std::abs(qGreen(s) - qGreen(e)) + std::abs(qBlue(s) - qBlue(e));
            ++counted;
        }
    return counted < expected.width() * expected.height() / 2 ? std::numeric_limits<double>::max()
                                                              : sum / (3.0 * counted);
}

// The least difference between the icon, at a size a caption draws a small icon (the style
// chooses it), and any place at the caption's left end: where a caption shows its window's icon.
double IconAtTheLeftEnd(const QImage& screen, const Caption& caption) {
    double best = std::numeric_limits<double>::max();
    for (int size = 14; size <= 20; ++size) {
        const QImage icon = ProgramIcon().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = caption.top - 4; y <= caption.bottom - size + 4; ++y)
            for (int x = caption.left - 2; x <= caption.left + 24; ++x)
                if (x >= 0 && y >= 0 && x + size <= screen.width() && y + size <= screen.height())
                    best = std::min(best, Difference(screen, icon, QPoint(x, y)));
    }
    return best;
}

// The program's icon is the frame's: the window manager and a task bar get its picture in every
// size the frame gives, and the caption of each screen inside the frame shows it, the start page's
// as a screen opened after it, rather than the toolkit's own.
TEST_F(FrameParts, TheProgramsIconIsTheFramesAndEachScreensInside) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const QImage icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const std::vector<QImage> given = desk_.WindowIcons(frame_);
    ASSERT_FALSE(given.empty()) << "the frame gives the window manager no icon";
    for (const QImage& picture : given) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        const QImage expected = icon.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(Difference(picture, expected), 8.0);
    }
    const auto screenShowsTheIcon = [&](const char* name) {
        SCOPED_TRACE(name);
        const Caption caption = ActiveScreen();
        Shot(std::string("frame_icon_") + name);
        EXPECT_LT(IconAtTheLeftEnd(last_, caption), 12.0) << "the screen's caption shows another icon";
    };
    screenShowsTheIcon("start_page");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kOrderStatusScreen));
    screenShowsTheIcon("order_status");
}

// The frame's own menu and a screen's caption menu each open with their corner at the pointer,
// wherever the right click is on the frame: on its caption, on the ticker background under the
// screens, and on a screen's caption.
TEST_F(FrameParts, ItsMenusOpenAtThePointer) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const Caption start = ActiveScreen();
    const struct Place {
        const char* name;
        int x, y;
    } places[] = {
        {"frame_caption", fg.x + 300, fg.y + 12},
        {"ticker_background", fg.x + fg.width / 2, fg.y + fg.height - 300},
        {"ticker_background_left", fg.x + 200, fg.y + fg.height - 250},
        {"screen_caption", start.left + start.Width() / 3, start.Middle()},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        desk_.Click(p.x, p.y, 3);
        std::vector<unsigned long> menus;
        ASSERT_TRUE(PumpUntil(
            [&] {
                menus = desk_.Popups("QBMain");
                return menus.size() == 1;
            },
            30s))
            << "no menu opened";
        Settle(300ms);
        Shot(std::string("frame_menu_") + p.name);
        const WindowGeometry menu = desk_.Geometry(menus.front());
        EXPECT_EQ(menu.x, p.x) << "the menu opened " << menu.x - p.x << " pixels right of the pointer";
        EXPECT_EQ(menu.y, p.y) << "the menu opened " << menu.y - p.y << " pixels below the pointer";
        desk_.Key("Escape");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
        Settle(500ms);  // clicks apart
    }
}

}  // namespace
