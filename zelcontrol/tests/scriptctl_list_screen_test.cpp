// A screen of item and display controls: a real module opened through the screen factory
// creates a list, a tree, a picture box, a link label, a comment control, a system monitor and
// an order book with CreateS lists as the builder writes them, fills them from the script, and
// the user's clicks run the module's functions; a popup menu and a tooltip are used from the
// script without windows of their own.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "../script/scriptentry.h"
#include "../scriptctl/comment.h"
#include "../scriptctl/linklabel.h"
#include "../scriptctl/script_list.h"
#include "../scriptctl/script_picture.h"
#include "../scriptctl/script_popupmenu.h"
#include "../scriptctl/script_sysmon.h"
#include "../scriptctl/script_tooltip.h"
#include "../scriptctl/script_tree.h"
#include "pal/controls/menu.h"
#include "pal/gdi.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"

namespace {

using namespace zelcontrol;
using screen_test::Control;
using screen_test::Site;

// The controls created through generated script lines, each with its script type, its variable
// name and its property texts. ItemsModule turns them into declarations and creation code, and the
// test adds one to this list's size to get the expected number of children. The variable names are
// repeated in the script's event functions, such as lst_OnItemClick, and in the Global lookups, so
// a rename has to reach all three.
const std::vector<Control>& ItemControls() {
    static const std::vector<Control> controls = {
        {"ListCtrl",
         "lst",
         {{"PosLeft", "10"},
          {"PosTop", "10"},
          {"Width", "200"},
          {"Height", "100"},
          {"ShowColumnHeader", "true"}}},
        {"TreeCtrl", "tre", {{"PosLeft", "220"}, {"PosTop", "10"}, {"Width", "200"}, {"Height", "120"}}},
        {"PictureBox",
         "pic",
         {{"PosLeft", "10"},
          {"PosTop", "120"},
          {"Width", "60"},
          {"Height", "60"},
          {"ImageLayout", "CIL_CENTER"}}},
        {"LinkLabel",
         "lnk",
         {{"PosLeft", "80"},
          {"PosTop", "120"},
          {"Width", "120"},
          {"Height", "20"},
          {"Text", "Quotes"},
          {"Url", "https://example.test/quotes"}}},
        {"CommentCtrl",
         "cmt",
         {{"PosLeft", "80"}, {"PosTop", "150"}, {"Width", "200"}, {"Height", "40"}, {"Text", "Notice"}}},
        {"GraphSysMon", "mon", {{"PosLeft", "290"}, {"PosTop", "140"}, {"Width", "120"}, {"Height", "60"}}},
    };
    return controls;
}

// Encodes a 3 by 2 blue image as PNG in memory and writes its bytes as comma-separated decimals,
// ready to stand between the braces of the script's uint8 array. The size matters: LoadPicture
// reports it back as 302.
std::string PngBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string list;
    // Plain char may be signed, so each byte goes through unsigned char. The first byte of a PNG,
    // 0x89, must read 137 and not -119 to fit a uint8.
    for (char c : bytes)
        list += (list.empty() ? "" : ", ") + std::to_string(static_cast<unsigned char>(c));
    return list;
}

// Builds the source of the Items module around the generated control lines. Its event functions
// only store what they were given in globals, and Get reads those globals back by number: 0 row, 1
// check state, 2 check verified, 3 link clicks, 4 double clicks, 5 tree round trip, any other
// number the comment's visibility.
std::string ItemsModule() {
    const screen_test::ControlLines lines = screen_test::LinesOf(ItemControls());
    // These four objects are declared by hand because they are not in ItemControls: the screen,
    // and the three whose creation differs from that of an ordinary control. Only hoga gets a
    // Create call in the script; pop and tip are just named.
    const std::string declarations =
        "Screen g_screen;\nPopupMenu pop;\nToolTip tip;\nFutureHoga hoga;\n" + lines.declarations;
    const std::string& creation = lines.creation;
    // Order counts inside _OnInitialize. The screen is created first, then the generated controls,
    // and only then are lst and tre filled. hoga comes after all the generated controls, which is
    // why the test finds it last among the screen's children. g_row and g_check start at -1, so a
    // reported row 0 or an unchecked state could not be mistaken for no event.
    return "//vdx style=1\n//section main\n" + declarations +
           "int g_row = -1; int g_check = -1; int g_checkOk = 0; int g_link = 0; int g_dbl = 0;\n"
           "int g_hoga = 0; int g_roundTrip = 0;\n"
           "Htreeitem g_root; Htreeitem g_kid;\n"
           "int _OnInitialize(Hwnd h) {\n"
           "  g_screen._SetName(5, \"Items\");\n"
           "  if (g_screen.Create(h, 0, 0, 460, 300, 0) < 0) return 0;\n"
           "  Hwnd s = g_screen.GetHandle();\n" +
           creation +
           "  String col = \"Code\"; lst.InsertColumn(0, col); lst.SetColumnMaxCharCount(0, 12);\n"
           "  String a = \"A005930\"; String b = \"A000660\"; String c = \"A035420\";\n"
           "  lst.InsertItem(0, a); lst.InsertItem(1, b); lst.InsertItem(2, c);\n"
           "  String root = \"root\"; String kid = \"kid\";\n"
           "  g_root = tre.InsertItem(root, Htreeitem(0));\n"
           "  g_kid = tre.InsertItem(kid, g_root, 0, 0);\n"
           "  tre.UseCheckBox(true, false);\n"
           "  if (g_root != 0 && !(g_kid == g_root) && tre.GetParentItem(g_kid) == g_root &&\n"
           "      tre.GetChildItem(g_root) == g_kid && tre.GetParentItem(g_root) == 0 &&\n"
           "      tre.GetItemText(g_kid) == \"kid\") g_roundTrip = 1;\n"
           "  pop._SetName(3, \"pop\");\n"
           "  String buy = \"Buy\"; String sell = \"Sell\"; String more = \"More\";\n"
           "  pop.AddMenuItem(101, buy); pop.AddSubMenuItem(200, more); pop.AddMenuItem(102, sell);\n"
           "  g_hoga = hoga.Create(s, 0, 0, 10, 10, 0);\n"
           "  tip._SetName(3, \"tip\"); tip.put_Text(\"Order limit\");\n"
           "  return g_screen.OnInitialUpdate();\n"
           "}\n"
           "int lst_OnItemClick(int nItem) { g_row = nItem; return 0; }\n"
           "int tre_OnItemCheck(const Htreeitem& hItem, bool bCheck) {\n"
           "  g_check = bCheck ? 1 : 0;\n"
           "  if (hItem == g_root && tre.GetItemText(hItem) == \"root\" && tre.GetCheckItem(hItem) == "
           "bCheck)\n"
           "    g_checkOk = 1;\n"
           "  return 0;\n"
           "}\n"
           "bool lnk_OnClick() { ++g_link; return true; }\n"
           "bool cmt_OnCloseButtonClick() { return false; }\n"
           "void mon_OnDBLClick() { ++g_dbl; }\n"
           "uint Choose() { return pop.ShowMenu(g_screen.GetHandle(), 10, 10); }\n"
           "int LinkInfo() { return pop.AddLinkInfoMenuItem(7000) && pop.AddLinkInfoMenuItem(7001, 200) ? 1 "
           ": 0; }\n"
           "int LoadPicture() {\n"
           "  uint8[] data = {" +
           PngBytes() +
           "};\n"
           "  if (pic.LoadImageFromData(data, data.length() + 1)) return -1;\n"
           "  if (!pic.LoadImageFromData(data, data.length())) return -2;\n"
           "  uint w = 0; uint h = 0; pic.GetImageSize(w, h); return int(w * 100 + h);\n"
           "}\n"
           "void ShowTip() { tip.RelayEvent(); }\n"
           "int Hoga() { return hoga.GetItemData(3) == 0.0 ? g_hoga : 0; }\n"
           "int Get(int w) { return w == 0 ? g_row : w == 1 ? g_check : w == 2 ? g_checkOk : w == 3 ? g_link "
           ":\n"
           "  w == 4 ? g_dbl : w == 5 ? g_roundTrip : (cmt.get_Visible() ? 1 : 0); }\n";
}

class ScriptCtlItemsScreen : public ::testing::Test {
protected:
    // Puts the module where the engine will look for it: the folder given as the vdx path is the
    // one Items.vdx is written to, and the file's base name is the one the test passes to
    // zelCreateScreen.
    void SetUp() override {
        paltest::GuiApp();
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        const std::string folder = qbtest::MakeInstallRoot("scriptctl_items") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder.c_str());
        qbtest::WriteFile(folder + "/Items.vdx", ItemsModule());
        // Message boxes are answered with OK at once, so none can hold up the test. Their texts
        // are kept because the first one is printed when creating or starting the screen fails.
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return pal::IDOK;
        });
        // Records the address and reports success in place of opening it, so an empty opened_
        // later proves that no open was attempted.
        SetLinkOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    // Both hooks capture this fixture, so they have to be cleared before it is destroyed; a later
    // test would otherwise call into a dead object.
    void TearDown() override {
        pal::SetMessageBoxHook({});
        SetLinkOpener({});
    }

    int Run(const std::string& instance, const char* decl, int arg = 0, bool with_arg = false) {
        return screen_test::Run(engine_, instance, decl, arg, with_arg);
    }
    // Passes with_arg as true explicitly, since 0 is a real question here (the clicked row) and
    // Run's default would treat the call as having no argument.
    int Get(const std::string& instance, int which) { return Run(instance, "int Get(int w)", which, true); }

    // The control a module's global variable holds.
    template <class T>
    T* Global(const std::string& instance, const char* name) {
        // Looks the module up without creating it, then the variable by name, then the control
        // behind the script object. A missing module, an unknown name or a control of another type
        // gives null, which the caller has to check before use.
        asIScriptModule* module =
            br_RTEseGetASEngine(engine_)->GetModule(instance.c_str(), AngelScript::asGM_ONLY_IF_EXISTS);
        if (module == nullptr) return nullptr;
        const int index = module->GetGlobalVarIndexByName(name);
        if (index < 0) return nullptr;
        return dynamic_cast<T*>(ControlFromScriptObject(module->GetAddressOfGlobalVar(index)));
    }

    HVDPRTE engine_ = 0;
    std::vector<std::string> boxes_;
    std::vector<std::string> opened_;
};

// Once the menu is open: `downs` times Down and Enter.
void ChooseFromTrackedMenu(int downs) {
    // Must be called before the menu is shown. Showing it blocks until a choice is made, so the
    // keys are queued on a zero timer and sent from the event loop that runs meanwhile.
    QTimer::singleShot(0, [downs] {
        if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
}

TEST_F(ScriptCtlItemsScreen, ItemAndDisplayControlsRunTheModulesFunctions) {
    Site site(500, 320);
    const int screen_w = pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int screen_h = pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    // The screen's window lies in the bottom-right corner of the screen.
    site.window.MoveWindow(screen_w - 500, screen_h - 320, 500, 320, pal::TRUE);
    // The site is set before StartScreen, and the start size of 460 by 300 equals the one the
    // script gives to g_screen.Create.
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Items", nullptr);
    ASSERT_NE(unknown, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 460, 300), 1)
        << (boxes_.empty() ? "" : boxes_[0]);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    // The void pointer is first cast back to pal::CWnd, the type asked for, and only then down to
    // buCScreen. A direct cast from void would skip any pointer adjustment between the two
    // classes.
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    const std::string module = screen->ModuleName();
    // The order book made no window but the screen counts it; the popup menu and the tooltip
    // made no window and registered nothing.
    ASSERT_EQ(screen->Children().size(), ItemControls().size() + 1);
    EXPECT_EQ(screen->Children().back(), static_cast<IVDPUIC*>(Global<buCFutureHoga>(module, "hoga")));
    // Hoga passes on the result of Create only when GetItemData answers 0.0, and gives 0
    // otherwise, so -1 confirms both fixed answers at once.
    EXPECT_EQ(Run(module, "int Hoga()"), -1);
    EXPECT_EQ(Get(module, 5), 1);  // the tree's items went through Htreeitem and back

    auto* list = Global<buCListCtrl>(module, "lst");
    auto* tree = Global<buCTreeCtrl>(module, "tre");
    auto* picture = Global<buCPictureBox>(module, "pic");
    auto* link = Global<buCLinkLabel>(module, "lnk");
    auto* comment = Global<buCCommentCtrl>(module, "cmt");
    auto* mon = Global<buCGraphSysMon>(module, "mon");
    auto* pop = Global<buCPopupMenu>(module, "pop");
    auto* tip = Global<buCToolTip>(module, "tip");
    // Stops here if any lookup failed, as the steps below use these pointers without further
    // checks.
    ASSERT_TRUE(list && tree && picture && link && comment && mon && pop && tip);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(picture->GetImageLayout(), CIL_CENTER);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));

    // A row click: OnItemClick with the selected row.
    pal::RECT row{};
    list->GetItemRect(1, &row, pal::LVIR_BOUNDS);
    paltest::Click(*list, pal::POINT{row.left + 10, (row.top + row.bottom) / 2});
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 0) == 1; }));

    // The root's check box: OnItemCheck with the new state and the item the script holds.
    pal::RECT label{};
    // With TRUE the rectangle covers only the item's text, so the check box lies to its left,
    // hence the click at left - 8.
    tree->GetItemRect(tree->ItemOf(1), &label, pal::TRUE);
    paltest::Click(*tree, pal::POINT{label.left - 8, label.top + 3});
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 1) == 1; }));
    // The script sets this flag only if the handle it received equals g_root, its text is "root"
    // and GetCheckItem already agrees with the reported state.
    EXPECT_EQ(Get(module, 2), 1);

    // The popup menu answers the chosen command; link entries add nothing.
    EXPECT_EQ(Run(module, "int LinkInfo()"), 1);
    EXPECT_EQ(pop->MenuObject().GetItemCount(), 3);
    // The entries are Buy (101), the submenu More (200) and Sell (102), so the third Down lands on
    // Sell and Enter answers 102.
    ChooseFromTrackedMenu(3);
    EXPECT_EQ(Run(module, "uint Choose()"), 102);

    // The picture from the script's PNG bytes (3 by 2).
    EXPECT_EQ(Run(module, "int LoadPicture()"), 302);

    // The link label's OnClick keeps the address closed.
    pal::POINT on_text{3, 5};
    // The cursor is placed in screen coordinates while the click takes client ones, so the point
    // is converted for the first and given afresh for the second.
    link->ClientToScreen(&on_text);
    QCursor::setPos(on_text.x, on_text.y);
    paltest::Click(*link, pal::POINT{3, 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 3) == 1; }));
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(link->GetVisited());

    // The comment's close mark: the script answers false and the control hides.
    const pal::RECT mark = comment->MarkRect();
    // The position is packed as the message expects it, y in the high word and x in the low one,
    // and names the same spot as the click that follows.
    comment->SendMessage(pal::WM_MOUSEMOVE, 0, ((mark.top + 5) << 16) | (mark.left + 5));
    paltest::Click(*comment, pal::POINT{mark.left + 5, mark.top + 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 6) == 0; }));
    EXPECT_FALSE(comment->IsWindowVisible());

    // The system monitor's double click.
    paltest::DoubleClick(*mon, pal::POINT{30, 30});
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 4) == 1; }));

    // The tooltip near the bottom-right corner stays on the screen.
    QCursor::setPos(screen_w - 3, screen_h - 3);
    EXPECT_EQ(Run(module, "void ShowTip()"), 0);  // ran to its end
    ASSERT_NE(tip->m_hWnd, 0u);
    EXPECT_TRUE(tip->IsWindowVisible());
    pal::RECT rc{};
    tip->GetWindowRect(&rc);
    // A rectangle's right and bottom lie just past its last pixel, so being equal to the screen
    // size still fits. The width check below rules out an empty rectangle, which would pass both
    // limits.
    EXPECT_LE(rc.right, screen_w);
    EXPECT_LE(rc.bottom, screen_h);
    EXPECT_GT(rc.right - rc.left, 10);
    tip->Hide();

    // The window is destroyed while unknown still holds its reference; screen is not used once
    // that is released.
    screen->DestroyWindow();
    unknown->Release();
}

}  // namespace
