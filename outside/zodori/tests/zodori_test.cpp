// The Esc-key switch: on at start, off and on again as callers set it; any non-zero is on. The
// table exporter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qbtest.h"
#include "zodori.h"

TEST(ZoDori, EscKeySwitchStartsOnAndFollowsTheCaller) {
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    vdd_SetESCKeyEnable(0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    vdd_SetESCKeyEnable(7);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
}

// The exporter: a refill replaces the table, merged cells stay empty in the text.
TEST(ZoDori, DataExportRefillsAndWritesTabSeparatedText) {
    const std::string folder = qbtest::MakeTempSubdir("export");
    std::vector<std::string> asked;
    zodori::SetDataExportDesktop({[&](const char* suffix) {
                                      asked.push_back(suffix);
                                      return folder + "/t." + suffix;
                                  },
                                  nullptr, ""});
    IDataExport* own = vdd_GetIDataExport();
    ASSERT_NE(own, nullptr);
    own->SetSize(3, 3);
    own->SetTextCell(0, 0, "old", "", 0, 0, 0);
    own->SetSize(2, 2);
    own->SetHeaderCell(0, 0, "A\r\nB", 1, 0, 0x20000000);
    own->SetCell(1, 0, "1,500", 2, 0, 0xFFFFFF);
    own->SetTextCell(0, 1, "x\ty", "", 0, 0, 0);
    own->SetTextCell(1, 1, "covered", "", 0, 0, 0);
    own->SetTextCell(5, 5, "outside", "", 0, 0, 0);  // ignored
    own->SetMergeRange(0, 1, 1, 1);
    own->SetMergeRange(0, 0, 3, 3);  // past the table: ignored
    own->SaveAsText();
    own->SaveAsTextEx(0, 0, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"txt", "txt"}));
    EXPECT_EQ(qbtest::ReadFile(folder + "/t.txt"), "A B\t1,500\r\nx y\t\r\n");
    own->SaveAsExcel();
    const std::string book = qbtest::ReadFile(folder + "/t.xls");
    EXPECT_NE(book.find("<Cell ss:MergeAcross=\"1\""), std::string::npos);
    EXPECT_NE(book.find("<Data ss:Type=\"Number\">1500</Data>"), std::string::npos);
    EXPECT_EQ(book.find(">old<"), std::string::npos);
    EXPECT_EQ(book.find(">covered<"), std::string::npos);

    zodori::SetDataExportDesktop({});
}
