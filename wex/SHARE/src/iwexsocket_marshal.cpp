// The proxy and stub of IWexSocket. Method numbers are the interface slots (7 to 24). The stub
// sends a method's out values back whatever its result, so that a failed Connect still brings
// its error text. The subscription methods carry no out value: their body writes none.

#include <mutex>

#include "wexshare/iwexsocket.h"

using namespace pal;

namespace {

// Carries the calls of IWexSocket from a caller to the object behind the interface and brings the
// answers back. WexSocketProxy writes a method's arguments into a CallWriter and sends them under
// a number of this enum; WexSocketStub picks the case of that number, reads the arguments, calls
// the real object and writes the out values for the proxy to read. The values are told apart by
// their position alone, so a method's Put calls and its case's Get calls must keep the same order
// and types. The enumerators count up from 7: one inserted in the middle renumbers all that
// follow.
enum Method : UINT {
    kConnect = 7,
    kClose,
    kSendSB,
    kSendSBClear,
    kSendRQ,
    kAddRefClient,
    kReleaseRefClient,
    kNewServerKey,
    kIsConnected,
    kSetData,
    kGetData,
    kGetServerKey,
    kSendMultiSB,
    kSendMultiSBClear,
    kSendRQClr,
    kSendPublish,
    kRestartVadro,
    kRestartVadroConfirm,
};

// Picks the result when an answer could not be read in full. A failure code already says why and
// is kept: E_FAIL stays E_FAIL. A success code must not reach the caller without its out values,
// so S_OK, and S_FALSE too, becomes RPC_E_CLIENT_CANTUNMARSHAL_DATA.
HRESULT Unmarshaled(HRESULT hr) {
    return FAILED(hr) ? hr : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
}

// Reads a BSTR answer into *out when the caller asked for it (a null out pointer drops it).
bool GetBstrOut(com::CallReader& out, BSTR* target) {
    // The string is read even when target is null, because the reader has to move past it to reach
    // the next value. Detach then gives the string to the caller, who frees it. The old *target is
    // overwritten without being freed, so it must not own a string.
    com::Bstr value;
    if (!out.GetBstr(value.Out())) return false;
    if (target != nullptr) *target = value.Detach();
    return true;
}

// The caller's side. A method that passes no CallReader to Call hands back the HRESULT alone. Null
// out pointers are treated in two ways: Connect, SendRQ and get_IsConnected read the value and
// drop it, while get_NewServerKey, GetData and GetServerKey return E_POINTER before anything is
// sent.
class WexSocketProxy final : public com::InterfaceProxy<IWexSocket> {
public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT Connect(BSTR bstrServerKey, BSTR bstrPrjName, BSTR bstrAddr, LONG lPort, USHORT usProtocol,
                    USHORT usUserType, LONG lClientPID, ULONG dwWndClient, LONG* pServerPID, ULONG* pCookie,
                    BSTR* pbstrRetMapName, BSTR* pbstrRetMutexName, BSTR* pbstrRetErrMsg) override {
        com::CallWriter in;
        in.PutBstr(bstrServerKey);
        in.PutBstr(bstrPrjName);
        in.PutBstr(bstrAddr);
        in.PutInt32(lPort);
        in.PutUInt16(usProtocol);
        in.PutUInt16(usUserType);
        in.PutInt32(lClientPID);
        in.PutUInt32(dwWndClient);
        com::CallReader out;
        const HRESULT hr = Call(kConnect, in, &out);
        LONG pid = 0;
        ULONG cookie = 0;
        // Both numbers are read before either is stored, so a short answer leaves *pServerPID and
        // *pCookie as they were. The reading is not made to depend on hr, since a Connect that ran
        // and failed still answers with all five values.
        if (!out.GetInt32(&pid) || !out.GetUInt32(&cookie)) return Unmarshaled(hr);
        if (pServerPID != nullptr) *pServerPID = pid;
        if (pCookie != nullptr) *pCookie = cookie;
        // The three strings must be read in the order in which the stub puts them: map name, mutex
        // name, error text. Swapping two of them would still read without an error and give the
        // caller the wrong names.
        if (!GetBstrOut(out, pbstrRetMapName) || !GetBstrOut(out, pbstrRetMutexName) ||
            !GetBstrOut(out, pbstrRetErrMsg))
            return Unmarshaled(hr);
        return hr;
    }
    HRESULT Close(ULONG dwCookie) override {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        return Call(kClose, in);
    }
    // The flag parameter is unnamed because it is not written here, nor in the three other
    // subscription methods. A caller's variable keeps the value it had, so only the HRESULT tells
    // how the call went.
    HRESULT SendSB(ULONG dwCookie, BSTR bstrSubject, VARIANT_BOOL*) override {
        return Subscription(kSendSB, dwCookie, bstrSubject);
    }
    HRESULT SendSBClear(ULONG dwCookie, BSTR bstrSubject, VARIANT_BOOL*) override {
        return Subscription(kSendSBClear, dwCookie, bstrSubject);
    }
    HRESULT SendRQ(ULONG dwCookie, ULONG dwHandle, SHORT sRecvType, LONG lMapID, ULONG dwInxID,
                   BSTR bstrSubject, LONG lUserFlag, LONG lTimeOut, LONG* plRQID) override {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        in.PutUInt32(dwHandle);
        in.PutInt16(sRecvType);
        in.PutInt32(lMapID);
        in.PutUInt32(dwInxID);
        in.PutBstr(bstrSubject);
        in.PutInt32(lUserFlag);
        in.PutInt32(lTimeOut);
        com::CallReader out;
        const HRESULT hr = Call(kSendRQ, in, &out);
        LONG id = 0;
        // The stub answers with an id even when the request failed, so the id is read for any hr.
        // In that case *plRQID is overwritten too, with 0 if the object set nothing.
        if (!out.GetInt32(&id)) return Unmarshaled(hr);
        if (plRQID != nullptr) *plRQID = id;
        return hr;
    }
    HRESULT AddRefClient() override { return Call(kAddRefClient, com::CallWriter()); }
    HRESULT ReleaseRefClient() override { return Call(kReleaseRefClient, com::CallWriter()); }
    HRESULT get_NewServerKey(BSTR* pbstrServerKey) override {
        if (pbstrServerKey == nullptr) return E_POINTER;
        com::CallReader out;
        const HRESULT hr = Call(kNewServerKey, com::CallWriter(), &out);
        if (!GetBstrOut(out, pbstrServerKey)) return Unmarshaled(hr);
        return hr;
    }
    HRESULT get_IsConnected(ULONG dwCookie, VARIANT_BOOL* plVal) override {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        com::CallReader out;
        const HRESULT hr = Call(kIsConnected, in, &out);
        VARIANT_BOOL value = VARIANT_FALSE;
        if (!out.GetBool(&value)) return Unmarshaled(hr);
        if (plVal != nullptr) *plVal = value;
        return hr;
    }
    HRESULT SetData(BSTR bstrServerKey, LONG key, const VARIANT& newVal1, const VARIANT& newVal2) override {
        com::CallWriter in;
        in.PutBstr(bstrServerKey);
        in.PutInt32(key);
        in.PutVariant(newVal1);
        in.PutVariant(newVal2);
        return Call(kSetData, in);
    }
    HRESULT GetData(BSTR bstrServerKey, LONG key, VARIANT* pVal1, VARIANT* pVal2) override {
        // Checked before the call because *pVal1 is read below to build the request, and both
        // pointers are written from the answer.
        if (pVal1 == nullptr || pVal2 == nullptr) return E_POINTER;
        com::CallWriter in;
        in.PutBstr(bstrServerKey);
        in.PutInt32(key);
        // The first value travels both ways: its present content goes out with the key and is
        // replaced by the answer. The caller must therefore set *pVal1 to a valid VARIANT, if only
        // an empty one, before calling. *pVal2 is not sent.
        in.PutVariant(*pVal1);
        com::CallReader out;
        const HRESULT hr = Call(kGetData, in, &out);
        if (!out.GetVariant(pVal1) || !out.GetVariant(pVal2)) return Unmarshaled(hr);
        return hr;
    }
    HRESULT GetServerKey(BSTR bstrIP, LONG lPort, BSTR bstrID, BSTR bstrPass, BSTR* pbstrServerKey) override {
        if (pbstrServerKey == nullptr) return E_POINTER;
        com::CallWriter in;
        in.PutBstr(bstrIP);
        in.PutInt32(lPort);
        in.PutBstr(bstrID);
        in.PutBstr(bstrPass);
        com::CallReader out;
        const HRESULT hr = Call(kGetServerKey, in, &out);
        // No match leaves the caller's value as it was: the stub sends a key only on S_OK.
        if (hr == S_OK && !GetBstrOut(out, pbstrServerKey)) return RPC_E_CLIENT_CANTUNMARSHAL_DATA;
        return hr;
    }
    HRESULT SendMultiSB(ULONG dwCookie, BSTR bstrSubject, VARIANT_BOOL*) override {
        return Subscription(kSendMultiSB, dwCookie, bstrSubject);
    }
    HRESULT SendMultiSBClear(ULONG dwCookie, BSTR bstrSubject, VARIANT_BOOL*) override {
        return Subscription(kSendMultiSBClear, dwCookie, bstrSubject);
    }
    HRESULT SendRQClr(ULONG dwCookie, ULONG dwHandle, SHORT sRecvType) override {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        in.PutUInt32(dwHandle);
        in.PutInt16(sRecvType);
        return Call(kSendRQClr, in);
    }
    HRESULT SendPublish(ULONG dwCookie, LONG lMapID, BSTR bstrSubject) override {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        in.PutInt32(lMapID);
        in.PutBstr(bstrSubject);
        return Call(kSendPublish, in);
    }
    HRESULT RestartVadro() override { return Call(kRestartVadro, com::CallWriter()); }
    HRESULT RestartVadroConfirm(ULONG dwCookie, ULONG dwProcessID) override {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        in.PutUInt32(dwProcessID);
        return Call(kRestartVadroConfirm, in);
    }

private:
    // The shared body of the four subscription methods, which differ only in the method number. It
    // matches the one case that the stub has for all four: cookie first, then subject.
    HRESULT Subscription(Method method, ULONG dwCookie, BSTR bstrSubject) {
        com::CallWriter in;
        in.PutUInt32(dwCookie);
        in.PutBstr(bstrSubject);
        return Call(method, in);
    }
};

// The object's side. Each case reads all its arguments before it calls the object, so a request
// that breaks off early returns RPC_E_SERVER_CANTUNMARSHAL_DATA and the object is not called. The
// com::Bstr locals hold the strings for the length of the call, and the object gets them only
// through get().
HRESULT WexSocketStub(IWexSocket* object, com::StubCall& call) {
    com::CallReader& in = call.in;
    com::CallWriter& out = call.out;
    const auto bad = [] { return RPC_E_SERVER_CANTUNMARSHAL_DATA; };
    switch (call.method) {
        case kConnect: {
            com::Bstr key, prj, addr;
            LONG port = 0, clientPid = 0;
            USHORT protocol = 0, userType = 0;
            ULONG wnd = 0;
            if (!in.GetBstr(key.Out()) || !in.GetBstr(prj.Out()) || !in.GetBstr(addr.Out()) ||
                !in.GetInt32(&port) || !in.GetUInt16(&protocol) || !in.GetUInt16(&userType) ||
                !in.GetInt32(&clientPid) || !in.GetUInt32(&wnd))
                return bad();
            // Zeroed because both are put into the answer even if Connect fails without setting
            // them; the caller then sees process id 0 and cookie 0.
            LONG serverPid = 0;
            ULONG cookie = 0;
            com::Bstr map, metered, err;
            const HRESULT hr =
                object->Connect(key.get(), prj.get(), addr.get(), port, protocol, userType, clientPid, wnd,
                                &serverPid, &cookie, map.Out(), metered.Out(), err.Out());
            out.PutInt32(serverPid);
            out.PutUInt32(cookie);
            out.PutBstr(map.get());
            out.PutBstr(metered.get());
            out.PutBstr(err.get());
            return hr;
        }
        case kClose: {
            ULONG cookie = 0;
            if (!in.GetUInt32(&cookie)) return bad();
            return object->Close(cookie);
        }
        case kSendSB:
        case kSendSBClear:
        case kSendMultiSB:
        case kSendMultiSBClear: {
            ULONG cookie = 0;
            com::Bstr subject;
            if (!in.GetUInt32(&cookie) || !in.GetBstr(subject.Out())) return bad();
            // Gives the object a valid place to write its flag. The value is dropped afterwards,
            // as the proxy does not read one.
            VARIANT_BOOL isOne = VARIANT_FALSE;
            switch (call.method) {
                case kSendSB:
                    return object->SendSB(cookie, subject.get(), &isOne);
                case kSendSBClear:
                    return object->SendSBClear(cookie, subject.get(), &isOne);
                case kSendMultiSB:
                    return object->SendMultiSB(cookie, subject.get(), &isOne);
                // Only kSendMultiSBClear can arrive here, since the outer case labels admit just
                // four numbers. A further label added above would also end up in this call unless
                // it gets its own case.
                default:
                    return object->SendMultiSBClear(cookie, subject.get(), &isOne);
            }
        }
        case kSendRQ: {
            ULONG cookie = 0, handle = 0, inx = 0;
            SHORT recvType = 0;
            LONG mapId = 0, userFlag = 0, timeOut = 0;
            com::Bstr subject;
            if (!in.GetUInt32(&cookie) || !in.GetUInt32(&handle) || !in.GetInt16(&recvType) ||
                !in.GetInt32(&mapId) || !in.GetUInt32(&inx) || !in.GetBstr(subject.Out()) ||
                !in.GetInt32(&userFlag) || !in.GetInt32(&timeOut))
                return bad();
            LONG id = 0;
            const HRESULT hr =
                object->SendRQ(cookie, handle, recvType, mapId, inx, subject.get(), userFlag, timeOut, &id);
            out.PutInt32(id);
            return hr;
        }
        case kAddRefClient:
            return object->AddRefClient();
        case kReleaseRefClient:
            return object->ReleaseRefClient();
        case kNewServerKey: {
            com::Bstr key;
            const HRESULT hr = object->get_NewServerKey(key.Out());
            out.PutBstr(key.get());
            return hr;
        }
        case kIsConnected: {
            ULONG cookie = 0;
            if (!in.GetUInt32(&cookie)) return bad();
            VARIANT_BOOL value = VARIANT_FALSE;
            const HRESULT hr = object->get_IsConnected(cookie, &value);
            out.PutBool(value);
            return hr;
        }
        case kSetData: {
            com::Bstr key;
            LONG id = 0;
            VARIANT v1, v2;
            // The checks stop at the first value that cannot be read. If v2 fails, v1 may already
            // hold a string or an array, so both are cleared on this path as well as after the
            // call.
            if (!in.GetBstr(key.Out()) || !in.GetInt32(&id) || !in.GetVariant(&v1) || !in.GetVariant(&v2)) {
                VariantClear(&v1);
                VariantClear(&v2);
                return bad();
            }
            const HRESULT hr = object->SetData(key.get(), id, v1, v2);
            VariantClear(&v1);
            VariantClear(&v2);
            return hr;
        }
        case kGetData: {
            com::Bstr key;
            LONG id = 0;
            VARIANT v1, v2;
            // Starts as the failure code so that one exit serves both outcomes. If an argument
            // cannot be read, the block is skipped, nothing is put into the answer, and the proxy
            // finds no values and returns the failure.
            HRESULT hr = RPC_E_SERVER_CANTUNMARSHAL_DATA;
            if (in.GetBstr(key.Out()) && in.GetInt32(&id) && in.GetVariant(&v1)) {
                // v1 goes in holding the caller's value and comes out holding the result. Both
                // variants are then written whatever hr is, in the order in which the proxy reads
                // them, and are cleared only after that.
                hr = object->GetData(key.get(), id, &v1, &v2);
                out.PutVariant(v1);
                out.PutVariant(v2);
            }
            VariantClear(&v1);
            VariantClear(&v2);
            return hr;
        }
        case kGetServerKey: {
            com::Bstr ip, id, pass;
            LONG port = 0;
            if (!in.GetBstr(ip.Out()) || !in.GetInt32(&port) || !in.GetBstr(id.Out()) ||
                !in.GetBstr(pass.Out()))
                return bad();
            com::Bstr key;
            const HRESULT hr = object->GetServerKey(ip.get(), port, id.get(), pass.get(), key.Out());
            // The proxy reads a key under the same test, hr == S_OK, so the two conditions must
            // change together. With S_FALSE, for example, nothing is written here and nothing is
            // read there.
            if (hr == S_OK) out.PutBstr(key.get());
            return hr;
        }
        case kSendRQClr: {
            ULONG cookie = 0, handle = 0;
            SHORT recvType = 0;
            if (!in.GetUInt32(&cookie) || !in.GetUInt32(&handle) || !in.GetInt16(&recvType)) return bad();
            return object->SendRQClr(cookie, handle, recvType);
        }
        case kSendPublish: {
            ULONG cookie = 0;
            LONG mapId = 0;
            com::Bstr subject;
            if (!in.GetUInt32(&cookie) || !in.GetInt32(&mapId) || !in.GetBstr(subject.Out())) return bad();
            return object->SendPublish(cookie, mapId, subject.get());
        }
        case kRestartVadro:
            return object->RestartVadro();
        case kRestartVadroConfirm: {
            ULONG cookie = 0, pid = 0;
            if (!in.GetUInt32(&cookie) || !in.GetUInt32(&pid)) return bad();
            return object->RestartVadroConfirm(cookie, pid);
        }
        default:
            break;
    }
    // Reached only through the default branch, for a number outside 7 to 24; the other cases
    // return by themselves.
    return RPC_E_INVALIDMETHOD;
}

}  // namespace

namespace wexshare {

// Registers proxy and stub together for the interface. It may be called repeatedly and from
// several threads: the first call does the work, and calls made meanwhile wait until it has
// finished.
void RegisterIWexSocketMarshaler() {
    static std::once_flag once;
    std::call_once(once, [] { com::RegisterInterface<IWexSocket, WexSocketProxy, WexSocketStub>(); });
}

}  // namespace wexshare
