// The volume editor and its "Select Volume" popup offscreen: the presets file (defaults, clamps,
// Reset, Edit and Save), choosing a quantity, a ratio or a money amount, stepping by key and
// spin with the parent's veto, Tab, and a popup loop that outlives its editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../controls/bars.h"
#include "../controls/skinbutton.h"
#include "../trading/volumeeditor.h"
#include "../trading/volumeselect.h"
#include "folder_writes.h"
#include "pal/controls/spin.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "zelcontrol/zelcontrol.h"
#include "zodori.h"

// Drives the popup and the editor with synthetic clicks, keys and window messages, then compares
// their texts, flags, parent events and presets file. Screen is the parent that records events,
// Popup opens the popup window directly, and Editor gets a volume editor from the object factory
// and makes it a child of a Screen. The presets path is shared by the whole process, so a Presets
// object has to exist before a popup that should read its file. Opening the popup from the editor
// or the export runs a nested event loop, so those tests queue their picks with a zero timer
// before the call that opens it.
QB_EXPORT_C zelcontrol::IVolumeEditor* zelCreateVolumeEditor();

namespace {

class Screen : public paltest::HostWindow {
public:
    Screen() : paltest::HostWindow(260, 80) {}
    std::vector<int> events;
    std::vector<int> events2;
    // Codes answered with 1, which the sender takes as a refusal. A code is recorded before this
    // set is looked up, so a refused event still shows in events. It has no effect on
    // WM_ZELCTRL_EVENT2, which is answered 0 whatever the set holds.
    std::set<int> veto;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            const int code = static_cast<int>(pal::HIWORD(wParam));
            events.push_back(code);
            return veto.count(code) ? 1 : 0;
        }
        if (message == zelcontrol::WM_ZELCTRL_EVENT2) {
            events2.push_back(static_cast<int>(pal::HIWORD(wParam)));
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

// Held as the first member of the fixtures: members are built in declaration order, and the
// application must exist before a window is constructed.
struct App {
    App() { paltest::GuiApp(); }
};

// A presets file of the test's own.
struct Presets {
    Presets() {
        paltest::GuiApp();
        path = dir.path().toStdString() + "/newordersetdef.ini";
        CVolumeSelectWnd::SetPresetFileForTest(path);
    }
    // The destructor body runs before the members go, so the path is replaced before dir deletes
    // its folder.
    ~Presets() { CVolumeSelectWnd::SetPresetFileForTest(""); }
    // The stream is a temporary, so the file is truncated, written and closed by the end of the
    // statement, ready for the next popup to read.
    void Write(const std::string& text) { std::ofstream(path) << text; }
    std::string Get(const char* section, const char* key) {
        return pal::Profile::Get(section, key, "<none>", path);
    }
    QTemporaryDir dir;
    std::string path;
};

// The member order matters: the application comes first, then the owner, then the popup that
// points to it. Destruction runs in reverse, so the popup goes before its owner.
struct Popup {
    App app;
    Screen owner;
    CVolumeSelectWnd wnd;
    // The money flag comes before the ratio flag. Mode 1 loads the presets; a flag of 0 leaves
    // that grid out of what Reset writes.
    Popup(int mode, int money, int ratio) {
        EXPECT_TRUE(wnd.CreatePopup(mode, &owner, pal::FALSE, money, ratio));
        wnd.ShowAt(10, 10, 0);
    }
    // Reads the text as displayed, with thousands separators ("1,000"), whereas get_Cell with
    // flexcpText gives the plain stored text ("1000").
    std::vector<std::string> Row(CFlexGridEx& grid, long row) {
        std::vector<std::string> texts;
        for (long c = 0; c < grid.get_Cols(); ++c)
            texts.push_back(grid.DisplayText(row, c));
        return texts;
    }
    // Moves over a cell and clicks it, as the user picks a preset.
    void Pick(CFlexGridEx& grid, long row, long col) {
        const pal::RECT rc = grid.CellRect(row, col);
        const pal::POINT at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        paltest::MouseMove(grid, at);
        paltest::Click(grid, at);
    }
};

// Holds one reference to the editor. A test that releases the editor early must set the pointer to
// null, or the destructor would release it a second time.
struct Editor {
    App app;
    Screen screen;
    CVolumeEditor* editor = nullptr;
    explicit Editor(int style = 0) {
        paltest::GuiApp();
        zelcore::IZelUnknown* unknown = zelCreateObject(517);
        void* main = nullptr;
        EXPECT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
        // QueryInterface hands the interface back through a void pointer, so it must first be cast
        // to that same interface type. Only then can dynamic_cast find the full object and adjust
        // the address; a direct cast from void to the class would skip that adjustment.
        editor = dynamic_cast<CVolumeEditor*>(static_cast<zelcontrol::IVolumeEditor*>(main));
        EXPECT_TRUE(editor->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                     pal::RECT{10, 10, 170, 34}, &screen, 55));
        // Style 0 keeps the select button hidden; style 1 gives a button that can be clicked and
        // reached with Tab.
        editor->SetEditorStyle(style);
    }
    ~Editor() {
        if (editor != nullptr) editor->GetUnknown()->Release();
    }
    std::string Shown() { return editor->Field().GetWindowText(); }
    // Keys go to the inner field, not to the editor window, because the field is what holds the
    // focus when a user types.
    void Key(pal::UINT vk) { editor->Field().SendMessage(pal::WM_KEYDOWN, vk, 1); }
    // Imitates the notification a spin control sends to its parent. Id 103 needs a second spin,
    // which exists from spin style 3 on, since its handle is read here. This id is unrelated to
    // event code 103: a delta of 1 from spin 103 is a step down and sends 104.
    void Spin(int id, int delta) {
        pal::NMUPDOWN nm;
        nm.hdr.hwndFrom = id == 103 ? editor->SecondSpin()->m_hWnd : editor->Spin()->m_hWnd;
        nm.hdr.idFrom = static_cast<pal::UINT_PTR>(id);
        nm.hdr.code = pal::UDN_DELTAPOS;
        nm.iDelta = delta;
        // SendMessage returns only after the message is handled, so passing the address of the
        // local structure is valid.
        editor->SendMessage(pal::WM_NOTIFY, static_cast<pal::WPARAM>(id), reinterpret_cast<pal::LPARAM>(&nm));
    }
};

// Skips popups that are closed but still exist, so null means that no popup is on screen.
CVolumeSelectWnd* OpenPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = dynamic_cast<CVolumeSelectWnd*>(w);
        if (popup != nullptr && popup->IsWindowVisible()) return popup;
    }
    return nullptr;
}

}  // namespace

TEST(VolumeSelect, PresetsComeFromTheFileWithDefaultsAndClamps) {
    Presets presets;
    {
        Popup p(1, 1, 1);
        EXPECT_EQ(p.Row(p.wnd.VolumeGrid(), 0),
                  (std::vector<std::string>{"100", "200", "300", "400", "500", "600", "700", "800", "900",
                                            "1,000"}));
        // The default rows count in hundreds, thousands and ten thousands. The last cell of row 1
        // is 10 x 1,000 and the first of row 2 is 1 x 10,000, so both show 10,000.
        EXPECT_EQ(p.wnd.VolumeGrid().DisplayText(1, 9), "10,000");
        EXPECT_EQ(p.wnd.VolumeGrid().DisplayText(2, 0), "10,000");
        EXPECT_EQ(p.wnd.VolumeGrid().DisplayText(2, 9), "100,000");
        EXPECT_EQ(p.wnd.MoneyGrid().DisplayText(1, 2), "10,000,000");
        // A row of -1 means that no cell is current; a new popup starts without a selection.
        EXPECT_EQ(p.wnd.VolumeGrid().get_Row(), -1);
    }
    presets.Write(
        "[VOLUME_SET]\nVOLUME1=abc\nVOLUME30=77\n[RATIO_SET]\nRATIO1=-5\nRATIO2=250\nRATIO3=35\n"
        "[MONEY_SET]\nMONEY1=12345\n");
    {
        // A new popup is needed to see the changed file. Text that is no number gives 0, the
        // ratios -5 and 250 become 10 and 100, and 35 is kept. VOLUME30 lands in row 29 / 10 = 2,
        // column 29 % 10 = 9.
        Popup p(1, 1, 1);
        EXPECT_EQ(p.wnd.VolumeGrid().get_Cell(flexcpText, 0, 0, 0, 0), "0");
        EXPECT_EQ(p.wnd.VolumeGrid().get_Cell(flexcpText, 2, 9, 2, 9), "77");
        EXPECT_EQ(p.Row(p.wnd.RatioGrid(), 0)[0], "10");
        EXPECT_EQ(p.Row(p.wnd.RatioGrid(), 0)[1], "100");
        EXPECT_EQ(p.Row(p.wnd.RatioGrid(), 0)[2], "35");
        EXPECT_EQ(p.wnd.MoneyGrid().get_Cell(flexcpText, 0, 0, 0, 0), "12345");
    }
    // Any mode but 1 loads nothing.
    Popup other(2, 0, 0);
    EXPECT_EQ(other.wnd.VolumeGrid().DisplayText(0, 0), "");
    EXPECT_EQ(other.wnd.VolumeGrid().get_Rows(), 0);
}

TEST(VolumeSelect, ResetWritesTheShownGridsAndEditSavesOnlyWhenLeft) {
    Presets presets;
    presets.Write("[VOLUME_SET]\nVOLUME5=9\n[RATIO_SET]\nRATIO1=50\n");
    {
        Popup p(1, 0, 0);
        paltest::Click(*p.wnd.ResetButton(), pal::POINT{3, 3});
        EXPECT_EQ(presets.Get("VOLUME_SET", "VOLUME5"), "500");
        EXPECT_EQ(presets.Get("VOLUME_SET", "VOLUME30"), "100000");
        EXPECT_EQ(presets.Get("RATIO_SET", "RATIO1"), "50");  // ratio grid not shown: not written
        EXPECT_EQ(presets.Get("MONEY_SET", "MONEY1"), "<none>");
    }
    {
        // With all three grids shown, the same button now also rewrites the ratio that survived
        // the first Reset, 50 to 10, and adds the money keys.
        Popup p(1, 1, 1);
        paltest::Click(*p.wnd.ResetButton(), pal::POINT{3, 3});
        EXPECT_EQ(presets.Get("RATIO_SET", "RATIO1"), "10");
        EXPECT_EQ(presets.Get("MONEY_SET", "MONEY6"), "10000000");
    }
    {
        // Edit, change a cell, close with Escape: the file keeps the old value.
        Popup p(1, 0, 0);
        paltest::Click(*p.wnd.EditButton(), pal::POINT{3, 3});
        EXPECT_EQ(p.wnd.m_bEditMode, 1);
        EXPECT_EQ(p.wnd.EditButton()->GetWindowText(), "Save");
        p.Pick(p.wnd.VolumeGrid(), 0, 1);
        ASSERT_TRUE(p.wnd.VolumeGrid().IsEditing());
        // The cell's entry field has the focus while editing, so the new text is put there. Return
        // then commits it to the grid, not to the file.
        p.wnd.VolumeGrid().GetFocus()->SetWindowText("250");
        p.wnd.VolumeGrid().GetFocus()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
        EXPECT_EQ(p.wnd.VolumeGrid().get_Cell(flexcpText, 0, 1, 0, 1), "250");
        EXPECT_EQ(p.wnd.m_bChosen, 0);  // a click in edit mode picks nothing
        // Escape closes the popup, but the window object lives on with 250 in its grid and edit
        // mode still on. That is why the next click on the same button acts as Save.
        p.wnd.SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 0);
        EXPECT_EQ(p.wnd.m_bOpen, 0);
        EXPECT_EQ(presets.Get("VOLUME_SET", "VOLUME2"), "200");
        // Save writes it.
        paltest::Click(*p.wnd.EditButton(), pal::POINT{3, 3});
        EXPECT_EQ(p.wnd.EditButton()->GetWindowText(), "Edit");
        EXPECT_EQ(presets.Get("VOLUME_SET", "VOLUME2"), "250");
    }
}

// Saving writes the 46 keys of the three grids in one rewrite of the file, and the file reads as
// the same keys written one by one would leave it (its comments, other sections, the case of its
// names and its line ends kept).
TEST(VolumeSelect, ASaveReplacesThePresetsFileOnceAsKeyByKeyWritesWould) {
    Presets presets;
    // Mixes the case of section and key names, the key order and CRLF line ends, so that a save
    // which normalised any of them would differ from the reference.
    const std::string original =
        "; presets\r\n[volume_set]\r\nVOLUME2=250\r\nvolume1=7\r\n[OTHER]\r\nk=v\r\n[Money_Set]\r\n"
        "MONEY3=1\r\n";
    presets.Write(original);
    QTemporaryDir reference_dir;
    const std::string reference = reference_dir.path().toStdString() + "/reference.ini";
    std::ofstream(reference) << original;

    // Created after the file is written, so its grids already hold 250, 7 and 1 from it. The
    // reference is then filled from the same cells that the popup will save.
    Popup p(1, 1, 1);
    struct GridKeys {
        CFlexGridEx& grid;
        const char* section;
        const char* key;
        int count;
        long cols;
    };
    const GridKeys grids[] = {{p.wnd.VolumeGrid(), "VOLUME_SET", "VOLUME", 30, 10},
                              {p.wnd.RatioGrid(), "RATIO_SET", "RATIO", 10, 10},
                              {p.wnd.MoneyGrid(), "MONEY_SET", "MONEY", 6, 3}};
    for (const GridKeys& g : grids) {
        for (int n = 1; n <= g.count; ++n) {
            // Keys count from 1 and cells from 0, row by row. MONEY6 with 3 columns gives row 5 /
            // 3 = 1 and column 5 % 3 = 2.
            const long row = (n - 1) / g.cols;
            const long col = (n - 1) % g.cols;
            const std::string key = g.key + std::to_string(n);
            ASSERT_TRUE(pal::Profile::WriteString(g.section, key.c_str(),
                                                  g.grid.get_Cell(flexcpText, row, col, row, col).c_str(),
                                                  reference.c_str()));
        }
    }

    // Watching starts only after the test's own writes, so the count covers the save alone.
    qbtest::FolderWrites writes(presets.dir.path().toStdString());
    ASSERT_TRUE(writes.Watching());
    // The first click only enters edit mode. No cell is changed before the second, which shows
    // that Save writes the grids even when nothing was edited.
    paltest::Click(*p.wnd.EditButton(), pal::POINT{3, 3});
    paltest::Click(*p.wnd.EditButton(), pal::POINT{3, 3});  // "Save"
    EXPECT_EQ(writes.Replacements("newordersetdef.ini"), 1);
    // Binary mode keeps the line ends as they are, so the comparison is byte for byte.
    std::ifstream in(presets.path, std::ios::binary);
    std::ifstream want(reference, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string(std::istreambuf_iterator<char>(want), {}));
}

TEST(VolumeSelect, ClicksAndTheAmountEntryPickValues) {
    Presets presets;
    struct Case {
        int grid;  // 0 volume, 1 ratio, 2 money
        long row, col;
        std::string text;
        int ratio, money;
    };
    // The expected texts are plain digits without separators. Volume row 1, column 2 is the third
    // of the thousands, 3000; money row 1, column 0 is the fourth preset, 3000000.
    for (const Case& c :
         std::vector<Case>{{0, 1, 2, "3000", 0, 0}, {1, 0, 2, "30", 1, 0}, {2, 1, 0, "3000000", 0, 1}}) {
        SCOPED_TRACE(c.text);
        Popup p(1, 1, 1);
        CFlexGridEx& grid = c.grid == 0   ? p.wnd.VolumeGrid()
                            : c.grid == 1 ? p.wnd.RatioGrid()
                                          : p.wnd.MoneyGrid();
        // Gives the money grid a current cell first. Without it the later check for -1 would hold
        // from the start and prove nothing.
        p.wnd.MoneyGrid().Select(0, 0);
        p.Pick(grid, c.row, c.col);
        if (c.grid != 2) {
            EXPECT_EQ(p.wnd.MoneyGrid().get_Row(), -1);  // only one grid has a current cell
        }
        EXPECT_EQ(p.wnd.m_bChosen, 1);
        EXPECT_EQ(p.wnd.m_strChosen, c.text);
        EXPECT_EQ(p.wnd.m_bRatioChosen, c.ratio);
        EXPECT_EQ(p.wnd.m_bMoneyChosen, c.money);
        EXPECT_EQ(p.wnd.m_bOpen, 0);
        EXPECT_FALSE(p.wnd.IsWindowVisible());
    }
    Popup p(1, 1, 0);
    const pal::WPARAM enter = zelcontrol::MakeEventWParam(7104, 100);
    p.wnd.AmountEntry().SetText("0");
    // Sends the popup the entry's event directly; the popup then reads the amount from the entry
    // itself. An amount of 0 is refused and leaves the popup open, so the same window can take the
    // next amount.
    p.wnd.SendMessage(zelcontrol::WM_ZELCTRL_EVENT, enter, 0);
    EXPECT_EQ(p.wnd.m_bOpen, 1);
    EXPECT_EQ(p.wnd.m_bChosen, 0);
    // The amount may pass the 32-bit range.
    p.wnd.AmountEntry().SetText("5000000000");
    p.wnd.SendMessage(zelcontrol::WM_ZELCTRL_EVENT, enter, 0);
    EXPECT_EQ(p.wnd.m_bOpen, 0);
    // An unsigned 32-bit value ends at 4294967295; cut to 32 bits, this amount would come out as
    // 705032704.
    EXPECT_EQ(p.wnd.m_strChosen, "5000000000");
    EXPECT_EQ(p.wnd.m_bMoneyChosen, 1);
}

TEST(VolumeSelect, OpensAboveTheControlAtTheBottomOfTheScreen) {
    Presets presets;
    Popup p(1, 0, 0);
    // The virtual screen need not start at 0, so its lower edge is the origin plus the height.
    const int bottom =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    // Only 30 pixels are left below the given point, so the popup flips upwards. Its lower edge
    // then sits one control height, 24, above that point, leaving the control uncovered.
    p.wnd.ShowAt(20, bottom - 30, 24);
    pal::RECT rc;
    p.wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc.bottom, bottom - 30 - 24);
}

TEST(VolumeSelect, InvokeExportReturnsTheChosenQuantity) {
    Presets presets;
    Screen owner;
    // Queued before the export is called, because that call does not return until the popup
    // closes. The timer fires inside its loop, where the popup can be found.
    QTimer::singleShot(0, [] {
        CVolumeSelectWnd* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_FALSE(popup->RatioGrid().IsWindowVisible());
        EXPECT_FALSE(popup->AmountEntry().IsWindowVisible());
        const pal::RECT rc = popup->VolumeGrid().CellRect(0, 4);
        paltest::MouseMove(popup->VolumeGrid(), pal::POINT{rc.left + 3, rc.top + 3});
        paltest::Click(popup->VolumeGrid(), pal::POINT{rc.left + 3, rc.top + 3});
    });
    std::string result;
    EXPECT_EQ(zelInvokeSelectQtyDlg(1, 5, 5, owner.m_hWnd, &result), 1);
    EXPECT_EQ(result, "500");
    QTimer::singleShot(0, [] { OpenPopup()->SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 0); });
    // A marker text: after Escape the export returns 0 and must leave the caller's string as it
    // was.
    result = "kept";
    EXPECT_EQ(zelInvokeSelectQtyDlg(1, 5, 5, owner.m_hWnd, &result), 0);
    EXPECT_EQ(result, "kept");
}

TEST(VolumeEditor, StepsByKeyAndSpinWithEventsAndAVeto) {
    Editor e;
    e.editor->put_Text("1000");
    EXPECT_EQ(e.Shown(), "1,000");
    e.Key(pal::VK_UP);
    EXPECT_EQ(e.Shown(), "1,001");
    // A step up sends 103 before the change and 142 after it; a step down sends 104 and then 143.
    // Only the first of each pair can stop the step.
    EXPECT_EQ(e.screen.events, (std::vector<int>{103, 142}));
    e.editor->put_Text("0");
    e.screen.events.clear();
    // The value is already at the lower limit of 0, so the text stays, yet both events of the step
    // are sent.
    e.Key(pal::VK_DOWN);
    EXPECT_EQ(e.editor->GetPlainTextString(), "0");
    EXPECT_EQ(e.screen.events, (std::vector<int>{104, 143}));

    // Increment 0 and read-only change nothing but still send both events.
    e.editor->put_Text("5");
    e.editor->SetIncrement(0);
    e.screen.events.clear();
    e.Spin(101, -1);
    EXPECT_EQ(e.editor->GetPlainTextString(), "5");
    EXPECT_EQ(e.screen.events, (std::vector<int>{103, 142}));
    e.editor->SetIncrement(10);
    e.editor->SetReadOnly(1);
    e.screen.events.clear();
    e.Key(pal::VK_DOWN);
    EXPECT_EQ(e.editor->GetPlainTextString(), "5");
    EXPECT_EQ(e.screen.events, (std::vector<int>{104, 143}));
    e.editor->SetReadOnly(0);

    // A veto of 103 stops every step up.
    e.screen.veto = {103};
    e.screen.events.clear();
    e.Key(pal::VK_UP);
    e.Spin(101, -1);
    EXPECT_EQ(e.editor->GetPlainTextString(), "5");
    // Two refused steps leave just two 103s: after a veto the closing 142 is not sent.
    EXPECT_EQ(e.screen.events, (std::vector<int>{103, 103}));
    e.screen.veto.clear();

    // The direction of a delta by spin style; the second spin steps down for a positive delta.
    struct Case {
        int style;
        int delta;
        const char* to;
    };
    // The increment is still 10 from above, so 5 becomes 15 or -5. In styles 1 and 3 a positive
    // delta steps down, in 2 and 4 it steps up.
    for (const Case& c :
         std::vector<Case>{{1, 1, "-5"}, {1, -1, "15"}, {2, 1, "15"}, {3, -1, "15"}, {4, -1, "-5"}}) {
        SCOPED_TRACE(c.style);
        // Without a lower minimum the steps down would stop at 0 instead of reaching -5.
        e.editor->SetMinimumText("-100");
        e.editor->SetSpinStyle(c.style);
        e.editor->put_Text("5");
        e.Spin(101, c.delta);
        EXPECT_EQ(e.editor->GetPlainTextString(), c.to);
        EXPECT_EQ(e.editor->SecondSpin() != nullptr, c.style >= 3);
    }
    // Spin style 0 has no spin to step with: a delta of its spin changes nothing and tells nothing.
    e.editor->SetSpinStyle(0);
    for (const int delta : {1, -1}) {
        e.editor->put_Text("5");
        e.screen.events.clear();
        e.Spin(101, delta);
        EXPECT_EQ(e.editor->GetPlainTextString(), "5") << delta;
        EXPECT_TRUE(e.screen.events.empty()) << delta;
    }
    e.editor->SetSpinStyle(3);
    e.editor->put_Text("5");
    e.screen.events.clear();
    e.Spin(103, 1);
    EXPECT_EQ(e.editor->GetPlainTextString(), "-5");
    EXPECT_EQ(e.screen.events, (std::vector<int>{104, 143}));
}

TEST(VolumeEditor, TabFocusAndTheButton) {
    Editor e(0);
    EXPECT_FALSE(e.editor->SelectButton()->IsWindowVisible());
    e.editor->SetFocusCtrl(false);
    EXPECT_EQ(CVolumeEditor::GetFocus(), &e.editor->Field());
    e.Key(pal::VK_TAB);
    // With no visible button to move to, Tab is passed on to the parent as event 126. With the
    // button shown, Tab goes there first and 126 is not sent.
    EXPECT_EQ(e.screen.events2, std::vector<int>{126});

    Editor b(1);
    pal::CEdit other;
    // A sibling outside the editor, needed to take the focus really away from it.
    ASSERT_TRUE(other.Create(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{180, 10, 250, 34}, &b.screen, 9));
    b.editor->SetFocusCtrl(true);
    b.Key(pal::VK_TAB);
    EXPECT_EQ(CVolumeEditor::GetFocus(), b.editor->SelectButton());
    EXPECT_TRUE(b.screen.events2.empty());
    std::vector<int> codes = b.screen.events;
    // Moving from the field to the button stays inside the editor, so it does not count as losing
    // the focus.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 121), 0);
    b.editor->SetFocusCtrl(true);
    other.SetFocus();
    b.editor->SetFocusCtrl(true);
    codes = b.screen.events;
    // 121 comes once, when the sibling takes the focus. 120 comes twice, on the first entry and on
    // the return from the sibling; going from the button back to the field adds none.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 121), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 120), 2);

    // A parent's answer to 102 keeps the popup shut.
    b.screen.veto = {102};
    // No timer is queued here: the veto stops the popup before its loop starts, so the click
    // returns at once.
    paltest::Click(*b.editor->SelectButton(), pal::POINT{3, 3});
    EXPECT_EQ(b.screen.events.back(), 102);
    EXPECT_EQ(OpenPopup(), nullptr);
}

TEST(VolumeEditor, PopupChoicesReachTheEditorAndItsParent) {
    Presets presets;
    Editor e(1);
    // Both grids have to be switched on before the button is clicked, or the ratio and money cases
    // would have no grid to pick from.
    e.editor->SetMoneyPresets(1);
    e.editor->SetRatioPresets(1);
    e.editor->put_Text("7");
    struct Case {
        int grid;
        long row, col;
        int event;
    };
    for (const Case& c : std::vector<Case>{{1, 0, 2, 150}, {2, 0, 1, 139}, {0, 0, 2, 116}}) {
        SCOPED_TRACE(c.event);
        e.screen.events.clear();
        QTimer::singleShot(0, [&] {
            CVolumeSelectWnd* popup = OpenPopup();
            ASSERT_NE(popup, nullptr);
            // The shared Escape setting is 0 while the popup is open and must be back at 1 once
            // the loop has ended.
            EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
            CFlexGridEx& grid = c.grid == 0   ? popup->VolumeGrid()
                                : c.grid == 1 ? popup->RatioGrid()
                                              : popup->MoneyGrid();
            const pal::RECT rc = grid.CellRect(c.row, c.col);
            paltest::MouseMove(grid, pal::POINT{rc.left + 3, rc.top + 3});
            paltest::Click(grid, pal::POINT{rc.left + 3, rc.top + 3});
        });
        // The click returns only after the popup has closed, so the queued lambda has run by then
        // and its references to the loop variables are still valid.
        paltest::Click(*e.editor->SelectButton(), pal::POINT{3, 3});
        std::vector<int> codes = e.screen.events;
        codes.erase(std::remove(codes.begin(), codes.end(), 120), codes.end());  // the focus comes back
        EXPECT_EQ(codes, (std::vector<int>{102, c.event}));
        EXPECT_EQ(e.editor->OpenSelectWnd(), nullptr);
        EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    }
    std::string text;
    // The getters return the length of the text: 2 for "30", 6 for "500000". Ratio, money and
    // quantity are kept apart, so the later picks did not wipe the earlier ones.
    EXPECT_EQ(e.editor->GetRatioText(text), 2);
    EXPECT_EQ(text, "30");
    EXPECT_EQ(e.editor->GetMoneyText(text), 6);
    EXPECT_EQ(text, "500000");
    EXPECT_EQ(e.editor->GetPlainTextString(), "300");
}

TEST(VolumeEditor, ADestroyedEditorEndsItsPopupLoop) {
    Presets presets;
    auto* e = new Editor(1);
    QTimer::singleShot(0, [&] {
        ASSERT_NE(OpenPopup(), nullptr);
        e->editor->GetUnknown()->Release();
        // Stops the fixture's destructor from releasing the editor again when e is deleted below.
        e->editor = nullptr;
    });
    // A copy of the pointer for the call, since the lambda clears the fixture's own while the call
    // is still running. It must not be used after the call returns.
    CVolumeEditor* editor = e->editor;
    editor->ShowVolumeSelectWnd(1, 0, 0, -1);  // returns into nothing of the editor
    EXPECT_EQ(OpenPopup(), nullptr);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    delete e;
}

TEST(VolumeEditor, FactoryAndCreatorMakeIt) {
    paltest::GuiApp();
    zelcontrol::IVolumeEditor* editor = zelCreateVolumeEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetSpinStyle(), 1);
    EXPECT_EQ(editor->GetIncrement(), 1);
    std::string text;
    // Without a window the text length is 0, so the getter can be called before the editor is
    // created on screen.
    EXPECT_EQ(editor->GetPlainText(text), 0);  // no field window yet
    editor->GetUnknown()->Release();
}

// The editor released while the popup it opened from a click on its own button is open: the
// popup loop ends, the popup goes and nothing of the editor is touched afterwards.
TEST(VolumeEditor, AnEditorReleasedWhileItsButtonsPopupIsOpenEndsTheLoop) {
    Presets presets;
    Editor e(1);
    // Proves that the popup really opened and the release took place. The two checks after it
    // would also hold if the click had done nothing.
    bool released = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(OpenPopup(), nullptr);
        // Runs inside the popup's loop while the button's click is still being handled, so the
        // code that resumes after the loop can no longer rely on the editor or its button.
        e.editor->GetUnknown()->Release();
        e.editor = nullptr;
        released = true;
    });
    paltest::Click(*e.editor->SelectButton(), pal::POINT{3, 3});
    EXPECT_TRUE(released);
    EXPECT_EQ(OpenPopup(), nullptr);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
}
