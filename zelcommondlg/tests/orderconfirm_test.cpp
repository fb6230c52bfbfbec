// What the order confirmation shows, without the road: the rows each type composes from its
// line texts, the number formats, the order kind, and where the dialog places itself.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "confirm_steps.h"
#include "orderconfirm.h"
#include "pal/gdi.h"
#include "paltest/guitest.h"
#include "rolbase/rolbase.h"
#include "zelManage/preference.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zeldrawing/color.h"

namespace {

using confirm_test::ConfirmSteps;
using Kind = COrderConfirm::Kind;
using Lines = std::array<const char*, 7>;

// The rows as "step: <style letter>text|..." lines; styles l label, v value, q question, h highlight.
std::string Describe(const std::vector<COrderConfirm::Row>& rows) {
    // Indexed by a part's style value, so the letters must stand in the order of those values: 0
    // gives l, 1 gives v, 2 gives q and 3 gives h. A style added to the dialog needs its letter
    // here, or the lookup runs past the useful characters.
    static const char kStyles[] = "lvqh";
    std::string out;
    for (const COrderConfirm::Row& row : rows) {
        out += std::to_string(row.step) + ":";
        // The style letter is written even when the part has no text, so an empty part stays
        // visible in the expected strings: "v" alone at the end of a row is a value part with an
        // empty text.
        for (const COrderConfirm::TextPart& part : row.parts)
            out += std::string(" ") + kStyles[part.style] + part.text;
        out += "\n";
    }
    return out;
}

class OrderConfirmTest : public testing::Test {
protected:
    // The fixture's constructor runs before each test body, so this call comes ahead of the first
    // dialog or window a test builds.
    OrderConfirmTest() { paltest::GuiApp(); }
};

// Fills a dialog that is not shown and reads its rows back. The order and result pointers are null
// because composing the rows needs just the type and the line texts.
TEST_F(OrderConfirmTest, EachTypeComposesItsRowsFromItsLines) {
    struct RowsCase {
        const char* name;
        int type;
        Lines lines;
        const char* rows;
    };
    const RowsCase cases[] = {
        {"new order with a price",
         1,
         {"123456789", "PTT", "1500", "12345.50", "Limit", "New Buy", "not taken"},
         "0: v123-456789 lAccount vPTT lStock\n20: v1,500 lShares v12,345.50 lTHB vLimit\n"
         "20: vNew Buy lOrder is ready.\n30: qWould you like to send the order?\n"},
        {"new order without a price, trailing blanks and a null line",
         1,
         {"1234567 ", "PTT \t", "200", "0", nullptr, "New Sell  ", nullptr},
         "0: v1234567 lAccount vPTT lStock\n20: v200 lShares v\n20: vNew Sell lOrder is ready.\n"
         "30: qWould you like to send the order?\n"},
        {"price change of an unmatched quantity",
         2,
         {"123456789", "PTT", "0", "36.25", "1000000", "Change", "not taken"},
         "0: v123-456789 lAccount vPTT lStock\n20: lUnmatch v36.25 lTHB v1,000,000 lTHB\n"
         "20: hChange lOrder is ready.\n30: qWould you like to send the change order?\n"},
        {"cancel takes lines 0 to 3 only",
         3,
         {"123456789", "PTT", "300", "Limit 35", "four", "five", "six"},
         "0: v123-456789 lAccount vPTT lStock\n20: v300 lShares vLimit 35 lOrder is ready.\n"
         "30: qWould you like to send the cancel order?\n"},
        {"type change with a price",
         4,
         {"123456789", "PTT", "-5", "35.5", "0", "ATC", "Limit"},
         "0: v123-456789 lAccount vPTT lStock\n20: lUnmatch v35.5 lTHB hATC lOrder\n"
         "20: hLimit lType change order is ready.\n30: qWould you like to send the type change order?\n"},
        {"type change without a price moves the order type down",
         4,
         {"123456789", "PTT", "300", "0", "1200", "ATO", "Limit"},
         "0: v123-456789 lAccount vPTT lStock\n20: v300 lShares v1,200 lTHB\n"
         "20: vATO lOrder hLimit lType change order is ready.\n"
         "30: qWould you like to send the type change order?\n"},
        {"type change without an order type",
         4,
         {"123456789", "PTT", "300", "0", "0", "", "Limit"},
         "0: v123-456789 lAccount vPTT lStock\n20: v300 lShares\n"
         "20: hLimit lType change order is ready.\n30: qWould you like to send the type change order?\n"},
    };
    for (const RowsCase& c : cases) {
        COrderConfirm dlg(nullptr);
        dlg.SetOrder(nullptr, nullptr, c.type, c.lines);
        EXPECT_EQ(Describe(dlg.Rows()), c.rows) << c.name;
        // Starts at the first line the type does not take: 4 for a cancel, 6 for types 1 and 2.
        // Type 4 takes all seven, so it starts at 7 and the loop body does not run.
        for (int i = (c.type == 3 ? 4 : c.type == 4 ? 7 : 6); i < 7; ++i)
            EXPECT_EQ(dlg.Line(i), "") << c.name << ", line " << i;
    }
}

// The counts go into the text as they are: a volume of 1500 gets no thousands comma here, unlike a
// single order's quantity, and a count of -1 is printed as -1. An unknown kind such as 'X' keeps
// its two rows with empty labels and still asks the question.
TEST_F(OrderConfirmTest, TheBatchSummarisesBuyAndSellOrders) {
    struct BatchCase {
        int kind;
        const char* rows;
    };
    const BatchCase cases[] = {
        {'D',
         "0: lBuy Orders: #Account 2, #Symbol 3, Total Volume 1500\n"
         "20: lSell Orders: #Account 1, #Symbol -1, Total Volume 200\n"
         "30: qWould you like to submit the orders above?\n"},
        {'F',
         "0: lCancel Buy Orders: #Account 2, #Symbol 3, Total Volume 1500\n"
         "20: lCancel Sell Orders: #Account 1, #Symbol -1, Total Volume 200\n"
         "30: qWould you like to submit the orders above?\n"},
        {'G',
         "0: lChange Buy Orders: #Account 2, #Symbol 3, Total Volume 1500\n"
         "20: lChange Sell Orders: #Account 1, #Symbol -1, Total Volume 200\n"
         "30: qWould you like to submit the orders above?\n"},
        {'X', "0: l\n20: l\n30: qWould you like to submit the orders above?\n"},
    };
    for (const BatchCase& c : cases) {
        ORDERCONFIRM_BATCH_SUMMARY summary{};
        summary.kind = c.kind;
        summary.buyAccounts = 2;
        summary.buySymbols = 3;
        summary.buyVolume = 1500;
        summary.sellAccounts = 1;
        summary.sellSymbols = -1;
        summary.sellVolume = 200;
        COrderConfirm dlg(nullptr);
        dlg.SetBatch(&summary);
        EXPECT_EQ(Describe(dlg.Rows()), c.rows) << static_cast<char>(c.kind);
    }
}

TEST_F(OrderConfirmTest, NumbersAndAccountsAreFormatted) {
    // Grouping stops at the decimal point: "1000000.0001" becomes "1,000,000.0001" and the four
    // decimals of "123.4567" stay together.
    const std::pair<const char*, const char*> thousands[] = {
        {"", ""},
        {"999", "999"},
        {"1000", "1,000"},
        {"1234567", "1,234,567"},
        {"12345.50", "12,345.50"},
        {"123.4567", "123.4567"},
        {"1000000.0001", "1,000,000.0001"},
    };
    for (const auto& [in, out] : thousands)
        EXPECT_EQ(COrderConfirm::FormatThousands(in), out) << in;
    // Only the nine-digit account is split, after its third digit. The eight-digit, ten-digit and
    // empty ones come back unchanged.
    const std::pair<const char*, const char*> accounts[] = {
        {"123456789", "123-456789"}, {"12345678", "12345678"}, {"1234567890", "1234567890"}, {"", ""}};
    for (const auto& [in, out] : accounts)
        EXPECT_EQ(COrderConfirm::FormatAccountNo(in), out) << in;
}

TEST_F(OrderConfirmTest, TheKindComesFromTheTypeOrTheFifthLine) {
    struct KindCase {
        int type;
        const char* line5;
        Kind kind;
    };
    // For type 1 the kind is found by a case-sensitive search inside the text, so "Order: New Sell
    // now" is a sell and "new buy" is nothing. Buy wins over Cancel when both words occur, as in
    // "Cancel Buy". Types 2, 3 and 4 fix the kind by themselves, whatever the text says.
    const KindCase cases[] = {
        {1, "New Buy", Kind::Buy},    {1, "Buy", Kind::Buy},       {1, "Order: New Sell now", Kind::Sell},
        {1, "Sell", Kind::Sell},      {1, "Change", Kind::Change}, {1, "Cancel", Kind::Cancel},
        {1, "new buy", Kind::None},   {1, "Hold", Kind::None},     {1, nullptr, Kind::None},
        {1, "Cancel Buy", Kind::Buy}, {2, "Cancel", Kind::Change}, {3, "New Buy", Kind::Cancel},
        {4, "Sell", Kind::Change},
    };
    for (const KindCase& c : cases) {
        COrderConfirm dlg(nullptr);
        // The text sits at index 5 counted from zero, the sixth entry of the array, and may be
        // null.
        dlg.SetOrder(nullptr, nullptr, c.type, {"", "", "", "", "", c.line5, ""});
        EXPECT_EQ(dlg.OrderKind(), c.kind) << c.type << " " << (c.line5 ? c.line5 : "(null)");
    }
    // 'F' and 'G' share one kind although their rows are worded differently. A zeroed summary has
    // no kind.
    const std::pair<int, Kind> batches[] = {
        {'D', Kind::Buy}, {'F', Kind::Cancel}, {'G', Kind::Cancel}, {0, Kind::None}};
    for (const auto& [kind, expected] : batches) {
        ORDERCONFIRM_BATCH_SUMMARY summary{};
        summary.kind = kind;
        COrderConfirm dlg(nullptr);
        dlg.SetBatch(&summary);
        EXPECT_EQ(dlg.OrderKind(), expected) << kind;
    }
}

// A caller's position centres the dialog on the screen that holds the caller's window, else on
// that window, or, without one, keeps it inside the virtual screen; without a position the
// dialog stays where its base puts it.
TEST_F(OrderConfirmTest, APositionCentresOnTheCallersScreenOrWindowOrStaysOnTheScreen) {
    paltest::HostWindow owner(400, 300, QPoint(100, 80));
    pal::RECT ownerRect{};
    owner.GetWindowRect(&ownerRect);
    // A screen in the owner's lower right, and an order window in it.
    pal::CWnd screen;
    // The rectangle is relative to the owner, and its middle at (300, 225) lies away from the
    // middle of the 400 by 300 owner. Centring on the wrong one of the two therefore shows in the
    // coordinates.
    ASSERT_TRUE(screen.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{200, 150, 400, 300},
                              &owner, 0));
    pal::CWnd orderWindow;
    // Sits in the screen's top-left corner, so its own middle differs from the screen's. The
    // second case can then tell centring on the screen from centring on the parent it was given.
    ASSERT_TRUE(orderWindow.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 40, 30},
                                   &screen, 0));
    // The entry ties the screen's window handle to the type TBITYPE_SCREEN, so the window must
    // have been created first and the entry must be in place before the dialogs open.
    const HTBI screenInfo = tbi_MakeTBI();
    tbi_SetTBIType(screenInfo, TBITYPE_SCREEN, 1);
    tbi_SetHwnd(screenInfo, screen.m_hWnd, 0);
    pal::RECT screenRect{};
    screen.GetWindowRect(&screenRect);
    const int screenW = pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int screenH = pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    struct PlaceCase {
        const char* name;
        pal::CWnd* parent;
        int x, y;
    };
    // One coordinate other than zero is enough to count as a position, which the first two cases
    // show with (1, 0) and (0, 1). Only (0, 0) means that none was given.
    const PlaceCase cases[] = {
        {"over the owner", &owner, 1, 0},
        {"over the order window's screen", &orderWindow, 0, 1},
        {"past the screen's corner", nullptr, screenW + 500, screenH + 500},
        {"no position", &owner, 0, 0},
    };
    std::vector<pal::RECT> placed;
    for (const PlaceCase& c : cases) {
        ORDERCONFIRM_BATCH_SUMMARY summary{};
        pal::RECT rect{};
        // The steps are set up before the entry is called, because the entry does not return until
        // the dialog ends. The rectangle has to be read before Cancel, while the dialog is still
        // there.
        ConfirmSteps steps({[&](COrderConfirm& dlg) {
            dlg.GetWindowRect(&rect);
            confirm_test::Press(dlg, pal::IDCANCEL);
            return true;
        }});
        EXPECT_EQ(InvokeBatchOrderConfirmDlg(&summary, nullptr, c.parent, c.x, c.y), 0) << c.name;
        EXPECT_TRUE(steps.Done()) << c.name;
        placed.push_back(rect);
    }
    // Half of a 460 by 260 dialog is taken off the owner's middle. An owner reaching from 100 to
    // 500 has its middle at 300, which puts the dialog's left edge at 70.
    EXPECT_EQ(placed[0].left, (ownerRect.left + ownerRect.right) / 2 - 230);
    EXPECT_EQ(placed[0].top, (ownerRect.top + ownerRect.bottom) / 2 - 130);
    // The parent passed in was the small order window, yet the middle is that of the screen
    // holding it.
    EXPECT_EQ(placed[1].left, (screenRect.left + screenRect.right) / 2 - 230);
    EXPECT_EQ(placed[1].top, (screenRect.top + screenRect.bottom) / 2 - 130);
    // The dialog is pushed back until its right edge meets the screen's, while its bottom edge
    // stops 32 pixels higher than the screen's.
    EXPECT_EQ(placed[2].right, screenW);
    EXPECT_EQ(placed[2].bottom, screenH - 32);
    // The base's own choice of place is not pinned down, only that the dialog is not centred on
    // the owner as in the first case.
    EXPECT_FALSE(placed[3].left == placed[0].left && placed[3].top == placed[0].top);
    // Removed while the screen window still exists, so that no entry is left holding the handle of
    // a window destroyed at the end of the test.
    tbi_RemoveTBI(screenInfo);
}

// Without an order record OK only ends the dialog: nothing is sent and the result is untouched.
TEST_F(OrderConfirmTest, WithoutAnOrderOkEndsTheDialogAndSendsNothing) {
    // A marker value: finding 77 again afterwards shows that the entry did not write to the
    // result.
    int result = 77;
    ConfirmSteps steps({[](COrderConfirm& dlg) {
        confirm_test::Press(dlg, pal::IDOK);
        return true;
    }});
    EXPECT_EQ(InvokeOrderConfirmDlg2(nullptr, &result, nullptr, 3, "123456789", "PTT", "0", "35", nullptr,
                                     nullptr, nullptr, 0, 0),
              1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(result, 77);
}

// In either look the confirmation's empty areas take the look's face colour (dark in the dark
// look, the system's face in the classic one) and its rows stay readable against it.
TEST_F(OrderConfirmTest, TheDialogFollowsTheLook) {
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    // The preference object is shared beyond this test, so both settings are kept here and put
    // back at the end.
    const int wasActive = preference->IsActive(), before = preference->GetColorTheme();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        // Set before the entry is called, so each pass opens a new dialog under its own look.
        preference->SetColorTheme(theme);
        QImage shot;
        // Zeroed so that a control which is not found keeps an empty rectangle, which the size
        // checks further down then reject.
        pal::RECT pin{}, ok{}, cancel{};
        ConfirmSteps steps({[&](COrderConfirm& dlg) {
            // The picture is of the whole window: places in it count from the window's corner.
            shot = paltest::Grab(dlg);
            pal::RECT window{};
            dlg.GetWindowRect(&window);
            // Turns a control's screen rectangle into one relative to the dialog's window. With
            // the window's left edge at 300, a control at 360 gets 60, which is its column in the
            // grab.
            const auto place = [&](int id, pal::RECT& rc) {
                if (pal::CWnd* item = dlg.GetDlgItem(id)) {
                    item->GetWindowRect(&rc);
                    rc = {rc.left - window.left, rc.top - window.top, rc.right - window.left,
                          rc.bottom - window.top};
                }
            };
            place(COrderConfirm::IDC_PIN_LABEL, pin);
            place(pal::IDOK, ok);
            place(pal::IDCANCEL, cancel);
            // Comes last in the step, since the grab and the rectangles need the open dialog.
            confirm_test::Press(dlg, pal::IDCANCEL);
            return true;
        }});
        int result = 0;
        InvokeOrderConfirmDlg2(nullptr, &result, nullptr, 1, "123456789", "PTT", "100", "35.25", "Limit",
                               "New Buy", "", 0, 0);
        ASSERT_TRUE(steps.Done()) << theme;
        ASSERT_FALSE(shot.isNull()) << theme;
        paltest::SaveScreenshot(shot, "orderconfirm_look_" + std::to_string(theme));
        const pal::COLORREF face = zelGetColor2(5, 0);
        // Only theme 0 has the face (212, 208, 200). Without this check, a theme change that had
        // no effect would still pass the comparisons with the face colour below.
        EXPECT_EQ(face == pal::RGB(212, 208, 200), theme == 0) << theme;
        // Makes sure that the area measured above the PIN label has a usable height.
        ASSERT_GT(pin.top, 20) << theme;
        // The rows above the PIN, and the empty margin left of them.
        const QRect rows(60, 8, shot.width() - 60, pin.top - 8);
        // Something must be drawn in the area before its contrast means anything.
        ASSERT_FALSE(paltest::InkBounds(shot, face, rows).isEmpty()) << theme;
        EXPECT_GE(paltest::InkContrast(shot, face, rows), 4.5) << theme;
        // The buttons' captions, right of their icons, on the buttons' face.
        for (const pal::RECT& button : {ok, cancel}) {
            ASSERT_GT(button.right, button.left) << theme;
            // Starts 8 pixels left of the button's middle and ends 2 short of its right edge. A
            // button from 100 to 180 is measured from 132 to 178.
            const int from = (button.left + button.right) / 2 - 8;
            const QRect caption(from, button.top + 2, button.right - from - 2,
                                button.bottom - button.top - 4);
            // The background is sampled from the button itself, 4 pixels inside its right edge at
            // half height, because its face need not match the dialog's. The spot must stay clear
            // of the caption.
            const pal::COLORREF back =
                paltest::PixelAt(shot, button.right - 4, (button.top + button.bottom) / 2);
            ASSERT_FALSE(paltest::InkBounds(shot, back, caption).isEmpty()) << theme;
            EXPECT_GE(paltest::InkContrast(shot, back, caption), 4.5)
                << "theme " << theme << std::hex << ", back " << back;
        }
        // Both points lie 4 pixels above the PIN label and 8 from the left or right edge, where no
        // row or control is drawn, so the exact face colour is expected.
        for (const QPoint p : {QPoint(8, pin.top - 4), QPoint(shot.width() - 8, pin.top - 4)})
            EXPECT_EQ(paltest::PixelAt(shot, p.x(), p.y()), face)
                << "theme " << theme << " at " << p.x() << "," << p.y() << std::hex << " got "
                << paltest::PixelAt(shot, p.x(), p.y());
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

}  // namespace
