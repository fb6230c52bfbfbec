// The request-object frame: parameters, fields, byte order, sending and reading replies.

#include <algorithm>
#include <bit>

#include "internal.h"
#include "wexmain32/wexmain32.h"
#include "zelutil/coreutil.h"

namespace zelCoreCom::detail {

namespace {
// A reply larger than this is not read.
constexpr int kReplyMax = 1 << 20;
}  // namespace

Params::Params(const char* text) {
    values_.SetString(text != nullptr ? text : "");
}

// The key is put in upper case before the lookup, so "sCode" asks for "SCODE"; only the letters a
// to z change.
std::string Params::Get(const char* key) const {
    std::string upper(key);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string value = values_.GetValue(upper.c_str());
    _ttrimString(value, kBlanks);
    return value;
}

// Bytes behind a shorter text keep what the caller put there: "0123" in a field of 5 leaves the
// fifth byte as it was. The block must be filled with zeros or blanks first.
void CopyField(void* field, std::size_t width, const std::string& text) {
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string FieldText(const void* field, std::size_t width) {
    const auto* p = static_cast<const char*>(field);
    return std::string(p, strnlen(p, width));
}

std::string FieldTrim(const void* field, std::size_t width) {
    std::string text = FieldText(field, width);
    _ttrimString(text, kBlanks);
    return text;
}

std::int32_t GetBE32(const void* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    nhioconv_i4(&v);
    return v;
}

std::int64_t GetBE64(const void* p) {
    std::int64_t v;
    std::memcpy(&v, p, 8);
    nhioconv_i8(&v);
    return v;
}

double GetBEDouble(const void* p) {
    // The bytes are turned while still an integer and only then read as a double, so no
    // half-converted value passes through a floating-point type.
    return std::bit_cast<double>(GetBE64(p));
}

void PutBE32(void* p, std::int32_t v) {
    nhioconv_i4(&v);
    std::memcpy(p, &v, 4);
}

void PutBE64(void* p, std::int64_t v) {
    nhioconv_i8(&v);
    std::memcpy(p, &v, 8);
}

void PutBEDouble(void* p, double v) {
    PutBE64(p, std::bit_cast<std::int64_t>(v));
}

int SendNgi(pal::HWND wnd, const char* service, const void* block, int length, int userFlag, int timeout,
            USER_SESSION_RECORD& session) {
    const int id =
        WexRqNgi(wnd, service, block, length, userFlag, timeout, reinterpret_cast<char*>(&session), 1, 0);
    return id >= 10 ? id : 0;
}

bool GetReply(pal::HWND wnd, int mapId, int capacity, Reply& reply, std::string& message) {
    message.clear();
    reply = {};
    reply.bytes.assign(static_cast<std::size_t>(capacity), 0);
    // The reply is read whole (a longer one than the layout would not be handed out) and only
    // the layout's bytes are kept.
    const int size = std::clamp(WexGetRpSize(mapId), capacity, kReplyMax);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    char subject[WEX_SUBJECT_BUF] = {};
    char text[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int n = WexGetRp(wnd, mapId, subject, buffer.data(), size, &flags, text, 0, nullptr);
    reply.flags = static_cast<std::uint32_t>(flags);
    reply.text.assign(text, strnlen(text, sizeof text));
    if (n < 0 || (reply.flags & RP_FLAG_FAILED) != 0) {
        message = reply.text;
        return false;
    }
    // bytes keeps its full capacity with zeros behind the data, so fixed offsets can be read even
    // after a short reply; size tells how much really came.
    reply.size = std::min(n, capacity);
    std::memcpy(reply.bytes.data(), buffer.data(), static_cast<std::size_t>(reply.size));
    return true;
}

int RowsIn(const Reply& reply, std::int64_t count, int headerLen, int rowLen, int maxRows) {
    if (count <= 0 || reply.size <= headerLen) return 0;
    // Only whole rows count: with a 48-byte header, 200-byte rows and 548 bytes received, 2 rows
    // fit even if the count says 5. The minimum is taken in 64 bits, so a huge count is capped
    // before the cast.
    const std::int64_t whole = (reply.size - headerLen) / rowLen;
    return static_cast<int>(std::min<std::int64_t>({count, maxRows, whole}));
}

}  // namespace zelCoreCom::detail
