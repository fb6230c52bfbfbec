// The script-bound rich edit: its property texts and results, rich text put as a string and read
// from a file (keeping the default font), read-only, and the focus events with the other
// window's handle.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../scriptctl/script_richedit.h"
#include "pal/controls/edit.h"
#include "pal/imm.h"
#include "qbtest.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

// Two paragraphs, the second bold and red.
constexpr const char* kRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0 Order placed\\par \\b\\cf1 Rejected\\b0\\par}";

TEST(ScriptCtlRichEdit, PropertyTextsAndTheirResults) {
    paltest::GuiApp();
    Container host;
    buCRichEdit edit;
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 200, 80, 0), 0);
    EXPECT_EQ(edit.GetStyle() & 0x00800004u, 0x00800004u);  // WS_BORDER, ES_MULTILINE
    // Every default reads back; the rich edit's own names answer 1, the common Enable 0.
    const ScriptTypeBinding& binding = buCRichEdit::Binding();
    for (int i = 0; i < binding.property_count; ++i) {
        const ScriptPropertyDefault& def = binding.properties[i];
        const std::string name = GetPropertyDef(def.property_id)->name;
        EXPECT_EQ(edit.PutPropertyText(name, def.text), name == "Enable" ? 0 : 1) << name;
        EXPECT_EQ(Read(edit, name.c_str()), def.text) << name;
    }
    EXPECT_FALSE(GetMethodDecl(11155).empty());

    // Unknown IME names fall back to CIME_DEFAULT; known ones reach the control.
    edit.PutPropertyText("IME", "CIME_KOREAN");
    EXPECT_EQ(edit.GetImeMode(), CIME_KOREAN);
    // The mode switches the window's input context.
    const auto native = [&] {
        pal::DWORD conversion = 0, sentence = 0;
        pal::ImmGetConversionStatus(pal::ImmGetContext(edit.m_hWnd), &conversion, &sentence);
        return (conversion & pal::IME_CMODE_NATIVE) != 0;
    };
    EXPECT_TRUE(native());
    edit.PutPropertyText("IME", "CIME_ENGLISH");
    EXPECT_FALSE(native());
    edit.PutPropertyText("IME", "nowhere");
    EXPECT_EQ(Read(edit, "IME"), "CIME_DEFAULT");
    // ReadOnly sets the window's read-only style and refuses typing.
    edit.PutPropertyText("ReadOnly", "true");
    EXPECT_TRUE(edit.GetStyle() & pal::ES_READONLY);
    edit.SendMessage(pal::WM_CHAR, 'x', 1);
    EXPECT_EQ(edit.GetText(0), "");
    edit.PutPropertyText("ReadOnly", "false");
    EXPECT_FALSE(edit.GetStyle() & pal::ES_READONLY);
    // Common names answer 0 (and still take effect); unknown names 0 too.
    EXPECT_EQ(edit.PutPropertyText("PosLeft", "30"), 0);
    EXPECT_EQ(Read(edit, "PosLeft"), "30");
    EXPECT_EQ(edit.PutPropertyText("NoSuchProperty", "1"), 0);
    EXPECT_EQ(edit.PutPropertyText("Text", "abc"), 1);
    EXPECT_EQ(Read(edit, "Text"), "abc");
}

TEST(ScriptCtlRichEdit, RichTextFromStringAndFile) {
    paltest::GuiApp();
    Container host;
    buCRichEdit edit;
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 200, 80, 0), 0);

    edit.SetRtfText(kRtf);
    EXPECT_EQ(edit.GetText(0), "Order placed\rRejected");
    EXPECT_EQ(edit.ShownTextColor(14), pal::RGB(255, 0, 0));  // "Rejected" keeps its colour

    const std::filesystem::path dir = qbtest::MakeTempSubdir("scriptctl_richedit_test");
    const std::string rtf_path = (dir / "note.rtf").string();
    const std::string plain_path = (dir / "note.txt").string();
    std::ofstream(rtf_path) << "{\\rtf1\\ansi From file\\par}";
    std::ofstream(plain_path) << "plain words";
    EXPECT_TRUE(edit.LoadFile(rtf_path.c_str()));
    EXPECT_EQ(edit.GetText(0), "From file");
    EXPECT_TRUE(edit.LoadFile(plain_path.c_str()));  // not rich text: read as plain text
    EXPECT_EQ(edit.GetText(0), "plain words");
    EXPECT_FALSE(edit.LoadFile((dir / "missing.rtf").string().c_str()));
}

// Rich text brings its own fonts; the default font the edit took (a font sent with lParam 1) is
// its default again afterwards.
TEST(ScriptCtlRichEdit, RichTextKeepsTheDefaultFont) {
    paltest::GuiApp();
    Container host;
    buCRichEdit edit;
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 200, 80, 0), 0);
    pal::LOGFONT lf{};
    lf.lfHeight = -20;
    std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", "DejaVu Serif");
    pal::CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(font.GetSafeHandle()), 1);
    edit.SetRtfText(kRtf);
    pal::CHARFORMAT cf;
    edit.GetDefaultCharFormat(cf);
    EXPECT_STREQ(cf.szFaceName, "DejaVu Serif");
    EXPECT_EQ(cf.yHeight, 20 * 1440 / 96);
}

TEST(ScriptCtlRichEdit, FocusEventsPassAHandle) {
    paltest::GuiApp();
    Container host;
    buCRichEdit edit;
    static_cast<IVDPUIC&>(edit).SetName("reNote");
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 200, 80, 0), 0);
    edit.SendCtrlEvent(MakeEventWParam(edit.GetDlgCtrlID(), 120), static_cast<pal::LPARAM>(host.m_hWnd));
    edit.SendCtrlEvent(MakeEventWParam(edit.GetDlgCtrlID(), 121), 0);
    edit.SendCtrlEvent(MakeEventWParam(edit.GetDlgCtrlID(), 100), 0);  // not a rich edit event
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "void reNote_OnSetFocus(const Hwnd& hwndOld)");
    EXPECT_FALSE(host.calls[0].null_handle);
    EXPECT_EQ(host.calls[0].handle_arg, host.m_hWnd);
    EXPECT_EQ(host.calls[1].function, "void reNote_OnKillFocus(const Hwnd& hwndNew)");
    EXPECT_FALSE(host.calls[1].null_handle);
}

}  // namespace
