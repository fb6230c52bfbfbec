// The sample order-entry module over the real road: what is typed into its form goes, after the
// Buy (or Sell) button, through the dialog library's order confirmation, which takes the PIN and
// sends the order through WexMain32 and QBWexServer to hostsim. A form that is not filled in, or
// a cancelled confirmation, sends nothing.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "orders_dialogs.h"
#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "road.h"
#include "screens/screens.h"
#include "zelManage/preference.h"
#include "zelcore/zelcore.h"

namespace {

using orders_test::DialogSteps;
using zcc_test::PumpUntil;

constexpr char kSampleOrderService[] = "jxvds.stkord.prc";

class SampleOrderRoad : public zcc_test::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        if (HasFatalFailure()) return;
        mcfg_GetIPreference()->SetActive(1);
        mcfg_SetAccountPINSave(0, "");
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes += std::string(text) + "\n";
            return pal::IDOK;
        });
        qbtest::WriteFile(fixtures + "/rq/" + kSampleOrderService, "echo\n");
    }
    void TearDown() override {
        if (screen != nullptr) screen->Release();
        RoadTest::TearDown();
    }

    // The module's screen 395 in the owner window.
    pal::CWnd* StartForm() {
        void* module = ::dlopen(SCR0395, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(module, nullptr) << ::dlerror();
        if (module == nullptr) return nullptr;
        using CreateFn = zelcore::IZelUnknown* (*)(int, const char*, zelcore::IZelSite*);
        const auto create = reinterpret_cast<CreateFn>(::dlsym(module, "zelCreateScreen"));
        zelcore::IZelUnknown* made = create != nullptr ? create(395, "", nullptr) : nullptr;
        void* asked = nullptr;
        if (made == nullptr || made->QueryInterface(zelcore::IID_IZelScreen, &asked) != 0) return nullptr;
        screen = made;
        auto* started = static_cast<zelcore::IZelScreen*>(asked);
        if (!started->StartScreen(owner.GetSafeHwnd(), 395, 0, 0, 0, 400, 300)) return nullptr;
        return pal::CWnd::FromHandle(started->GetHwnd());
    }

    std::string boxes;
    zelcore::IZelUnknown* screen = nullptr;
    paltest::HostWindow owner{420, 320, QPoint(60, 40)};
};

// Each form: typed key by key, the side switched by its button, then the order button; the
// confirmation confirmed with a PIN or cancelled, or not shown at all for a form that lacks a
// figure. What reaches the host is the form's order with the PIN typed.
TEST_F(SampleOrderRoad, TheFormsOrderGoesThroughTheConfirmationWithThePin) {
    Connect();
    SignOnCustomer();
    pal::CWnd* form = StartForm();
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* name;
        const char *account, *symbol, *price, *volume;
        bool sell;
        const char* pin;  // typed and confirmed; null: cancelled
        bool shown;       // the confirmation comes up
        int hundredths;   // the price sent; 0: nothing is sent
    };
    const Case cases[] = {
        {"a buy with a grouped price", "1234567", "005930", "72,300", "20", false, "739184", true, 7230000},
        {"a sell with satang", "7654321", "PTT", "34.25", "500", true, "482913", true, 3425},
        {"cancelled", "1234567", "005930", "72300", "20", false, nullptr, true, 0},
        {"a price that is not a number", "1234567", "005930", "72x", "20", false, "739184", false, 0},
        {"no volume", "1234567", "005930", "72300", "", false, "739184", false, 0},
        {"a zero volume", "1234567", "005930", "72300", "0", false, "739184", false, 0},
        {"no account", "", "005930", "72300", "20", false, "739184", false, 0},
    };
    bool selling = false;
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [id, text] :
             {std::pair{kOrderEntryAccountId, c.account}, std::pair{kOrderEntrySymbolId, c.symbol},
              std::pair{kOrderEntryPriceId, c.price}, std::pair{kOrderEntryVolumeId, c.volume}}) {
            pal::CWnd* edit = form->GetDlgItem(id);
            ASSERT_NE(edit, nullptr);
            edit->SetWindowText("");
            for (const char* k = text; *k != '\0'; ++k)
                edit->SendMessage(pal::WM_CHAR, static_cast<unsigned char>(*k), 1);
            EXPECT_EQ(edit->GetWindowText(), text);
        }
        if (c.sell != selling) {
            form->GetDlgItem(kOrderEntrySideId)->SendMessage(pal::BM_CLICK, 0, 0);
            selling = c.sell;
        }
        EXPECT_EQ(form->GetDlgItem(kOrderEntryOrderId)->GetWindowText(), c.sell ? "Sell" : "Buy");
        {
            DialogSteps steps("Order check", {c.pin != nullptr ? orders_test::TypePinAndConfirm(c.pin)
                                                               : orders_test::CancelDialog()});
            form->GetDlgItem(kOrderEntryOrderId)->SendMessage(pal::BM_CLICK, 0, 0);
            EXPECT_EQ(steps.Done(), c.shown);
        }
        if (c.hundredths == 0) {
            PumpUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_EQ(Requests(kSampleOrderService), sent);
            continue;
        }
        ++sent;
        ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kSampleOrderService}, sent))
            << host->Out();
        ASSERT_TRUE(PumpUntil([&] { return !Received(kSampleOrderService, sent).empty(); }, zcc_test::kLong));
        const std::string block = Received(kSampleOrderService, sent);
        EXPECT_EQ(block.substr(101, 7), c.account);
        EXPECT_EQ(block.substr(118, 6), c.pin);
        EXPECT_EQ(block[124], 'D');
        EXPECT_EQ(block.substr(141, std::string(c.symbol).size()), c.symbol);
        EXPECT_EQ(block[162], c.sell ? 'S' : 'B');
        EXPECT_EQ(zcc_test::BE32(block, 163), std::stoi(c.volume));
        EXPECT_EQ(zcc_test::BE32(block, 171), c.hundredths);
        EXPECT_NE(RqLine(kSampleOrderService, sent).find("screen=00395"), std::string::npos);
    }
    EXPECT_EQ(boxes, "");
}

}  // namespace
