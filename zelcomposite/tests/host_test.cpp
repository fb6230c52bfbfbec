// Composite screens opened as the screen manager opens them: the content table names a composite
// layout, the facility loads this library from the program folder and calls zelCreateScreen,
// and the host makes its children (script screens of the Screen folder) through the facility
// again, each in a frame mediator.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <utility>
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
#include "vdprte/vdprte.h"
#include "zelManage/preference.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore_testing.h"
#include "zeldrawing/font.h"

namespace {

constexpr int kComposite = 7000;   // no tab has the composite's own number
constexpr int kFirstAlias = 7001;  // opens the composite at the first tab's alias
constexpr int kAliasOpen = 7005;   // opens the composite at the second tab's alias
constexpr int kStrict = 7050;      // a composite that fails when a child fails
constexpr int kBadName = 7060;     // a composite whose layout name is a path
constexpr int kCloseAll = 7055;    // a composite that closes when a child closes
constexpr int kCloseAlias = 7056;  // opens it at its first tab's alias
constexpr int kChild1 = 7100, kChild2 = 7200, kMissing = 7300;
// Composites of two module children each, the global code following the tab or not.
constexpr int kLinked = 7400, kLinkedAlias = 7401, kLinkedFirst = 7410, kLinkedSecond = 7420;
constexpr int kUnlinked = 7450, kUnlinkedAlias = 7451, kUnlinkedFirst = 7460, kUnlinkedSecond = 7470;
// A composite of one tab whose first child scales (a screen with one button), the second a
// missing module.
constexpr int kScaled = 7500, kScaledAlias = 7501, kScaledChild = 7510;
// Composites whose first child closes itself while it is being made: strict and not.
constexpr int kSelfClosing = 7600, kSelfClosingLoose = 7610, kClosingChild = 7620;
// A composite whose one child is the host's own (no tab).
constexpr int kPlain = 7700;
// A composite whose first child closes itself from its own tab event handler.
constexpr int kTabCloser = 7800, kTabCloserAlias = 7801, kTabCloserChild = 7810;
// A composite whose first child keeps its tab: leaving it, its handler activates it again.
constexpr int kVeto = 7900, kVetoAlias = 7901, kVetoChild = 7910;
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

// The first child's script walks its composite, keeps what it finds in user data 2 and a log
// of its tab events in user data 1 (after the log of the previous session).
const char* const kChild1Script = R"(//vdx style=1
//section main
Screen g_screen;
CmpScreen@ g_cmp;
CmpTab@ g_tab;
String g_log = "";
String N(int n) {
  if (n < 0) return "-" + N(-n);
  String d = "";
  if (n >= 10) d = N(n / 10);
  int r = n % 10;
  if (r == 0) return d + "0";
  if (r == 1) return d + "1";
  if (r == 2) return d + "2";
  if (r == 3) return d + "3";
  if (r == 4) return d + "4";
  if (r == 5) return d + "5";
  if (r == 6) return d + "6";
  if (r == 7) return d + "7";
  if (r == 8) return d + "8";
  return d + "9";
}
bool OnTab(bool activated, int oldNo, int newNo) {
  g_log += (activated ? "T" : "F") + N(oldNo) + ">" + N(newNo) + ";";
  if (activated && oldNo == 7200) g_log += "R" + N(g_tab.Activate(0)) + ";";
  g_cmp.SetCmpUserData(1, g_log);
  return true;
}
bool Other(bool activated, int oldNo, int newNo) { g_log += "other;"; return true; }
int _OnInitialize(Hwnd h) {
  g_screen._SetName(7, "Screen1");
  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;
  g_screen.SetProperty("Text", "child one");
  @g_cmp = g_screen.GetCmpScreen();
  if (g_cmp is null) return g_screen.OnInitialUpdate();
  g_log = g_cmp.GetCmpUserData(1) + "|";
  String c = "";
  CmpTR@ me;
  c += N(g_cmp.FindCmpTR(0, 7001, me)) + ",";
  c += (me.AddEvent("OnTabActivate", "OnTab") ? "added" : "refused") + ",";
  c += (me.AddEvent("OnTabActivate", "Other") ? "added" : "refused") + ",";
  c += me.get_ScreenTabName() + "," + N(me.get_ScreenNO()) + ",";
  c += N(g_cmp.GetChildType(-1)) + "," + N(g_cmp.GetChildType(0)) + "," + N(g_cmp.GetChildType(1)) + ",";
  c += N(g_cmp.get_ChildCount()) + "," + N(g_cmp.get_CmpScreenNO()) + ",";
  c += N(g_cmp.FindCmpTab(0, g_tab)) + "," + N(g_tab.get_ChildCount()) + "," + N(g_tab.FindCmpTRIndex(7200)) + ",";
  CmpTR@ second;
  c += N(g_tab.GetChild(1, second)) + "," + N(second.get_ScreenNO()) + "," + N(g_tab.GetChild(7, second)) + ",";
  CmpTab@ asChild;
  c += N(g_cmp.GetChild(0, @asChild)) + "," + N(asChild.get_ActiveTab()) + ",";
  int notHandle = 0;
  c += N(g_cmp.GetChild(0, notHandle)) + "," + N(g_cmp.GetChild(99, @asChild)) + ",";
  c += N(g_cmp.GetCmpUserData(9).length()) + ",";
  c += (g_tab.FindCmpTR(7300) is null ? "null" : "found") + "," + (g_tab.FindCmpTR(1) is null ? "null" : "found");
  g_cmp.SetCmpUserData(2, c);
  return g_screen.OnInitialUpdate();
}
)";

// A screen of 300 by 200 with one button at (10, 10) sized 60 by 20.
const char* const kScaledScript = R"(//vdx style=1
//section main
Screen g_screen;
Button btn;
int _OnInitialize(Hwnd h) {
  g_screen._SetName(6, "Scaled");
  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;
  g_screen.SetProperty("Text", "scaled child");
  btn._SetName(3, "btn");
  btn.Create(g_screen.GetHandle(), 10, 10, 60, 20, 0);
  return g_screen.OnInitialUpdate();
}
)";

// A child that asks its frame to close it as soon as it has started.
const char* const kClosingScript = R"(//vdx style=1
//section main
Screen g_screen;
int _OnInitialize(Hwnd h) {
  g_screen._SetName(7, "Screen1");
  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;
  g_screen.SetProperty("Text", "closing child");
  int shown = g_screen.OnInitialUpdate();
  g_screen.Close();
  return shown;
}
)";

// A child that asks its frame to close it from its handler of its own tab's activation.
const char* const kTabCloserScript = R"(//vdx style=1
//section main
Screen g_screen;
CmpScreen@ g_cmp;
bool OnTab(bool activated, int oldNo, int newNo) {
  if (activated) {
    g_screen.Close();
    g_screen.SetProperty("Text", "after close");
  }
  return true;
}
int _OnInitialize(Hwnd h) {
  g_screen._SetName(7, "Screen1");
  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;
  g_screen.SetProperty("Text", "tab closer");
  @g_cmp = g_screen.GetCmpScreen();
  if (g_cmp is null) return g_screen.OnInitialUpdate();
  CmpTR@ me;
  g_cmp.FindCmpTR(0, 7801, me);
  if (!(me is null)) me.AddEvent("OnTabActivate", "OnTab");
  return g_screen.OnInitialUpdate();
}
)";

// A child that, told its tab is being left for the second one, activates its own tab again.
const char* const kVetoScript = R"(//vdx style=1
//section main
Screen g_screen;
CmpScreen@ g_cmp;
CmpTab@ g_tab;
bool OnTab(bool activated, int oldNo, int newNo) {
  if (!activated && newNo == 7200) g_tab.Activate(0);
  return true;
}
int _OnInitialize(Hwnd h) {
  g_screen._SetName(7, "Screen1");
  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;
  g_screen.SetProperty("Text", "keeps its tab");
  @g_cmp = g_screen.GetCmpScreen();
  if (g_cmp is null) return g_screen.OnInitialUpdate();
  g_cmp.FindCmpTab(0, g_tab);
  CmpTR@ me;
  g_cmp.FindCmpTR(0, 7901, me);
  if (!(me is null)) me.AddEvent("OnTabActivate", "OnTab");
  return g_screen.OnInitialUpdate();
}
)";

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
        {kCloseAll, {kCloseAll, 4, {"", "close", "close.xml"}}},
        {kCloseAll, {kCloseAlias, 4, {"", "close child", "close.xml;Child2.vdx", "Child2"}}},
        {kBadName, {kBadName, 4, {"", "bad", "../cmp.xml"}}},
        {kChild1, {kChild1, 2, {"", "\xEC\xB2\xAB\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4", "", "Child1"}}},
        {kChild2, {kChild2, 2, {"", "\xEB\x91\x98\xEC\xA7\xB8 \xED\x99\x94\xEB\xA9\xB4", "", "Child2"}}},
        {kMissing, {kMissing, 2, {"", "missing", "", "Missing"}}},
        {kLinked, {kLinked, 4, {"", "linked", "linked.xml"}}},
        {kLinked, {kLinkedAlias, 4, {"", "linked first", "linked.xml;sample.dll"}}},
        {kLinkedFirst, {kLinkedFirst, 1, {"", "first", "sample.dll"}}},
        {kLinkedSecond, {kLinkedSecond, 1, {"", "second", "sample.dll"}}},
        {kUnlinked, {kUnlinked, 4, {"", "unlinked", "unlinked.xml"}}},
        {kUnlinked, {kUnlinkedAlias, 4, {"", "unlinked first", "unlinked.xml;sample.dll"}}},
        {kUnlinkedFirst, {kUnlinkedFirst, 1, {"", "first", "sample.dll"}}},
        {kUnlinkedSecond, {kUnlinkedSecond, 1, {"", "second", "sample.dll"}}},
        {kScaled, {kScaled, 4, {"", "scaled", "scaled.xml"}}},
        {kScaled, {kScaledAlias, 4, {"", "scaled child", "scaled.xml;Scaled.vdx", "Scaled"}}},
        {kScaledChild, {kScaledChild, 2, {"", "scaled child", "", "Scaled"}}},
        {kSelfClosing, {kSelfClosing, 4, {"", "self closing", "selfclose.xml;Closing.vdx", "Closing"}}},
        {kSelfClosingLoose,
         {kSelfClosingLoose, 4, {"", "self closing loose", "selfclose_loose.xml;Closing.vdx", "Closing"}}},
        {kClosingChild, {kClosingChild, 2, {"", "closing child", "", "Closing"}}},
        {kPlain, {kPlain, 4, {"", "plain", "plain.xml"}}},
        {kTabCloser, {kTabCloser, 4, {"", "tab closer", "tabclose.xml"}}},
        {kTabCloser,
         {kTabCloserAlias, 4, {"", "tab closer child", "tabclose.xml;TabCloser.vdx", "TabCloser"}}},
        {kTabCloserChild, {kTabCloserChild, 2, {"", "tab closer child", "", "TabCloser"}}},
        {kVeto, {kVeto, 4, {"", "veto", "veto.xml"}}},
        {kVeto, {kVetoAlias, 4, {"", "veto child", "veto.xml;Veto.vdx", "Veto"}}},
        {kVetoChild, {kVetoChild, 2, {"", "veto child", "", "Veto"}}},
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
    const std::vector<std::uint32_t> screens = {
        kComposite,     kFirstAlias,     kAliasOpen,        kStrict,       kCloseAll,
        kCloseAlias,    kBadName,        kChild1,           kChild2,       kMissing,
        kLinked,        kLinkedAlias,    kLinkedFirst,      kLinkedSecond, kUnlinked,
        kUnlinkedAlias, kUnlinkedFirst,  kUnlinkedSecond,   kScaled,       kScaledAlias,
        kScaledChild,   kSelfClosing,    kSelfClosingLoose, kClosingChild, kPlain,
        kTabCloser,     kTabCloserAlias, kTabCloserChild,   kVeto,         kVetoAlias,
        kVetoChild};
    root.WriteSystemData(
        "AccessControl.dat",
        zctest::BuildAccessControl(16, screens, {std::vector<std::uint8_t>(screens.size(), 15)}));
    qbtest::WriteFile(
        root.Screen() + "/cmp.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<zelcomposite version=\"1\">\n"
        " <screen no=\"7000\" ontabchange=\"link\" persistcmpuserdata=\"true\" resizetobasic=\"true\">\n"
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
    qbtest::WriteFile(root.Screen() + "/close.xml",
                      "<zelcomposite><screen no=\"7055\" ontrclose=\"screen\"><layout><tab>"
                      "<tr no=\"7200\"><alias no=\"7056\"/></tr><tr no=\"7100\"/></tab></layout></screen>"
                      "</zelcomposite>");
    for (const char* name : {"linked", "unlinked"}) {
        const bool linked = std::string(name) == "linked";
        const int first = linked ? kLinkedFirst : kUnlinkedFirst;
        qbtest::WriteFile(root.Screen() + "/" + name + ".xml",
                          "<zelcomposite><screen no=\"" + std::to_string(linked ? kLinked : kUnlinked) +
                              "\"" + (linked ? " ontabchange=\"link\"" : "") + "><layout><tab><tr no=\"" +
                              std::to_string(first) + "\"><alias no=\"" + std::to_string(first - 9) +
                              "\"/></tr><tr no=\"" + std::to_string(first + 10) +
                              "\"/></tab></layout></screen></zelcomposite>");
    }
    qbtest::WriteFile(root.Screen() + "/scaled.xml",
                      "<zelcomposite><screen no=\"7500\" resizetobasic=\"true\"><layout><tab>"
                      "<tr no=\"7510\"><alias no=\"7501\"/></tr><tr no=\"7300\"/></tab></layout></screen>"
                      "</zelcomposite>");
    qbtest::WriteFile(root.Screen() + "/Scaled.vdx", kScaledScript);
    for (const auto& [name, number, strict] : {std::tuple{"selfclose", kSelfClosing, true},
                                               std::tuple{"selfclose_loose", kSelfClosingLoose, false}})
        qbtest::WriteFile(root.Screen() + "/" + name + ".xml",
                          "<zelcomposite><screen no=\"" + std::to_string(number) + "\"" +
                              (strict ? " ontrclose=\"screen\"" : "") + "><layout><tab><tr no=\"" +
                              std::to_string(kClosingChild) + "\"><alias no=\"" + std::to_string(number) +
                              "\"/></tr><tr no=\"7100\"/></tab></layout></screen></zelcomposite>");
    qbtest::WriteFile(root.Screen() + "/Closing.vdx", kClosingScript);
    qbtest::WriteFile(root.Screen() + "/plain.xml",
                      "<zelcomposite><screen no=\"7700\"><layout><tr no=\"7200\"/></layout></screen>"
                      "</zelcomposite>");
    qbtest::WriteFile(
        root.Screen() + "/tabclose.xml",
        "<zelcomposite><screen no=\"7800\"><layout><tab><tr no=\"7810\"><alias no=\"7801\"/></tr>"
        "<tr no=\"7200\"/></tab></layout></screen></zelcomposite>");
    qbtest::WriteFile(root.Screen() + "/TabCloser.vdx", kTabCloserScript);
    qbtest::WriteFile(
        root.Screen() + "/veto.xml",
        "<zelcomposite><screen no=\"7900\"><layout><tab><tr no=\"7910\"><alias no=\"7901\"/></tr>"
        "<tr no=\"7200\"/></tab></layout></screen></zelcomposite>");
    qbtest::WriteFile(root.Screen() + "/Veto.vdx", kVetoScript);
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "Screen/sample.so");
    qbtest::WriteFile(root.Screen() + "/Child1.vdx", kChild1Script);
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

// A site that keeps the client sizes its screen asks for; with `follow` it gives them to the
// screen (the window of control identifier 1000 in its frame) as a frame would.
class SizingSite : public zctest::TestSite {
public:
    using zctest::TestSite::TestSite;
    std::vector<pal::SIZE> sizes;
    int close_requests = 0;
    bool follow = false;
    // A size the frame takes while a child is being made (the host asks its site for the create
    // context's value then), its screen left as it is.
    pal::SIZE frame_size{0, 0};
    void ResizeClient(int cx, int cy) override {
        sizes.push_back(pal::SIZE{cx, cy});
        if (pal::CWnd* screen = follow ? host_->GetDlgItem(1000) : nullptr) screen->MoveWindow(0, 0, cx, cy);
    }
    int GetUserValue() override {
        if (frame_size.cx > 0) host_->MoveWindow(0, 0, std::exchange(frame_size.cx, 0), frame_size.cy);
        return zctest::TestSite::GetUserValue();
    }
    int Query16() override {
        ++close_requests;
        return 0;
    }
    // The two texts of each screen event ("<null>" for a null one).
    std::vector<std::pair<std::string, std::string>> screen_events;
    int OnScreenEvent(pal::LPARAM a, pal::LPARAM b) override {
        auto text = [](pal::LPARAM p) {
            return p == 0 ? std::string("<null>") : std::string(reinterpret_cast<const char*>(p));
        };
        screen_events.emplace_back(text(a), text(b));
        return 0;
    }
};

// One composite opened through the facility in a frame window.
struct Opened {
    bool app_ready = (zctest::App(), true);
    zctest::TestFacility& facility = Facility();
    zctest::TestWindow frame{nullptr, pal::RECT{0, 0, 500, 400}};
    SizingSite site{&frame};
    zctest::MessageBoxCatcher boxes;
    zctest::DebugCapture debug;
    zelcore::IZelScreen* screen = nullptr;

    // The frame's settings: font size, vectored; with `follow` the site sizes the screen.
    explicit Opened(int number, int font_size = 9, bool vectored = false, bool follow = false,
                    pal::SIZE frame_size = {0, 0}) {
        site.follow = follow;
        site.frame_size = frame_size;
        zelcore::CTBCX_CREATECONTEXT ctx(tbcx_MakeTRCREATECONTEXT());
        tbcx_SetSubTrCode(ctx.m_hCtx, number);
        tbcx_SetCallerFrameType(ctx.m_hCtx, PFMODE_MDICHILD);
        tbcx_SetFontSize(ctx.m_hCtx, font_size);
        tbcx_SetVectored(ctx.m_hCtx, vectored);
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
    // Sends a child notification record for `child` as its frame mediator does.
    void Notify(int kind, pal::HWND child, pal::SIZE size = {}) {
        pwctl::ChildNotify record;
        record.kind = kind;
        record.child = child;
        record.cx = size.cx;
        record.cy = size.cy;
        Host()->SendMessage(pwctl::UM_CHILDNOTIFY, 0, reinterpret_cast<pal::LPARAM>(&record));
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

    // At font size 9 the frame is asked for the tab window around the child's basic size
    // (300 by 200): at the start by the child's own first size and by the host's resize to the
    // basic size, and again on frame command 18.
    ASSERT_EQ(open.site.sizes.size(), 2u);
    EXPECT_GE(open.site.sizes[0].cx, 300);
    EXPECT_GT(open.site.sizes[0].cy, 200);
    open.Host()->SendMessage(ROLBASE_UM_SCREENCOMMAND, 18, 0);
    ASSERT_EQ(open.site.sizes.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(open.site.sizes[i].cx, open.site.sizes[0].cx) << i;
        EXPECT_EQ(open.site.sizes[i].cy, open.site.sizes[0].cy) << i;
    }

    // The screen path is the main number.
    char path[zelcontrol::kScreenPathSize] = {};
    open.Host()->SendMessage(zelcontrol::UM_GETSCREENPATH, reinterpret_cast<pal::WPARAM>(path));
    EXPECT_STREQ(path, "7000");

    // The missing module's tab: a placeholder with the first identifier, the message of kind 1.
    // The site hears of the change with two empty texts.
    open.site.screen_events.clear();
    open.Select(2);
    EXPECT_EQ(open.site.screen_events,
              (std::vector<std::pair<std::string, std::string>>{{std::string(), std::string()}}));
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

// A child made in the host itself while the frame changes its size: the host then takes the
// client area of the window that holds it, the frame's, not the size it was started with.
TEST(CompositeHost, AChildOfTheHostSizesTheHostToTheFrame) {
    ASSERT_NE(g_compositeLibrary, nullptr) << dlerror();
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kPlain, 9, false, false, pal::SIZE{620, 470});
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    EXPECT_EQ(open.site.frame_size.cx, 0);  // the frame was resized while the child was made
    ASSERT_EQ(open.Tab(), nullptr);
    pal::CWnd* child = open.Host()->GetWindow(pal::GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetWindowText(), "child two");
    pal::RECT host{}, frame{};
    open.Host()->GetWindowRect(&host);
    open.frame.GetClientRect(&frame);
    EXPECT_NE((std::vector<int>{frame.right, frame.bottom}), (std::vector<int>{500, 400}));
    EXPECT_EQ((std::vector<int>{host.right - host.left, host.bottom - host.top}),
              (std::vector<int>{frame.right, frame.bottom}));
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

// What the shown child tells the host through its mediator's records, the font of message
// 2024 and the frame's modal state.
TEST(CompositeHost, ChildRecordsFontAndModalState) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kFirstAlias);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    const HTBI htbi = open.screen->GetHTBI();
    pal::CWnd* child1 = open.Page("child one");
    ASSERT_NE(child1, nullptr);
    const HTBI child_htbi = tbi_GetHTBI(child1->m_hWnd);
    // The tab window around a display size: what the frame was asked for the basic size.
    ASSERT_FALSE(open.site.sizes.empty());
    const pal::SIZE basic = tbi_GetBasicSize(child_htbi);
    const int extra_cx = open.site.sizes[0].cx - basic.cx;
    const int extra_cy = open.site.sizes[0].cy - basic.cy;
    ASSERT_GT(extra_cy, 0);

    // Minimum and maximum size records set the host's limits, each only its own, in tab
    // window terms; "no limit" stays as it is.
    struct Case {
        int kind;
        pal::SIZE child_min, child_max;
        pal::SIZE host_min, host_max;
    };
    const pal::SIZE min1{120, 80}, max1{640, 480}, min2{150, 90};
    const pal::SIZE none{-1, -1};
    auto framed = [&](pal::SIZE s) { return pal::SIZE{s.cx + extra_cx, s.cy + extra_cy}; };
    const Case cases[] = {
        {pwctl::CHILDNOTIFY_MINCHANGED, min1, max1, framed(min1), tbi_GetMaxSize(htbi)},
        {pwctl::CHILDNOTIFY_MAXCHANGED, min2, max1, framed(min1), framed(max1)},
        {pwctl::CHILDNOTIFY_MINCHANGED, min2, none, framed(min2), framed(max1)},
        {pwctl::CHILDNOTIFY_MAXCHANGED, min2, none, framed(min2), none},
    };
    for (const Case& c : cases) {
        tbi_SetMinSize(child_htbi, c.child_min);
        tbi_SetMaxSize(child_htbi, c.child_max);
        open.Notify(c.kind, child1->m_hWnd);
        const pal::SIZE min = tbi_GetMinSize(htbi), max = tbi_GetMaxSize(htbi);
        EXPECT_EQ(min.cx, c.host_min.cx) << c.kind;
        EXPECT_EQ(min.cy, c.host_min.cy) << c.kind;
        EXPECT_EQ(max.cx, c.host_max.cx) << c.kind;
        EXPECT_EQ(max.cy, c.host_max.cy) << c.kind;
    }
    // A record of a window that is no child of the composite changes nothing.
    tbi_SetMinSize(child_htbi, min1);
    open.Notify(pwctl::CHILDNOTIFY_MINCHANGED, open.frame.hwnd());
    EXPECT_EQ(tbi_GetMinSize(htbi).cx, framed(min2).cx);

    // Message 2024 gives the tab control the font.
    pal::CFont font;
    ASSERT_TRUE(font.CreateFont(-15, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    open.Host()->SendMessage(zelcontrol::UM_SCREENEVENT,
                             reinterpret_cast<pal::WPARAM>(static_cast<pal::HFONT>(font)));
    ASSERT_NE(open.Tab()->GetFont(), nullptr);
    EXPECT_EQ(static_cast<pal::HFONT>(*open.Tab()->GetFont()), static_cast<pal::HFONT>(font));

    // A modal state of the frame disables the composite until it ends.
    auto* tr_wnd = dynamic_cast<pwctl::QTrWnd*>(open.Host());
    ASSERT_NE(tr_wnd, nullptr);
    tr_wnd->OnModalState(true);
    EXPECT_FALSE(open.Host()->IsWindowEnabled());
    tr_wnd->OnModalState(false);
    EXPECT_TRUE(open.Host()->IsWindowEnabled());
}

// "ontabchange" = "link": a tab change by the user takes the global code from the child left
// (frame command 3) and gives it to the child shown (command 2), after activating a child made
// before (command 1); without it only the activation reaches the child. The module children
// keep the commands they got in their window texts.
TEST(CompositeHost, LinkedTabsMoveTheGlobalCode) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    struct Case {
        int number;
        std::string first, second;
    };
    const Case cases[] = {
        {kLinkedAlias, "3;1;2;", "2;3;"},
        {kUnlinkedAlias, "1;", ""},
    };
    for (const Case& c : cases) {
        Opened open(c.number);
        ASSERT_NE(open.screen, nullptr) << c.number << open.Trace();
        ASSERT_EQ(open.Pages().size(), 1u) << c.number;
        open.Select(1);
        open.Select(0);
        const std::vector<pal::CWnd*> pages = open.Pages();
        ASSERT_EQ(pages.size(), 2u) << c.number;
        EXPECT_EQ(pages[0]->GetWindowText(), c.first) << c.number;
        EXPECT_EQ(pages[1]->GetWindowText(), c.second) << c.number;
        EXPECT_TRUE(open.boxes.texts.empty()) << c.number << open.Trace();
    }
}

// With "ontrclose" = "screen" a closing child asks the frame to close the composite, silently
// and without a placeholder.
TEST(CompositeHost, ClosingChildClosesTheStrictComposite) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kCloseAlias);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    pal::CWnd* child2 = open.Page("child two");
    ASSERT_NE(child2, nullptr);
    EXPECT_EQ(open.site.close_requests, 0);
    open.Notify(pwctl::CHILDNOTIFY_CLOSED, child2->m_hWnd);
    EXPECT_EQ(open.site.close_requests, 1);
    EXPECT_EQ(open.Tab()->GetDlgItem(59647), nullptr);
    EXPECT_TRUE(open.boxes.texts.empty()) << open.Trace();
    // Closed once: a second record finds the child no longer shown and asks nothing more.
    open.Notify(pwctl::CHILDNOTIFY_CLOSED, child2->m_hWnd);
    EXPECT_EQ(open.site.close_requests, 1);
}

// A child that asks to close while it is being made has failed: a strict composite does not
// open (silently), any other shows the placeholder in its place.
TEST(CompositeHost, AChildClosingAtItsStartFailsIt) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    {
        Opened strict(kSelfClosing);
        EXPECT_EQ(strict.screen, nullptr) << strict.Trace();
        EXPECT_TRUE(strict.boxes.texts.empty()) << strict.Trace();
    }
    Opened loose(kSelfClosingLoose);
    ASSERT_NE(loose.screen, nullptr) << loose.Trace();
    EXPECT_EQ(loose.Page("closing child"), nullptr);
    pal::CWnd* placeholder = loose.Tab()->GetDlgItem(59647);
    ASSERT_NE(placeholder, nullptr) << loose.Trace();
    EXPECT_TRUE(placeholder->GetStyle() & pal::WS_VISIBLE);
    EXPECT_EQ(loose.site.close_requests, 0);
}

// The pixels of a picture that differ clearly from the background, as a mask from `origin`.
std::vector<bool> InkMask(const QImage& image, QPoint origin, QSize size, pal::COLORREF background) {
    std::vector<bool> mask;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (!image.rect().contains(at)) {
                mask.push_back(false);
                continue;
            }
            const pal::COLORREF c = paltest::PixelAt(image, at.x(), at.y());
            const int diff = std::abs(int(pal::GetRValue(c)) - int(pal::GetRValue(background))) +
                             std::abs(int(pal::GetGValue(c)) - int(pal::GetGValue(background))) +
                             std::abs(int(pal::GetBValue(c)) - int(pal::GetBValue(background)));
            mask.push_back(diff > 90);
        }
    return mask;
}

// How far the ink of the caption of tab `index` matches the caption drawn alone in `font`
// (shared ink over all ink, 1 for the same picture).
double CaptionLikeness(pal::CTabCtrl& tab, int index, pal::HFONT font) {
    const QImage shown = paltest::Grab(tab);
    pal::RECT item{};
    tab.GetItemRect(index, &item);
    const pal::COLORREF background = paltest::PixelAt(shown, item.left + 2, item.top + 6);
    const QRect ink = paltest::InkBounds(
        shown, background,
        QRect(item.left + 2, item.top + 4, item.right - item.left - 5, item.bottom - item.top - 4));
    if (ink.isEmpty()) return 0;
    // The caption's colour: its pixel farthest from the background.
    pal::COLORREF colour = background;
    int farthest = -1;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const pal::COLORREF c = paltest::PixelAt(shown, x, y);
            const int d = std::abs(int(pal::GetRValue(c)) - int(pal::GetRValue(background))) +
                          std::abs(int(pal::GetGValue(c)) - int(pal::GetGValue(background))) +
                          std::abs(int(pal::GetBValue(c)) - int(pal::GetBValue(background)));
            if (d > farthest) farthest = d, colour = c;
        }
    paltest::ImageDC alone(200, 40, background);
    alone.SelectObject(static_cast<pal::HGDIOBJ>(font));
    alone.SetBkMode(pal::TRANSPARENT);
    alone.SetTextColor(colour);
    pal::RECT rc{4, 4, 196, 36};
    alone.DrawText(tab.GetItemText(index), &rc,
                   pal::DT_LEFT | pal::DT_TOP | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    const QImage reference = alone.Image();
    const QRect ref_ink = paltest::InkBounds(reference, background);
    if (ref_ink.isEmpty()) return 0;
    const QSize size(std::max(ink.width(), ref_ink.width()), std::max(ink.height(), ref_ink.height()));
    const std::vector<bool> a = InkMask(shown, ink.topLeft(), size, background);
    const std::vector<bool> b = InkMask(reference, ref_ink.topLeft(), size, background);
    int both = 0, any = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i] ? 1 : 0;
        any += a[i] || b[i] ? 1 : 0;
    }
    return any > 0 ? double(both) / any : 0;
}

// The Korean captions are drawn as Korean: the caption of each tab matches the same text drawn
// with the Hangul form of the caption font, at font size 9, at another size, and after a child
// gave the tabs the drawing library's (Thai) bold font. The Thai form draws Korean texts as Korean
// too (the font layer reads Korean bytes as Korean whatever a font's set), so it matches as well.
TEST(CompositeHost, KoreanCaptionsAreDrawnAsKorean) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    struct Case {
        int font_size;
        bool child_font;  // a child's message 2024 with zelGetFont(3)
    };
    for (const Case c : {Case{9, false}, Case{10, false}, Case{9, true}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.font_size << " child font " << c.child_font);
        Opened open(kFirstAlias, c.font_size);
        ASSERT_NE(open.screen, nullptr) << open.Trace();
        if (c.child_font)
            open.Host()->SendMessage(zelcontrol::UM_SCREENEVENT,
                                     reinterpret_cast<pal::WPARAM>(zelGetFont(3)));
        ASSERT_TRUE(paltest::ShowAndExpose(open.frame));
        for (int index : {0, 1}) {
            const double korean =
                CaptionLikeness(*open.Tab(), index, zelGetFontEx(3, 0, zeldrawing::FONT_CHARSET_HANGUL));
            const double thai = CaptionLikeness(*open.Tab(), index, zelGetFont(3));
            EXPECT_GT(korean, 0.8) << index;
            EXPECT_GT(thai, 0.8) << index;
        }
        SaveGrab(*open.Tab(), "captions_" + std::to_string(c.font_size) + (c.child_font ? "_child" : ""));
    }
}

// The Korean texts as the library gives them: 12002 for a number the content table lacks
// (shown by StartScreen), 12001 and 12003 as the library's string table holds them.
TEST(CompositeHost, KoreanTexts) {
    ASSERT_NE(g_compositeLibrary, nullptr) << dlerror();
    if (zctest::RanInInstallRoot(Prepare)) return;
    zctest::App();
    Facility();
    const std::string failed_info = Korean(
        "\xED\x99\x94\xEB\xA9\xB4 \xEC\x83\x9D\xEC\x84\xB1(\xED\x99\x94\xEB\xA9\xB4\xEC\xA0\x95\xEB\xB3\xB4 "
        "\xED\x9A\x8D\xEB\x93\x9D)\xEC\x97\x90 "
        "\xEC\x8B\xA4\xED\x8C\xA8\xED\x96\x88\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4.");
    {
        using Create = zelcore::IZelUnknown* (*)(int, const char*, zelcore::IZelSite*);
        auto create = reinterpret_cast<Create>(dlsym(g_compositeLibrary, "zelCreateScreen"));
        ASSERT_NE(create, nullptr);
        zctest::TestWindow frame{nullptr, pal::RECT{0, 0, 500, 400}};
        SizingSite site{&frame};
        zctest::MessageBoxCatcher boxes;
        zelcore::IZelUnknown* made = create(0, "cmp.xml", &site);
        ASSERT_NE(made, nullptr);
        void* screen = nullptr;
        ASSERT_EQ(made->QueryInterface(zelcore::IID_IZelScreen, &screen), pal::S_OK);
        EXPECT_FALSE(
            static_cast<zelcore::IZelScreen*>(screen)->StartScreen(frame.hwnd(), 6999, 0, 0, 0, 400, 300));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{failed_info});
        made->Release();
    }
    struct Case {
        int id;
        std::string text;
    };
    const Case cases[] = {
        {12001,
         Korean("\xED\x99\x94\xEB\xA9\xB4 "
                "\xEC\x83\x9D\xEC\x84\xB1(\xED\x99\x94\xEB\xA9\xB4\xEB\x82\xB4\xEC\x9A\xA9 "
                "\xEB\xA0\x8C\xEB\x8D\x94\xEB\xA7\x81)\xEC\x97\x90 "
                "\xEC\x8B\xA4\xED\x8C\xA8\xED\x96\x88\xEC\x8A\xB5"
                "\xEB\x8B\x88\xEB\x8B\xA4. - \xEC\x97\x90\xEB\x9F\xAC\xEC\xBD\x94\xEB\x93\x9C(HRESULT=%d)")},
        {12002, failed_info},
        {12003, Korean("\xEA\xB6\x8C\xED\x95\x9C \xEB\xB6\x80\xEC\xA1\xB1\xEC\x9C\xBC\xEB\xA1\x9C "
                       "\xEC\x82\xAC\xEC\x9A\xA9"
                       "\xED\x95\xA0 \xEC\x88\x98 \xEC\x97\x86\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pal::Resources::LoadString("zelcomposite", static_cast<pal::UINT>(c.id)).value_or(""),
                  c.text)
            << c.id;
}

// The shown script child of the scaled composite and what it offers the composite.
struct ScaledChild {
    zelcontrol::buCScreen* screen = nullptr;
    zelcontrol::IScreenScaling* scaling = nullptr;
    pal::CWnd* button = nullptr;

    explicit ScaledChild(const Opened& open) {
        screen = dynamic_cast<zelcontrol::buCScreen*>(open.Page("scaled child"));
        if (screen == nullptr) return;
        void* part = nullptr;
        if (screen->QueryInterface(zelcontrol::kScalingPartId, &part) == pal::S_OK)
            scaling = static_cast<zelcontrol::IScreenScaling*>(part);
        button = screen->GetWindow(pal::GW_CHILD);
    }
    std::pair<int, int> Client() const {
        pal::RECT rc{};
        screen->GetClientRect(&rc);
        return {static_cast<int>(rc.right), static_cast<int>(rc.bottom)};
    }
    std::vector<int> Button() const {
        pal::RECT rc{};
        button->GetWindowRect(&rc);
        screen->ScreenToClient(&rc);
        return {rc.left, rc.top, rc.right, rc.bottom};
    }
    int Weight() const {
        pal::LOGFONT lf{};
        const auto font = reinterpret_cast<pal::HFONT>(button->SendMessage(pal::WM_GETFONT));
        return font != 0 && pal::GetObject(font, sizeof lf, &lf) > 0 ? static_cast<int>(lf.lfWeight) : -1;
    }
};

// At a font size other than 9 the frame is asked for the child's basic size at the scale the
// child's layout takes for that size (with the larger content font of the preferences, 13 of
// the normal 12 pixels: 325 by 216 for 300 by 200), the tab window around it as at size 9;
// frame commands 19 (a size, none) and 18 (the host's size) follow, and the child keeps its
// layout mode after each.
TEST(CompositeScaling, FontSizesScaleTheShownChild) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    ASSERT_NE(preference, nullptr);
    preference->SetActive(1);
    preference->SetContentFont(2);
    pal::SIZE at9{};
    {
        Opened open(kScaledAlias, 9, false, true);
        ASSERT_NE(open.screen, nullptr) << open.Trace();
        // The child's own first size, then the host's resize to the basic size: the same.
        ASSERT_EQ(open.site.sizes.size(), 2u);
        EXPECT_EQ(open.site.sizes[0].cx, open.site.sizes[1].cx);
        EXPECT_EQ(open.site.sizes[0].cy, open.site.sizes[1].cy);
        at9 = open.site.sizes[1];
        ScaledChild child(open);
        ASSERT_NE(child.scaling, nullptr);
        EXPECT_EQ(child.Client(), std::make_pair(300, 200));
    }
    Opened open(kScaledAlias, 10, false, true);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    ScaledChild child(open);
    ASSERT_NE(child.scaling, nullptr);
    ASSERT_NE(child.button, nullptr);
    auto framed = [&](int cx, int cy) { return std::make_pair(cx + at9.cx - 300, cy + at9.cy - 200); };
    auto last = [&] {
        return std::make_pair(static_cast<int>(open.site.sizes.back().cx),
                              static_cast<int>(open.site.sizes.back().cy));
    };
    // The child's font step asks the frame to fit its new size (through its site, the host);
    // each time for the same size.
    ASSERT_FALSE(open.site.sizes.empty());
    for (const pal::SIZE& size : open.site.sizes)
        EXPECT_EQ(std::make_pair(static_cast<int>(size.cx), static_cast<int>(size.cy)), framed(325, 216));
    EXPECT_EQ(child.Client(), std::make_pair(325, 216));
    EXPECT_EQ(child.Button(), (std::vector<int>{10, 10, 75, 31}));
    EXPECT_EQ(child.scaling->GetScalingMode(), zelcontrol::kLayoutRatio);

    // Every command that sizes the child asks the frame to fit it: the host for its own
    // commands, the child through its site when it steps or resets its font.
    struct Case {
        pal::WPARAM command;
        pal::LPARAM size;
        std::pair<int, int> client;
    };
    const Case cases[] = {
        {19, 12, {325, 216}},
        {19, 0, {300, 200}},  // back to the design
        {18, 0, {325, 216}},  // the host's own size, 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.size);
        const std::size_t asked = open.site.sizes.size();
        open.Host()->SendMessage(ROLBASE_UM_SCREENCOMMAND, c.command, c.size);
        ASSERT_GT(open.site.sizes.size(), asked);
        EXPECT_EQ(last(), framed(c.client.first, c.client.second));
        EXPECT_EQ(child.Client(), c.client);
        EXPECT_EQ(child.scaling->GetScalingMode(), zelcontrol::kLayoutRatio);
    }
}

// Frame commands 17 (vectored) and 20 (bold) reach the children; the composite's active child
// is the control with the focus in its shown child, none on a placeholder.
TEST(CompositeScaling, VectoredBoldAndActiveChild) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kScaledAlias);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    ScaledChild child(open);
    ASSERT_NE(child.scaling, nullptr);
    ASSERT_NE(child.button, nullptr);
    const HTBI htbi = open.screen->GetHTBI();
    const HTBI child_htbi = child.screen->GetHTBI();

    for (const bool vectored : {true, false}) {
        tbi_SetVectored(htbi, vectored);
        open.Host()->SendMessage(ROLBASE_UM_SCREENCOMMAND, 17, 0);
        EXPECT_EQ(tbi_GetVectored(child_htbi), vectored);
        EXPECT_EQ(child.scaling->GetScalingMode(),
                  vectored ? zelcontrol::kLayoutZoom : zelcontrol::kLayoutRatio);
    }
    for (const bool bold : {true, false}) {
        tbi_SetBold(htbi, bold);
        open.Host()->SendMessage(ROLBASE_UM_SCREENCOMMAND, 20, 0);
        EXPECT_EQ(child.Weight(), bold ? pal::FW_BOLD : pal::FW_NORMAL);
    }

    zelcore::IZelCompositeScreen* composite = tbi_GetCmpScreen(child_htbi);
    ASSERT_NE(composite, nullptr);
    ASSERT_TRUE(paltest::ShowAndExpose(open.frame));
    open.frame.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &open.frame; }));
    EXPECT_EQ(composite->GetActiveChild(), nullptr);
    child.button->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == child.button; }));
    auto* active = static_cast<zelcontrol::IVDPUIC*>(composite->GetActiveChild());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetHandle(), child.button->m_hWnd);
    open.Select(1);  // the missing module's placeholder
    EXPECT_EQ(composite->GetActiveChild(), nullptr);
}

// A vectored composite lets its shown child lay its controls out again (a control moved by
// hand goes back) when the frame is maximised, once more when it comes back from that, and
// not after it was minimised; a composite that is not vectored never does.
TEST(CompositeScaling, MaximisedFrameOfAVectoredComposite) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    struct Step {
        pal::UINT type;
        bool laid_out;
    };
    const Step vectored_steps[] = {
        {pal::SIZE_RESTORED, false}, {pal::SIZE_MAXIMIZED, true}, {pal::SIZE_RESTORED, true},
        {pal::SIZE_RESTORED, false}, {pal::SIZE_MAXIMIZED, true}, {pal::SIZE_MINIMIZED, false},
        {pal::SIZE_RESTORED, false},
    };
    const Step fixed_steps[] = {{pal::SIZE_MAXIMIZED, false}, {pal::SIZE_RESTORED, false}};
    for (const bool vectored : {true, false}) {
        Opened open(kScaledAlias, 9, vectored);
        ASSERT_NE(open.screen, nullptr) << open.Trace();
        ScaledChild child(open);
        ASSERT_NE(child.button, nullptr);
        EXPECT_EQ(child.scaling->GetScalingMode(),
                  vectored ? zelcontrol::kLayoutZoom : zelcontrol::kLayoutRatio);
        const std::vector<int> home = child.Button();
        pal::RECT client{};
        open.Host()->GetClientRect(&client);
        int step = 0;
        for (const Step& s :
             vectored ? std::span<const Step>(vectored_steps) : std::span<const Step>(fixed_steps)) {
            SCOPED_TRACE(testing::Message() << "vectored " << vectored << " step " << step++);
            child.button->MoveWindow(1, 1, 5, 5);
            open.Host()->SendMessage(pal::WM_SIZE, s.type, pal::MAKELPARAM(client.right, client.bottom));
            EXPECT_EQ(child.Button() == home, s.laid_out);
        }
    }
}

}  // namespace

namespace {

std::string UserDataOf(const std::string& file, int id) {
    const std::string open = "<ud id=\"" + std::to_string(id) + "\"><![CDATA[";
    const std::size_t at = file.find(open);
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + open.size();
    return file.substr(from, file.find("]]></ud>", from) - from);
}

// A child's script reaches the composite through its screen, hears the tab changes, switches
// tabs, and its user data lives on in "CmpScreen.xml" into the next session.
TEST(CompositeScripts, ChildScriptWalksTheCompositeAndHearsTabChanges) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    const std::string user_file = zctest::ChildTrade() + "/User/CmpScreen.xml";
    const std::string first_session = "|T0>7001;F7001>7200;T7200>7001;R0;";
    for (int session = 0; session < 2; ++session) {
        {
            Opened open(kFirstAlias);
            ASSERT_NE(open.screen, nullptr) << open.Trace();
            open.frame.DrainPosted();  // the first activation is posted
            open.Select(1);            // by the user: the script hears it leaving
            open.frame.DrainPosted();
            open.Select(0);  // back: the script hears it and activates its (active) tab again
            open.frame.DrainPosted();
            EXPECT_EQ(open.Tab()->GetCurSel(), 0);
        }
        const std::string file = qbtest::ReadFile(user_file);
        const std::string expected_log = session == 0 ? first_session : first_session + first_session;
        EXPECT_EQ(UserDataOf(file, 1), expected_log) << file;
        EXPECT_EQ(UserDataOf(file, 2),
                  // the tr at 1, AddEvent twice, its caption (the long name: the alias has no
                  // name) and number, node types (-1, 0, 1), node count and composite number,
                  // the tab at 0 with 3 tabs and 7200 at 1, GetChild of tab 1 and of a missing
                  // tab, GetChild of node 0 as a handle and not, of a node outside, empty user
                  // data, FindCmpTR of a number present and absent
                  "1,added,refused,,7001,0,1,4,4,7000,0,3,1,0,7200,-1,0,0,-1,-1,0,found,null")
            << file;
    }
}

// The registration happens once per engine; a second call answers -13.
TEST(CompositeScripts, SecondRegistrationIsRefused) {
    ASSERT_NE(g_compositeLibrary, nullptr) << dlerror();
    zctest::App();
    using Registration = int (*)(HVDPRTE, const char*);
    auto registration =
        reinterpret_cast<Registration>(dlsym(g_compositeLibrary, "RegisterTypeToScriptEngine"));
    ASSERT_NE(registration, nullptr);
    const HVDPRTE engine = br_RTECreate(0, 0, false);
    ASSERT_NE(engine, 0u);
    // The engine registered the library's types when it was made (the library is loaded).
    EXPECT_EQ(registration(engine, nullptr), -13);
    EXPECT_EQ(registration(engine, nullptr), -13);
    br_RTEseRelease(engine);
}

// A child that asks to close from its own tab event handler (its script still running): the
// placeholder takes its place, and the child, its script and its frame mediator outlive the call
// that asked.
TEST(CompositeHost, AChildClosingFromItsTabEventHandler) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kTabCloserAlias);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    ASSERT_NE(open.Page("tab closer"), nullptr) << open.Trace();
    open.frame.DrainPosted();  // the first activation is posted: the handler asks to close
    open.frame.DrainPosted();
    EXPECT_EQ(open.Page("tab closer"), nullptr) << open.Trace();
    EXPECT_EQ(open.Page("after close"), nullptr) << open.Trace();
    pal::CWnd* placeholder = open.Tab()->GetDlgItem(59647);
    ASSERT_NE(placeholder, nullptr) << open.Trace();
    EXPECT_TRUE(placeholder->GetStyle() & pal::WS_VISIBLE);
    open.Select(1);
    open.frame.DrainPosted();
    open.Select(0);
    open.frame.DrainPosted();
    EXPECT_EQ(open.Tab()->GetCurSel(), 0);
}

// The user clicks the second tab and the first child's handler for leaving activates its own
// tab again: the first tab stays selected, and the host's caption, its sub screen number and the
// activation events follow the tab that is shown, not the one that was given up.
TEST(CompositeHost, ATabKeptByItsLeavingHandler) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    Opened open(kVetoAlias);
    ASSERT_NE(open.screen, nullptr) << open.Trace();
    ASSERT_NE(open.Page("keeps its tab"), nullptr) << open.Trace();
    open.frame.DrainPosted();
    const HTBI htbi = open.screen->GetHTBI();
    ASSERT_EQ(tbi_GetSubTrCode(htbi), kVetoAlias);
    open.Select(1);
    open.frame.DrainPosted();
    EXPECT_EQ(open.Tab()->GetCurSel(), 0);
    EXPECT_EQ(tbi_GetSubTrCode(htbi), kVetoAlias);
    EXPECT_EQ(open.Host()->GetWindowText().substr(0, 6), "[7901]") << open.Host()->GetWindowText();
    pal::CWnd* kept = open.Page("keeps its tab");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->GetStyle() & pal::WS_VISIBLE);
    // The child of the tab given up was not asked for.
    EXPECT_EQ(open.Page("child two"), nullptr);
}

}  // namespace
