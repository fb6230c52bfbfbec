// The price selection window: rows between the limits with the preselected price centred, a
// click on a row or a limit button picks the price, Esc, deactivation and the application
// losing activation close it without one; the export for a stock, an ELW without limits and an
// unknown code; the overseas tick spread in "priceeditor.ini".

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include <string>
#include <vector>

#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "../trading/combo.h"
#include "../trading/priceselect.h"
#include "master_gen.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "pal/resources.h"
#include "price_fixture.h"
#include "qbtest.h"
#include "zctest.h"
#include "zelcontrol/zelcontrol.h"
#include "zelcore_testing.h"
#include "zodori.h"

namespace {

using pricetest::OpenPopup;

std::vector<std::string> Expected55To45() {
    std::vector<std::string> rows;
    char text[16];
    for (int p = 545; p >= 500; p -= 5) {
        std::snprintf(text, sizeof text, "%.2f", p / 100.0);
        rows.push_back(text);
    }
    for (int p = 498; p >= 452; p -= 2) {
        std::snprintf(text, sizeof text, "%.2f", p / 100.0);
        rows.push_back(text);
    }
    return rows;
}

struct Popup {
    zctest::AppFirst app;
    paltest::HostWindow host{200, 60, QPoint(40, 30)};
    CPriceSelectWnd wnd;
    explicit Popup(double preselect, double upper = 5.50, double lower = 4.50) {
        wnd.SetTargetData("A000000", 5.10, upper, lower, 5.00, 0, 0, 80000130);
        wnd.SetPreselectPrice(preselect);
        EXPECT_TRUE(wnd.CreatePopup(&host, pal::TRUE, 1));
        wnd.ShowAt(40, 90, 20);
    }
};

}  // namespace

TEST(PriceSelect, RowsBetweenTheLimitsWithThePreselectedPriceCentred) {
    Popup p(4.90);
    CPriceSelectListCtrl& list = p.wnd.List();
    EXPECT_EQ(list.Rows(), Expected55To45());
    EXPECT_EQ(p.wnd.UpperButton()->GetWindowText(), "5.50");
    EXPECT_EQ(p.wnd.LowerButton()->GetWindowText(), "4.50");
    EXPECT_EQ(list.VisibleRows(), 11);
    // 4.90 is row 14: selected, five rows above and below it.
    ASSERT_EQ(list.GetSelectedRow(), 14);
    EXPECT_EQ(list.Rows()[14], "4.90");
    EXPECT_EQ(list.GetTopIndex(), 9);
    zctest::SaveArtefact(paltest::Grab(p.wnd), "price_select_window");
    // The small icon is the drawing library's icon 1408 (compared premultiplied, as the window keeps
    // it: the picture's edges are partly transparent).
    const int cx = pal::GetSystemMetrics(pal::SM_CXSMICON), cy = pal::GetSystemMetrics(pal::SM_CYSMICON);
    const QImage expected = pal::Resources::LoadIcon("zeldrawing", 1408, cx, cy);
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(p.wnd.windowIcon().isNull());
    EXPECT_EQ(p.wnd.windowIcon()
                  .pixmap(QSize(cx, cy))
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Near the top end the row is selected and shown as it is; on a limit nothing is selected.
    Popup top(5.45);
    EXPECT_EQ(top.wnd.List().GetSelectedRow(), 0);
    EXPECT_EQ(top.wnd.List().GetTopIndex(), 0);
    Popup low(4.50);
    EXPECT_EQ(low.wnd.List().GetSelectedRow(), -1);
    EXPECT_EQ(low.wnd.List().GetTopIndex(), low.wnd.List().GetItemCount() - 11);
}

TEST(PriceSelect, ClickOnARowOrALimitButtonPicksThePrice) {
    {
        Popup p(4.90);
        QTimer::singleShot(0, [&] {
            CPriceSelectListCtrl& list = p.wnd.List();
            // The row under the mouse is selected at once; the button-up picks it.
            const int y = (15 - list.GetTopIndex()) * 25 + 12;
            paltest::MouseMove(list, pal::POINT{20, y});
            EXPECT_EQ(list.GetSelectedRow(), 15);
            paltest::Click(list, pal::POINT{20, y});
        });
        EXPECT_TRUE(zelcontrol::RunPopupLoop(&p.wnd, &p.wnd.m_bRunning));
        EXPECT_EQ(p.wnd.m_bChosen, 1);
        EXPECT_EQ(p.wnd.m_strChosenPrice, "4.88");
        EXPECT_FALSE(p.wnd.IsWindowVisible());
    }
    {
        Popup p(0, 1000.0, 990.0);
        EXPECT_EQ(p.wnd.UpperButton()->GetWindowText(), "1000.00");
        QTimer::singleShot(0, [&] { paltest::Click(*p.wnd.UpperButton(), pal::POINT{5, 5}); });
        zelcontrol::RunPopupLoop(&p.wnd, &p.wnd.m_bRunning);
        EXPECT_EQ(p.wnd.m_strChosenPrice, "1000.00");
    }
}

TEST(PriceSelect, EscDeactivationAndLostApplicationCloseWithoutAPrice) {
    struct Case {
        const char* name;
        std::function<void(CPriceSelectWnd&)> close;
    };
    const std::vector<Case> cases = {
        {"Esc on the window",
         [](CPriceSelectWnd& w) { pal::PostMessage(w.m_hWnd, pal::WM_KEYDOWN, pal::VK_ESCAPE, 0); }},
        {"Esc in the list",
         [](CPriceSelectWnd& w) { w.List().SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 0); }},
        {"deactivation", [](CPriceSelectWnd& w) { w.SendMessage(pal::WM_ACTIVATE, pal::WA_INACTIVE, 0); }},
        {"the application loses activation",
         [](CPriceSelectWnd& w) { w.SendMessage(pal::WM_ACTIVATEAPP, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Popup p(4.90);
        QTimer::singleShot(0, [&] { c.close(p.wnd); });
        EXPECT_TRUE(zelcontrol::RunPopupLoop(&p.wnd, &p.wnd.m_bRunning));
        EXPECT_EQ(p.wnd.m_bRunning, 0);
        EXPECT_EQ(p.wnd.m_bChosen, 0);
        EXPECT_TRUE(p.wnd.m_strChosenPrice.empty());
    }
}

namespace {

void Prepare(zctest::InstallRoot& root) {
    zdtest::WriteMasters(root.SystemData(), {60, 10});
    qbtest::WriteFile(root.Trade() + "/User/priceeditor.ini", "[OVERSEAS]\r\nTICK=5\r\n");
}

}  // namespace

TEST(PriceSelect, ExportForAStockAnElwWithoutLimitsAndAnUnknownCode) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    paltest::GuiApp();
    paltest::HostWindow host(200, 60, QPoint(40, 30));
    std::string result = "untouched";

    // A stock: the rows of its limits; a click on the lower limit's button.
    QTimer::singleShot(0, [&] {
        CPriceSelectWnd* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->List().Rows(), Expected55To45());
        EXPECT_EQ(popup->CodeTable(), 80000130);
        paltest::Click(*popup->LowerButton(), pal::POINT{5, 5});
    });
    EXPECT_TRUE(zelInvokeSelectPriceDlg("A000000", 5.10, 5.50, 4.50, 5.00, 10, 10, host.m_hWnd, &result));
    EXPECT_EQ(result, "4.50");

    // An ELW with both limits 0 takes them from the platform; dismissing it answers 0.
    QTimer::singleShot(0, [&] {
        CPriceSelectWnd* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->CodeTable(), 80000131);
        EXPECT_EQ(popup->Upper(), 130.0);
        EXPECT_EQ(popup->Lower(), 70.0);
        EXPECT_EQ(popup->List().Rows().front(), "129.50");
        EXPECT_EQ(popup->TickSpread(), 5);
        popup->SendMessage(pal::WM_ACTIVATE, pal::WA_INACTIVE, 0);
    });
    result = "untouched";
    EXPECT_FALSE(zelInvokeSelectPriceDlg("J000000", 100.7, 0, 0, 100.2, 10, 10, host.m_hWnd, &result));
    EXPECT_EQ(result, "untouched");

    // An unknown code shows nothing.
    EXPECT_FALSE(zelInvokeSelectPriceDlg("ZZZ999", 1, 2, 0.5, 1, 10, 10, host.m_hWnd, &result));
    EXPECT_EQ(OpenPopup(), nullptr);
    EXPECT_EQ(result, "untouched");

    // A quit request ends the loop without a price and is left for the outer loop.
    QTimer::singleShot(0, [] { pal::PostQuitMessage(5); });
    EXPECT_FALSE(zelInvokeSelectPriceDlg("A000000", 5.10, 5.50, 4.50, 5.00, 10, 10, host.m_hWnd, &result));
    EXPECT_EQ(pal::RunMessageLoop(), 5);
}

TEST(PriceSelect, TickSpreadIsReadAndWrittenInTheUserFolder) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    Popup p(4.90);
    EXPECT_EQ(p.wnd.TickSpread(), 5);
    // The spread box and its label exist hidden; the box holds the three spreads and shows the
    // setting.
    CComboEx* box = p.wnd.TickSpreadBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(p.wnd.GetDlgItem(104), box);
    EXPECT_FALSE(box->IsWindowVisible());
    EXPECT_EQ(box->pal::CComboBox::GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        std::string item;
        box->GetLBText(i, item);
        EXPECT_EQ(item, (std::vector<std::string>{"1", "5", "10"})[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(box->GetText(), "5");
    CLabelEx* label = p.wnd.TickSpreadLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(p.wnd.GetDlgItem(105), label);
    EXPECT_FALSE(label->IsWindowVisible());
    EXPECT_EQ(label->GetWindowText(), "Tick Spread:    Tick");
    // A choice in the box (the next row, closed with F4) is written and clears the list.
    ASSERT_GT(p.wnd.List().GetItemCount(), 0);
    box->ShowDropDown(pal::TRUE);
    box->SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 1);
    box->SendMessage(pal::WM_KEYDOWN, pal::VK_F1 + 3, 1);
    EXPECT_EQ(box->GetText(), "10");
    EXPECT_EQ(p.wnd.TickSpread(), 10);
    EXPECT_EQ(p.wnd.List().GetItemCount(), 0);
    const std::string ini = zctest::ChildTrade() + "/User/priceeditor.ini";
    EXPECT_EQ(pal::Profile::Get("OVERSEAS", "TICK", "", ini), "10");
}
