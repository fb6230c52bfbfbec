// The column-table editor as a script screen opens it (TFieldEditor.DoModalFieldEditor, which
// loads the shipped library from the program folder), on a table with a hidden field: rows,
// moves and their messages, Reset, Confirm registering the table with the module's handler and
// Cancel changing nothing.
// The field-set editor as zeldata's field manager opens it (DoModalEditorEx, which loads the
// shipped library from the program folder) over real system and user field files with Hangul
// names: the rows, locked and fixed rows, the move buttons and their messages, ticking, dragging,
// the list's height, Confirm writing the set and telling the listeners, Cancel changing nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commondlg_env.h"
#include "pal/controls/listctrl.h"
#include "pal/debug.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "vdprte/vdprte.h"
#include "zeldata/fieldmgr.h"
#include "zeldata/script.h"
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

// Drags row `from` with the mouse and lets it go where the point 10 pixels lower lies at `y`.
void Drag(pal::CListCtrl& list, int from, int y) {
    pal::RECT rc;
    list.GetItemRect(from, &rc, pal::LVIR_BOUNDS);
    const pal::POINT press{rc.left + 60, (rc.top + rc.bottom) / 2};
    paltest::MouseMove(list, press);
    paltest::MousePress(list, press);
    paltest::MouseMove(list, {press.x, press.y + 12});
    paltest::MouseMove(list, {press.x, y - 10});
    paltest::MouseRelease(list, {press.x, y - 10});
}

int RowMiddle(pal::CListCtrl& list, int row) {
    pal::RECT rc;
    list.GetItemRect(row, &rc, pal::LVIR_BOUNDS);
    return (rc.top + rc.bottom) / 2;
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

    // Dragging: a drop whose point 10 pixels lower is on a fixed row or below the last row
    // moves nothing; one on row 2 puts the row before it.
    EXPECT_EQ(Edit([&](pal::CWnd& dlg) {
                  pal::CListCtrl& list = ListOf(dlg);
                  ASSERT_TRUE(paltest::ShowAndExpose(dlg));
                  struct DragCase {
                      int from, y;
                      std::vector<int> ids;
                  };
                  pal::RECT last;
                  list.GetItemRect(5, &last, pal::LVIR_BOUNDS);
                  for (const DragCase& c : {DragCase{4, RowMiddle(list, 1), {1, 2, 4, 6, 3, 7}},
                                            DragCase{4, last.bottom + 5, {1, 2, 4, 6, 3, 7}},
                                            DragCase{0, RowMiddle(list, 3), {1, 2, 4, 6, 3, 7}},
                                            DragCase{4, RowMiddle(list, 2), {1, 2, 3, 4, 6, 7}}}) {
                      SCOPED_TRACE(c.from * 1000 + c.y);
                      Drag(list, c.from, c.y);
                      EXPECT_EQ(RowIds(list), c.ids);
                  }
                  cdtest::Press(dlg, pal::IDCANCEL);
              }),
              2);
    EXPECT_EQ(UserSet(mgr).front(), (std::pair<int, int>{5, 0}));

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

namespace {

// A module whose table "/grid" has the fields 0 "Code", 1 "Inner" (hidden), 2 "Price" and
// 3 "Change" (not shown) in that order. Read() gives one digit a field, the field's id its
// place: display index * 2 + visible.
const char* const kGridModule = R"(
    String Register() {
        TFieldEditor fe;
        TableInfo ti;
        ti.url = "grid";
        ti.name = "Grid";
        ti.fields.resize(4);
        for (int i = 0; i < 4; i++) { ti.fields[i].id = i; ti.fields[i].index = i; }
        ti.fields[0].name = "Code";
        ti.fields[1].name = "Inner"; ti.fields[1].hidden = true;
        ti.fields[2].name = "Price";
        ti.fields[3].name = "Change"; ti.fields[3].visible = false;
        return fe.RegisterFieldEditorTable(Hwnd(0), ti);
    }
    String RegisterWide() {
        TFieldEditor fe;
        TableInfo ti;
        ti.url = "wide";
        ti.fields.resize(20);
        for (int i = 0; i < 20; i++) { ti.fields[i].id = i; ti.fields[i].index = i; ti.fields[i].name = "F"; }
        return fe.RegisterFieldEditorTable(Hwnd(0), ti);
    }
    uint Edit() { TFieldEditor fe; return fe.DoModalFieldEditor(Hwnd(0), "/grid"); }
    uint EditWide() { TFieldEditor fe; return fe.DoModalFieldEditor(Hwnd(0), "/wide"); }
    int Read() {
        TFieldEditor fe;
        TableInfo ti;
        if (!fe.GetTable("/grid", ti)) return -1;
        int sum = 0;
        int scale = 1;
        for (int id = 0; id < 4; id++) {
            for (uint k = 0; k < ti.fields.length(); k++)
                if (ti.fields[k].id == id) sum += scale * (ti.fields[k].index * 2 + (ti.fields[k].visible ? 1 : 0));
            scale *= 10;
        }
        return sum;
    })";

struct GridScript {
    HVDPRTE engine = br_RTECreate(0, 0, false);
    std::string instance;

    GridScript() {
        const std::string folder = qbtest::MakeTempSubdir("screens");
        // The engine registers the loaded libraries of its list (zeldata among them) itself; a
        // second registration answers -13.
        const int registered = RegisterTypeToScriptEngine(engine, "zeldata");
        EXPECT_TRUE(registered == 0 || registered == -13) << registered;
        br_RTEseSetVdxPath(engine, folder.c_str());
        qbtest::WriteFile(folder + "/Grid.vdx",
                          std::string("//vdx style=1\n//section main\n") + kGridModule + "\n");
        std::string log;  // the engine's build messages, shown when the load fails
        pal::SetDebugOutputSink([&](std::string_view line) { (log += line) += '\n'; });
        EXPECT_EQ(br_RTEseLoadModule(engine, "Grid", &instance), 0) << log;
        pal::SetDebugOutputSink(nullptr);
    }
    ~GridScript() { br_RTEseRelease(engine); }

    pal::DWORD Run(const char* decl, bool dword = true) {
        int type = 0;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance.c_str(), decl, &type);
        EXPECT_GE(fn, 0) << decl;
        const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0) << decl;
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
        const pal::DWORD value = dword ? br_RTEscGetReturnDWord(ctx) : 0;
        br_RTEscRelease(ctx);
        return value;
    }
    int EditGrid(const std::function<void(pal::CWnd&)>& step, const char* decl = "uint Edit()") {
        return cdtest::WithDialog<int>(
            "Edit Field", [&] { return static_cast<int>(Run(decl)); }, step);
    }
};

std::vector<int> GridRows(pal::CListCtrl& list) {
    std::vector<int> out;
    for (int row = 0; row < list.GetItemCount(); ++row)
        out.push_back(static_cast<int>(list.GetItemData(row)));
    return out;
}

}  // namespace

// Reset with no module to give the default table (the editor opened from no script): "Load
// Failed" in the program's own box, captioned with the program's name; the list stays.
TEST(ColumnTableEditor, AResetThatCannotLoadSaysSoUnderTheProgramsName) {
    if (cdtest::RanInRoot()) return;
    paltest::GuiApp();
    const auto invoke = cdtest::Export<int(pal::HWND, const char*)>("InvokeFieldEditorDlg");
    ASSERT_NE(invoke, nullptr);
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
        boxes.push_back(std::string(text) + "|" + std::string(caption));
        return pal::IDOK;
    });
    EXPECT_EQ(cdtest::WithDialog<int>(
                  "Edit Field", [&] { return invoke(0, "/none"); },
                  [&](pal::CWnd& dlg) {
                      const int rows = ListOf(dlg).GetItemCount();
                      cdtest::Press(dlg, kReset);
                      EXPECT_EQ(ListOf(dlg).GetItemCount(), rows);
                      cdtest::Press(dlg, pal::IDCANCEL);
                  }),
              2);
    pal::SetMessageBoxHook({});
    EXPECT_EQ(boxes, std::vector<std::string>{std::string("Load Failed|") + zelGetProductName()});
}

TEST(ColumnTableEditor, EditsTheModulesTable) {
    if (cdtest::RanInRoot()) return;
    paltest::GuiApp();
    GridScript script;
    script.Run("String Register()", false);
    constexpr pal::DWORD kRegistered = 6531;  // 0 at 0 shown, 1 at 1, 2 at 2, 3 at 3 not shown
    ASSERT_EQ(script.Run("int Read()"), kRegistered);
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
        boxes.push_back(std::string(text) + "|" + std::string(caption));
        return pal::IDOK;
    });
    const std::string caption = "|Morvath Duvuvozozi";

    // Cancel after a move leaves the table as it was.
    EXPECT_EQ(script.EditGrid([&](pal::CWnd& dlg) {
        pal::CListCtrl& list = ListOf(dlg);
        Select(list, 2);
        cdtest::Press(dlg, kTop);
        EXPECT_EQ(GridRows(list), (std::vector<int>{3, 0, 2}));
        cdtest::Press(dlg, pal::IDCANCEL);
    }),
              2);
    EXPECT_EQ(script.Run("int Read()"), kRegistered);

    EXPECT_EQ(script.EditGrid([&](pal::CWnd& dlg) {
        pal::CListCtrl& list = ListOf(dlg);
        // The hidden field is not listed; "Change" unticked; three rows keep the list at
        // its least height.
        EXPECT_EQ(GridRows(list), (std::vector<int>{0, 2, 3}));
        EXPECT_EQ(list.GetItemText(1, 0), "Price");
        EXPECT_TRUE(Ticked(list, 0));
        EXPECT_FALSE(Ticked(list, 2));
        pal::RECT rc;
        list.GetWindowRect(&rc);
        EXPECT_EQ(rc.bottom - rc.top, 120);
        cdtest::SaveGrab(dlg, "column_table_editor");

        // Message and caption are two texts.
        struct Move {
            int row, button;
            std::string box;
            std::vector<int> ids;
        };
        for (const Move& m :
             {Move{0, kUp, "The first list" + caption, {0, 2, 3}},
              Move{0, kTop, "The first list" + caption, {0, 2, 3}},
              Move{2, kDown, "The last of the  list" + caption, {0, 2, 3}},
              Move{2, kBottom, "The last of the  list" + caption, {0, 2, 3}}, Move{2, kTop, "", {3, 0, 2}}}) {
            SCOPED_TRACE(m.row * 100 + m.button);
            boxes.clear();
            Select(list, m.row);
            cdtest::Press(dlg, m.button);
            EXPECT_EQ(boxes, m.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{m.box});
            EXPECT_EQ(GridRows(list), m.ids);
        }
        // Nothing ticked: refused, the dialog stays.
        for (int row = 0; row < 3; ++row)
            list.SetItemState(row, 0x1000, pal::LVIS_STATEIMAGEMASK);
        boxes.clear();
        cdtest::Press(dlg, pal::IDOK);
        EXPECT_EQ(boxes, std::vector<std::string>{"At least one more field must be selected." + caption});
        // "Change" (now first) and "Code" shown, "Price" not.
        list.SetItemState(0, 0x2000, pal::LVIS_STATEIMAGEMASK);
        list.SetItemState(1, 0x2000, pal::LVIS_STATEIMAGEMASK);
        cdtest::Press(dlg, pal::IDOK);
    }),
              1);
    // The hidden field keeps place 1; the listed ones take 0, 2 and 3 in their new order:
    // Change at 0 shown, Code at 2 shown, Price at 3 not shown.
    EXPECT_EQ(script.Run("int Read()"), 1635u);

    // Reset shows the registered default again; Cancel keeps the edited table.
    EXPECT_EQ(script.EditGrid([&](pal::CWnd& dlg) {
        pal::CListCtrl& list = ListOf(dlg);
        EXPECT_EQ(GridRows(list), (std::vector<int>{3, 0, 2}));
        cdtest::Press(dlg, kReset);
        EXPECT_EQ(GridRows(list), (std::vector<int>{0, 2, 3}));
        EXPECT_FALSE(Ticked(list, 2));
        cdtest::Press(dlg, pal::IDCANCEL);
    }),
              2);
    EXPECT_EQ(script.Run("int Read()"), 1635u);

    // Twenty fields: the list shows sixteen rows; the buttons and the dialog follow its bottom.
    script.Run("String RegisterWide()", false);
    EXPECT_EQ(script.EditGrid(
                  [&](pal::CWnd& dlg) {
                      pal::CListCtrl& list = ListOf(dlg);
                      pal::RECT row, rc, ok, window;
                      list.GetItemRect(0, &row, pal::LVIR_BOUNDS);
                      list.GetWindowRect(&rc);
                      dlg.ScreenToClient(&rc);
                      EXPECT_EQ(rc.bottom - rc.top, std::max((row.bottom - row.top) * 16 + 4, 120));
                      dlg.GetDlgItem(pal::IDOK)->GetWindowRect(&ok);
                      dlg.ScreenToClient(&ok);
                      EXPECT_EQ(ok.top, rc.bottom + 10);
                      EXPECT_EQ(ok.left, 9);
                      dlg.GetWindowRect(&window);
                      EXPECT_EQ(window.bottom - window.top, rc.bottom + 80);
                      cdtest::Press(dlg, pal::IDCANCEL);
                  },
                  "uint EditWide()"),
              2);
    pal::SetMessageBoxHook({});
}
