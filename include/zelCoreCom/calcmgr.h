#pragma once

// Small trading calculations for screens: amounts, costs (0 in this system), profits, the
// quantity an amount buys in whole units, and a held quantity corrected by a fill notice.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"

class IZelCalcMgr {
public:
    virtual ~IZelCalcMgr() = default;
    virtual void SetOptionFlag(int nValue) = 0;
    virtual double GetCostA(const char* pszCode, double dPrice, std::int32_t nQty) = 0;
    virtual double GetCostB(const char* pszCode, double dPrice, std::int32_t nQty) = 0;
    virtual double GetTotalCost(const char* pszCode, double dPrice, std::int32_t nQty) = 0;
    virtual double GetNetAmount(const char* pszCode, double dPrice, std::int32_t nQty) = 0;
    virtual double GetNetProfit(const char* pszCode, double dPrice, std::int32_t nQty, double dBuyPrice) = 0;
    virtual double GetNetProfitRate(const char* pszCode, double dPrice, std::int32_t nQty,
                                    double dBuyPrice) = 0;
    virtual double GetAmount(const char* pszCode, double dPrice, std::int32_t nQty) = 0;
    virtual double GetGrossProfit(const char* pszCode, double dPrice, std::int32_t nQty,
                                  double dBuyPrice) = 0;
    virtual double GetGrossProfitRate(const char* pszCode, double dPrice, std::int32_t nQty,
                                      double dBuyPrice) = 0;
    virtual std::int32_t GetOrderableQuantity(const char* pszCode, double dPrice, std::int32_t nUnit,
                                              std::int64_t nAmount) = 0;
    virtual std::int32_t GetOrderableQuantity2(const char* pszCode, double dPrice, std::int32_t nUnit,
                                               std::int64_t nAmount) = 0;
    // The quantity after the fill notice of a WM_WEX_PB (its lParam), read with WexGetPb.
    virtual std::int32_t ApplyFillToQuantity(std::int32_t nQty, pal::LPARAM lDeliveryRecord) = 0;
    virtual void SetText(const char* pszText) = 0;
};

// A new calculation manager; the caller deletes it.
QB_EXPORT_C IZelCalcMgr* zel_GetICalcMgr();
