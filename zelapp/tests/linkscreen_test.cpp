// The user's linked-screen files and the browser zoom check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_builders.h"
#include "pal/registry.h"
#include "qbtest.h"
#include "zelapp/zelapp.h"
#include "zelcore_testing.h"

namespace {

// The linked-screen reader looks for its files in this folder, so each case below is just a file
// name and its text.
void WriteUser(const std::string& name, const std::string& text) {
    qbtest::WriteFile(zctest::ChildTrade() + "/User/" + name, text);
}

}  // namespace

TEST(LinkScreens, FileLinesFileNamesAndNames) {
    // The callback writes the screen table and the access data that the facility loads further
    // down. When the helper returns true there is nothing left to do here.
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            root.WriteSystemData("uicontent.dat",
                                 zctest::BuildUiContent({{1004, 1, {"", "Watch", "scr1004.dll"}},
                                                         {2222, 1, {"", "Chart", "scr2222.dll"}}}));
            root.WriteSystemData("AccessControl.dat", zctest::BuildAccessControl(16, {1004, 2222}, {{4, 4}}));
        }))
        return;

    // Traced by line: the comment, the blank line, "-5" and "/2222" give nothing. "   1004  "
    // gives 1004, "2010abc" gives its leading 2010 and the tabbed "0" gives 0, so the result is
    // {1004, 2010, 0}.
    WriteUser("0007.ltf", "// my links\r\n\r\n   1004  \r\n-5\n2010abc\n\t0\n/2222\n");
    // Numbers are padded to four digits, so 7 reads "0007.ltf", while a longer one such as 12345
    // is used as it is.
    WriteUser("12345.ltf", "2222\n");
    WriteUser("0042.LTF", "1004\n");  // another case
    struct Case {
        int screen;
        std::vector<int> numbers;
        bool found;
    } const cases[] = {
        {7, {1004, 2010, 0}, true},
        {12345, {2222}, true},
        {42, {1004}, true},
        {8, {}, false},
    };
    for (const Case& c : cases) {
        // The 99 must be gone afterwards, even for screen 8, which has no file: the list is
        // replaced, never appended to.
        std::vector<int> numbers{99};
        EXPECT_EQ(zelapp::ReadLinkScreenFile(c.screen, numbers), c.found) << c.screen;
        EXPECT_EQ(numbers, c.numbers) << c.screen;
    }

    // Names from the facility's screen table, appended; a screen it lacks keeps its place.
    std::vector<int> numbers;
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(zelapp::GetLinkScreenList(7, numbers, names), 3u);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "", "", ""}));  // no facility yet

    zctest::App();
    zctest::TestFacility facility;
    const std::string roles = zctest::ListItems({"1"});
    facility.LoadUIContentInfo(nullptr, roles.data(), 1, nullptr, 0, 0);
    SetZelFacility(&facility);
    names.clear();
    EXPECT_EQ(zelapp::GetLinkScreenList(7, numbers, names), 3u);
    EXPECT_EQ(numbers, (std::vector<int>{1004, 2010, 0}));
    // 2010 and 0 aren't in the screen table, and their empty names keep both lists in step.
    EXPECT_EQ(names, (std::vector<std::string>{"Watch", "", ""}));
    EXPECT_EQ(zelapp::GetLinkScreenList(8, numbers, names), 0u);
    EXPECT_TRUE(numbers.empty());
    SetZelFacility(nullptr);
}

TEST(BrowserZoom, TheLeadingVersionNumberDecides) {
    // Has to come before the loop, which records versions in the registry.
    EXPECT_EQ(nmZoom::IsUsableIEZoom(), 0);  // nothing recorded
    const struct {
        const char* version;
        // The number is compared by value and 7 is the lowest that passes. Compared as text,
        // "10.0" would sort before "7.0" and fail. A version without a leading number counts as
        // unusable.
        int usable;
    } cases[] = {{"6.0", 0}, {"7.0", 1}, {"9.11", 1}, {"10.0", 1}, {"11.0.9600", 1}, {"", 0}, {"beta", 0}};
    for (const auto& c : cases) {
        pal::Registry::SetValue(pal::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", "Version",
                                pal::RegValue::FromString(c.version));
        EXPECT_EQ(nmZoom::IsUsableIEZoom(), c.usable) << c.version;
    }
}
