// Script bindings: real scripts, loaded as module files through the script engine, use the
// code tables, field editor tables and sign-on records that zeldata registers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture.h"
#include "pal/debug.h"
#include "pal/paths.h"
#include "vdprte/vdprte.h"
#include "zeldata/codetable.h"
#include "zeldata/fieldeditor.h"
#include "zeldata/fieldmgr.h"
#include "zeldata/script.h"

using namespace zeldata;

namespace {

// An install root with a System folder and an engine that has zeldata's registrations.
struct ScriptRoot : zdtest::Root {
    // Owned by this fixture: created in the constructor and released in the destructor. Modules
    // and contexts made through the helpers belong to it, so they must not be used once the
    // fixture is gone.
    HVDPRTE engine = 0;
    std::string screen;

    // The base class sets up the folders first, so `trade` is valid here. `masters` is passed
    // straight to it; the code table test sets it because it needs stock rows to read. The checks
    // are EXPECT since the fatal ASSERT macros cannot be used in a constructor, so a failed
    // registration is reported and the test still goes on.
    explicit ScriptRoot(bool masters = false) : Root(masters) {
        pal::MakeDirs(trade + "/System");
        detail::SetSysPathForTest(3, trade + "/System");
        screen = trade + "/Screen";
        pal::MakeDirs(screen);
        engine = br_RTECreate(0, 0, false);
        EXPECT_EQ(RegisterTypeToScriptEngine(engine, "zeldata"), 0);
        // Load writes its scripts into this same folder. The two must stay the same, or the engine
        // would not find a module by its bare name.
        br_RTEseSetVdxPath(engine, screen.c_str());
    }
    // A derived destructor body runs before the base destructor, so the engine is released while
    // the Root part of the fixture is still alive.
    ~ScriptRoot() { br_RTEseRelease(engine); }

    // Writes the script as a module file, has the engine load it and returns the instance name
    // that the engine fills in. That name, not `name`, is what Prepare, Run and
    // br_RTEseUnloadModule need.
    std::string Load(const std::string& name, const std::string& script) {
        // The engine is given only `name`, while the file carries the .vdx ending. The two header
        // lines go in front of every script, so line numbers in build messages are two higher than
        // in the script text passed in.
        qbtest::WriteFile(screen + "/" + name + ".vdx", "//vdx style=1\n//section main\n" + script + "\n");
        std::string instance;
        std::string log;  // the engine's build messages, shown when the load fails
        pal::SetDebugOutputSink([&](std::string_view line) { (log += line) += '\n'; });
        // EXPECT rather than ASSERT: the function returns a value, and the sink must still be
        // cleared below after a failed load.
        EXPECT_EQ(br_RTEseLoadModule(engine, name.c_str(), &instance), 0) << name << "\n" << log;
        // The sink holds a reference to the local `log`; left in place, it would write to a dead
        // string at the next debug message.
        pal::SetDebugOutputSink(nullptr);
        return instance;
    }

    // Looks the function up by its full declaration, so `decl` must match the script in return
    // type and parameters, not just in name. The context comes back ready but not yet run, which
    // lets a caller set arguments first. The caller must release it.
    HVDPRTECTX Prepare(const std::string& instance, const char* decl) {
        int type = 0;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance.c_str(), decl, &type);
        EXPECT_GE(fn, 0) << decl;
        const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0) << decl;
        return ctx;
    }
    // Runs `decl` of the instance; the context stays for reading the result.
    HVDPRTECTX Run(const std::string& instance, const char* decl) {
        const HVDPRTECTX ctx = Prepare(instance, decl);
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
        return ctx;
    }
    // For functions whose result fits a DWORD. The value is read before the release because it
    // lives in the context. Tests of bool functions mask the result with 0xFF, so only its low
    // byte counts.
    pal::DWORD RunDWord(const std::string& instance, const char* decl) {
        const HVDPRTECTX ctx = Run(instance, decl);
        const pal::DWORD value = br_RTEscGetReturnDWord(ctx);
        br_RTEscRelease(ctx);
        return value;
    }
    std::string RunText(const std::string& instance, const char* decl) {
        const HVDPRTECTX ctx = Run(instance, decl);
        const auto* text = static_cast<const String*>(br_RTEscGetReturn(ctx));
        std::string value = text != nullptr ? text->text() : "<none>";
        br_RTEscRelease(ctx);
        return value;
    }
};

}  // namespace

TEST(ScriptBindings, CodeTablesThroughScripts) {
    ScriptRoot root(true);
    // The engine has zeldata's types now.
    EXPECT_EQ(RegisterTypeToScriptEngine(root.engine, "zeldata"), -13);
    // The constructor has already registered everything once, so registering just this one type is
    // refused with the same code as the whole set.
    EXPECT_EQ(ScriptEngine_RegisterBaseCodeTableType(root.engine), -13);

    // Known and Unknown return 0 on success or the number of the first check that failed. An
    // unknown table name must give a usable empty table, not null: zero counts, index -1, null
    // positions and empty texts. Query adds one bit per rule: 1 when a 64-bit variable receives
    // the interface, 2 when a 32-bit one is refused and stays 0, 4 when an unknown id is refused.
    const std::string m = root.Load("Codes", R"(
        int Count() { TCodeTable ct; return ct.GetCodeTable("CT_TI_STOCK").GetCount(); }
        int Known() {
            TCodeTable ct;
            IZelCodeTable@ t = ct.GetCodeTable("CT_TI_STOCK");
            ZELCTPOS pos = t.GetItemPos(1);
            if (pos == 0 || !(pos != 0)) return 1;
            String code = t.GetCode(pos);
            if (t.FindIndex(code) != 1) return 2;
            if (t.Find(code) == 0) return 3;
            if (t.GetName(pos) != t.GetName(code) || t.GetName(pos) == "") return 4;
            return 0;
        }
        int Unknown() {
            TCodeTable ct;
            IZelCodeTable@ t = ct.GetCodeTable("NO_SUCH_TABLE");
            if (t is null) return 1;
            if (t.GetCount() != 0 || t.GetFieldCount() != 0) return 2;
            if (t.FindIndex("000660") != -1) return 3;
            if (!(t.GetItemPos(0) == 0) || !(t.Find("000660") == 0)) return 4;
            if (t.GetName("000660") != "" || t.GetCode(t.GetItemPos(0)) != "") return 5;
            uint64 answer = 0;
            if (t.QueryInterface(CCT_IID_CODETABLE, answer)) return 6;
            return 0;
        }
        int Query() {
            TCodeTable ct;
            IZelCodeTable@ t = ct.GetCodeTable("CT_TI_STOCK");
            uint64 wide = 0;
            uint narrow = 0;
            int r = 0;
            if (t.QueryInterface(CCT_IID_CODETABLE, wide) && wide != 0) r += 1;
            if (!t.QueryInterface(CCT_IID_CODETABLE, narrow) && narrow == 0) r += 2;
            if (!t.QueryInterface(0x7777, wide)) r += 4;
            return r;
        })");
    IZelCodeTable* stock = zelGetCodeTable("CT_TI_STOCK");
    ASSERT_NE(stock, nullptr);
    // Known reads the item at index 1, so the table needs at least two rows.
    ASSERT_GT(stock->GetCount(), 1);
    EXPECT_EQ(root.RunDWord(m, "int Count()"), static_cast<pal::DWORD>(stock->GetCount()));
    EXPECT_EQ(root.RunDWord(m, "int Known()"), 0u);
    EXPECT_EQ(root.RunDWord(m, "int Unknown()"), 0u);
    // 7 is 1 + 2 + 4, so all three rules held; a missing bit tells which one failed.
    EXPECT_EQ(root.RunDWord(m, "int Query()"), 7u);
}

TEST(ScriptBindings, FieldTablesRegisterReadAndChangeThroughModules) {
    ScriptRoot root;
    GetFieldEditorHandler();
    EXPECT_EQ(GetModuleFieldEditorHandler(), nullptr);  // no script running
    // Register leaves out the leading slash and gets "/grid" back. Only the second field has an
    // id. The third takes its array position 2 as id and index, so Read finds the ids in the order
    // 0, 2, 7. Passing false as the last argument of GetTable asks for the user's own changes
    // alone: this fails in Read, before any change, and works in OwnNameSeen after Change, where
    // the table holds just the one field that was set.
    const std::string m = root.Load("Fields", R"(
        String Register() {
            TFieldEditor fe;
            TableInfo ti;
            ti.url = "grid";
            ti.name = "Grid";
            ti.fields.resize(3);
            ti.fields[0].name = "a"; ti.fields[0].width = 10;
            ti.fields[1].id = 7; ti.fields[1].index = 3; ti.fields[1].name = "b";
            ti.fields[1].align = 6; ti.fields[1].visible = false;
            ti.fields[2].name = "c"; ti.fields[2].format = CFEF_DATE_YYYYMMDD;
            return fe.RegisterFieldEditorTable(Hwnd(0), ti);
        }
        int Read() {
            TZeldata zd;
            TableInfo ti;
            if (!zd.GetFieldTable("/grid", ti)) return 1;
            if (ti.url != "/grid" || ti.name != "Grid" || ti.version != 1) return 2;
            if (ti.fields.length() != 3) return 3;
            if (ti.fields[0].id != 0 || ti.fields[0].name != "a" || ti.fields[0].width != 10) return 4;
            if (ti.fields[1].id != 2 || ti.fields[1].index != 2 || ti.fields[1].format != 4) return 5;
            if (ti.fields[2].id != 7 || ti.fields[2].index != 3 || ti.fields[2].visible) return 6;
            TFieldEditor fe;
            if (fe.GetTable("/none", ti) || fe.GetTable("/grid", ti, false)) return 7;
            int16 version = 0;
            if (!fe.GetTableVersion("/grid", version, true) || version != 1) return 8;
            if (fe.DelTableField("/none", 1)) return 9;
            return 0;
        }
        void Change() {
            TFieldEditor fe;
            fe.SetTableName("/grid", "Renamed");
            FieldInfo f;
            f.id = 7; f.index = 0; f.name = "b2"; f.width = 44;
            fe.SetTableField("/grid", 7, f);
        }
        bool OwnNameSeen() {
            TFieldEditor fe;
            TableInfo ti;
            return fe.GetTable("/grid", ti, false) && ti.name == "Renamed" && ti.fields.length() == 1;
        })");
    EXPECT_EQ(root.RunText(m, "String Register()"), "/grid");
    EXPECT_EQ(root.RunDWord(m, "int Read()"), 0u);

    // Change returns nothing; RunDWord is used because it also releases the context, and its value
    // is ignored.
    root.RunDWord(m, "void Change()");
    EXPECT_EQ(root.RunDWord(m, "bool OwnNameSeen()") & 0xFF, 1u);
    // The module's changes reach the library's handler when the module goes.
    tagSTABLEINFO10 own;
    // While the module is loaded its changes stay with the module, so the library's handler has no
    // own table yet.
    EXPECT_FALSE(GetFieldEditorHandler()->GetTable("/grid", &own, kTableOwn));
    ASSERT_EQ(br_RTEseUnloadModule(root.engine, m.c_str()), 0);
    ASSERT_TRUE(GetFieldEditorHandler()->GetTable("/grid", &own, kTableOwn));
    EXPECT_EQ(own.name, "Renamed");
    // Checked first because operator[] on the map would insert an empty field 7 if it were
    // missing.
    ASSERT_EQ(own.fields.count(7), 1u);
    EXPECT_EQ(own.fields[7].name, "b2");
    EXPECT_EQ(own.fields[7].width, 44);

    // The first module is unloaded by now, so a new one does this. Unregistering must also remove
    // the table from the effective view, although own changes for it were stored just above.
    const std::string u = root.Load("Unreg", R"(
        bool Unregister() { TZeldata zd; return zd.UnregisterFieldTable("/grid"); })");
    EXPECT_EQ(root.RunDWord(u, "bool Unregister()") & 0xFF, 1u);
    EXPECT_FALSE(GetFieldEditorHandler()->GetTable("/grid", nullptr, kTableEffective));
}

TEST(ScriptBindings, ModalEditorThroughTheDialogLibrary) {
    // The dialog library stays loaded for the rest of the process once it is found. The engine is
    // made and released inside the fresh process, which ends without unwinding this frame.
    qbtest::InFreshProcess([] {
        ScriptRoot root;
        const std::string m = root.Load("Modal", R"(
            uint Edit(const String &in url) { TFieldEditor fe; return fe.DoModalFieldEditor(Hwnd(0), url); })");
        // Run cannot be used here: the argument has to be set between preparing the context and
        // executing it.
        const auto edit = [&](const char* url) {
            const HVDPRTECTX ctx = root.Prepare(m, "uint Edit(const String &in)");
            String* text = String::Create(url);
            br_RTEscSetArgObject(ctx, 0, text);
            EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
            const pal::DWORD r = br_RTEscGetReturnDWord(ctx);
            br_RTEscRelease(ctx);
            // The test holds its own reference to the string through the whole call and gives it
            // up only after the context is gone.
            text->Release();
            return r;
        };
        EXPECT_EQ(edit("OK"), 0u);  // no dialog library
        // The library is put in place between two calls of the same process, which shows that a
        // failed search is not remembered: the same "OK" gives 0 before and 1 after.
        std::filesystem::copy_file(ZD_COMMONDLG_STUB, root.trade + "/ZELCOMMONDLG.so");
        EXPECT_EQ(edit("OK"), 1u);
        EXPECT_EQ(edit("cancel"), 2u);
    });
}

TEST(ScriptBindings, ConvertsAnOldFieldSet) {
    ScriptRoot root;
    // The old set is on disk before this test first asks for the field manager. Old item ids are
    // one above the field ids: 6 means field 5 and 8 means field 7. Item 99 would be field 98,
    // which the table lacks, so it must be passed over.
    qbtest::WriteFile(root.user + "/usr_field.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INDEX>\n"
                      " <TR ID=\"old\" VER=\"1\"><FITEM ID=\"6\" VISIBLE=\"true\"/>"
                      "<FITEM ID=\"8\" VISIBLE=\"false\"/><FITEM ID=\"99\" VISIBLE=\"true\"/></TR>\n"
                      "</INDEX>\n");
    tagSTABLEINFO10 table;
    table.url = "conv";
    table.name = "Conv";
    // Each tuple is id, index and hidden. Field 5 starts hidden and field 9 has no item in the old
    // set, so both special cases of the conversion are covered.
    for (const auto& [id, index, hidden] : {std::tuple{5, 0, true}, {7, 1, false}, {9, 2, false}}) {
        tagSFIELDINFO10 f;
        f.id = static_cast<std::int16_t>(id);
        f.index = static_cast<std::int16_t>(index);
        f.hidden = hidden;
        f.name = "f" + std::to_string(id);
        table.fields[f.id] = f;
    }
    GetFieldEditorHandler();
    ASSERT_STREQ(RegisterFieldEditorTable(0, table), "/conv");
    // Makes sure the old set was really read; otherwise the failing conversions below would prove
    // nothing.
    ASSERT_TRUE(zelGetIFieldMgr()->HasUserFileSet("old"));

    const std::string m = root.Load("Conv", R"(
        bool Convert(const String &in key) { TFieldEditor fe; return fe.ConvertToFieldEditorTable(key, "/conv"); }
        bool Missing() { TFieldEditor fe; return fe.ConvertToFieldEditorTable("none", "/conv"); }
        bool NoTable() { TFieldEditor fe; return fe.ConvertToFieldEditorTable("old", "/nothing"); })");
    EXPECT_EQ(root.RunDWord(m, "bool Missing()") & 0xFF, 0u);
    // This failure must also leave the old set in place, as the conversion further down still
    // needs it.
    EXPECT_EQ(root.RunDWord(m, "bool NoTable()") & 0xFF, 0u);
    EXPECT_FALSE(GetFieldEditorHandler()->GetTable("/conv", nullptr, kTableOwn));  // nothing changed

    const std::string c = root.Load("Conv2", R"(
        bool Run() { TFieldEditor fe; return fe.ConvertToFieldEditorTable("old", "/conv"); })");
    EXPECT_EQ(root.RunDWord(c, "bool Run()") & 0xFF, 1u);
    tagSTABLEINFO10 out;
    // Conv2 is still loaded here, so a conversion reaches the library's handler at once, unlike
    // the changes made with SetTableField, which wait for the unload.
    ASSERT_TRUE(GetFieldEditorHandler()->GetTable("/conv", &out, kTableEffective));
    // The hidden field 5 keeps no place: item 6 (field 5) goes to 1, item 8 (field 7) to 2.
    EXPECT_EQ(out.fields[5].index, 1);
    EXPECT_TRUE(out.fields[5].visible);
    EXPECT_EQ(out.fields[7].index, 2);
    EXPECT_FALSE(out.fields[7].visible);
    EXPECT_EQ(out.fields[9].index, 2);  // not in the old set
    // A successful conversion uses up the old set, so it cannot be converted a second time.
    EXPECT_FALSE(zelGetIFieldMgr()->HasUserFileSet("old"));
}

TEST(ScriptBindings, SignOnRecordsAndSettings) {
    ScriptRoot root;
    root.wex.records = {zdtest::MakeSignOn("user1", 1, 'a', "C1", {"1234567"}),
                        zdtest::MakeSignOn("user2", 1, 'a', "C2", {"7654321"})};
    // Customer and Copies return 0 or the number of the first failed check. Customer reads the
    // record again after the setters and also checks that fields nobody set keep their starting
    // values. Copies checks that assigning a record copies its arrays: changing `pw` or `goods`
    // afterwards must not show in the copy, and assigning an empty record must clear the array
    // handle that the target held before.
    const std::string m = root.Load("SignOn", R"(
        int Accounts() {
            TSignOn so;
            AOMultiAccountInfo@ first = so.GetMultiAccountInfo(0);
            AOMultiAccountInfo@ none = so.GetMultiAccountInfo(5);
            AOMultiAccountInfo@ byNumber = so.GetMultiAccountInfo("user2");
            return so.GetMultiAccountCount() * 100 + (first !is null ? 10 : 0) + (none is null ? 1 : 0)
                   + (byNumber !is null ? 1000 : 0);
        }
        bool Logoff() { TSignOn so; return so.LogoffMultiAccount("user2"); }
        int Customer() {
            TSignOn so;
            const AOCustomerInfo@ before = so.GetAOCustomerInfo();
            if (before.cInvestRiskConfirmFlag != 48 || before.sInvest_use_by_days != 0) return 1;
            if (!so.SetCustInvestRiskConfirmFlag(89) || !so.SetCustTh_atho_smpn_yn(78)) return 2;
            if (!so.SetCustInvestUseByDays(30) || !so.SetCustFrsec_dela_cupr_srvc_req_yn(89)) return 3;
            const AOCustomerInfo@ c = so.GetAOCustomerInfo();
            if (c.cInvestRiskConfirmFlag != 89 || c.cTh_atho_smpn_yn != 78) return 4;
            if (c.sInvest_use_by_days != 30 || c.cFrsec_dela_cupr_srvc_req_yn != 89) return 5;
            if (c.cOnline_gb != 48 || c.strName != "") return 6;
            const AOEmployeeInfo@ e = so.GetAOEmployeeInfo();
            if (e.cEmp_grd_cod != 0 || e.cIp_chg_ds != 48) return 7;
            const AOUserInfo@ u = so.GetAOUserInfo();
            if (u.sCMID != 0 || u.strChannelID != "") return 8;
            const AOBusinessInfo@ b = so.GetAOBusinessInfo();
            if (b.strPrevBusinessDate != "") return 9;
            if (so.GetMultiAccountList() !is null || so.IsAvailableMultiAccount("1234567")) return 10;
            return 0;
        }
        int Copies() {
            AOCustomerInfo a;
            a.strName = "x";
            uint8[] pw = {1, 2};
            @a.acGyejaPassword = @pw;
            AOCustomerInfo b;
            b = a;
            pw[0] = 9;
            if (b.strName != "x" || b.acGyejaPassword.length() != 2 || b.acGyejaPassword[0] != 1) return 1;
            AOMultiAccountInfo m;
            AOCustomerCommodityInfo[] goods(1);
            goods[0].strPrd_cod = "P1";
            @m.aoCommodity = @goods;
            m.cTiup_gb = 65;
            AOMultiAccountInfo n;
            n = m;
            goods[0].strPrd_cod = "P2";
            if (n.aoCommodity[0].strPrd_cod != "P1" || n.cTiup_gb != 65) return 2;
            AOMultiAccountInfo empty;
            n = empty;
            if (n.aoCommodity !is null) return 3;
            return 0;
        }
        bool Constants() {
            return CAOCI_PKI_GB1_EXPIRED == 51 && CAOCI_HTS_GRADE_VIP == 118 && CSO_CUSTOMER == 2
                   && CFEF_INWHERE_USERANDSYSTEM == 3 && CFEF_DATE_MMDD == 6 && CCT_IID_CODETABLE == 0x8101;
        }
        bool ProfitRateZero() { TZeldata zd; return zd.IsProfitRateZero(); }
        int CMID() { TSignOn so; return so.GetCMID(); }
        uint UserType() { TSignOn so; return so.GetUserType(); }
        String Password() { TSignOn so; return so.GetCommPassword(); })");
    // Two accounts give 200, the first one found adds 10, index 5 past the end being null adds 1,
    // and the lookup by user name adds 1000: 1211.
    EXPECT_EQ(root.RunDWord(m, "int Accounts()"), 1211u);
    EXPECT_EQ(root.RunDWord(m, "bool Logoff()") & 0xFF, 1u);
    // Compared as a whole list: reading the accounts set nothing, and the logoff set exactly one
    // key.
    EXPECT_EQ(root.wex.set_keys, std::vector<int>{40});
    EXPECT_EQ(root.RunDWord(m, "int Customer()"), 0u);
    EXPECT_EQ(root.RunDWord(m, "int Copies()"), 0u);
    EXPECT_EQ(root.RunDWord(m, "bool Constants()") & 0xFF, 1u);
    EXPECT_EQ(root.RunDWord(m, "bool ProfitRateZero()") & 0xFF, 1u);

    // The test mode is off without a file, and off when the file does not switch it on.
    EXPECT_EQ(root.RunDWord(m, "int CMID()"), 0u);
    EXPECT_EQ(root.RunText(m, "String Password()"), "");
    const std::string ini = root.trade + "/vdp.ini";
    qbtest::WriteFile(ini, "[VDP]\nUseFakeSignOn=0\n[SignOn]\nUserUserType=3\n");
    // Only the file is given, so the other members keep their defaults. The setting stays in force
    // while the file is rewritten below, and the new content counts without another call, so the
    // file is read again for later queries.
    SetSignOnTestMode({ini});
    EXPECT_EQ(root.RunDWord(m, "uint UserType()"), 0u);
    // On: the file's values, and the setting's defaults where the file has none.
    qbtest::WriteFile(ini, "[VDP]\nUseFakeSignOn=1\n[SignOn]\nUserUserType=3\n");
    // The file has no value for this one, so the default 8567 shows, while the user type 3 comes
    // from the file.
    EXPECT_EQ(root.RunDWord(m, "int CMID()"), 8567u);
    EXPECT_EQ(root.RunDWord(m, "uint UserType()"), 3u);
    EXPECT_EQ(root.RunText(m, "String Password()"), "");
    // The same file with other fallbacks: 12 and "other" appear because the file still names
    // neither value.
    SetSignOnTestMode({ini, 12, 1, "other"});
    EXPECT_EQ(root.RunDWord(m, "int CMID()"), 12u);
    EXPECT_EQ(root.RunText(m, "String Password()"), "other");
    qbtest::WriteFile(ini, "[VDP]\nUseFakeSignOn=1\n[SignOn]\nUserCommPassword=123456789012\n");
    // The file's value wins over the fallback "other" and is cut to its first 8 characters:
    // 123456789012 becomes 12345678.
    EXPECT_EQ(root.RunText(m, "String Password()"), "12345678");
}
