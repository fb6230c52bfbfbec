// The confirmation step of the order views.

#include "confirmsend.h"

#include <cstdio>

#include "pal/msgbox.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "zelCoreCom/stockorder.h"
#include "zelLang/zelLang.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// The Esc-closes-screen switch is off for the life of the object and then put back as found
// rather than switched on: a caller that had it off already (a view inside its own modal run)
// keeps it off after the confirmation.
class ConfirmEscOff {
public:
    ConfirmEscOff() : was_(vdd_GetESCKeyEnable()) { vdd_SetESCKeyEnable(0); }
    ~ConfirmEscOff() { vdd_SetESCKeyEnable(was_); }
    ConfirmEscOff(const ConfirmEscOff&) = delete;
    ConfirmEscOff& operator=(const ConfirmEscOff&) = delete;

private:
    int was_;
};

const char* ConfirmValidityText(int validity) {
    switch (validity) {
        case 'I':
            return "(IOC)";
        case 'F':
            return "(FOK)";
        case 'O':
            return "(ODD)";
        default:
            return "";
    }
}

std::string ConfirmKindText(const zelCoreCom::STOCK_ORDER_RECORD& record) {
    switch (record.nOrderKind) {
        case 'D':
            return EXLC(record.nLetter162 == 'B' ? "New Buy" : "New Sell");
        case 'F':
            return EXLC("Cancel");
        case 'G':
            return EXLC("Change");
        default:
            return "";
    }
}

}  // namespace

std::array<std::string, 7> OrderConfirmLines(const zelCoreCom::STOCK_ORDER_RECORD& record) {
    const bool limit = record.nPriceType == ' ';
    char volume[16];
    std::snprintf(volume, sizeof volume, "%d", record.nQuantity);
    char price[32] = "";
    if (limit) pal::SnprintfC(price, sizeof price, "%.2f", record.nPrice / 100.0);
    std::string type = limit ? EXLC("Limit") : "";
    type += ConfirmValidityText(record.nCondition);
    return {record.strAccount, record.strSymbol, volume, price, type, ConfirmKindText(record), ""};
}

pal::BOOL ConfirmAndSendOrder(pal::CWnd* window, zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId,
                              int x, int y, const char* failureText) {
    if (requestId != nullptr) *requestId = -1;
    if (record == nullptr || requestId == nullptr) return pal::FALSE;
    const std::array<std::string, 7> lines = OrderConfirmLines(*record);
    // The window may go while the dialog runs (its screen closed): the failure is then shown
    // without an owner.
    const pal::HWND owner = window != nullptr ? window->GetSafeHwnd() : 0;
    int answer = 0;
    {
        ConfirmEscOff esc;
        answer = InvokeOrderConfirmDlg2(record, requestId, window, 1, lines[0].c_str(), lines[1].c_str(),
                                        lines[2].c_str(), lines[3].c_str(), lines[4].c_str(),
                                        lines[5].c_str(), lines[6].c_str(), x, y);
    }
    // The dialog wrote the PIN it took into the record; the sender keeps its own copy.
    ClearOrderPin(record->strPin);
    if (answer != 1) return pal::FALSE;
    if (*requestId >= 10) return pal::TRUE;
    ConfirmEscOff esc;
    pal::MessageBox(pal::IsWindow(owner) ? owner : 0, failureText != nullptr ? failureText : "",
                    zelGetProductName(), pal::MB_OK);
    return pal::FALSE;
}

pal::BOOL ConfirmAndSendOrder(pal::CWnd* window, zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId) {
    pal::RECT rc{};
    if (window != nullptr && window->GetSafeHwnd() != 0) window->GetWindowRect(&rc);
    return ConfirmAndSendOrder(window, record, requestId, rc.left, rc.bottom,
                               EXLC("An error occurred during the service communication process."));
}

int ConfirmOrderBatch(const ORDERCONFIRM_BATCH_SUMMARY& summary, std::string* pin, pal::CWnd* parent, int x,
                      int y) {
    ConfirmEscOff esc;
    return InvokeBatchOrderConfirmDlg(&summary, pin, parent, x, y) == 1 ? 1 : 0;
}

void ClearOrderPin(std::string& pin) {
    volatile char* p = pin.data();
    for (std::size_t i = 0; i < pin.size(); ++i)
        p[i] = 0;
    pin.clear();
}
