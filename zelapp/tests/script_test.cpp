// The application's script types through real scripts, against the real services: watch lists
// and short groups of zeldata from the user's files, stock names, a facility of zelcore with
// global codes, GSA lists, access codes and a sample screen module, sounds and the order
// settings library. Each test runs as a child in an installation root of its own.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <angelscript/scriptarray.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content_builders.h"
#include "folder_writes.h"
#include "master_gen.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "rolbase/rolbase.h"
#include "sample_screen.h"
#include "script_fixture.h"
#include "zelapp/zelapp.h"
#include "zelcore_testing.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

namespace {

// A facility as the main program completes it: global codes and GSA lists in memory, sounds
// recorded, screens created from their modules in a host window of the test.
class AppFacility : public zctest::TestFacility {
public:
    // Filled by SetGlobalCode and emptied as a whole by ClearGlobalCode; an index that was not set
    // reads as empty text.
    std::map<int, std::string> codes;
    // The lists by key. Asking for an unknown key through operator[] creates an empty list under
    // it, so a count of 0 and an empty text come out without a special case.
    std::map<std::string, std::vector<std::string>> gsa;
    // One entry per PlayVdSound call, in call order, as "kind|comment|screen|code".
    std::vector<std::string> sounds;
    // Declared before the sites, which point to it: members are destroyed in reverse order, so the
    // window outlives them.
    zctest::TestWindow host{nullptr, pal::RECT{0, 0, 300, 200}};
    // Held by pointer, so a site given to a screen keeps its address when the vector grows.
    std::vector<std::unique_ptr<zctest::TestSite>> sites;
    // Each entry carries one reference that this facility owns and gives back in its destructor.
    std::vector<zelcore::IZelScreen*> screens;

    void ClearGlobalCode() override { codes.clear(); }
    void SetGlobalCode(int index, const char* text) override { codes[index] = text; }
    int GetGlobalCode(int index, std::string& text) override {
        // The count check keeps a read from adding an entry for the index. The answer is 1 for an
        // unset code too, so only the text tells the difference.
        text = codes.count(index) != 0 ? codes[index] : "";
        return 1;
    }
    int GetGSACount(const char* key) override { return static_cast<int>(gsa[key].size()); }
    std::string GetGSAAt(const char* key, int i) override {
        const auto& list = gsa[key];
        // The index is tested for a negative value before the cast, which would turn -1 into a
        // huge position.
        return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : "";
    }
    void AddGSA(const char* key, const char* text) override { gsa[key].push_back(text); }
    void RemoveGSA(const char* key, int i) override {
        auto& list = gsa[key];
        // An index outside the list removes nothing. Removing shifts the later entries down by
        // one, which the Gsa script relies on.
        if (i >= 0 && i < static_cast<int>(list.size())) list.erase(list.begin() + i);
    }
    void RemoveAllGSA(const char* key) override { gsa[key].clear(); }
    int PlayVdSound(unsigned kind, const char* comment, int screen, const char* code) override {
        sounds.push_back(std::to_string(kind) + "|" + comment + "|" + std::to_string(screen) + "|" + code);
        // Kind 11 (CSND_BEEP in the scripts) reports 0 and the others 1, so that one test sees
        // both results come back through the binding.
        return kind == 11 ? 0 : 1;
    }
    zelcore::IZelScreen* InvokeScreen(HCRECTX ctx) override {
        TestFacility::InvokeScreen(ctx);  // records the context
        // The site has to exist before the screen that is created on it. It stays in the list even
        // when no screen comes out.
        sites.push_back(std::make_unique<zctest::TestSite>(&host));
        zelcore::IZelScreen* screen = CreateUIContent(ctx, sites.back().get(), false);
        // Only screens that were really created are kept, since the destructor calls each pointer
        // without a check.
        if (screen != nullptr) screens.push_back(screen);
        return screen;
    }
    // The facility's ReleaseUIContent leaves the screen to its host: this host gives its
    // reference back, as the composite's host does.
    ~AppFacility() override {
        // This body runs before the members are destroyed, so the screens let go while their sites
        // and the host window still exist.
        for (zelcore::IZelScreen* s : screens)
            s->GetUnknown()->Release();
    }
};

void Prepare(zctest::InstallRoot& root) {
    // Two screens with different names share one module, so a test can tell whether the screen
    // number reaches the module. Screen 4444 is left out on purpose for the lookups that must find
    // no name and no access.
    root.WriteSystemData("uicontent.dat", zctest::BuildUiContent({{1000, 1, {"", "Sample", "scr1000.dll"}},
                                                                  {3000, 1, {"", "Orders", "scr1000.dll"}}}));
    // Role 1: screen 1000 create and read (12), screen 3000 everything (15).
    root.WriteSystemData("AccessControl.dat", zctest::BuildAccessControl(16, {1000, 3000}, {{12, 15}}));
    // The content data says scr1000.dll while the file placed here is Screen/scr1000.so; the one
    // copy serves both screens.
    root.PlaceModule(ZELAPP_SAMPLE_SCREEN, "Screen/scr1000.so");
    zdtest::WriteMasters(root.SystemData(), {300, 60});
    // The group's items are the first three stock codes, each written as "code::$" with nothing
    // between the colons. That is why the Short script later reads an empty value for each of
    // them.
    std::string items = "Items-2$";
    for (int i = 0; i < 3; ++i)
        items += zdtest::StockCode(i) + "::$";
    // The scripts look for this group by its number 702 and its name Mine, so a change here has to
    // be made in them too.
    qbtest::WriteFile(root.Trade() + "/User/port/USERPORT0.dat", "GroupInfo-2:702:3:Mine:\n" + items + "\n");
    // Read by the Links script as list 7. It expects 1000 and 4444 only: the line that starts with
    // a slash is not returned, and 4444 comes back with an empty name because the content data
    // does not have it.
    qbtest::WriteFile(root.Trade() + "/User/0007.ltf", "1000\n/3000\n4444\n");
}

}  // namespace

TEST(ScriptBindings, RegistrationOnceAndTheConstants) {
    zatest::Engine e;
    // The fixture's engine has the types already, so registering them again on it must be refused
    // with this code.
    EXPECT_EQ(zelapp::detail::RegisterScriptTypes(e.engine), -13);
    // Each constant gets its own factor, so that two exchanged values change the sum instead of
    // cancelling out.
    const std::string m = e.Load("Constants", R"(
        uint Codes() { return CGC_SCODE + CGC_PRICE * 2 + CGC_TRC_ENABLE_WITHAPPLY * 3 + CGC_LNK_COMMAND * 5; }
        int Access() { return CACT_CREATE * 1000 + CACT_READ * 100 + CACT_UPDATE * 10 + CACT_DELETE; }
        uint Sounds() { return CSND_OFFERBID + CSND_CONFIRMSELL * 2 + CSND_BEEP * 3 + CWV_THEMERANK * 5 + CWV_MEMOMANAGER * 7; })");
    // The terms give CGC_SCODE 0, CGC_PRICE 7 (14 / 2), CGC_TRC_ENABLE_WITHAPPLY 24 (72 / 3) and
    // CGC_LNK_COMMAND 32 (160 / 5).
    EXPECT_EQ(e.RunDWord(m, "uint Codes()"), 0u + 14 + 72 + 160);
    // One digit per right: create 8, read 4, update 2, delete 1. They are separate bits, so create
    // and read together make the 12 of the access table.
    EXPECT_EQ(e.RunDWord(m, "int Access()"), 8421u);
    // In the same way CSND_OFFERBID is 0, CSND_CONFIRMSELL 7, CSND_BEEP 11, CWV_THEMERANK 1 and
    // CWV_MEMOMANAGER 4.
    EXPECT_EQ(e.RunDWord(m, "uint Sounds()"), 0u + 14 + 33 + 5 + 28);
}

TEST(ScriptBindings, WatchListsShortGroupsAndStockNames) {
    // True in the parent, where the child has done the work; everything below runs only in the
    // child, with the files of Prepare in place.
    if (zctest::RanInInstallRoot(Prepare)) return;
    zatest::Engine e;
    const std::string a = zdtest::StockCode(0), b = zdtest::StockCode(1), c = zdtest::StockCode(2);
    // A stock outside the group, so that Edit can first see it missing and then add it.
    const std::string d = zdtest::StockCode(5);
    // The scripts check most things themselves and report through the result: 1000, 2000, "sizes",
    // "count" and "values" name the check that failed. Edit sets one bit for each step that
    // worked, and its steps build on each other: the group's item count goes 3, 4, 3, 4, 5, 0.
    const std::string m = e.Load("Port", R"(
        TPortMgr pm;
        TCodeMgr cm;
        uint Groups() {
            String[] codes, names, counts;
            uint n = pm.GetGroupList(codes, names, counts);
            if (codes.length() != n || names.length() != n || counts.length() != n) return 1000;
            for (uint i = 0; i < n; i++)
                if (codes[i] == "702" && names[i] == "Mine" && pm.GetGroupName(702) == "Mine") return n;
            return 2000;
        }
        String Items() {
            String[] codes, names, counts;
            int[] future;
            uint n = pm.GetGroupItemList(702, codes, names, future, counts);
            if (future.length() != n || counts.length() != n) return "sizes";
            String res;
            for (uint i = 0; i < n; i++) res += codes[i] + "=" + names[i] + ";";
            return res;
        }
        int Edit(const String &in code) {
            int r = 0;
            if (pm.IsValidGroup(702)) r |= 1;
            if (!pm.IsValidCodeByGroup(702, code, 0)) r |= 2;
            if (pm.AddCodeToGroup(702, code, 1) && pm.IsValidCodeByGroup(702, code, 1)) r |= 4;
            if (pm.GetGroupItemCount(702) == 4 && pm.GetMaxItemCount() > 4) r |= 8;
            if (pm.DeleteCodeFromGroup(702, code, 0) && !pm.IsValidCodeByGroup(702, code, 0)) r |= 16;
            if (pm.AddItemToGroup(702, code, "named", 0, "10", "500") && pm.GetGroupItemCount(702) == 4) r |= 32;
            if (pm.InsertItemToGroup(702, 0, "%", "mark", 0, "", "") && pm.GetGroupItemCount(702) == 5) r |= 64;
            if (pm.SetGroupName(702, "Renamed") && pm.GetGroupName(702) == "Renamed") r |= 128;
            if (pm.DeleteAllItems(702) && pm.GetGroupItemCount(702) == 0) r |= 256;
            return r;
        }
        String Short(const String &in code) {
            String[] codes, names, values;
            uint n = cm.GetCodeListByShortGroup("702", codes, names, values);
            if (n != codes.length()) return "count";
            String res = "3:";
            if (values.length() != n) return "values";
            for (uint i = 0; i < n; i++) res += codes[i] + "," + values[i] + ";";
            if (!cm.IsValidShortGroup("702") || cm.IsValidShortGroup("nothing")) res += "!valid";
            if (cm.GetShortGroupName("702") != "Mine") res += "!name";
            if (!cm.IsValidCodeByShortGroup("702", code) || cm.IsValidCodeByShortGroup("702", "999999")) res += "!code";
            return res;
        }
        String Name(const String &in code) { return cm.GetStockName(code); }
        uint Colour(const String &in code) { return cm.GetStockCodeColor(code); })");
    // The expected values come straight from the services the bindings wrap, so the test does not
    // depend on how many groups there are or on what the generated stocks are called.
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    zeldata::TextList nums, names, counts;
    const int groups = port->GetGroupList(nums, names, counts);
    EXPECT_EQ(e.RunDWord(m, "uint Groups()"), static_cast<pal::DWORD>(groups));
    zeldata::IZelTiCodeMgr* codes = zeldata::zelGetITiCodeMgr();
    const std::string na = codes->GetName(a.c_str());
    // With an empty name the comparisons below could pass although nothing was looked up.
    ASSERT_FALSE(na.empty());
    EXPECT_EQ(e.RunText(m, "String Items()"), a + "=" + na + ";" + b + "=" + codes->GetName(b.c_str()) + ";" +
                                                  c + "=" + codes->GetName(c.c_str()) + ";");

    // Calls with a code argument.
    const auto run_with = [&](const char* decl, const std::string& code) {
        int type = 0;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(e.engine, m.c_str(), decl, &type);
        // The context is returned unreleased because the script's return value is read from it.
        // Each caller reads the value first and releases the context afterwards.
        const HVDPRTECTX ctx = br_RTEseCreateContext(e.engine);
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0);
        String arg(code);
        br_RTEscSetArgObject(ctx, 0, &arg);
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
        return ctx;
    };
    HVDPRTECTX ctx = run_with("String Name(const String &in)", a);
    EXPECT_EQ(static_cast<const String*>(br_RTEscGetReturn(ctx))->text(), na);
    br_RTEscRelease(ctx);
    ctx = run_with("uint Colour(const String &in)", a);
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), static_cast<pal::DWORD>(codes->GetStockCodeColor(a.c_str())));
    br_RTEscRelease(ctx);
    ctx = run_with("String Short(const String &in)", b);
    // The leading "3:" is fixed text in the script, not the count. Each item then adds its code, a
    // comma and its empty value.
    EXPECT_EQ(static_cast<const String*>(br_RTEscGetReturn(ctx))->text(),
              "3:" + a + ",;" + b + ",;" + c + ",;");
    br_RTEscRelease(ctx);
    // Edit comes last because it renames the group and deletes its items, while Items and Short
    // need it as Prepare wrote it.
    ctx = run_with("int Edit(const String &in)", d);
    // All nine steps worked: 1 + 2 + 4 + ... + 256 = 511. A missing bit in the actual value points
    // to the step that failed.
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 511u);
    br_RTEscRelease(ctx);
}

TEST(ScriptBindings, ListBindingsWithMissingArraysTouchNothing) {
    zatest::Engine e;
    asIScriptEngine* script = br_RTEseGetASEngine(e.engine);
    AngelScript::asITypeInfo* texts = script->GetTypeInfoByDecl("array<String>");
    ASSERT_NE(texts, nullptr);
    // Both arrays start with two elements, so a binding that cleared or filled them before
    // noticing the missing one would change the size checked at the end.
    AngelScript::CScriptArray* one = AngelScript::CScriptArray::Create(texts, 2u);
    AngelScript::CScriptArray* two = AngelScript::CScriptArray::Create(texts, 2u);
    using namespace zelapp::detail;
    // The binding functions are called directly, each with at least one output array null. They
    // must answer 0 and leave the arrays that were given alone.
    EXPECT_EQ(PmGetGroupList(one, two, nullptr, nullptr), 0u);
    EXPECT_EQ(PmGetGroupItemList(702, one, two, nullptr, one, nullptr), 0u);
    EXPECT_EQ(CmGetCodeListByShortGroup(nullptr, String("702"), one, nullptr, two), 0u);
    EXPECT_EQ(ZaGetLinkScreenList(nullptr, 7, nullptr, two), 0u);
    EXPECT_EQ(one->GetSize(), 2u);
    EXPECT_EQ(two->GetSize(), 2u);
    // Create hands over one reference, which the test has to give back.
    one->Release();
    two->Release();
}

TEST(ScriptBindings, FacilityServicesThroughScripts) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    // Comes before the facility, whose host is a window.
    zctest::App();
    zatest::Engine e;
    // The scripts run twice, first without a facility and then with one. Flags and Sounds collect
    // one bit per check, so a single number shows which of them held.
    const std::string m = e.Load("App", R"(
        TZelapp za;
        String Codes() {
            za.SetGlobalCode(CGC_SCODE, "005930");
            za.SetGlobalCode(CGC_PRICE, "70000");
            String res = za.GetGlobalCode(CGC_SCODE) + "/" + za.GetGlobalCode(CGC_PRICE);
            za.ClearGlobalCode();
            return res + "/" + za.GetGlobalCode(CGC_SCODE) + "|";
        }
        String Gsa() {
            if (!za.AddGSA("list", "a") || !za.AddGSA("list", "b") || !za.AddGSA("list", "c")) return "add";
            if (za.GetGSACount("list") != 3) return "count";
            String res = za.GetGSAAt("list", 1);
            if (!za.RemoveGSA("list", 0) || za.GetGSACount("list") != 2) return "remove";
            res += za.GetGSAAt("list", 0) + za.GetGSAAt("list", 5) + za.GetGSAAt("other", 0);
            if (!za.RemoveAllGSA("list") || za.GetGSACount("list") != 0) return "all";
            return res;
        }
        uint Links() {
            int[] numbers;
            String[] names;
            uint n = za.GetLinkScreenList(7, numbers, names);
            if (numbers.length() != 2 || names.length() != 2) return 100;
            if (numbers[0] != 1000 || numbers[1] != 4444 || names[0] != "Sample" || names[1] != "") return 200;
            return n;
        }
        bool Check(int screen, int8 access) { return za.AccessCheck(screen, access); }
        int Flags() {
            int r = 0;
            if (za.AccessCheck(1000, CACT_READ)) r |= 1;
            if (!za.AccessCheck(1000, CACT_UPDATE)) r |= 2;
            if (!za.AccessCheck(1000, CACT_READ | CACT_UPDATE)) r |= 4;
            if (!za.IsAutoPwd()) r |= 8;
            za.InvokeWidget(CWV_NEWS);
            za.InvokeWidget(-1);
            if (!za.IsSignOnedAcc("nobody")) r |= 16;
            return r;
        }
        int Sounds() {
            int r = 0;
            if (za.PlayVdSound(CSND_CONFIRMBUY, "bought", 3000, "005930")) r |= 1;
            if (!za.PlayVdSound(CSND_BEEP, "", -1, "")) r |= 2;
            return r;
        }
        void Invoke() { za.InvokeScreen(1000, true); }
        bool InvokeFrom() { return za.InvokeScreen(3000, false, Hwnd(0)); }
        uint Table() { return za.GetCodeTable("CT_TI_STOCK").GetCount(); })");

    // Without a facility every binding answers its empty value.
    EXPECT_EQ(e.RunText(m, "String Codes()"), "//|");
    // Only bit 1 is missing, since reading screen 1000 is not granted now. The other bits stand
    // for refusals or for calls that just have to return, and those hold here as well.
    EXPECT_EQ(e.RunDWord(m, "int Flags()"), 2u | 4u | 8u | 16u);
    // Only the bit of the first sound is checked; the result of the beep is left open.
    EXPECT_EQ(e.RunDWord(m, "int Sounds()") & 1u, 0u);
    // InvokeScreen gives true even here, so its result does not show that a screen was opened; the
    // recorded invocations further down do. The mask keeps the one byte that a script bool fills.
    EXPECT_EQ(e.RunDWord(m, "bool InvokeFrom()") & 0xFF, 1u);

    AppFacility facility;
    const std::string roles = zctest::ListItems({"1"});
    // Loads the screens and the rights of role 1 before the facility is put to use; the names in
    // Links and the rights in Flags come from this data.
    facility.LoadUIContentInfo(nullptr, roles.data(), 1, nullptr, 0, 0);
    SetZelFacility(&facility);
    // Both codes are read back, and the third read after ClearGlobalCode is empty.
    EXPECT_EQ(e.RunText(m, "String Codes()"), "005930/70000/|");
    // Entry 1 of a, b, c is b. Once entry 0 is removed, b is entry 0 and gives the second letter;
    // index 5 and the unknown list add nothing.
    EXPECT_EQ(e.RunText(m, "String Gsa()"), "bb");
    EXPECT_EQ(e.RunDWord(m, "uint Links()"), 2u);
    // All five bits: 1 + 2 + 4 + 8 + 16.
    EXPECT_EQ(e.RunDWord(m, "int Flags()"), 31u);
    EXPECT_EQ(e.RunDWord(m, "int Sounds()"), 3u);
    // The script's -1 for the screen and its empty texts arrive unchanged.
    EXPECT_EQ(facility.sounds, (std::vector<std::string>{"8|bought|3000|005930", "11||-1|"}));

    // AccessCheck: the screen's code (12 for 1000, 15 for 3000, 0 for others) covers every bit asked.
    const struct {
        int screen;
        // For 1000, asking 6 fails because 12 & 6 is 4 and not 6: one granted bit is not enough.
        // Asking 0 passes even for the unknown 4444, and -1 asks for all the bits.
        int access;
        bool allowed;
    } cases[] = {{1000, 4, true}, {1000, 8, true},   {1000, 12, true}, {1000, 2, false}, {1000, 6, false},
                 {1000, 0, true}, {1000, -1, false}, {3000, 15, true}, {4444, 4, false}, {4444, 0, true}};
    for (const auto& c : cases) {
        int type = 0;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(e.engine, m.c_str(), "bool Check(int, int8)", &type);
        const HVDPRTECTX ctx = br_RTEseCreateContext(e.engine);
        ASSERT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0);
        br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(c.screen));
        // The access is an int8 in the script, so -1 travels as the byte 0xFF.
        br_RTEscSetArgByte(ctx, 1, static_cast<pal::BYTE>(c.access));
        ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
        EXPECT_EQ(br_RTEscGetReturnByte(ctx) != 0, c.allowed) << c.screen << " " << c.access;
        br_RTEscRelease(ctx);
    }

    // Screens opened from their module by the facility.
    e.RunDWord(m, "void Invoke()");
    EXPECT_EQ(e.RunDWord(m, "bool InvokeFrom()") & 0xFF, 1u);
    // Two, not three: the InvokeFrom call made before the facility was set has left no record.
    ASSERT_EQ(facility.invocations_.size(), 2u);
    EXPECT_EQ(facility.invocations_[0].sub_code, 1000);
    // The second argument of the script's InvokeScreen, true here and false in InvokeFrom.
    EXPECT_EQ(facility.invocations_[0].gcode_apply, 1);
    EXPECT_EQ(facility.invocations_[0].instance, 0);
    EXPECT_EQ(facility.invocations_[1].sub_code, 3000);
    EXPECT_EQ(facility.invocations_[1].gcode_apply, 0);
    ASSERT_EQ(facility.screens.size(), 2u);
    auto sample = [](zelcore::IZelScreen* s) {
        // Stays null when the screen does not answer to the interface, which the check below the
        // lambda catches for the first screen.
        void* own = nullptr;
        s->GetUnknown()->QueryInterface(zelcore::IID_IZelOwnInterface, &own);
        return static_cast<sample::ISampleScreen*>(own);
    };
    ASSERT_NE(sample(facility.screens[0]), nullptr);
    // Both screens come from the same module file, so the number each was created with is what
    // tells them apart.
    EXPECT_EQ(sample(facility.screens[0])->CreatedScreen(), 1000);
    EXPECT_EQ(sample(facility.screens[1])->CreatedScreen(), 3000);

    // The code tables of zeldata.
    EXPECT_GT(e.RunDWord(m, "uint Table()"), 0u);
    // The facility is a local object, so the global pointer has to be cleared before it goes out
    // of scope.
    SetZelFacility(nullptr);
}

TEST(ScriptBindings, OrderSettingsThroughTheSettingsLibrary) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    zctest::App();
    zatest::Engine e;
    // Keys reads the first and the last index of the table, 0 and 31, and the two just outside it,
    // 32 and -1.
    const std::string m = e.Load("Order", R"(
        TOrder od;
        String Data(int i) { return od.GetOrderSettingData(i); }
        String Keys() { return od.GetOrderSettingData(0) + "," + od.GetOrderSettingData(31) + "," + od.GetOrderSettingData(32) + "," + od.GetOrderSettingData(-1); }
        bool Dialog() { return od.ShowOrderSettingDlg(Hwnd(0), 1); })");
    const std::string ini = zctest::ChildTrade() + "/User/newordersetdefj.ini";

    // Without the library: nothing, and no file.
    EXPECT_EQ(e.RunText(m, "String Keys()"), ",,,");
    EXPECT_EQ(e.RunDWord(m, "bool Dialog()") & 0xFF, 0u);
    EXPECT_FALSE(std::filesystem::exists(ini));

    // The same engine and script go on from here, so the calls made without the library must not
    // keep it from being found now.
    std::filesystem::copy_file(ZELAPP_ROLUTILITY2, zctest::ChildTrade() + "/rolutility2.so");
    // The folder must exist before it can be watched; nothing happens when it is already there.
    std::filesystem::create_directories(zctest::ChildTrade() + "/User");
    qbtest::FolderWrites writes(zctest::ChildTrade() + "/User");
    ASSERT_TRUE(writes.Watching());
    // The library writes the defaults of the missing keys, all in one rewrite of the file; indexes
    // outside the table read nothing.
    EXPECT_EQ(e.RunText(m, "String Keys()"), "1,0,,");
    // One key for each index from 0 to 31.
    EXPECT_EQ(pal::Profile::Keys("NEWORDERSET_ORDER", ini).size(), 32u);
    EXPECT_EQ(writes.Replacements("newordersetdefj.ini"), 1);
    // Values of the file win over the defaults, an empty one too.
    pal::Profile::WriteString("NEWORDERSET_ORDER", "ORDERSET_SELLQTY", "15", ini.c_str());
    pal::Profile::WriteString("NEWORDERSET_ORDER", "TICKEXCHPRICE", "", ini.c_str());
    // Index 31 now reads empty instead of its default 0: a key that is present but empty counts as
    // set.
    EXPECT_EQ(e.RunText(m, "String Keys()"), "15,,,");

    // The dialog: saved gives true and the edited value, cancelled gives false.
    const auto answer = [](bool save, const char* sell) {
        return std::make_unique<paltest::DialogAnswer>(
            QDialog::staticMetaObject,
            [save, sell](QDialog* dialog) {
                // The dialog's edit fields are found by object name, which equals the key in the
                // file. A field that is not found is skipped here and shows up in the file checks
                // after saving.
                for (const char* key : {"ORDERSET_SELLQTY", "ORDERSET_BUYQTY"}) {
                    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(key)))
                        edit->setText(sell);
                }
                // The text is entered in both cases, so cancelling has a real change to throw
                // away.
                save ? dialog->accept() : dialog->reject();
            },
            30000);
    };
    // Drops the writes seen so far, among them the two made above, so that the count after the
    // dialog covers only its own save.
    writes.Take();
    {
        // The answer has to be in place before the script opens the dialog, and the block ends it
        // before the next one is set up.
        const auto saved = answer(true, "20");
        EXPECT_EQ(e.RunDWord(m, "bool Dialog()") & 0xFF, 1u);
    }
    EXPECT_EQ(pal::Profile::Get("NEWORDERSET_ORDER", "ORDERSET_SELLQTY", "", ini), "20");
    EXPECT_EQ(pal::Profile::Get("NEWORDERSET_ORDER", "ORDERSET_BUYQTY", "", ini), "20");
    EXPECT_EQ(writes.Replacements("newordersetdefj.ini"), 1);  // the two edits saved together
    {
        const auto cancelled = answer(false, "30");
        EXPECT_EQ(e.RunDWord(m, "bool Dialog()") & 0xFF, 0u);
    }
    // Still the 20 saved before, not the 30 typed into the cancelled dialog.
    EXPECT_EQ(pal::Profile::Get("NEWORDERSET_ORDER", "ORDERSET_SELLQTY", "", ini), "20");
}
