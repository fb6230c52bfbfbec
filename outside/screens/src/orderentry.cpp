// A sample order-entry screen module, test and demo infrastructure and no product screen: it
// stands in for the outside order screens the frame and the tab screens host. Its screen holds
// account, symbol, price and volume fields, a side button (Buy / Sell) and an order button; the
// order button fills a STOCK_ORDER_RECORD of a new limit order and hands it to the dialog
// library's order confirmation (found by name, as outside modules find it), which takes the PIN
// and sends the order through the process's order sender.
//
// For those who drive it from outside, the debug output names its windows when it starts
// ("Sample order screen 395 started in window W account A symbol S side D price P volume V
// order O") and, while the confirmation is up, the confirmation's windows ("Sample order screen
// confirmation in window D pin E ok B": its PIN entry field and OK button); then the outcome ("Sample order
// screen sent request N", "... not sent", "... cancelled", "... refused: <why>").

#include <dlfcn.h>

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/dc.h"
#include "pal/debug.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"
#include "screens/screens.h"
#include "zelCoreCom/stockorder.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelcore/zelcore.h"
#include "zodori.h"

namespace {

using ConfirmFn = decltype(&InvokeOrderConfirmDlg2);

// The dialog library's order confirmation: the library the program has loaded, else the one in the
// installation's folder above this module's. By its path, not through the loader's search, which
// depends on who calls it (a sanitizer's wrapper of the loader has no search path of ours).
ConfirmFn OrderConfirmEntry() {
    static void* const library = [] {
        constexpr char kLibrary[] = "libzelcommondlg.so";
        if (void* loaded = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) return loaded;
        const std::filesystem::path self(
            pal::ModulePathOf(reinterpret_cast<const void*>(&OrderConfirmEntry)));
        return ::dlopen((self.parent_path().parent_path() / kLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    return library == nullptr ? nullptr
                              : reinterpret_cast<ConfirmFn>(::dlsym(library, "InvokeOrderConfirmDlg2"));
}

// The ids of the form's controls and the confirmation's PIN field.
constexpr pal::UINT kEntryAccount = kOrderEntryAccountId, kEntrySymbol = kOrderEntrySymbolId,
                    kEntryPrice = kOrderEntryPriceId, kEntryVolume = kOrderEntryVolumeId,
                    kEntrySide = kOrderEntrySideId, kEntryOrder = kOrderEntryOrderId;
constexpr int kConfirmPinId = 601;
constexpr pal::UINT_PTR kConfirmWatchTimer = 1;

// The form's layout: a column of labels, a column of fields and buttons (a row every 30 pixels),
// the order button, and the status line under it.
constexpr int kMargin = 12, kLabelRight = 96, kFieldLeft = 100, kFieldRight = 260, kRowStep = 30,
              kRowHeight = 24;
constexpr pal::RECT kOrderButton{kFieldLeft, 162, kFieldRight, 192};
constexpr int kStatusTop = 200, kStatusBottom = kStatusTop + kRowHeight;

constexpr pal::RECT RowRect(int left, int right, int row) {
    return pal::RECT{left, kMargin + kRowStep * row, right, kMargin + kRowStep * row + kRowHeight};
}

// The refusals the status line shows; the form is wide enough for the longest.
constexpr const char* kRefusedCodes = "refused: enter the account and the symbol";
constexpr const char* kRefusedNumbers = "refused: enter a price and a volume";
constexpr const char* kRefusedNoConfirmation = "refused: the order confirmation is not available";

// A price as typed ("72300", "72,300", "34.25") in hundredths; -1 when it is not a positive
// number.
int EntryHundredths(std::string text) {
    std::erase(text, ',');
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !(value > 0) || value > 2.0e7) return -1;
    return static_cast<int>(std::lround(value * 100.0));
}

int EntryCount(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0 || value > 100000000) return -1;
    return static_cast<int>(value);
}

class OrderEntryForm : public pal::CWnd {
public:
    explicit OrderEntryForm(int screen) : screen_(screen) {}
    ~OrderEntryForm() override { DestroyWindow(); }

    bool Build(pal::CWnd* parent, const pal::RECT& rc) {
        if (!Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPCHILDREN, rc, parent,
                    static_cast<pal::UINT>(screen_)))
            return false;
        const pal::DWORD edit = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP;
        const auto field = [&](pal::CEdit& e, pal::UINT id, int row) {
            return e.Create(edit, RowRect(kFieldLeft, kFieldRight, row), this, id) != 0;
        };
        const pal::DWORD button = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP;
        if (!field(account_, kEntryAccount, 0) || !field(symbol_, kEntrySymbol, 1) ||
            !side_.Create("Buy", button, RowRect(kFieldLeft, kFieldRight, 2), this, kEntrySide) ||
            !field(price_, kEntryPrice, 3) || !field(volume_, kEntryVolume, 4) ||
            !order_.Create("Buy", button | pal::BS_DEFPUSHBUTTON, kOrderButton, this, kEntryOrder))
            return false;
        pal::OutputDebugString("Sample order screen " + std::to_string(screen_) + " started in window " +
                               std::to_string(m_hWnd) + " account " + std::to_string(account_.m_hWnd) +
                               " symbol " + std::to_string(symbol_.m_hWnd) + " side " +
                               std::to_string(side_.m_hWnd) + " price " + std::to_string(price_.m_hWnd) +
                               " volume " + std::to_string(volume_.m_hWnd) + " order " +
                               std::to_string(order_.m_hWnd));
        return true;
    }

    // The size the form's content asks for: its columns, and the status line wide enough for
    // the longest refusal in the form's font.
    pal::SIZE ContentSize() {
        pal::CClientDC dc(this);
        int status = 0;
        for (const char* text : {kRefusedCodes, kRefusedNumbers, kRefusedNoConfirmation})
            status = std::max(status, static_cast<int>(dc.GetTextExtent(text).cx));
        return pal::SIZE{std::max(kFieldRight, kMargin + status) + kMargin, kStatusBottom + kMargin};
    }

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (pal::HIWORD(wParam) == pal::BN_CLICKED && pal::LOWORD(wParam) == kEntrySide) {
            buy_ = !buy_;
            side_.SetWindowText(buy_ ? "Buy" : "Sell");
            order_.SetWindowText(buy_ ? "Buy" : "Sell");
            return pal::TRUE;
        }
        if (pal::HIWORD(wParam) == pal::BN_CLICKED && pal::LOWORD(wParam) == kEntryOrder) {
            SendEnteredOrder();
            return pal::TRUE;
        }
        return pal::CWnd::OnCommand(wParam, lParam);
    }

    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_3DFACE));
        dc.SetBkMode(pal::TRANSPARENT);
        dc.SetTextColor(pal::GetSysColor(pal::COLOR_BTNTEXT));
        const char* labels[] = {"Account", "Symbol", "Side", "Price", "Volume"};
        for (int row = 0; row < 5; ++row) {
            pal::RECT label = RowRect(kMargin, kLabelRight, row);
            dc.DrawText(labels[row], -1, &label, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        }
        pal::RECT line{kMargin, kStatusTop, rc.right - kMargin, kStatusBottom};
        dc.DrawText(status_.c_str(), -1, &line, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }

    void OnTimer(pal::UINT_PTR id) override {
        if (id != kConfirmWatchTimer) return pal::CWnd::OnTimer(id);
        // The confirmation runs modally in this thread: its windows, once it shows them.
        const pal::HWND dialog = pal::FindWindow(nullptr, "Order check");
        if (dialog == 0 || !pal::IsWindowVisible(dialog)) return;
        const pal::HWND pin = pal::GetDlgItem(dialog, kConfirmPinId);
        const pal::HWND ok = pal::GetDlgItem(dialog, pal::IDOK);
        pal::CWnd* pinWnd = pal::CWnd::FromHandle(pin);
        if (pinWnd == nullptr || ok == 0) return;
        // The PIN control's own entry field takes the characters.
        pal::HWND entry = 0;
        for (QWidget* child : pinWnd->findChildren<QWidget*>())
            if (auto* e = dynamic_cast<pal::CEdit*>(child); e != nullptr && entry == 0) entry = e->m_hWnd;
        if (entry == 0) return;
        KillTimer(kConfirmWatchTimer);
        pal::OutputDebugString("Sample order screen confirmation in window " + std::to_string(dialog) +
                               " pin " + std::to_string(entry) + " ok " + std::to_string(ok));
    }

private:
    void Report(const std::string& text) {
        status_ = text;
        Invalidate();
        pal::OutputDebugString("Sample order screen " + text);
    }

    void SendEnteredOrder() {
        zelCoreCom::STOCK_ORDER_RECORD order;
        order.nLetter177 = ' ';
        order.nOrderKind = 'D';
        order.nPriceType = ' ';
        order.nCondition = ' ';
        order.nLetter162 = buy_ ? 'B' : 'S';
        order.nLetter161 = ' ';
        order.nTimedFlag = ' ';
        order.strAccount = account_.GetWindowText();
        order.strSymbol = symbol_.GetWindowText();
        order.nPrice = EntryHundredths(price_.GetWindowText());
        order.nQuantity = EntryCount(volume_.GetWindowText());
        order.nScreenNo = screen_;
        if (order.strAccount.empty() || order.strSymbol.empty() || order.strSymbol.size() > 20)
            return Report(kRefusedCodes);
        if (order.nPrice < 0 || order.nQuantity < 0) return Report(kRefusedNumbers);
        const ConfirmFn confirm = OrderConfirmEntry();
        if (confirm == nullptr) return Report(kRefusedNoConfirmation);
        char volume[16], price[32];
        std::snprintf(volume, sizeof volume, "%d", order.nQuantity);
        std::snprintf(price, sizeof price, "%.2f", order.nPrice / 100.0);
        // The confirmation opens below the order button.
        pal::RECT below{};
        order_.GetWindowRect(&below);
        int request = -1;
        SetTimer(kConfirmWatchTimer, 100);
        const int was = vdd_GetESCKeyEnable();
        vdd_SetESCKeyEnable(0);
        const int answer =
            confirm(&order, &request, this, 1, order.strAccount.c_str(), order.strSymbol.c_str(), volume,
                    price, "Limit", buy_ ? "New Buy" : "New Sell", "", below.left, below.bottom);
        vdd_SetESCKeyEnable(was);
        KillTimer(kConfirmWatchTimer);
        // The dialog wrote the PIN it took into the record; the sender keeps its own copy.
        volatile char* p = order.strPin.data();
        for (std::size_t i = 0; i < order.strPin.size(); ++i)
            p[i] = 0;
        order.strPin.clear();
        if (answer != 1) return Report("cancelled");
        Report(request >= 10 ? "sent request " + std::to_string(request) : std::string("not sent"));
    }

    int screen_;
    bool buy_ = true;
    std::string status_;
    pal::CEdit account_, symbol_, price_, volume_;
    pal::CButton side_, order_;
};

class CSampleOrderScreen : public zelcore::CZelScreen, public zelcore::IZelUnknown {
public:
    CSampleOrderScreen() { m_hTBI = tbi_MakeTBI(); }
    ~CSampleOrderScreen() override {
        form_.reset();
        tbi_RemoveTBI(m_hTBI);
    }

    pal::HRESULT QueryInterface(int id, void** out) override {
        if (out == nullptr) return pal::E_FAIL;
        if (id == zelcore::IID_IZelUnknown) {
            *out = static_cast<zelcore::IZelUnknown*>(this);
            return 0;
        }
        if (id == zelcore::IID_IZelScreen) {
            *out = static_cast<zelcore::IZelScreen*>(this);
            return 0;
        }
        return pal::E_FAIL;
    }
    int AddRef() override { return ++refs_; }
    int Release() override {
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD, int x, int y, int cx, int cy) override {
        form_ = std::make_unique<OrderEntryForm>(screen);
        if (!form_->Build(pal::CWnd::FromHandle(parent), pal::RECT{x, y, x + cx, y + cy})) {
            form_.reset();
            return pal::FALSE;
        }
        tbi_SetHwnd(m_hTBI, form_->m_hWnd, 0);
        // Without a size from its host the screen asks for its content's.
        if (const pal::SIZE given = tbi_GetBasicSize(m_hTBI); given.cx <= 0 || given.cy <= 0)
            tbi_SetBasicSize(m_hTBI, form_->ContentSize());
        return pal::TRUE;
    }
    pal::HWND GetHwnd() override { return form_ ? form_->m_hWnd : 0; }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }

private:
    int refs_ = 1;
    std::unique_ptr<OrderEntryForm> form_;
};

}  // namespace

QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int, const char*, zelcore::IZelSite*) {
    return new CSampleOrderScreen();
}
