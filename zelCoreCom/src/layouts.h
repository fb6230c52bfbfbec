/*
 * Describes the host messages as packed structs built from char fields, so a field's offset is the
 * sum of the widths before it and numbers remain raw bytes until they are converted. The request
 * objects in enable.cpp mostly write by literal offsets, such as block + 77, and use the structs
 * for their sizes. The static_asserts pin sizes and chosen offsets to the wire format and to the
 * shared length constants, but do not see those literals. A changed width therefore has to be
 * carried into the code that uses the offset as well.
 */
#pragma once

// The fixed layouts of the host services: input blocks and replies, packed, numbers big-endian
// on the wire. The objects fill and read them by these offsets.

#include <cstddef>
#include <cstdint>

#include "zelCoreCom/corecomm.h"
#include "zelCoreCom/stockorder.h"

namespace zelCoreCom::detail {

#pragma pack(push, 1)

// "acc.bpm.blnbdwn.selaccdpchprvclc"
struct YESUGUM_INPUT {
    char szAccount[9];
    char szAccountKind[2];
    // Reserved stretches keep the later fields in place; removing one would shift everything
    // behind it.
    char reserved[52];
};
static_assert(sizeof(YESUGUM_INPUT) == 63);
struct YESUGUM_OUTPUT {
    char text[1201];  // fixed-width digit texts
};
static_assert(sizeof(YESUGUM_OUTPUT) == 1201);

// "ord.stk.dpmyinqr.selpsblqtyamt"
struct BUYENABLE_INPUT {
    char szAccount[9];
    char szAccountKind[2];
    char reserved[52];
    char szCode[12];
    char szTradeType[2];
    char dPrice[8];  // double, big-endian
    // Holds 'Y' for job 9 and 'N' otherwise, while the next byte is '2' with a code and '1'
    // without.
    char cJob;
    char cCodeGiven;
};
static_assert(sizeof(BUYENABLE_INPUT) == 87);
static_assert(offsetof(BUYENABLE_INPUT, szCode) == 63 && offsetof(BUYENABLE_INPUT, dPrice) == 77 &&
              offsetof(BUYENABLE_INPUT, cCodeGiven) == 86);

// "ord.stk.dpmyinqr.selsllpsblqty"
struct SELLENABLE_INPUT {
    // A binary big-endian number, not digits; doSellEnable writes it with PutBE32.
    char nRows[4];
    char szAccount[9];
    char szAccountKind[2];
    char reserved[52];
    char szCode[12];
    // The six keys stay zero on the first request. For a further page they are filled from
    // SELLENABLE_HEADER, where key 6 stands before keys 4 and 5, so the keys cannot be copied as
    // one block.
    char szKey1[12];
    char cKey2;
    char szKey3[2];
    char szKey4[8];
    char szKey5[2];
    char szKey6[8];
    char cJobOne;
    char cJob;
    char szLoanDate[8];
    char szCredit[2];
    // doSellEnable leaves these bytes zero; they count towards the 135 bytes sent.
    char tail[11];
};
static_assert(sizeof(SELLENABLE_INPUT) == 135);
static_assert(offsetof(SELLENABLE_INPUT, szCode) == 67 && offsetof(SELLENABLE_INPUT, szKey1) == 79 &&
              offsetof(SELLENABLE_INPUT, szKey6) == 104 && offsetof(SELLENABLE_INPUT, szCredit) == 122);
struct SELLENABLE_HEADER {
    char nRows[4];
    char reserved[11];
    char szKey1[12];  // 15
    char cKey2;       // 27
    char szKey3[2];   // 28
    char szKey6[8];   // 30
    char szKey4[8];   // 38
    char szKey5[2];   // 46
};
static_assert(sizeof(SELLENABLE_HEADER) == 48);

// "ord.stk.ordcns.selorgnordr"
struct ORIGIN_INPUT {
    // Department and order number are filled only when one order is named; in a search for recent
    // orders both stay zero.
    char szDept[5];
    char cOrderType;
    char szOrderNo[15];
    char szAccount[9];
    char szAccountKind[2];
    char szCode[12];
    // Takes the text "14" or "15" and is left zero when a code is the filter.
    char szMarket[2];
    char cCloseType;
};
static_assert(sizeof(ORIGIN_INPUT) == 47);

// "ord.stk.bkgord.selorgn" (blank-filled)
struct RESORIGIN_INPUT {
    char head[9];
    char szOrderNo[10];
    char szAccount[9];
    char szAccountKind[2];
    char reserved30[78];
    // Binary zeros in a block otherwise filled with blanks, so they have to be written explicitly;
    // cZero after them is the character '0' instead.
    char nZero108[8];
    char nZero116[8];
    char cZero;
    char reserved125[16];
    char nZero141[8];
};
static_assert(sizeof(RESORIGIN_INPUT) == 149);
static_assert(offsetof(RESORIGIN_INPUT, nZero108) == 108 && offsetof(RESORIGIN_INPUT, cZero) == 124 &&
              offsetof(RESORIGIN_INPUT, nZero141) == 141);

// "ord.stk.ordcns.selacccns" and "ord.stk.ordcns.selacccnssum"
struct ONLYCONTRACT_LIST_INPUT {
    char nRows[4];
    char szDay[8];  // K2 on continuation
    char szAccount[9];
    char szAccountKind[2];
    char reserved[52];
    char szCode[12];
    // From here to the end the fields have the widths and order of the list header from its own c0
    // on, 41 bytes in both.
    char c0, c1;
    char szK3[12];
    char szK4[4];
    char c2;
    char szK5[2];
    char szK6[2];
    char szK7[8];
    char nK8[8];
    char c3, c4;
};
static_assert(sizeof(ONLYCONTRACT_LIST_INPUT) == 128);
static_assert(offsetof(ONLYCONTRACT_LIST_INPUT, szCode) == 75 &&
              offsetof(ONLYCONTRACT_LIST_INPUT, c2) == 105 && offsetof(ONLYCONTRACT_LIST_INPUT, nK8) == 118);
// Equal to the first 105 bytes of the list input, which goes on with c2 at that offset.
struct ONLYCONTRACT_SUM_INPUT {
    char nRows[4];
    char szDay[8];
    char szAccount[9];
    char szAccountKind[2];
    char reserved[52];
    char szCode[12];
    char c0, c1;
    char szK3[12];
    char szK4[4];
};
static_assert(sizeof(ONLYCONTRACT_SUM_INPUT) == 105);
struct ONLYCONTRACT_LIST_HEADER {
    char nRows[4];
    char reserved[50];
    char szH5[8];                 // 54
    char szH4[8];                 // 62
    char dH6[8], dH7[8], dH8[8];  // 70, 78, 86
    // The keys start here. Account-sized and day-sized fields come first, then the 41 bytes that
    // match the tail of the list input.
    char szK0[9];                 // 94
    char szK1[2];
    char szK2[8];
    char c0, c1;
    char szK3[12];
    char szK4[4];
    char c2;
    char szK5[2], szK6[2];
    char szK7[8];
    char nK8[8];  // 144
    char c3, c4;
};
static_assert(sizeof(ONLYCONTRACT_LIST_HEADER) == 154);
static_assert(offsetof(ONLYCONTRACT_LIST_HEADER, nK8) == 144);
struct ONLYCONTRACT_SUM_HEADER {
    char nRows[4];
    char reserved[50];
    char szK2[8];  // 54
    char reserved62[8];
    char dH6[8], dH7[8], dH8[8];
    // The 18 bytes from here match the last 18 of the summary input, field by field.
    char c0, c1;  // 94
    char szK3[12];
    char szK4[4];  // 108
};
static_assert(sizeof(ONLYCONTRACT_SUM_HEADER) == 112);
// The digits in a field name are its offset: d182 starts at 182 and n289 at 289. A width changed
// further up would make these names wrong as well as the asserts fail.
struct ONLYCONTRACT_ROW_SLOT {
    char szCode[12];
    char reserved12[61];
    char szTextA[50];  // 73
    char reserved123;
    char szTextB[50];  // 124
    char nNumber[8];   // 174
    char d182[8], d190[8], d198[8], d206[8];
    char szTextE[8];  // 214
    char n222[8], n230[8];
    char reserved238;
    char szTextC[50];  // 239
    char n289[8], d297[8], d305[8];
    char reserved313[2];
    char szTextD[50];  // 315
    char d365[8];
    char reserved373[4];
};
// Summary rows are therefore 385 bytes apart, not 377; stepping through them by the size of this
// struct would drift 8 bytes with each row.
static_assert(sizeof(ONLYCONTRACT_ROW_SLOT) == 377);  // the summary's slot has 8 bytes more
static_assert(offsetof(ONLYCONTRACT_ROW_SLOT, szTextD) == 315 &&
              offsetof(ONLYCONTRACT_ROW_SLOT, d365) == 365);

// "ord.stk.bkgord.selaccprst" (filled with '0')
struct RESCONTRACT_INPUT {
    char cOne;
    char szAccount[9];
    char szAccountKind[2];
    char reserved[52];
    // These last 22 bytes have the same fields in the same order as the whole RESCONTRACT_HEADER.
    char szKey1[8];   // 64
    char szKey2[10];  // 72
    char nRows[4];    // 82
};
static_assert(sizeof(RESCONTRACT_INPUT) == 86);
struct RESCONTRACT_HEADER {
    char szKey1[8];
    char szKey2[10];
    char nRows[4];
};
static_assert(sizeof(RESCONTRACT_HEADER) == 22);

// "jxvds.stkord.prc": the order block; the reply has the same layout.
struct STOCK_ORDER_BLOCK {
    char szUserId[45];
    char szCustomerNo[20];
    char nUserType[4];  // 65
    char szUserName[32];
    char szAccount[10];  // 101
    char cEntry7, cEntry8, cEntry15;
    char szEntry21[3];
    char cEntry24;
    char szPin[6];  // 118: secret
    char cOrderKind;
    char n125[4];
    // Three 4-byte numbers at an odd offset. Copying bytes, as GetBE32 and PutBE32 do, avoids the
    // misaligned access that an int pointer would make.
    char nOrigin[3][4];  // 129
    char szSymbol[20];   // 141
    char c161, c162;
    char nQuantity[4];  // 163
    char n167[4];
    char nPrice[4];  // 171
    char cPriceType, cCondition, c177, cTimed;
    char n179[16];
    char nTimedValue[4];  // 195
    char szTimedNumber[6];
    char reserved[25];
};
static_assert(sizeof(STOCK_ORDER_BLOCK) == 230);
static_assert(offsetof(STOCK_ORDER_BLOCK, szPin) == 118 && offsetof(STOCK_ORDER_BLOCK, szSymbol) == 141 &&
              offsetof(STOCK_ORDER_BLOCK, nPrice) == 171 && offsetof(STOCK_ORDER_BLOCK, nTimedValue) == 195);

// The agreement reply of the server automation window.
struct AGREEMENT_OUTPUT {
    char reserved[37];
    // Compared as a character, at offset 37 behind the reserved bytes.
    char cAgreed;  // '1': agreed
    char rest[53];
};
static_assert(sizeof(AGREEMENT_OUTPUT) == 91);

#pragma pack(pop)

// The lengths the objects send and read are those of the layouts.
static_assert(sizeof(YESUGUM_INPUT) == YESUGUM_INPUT_LEN && sizeof(YESUGUM_OUTPUT) == YESUGUM_REPLY_LEN);
static_assert(sizeof(BUYENABLE_INPUT) == BUYENABLE_INPUT_LEN &&
              sizeof(SELLENABLE_INPUT) == SELLENABLE_INPUT_LEN);
static_assert(sizeof(SELLENABLE_HEADER) == SELLENABLE_HEADER_LEN);
static_assert(sizeof(ORIGIN_INPUT) == ORIGIN_INPUT_LEN && sizeof(RESORIGIN_INPUT) == RESORIGIN_INPUT_LEN);
static_assert(sizeof(ONLYCONTRACT_LIST_INPUT) == ONLYCONTRACT_LIST_INPUT_LEN &&
              sizeof(ONLYCONTRACT_SUM_INPUT) == ONLYCONTRACT_SUM_INPUT_LEN);
static_assert(sizeof(ONLYCONTRACT_LIST_HEADER) == ONLYCONTRACT_LIST_HEADER_LEN &&
              sizeof(ONLYCONTRACT_SUM_HEADER) == ONLYCONTRACT_SUM_HEADER_LEN);
// Ties both row lengths to the one slot struct, so a field added to it fails here until the two
// constants follow.
static_assert(sizeof(ONLYCONTRACT_ROW_SLOT) == ONLYCONTRACT_LIST_ROW_LEN &&
              sizeof(ONLYCONTRACT_ROW_SLOT) + 8 == ONLYCONTRACT_SUM_ROW_LEN);
static_assert(sizeof(RESCONTRACT_INPUT) == RESCONTRACT_INPUT_LEN &&
              sizeof(RESCONTRACT_HEADER) == RESCONTRACT_HEADER_LEN);
// The place and length of the PIN are also constants of their own, so moving or resizing the field
// must stop the build until they agree again.
static_assert(sizeof(STOCK_ORDER_BLOCK) == STOCK_ORDER_BLOCK_LEN &&
              offsetof(STOCK_ORDER_BLOCK, szPin) == STOCK_ORDER_PIN_AT &&
              sizeof(STOCK_ORDER_BLOCK::szPin) == STOCK_ORDER_PIN_LEN);

}  // namespace zelCoreCom::detail
