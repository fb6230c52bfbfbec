// Composite screens opened as the screen manager opens them: the content table names a composite
// layout, the facility loads this library from the program folder and calls zelCreateScreen,
// and the host makes its children (script screens of the Screen folder) through the facility
// again, each in a frame mediator.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content_builders.h"
#include "pal/controls/tabctrl.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcore_testing.h"

namespace {

constexpr int kComposite = 7000;   // no tab has the composite's own number
constexpr int kFirstAlias = 7001;  // opens the composite at the first tab's alias
constexpr int kAliasOpen = 7005;   // opens the composite at the second tab's alias
constexpr int kStrict = 7050;      // a composite that fails when a child fails
constexpr int kBadName = 7060;     // a composite whose layout name is a path
constexpr int kChild1 = 7100, kChild2 = 7200, kMissing = 7300;
constexpr int kTabId = 59646;

// The library is loaded (not called) before any installation root is made, so that the root gets
// it and every library it needs, as it gets the libraries the test links.
void* const g_compositeLibrary = dlopen(ZELCOMPOSITE_LIBRARY, RTLD_NOW | RTLD_LOCAL);

std::string Korean(const char* utf8) {
    return pal::ToCp949(utf8);
}

std::string ChildScript(const char* text) {
    return std::string(
               "//vdx style=1\n//section main\n"
               "Screen g_screen;\n"
               "int _OnInitialize(Hwnd h) {\n"
               "  g_screen._SetName(7, \"Screen1\");\n"
               "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
               "  g_screen.SetProperty(\"Text\", \"") +
           text + "\");\n  return g_screen.OnInitialUpdate();\n}\n";
}

// The content table, with the main screen number in the first field of each fixed part.
std::string ContentTable() {
    const std::vector<std::pair<int, zctest::ScreenEntry>> entries = {
        // An alias entry opens the composite from outside and its module as a child.
        {kComposite, {kComposite, 4, {"", "\xEC\xA2\x85\xED\x95\xA9", "cmp.xml"}}},
        {kComposite,
         {kFirstAlias,
          4,
          {"", "\xEC\xB2\xAB\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4", "cmp.xml;Child1.vdx", "Child1"}}},
        {kComposite,
         {kAliasOpen,
          4,
          {"", "\xEB\xB3\x84\xEC\xB9\xAD \xED\x99\x94\xEB\xA9\xB4", "cmp.xml;Child2.vdx", "Child2"}}},
        {kStrict, {kStrict, 4, {"", "strict", "strict.xml;Missing.vdx", "Missing"}}},
        {kBadName, {kBadName, 4, {"", "bad", "../cmp.xml"}}},
        {kChild1, {kChild1, 2, {"", "\xEC\xB2\xAB\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4", "", "Child1"}}},
        {kChild2, {kChild2, 2, {"", "\xEB\x91\x98\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4", "", "Child2"}}},
        {kMissing, {kMissing, 2, {"", "missing", "", "Missing"}}},
    };
    std::vector<zctest::ScreenEntry> plain;
    for (const auto& [main, entry] : entries) {
        zctest::ScreenEntry e = entry;
        for (std::string& t : e.texts)
            t = pal::ToCp949(t);
        plain.push_back(e);
    }
    std::string bytes = zctest::BuildUiContent(plain);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, bytes.data() + 16 + 8 * i + 4, 4);
        const auto main = static_cast<std::uint32_t>(entries[i].first);
        std::memcpy(bytes.data() + offset, &main, 4);
    }
    return bytes;
}

void Prepare(zctest::InstallRoot& root) {
    root.PlaceModule(ZELCOMPOSITE_STRINGS, "res/zelcomposite/strings.txt");
    root.WriteSystemData("uicontent.dat", ContentTable());
    const std::vector<std::uint32_t> screens = {kComposite, kFirstAlias, kAliasOpen, kStrict,
                                                kBadName,   kChild1,     kChild2,    kMissing};
    root.WriteSystemData(
        "AccessControl.dat",
        zctest::BuildAccessControl(16, screens, {std::vector<std::uint8_t>(screens.size(), 15)}));
    qbtest::WriteFile(
        root.Screen() + "/cmp.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<zelcomposite version=\"1\">\n"
        " <screen no=\"7000\" ontabchange=\"link\" persistcmpuserdata=\"true\">\n"
        "  <layout><tab>\n"
        "   <tr no=\"7100\" name=\"\xEC\xB2\xAB \xED\x83\xAD\"><alias no=\"7001\"/></tr>\n"
        "   <tr no=\"7200\" name=\"\"><alias no=\"7005\" name=\"\xEB\xB3\x84\xEC\xB9\xAD\"/></tr>\n"
        "   <tr no=\"7300\" name=\"none\"/>\n"
        "  </tab></layout>\n"
        " </screen>\n"
        "</zelcomposite>\n");
    qbtest::WriteFile(root.Screen() + "/strict.xml",
                      "<zelcomposite><screen no=\"7050\" ontrclose=\"screen\"><layout><tab>"
                      "<tr no=\"7300\"><alias no=\"7050\"/></tr><tr no=\"7100\"/></tab></layout></screen>"
                      "</zelcomposite>");
    qbtest::WriteFile(root.Screen() + "/Child1.vdx", ChildScript("child one"));
    qbtest::WriteFile(root.Screen() + "/Child2.vdx", ChildScript("child two"));
}

// The process's facility: the content table is read once per process.
zctest::TestFacility& Facility() {
    static zctest::TestFacility* facility = [] {
        auto* made = new zctest::TestFacility;
        const std::string roles = zctest::ListItems({"9999"});
        made->LoadUIContentInfo(nullptr, roles.data(), 1, nullptr, 0, 0);
        SetZelFacility(made);
        return made;
    }();
    return *facility;
}

// One composite opened through the facility in a frame window.
struct Opened {
    bool app_ready = (zctest::App(), true);
    zctest::TestFacility& facility = Facility();
    zctest::TestWindow frame{nullptr, pal::RECT{0, 0, 500, 400}};
    zctest::TestSite site{&frame};
    zctest::MessageBoxCatcher boxes;
    zctest::DebugCapture debug;
    zelcore::IZelScreen* screen = nullptr;

    explicit Opened(int number) {
        zelcore::CTBCX_CREATECONTEXT ctx(tbcx_MakeTRCREATECONTEXT());
        tbcx_SetSubTrCode(ctx.m_hCtx, number);
        tbcx_SetCallerFrameType(ctx.m_hCtx, PFMODE_MDICHILD);
        screen = facility.CreateUIContent(ctx.m_hCtx, &site, false);
    }
    ~Opened() {
        if (screen != nullptr) {
            if (pal::CWnd* w = pal::CWnd::FromHandle(screen->GetHwnd())) w->DestroyWindow();
            screen->GetUnknown()->Release();
        }
    }
    // What the facility and the host said, for a failure's message.
    std::string Trace() const {
        std::string out;
        for (const std::string& line : debug.lines())
            out += line + "\n";
        for (const std::string& text : boxes.texts)
            out += "box: " + pal::FromCp949(text) + "\n";
        return out;
    }
    pal::CWnd* Host() const { return pal::CWnd::FromHandle(screen->GetHwnd()); }
    pal::CTabCtrl* Tab() const { return dynamic_cast<pal::CTabCtrl*>(Host()->GetDlgItem(kTabId)); }
    // The windows inside the tab control, in creation order.
    std::vector<pal::CWnd*> Pages() const {
        std::vector<pal::CWnd*> out;
        for (pal::CWnd* w = Tab()->GetWindow(pal::GW_CHILD); w != nullptr; w = w->GetWindow(pal::GW_HWNDNEXT))
            out.push_back(w);
        return out;
    }
    pal::CWnd* Page(const std::string& text) const {
        for (pal::CWnd* w : Pages())
            if (w->GetWindowText() == text) return w;
        return nullptr;
    }
    void Select(int index) {
        Tab()->SetCurSel(index);
        pal::NMHDR header;
        header.hwndFrom = Tab()->m_hWnd;
        header.idFrom = kTabId;
        header.code = pal::TCN_SELCHANGE;
        Host()->SendMessage(pal::WM_NOTIFY, kTabId, reinterpret_cast<pal::LPARAM>(&header));
    }
};

void SaveGrab(pal::CWnd& wnd, const std::string& name) {
    const QImage image = paltest::Grab(wnd);
    const std::string dir = std::string(ZELCOMPOSITE_ARTEFACT_DIR);
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString(dir + "/" + name + ".png"));
}

// Whether the picture shows dark red text on the button face.
bool ShowsDarkRedText(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 90 && c.green() < 60 && c.blue() < 60) return true;
        }
    return false;
}

TEST(CompositeHost, TabsChildrenPlaceholdersAndActivation) {
    ASSERT_NE(g_compositeLibrary, nullptr) << dlerror();
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kFirstAlias);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    EXPECT_TRUE(open.boxes.texts.empty()) << open.Trace();
    EXPECT_EQ(open.facility.Modules().count(zctest::ChildTrade() + "/zelcomposite"), 1u);
    const HTBI htbi = open.screen->GetHTBI();
    EXPECT_EQ(tbi_GetMainTrCode(htbi), kComposite);
    EXPECT_EQ(tbi_GetSubTrCode(htbi), kFirstAlias);

    pal::CTabCtrl* tab = open.Tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->GetItemCount(), 3);
    EXPECT_EQ(tab->GetCurSel(), 0);
    // Captions: an alias without a name shows its long name (not the tr's name read before it);
    // a tr with an empty name shows its long name.
    EXPECT_EQ(tab->GetItemText(0), Korean("\xEC\xB2\xAB\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4"));
    EXPECT_EQ(tab->GetItemText(1), Korean("\xEB\x91\x98\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4"));
    EXPECT_EQ(open.Host()->GetWindowText(),
              "[7001] " + Korean("\xEC\xB2\xAB\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4"));
    // Only the first tab's child exists so far, made by the real script module.
    ASSERT_EQ(open.Pages().size(), 1u);
    pal::CWnd* child1 = open.Page("child one");
    ASSERT_NE(child1, nullptr);
    EXPECT_TRUE(child1->GetStyle() & pal::WS_VISIBLE);
    // The child's screen reaches its composite through its block.
    const HTBI child_htbi = tbi_GetHTBI(child1->m_hWnd);
    ASSERT_NE(tbi_GetCmpScreen(child_htbi), nullptr);
    EXPECT_EQ(tbi_GetCmpScreen(child_htbi)->GetHwnd(), open.screen->GetHwnd());
    EXPECT_EQ(tbi_GetHtbiHost(child_htbi), htbi);
    EXPECT_EQ(tbi_GetFrameMode(child_htbi), PFMODE_MDICHILD);

    // The screen path is the main number.
    char path[zelcontrol::kScreenPathSize] = {};
    open.Host()->SendMessage(zelcontrol::UM_GETSCREENPATH, reinterpret_cast<pal::WPARAM>(path));
    EXPECT_STREQ(path, "7000");

    // The missing module's tab: a placeholder with the first identifier, the message of kind 1.
    open.Select(2);
    pal::CWnd* placeholder = open.Tab()->GetDlgItem(59647);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->GetStyle() & pal::WS_VISIBLE);
    EXPECT_FALSE(child1->GetStyle() & pal::WS_VISIBLE);
    EXPECT_EQ(tbi_GetSubTrCode(htbi), kMissing);
    const QImage shown = paltest::Grab(*placeholder);
    EXPECT_TRUE(ShowsDarkRedText(shown));
    SaveGrab(*open.Host(), "placeholder");
    open.boxes.texts.clear();

    // From outside by number: the second tab, its child made now.
    tbc_ActivateSubTr2(open.screen->GetHwnd(), kChild2, 0, 1);
    EXPECT_EQ(open.Tab()->GetCurSel(), 1);
    pal::CWnd* child2 = open.Page("child two");
    ASSERT_NE(child2, nullptr);
    EXPECT_TRUE(child2->GetStyle() & pal::WS_VISIBLE);
    EXPECT_EQ(tbi_GetSubTrCode(htbi), kChild2);
    SaveGrab(*open.Host(), "second_tab");

    // The same tab again makes nothing new.
    const std::size_t pages = open.Pages().size();
    open.Select(1);
    EXPECT_EQ(open.Pages().size(), pages);

    // The second child asks to close: a placeholder takes its place, with the next identifier.
    pwctl::ChildNotify closing;
    closing.kind = pwctl::CHILDNOTIFY_CLOSED;
    closing.child = child2->m_hWnd;
    open.Host()->SendMessage(pwctl::UM_CHILDNOTIFY, 0, reinterpret_cast<pal::LPARAM>(&closing));
    EXPECT_EQ(open.Page("child two"), nullptr);
    pal::CWnd* second_placeholder = open.Tab()->GetDlgItem(59646);
    ASSERT_NE(second_placeholder, nullptr);
    EXPECT_TRUE(ShowsDarkRedText(paltest::Grab(*second_placeholder)));
}

TEST(CompositeHost, RequestedNumberChoosesTheTab) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    struct Case {
        int number;
        int selected;  // -1: none
        std::string caption_1;
        std::string box;  // the message shown, "" for none
        std::size_t pages;
    };
    const Case cases[] = {
        {kAliasOpen, 1, Korean("\xEB\xB3\x84\xEC\xB9\xAD"), "", 1},
        {kComposite, -1, Korean("\xEB\x91\x98\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4"),
         Korean("\xEC\xA2\x85\xED\x95\xA9\xED\x99\x94\xEB\xA9\xB4\xEC\x9A\xA9 XML \xED\x8C\x8C\xEC\x9D\xBC"
                "\xEC\x97\x90\xEC\x84\x9C#7000 \xED\x99\x94\xEB\xA9\xB4\xEC\x9D\x84 \xEC\xB0\xBE\xEC\x9D\x84 "
                "\xEC\x88\x98\xEA\xB0\x80 \xEC\x97\x86\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4."),
         0},
    };
    for (const Case& c : cases) {
        Opened open(c.number);
        ASSERT_NE(open.screen, nullptr) << c.number << open.Trace();
        if (c.box.empty()) {
            EXPECT_TRUE(open.boxes.texts.empty()) << c.number;
        } else {
            EXPECT_EQ(open.boxes.texts, std::vector<std::string>{c.box}) << c.number;
        }
        if (c.selected >= 0) {
            EXPECT_EQ(open.Tab()->GetCurSel(), c.selected) << c.number;
        }
        EXPECT_EQ(open.Tab()->GetItemText(1), c.caption_1) << c.number;
        EXPECT_EQ(open.Pages().size(), c.pages) << c.number;
        if (c.number == kAliasOpen) {
            EXPECT_EQ(tbi_GetSubTrCode(open.screen->GetHTBI()), kAliasOpen);
        }
    }
}

TEST(CompositeHost, FailuresOfTheStart) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    struct Case {
        int number;
        std::string box;
    };
    const Case cases[] = {
        // The failing first child of a strict composite fails it without a message.
        {kStrict, ""},
        // A layout name with a folder part is refused as a parsing failure.
        {kBadName, Korean("\xED\x99\x94\xEB\xA9\xB4 \xEC\x83\x9D\xEC\x84\xB1(\xED\x99\x94\xEB\xA9\xB4"
                          "\xEB\x82\xB4\xEC\x9A\xA9 \xED\x8C\x8C\xEC\x8B\xB1)\xEC\x97\x90 \xEC\x8B\xA4"
                          "\xED\x8C\xA8\xED\x96\x88\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4. - \xEC\x97\x90"
                          "\xEB\x9F\xAC\xEC\xBD\x94\xEB\x93\x9C(HRESULT=-2147024809)")},
    };
    for (const Case& c : cases) {
        Opened open(c.number);
        EXPECT_EQ(open.screen, nullptr) << c.number << open.Trace();
        std::vector<std::string> composite_boxes;
        for (const std::string& text : open.boxes.texts)
            if (text.find("HRESULT") != std::string::npos) composite_boxes.push_back(text);
        if (c.box.empty()) {
            EXPECT_TRUE(composite_boxes.empty()) << c.number;
        } else {
            EXPECT_EQ(composite_boxes, std::vector<std::string>{c.box}) << c.number;
        }
    }
}

// [MAIN] TRTEST in "wex2k.ini" silences the composite's messages.
TEST(CompositeHost, TrTestSilencesTheMessages) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            Prepare(root);
            qbtest::WriteFile(root.Trade() + "/wex2k.ini", "[MAIN]\nTRTEST=1\n");
        }))
        return;
    Opened open(kComposite);
    ASSERT_NE(open.screen, nullptr);
    EXPECT_TRUE(open.boxes.texts.empty());
}

}  // namespace
