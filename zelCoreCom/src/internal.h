#pragma once

// What the request objects share: the base of ICoreComm with the base behaviours, parameter
// reading, fixed-width copies, the send calls and the reply read.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "pal/types.h"
#include "zelCoreCom/corecomm.h"
#include "zelutil/coreutil.h"
#include "zelutil/stringvalues.h"

namespace zelCoreCom {

// The reply and publication messages of the request API.
inline constexpr pal::UINT kWmWexRp = 2025;
inline constexpr pal::UINT kWmWexPb = 2031;

}  // namespace zelCoreCom

namespace zelCoreCom::detail {

inline constexpr char kBlanks[] = " \t\v\n\r";

// True when `value` is one of `kinds`.
inline bool In(int value, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), value) != kinds.end();
}

// The parameters of a request: keys without regard to case, a missing key reads as "".
class Params {
public:
    explicit Params(const char* text);
    std::string Get(const char* key) const;  // trimmed at both ends
    bool E2E() const { return Get("E2E_AUTO") == "1"; }

private:
    CStringValues values_;
};

// True while the process's communication window holds the subscription `id` (Close and the
// window's end drop every subscription it held).
bool CommWndHoldsSubscription(int id);

// Copies at most `width` bytes of `text` to `field` (no terminator when full).
void CopyField(void* field, std::size_t width, const std::string& text);
// The `width` bytes of a field up to its first zero byte.
std::string FieldText(const void* field, std::size_t width);
// The same, trimmed at both ends.
std::string FieldTrim(const void* field, std::size_t width);

std::int32_t GetBE32(const void* p);
std::int64_t GetBE64(const void* p);
double GetBEDouble(const void* p);
void PutBE32(void* p, std::int32_t v);
void PutBE64(void* p, std::int64_t v);
void PutBEDouble(void* p, double v);

// A layout request with its user-session record: the id, 0 when below 10.
int SendNgi(pal::HWND wnd, const char* service, const void* block, int length, int userFlag, int timeout,
            USER_SESSION_RECORD& session);

// A reply as read: `bytes` holds at most `capacity` bytes of it (zero beyond what came), `size`
// how many came, `text` the host's message (a served request may carry one too). False with that
// message on a failed read or a failure flag.
struct Reply {
    std::vector<std::uint8_t> bytes;
    int size = 0;
    std::uint32_t flags = 0;
    std::string text;
    bool Continues() const { return (flags & RP_FLAG_CONTINUES) != 0; }
};
bool GetReply(pal::HWND wnd, int mapId, int capacity, Reply& reply, std::string& message);

// The rows of a reply that hold a row slot: the count, at most `maxRows`, never past the bytes
// received.
int RowsIn(const Reply& reply, std::int64_t count, int headerLen, int rowLen, int maxRows = 20);

// The base behaviours of the interface.
class CCoreCommBase : public ICoreComm {
public:
    int RequestNext(pal::HWND) override { return 0; }
    int GetRequestId() override { return m_nRqId; }
    bool HasNext() override { return false; }
    bool IsCompleted() override { return true; }
    bool OnPublish(int, pal::LPARAM) override { return false; }
    bool GetItemList(std::vector<ItemListEntry>&) override { return false; }
    void Unsubscribe(pal::HWND) override {}
    void Release() override { delete this; }
    void SetUserValue(IOrderListSink*) override {}
    bool DoCommand(const char*, int, int) override { return false; }
    bool ReadReply(pal::HWND, int, int, std::string&) override { return false; }
    bool IsMyRequest(int) override { return false; }
    int GetState() override { return 0; }
    void SetFlag(int) override {}

protected:
    int m_nRqId = 0;
};

// An inquiry whose result is one record: GetResult hands it out, Reset clears it with the id.
template <class Result>
class CCoreCommResult : public CCoreCommBase {
public:
    bool GetResult(void** result) override {
        *result = &m_result;
        return true;
    }
    void Reset() override {
        m_nRqId = 0;
        m_result = {};
    }

protected:
    // Reads a reply laid out as the result record itself, its 8-byte numbers at `wide` turned
    // to host order.
    template <class Offsets>
    bool ReadResult(pal::HWND wnd, int mapId, std::string& message, const Offsets& wide) {
        Reply reply;
        if (!GetReply(wnd, mapId, sizeof(Result), reply, message)) return false;
        for (std::size_t at : wide)
            nhioconv_i8(reply.bytes.data() + at);
        m_result = {};
        std::memcpy(&m_result, reply.bytes.data(), sizeof m_result);
        return true;
    }

    Result m_result{};
};

ICoreComm* NewYesugum();
ICoreComm* NewBuyEnable();
ICoreComm* NewSellEnable();
ICoreComm* NewOrigin();
ICoreComm* NewResOrigin();
ICoreComm* NewOnlyContract();
ICoreComm* NewResContract();
ICoreComm* NewContract();
ICoreComm* NewNoContract();
ICoreComm* NewNewNoContract();
ICoreComm* NewBondNoContract();
ICoreComm* NewAccInfo();
ICoreComm* NewStockPortfolio();
ICoreComm* NewStockOrderEst();
ICoreComm* NewPortfolio();

}  // namespace zelCoreCom::detail
