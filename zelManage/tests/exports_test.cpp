// The library's exported functions, through the shared library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "pal/clock.h"
#include "zelManage/zelmng.h"

namespace {

// Looks each name up with dlsym across the symbols loaded into the process. A function exported
// under a mangled C++ name would not be found by its plain spelling, so the lookup also proves C
// linkage.
TEST(ExportsTest, EveryExportIsAPlainCName) {
    // The strings are matched literally, including spellings such as mcfg_SetRessetPin and
    // zelmng_ContorlTrace. Tidying one here would ask for a different symbol.
    const char* const names[] = {
        "mcfg_GetIPreference",
        "mcfg_IsMultiScreenPin",
        "mcfg_IsAccountPINSave",
        "mcfg_GetAccountPIN",
        "mcfg_SetAccountPINSave",
        "mcfg_GetContentFont",
        "mcfg_IsContentFont",
        "mcfg_GetColorTheme",
        "mcfg_GetUiFont",
        "mcfg_IsUiFont",
        "mcfg_SetConfirmPopupOrder",
        "mcfg_IsConfirmPopupOrder",
        "mcfg_SetDealConfirmPopup",
        "mcfg_IsDealConfirmPopup",
        "mcfg_SetDefaultOrderValue",
        "mcfg_GetDefaultOrderValue",
        "mcfg_SetDefaultMainAccount",
        "mcfg_GetDefaultMainAccount",
        "mcfg_SetAlwaysOnTop",
        "mcfg_IsAlwaysOnTop",
        "mcfg_SetAutoSaveSetting",
        "mcfg_IsAutoSaveSetting",
        "mcfg_ResetAllSetting",
        "mcfg_SetPreferenceData",
        "mcfg_GetPreferenceData",
        "mcfg_SetNVDR",
        "mcfg_IsNVDR",
        "mcfg_SetMaxOrderValue",
        "mcfg_GetMaxOrderValue",
        "mcfg_SetNoticeMessage",
        "mcfg_IsNoticeMessage",
        "mcfg_SetRessetPin",
        "mcfg_IsResetPin",
        "mcfg_SetResetAllSetting",
        "mcfg_IsResetAllSetting",
        "mcfg_SetMinimumOrderValue",
        "mcfg_GetMinimumOrderValue",
        "zelmng_basetime",
        "zelmng_loginstance",
        "zelmng_logerase",
        "zelmng_log_onoff",
        "zelmng_nlog",
        "zelmng_clog",
        "zelmng_logrq",
        "zelmng_logsave",
        "zelmng_mnglog_encrypt",
        "zelmng_logclear",
        "zelmng_GetIUserTrace",
        "zelmng_NormalTrace",
        "zelmng_ScreenTrace",
        "zelmng_NormalTrace2",
        "zelmng_ScreenTrace2",
        "zelmng_ContorlTrace",
        "zelmng_ContorlTrace2",
        "zelmng_CodeTrace",
        "zelmng_Dialog_Start",
        "zelmng_Dialog_End",
        "zelmng_Alert",
        "zelmng_Alert2",
        "zelmng_GetLoginTime",
        "zelmng_GetLoginDate",
        "zelmng_GetCurrentTime",
        "zelmng_GetCurrentDate",
        "zelmng_CreateTime2",
        "zelmng_CloseTime",
        "zelmng_TrCloseTime",
        "zelmng_EventID",
        "zelmng_ClientTrLog",
        "zelmng_TrLog",
        "zelmng_ConfigStart",
        "zelmng_ConfigApply",
        "zelmng_Config2Apply",
        "zelmng_ConfigEnd",
        "zelmng_Config2End",
        "zelmng_Config",
        "zelmng_Config2",
        "zelmng_Config_Clear",
        "zelmng_GetIConsole",
        "zelmng_WexLog",
    };
    // Pins the length of the list, so adding or dropping a name has to be matched by a change to
    // this number.
    EXPECT_EQ(std::size(names), 79u);
    for (const char* name : names)
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// Compares two routes to one store: the exported functions, which answer constants while the store
// is inactive, and the interface's own methods, which read the record even then. The steps depend
// on their order: inactive reads, ignored writes, activation, real writes, reset, deactivation.
TEST(ExportsTest, InactiveStoreAnswersFixedValuesAndChangesNothing) {
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    ASSERT_NE(preference, nullptr);
    // The store is shared by the whole process, so the test stops here if something has already
    // activated it. The constants below hold only in the inactive state.
    ASSERT_EQ(preference->IsActive(), 0);

    // Holds two independent pairs: exported must equal fixed, and slot must equal record.
    struct Case {
        const char* name;
        int exported;
        int fixed;
        int slot;
        int record;
    };
    // Calls run in row order while the array is built, before any comparison. GetDefaultOrderValue
    // shows the difference between the routes: 1 from the export, 50000 from the interface. The
    // last row has no interface read, so its second pair is just 1 and 1.
    const Case cases[] = {
        {"IsMultiScreenPin", mcfg_IsMultiScreenPin(), 1, preference->IsMultiScreenPin(), 1},
        {"IsAccountPINSave", mcfg_IsAccountPINSave(), 0, preference->IsAccountPINSave(), 0},
        {"GetContentFont", mcfg_GetContentFont(), 0, preference->GetContentFont(), 0},
        {"IsContentFont(0)", mcfg_IsContentFont(0), 0, preference->IsContentFont(0), 1},
        {"GetColorTheme", mcfg_GetColorTheme(), 0, preference->GetColorTheme(), 1},
        {"GetUiFont", mcfg_GetUiFont(), 0, preference->GetUiFont(), 0},
        {"IsUiFont(0)", mcfg_IsUiFont(0), 0, preference->IsUiFont(0), 1},
        {"IsConfirmPopupOrder", mcfg_IsConfirmPopupOrder(), 1, preference->IsConfirmPopupOrder(), 1},
        {"IsDealConfirmPopup", mcfg_IsDealConfirmPopup(), 1, preference->IsDealConfirmPopup(), 1},
        {"GetDefaultOrderValue", mcfg_GetDefaultOrderValue(), 1, preference->GetDefaultOrderValue(), 50000},
        {"IsAlwaysOnTop", mcfg_IsAlwaysOnTop(), 1, preference->IsAlwaysOnTop(), 0},
        {"IsAutoSaveSetting", mcfg_IsAutoSaveSetting(), 0, preference->IsAutoSaveSetting(), 1},
        {"IsNVDR", mcfg_IsNVDR(), 1, preference->IsNVDR(), 0},
        {"GetMaxOrderValue", mcfg_GetMaxOrderValue(), 1, preference->GetMaxOrderValue(), 10000000},
        {"IsNoticeMessage", mcfg_IsNoticeMessage(), 1, preference->IsNoticeMessage(), 1},
        {"IsResetPin", mcfg_IsResetPin(), 1, preference->IsResetPin(), 0},
        {"IsResetAllSetting", mcfg_IsResetAllSetting(), 0, preference->IsResetAllSetting(), 0},
        {"GetMinimumOrderValue", mcfg_GetMinimumOrderValue(), 1, preference->GetMinimumOrderValue(), 50000},
        {"ResetAllSetting", mcfg_ResetAllSetting(), 0, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.exported, c.fixed) << c.name;
        EXPECT_EQ(c.slot, c.record) << c.name;
    }
    // The two text getters stand apart because the table holds only ints. Inactive, they give an
    // empty string rather than null.
    EXPECT_STREQ(mcfg_GetAccountPIN(), "");
    EXPECT_STREQ(mcfg_GetDefaultMainAccount(), "");

    // Setters do nothing while inactive; after activation the record still holds its
    // construction values.
    mcfg_SetAlwaysOnTop(1);
    // The values written here differ from the construction values, for example 7 against 50000, so
    // a write that slipped through would show after activation.
    mcfg_SetDefaultOrderValue(7);
    mcfg_SetDefaultMainAccount("999");
    mcfg_SetAccountPINSave(1, "2468");
    mcfg_SetNVDR(1);
    mcfg_SetMinimumOrderValue(3);
    // From here the same exports read the record instead of their constants.
    preference->SetActive(1);
    // 0 rules out two errors at once, since both the inactive constant and the ignored write were
    // 1.
    EXPECT_EQ(mcfg_IsAlwaysOnTop(), 0);
    EXPECT_EQ(mcfg_GetDefaultOrderValue(), 50000);
    EXPECT_STREQ(mcfg_GetDefaultMainAccount(), "");
    EXPECT_EQ(mcfg_IsAccountPINSave(), 0);
    EXPECT_EQ(mcfg_IsNVDR(), 0);
    EXPECT_EQ(mcfg_GetMinimumOrderValue(), 50000);
    // The inactive answer was 0, so 1 shows that the export now reads the record.
    EXPECT_EQ(mcfg_GetColorTheme(), 1);
    EXPECT_EQ(mcfg_IsContentFont(0), 1);

    mcfg_SetAlwaysOnTop(1);
    // A null PIN is accepted together with the save flag, and the flag is still stored.
    mcfg_SetAccountPINSave(1, nullptr);
    EXPECT_EQ(mcfg_IsAlwaysOnTop(), 1);
    EXPECT_EQ(mcfg_IsAccountPINSave(), 1);
    // Returns 1 when active, against 0 in the table above, and puts the always-on-top flag back to
    // 0.
    EXPECT_EQ(mcfg_ResetAllSetting(), 1);
    EXPECT_EQ(mcfg_IsAlwaysOnTop(), 0);

    // The record holds 0 after the reset, so the 1 that follows is the inactive constant again.
    // Deactivating also restores the state the test began with.
    EXPECT_EQ(preference->Deactivate(), 1);
    EXPECT_EQ(mcfg_IsAlwaysOnTop(), 1);
}

// The expected values fit a cut to 16 bits followed by adding 5000 to results below 5000. 70000
// becomes 70000 - 65536 = 4464, then 9464, while 5007 and 65535 stay as they are.
TEST(ExportsTest, EventIdsAreRaisedTo5000) {
    const std::pair<int, int> cases[] = {{7, 5007}, {5007, 5007}, {70000, 9464}, {0, 5000}, {65535, 65535}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zelmng_EventID(in), out) << in;
}

// The pointer and the free functions reach the same recorder, so records made through the exports
// are read back through the pointer. The base time is set before the start, and the reports are
// taken before the stop.
TEST(ExportsTest, TraceExportsRecordThroughTheProcessRecorder) {
    zelmng::IUserTrace* trace = zelmng_GetIUserTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_NE(zelmng_GetIConsole(), nullptr);
    // Nothing is recorded before the start.
    zelmng_NormalTrace(5, 1000, 7, "early");
    zelmng_WexLog("early");

    // Microseconds since 1970 do not fit in 32 bits, so both values are passed as low and high
    // halves. The counter is read right after the clock so that the pair describes the same
    // moment.
    const auto micro = static_cast<std::uint64_t>(std::time(nullptr)) * 1000000ull;
    const auto counter = static_cast<std::uint64_t>(pal::QueryPerformanceCounter());
    trace->SetBaseTime(static_cast<pal::DWORD>(micro), static_cast<pal::DWORD>(micro >> 32),
                       static_cast<pal::DWORD>(counter), static_cast<pal::DWORD>(counter >> 32));
    trace->Start();
    EXPECT_EQ(zelmng_GetCurrentDate(), trace->GetLoginDate());

    zelmng_NormalTrace(5, 1000, 7, "a b");
    EXPECT_EQ(zelmng_ScreenTrace2(5, 1000, 8, "%s-%d", "n", 3), 0);
    const std::string overlong(5000, 'x');
    // The overlong text returns 5000 instead of 0 and leaves no record, which is why the report
    // below goes from E=0008 straight to E=0010.
    EXPECT_EQ(zelmng_NormalTrace2(5, 1000, 9, "%s", overlong.c_str()), 5000);
    zelmng_CodeTrace(5, 1000, 10, "005930");
    int count = 0;
    // The count is written through the pointer. It is 3: neither the early call nor the overlong
    // one is included.
    const std::string report = trace->GetEventReport(61440, &count);
    EXPECT_EQ(count, 3);
    // regex_match must cover the whole report, so an extra record would fail it. Only the nine
    // time digits may vary. The space in "a b" comes back as an underscore, and CodeTrace's text
    // is under CO instead of ET.
    EXPECT_TRUE(std::regex_match(report, std::regex("T=\\d{9};S=01000;E=0007;ET=a_b\\|"
                                                    "T=\\d{9};S=01000;E=0008;ET=n-3\\|"
                                                    "T=\\d{9};S=01000;E=0010;CO=005930\\|")))
        << report;

    // Setting records made from texts keep "|" and ";" out of the batch.
    EXPECT_EQ(zelmng_Config(12345, 0x10007, "a|b", "c;d"), 0);
    // The null text gives empty brackets. In the call before, id 0x10007 is reported as 0007, so
    // only its low 16 bits remain.
    EXPECT_EQ(zelmng_Config2(12345, 8, 42, nullptr), 0);
    const std::string settings = trace->GetSettingReport(61440, &count);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(std::regex_match(settings, std::regex("T=\\d{9};S=12345\\|0007=a\\*b\\(c!d\\);"
                                                      "T=\\d{9};S=12345\\|0008=42\\(\\);")))
        << settings;
    // The recorder outlives this test, so it is stopped rather than left running for later ones.
    trace->Stop();
}

}  // namespace
