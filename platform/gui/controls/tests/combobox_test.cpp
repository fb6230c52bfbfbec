// The list box and the combo box: rows, item data, searches and the selection through the LB_
// and CB_ messages, owner-drawn rows, rows in columns, the combo's parts, its drop-down list
// opened and closed by keys and the mouse, and the notices its parent hears.

#include "pal/controls/combobox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/keys.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

// Records the notices and paints owner-drawn rows: red when selected, blue otherwise.
class Owner : public paltest::HostWindow {
public:
    // 300 by 260 pixels leaves room for the rectangles the tests give their controls, down to the
    // 160 pixel tall combos.
    Owner() : HostWindow(300, 260) {}
    // The notice code is the high word of wParam. The control's id in the low word is dropped, so
    // tests that check codes keep a single control under this owner.
    std::vector<pal::UINT> codes;
    // Copies of the structures, because the one behind lParam is promised only while the message
    // is handled. The hDC in a kept copy is stale later; the tests read the plain values.
    std::vector<pal::DRAWITEMSTRUCT> drawn;
    std::vector<pal::ULONG_PTR> deleted;
    // Recording does not replace the base handling: every message but WM_DRAWITEM still goes on to
    // HostWindow. WM_DRAWITEM returns TRUE at once to say that the row has been painted.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND) codes.push_back(pal::HIWORD(static_cast<pal::DWORD>(wParam)));
        if (message == pal::WM_DELETEITEM)
            deleted.push_back(reinterpret_cast<const pal::DELETEITEMSTRUCT*>(lParam)->itemData);
        // The answer is written into the sender's structure. The control asks while it is being
        // created, so the owner has to exist before the control does.
        if (message == pal::WM_MEASUREITEM)
            reinterpret_cast<pal::MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        if (message == pal::WM_DRAWITEM) {
            const auto* dis = reinterpret_cast<const pal::DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(*dis);
            pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
            pal::RECT r = dis->rcItem;
            // The two colours let a test read a row's selected state from a single pixel of a
            // grabbed picture.
            dc->FillSolidRect(
                &r, (dis->itemState & pal::ODS_SELECTED) ? pal::RGB(255, 0, 0) : pal::RGB(0, 0, 255));
            return pal::TRUE;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    int Count(pal::UINT code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

// Calls the window procedure directly, so the key is handled before the call returns and needs
// neither focus nor an event loop. The last argument is a repeat count of 1.
void Key(pal::CWnd& wnd, pal::UINT vk) {
    pal::SendMessage(wnd.m_hWnd, pal::WM_KEYDOWN, vk, 1);
}

TEST(ListBoxTest, RowsDataSearchesAndKeys) {
    paltest::GuiApp();
    Owner owner;
    pal::CListBox list;
    // Without LBS_SORT the rows keep the order they are added in, which the indices below rely on.
    // LBS_NOTIFY is what makes the list send LBN_SELCHANGE.
    ASSERT_TRUE(list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL | pal::LBS_NOTIFY,
                            pal::RECT{5, 5, 150, 105}, &owner, 7));
    EXPECT_EQ(list.AddString("beta"), 0);
    EXPECT_EQ(list.AddString("Gamma"), 1);
    // Inserting at 0 pushes the others down: "beta" becomes row 1 and "Gamma" row 2.
    EXPECT_EQ(list.InsertString(0, "alpha"), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(2), "Gamma");
    EXPECT_EQ(list.SetItemData(1, 42), 0);
    EXPECT_EQ(list.GetItemData(1), 42u);
    // A bad index answers LB_ERR cast to the unsigned data type, so a row whose data is -1 could
    // not be told from an error.
    EXPECT_EQ(list.GetItemData(5), static_cast<pal::DWORD_PTR>(pal::LB_ERR));
    // A start of -1 makes the search begin with the first row.
    EXPECT_EQ(list.FindStringExact(-1, "gamma"), 2);  // without regard to case
    EXPECT_EQ(list.FindStringExact(-1, "gam"), pal::LB_ERR);
    // LB_FINDSTRING takes a prefix, so "GA" finds "Gamma", while the exact search above refuses
    // "gam".
    EXPECT_EQ(list.SendMessage(pal::LB_FINDSTRING, static_cast<pal::WPARAM>(-1),
                               reinterpret_cast<pal::LPARAM>("GA")),
              2);
    // The search starts after row 0 and meets "beta" at row 1. Selecting by message sends no
    // LBN_SELCHANGE; the count of 2 further down holds only because of that.
    EXPECT_EQ(list.SendMessage(pal::LB_SELECTSTRING, 0, reinterpret_cast<pal::LPARAM>("b")), 1);
    EXPECT_EQ(list.GetCurSel(), 1);

    Key(list, pal::VK_DOWN);
    Key(list, pal::VK_DOWN);  // already the last row: no further notice
    Key(list, pal::VK_HOME);
    EXPECT_EQ(list.GetCurSel(), 0);
    // The two notices are Down from row 1 to 2 and Home from row 2 to 0.
    EXPECT_EQ(owner.Count(pal::LBN_SELCHANGE), 2);

    // The answer is the number of rows left. The row carrying 42 goes, and the owner is told its
    // data so that it can release whatever hangs on it.
    EXPECT_EQ(list.DeleteString(1), 2);
    ASSERT_EQ(owner.deleted.size(), 1u);
    EXPECT_EQ(owner.deleted[0], 42u);
    EXPECT_EQ(list.DeleteString(9), pal::LB_ERR);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
    // One message from DeleteString and one for each of the two rows ResetContent removed, though
    // their data was never set. The refused DeleteString(9) added none.
    EXPECT_EQ(owner.deleted.size(), 3u);

    // The scroll bar, hidden while the rows fit, comes back when they no longer do.
    EXPECT_FALSE(list.GetStyle() & pal::WS_VSCROLL);
    // Twenty rows cannot fit in a list 100 pixels high. The style bit itself is switched, so the
    // test reads the bar's state from GetStyle.
    for (int i = 0; i < 20; ++i)
        list.AddString("row");
    EXPECT_TRUE(list.GetStyle() & pal::WS_VSCROLL);
}

TEST(ListBoxTest, OwnerDrawnRowsAreMeasuredAndPaintedByTheOwner) {
    paltest::GuiApp();
    Owner owner;
    pal::CListBox list;
    // LBS_HASSTRINGS makes the list keep the texts itself even though the owner paints the rows.
    ASSERT_TRUE(list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::LBS_OWNERDRAWFIXED | pal::LBS_HASSTRINGS,
                            pal::RECT{5, 5, 105, 105}, &owner, 8));
    EXPECT_EQ(list.GetItemHeight(0), 20);  // WM_MEASUREITEM's answer
    list.AddString("a");
    list.AddString("b");
    list.SetCurSel(1);
    const QImage image = paltest::Grab(list);
    paltest::SaveScreenshot(image, "listbox_owner_drawn");
    // At 20 pixels a row, y 10 lies in row 0 and y 30 in row 1, the selected one.
    EXPECT_EQ(paltest::PixelAt(image, 50, 10), pal::RGB(0, 0, 255));
    EXPECT_EQ(paltest::PixelAt(image, 50, 30), pal::RGB(255, 0, 0));
    ASSERT_FALSE(owner.drawn.empty());
    EXPECT_EQ(owner.drawn.back().CtlType, pal::ODT_LISTBOX);
    EXPECT_EQ(owner.drawn.back().CtlID, 8u);
}

// Rows in columns: rows of 20 pixels fill columns of 30 pixels from top to bottom (as many as
// the client height takes), 3 whole columns in the 100 pixels; the list scrolls by columns.
TEST(ListBoxTest, RowsFillColumnsThatScrollSideways) {
    paltest::GuiApp();
    Owner owner;
    pal::CListBox list;
    // LBS_NOINTEGRALHEIGHT keeps the list at the height it was given instead of trimming it to
    // whole rows.
    ASSERT_TRUE(list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_HSCROLL | pal::LBS_NOTIFY |
                                pal::LBS_OWNERDRAWFIXED | pal::LBS_HASSTRINGS | pal::LBS_MULTICOLUMN |
                                pal::LBS_NOINTEGRALHEIGHT,
                            pal::RECT{5, 5, 105, 105}, &owner, 10));
    list.SetColumnWidth(30);
    for (int i = 0; i < 20; ++i)
        list.AddString(std::to_string(i).c_str());
    pal::RECT client{};
    list.GetClientRect(&client);
    // Measured after the rows are added, since the horizontal bar may take part of the 100 pixels.
    // A client height of 83, for example, gives 4 rows a column; the expectations below are
    // written in terms of this number.
    const int rows = (client.bottom - client.top) / 20;

    pal::RECT rc{};
    list.GetItemRect(rows + 1, &rc);  // the second row of the second column
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.right, 60);
    EXPECT_EQ(rc.top, 20);
    // x 65 falls in column 2 (60 to 90) and y 45 in its row 2 (40 to 60). With 4 rows a column
    // that is index 10.
    EXPECT_EQ(list.ItemFromPoint(pal::CPoint(65, 45)), 2 * rows + 2);
    // The strip left under the last whole row belongs to no item; it must not be taken for the top
    // of the next column.
    EXPECT_EQ(list.ItemFromPoint(pal::CPoint(5, rows * 20 + 1)), -1);  // below the last whole row

    // Right and Left move by a column; a row out of view brings its column into view.
    list.SetCurSel(1);
    Key(list, pal::VK_RIGHT);
    EXPECT_EQ(list.GetCurSel(), 1 + rows);
    Key(list, pal::VK_LEFT);
    EXPECT_EQ(list.GetCurSel(), 1);
    // Columns 0 and 1 both fit in the view, so moving between them scrolled nothing.
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetCurSel(19);
    // Rounds up, so a part-filled last column counts. With 4 rows a column there are 23 / 4 = 5
    // columns, and the first one in view is 5 - 3 = 2, which makes the top index 8.
    const int columns = (20 + rows - 1) / rows;
    EXPECT_EQ(list.GetTopIndex(), (columns - 3) * rows);
    list.GetItemRect(19, &rc);
    // Three columns of 30 pixels cover 0 to 90, so row 19 has to lie wholly inside that span.
    EXPECT_GE(rc.left, 0);
    EXPECT_LE(rc.right, 90);

    // The scroll bar moves by columns.
    list.SendMessage(pal::WM_HSCROLL, pal::SB_LEFT, 0);
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SendMessage(pal::WM_HSCROLL, pal::SB_LINERIGHT, 0);
    // One step of the bar is a whole column, so the top index moves by a column's worth of rows.
    EXPECT_EQ(list.GetTopIndex(), rows);
    pal::SCROLLINFO si{};
    si.fMask = pal::SIF_ALL;
    ASSERT_TRUE(list.GetScrollInfo(pal::SB_HORZ, &si));
    // The bar counts columns, not rows: nMax is the index of the last column, nPage the three
    // whole columns in view, and nPos the one step just made.
    EXPECT_EQ(si.nMax, columns - 1);
    EXPECT_EQ(si.nPage, 3u);
    EXPECT_EQ(si.nPos, 1);
}

TEST(ComboBoxTest, ADropDownListOpensChoosesAndCancelsByKeys) {
    paltest::GuiApp();
    Owner owner;
    pal::CComboBox combo;
    ASSERT_TRUE(combo.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWNLIST, pal::RECT{10, 10, 160, 34}, &owner, 9));
    pal::COMBOBOXINFO info;
    ASSERT_TRUE(pal::GetComboBoxInfo(combo.m_hWnd, &info));
    // This style has no edit part, so there is no item window. The list window exists from the
    // start, even while closed.
    EXPECT_EQ(info.hwndItem, 0u);
    ASSERT_NE(info.hwndList, 0u);
    for (const char* s : {"one", "two", "three"})
        combo.AddString(s);
    EXPECT_EQ(combo.SetCurSel(0), 0);
    EXPECT_EQ(combo.GetWindowText(), "one");
    // SelectString matches a prefix without regard to case, so "TH" finds "three", and the field's
    // text follows.
    EXPECT_EQ(combo.SelectString(-1, "TH"), 2);
    EXPECT_EQ(combo.GetWindowText(), "three");
    combo.SetCurSel(0);

    combo.SetExtendedUI(pal::TRUE);
    Key(combo, pal::VK_DOWN);  // extended interface: Down opens the list
    EXPECT_TRUE(combo.GetDroppedState());
    EXPECT_TRUE(pal::CWnd::FromHandle(info.hwndList)->IsWindowVisible());
    Key(combo, pal::VK_DOWN);  // moves the list's selection
    // The keys go to the combo, which drives its list. The current row changes while the list is
    // still open, before Return accepts it.
    EXPECT_EQ(combo.GetCurSel(), 1);
    Key(combo, pal::VK_RETURN);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_FALSE(pal::CWnd::FromHandle(info.hwndList)->IsWindowVisible());
    EXPECT_EQ(combo.GetWindowText(), "two");
    // The codes were not cleared before this point, so the exact list also shows that AddString,
    // SetCurSel and SelectString sent no notice. The choice is reported before the list closes.
    EXPECT_EQ(owner.codes, (std::vector<pal::UINT>{pal::CBN_DROPDOWN, pal::CBN_SELCHANGE, pal::CBN_SELENDOK,
                                                   pal::CBN_CLOSEUP}));
    owner.codes.clear();
    combo.ShowDropDown(pal::TRUE);
    Key(combo, pal::VK_ESCAPE);
    // Cancelling sends CBN_SELENDCANCEL in place of CBN_SELENDOK, and no CBN_SELCHANGE because the
    // selection did not move.
    EXPECT_EQ(owner.codes,
              (std::vector<pal::UINT>{pal::CBN_DROPDOWN, pal::CBN_SELENDCANCEL, pal::CBN_CLOSEUP}));
    EXPECT_EQ(combo.GetWindowText(), "two");

    // The dropped list's place: below the combo, as wide as the dropped width at least.
    combo.SetDroppedWidth(220);
    pal::RECT dropped{}, window{};
    combo.GetDroppedControlRect(&dropped);
    combo.GetWindowRect(&window);
    EXPECT_EQ(dropped.top, window.bottom);
    // The combo is 150 pixels wide, so the wider dropped width decides.
    EXPECT_EQ(dropped.right - dropped.left, 220);
    EXPECT_EQ(combo.GetDroppedWidth(), 220);
    // The selection field's height sets the combo's height.
    combo.SetItemHeight(-1, 30);
    EXPECT_EQ(combo.GetItemHeight(-1), 30);
    combo.GetWindowRect(&window);
    // The combo adds 6 pixels to the height of its field: 30 + 6 = 36.
    EXPECT_EQ(window.bottom - window.top, 36);
}

// A dialog layout gives a drop-down the height of its open list: the combo stays one line high
// over the controls below it, and its list opens that high. A simple combo and a short
// rectangle keep the height they were given.
TEST(ComboBoxTest, ATallRectangleIsTheOpenListsHeight) {
    paltest::GuiApp();
    Owner owner;
    pal::CComboBox tall;
    ASSERT_TRUE(tall.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWNLIST, pal::RECT{10, 10, 160, 170}, &owner, 9));
    pal::RECT window{};
    tall.GetWindowRect(&window);
    // A range rather than a number, because the height of one line depends on the font.
    EXPECT_LT(window.bottom - window.top, 40);
    EXPECT_GE(window.bottom - window.top, 16);
    // Forty rows are more than the 160 pixels can show, so the given height is what limits the
    // list, not the number of rows.
    for (int i = 0; i < 40; ++i)
        tall.AddString(std::to_string(i).c_str());
    pal::RECT list{};
    tall.GetDroppedControlRect(&list);
    EXPECT_EQ(list.top, window.bottom);
    // The rectangle is 170 - 10 = 160 pixels high, the most the open list may take. The lower
    // bound leaves room for a list somewhat shorter than that.
    EXPECT_LE(list.bottom - list.top, 160);
    EXPECT_GE(list.bottom - list.top, 100);

    pal::CComboBox simple;
    ASSERT_TRUE(simple.Create(pal::WS_VISIBLE | pal::CBS_SIMPLE, pal::RECT{10, 10, 160, 170}, &owner, 10));
    simple.GetWindowRect(&window);
    EXPECT_EQ(window.bottom - window.top, 160);
    pal::CComboBox shortOne;
    ASSERT_TRUE(shortOne.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWN, pal::RECT{10, 10, 160, 34}, &owner, 11));
    shortOne.GetWindowRect(&window);
    EXPECT_EQ(window.bottom - window.top, 24);
}

TEST(ComboBoxTest, TheMouseOpensTheListAndChoosesARow) {
    paltest::GuiApp();
    Owner owner;
    pal::CComboBox combo;
    ASSERT_TRUE(combo.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWNLIST, pal::RECT{10, 10, 160, 34}, &owner, 9));
    for (const char* s : {"one", "two", "three"})
        combo.AddString(s);
    paltest::Click(combo, pal::POINT{40, 12});
    // Asserted rather than expected, because the click on a row below needs an open list.
    ASSERT_TRUE(paltest::WaitUntil([&] { return combo.GetDroppedState() != 0; }));
    pal::COMBOBOXINFO info;
    combo.GetComboBoxInfo(&info);
    pal::CWnd* list = pal::CWnd::FromHandle(info.hwndList);
    pal::RECT row{};
    list->SendMessage(pal::LB_GETITEMRECT, 2, reinterpret_cast<pal::LPARAM>(&row));
    // The row's rectangle is in the list's own client coordinates, so its middle can be clicked as
    // it stands, whatever the row height.
    paltest::Click(*list, pal::POINT{20, (row.top + row.bottom) / 2});
    ASSERT_TRUE(paltest::WaitUntil([&] { return combo.GetDroppedState() == 0; }));
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetWindowText(), "three");
    // A single choice ends once: the click on the row must not report the end or the closing
    // twice.
    EXPECT_EQ(owner.Count(pal::CBN_SELENDOK), 1);
    EXPECT_EQ(owner.Count(pal::CBN_CLOSEUP), 1);
}

TEST(ComboBoxTest, TheEditPartTypesAndPassesTheListKeysOn) {
    paltest::GuiApp();
    Owner owner;
    pal::CComboBox combo;
    ASSERT_TRUE(combo.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWN | pal::CBS_AUTOHSCROLL,
                             pal::RECT{10, 10, 160, 34}, &owner, 11));
    pal::COMBOBOXINFO info;
    ASSERT_TRUE(combo.GetComboBoxInfo(&info));
    // The cast checks that the item window is a real CEdit, so the test can type into it and read
    // it directly.
    auto* edit = dynamic_cast<pal::CEdit*>(pal::CWnd::FromHandle(info.hwndItem));
    ASSERT_NE(edit, nullptr);
    for (const char* s : {"010", "011", "016"})
        combo.AddString(s);
    for (char c : std::string("01"))
        pal::SendMessage(edit->m_hWnd, pal::WM_CHAR, static_cast<unsigned char>(c), 1);
    EXPECT_EQ(combo.GetWindowText(), "01");
    EXPECT_EQ(owner.Count(pal::CBN_EDITCHANGE), 2);
    Key(*edit, pal::VK_DOWN);  // the list's key, passed to the combo
    // Typing "01" selected no row, so the first Down goes from no selection to row 0.
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetWindowText(), "010");
    EXPECT_EQ(owner.Count(pal::CBN_EDITCHANGE), 2);  // a selection is no typing
    EXPECT_TRUE(combo.SetEditSel(1, 2));
    // The start is in the low word and the end in the high word.
    EXPECT_EQ(combo.GetEditSel(), pal::MAKELONG(1, 2));
    Key(*edit, pal::VK_F1 + 3);  // F4 opens
    EXPECT_TRUE(combo.GetDroppedState());
    // With the list open, Down moves from row 0 to row 1, and Return closes the list with "011" in
    // the edit.
    Key(*edit, pal::VK_DOWN);
    Key(*edit, pal::VK_RETURN);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetWindowText(), "011");
    combo.SetWindowText("999");
    // Text set on the combo has to reach its edit part, which is what the user sees.
    EXPECT_EQ(edit->GetWindowText(), "999");
}

TEST(ComboBoxTest, OwnerDrawnRowsAndFieldGoToTheParentAsTheCombos) {
    paltest::GuiApp();
    Owner owner;
    pal::CComboBox combo;
    ASSERT_TRUE(
        combo.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWNLIST | pal::CBS_OWNERDRAWFIXED | pal::CBS_HASSTRINGS,
                     pal::RECT{10, 10, 160, 34}, &owner, 12));
    combo.AddString("a");
    combo.AddString("b");
    combo.SetItemData(1, 77);
    combo.SetCurSel(1);
    // Drops whatever was painted during the setup, so the last record below comes from the grab.
    owner.drawn.clear();
    const QImage field = paltest::Grab(combo);
    ASSERT_FALSE(owner.drawn.empty());
    // ODS_COMBOBOXEDIT tells the field apart from a row of the list. The type, id and window name
    // the combo itself, so the parent need not know about the inner list.
    EXPECT_TRUE(owner.drawn.back().itemState & pal::ODS_COMBOBOXEDIT);
    EXPECT_EQ(owner.drawn.back().CtlType, pal::ODT_COMBOBOX);
    EXPECT_EQ(owner.drawn.back().CtlID, 12u);
    EXPECT_EQ(owner.drawn.back().hwndItem, combo.m_hWnd);
    EXPECT_EQ(owner.drawn.back().itemID, 1u);
    EXPECT_EQ(owner.drawn.back().itemData, 77u);
    // The field shows row 1 but is painted without ODS_SELECTED here, hence blue.
    EXPECT_EQ(paltest::PixelAt(field, 20, 12), pal::RGB(0, 0, 255));

    combo.ShowDropDown(pal::TRUE);
    pal::COMBOBOXINFO info;
    combo.GetComboBoxInfo(&info);
    owner.drawn.clear();
    const QImage rows = paltest::Grab(*pal::CWnd::FromHandle(info.hwndList));
    paltest::SaveScreenshot(rows, "combobox_owner_drawn_list");
    std::vector<pal::DRAWITEMSTRUCT> row_draws;
    // Opening the list may also repaint the field, so its records are left out. Exactly two must
    // remain, one for each row.
    for (const auto& d : owner.drawn)
        if (!(d.itemState & pal::ODS_COMBOBOXEDIT)) row_draws.push_back(d);
    ASSERT_EQ(row_draws.size(), 2u);
    EXPECT_EQ(row_draws[1].itemState & pal::ODS_SELECTED, pal::ODS_SELECTED);
    EXPECT_EQ(row_draws[1].CtlType, pal::ODT_COMBOBOX);
    // Five pixels above the bottom edge is still the selected last row, so the list is no taller
    // than its two rows.
    EXPECT_EQ(paltest::PixelAt(rows, 20, rows.height() - 5), pal::RGB(255, 0, 0));
    combo.ShowDropDown(pal::FALSE);
    combo.DeleteString(1);
    ASSERT_FALSE(owner.deleted.empty());
    // The data of a deleted row reaches the combo's parent, although the rows are kept by the
    // inner list.
    EXPECT_EQ(owner.deleted.back(), 77u);
}

}  // namespace
