// The check list box: checks that follow their rows, toggles by a click on the box or by Space
// with the owner told after the row is selected, the program-only style, and the painted boxes.

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "pal/controls/checklistbox.h"
#include "pal/keys.h"
#include "paltest/guitest.h"

namespace {

class Owner : public paltest::HostWindow {
public:
    Owner() : HostWindow(200, 150) {}
    pal::CCheckListBox* list = nullptr;
    // (row selected, its check) at each notice
    std::vector<std::pair<int, int>> changes;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND && (wParam >> 16) == pal::CLBN_CHKCHANGE && list != nullptr)
            changes.emplace_back(list->GetCurSel(), list->GetCheck(list->GetCurSel()));
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

pal::POINT Centre(const pal::RECT& r) {
    return pal::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(CheckListBox, ChecksFollowRowsAndToggleByBoxOrSpace) {
    paltest::GuiApp();
    Owner owner;
    pal::CCheckListBox list;
    owner.list = &list;
    ASSERT_TRUE(list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER, pal::RECT{5, 5, 190, 140},
                            &owner, 7202));
    list.AddString("a.xls");
    list.AddString("c.ppt");
    list.InsertString(1, "b.doc");
    list.SetCheck(0, 1);
    list.SetCheck(2, 5);  // any non-zero value checks
    EXPECT_EQ(list.GetCheck(0), 1);
    EXPECT_EQ(list.GetCheck(1), 0);
    EXPECT_EQ(list.GetCheck(2), 1);
    EXPECT_EQ(list.GetCheck(3), -1);
    list.DeleteString(0);  // the checks move with their rows
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_EQ(list.GetCheck(1), 1);
    EXPECT_EQ(list.GetText(1), "c.ppt");

    // A click on the text selects only; on the box it selects, toggles and tells the owner.
    pal::RECT item{};
    list.GetItemRect(0, &item);
    paltest::Click(list, pal::POINT{item.right - 10, Centre(item).y});
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_TRUE(owner.changes.empty());
    paltest::Click(list, Centre(list.CheckRect(1)));
    EXPECT_EQ(owner.changes, (std::vector<std::pair<int, int>>{{1, 0}}));
    list.SetFocus();
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(owner.changes.back(), std::make_pair(1, 1));

    // With BS_CHECKBOX the owner hears of the wish and decides.
    list.SetCheckStyle(0x0002);
    paltest::Click(list, Centre(list.CheckRect(0)));
    EXPECT_EQ(owner.changes.back(), std::make_pair(0, 0));
    EXPECT_EQ(list.GetCheck(0), 0);

    // The rows are drawn with their boxes: a checked box has ink inside, an empty one none.
    list.SetCheckStyle(0x0003);
    list.ResetContent();
    EXPECT_EQ(list.GetCheck(0), -1);
    list.AddString("on");
    list.AddString("off");
    list.SetCheck(0, 1);
    list.SetCurSel(-1);
    ASSERT_TRUE(paltest::ShowAndExpose(owner));
    const QImage image = paltest::Grab(list);
    auto inner_ink = [&](int row) {
        const pal::RECT box = list.CheckRect(row);
        int ink = 0;
        for (int y = box.top + 3; y < box.bottom - 3; ++y)
            for (int x = box.left + 3; x < box.right - 3; ++x)
                if (paltest::PixelAt(image, x, y) != pal::GetSysColor(pal::COLOR_WINDOW)) ++ink;
        return ink;
    };
    EXPECT_GT(inner_ink(0), 0);
    EXPECT_EQ(inner_ink(1), 0);
    paltest::SaveScreenshot(image, "checklistbox");
}

}  // namespace
