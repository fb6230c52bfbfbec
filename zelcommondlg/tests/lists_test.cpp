// The dialogs' list widgets, driven offscreen with real pointer and key events: the sort
// comparisons, header clicks and column drags of the sortable list, its grid lines and owner-
// drawn rows, the field editors' list (its drawn check boxes and row drag), the in-place cell
// editor of the editable list, and the multi-column combo with its title tip.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "artefact.h"
#include "editlist.h"
#include "fieldlist.h"
#include "pal/controls/button.h"
#include "pal/dialog.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "smlistctrl.h"

namespace {

using pal::UINT;
using zelcommondlg::CSortClass;

class ListsTest : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

// A parent that counts the lists' private messages and edit notices.
class Host : public paltest::HostWindow {
public:
    Host() : HostWindow(420, 300) {}
    std::vector<pal::LPARAM> edited;                         // lParam of each 6025
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> moved;  // 1834
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcommondlg::kMsgCellEdited) edited.push_back(lParam);
        if (message == 1834) moved.emplace_back(wParam, lParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

std::string Hangul(const char* utf8) {
    return pal::ToCp949(utf8);
}

// --- sort comparisons -------------------------------------------------------------------------

TEST_F(ListsTest, SortComparisonsAreThreeWayForEveryType) {
    struct Case {
        const char* a;
        const char* b;
        int type;
        int ascending;  // CompareTexts(a, b, type)
    };
    const std::string long_digits(150, '9');
    const Case cases[] = {
        {"1,200", "950", CSortClass::kNumber, 1},  // blanks and commas dropped
        {" 1 200", "1200", CSortClass::kNumber, 0},
        {"9223372036854775807", "-9223372036854775808", CSortClass::kNumber,
         1},                                                 // no overflowing subtraction
        {"4294967296", "1", CSortClass::kNumber, 1},         // beyond 32 bits
        {long_digits.c_str(), "1", CSortClass::kNumber, 1},  // a long text is cut, not overrun
        {"samsung", "SAMSUNG", CSortClass::kText, 0},
        {"Apple", "banana", CSortClass::kText, -1},
        {"2024-03-01", "2024-03-01", CSortClass::kDate, 0},  // equal dates are equal
        {"2024-03-01", "2024-03-02 09:00", CSortClass::kDate, -1},
        {"1899-12-29 18:00", "1899-12-29 06:00", CSortClass::kDate, 1},  // the continuous scale
        {"no date", "2024-03-01", CSortClass::kDate, 1},                 // after every date
        {"no date", "other", CSortClass::kDate, 0},
        {"1.5", "1.50", CSortClass::kDecimal, 0},
        {"-2.5", "1", CSortClass::kDecimal, -1},
        {"x", "y", 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a).substr(0, 20) + " / " + c.b + " type " + std::to_string(c.type));
        EXPECT_EQ(CSortClass::CompareTexts(c.a, c.b, c.type), c.ascending);
        EXPECT_EQ(CSortClass::CompareTexts(c.b, c.a, c.type), -c.ascending);
        const bool undated = c.type == CSortClass::kDate && std::string(c.a) == "no date";
        // Descending reverses the order, except that texts that are no date stay last.
        EXPECT_EQ(CSortClass::CompareTexts(c.a, c.b, -c.type), undated ? c.ascending : -c.ascending);
    }
}

// --- the sortable list ------------------------------------------------------------------------

struct Row {
    const char* code;
    const char* name;
    const char* price;
};

void FillList(pal::CListCtrl& list, const std::vector<Row>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = list.InsertItem(static_cast<int>(i), rows[i].code);
        list.SetItemText(at, 1, rows[i].name);
        list.SetItemText(at, 2, rows[i].price);
        list.SetItemData(at, 100 + i);
    }
}

std::vector<std::string> Column(const pal::CListCtrl& list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, column));
    return texts;
}

pal::POINT HeaderPoint(CSMListCtrl& list, int column) {
    pal::RECT rc;
    list.GetHeaderCtrl()->GetItemRect(column, &rc);
    return pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

TEST_F(ListsTest, HeaderClicksSortAsTextOrNumberAndKeepTheItemData) {
    Host host;
    CSMListCtrl list;
    ASSERT_TRUE(list.CreateAsItem(pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_SHOWSELALWAYS,
                                  pal::RECT{0, 0, 400, 250}, &host, 1008));
    EXPECT_FALSE(list.GetStyle() & pal::LVS_OWNERDRAWFIXED);  // a template's item keeps its style
    list.InsertColumn(0, "Symbol", pal::LVCFMT_LEFT, 80);
    list.InsertColumn(1, "Name", pal::LVCFMT_LEFT, 120);
    list.InsertColumn(2, "Price", pal::LVCFMT_RIGHT, 80);
    FillList(list, {{"A005930", "samsung", "1,200"},
                    {"a000660", "Hynix", "950"},
                    {"A035420", Hangul("네이버").c_str(), " 15"}});
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    auto data_of = [&](const std::string& code) { return list.GetItemData(list.FindItemByText(code)); };

    paltest::Click(*list.GetHeaderCtrl(), HeaderPoint(list, 2));
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{" 15", "950", "1,200"}));
    EXPECT_EQ(list.m_nSortColumn, 2);
    EXPECT_TRUE(list.m_bSortAscending);
    paltest::Click(*list.GetHeaderCtrl(), HeaderPoint(list, 2));
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"1,200", "950", " 15"}));
    EXPECT_FALSE(list.m_bSortAscending);
    paltest::Click(*list.GetHeaderCtrl(), HeaderPoint(list, 0));
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"a000660", "A005930", "A035420"}));
    EXPECT_TRUE(list.m_bSortAscending);
    paltest::Click(*list.GetHeaderCtrl(), HeaderPoint(list, 1));  // Latin letters before Hangul
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"a000660", "A005930", "A035420"}));
    EXPECT_EQ(data_of("A005930"), 100u);
    EXPECT_EQ(data_of("a000660"), 101u);
    EXPECT_EQ(data_of("A035420"), 102u);
    EXPECT_EQ(list.FindItemByText("a005930"), 1);  // without regard to case

    // The right button and a list told not to sort leave the order alone.
    paltest::Click(*list.GetHeaderCtrl(), HeaderPoint(list, 2), Qt::RightButton);
    EXPECT_EQ(list.m_nSortColumn, 1);
    list.m_bSortOnHeaderClick = pal::FALSE;
    paltest::Click(*list.GetHeaderCtrl(), HeaderPoint(list, 2));
    EXPECT_EQ(list.m_nSortColumn, 1);
    zcdtest::SaveArtefact(paltest::Grab(host), "smlist_sorted");
}

TEST_F(ListsTest, HeaderDragMovesAColumnOnlyWhereTheMarkerAllows) {
    struct Case {
        int drop_x;  // where column 2 (x 100 to 150) is released
        std::vector<std::string> order;
        std::size_t moves;
    };
    const Case cases[] = {
        {10, {"C0", "C1", "C2", "C3"}, 0},   // before column 0: never
        {110, {"C0", "C1", "C2", "C3"}, 0},  // on itself
        {160, {"C0", "C1", "C2", "C3"}, 0},  // right after itself
        {60, {"C0", "C2", "C1", "C3"}, 1},   // before column 1
        {250, {"C0", "C1", "C3", "C2"}, 1},  // past the last column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop_x);
        Host host;
        CSMListCtrl list;
        ASSERT_TRUE(
            list.CreateAsItem(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 400, 200}, &host, 1008));
        for (int i = 0; i < 4; ++i)
            list.InsertColumn(i, ("C" + std::to_string(i)).c_str(), pal::LVCFMT_LEFT, 50);
        list.InsertItem(0, "r0c0");
        for (int i = 1; i < 4; ++i)
            list.SetItemText(0, i, ("r0c" + std::to_string(i)).c_str());
        ASSERT_TRUE(paltest::ShowAndExpose(host));
        CMyHeaderCtrl& header = list.HeaderCtrl();
        paltest::MousePress(header, pal::POINT{125, 5});
        paltest::MouseMove(header, pal::POINT{120, 5});
        EXPECT_TRUE(header.IsDragging());
        paltest::MouseMove(header, pal::POINT{c.drop_x, 5});
        paltest::MouseRelease(header, pal::POINT{c.drop_x, 5});
        EXPECT_FALSE(header.IsDragging());
        std::vector<std::string> order;
        for (int i = 0; i < header.GetItemCount(); ++i) {
            char text[16] = {};
            pal::HDITEM item;
            item.mask = pal::HDI_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof(text);
            header.GetItem(i, &item);
            order.emplace_back(text);
            // The cells moved with their column.
            EXPECT_EQ(list.GetItemText(0, i), "r0c" + std::string(text).substr(1));
        }
        EXPECT_EQ(order, c.order);
        ASSERT_TRUE(paltest::WaitUntil([&] { return host.moved.size() == c.moves; }));
        QTest::qWait(20);
        EXPECT_EQ(host.moved.size(), c.moves);
    }
}

TEST_F(ListsTest, GridLinesStopUnderTheLastRowOrReachTheBottom) {
    for (const int rows : {3, 30}) {
        SCOPED_TRACE(rows);
        Host host;
        CSMListCtrl list;
        ASSERT_TRUE(
            list.CreateAsItem(pal::WS_VISIBLE | pal::LVS_REPORT, pal::RECT{0, 0, 300, 200}, &host, 1008));
        list.InsertColumn(0, "Symbol", pal::LVCFMT_LEFT, 100);
        list.InsertColumn(1, "Name", pal::LVCFMT_LEFT, 100);
        for (int i = 0; i < rows; ++i)
            list.InsertItem(i, ("A00000" + std::to_string(i)).c_str());
        ASSERT_TRUE(paltest::ShowAndExpose(host));
        const QImage image = paltest::Grab(list);
        pal::RECT third, client;
        list.GetItemRect(2, &third, pal::LVIR_BOUNDS);
        list.GetClientRect(&client);
        const pal::COLORREF grid = pal::RGB(192, 192, 192);
        EXPECT_EQ(paltest::PixelAt(image, 99, third.top + 2), grid);
        EXPECT_EQ(paltest::PixelAt(image, 199, third.top + 2), grid);
        const int low = rows == 3 ? third.bottom + 10 : client.bottom - 20;
        EXPECT_EQ(paltest::PixelAt(image, 99, low) == grid, rows == 30);
        list.m_bVertGridLines = pal::FALSE;
        list.Invalidate();
        EXPECT_NE(paltest::PixelAt(paltest::Grab(list), 99, third.top + 2), grid);
    }
}

TEST_F(ListsTest, OwnerDrawnRowsColourSignsUnlessSelected) {
    Host host;
    CSMListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_VISIBLE | pal::LVS_SHOWSELALWAYS, pal::RECT{0, 0, 300, 200}, &host, 7));
    EXPECT_TRUE(list.GetStyle() & pal::LVS_OWNERDRAWFIXED);
    EXPECT_FALSE(list.GetStyle() & pal::LVS_SHOWSELALWAYS);
    list.InsertColumn(0, "Symbol", pal::LVCFMT_LEFT, 80);
    list.InsertColumn(1, "Change", pal::LVCFMT_RIGHT, 80);
    list.InsertColumn(2, "Rate", pal::LVCFMT_LEFT, 80);
    FillList(list, {{"A005930", " +5", "-3"}, {"A000660", " -7", "+1"}, {"A035420", " +5", "-3"}});
    list.SetItemState(2, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    list.SetFocus();
    const QImage image = paltest::Grab(list);
    zcdtest::SaveArtefact(image, "smlist_ownerdrawn");
    auto cell_box = [&](int row, int column) {
        pal::RECT rc;
        list.GetSubItemRect(row, column, pal::LVIR_LABEL, &rc);
        return QRect(rc.left + 4, rc.top, rc.right - rc.left - 8, rc.bottom - rc.top);
    };
    const pal::COLORREF red = pal::RGB(255, 0, 0), blue = pal::RGB(0, 0, 255),
                        white = pal::RGB(255, 255, 255);
    auto has = [&](QRect box, pal::COLORREF colour) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (paltest::PixelAt(image, x, y) == colour) return true;
        return false;
    };
    // " +5": a red box with white text; " -7" blue; "-3" blue text on white; "+1" red text.
    EXPECT_EQ(paltest::PixelAt(image, cell_box(0, 1).left() + 1, cell_box(0, 1).top() + 1), red);
    EXPECT_TRUE(has(cell_box(0, 1), white));
    EXPECT_EQ(paltest::PixelAt(image, cell_box(1, 1).left() + 1, cell_box(1, 1).top() + 1), blue);
    EXPECT_TRUE(has(cell_box(0, 2), blue));
    EXPECT_FALSE(has(cell_box(0, 2), red));
    EXPECT_TRUE(has(cell_box(1, 2), red));
    // The selected row: the selection colours everywhere, no sign colours.
    const pal::COLORREF band = pal::GetSysColor(pal::COLOR_HIGHLIGHT);
    EXPECT_EQ(paltest::PixelAt(image, cell_box(2, 1).left() + 1, cell_box(2, 1).top() + 1), band);
    EXPECT_FALSE(has(cell_box(2, 1), red));
    EXPECT_FALSE(has(cell_box(2, 2), blue));
}

// --- the field list ---------------------------------------------------------------------------

// The field editors' list as their dialogs make it: rows "Code" (ticked), "Volume" (ticked and
// locked) and "Rate" (unticked), their ids in the hidden second column.
struct FieldListFixture {
    Host host;
    CFieldEditorListCtrl list;
    bool Make() {
        if (!list.Create(pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_SINGLESEL | pal::LVS_SHOWSELALWAYS |
                             pal::LVS_OWNERDRAWFIXED | pal::LVS_NOCOLUMNHEADER,
                         pal::RECT{10, 10, 190, 200}, &host, 202))
            return false;
        list.InsertColumn(0, "Item Name", pal::LVCFMT_LEFT, 200);
        list.InsertColumn(1, "ID", pal::LVCFMT_LEFT, 0);
        const struct {
            const char* name;
            const char* id;
            bool ticked;
        } rows[] = {{"Code", "1", true}, {"Volume", "6", true}, {"Rate", "7", false}};
        for (const auto& r : rows) {
            const int row = list.InsertItem(list.GetItemCount(), r.name);
            list.SetItemText(row, 1, r.id);
            list.SetCheck(row, r.ticked);
        }
        list.m_lockedIds.insert(6);
        return paltest::ShowAndExpose(host);
    }
    pal::POINT RowPoint(int row, int x = 60) {
        pal::RECT rc;
        list.GetItemRect(row, &rc, pal::LVIR_BOUNDS);
        return pal::POINT{rc.left + x, (rc.top + rc.bottom) / 2};
    }
};

bool HasColour(const QImage& image, QRect box, pal::COLORREF colour) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (paltest::PixelAt(image, x, y) == colour) return true;
    return false;
}

TEST_F(ListsTest, FieldListDrawsBoxesThatShowTheirTickOnASelectedRow) {
    FieldListFixture f;
    ASSERT_TRUE(f.Make());
    f.list.SetItemState(0, pal::LVIS_SELECTED | pal::LVIS_FOCUSED, pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
    f.list.SetFocus();
    const QImage image = paltest::Grab(f.list);
    zcdtest::SaveArtefact(image, "fieldlist_boxes");
    // Inside each row's box, clear of its two-pixel frame.
    auto inner = [&](int row) {
        pal::RECT rc;
        f.list.GetItemRect(row, &rc, pal::LVIR_BOUNDS);
        const int h = rc.bottom - rc.top;
        return QRect(rc.left + 7, rc.top + 6, h - 10, h - 11);
    };
    const pal::COLORREF white = pal::RGB(255, 255, 255), black = pal::RGB(0, 0, 0),
                        band = pal::GetSysColor(pal::COLOR_HIGHLIGHT);
    // The selected row's box keeps its own face: a black tick on white, not on the band.
    EXPECT_EQ(paltest::PixelAt(image, f.RowPoint(0).x, f.RowPoint(0).y + 3), band);
    EXPECT_TRUE(HasColour(image, inner(0), white));
    EXPECT_TRUE(HasColour(image, inner(0), black));
    EXPECT_FALSE(HasColour(image, inner(0), band));
    // The locked row: grey frame and tick on a grey face.
    EXPECT_TRUE(HasColour(image, inner(1), pal::RGB(208, 208, 208)));
    EXPECT_TRUE(HasColour(image, inner(1), pal::RGB(98, 98, 98)));
    EXPECT_FALSE(HasColour(image, inner(1), black));
    // Unticked: an empty box.
    EXPECT_FALSE(HasColour(image, inner(2), black));
}

// The visible pop-up windows of the process other than `except`: the drag image is one.
std::vector<pal::CWnd*> ShownToolWindows() {
    std::vector<pal::CWnd*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<pal::CWnd*>(w);
        if (wnd != nullptr && wnd->IsWindow() && wnd->IsWindowVisible() &&
            (wnd->GetExStyle() & pal::WS_EX_TOOLWINDOW))
            out.push_back(wnd);
    }
    return out;
}

TEST_F(ListsTest, FieldListDragsARowUnderItsImage) {
    FieldListFixture f;
    ASSERT_TRUE(f.Make());
    ASSERT_TRUE(ShownToolWindows().empty());
    // Row 2 dragged up until the point 10 pixels below the pointer lies on row 1.
    const pal::POINT press = f.RowPoint(2);
    paltest::MousePress(f.list, press);
    paltest::MouseMove(f.list, {press.x, press.y - 6});
    const pal::POINT over = {press.x + 5, f.RowPoint(1).y - 10};
    paltest::MouseMove(f.list, over);
    const std::vector<pal::CWnd*> shown = ShownToolWindows();
    ASSERT_EQ(shown.size(), 1u);  // the row's image follows the pointer, its hot spot (8, 8)
    pal::RECT image_rc;
    shown.front()->GetWindowRect(&image_rc);
    pal::POINT screen = over;
    f.list.ClientToScreen(&screen);
    EXPECT_EQ(image_rc.left, screen.x - 8);
    EXPECT_EQ(image_rc.top, screen.y - 8);
    const QImage image = paltest::Grab(*shown.front());
    EXPECT_FALSE(paltest::InkBounds(image, pal::GetSysColor(pal::COLOR_WINDOW)).isEmpty());  // "Rate"
    // Let go over the list (not over the image under the pointer): the row moves; the image goes.
    paltest::MouseRelease(f.list, over);
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"Code", "Rate", "Volume"}));
    EXPECT_FALSE(f.list.GetCheck(1));
    EXPECT_TRUE(ShownToolWindows().empty());
}

// --- the editable list ------------------------------------------------------------------------

class EditDialog : public pal::CDialog {
public:
    EditDialog() {
        m_template.style = pal::WS_POPUP | pal::WS_VISIBLE;
        m_template.rect = pal::RECT{40, 30, 440, 330};
    }
    std::vector<pal::LPARAM> edited;
    bool cancelled = false;

protected:
    void OnCancel() override { cancelled = true; }
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcommondlg::kMsgCellEdited) edited.push_back(lParam);
        return pal::CDialog::WindowProc(message, wParam, lParam);
    }
};

struct EditFixture {
    EditDialog dialog;
    CEditListCtrl list;
    pal::CButton other;
    bool Make() {
        if (!dialog.CreateDlg(nullptr)) return false;
        if (!list.Create(pal::WS_VISIBLE | pal::WS_CHILD | pal::LVS_REPORT, pal::RECT{0, 0, 380, 200},
                         &dialog, 1007))
            return false;
        other.Create("other", pal::WS_VISIBLE | pal::WS_CHILD | pal::WS_TABSTOP, pal::RECT{0, 220, 80, 245},
                     &dialog, 99);
        list.InsertColumn(0, "Symbol", pal::LVCFMT_LEFT, 100);
        list.InsertColumn(1, "Qty", pal::LVCFMT_RIGHT, 60);
        list.InsertColumn(2, "Name", pal::LVCFMT_LEFT, 200);
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, ("A00" + std::to_string(i)).c_str());
            list.SetItemText(i, 1, std::to_string(i * 10).c_str());
            list.SetItemText(i, 2, Hangul("삼성전자").c_str());
        }
        list.SetEditableColumn(1, 2);
        list.SetEditableColumn(1, 6);  // the first limit stays
        list.SetEditableColumn(5, 0);  // no such column
        return paltest::ShowAndExpose(dialog);
    }
    pal::POINT CellPoint(int row, int column) {
        pal::RECT rc;
        list.GetSubItemRect(row, column, pal::LVIR_LABEL, &rc);
        return pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    pal::CWnd* Editor() { return pal::CWnd::FromHandle(list.GetEditWnd()); }
};

pal::LPARAM Cell(int item, int subitem) {
    return static_cast<pal::LPARAM>(
        pal::MAKELONG(static_cast<pal::WORD>(item), static_cast<pal::WORD>(subitem)));
}

TEST_F(ListsTest, CellEditorTakesDigitsAndEndsWithEnterEscOrTheFocus) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // Qt keys typed into the editor
        bool click_elsewhere;   // end by a click on another control
        std::string cell;       // the cell afterwards
        std::size_t notices;    // 6025 to the dialog
    };
    const Case cases[] = {
        // The backspace deletes the selected text; letters and signs are dropped; the limit of
        // 2 refuses the 9.
        {"enter",
         {Qt::Key_Backspace, Qt::Key_4, Qt::Key_A, Qt::Key_Minus, Qt::Key_7, Qt::Key_9, Qt::Key_Return},
         false,
         "47",
         2},
        {"escape",
         {Qt::Key_Backspace, Qt::Key_4, Qt::Key_A, Qt::Key_Minus, Qt::Key_7, Qt::Key_9, Qt::Key_Escape},
         false,
         "10",
         1},
        {"click",
         {Qt::Key_Backspace, Qt::Key_4, Qt::Key_A, Qt::Key_Minus, Qt::Key_7, Qt::Key_9},
         true,
         "47",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f;
        ASSERT_TRUE(f.Make());
        paltest::Click(f.list, f.CellPoint(1, 1));
        pal::CWnd* editor = f.Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(pal::CWnd::GetFocus(), editor);
        EXPECT_EQ(editor->GetDlgCtrlID(), 1033);
        EXPECT_EQ(editor->GetWindowText(), "10");
        pal::RECT er, cr;
        editor->GetWindowRect(&er);
        f.list.ScreenToClient(&er);
        f.list.GetSubItemRect(1, 1, pal::LVIR_LABEL, &cr);
        EXPECT_EQ(er.left, cr.left + 4);
        // The whole text is selected: the first key replaces it; the backspace deletes.
        for (int key : c.keys) {
            if (f.Editor() == nullptr) break;
            QTest::keyClick(f.Editor(), static_cast<Qt::Key>(key));
            if (key == Qt::Key_Backspace) {
                EXPECT_EQ(f.Editor()->GetWindowText(), "");
            }
            if (key == Qt::Key_Minus) {
                EXPECT_EQ(f.Editor()->GetWindowText(), "4");  // letters and signs dropped
            }
        }
        if (c.click_elsewhere) paltest::Click(f.other, pal::POINT{10, 10});
        ASSERT_TRUE(paltest::WaitUntil([&] { return f.list.GetEditWnd() == 0 && f.Editor() == nullptr; }));
        EXPECT_EQ(f.list.GetItemText(1, 1), c.cell);
        EXPECT_EQ(f.dialog.edited, std::vector<pal::LPARAM>(c.notices, Cell(1, 1)));
        EXPECT_FALSE(f.dialog.cancelled);  // Esc stayed with the editor
        if (!c.click_elsewhere) {
            EXPECT_EQ(pal::CWnd::GetFocus(), &f.list);
        }
        f.dialog.DestroyWindow();
    }
}

TEST_F(ListsTest, CellEditorKeepsTabAndArrowsAndWidensForItsText) {
    EditFixture f;
    ASSERT_TRUE(f.Make());
    f.list.SetColumnWidth(1, 20);
    f.list.SetEditableColumn(2, 0);
    // A click on a column that is not editable only selects the row.
    paltest::Click(f.list, f.CellPoint(0, 0));
    EXPECT_EQ(f.list.GetEditWnd(), 0);
    EXPECT_EQ(f.list.GetNextItem(-1, pal::LVNI_SELECTED), 0);
    paltest::Click(f.list, f.CellPoint(2, 2));
    pal::CWnd* editor = f.Editor();
    ASSERT_NE(editor, nullptr);
    pal::RECT before;
    editor->GetWindowRect(&before);
    for (int key : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(editor, static_cast<Qt::Key>(key));
    EXPECT_EQ(pal::CWnd::GetFocus(), editor);  // no navigation away
    EXPECT_EQ(f.list.GetNextItem(-1, pal::LVNI_SELECTED), 2);
    // Another editable cell while editing: the old edit is written, the new editor stays open.
    paltest::Click(f.list, f.CellPoint(0, 1));
    QTest::qWait(50);
    ASSERT_NE(f.Editor(), nullptr);
    EXPECT_EQ(f.dialog.edited, (std::vector<pal::LPARAM>{Cell(2, 2)}));
    editor = f.Editor();
    editor->GetWindowRect(&before);
    QTest::keyClicks(editor, "12");
    pal::RECT after;
    editor->GetWindowRect(&after);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    f.dialog.DestroyWindow();
}

// --- the multi-column combo -------------------------------------------------------------------

TEST_F(ListsTest, ComboDrawsFramedColumnsAndATitleTipForALongLastColumn) {
    Host host;
    CJComboBox combo;
    combo.m_nLook = CJComboBox::kFramedLook;
    combo.m_nColumns = 2;
    ASSERT_TRUE(
        combo.Create(pal::WS_VISIBLE | pal::CBS_DROPDOWNLIST | pal::CBS_OWNERDRAWFIXED | pal::WS_VSCROLL,
                     pal::RECT{10, 10, 170, 200}, &host, 1020));
    // The combo's font is the dialogs' Thai font: Thai names.
    const std::string long_name = pal::ToCp874("กลุ่มหุ้นที่น่าสนใจมากสำหรับการลงทุนระยะยาว");
    const std::vector<std::pair<std::string, std::string>> rows{
        {"01", pal::ToCp874("หุ้นเด่น")}, {"02", long_name}, {"", "Alone"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        combo.AddColumnString(static_cast<int>(i), rows[i].first, 0);
        EXPECT_EQ(combo.AddColumnString(static_cast<int>(i), rows[i].second, 1), static_cast<int>(i));
    }
    std::string text;
    EXPECT_EQ(combo.GetItemColumnText(1, 1, text), static_cast<int>(long_name.size()));
    EXPECT_EQ(text, long_name);
    EXPECT_EQ(combo.GetItemColumnText(1, 7, text), -1);  // no such row: no exception
    EXPECT_EQ(text, "");
    EXPECT_EQ(combo.SetItemColumnText(7, "x"), "");
    EXPECT_EQ(combo.SetItemColumnText(0, pal::ToCp874("หุ้น")), pal::ToCp874("หุ้น"));
    EXPECT_EQ(combo.GetItemHeight(0), 25);

    ASSERT_TRUE(paltest::ShowAndExpose(host));
    combo.SetFocus();
    combo.SetCurSel(1);
    combo.ShowDropDown(pal::TRUE);
    ASSERT_TRUE(combo.GetDroppedState());
    pal::COMBOBOXINFO info;
    ASSERT_TRUE(combo.GetComboBoxInfo(&info));
    pal::CWnd* list = pal::CWnd::FromHandle(info.hwndList);
    ASSERT_NE(list, nullptr);
    const QImage image = paltest::Grab(*list);
    zcdtest::SaveArtefact(image, "jcombo_dropped");
    // Row 2 has no first column: its text starts 5 pixels in; rows 0 and 1 frame their cells.
    const pal::COLORREF window = pal::GetSysColor(pal::COLOR_WINDOW);
    const QRect third = paltest::InkBounds(image, window, QRect(4, 55, 60, 15));  // inside its frame
    ASSERT_FALSE(third.isEmpty());
    EXPECT_NEAR(third.left(), 5 + 1, 1);  // the list's own border is one pixel
    const QRect first = paltest::InkBounds(image, window, QRect(0, 0, image.width(), 25));
    EXPECT_LE(first.left(), 2);  // the etched frame of the first cell
    // The highlighted long row shows its whole last column in the tip.
    const CTitleTip& tip = combo.TitleTip();
    ASSERT_TRUE(paltest::WaitUntil([&] { return tip.IsWindowVisible() != 0; }));
    EXPECT_EQ(tip.ShownText(), long_name + "  ");
    const QImage tip_image = paltest::Grab(const_cast<CTitleTip&>(tip));
    zcdtest::SaveArtefact(tip_image, "jcombo_titletip");
    EXPECT_EQ(paltest::PixelAt(tip_image, tip_image.width() / 2, 2), pal::GetSysColor(pal::COLOR_HIGHLIGHT));
    combo.ShowDropDown(pal::FALSE);
    EXPECT_FALSE(tip.m_bEnabled);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_EQ(combo.m_nCurSel, 1);
}

}  // namespace
