// The order-book script types: no window, no registration with the container (nothing would
// ever take it back), fixed answers, and the common properties still handled.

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
        EXPECT_EQ(uic.Create(host.m_hWnd, 0, 0, 100, 100, 0), -1) << type;
        EXPECT_EQ(book.m_hWnd, 0u);
        EXPECT_EQ(uic.Create(host.m_hWnd, 0, 0, 100, 100, 4), -1);
        EXPECT_EQ(uic.get_Visible(), 0);  // the hidden flag still applies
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
    EXPECT_TRUE(host.notices.empty());  // nothing registered, nothing left behind
}

TEST(ScriptCtlOrderBook, BothTypesMakeNoWindowAndRegisterNothing) {
    paltest::GuiApp();
    ExpectOrderBook<buCFutureHoga>("FutureHoga");
    ExpectOrderBook<buCGlobalFutureHoga>("GlobalFutureHoga");
}

}  // namespace
