// The group-name dialog: the name shown selected, trimming, the 50-byte limit (Hangul names
// count their CP949 bytes) and the colon rule; a refused name keeps the dialog open.

#include <gtest/gtest.h>

#include <string>

#include "../src/groupnamedlg.h"
#include "commondlg_env.h"
#include "pal/controls/edit.h"
#include "pal/text.h"

namespace {

// A syllable takes three bytes in UTF-8 but two in CP949, so 25 syllables give exactly 50 bytes
// and 26 give 52.
std::string Hangul(int syllables) {
    std::string utf8;
    for (int i = 0; i < syllables; ++i)
        utf8 += "가";
    return pal::ToCp949(utf8);
}

}  // namespace

TEST(GroupNameDialog, TrimsAndRefusesLongOrColonNames) {
    zctest::App();
    // Also expected for a name of blanks alone, which trimming leaves empty.
    const std::string kTooLong = "Up to 50 character are allowed in file name.";
    const std::string kColon = "Special character \":\" is not allowed in name.";
    struct Case {
        const char* what;
        std::string typed;
        std::string refused;  // the message, empty when the name is taken
        std::string taken;
    };
    const Case cases[] = {
        {"trimmed", "  Growth  ", "", "Growth"},
        {"empty", "   ", kTooLong, ""},
        {"50 characters", std::string(50, 'n'), "", std::string(50, 'n')},
        {"51 characters", std::string(51, 'n'), kTooLong, ""},
        {"colon", "a:b", kColon, ""},
        {"25 Hangul syllables are 50 bytes", Hangul(25), "", Hangul(25)},
        {"26 Hangul syllables", Hangul(26), kTooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zctest::MessageBoxCatcher boxes;
        CGroupNameEditDlg dlg(nullptr);
        dlg.m_strName = "Watchlist 03";
        std::string shown;
        // No real selection starts out as -1, so the checks below fail if the callback never gets
        // as far as GetSel.
        int sel_start = -1, sel_end = -1;
        // DoModal blocks until the dialog ends, so the second callback does its work while the
        // dialog is open. An ASSERT in it leaves only that callback, and the checks after the call
        // still run.
        const auto result = cdtest::WithDialog<pal::INT_PTR>(
            "Rename Watchlist", [&] { return dlg.DoModal(); },
            [&](pal::CWnd& wnd) {
                auto* edit = dynamic_cast<pal::CEdit*>(wnd.GetDlgItem(CGroupNameEditDlg::IDC_NAME));
                ASSERT_NE(edit, nullptr);
                shown = edit->GetWindowText();
                edit->GetSel(sel_start, sel_end);
                edit->SetWindowText(c.typed.c_str());
                cdtest::Press(wnd, pal::IDOK);
                // A refused name leaves DoModal running, so the case has to cancel the dialog
                // itself to get a result back.
                if (!c.refused.empty()) {
                    EXPECT_TRUE(wnd.IsWindowVisible());  // still open
                    cdtest::Press(wnd, pal::IDCANCEL);
                }
            });
        EXPECT_EQ(shown, "Watchlist 03");
        EXPECT_EQ(sel_start, 0);
        // "Watchlist 03" has 12 characters, so 0 to 12 covers the whole name.
        EXPECT_EQ(sel_end, 12);
        if (c.refused.empty()) {
            EXPECT_EQ(result, pal::IDOK);
            EXPECT_EQ(dlg.m_strName, c.taken);
            EXPECT_TRUE(boxes.texts.empty());
        } else {
            EXPECT_EQ(result, pal::IDCANCEL);
            // Comparing the whole list also proves that the message came once and that cancelling
            // added no other.
            EXPECT_EQ(boxes.texts, std::vector<std::string>{c.refused});
        }
    }
}
