// The script-bound picture box: the property texts, also of the four names its table does not
// list, and its click events.

#include <gtest/gtest.h>

#include "../scriptctl/script_picture.h"
#include "pal/controls.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

// Reads a property and expects the call to answer 1. The check does not stop the test, so the text
// is returned for comparison even when the call fails.
std::string ReadExpectingSuccess(IVDPUIC& control, const char* name) {
    std::string text;
    EXPECT_EQ(control.GetPropertyText(name, &text), 1) << name;
    return text;
}

TEST(ScriptCtlPictureBox, PropertiesAlsoOutsideItsTable) {
    paltest::GuiApp();
    Container host;
    buCPictureBox picture;
    ASSERT_GT(static_cast<IVDPUIC&>(picture).Create(host.m_hWnd, 0, 0, 100, 80, 0), 0);
    EXPECT_EQ(picture.GetStyle(), 0x5600010Du);
    scriptctl_test::ExpectDefaultsRoundTrip(picture);
    // Each value is put and then read back, because a name that was accepted but not kept would
    // only show up in the reading.
    picture.PutPropertyText("Indent", "7");
    EXPECT_EQ(ReadExpectingSuccess(picture, "Indent"), "7");
    picture.PutPropertyText("TextAlign", "CTA_BOTTOMRIGHT");
    EXPECT_EQ(ReadExpectingSuccess(picture, "TextAlign"), "CTA_BOTTOMRIGHT");
    picture.PutPropertyText("Text", "chart");
    EXPECT_EQ(ReadExpectingSuccess(picture, "Text"), "chart");
    picture.PutPropertyText("ImageLayout", "CIL_STRETCH");
    EXPECT_EQ(picture.GetImageLayout(), CIL_STRETCH);
    // CIL_STRETCH is still set from the step before, so reading CIL_NONE shows that an unknown
    // name replaces the layout and does not leave the old one in place.
    picture.PutPropertyText("ImageLayout", "CIL_NOSUCH");  // the fallback, none
    EXPECT_EQ(ReadExpectingSuccess(picture, "ImageLayout"), "CIL_NONE");
    // No array, or fewer bytes than named: nothing loaded.
    EXPECT_FALSE(picture.LoadImageFromData(static_cast<AngelScript::CScriptArray*>(nullptr), 4));
}

TEST(ScriptCtlPictureBox, ClickAndDoubleClickRunTheirEvents) {
    paltest::GuiApp();
    Container host;
    buCPictureBox picture;
    // Set before any click, as the expected function names start with it.
    static_cast<IVDPUIC&>(picture).SetName("pic");
    ASSERT_GT(static_cast<IVDPUIC&>(picture).Create(host.m_hWnd, 0, 0, 100, 80, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    paltest::Click(picture, pal::POINT{20, 20});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "void pic_OnClick()");
    // Drops the calls of the single click, so the search below sees only what the double click
    // caused.
    host.calls.clear();
    paltest::DoubleClick(picture, pal::POINT{20, 20});
    // Searches all recorded calls, not just the first, so other events reported along with the
    // double click do not matter.
    ASSERT_TRUE(paltest::WaitUntil([&] {
        for (const auto& call : host.calls)
            if (call.function == "void pic_OnDBLClick()") return true;
        return false;
    }));
}

}  // namespace
