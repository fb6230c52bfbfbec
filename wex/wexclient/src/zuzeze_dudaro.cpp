// ZuzezeDudaro: the COM front of the process's connection manager, its connection points and
// the events that the manager raises on the live objects of the process.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "pal/com.h"
#include "wexclient/ftp/ftp_entry.h"
#include "wexclient/izuzezedudaro.h"
#include "wexclient/smart_client.h"
#include "wexshare/share_variant.h"
#include "zelutil/zellog.h"

namespace wexcli {
namespace {

class CZuzezeDudaro;
// The pointers own nothing: the constructor adds an object and the destructor takes it out, so
// presence in this list is the proof that an address is still live.
std::list<CZuzezeDudaro*> g_objects;  // the live objects of the process, in creation order

// The address a data VARIANT holds: VT_BYREF, or a pointer-sized integer.
void* VariantAddress(const pal::VARIANT& v) {
    // The flag is tested before the switch because it is combined with a base type, and such a sum
    // would match none of the cases.
    if (v.vt & pal::VT_BYREF) return v.byref;
    switch (v.vt) {
        case pal::VT_I8:
        case pal::VT_UI8:
            return reinterpret_cast<void*>(static_cast<std::uintptr_t>(v.ullVal));
        case pal::VT_I4:
        case pal::VT_UI4:
        case pal::VT_INT:
        case pal::VT_UINT:
            // A 32-bit value is widened without its sign: 0x80000000 becomes the address
            // 0x80000000 and not one with the upper half set.
            return reinterpret_cast<void*>(static_cast<std::uintptr_t>(v.ulVal));
        default:
            // Other types, a BSTR for instance, carry no address and give null.
            return nullptr;
    }
}

// The counterpart of VariantAddress: an address packed here comes back through its VT_I8 case. The
// VARIANT owns nothing, so it needs no clearing, and the data behind it must outlive the event
// call.
pal::VARIANT AddressVariant(const void* p) {
    pal::VARIANT v;
    v.vt = pal::VT_I8;
    v.llVal = static_cast<pal::LONGLONG>(reinterpret_cast<std::intptr_t>(p));
    return v;
}

// The way from a connection point back to its object, which has to clear the manager's channels
// for a cookie before a sink goes. The destructor is protected, so nothing can be deleted through
// this interface.
class IUnadviseOwner {
public:
    virtual pal::HRESULT UnadviseAll(pal::DWORD cookie) = 0;

protected:
    ~IUnadviseOwner() = default;
};

// A point of the dispatch interfaces: ordinary slot cookies, the object's own Unadvise.
class RoutedPoint final : public pal::com::ConnectionPoint {
public:
    RoutedPoint(pal::IConnectionPointContainer& c, pal::REFIID iid, IUnadviseOwner& owner)
        : ConnectionPoint(c, iid), m_owner(owner) {}
    pal::HRESULT Unadvise(pal::DWORD cookie) override { return m_owner.UnadviseAll(cookie); }
    // Drops the sink from this point alone. UnadviseAll must use this one, since calling Unadvise
    // from there would lead back to UnadviseAll without end.
    pal::HRESULT BaseUnadvise(pal::DWORD cookie) { return ConnectionPoint::Unadvise(cookie); }
    // The highest cookie handed out and still held (the list's size as far as cookies go).
    pal::DWORD Size() const {
        // With cookies 1 and 3 held the result is 3, and with no sinks it is 0. It is an upper
        // bound for cookies, not a count of sinks.
        pal::DWORD top = 0;
        for (const auto& [c, sink] : Sinks())
            top = std::max(top, c);
        return top;
    }

private:
    IUnadviseOwner& m_owner;
};

// A point whose cookies keep increasing: a cookie names one sink for good, because the cookie
// of an IPCWexEvents sink doubles as its window id in requests and subscriptions.
class IncreaseCookiePoint final : public pal::IConnectionPoint {
public:
    IncreaseCookiePoint(pal::IConnectionPointContainer& c, pal::REFIID iid, IUnadviseOwner& owner)
        : m_container(c), m_iid(iid), m_owner(owner) {}

    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override {
        if (object == nullptr) return pal::E_POINTER;
        *object = nullptr;
        if (iid != pal::IID_IUnknown && iid != pal::IID_IConnectionPoint) return pal::E_NOINTERFACE;
        *object = static_cast<pal::IConnectionPoint*>(this);
        AddRef();
        return pal::S_OK;
    }
    // The point is a member of its container and has no count of its own: a reference to the point
    // keeps the whole object alive.
    pal::ULONG AddRef() override { return m_container.AddRef(); }
    pal::ULONG Release() override { return m_container.Release(); }
    pal::HRESULT GetConnectionInterface(pal::IID* iid) override {
        if (iid == nullptr) return pal::E_POINTER;
        *iid = m_iid;
        return pal::S_OK;
    }
    pal::HRESULT GetConnectionPointContainer(pal::IConnectionPointContainer** c) override {
        if (c == nullptr) return pal::E_POINTER;
        *c = &m_container;
        // The container pointer handed out is a counted reference, which the caller releases.
        m_container.AddRef();
        return pal::S_OK;
    }
    pal::HRESULT Advise(pal::IUnknown* sink, pal::DWORD* cookie) override {
        if (sink == nullptr || cookie == nullptr) return pal::E_POINTER;
        *cookie = 0;
        // Although typed as IUnknown, this holds the pointer that the sink returned for m_iid. The
        // event code relies on that when it casts the stored pointer by way of void* to the event
        // interface.
        pal::com::ComPtr<pal::IUnknown> events;
        if (pal::FAILED(sink->QueryInterface(m_iid, events.put_void()))) return pal::CONNECT_E_CANNOTCONNECT;
        // The cookie is drawn after the sink has proved that it supports the interface, so a
        // refused sink uses up no number.
        const pal::DWORD issued = IssueCookie();
        if (issued == 0) return pal::CONNECT_E_ADVISELIMIT;
        m_sinks[issued] = std::move(events);
        *cookie = issued;
        return pal::S_OK;
    }
    pal::HRESULT Unadvise(pal::DWORD cookie) override { return m_owner.UnadviseAll(cookie); }
    // Takes the sink out of the map without touching the manager; UnadviseAll calls it once the
    // channels are cleared.
    pal::HRESULT Remove(pal::DWORD cookie) {
        return m_sinks.erase(cookie) != 0 ? pal::S_OK : pal::CONNECT_E_NOCONNECTION;
    }
    // The result is a counted pointer, so a sink that unadvises itself during its own event stays
    // alive until the call returns.
    pal::com::ComPtr<pal::IUnknown> Find(pal::DWORD cookie) const {
        const auto it = m_sinks.find(cookie);
        return it == m_sinks.end() ? nullptr : it->second;
    }
    // A copy with its own references: sinks may advise or unadvise while the events run, which
    // would upset a walk over the map itself.
    std::vector<pal::com::ComPtr<pal::IUnknown>> Sinks() const {
        std::vector<pal::com::ComPtr<pal::IUnknown>> out;
        for (const auto& [c, sink] : m_sinks)
            out.push_back(sink);
        return out;
    }

private:
    // From the last cookie upward (wrapping, never 0), the first that is not in use.
    pal::DWORD IssueCookie() {
        // The search starts after the last cookie issued, so a freed number is not handed out
        // again at once: after 1, 2 and 3, with 3 removed, the next is 4. Reuse can begin only
        // after the counter has wrapped round.
        pal::DWORD c = m_last;
        do {
            ++c;
            // Zero is skipped because it means "no particular sink" in the event calls and failure
            // in Advise. The continue still evaluates the loop condition, so a search that began
            // at 0 ends when it returns there.
            if (c == 0) continue;
            if (!m_sinks.contains(c)) return m_last = c;
        } while (c != m_last);
        // Reached after a full circle without a free number; 0 makes Advise refuse the sink.
        return (m_last != 0 && !m_sinks.contains(m_last)) ? m_last : 0;
    }

    pal::IConnectionPointContainer& m_container;
    pal::IID m_iid;
    IUnadviseOwner& m_owner;
    std::map<pal::DWORD, pal::com::ComPtr<pal::IUnknown>> m_sinks;
    pal::DWORD m_last = 0;
};

// The BSTR is newly allocated and belongs to the caller.
pal::HRESULT ReturnText(const std::string& text, pal::BSTR* out) {
    if (out == nullptr) return pal::E_POINTER;
    *out = pal::com::BstrFromCp949(text);
    return pal::S_OK;
}

// The object that COM callers hold. Its methods convert BSTRs to CP949 text and VARIANTs to
// addresses and pass them to the shared manager; in the other direction, the hub calls its
// Deliver, ServerHang and DataEvent methods, which spread an event over the sinks of the four
// connection points. Objects share one manager but have sinks of their own.
class CZuzezeDudaro final : public pal::com::ComObject<IZuzezeDudaro, pal::IConnectionPointContainer>,
                            private IUnadviseOwner {
public:
    CZuzezeDudaro() {
        // Makes the manager if there is none, and cancels a destruction that a running delivery
        // has postponed, so this object does not lose the manager when that delivery ends.
        CSmartClient::GetInstance();
        g_objects.push_back(this);
    }
    // Tells this object from one made later at the same address.
    std::uint64_t Serial() const { return m_serial; }
    ~CZuzezeDudaro() override {
        // The object leaves the list first, so that the emptiness test below sees only the others.
        g_objects.remove(this);
        // The manager lives as long as an object of the process does.
        if (g_objects.empty()) CSmartClient::DestroyInstance();
    }

    // The manager is looked up on each use and not kept as a reference, because it can be
    // destroyed and made anew during the life of the process.
    static CSmartClient& M() { return CSmartClient::GetInstance(); }

    // ---- Events ----
    pal::HRESULT DeliverRP(std::uint32_t cookie, std::int32_t lSeq, std::int32_t lUserFlag, std::int32_t size,
                           const std::string& msg1, const std::string& msg2, const void* pData) {
        // The texts and the VARIANT are built once and lent to the sinks; they are freed when this
        // method returns, so a sink that wants the text later must copy it.
        pal::com::Bstr m1(msg1), m2(msg2);
        const pal::VARIANT var = AddressVariant(pData);
        // A non-zero cookie names a single sink of the vtable interface, while 0 sends the event
        // to the dispatch sinks.
        if (cookie != 0) {
            if (auto sink = m_vtRp.Find(cookie)) {
                // The cast goes by way of void* because the stored pointer already is the
                // IPCWexEvents pointer obtained in Advise.
                static_cast<IPCWexEvents*>(static_cast<void*>(sink.get()))
                    ->EvtReceiveRP(lSeq, lUserFlag, var, size, m1.get(), m2.get());
                ZLOG_TRACE(ZELLOG_TAG_CLND, "RP Succeed! - (EvtReceiveRP) Cookie(%ld) Seq(%ld) DataSize(%ld)",
                           static_cast<long>(cookie), static_cast<long>(lSeq), static_cast<long>(size));
            }
        } else {
            m_dispRp.ForEachSink<_IPCWexEvents>(
                [&](_IPCWexEvents* s) { s->_EvtReceiveRP(lSeq, lUserFlag, var, size, m1.get(), m2.get()); });
        }
        // Success is reported even when no sink had the cookie, unlike DeliverPB.
        return pal::S_OK;
    }
    pal::HRESULT DeliverPB(std::uint32_t cookie, std::int32_t lSeq, std::int32_t size, std::int16_t sbType,
                           std::int16_t count, const void* pData) {
        const pal::VARIANT var = AddressVariant(pData);
        // The result matters here: the hub offers the event to one object after another until one
        // accepts. E_HANDLE says that this object has no such sink, and a failure returned by the
        // sink itself also lets the search go on.
        if (cookie != 0) {
            auto sink = m_vtRp.Find(cookie);
            if (!sink) return pal::E_HANDLE;
            return static_cast<IPCWexEvents*>(static_cast<void*>(sink.get()))
                ->EvtReceivePB(lSeq, var, size, sbType, count);
        }
        // A broadcast counts as accepted once there is a dispatch sink; what the sinks return is
        // not looked at.
        if (m_dispRp.SinkCount() == 0) return pal::E_HANDLE;
        m_dispRp.ForEachSink<_IPCWexEvents>(
            [&](_IPCWexEvents* s) { s->_EvtReceivePB(lSeq, var, size, sbType, count); });
        return pal::S_OK;
    }
    // Both kinds of sinks are told, the dispatch ones first.
    void ServerHang(std::int32_t lFlag) {
        m_dispRp.ForEachSink<_IPCWexEvents>([&](_IPCWexEvents* s) { s->_EvtServerHang(lFlag); });
        for (const auto& sink : m_vtRp.Sinks())
            static_cast<IPCWexEvents*>(static_cast<void*>(sink.get()))->EvtServerHang(lFlag);
    }
    void DataEvent(std::int32_t key, const wexsvr::ShareVar& v1, const wexsvr::ShareVar* v2) {
        // The presence of v2 chooses the event: with it the sinks get the set-data call with two
        // values, without it the sign-change call with one. The values are converted once and
        // shared by the sinks.
        pal::VARIANT a, b;
        wexsvr::ShareVarToVariant(v1, &a);
        if (v2) wexsvr::ShareVarToVariant(*v2, &b);
        m_dispData.ForEachSink<_IDataIOEvents>([&](_IDataIOEvents* s) {
            if (v2)
                s->_EvtSetData(key, a, b);
            else
                s->_EvtEmpSignAOChang(key, a);
        });
        for (const auto& sink : m_vtData.Sinks()) {
            auto* s = static_cast<IDataIOEvents*>(static_cast<void*>(sink.get()));
            if (v2)
                s->EvtSetData(key, a, b);
            else
                s->EvtEmpSignAOChang(key, a);
        }
        // Cleared after the last sink has returned. Clearing b when v2 was null relies on a new
        // VARIANT starting out empty.
        pal::VariantClear(&a);
        pal::VariantClear(&b);
    }

    // ---- IConnectionPointContainer ----
    pal::HRESULT FindConnectionPoint(pal::REFIID iid, pal::IConnectionPoint** point) override {
        if (point == nullptr) return pal::E_POINTER;
        *point = nullptr;
        // The two vtable points are matched here because they are not of the library's
        // ConnectionPoint class, which the helper below searches.
        if (iid == IID_IPCWexEvents)
            *point = &m_vtRp;
        else if (iid == IID_IDataIOEvents)
            *point = &m_vtData;
        else
            return pal::com::FindConnectionPointIn({&m_dispRp, &m_dispData}, iid, point);
        (*point)->AddRef();
        return pal::S_OK;
    }

    // ---- IZuzezeDudaro ----
    pal::HRESULT ByteOrderRevLong(pal::LONG* p) override {
        if (p == nullptr) {
            ZLOG_ERR0(ZELLOG_TAG_CLND, "LONG* can not be NULL");
            return pal::E_POINTER;
        }
        auto* b = reinterpret_cast<std::uint8_t*>(p);
        // Exactly four bytes are turned round, in place: 0x01020304 becomes 0x04030201. Applying
        // it twice restores the value.
        std::reverse(b, b + 4);
        return pal::S_OK;
    }
    pal::HRESULT ByteOrderRevInt(pal::SHORT* p) override {
        if (p == nullptr) {
            ZLOG_ERR0(ZELLOG_TAG_CLND, "SHORT* can not be NULL");
            return pal::E_POINTER;
        }
        auto* b = reinterpret_cast<std::uint8_t*>(p);
        // Two bytes change places, so 0x0102 becomes 0x0201.
        std::swap(b[0], b[1]);
        return pal::S_OK;
    }
    pal::HRESULT Connect(pal::BSTR key, pal::BSTR prj, pal::BSTR addr, pal::LONG port) override {
        return M().Connect(pal::com::BstrToCp949(key), pal::com::BstrToCp949(prj),
                           pal::com::BstrToCp949(addr), port);
    }
    pal::HRESULT Close() override {
        ZLOG_TRACE0(ZELLOG_TAG_CLND, "Close() call");
        return M().Close();
    }
    pal::HRESULT Encrypt(pal::VARIANT in, pal::LONG n, pal::VARIANT out) override {
        // The manager takes the output buffer before the input, the reverse of this method's
        // order. A VARIANT without an address arrives there as null.
        return M().Encrypt(static_cast<unsigned char*>(VariantAddress(out)),
                           static_cast<unsigned char*>(VariantAddress(in)), n);
    }
    pal::HRESULT Decrypt(pal::VARIANT in, pal::LONG n, pal::VARIANT out) override {
        return M().Decrypt(static_cast<unsigned char*>(VariantAddress(out)),
                           static_cast<unsigned char*>(VariantAddress(in)), n);
    }
    pal::HRESULT get_IsConnected(pal::VARIANT_BOOL* pVal) override {
        if (pVal == nullptr) return pal::E_POINTER;
        *pVal = M().IsConnected() ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        return pal::S_OK;
    }
    pal::HRESULT Receive(pal::LONG lMapID, pal::BSTR* pSubject, pal::VARIANT varData, pal::LONG* plSize,
                         pal::LONG* plUserFlag, pal::VARIANT_BOOL* pOrder, pal::BSTR* pMsg, bool convert) {
        // The message of a reply is at most a slot long. The store writes it as a terminated
        // text or leaves it alone, so only its first byte needs clearing.
        constexpr std::size_t kTextBytes = 65536;
        // Zeroed because the error log below prints it even if the store has written no subject.
        char subject[40] = {};
        const auto text = std::make_unique_for_overwrite<char[]>(kTextBytes);
        char* msg = text.get();
        msg[0] = '\0';
        // The limit given to the store is 65535, one less than the buffer, which leaves room for
        // the terminator.
        std::int32_t order = 0, msgSize = static_cast<std::int32_t>(kTextBytes) - 1;
        std::uint32_t flags = 0;
        // On entry *plSize is the capacity of the caller's data buffer; on return it is the
        // received length or a negative code. A null plSize offers a capacity of 0.
        std::int32_t size = plSize ? *plSize : 0;
        const std::int32_t r =
            M().RQ().RecvRP(lMapID, subject, &flags, &order, msg, &msgSize, VariantAddress(varData), &size);
        // A result of -1 means that nothing is stored under the id; other negative results are
        // treated as a size mismatch. On failure pSubject and pOrder stay untouched, while size,
        // flag and message are filled in so that the caller can learn the reason.
        if (r < 0) {
            char noData[96];
            std::snprintf(noData, sizeof noData, "There is no data in the MapID(%d)!",
                          static_cast<int>(lMapID));
            if (r == -1)
                ZLOG_ERR(ZELLOG_TAG_CLND, "%s", noData);
            else
                ZLOG_ERR(ZELLOG_TAG_CLND, "Different from the original DataSize! - MapID(%ld), Sbj(%s)",
                         static_cast<long>(lMapID), subject);
            if (plSize) *plSize = r;
            if (plUserFlag) *plUserFlag = static_cast<pal::LONG>(convert ? ToUserFlag(HF_ERR) : HF_ERR);
            // A reply kept for a read with larger buffers carries the store's text of why.
            if (pMsg)
                *pMsg = pal::com::BstrFromCp949(r == -1 ? std::string(noData)
                                                        : std::string(msg, strnlen(msg, kTextBytes)));
            return pal::E_FAIL;
        }
        if (pSubject) *pSubject = pal::com::BstrFromCp949(subject);
        // strnlen keeps the read inside the buffer even if a text should fill it without a
        // terminator.
        if (pMsg) *pMsg = pal::com::BstrFromCp949(std::string(msg, strnlen(msg, kTextBytes)));
        if (plSize) *plSize = r;
        if (pOrder) *pOrder = order ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        // RecvWexRP asks for flags converted by ToUserFlag, and ngiRecvWexRP takes them as the
        // store gave them. The same choice applies to the error flag above.
        if (plUserFlag) *plUserFlag = static_cast<pal::LONG>(convert ? ToUserFlag(flags) : flags);
        ZLOG_TRACE(ZELLOG_TAG_CLND, "RecvWexRP Succeed! - MapID(%ld) Subject(%s) DataSize(%ld)",
                   static_cast<long>(lMapID), subject, static_cast<long>(r));
        return pal::S_OK;
    }
    pal::HRESULT RecvWexRP(pal::LONG lMapID, pal::BSTR* pSubject, pal::VARIANT varData, pal::LONG* plSize,
                           pal::LONG* plUserFlag, pal::VARIANT_BOOL* pOrder, pal::BSTR* pMsg) override {
        return Receive(lMapID, pSubject, varData, plSize, plUserFlag, pOrder, pMsg, true);
    }
    pal::HRESULT SendZovRQ(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR subject, pal::VARIANT varBuf,
                           pal::LONG len, pal::LONG userFlag, pal::LONG timeout, pal::VARIANT_BOOL useRP,
                           pal::LONG rqFlag, pal::LONG* plRqID) override {
        // Only the address inside varBuf is passed on, so the buffer must hold at least len bytes
        // for the duration of the call.
        return M().SendZovRQ(lCW, sRecvType, pal::com::BstrToCp949(subject), VariantAddress(varBuf), len,
                             userFlag, timeout, useRP, rqFlag, plRqID);
    }
    pal::HRESULT SendZovSB(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR subject, pal::SHORT sType,
                           pal::LONG* plSBID) override {
        return M().SendZovSB(lCW, sRecvType, pal::com::BstrToCp949(subject), sType, plSBID);
    }
    pal::HRESULT SendZovSBClr(pal::LONG lCW, pal::LONG id) override { return M().SendZovSBClr(lCW, id); }
    pal::HRESULT SendZovPublish(pal::BSTR subject, pal::VARIANT varBuf, pal::LONG len) override {
        return M().SendZovPublish(pal::com::BstrToCp949(subject), VariantAddress(varBuf), len);
    }
    pal::HRESULT SendZovMultiSB(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR subject, pal::VARIANT varBuf,
                                pal::LONG len, pal::SHORT sType) override {
        return M().SendZovMultiSB(lCW, sRecvType, pal::com::BstrToCp949(subject), VariantAddress(varBuf), len,
                                  sType);
    }
    pal::HRESULT SendZovMultiSBC(pal::LONG lCW, pal::SHORT sRecvType, pal::BSTR subject, pal::VARIANT varBuf,
                                 pal::LONG len) override {
        return M().SendZovMultiSBC(lCW, sRecvType, pal::com::BstrToCp949(subject), VariantAddress(varBuf),
                                   len);
    }
    pal::HRESULT CHClrAll(pal::LONG lCW, pal::SHORT sRecvType) override {
        // The manager's result is dropped and the caller gets S_OK in any case; CHClrZovAll does
        // the same work but returns that result.
        M().CHClrAll(lCW, sRecvType);
        return pal::S_OK;
    }
    pal::HRESULT CHClrZovAll(pal::LONG lCW, pal::SHORT sRecvType) override {
        return M().CHClrAll(lCW, sRecvType);
    }
    // File transfer is not part of this library's build.
    pal::HRESULT FtpDownLoadFile(pal::BSTR login, pal::BSTR password, pal::BSTR hostFile,
                                 pal::BSTR localFile) override {
        // The settings are read again on each call, under the project name that the manager holds
        // at that moment.
        const auto s = wexcli::ftp::ReadFtpSettings(CSmartClient::GetInstance().GetProjectName());
        return wexcli::ftp::FtpDownLoadFile(s, pal::com::BstrToCp949(login), pal::com::BstrToCp949(password),
                                            pal::com::BstrToCp949(hostFile),
                                            pal::com::BstrToCp949(localFile));
    }
    pal::HRESULT FtpUpLoadFile(pal::BSTR login, pal::BSTR password, pal::BSTR hostFile, pal::BSTR localFile,
                               pal::SHORT sMode) override {
        const auto s = wexcli::ftp::ReadFtpSettings(CSmartClient::GetInstance().GetProjectName());
        return wexcli::ftp::FtpUpLoadFile(s, pal::com::BstrToCp949(login), pal::com::BstrToCp949(password),
                                          pal::com::BstrToCp949(hostFile), pal::com::BstrToCp949(localFile),
                                          sMode);
    }
    pal::HRESULT GetServerKey(pal::BSTR, pal::LONG, pal::BSTR, pal::BSTR, pal::BSTR*) override {
        return pal::E_FAIL;
    }
    pal::HRESULT GetDelayTimeFmQ(pal::LONG* p) override {
        if (p == nullptr) return pal::E_POINTER;
        *p = M().SB().GetDelayTime();
        return pal::S_OK;
    }
    pal::HRESULT GetDelayQSize(pal::LONG* p) override {
        if (p == nullptr) return pal::E_POINTER;
        *p = M().SB().GetDelayQSize();
        return pal::S_OK;
    }
    pal::HRESULT SetData(pal::LONG key, pal::VARIANT v1, pal::VARIANT v2) override {
        wexsvr::ShareVar a, b;
        // Both values are converted before the manager is called, so one that cannot be converted
        // rejects the whole call and nothing is set.
        if (!wexsvr::VariantToShareVar(v1, &a) || !wexsvr::VariantToShareVar(v2, &b))
            return pal::E_INVALIDARG;
        return M().SetData(key, a, b);
    }
    pal::HRESULT GetData(pal::LONG key, pal::VARIANT* p1, pal::VARIANT* p2) override {
        if (p1 == nullptr || p2 == nullptr) return pal::E_POINTER;
        wexsvr::ShareVar a, b;
        // The caller's values are input too, since the manager receives them through the same
        // variables. One that cannot be converted goes in as empty and is not an error here.
        if (!wexsvr::VariantToShareVar(*p1, &a)) a = {};
        if (!wexsvr::VariantToShareVar(*p2, &b)) b = {};
        // Copies of what went in, to find out afterwards which value the manager changed. If the
        // caller passes 5 and the answer is 5, nothing is written, which leaves the same value in
        // place.
        const wexsvr::ShareVar a0 = a, b0 = b;
        const pal::HRESULT hr = M().GetData(key, &a, &b);
        // Only a value that the key answers is written: the keys that leave a VARIANT alone
        // (key 2, say, or key 69 without an entry) leave the caller's VARIANT as it was.
        if (pal::SUCCEEDED(hr)) {
            if (a != a0) wexsvr::ShareVarToVariant(a, p1);
            if (b != b0) wexsvr::ShareVarToVariant(b, p2);
        }
        return hr;
    }
    pal::HRESULT SetParentHandle(pal::ULONG wnd) override {
        M().SetParentHandle(static_cast<pal::HWND>(wnd));
        return pal::S_OK;
    }
    pal::HRESULT EncryptBase64(pal::BSTR data, pal::BSTR* out) override {
        if (out == nullptr) return pal::E_POINTER;
        std::string text;
        const pal::HRESULT hr = M().EncryptBase64(pal::com::BstrToCp949(data), &text);
        // The output is written on success alone; after a failure it keeps whatever the caller had
        // in it.
        if (pal::SUCCEEDED(hr)) *out = pal::com::BstrFromCp949(text);
        return hr;
    }
    pal::HRESULT DecryptBase64(pal::BSTR data, pal::BSTR* out) override {
        if (out == nullptr) return pal::E_POINTER;
        std::string text;
        const pal::HRESULT hr = M().DecryptBase64(pal::com::BstrToCp949(data), &text);
        if (pal::SUCCEEDED(hr)) *out = pal::com::BstrFromCp949(text);
        return hr;
    }
    pal::HRESULT GetPbInfoData(pal::LONG_PTR seq, pal::LONG_PTR info, pal::VARIANT_BOOL* pOrder) override {
        // Both arguments are addresses carried as integers: seq identifies the stored record and
        // info is the buffer to fill. Zero in either fails before the store is asked.
        if (seq == 0 || info == 0) return pal::E_FAIL;
        std::int32_t order = 0;
        // The store answers 0 when it has nothing to give for the record, and then pOrder is left
        // alone.
        if (M().SB().TakeStoredPB(reinterpret_cast<const void*>(seq), reinterpret_cast<void*>(info),
                                  &order) == 0)
            return pal::E_FAIL;
        if (pOrder) *pOrder = order ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        return pal::S_OK;
    }
    pal::HRESULT RecvWexRPSize(pal::LONG lMapID, pal::LONG* p) override {
        if (p == nullptr) return pal::E_POINTER;
        *p = M().RQ().RecvRPSize(lMapID);
        return pal::S_OK;
    }
    pal::HRESULT ngiRecvWexRP(pal::LONG lMapID, pal::BSTR* pSubject, pal::LONG* plUserFlag,
                              pal::VARIANT_BOOL* pOrder, pal::BSTR* pMsg, pal::VARIANT varData,
                              pal::LONG* plSize) override {
        return Receive(lMapID, pSubject, varData, plSize, plUserFlag, pOrder, pMsg, false);
    }
    pal::HRESULT ngiSendZovRQ(pal::VARIANT layout, pal::VARIANT session, pal::LONG* plRqID) override {
        // The layout must be a by-reference VARIANT; an address given as an integer is refused
        // here, although the session argument may come either way.
        if (!(layout.vt & pal::VT_BYREF) || layout.byref == nullptr) return pal::E_FAIL;
        // A local id lets the caller pass a null plRqID. It is copied out even when the send
        // fails, and is 0 then unless the manager has set it.
        pal::LONG id = 0;
        const pal::HRESULT hr =
            M().ngiSendZovRQ(static_cast<NGI_RQ_LAYOUT*>(layout.byref),
                             static_cast<const std::uint8_t*>(VariantAddress(session)), &id);
        if (plRqID) *plRqID = id;
        return hr;
    }
    pal::HRESULT GetLastError(pal::BSTR* out) override {
        // Through a 256-byte buffer: a longer text is cut to 255 characters.
        return ReturnText(M().GetLastErrorText().substr(0, 255), out);
    }
    pal::HRESULT GetErrorMsg(pal::LONG code, pal::LONG valid, pal::BSTR* out) override {
        // Code 0 gives an empty text without going through the formatter.
        return ReturnText(code == 0 ? std::string() : CSmartClient::FormatConnectError(code, valid), out);
    }
    pal::HRESULT RestartVadro() override { return M().RestartVadro(); }
    pal::HRESULT RestartVadroConfirm() override { return M().RestartVadroConfirm(); }

private:
    pal::HRESULT UnadviseAll(pal::DWORD cookie) override {
        // Cookie 0 is never issued, so there is nothing to undo and the call succeeds.
        if (cookie == 0) return pal::S_OK;
        // The channels go before the sink because they are kept under the cookie as a window id:
        // left in place, they would go on naming a receiver that no longer exists. A failure is
        // logged and does not stop the removal.
        if (M().CHClrAll(static_cast<std::intptr_t>(cookie), 0) < 0)
            ZLOG_ERR0(ZELLOG_TAG_CLND, "CHClrAll Fail!");
        pal::HRESULT hr = m_vtRp.Remove(cookie);
        if (cookie <= m_dispRp.Size()) hr = m_dispRp.BaseUnadvise(cookie);
        ZLOG_TRACE(ZELLOG_TAG_CLND, "Unadvise Cookie(%d)", static_cast<int>(cookie));
        return hr;
    }

    RoutedPoint m_dispRp{*this, DIID__IPCWexEvents, *this};
    RoutedPoint m_dispData{*this, DIID__IDataIOEvents, *this};
    IncreaseCookiePoint m_vtRp{*this, IID_IPCWexEvents, *this};
    IncreaseCookiePoint m_vtData{*this, IID_IDataIOEvents, *this};
    // Numbered from 1 in order of creation. A new object can get the address of a freed one but
    // not its number, which is what ForEachObject checks.
    std::uint64_t m_serial = ++s_lastSerial;
    static inline std::uint64_t s_lastSerial = 0;
};

// Runs `fn` on each object that was live when the walk began and still is when its turn comes,
// holding the object for the call: a sink may let go of its own object or of another one, and an
// object made during the walk gets nothing of it. `fn` returns true to end the walk.
template <class F>
void ForEachObject(F&& fn) {
    // The walk uses a copy, because sinks can create and release objects while it runs and so
    // change g_objects.
    std::vector<std::pair<CZuzezeDudaro*, std::uint64_t>> walk;
    walk.reserve(g_objects.size());
    for (CZuzezeDudaro* o : g_objects)
        walk.emplace_back(o, o->Serial());
    for (const auto& [o, serial] : walk) {
        if (g_objects.empty()) break;
        // The order of the two tests matters: the pointer may be dangling, so it is read only
        // after the list has shown that an object lives at that address. If the object with serial
        // 3 was freed and one with serial 7 took its address, the first test passes and the second
        // skips it.
        if (std::ranges::find(g_objects, o) == g_objects.end() || o->Serial() != serial) continue;
        // Releasing this reference at the end of the turn can destroy the object, which is
        // harmless to the walk since it does not iterate over g_objects.
        const pal::com::ComPtr<CZuzezeDudaro> hold(o);
        if (fn(*o)) break;
    }
}

// The manager's events, run over the live objects.
class ObjectHub final : public IEventHub {
public:
    std::int32_t FireReceiveRP(std::uint32_t cookie, std::int32_t lSeq, std::int32_t lUserFlag,
                               std::int32_t size, const std::string& m1, const std::string& m2,
                               const void* p) override {
        // Returning false keeps the walk going, so every object still live at its turn is offered
        // the reply, and the hub reports success whether or not a sink took it.
        ForEachObject([&](CZuzezeDudaro& o) {
            o.DeliverRP(cookie, lSeq, lUserFlag, size, m1, m2, p);
            return false;
        });
        return pal::S_OK;
    }
    std::int32_t FireReceivePB(std::uint32_t cookie, std::int32_t lSeq, std::int32_t size,
                               std::int16_t sbType, std::int16_t count, const void* p) override {
        // Stays E_HANDLE if no object accepts. The walk ends at the first that does, so the event
        // goes to one object at most, and the older object comes first.
        std::int32_t result = pal::E_HANDLE;
        ForEachObject([&](CZuzezeDudaro& o) {
            if (pal::FAILED(o.DeliverPB(cookie, lSeq, size, sbType, count, p))) return false;
            result = pal::S_OK;
            return true;
        });
        return result;
    }
    void FireServerHang(std::int32_t lFlag) override {
        ForEachObject([&](CZuzezeDudaro& o) {
            o.ServerHang(lFlag);
            return false;
        });
    }
    void FireEmpSignAOChang(std::int32_t key, const wexsvr::ShareVar& v1) override {
        ForEachObject([&](CZuzezeDudaro& o) {
            // The null second value is what makes DataEvent choose the one-value event.
            o.DataEvent(key, v1, nullptr);
            return false;
        });
    }
    void FireSetData(std::int32_t key, const wexsvr::ShareVar& v1, const wexsvr::ShareVar& v2) override {
        ForEachObject([&](CZuzezeDudaro& o) {
            o.DataEvent(key, v1, &v2);
            return false;
        });
    }
};

// The hub has no state of its own and works from g_objects, so one instance can serve successive
// managers.
ObjectHub g_hub;

// Hooks the hub into each new manager.
class HubFactory final : public pal::com::ComObject<pal::IClassFactory> {
public:
    pal::HRESULT CreateInstance(pal::IUnknown* outer, pal::REFIID iid, void** object) override {
        if (object == nullptr) return pal::E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return pal::CLASS_E_NOAGGREGATION;
        // The object comes first because its constructor makes sure of a manager and its presence
        // in g_objects keeps that manager alive. Setting the hub on each creation also covers a
        // manager made anew after the previous one was destroyed.
        auto made = pal::com::MakeObject<CZuzezeDudaro>();
        CSmartClient::GetInstance().SetEventHub(&g_hub);
        // The caller's reference comes from this query. If the interface is not supported, the
        // release of made destroys the object again and, if it was the last, asks for the manager
        // to go too.
        return made->QueryInterface(iid, object);
    }
    // No lock count is kept, as DllCanUnloadNow never allows unloading anyway.
    pal::HRESULT LockServer(pal::BOOL) override { return pal::S_OK; }
};

std::string OwnLibraryPath() {
    Dl_info info{};
    // The address of this very function makes dladdr report the library that contains it and not
    // the host program. The path is empty if the lookup fails.
    if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

// Registration and removal both use this description, so they act on the same identifiers; a
// change here affects both.
pal::com::ClassInfo ZuzezeDudaroClassInfo() {
    pal::com::ClassInfo info;
    info.clsid = CLSID_ZuzezeDudaro;
    info.description = ZUZEZEDUDARO_DESCRIPTION;
    info.prog_id = ZUZEZEDUDARO_PROGID;
    info.version_independent_prog_id = ZUZEZEDUDARO_INDEPENDENT_PROGID;
    info.inproc_server = OwnLibraryPath();
    // Under this model COM creates the objects in a single-threaded apartment and brings calls to
    // its thread, which fits the object list and the cookie maps, as they have no lock.
    info.threading_model = "Apartment";
    info.app_id = APPID_WexClient;
    info.app_name = WEXCLIENT_APPID_NAME;
    info.app_program = WEXCLIENT_APPID_PROGRAM;
    return info;
}

}  // namespace
}  // namespace wexcli

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ZuzezeDudaro) return pal::CLASS_E_CLASSNOTAVAILABLE;
    // The temporary reference to the factory ends with this statement; the factory lives on
    // through the reference that a successful query gives the caller. Each call makes a new
    // factory.
    return pal::com::MakeObject<wexcli::HubFactory>()->QueryInterface(iid, object);
}

// The library stays loaded for the life of the process: the platform never unloads an in-process
// library, and the process's connection manager and its registered messages live in this one.
QB_EXPORT_C pal::HRESULT DllCanUnloadNow() {
    return pal::S_FALSE;
}

QB_EXPORT_C pal::HRESULT DllRegisterServer() {
    return pal::com::RegisterClassInfo(wexcli::ZuzezeDudaroClassInfo(), pal::com::RegistrationScope::Machine);
}

QB_EXPORT_C pal::HRESULT DllUnregisterServer() {
    // The scope has to match the one used by DllRegisterServer, or the entries written there would
    // not be the ones looked for here.
    return pal::com::UnregisterClassInfo(wexcli::ZuzezeDudaroClassInfo(),
                                         pal::com::RegistrationScope::Machine);
}
