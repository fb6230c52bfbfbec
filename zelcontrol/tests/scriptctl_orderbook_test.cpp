// The order-book script types: no window, yet registered with the container until their end,
// fixed answers, and the common properties still handled.

#include <gtest/gtest.h>

#include "../scriptctl/orderbook.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

template <class T>
void ExpectOrderBook(const char* type) {
    Container host;
    {
        T book;
        IVDPUIC& uic = book;
        void* out = nullptr;
        EXPECT_EQ(book.QueryInterface(512, &out), pal::E_FAIL);
        EXPECT_EQ(book.QueryInterface(256, &out), pal::S_OK);
        EXPECT_EQ(uic.Create(host.m_hWnd, 0, 0, 100, 100, 4), -1) << type;
        EXPECT_EQ(book.m_hWnd, 0u);
        EXPECT_EQ(uic.get_Visible(), 0);  // the hidden flag still applies
        // The container counts the control although Create gave -1.
        ASSERT_EQ(host.notices.size(), 1u);
        EXPECT_EQ(host.notices[0], std::make_pair(static_cast<int>(CNC_REGISTER), &uic));
        EXPECT_EQ(book.GetItemData(3), 0.0);
        std::string text = "x";
        EXPECT_EQ(uic.GetPropertyText("NoSuchProperty", &text), 1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(uic.PutPropertyText("NoSuchProperty", "1"), 1);
        EXPECT_EQ(uic.PutPropertyText("Visible", "true"), 1);
        EXPECT_EQ(uic.get_Visible(), 1);
        EXPECT_EQ(T::Binding().type_name, type);
        EXPECT_EQ(T::Binding().method_count, 2);
    }
    // Its end takes it back: nothing is left behind in the container.
    EXPECT_EQ(host.Count(CNC_UNREGISTER), 1);
}

TEST(ScriptCtlOrderBook, BothTypesMakeNoWindowButRegisterUntilTheirEnd) {
    paltest::GuiApp();
    ExpectOrderBook<buCFutureHoga>("FutureHoga");
    ExpectOrderBook<buCGlobalFutureHoga>("GlobalFutureHoga");
}

}  // namespace
