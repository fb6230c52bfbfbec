// The Esc-key switch: on at start, off and on again as callers set it; any non-zero is on. The
// table exporter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/msgbox.h"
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

// A list sent to the spreadsheet program that no program opens: the user is told so, and how to
// keep it instead.
TEST(ZoDori, DataExportTellsWhenNoSpreadsheetProgramOpensTheList) {
    std::vector<std::string> opened, told;
    zodori::SetDataExportDesktop({nullptr,
                                  [&](const std::string& path) {
                                      opened.push_back(path);
                                      return false;
                                  },
                                  ""});
    const pal::MessageBoxHook previous =
        pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            told.emplace_back(text);
            return pal::IDOK;
        });
    IDataExport* own = vdd_GetIDataExport();
    own->SetSize(1, 1);
    own->SetTextCell(0, 0, "x", "", 0, 0, 0);
    own->ExportToExcel();
    pal::SetMessageBoxHook(previous);
    zodori::SetDataExportDesktop({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(qbtest::ReadFile(opened.front()).find(">x<"), std::string::npos);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().find("could not be exported to a spreadsheet: no spreadsheet program opened it"),
              std::string::npos)
        << told.front();
}

// Cells marked as CP874 reach the workbook as Thai; the CP949 text file keeps '?' in their place.
// A later put of the cell is CP949 again; other code pages and cells outside change nothing.
TEST(ZoDori, DataExportTakesThaiCells) {
    const std::string folder = qbtest::MakeTempSubdir("export_thai");
    zodori::SetDataExportDesktop({[&](const char* suffix) { return folder + "/t." + suffix; }, nullptr, ""});
    IDataExport* own = vdd_GetIDataExport();
    const std::string thai_utf8 = "\xE0\xB8\x9A\xE0\xB8\xA3\xE0\xB8\xB4\xE0\xB8\xA9\xE0\xB8\xB1\xE0\xB8\x97";
    const std::string thai_cp874 = "\xBA\xC3\xD4\xC9\xD1\xB7";
    struct Case {
        int code_page;
        bool put_again;  // the cell is put again after the mark
        bool thai;
    };
    const Case cases[] = {{874, false, true}, {874, true, false}, {1252, false, false}, {949, false, false}};
    own->SetSize(1, 4);
    for (int row = 0; row < 4; ++row) {
        const Case& c = cases[row];
        own->SetCell(0, row, thai_cp874.c_str(), 0, 0x20000000, 0x20000000);
        own->SetCellCodePage(0, row, c.code_page);
        if (c.put_again) own->SetCell(0, row, thai_cp874.c_str(), 0, 0x20000000, 0x20000000);
    }
    own->SetCellCodePage(3, 0, 874);  // outside: ignored
    own->SaveAsExcel();
    const std::string book = qbtest::ReadFile(folder + "/t.xls");
    std::vector<std::string> texts;
    for (std::size_t at = book.find("<Data"); at != std::string::npos; at = book.find("<Data", at + 1)) {
        const std::size_t from = book.find('>', at) + 1;
        texts.push_back(book.substr(from, book.find("</Data>", from) - from));
    }
    ASSERT_EQ(texts.size(), 4u) << book;
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(texts[static_cast<std::size_t>(row)] == thai_utf8, cases[row].thai) << row;
    own->SaveAsText();
    const std::string text = qbtest::ReadFile(folder + "/t.txt");
    EXPECT_EQ(text.substr(0, text.find('\r')), "??????");
    zodori::SetDataExportDesktop({});
}
