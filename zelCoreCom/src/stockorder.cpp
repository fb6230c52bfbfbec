// CStockOrder: the process's stock order sender.

#include "zelCoreCom/stockorder.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "internal.h"
#include "layouts.h"
#include "pal/field_list.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zeldata/accinfo.h"
#include "zeldata/ticodemgr.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"

namespace zelCoreCom {

namespace {

using namespace detail;

constexpr char kService[] = "jxvds.stkord.prc";
// The secret fields of the order block: the PIN.
constexpr SECRET_FIELD_LIST kSecretFields = {1, {{STOCK_ORDER_PIN_AT, STOCK_ORDER_PIN_LEN}}};
// The int32 fields of the block (big-endian on the wire).
constexpr int kIntFields[] = {65, 125, 129, 133, 137, 163, 167, 171, 179, 183, 187, 191, 195};
constexpr char kPassFlagText[] =
    "PassFlag \xBA\xF1\xB9\xD0\xB9\xF8\xC8\xA3 \xBE\xCF\xC8\xA3\xC8\xAD \xBF\xA9\xBA\xCE\xB8\xA6 "
    "\xBC\xB1\xC5\xC3\xC7\xD8 \xC1\xD6\xBD\xC3\xB1\xE2 \xB9\xD9\xB6\xF8\xB4\xCF\xB4\xD9.";

pal::FieldListHandle SecretFieldsHandle() {
    static const pal::FieldListHandle handle =
        pal::RegisterFieldList(reinterpret_cast<const std::int32_t*>(&kSecretFields));
    return handle;
}

void PutInt(std::uint8_t* block, int at, int value) {
    std::memcpy(block + at, &value, 4);
}

int GetInt(const std::uint8_t* block, int at) {
    int v;
    std::memcpy(&v, block + at, 4);
    return v;
}

class CStockOrder final : public IStockOrder {
public:
    int SendOrder(pal::HWND hOwner, STOCK_ORDER_RECORD r) override {
        // A session signed off at the host orders nothing: the order would go out in the name
        // of a user who is no longer signed on.
        if (zeldata::SessionSignedOff()) {
            pal::MessageBox(hOwner,
                            EXLC("You are signed off: the order was not sent. Sign on again to order."),
                            zelGetProductName(), pal::MB_OK);
            return -1;
        }
        zeldata::IAccInfo* acc = zeldata::GetIAccInfo();
        std::string pin = r.strPin;
        // Customers give a PIN of at least six characters; staff logins are not checked. The PIN
        // is never written anywhere but into the block: not to the day's log either, where it
        // would lie in a file in clear.
        if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER)) {
            _ttrimString(pin, kBlanks);
            if (pin.size() < 6) {
                pal::MessageBox(hOwner, EXLC("Wrong PIN"), zelGetProductName(), pal::MB_OK);
                return -1;
            }
        }
        if (r.strSymbol.size() > 20) {
            pal::MessageBox(hOwner, EXLC("Wrong symbol"), zelGetProductName(), pal::MB_OK);
            return -1;
        }

        std::uint8_t block[sizeof(STOCK_ORDER_BLOCK)] = {};
        std::string text;
        acc->GetUserId(text);
        CopyField(block, 45, text);
        acc->GetCustomerNo(text);
        CopyField(block + 45, 20, text);
        PutInt(block, 65, acc->GetUserType());
        acc->GetUserName(text);
        CopyField(block + 69, 32, text);
        CopyField(block + 101, 10, FieldText(r.strAccount.c_str(), 10));
        zeldata::ZelAccountRecord entry{};
        acc->GetAccountOfUser(&entry, r.strAccount.c_str());
        const auto* e = reinterpret_cast<const std::uint8_t*>(&entry);
        block[111] = e[7];
        block[112] = e[8];
        block[113] = e[15];
        std::memcpy(block + 114, e + 21, 3);
        block[117] = e[24];
        block[124] = static_cast<std::uint8_t>(r.nOrderKind);
        CopyField(block + 141, 20, FieldText(r.strSymbol.c_str(), 20));
        block[161] = static_cast<std::uint8_t>(r.nLetter161);
        block[162] = static_cast<std::uint8_t>(r.nLetter162);
        block[177] = static_cast<std::uint8_t>(r.nLetter177);
        block[178] = static_cast<std::uint8_t>(r.nTimedFlag);
        if (r.nTimedFlag == 'O') {
            PutInt(block, 195, r.nTimedValue);
            char number[16];
            std::snprintf(number, sizeof number, "%06d", r.nTimedNumber);
            CopyField(block + 199, 6, number);
        }
        const bool originals = r.nOrderKind == 'G' || r.nOrderKind == 'F';
        if (originals) {
            PutInt(block, 129, r.nOrigin1);
            PutInt(block, 133, r.nOrigin2);
            PutInt(block, 137, r.nOrigin3);
        }
        PutInt(block, 163, r.nQuantity);
        if (r.nOrderKind != 'F') {
            PutInt(block, 167, r.nValue167);
            PutInt(block, 171, r.nPrice);
            block[175] = static_cast<std::uint8_t>(r.nPriceType);
            block[176] = static_cast<std::uint8_t>(r.nCondition);
        }
        for (int at : kIntFields)
            nhioconv_i4(block + at);

        // The session record keeps to its 45 bytes: the account at most 9 characters at 16, the
        // short text at most 3 at 13, so that a longer short text cannot overwrite the account
        // written before it (the request API reads 9 and 2 characters there).
        USER_SESSION_RECORD session{};
        session.nValue = r.nSessionValue;
        CopyField(session.szAccount, 9, r.strAccount);
        if (!r.strSessionText.empty()) CopyField(session.szShort, 3, r.strSessionText);
        if (r.nPassFlag == 0) {
            CopyField(block + STOCK_ORDER_PIN_AT, STOCK_ORDER_PIN_LEN,
                      FieldText(pin.c_str(), STOCK_ORDER_PIN_LEN));
            session.dwSecretList = SecretFieldsHandle();
        } else if (r.nPassFlag != 1) {
            pal::MessageBox(0, kPassFlagText, "Quillbarrow", pal::MB_OK);
            return -1;
        }
        char screen[16];
        std::snprintf(screen, sizeof screen, "%05d", r.nScreenNo);
        CopyField(session.szScreen, 5, screen);

        const int id =
            WexRqNgi(hOwner, kService, block, sizeof block, 0, 3000, reinterpret_cast<char*>(&session), 1, 0);
        // Only a sent order waits for its reply: a refused send is not recorded, as no reply
        // will come for it and its entry would never be removed.
        if (id >= 10) {
            Pending& p = m_pending[id];
            p.hOwner = hOwner;
            p.nScreenNo = r.nScreenNo;
            std::memcpy(p.block, block, sizeof block);
            std::memset(p.block + STOCK_ORDER_PIN_AT, 0, STOCK_ORDER_PIN_LEN);  // nothing reads it back
        }
        std::memset(block + STOCK_ORDER_PIN_AT, 0, STOCK_ORDER_PIN_LEN);
        return id;
    }

    int OnReply(pal::HWND hWnd, int nRequestId, int nMapId, STOCK_ORDER_REPLY& reply,
                std::string& message) override {
        const auto it = m_pending.find(nRequestId);
        if (it == m_pending.end()) return 2;
        Reply rp;
        const bool ok = GetReply(hWnd, nMapId, STOCK_ORDER_BLOCK_LEN, rp, message);
        // The window gets the host's text of a taken order as well as that of a refused one.
        message = FieldTrim(rp.text.c_str(), rp.text.size());
        if (!ok) return 2;
        std::uint8_t* b = rp.bytes.data();
        for (int at : kIntFields)
            nhioconv_i4(b + at);
        reply.nOrderKind = b[124];
        reply.nPriceType = b[175];
        reply.nCondition = b[176];
        reply.nLetter162 = b[162];
        reply.nTimedFlag = b[178];
        reply.strAccount = FieldTrim(b + 101, 10);
        reply.strSymbol = FieldTrim(b + 141, 20);
        zeldata::IZelTiCodeMgr* codes = zeldata::zelGetITiCodeMgr();
        const char* name = codes != nullptr ? codes->GetName(reply.strSymbol.c_str()) : nullptr;
        reply.strSymbolName = name != nullptr ? name : "";
        reply.nPrice = GetInt(b, 171);
        reply.nQuantity = GetInt(b, 163);
        reply.nValue167 = GetInt(b, 167);
        reply.nValue125 = GetInt(b, 125);
        reply.nOrigin1 = GetInt(b, 129);
        reply.nOrigin2 = GetInt(b, 133);
        reply.nOrigin3 = GetInt(b, 137);
        reply.nScreenNo = it->second.nScreenNo;
        m_pending.erase(it);
        return 0;
    }

private:
    struct Pending {
        pal::HWND hOwner = 0;
        int nStatus = -1;
        int nScreenNo = 0;
        int nZero = 0;
        std::uint8_t block[sizeof(STOCK_ORDER_BLOCK)] = {};
    };
    std::map<int, Pending> m_pending;
};

}  // namespace

}  // namespace zelCoreCom

QB_EXPORT_C zelCoreCom::IStockOrder* Get_IStockOrder() {
    static zelCoreCom::CStockOrder sender;
    return &sender;
}
