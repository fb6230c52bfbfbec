#pragma once

// The confirmation step of the order views: an order (or a batch of orders) is shown in the
// common order confirmation of the dialog library, which takes the PIN and, for a single order,
// sends it through the order sender. While a dialog is up the platform's Esc-closes-screen switch
// is off; it is put back as it was found.

#include <array>
#include <string>

#include "pal/types.h"

namespace pal {
class CWnd;
}
namespace zelCoreCom {
struct STOCK_ORDER_RECORD;
}
struct ORDERCONFIRM_BATCH_SUMMARY;

// The seven line texts of the confirmation of one order, in the dialog's order: account, symbol,
// volume ("%d"), price ("%.2f" of the hundredths; limit orders only), order type (EXLC("Limit")
// for a limit order, followed by "(IOC)", "(FOK)" or "(ODD)" by validity), kind (EXLC of
// "New Buy" or "New Sell" by side for 'D', "Cancel" for 'F', "Change" for 'G') and an empty line.
std::array<std::string, 7> OrderConfirmLines(const zelCoreCom::STOCK_ORDER_RECORD& record);

// Shows `record` in the order confirmation (type 1) at (x, y), screen coordinates, over `window`.
// *requestId becomes -1 first, then the sender's request id when the user confirms. TRUE when
// the order went out (request id 10 or more). A confirmed order that the sender did not send
// shows `failureText` in a message box on `window` (the product name as caption) and gives FALSE;
// so does a cancelled dialog, without a message. The PIN the dialog wrote into the record is
// cleared before the call returns.
pal::BOOL ConfirmAndSendOrder(pal::CWnd* window, zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId,
                              int x, int y, const char* failureText);
// The same at the left-bottom corner of `window`'s rectangle, with the message
// EXLC("An error occurred during the service communication process.").
pal::BOOL ConfirmAndSendOrder(pal::CWnd* window, zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId);

// The batch confirmation of `summary` at (x, y) over `parent`: 1 with the PIN in *pin, 0 when the
// user cancelled (*pin unchanged).
int ConfirmOrderBatch(const ORDERCONFIRM_BATCH_SUMMARY& summary, std::string* pin, pal::CWnd* parent, int x,
                      int y);

// Overwrites the characters of a PIN and empties it.
void ClearOrderPin(std::string& pin);
