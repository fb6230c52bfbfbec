// InvokePortfolioDlg by kind, through the library's export: kinds outside 0 to 4, and kind 4 with
// the utility library in the program folder (its ELW dialog, a library without the dialog, no
// library), also from a program folder whose path is longer than 256 bytes.

#include <gtest/gtest.h>

#include <string>

#include "commondlg_env.h"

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
