#pragma once

// The results of the live order lists: orders with their fills (doContract), unfilled orders in
// display order (doNewNoContract), unfilled orders in a plain sequence (doNoContract) and
// unfilled bond orders with side totals (doBondNoContract). Each list subscribes, after its
// first reply, to its account's fill notices and changes its rows from them, telling the
// screen's IOrderListSink which row changed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zelCoreCom {

// The service all four lists ask, its block and its reply.
inline constexpr char ORDER_LIST_SERVICE[] = "ord.stk.ordcns.selaccordcns";
inline constexpr int ORDER_LIST_INPUT_LEN = 129;
inline constexpr int ORDER_LIST_HEADER_LEN = 111;
inline constexpr int ORDER_LIST_ROW_LEN = 1235;
inline constexpr int ORDER_LIST_REPLY_LEN = ORDER_LIST_HEADER_LEN + 20 * ORDER_LIST_ROW_LEN;
static_assert(ORDER_LIST_REPLY_LEN == 24811);

// doContract: one order, or one fill price of an order.
struct CONTRACT_ROW {
    std::string strAccKind;
    int nOrderNo = 0;
    int nOrgOrderNo = 0;
    std::string strCode;
    std::string strName;
    std::string strSide;
    std::string strText188;
    int nOrderQty = 0;
    int nOrderPrice = 0;
    int nReserved10 = 0;
    int nFilledQty = 0;
    int nFilledPrice = 0;
    int nReserved13 = 0;
    std::string strState;
    std::string strConfirm;
    std::string strStatus;
    std::string strOrderNoText;
    std::string strText422;
    std::string strText1006;
    std::string strText954;
    std::string strText179;
    std::string strText22;
    int nUnfilledQty = 0;
    char cByte302 = 0;
    int nSideCode = '2';
    int nN1 = 1;
    std::string strTextE;
    int nCreditNo = 0;
};

struct CONTRACT_RESULT {
    std::string strAccount;
    std::string strAccKind;
    std::string strEmpty2;
    char cNextFlag = 0;
    std::string strEmpty4;
    std::string strNextKey;
    std::string strHeaderText;
    std::string strEmpty7;
    std::vector<CONTRACT_ROW> rows;
};

// doNewNoContract: one unfilled order.
struct NEWNOCONTRACT_ROW {
    std::int32_t nIndex = -1;
    std::int32_t nOrderNo = 0;
    std::int32_t nOrgOrderNo = 0;
    std::int32_t nOrderQty = 0;
    std::int32_t nPrice = 0;
    std::int32_t nFilledQty = 0;
    std::int32_t nUnfilledQty = 0;
    std::string strAccKind;
    std::string strCode;
    std::string strName;
    std::string strTextA;
    std::string strCreditCode;
    std::string strSide;
    std::string strCredit;
    std::string strTextE;
    char cClassMark = 0;
    std::int32_t nSide = '2';
    std::int32_t nN1 = 1;
    std::int32_t nSpare = 0;
    std::int32_t nB2 = '0';
    std::int32_t nCreditNo = 0;
};

// The rows of doNewNoContract in display order (position 0 at the top); every row's index is
// (count - 1 - position).
class CUnfilledOrderStore {
public:
    int Count() const { return static_cast<int>(m_display.size()); }
    // The row at a display position (null outside the list).
    const NEWNOCONTRACT_ROW* At(int position) const;
    NEWNOCONTRACT_ROW* At(int position);
    // The display position of the row of an order number (the one stored first), -1 when none.
    int Find(std::int32_t nOrderNo) const;

    // Used by the list object.
    void Clear();
    void AppendFromReply(const NEWNOCONTRACT_ROW& row);  // at the bottom, front of storage
    int AddOnTop(const NEWNOCONTRACT_ROW& row);          // at the top, back of storage; its position
    void Remove(int position);
    void Renumber();
    void Sort(int column, bool ascending);

private:
    struct Entry {
        NEWNOCONTRACT_ROW row;
        std::int64_t storage = 0;  // smaller comes first in storage order
    };
    std::vector<Entry> m_display;
    std::map<std::int32_t, std::int64_t> m_lookup;  // order number -> storage key of its row
    std::int64_t m_front = 0;
    std::int64_t m_back = 0;
};

// doNoContract and doBondNoContract: one unfilled order.
struct NOCONTRACT_ROW {
    std::string strAccKind;
    std::int32_t nOrderNo = 0;
    std::int32_t nOrgOrderNo = 0;
    std::string strCode;
    std::string strName;
    std::string strTextA;
    std::int64_t nOrderQty = 0;
    double dPrice = 0.0;
    std::uint8_t bClass8 = 0;
    std::int64_t nFilledQty = 0;
    std::string strCreditCode;
    std::int64_t nUnfilledQty = 0;
    char cB3 = 0;
    std::int32_t nSide = '2';
    char cRowKind = 0;
    std::string strSide;
    std::int32_t nN1 = 1;
    std::int32_t nCreditNo = 0;
    std::string strCredit;
    std::int32_t nB2 = '0';
    std::string strSpare;
    std::int32_t nCreditNo2 = 0;
    std::string strTextE;
    char cClassMark = 0;
};

struct NOCONTRACT_RESULT {
    std::string strText[6];  // only [1] is filled: the reply's account kind
    std::vector<NOCONTRACT_ROW> rows;
};

struct BondNoContractResult {
    std::string strText[6];  // only [1] is filled
    std::int64_t nSellTotal = 0;
    std::int64_t nBuyTotal = 0;
    std::vector<NOCONTRACT_ROW> rows;
};

}  // namespace zelCoreCom
