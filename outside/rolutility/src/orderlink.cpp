// The order link and order menu of the utility library.

#include "rolutility/orderlink.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pal/debug.h"

namespace {

// Holds one order-link record and the last menu request built from it. A caller fills the record
// through the returned pointer or has its own copied in, and g_CreateOrderMenu then reads the
// symbol and price from it. The request's a and b come from the arguments, not from the record.
OrderLinkInfo g_order_link{};
OrderMenuCall g_last_menu{};
int g_menu_count = 0;

// The bytes from `at` up to the first 0 or `end`.
std::string LinkText(int at, int end) {
    // The length limit keeps a field without a 0 from running on: the symbol ends before byte 53,
    // the price at byte 80.
    const auto* begin = reinterpret_cast<const char*>(g_order_link.bytes) + at;
    return std::string(begin, strnlen(begin, static_cast<std::size_t>(end - at)));
}

}  // namespace

void g_ClearOrderLinkInfo() {
    std::memset(&g_order_link, 0, sizeof g_order_link);
}

OrderLinkInfo* g_GetOrderLinkInfo() {
    return &g_order_link;
}

void g_SetOrderLinkInfo(OrderLinkInfo* info) {
    if (info != nullptr && info != &g_order_link) std::memcpy(&g_order_link, info, sizeof g_order_link);
}

void g_CreateOrderMenu(pal::HWND window, int a, int b, int flag) {
    OrderMenuCall call;
    call.window = window;
    call.a = a;
    call.b = b;
    call.flag = flag;
    const std::string symbol = LinkText(kOrderLinkSymbol, kOrderLinkPrice);
    const std::string price = LinkText(kOrderLinkPrice, static_cast<int>(sizeof g_order_link.bytes));
    std::snprintf(call.symbol, sizeof call.symbol, "%s", symbol.c_str());
    std::snprintf(call.price, sizeof call.price, "%s", price.c_str());
    g_last_menu = call;
    ++g_menu_count;
    pal::OutputDebugString("rolutility order menu " + symbol + " " + price + " " + std::to_string(a) + " " +
                           std::to_string(b));
}

int g_GetLastOrderMenu(OrderMenuCall* out) {
    if (out != nullptr) *out = g_last_menu;
    // A count of 0 means that no menu was requested yet and `out` received the empty initial
    // request.
    return g_menu_count;
}
