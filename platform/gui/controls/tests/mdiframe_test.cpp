// The multiple-document frame: the client fills the frame, children open in the client's
// layer over its own painting, the active child, closing through WM_CLOSE, titles; input given to
// the frame's window as the window system gives it reaches the children, their frames and the
// client around them; Tab moves between a child's fields.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/controls/mdiframe.h"
#include "pal/dc.h"
#include "pal/dialog.h"
#include "pal/keys.h"
#include "paltest/guitest.h"

namespace {

// A client that paints itself a known colour.
class GreenClient : public pal::CWnd {
protected:
    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::RGB(0, 160, 0));
    }
};

class Child : public pal::CMDIChildWnd {
public:
    bool refuse_close = false;
    std::vector<pal::POINT> clicks;

protected:
    void OnClose() override {
        if (!refuse_close) pal::CMDIChildWnd::OnClose();
    }
    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::RGB(0, 0, 200));
    }
    void OnLButtonDown(pal::UINT, pal::CPoint p) override { clicks.push_back({p.x, p.y}); }
};

// A client that notes where it was clicked.
class ClickedClient : public GreenClient {
public:
    std::vector<pal::POINT> clicks;

protected:
    void OnLButtonDown(pal::UINT, pal::CPoint p) override { clicks.push_back({p.x, p.y}); }
};

// A point of a window in the coordinates of the frame's own window (what the window system hands
// the program).
QPoint InFrameWindow(const pal::CMDIFrameWnd& frame, const QWidget& w, QPoint local) {
    return w.mapTo(&frame, local);
}

// A click as the window system gives it: to the top-level window, which finds the widget under
// the point itself.
void ClickWindow(pal::CMDIFrameWnd& frame, QPoint at) {
    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

TEST(MdiFrame, ChildrenLiveInTheClientOverItsOwnPainting) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 500, 400}));
    GreenClient client;
    ASSERT_TRUE(frame.CreateClient(&client));
    EXPECT_EQ(client.GetClassName(), "MDIClient");
    ASSERT_TRUE(paltest::ShowAndExpose(frame));

    pal::RECT fr, cr;
    frame.GetClientRect(&fr);
    client.GetClientRect(&cr);
    EXPECT_EQ(cr.right, fr.right);
    EXPECT_EQ(cr.bottom, fr.bottom);
    frame.MoveWindow(0, 0, 600, 450);
    ASSERT_TRUE(paltest::WaitUntil([&] {
        pal::RECT a, b;
        frame.GetClientRect(&a);
        client.GetClientRect(&b);
        return a.right == b.right && a.bottom == b.bottom;
    }));

    EXPECT_EQ(frame.MDIGetActive(), nullptr);
    Child one, two;
    ASSERT_TRUE(one.Create("one", &frame, {10, 10, 160, 110}));
    ASSERT_TRUE(two.Create("two", &frame, {200, 150, 350, 250}));
    EXPECT_EQ(one.GetParent(), &client);
    EXPECT_TRUE(one.GetExStyle() & pal::WS_EX_MDICHILD);
    ASSERT_EQ(frame.MDIChildren().size(), 2u);
    EXPECT_EQ(frame.MDIGetActive(), &two);
    frame.MDIActivate(&one);
    EXPECT_EQ(frame.MDIGetActive(), &one);

    two.SetWindowText("renamed");
    EXPECT_EQ(frame.Area()->subWindowList().back()->windowTitle(), QString("renamed"));

    const QImage image = paltest::Grab(frame);
    paltest::SaveScreenshot(image, "mdiframe");
    EXPECT_EQ(paltest::PixelAt(image, 590, 440), pal::RGB(0, 160, 0));  // the client's own colour

    two.refuse_close = true;
    frame.MDICloseAll();
    ASSERT_EQ(frame.MDIChildren().size(), 1u);  // `two` declined
    EXPECT_EQ(frame.MDIChildren()[0], &two);
    EXPECT_FALSE(one.IsWindow());
}

// What the window shows (the window system's copy, not a fresh painting): where a child was
// before it moved or shrank, the client's own painting and its controls show again.
TEST(MdiFrame, TheClientAndItsControlsShowAgainWhereAChildWas) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 500, 400}));
    GreenClient client;
    ASSERT_TRUE(frame.CreateClient(&client));
    // A control of the client's own (as the ticker's lists are), under the children's layer.
    GreenClient control;
    ASSERT_TRUE(control.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, {80, 80, 140, 140}, &client, 7));
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    const auto shown = [&](QPoint in_client) {
        QApplication::processEvents();
        const QPoint at = client.mapTo(frame.window(), in_client);
        const QImage image = frame.windowHandle()->screen()->grabWindow(frame.window()->winId()).toImage();
        return image.pixelColor(at).rgb() & 0xFFFFFF;
    };
    const QRgb green = qRgb(0, 160, 0) & 0xFFFFFF;
    ASSERT_TRUE(paltest::WaitUntil([&] { return shown({100, 100}) == green; }));
    Child child;
    ASSERT_TRUE(child.Create("child", &frame, {10, 10, 210, 160}));
    ASSERT_TRUE(paltest::WaitUntil([&] { return shown({100, 100}) != green; }));  // the child
    QMdiSubWindow* sub = frame.Area()->subWindowList().front();
    sub->move(250, 200);
    EXPECT_TRUE(paltest::WaitUntil([&] { return shown({100, 100}) == green; }));
    sub->move(0, 0);
    ASSERT_TRUE(paltest::WaitUntil([&] { return shown({100, 100}) != green; }));
    sub->resize(60, 60);
    EXPECT_TRUE(paltest::WaitUntil([&] { return shown({100, 100}) == green; }));
}

TEST(MdiFrame, APlainClientWhenNoneIsGiven) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 300, 200}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_NE(frame.GetMDIClient(), nullptr);
    EXPECT_FALSE(frame.CreateClient());  // once
    Child child;
    ASSERT_TRUE(child.Create("c", &frame, {0, 0, 50, 50}));
    child.DestroyWindow();
    EXPECT_TRUE(frame.MDIChildren().empty());
}

// The children's layer covers the client but takes only the points of the children's frames:
// a click inside a child reaches the child, a click on a back child's caption activates it, a
// click beside every child reaches the client; a maximised child takes the whole client, and with
// no child left the client takes every point again.
TEST(MdiFrame, ClicksOnTheFrameWindowReachTheChildrenTheirCaptionsAndTheClientAround) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 600, 450}));
    ClickedClient client;
    ASSERT_TRUE(frame.CreateClient(&client));
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    Child back, front;
    ASSERT_TRUE(back.Create("back", &frame, {10, 10, 210, 160}));
    ASSERT_TRUE(front.Create("front", &frame, {250, 100, 450, 250}));
    ASSERT_EQ(frame.MDIGetActive(), &front);
    auto* back_frame = qobject_cast<QMdiSubWindow*>(back.parentWidget());
    ASSERT_NE(back_frame, nullptr);

    ClickWindow(frame, InFrameWindow(frame, front, {20, 30}));
    ASSERT_EQ(front.clicks.size(), 1u);
    EXPECT_EQ(front.clicks[0].x, 20);
    EXPECT_EQ(front.clicks[0].y, 30);

    // The back child's caption: the click activates it.
    QStyleOptionTitleBar option;
    option.initFrom(back_frame);
    const int caption = back_frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, back_frame);
    ClickWindow(frame, InFrameWindow(frame, *back_frame, {back_frame->width() / 3, caption / 2}));
    EXPECT_EQ(frame.MDIGetActive(), &back);

    // Beside both children: the client's own.
    ClickWindow(frame, InFrameWindow(frame, client, {560, 400}));
    ASSERT_EQ(client.clicks.size(), 1u);
    EXPECT_EQ(client.clicks[0].x, 560);
    EXPECT_EQ(client.clicks[0].y, 400);

    // Moved, the front child takes its new place and leaves its old one to the client.
    auto* front_frame = qobject_cast<QMdiSubWindow*>(front.parentWidget());
    front_frame->move(300, 200);
    ClickWindow(frame, InFrameWindow(frame, client, {255, 110}));
    EXPECT_EQ(client.clicks.size(), 2u);
    ClickWindow(frame, InFrameWindow(frame, front, {5, 5}));
    EXPECT_EQ(front.clicks.size(), 2u);

    // Maximised, a child takes every point of the client.
    front_frame->showMaximized();
    QApplication::processEvents();
    ClickWindow(frame, InFrameWindow(frame, client, {560, 400}));
    EXPECT_EQ(client.clicks.size(), 2u);
    EXPECT_EQ(front.clicks.size(), 3u);

    front.DestroyWindow();
    back.DestroyWindow();
    QApplication::processEvents();
    ClickWindow(frame, InFrameWindow(frame, client, {100, 100}));
    EXPECT_EQ(client.clicks.size(), 3u);
}

// A child has no icon of its own: its caption shows its frame's, whether it opened before the
// frame took its icon or after, and the frame's next icon as well.
TEST(MdiFrame, AChildsCaptionShowsItsFramesIcon) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 600, 450}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    const auto solid = [](QColor colour) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        return pal::CreateIconFromImage(image);
    };
    // The colour in the middle of the icon place of a child's caption, as its frame paints it.
    const auto shown = [](pal::CMDIChildWnd& child) {
        auto* sub = qobject_cast<QMdiSubWindow*>(child.parentWidget());
        if (sub == nullptr) return QColor();
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.titleBarFlags = sub->windowFlags();
        option.subControls = QStyle::SC_All;
        option.rect =
            QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
        const QRect place =
            sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarSysMenu, sub);
        return place.isValid() ? sub->grab().toImage().pixelColor(place.center()) : QColor();
    };
    Child before;
    ASSERT_TRUE(before.Create("before", &frame, {10, 10, 210, 160}));
    const pal::HICON red = solid(QColor(220, 0, 0)), blue = solid(QColor(0, 0, 220));
    frame.SetIcon(red, pal::TRUE);
    Child after;
    ASSERT_TRUE(after.Create("after", &frame, {250, 100, 450, 250}));
    // A frame just sized paints its caption as it was for a moment (the toolkit's own delay).
    const auto showsBoth = [&](QColor colour) {
        return paltest::WaitUntil([&] { return shown(before) == colour && shown(after) == colour; }, 10000);
    };
    EXPECT_TRUE(showsBoth(QColor(220, 0, 0)))
        << shown(before).name().toStdString() << " " << shown(after).name().toStdString();
    frame.SetIcon(blue, pal::TRUE);
    EXPECT_TRUE(showsBoth(QColor(0, 0, 220)))
        << shown(before).name().toStdString() << " " << shown(after).name().toStdString();
    after.DestroyWindow();
    before.DestroyWindow();
    frame.DestroyWindow();
    pal::DestroyIcon(red);
    pal::DestroyIcon(blue);
}

// A box of a child acts at the first click, whether the child was at the back or had been
// brought to the front by a click on its caption.
TEST(MdiFrame, TheCloseBoxClosesABackChildAndTheActiveOneAtTheFirstClick) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 600, 450}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    Child back, front;
    ASSERT_TRUE(back.Create("back", &frame, {10, 10, 210, 160}));
    ASSERT_TRUE(front.Create("front", &frame, {250, 100, 450, 250}));
    auto* back_frame = qobject_cast<QMdiSubWindow*>(back.parentWidget());
    QStyleOptionTitleBar option;
    option.initFrom(back_frame);
    option.titleBarFlags = back_frame->windowFlags();
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, back_frame->width(),
                        back_frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, back_frame));
    const QRect box = back_frame->style()->subControlRect(QStyle::CC_TitleBar, &option,
                                                          QStyle::SC_TitleBarCloseButton, back_frame);
    ASSERT_TRUE(box.isValid());
    const QPoint at = InFrameWindow(frame, *back_frame, box.center());
    QTest::mouseMove(frame.windowHandle(), at);
    QApplication::processEvents();
    ClickWindow(frame, at);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !back.IsWindow(); }, 3000));
    EXPECT_EQ(frame.MDIChildren().size(), 1u);

    // The same box of the active child, once activated by a click on its caption.
    auto* front_frame = qobject_cast<QMdiSubWindow*>(front.parentWidget());
    Child third;
    ASSERT_TRUE(third.Create("third", &frame, {20, 20, 220, 170}));
    ClickWindow(frame,
                InFrameWindow(frame, *front_frame, {front_frame->width() / 3, option.rect.height() / 2}));
    ASSERT_EQ(frame.MDIGetActive(), &front);
    const QPoint front_box = InFrameWindow(frame, *front_frame, box.center());  // frames of one size
    QTest::mouseMove(frame.windowHandle(), front_box);
    QApplication::processEvents();
    ClickWindow(frame, front_box);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !front.IsWindow(); }, 3000));
}

// Tab and Shift+Tab, typed into a child's form of standard controls, move the focus through its
// tab stops in creation order (a field without WS_TABSTOP is passed over) and wrap; the Tab
// character is not typed into the field.
TEST(MdiFrame, TabMovesBetweenTheFieldsOfAChildsForm) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 500, 400}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    Child child;
    ASSERT_TRUE(child.Create("form", &frame, {10, 10, 310, 210}));
    pal::CWnd form;
    ASSERT_TRUE(form.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, {0, 0, 300, 200}, &child, 1));
    const pal::DWORD field = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP;
    pal::CEdit first, second, label, third;
    pal::CButton button;
    ASSERT_TRUE(first.Create(field, {10, 10, 100, 30}, &form, 11));
    ASSERT_TRUE(second.Create(field, {10, 40, 100, 60}, &form, 12));
    ASSERT_TRUE(label.Create(field & ~pal::WS_TABSTOP, {10, 70, 100, 90}, &form, 13));  // no tab stop
    ASSERT_TRUE(button.Create("Go", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {10, 100, 100, 120},
                              &form, 14));
    ASSERT_TRUE(third.Create(field, {10, 130, 100, 150}, &form, 15));
    QApplication::processEvents();

    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(frame.windowHandle(), static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    };
    first.SetFocus();
    ASSERT_EQ(pal::CWnd::GetFocus(), &first);
    press(Qt::Key_A);
    press(Qt::Key_Tab);
    EXPECT_EQ(pal::CWnd::GetFocus(), &second);
    EXPECT_EQ(first.GetWindowText(), "a");
    const std::vector<pal::CWnd*> forward = {&button, &third, &first};
    for (pal::CWnd* next : forward) {
        press(Qt::Key_Tab);
        EXPECT_EQ(pal::CWnd::GetFocus(), next);
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(pal::CWnd::GetFocus(), &third);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(pal::CWnd::GetFocus(), &button);
    press(Qt::Key_B);
    third.SetFocus();
    press(Qt::Key_C);
    EXPECT_EQ(third.GetWindowText(), "c");
}

// Cascade, tile and the line-up of minimised children: cascade gives every child one size (never
// a mere title bar), steps each one down and right of the one below it and keeps them all inside
// the client, after a tiling too; tiles share the client above the minimised children; those lie
// in a row along the bottom.
TEST(MdiFrame, ArrangementsStepInsideShareTheClientAndLineUpTheMinimised) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 900, 700}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    Child a, b, c, d;
    ASSERT_TRUE(a.Create("a", &frame, {300, 200, 620, 440}));
    ASSERT_TRUE(b.Create("b", &frame, {10, 10, 410, 310}));
    ASSERT_TRUE(c.Create("c", &frame, {50, 60, 250, 160}));
    ASSERT_TRUE(d.Create("d", &frame, {0, 0, 100, 100}));
    const auto subs = frame.Area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 4);
    const QRect inside(QPoint(0, 0), frame.Area()->viewport()->size());
    // Every child that is not minimised lies wholly inside the client, all of one size, well
    // over a title bar high.
    const auto one_size_inside = [&] {
        const QSize size = subs[0]->size();
        EXPECT_GT(size.height(), 200);
        for (QMdiSubWindow* sub : subs) {
            if (sub->isMinimized()) continue;
            EXPECT_TRUE(inside.contains(sub->geometry())) << sub->windowTitle().toStdString();
            EXPECT_EQ(sub->size(), size) << sub->windowTitle().toStdString();
        }
    };

    frame.MDICascade();
    // Bottom of the stacking order first: a, b, c, d (d was made last and is on top).
    const auto stacked = frame.Area()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 4);
    one_size_inside();
    EXPECT_EQ(stacked[0]->pos(), QPoint(0, 0));
    const QPoint step = stacked[1]->pos() - stacked[0]->pos();
    EXPECT_GT(step.x(), 10);
    EXPECT_EQ(step.x(), step.y());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(stacked[i]->pos(), stacked[0]->pos() + i * step) << i;
    EXPECT_EQ(stacked.back(), subs[3]);  // the order of the stack is kept

    // One child minimised: the others tile the client above its row, each gets a full share.
    subs[3]->showMinimized();
    const QSize client = frame.Area()->viewport()->size();
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        frame.MDITile(horizontal);
        const int icons = subs[3]->height();
        int covered = 0;
        for (int i = 0; i < 3; ++i) {
            const QRect r = subs[i]->geometry();
            EXPECT_EQ(horizontal ? r.width() : r.height(),
                      horizontal ? client.width() : client.height() - icons);
            EXPECT_EQ(horizontal ? r.top() : r.left(), covered) << i;
            covered += horizontal ? r.height() : r.width();
        }
        EXPECT_EQ(covered, horizontal ? client.height() - icons : client.width());
        EXPECT_EQ(subs[3]->geometry().bottom(), client.height() - 1);  // the icon stays at the bottom
    }

    // Cascade after a tile (the children as wide as the client) keeps them inside it; the icons
    // go back to the bottom left row.
    subs[2]->showMinimized();
    subs[3]->move(200, 100);
    frame.MDIIconArrange();
    EXPECT_EQ(subs[2]->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(subs[3]->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(std::min(subs[2]->x(), subs[3]->x()), 0);
    EXPECT_EQ(std::abs(subs[2]->x() - subs[3]->x()), subs[2]->width());
    frame.MDITile(true);
    frame.MDICascade();
    one_size_inside();
    EXPECT_EQ(subs[1]->pos() - subs[0]->pos(), step);
    EXPECT_TRUE(subs[2]->isMinimized());
}

// A strip kept at the top of the client stays the client's own: a child opened at the top left,
// maximised or tiled lies below it, and a click in the strip reaches the client.
TEST(MdiFrame, TheClientsStripStaysFreeOfTheChildren) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ClickedClient client;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 900, 700}));
    ASSERT_TRUE(frame.CreateClient(&client));
    frame.SetClientStrip(28);
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    Child a, b;
    ASSERT_TRUE(a.Create("a", &frame, {0, 0, 320, 240}));
    ASSERT_TRUE(b.Create("b", &frame, {40, 20, 300, 200}));
    const auto subs = frame.Area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    pal::RECT rc;
    client.GetClientRect(&rc);
    // The top of a child's frame, in the client's coordinates.
    const auto top_in_client = [&](QWidget* sub) { return sub->mapTo(&client, QPoint(0, 0)).y(); };
    const auto arrange = std::vector<std::pair<const char*, std::function<void()>>>{
        {"opened", [] {}},
        {"maximised", [&] { subs[1]->showMaximized(); }},
        {"tiled", [&] { frame.MDITile(true); }},
        {"cascaded", [&] { frame.MDICascade(); }},
    };
    for (const auto& [what, how] : arrange) {
        SCOPED_TRACE(what);
        how();
        QApplication::processEvents();
        for (QMdiSubWindow* sub : subs)
            EXPECT_GE(top_in_client(sub), 28);
        if (std::string(what) == "tiled") {
            EXPECT_EQ(subs[0]->width(), rc.right);  // across the client
        }
        client.clicks.clear();
        ClickWindow(frame, InFrameWindow(frame, client, QPoint(rc.right / 2, 10)));
        ASSERT_EQ(client.clicks.size(), 1u);
        EXPECT_EQ(client.clicks[0].y, 10);
    }
}

// A modal dialog opened from a window inside the child the user works in: while the dialog runs
// its owner is disabled, which takes the focus from the field in it; when the dialog ends, that
// field has the focus again and its child is still the active one (not the child made first,
// whose field comes first in the frame's focus chain).
TEST(MdiFrame, AModalDialogHandsTheFocusBackToTheChildItWasOpenedFrom) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 600, 450}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    const pal::DWORD field = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP;
    Child first, working;
    ASSERT_TRUE(first.Create("first", &frame, {10, 10, 260, 160}));
    pal::CEdit first_field;
    ASSERT_TRUE(first_field.Create(field, {10, 10, 100, 30}, &first, 11));
    ASSERT_TRUE(working.Create("working", &frame, {200, 100, 500, 300}));
    // The view inside the child, whose field has the focus, opens the dialog.
    pal::CWnd view;
    ASSERT_TRUE(view.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, {0, 0, 300, 200}, &working, 1));
    pal::CEdit working_field;
    ASSERT_TRUE(working_field.Create(field, {10, 10, 100, 30}, &view, 12));
    QApplication::processEvents();
    working_field.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &working_field; }, 3000));
    ASSERT_EQ(frame.MDIGetActive(), &working);

    pal::CDialog dialog(100u, &view);
    dialog.m_template.caption = "question";
    dialog.m_template.rect = {50, 50, 250, 180};
    bool owner_disabled = false;
    QTimer::singleShot(300, [&] {
        owner_disabled = !view.IsWindowEnabled();
        dialog.SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(pal::IDOK), 0);
    });
    EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    EXPECT_TRUE(owner_disabled);
    // The window system gives the frame back its activation.
    frame.windowHandle()->requestActivate();
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &working_field; }, 3000))
        << pal::CWnd::GetFocus();
    EXPECT_EQ(frame.MDIGetActive(), &working);
}

}  // namespace
