// The repair tool: what it checks and reports, and the launcher it starts on Yes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "pal/msgbox.h"
#include "pal/registry.h"
#include "qbtest.h"
#include "repair.h"

namespace fs = std::filesystem;

namespace {

TEST(RepairTool, ReportsItsChecksAndStartsTheLauncherOnYes) {
    const std::string trade = qbtest::MakeInstallRoot("repair") + "/trade";
    fs::create_directories(trade + "/system/log");
    qbtest::WriteFile(trade + "/QBStarter", "#!/bin/sh\ntouch \"$0.started\"\n");
    ::chmod((trade + "/QBStarter").c_str(), 0755);
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade);
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\OPTIONS",
                            "NORMAL_TERMINATE", 0);

    std::string asked;
    // Answers the question box with Yes and keeps its text for the check below.
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        asked = text;
        return pal::IDYES;
    });
    EXPECT_EQ(repairtool::Run(trade), 0);
    // The hook holds a reference to the local `asked`, so it is taken out before that string goes
    // away.
    pal::SetMessageBoxHook({});
    const std::string report = qbtest::ReadFile(trade + "/system/log/repair.log");
    EXPECT_NE(report.find("[ OK ] program QBStarter"), std::string::npos) << report;
    EXPECT_NE(report.find("[FAIL] program FetchUpdate"), std::string::npos);
    EXPECT_NE(report.find("[ OK ] registry OPTIONS NORMAL_TERMINATE is 0"), std::string::npos);
    EXPECT_NE(report.find("[ OK ] registry Path names the installation"), std::string::npos);
    EXPECT_NE(asked.find("Start Quillbarrow now?"), std::string::npos);
    // The launcher runs detached and Run does not wait for it, so the marker is polled: 1000
    // rounds of 10 ms, about 10 seconds at most.
    for (int i = 0; i < 1000 && !fs::exists(trade + "/QBStarter.started"); ++i)
        ::usleep(10000);
    EXPECT_TRUE(fs::exists(trade + "/QBStarter.started"));
}

}  // namespace
