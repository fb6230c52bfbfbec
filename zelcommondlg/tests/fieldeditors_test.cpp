// The field-set editor as zeldata's field manager opens it (DoModalEditorEx, which loads the
// shipped library from the program folder) over real system and user field files with Hangul
// names: the rows, locked and fixed rows, the move buttons and their messages, ticking, dragging,
// the list's height, Confirm writing the set and telling the listeners, Cancel changing nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commondlg_env.h"
#include "pal/controls/listctrl.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "zeldata/fieldmgr.h"
#include "zelutil/syspath.h"

namespace {

constexpr int kFieldList = 202, kReset = 13002, kTop = 13003, kUp = 13004, kDown = 13005, kBottom = 13006;

// Set "S1" (names as the user sees them; the file holds them in the system code page): 1 and 2 fixed, 5
// hidden and invisible (never listed), 6 hidden and visible (locked).
const char* const kSysFields =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n<TR ID=\"S1\" >\n"
    "<FITEM ID=\"1\" NAME=\"종목코드\" VISIBLE=\"true\" FIX=\"true\" />\n"
    "<FITEM ID=\"2\" NAME=\"종목명\" VISIBLE=\"true\" FIX=\"true\" />\n"
    "<FITEM ID=\"3\" NAME=\"현재가\" VISIBLE=\"true\" />\n"
    "<FITEM ID=\"4\" NAME=\"대비\" VISIBLE=\"false\" />\n"
    "<FITEM ID=\"5\" NAME=\"내부\" VISIBLE=\"false\" HIDDEN=\"true\" />\n"
    "<FITEM ID=\"6\" NAME=\"거래량\" VISIBLE=\"true\" HIDDEN=\"true\" />\n"
    "<FITEM ID=\"7\" NAME=\"등락률\" VISIBLE=\"true\" />\n"
    "</TR>\n</INDEX>\n";
// The user's order as the field manager writes it: 1 2 7 3 4 6, 4 unticked.
const char* const kUsrFields =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n<TR ID=\"S1\" >\n"
    "<FITEM ID=\"1\" NAME=\"종목코드\" VISIBLE=\"true\" FIX=\"true\" />\n"
    "<FITEM ID=\"2\" NAME=\"종목명\" VISIBLE=\"true\" FIX=\"true\" />\n"
    "<FITEM ID=\"7\" NAME=\"등락률\" VISIBLE=\"true\" />\n"
    "<FITEM ID=\"3\" NAME=\"현재가\" VISIBLE=\"true\" />\n"
    "<FITEM ID=\"4\" NAME=\"대비\" VISIBLE=\"false\" />\n"
    "<FITEM ID=\"6\" NAME=\"거래량\" VISIBLE=\"true\" HIDDEN=\"true\" />\n"
    "</TR>\n</INDEX>\n";

void WriteFieldFiles() {
    const std::string sys = zelutil::GetRawSystemPathString(zelutil::ESP_SYSTEM, true);
    const std::string usr = zelutil::GetRawSystemPathString(zelutil::ESP_USER, true);
    std::filesystem::create_directories(sys);
    std::filesystem::create_directories(usr);
    // The field files hold the system code page.
    qbtest::WriteFile(sys + "sys_field.xml", pal::ToCp949(kSysFields));
    qbtest::WriteFile(usr + "usr_field.xml", pal::ToCp949(kUsrFields));
}

struct SetRecorder : zeldata::IFieldSetListener {
    virtual ~SetRecorder() = default;
    std::vector<std::string> keys;
    void OnFieldSetChanged(const char* key) override { keys.emplace_back(key); }
};

// The user's set as (id, visible) pairs.
std::vector<std::pair<int, int>> UserSet(zeldata::IZelFieldMgr* m) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < m->GetItemCount("S1"); ++i)
        out.emplace_back(m->GetItemId("S1", i), m->GetItemVisible("S1", i));
    return out;
}

pal::CListCtrl& ListOf(pal::CWnd& dlg) {
    return *dynamic_cast<pal::CListCtrl*>(dlg.GetDlgItem(kFieldList));
}

std::vector<int> RowIds(pal::CListCtrl& list) {
    std::vector<int> out;
    for (int row = 0; row < list.GetItemCount(); ++row)
        out.push_back(std::stoi(list.GetItemText(row, 1)));
    return out;
}

bool Ticked(pal::CListCtrl& list, int row) {
    return (list.GetItemState(row, pal::LVIS_STATEIMAGEMASK) & 0x2000) != 0;
}

void Select(pal::CListCtrl& list, int row) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        list.SetItemState(r, r == row ? pal::LVIS_SELECTED : 0, pal::LVIS_SELECTED);
}

// The centre of row `row`'s check box (the drawn box at the row's left).
pal::POINT BoxOf(pal::CListCtrl& list, int row) {
    pal::RECT rc;
    list.GetItemRect(row, &rc, pal::LVIR_BOUNDS);
    const int h = rc.bottom - rc.top;
    return {rc.left + 4 + (h - 5) / 2, rc.top + h / 2};
}

int Edit(const std::function<void(pal::CWnd&)>& step) {
    return cdtest::WithDialog<int>(
        "Edit Field",
        [] { return zeldata::zelGetIFieldMgr()->DoModalEditorEx("S1", pal::HWND(0x7777)) ? 1 : 2; }, step);
}

}  // namespace

TEST(FieldSetEditor, EditsTheUsersSetThroughTheFieldManager) {
    if (cdtest::RanInRoot()) return;
    paltest::GuiApp();
    WriteFieldFiles();
    zeldata::IZelFieldMgr* mgr = zeldata::zelGetIFieldMgr();
    ASSERT_NE(mgr, nullptr);
    ASSERT_EQ(mgr->GetItemCount("S1"), 6);
    SetRecorder recorder;
    mgr->RegisterListener(&recorder);
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
        boxes.push_back(std::string(text) + "|" + std::string(caption));
        return pal::IDOK;
    });
    const std::string name1 = mgr->GetSysItemName("S1", 0), name2 = mgr->GetSysItemName("S1", 1);
    const auto before = UserSet(mgr);

    // Cancel after changes leaves the set and its file as they were.
    EXPECT_EQ(Edit([&](pal::CWnd& dlg) {
                  pal::CListCtrl& list = ListOf(dlg);
                  Select(list, 3);
                  cdtest::Press(dlg, kUp);
                  cdtest::Press(dlg, pal::IDCANCEL);
              }),
              2);
    EXPECT_EQ(UserSet(mgr), before);
    EXPECT_TRUE(recorder.keys.empty());

    EXPECT_EQ(Edit([&](pal::CWnd& dlg) {
                  pal::CListCtrl& list = ListOf(dlg);
                  // Rows from the user's set, the hidden invisible field left out, names as the
                  // manager reads them; 4 unticked; the locked field 6 ticked.
                  EXPECT_EQ(RowIds(list), (std::vector<int>{1, 2, 7, 3, 4, 6}));
                  EXPECT_EQ(list.GetItemText(0, 0), name1);
                  EXPECT_FALSE(Ticked(list, 4));
                  EXPECT_TRUE(Ticked(list, 5));
                  // Six rows are fewer than 16: the list keeps its least height.
                  pal::RECT rc;
                  list.GetWindowRect(&rc);
                  EXPECT_EQ(rc.bottom - rc.top, 270);
                  cdtest::SaveGrab(dlg, "fieldset_editor");

                  struct Move {
                      int row, button;
                      std::string box;  // the message shown, empty for none
                      std::vector<int> ids;
                  };
                  const std::string fixed = "Field [%s] can not be moved.|Edit Field";
                  auto named = [&](const std::string& name) {
                      std::string t = fixed;
                      t.replace(t.find("%s"), 2, name);
                      return t;
                  };
                  const std::vector<int> start{1, 2, 7, 3, 4, 6};
                  for (const Move& m :
                       {Move{1, kDown, named(name2), start},  // a fixed row
                        Move{2, kUp, named(name2), start},    // just below them
                        Move{4, kTop, named(name1), start},   // to the top
                        Move{5, kDown, "This is the end of the list.|Edit Field", start},
                        Move{5, kBottom, "This is the end of the list.|Edit Field", start},
                        Move{3, kDown, "", {1, 2, 7, 4, 3, 6}}, Move{2, kBottom, "", {1, 2, 4, 3, 6, 7}},
                        Move{4, kUp, "", {1, 2, 4, 6, 3, 7}}}) {
                      SCOPED_TRACE(m.row * 100 + m.button);
                      boxes.clear();
                      Select(list, m.row);
                      cdtest::Press(dlg, m.button);
                      EXPECT_EQ(boxes,
                                m.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{m.box});
                      EXPECT_EQ(RowIds(list), m.ids);
                  }
                  // Two rows selected: the buttons do nothing.
                  list.SetItemState(3, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
                  list.SetItemState(4, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
                  cdtest::Press(dlg, kDown);
                  EXPECT_EQ(RowIds(list), (std::vector<int>{1, 2, 4, 6, 3, 7}));

                  // A click on the locked row's box keeps it ticked; on row 2 (field 4) ticks it.
                  ASSERT_TRUE(paltest::ShowAndExpose(dlg));
                  paltest::Click(list, BoxOf(list, 3));
                  EXPECT_TRUE(Ticked(list, 3));
                  paltest::Click(list, BoxOf(list, 2));
                  EXPECT_TRUE(Ticked(list, 2));
                  paltest::Click(list, BoxOf(list, 5));  // field 7 unticked
                  EXPECT_FALSE(Ticked(list, 5));

                  // Nothing ticked: Confirm refuses and the dialog stays.
                  boxes.clear();
                  std::vector<pal::UINT> states;
                  for (int row = 0; row < list.GetItemCount(); ++row) {
                      states.push_back(list.GetItemState(row, pal::LVIS_STATEIMAGEMASK));
                      list.SetItemState(row, 0x1000, pal::LVIS_STATEIMAGEMASK);
                  }
                  cdtest::Press(dlg, pal::IDOK);
                  EXPECT_EQ(boxes,
                            std::vector<std::string>{"At least one field should be selected.|Edit Field"});
                  EXPECT_NE(cdtest::FindShown("Edit Field"), nullptr);
                  for (int row = 0; row < list.GetItemCount(); ++row)
                      list.SetItemState(row, states[static_cast<std::size_t>(row)], pal::LVIS_STATEIMAGEMASK);
                  cdtest::Press(dlg, pal::IDOK);
              }),
              1);
    // The hidden invisible field first, then the rows in their order with their ticks.
    EXPECT_EQ(UserSet(mgr),
              (std::vector<std::pair<int, int>>{{5, 0}, {1, 1}, {2, 1}, {4, 1}, {6, 1}, {3, 1}, {7, 0}}));
    EXPECT_EQ(recorder.keys, std::vector<std::string>{"S1"});

    // Reset brings the system definition back into the list (saved only on Confirm).
    EXPECT_EQ(Edit([&](pal::CWnd& dlg) {
                  cdtest::Press(dlg, kReset);
                  EXPECT_EQ(RowIds(ListOf(dlg)), (std::vector<int>{1, 2, 3, 4, 6, 7}));
                  cdtest::Press(dlg, pal::IDCANCEL);
              }),
              2);
    pal::SetMessageBoxHook({});
    mgr->UnregisterListener(&recorder);
}
