#pragma once

// The stock order sender: one per process (Get_IStockOrder). An order window fills a
// STOCK_ORDER_RECORD and calls SendOrder with its window; on WM_WEX_RP of the returned id it
// calls OnReply, which fills a STOCK_ORDER_REPLY.

#include <cstdint>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace zelCoreCom {

// The caller's order, fields in order. Letters are character codes held in an int.
struct STOCK_ORDER_RECORD {
    int nLetter177 = 0;          // 1: block 177
    int nOrderKind = 0;          // 2: 'G', 'F' or another letter: which values go with the order
    int nPriceType = 0;          // 3: ' ' limit, or 'M', 'A', 'C', 'L', 'K'
    int nCondition = 0;          // 4: 'I', 'F' or another
    int nLetter162 = 0;          // 5: block 162
    int nLetter161 = 0;          // 6: block 161
    int nTimedFlag = 0;          // 7: 'O' makes fields 21 and 22 part of the order
    int nPassFlag = 0;           // 8: 0 the PIN travels in the block, 1 it does not
    std::string strAccount;      // 9
    std::string strPin;          // 10
    std::string strSymbol;       // 11: at most 20 characters
    int nPrice = 0;              // 12: in hundredths
    int nQuantity = 0;           // 13
    int nValue167 = 0;           // 14
    int nOrigin1 = 0;            // 15
    int nOrigin2 = 0;            // 16
    int nOrigin3 = 0;            // 17
    int nScreenNo = 0;           // 18
    int nSessionValue = 0;       // 19: user-session record offset 5
    std::string strSessionText;  // 20: user-session record offset 13 (at most 3 characters)
    int nTimedValue = 0;         // 21
    int nTimedNumber = 0;        // 22
    char reserved[92] = {};      // 23: not used by the sender
    char reserved2 = 0;          // 24
};

// What OnReply gives the window.
struct STOCK_ORDER_REPLY {
    int nUnset1 = 0;
    int nOrderKind = 0;
    int nPriceType = 0;
    int nCondition = 0;
    int nLetter162 = 0;
    int nUnset6 = 0;
    int nTimedFlag = 0;
    std::string strAccount;
    std::string strSymbol;
    std::string strSymbolName;  // empty when the code manager does not know the symbol
    int nPrice = 0;
    int nQuantity = 0;
    int nValue167 = 0;
    int nValue125 = 0;
    int nOrigin1 = 0;
    int nOrigin2 = 0;
    int nOrigin3 = 0;
    int nScreenNo = 0;
};

// The constant record that names the secret fields of an input block: a count, then that many
// (offset, length) pairs. The user-session record carries the handle of such a record.
template <int N>
struct SECRET_FIELD_LIST_N {
    std::int32_t nCount;
    std::int32_t pairs[N][2];
};
using SECRET_FIELD_LIST = SECRET_FIELD_LIST_N<1>;
static_assert(sizeof(SECRET_FIELD_LIST) == 12);

inline constexpr int STOCK_ORDER_BLOCK_LEN = 230;
inline constexpr int STOCK_ORDER_PIN_AT = 118;
inline constexpr int STOCK_ORDER_PIN_LEN = 6;

class IStockOrder {
public:
    // The request id, or -1 when the order was refused before sending.
    virtual int SendOrder(pal::HWND hOwner, STOCK_ORDER_RECORD record) = 0;
    // 0 when the reply was read into `reply`, 2 when the id is not a pending order or the reply
    // reports a failure (then `message` holds the host's text).
    virtual int OnReply(pal::HWND hWnd, int nRequestId, int nMapId, STOCK_ORDER_REPLY& reply,
                        std::string& message) = 0;
    virtual ~IStockOrder() = default;
};

}  // namespace zelCoreCom

// The process's order sender, made on the first call.
QB_EXPORT_C zelCoreCom::IStockOrder* Get_IStockOrder();
