// The multi-column combo box: the items text with empty cells, searches, SetText, the sort modes
// with whole rows moving, data verify on the edit part's Enter, the dropped list's height, width
// and keys, owner-drawn cells, Enter in an open list, and the Esc-key switch while it is open.

#include <QInputMethodEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "../trading/combo.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"
#include "zeldrawing/color.h"
#include "zodori.h"

using pal::RECT;

namespace {

class ComboHost : public paltest::HostWindow {
public:
    ComboHost() : HostWindow(320, 200) {}
    std::vector<std::pair<int, pal::LPARAM>> events;
    std::vector<pal::UINT> notices;
    std::vector<pal::ULONG_PTR> deleted;  // the user data of the rows the parent was told are gone
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2)
            events.emplace_back(static_cast<int>(wParam >> 16), lParam);
        if (message == pal::WM_COMMAND) notices.push_back(pal::HIWORD(static_cast<pal::DWORD>(wParam)));
        if (message == pal::WM_DELETEITEM)
            deleted.push_back(reinterpret_cast<const pal::DELETEITEMSTRUCT*>(lParam)->itemData);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<int> Codes() const {
        std::vector<int> c;
        for (const auto& e : events)
            c.push_back(e.first);
        return c;
    }
};

class ComboEx : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        host = std::make_unique<ComboHost>();
        combo = std::make_unique<CComboEx>();
    }
    void TearDown() override {
        combo.reset();
        host.reset();
    }
    void Make(pal::DWORD type) {
        ASSERT_TRUE(combo->Create(pal::WS_VISIBLE | type, RECT{10, 10, 170, 34}, host.get(), 21));
    }
    std::string Cell(int row, int column) {
        std::string s;
        combo->GetItemText(row, column, s);
        return s;
    }
    std::string Rows() {
        std::string all;
        for (int r = 0; r < combo->pal::CComboBox::GetCount(); ++r) {
            for (int c = 0; c < combo->GetColumnCount(); ++c)
                all += (c ? "|" : "") + Cell(r, c);
            all += ";";
        }
        return all;
    }
    std::unique_ptr<ComboHost> host;
    std::unique_ptr<CComboEx> combo;
};

TEST_F(ComboEx, TheItemsTextKeepsEmptyCellsInTheirColumns) {
    Make(pal::CBS_DROPDOWNLIST);
    combo->SetItemsText("A|1;B|2;");
    EXPECT_EQ(combo->GetColumnCount(), 2);
    EXPECT_EQ(Rows(), "A|1;B|2;");
    combo->SetItemsText("A||1;;B|x|2|extra;");  // an empty cell, an empty row, an extra cell
    EXPECT_EQ(combo->GetColumnCount(), 3);
    EXPECT_EQ(Rows(), "A||1;B|x|2;");
    EXPECT_EQ(combo->GetItemsText(), "A||1;;B|x|2|extra;");
    EXPECT_EQ(combo->GetItemTextLength(0, 1), 0);
    EXPECT_EQ(combo->GetItemTextLength(5, 0), -1);
    // A row added straight to the native list has no cells and is never found.
    combo->SendMessage(pal::CB_ADDSTRING, 0, reinterpret_cast<pal::LPARAM>("C"));
    EXPECT_EQ(Cell(2, 0), "");
    EXPECT_EQ(combo->FindStringExact(0, "C", pal::FALSE), -1);
    EXPECT_FALSE(combo->SetColumnCount(0));
}

TEST_F(ComboEx, SearchesSetTextAndTheDisplayColumn) {
    Make(pal::CBS_DROPDOWNLIST);
    combo->SetItemsText("005930|Samsung;000660|SK;035720|;");
    EXPECT_EQ(combo->FindItemAfter(-1, 1, "", pal::FALSE), -1);
    EXPECT_EQ(combo->FindItem(-1, 1, "", pal::FALSE), 2);  // the empty cell
    EXPECT_EQ(combo->FindItemAfter(0, 1, "SK", pal::FALSE), 1);
    EXPECT_EQ(combo->FindItem(0, 3, "SK", pal::FALSE), -1);
    combo->pal::CComboBox::SetCurSel(0);
    combo->SetText("000660");  // selects the second row; the text follows the selection
    EXPECT_EQ(combo->pal::CComboBox::GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), "000660");
    EXPECT_EQ(combo->GetShownIndex(), 1);
    combo->SetItemData(1, 77);
    combo->SetDisplayColumn(1);  // rows re-added with their records
    EXPECT_EQ(combo->pal::CComboBox::GetLBText(1), "SK");
    EXPECT_EQ(combo->pal::CComboBox::GetItemData(1), 77u);
    EXPECT_EQ(combo->pal::CComboBox::GetCurSel(), 1);
    EXPECT_EQ(combo->SelectString(-1, "Samsung"), 0);
}

// Re-adding the rows (a new display column, a sort) tells the parent of no deletion: the rows come
// back at once with their data, which a parent that frees what a deleted row held would free under
// them. A row really deleted is told, with its data.
TEST_F(ComboEx, ReAddingTheRowsTellsTheParentOfNoDeletion) {
    Make(pal::CBS_DROPDOWNLIST);
    combo->SetItemsText("B|2;A|1;");
    combo->SetItemData(1, 77);
    combo->SetDisplayColumn(1);
    combo->SortItems(0, 1);
    EXPECT_TRUE(host->deleted.empty());
    EXPECT_EQ(combo->pal::CComboBox::GetItemData(0), 77u);
    combo->pal::CComboBox::DeleteString(0);
    EXPECT_EQ(host->deleted, std::vector<pal::ULONG_PTR>{77});
}

// The window told of the events in place of the parent goes before the combo box: the events go to
// the parent again, and nothing of the gone window is read (its storage is taken over at once, as
// the heap may do).
TEST_F(ComboEx, EventsGoToTheParentOnceTheNotifyWindowIsGone) {
    Make(pal::CBS_DROPDOWNLIST);
    alignas(ComboHost) unsigned char storage[sizeof(ComboHost)];
    auto* notify = new (storage) ComboHost();
    combo->SetNotifyWindow(notify);
    combo->SendCtrlEvent(0x00840000, 1);
    EXPECT_EQ(notify->events.size(), 1u);
    EXPECT_TRUE(host->events.empty());
    notify->~ComboHost();
    std::memset(storage, 0xA5, sizeof storage);
    combo->SendCtrlEvent(0x00840000, 2);
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0].second, 2);
}

TEST_F(ComboEx, SortModesMoveWholeRows) {
    Make(pal::CBS_DROPDOWNLIST);
    struct Case {
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {1, "1,200|a;30%|b;4|c;b|e;\xB0\xA1|d;"}, {2, "\xB0\xA1|d;b|e;4|c;30%|b;1,200|a;"},
        {3, "\xB0\xA1|d;b|e;4|c;30%|b;1,200|a;"},  // the keys without digits count as 0
        {4, "1,200|a;30%|b;4|c;b|e;\xB0\xA1|d;"}, {5, "\xB0\xA1|d;1,200|a;30%|b;4|c;b|e;"},
        {6, "b|e;4|c;30%|b;1,200|a;\xB0\xA1|d;"},
    };
    for (const Case& c : cases) {
        combo->SetItemsText("1,200|a;\xB0\xA1|d;30%|b;b|e;4|c;");
        for (int r = 0; r < 5; ++r)
            combo->SetItemData(r, static_cast<pal::DWORD_PTR>(100 + r));
        combo->SortItems(0, c.mode);
        EXPECT_EQ(Rows(), c.expected) << c.mode;
        EXPECT_EQ(combo->GetItemsText(), c.expected) << c.mode;
        // The user data moved with its row (given in the order the rows were added: a d b e c).
        const std::string added = "adbec";
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(combo->pal::CComboBox::GetItemData(r),
                      static_cast<pal::DWORD_PTR>(100 + added.find(Cell(r, 1)[0])))
                << c.mode;
    }
    // Mode 3 orders 1,200 / 30% / 4 as 4, 30%, 1,200.
    combo->SetItemsText("1,200;30%;4;");
    combo->SortItems(0, 3);
    EXPECT_EQ(Rows(), "4;30%;1,200;");
    // The items text of the sorted rows gives the same rows again, empty cells in their columns.
    combo->SetItemsText("|b|2;|a|;");
    combo->SortItems(1, 1);
    EXPECT_EQ(Rows(), "|a|;|b|2;");
    EXPECT_EQ(combo->GetItemsText(), "|a|;|b|2;");
    combo->SetItemsText(combo->GetItemsText().c_str());
    EXPECT_EQ(Rows(), "|a|;|b|2;");
}

TEST_F(ComboEx, DataVerifyOnTheEditPartsEnter) {
    Make(pal::CBS_DROPDOWN);
    combo->SetItemsText("010;011;");
    combo->SetDataVerifyFlag(1);
    CEditEx& edit = combo->InnerEdit();
    ASSERT_TRUE(edit.IsWindow());
    edit.SetText("099");
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    EXPECT_TRUE(host->events.empty());  // no match: no event 100
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 3);  // the whole text selected
    combo->SetDataVerifyFlagClearText(1);
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    EXPECT_EQ(edit.GetTextString(), "");
    edit.SetText("011");
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    ASSERT_EQ(host->Codes(), (std::vector<int>{100}));
    EXPECT_EQ(combo->pal::CComboBox::GetCurSel(), 1);
}

TEST_F(ComboEx, TheDroppedListsHeightWidthKeysAndTheEscSwitch) {
    Make(pal::CBS_DROPDOWNLIST);
    for (int i = 0; i < 3; ++i)
        combo->AddItem(std::to_string(i).c_str());
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    combo->ShowDropDown(pal::TRUE);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);  // off while the list is open
    RECT list{};
    combo->InnerList().GetWindowRect(&list);
    EXPECT_EQ(list.bottom - list.top, 3 * 25 + 2);
    combo->ShowDropDown(pal::FALSE);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    for (int i = 3; i < 30; ++i)
        combo->AddItem(std::to_string(i).c_str());
    combo->ShowDropDown(pal::TRUE);
    combo->InnerList().GetWindowRect(&list);
    EXPECT_EQ(list.bottom - list.top, 10 * 25 + 2);
    // Page Down on row 3 of 8 rows selects row 7.
    combo->ShowDropDown(pal::FALSE);
    combo->SetItemsText("0;1;2;3;4;5;6;7;");
    combo->pal::CComboBox::SetCurSel(3);
    combo->ShowDropDown(pal::TRUE);
    combo->InnerList().SendMessage(pal::WM_KEYDOWN, pal::VK_NEXT, 1);
    EXPECT_EQ(combo->InnerList().GetCurSel(), 7);
    combo->ShowDropDown(pal::FALSE);
    // All columns hidden: the dropped width is only the scroll bar's when one is needed.
    combo->SetColumnChars(0, 5);
    combo->SetColumnHidden(0, 1);
    EXPECT_LE(combo->pal::CComboBox::GetDroppedWidth(), 170);
    combo->SetColumnHidden(0, 0);
    EXPECT_EQ(combo->UpdateDroppedWidth(), combo->CharsToPixels(5) * pal::GetSystemMetrics(pal::SM_CXBORDER));
}

// With auto-fit the window is as wide as the edit's mask, or else the display column's text,
// needs, with room for the button.
TEST_F(ComboEx, AutoFitWidthFollowsTheMaskOrTheDisplayColumn) {
    Make(pal::CBS_DROPDOWN);
    const auto width = [&] {
        RECT rc{};
        combo->GetWindowRect(&rc);
        return static_cast<int>(rc.right - rc.left);
    };
    combo->SetAutoFitWidth(1);
    EXPECT_EQ(width(), 160);  // no text and no mask: nothing to fit
    combo->AddItem("ABCDEFGH");
    EXPECT_EQ(width(), combo->CharsToPixels(8) + 13);
    combo->SetEditMaskedText("####");
    EXPECT_EQ(width(), combo->CharsToPixels(4) + 13);
    combo->SetFitToMask(0);
    combo->SetAutoFitWidth(1);
    EXPECT_EQ(width(), combo->CharsToPixels(8) + 13);
    // An empty list: the display column chosen gives the width at once.
    combo->ResetContent();
    ASSERT_TRUE(combo->SetColumnCount(2));
    combo->SetColumnChars(1, 12);
    combo->SetDisplayColumn(1);
    EXPECT_EQ(width(), combo->CharsToPixels(12) + 13);
}

// A row chosen in the open list after the keys moved the selection is accepted whichever key
// closes the list with the choice: the owner hears event 116 with the row, as for a click.
TEST_F(ComboEx, AChoiceByTheKeysInAnOpenListIsAccepted) {
    Make(pal::CBS_DROPDOWNLIST);
    combo->SetItemsText("a;b;c;");
    for (const pal::WPARAM key : {pal::VK_RETURN, pal::VK_F1 + 3}) {  // Enter, F4
        SCOPED_TRACE(key);
        combo->pal::CComboBox::SetCurSel(0);
        combo->ShowDropDown(pal::TRUE);
        combo->SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 1);
        host->events.clear();
        combo->SendMessage(pal::WM_KEYDOWN, key, 1);
        EXPECT_FALSE(combo->GetDroppedState());
        EXPECT_EQ(combo->GetText(), "b");
        ASSERT_EQ(host->Codes(), (std::vector<int>{116}));
        EXPECT_EQ(host->events[0].second, static_cast<pal::LPARAM>(1 << 16));
    }
    // Enter on the closed control: event 100 with the combo's window.
    host->events.clear();
    combo->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    ASSERT_EQ(host->Codes(), (std::vector<int>{100}));
    EXPECT_EQ(host->events[0].second, static_cast<pal::LPARAM>(combo->m_hWnd));
}

TEST_F(ComboEx, OwnerDrawnCellsAndTheClosedField) {
    Make(pal::CBS_DROPDOWNLIST);
    combo->SetItemsText("AAA|x;BBB|y;");
    combo->SetColumnChars(0, 4);
    combo->pal::CComboBox::SetCurSel(1);
    combo->ShowDropDown(pal::TRUE);
    const QImage list = paltest::Grab(combo->InnerList());
    zctest::SaveArtefact(list, "combo_dropped_cells");
    const int split = combo->CharsToPixels(4);
    // Row 0: the back colour, a separator line at the end of column 0; row 1 selected.
    EXPECT_EQ(paltest::PixelAt(list, split - 1 + 1, 12), zelGetColor2(19, 0));
    EXPECT_EQ(paltest::PixelAt(list, split + 20, 12), PimColorGetColor(combo->GetBackColor(), 0, 0));
    EXPECT_EQ(paltest::PixelAt(list, 3, 25 + 12), zelGetColor2(10, 0));
    EXPECT_FALSE(paltest::InkBounds(list, zelGetColor2(10, 0), QRect(5, 26, split - 10, 23)).isEmpty());
    combo->ShowDropDown(pal::FALSE);
    // With the second column hidden the first spans the row without a separator.
    combo->SetColumnHidden(1, 1);
    combo->ShowDropDown(pal::TRUE);
    const QImage one = paltest::Grab(combo->InnerList());
    EXPECT_EQ(paltest::PixelAt(one, split, 12), PimColorGetColor(combo->GetBackColor(), 0, 0));
    combo->ShowDropDown(pal::FALSE);
    // The closed field shows the cue text without a selection.
    combo->pal::CComboBox::SetCurSel(-1);
    combo->SetCueText("pick");
    const QImage field = paltest::Grab(*combo);
    zctest::SaveArtefact(field, "combo_cue");
    EXPECT_FALSE(paltest::InkBounds(field, PimColorGetColor(combo->GetBackColor(), 0, 0), QRect(6, 6, 60, 12))
                     .isEmpty());

    zelcontrol::IComboBoxEx* made = zelCreateComboBox();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CComboEx*>(made->GetWnd()), nullptr);
    made->GetUnknown()->Release();
}

TEST_F(ComboEx, KoreanThroughTheInputMethodInTheEditPart) {
    Make(pal::CBS_DROPDOWN);
    combo->SetItemsText("\xC7\xD1\xB1\xDB;abc;");
    combo->SetImeMode(zelcontrol::CIME_KOREAN);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xED\x95\x9C\xEA\xB8\x80"));
    QCoreApplication::sendEvent(&combo->InnerEdit(), &commit);
    EXPECT_EQ(combo->GetEditText(), "\xC7\xD1\xB1\xDB");
    EXPECT_EQ(combo->GetText(), "\xC7\xD1\xB1\xDB");
    const QImage image = paltest::Grab(combo->InnerEdit());
    zctest::SaveArtefact(image, "combo_edit_korean");
    EXPECT_FALSE(paltest::InkBounds(image, PimColorGetColor(combo->GetBackColor(), 0, 0)).isEmpty());
    // Enter finds the typed row and tells the parent.
    combo->InnerEdit().SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    EXPECT_EQ(combo->pal::CComboBox::GetCurSel(), 0);
    EXPECT_EQ(host->Codes(), (std::vector<int>{100}));
}

}  // namespace
