// The stock filter: its file in the User folder, the dialog's boxes and enable rule, and the
// codes of a filter over zeldata's fabricated code tables, all through the library's exports.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "commondlg_env.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "zelutil/syspath.h"

namespace {

using Settings = std::map<int, int>;
using InvokeFn = int(pal::HWND, const char*, int, std::map<int, int>&);
using LoadFn = int(int, std::map<int, int>&);
using SymbolsFn = int(std::map<int, int>&, std::set<std::string>&);

constexpr int kStockType = 15002, kCommon = 15003, kWarrant = 15004, kDerivative = 15006, kPreferred = 15007,
              kEtf = 15008, kUnitTrust = 15009, kForeign = 15010;
constexpr int kKindBoxes[] = {kCommon, kForeign, kWarrant, kDerivative, kPreferred, kEtf, kUnitTrust};

std::string FilterFile() {
    return zelutil::GetRawSystemPathString(zelutil::ESP_USER, true) + "Filter.ini";
}

// The fabricated master gives stock i the kind letter "FLMNPQRSTUXY"[i % 12]: kind 0 for
// remainder 0, kind 2 for 1, kind 8 (common stock) for 7.
std::set<std::string> StocksOfRemainder(int remainder) {
    std::set<std::string> out;
    for (int i = remainder; i < 60; i += 12)
        out.insert(zdtest::StockCode(i));
    return out;
}

Settings Load(int filter_id) {
    Settings settings{{99, 99}};
    EXPECT_EQ(cdtest::Export<LoadFn>("LoadFilterInfo")(filter_id, settings), 0);
    return settings;
}

const Settings kCommonOnly{{8, 1}, {0, 0}, {12, 0}, {11, 0}, {5, 0}, {2, 0}, {10, 0}};
const Settings kAllOff{{8, 0}, {0, 0}, {12, 0}, {11, 0}, {5, 0}, {2, 0}, {10, 0}};

}  // namespace

TEST(StockFilter, FileInTheUserFolder) {
    if (cdtest::RanInRoot()) return;
    // A "user/Filter.ini" below the current folder is not the filter file.
    const std::string elsewhere = qbtest::MakeTempSubdir("cwd");
    qbtest::WriteFile(elsewhere + "/user/Filter.ini", "[1]\nFILTER_COMMON_STOCK=0\nFILTER_ETF=1\n");
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    EXPECT_EQ(Load(1), kCommonOnly);  // no file: common stock only

    qbtest::WriteFile(FilterFile(),
                      "[1]\nFILTER_SECURITIES=0\nFILTER_COMMON_STOCK=1\nFILTER_ETF=1\n"
                      "[2]\nFILTER_COMMON_STOCK=0\nFILTER_ETF=1\nFILTER_WARRANT=1\n");
    struct Case {
        int filter;
        Settings want;
    };
    for (const Case& c : {Case{1, kAllOff},  // the master switch off: seven zeros
                          Case{2, {{8, 0}, {0, 0}, {12, 1}, {11, 0}, {5, 0}, {2, 1}, {10, 0}}},
                          Case{3, kCommonOnly}}) {  // no section: the keys' defaults
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(Load(c.filter), c.want);
    }
}

TEST(StockFilter, SymbolsOfSettings) {
    if (cdtest::RanInRoot()) return;
    auto* symbols = cdtest::Export<SymbolsFn>("GetFilterSymbols");
    ASSERT_NE(symbols, nullptr);
    std::set<std::string> common = StocksOfRemainder(7), foreign = StocksOfRemainder(0);
    std::set<std::string> both = common;
    both.insert(foreign.begin(), foreign.end());
    struct Case {
        const char* what;
        Settings settings;
        std::set<std::string> want;
        Settings after;
    };
    const Case cases[] = {
        {"empty: all symbols", {}, {}, {}},
        {"every kind on: all symbols",
         {{8, 1}, {0, 1}, {12, 1}, {11, 1}, {5, 1}, {2, 1}, {10, 1}},
         {},
         {{8, 1}, {0, 1}, {12, 1}, {11, 1}, {5, 1}, {2, 1}, {10, 1}}},
        {"common stock only, missing kinds added as off", {{8, 1}, {2, 0}}, common, kCommonOnly},
        {"two kinds",
         {{8, 1}, {0, 1}, {2, 0}},
         both,
         {{8, 1}, {0, 1}, {12, 0}, {11, 0}, {5, 0}, {2, 0}, {10, 0}}},
        {"all off", kAllOff, {}, kAllOff},
        {"warrants hold no codes: read as all symbols",
         {{11, 1}, {12, 1}, {8, 0}},
         {},
         {{8, 0}, {0, 0}, {12, 1}, {11, 1}, {5, 0}, {2, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings = c.settings;
        std::set<std::string> codes{"stale"};
        EXPECT_EQ(symbols(settings, codes), static_cast<int>(c.want.size()));
        EXPECT_EQ(codes, c.want);
        EXPECT_EQ(settings, c.after);
    }
}

TEST(StockFilter, DialogBoxesEnableRuleAndFile) {
    if (cdtest::RanInRoot()) return;
    zctest::App();
    auto* invoke = cdtest::Export<InvokeFn>("InvokeFilterDlg");
    ASSERT_NE(invoke, nullptr);
    const std::string caption = "Filter of 0101";
    auto run = [&](int filter, Settings& settings, const std::function<void(pal::CWnd&)>& step) {
        return cdtest::WithDialog<int>(
            caption, [&] { return invoke(0x7777 /* no window */, caption.c_str(), filter, settings); }, step);
    };

    // No file yet: "Stock Type" and "Common Stock" checked, every box enabled. Uncheck common
    // stock, check ETF and confirm.
    Settings settings{{99, 99}};
    EXPECT_EQ(run(5, settings,
                  [](pal::CWnd& dlg) {
                      cdtest::SaveGrab(dlg, "filter");
                      EXPECT_EQ(cdtest::Checked(dlg, kStockType), 1);
                      for (int id : kKindBoxes) {
                          EXPECT_EQ(cdtest::Checked(dlg, id), id == kCommon ? 1 : 0) << id;
                          EXPECT_TRUE(cdtest::Enabled(dlg, id)) << id;
                      }
                      cdtest::Press(dlg, kCommon);
                      cdtest::Press(dlg, kEtf);
                      cdtest::Press(dlg, pal::IDOK);
                  }),
              pal::IDOK);
    EXPECT_EQ(settings, (Settings{{8, 0}, {0, 0}, {12, 0}, {11, 0}, {5, 0}, {2, 1}, {10, 0}}));
    EXPECT_EQ(pal::Profile::Get("5", "FILTER_COMMON_STOCK", "?", FilterFile()), "0");
    EXPECT_EQ(pal::Profile::Get("5", "FILTER_ETF", "?", FilterFile()), "1");
    EXPECT_EQ(Load(5), settings);

    // The file's state comes back; "Stock Type" off disables the kind boxes, which keep their
    // marks and are written as they stand, and the settings come back empty.
    settings = {{99, 99}};
    EXPECT_EQ(run(5, settings,
                  [](pal::CWnd& dlg) {
                      EXPECT_EQ(cdtest::Checked(dlg, kCommon), 0);
                      EXPECT_EQ(cdtest::Checked(dlg, kEtf), 1);
                      cdtest::Press(dlg, kStockType);
                      for (int id : kKindBoxes) {
                          EXPECT_FALSE(cdtest::Enabled(dlg, id)) << id;
                          EXPECT_EQ(cdtest::Checked(dlg, id), id == kEtf ? 1 : 0) << id;
                      }
                      cdtest::Press(dlg, kStockType);
                      EXPECT_TRUE(cdtest::Enabled(dlg, kEtf));
                      cdtest::Press(dlg, kStockType);
                      cdtest::Press(dlg, pal::IDOK);
                  }),
              pal::IDOK);
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(pal::Profile::Get("5", "FILTER_SECURITIES", "?", FilterFile()), "0");
    EXPECT_EQ(pal::Profile::Get("5", "FILTER_ETF", "?", FilterFile()), "1");
    EXPECT_EQ(Load(5), kAllOff);

    // Reopened with "Stock Type" off: the kind boxes start disabled. Cancel changes nothing.
    const std::string before = qbtest::ReadFile(FilterFile());
    settings = {{99, 99}};
    EXPECT_EQ(run(5, settings,
                  [](pal::CWnd& dlg) {
                      EXPECT_EQ(cdtest::Checked(dlg, kStockType), 0);
                      EXPECT_FALSE(cdtest::Enabled(dlg, kCommon));
                      cdtest::Press(dlg, kStockType);
                      cdtest::Press(dlg, pal::IDCANCEL);
                  }),
              pal::IDCANCEL);
    EXPECT_EQ(settings, (Settings{{99, 99}}));
    EXPECT_EQ(qbtest::ReadFile(FilterFile()), before);
}

TEST(StockFilter, FailedWriteIsShownAndTheChoiceStillApplies) {
    if (cdtest::RanInRoot()) return;
    zctest::App();
    // A folder where the file belongs: nothing can be written there.
    std::filesystem::create_directories(FilterFile());
    zctest::MessageBoxCatcher boxes;
    Settings settings;
    const std::string caption = "Filter";
    EXPECT_EQ(
        cdtest::WithDialog<int>(
            caption,
            [&] { return cdtest::Export<InvokeFn>("InvokeFilterDlg")(0, caption.c_str(), 1, settings); },
            [](pal::CWnd& dlg) { cdtest::Press(dlg, pal::IDOK); }),
        pal::IDOK);
    EXPECT_EQ(settings, kCommonOnly);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The filter settings could not be saved.");
}
