// The registry of externally started screens and the exchange record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/message.h"
#include "paltest/guitest.h"
#include "rolutility/rolutility.h"

namespace {

// Keeps what an exchange message carries: the sender's handle from wParam and the record's codes
// from lParam. Codes add up over messages, so a second delivery would show as extra entries.
class Receiver : public paltest::HostWindow {
public:
    std::vector<std::string> codes;
    pal::HWND from = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::RegisterWindowMessage(kAsoExchangeMessage)) {
            const auto* r = reinterpret_cast<const AsoExchangeData*>(lParam);
            from = static_cast<pal::HWND>(wParam);
            for (int i = 0; i < r->count; ++i)
                codes.emplace_back(r->codes[i]);
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(RolutilityAso, RecordGoesToTheOtherRegisteredScreens) {
    paltest::GuiApp();
    Receiver a, b, c;
    ASO_Regist(&a, "ScrA");
    ASO_Regist(&b, "ScrB");
    ASO_Regist(&b, "ScrB2");  // one entry per window
    EXPECT_EQ(ASO_GetRegistCount(), 2);
    // The record is passed to none of these calls, so it is emptied first to start from known
    // contents.
    ASO_ClearStructData();
    ASO_SetStructData(1, "005930");
    ASO_SetStructData(16, "ignored");
    // Set after slot 1 yet expected first, since codes arrive in slot order; the 40 characters
    // arrive cut to 31.
    ASO_SetStructData(0, std::string(40, 'x').c_str());
    ASO_BroadSendData(&a);
    EXPECT_TRUE(a.codes.empty());  // not to the sender
    EXPECT_TRUE(c.codes.empty());  // not registered
    ASSERT_EQ(b.codes.size(), 2u);
    EXPECT_EQ(b.codes[0], std::string(31, 'x'));
    EXPECT_EQ(b.codes[1], "005930");
    EXPECT_EQ(b.from, a.m_hWnd);

    ASO_UnRegist(&b);
    // Repeating the removal must change nothing: the count stays 1 for the remaining window.
    ASO_UnRegist(&b);
    EXPECT_EQ(ASO_GetRegistCount(), 1);
    ASO_ClearStructData();
    ASO_BroadSendData(nullptr);
    EXPECT_EQ(a.codes.size(), 0u);  // an empty record sends no codes
    // The registered window is a local, so its entry goes before it does.
    ASO_UnRegist(&a);
}

}  // namespace
