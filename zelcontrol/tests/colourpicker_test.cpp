// The colour picker and its popup: the grid and its boxes, pointer and keys, the automatic
// choice, cancelling, the colour dialog, tooltips, the notices to the parent and placement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>

#include <memory>
#include <vector>

#include "../controls/colourpicker.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "zctest.h"
#include "zeldrawing/color.h"

using pal::RECT;

namespace {

// One notice as the parent received it. The member-wise comparison lets a test check a whole list
// at once, including its order.
struct Notice {
    pal::UINT message;
    pal::WPARAM colour;
    pal::LPARAM id;
    bool operator==(const Notice&) const = default;
};

class PickerParent : public paltest::HostWindow {
public:
    PickerParent() : HostWindow(200, 100) {}
    std::vector<Notice> notices;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // A range test, so it relies on CPN_SELCHANGE being the lowest picker notice and
        // CPN_SELENDCANCEL the highest.
        if (message >= zelcontrol::CPN_SELCHANGE && message <= zelcontrol::CPN_SELENDCANCEL)
            notices.push_back({message, wParam, lParam});
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    // Drops colour and id, for tests that check only which notices came and in what order.
    std::vector<pal::UINT> Messages() const {
        std::vector<pal::UINT> m;
        for (const Notice& n : notices)
            m.push_back(n.message);
        return m;
    }
};

// Finds the popup among the application's top-level widgets. A popup object that no longer has a
// window is passed over, so null means that none is open.
CColourPopup* OpenColourPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = dynamic_cast<CColourPopup*>(w);
        if (popup != nullptr && popup->IsWindow()) return popup;
    }
    return nullptr;
}

class ColourPicker : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: Qt widgets cannot be made before the application object exists.
        paltest::GuiApp();
        parent = std::make_unique<PickerParent>();
        owned = std::make_unique<CColourPicker>();
        // The id 33 comes back as the last field of each expected notice.
        ASSERT_TRUE(
            owned->Create("", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 80, 30}, parent.get(), 33));
        // A known starting colour, which the cancelling tests expect to get back.
        owned->SetSwatchColour(pal::RGB(10, 20, 30));
    }
    CColourPopup* Open() {
        // Stands in for a click on the picker. The result is null if no popup opened, so callers
        // assert on it before use.
        Picker().SendMessage(pal::BM_CLICK);
        return OpenColourPopup();
    }
    static void Key(CColourPopup* popup, int vk) {
        popup->SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1);
    }

    // Declared before the picker so that it is destroyed after it: a child must not outlive its
    // parent window here.
    std::unique_ptr<PickerParent> parent;
    // Held by pointer so that a test can destroy the picker while its popup is still open.
    std::unique_ptr<CColourPicker> owned = nullptr;
    CColourPicker& Picker() { return *owned; }
};

TEST_F(ColourPicker, PopupWithoutTextsIsTheBareGridWithTipsPerCell) {
    // Null and the empty string both leave out their box, which the height below confirms.
    Picker().SetAutoText(nullptr);
    Picker().SetMoreText("");
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(Picker().IsPopupOpen());
    const int margin = pal::GetSystemMetrics(pal::SM_CXEDGE);
    RECT rc;
    popup->GetClientRect(&rc);
    // Eight columns of 18 pixels make 144, plus one edge on either side; five rows make 90 in the
    // same way, with no room left for a box.
    EXPECT_EQ(rc.right, 8 * 18 + 2 * margin);
    EXPECT_EQ(rc.bottom, 5 * 18 + 2 * margin);
    const QImage image = paltest::Grab(*popup);
    zctest::SaveArtefact(image, "colour_popup_bare_grid");
    // Both ends of the first row, a cell inside the second (9 is row 1, column 1) and the last
    // cell.
    for (int i : {0, 7, 9, 39}) {
        const RECT cell = popup->CellRect(i);
        EXPECT_EQ(paltest::PixelAt(image, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2),
                  CColourPopup::ColourOf(i))
            << i;
    }
    // Cell 0 is row 0 and takes (4, 0); cell 39 is row 4, column 7 and takes (0, 7). The first
    // argument therefore runs against the row number.
    EXPECT_EQ(CColourPopup::ColourOf(0), zelGetColor(4, 0));
    EXPECT_EQ(CColourPopup::ColourOf(39), zelGetColor(0, 7));
    EXPECT_EQ(popup->Tips().GetToolCount(), 40);
    std::string tip;
    popup->Tips().GetText(tip, popup, 10);
    EXPECT_EQ(tip, "2 Yellow");  // tool id 10: cell 9
    Key(popup, pal::VK_ESCAPE);
    EXPECT_EQ(OpenColourPopup(), nullptr);
    EXPECT_FALSE(Picker().IsPopupOpen());
}

TEST_F(ColourPicker, AutomaticChoiceShowsTheButtonFace) {
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    zctest::SaveArtefact(paltest::Grab(*popup), "colour_popup_with_boxes");
    Key(popup, pal::VK_UP);  // from nothing: the "Automatic" box
    Key(popup, pal::VK_RETURN);
    EXPECT_EQ(Picker().GetSwatchColour(), zelcontrol::CLR_AUTOMATIC);
    // The opening notice still carries the old colour, and the closing one comes before the final
    // acceptance.
    const std::vector<Notice> expected = {{zelcontrol::CPN_DROPDOWN, pal::RGB(10, 20, 30), 33},
                                          {zelcontrol::CPN_SELCHANGE, zelcontrol::CLR_AUTOMATIC, 33},
                                          {zelcontrol::CPN_CLOSEUP, zelcontrol::CLR_AUTOMATIC, 33},
                                          {zelcontrol::CPN_SELENDOK, zelcontrol::CLR_AUTOMATIC, 33}};
    EXPECT_EQ(parent->notices, expected);
    const QImage image = paltest::Grab(Picker());
    zctest::SaveArtefact(image, "colour_picker_automatic");
    // CLR_AUTOMATIC is kept as the picker's value, but the swatch is painted in the system's
    // button face colour.
    EXPECT_EQ(paltest::PixelAt(image, 10, 10), pal::GetSysColor(pal::COLOR_3DFACE));
}

TEST_F(ColourPicker, PointerFollowsAndReleaseChooses) {
    Picker().SetFollowPointer(pal::TRUE);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    const RECT cell = popup->CellRect(9);
    // Mouse messages pack y into the high word and x into the low word. Five pixels in from the
    // corner is well inside an 18-pixel cell.
    const pal::LPARAM at = ((cell.top + 5) << 16) | (cell.left + 5);
    popup->SendMessage(pal::WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(popup->HotIndex(), 9);
    // With following on, the swatch changes on the move alone, before anything is chosen.
    EXPECT_EQ(Picker().GetSwatchColour(), CColourPopup::ColourOf(9));
    popup->SendMessage(pal::WM_LBUTTONUP, 0, at);
    // Opened, changed, closed, accepted. Following the pointer and then releasing on the same cell
    // gives a single change notice in all.
    EXPECT_EQ(parent->Messages(), (std::vector<pal::UINT>{0x7EA, 0x7E9, 0x7EB, 0x7EC}));
    EXPECT_EQ(parent->notices.back().colour, CColourPopup::ColourOf(9));
    const QImage image = paltest::Grab(Picker());
    EXPECT_EQ(paltest::PixelAt(image, 10, 10), CColourPopup::ColourOf(9));
}

TEST_F(ColourPicker, ReleaseOutsideCancelsWithTheColourAtOpening) {
    Picker().SetFollowPointer(pal::TRUE);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    const RECT cell = popup->CellRect(3);
    popup->SendMessage(pal::WM_MOUSEMOVE, 0, ((cell.top + 5) << 16) | (cell.left + 5));
    // The point (500, 500) lies far beyond the grid, which is only about 150 pixels wide.
    popup->SendMessage(pal::WM_LBUTTONUP, 0, (500 << 16) | 500);
    // The same sequence as for a choice except for the last code, which reports the cancel.
    EXPECT_EQ(parent->Messages(), (std::vector<pal::UINT>{0x7EA, 0x7E9, 0x7EB, 0x7ED}));
    EXPECT_EQ(parent->notices.back().colour, pal::RGB(10, 20, 30));
    EXPECT_EQ(Picker().GetSwatchColour(), pal::RGB(10, 20, 30));
}

TEST_F(ColourPicker, ColourDialogAnswersTheMoreBox) {
    for (const bool accept : {false, true}) {
        parent->notices.clear();
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        Key(popup, pal::VK_DOWN);  // from nothing: the "More Colours..." box
        EXPECT_EQ(popup->HotIndex(), -2);
        // Must be in place before Return is sent, because that call comes back only after the
        // dialog has ended.
        const paltest::DialogAnswer answer(
            QColorDialog::staticMetaObject,
            [accept](QDialog* shown) {
                auto* dialog = qobject_cast<QColorDialog*>(shown);
                // Set in both rounds, so the rejected one also shows that a colour picked in the
                // dialog is then ignored.
                dialog->setCurrentColor(QColor(1, 2, 3));
                if (accept)
                    dialog->accept();
                else
                    dialog->reject();
            },
            30000);
        Key(popup, pal::VK_RETURN);
        EXPECT_EQ(OpenColourPopup(), nullptr);
        ASSERT_FALSE(parent->notices.empty());
        // Rejecting the dialog is not a cancel for the parent: it still hears CPN_SELENDOK, with
        // the colour unchanged.
        EXPECT_EQ(parent->notices.back().message, zelcontrol::CPN_SELENDOK);
        EXPECT_EQ(parent->notices.back().colour, accept ? pal::RGB(1, 2, 3) : pal::RGB(10, 20, 30)) << accept;
        Picker().SetSwatchColour(pal::RGB(10, 20, 30));
    }
}

// The picker goes (its screen freeing it) while its popup waits on the colour dialog: when the
// dialog ends the popup closes without reporting to the picker that is no more.
TEST_F(ColourPicker, ThePickerGoingWhileTheColourDialogIsOpenIsNotReportedTo) {
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Key(popup, pal::VK_DOWN);  // the "More Colours..." box
    // Drops the notice of opening, so that anything found at the end was sent after this point.
    parent->notices.clear();
    bool asked = false;
    const paltest::DialogAnswer answer(
        QColorDialog::staticMetaObject,
        [&](QDialog* shown) {
            asked = true;
            // Runs inside the dialog, while the popup is still handling the Return key.
            owned.reset();
            qobject_cast<QColorDialog*>(shown)->setCurrentColor(QColor(1, 2, 3));
            shown->accept();
        },
        30000);
    Key(popup, pal::VK_RETURN);
    // Without this, a dialog that never appeared could pass for a silent close.
    EXPECT_TRUE(asked);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(OpenColourPopup(), nullptr);
    EXPECT_TRUE(parent->notices.empty());
}

TEST_F(ColourPicker, KeysWalkTheGridAndTheBoxes) {
    struct Step {
        int key;
        int hot;
    };
    // Each step starts where the last one ended. Left and right go round a ring of cells 0 to 39,
    // then -2 (more colours), -3 (automatic) and back to 0. Up and down move by a row of 8, as
    // from 0 to 8, and pass through the boxes at the grid's ends: up from 7 gives -3, down from 39
    // gives -2.
    const Step walk[] = {
        {pal::VK_RIGHT, -2}, {pal::VK_RIGHT, -3}, {pal::VK_RIGHT, 0}, {pal::VK_DOWN, 8},
        {pal::VK_LEFT, 7},   {pal::VK_UP, -3},    {pal::VK_UP, -2},   {pal::VK_UP, 39},
        {pal::VK_RIGHT, -2}, {pal::VK_LEFT, 39},  {pal::VK_DOWN, -2}, {pal::VK_DOWN, -3},
        {pal::VK_LEFT, -2},  {pal::VK_DOWN, -3},  {pal::VK_DOWN, 0},  {pal::VK_LEFT, -3},
    };
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    for (const Step& s : walk) {
        Key(popup, s.key);
        EXPECT_EQ(popup->HotIndex(), s.hot) << "key " << s.key;
    }
    Key(popup, pal::VK_ESCAPE);
    EXPECT_EQ(parent->notices.back().message, zelcontrol::CPN_SELENDCANCEL);
}

TEST_F(ColourPicker, PopupNearTheBottomOpensAbove) {
    const int screen_h = pal::GetSystemMetrics(pal::SM_CYSCREEN);
    Picker().MoveWindow(10, 10, 70, 20);
    // Leaves roughly 30 pixels below the picker, while the five grid rows alone need 90.
    parent->MoveWindow(40, screen_h - 60, 200, 100);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    RECT p, b;
    popup->GetWindowRect(&p);
    Picker().GetWindowRect(&b);
    // Both rectangles are in screen coordinates, so the popup sits directly on the picker's top
    // edge.
    EXPECT_EQ(p.bottom, b.top);
    Key(popup, pal::VK_ESCAPE);
}

TEST_F(ColourPicker, FactoryMakesThePicker) {
    zelcontrol::IColourPicker* made = zelCreateColourPicker();
    ASSERT_NE(made, nullptr);
    // Target 1 sends the selected colour to the caption; the swatch keeps showing the button face.
    made->SetColourTarget(1);
    made->SetSelectedColour(pal::RGB(5, 6, 7));
    EXPECT_EQ(made->GetCaptionColour(), pal::RGB(5, 6, 7));
    EXPECT_EQ(made->GetSwatchColour(), pal::GetSysColor(pal::COLOR_3DFACE));
    // The factory hands over one reference, so this release ends the object and the pointer must
    // not be used again.
    EXPECT_EQ(made->GetUnknown()->Release(), 0);
}

}  // namespace
