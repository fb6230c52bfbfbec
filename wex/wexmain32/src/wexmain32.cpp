// The exports of WexMain32 over the process's ZuzezeDudaro object.

#include "wexmain32/wexmain32.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "holder.h"
#include "pal/msgbox.h"
#include "wexclient/smart_client.h"
#include "wexclient/wexclient_defs.h"
#include "zelLang/zelLang.h"
#include "zelutil/coreutil.h"
#include "zelutil/helpers.h"
#include "zelutil/zellog.h"

namespace wexmain {

// Null until WexMainStart or ConnectPCWex makes it, and null again after WexMainEnd. A holder with
// a null client is a normal state too: ConnectWith drops the client when a connect fails, so the
// exports test both.
std::unique_ptr<Holder> g_holder;
// Set by ConnectPCWex as given, or by WexSetData with key 36 in lower case. It lives outside the
// holder, so it can be set before WexMainStart and outlasts WexMainEnd.
std::string g_project;
// Plain pointers, not owned here: a sink has to outlive its entry. Null sinks are refused on
// entry, so WexRqNgi uses the first one without a test.
std::map<std::string, wexexp::IWEXEXPORTSINK*> g_sinks;

void ShowBox(const char* text) {
    pal::MessageBox(0, text, "WexMain32", pal::MB_OK);
}

namespace {
void ClientBox(const char* text, const char* caption) {
    pal::MessageBox(0, text, caption, pal::MB_OK);
}
}  // namespace

// Gives null exactly when no object could be made, with the code in *phr, which must not be null.
// The box handler is set before the creation so that it is already in place for messages of the
// client library during it.
pal::com::ComPtr<IZuzezeDudaro> MakeClient(pal::HRESULT* phr) {
    wexcli::SetMessageBoxHandler(&ClientBox);
    pal::com::ComPtr<IZuzezeDudaro> client;
    *phr = pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_ALL, IID_IZuzezeDudaro,
                                 client.put_void());
    if (pal::FAILED(*phr)) client.reset();
    return client;
}

// Needs g_holder to exist, since it is read without a test: callers check or create it first. An
// existing client is kept as it is, connected or not; creating one does not connect it.
bool CreateClient() {
    if (g_holder->client) return true;
    pal::HRESULT hr = pal::S_OK;
    g_holder->client = MakeClient(&hr);
    if (g_holder->client) return true;
    char text[96];
    std::snprintf(text, sizeof text, "ZuzezeDudaro.CoCreateInstance Fail!-%x", static_cast<unsigned>(hr));
    ShowBox(text);
    return false;
}

// On failure the user sees two boxes: CreateClient's with the error code, then this one.
bool EnsureClient() {
    if (CreateClient()) return true;
    ShowBox(EXLC("Failed to create Wex for connection"));
    return false;
}

// The pointer is borrowed, with no reference added. It ends with the holder's client, which
// ConnectWith resets on failure and WexMainEnd releases, so ask again after such calls and do not
// keep it.
IZuzezeDudaro* Client() {
    return g_holder ? g_holder->client.get() : nullptr;
}

// Passes a buffer to the client as a 64-bit integer instead of an array. The variant owns nothing,
// so it needs no clearing, and the buffer must stay valid at least until the call returns. A null
// pointer becomes 0.
pal::VARIANT Address(const void* p) {
    pal::VARIANT v;
    v.vt = pal::VT_I8;
    v.llVal = static_cast<pal::LONGLONG>(reinterpret_cast<std::intptr_t>(p));
    return v;
}

// Copies a text into a caller buffer of `size` bytes, cut to fit.
void CopyText(char* out, std::size_t size, const std::string& text) {
    if (out == nullptr || size == 0) return;
    // One byte is kept for the terminator: "abcdefgh" into a size of 5 gives "abcd".
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

namespace {

// Either switch turns on the lines of all callers; both are read from openbeta.ini in
// WexMainStart. A holder made by ConnectPCWex keeps them at 0 and logs nothing. A null text drops
// the line, so callers may hand on a null subject.
void CallLog(int id, const char* a, const char* b) {
    if (!g_holder || (g_holder->rqrp == 0 && g_holder->sbpb == 0)) return;
    if (a == nullptr || b == nullptr) return;
    char line[256];
    std::snprintf(line, sizeof line, "%6d [%s] %s", id, a, b);
    if (ILogFile* log = zel_GetILogFile()) log->WriteFlush("WexMain32", 0, line);
}

constexpr ZELLOG_TAG ZELLOG_TAG_WEXMAIN32_CIPHER{"WExMain32", -1, nullptr};

// One cipher line: the call and its length, and the first eight bytes of cipher text when given.
// Only cipher text is shown: the plain text (a password or a PIN) never reaches the log.
void LogCipherBytes(const char* when, const unsigned char* cipher, int n) {
    if (!zellog_IsEnableLog()) return;
    // Eight bytes at two digits each and a terminator need 17 characters. Each pair's terminator
    // is overwritten by the next pair, so 0A FF 10 becomes "0AFF10". With no cipher pointer, or a
    // length of 0 or less, the text stays empty.
    char hex[20] = {};
    const int k = cipher != nullptr ? std::min(n, 8) : 0;
    for (int i = 0; i < k; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", cipher[i]);
    ZLOG_TRACE(ZELLOG_TAG_WEXMAIN32_CIPHER, "%s (%d) %s", when, n, hex);
}

void LogError(const char* text) {
    ZLOG_ERR0(ZELLOG_TAG_WEXMAIN32, text);
}

int GetDataSafe(int key, pal::VARIANT* v1, pal::VARIANT* v2) {
    return WexGetData(key, v1, v2);
}

// Clears the variant at every return, so the early exits of the getters below do not leak the
// string or array that GetData put in.
struct Var {
    pal::VARIANT v;
    ~Var() { pal::VariantClear(&v); }
};

}  // namespace
}  // namespace wexmain

using namespace wexmain;

QB_EXPORT_C int WexClose(pal::HWND hWnd, int nRecvType) {
    if (!g_holder) return 0;
    // The client's result is not looked at: with a holder the answer is 1, even when there is no
    // client to clear.
    if (Client()) Client()->CHClrAll(static_cast<pal::LONG>(hWnd), static_cast<pal::SHORT>(nRecvType));
    return 1;
}

QB_EXPORT_C int WexRq(pal::HWND hWnd, const char* pszSubject, const void* pData, int nLen, int nUserFlag,
                      int nTimeOut, int bUseRP, int nRQFlag, int nRecvType) {
    if (!g_holder || !Client()) return 0;
    const std::string subject = pszSubject ? pszSubject : "";
    pal::com::Bstr bstr(subject);
    // This one subject is not a request: it goes to the same client call as WexMSbc and has no
    // request id, so the answer is 0 whatever the outcome.
    if (subject == "multi.sbc") {
        Client()->SendZovMultiSBC(static_cast<pal::LONG>(hWnd), static_cast<pal::SHORT>(nRecvType),
                                  bstr.get(), Address(pData), nLen);
        return 0;
    }
    pal::LONG id = 0;
    const pal::HRESULT hr = Client()->SendZovRQ(
        static_cast<pal::LONG>(hWnd), static_cast<pal::SHORT>(nRecvType), bstr.get(), Address(pData), nLen,
        nUserFlag, nTimeOut, bUseRP ? pal::VARIANT_TRUE : pal::VARIANT_FALSE, nRQFlag, &id);
    // A failed send must not give an id that looks usable, so a positive one becomes 0. A negative
    // id is kept and reaches the caller as the error value.
    if (pal::FAILED(hr) && id > 0) id = 0;
    CallLog(id, subject.c_str(), "WexRq");
    return id;
}

QB_EXPORT_C int WexGetRpSize(int nMapID) {
    // -2 means that there is no client; otherwise the answer is what the client leaves in size,
    // which starts at 0.
    if (!g_holder || !Client()) return -2;
    pal::LONG size = 0;
    Client()->RecvWexRPSize(nMapID, &size);
    return size;
}

namespace {
// Reads a reply: the size the client leaves, or -1 when the reply is missing or does not fit
// (a size on failure would read as data to the caller).
int ReadReply(bool ngi, int nMapID, char* pszSubject, void* pData, int nSize, int* pnUserFlag,
              int* pnByteOrder, char* pszMsg) {
    pal::com::Bstr subject, msg;
    // size works both ways: it goes in as the room in pData and comes back as the length of the
    // reply.
    pal::LONG size = nSize, flag = 0;
    pal::VARIANT_BOOL order = pal::VARIANT_FALSE;
    const pal::HRESULT hr =
        ngi ? Client()->ngiRecvWexRP(nMapID, subject.Out(), &flag, &order, msg.Out(), Address(pData), &size)
            : Client()->RecvWexRP(nMapID, subject.Out(), Address(pData), &size, &flag, &order, msg.Out());
    // The text buffers have no size parameter, so pszSubject must hold WEX_SUBJECT_BUF bytes and
    // pszMsg WEX_TEXT_BUF. They are filled before the result is tested, so a message that comes
    // with a failure still reaches the caller. Null skips either one.
    CopyText(pszSubject, WEX_SUBJECT_BUF, subject.ToCp949());
    CopyText(pszMsg, WEX_TEXT_BUF, msg.ToCp949());
    if (pnUserFlag) *pnUserFlag = flag;
    if (pnByteOrder) *pnByteOrder = order == pal::VARIANT_TRUE ? 1 : 0;
    CallLog(0, pszSubject ? pszSubject : "", pszMsg ? pszMsg : "");
    // A negative size left by the client is passed on as its own error code; 0 or more on failure
    // becomes -1.
    if (pal::FAILED(hr)) return size < 0 ? size : -1;
    return size;
}
}  // namespace

QB_EXPORT_C int WexGetRp(pal::HWND, int nMapID, char* pszSubject, void* pData, int nSize, int* pnUserFlag,
                         char* pszMsg, int, int* pnByteOrder) {
    if (!g_holder || !Client()) return -2;
    return ReadReply(false, nMapID, pszSubject, pData, nSize, pnUserFlag, pnByteOrder, pszMsg);
}

QB_EXPORT_C int WexGetRpNgi(int nMapID, char* pszSubject, void* pData, int nSize, int* pnUserFlag,
                            int* pnByteOrder, char* pszMsg, int, int) {
    // Without a client this answers 0, where WexGetRp answers -2.
    if (!g_holder || !Client()) return 0;
    return ReadReply(true, nMapID, pszSubject, pData, nSize, pnUserFlag, pnByteOrder, pszMsg);
}

QB_EXPORT_C int WexRqNgi(pal::HWND hWnd, const char* pszSubject, const void* pData, int nLen, int nRQFlags,
                         int nTimeOut, char* pSessionHeader, int bUseRP, int nValue) {
    // This step and the next write into the caller's own header, before the client is tested, so
    // the header can change even when the call returns 0. It must be writable and at least 25
    // bytes long, as bytes 16 to 24 are used below.
    if (!g_sinks.empty() && pSessionHeader != nullptr) {
        const int code = std::atoi(std::string(pSessionHeader, strnlen(pSessionHeader, 5)).c_str());
        // Only a blank or placeholder code is replaced. The "75500" of the logout request is none
        // of these and stays; five spaces read as 0 and are replaced.
        if (code == 0 || code == 75000 || code == 99999) {
            char digits[16];
            // The sink whose name sorts first is asked, not the one added first. Screen 1234
            // becomes "01234"; exactly five bytes are copied, so no terminator lands in the
            // header.
            std::snprintf(digits, sizeof digits, "%05d", g_sinks.begin()->second->GetScreenNumber(hWnd));
            std::memcpy(pSessionHeader, digits, 5);
        }
    }
    if (zelutil::staff::IStaffMemory* staff = zelutil_StaffMemory();
        staff != nullptr && staff->GetMode() != 0 && pSessionHeader != nullptr) {
        // The nine-byte field at 16 is looked up without its padding. It is rewritten only for a
        // found, non-empty and different value, filled with blanks first so that nothing of a
        // longer old value remains: "AB12" is stored with five blanks after it.
        std::string key(pSessionHeader + 16, 9);
        _ttrimString(key, " \t\r\n");
        const char* value = staff->Find(key.c_str());
        if (value != nullptr && *value != 0 && key != value) {
            std::memset(pSessionHeader + 16, ' ', 9);
            std::memcpy(pSessionHeader + 16, value, std::min<std::size_t>(9, std::strlen(value)));
        }
    }
    if (!g_holder || !Client()) return 0;
    // The layout lives on this stack frame and holds only the address of the data. rec points to
    // it and owns nothing, so both are good just for the length of the ngiSendZovRQ call.
    wexcli::NGI_RQ_LAYOUT layout{};
    layout.dwWnd = hWnd;
    if (pszSubject) std::strncpy(layout.szSubject, pszSubject, 32);
    layout.dwFlag = static_cast<std::uint32_t>(nRQFlags);
    layout.lTimeOut = nTimeOut;
    layout.dwUseRP = bUseRP != 0 ? 1 : 0;
    layout.dwRQFlag = static_cast<std::uint32_t>(nValue);
    layout.lDataLen = nLen;
    layout.pData = pData;
    pal::VARIANT rec;
    rec.vt = pal::VT_BYREF | pal::VT_UI1;
    rec.byref = &layout;
    pal::LONG id = 0;
    const pal::HRESULT hr = Client()->ngiSendZovRQ(rec, Address(pSessionHeader), &id);
    // Unlike WexRq, a negative id is not kept on failure: the answer is plain 0. CLogOff treats an
    // id below 10 as a refused request.
    if (pal::FAILED(hr)) id = 0;
    CallLog(id, pszSubject, "WexRqNgi");
    return id;
}

QB_EXPORT_C int WexSbExt(pal::HWND hWnd, const char* pszSubject, int nSbType, int nRecvType) {
    if (!g_holder || !Client()) return 0;
    pal::com::Bstr subject(pszSubject ? pszSubject : "");
    pal::LONG id = 0;
    if (pal::FAILED(Client()->SendZovSB(static_cast<pal::LONG>(hWnd), static_cast<pal::SHORT>(nRecvType),
                                        subject.get(), static_cast<pal::SHORT>(nSbType), &id)))
        id = 0;
    // The subject as given is logged: a null one is sent as empty text but writes no line.
    CallLog(id, pszSubject, "WexSbExt");
    return id;
}

QB_EXPORT_C int WexSbc(pal::HWND hWnd, int nSbID) {
    if (!g_holder) return 0;
    CallLog(nSbID, "", "WexSbc");
    // Ids below 10 name no subscription to clear, so there is nothing to send and the call counts
    // as done, even without a client.
    if (nSbID < 10) return 1;
    if (!Client()) return 0;
    return pal::SUCCEEDED(Client()->SendZovSBClr(static_cast<pal::LONG>(hWnd), nSbID)) ? 1 : 0;
}

QB_EXPORT_C int WexGetPostPb(pal::LPARAM lKey, void* pData, int nSize, int* pnByteOrder) {
    if (!g_holder || !Client()) return 0;
    wexcli::PB_POSTED record{};
    pal::VARIANT_BOOL order = pal::VARIANT_FALSE;
    // The client fills a local record first, so pData is not touched until the length has been
    // checked against both the caller's room and the record's own capacity. A failed fetch answers
    // -1, an unfit length 0.
    if (pal::FAILED(Client()->GetPbInfoData(lKey, reinterpret_cast<pal::LONG_PTR>(&record), &order)))
        return -1;
    if (record.lDataLen < 0 || record.lDataLen > nSize || record.lDataLen > wexcli::PB_POSTED_DATA) {
        ZLOG_ERR(ZELLOG_TAG_WEXMAIN32, "WexGetPb - size is different. src (%d) Tag (%d)", record.lDataLen,
                 nSize);
        return 0;
    }
    if (pnByteOrder) *pnByteOrder = order == pal::VARIANT_TRUE ? 1 : 0;
    if (record.lDataLen > 0) std::memcpy(pData, record.szData, static_cast<std::size_t>(record.lDataLen));
    return record.lDataLen;
}

QB_EXPORT_C int WexGetPb(pal::LPARAM lRecord, void* pData, int nSize) {
    if (!g_holder) return -1;
    // 0 stands for a null, unknown or unfit record as well as for an empty one; only the log tells
    // them apart. -1 means that there is no holder.
    if (lRecord == 0) {
        LogError("WexGetPb - lParam is NULL");
        return 0;
    }
    // The record is read only when the client vouches for it: a delivery in progress or a
    // posted record not yet fetched.
    const void* record = reinterpret_cast<const void*>(lRecord);
    switch (wexcli::FindDelivery(record)) {
        case wexcli::DeliveryKind::Posted: {
            // Fetched as by WexGetPostPb, the data copied once straight into the buffer.
            std::int32_t length = 0;
            const int r = wexcli::TakePostedData(record, pData, nSize, &length);
            if (r == 0 && length > nSize)
                ZLOG_ERR(ZELLOG_TAG_WEXMAIN32, "WexGetPb - size is different. src (%d) Tag (%d)", length,
                         nSize);
            // Negative results are folded into 0, so the caller sees only a byte count or 0.
            return r >= 0 ? r : 0;
        }
        case wexcli::DeliveryKind::Live: {
            const auto* d = static_cast<const wexcli::PB_DELIVERY*>(record);
            if (d->lSize > nSize || d->lSize < 0) {
                ZLOG_ERR(ZELLOG_TAG_WEXMAIN32, "WexGetPb - size is different. src (%d) Tag (%d)", d->lSize,
                         nSize);
                return 0;
            }
            // A live record points to its data rather than containing it, so the copy has to be
            // made while the delivery is in progress.
            if (d->lSize > 0) std::memcpy(pData, d->pData, static_cast<std::size_t>(d->lSize));
            return d->lSize;
        }
        case wexcli::DeliveryKind::None:
            break;
    }
    LogError("WexGetPb - no such publication record");
    return 0;
}

QB_EXPORT_C int WexPublish(const char* pszSubject, const void* pData, int nLen) {
    if (!g_holder || !Client()) return 0;
    pal::com::Bstr subject(pszSubject ? pszSubject : "");
    return pal::SUCCEEDED(Client()->SendZovPublish(subject.get(), Address(pData), nLen)) ? 1 : 0;
}

QB_EXPORT_C int WexMSbExt(pal::HWND hWnd, const char* pszSubject, void* pData, int nLen, int nSbType,
                          int nRecvType) {
    if (!g_holder || !Client()) return 0;
    pal::com::Bstr subject(pszSubject ? pszSubject : "");
    return pal::SUCCEEDED(Client()->SendZovMultiSB(static_cast<pal::LONG>(hWnd),
                                                   static_cast<pal::SHORT>(nRecvType), subject.get(),
                                                   Address(pData), nLen, static_cast<pal::SHORT>(nSbType)))
               ? 1
               : 0;
}

QB_EXPORT_C int WexMSbc(pal::HWND hWnd, const char* pszSubject, void* pData, int nLen, int nRecvType) {
    if (!g_holder || !Client()) return 0;
    pal::com::Bstr subject(pszSubject ? pszSubject : "");
    return pal::SUCCEEDED(Client()->SendZovMultiSBC(static_cast<pal::LONG>(hWnd),
                                                    static_cast<pal::SHORT>(nRecvType), subject.get(),
                                                    Address(pData), nLen))
               ? 1
               : 0;
}

namespace {
int Cipher(bool encrypt, unsigned char* pOut, unsigned char* pIn, int nLen) {
    if (!g_holder || !Client()) return 0;
    // Lines before and after the call, as the buffers are then; the side that holds plain text (the
    // input before an encryption, the output after a decryption) is shown without its bytes.
    const unsigned char* result = pOut ? pOut : pIn;
    LogCipherBytes("before", encrypt ? nullptr : pIn, nLen);
    const pal::HRESULT hr = encrypt ? Client()->Encrypt(Address(pIn), nLen, Address(pOut))
                                    : Client()->Decrypt(Address(pIn), nLen, Address(pOut));
    // A "before" line with no "after" line marks a failed call.
    if (pal::FAILED(hr)) return 0;
    LogCipherBytes("after", encrypt ? result : nullptr, nLen);
    return 1;
}
}  // namespace

QB_EXPORT_C int WexEncryptData(unsigned char* pOut, unsigned char* pIn, int nLen) {
    return Cipher(true, pOut, pIn, nLen);
}
QB_EXPORT_C int WexDecryptData(unsigned char* pOut, unsigned char* pIn, int nLen) {
    return Cipher(false, pOut, pIn, nLen);
}

QB_EXPORT_C int WexGetData(int nKey, pal::VARIANT* pVal1, pal::VARIANT* pVal2) {
    // Creates the client on demand, unlike the calls that only test Client(), so data can be asked
    // for again after a failed connect dropped it. The caller clears both variants.
    if (!g_holder || !EnsureClient()) return 0;
    return pal::SUCCEEDED(Client()->GetData(nKey, pVal1, pVal2)) ? 1 : 0;
}

QB_EXPORT_C int WexSetData(int nKey, pal::VARIANT val1, pal::VARIANT val2) {
    // The project name is stored before the holder is tested, so that it can be given ahead of
    // WexMainStart; the call then answers 0 although the name was taken. "ABC" is kept as "abc".
    if (nKey == 36 && val1.vt == pal::VT_BSTR) {
        g_project = pal::com::BstrToCp949(val1.bstrVal);
        std::transform(g_project.begin(), g_project.end(), g_project.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    if (!g_holder || !EnsureClient()) return 0;
    return pal::SUCCEEDED(Client()->SetData(nKey, val1, val2)) ? 1 : 0;
}

QB_EXPORT_C int WexSetAppWnd(pal::HWND hWnd) {
    // The answer is 0 in every case and says nothing about success.
    if (Client()) Client()->SetParentHandle(hWnd);
    return 0;
}

QB_EXPORT_C int GetScheduleQueInfo(int* pnDelay, int* pnSize) {
    if (!g_holder || !Client()) return 0;
    pal::LONG delay = 0, size = 0;
    if (pal::FAILED(Client()->GetDelayTimeFmQ(&delay))) return 0;
    // Written before the second query, so *pnDelay may hold a new value although the call answers
    // 0.
    if (pnDelay) *pnDelay = delay;
    if (pal::FAILED(Client()->GetDelayQSize(&size))) return 0;
    if (pnSize) *pnSize = size;
    return 1;
}

QB_EXPORT_C int IsConnected() {
    // Never creates a client. A failed query and a closed link both answer 0, but only the failure
    // is logged.
    if (!g_holder || !Client()) return 0;
    pal::VARIANT_BOOL connected = pal::VARIANT_FALSE;
    if (pal::FAILED(Client()->get_IsConnected(&connected))) {
        LogError("QBWexServer Socket is not connected");
        return 0;
    }
    return connected == pal::VARIANT_TRUE ? 1 : 0;
}

// Fills a picture from the right: 'Z' is a digit or blank, '9' a digit or zero, other characters
// stay. "ZZ,ZZ9" gives " 1,234" for 1234 and four blanks and "12" for 12. The text is in a static
// buffer that the next call overwrites, so the caller must copy it and not free it.
QB_EXPORT_C const char* ds_format(const char* pszPicture, int nValue, int nSign, int nTail) {
    static char digits[256];
    static char result[264];
    // 262 characters, the leading blank and the terminator fill the 264 bytes of result.
    const std::string picture = pszPicture ? std::string(pszPicture).substr(0, 262) : std::string();
    std::snprintf(digits, sizeof digits, "%d", nValue);
    result[0] = ' ';
    std::memcpy(result + 1, picture.c_str(), picture.size() + 1);
    const int len = static_cast<int>(picture.size());
    // A zero shows as blanks unless the picture has a '9' to force a digit.
    if (nValue == 0 && picture.find('9') == std::string::npos) {
        std::memset(result, ' ', static_cast<std::size_t>(len));
        result[len] = 0;
        return result;
    }
    int d = static_cast<int>(std::strlen(digits)) - 1;
    int pos = len;  // index into result (1-based over the picture)
    for (; pos >= 1 && d >= 0; --pos) {
        if (result[pos] == 'Z' || result[pos] == '9') result[pos] = digits[d--];
    }
    // Clears the places left of the last digit written. Going right to left, a comma sees its
    // right neighbour already blanked and its left one still as 'Z'. For 123 in "ZZ,ZZ9" the left
    // 'Z' removes the comma; in "99,999" it stays and gives "00,123".
    for (int i = pos; i >= 1; --i) {
        char& c = result[i];
        if (c == '9')
            c = '0';
        else if (c == 'Z')
            c = ' ';
        else if (c == ',' && (result[i + 1] == ' ' || (i > 1 && result[i - 1] == 'Z')))
            c = ' ';
    }
    // The low byte is the sign character, put in the last blank before the number: '-' with 12 in
    // "ZZ,ZZ9" gives three blanks and "-12".
    if ((nSign & 0xFF) != 0) {
        int first = 0;
        while (first <= len && result[first] == ' ')
            ++first;
        if (first > 0) result[first - 1] = static_cast<char>(nSign & 0xFF);
    }
    // Keeps only the last nTail characters: 3 of a six-character picture starts at result + 4.
    if (nTail != 0 && nTail < len) return result + 1 + (len - nTail);
    return result + 1;
}

QB_EXPORT_C int getDN(char* pszDN, int* pnLen) {
    Var v1, v2;
    if (GetDataSafe(46, &v1.v, &v2.v) == 0 || v1.v.vt != (pal::VT_ARRAY | pal::VT_UI1) ||
        v1.v.parray == nullptr) {
        LogError("WexGetData (INFO_CERT_SD_API_CONTEXT) Error Fail");
        return 0;
    }
    // The array is copied into a zeroed block of fixed size, so a short array reads as an empty or
    // ended name instead of running past its data.
    std::vector<char> block(6144, 0);
    void* data = nullptr;
    const std::size_t have = v1.v.parray->rgsabound[0].cElements;
    if (pal::SUCCEEDED(pal::SafeArrayAccessData(v1.v.parray, &data))) {
        std::memcpy(block.data(), data, std::min(have, block.size()));
        pal::SafeArrayUnaccessData(v1.v.parray);
    }
    const char* name = block.data() + 1160;
    // *pnLen is an answer only; the caller's buffer holds WEX_TEXT_BUF bytes, as every text
    // buffer of this API, and a longer name is cut to it (the length answered is the text's).
    std::string dn(name, strnlen(name, block.size() - 1160));
    if (dn.size() > WEX_TEXT_BUF - 1) dn.resize(WEX_TEXT_BUF - 1);
    if (pnLen) *pnLen = static_cast<int>(dn.size());
    // An empty name leaves pszDN untouched, with 0 in *pnLen and an answer of 1.
    if (!dn.empty()) CopyText(pszDN, WEX_TEXT_BUF, dn);
    return 1;
}

QB_EXPORT_C int GetWexSystemInfo(const char* pszItem, char* pszText) {
    if (!g_holder) return -1;
    if (!Client() || pszItem == nullptr) return 0;
    static const std::map<std::string, int> kItems = {
        {"FEPSBJ", 17}, {"SNASBJ", 18}, {"MID", 19},  {"HOST", 20},         {"DATE", 21},    {"TIME", 22},
        {"KSBR", 23},   {"MVBR", 24},   {"BPNO", 25}, {"RECEIVE_TIME", 26}, {"BP_TIME", 27}, {"WDATE", 62}};
    // Names are matched exactly, case included; an unknown one answers 0.
    const auto it = kItems.find(pszItem);
    if (it == kItems.end()) return 0;
    Var v1, v2;
    if (pal::FAILED(Client()->GetData(it->second, &v1.v, &v2.v))) return 0;
    // A value that is not text leaves pszText untouched, yet the answer is 1.
    if (v1.v.vt == pal::VT_BSTR && v1.v.bstrVal != nullptr)
        CopyText(pszText, WEX_TEXT_BUF, pal::com::BstrToCp949(v1.v.bstrVal));
    return 1;
}

QB_EXPORT_C int GetSignonRp(void* pRecord) {
    if (!g_holder) return 0;
    Var v1, v2;
    if (WexGetData(15, &v1.v, &v2.v) == 0) return 0;
    // Up to here pRecord is untouched on failure; after the clearing below, a failed array access
    // leaves it all zero. SendLogout ignores the answer and relies on its own zeroed buffer.
    if (v1.v.vt != (pal::VT_ARRAY | pal::VT_UI1) || v1.v.parray == nullptr || pRecord == nullptr) return 0;
    // Never more than the array holds; a shorter record leaves the rest zero.
    std::memset(pRecord, 0, WEX_SIGNON_RP_LEN);
    void* data = nullptr;
    if (pal::FAILED(pal::SafeArrayAccessData(v1.v.parray, &data))) return 0;
    std::memcpy(pRecord, data, std::min<std::size_t>(v1.v.parray->rgsabound[0].cElements, WEX_SIGNON_RP_LEN));
    pal::SafeArrayUnaccessData(v1.v.parray);
    return 1;
}

QB_EXPORT_C long GetHtsStartTime() {
    if (!g_holder || !Client()) return 0;
    Var v1, v2;
    if (pal::FAILED(Client()->GetData(22, &v1.v, &v2.v))) return 0;
    // The text is read as a decimal number, so leading zeros go: "093015" gives 93015.
    if (v1.v.vt == pal::VT_BSTR) return std::atol(pal::com::BstrToCp949(v1.v.bstrVal).c_str());
    return 0;
}

QB_EXPORT_C int WexSetSessionKey(const unsigned char* pKey, int nLen) {
    // A negative length is refused because the cast below would turn -1 into 4294967295. A length
    // of 0 is let through.
    if (!g_holder || !Client() || pKey == nullptr || nLen < 0) return 0;
    Var v1, v2;
    pal::com::MakeByteArrayVariant(pKey, static_cast<pal::ULONG>(nLen), &v1.v);
    return pal::SUCCEEDED(Client()->SetData(44, v1.v, v2.v)) ? 1 : 0;
}

namespace {
void FreeLog(ZELLT level, const char* module, const char* format, va_list args) {
    if (!zellog_IsEnableLog() || format == nullptr) return;
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    // A line that does not fit is dropped, not cut: 1023 characters pass, 1024 do not.
    if (n < 0 || n >= static_cast<int>(sizeof text)) return;
    zellog_write0(level, module, "WexExport", 0, text);
}
}  // namespace

QB_EXPORT_C void WexLog(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FreeLog(ZELLT_TRACE, "WexMain32", pszFormat, args);
    va_end(args);
}

QB_EXPORT_C void TRACED(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FreeLog(ZELLT_DEBUG, "TRACE", pszFormat, args);
    va_end(args);
}

QB_EXPORT_C int WexGetSvrList(pal::VARIANT* pVal1, pal::VARIANT* pVal2) {
    pal::HRESULT hr = pal::S_OK;
    // Uses a client of its own, released on return, so it works without WexMainStart and does not
    // disturb the process's connection.
    auto client = MakeClient(&hr);
    if (!client) {
        char text[96];
        std::snprintf(text, sizeof text, "ZuzezeDudaro creation failed %x", static_cast<unsigned>(hr));
        ShowBox(text);
        return 0;
    }
    return pal::SUCCEEDED(client->GetData(1, pVal1, pVal2)) ? 1 : 0;
}

QB_EXPORT_C void GetWexLastError(char* pszText) {
    // Without a client, or when the query fails, pszText is not written, so the caller should set
    // it beforehand.
    if (!Client()) return;
    pal::com::Bstr text;
    if (pal::SUCCEEDED(Client()->GetLastError(text.Out()))) CopyText(pszText, WEX_TEXT_BUF, text.ToCp949());
}

QB_EXPORT_C void GetWexErrorMsg(int nErrCode, int nValidCode, char* pszText) {
    if (!Client()) return;
    pal::com::Bstr text;
    if (pal::SUCCEEDED(Client()->GetErrorMsg(nErrCode, nValidCode, text.Out())))
        CopyText(pszText, WEX_TEXT_BUF, text.ToCp949());
}

QB_EXPORT_C int WexRestartVadro(int* pnResult) {
    if (!Client()) return 0;
    const pal::HRESULT hr = Client()->RestartVadro();
    if (pal::FAILED(hr)) return 0;
    // S_FALSE is a success code, so it passes the test above and is told apart only here: 1 for
    // it, 0 for S_OK.
    if (pnResult) *pnResult = hr == pal::S_FALSE ? 1 : 0;
    return 1;
}

QB_EXPORT_C int WexRestartVadroConfirm() {
    if (!Client()) return 0;
    return pal::SUCCEEDED(Client()->RestartVadroConfirm()) ? 1 : 0;
}

QB_EXPORT_C void WexExportSinkSetting(const char* pszName, wexexp::IWEXEXPORTSINK* pSink) {
    if (pSink == nullptr) return;
    // emplace keeps the first sink of a name: a second one under the same name is ignored, not
    // swapped in. A null name counts as "31".
    g_sinks.emplace(pszName ? pszName : "31", pSink);
}
