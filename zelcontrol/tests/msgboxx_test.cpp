// The message box with a check box: default icons by button set, and the check box's state.

#include "../trading/msgboxx.h"
#include "pal/msgbox.h"
#include "trading_env.h"

namespace {

// Hooks the message box so that it records each box's type and whether a check box came with it,
// toggles that box and answers IDYES.
TEST(MessageBoxX, DefaultIconsAndTheCheckBoxState) {
    std::vector<pal::UINT> types;
    std::vector<bool> hadCheck;
    pal::SetMessageBoxCheckHook(
        [&](pal::HWND, std::string_view, std::string_view, pal::UINT type, pal::MessageBoxCheck* check) {
            types.push_back(type);
            hadCheck.push_back(check != nullptr);
            if (check != nullptr) check->checked = !check->checked;
            return pal::IDYES;
        });
    for (pal::UINT style : {0u, 1u, 3u, 4u, 2u, 4u | 0x10u}) {
        CMessageBoxX box("text", "caption", style, 0);
        EXPECT_EQ(box.DoModal(), pal::IDYES);
    }
    // A style without icon bits gains one by its button set: 0 becomes 0x30 and 4 becomes 0x24.
    // Style 2 stays bare, and 4 with 0x10 keeps its icon.
    EXPECT_EQ(types, (std::vector<pal::UINT>{0x30, 0x31, 0x23, 0x24, 0x2, 0x14}));
    CMessageBoxX box("text", nullptr, 4, 0);
    box.SetCheckBox("Do not look again", 1);
    EXPECT_EQ(box.DoModal(), pal::IDYES);
    EXPECT_EQ(box.checked, 0);
    EXPECT_EQ(hadCheck, (std::vector<bool>{false, false, false, false, false, false, true}));
    // The hook refers to this test's local vectors, so it must go before they do.
    pal::SetMessageBoxCheckHook({});
}

}  // namespace
