// Fill subjects, the conversion of fill notices, and the fill-notice manager.

#include "zelCoreCom/stockcont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "fills.h"
#include "internal.h"
#include "pal/com.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "wexclient/izuzezedudaro.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/commwnd.h"
#include "zelLang/zelLang.h"
#include "zeldata/accinfo.h"

namespace zelCoreCom::detail {

bool ClientText(int key, std::string& text, bool* made) {
    text.clear();
    if (made != nullptr) *made = false;
    pal::com::ComPtr<IZuzezeDudaro> client;
    if (pal::FAILED(pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_ALL, IID_IZuzezeDudaro,
                                          client.put_void())) ||
        !client)
        return false;
    if (made != nullptr) *made = true;
    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    const pal::HRESULT hr = client->GetData(key, &v1, &v2);
    if (hr == 0 && v1.vt == pal::VT_BSTR)
        text = pal::com::BstrToCp949(v1.bstrVal);
    else if (hr == 0 && v1.vt == pal::VT_I4)
        text = std::to_string(v1.lVal);
    else if (hr == 0 && v1.vt == pal::VT_I2)
        text = std::to_string(v1.iVal);
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return hr == 0 && !text.empty();
}

bool AccountFillSubject(const std::string& account, std::string& subject) {
    subject.clear();
    std::string key34;
    bool made = false;
    if (!ClientText(34, key34, &made)) return !made;  // no client object: an empty subject
    if (key34 == "1") {
        subject = "stkcns.*.*." + account;
        return true;
    }
    std::string key7;
    if (!ClientText(7, key7)) return false;
    subject = "bstkcns." + key7 + ".*." + account;
    return true;
}

void SwapStockContract(ZEVU_STKCNS_SB_OUTPUT0* n) {
    if (n == nullptr) return;
    for (std::int32_t* p :
         {&n->nOrderNo, &n->nOrgOrderNo, &n->nValue1, &n->nValue2, &n->nPrice, &n->nValue3, &n->nValue4})
        nhioconv_i4(p);
    nhioconv_i8(&n->nUnused);
}

bool ReadFillNotice(pal::LPARAM record, STOCK_CONTRACT_PB& out) {
    ZEVU_STKCNS_SB_OUTPUT0 notice{};
    if (WexGetPb(record, &notice, sizeof notice) <= 0) return false;
    SwapStockContract(&notice);
    ConvertStockContract(&notice, &out);
    return true;
}

std::string SideText(int side, const char* other) {
    if (side == '1') return EXLC("Sell");
    if (side == '2') return EXLC("Buy");
    return other;
}

}  // namespace zelCoreCom::detail

using namespace zelCoreCom::detail;

namespace {

template <std::size_t N>
void CopyZ(char (&to)[N], const char* from, std::size_t width) {
    std::memcpy(to, from, width);
    to[width] = '\0';
}

int TwoDigits(const char* p) {
    return static_cast<int>(std::atol(FieldTrim(p, 2).c_str()));
}

}  // namespace

void ConvertStockContract(const ZEVU_STKCNS_SB_OUTPUT0* n, STOCK_CONTRACT_PB* r) {
    if (n == nullptr || r == nullptr) return;
    r->nOrderNo = n->nOrderNo;
    r->nOrgOrderNo = n->nOrgOrderNo;
    CopyZ(r->szAccount, n->szAccount, 9);
    CopyZ(r->szAccKind, n->szAccKind, 2);
    CopyZ(r->szTextC, n->szTextC, 2);
    CopyZ(r->szTextD, n->szTextD, 8);
    CopyZ(r->szTextE, n->szTextE, 5);
    CopyZ(r->szTextF, n->szTextF, 5);
    CopyZ(r->szTextG, n->szTextG, 8);
    r->strTextA = FieldTrim(n->szTextA, sizeof n->szTextA);
    r->strTextB = FieldTrim(n->szTextB, sizeof n->szTextB);
    // Every market kind keeps the trimmed code field, so that a list asked for a code finds it.
    r->strCode = FieldTrim(n->szCode, sizeof n->szCode);
    r->nEvent = n->cEvent;
    r->nState1 = n->cState1;
    r->nSide = n->cSide;
    r->nCorrection = n->cCorrection;
    r->nState2 = n->cState2;
    r->nState3 = n->cState3;
    r->nState4 = n->cState4;
    r->nState5 = n->cState5;
    r->nState6 = n->cState6;
    r->nNumber1 = TwoDigits(n->szNumber1);
    r->nNumber2 = TwoDigits(n->szNumber2);
    r->nMarket = TwoDigits(n->szMarket);
    r->nValue1 = n->nValue1;
    r->nValue2 = n->nValue2;
    r->nValue3 = n->nValue3;
    r->nValue4 = n->nValue4;
    r->dPrice = (r->nMarket == 13 || r->nMarket == 14) ? n->nPrice / 100000.0 : n->nPrice / 100.0;
}

namespace {

// The subject text, written into the function's one buffer of 128 bytes: a caller's pointer of an
// earlier call reads the latest text, never storage that has moved.
const char* UserSubject(const char* prefix, const char* code, char (&buffer)[128]) {
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    std::string key;
    if (info != nullptr) {
        if (info->GetUserCategory() == zeldata::NC_USERTYPE_CUSTOMER)
            info->GetCustomerNoShort(key);
        else
            info->GetUserIdShort(key);
    }
    std::snprintf(buffer, sizeof buffer, "%s%s.%s", prefix, key.c_str(), code != nullptr ? code : "");
    return buffer;
}

int g_liveInfos = 0;

}  // namespace

const char* MakeStkCnsSubject(const char* pszCode) {
    static char subject[128];
    return UserSubject("kibtcns.", pszCode, subject);
}

const char* MakeStkPortSubject(const char* pszCode) {
    static char subject[128];
    return UserSubject("kibtpof.", pszCode, subject);
}

STOCK_CONTRACT_INFO::STOCK_CONTRACT_INFO() {
    ++g_liveInfos;
}

STOCK_CONTRACT_INFO::~STOCK_CONTRACT_INFO() {
    --g_liveInfos;
}

int STOCK_CONTRACT_INFO::LiveCount() {
    return g_liveInfos;
}

void STOCK_CONTRACT_INFO::Release() {
    if (--m_nRef < 1) delete this;
}

namespace {

constexpr pal::UINT kWmDeliverNotice = pal::WM_USER + 0x2B1;

// The process's fill-notice manager. It subscribes, at the first registration, to the
// signed-on user's fill notices of all accounts through the communication window, and ends
// that subscription after the last registration goes (also when the last registered windows
// were found destroyed). A registration also subscribes again when the communication window
// has dropped the subscription meanwhile (its Close ends every subscription it held).
//
// A notice reaches each window through the manager's own hidden target: the delivery is queued
// there and handed to the window from the loop, so that a window destroyed before its turn
// costs no record (a message queued for it would be dropped with the window, and with it the
// reference the window was to give back).
class CStockContManager final : public IStockContManager, public ICommWndSink, public pal::MessageTarget {
public:
    // The target is made in the constructor, so that the message layer's own statics outlive
    // this static object, which ends it at exit.
    CStockContManager() { CreateHandle("zelStockContManager", ""); }
    ~CStockContManager() override {
        DestroyHandle();
        for (auto& [seq, d] : m_deliveries)
            d.info->Release();
    }

    int Register(pal::HWND hWnd, std::string account, std::string kind) override {
        ICommWnd* comm = zel_GetICommWnd();
        if (comm != nullptr && hWnd == comm->GetSafeHwnd()) {
            pal::MessageBox(0, EXLC("ICommWnd can't be registered into Stock match common module."), "",
                            pal::MB_OK);
            return m_nSubscription;
        }
        if (m_nSubscription != 0 && !CommWndHoldsSubscription(m_nSubscription)) m_nSubscription = 0;
        m_registry.emplace(hWnd, Filters{std::move(account), std::move(kind)});
        if (m_nSubscription == 0 && comm != nullptr) {
            std::string subject;
            if (AccountFillSubject("*", subject) && !subject.empty()) {
                int id = 0;
                comm->Subscribe(this, subject.c_str(), 3, &id);
                m_nSubscription = id;
            }
        }
        return m_nSubscription;
    }

    void Unregister(pal::HWND hWnd) override {
        m_registry.erase(hWnd);
        EndWhenEmpty();
    }

    bool OnReply(int, int) override { return true; }

    bool OnPublish(int id, pal::LPARAM record) override {
        if (id != m_nSubscription || id == 0) return true;
        ZEVU_STKCNS_SB_OUTPUT0 notice{};
        if (WexGetPb(record, &notice, sizeof notice) < 1) return false;
        if (m_registry.empty()) return true;
        SwapStockContract(&notice);
        auto* info = new STOCK_CONTRACT_INFO;
        info->m_nRef = 1;
        ConvertStockContract(&notice, info);
        for (auto it = m_registry.begin(); it != m_registry.end();) {
            // A window destroyed while registered is dropped, not kept: its handle is a number a
            // later window may be given, which would then inherit the old filters, and a kept dead
            // entry would hold the subscription open after the last live window.
            if (!pal::IsWindow(it->first)) {
                it = m_registry.erase(it);
                continue;
            }
            const Filters& f = it->second;
            if ((f.kind == "*" || f.kind == info->szAccKind) &&
                (f.account == info->szAccount || f.account == "*")) {
                info->AddRef();
                // A delivery that cannot be queued gives the receiver's reference back at once.
                const int seq = ++m_nDeliverySeq;
                m_deliveries[seq] = {it->first, m_nSubscription, info};
                if (!pal::PostMessage(GetSafeHwnd(), kWmDeliverNotice, static_cast<pal::WPARAM>(seq), 0)) {
                    m_deliveries.erase(seq);
                    info->Release();
                }
            }
            ++it;
        }
        info->Release();
        EndWhenEmpty();
        return true;
    }

    // A queued delivery: the window gets WM_WEX_PB with the record when it still exists and
    // gives its reference back after use; for a window gone meanwhile the reference is given
    // back here.
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM) override {
        if (msg != kWmDeliverNotice) return 0;
        const auto it = m_deliveries.find(static_cast<int>(wParam));
        if (it == m_deliveries.end()) return 0;
        const Delivery d = it->second;
        m_deliveries.erase(it);
        if (pal::IsWindow(d.wnd))
            pal::SendMessage(d.wnd, WM_WEX_PB, static_cast<pal::WPARAM>(d.subscription),
                             reinterpret_cast<pal::LPARAM>(d.info));
        else
            d.info->Release();
        return 1;
    }

private:
    struct Filters {
        std::string account;
        std::string kind;
    };
    struct Delivery {
        pal::HWND wnd = 0;
        int subscription = 0;
        STOCK_CONTRACT_INFO* info = nullptr;
    };

    void EndWhenEmpty() {
        if (!m_registry.empty() || m_nSubscription == 0) return;
        if (ICommWnd* comm = zel_GetICommWnd()) comm->Unsubscribe(this, m_nSubscription);
        m_nSubscription = 0;
    }

    std::map<pal::HWND, Filters> m_registry;
    int m_nSubscription = 0;
    std::map<int, Delivery> m_deliveries;
    int m_nDeliverySeq = 0;
};

}  // namespace

IStockContManager* Get_IStockContManager() {
    static CStockContManager manager;
    return &manager;
}
