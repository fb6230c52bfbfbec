// The public dialog: the layout of its text area, button band and buttons; the texts of the
// three display modes where the pixels are; counts and line numbers that would paint for ever;
// buttons hot and pressed; clicks on drawn and undrawn buttons; a hosted window borrowed,
// resized with the dialog and given back or closed; and the quick-trade window that frees
// itself. Pictures are saved beside the other test artefacts.

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../src/pubdlg.h"
#include "pal/geometry.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "zelcommondlg/zelcommondlg.h"

namespace {

using zelcommondlg::CPublicDlg;
using zelcommondlg::pdn::CContent;
using Contents = CPublicDlg::Contents;

constexpr pal::COLORREF kRed = pal::RGB(255, 0, 0);
constexpr pal::COLORREF kBlue = pal::RGB(0, 0, 255);

void SaveGrab(const QImage& image, const std::string& name) {
    QDir().mkpath(ZELCOMMONDLG_ARTEFACT_DIR);
    image.save(QString::fromStdString(std::string(ZELCOMMONDLG_ARTEFACT_DIR) + "/" + name + ".png"), "PNG");
}

// The picture of the client area alone.
QImage ClientGrab(CPublicDlg& dlg) {
    const QImage whole = paltest::Grab(dlg);
    pal::RECT window;
    dlg.GetWindowRect(&window);
    pal::POINT origin{0, 0};
    dlg.ClientToScreen(&origin);
    pal::RECT client;
    dlg.GetClientRect(&client);
    return whole.copy(origin.x - window.left, origin.y - window.top, client.right, client.bottom);
}

bool Reddish(QRgb p) {
    return qRed(p) > 150 && qGreen(p) < 120 && qBlue(p) < 120;
}
bool Bluish(QRgb p) {
    return qBlue(p) > 150 && qRed(p) < 120 && qGreen(p) < 120;
}
bool Dark(QRgb p) {
    return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90;
}

// The bounds of the pixels that pass the test inside `within`; empty when none.
QRect InkOf(const QImage& image, const std::function<bool(QRgb)>& ink, QRect within) {
    QRect bounds;
    within = within.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (ink(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QRect QRectOf(const pal::RECT& rc) {
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

pal::POINT CentreOf(const pal::RECT& rc) {
    return pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// A window the dialog borrows: it answers the question before a Cancel and counts what it got.
class Hosted : public pal::CWnd {
public:
    explicit Hosted(bool* deleted = nullptr) : deleted_(deleted) {}
    ~Hosted() override {
        if (deleted_ != nullptr) *deleted_ = true;
    }
    pal::LRESULT answer = 0;
    int* asks = nullptr;
    int* closes = nullptr;
    bool frees_itself = false;  // deletes itself once its window is gone

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcommondlg::UM_PUBLICDLG_ASKCANCEL) {
            if (asks != nullptr) ++*asks;
            return answer;
        }
        if (message == pal::WM_CLOSE && closes != nullptr) ++*closes;
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }

protected:
    void PostNcDestroy() override {
        if (frees_itself) delete this;
    }

private:
    bool* deleted_;
};

// The hosted window's first parent: counts the notice that an owned hosted window was closed.
class FirstParent : public paltest::HostWindow {
public:
    FirstParent() : paltest::HostWindow(600, 560, QPoint(40, 30)) {}
    int closed_notices = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcommondlg::UM_PUBLICDLG_HOSTEDCLOSED) ++closed_notices;
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

bool Exposed(pal::CWnd& wnd) {
    return wnd.IsWindowVisible() && wnd.windowHandle() != nullptr && wnd.windowHandle()->isExposed();
}

// Runs the dialog modally; `during` runs once it is shown. A guard ends a dialog that nothing
// ended with -7.
int RunModal(CPublicDlg& dlg, const std::function<void()>& during) {
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(paltest::WaitUntil([&] { return Exposed(dlg); }, 20000));
        during();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (dlg.IsWindow()) dlg.EndDialog(-7);
    });
    guard.start(60000);
    return static_cast<int>(dlg.DoModal());
}

class PublicDlgTest : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }

    // A shown (modeless) dialog of 400 x 300.
    std::unique_ptr<CPublicDlg> Shown(int buttons, int mode, Contents contents) {
        auto dlg = std::make_unique<CPublicDlg>();
        dlg->m_nButtons = buttons;
        dlg->m_nDisplayMode = mode;
        dlg->m_strTitle = "Notice";
        dlg->m_rcSize = pal::RECT{0, 0, 400, 300};
        dlg->SetContents(std::move(contents));
        EXPECT_TRUE(dlg->CreateDlg(nullptr));
        EXPECT_TRUE(paltest::ShowAndExpose(*dlg));
        return dlg;
    }
};

TEST_F(PublicDlgTest, LayoutPlacesOnlyTheButtonsThatAreDrawn) {
    struct Case {
        int buttons;
        bool single, pair;
    };
    const Case cases[] = {{0, true, false}, {1, false, true}, {-1, false, false}, {7, false, false}};
    for (const Case& c : cases) {
        auto dlg = Shown(c.buttons, 0, {});
        pal::RECT client;
        dlg->GetClientRect(&client);
        const pal::RECT text = dlg->GetItemRect(zelcommondlg::kPubItemText);
        EXPECT_EQ(QRectOf(text), QRect(10, 10, client.right - 20, client.bottom - 20 - 36)) << c.buttons;
        const pal::RECT band = dlg->GetItemRect(zelcommondlg::kPubItemBand);
        EXPECT_EQ(QRectOf(band), QRect(10, text.bottom, client.right - 20, 36)) << c.buttons;
        const int centre = (band.left + band.right) / 2;
        auto button = [&](pal::WORD number) {
            return QRectOf(dlg->GetItemRect(ltd::MakeItemId(number, zelcommondlg::kPubButtonGroup)));
        };
        const QRect none;
        EXPECT_EQ(button(zelcommondlg::kPubButtonSingle),
                  c.single ? QRect(centre - 24, band.top + 10, 48, 26) : none)
            << c.buttons;
        EXPECT_EQ(button(zelcommondlg::kPubButtonFirst),
                  c.pair ? QRect(centre - 53, band.top + 10, 48, 26) : none)
            << c.buttons;
        EXPECT_EQ(button(zelcommondlg::kPubButtonSecond),
                  c.pair ? QRect(centre + 5, band.top + 10, 48, 26) : none)
            << c.buttons;
        EXPECT_EQ(dlg->GetWindowText(), "Notice");
    }
}

TEST_F(PublicDlgTest, ListItemsTakeTheirLinesAndLabelsTheirColumn) {
    // Item 1 has three lines (42 pixels), item 2 starts 8 pixels below it.
    Contents list{{"count", CContent(1, "count", "2")},
                  {"1", CContent(3, "none", "Three lines", kRed, 0)},
                  {"2", CContent(1, "B", "Next", kBlue, 1)}};
    auto dlg = Shown(1, zelcommondlg::kPubModeList, list);
    QImage picture = ClientGrab(*dlg);
    SaveGrab(picture, "pubdlg_mode1_list");
    const QRect red = InkOf(picture, Reddish, picture.rect());
    const QRect blue = InkOf(picture, Bluish, picture.rect());
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_GE(red.top(), 10);
    EXPECT_LT(red.bottom(), 52);
    EXPECT_NEAR(red.center().y(), 31, 4);  // centred in its band
    EXPECT_GE(blue.top(), 60);
    EXPECT_LT(blue.bottom(), 74);
    EXPECT_NEAR(blue.center().y(), 67, 4);
    EXPECT_LT(red.left(), 14);  // left-aligned
    EXPECT_LT(blue.left(), 14);

    // With labels: "none" gives the text the whole band, a label takes the 24-pixel column and
    // the text starts 28 pixels in.
    dlg = Shown(1, zelcommondlg::kPubModeLabelledList, list);
    picture = ClientGrab(*dlg);
    SaveGrab(picture, "pubdlg_mode2_labels");
    const QRect wide = InkOf(picture, Reddish, picture.rect());
    EXPECT_LT(wide.left(), 14);
    EXPECT_LT(wide.top(), 20);  // top-aligned (centred it would start near 24)
    const QRect label = InkOf(picture, Bluish, QRect(10, 60, 24, 14));
    const QRect text = InkOf(picture, Bluish, QRect(34, 60, 300, 14));
    ASSERT_FALSE(label.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(label.left(), 15);  // centred in the column
    EXPECT_GE(text.left(), 38);
    EXPECT_TRUE(InkOf(picture, Bluish, QRect(34, 60, 4, 14)).isEmpty());
}

TEST_F(PublicDlgTest, ContentModeCentresOneTextAndOtherModesDrawNone) {
    struct Case {
        int mode;
        bool ink;
        const char* grab;
    };
    const Case cases[] = {{0, true, "pubdlg_mode0_content"}, {3, false, "pubdlg_mode3_none"}};
    for (const Case& c : cases) {
        auto dlg = Shown(0, c.mode, {{"content", CContent(1, "content", "Market closes early")}});
        const QImage picture = ClientGrab(*dlg);
        SaveGrab(picture, c.grab);
        const QRect area = QRectOf(dlg->GetItemRect(zelcommondlg::kPubItemText));
        const QRect ink = InkOf(picture, Dark, area);
        EXPECT_EQ(!ink.isEmpty(), c.ink) << c.mode;
        if (c.ink) {
            EXPECT_NEAR(ink.center().x(), area.center().x(), 3);
            EXPECT_NEAR(ink.center().y(), area.center().y(), 4);
        }
    }
}

TEST_F(PublicDlgTest, CountsAndLineNumbersThatWouldNeverEndPaintOnlyTheTextArea) {
    struct Case {
        const char* count;
        std::optional<int> first_lines;  // item "1", when present
        bool ink;                        // anything drawn in the text area
        bool ink_labels;                 // the same with labels (texts top-aligned)
    };
    const Case cases[] = {
        {"2147483647", std::nullopt, true, true},  // missing items show "none", down to the area's end
        {"99999999999999999999", std::nullopt, true, true},
        {"-5", std::nullopt, false, false},
        {"abc", std::nullopt, false, false},
        {"0", std::nullopt, false, false},
        // A band far taller than the area: its text is centred out of sight, or at its top.
        {"2147483647", INT_MAX, false, true},
        {"2147483647", INT_MIN, false, false},
        {"2147483647", -1, false, false},
    };
    for (int mode : {zelcommondlg::kPubModeList, zelcommondlg::kPubModeLabelledList}) {
        for (const Case& c : cases) {
            Contents contents{{"count", CContent(1, "count", c.count)}};
            if (c.first_lines) contents.emplace("1", CContent(*c.first_lines, "none", "First", 0, 0));
            auto dlg = Shown(1, mode, contents);
            const QImage picture = ClientGrab(*dlg);
            const QRect area = QRectOf(dlg->GetItemRect(zelcommondlg::kPubItemText));
            const bool ink = mode == zelcommondlg::kPubModeList ? c.ink : c.ink_labels;
            EXPECT_EQ(!InkOf(picture, Dark, area).isEmpty(), ink) << c.count << " mode " << mode;
            // Painting adds nothing to the contents: count, ok, cancel and the given item.
            EXPECT_EQ(dlg->GetContents().size(), contents.size() + 2) << c.count << " mode " << mode;
        }
    }
}

TEST_F(PublicDlgTest, ButtonsLookHotAndPressed) {
    auto dlg = Shown(1, 0, {{"content", CContent(1, "content", "Send the order?")}});
    const pal::DWORD second = ltd::MakeItemId(zelcommondlg::kPubButtonSecond, zelcommondlg::kPubButtonGroup);
    const pal::RECT rc = dlg->GetItemRect(second);
    const QRect face = QRectOf(rc).adjusted(2, 2, -2, -2);
    const QImage normal = ClientGrab(*dlg).copy(face);

    paltest::MouseMove(*dlg, CentreOf(rc));
    EXPECT_EQ(dlg->GetItemState(second), ltd::kItemHot);
    const QImage hot_picture = ClientGrab(*dlg);
    SaveGrab(hot_picture, "pubdlg_button_hot");
    const QImage hot = hot_picture.copy(face);

    paltest::MousePress(*dlg, CentreOf(rc));
    EXPECT_EQ(dlg->GetItemState(second), ltd::kItemPressed);
    const QImage pressed_picture = ClientGrab(*dlg);
    SaveGrab(pressed_picture, "pubdlg_button_pressed");
    const QImage pressed = pressed_picture.copy(face);
    paltest::MouseRelease(*dlg, CentreOf(rc));

    EXPECT_NE(hot, normal);
    EXPECT_NE(pressed, hot);
    // The caption stays on every face.
    EXPECT_FALSE(InkOf(pressed, Dark, pressed.rect()).isEmpty());
    EXPECT_FALSE(InkOf(normal, Dark, normal.rect()).isEmpty());
}

TEST_F(PublicDlgTest, ClicksEndTheDialogOnlyOnDrawnButtons) {
    struct Case {
        int buttons;
        pal::WORD where;  // the button whose place is clicked (as laid out for one or two buttons)
        int result;
    };
    // Undrawn buttons: the click does nothing and the hosted command ends the dialog with OK.
    const Case cases[] = {
        {0, zelcommondlg::kPubButtonSingle, pal::IDOK},     {1, zelcommondlg::kPubButtonFirst, pal::IDOK},
        {1, zelcommondlg::kPubButtonSecond, pal::IDCANCEL}, {-1, zelcommondlg::kPubButtonSecond, pal::IDOK},
        {-1, zelcommondlg::kPubButtonFirst, pal::IDOK},
    };
    for (const Case& c : cases) {
        CPublicDlg dlg;
        dlg.m_nButtons = c.buttons;
        dlg.m_rcSize = pal::RECT{0, 0, 400, 300};
        dlg.SetContents({});
        const int result = RunModal(dlg, [&] {
            pal::RECT client;
            dlg.GetClientRect(&client);
            const int centre = client.right / 2;
            const int top = client.bottom - 10 - 36 + 10;
            const int x = c.where == zelcommondlg::kPubButtonSingle  ? centre
                          : c.where == zelcommondlg::kPubButtonFirst ? centre - 29
                                                                     : centre + 29;
            paltest::MouseMove(dlg, pal::POINT{x, top + 12});
            paltest::Click(dlg, pal::POINT{x, top + 12});
            dlg.PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, zelcommondlg::kPublicCommandOk, 0);
        });
        EXPECT_EQ(result, c.result) << c.buttons << " at " << c.where;
    }
}

TEST_F(PublicDlgTest, HostedWindowFillsTheClientAndIsGivenBackWhereItWas) {
    FirstParent parent;
    Hosted hosted;
    ASSERT_TRUE(
        hosted.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{15, 25, 115, 85}, &parent, 9));
    CPublicDlg dlg;
    dlg.m_pHosted = &hosted;
    dlg.m_nButtons = 1;
    dlg.m_rcSize = pal::RECT{0, 0, 400, 300};
    dlg.SetContents({});
    const int result = RunModal(dlg, [&] {
        EXPECT_EQ(hosted.GetParent(), &dlg);
        auto fills = [&] {
            pal::RECT client, window;
            dlg.GetClientRect(&client);
            dlg.ClientToScreen(&client);
            hosted.GetWindowRect(&window);
            return QRectOf(window) == QRectOf(client);
        };
        EXPECT_TRUE(fills());
        SaveGrab(paltest::Grab(dlg), "pubdlg_hosted");
        // 15013 with 10 resizes around the centre; the hosted window follows.
        pal::RECT before;
        dlg.GetWindowRect(&before);
        dlg.PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, zelcommondlg::kPublicCommandResize,
                        pal::MAKELPARAM(500, 350));
        EXPECT_TRUE(paltest::WaitUntil([&] {
            pal::RECT now;
            dlg.GetWindowRect(&now);
            return now.right - now.left == 500 && now.bottom - now.top == 350;
        }));
        pal::RECT after;
        dlg.GetWindowRect(&after);
        EXPECT_NEAR(CentreOf(after).x, CentreOf(before).x, 1);
        EXPECT_NEAR(CentreOf(after).y, CentreOf(before).y, 1);
        EXPECT_TRUE(fills());
        dlg.PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, zelcommondlg::kPublicCommandOk, 0);
    });
    EXPECT_EQ(result, pal::IDOK);
    EXPECT_EQ(hosted.GetParent(), &parent);
    pal::RECT place;
    hosted.GetWindowRect(&place);
    parent.ScreenToClient(&place);
    EXPECT_EQ(QRectOf(place), QRect(15, 25, 100, 60));
    EXPECT_EQ(parent.closed_notices, 0);
}

TEST_F(PublicDlgTest, OwnedHostedWindowIsClosedAndDeleted) {
    FirstParent parent;
    bool deleted = false;
    int closes = 0;
    auto* hosted = new Hosted(&deleted);
    hosted->closes = &closes;
    ASSERT_TRUE(
        hosted->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 50, 50}, &parent, 9));
    CPublicDlg dlg;
    dlg.m_pHosted = hosted;
    dlg.m_bOwnsHosted = 1;
    dlg.m_rcSize = pal::RECT{0, 0, 300, 200};
    dlg.SetContents({});
    const int result = RunModal(dlg, [&] {
        dlg.PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, zelcommondlg::kPublicCommandCancel, 0);
    });
    EXPECT_EQ(result, pal::IDCANCEL);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(parent.closed_notices, 1);
}

TEST_F(PublicDlgTest, QuickTradeWindowAsksBeforeCancelAndFreesItself) {
    for (pal::WPARAM command : {zelcommondlg::kPublicCommandCancel, zelcommondlg::kPublicCommandOk}) {
        FirstParent owner;
        bool deleted = false;
        int asks = 0;
        auto* hosted = new Hosted(&deleted);
        hosted->asks = &asks;
        hosted->answer = zelcommondlg::kKeepOpen;
        ASSERT_TRUE(hosted->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 200, 100},
                                   &owner, 9));
        // A title longer than the caption holds is cut to 511 bytes.
        const std::string title =
            command == zelcommondlg::kPublicCommandOk ? std::string(600, 'q') : "Quick order";
        const std::string caption = title.substr(0, 511);
        EXPECT_EQ(zelcommondlg_QuickTrade_modelless(owner.m_hWnd, hosted, title.c_str()), 8);
        auto* window = dynamic_cast<CPublicDlg*>(hosted->GetParent());
        ASSERT_NE(window, nullptr);
        QPointer<QWidget> alive(window);
        EXPECT_TRUE(paltest::WaitUntil([&] { return Exposed(*window); }));
        EXPECT_EQ(window->GetWindowText(), caption);
        pal::RECT owner_rect, rc;
        owner.GetWindowRect(&owner_rect);
        window->GetWindowRect(&rc);
        EXPECT_EQ(QRectOf(rc), QRect(owner_rect.left + 10, owner_rect.bottom - 440 - 40, 510, 440));
        pal::RECT hosted_rect;
        hosted->GetWindowRect(&hosted_rect);
        window->ScreenToClient(&hosted_rect);
        pal::RECT client;
        window->GetClientRect(&client);
        EXPECT_EQ(QRectOf(hosted_rect), QRect(0, 3, client.right, client.bottom - 3));
        SaveGrab(paltest::Grab(*window), "pubdlg_quicktrade");

        if (command == zelcommondlg::kPublicCommandCancel) {
            // The hosted window keeps it open with 99.
            window->PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, command, 0);
            EXPECT_TRUE(paltest::WaitUntil([&] { return asks == 1; }));
            // Let the queue run on a little: nothing may end the window.
            paltest::WaitUntil([] { return false; }, 100);
            ASSERT_FALSE(alive.isNull());
            EXPECT_TRUE(window->IsWindowVisible());
            hosted->answer = 0;
        }
        window->PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, command, 0);
        EXPECT_TRUE(paltest::WaitUntil([&] { return alive.isNull(); })) << command;
        EXPECT_TRUE(deleted) << command;
        EXPECT_EQ(owner.closed_notices, 1) << command;
    }
}

// The quick-trade window outlives what it was given: the caller's screen may close first, and
// the hosted window may free itself first. Closing the window afterwards touches neither.
TEST_F(PublicDlgTest, QuickTradeWindowClosesAfterTheScreenOrTheHostedWindowWentFirst) {
    struct Case {
        const char* name;
        bool screen_goes;  // else the hosted window frees itself
    };
    const Case cases[] = {{"the caller's screen closes first", true},
                          {"the hosted window frees itself first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<FirstParent>();
        bool deleted = false;
        int asks = 0;
        auto* hosted = new Hosted(&deleted);
        hosted->asks = &asks;
        hosted->frees_itself = !c.screen_goes;
        ASSERT_TRUE(hosted->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 200, 100},
                                   owner.get(), 9));
        EXPECT_EQ(zelcommondlg_QuickTrade_modelless(owner->m_hWnd, hosted, "Quick order"), 8);
        auto* window = dynamic_cast<CPublicDlg*>(hosted->GetParent());
        ASSERT_NE(window, nullptr);
        QPointer<QWidget> alive(window);
        EXPECT_TRUE(paltest::WaitUntil([&] { return Exposed(*window); }));
        if (c.screen_goes) {
            owner.reset();
        } else {
            hosted->DestroyWindow();
            ASSERT_TRUE(deleted);
        }
        window->PostMessage(zelcommondlg::UM_PUBLICDLG_COMMAND, zelcommondlg::kPublicCommandCancel, 0);
        EXPECT_TRUE(paltest::WaitUntil([&] { return alive.isNull(); }, 20000));
        EXPECT_TRUE(deleted);
        // A hosted window that is gone is not asked before the Cancel.
        EXPECT_EQ(asks, c.screen_goes ? 1 : 0);
    }
}

}  // namespace
