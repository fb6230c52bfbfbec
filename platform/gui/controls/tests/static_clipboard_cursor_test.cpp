// Owner-draw and notifying statics, the CP949 text clipboard, and cursors chosen through
// WM_SETCURSOR.

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pal/clipboard.h"
#include "pal/controls.h"
#include "pal/keys.h"
#include "paltest/guitest.h"

namespace {

using pal::UINT;

// Drives static controls, the clipboard and cursors, and judges them by painted pixels, logged
// messages, clipboard bytes and Qt cursor shapes. An owner-drawn static asks its parent to draw;
// Parent logs the request and passes it to HostWindow, which reflects it to OwnerStatic::DrawItem.
// ClipboardText opens and closes the clipboard itself, so callers must have closed it first.
// HandChild and SizingParent share the answer to WM_SETCURSOR, the child first and the parent for
// what the child leaves.
class OwnerStatic : public pal::CStatic {
public:
    static constexpr pal::COLORREF kInk = pal::RGB(10, 160, 30);
    // Copies of the structures, because the pointer is only good during DrawItem. The hDC in a
    // copy must not be drawn on later.
    std::vector<pal::DRAWITEMSTRUCT> draws;
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override {
        draws.push_back(*dis);
        pal::CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, kInk);
    }
};

// Logs what its statics send and still passes it on to HostWindow, so that the normal handling,
// including the reflection of draw requests, takes place.
class Parent : public paltest::HostWindow {
public:
    Parent() : HostWindow(220, 120) {}
    // Whole wParam values: the control's id in the low word and the notification code in the high
    // word.
    std::vector<pal::WPARAM> commands;
    std::vector<UINT> draw_items;
    // Borrowed handle, owned by the test's CBrush. While it is null, colour requests get the
    // default answer.
    pal::HBRUSH brush = nullptr;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override {
        commands.push_back(wParam);
        return HostWindow::OnCommand(wParam, lParam);
    }
    void OnDrawItem(int id, pal::LPDRAWITEMSTRUCT dis) override {
        draw_items.push_back(static_cast<UINT>(id));
        HostWindow::OnDrawItem(id, dis);  // reflected to the static
    }
    // Answers a static's colour request in two parts: the text colour is set on the static's
    // device context, and the returned brush paints its background.
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_CTLCOLORSTATIC && brush != nullptr) {
            pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam))->SetTextColor(pal::RGB(255, 255, 255));
            return reinterpret_cast<pal::LRESULT>(brush);
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(StaticTest, OwnerDrawReachesTheStaticThroughItsParentAndNotifyReportsClicks) {
    paltest::GuiApp();
    Parent parent;
    OwnerStatic owner_drawn;
    ASSERT_TRUE(owner_drawn.Create("", pal::SS_OWNERDRAW | pal::SS_NOTIFY | pal::WS_VISIBLE, {10, 10, 60, 40},
                                   &parent, 77));
    const QImage shot = paltest::Grab(owner_drawn);
    // A fatal check, because front() on an empty vector below would be undefined.
    ASSERT_FALSE(owner_drawn.draws.empty());
    EXPECT_EQ(parent.draw_items.front(), 77u);
    const pal::DRAWITEMSTRUCT& dis = owner_drawn.draws.front();
    EXPECT_EQ(dis.CtlType, pal::ODT_STATIC);
    EXPECT_EQ(dis.CtlID, 77u);
    EXPECT_EQ(dis.hwndItem, owner_drawn.m_hWnd);
    // The item rectangle is in the static's own coordinates: {10, 10, 60, 40} in the parent
    // becomes 50 wide and 30 high from zero.
    EXPECT_EQ(dis.rcItem.right, 50);
    EXPECT_EQ(dis.rcItem.bottom, 30);
    EXPECT_EQ(paltest::PixelAt(shot, 25, 15), OwnerStatic::kInk);

    paltest::Click(owner_drawn, pal::POINT{5, 5});
    paltest::DoubleClick(owner_drawn, pal::POINT{5, 5});
    // A double click may bring clicks of its own, so only the first and last commands are
    // compared, not their number.
    ASSERT_GE(parent.commands.size(), 2u);
    EXPECT_EQ(parent.commands.front(), pal::MAKEWPARAM(77, pal::STN_CLICKED));
    EXPECT_EQ(parent.commands.back(), pal::MAKEWPARAM(77, pal::STN_DBLCLK));

    // Without SS_NOTIFY a click says nothing.
    pal::CStatic quiet;
    ASSERT_TRUE(quiet.Create("quiet", pal::WS_VISIBLE, {70, 10, 150, 40}, &parent, 78));
    const auto before = parent.commands.size();
    paltest::Click(quiet, pal::POINT{5, 5});
    EXPECT_EQ(parent.commands.size(), before);
}

TEST(StaticTest, TheParentsColourAnswerPaintsTheStatic) {
    paltest::GuiApp();
    Parent parent;
    pal::CBrush blue;
    blue.CreateSolidBrush(pal::RGB(0, 0, 160));
    parent.brush = blue;
    pal::CStatic label;
    ASSERT_TRUE(label.Create("Hello", pal::WS_VISIBLE, {10, 10, 110, 40}, &parent));
    const QImage shot = paltest::Grab(label);
    // Pixel (90, 25) is near the lower right corner of the 100 by 30 label, beyond the short text,
    // so it shows the background alone.
    EXPECT_EQ(paltest::PixelAt(shot, 90, 25), pal::RGB(0, 0, 160));
    const QRect ink = paltest::InkBounds(shot, pal::RGB(0, 0, 160));
    ASSERT_FALSE(ink.isEmpty());
    // The text is drawn in the colour the parent set.
    bool white = false;
    // Smoothed glyph edges blend white with blue, so one pure white pixel is enough, and the
    // search stops at the first.
    for (int y = ink.top(); y <= ink.bottom() && !white; ++y)
        for (int x = ink.left(); x <= ink.right() && !white; ++x)
            white = paltest::PixelAt(shot, x, y) == pal::RGB(255, 255, 255);
    EXPECT_TRUE(white);

    // A new text is painted at once: a longer text reaches further right.
    label.SetWindowText("Hello, a much longer line");
    const QRect longer = paltest::InkBounds(paltest::Grab(label), pal::RGB(0, 0, 160));
    EXPECT_GT(longer.right(), ink.right());
}

TEST(StaticTest, ANewTextIsPaintedOverTheOld) {
    paltest::GuiApp();
    Parent parent;
    pal::CStatic label;
    ASSERT_TRUE(label.Create("( 60 )", pal::WS_VISIBLE | pal::SS_RIGHT, {10, 10, 110, 40}, &parent));
    const QImage before = paltest::Grab(label);
    // Taken near the corner, away from the right-aligned text, as the background that InkBounds
    // measures against.
    const pal::COLORREF back = paltest::PixelAt(before, 2, 2);
    label.SetWindowText("( 5 )");
    const QImage after = paltest::Grab(label);
    EXPECT_NE(after, before);
    // Right-aligned: the shorter text leaves more background on the left.
    EXPECT_GT(paltest::InkBounds(after, back).left(), paltest::InkBounds(before, back).left());
}

// Returns the whole block, terminator included, or an empty string when there is no data. The
// block still belongs to the clipboard, so it is unlocked but not freed.
std::string ClipboardText(UINT format) {
    EXPECT_TRUE(pal::OpenClipboard(0));
    auto block = static_cast<pal::HGLOBAL>(pal::GetClipboardData(format));
    std::string bytes;
    if (block != nullptr) {
        const auto* data = static_cast<const char*>(pal::GlobalLock(block));
        // Copied by size and not up to the first zero, since UTF-16 text holds zero bytes inside
        // its characters.
        bytes.assign(data, pal::GlobalSize(block));
        pal::GlobalUnlock(block);
    }
    pal::CloseClipboard();
    return bytes;
}

TEST(ClipboardTest, TextCrossesAsCp949WithWindowsLineEnds) {
    paltest::GuiApp();
    paltest::HostWindow owner;
    // "※ 가" and a second line, in CP949, as a label puts it there.
    const std::string cp949 = "\xA1\xD8 \xB0\xA1\r\nnext";
    ASSERT_TRUE(owner.OpenClipboard());
    EXPECT_FALSE(pal::OpenClipboard(owner.m_hWnd + 1));  // open for another window
    ASSERT_TRUE(pal::EmptyClipboard());
    // The extra byte is the terminator: the memory starts zeroed and the copy below writes only
    // the text.
    pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE | pal::GMEM_ZEROINIT, cp949.size() + 1);
    std::memcpy(pal::GlobalLock(block), cp949.c_str(), cp949.size());
    pal::GlobalUnlock(block);
    // Once this succeeds the clipboard owns the block, so the test does not free it.
    EXPECT_EQ(pal::SetClipboardData(pal::CF_TEXT, block), block);
    EXPECT_EQ(pal::SetClipboardData(pal::CF_BITMAP, block), nullptr);
    pal::CloseClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u203B \uAC00\nnext"));

    // The desktop's text comes back in CP949 with "\r\n" and a NUL.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\uAC00\n\u203B"));
    EXPECT_TRUE(pal::IsClipboardFormatAvailable(pal::CF_TEXT));
    // Two bytes, "\r\n" and two bytes make 6, and the NUL makes the seventh.
    EXPECT_EQ(ClipboardText(pal::CF_TEXT), std::string("\xB0\xA1\r\n\xA1\xD8", 6) + '\0');
    const std::string utf16 = ClipboardText(pal::CF_UNICODETEXT);
    // Two characters, "\r", "\n" and the terminator are five units of two bytes each.
    ASSERT_EQ(utf16.size(), 10u);
    // Low byte first: U+AC00 is stored as 00 AC.
    EXPECT_EQ(static_cast<unsigned char>(utf16[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(utf16[1]), 0xAC);

    // Closed: nothing goes.
    EXPECT_EQ(pal::GetClipboardData(pal::CF_TEXT), nullptr);
    EXPECT_FALSE(pal::EmptyClipboard());
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(ClipboardText(pal::CF_TEXT), "");
}

// A child that shows the hand over its left half and leaves the rest to its parent, which
// shows the sizing cursor.
class HandChild : public pal::CWnd {
public:
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_SETCURSOR) {
            pal::POINT p;
            pal::GetCursorPos(&p);
            ScreenToClient(&p);
            // The child is 40 wide, so 20 is its middle. Returning TRUE ends the matter here;
            // otherwise CWnd passes the question to the parent.
            if (p.x < 20) {
                pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_HAND));
                return pal::TRUE;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SizingParent : public paltest::HostWindow {
public:
    int asked = 0;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // wParam names the window under the pointer, so this answers only for a child and leaves
        // the parent's own area to HostWindow.
        if (message == pal::WM_SETCURSOR && wParam != m_hWnd) {
            ++asked;
            pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_SIZEWE));
            return pal::TRUE;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(CursorTest, WindowsChooseTheirCursorThroughSetCursorMessages) {
    paltest::GuiApp();
    SizingParent parent;
    HandChild child;
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, {10, 10, 50, 40}, &parent, 1));
    // HandChild asks for the real pointer position, so the pointer is moved along with the mouse
    // message. (15, 15) in the parent is (5, 5) in the child.
    QCursor::setPos(parent.mapToGlobal(QPoint(15, 15)));
    paltest::MouseMove(child, pal::POINT{5, 5});
    EXPECT_EQ(child.cursor().shape(), Qt::PointingHandCursor);
    QCursor::setPos(parent.mapToGlobal(QPoint(40, 15)));
    paltest::MouseMove(child, pal::POINT{30, 5});
    EXPECT_EQ(child.cursor().shape(), Qt::SizeHorCursor);
    // Only the second move reached the parent; the child settled the first one itself.
    EXPECT_EQ(parent.asked, 1);
    // Stock cursors are shared handles.
    EXPECT_EQ(pal::LoadCursor(nullptr, pal::IDC_SIZENS), pal::LoadCursor(nullptr, pal::IDC_SIZENS));
    EXPECT_NE(pal::LoadCursor(nullptr, pal::IDC_SIZENS), pal::LoadCursor(nullptr, pal::IDC_SIZEWE));
}

}  // namespace
