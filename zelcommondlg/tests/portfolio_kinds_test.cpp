// InvokePortfolioDlg by kind, through the library's export: kinds outside 0 to 4, and kind 4 with
// the utility library in the program folder (its ELW dialog, a library without the dialog, no
// library), also from a program folder whose path is longer than 256 bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commondlg_env.h"
#include "zeldata/userdata.h"

namespace {

using PortfolioFn = int(pal::HWND, int, int, const char*, int);

int Invoke(int kind, int group) {
    auto* invoke = cdtest::Export<PortfolioFn>("InvokePortfolioDlg");
    EXPECT_NE(invoke, nullptr);
    return invoke != nullptr ? invoke(0x7777 /* no window */, kind, group, "elw", 0) : -99;
}

}  // namespace

TEST(PortfolioKinds, OutsideTheKindsAndWithoutTheUtilityLibrary) {
    if (cdtest::RanInRoot()) return;
    for (int kind : {-1, 5, 4})  // kind 4: no rolutility.so in the program folder
        EXPECT_EQ(Invoke(kind, 700), -1) << kind;
}

// Kind 3 is kind 0: the group dialog; Confirm returns the current group and leaves its codes in
// the caller's array, Cancel returns -1 and leaves the array and the watch lists alone.
TEST(PortfolioKinds, WatchListGroupsThroughTheExport) {
    if (cdtest::RanInRoot()) return;
    zctest::App();
    cdtest::ArrayFacility facility;
    auto* invoke = cdtest::Export<PortfolioFn>("InvokePortfolioDlg");
    ASSERT_NE(invoke, nullptr);
    for (int button : {pal::IDCANCEL, pal::IDOK}) {
        SCOPED_TRACE(button);
        facility.arrays["in"] = {"A000003@x", "A000004", "NOPE"};
        const int result = cdtest::WithDialog<int>(
            "Add Watchlist", [&] { return invoke(0x7777, 3, 705, "in", 0); },
            [&](pal::CWnd& dlg) {
                pal::RECT rc{};
                dlg.GetWindowRect(&rc);
                EXPECT_EQ(rc.right - rc.left, 438);  // the plain layout
                cdtest::Press(dlg, 1022);            // add all
                cdtest::Press(dlg, button);
            });
        zeldata::TextList codes, names;
        zeldata::zelGetIVDPortMgr()->GetGroupItemList(705, codes, names);
        if (button == pal::IDOK) {
            EXPECT_EQ(result, 705);
            EXPECT_EQ(facility.arrays["in"], (std::vector<std::string>{"A000003", "A000004"}));
            EXPECT_EQ(codes, (std::vector<std::string>{"A000003", "A000004"}));
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(facility.arrays["in"], (std::vector<std::string>{"A000003@x", "A000004", "NOPE"}));
            EXPECT_TRUE(codes.empty());
        }
    }
}

TEST(PortfolioKinds, UtilityLibraryWithoutTheDialog) {
    if (cdtest::RanInRoot(
            [](zctest::InstallRoot& root) { root.PlaceModule(ZELCOMMONDLG_EMPTY_MODULE, "rolutility.so"); }))
        return;
    EXPECT_EQ(Invoke(4, 700), 0);
}

TEST(PortfolioKinds, ElwDialogOfTheUtilityLibraryFromALongPath) {
    if (cdtest::RanInRoot(
            [](zctest::InstallRoot& root) { root.PlaceModule(ZELCOMMONDLG_ROLUTILITY, "rolutility.so"); },
            std::string(250, 'p')))
        return;
    ASSERT_GT(zctest::ChildTrade().size(), 260u);
    zctest::App();
    for (int button : {pal::IDOK, pal::IDCANCEL}) {
        const int result = cdtest::WithDialog<int>(
            "ELW Portfolio", [] { return Invoke(4, 703); },
            [&](pal::CWnd& dlg) {
                EXPECT_NE(dlg.GetDlgItem(1001)->GetWindowText().find("Watchlist 03"), std::string::npos);
                cdtest::Press(dlg, button);
            });
        EXPECT_EQ(result, button == pal::IDOK ? 703 : -1);
    }
}
