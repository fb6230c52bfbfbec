// The rich edits of screens: loading rich and plain files, saving text, UTF-8 text, the
// fore colour, shortcuts, the context menu, focus events, and the framed edit's Enter notice.

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "../controls/richedit.h"
#include "pal/controls/edit.h"
#include "pal/controls/menu.h"
#include "pal/imm.h"
#include "zctest.h"
#include "zeldrawing/color.h"

using pal::CRect;
using pal::UINT;

QB_EXPORT_C zelcontrol::IRichEditEx* zelCreateRichEdit();
QB_EXPORT_C zelcontrol::IZelRichEditCtrl* zelCreateRichEditCtrl();

namespace {

class RichEdits : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
    QTemporaryDir dir;
    std::string Write(const char* name, const std::string& bytes) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A rich edit whose focus events are kept (as the script form turns them into script events).
class Recording : public CRichEditEx {
public:
    std::vector<pal::WPARAM> events;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM) override {
        events.push_back(wParam);
        return 0;
    }
};

TEST_F(RichEdits, LoadsRichOrPlainFilesAndSavesPlainText) {
    paltest::HostWindow host(300, 200);
    zelcontrol::IRichEditEx* edit = zelCreateRichEdit();
    auto* wnd = static_cast<CRichEditEx*>(edit->GetWnd());
    ASSERT_TRUE(
        wnd->Create(pal::WS_VISIBLE | pal::ES_MULTILINE | pal::WS_VSCROLL, CRect(0, 0, 300, 200), &host, 9));

    EXPECT_TRUE(
        edit->LoadFile(Write("a.rtf", "{\\rtf1\\ansicpg949 \\b \\'c7\\'d1\\b0  text\\par two}").c_str()));
    EXPECT_EQ(edit->GetText(0), "\xed\x95\x9c text\rtwo");
    // Saved files hold plain text although the control shows formatted text.
    const std::string saved = dir.filePath("out.txt").toStdString();
    EXPECT_TRUE(edit->SaveFile(saved.c_str()));
    EXPECT_EQ(Read(saved), "\xc7\xd1 text\r\ntwo");

    // A plain file: the rich attempt takes nothing, the file is read again as text.
    EXPECT_TRUE(edit->LoadFile(Write("b.txt", "plain words\r\nline two").c_str()));
    EXPECT_EQ(edit->GetText(0), "plain words\rline two");
    EXPECT_FALSE(edit->LoadFile(Write("empty.txt", "").c_str()));
    EXPECT_FALSE(edit->LoadFile(dir.filePath("missing.txt").toStdString().c_str()));

    edit->SetText("", 0);
    const std::string empty = dir.filePath("empty_out.txt").toStdString();
    EXPECT_FALSE(edit->SaveFile(empty.c_str()));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(empty)));
    EXPECT_EQ(Read(empty), "");

    edit->SetText("\xea\xb0\x80 UTF-8", 0);
    EXPECT_EQ(edit->GetText(0), "\xea\xb0\x80 UTF-8");
    edit->GetUnknown()->Release();
}

TEST_F(RichEdits, ForeColourShowsAndShortcutsMenuAndFocusEventsWork) {
    paltest::HostWindow host(300, 200);
    Recording edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 300, 200), &host, 9));
    edit.SetText("colour me", 0);
    edit.SetForeColor(pal::RGB(10, 120, 30));
    EXPECT_EQ(edit.ShownTextColor(0), PimColorGetColor(pal::RGB(10, 120, 30), 0, 0));
    edit.SetBackColor(pal::RGB(0, 0, 90));
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(edit), 150, 190), pal::RGB(0, 0, 90));

    // Focus in and out become events 120 and 121, and the parent hears nothing of them.
    paltest::ShowAndExpose(host);
    edit.SetFocus();
    host.SetFocus();
    EXPECT_EQ(edit.events, (std::vector<pal::WPARAM>{9u | (120u << 16), 9u | (121u << 16)}));

    // Ctrl+A, Ctrl+C copy everything; Ctrl+X, Ctrl+Z take it away and back.
    edit.SetFocus();
    QGuiApplication::clipboard()->setText("before");
    auto ctrl = [&](Qt::Key key) {
        QTest::keyPress(&edit, Qt::Key_Control);
        QTest::keyClick(&edit, key, Qt::ControlModifier);
        QTest::keyRelease(&edit, Qt::Key_Control);
    };
    ctrl(Qt::Key_A);
    ctrl(Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "colour me");
    ctrl(Qt::Key_X);
    EXPECT_EQ(edit.GetText(0), "");
    ctrl(Qt::Key_Z);
    EXPECT_EQ(edit.GetText(0), "colour me");

    // The context menu: Copy, Cut, Paste, Select All; choosing Select All then Copy.
    std::vector<std::string> items;
    edit.SetSel(0, 0);
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        zctest::SaveArtefact(paltest::Grab(*wnd), "richedit_menu");
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    paltest::MousePress(edit, pal::POINT{20, 10}, Qt::RightButton);  // a person lets go over the menu
    long start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);
    edit.OnMenuCommand(CRichEditEx::kCmdCut);
    EXPECT_EQ(edit.GetText(0), "");
    edit.OnMenuCommand(CRichEditEx::kCmdPaste);
    EXPECT_EQ(edit.GetText(0), "colour me");
}

// The input-method mode reaches the window's input context, at once and again whenever the
// edit gains the focus; the default mode leaves the context as it is.
TEST_F(RichEdits, InputMethodModeSwitchesTheInputContext) {
    paltest::HostWindow host(300, 200);
    Recording edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 300, 100), &host, 9));
    pal::CEdit other;
    ASSERT_TRUE(other.Create(pal::WS_CHILD | pal::WS_VISIBLE, CRect(0, 120, 300, 150), &host, 10));
    paltest::ShowAndExpose(host);
    auto native = [&] {
        pal::DWORD conversion = 0, sentence = 0;
        EXPECT_TRUE(pal::ImmGetConversionStatus(pal::ImmGetContext(edit.m_hWnd), &conversion, &sentence));
        return (conversion & pal::IME_CMODE_NATIVE) != 0;
    };
    auto set_native = [&](bool on) {
        pal::ImmSetConversionStatus(pal::ImmGetContext(edit.m_hWnd),
                                    on ? pal::IME_CMODE_NATIVE : pal::IME_CMODE_ALPHANUMERIC, 0);
    };
    struct Case {
        int mode;
        bool before;  // the context's state when the mode is set and when the focus comes
        bool after;
    };
    for (const Case& c : std::vector<Case>{{zelcontrol::CIME_KOREAN, false, true},
                                           {zelcontrol::CIME_ENGLISH, true, false},
                                           {zelcontrol::CIME_DEFAULT, true, true},
                                           {zelcontrol::CIME_DEFAULT, false, false}}) {
        SCOPED_TRACE(c.mode);
        other.SetFocus();
        set_native(c.before);
        edit.SetImeMode(c.mode);
        EXPECT_EQ(edit.GetImeMode(), c.mode);
        EXPECT_EQ(native(), c.after);
        set_native(c.before);
        paltest::Click(edit, pal::POINT{20, 10});
        EXPECT_EQ(pal::CWnd::GetFocus(), &edit);
        EXPECT_EQ(native(), c.after);
    }
}

class NotifyParent : public paltest::HostWindow {
public:
    std::vector<UINT> codes;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_NOTIFY) codes.push_back(reinterpret_cast<pal::NMHDR*>(lParam)->code);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST_F(RichEdits, FramedEditCentresItsFirstLineTellsEnterAndResetsToTheTheme) {
    NotifyParent host;
    paltest::ShowAndExpose(host);
    zelcontrol::IZelRichEditCtrl* made = zelCreateRichEditCtrl();
    ASSERT_TRUE(made->Create(&host, pal::RECT{10, 10, 210, 50}, 31, 0));
    auto* edit = static_cast<CZelRichEditCtrl*>(made->GetWnd());
    EXPECT_TRUE(edit->GetStyle() & pal::ES_MULTILINE);
    CRect window, client, format;
    edit->GetWindowRect(&window);
    edit->GetClientRect(&client);
    EXPECT_EQ(client.Width(), window.Width() - 2);  // the one-pixel frame
    edit->GetRect(&format);
    EXPECT_GT(format.top, 0);  // the first line sits in the middle

    made->SetText("abc", 0);
    made->SetForeColor(pal::RGB(1, 2, 3));
    made->ResetColors();
    EXPECT_EQ(made->GetForeColor(), zelGetColor2(2, 0));
    EXPECT_EQ(edit->ShownTextColor(0), zelGetColor2(2, 0));
    made->SetBorderColor(pal::RGB(200, 0, 0));
    edit->SetWindowPos(nullptr, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_FRAMECHANGED);
    const QImage image = paltest::Grab(*edit);
    zctest::SaveArtefact(image, "richedit_framed");
    EXPECT_EQ(paltest::PixelAt(image, 100, 0), pal::RGB(200, 0, 0));

    edit->SetFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(host.codes, std::vector<UINT>{0x300u});
    EXPECT_EQ(made->GetText(0), "abc\r");  // the control still gets the key
    made->GetUnknown()->Release();
}

}  // namespace
