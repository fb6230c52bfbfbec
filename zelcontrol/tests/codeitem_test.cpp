// Code list items and the code and group lookups.

#include <memory>

#include "pal/text.h"
#include "trading_env.h"
#include "zelcontrol/codeitem.h"

using namespace tradingtest;

namespace {

using CodeLookupTest = TradingTest;

TEST_F(CodeLookupTest, ItemsBorrowOrOwnTheirTexts) {
    std::string code = "A000001", name = K("삼성");
    // The first argument chooses the storage: 1 keeps the caller's pointers, so both strings must
    // outlive the item, while 0 makes the item hold its own copies.
    CexCodeItem borrowed(1, code.c_str(), name.c_str()), owned(0, code.c_str(), name.c_str());
    EXPECT_EQ(owned.itemMark, 0);
    EXPECT_EQ(owned.thirdText, "");
    // Edited in place rather than reassigned, so the borrowed pointer sees the change: "A000001"
    // reads back as "AB00001".
    code[1] = 'B';
    name.clear();
    EXPECT_STREQ(borrowed.GetCode(), "AB00001");
    EXPECT_STREQ(borrowed.GetName(), "");
    EXPECT_STREQ(owned.GetCode(), "A000001");
    EXPECT_EQ(std::string(owned.GetName()), K("삼성"));
}

TEST_F(CodeLookupTest, CodesAreFoundInTheSelectedTablesInTheirOrder) {
    const char* own = nullptr;
    int table = 0;
    EXPECT_EQ(FindCodeInTables("I03", 7, &own, &table), 1);
    EXPECT_EQ(table, 80000132);
    EXPECT_EQ(FindCodeInTables("J000001", CCES_ELW, &own, &table), 1);
    EXPECT_EQ(table, 80000131);
    EXPECT_EQ(FindCodeInTables("I03", CCES_STOCK, &own, &table), 0);
    tables.missing = {80000131};
    // Earlier lookups left a table number here; clearing it lets the check below prove that a
    // failed lookup writes nothing.
    table = 0;
    EXPECT_EQ(FindCodeInTables("I03", 7, &own, &table), 0);  // the ELW table is missing: no further look
    EXPECT_EQ(table, 0);
    // Unlike the lookup above, this one gets past 80000131, still marked missing, and finds the
    // code in the next table given.
    EXPECT_EQ(FindTableOfCode({80000131, 80000132}, "I03"), 80000132);
    EXPECT_EQ(FindTableOfCode({80000130}, "I03"), -1);
}

TEST_F(CodeLookupTest, GroupsAreClassifiedListedAndFilled) {
    zelcontrol::trading::GroupServices g;
    std::vector<std::string> boxes;
    int added = 0;
    g.groupList = [](zeldata::TextList& k, zeldata::TextList& n) {
        k = {"700", "701"};
        n = {"one", "two"};
        return 2;
    };
    // "701" is in both lists, so classifying it shows which kind wins: the watch group.
    g.shortGroups = [](zeldata::TextList& c, zeldata::TextList& n) {
        c = {"701", "S1"};
        n = {"s", "t"};
        return true;
    };
    g.groupItems = [](int group, zeldata::TextList& c, zeldata::TextList& n) {
        EXPECT_EQ(group, 700);
        // One code for each path: a plain stock, an index whose leading U is dropped ("UI03" gives
        // "I03"), a code with % that is left out, and a plain index.
        c = {"A000001", "UI03", "A%1", "I02"};
        n = {"a", "u", "pct", "i"};
        return 4;
    };
    // Group 700 is exactly at the limit of 25, so one more is refused; 701 has room.
    g.groupCount = [](int group) { return group == 700 ? 25 : 3; };
    g.maxItems = [] { return 25; };
    g.groupHolds = [](int, const char* code) { return std::string(code) == "A000001"; };
    g.addToGroup = [&](int, const char*) { return ++added, true; };
    g.saveAndNotify = [](pal::HWND, pal::WPARAM w) { return static_cast<int>(w) + 1000; };
    g.message = [&](const char* text) { return boxes.push_back(text), 1; };
    zelcontrol::trading::SetGroupsForTest(&g);

    // 9 is a marker: an empty selection leaves the type untouched, whereas an unknown group under
    // a real selection sets it to 0.
    int type = 9;
    EXPECT_EQ(ClassifyGroupText(GetGroupCodeMgr(), "701", 0, &type), 0);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(ClassifyGroupText(GetGroupCodeMgr(), "701", CCES_STOCK, &type), 1);
    EXPECT_EQ(type, CEXGROUP_WATCH);
    EXPECT_EQ(ClassifyGroupText(GetGroupCodeMgr(), "S1", CCES_STOCK, &type), 1);
    EXPECT_EQ(type, CEXGROUP_SHORT);
    EXPECT_EQ(ClassifyGroupText(GetGroupCodeMgr(), "none", CCES_STOCK, &type), 0);
    EXPECT_EQ(type, 0);

    struct Case {
        std::uint64_t sel;
        std::string expected;
    };
    for (const Case& c : {Case{CCES_STOCK | CCES_INDEX, "A000001 I03 I02 "}, Case{CCES_STOCK, "A000001 "}}) {
        std::vector<CexCodeItem*> items;
        EXPECT_EQ(FillGroupCodesByType("700", CEXGROUP_WATCH, c.sel, &items), 1);
        std::string text;
        for (CexCodeItem* i : items) {
            text += std::string(i->GetCode()) + " ";
            // The filled items belong to the caller.
            delete i;
        }
        EXPECT_EQ(text, c.expected);
    }
    // The group limit and a code already there are refused with their messages.
    EXPECT_EQ(AddCodeToWatchGroup(700, "A000002"), 0);
    EXPECT_EQ(AddCodeToWatchGroup(701, "A000001"), 0);
    // 701 + 1000: the group number goes out as the WPARAM and the notifier's answer comes back as
    // the result.
    EXPECT_EQ(AddCodeToWatchGroup(701, "A000002"), 1701);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Exceeded the stock registration limit.",
                                               "This Symbol is already registered to this group."}));
    // The services are a local object, so they are detached before it goes out of scope.
    zelcontrol::trading::SetGroupsForTest(nullptr);
}

TEST_F(CodeLookupTest, UpperCaseTouchesOnlyAsciiLetterBytes) {
    // 0x61 is the letter a even after the high byte 0xB0; conversion goes byte by byte, so it
    // becomes 0x41.
    std::string text = "ab1z" + std::string("\xB0\x61");
    MakeUpperAscii(text);
    EXPECT_EQ(text, "AB1Z\xB0\x41");
}

}  // namespace
