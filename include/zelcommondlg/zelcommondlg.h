#pragma once

// The exports of the dialog library libzelcommondlg.so. Callers that link the library include
// this header; callers that load it by file name look the plain names up with dlsym.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "pal/types.h"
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
// Results: 1 OK, 2 Cancel, -1 when the dialog could not be made. While a modal public dialog
// runs the platform's Esc-closes-screen switch is off; it is put back as it was found.
// Hosted window: borrowed for the dialog's life and filling its client area; at the end it is
// closed and deleted when `owns_hosted` is 1 (its first parent then gets message 32498), else
// given back to its first parent. It may send the dialog 15013 (wParam 1 OK, 2 Cancel, 10
// resize to LOWORD x HIWORD of lParam around the centre) and answers 14825 (99 keeps the
// dialog open) when asked before a Cancel.

#include <map>
#include <string>

#include "zelcommondlg/content.h"

namespace pal {
class CWnd;
}

// One "content" item (null text: empty), display mode 0, no parent.
QB_EXPORT_C int InvokePublicDlgEx(int owns_hosted, pal::CWnd* hosted, const char* title, int left, int top,
                                  int right, int bottom, int buttons, const char* content);
// buttons: 0 one button, 1 two, other values none; mode: 0 the "content" item, 1 the list of
// items "1".."N" (N = the "count" item's text), 2 the list with labels, other values no text.
// Keys "ok" and "cancel" caption the buttons ("Confirm" and "Cancel" when absent). Only the
// width and height of the size are used.
QB_EXPORT_C int zelcommondlg_PubDialog2(pal::CWnd* parent, int owns_hosted, pal::CWnd* hosted,
                                        const char* title, int left, int top, int right, int bottom,
                                        int buttons, int mode,
                                        std::map<std::string, zelcommondlg::pdn::CContent> contents);
QB_EXPORT_C int zelcommondlg_PubDialog(int owns_hosted, pal::CWnd* hosted, const char* title, int left,
                                       int top, int right, int bottom, int buttons, int mode,
                                       std::map<std::string, zelcommondlg::pdn::CContent> contents);
// The modeless quick-trade window around `hosted` (owned by it), placed at the owner's
// bottom-left; it frees itself when closed. Nothing happens for an owner that is not a window.
// Returns 8.
QB_EXPORT_C int zelcommondlg_QuickTrade_modelless(pal::HWND owner, pal::CWnd* hosted, const char* title);

// --- message box ---

// The library's own message box: the system box's arguments plus an option record. The box is
// built in code: the message with an optional icon, a row of buttons chosen by the style word
// (the library's own captions), optional "Yes all" / "All no" buttons, up to four caller-defined
// buttons, help and report buttons, a do-not-ask-again check box, a count-down that presses the
// default button, a time during which the buttons stay disabled, a coloured message band and
// Ctrl+C copying the box as text. Texts are CP949 bytes.

#include "pal/handles.h"
#include "pal/types.h"

namespace zelcommondlg {

// Style bits of the library's own (the MB_ values of pal/msgbox.h keep their meaning).
inline constexpr pal::UINT XMB_ESCCANCELS = 0x00100000;  // Escape ends with IDCANCEL in every set
inline constexpr pal::UINT XMB_NOASKTODAY = 0x01000000;  // check box "Do not ask more today"
inline constexpr pal::UINT XMB_NONOTIFY = 0x02000000;    // check box "Never notify again"
inline constexpr pal::UINT XMB_NOSHOW = 0x04000000;      // check box "Never show again"
inline constexpr pal::UINT XMB_YESTOALL = 0x08000000;    // "Yes all" (id 19) after "Yes"
inline constexpr pal::UINT XMB_NOTOALL = 0x10000000;     // "All no" (id 20) after "No"
inline constexpr pal::UINT XMB_NORESOURCE = 0x20000000;  // button captions not looked up
inline constexpr pal::UINT XMB_NOSOUND = 0x40000000;     // no sound when the box opens
inline constexpr pal::UINT MB_HELP = 0x00004000;         // adds the help button (id 300)

// Result bits: the check box ticked (the bit of its style flag), and the count-down ran out.
inline constexpr int XMB_TIMEDOUT = static_cast<int>(0x80000000u);

// Button ids beyond the system's: "Yes all", "All no", the caller's own buttons, help, report
// and the check box.
inline constexpr int IDYESTOALL = 19;
inline constexpr int IDNOTOALL = 20;
inline constexpr int IDCUSTOM1 = 23;
inline constexpr int IDCUSTOM2 = 24;
inline constexpr int IDCUSTOM3 = 25;
inline constexpr int IDCUSTOM4 = 26;
inline constexpr int IDXMBHELP = 300;
inline constexpr int IDXMBREPORT = 301;
inline constexpr int IDXMBCHECKBOX = 5555;

// Flags of XMSGBOXPARAMS::dwFlags.
inline constexpr pal::DWORD XMBF_RIGHTJUSTIFY = 1;  // buttons right-aligned
inline constexpr pal::DWORD XMBF_WIDEMARGIN = 2;    // the wide-margin look (always on here)
inline constexpr pal::DWORD XMBF_NARROW = 4;        // text a third of the screen wide

// Called by the report button with the message text and dwReportData.
using XMessageBoxReport = void (*)(const char* text, pal::DWORD data);

// The option record, copied whole by the call. Texts need not be zero-terminated: each is read
// within its array.
struct XMSGBOXPARAMS {
    pal::UINT nHelpId = 0;  // context number of the help page; 0 = none
    int nTimeoutSecs = 0;   // count-down to the default button; 0 or less = none
    int nDisableSecs = 0;   // buttons disabled this long; 0 or less = none
    int nPosX = 0;          // screen position; both 0 = centred
    int nPosY = 0;
    pal::DWORD dwFlags = 0;                  // XMBF_*
    pal::HINSTANCE hStringInst = nullptr;    // module of the string resources; null = the program
    pal::HINSTANCE hIconInst = nullptr;      // module of the icon; null = the program
    pal::UINT nIconId = 0;                   // icon resource (low 16 bits); 0 = none
    char szIconName[260] = {};               // icon resource name, when nIconId is 0
    pal::UINT nButtonsId = 0;                // string resource with the own button captions
    char szButtons[260] = {};                // own button captions separated by "\n" (up to four)
    pal::UINT nReportCaptionId = 0;          // string resource with the report button's caption
    char szReportCaption[260] = {};          // report button caption (99 characters used)
    char szUnused[260] = {};                 // copied, not used
    pal::DWORD dwUnused1 = 0;                // copied, not used
    pal::DWORD dwUnused2 = 0;                // copied, not used
    pal::DWORD dwReportData = 0;             // handed to pfnReport
    XMessageBoxReport pfnReport = nullptr;   // non-null adds the report button
    pal::COLORREF crTextColor = 0xFFFFFFFF;  // message text colour; -1 = window text
    pal::COLORREF crBackColor = 0xFFFFFFFF;  // band behind the message; -1 = window colour
    pal::BOOL bOwnCaptions = 0;              // take the standard captions from szCaptions
    char szCaptions[19][260] = {};           // the 19 standard captions; empty keeps the default
};

// Shows the box over `owner` (0: the active window) and returns the id of the button that ended
// it, ORed with the check box's bit when it is ticked and with XMB_TIMEDOUT when the count-down
// pressed the default button; -1 when the box cannot be made. `text` and `caption` may be string
// resource numbers (values below 0x10000); a null caption is "Error". MB_SYSTEMMODAL with
// MB_ICONHAND or MB_ICONEXCLAMATION shows the platform's plain box instead.
QB_EXPORT int XMessageBox(pal::HWND owner, const char* text, const char* caption, pal::UINT style,
                          const XMSGBOXPARAMS* params = nullptr);

}  // namespace zelcommondlg

// --- symbol selection, watch-list groups, stock filter ---

// The code selection dialog, modal over `parent` (none when the handle is no window of this
// process): the codes of the array named `input1` fill the candidates (else the tree's first
// group does), those of `input2` the selection; Confirm empties the array named `output` and
// appends the chosen codes. Only the low 32 bits of `item_mask` (the tree's groups, 0 all) and
// `max_count` act. 2 without a window when `output` is empty, else the dialog's result (1
// confirmed, 2 cancelled).
QB_EXPORT_C int InvokeCodeSelectDlg(pal::HWND parent, std::uint64_t item_mask, std::uint64_t selected_mask,
                                    std::uint64_t excluded_mask, pal::DWORD option, int max_count,
                                    const char* input1, const char* input2, const char* output);

// The stock filter of a screen: a map from security kind (the code master's stock kind: 8 common
// stock, 0 foreign common stock, 12 warrant, 11 derivative warrant, 5 preferred, 2 ETF, 10 unit
// trust) to 0 or 1, kept as the section of the filter number in "Filter.ini" of the User folder.
// Lets the user edit the filter (a parent handle that is not a window: no parent); on IDOK the
// settings hold the seven kinds, or nothing when the master switch "Stock Type" is off. A
// failed write of the file is shown to the user; the settings still apply. IDOK 1, IDCANCEL 2.
QB_EXPORT_C int InvokeFilterDlg(pal::HWND parent, const char* caption, int filter_id,
                                std::map<int, int>& settings);
// The stored filter; without a file common stock only. Always 0.
QB_EXPORT_C int LoadFilterInfo(int filter_id, std::map<int, int>& settings);
// The codes that pass the filter (kinds missing from the settings are added as 0). 0 with an
// empty set when nothing is filtered out, and also when the chosen kinds hold no codes (kinds 11
// and 12 have none): callers read 0 as "all symbols".
QB_EXPORT_C int GetFilterSymbols(std::map<int, int>& settings, std::set<std::string>& codes);

// The watch-list groups of the user (a parent handle that is not a window: no parent). Kinds 0
// to 3 edit the groups (0 and 3 the plain layout, 1 with the holding columns, 2 with the portfolio
// tree as a source of candidates): the candidates come from the global string array `array_name`
// of the facility, `group` (700 up) is shown first, a group holds at most `max_items` symbols (0:
// the watch-list manager's maximum); on Confirm the groups shown are written back, the array
// holds the codes of the current group and the result is that group's number, else -1. Kind 4
// runs the ELW portfolio dialog of "rolutility.so" in the program folder: its result, 0 when the
// library lacks it, -1 when the library does not load. Other kinds: -1.
QB_EXPORT_C int InvokePortfolioDlg(pal::HWND parent, int kind, int group, const char* array_name,
                                   int max_items);

// --- script bindings, report, field editors ---

// The library's script types and functions for an engine: the order-description types
// OCDConfirmOrder, OCDChangePrice, OCDCancelOrder and OCDChangeTradeType, TFormat.URLAppendToken,
// the constants of the symbol selection (CCSD_*), CIDREJECT, CIDTIMEOUT and the watch-list kinds
// (CPFD_TYPE_*), and the TDlg methods that open the dialogs. 0, or -13 when the engine has them
// already (then nothing is added). Several libraries export this name: it is found with dlsym on
// this library's handle.
QB_EXPORT_C int RegisterTypeToScriptEngine(std::uint32_t engine, const char* module);

// Shows the report dialog over `hParent` with the report viewer showing `pszParam` (handed to the
// viewer unchanged). 1 when the dialog is closed with its "Close" button, else 0 (also when the
// viewer cannot be created: the dialog then does not open).
QB_EXPORT_C int InvokeOzReportDlg(pal::HWND hParent, const char* pszParam);

// The field editor of a script screen's column table: the table of `url` from the calling
// module's field-editor handler, shown and reordered; Confirm registers it with the handler
// (hidden fields keep their places). A parent handle that is not a window: no parent. IDOK 1
// when the table was registered, IDCANCEL 2 otherwise.
QB_EXPORT_C int InvokeFieldEditorDlg(pal::HWND parent, const char* url);
// The field-set editor of the field manager's set `key`: Confirm writes the user's set (its
// hidden fields first, invisible) to the user field file and tells the set's listeners. A
// parent handle that is not a window: no parent. IDOK 1 when the set was saved, IDCANCEL 2.
QB_EXPORT_C int InvokeFieldEditorDlgByDll(pal::HWND parent, const char* key);
