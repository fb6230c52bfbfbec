// Server lists: the INI files becoming the SVRINFO values, the options bar, page addresses and
// name lookups off the UI thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pal/message.h"
#include "pal/registry.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "server_settings.h"
#include "starter_services.h"

namespace fs = std::filesystem;
using namespace qbstarter;

namespace {

const char kList[] =
    "[THAI]\nC_DOMAIN=conn.example\nC_PORT=80\nC_IP1=10.0.0.1\nC_IP2=10.0.0.2\n"
    "C_DN_DOMAIN=down.example\nC_DN_PORT=8000\nC_DN_IP1=10.1.0.1\nC_DN_IP2=10.1.0.2\n"
    "S_DOMAIN=staff.example\nS_PORT=9000\nS_IP1=10.2.0.1\nS_IP2=10.2.0.2\nS_DN_DOMAIN=sdown.example\n"
    "S_DN_PORT=9100\nS_DN_IP1=10.3.0.1\nS_DN_IP2=10.3.0.2\nS_DNS=N\n";

std::string Svr(const char* name) {
    return pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\SVRINFO", name)
        .value_or("<none>");
}
// A missing value reads as 0xFFFFFFFF, which is no port in the table, so a value that was not
// written fails the comparison.
pal::DWORD SvrDword(const char* name) {
    return pal::Registry::GetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\SVRINFO", name)
        .value_or(0xFFFFFFFF);
}

// Writes both INI files but loads nothing, so a test can still add files before it calls
// LoadSettings. The name goes into the folder's name, to give each case a folder of its own.
ServerSettings MakeSettings(const std::string& name, const std::string& config) {
    qbtest::ResetRegistry();  // each case writes its values into an empty registry
    ServerSettings s;
    s.launcher_folder = qbtest::MakeTempSubdir(qbtest::PerTest(name));
    qbtest::WriteFile(s.launcher_folder + "/system data/server_list.ini", kList);
    qbtest::WriteFile(s.launcher_folder + "/system data/server_config.ini", config);
    return s;
}

TEST(ServerSettings, ConnectionSettingsBecomeTheSvrinfoValues) {
    struct Case {
        const char* name;
        const char* config;
        bool test_mode;
        const char* server;
        pal::DWORD port;
        const char* download;
        pal::DWORD download_port;
        const char* channel;
        const char* domain;
    };
    // The row "thai" shows the choice: LOCATION=THAI takes the second addresses (C_IP2, C_DN_IP2)
    // and keeps port 80, where the rows without it take the first ones and 443.
    const Case cases[] = {
        // No LOCATION: the location flag stays clear, but the addresses are those outside THAI,
        // and port 80 becomes 443.
        {"no-location", "[SERVER]\nSERVER=THAI\nUSE_DNS=N\n", false, "10.0.0.1", 443, "10.1.0.1", 8000, "DC",
         "conn.example"},
        {"thai", "[SERVER]\nSERVER=THAI\nUSE_DNS=N\nLOCATION=THAI\n", false, "10.0.0.2", 80, "10.1.0.2", 8000,
         "DC", "conn.example"},
        // Stored ports win; a stored 80 still becomes 443 outside THAI.
        {"stored", "[SERVER]\nSERVER=THAI\nUSE_DNS=N\nLAST_PORT=80\nLAST_DN_PORT=7777\n", false, "10.0.0.1",
         443, "10.1.0.1", 7777, "DC", "conn.example"},
        // Name resolution on: the addresses wait for the lookups.
        {"dns", "[SERVER]\nSERVER=THAI\nUSE_DNS=Y\n", false, "", 443, "", 8000, "DC", "conn.example"},
        // Staff in test mode: no lookups, no host names.
        {"staff-test", "[SERVER]\nSERVER=THAI\nUSER=STAFF\nUSE_DNS=Y\nLOCATION=THAI\n", true, "10.2.0.2",
         9000, "10.3.0.2", 9100, "MV", ""},
    };
    for (const auto& c : cases) {
        ServerSettings s = MakeSettings(c.name, c.config);
        s.LoadSettings();
        // The flag is looked at between the two loads, so it is what LoadSettings made of a
        // configuration without LOCATION.
        if (std::string(c.name) == "no-location") {
            EXPECT_FALSE(s.location_flag);
        }
        // LoadConnection comes after LoadSettings, and the checks below read its result back from
        // the registry, not from the object.
        s.LoadConnection(c.test_mode);
        EXPECT_EQ(Svr("SERVER"), c.server) << c.name;
        EXPECT_EQ(SvrDword("PORT"), c.port) << c.name;
        EXPECT_EQ(Svr("SERVER_DOWNLOAD"), c.download) << c.name;
        EXPECT_EQ(SvrDword("PORT_DOWNLOAD"), c.download_port) << c.name;
        EXPECT_EQ(Svr("CHANNEL"), c.channel) << c.name;
        EXPECT_EQ(Svr("SERVER_CONNECT_DOMAIN"), c.domain) << c.name;
    }
}

TEST(ServerSettings, DisplaySettingsOptionsBarAndPageAddresses) {
    ServerSettings s = MakeSettings(
        "display",
        "[SERVER]\nUSER=STAFF\nSERVER=THAI_DEV\nLOCATION=ABROAD\nDOWNLOAD=N\nSHOW_USER=Y\nSHOW_LOGIN_USER=Y\n"
        "SHOW_MVTRIAL=Y\n[TEST]\nC01=111\n");
    // This has to be in place before LoadSettings, after which version_text is expected to hold
    // the LAST value. It goes into "system", not into "system data" with the server files.
    qbtest::WriteFile(s.launcher_folder + "/system/version.ini", "[Quillbarrow]\nLAST=V2.5\n");
    s.LoadSettings();
    // USER=STAFF must give 3 both in the object and in the registry value LOGIN_USER_TYPE.
    EXPECT_EQ(s.user_type, 3);
    EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\OPTIONS",
                                      "LOGIN_USER_TYPE"),
              3u);
    EXPECT_EQ(s.server_choice, 1);
    EXPECT_TRUE(s.download_off);
    EXPECT_FALSE(s.show_announcement);  // abroad on the development server
    EXPECT_EQ(s.version_text, "V2.5");
    // C01 fills index 0: the keys count from one, the array from zero.
    EXPECT_EQ(s.customer_ids[0], "111");
    // None of the files written here holds 8007, so this identifier has to be there without a
    // [TEST] entry for it.
    EXPECT_EQ(s.staff_ids[4], "8007");

    s.BuildOptionsBar();
    EXPECT_TRUE(s.OptionsBarShown());
    EXPECT_TRUE(s.regions[0].present);
    EXPECT_FALSE(s.regions[2].present);
    EXPECT_TRUE(s.regions[12].present);
    // The left edge is 544 plus four steps of 60, which makes 784.
    EXPECT_EQ(s.regions[17].rect.left, 544 + 4 * 60);
    EXPECT_EQ(s.regions[22].rect.bottom, 45);

    EXPECT_EQ(s.MakePageAddress(991), std::string(kDefaultBaseLink) + "openaccount");
    EXPECT_EQ(s.MakePageAddress(4), std::string(kDefaultBaseLink) + "forgotpassword");
    // A number without a page gives an empty string, not the bare base link.
    EXPECT_EQ(s.MakePageAddress(7), "");
}

// Keeps the lookup replies in the order they arrive. Only the two message numbers used by the test
// are recorded, so other window traffic can't upset the counts it waits for; everything still goes
// on to HostWindow.
class LookupTarget : public paltest::HostWindow {
public:
    std::vector<std::pair<pal::UINT, pal::LPARAM>> replies;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_USER + 1 || message == pal::WM_USER + 2) replies.emplace_back(message, lParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(NameLookup, AnswersByAPostedMessageWithTheErrorInTheHighWord) {
    paltest::GuiApp();
    LookupTarget target;
    NameLookup lookup;
    // An empty name is refused at once. The first recorded reply must then be the one for
    // localhost.
    EXPECT_FALSE(lookup.Start("", target.m_hWnd, pal::WM_USER + 1));
    ASSERT_TRUE(lookup.Start("localhost", target.m_hWnd, pal::WM_USER + 1));
    // The reply is a posted message, so it is delivered only while this thread pumps its messages;
    // a plain sleep would never see it.
    ASSERT_TRUE(paltest::PumpUntil([&] { return !target.replies.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(target.replies[0].first, pal::WM_USER + 1);
    // The whole parameter is zero on success, not just its high word.
    EXPECT_EQ(target.replies[0].second, 0);
    EXPECT_EQ(lookup.Address(), "127.0.0.1");

    // The top-level name "invalid" is reserved and never resolves. The same object is used again
    // with another message number, which shows that a failed lookup also clears the address left
    // by the first one.
    ASSERT_TRUE(lookup.Start("no-such-host.invalid", target.m_hWnd, pal::WM_USER + 2));
    // The first reply stays in the list, so the wait is for a count of two.
    ASSERT_TRUE(paltest::PumpUntil([&] { return target.replies.size() == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(target.replies[1].first, pal::WM_USER + 2);
    EXPECT_NE(pal::HIWORD(static_cast<pal::DWORD>(target.replies[1].second)), 0);
    EXPECT_EQ(lookup.Address(), "");
}

}  // namespace
