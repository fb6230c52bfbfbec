#pragma once

// Fill notices: the subjects of the user's fill and portfolio publications, the published fill
// notice and its converted forms, and the fill-notice manager that posts converted notices to
// registered windows.
//
// A window registered with the manager receives WM_WEX_PB (2031) whose wParam is the manager's
// subscription id (Register reports it) and whose lParam is a STOCK_CONTRACT_INFO*. Such a
// message is told apart from the window's own publications by that id; the record is never
// handed to WexGetPb, and the receiver calls its Release once it is done with it. The message
// comes from the manager's own turn of the window's loop, after the notice arrived; a window
// destroyed before that turn gets nothing and the manager gives its reference back.

#include <cstdint>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

// The publication message of the request API, also carrying the manager's records.
inline constexpr pal::UINT WM_WEX_PB = 2031;

#pragma pack(push, 1)
// The published fill notice as it comes off the wire (numbers big-endian there).
struct ZEVU_STKCNS_SB_OUTPUT0 {
    std::int32_t nOrderNo;     // 0
    std::int32_t nOrgOrderNo;  // 4
    char szAccount[9];         // 8
    char szTextA[20];          // 17
    char szAccKind[2];         // 37
    char szCode[12];           // 39
    char szTextB[20];          // 51
    std::int32_t nValue1;      // 71
    std::int32_t nValue2;      // 75
    char cEvent;               // 79
    char cState1;              // 80
    char szNumber1[2];         // 81
    char cSide;                // 83
    char cCorrection;          // 84
    char szNumber2[2];         // 85
    char cState2;              // 87
    char szTextC[2];           // 88
    char szTextD[8];           // 90
    char cState3;              // 98
    char szMarket[2];          // 99
    std::int64_t nUnused;      // 101
    std::int32_t nPrice;       // 109
    std::int32_t nValue3;      // 113
    std::int32_t nValue4;      // 117
    char szTextE[5];           // 121
    char szTextF[5];           // 126
    char szTextG[8];           // 131
    char cState4;              // 139
    char cState5;              // 140
    char cState6;              // 141
};
#pragma pack(pop)
static_assert(sizeof(ZEVU_STKCNS_SB_OUTPUT0) == 142);

// The converted notice. Characters held in an int are sign-extended character codes.
class STOCK_CONTRACT_PB {
public:
    virtual void Release() {}
    virtual ~STOCK_CONTRACT_PB() = default;

    int nOrderNo = 0;
    int nOrgOrderNo = 0;
    char szAccount[10] = {};
    std::string strTextA;
    char szAccKind[3] = {};
    std::string strCode;
    std::string strTextB;
    int nValue1 = 0;
    int nValue2 = 0;
    int nEvent = '4';
    int nState1 = '1';
    int nNumber1 = 1;
    int nSide = '1';
    int nCorrection = '1';
    int nNumber2 = 1;
    int nState2 = '0';
    char szTextC[3] = {};
    char szTextD[9] = {};
    int nState3 = '1';
    int nMarket = 1;
    int nReserved1 = 0;
    int nReserved2 = 0;
    double dPrice = 0.0;
    int nValue3 = 0;
    int nValue4 = 0;
    char szTextE[6] = {};
    char szTextF[6] = {};
    char szTextG[9] = {};
    int nState4 = '1';
    int nState5 = '1';
    int nState6 = '0';
};

// The reference-counted form posted to windows: Release gives one reference back and deletes
// the record after the last.
class STOCK_CONTRACT_INFO : public STOCK_CONTRACT_PB {
public:
    void Release() override;
    int AddRef() { return ++m_nRef; }
    int m_nRef = 0;
    // How many records live in the process (for the tests of their release).
    static int LiveCount();

    STOCK_CONTRACT_INFO();
    ~STOCK_CONTRACT_INFO() override;
    STOCK_CONTRACT_INFO(const STOCK_CONTRACT_INFO&) = delete;
    STOCK_CONTRACT_INFO& operator=(const STOCK_CONTRACT_INFO&) = delete;
};

class IStockContManager {
public:
    virtual ~IStockContManager() = default;
    // Registers a window for the notices of an account ("*" any) and account kind ("*" any);
    // answers the manager's subscription id (0 when it holds none).
    virtual int Register(pal::HWND hWnd, std::string strAccountFilter, std::string strKindFilter) = 0;
    virtual void Unregister(pal::HWND hWnd) = 0;
};

// "kibtcns.<user key>.<code>" and "kibtpof.<user key>.<code>"; each in its own static buffer
// that the next call of the same function overwrites.
QB_EXPORT_C const char* MakeStkCnsSubject(const char* pszCode);
QB_EXPORT_C const char* MakeStkPortSubject(const char* pszCode);
// Fills a constructed record from a notice whose numbers are in host order.
QB_EXPORT_C void ConvertStockContract(const ZEVU_STKCNS_SB_OUTPUT0* pNotice, STOCK_CONTRACT_PB* pRecord);
QB_EXPORT_C IStockContManager* Get_IStockContManager();
