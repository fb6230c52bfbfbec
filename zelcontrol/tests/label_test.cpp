// The label's look (disabled borders, distributed text), its copy command, and the link label's
// click: answered by the parent, opened as a web link, refused for other schemes, ignored
// outside the text; its underline over the parent's font.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "../controls/controls.h"
#include "pal/controls/menu.h"
#include "zctest.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"

using pal::RECT;
using pal::RGB;

namespace {

// The control id given to the labels and links created below.
constexpr pal::UINT kId = 41;

// Plays the owner of a link: it keeps the wParam of each WM_ZELCTRL_EVENT and replies with answer,
// which decides whether the link opens its address. With 0, the default, the link opens it; with 1
// it takes the click as handled. Other messages go on to HostWindow.
class NoticeParent : public paltest::HostWindow {
public:
    NoticeParent() : HostWindow(220, 120) {}
    std::vector<pal::WPARAM> notices;
    pal::LRESULT answer = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            notices.push_back(wParam);
            return answer;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// Swaps the link opener for one that only records addresses, so a clicked link starts no browser
// and a test can count what would have been opened.
class Labels : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(1);
        opened.clear();
        zelcontrol::SetLinkOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The opener captures this fixture, and gtest builds a new fixture for each test: left in
    // place, it would write into the opened list of a destroyed one.
    void TearDown() override { zelcontrol::SetLinkOpener({}); }

    // Moves the real cursor, which the link's hover check reads apart from the mouse messages it
    // gets. The point is passed by value, so the conversion to screen coordinates leaves the
    // caller's untouched.
    static void PointAt(pal::CWnd& wnd, pal::POINT client) {
        wnd.ClientToScreen(&client);
        QCursor::setPos(client.x, client.y);
    }

    std::vector<std::string> opened;
};

// The label is 60 by 30, so row 15 crosses the left border halfway down, clear of the top and
// bottom ones. Equal colours on all sides give the disabled frame: role 30 in the outermost pixel
// and role 29 in the next, in place of the blue set here.
TEST_F(Labels, DisabledLabelWithEqualBordersShowsOneFrameInRole30AndNoneWhenUnequal) {
    NoticeParent parent;
    CLabelEx label;
    ASSERT_TRUE(label.Create("x", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 70, 40}, &parent, kId));
    label.SetBorderStyle(2);
    label.SetBorderColor(RgbMakePimColor(RGB(0, 0, 200)));
    label.EnableWindow(pal::FALSE);
    QImage image = paltest::Grab(label);
    zctest::SaveArtefact(image, "label_disabled_equal_borders");
    EXPECT_EQ(paltest::PixelAt(image, 0, 15), zelGetColor2(30, 0));
    EXPECT_EQ(paltest::PixelAt(image, 1, 15), zelGetColor2(29, 0));

    // Only the top differs from the other sides now, yet the left edge is the one checked: a
    // single unequal side takes the frame off there too and the background shows.
    label.SetBorderColorTop(RgbMakePimColor(RGB(200, 0, 0)));
    image = paltest::Grab(label);
    EXPECT_EQ(paltest::PixelAt(image, 0, 15), PimColorGetColor(label.GetBackColor(), 0, 0));
}

TEST_F(Labels, DistributedPlacementSpreadsTheLettersBetweenTheIndents) {
    NoticeParent parent;
    CLabelEx label;
    ASSERT_TRUE(label.Create("", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 120, 24}, &parent, kId));
    // No border, since its pixels would count as ink and reach both edges whatever the letters do.
    label.SetBorderStyle(0);
    label.SetTextAlignment(zelcontrol::CTA_MIDDLEDISTRIBUTED);
    label.SetText("ABC");
    const QImage image = paltest::Grab(label);
    const QRect ink = paltest::InkBounds(image, PimColorGetColor(label.GetBackColor(), 0, 0));
    ASSERT_FALSE(ink.isEmpty());
    // In 120 pixels the ink must begin by pixel 4 and end at 115 or later. The slack beyond the
    // indent leaves room for the blank margins of the glyphs themselves. Text flush to one side
    // would miss the other bound.
    EXPECT_LE(ink.left(), 2 + 2);  // indent 2 on each side
    EXPECT_GE(ink.right(), 120 - 2 - 3);
    zctest::SaveArtefact(image, "label_distributed");
}

TEST_F(Labels, CopyMenuPutsExactlyTheTextOnTheClipboardAndIsOffByDefault) {
    NoticeParent parent;
    CLabelEx label;
    ASSERT_TRUE(label.Create("", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 100, 20}, &parent, kId));
    label.SetText("Price 1,500");
    QGuiApplication::clipboard()->setText("before");
    bool menu_shown = false;
    // Fires inside the menu's loop if the click opens one, else in processEvents below. Either way
    // it has run before menu_shown, held by reference, goes out of scope.
    QTimer::singleShot(0, [&] { menu_shown = pal::GetTrackedMenuWindow() != 0; });
    paltest::Click(label, pal::POINT{5, 5}, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu_shown);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");

    label.SetCopyMenu(pal::TRUE);
    std::string item;
    // Queued before the click, because the click returns only once the menu has closed: the keys
    // have to come from within the menu's loop. Down marks the first entry and Return picks it. A
    // failed ASSERT in here leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        zctest::SaveArtefact(paltest::Grab(*wnd), "label_copy_menu");
        QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    paltest::Click(label, pal::POINT{5, 5}, Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Price 1,500");
}

// The owner frees the label while its copy menu runs (a timer's handler, say): the "Copy" the
// user then picks reaches nothing of the freed label.
TEST_F(Labels, FreedWhileItsCopyMenuRunsCopiesNothing) {
    NoticeParent parent;
    // On the heap, since the timer deletes it while the right-button message is still being
    // handled.
    auto* label = new CLabelEx;
    ASSERT_TRUE(label->Create("", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 100, 20}, &parent, kId));
    label->SetText("left behind");
    label->SetCopyMenu(pal::TRUE);
    QGuiApplication::clipboard()->setText("before");
    bool freed = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        delete label;
        freed = true;
        if (pal::GetTrackedMenuWindow() == 0) return;  // the menu ended with its owner
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    // The right press as the label's window receives it.
    const pal::HWND hwnd = label->m_hWnd;
    // Sent through the saved handle, as Click would hold a reference to a label that is gone by
    // the time the menu ends.
    pal::SendMessage(hwnd, pal::WM_RBUTTONDOWN, pal::MK_RBUTTON, pal::MAKELPARAM(5, 5));
    // The timer's lambda refers to locals of this test, so the test must not end before it has
    // run. Events still queued after that are handled before the clipboard is read.
    ASSERT_TRUE(paltest::WaitUntil([&] { return freed; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
}

TEST_F(Labels, LinkClickedOnItsTextIsAnsweredByTheParentOrOpened) {
    NoticeParent parent;
    CLinkLabelEx link;
    ASSERT_TRUE(link.Create("Quotes", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 210, 30}, &parent, kId));
    link.SetUrl("https://example.test/quotes");

    // Beyond the text's width: nothing.
    PointAt(link, pal::POINT{180, 5});
    paltest::Click(link, pal::POINT{180, 5});
    EXPECT_TRUE(parent.notices.empty());
    EXPECT_TRUE(opened.empty());

    // On the text, parent answers 1: visited, no link opened.
    parent.answer = 1;
    PointAt(link, pal::POINT{3, 5});
    paltest::Click(link, pal::POINT{3, 5});
    ASSERT_EQ(parent.notices.size(), 1u);
    // The low word is the control id and the high word the event: 41 | (113 << 16) = 7405609.
    EXPECT_EQ(parent.notices[0], static_cast<pal::WPARAM>(kId | (113 << 16)));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(link.GetVisited());

    // Parent answers 0: the link opens.
    parent.answer = 0;
    // Cleared so that the last check proves opening the link marks it visited as well. The cursor
    // still rests on the text from the step before.
    link.SetVisited(pal::FALSE);
    paltest::Click(link, pal::POINT{3, 5});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.test/quotes");
    EXPECT_TRUE(link.GetVisited());
    zctest::SaveArtefact(paltest::Grab(parent), "link_label");
}

TEST_F(Labels, OnlyWebLinksOpen) {
    // Other schemes, a bare path and, last, a web scheme with no host behind it, which is refused
    // too. The recorder must stay empty as well: a refused address never gets as far as the
    // opener.
    const std::string refused[] = {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "ftp://x.test/a",
                                   "http://"};
    for (const std::string& url : refused)
        EXPECT_FALSE(zelcontrol::OpenLink(url)) << url;
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(zelcontrol::OpenLink("http://example.test/a?b=1"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(Labels, LinkKeepsItsUnderlineChoiceOverTheParentsFont) {
    NoticeParent parent;
    CLinkLabelEx link;
    ASSERT_TRUE(link.Create("Go", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 80, 20}, &parent, kId));
    pal::LOGFONT lf;
    link.GetFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfUnderline, 1);

    link.SetUnderline(pal::FALSE);
    pal::CFont parent_font;
    // The 1 after weight and italic asks for an underline, so the 0 read back below can come only
    // from the link's own choice. Weight 700 shows that the rest of the font was taken over.
    parent_font.CreateFont(16, 0, 0, 0, 700, 0, 1, 0, pal::DEFAULT_CHARSET, 0, 0, 0, 0, "Kib Text");
    link.SetFont(&parent_font);
    link.GetFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfWeight, 700);
}

// Switching the underline once the parent has given the link its font keeps that font's face,
// height and weight: only the underline changes.
TEST_F(Labels, UnderlineSwitchedAfterTheParentsFontKeepsThatFont) {
    // The underline chosen before the link has a window, and the one chosen after it got the
    // parent's font. The third pair below sets the same value twice, so a call that changes
    // nothing must keep the font too.
    struct Case {
        pal::BOOL first;
        pal::BOOL then;
    };
    for (const Case& c :
         {Case{pal::TRUE, pal::FALSE}, Case{pal::FALSE, pal::TRUE}, Case{pal::TRUE, pal::TRUE}}) {
        SCOPED_TRACE(testing::Message() << "underline " << c.first << " then " << c.then);
        NoticeParent parent;
        CLinkLabelEx link;
        link.SetUnderline(c.first);
        ASSERT_TRUE(link.Create("Go", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 80, 20}, &parent, kId));
        pal::CFont parent_font;
        parent_font.CreateFont(20, 0, 0, 0, 700, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0, 0, 0, "Parent Face");
        link.SetFont(&parent_font);
        link.SetUnderline(c.then);
        // Zeroed, so that a GetLogFont that filled in nothing would fail the height, weight and
        // face checks.
        pal::LOGFONT lf{};
        ASSERT_NE(link.GetFont(), nullptr);
        link.GetFont()->GetLogFont(&lf);
        EXPECT_EQ(lf.lfUnderline, c.then ? 1 : 0);
        EXPECT_EQ(lf.lfHeight, 20);
        EXPECT_EQ(lf.lfWeight, 700);
        EXPECT_STREQ(lf.lfFaceName, "Parent Face");
    }
}

}  // namespace

namespace {

TEST_F(Labels, LinkTurnsToItsHoverColourWhileTheMouseIsOverItsText) {
    NoticeParent parent;
    CLinkLabelEx link;
    ASSERT_TRUE(link.Create("Quotes", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 210, 30}, &parent, kId));
    link.SetHoverColor(RgbMakePimColor(RGB(0, 160, 0)));
    PointAt(link, pal::POINT{3, 5});
    // lParam packs the client point (3, 5) with y in the high word. The cursor is put there first,
    // because the timer goes by its real position and would end the hover again.
    link.SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 3);
    ASSERT_TRUE(paltest::WaitUntil([&] { return link.IsOverText() != 0; }));
    const QImage hot = paltest::Grab(link);
    zctest::SaveArtefact(hot, "link_label_hover");
    const pal::COLORREF green = PimColorGetColor(RgbMakePimColor(RGB(0, 160, 0)), 0, 0);
    bool seen = false;
    // Smoothed glyph edges blend with the background, so only some pixels carry the pure colour;
    // one match in the first 60 by 20 pixels is enough.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            seen |= paltest::PixelAt(hot, x, y) == green;
    EXPECT_TRUE(seen);
    // The mouse moves off the text: the timer notices and the link colour comes back.
    PointAt(link, pal::POINT{180, 5});
    // No mouse message is sent for this step, so without that timer the wait would run out.
    ASSERT_TRUE(paltest::WaitUntil([&] { return link.IsOverText() == 0; }));
}

}  // namespace
