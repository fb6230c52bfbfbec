// The order status view in a window of its own on a real desktop (an X server in memory with a
// window manager, real pointer and key input through XTest), its list from hostsim over the real
// road: what a trader meets when the window is made shorter by its edge, when rows are checked
// for the batch cancel, when a price is changed in place, and when an order's detail popup is
// closed with the window system's close key; and the overnight orders saved as a workbook from
// their export button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orders/editcell.h"
#include "orders/orderdetail.h"
#include "orders/orderdetailrecords.h"
#include "orders/orderstatus.h"
#include "orders/overnight.h"
#include "orders_dialogs.h"
#include "orders_overnight_rows.h"
#include "orders_status_fixture.h"
#include "orders_testing.h"
#include "pal/controls/scrollbar.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "zelManage/preference.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/priceeditor.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zodori.h"

namespace {

using namespace std::chrono_literals;
using namespace ordertest;
using zcc_test::PumpUntil;

constexpr char kListService[] = "jxvds.order.status.inq";
constexpr int kRows = 30;

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
qbdesktop::DesktopSession& Desk() {
    return *qbdesktop::ProgramDesktop::Get();
}

// A top-level window that the view fills, as a screen's window holds its cell.
class ViewFrame : public paltest::HostWindow {
public:
    ViewFrame() : HostWindow(720, 520, QPoint(60, 40), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE) {}
    pal::CWnd* view = nullptr;
    int edgePresses = 0;  // presses on the window's frame

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NCLBUTTONDOWN) ++edgePresses;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    void OnSize(pal::UINT type, int cx, int cy) override {
        HostWindow::OnSize(type, cx, cy);
        if (view != nullptr && view->IsWindow()) view->MoveWindow(0, 0, cx, cy, pal::TRUE);
    }
};

// The part of a window that shows on the screen (empty when none does).
pal::RECT ShownPart(const pal::CWnd& wnd) {
    pal::RECT shown = InView(&wnd);
    shown.right = std::max(shown.right, shown.left);
    shown.bottom = std::max(shown.bottom, shown.top);
    return shown;
}

bool Inside(const pal::RECT& inner, const pal::RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

std::string Text(const pal::RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The shown scroll bars of one direction among a window's descendants, each with the part of it
// that shows on the screen.
std::vector<std::pair<pal::CScrollBar*, pal::RECT>> ShownBars(pal::CWnd& root, bool vertical) {
    std::vector<std::pair<pal::CScrollBar*, pal::RECT>> out;
    for (auto* bar : root.findChildren<pal::CScrollBar*>()) {
        if (!bar->IsWindowVisible() || ((bar->GetStyle() & pal::SBS_VERT) != 0) != vertical) continue;
        const pal::RECT shown = ShownPart(*bar);
        if (shown.right > shown.left && shown.bottom > shown.top) out.emplace_back(bar, shown);
    }
    return out;
}

// The shown vertical bars that stand beside the rows of a grid (from its heading down to its
// bottom).
std::vector<std::pair<pal::CScrollBar*, pal::RECT>> ShownRowBars(pal::CWnd& root, const CUGCtrl& grid) {
    const pal::RECT rows = ShownPart(grid);
    std::vector<std::pair<pal::CScrollBar*, pal::RECT>> out = ShownBars(root, true);
    std::erase_if(out, [&](const auto& bar) {
        return bar.second.top > rows.top + grid.GetTH_Height() || bar.second.bottom < rows.bottom - 2;
    });
    return out;
}

class OrdersDesktop : public OrderRoadTest {
protected:
    void SetUp() override {
        if (qbdesktop::ProgramDesktop::Get() == nullptr)
            GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                         << " (scripts/setup.sh installs the tools)";
        OrderRoadTest::SetUp();
        if (HasFatalFailure()) return;
        mcfg_GetIPreference()->SetActive(1);
        WriteOrders(kRows);
    }

    // The host's list: `count` open orders of ten o'clock and the minutes before it.
    void WriteOrders(int count) {
        rows_ = count;
        std::vector<OrderSpec> rows;
        for (int i = 0; i < count; ++i) {
            OrderSpec o;
            o.key = 100 + i;
            o.orderNo = 300 + i;
            const int seconds = 3600 * 10 - 60 * i;
            char time[16];
            std::snprintf(time, sizeof time, "%02d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
            o.time = time;
            o.symbol = i % 2 == 0 ? "PTT" : "AOT";
            o.volume = o.open = 100 + i;
            o.price = 3650 + 25 * i;
            rows.push_back(o);
        }
        WriteReplies(kListService, {{OrderPage(0, 0, rows)}});
    }

    // A customer signed on, and an order view (`id`) filling the frame and asking for every
    // account's list.
    template <class View>
    void ShowView(View& shown, int id) {
        Connect();
        SignOnCustomer();
        shown.SetTrWnd(&screen);
        pal::RECT client{};
        frame.GetClientRect(&client);
        ASSERT_TRUE(shown.Create(nullptr, nullptr, 0x56000000, client, &frame, id));
        frame.view = &shown;
        CodeEditItem all;
        shown.OnCellNotify(&all, 3);
    }

    // The view in its window, the list shown, the window placed by the window manager.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(ShowView(view, 3053));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return view.GetStore().shown.size() == static_cast<std::size_t>(rows_) &&
                       view.GetListRequestId() == 0;
            },
            zcc_test::kLong))
            << (host->Read(), host->Out());
        PumpUntil([] { return false; }, 500ms);  // placed and painted
    }

    // The screen point in the middle of a grid cell.
    std::pair<int, int> CellOnScreen(int field, long row) {
        CAccGrid* grid = view.GetGrid();
        pal::RECT r{};
        EXPECT_EQ(grid->GetCellRect(grid->ColumnOfField(field), row, &r), UG_SUCCESS);
        grid->ClientToScreen(&r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The window's bottom edge dragged by the pointer until the view's client is `height` high
    // (within a few pixels); the window hands the drag to the window manager when it takes the
    // press, the pointer moves on once it has, and is let go at the end.
    bool DragBottomEdgeTo(int height) {
        pal::RECT before{};
        frame.GetWindowRect(&before);
        pal::RECT client{};
        view.GetClientRect(&client);
        const int by = height - (client.bottom - client.top);
        const int edgeX = (before.left + before.right) / 2;
        const int edgeY = before.bottom - 2;
        const int presses = frame.edgePresses;
        Desk().Xdotool("mousemove --sync " + std::to_string(edgeX) + " " + std::to_string(edgeY) +
                       " mousedown 1");
        if (!PumpUntil([&] { return frame.edgePresses > presses; }, 30s)) {
            Desk().Xdotool("mouseup 1");
            return false;
        }
        for (int step = 1; step <= 8; ++step) {
            PumpUntil([] { return false; }, 150ms);
            Desk().Move(edgeX, edgeY + by * step / 8);
        }
        const bool done = PumpUntil(
            [&] {
                pal::RECT rc{};
                view.GetClientRect(&rc);
                return std::abs(rc.bottom - rc.top - height) <= 4;
            },
            30s);
        Desk().Xdotool("mouseup 1");
        PumpUntil([] { return false; }, 500ms);
        return done;
    }

    int rows_ = kRows;  // the orders of the host's list
    ViewFrame frame;
    // The screen outlives the view: the view's cells leave it as they go. It counts the levels of
    // its wait cursor that the view begins and ends.
    struct WaitCountingHost : viewtest::RecordingHost {
        int begun = 0, ended = 0;
        void BeginWaitCursor(int, int) override { ++begun; }
        void EndWaitCursor() override { ++ended; }
    } screen;
    COrderStatusWnd view;
};

// The window is narrower than the grid, so the grid scrolls sideways; made shorter by a drag of
// its bottom edge, the grid's rows overflow: a vertical scroll bar shows inside the window, and
// its down arrow brings the last row fully into view above the horizontal bar.
TEST_F(OrdersDesktop, AShorterWindowShowsTheVerticalBarWhileTheGridScrollsSideways) {
    ASSERT_NO_FATAL_FAILURE(Open());
    CAccGrid* grid = view.GetGrid();
    ASSERT_LT(frame.width(), grid->GetTotalBaseWidth() - 120);

    pal::RECT before{};
    frame.GetWindowRect(&before);
    // The window's bottom edge (its sizing frame, inside its rectangle).
    const int edgeX = (before.left + before.right) / 2;
    const int edgeY = before.bottom - 2;
    // The window hands the drag to the window manager when it takes the press: the pointer moves
    // on once it has, and is let go once the window is shorter.
    const auto shorter = [&] {
        pal::RECT rc{};
        view.GetClientRect(&rc);
        return rc.bottom - rc.top < before.bottom - before.top - 150;
    };
    Desk().Xdotool("mousemove --sync " + std::to_string(edgeX) + " " + std::to_string(edgeY) +
                   " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return frame.edgePresses > 0; }, 30s));
    for (int step = 1; step <= 8; ++step) {
        PumpUntil([] { return false; }, 150ms);
        Desk().Move(edgeX, edgeY - 30 * step);
    }
    const bool dragged = PumpUntil(shorter, 30s);
    Desk().Xdotool("mouseup 1");
    ASSERT_TRUE(dragged) << "the window was not made shorter by its edge";
    PumpUntil([] { return false; }, 500ms);
    Desk().Grab(qbtest::TempDir(), "orders_desktop_shorter");
    // The vertical bar shows, whole, within the part of the grid that shows.
    const pal::RECT gridShown = ShownPart(*grid);
    std::vector<std::pair<pal::CScrollBar*, pal::RECT>> bars;
    ASSERT_TRUE(PumpUntil(
        [&] {
            bars = ShownRowBars(view, *grid);
            return !bars.empty();
        },
        30s))
        << "no vertical bar shows; the grid shows at " << Text(gridShown);
    pal::RECT barRect{};
    bars.front().first->GetWindowRect(&barRect);
    EXPECT_TRUE(Inside(barRect, bars.front().second))
        << "the bar at " << Text(barRect) << " shows only at " << Text(bars.front().second);

    // Its down arrow, pressed until the grid goes no further: the last row shows whole.
    const pal::RECT shown = bars.front().second;
    const int arrowX = (shown.left + shown.right) / 2, arrowY = shown.bottom - 6;
    long top = -1;
    for (int i = 0; i < kRows && grid->GetTopRow() != top; ++i) {
        top = grid->GetTopRow();
        Desk().Click(arrowX - i % 2, arrowY);  // the pointer moves for every click
        PumpUntil([&] { return grid->GetTopRow() != top; }, 2s);
        // Clicks apart in time, so that none is taken for a double click.
        PumpUntil([] { return false; }, 500ms);
    }
    PumpUntil([] { return false; }, 300ms);
    Desk().Grab(qbtest::TempDir(), "orders_desktop_last_row");
    pal::RECT last{};
    ASSERT_EQ(grid->GetCellRect(grid->ColumnOfField(6), kRows - 1, &last), UG_SUCCESS);
    grid->ClientToScreen(&last);
    const pal::RECT cells = ShownPart(*grid);
    EXPECT_TRUE(last.top >= cells.top && last.bottom <= cells.bottom)
        << "the last row at " << Text(last) << ", the grid shows " << Text(cells);
    EXPECT_GT(grid->GetTopRow(), 0);

    // Scrolled sideways to the right end by clicks in the horizontal bar's track right of its
    // thumb: the vertical bar goes along and stands whole at the grid's right end.
    // (the wide one under the grid)
    std::vector<std::pair<pal::CScrollBar*, pal::RECT>> across = ShownBars(view, false);
    std::erase_if(across, [&](const auto& bar) {
        return bar.second.top < gridShown.bottom - 2 || bar.second.right - bar.second.left < 200;
    });
    ASSERT_EQ(across.size(), 1u);
    const pal::RECT track = across.front().second;
    COrderListSubWnd* row = view.GetSubWnd();
    int position = -1;
    for (int i = 0; i < 30 && row->GetScrollPosition() != position; ++i) {
        position = row->GetScrollPosition();
        Desk().Click(track.right - 30 - i % 2, (track.top + track.bottom) / 2);
        PumpUntil([&] { return row->GetScrollPosition() != position; }, 2s);
        PumpUntil([] { return false; }, 500ms);
    }
    PumpUntil([] { return false; }, 300ms);
    Desk().Grab(qbtest::TempDir(), "orders_desktop_right_end");
    pal::RECT gridRect{};
    grid->GetWindowRect(&gridRect);
    ASSERT_EQ(ShownPart(*grid).right, gridRect.right) << "the grid's right end is not in view";
    bars = ShownRowBars(view, *grid);
    ASSERT_EQ(bars.size(), 1u);
    bars.front().first->GetWindowRect(&barRect);
    EXPECT_TRUE(Inside(barRect, bars.front().second));
    EXPECT_EQ(barRect.right, gridRect.right);
}

// Two rows checked by clicks on their check boxes: the batch cancel button shows "Cancel (2)"
// at once, drawn as it is drawn after the pointer passed over it, while the pointer stays in the
// grid.
// Refresh clicked again while the list asked by the first click is still on its way: once the
// list is in, the screen waits for nothing more, so its busy cursor is over then and not when the
// forgotten wait would have run out.
TEST_F(OrdersDesktop, RefreshClickedAgainBeforeTheListCameLeavesTheScreenWaitingForNothing) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(screen.begun, screen.ended);
    const int before = screen.begun;
    host->Command("hold jxvds.order.status.inq");
    pal::CWnd* refresh = view.GetSubWnd()->GetRefreshButton()->GetWnd();
    // The window wide enough for the whole row, so that the button shows.
    frame.MoveWindow(20, 40, 1240, 520);
    pal::RECT rc{};
    ASSERT_TRUE(PumpUntil(
        [&] {
            rc = ShownPart(*refresh);
            return rc.right - rc.left > 20;
        },
        zcc_test::kLong))
        << Text(rc);
    PumpUntil([] { return false; }, 500ms);  // placed and painted
    const auto asked = [&] {
        host->Read();
        return host->Count({"RQ", "subject=jxvds.order.status.inq "});
    };
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        const int sent = asked();
        Desk().Click((rc.left + rc.right) / 2 + click - 1, (rc.top + rc.bottom) / 2);
        ASSERT_TRUE(PumpUntil([&] { return asked() == sent + 1; }, zcc_test::kLong))
            << Text(rc) << " " << refresh->IsWindowVisible() << "\n"
            << host->Out();
        // Clicks apart in time, so that they are not taken for a double click.
        PumpUntil([] { return false; }, 500ms);
    }
    EXPECT_EQ(screen.begun, before + 2);
    host->Command("release jxvds.order.status.inq");
    ASSERT_TRUE(
        PumpUntil([&] { return view.GetListRequestId() == 0 && view.GetStore().shown.size() == kRows; },
                  zcc_test::kLong));
    EXPECT_EQ(screen.ended, screen.begun);
}

TEST_F(OrdersDesktop, TheBatchCancelButtonDrawsItsCountAsRowsAreChecked) {
    ASSERT_NO_FATAL_FAILURE(Open());
    pal::CWnd* button = view.GetSubWnd()->GetBatchButton()->GetWnd();
    ASSERT_EQ(button->GetWindowText(), "Cancel (0)");
    // The button's face on the screen, where the button is now.
    const auto face = [&] {
        pal::RECT rc{};
        button->GetWindowRect(&rc);
        return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    };
    const auto drawn = [&] { return Desk().Grab(qbtest::TempDir(), "orders_desktop_batch").copy(face()); };
    // The face once it has stopped changing and is what is wanted: a single grab can catch the
    // button between two paints (the count of the first checked row, or its face erased before
    // the caption is drawn), which would then differ from every later grab.
    const auto settled = [&](QImage& face_now, const std::function<bool(const QImage&)>& wanted,
                             std::chrono::milliseconds limit) {
        QImage last;
        auto since = std::chrono::steady_clock::now();
        return PumpUntil(
            [&] {
                face_now = drawn();
                if (face_now != last) {
                    last = face_now;
                    since = std::chrono::steady_clock::now();
                    return false;
                }
                return std::chrono::steady_clock::now() - since >= 300ms && wanted(face_now);
            },
            limit);
    };
    const auto [awayX, awayY] = CellOnScreen(10, 6);
    Desk().Move(awayX, awayY);
    // The button as it shows with no row checked, once it is drawn (its caption on its face).
    QImage none;
    ASSERT_TRUE(settled(
        none, [](const QImage& f) { return !paltest::InkBounds(f, paltest::PixelAt(f, 1, 1)).isEmpty(); },
        30s));

    for (long row : {0L, 2L}) {
        const auto [x, y] = CellOnScreen(0, row);
        Desk().Click(x, y);
    }
    ASSERT_TRUE(PumpUntil([&] { return view.GetCheckedCount() == 2; }, 30s));
    EXPECT_EQ(button->GetWindowText(), "Cancel (2)");
    QImage counted;
    EXPECT_TRUE(settled(
        counted, [&](const QImage& f) { return f != none; }, 10s))
        << "the button still shows what it showed with no row checked";

    // The pointer over the button and away again: the button is drawn anew, as it shows now.
    Desk().Move(face().center().x(), face().center().y());
    PumpUntil([] { return false; }, 500ms);
    Desk().Move(awayX, awayY);
    QImage repainted;
    EXPECT_TRUE(settled(
        repainted, [&](const QImage& f) { return f == counted; }, 10s))
        << "the count drawn before the pointer passed over the button differs from the count drawn after";
    EXPECT_NE(repainted, none);
}

// Counts the wheel events that reach a window.
class WheelCounter : public QObject {
public:
    explicit WheelCounter(QObject* watched) : watched_(watched) { watched_->installEventFilter(this); }
    ~WheelCounter() override {
        if (watched_ != nullptr) watched_->removeEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::Wheel) ++count;
        return false;
    }

private:
    QPointer<QObject> watched_;
};

// A price changed in place: two clicks on the price cell of an open order (the first links the
// row), the price typed, a turn of the wheel over it, and Enter. The cell shows the price in the
// grid's number format.
TEST_F(OrdersDesktop, APriceChangedInPlaceShowsInTheGridsFormat) {
    ASSERT_NO_FATAL_FAILURE(Open());
    CAccGrid* grid = view.GetGrid();
    zeltab::CEditCell* edit = view.GetEditCell();
    const int priceCol = grid->ColumnOfField(8);
    struct Case {
        long row;
        const char* typed;
        const char* shown;
    };
    for (const Case& c :
         {Case{0, "131", "131.00"}, Case{2, "129000", "129,000.00"}, Case{4, "7.5", "7.50"}}) {
        SCOPED_TRACE(c.typed);
        // The row linked by a click on its symbol, then its price cell clicked.
        const std::size_t linked = screen.codes.size();
        const auto [sx, sy] = CellOnScreen(6, c.row);
        Desk().Click(sx, sy);
        ASSERT_TRUE(PumpUntil([&] { return screen.codes.size() == linked + 1; }, 30s));
        const auto [px, py] = CellOnScreen(8, c.row);
        Desk().Click(px, py);
        ASSERT_TRUE(PumpUntil(
            [&] {
                pal::CWnd* focus = pal::CWnd::GetFocus();
                return edit->GetCol() == priceCol && edit->GetRow() == c.row && focus != nullptr &&
                       (focus == edit || edit->IsChild(focus));
            },
            30s));
        Desk().Key("ctrl+a BackSpace");
        Desk().Type(c.typed);
        // A turn of the wheel over the entry leaves the typed price as it is.
        pal::CWnd* field = edit->GetEditor()->GetWnd()->GetDlgItem(100);
        ASSERT_NE(field, nullptr);
        const auto entry = [&] {
            std::string text = edit->GetText();
            std::erase(text, ',');
            return text;
        };
        ASSERT_TRUE(PumpUntil([&] { return std::atof(entry().c_str()) == std::atof(c.typed); }, 30s))
            << edit->GetText();
        const std::string before = edit->GetText();
        WheelCounter wheels(field);
        pal::RECT er{};
        field->GetWindowRect(&er);
        Desk().Click((er.left + er.right) / 2, (er.top + er.bottom) / 2, 4);
        ASSERT_TRUE(PumpUntil([&] { return wheels.count > 0; }, 30s));
        bool marked = false;  // posted after whatever the wheel posted
        QTimer::singleShot(0, [&] { marked = true; });
        ASSERT_TRUE(PumpUntil([&] { return marked; }, 30s));
        EXPECT_EQ(edit->GetText(), before);
        Desk().Key("Return");
        ASSERT_TRUE(PumpUntil([&] { return edit->GetCol() == -1; }, 30s));
        EXPECT_STREQ(grid->QuickGetText(priceCol, c.row), c.shown);
    }
    Desk().Grab(qbtest::TempDir(), "orders_desktop_prices");
}

// The overnight orders saved as a trader saves them: a click on the export button, "Save as
// Excel" chosen in the menu it opens (two steps down, Enter), the file named where the exporter
// asks. In the workbook the sides keep their colours and no text is white.
TEST_F(OrdersDesktop, OvernightOrdersSavedFromTheExportButtonReadInTheWorkbook) {
    overnight_test::RowSpec buy, sell;
    sell.orderNo = 1002, sell.side = 'S', sell.symbol = "AOT";
    WriteReplies("jxvds.offorder.status.inq", {{overnight_test::ReplyBytes({buy, sell})}});
    COvernightWnd overnight;
    ASSERT_NO_FATAL_FAILURE(ShowView(overnight, 3057));
    CAccGrid* grid = overnight.GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2 && overnight.GetListRequest() == 0; },
                          zcc_test::kLong))
        << (host->Read(), host->Out());
    PumpUntil([] { return false; }, 500ms);  // placed and painted

    const std::string path = qbtest::MakeTempSubdir(qbtest::PerTest("export")) + "/overnight.xls";
    std::string asked;
    zodori::DataExportDesktop desktop;
    desktop.ask_save_path = [&](const char* suffix) {
        asked = suffix;
        return path;
    };
    zodori::SetDataExportDesktop(desktop);
    // The window as wide as the grid, so that the export button at the grid's right end shows.
    pal::CWnd* exportButton = overnight.GetBody()->GetControl(kOvernightExportId);
    pal::RECT placed{};
    frame.GetWindowRect(&placed);
    frame.MoveWindow(placed.left, placed.top, grid->GetTotalBaseWidth() + 60, placed.bottom - placed.top);
    pal::RECT button{};
    ASSERT_TRUE(PumpUntil(
        [&] {
            exportButton->GetWindowRect(&button);
            const pal::RECT shown = ShownPart(*exportButton);
            return shown.left == button.left && shown.right == button.right && shown.top == button.top &&
                   shown.bottom == button.bottom;
        },
        30s))
        << "the export button does not show whole at " << Text(button);
    PumpUntil([] { return false; }, 500ms);  // placed and painted
    const std::string program = QCoreApplication::applicationName().toStdString();
    std::atomic<bool> walked{false};
    std::string trouble;
    std::thread user([&] {
        Desk().Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        if (qbdesktop::WaitFor([&] { return Desk().Popups(program).size() == 1; }, 30s))
            Desk().Key("Down Down Return");
        else
            trouble = "the export menu did not open";
        walked = true;
    });
    // The menu's modal loop runs inside this wait, from the click until the choice.
    const bool done = PumpUntil([&] { return walked.load() && Desk().Popups(program).empty(); }, 60s);
    user.join();
    ASSERT_TRUE(done) << trouble;
    ASSERT_EQ(trouble, "");
    ASSERT_TRUE(PumpUntil([&] { return !qbtest::ReadFile(path).empty(); }, 30s)) << "nothing was saved";
    zodori::SetDataExportDesktop({});
    EXPECT_EQ(asked, "xls");
    const std::string book = qbtest::ReadFile(path);
    EXPECT_NE(book.find("AOT"), std::string::npos) << book;
    EXPECT_NE(book.find(WorkbookFont(zelGetColor2(50, 0))), std::string::npos) << book;
    EXPECT_NE(book.find(WorkbookFont(zelGetColor2(51, 0))), std::string::npos) << book;
    EXPECT_EQ(book.find(WorkbookFont(pal::RGB(255, 255, 255))), std::string::npos) << book;
    overnight.DestroyWindow();
    frame.view = nullptr;
}

// A right click on an order's row opens the grid's menu with its corner at the pointer, as the
// frame's own menu opens, whichever row is clicked.
TEST_F(OrdersDesktop, TheRowMenuOpensAtThePointer) {
    ASSERT_NO_FATAL_FAILURE(Open());
    for (long row : {1L, 6L}) {
        SCOPED_TRACE(row);
        const auto [x, y] = CellOnScreen(6, row);
        const std::optional<qbdesktop::WindowGeometry> menu = qbdesktop::MenuOfARightClick(x, y);
        ASSERT_TRUE(menu) << "the row's menu did not open";
        EXPECT_EQ(menu->x, x);
        EXPECT_EQ(menu->y, y) << "the menu opened " << menu->y - y << " pixels below the pointer";
    }
}

// The detail popup of an order, opened by a double click on the order's row and closed with the
// window system's close key (Alt+F4), with no press on its frame before: the next double click
// opens a new popup, shown in front of the view.
TEST_F(OrdersDesktop, ADetailPopupClosedByTheCloseKeyLeavesTheWayOpenForTheNext) {
    WriteReplies(kOrderDetailsSubject, {{std::string(sizeof(OrderDetailsReply), '\0')}});
    WriteReplies(kDealDetailsSubject, {{std::string(sizeof(DealDetailsReply), '\0')}});
    WriteReplies(kChangeHistorySubject, {{std::string(sizeof(ChangeHistoryReply), '\0')}});
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto shownPopup = [] {
        COrderDetailWndPopup* popup = OpenDetailPopup();
        return popup != nullptr && popup->IsWindow() && popup->IsWindowVisible() && popup->isActiveWindow()
                   ? popup
                   : nullptr;
    };
    for (long row : {1L, 3L}) {
        SCOPED_TRACE(row);
        const auto [x, y] = CellOnScreen(6, row);
        Desk().DoubleClick(x, y);
        ASSERT_TRUE(PumpUntil([&] { return shownPopup() != nullptr; }, 30s)) << "no popup shows";
        QPointer<COrderDetailWndPopup> popup(shownPopup());
        // Its three replies in, as the trader sees it before closing it.
        ASSERT_TRUE(PumpUntil(
            [&] { return popup && popup->GetDealRequest() == 0 && popup->GetHistoryRequest() == 0; }, 30s));
        // The close key goes to the window the window manager shows active (its caption lit), which on a
        // loaded machine follows the toolkit's focus a moment later.
        ASSERT_TRUE(PumpUntil([&] { return popup && Desk().ActiveWindow() == popup->winId(); }, 30s))
            << "the window manager does not hold the popup active";
        Desk().Key("alt+F4");
        ASSERT_TRUE(PumpUntil([&] { return popup.isNull(); }, 30s)) << "the popup was not freed";
        EXPECT_EQ(OpenDetailPopup(), nullptr);
        // Double clicks apart in time.
        PumpUntil([] { return false; }, 500ms);
    }
}

// A few orders, all in view: the window made shorter by its bottom edge, the grid scrolled three
// rows down by the bar's down arrow, then the window made as tall as before by the same edge. Every
// order shows again from the first, with no bar left to reach any of them.
TEST_F(OrdersDesktop, AGridMadeTallAgainShowsEveryRowFromTheFirst) {
    WriteOrders(12);
    ASSERT_NO_FATAL_FAILURE(Open());
    CAccGrid* grid = view.GetGrid();
    pal::RECT client{};
    view.GetClientRect(&client);
    const int tall = client.bottom - client.top;
    ASSERT_TRUE(ShownRowBars(view, *grid).empty()) << "the orders do not all fit the window to begin with";

    ASSERT_TRUE(DragBottomEdgeTo(tall - 170)) << "the window was not made shorter by its edge";
    std::vector<std::pair<pal::CScrollBar*, pal::RECT>> bars;
    ASSERT_TRUE(PumpUntil(
        [&] {
            bars = ShownRowBars(view, *grid);
            return !bars.empty();
        },
        30s))
        << "no vertical bar shows in the shorter window";
    const pal::RECT arrow = bars.front().second;
    for (long wanted = 1; wanted <= 3; ++wanted) {
        Desk().Click((arrow.left + arrow.right) / 2 - wanted % 2, arrow.bottom - 6);
        ASSERT_TRUE(PumpUntil([&] { return grid->GetTopRow() == wanted; }, 30s)) << grid->GetTopRow();
        PumpUntil([] { return false; }, 500ms);  // clicks apart, none taken for a double click
    }
    Desk().Grab(qbtest::TempDir(), "orders_desktop_scrolled_short");

    ASSERT_TRUE(DragBottomEdgeTo(tall)) << "the window was not made tall again by its edge";
    Desk().Grab(qbtest::TempDir(), "orders_desktop_tall_again");
    EXPECT_TRUE(ShownRowBars(view, *grid).empty()) << "a bar still shows beside rows that all fit";
    const pal::RECT cells = ShownPart(*grid);
    for (long row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        pal::RECT r{};
        if (grid->GetCellRect(grid->ColumnOfField(6), row, &r) != UG_SUCCESS) {
            ADD_FAILURE() << "the row is hidden; the top row is " << grid->GetTopRow();
            continue;
        }
        grid->ClientToScreen(&r);
        EXPECT_TRUE(r.top >= cells.top + grid->GetTH_Height() && r.bottom <= cells.bottom)
            << "the row at " << Text(r) << ", the grid shows " << Text(cells) << ", top row "
            << grid->GetTopRow();
    }
}

// A line of the order confirmation's labels as the confirmation draws it (its label font in the
// button-text colour on the button face), `width` pixels wide.
QImage ConfirmationLine(const std::string& text, int width) {
    QImage image(width, 20, QImage::Format_RGB32);
    pal::CDC dc;
    EXPECT_TRUE(dc.AttachImage(&image));
    const pal::RECT all{0, 0, width, 20};
    dc.FillSolidRect(&all, pal::GetSysColor(pal::COLOR_BTNFACE));
    pal::CFont* old = dc.SelectObject(pal::CFont::FromHandle(zelGetFont(4)));
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(pal::GetSysColor(pal::COLOR_BTNTEXT));
    dc.TextOut(0, 0, text);
    dc.SelectObject(old);
    return image;
}

// The batch cancel of a partly matched buy (105 ordered, 2 matched) and an open sell: the two rows
// checked by clicks on their boxes, the batch button clicked. The confirmation counts what the
// cancel ends, the open volume: 103 to buy, not the 105 first ordered.
TEST_F(OrdersDesktop, TheBatchCancelConfirmationCountsTheOpenVolume) {
    OrderSpec partly;
    partly.key = 100, partly.orderNo = 300, partly.time = "100000", partly.price = 3650;
    partly.status = '1', partly.volume = 105, partly.matched = 2, partly.matchedPrice = 3650,
    partly.open = 103;
    OrderSpec sell;
    sell.key = 101, sell.orderNo = 301, sell.time = "095900", sell.price = 3675, sell.side = 'S';
    sell.symbol = "AOT", sell.volume = sell.open = 40;
    WriteReplies(kListService, {{OrderPage(0, 0, {partly, sell})}});
    rows_ = 2;
    ASSERT_NO_FATAL_FAILURE(Open());
    for (long row : {0L, 1L}) {
        const auto [x, y] = CellOnScreen(0, row);
        Desk().Click(x, y);
        PumpUntil([] { return false; }, 500ms);  // clicks apart, none taken for a double click
    }
    ASSERT_TRUE(PumpUntil([&] { return view.GetCheckedCount() == 2; }, 30s));

    // The confirmation's first two lines, as they show on the screen once it is drawn.
    QImage buyLine, sellLine;
    int ticks = 0;
    orders_test::DialogSteps steps("Batch Order check",
                                   {[&](pal::CWnd& dlg) {
                                        if (++ticks < 100) return false;  // a second to be placed and painted
                                        pal::RECT client{};
                                        dlg.GetClientRect(&client);
                                        pal::POINT origin{0, 0};
                                        dlg.ClientToScreen(&origin);
                                        const QImage shown =
                                            Desk().Grab(qbtest::TempDir(), "orders_desktop_batch_check");
                                        const int width = client.right - 64 - 4;
                                        buyLine = shown.copy(origin.x + 64, origin.y + 18, width, 20);
                                        sellLine = shown.copy(origin.x + 64, origin.y + 38, width, 20);
                                        return true;
                                    },
                                    orders_test::CancelDialog()});
    pal::CWnd* button = view.GetSubWnd()->GetBatchButton()->GetWnd();
    pal::RECT face{};
    button->GetWindowRect(&face);
    Desk().Click((face.left + face.right) / 2, (face.top + face.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return steps.Done(); }, 60s)) << "the confirmation did not show";
    ASSERT_FALSE(buyLine.isNull());
    const auto same = [](const QImage& shown, const QImage& drawn) {
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != (drawn.pixel(x, y) & 0xFFFFFF)) return false;
        return true;
    };
    const int width = buyLine.width();
    EXPECT_TRUE(
        same(buyLine, ConfirmationLine("Cancel Buy Orders: #Account 1, #Symbol 1, Total Volume 103", width)))
        << "the buy line does not read \"... Total Volume 103\"";
    EXPECT_FALSE(
        same(buyLine, ConfirmationLine("Cancel Buy Orders: #Account 1, #Symbol 1, Total Volume 105", width)));
    EXPECT_TRUE(
        same(sellLine, ConfirmationLine("Cancel Sell Orders: #Account 1, #Symbol 1, Total Volume 40", width)))
        << "the sell line does not read \"... Total Volume 40\"";
}

}  // namespace
