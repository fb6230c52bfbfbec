#pragma once

// The exports of the dialog library libzelcommondlg.so. Callers that link the library include
// this header; callers that load it by file name look the plain names up with dlsym.

#include "qb/export.h"

// --- library frame and registration ---

#include "pal/com/guid.h"
#include "pal/com/hresult.h"

// The library's self-registration (under pal::HKEY_CLASSES_ROOT): its application id
// {A9341D6A-2C3F-45E9-88F7-0B7FECC8EA09} and its empty type library "zelcommondlgLib" 1.0
// {34A1B90D-CACA-442C-AA80-CD65223B1AB6}. The library offers no class.
QB_EXPORT_C pal::HRESULT DllRegisterServer();
QB_EXPORT_C pal::HRESULT DllUnregisterServer();
// S_OK: no object of the library holds it loaded.
QB_EXPORT_C pal::HRESULT DllCanUnloadNow();
// Fails for every class (CLASS_E_CLASSNOTAVAILABLE, *object null).
QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object);

// Entries kept for their callers; they show nothing and return 0.
QB_EXPORT_C int InvokeAppSetupDlg(int, int, int);
QB_EXPORT_C int InvokeAutoOrderYakwanCheck(int, int, int, int);

// --- order confirmation ---

#include <cstdint>
#include <string>

namespace pal {
class CWnd;
}
namespace zelCoreCom {
struct STOCK_ORDER_RECORD;
}

// The summary of a batch of orders that the batch confirmation shows: seven numbers at the head
// of a block that the caller zeroes before filling them.
struct ORDERCONFIRM_BATCH_SUMMARY {
    std::int32_t kind;          // 'D' new orders, 'F' cancel, 'G' change
    std::int32_t buyAccounts;   // distinct accounts with buy orders
    std::int32_t buySymbols;    // distinct symbols with buy orders
    std::int32_t buyVolume;     // total buy quantity
    std::int32_t sellAccounts;  // distinct accounts with sell orders
    std::int32_t sellSymbols;   // distinct symbols with sell orders
    std::int32_t sellVolume;    // total sell quantity
    char reserved[100];         // zero
};
static_assert(sizeof(ORDERCONFIRM_BATCH_SUMMARY) == 128);

// Confirms one order (type 1 new, 2 price change, 3 cancel, 4 type change; line texts 0..6 as
// the type takes them, null as empty) and, after OK, sends it with the PIN entered into
// `order`'s PIN: 1 after OK with the sender's answer in *result (-1 when it refused), 0 after
// Cancel, -1 when the dialog could not be made; another type shows "OrderConfirm Type Error"
// and returns 0. x or y above 0 centres the dialog on the parent's screen.
QB_EXPORT_C int InvokeOrderConfirmDlg2(zelCoreCom::STOCK_ORDER_RECORD* order, int* result, pal::CWnd* parent,
                                       int type, const char* line0, const char* line1, const char* line2,
                                       const char* line3, const char* line4, const char* line5,
                                       const char* line6, int x, int y);
// Confirms a batch: 1 with the accepted (or kept) PIN in *pin, 0 when cancelled (*pin as it was).
QB_EXPORT_C int InvokeBatchOrderConfirmDlg(const ORDERCONFIRM_BATCH_SUMMARY* summary, std::string* pin,
                                           pal::CWnd* parent, int x, int y);

// --- public dialog and quick trade ---

// --- message box ---

// --- symbol selection, watch-list groups, stock filter ---

// --- script bindings, report, field editors ---
