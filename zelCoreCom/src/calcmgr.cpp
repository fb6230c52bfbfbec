// CCalcMgr: the calculation manager of zel_GetICalcMgr.

#include "zelCoreCom/calcmgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "fills.h"
#include "zelCoreCom/stockcont.h"
#include "zeldata/ticodemgr.h"

namespace zelCoreCom::detail {

namespace {

class CCalcMgr final : public IZelCalcMgr {
public:
    CCalcMgr() : m_pCodes(zeldata::zelGetITiCodeMgr()) {
        // Each key is read through a client object of its own: every such object answers from
        // the process's one client, so two reads give what one object's two would.
        std::string key34;
        if (ClientText(34, key34) && key34 == "1") m_nOption = 0;
        // The client's wide text comes back in the process code page (CP949).
        std::string key52;
        if (ClientText(52, key52)) m_strText = key52;
    }

    void SetOptionFlag(int value) override { m_nOption = value == 0 ? 1 : 0; }
    double GetCostA(const char*, double, std::int32_t) override { return 0.0; }
    double GetCostB(const char*, double, std::int32_t) override { return 0.0; }
    double GetTotalCost(const char* code, double price, std::int32_t qty) override {
        if (qty == 0) return 0;
        return GetCostA(code, price, Abs(qty)) + GetCostB(code, price, Abs(qty));
    }
    double GetNetAmount(const char* code, double price, std::int32_t qty) override {
        if (qty == 0) return 0;
        return GetAmount(code, price, qty) - GetTotalCost(code, price, Abs(qty));
    }
    double GetNetProfit(const char* code, double price, std::int32_t qty, double buy) override {
        if (qty == 0) return 0;
        return GetNetAmount(code, price, qty) - Abs(qty) * buy;
    }
    double GetNetProfitRate(const char* code, double price, std::int32_t qty, double buy) override {
        return Rate(GetNetAmount(code, price, qty), qty, buy);
    }
    double GetAmount(const char*, double price, std::int32_t qty) override {
        return qty == 0 ? 0 : Abs(qty) * price;
    }
    double GetGrossProfit(const char* code, double price, std::int32_t qty, double buy) override {
        if (qty == 0) return 0;
        return GetAmount(code, price, qty) - Abs(qty) * buy;
    }
    double GetGrossProfitRate(const char* code, double price, std::int32_t qty, double buy) override {
        return Rate(GetAmount(code, price, qty), qty, buy);
    }
    std::int32_t GetOrderableQuantity(const char* code, double price, std::int32_t unit,
                                      std::int64_t amount) override {
        if (price <= 0) return 0;
        if (unit == 0) {
            if (m_pCodes == nullptr) return 0;
            unit = m_pCodes->GetSubNumber(code != nullptr ? code : "");
        }
        if (unit <= 0) return 0;
        // Cut toward zero to a 32-bit count; a quotient beyond its range is held at its ends
        // rather than wrapped to a negative quantity.
        const double shares = std::clamp(std::trunc(static_cast<double>(amount) / price),
                                         double{std::numeric_limits<std::int32_t>::min()},
                                         double{std::numeric_limits<std::int32_t>::max()});
        const auto n = static_cast<std::int32_t>(shares);
        return n / unit * unit;
    }
    std::int32_t GetOrderableQuantity2(const char* code, double price, std::int32_t unit,
                                       std::int64_t amount) override {
        return GetOrderableQuantity(code, price, unit, amount);
    }

    // The notice is read through the request API, which vouches for the delivery record.
    std::int32_t ApplyFillToQuantity(std::int32_t qty, pal::LPARAM record) override {
        STOCK_CONTRACT_PB n;
        if (record == 0 || !ReadFillNotice(record, n)) return 0;
        const int f = n.nValue1, e = n.nEvent, c = n.nCorrection;
        std::int64_t q = qty;
        if (n.nSide == '2') {
            if (e == '1') q += f;
        } else if (n.nSide == '1') {
            if (e == '4' && c == '1')
                q -= f;
            else if (e == '2' && c == '3')
                q += f;
            else if (e == '3' && c == '1')
                q += f;
            else if (e == '1')
                q -= f;
        }
        // A negative result is 0; a sum past what the 32-bit count holds stays at its largest
        // value, as the orderable quantity does, never wrapping to a negative one.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, 0, INT32_MAX));
    }

    void SetText(const char* text) override { m_strText = text != nullptr ? text : ""; }

    int Option() const { return m_nOption; }

private:
    static double Abs(std::int32_t qty) { return std::fabs(static_cast<double>(qty)); }
    static double Rate(double amount, std::int32_t qty, double buy) {
        const double bought = Abs(qty) * buy;
        if (qty == 0 || bought == 0 || amount == 0) return 0;
        return amount * 100 / bought - 100;
    }

    int m_nOption = 1;
    [[maybe_unused]] double m_dValue = 0.0;
    [[maybe_unused]] int m_nValue = 15;
    std::string m_strText;
    [[maybe_unused]] char m_cMark = '0';
    zeldata::IZelTiCodeMgr* m_pCodes = nullptr;
};

}  // namespace

}  // namespace zelCoreCom::detail

IZelCalcMgr* zel_GetICalcMgr() {
    try {
        return new zelCoreCom::detail::CCalcMgr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
