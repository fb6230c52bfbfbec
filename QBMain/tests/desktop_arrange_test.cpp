// The screens inside the frame on a real X server with a window manager, in the demo's world,
// driven by real pointer and key events only: arranged from the frame's View menu (cascade, the
// two tilings, the minimised screens lined up), a back screen brought forward by its caption and
// maximised, restored, moved, sized by its edge and closed by its boxes; the order status grid
// scrolled by its arrows, the wheel and its thumb; its account box opened and chosen from by the
// mouse and by the keys. Each step is checked against the program's log (the places and sizes of
// the screens after an arrangement, the screens open, the host's record of the inquiry) and the
// screen's picture, which is saved in the test's folder.

#include <algorithm>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

// The vertical shift (in pixels, 0 to `most`) that brings the rows of `before` to where they are
// in `after` (content moved up by that much), -1 when none does. Both are the same region of two
// pictures.
int RowsShift(const QImage& before, const QImage& after, int most) {
    for (int shift = 0; shift <= most && shift < before.height(); ++shift) {
        bool same = true;
        for (int y = 0; same && y + shift < before.height(); ++y)
            for (int x = 0; same && x < before.width(); ++x)
                same = before.pixel(x, y + shift) == after.pixel(x, y);
        if (same) return shift;
    }
    return -1;
}

class ScreensOnTheDesktop : public TraderDesktop {
protected:
    ScreensOnTheDesktop() : TraderDesktop("arrange") {}

    // The frame's menu from the keyboard: F10 opens it under the frame's caption with its first
    // item chosen; then `keys`.
    void MenuKeys(const std::string& keys) {
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        desk_.Key("F10");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
        desk_.Key(keys);
    }
    // Waits for the log's next line of an arrangement and returns its places and sizes.
    std::vector<WindowGeometry> WaitArranged(std::size_t log_before, const std::string& what) {
        const std::string head = "Quillbarrow arranged " + what + ":";
        EXPECT_TRUE(PumpUntil([&] { return Log().find(head, log_before) != std::string::npos; }, 30s))
            << Log();
        return Arranged(Log(), what);
    }
    // An arrangement of the View menu (the menu's last item), by its place in that menu and the
    // keys: End, Right opens it with its first item chosen.
    std::vector<WindowGeometry> ArrangeByKeys(int item, const std::string& what) {
        const std::size_t before = Log().size();
        std::string keys = "End Right";
        for (int i = 0; i < item; ++i)
            keys += " Down";
        MenuKeys(keys + " Return");
        return WaitArranged(before, what);
    }
    // The screens' area of the frame (screen coordinates): its client inside its own caption and
    // border, below the screen-number strip.
    QRect ClientArea() const {
        const WindowGeometry fg = desk_.Geometry(frame_);
        return QRect(fg.x + kFrameBorder, fg.y + kScreensTop, fg.width - 2 * kFrameBorder,
                     fg.height - kScreensTop - kFrameBorder);
    }
};

std::string SizeText(const WindowGeometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height);
}

// The screens (their clients, as the log gives them) are of one size and lie inside `area`.
void ExpectOneSizeInside(const std::vector<WindowGeometry>& screens, const QRect& area) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE(i);
        const WindowGeometry& g = screens[i];
        EXPECT_EQ(SizeText(g), SizeText(screens[0]));
        EXPECT_GE(g.x, area.left());
        EXPECT_GE(g.y, area.top());
        EXPECT_LE(g.x + g.width, area.right() + 1);
        EXPECT_LE(g.y + g.height, area.bottom() + 1);
    }
}

// The View menu: the screens cascade inside the client at one size, also after a tiling; they
// tile one above another (the menu worked by the mouse) and side by side, filling the client
// area; a back screen comes forward by its caption and is maximised, restored, moved, sized by
// its edge and closed; the minimised screens line up along the bottom; "Close All Screen" closes
// them. The order status, opened again and maximised, shows a day of orders longer than it: its
// grid scrolls and its account box chooses.
TEST_F(ScreensOnTheDesktop, AreArrangedMovedSizedScrolledAndChosenFrom) {
    // A day of orders longer than the order status shows.
    qbdemo::WriteOrderFixtures(fixtures_, 30);
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 0, qbdemo::kOrderScreen));        // Trading > Order
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));  // Trading > Order status
    const QRect area = ClientArea();

    // With no screen minimised, the icons' line-up moves nothing: the log gives the screens as
    // they opened (the start page, the order screen, the order status).
    const std::vector<WindowGeometry> opened = ArrangeByKeys(5, "icons");
    ASSERT_EQ(opened.size(), 3u) << Log();

    // Cascade: the screens take one size; each lies one step (a caption and a border) down and
    // right of the one below it, the lowest at the client's top left, all inside the client.
    const std::vector<WindowGeometry> cascade = ArrangeByKeys(2, "cascade");
    Shot("arrange_02_cascade");
    ASSERT_EQ(cascade.size(), 3u) << Log();
    ExpectOneSizeInside(cascade, area);
    std::vector<WindowGeometry> stepped = cascade;
    std::sort(stepped.begin(), stepped.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const int step = stepped[1].x - stepped[0].x;
    EXPECT_GT(step, 10);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(stepped[i].x - stepped[i - 1].x, step) << i;
        EXPECT_EQ(stepped[i].y - stepped[i - 1].y, step) << i;
    }

    // Tiled one above another, chosen with the mouse: F10, a click on View (the last of the
    // menu's equal items), a click on "Tiled horizontal arrangement" (its fourth item, after a
    // separator; a separator is under half an item high).
    std::vector<WindowGeometry> rows;
    {
        const std::size_t before = Log().size();
        ASSERT_NO_FATAL_FAILURE(MenuKeys(""));
        const std::vector<unsigned long> menus = desk_.Popups("QBMain");
        ASSERT_EQ(menus.size(), 1u);
        const WindowGeometry root = desk_.Geometry(menus.front());
        const int item = (root.height - 6) / 5;  // Setup, the three screen groups, View
        desk_.Click(root.x + root.width / 2, root.y + root.height - 3 - item / 2);
        std::vector<unsigned long> open;
        ASSERT_TRUE(PumpUntil(
            [&] {
                open = desk_.Popups("QBMain");
                return open.size() == 2;
            },
            30s));
        const auto view =
            std::find_if(open.begin(), open.end(), [&](unsigned long w) { return w != menus.front(); });
        const WindowGeometry vg = desk_.Geometry(*view);
        const int separator = (vg.height - 6 - 7 * item) / 2;
        ASSERT_GT(separator, 0);
        ASSERT_LT(separator, item);
        desk_.Click(vg.x + vg.width / 2, vg.y + 3 + 3 * item + separator + item / 2);
        rows = WaitArranged(before, "tiled horizontal");
    }
    Shot("arrange_03_tiled_horizontal");
    ASSERT_EQ(rows.size(), 3u) << Log();
    // Between two clients one above the other: a border and a caption, as a cascade's step.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].x, rows[0].x);
        EXPECT_EQ(rows[i].width, rows[0].width);
        EXPECT_LE(std::abs(rows[i].height - rows[0].height), 1);
        if (i > 0) {
            EXPECT_EQ(rows[i].y, rows[i - 1].y + rows[i - 1].height + step);
        }
    }

    // Cascade after the screens were tiled as wide as the client: every screen, its caption's
    // boxes with it, stays inside the client.
    const std::vector<WindowGeometry> recascaded = ArrangeByKeys(2, "cascade");
    Shot("arrange_03b_cascade_after_tile");
    ASSERT_EQ(recascaded.size(), 3u) << Log();
    ExpectOneSizeInside(recascaded, area);
    EXPECT_EQ(SizeText(recascaded[0]), SizeText(cascade[0]));

    // Side by side, by the keys.
    const std::vector<WindowGeometry> columns = ArrangeByKeys(4, "tiled vertical");
    Shot("arrange_04_tiled_vertical");
    ASSERT_EQ(columns.size(), 3u) << Log();
    // Two borders between two clients side by side.
    const int frame_border = (columns[1].x - (columns[0].x + columns[0].width)) / 2;
    EXPECT_GT(frame_border, 0);
    const int caption = step - frame_border;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i].y, columns[0].y);
        EXPECT_EQ(columns[i].height, columns[0].height);
        EXPECT_LE(std::abs(columns[i].width - columns[0].width), 1);
        if (i > 0) {
            EXPECT_EQ(columns[i].x, columns[i - 1].x + columns[i - 1].width + 2 * frame_border);
        }
    }
    // Both tilings fill the client area; the cascade began at its top left.
    EXPECT_EQ(columns[0].x - frame_border, area.left());
    EXPECT_EQ(columns[0].y - caption, area.top());
    EXPECT_EQ(columns[2].x + columns[2].width + frame_border, area.right() + 1);
    EXPECT_EQ(columns[0].y + columns[0].height + frame_border, area.bottom() + 1);
    EXPECT_EQ(rows[0].x - frame_border, area.left());
    EXPECT_EQ(rows[0].width + 2 * frame_border, area.width());
    EXPECT_EQ(rows[0].y - caption, area.top());
    EXPECT_EQ(rows[2].y + rows[2].height + frame_border, area.bottom() + 1);
    EXPECT_EQ(stepped[0].x - frame_border, area.left());
    EXPECT_EQ(stepped[0].y - caption, area.top());

    // The start page, left and behind the order status, comes forward by a click on its
    // caption.
    const WindowGeometry start = columns[0];
    desk_.Click(start.x + 100, start.y - caption / 2);
    Caption active;
    ASSERT_TRUE(PumpUntil(
        [&] {
            active = ActiveScreen();
            return active.left < start.x + 10 && active.right < start.x + start.width + 10;
        },
        30s))
        << active.left << ".." << active.right;
    Shot("arrange_05_start_page_forward");
    // Its maximise box: it takes the client area; its restore box brings back the tile.
    const std::optional<Caption> maximised = Maximise(active, area.width() - 10);
    ASSERT_TRUE(maximised);
    Shot("arrange_06_maximised");
    desk_.Click(maximised->MaximiseX(), maximised->Middle());
    Caption restored;
    EXPECT_TRUE(PumpUntil(
        [&] {
            restored = ActiveScreen();
            return restored.left == active.left && restored.Width() == active.Width();
        },
        30s))
        << restored.left << "+" << restored.Width() << " for " << active.left << "+" << active.Width();
    // Moved by its caption; where its caption was, the frame's background shows again.
    desk_.Drag(active.left + 100, active.Middle(), active.left + 250, active.Middle() + 100);
    Caption moved;
    EXPECT_TRUE(PumpUntil(
        [&] {
            moved = ActiveScreen();
            return std::abs(moved.left - (active.left + 150)) <= 3 &&
                   std::abs(moved.top - (active.top + 100)) <= 3;
        },
        30s))
        << moved.left << "," << moved.top << " from " << active.left << "," << active.top;
    Shot("arrange_07_moved");
    int left_behind = 0;
    for (int y = active.top; y <= active.bottom; ++y)
        for (int x = active.left + 200; x < active.right - 60; ++x)
            left_behind += CaptionBlue(last_.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(left_behind, 0) << "the caption stays where it was";
    // Wider by a drag of its right edge.
    const int edge = moved.right - 1;
    desk_.Drag(edge, moved.Middle() + 200, edge + 120, moved.Middle() + 200);
    Caption wider;
    EXPECT_TRUE(PumpUntil(
        [&] {
            wider = ActiveScreen();
            return wider.left == moved.left && std::abs(wider.Width() - (moved.Width() + 120)) <= 2;
        },
        30s))
        << wider.left << "+" << wider.Width() << " from " << moved.left << "+" << moved.Width();
    Shot("arrange_08_wider");
    // Closed by its close box.
    desk_.Click(wider.CloseX(), wider.Middle());
    ASSERT_TRUE(WaitGone(wider));

    // The order screen and the order status minimised by their boxes: "Icon Aligment" lines
    // them up along the bottom of the client area from its left end, side by side.
    for (std::size_t i : {1u, 2u}) {
        desk_.Click(columns[i].x + columns[i].width - 54, columns[i].y - caption / 2);
        Settle(500ms);
    }
    std::vector<WindowGeometry> icons = ArrangeByKeys(5, "icons");
    Shot("arrange_09_icons");
    ASSERT_EQ(icons.size(), 2u) << Log();
    std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    EXPECT_EQ(icons[0].x - frame_border, area.left());
    EXPECT_EQ(icons[1].y, icons[0].y);
    EXPECT_GE(icons[0].y, area.bottom() - step);
    EXPECT_LE(icons[0].y, area.bottom() + 1);
    const int icon_width = icons[1].x - icons[0].x;
    EXPECT_GT(icon_width, 50);
    EXPECT_LT(icon_width, area.width() / 3);
    // Their captions are there on the screen, over the frame's dark background: light across
    // more than half of each icon's width. Where they were, the frame's tickers show when they
    // are gone; the light pixels of a line through the tickers' text (a tenth to a quarter of
    // the width, by what the tickers show there) stay well under half of it.
    const auto light_in_row = [&](const WindowGeometry& icon) {
        int light = 0;
        for (int x = icon.x; x < icon.x + icon_width - 2 * frame_border; ++x)
            light += qGray(last_.pixel(x, area.bottom() - step / 2)) > 100 ? 1 : 0;
        return light;
    };
    const auto caption_shown = [&](const WindowGeometry& icon) {
        return light_in_row(icon) > icon_width / 2;
    };
    for (const WindowGeometry& icon : icons)
        EXPECT_TRUE(caption_shown(icon))
            << icon.x << ": " << light_in_row(icon) << " light of " << icon_width;

    // "Close All Screen" closes the minimised screens (their captions go); the order status
    // opened again is the only open screen.
    ASSERT_NO_FATAL_FAILURE(MenuKeys("End Right Down Down Down Down Down Down Return"));
    ASSERT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("arrange_10_all_closed");
            return !caption_shown(icons[0]) && !caption_shown(icons[1]);
        },
        30s))
        << light_in_row(icons[0]) << " and " << light_in_row(icons[1]) << " light of " << icon_width << "\n"
        << Log();
    const int inquiries = HostCount("subject=jxvds.order.status.inq");
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));
    EXPECT_EQ(OpenScreens(), std::to_string(qbdemo::kOrderStatusScreen)) << Log();
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.status.inq", inquiries + 1)) << host_->Out();

    // The order status, maximised, over a day of orders longer than it shows: its grid scrolls a
    // row by the scroll bar's down arrow, three rows a notch of the wheel, to the last row by the
    // thumb dragged down; its account box opens on a click, a click in its list chooses an
    // account, the grid shows that account's orders only; "All" chosen by the keys shows them all
    // again.
    const std::optional<Caption> maximised_status = Maximise(ActiveScreen(), area.width() - 10);
    ASSERT_TRUE(maximised_status);
    const Caption status = *maximised_status;
    Settle(1000ms);
    Shot("arrange_11_order_status");
    // The grid below the view's filters and its heading; its scroll bar along its right end.
    const int bar_x = status.right - 12;
    const int up_arrow_y = status.Middle() + 140, down_arrow_y = area.bottom() - 13;
    const QRect lines(area.left() + 10, status.Middle() + 170, bar_x - 30 - area.left(), 500);
    const auto shift_from = [&](const QImage& before) {
        Settle(500ms);
        Shot("arrange_scroll");
        return RowsShift(before, last_.copy(lines), lines.height() / 2);
    };
    const QImage top = last_.copy(lines);

    // The down arrow: one row.
    desk_.Click(bar_x, down_arrow_y);
    int row = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            row = shift_from(top);
            return row > 0;
        },
        30s));
    Shot("arrange_12_arrow");
    EXPECT_GE(row, 20);
    EXPECT_LE(row, 30);
    // A notch of the wheel over the lines: three more.
    const QImage one_down = last_.copy(lines);
    desk_.Move(lines.center().x(), lines.center().y());
    desk_.Xdotool("click 5");
    int wheel = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            wheel = shift_from(one_down);
            return wheel > 0;
        },
        30s));
    EXPECT_EQ(wheel, 3 * row);
    Shot("arrange_13_wheel");
    // The thumb (most of the bar long: the grid shows most of its lines) dragged from the middle
    // of the bar to its bottom: the last lines show; the grid goes no further down.
    const QImage four_down = last_.copy(lines);
    const int middle = (up_arrow_y + down_arrow_y) / 2;
    desk_.Drag(bar_x, middle, bar_x, middle + (down_arrow_y - up_arrow_y) / 2);
    int dragged = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            dragged = shift_from(four_down);
            return dragged > 0;
        },
        30s));
    EXPECT_EQ(dragged % row, 0) << dragged;
    Shot("arrange_14_thumb");
    const QImage bottom = last_.copy(lines);
    desk_.Click(bar_x, down_arrow_y);
    Settle(1000ms);
    Shot("arrange_15_at_the_bottom");
    EXPECT_EQ(last_.copy(lines), bottom);

    // The account box (the first of the filters above the grid's Account column): its list
    // opens below it on a click; a click on the first account (the list's second row; its rows
    // are 25 pixels high, under a border of one) chooses it and closes the list. The Account
    // column then shows that account on every row.
    const QPoint account_box(area.left() + 330, status.Middle() + 88);
    const QRect accounts(area.left() + 300, lines.top(), 70, 8 * row);
    const auto one_account = [&] {
        const QImage column = last_.copy(accounts);
        const int h = column.height() - row;
        return column.copy(0, 0, column.width(), h) == column.copy(0, row, column.width(), h);
    };
    EXPECT_FALSE(one_account());  // the accounts take turns
    // The box's list, while it shows (a window of its own just below the box).
    const auto shown_list = [&]() -> std::optional<WindowGeometry> {
        for (unsigned long w : desk_.WindowsOfClass("^QBMain$")) {
            const WindowGeometry g = desk_.Geometry(w);
            if (g.width < 300 && std::abs(g.x - (account_box.x() - 30)) < 60 && g.y > account_box.y() &&
                g.y < account_box.y() + 60)
                return g;
        }
        return std::nullopt;
    };
    // A click on the box once the list is closed; the list where it settles.
    const auto open_list = [&]() -> std::optional<WindowGeometry> {
        if (!PumpUntil([&] { return !shown_list(); }, 30s)) return std::nullopt;
        desk_.Click(account_box.x(), account_box.y());
        if (!PumpUntil([&] { return shown_list().has_value(); }, 30s)) return std::nullopt;
        Settle(500ms);
        return shown_list();
    };
    const std::optional<WindowGeometry> list = open_list();
    ASSERT_TRUE(list) << "the account box's list did not open";
    Shot("arrange_16_account_list");
    desk_.Click(list->x + list->width / 2, list->y + 1 + 25 + 12);
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(500ms);
            Shot("arrange_17_one_account");
            return one_account();
        },
        30s));
    // "All", the row above, by the keys: Up and Return choose it and close the list, Return on
    // the closed box applies it (the box tells its screen of a choice ended by Return in the open
    // list only by that second Return). Every account again.
    ASSERT_TRUE(open_list()) << "the account box's list did not open again";
    desk_.Key("Up Return");
    Settle(500ms);
    desk_.Key("Return");
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(500ms);
            Shot("arrange_18_all_accounts");
            return !one_account();
        },
        30s));
}

}  // namespace
