// The script-bound link label: its property texts and the click, which the script's OnClick
// answers first; only web addresses ever open.

#include <gtest/gtest.h>

#include <QCursor>

#include "../scriptctl/linklabel.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

class ScriptCtlLinkLabel : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        SetLinkOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { SetLinkOpener({}); }

    // The cursor over the link's text and a click there.
    static void ClickText(pal::CWnd& link) {
        pal::POINT p{3, 5};
        link.ClientToScreen(&p);
        QCursor::setPos(p.x, p.y);
        paltest::Click(link, pal::POINT{3, 5});
    }

    std::vector<std::string> opened;
};

TEST_F(ScriptCtlLinkLabel, PropertyTextsAndDefaults) {
    Container host;
    buCLinkLabel link;
    ASSERT_GT(static_cast<IVDPUIC&>(link).Create(host.m_hWnd, 0, 0, 150, 20, 0), 0);
    EXPECT_EQ(link.GetStyle() & 0xFFFF0000u, 0x56000000u);  // the plain label adds SS_NOTIFY
    scriptctl_test::ExpectDefaultsRoundTrip(link);
    // Plain colours by their value: blue link, red hover, purple visited.
    EXPECT_EQ(Read(link, "LinkColor"), "16711680");
    EXPECT_EQ(Read(link, "HoverColor"), "255");
    EXPECT_EQ(Read(link, "VisitedColor"), "8388736");
    link.PutPropertyText("TextAlign", "CALIGN_RIGHT");
    EXPECT_EQ(link.GetTextAlign(), 2);
    EXPECT_EQ(Read(link, "TextAlign"), "CALIGN_RIGHT");
    link.PutPropertyText("Visited", "true");
    EXPECT_EQ(Read(link, "Visited"), "true");
    EXPECT_EQ(link.PutPropertyText("NoSuchProperty", "1"), 0);
}

TEST_F(ScriptCtlLinkLabel, ScriptAnswersTheClickFirstAndOnlyWebAddressesOpen) {
    Container host;
    buCLinkLabel link;
    static_cast<IVDPUIC&>(link).SetName("lnk");
    ASSERT_GT(static_cast<IVDPUIC&>(link).Create(host.m_hWnd, 10, 10, 200, 20, 0), 0);
    link.PutPropertyText("Text", "Quotes");
    link.PutPropertyText("Url", "https://example.test/quotes");
    ASSERT_TRUE(paltest::ShowAndExpose(host));

    // OnClick returns true: visited, nothing opened.
    host.result.vt = pal::VT_BOOL;
    host.result.boolVal = pal::VARIANT_TRUE;
    ClickText(link);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "bool lnk_OnClick()");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(link.GetVisited());

    // No answer: the address opens.
    host.result.vt = pal::VT_EMPTY;
    link.PutPropertyText("Visited", "false");
    ClickText(link);
    ASSERT_TRUE(paltest::WaitUntil([&] { return opened.size() == 1u; }));
    EXPECT_EQ(opened[0], "https://example.test/quotes");

    // Any other scheme opens nothing and leaves the link unvisited.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "cmd.exe /c calc"}) {
        link.PutPropertyText("Visited", "false");
        link.PutPropertyText("Url", url);
        const std::size_t calls = host.calls.size();
        ClickText(link);
        ASSERT_TRUE(paltest::WaitUntil([&] { return host.calls.size() == calls + 1; }));
        EXPECT_EQ(opened.size(), 1u) << url;
        EXPECT_EQ(Read(link, "Visited"), "false") << url;
    }
}

}  // namespace
