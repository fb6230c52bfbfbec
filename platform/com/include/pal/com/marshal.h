#pragma once

// Calls to objects of other processes: hand-written proxy and stub pairs over one call channel.
//
// A call is a method number and a buffer of serialised values. The proxy (in the caller's
// process) implements the interface: each method writes its in-values with a CallWriter, calls
// Call(method, in, &out) and reads its out-values with the CallReader. The stub (in the object's
// process) reads the in-values from call.in, calls the object and writes the out-values and
// the result to call.out and its return value. Out-values travel back whatever the result is,
// so that a method can answer a failure with a text.
//
// Only values travel: numbers, GUIDs, bytes, BSTRs and VARIANTs that hold values (no VT_BYREF,
// no interfaces in VARIANTs). An interface argument travels as a reference to the object in
// the sending process; the receiver gets a proxy of it (an event sink that a client hands to
// Advise, for instance), and the object stays alive while the proxy does.
//
//   class CounterProxy : public InterfaceProxy<ICounter> {
//   public:
//       using InterfaceProxy::InterfaceProxy;
//       HRESULT Add(LONG n, LONG* total) override {
//           CallWriter in;
//           in.PutInt32(n);
//           CallReader out;
//           const HRESULT hr = Call(kAdd, in, &out);
//           if (!out.GetInt32(total)) return FAILED(hr) ? hr : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
//           return hr;
//       }
//   };
//   HRESULT CounterStub(ICounter* object, StubCall& call) {
//       switch (call.method) {
//           case kAdd: {
//               LONG n = 0, total = 0;
//               if (!call.in.GetInt32(&n)) return RPC_E_SERVER_CANTUNMARSHAL_DATA;
//               const HRESULT hr = object->Add(n, &total);
//               call.out.PutInt32(total);
//               return hr;
//           }
//       }
//       return RPC_E_INVALIDMETHOD;
//   }
//   RegisterInterface<ICounter, CounterProxy, CounterStub>();   // in both processes
//
// Every buffer that arrives is checked against its size before a value is read; a reader that
// meets a short or malformed buffer fails and stays failed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pal/com/bstr.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"
#include "qb/export.h"

namespace pal::com {

class QB_EXPORT CallWriter {
public:
    void PutInt16(SHORT v);
    void PutUInt16(USHORT v) { PutInt16(static_cast<SHORT>(v)); }
    void PutInt32(LONG v);
    void PutUInt32(ULONG v) { PutInt32(static_cast<LONG>(v)); }
    void PutInt64(LONGLONG v);
    void PutUInt64(ULONGLONG v) { PutInt64(static_cast<LONGLONG>(v)); }
    void PutDouble(double v);
    void PutBool(VARIANT_BOOL v) { PutInt16(v); }
    void PutGuid(REFGUID v);
    void PutBytes(std::string_view bytes);
    // Null and empty stay apart; the bytes go as they are (byte BSTRs too).
    void PutBstr(BSTR v);
    // Fails the writer for a type that holds a pointer or is not a VARIANT type.
    void PutVariant(const VARIANT& v);
    // A reference to `object` (null allowed), which the receiver turns into a proxy.
    void PutInterface(IUnknown* object);

    // False once a value could not be written (the call then fails without being sent).
    bool ok() const { return ok_; }
    const std::vector<char>& bytes() const { return bytes_; }
    const std::vector<ComPtr<IUnknown>>& interfaces() const { return interfaces_; }

private:
    void Tag(char tag);
    void Raw(const void* p, std::size_t n);

    std::vector<char> bytes_;
    std::vector<ComPtr<IUnknown>> interfaces_;
    bool ok_ = true;
};

class QB_EXPORT CallReader {
public:
    CallReader() = default;
    // `interfaces` are the references the buffer names, as proxies of the sender's objects.
    explicit CallReader(std::vector<char> bytes, std::vector<ComPtr<IUnknown>> interfaces = {});

    // Each reads the next value, which must be of that kind; false (and the reader fails) when
    // it is not, or when the buffer ends too early.
    bool GetInt16(SHORT* v);
    bool GetUInt16(USHORT* v);
    bool GetInt32(LONG* v);
    bool GetUInt32(ULONG* v);
    bool GetInt64(LONGLONG* v);
    bool GetUInt64(ULONGLONG* v);
    bool GetDouble(double* v);
    bool GetBool(VARIANT_BOOL* v) { return GetInt16(v); }
    bool GetGuid(GUID* v);
    bool GetBytes(std::string* v);
    // A new BSTR (or null) into *v, which is overwritten without being freed.
    bool GetBstr(BSTR* v);
    // Clears *v (it must be a valid VARIANT), then fills it.
    bool GetVariant(VARIANT* v);
    // The referenced object asked for `iid` into *object (null for a null reference).
    bool GetInterface(REFIID iid, void** object);

    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    bool Tag(char tag);
    bool Raw(void* p, std::size_t n);
    bool Fail();

    std::vector<char> bytes_;
    std::vector<ComPtr<IUnknown>> interfaces_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// One call as the stub sees it.
struct StubCall {
    UINT method = 0;
    CallReader& in;
    CallWriter& out;
    DWORD client_pid = 0;  // the calling process (from the window directory entry of its channel)
};

// The proxy side's handle on one object of another process (opaque). Interface proxies are its
// parts: they share its reference count and identity.
class RemoteObject;
QB_EXPORT HRESULT RemoteQueryInterface(RemoteObject& remote, REFIID iid, void** object);
QB_EXPORT ULONG RemoteAddRef(RemoteObject& remote);
QB_EXPORT ULONG RemoteRelease(RemoteObject& remote);
// Sends the call and waits for its answer. RPC_E_DISCONNECTED when the object's process has
// ended or no longer has the object; RPC_E_WRONG_THREAD off the channel thread;
// RPC_E_CLIENT_CANTMARSHAL_DATA when `in` failed. The answer's values go to *out.
QB_EXPORT HRESULT RemoteCall(RemoteObject& remote, REFIID iid, UINT method, const CallWriter& in,
                             CallReader* out);

// Base of a hand-written proxy of interface I.
template <class I>
class InterfaceProxy : public I {
public:
    explicit InterfaceProxy(RemoteObject& remote) : remote_(remote) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return RemoteQueryInterface(remote_, iid, object);
    }
    ULONG AddRef() override { return RemoteAddRef(remote_); }
    ULONG Release() override { return RemoteRelease(remote_); }

protected:
    HRESULT Call(UINT method, const CallWriter& in, CallReader* out = nullptr) {
        return RemoteCall(remote_, I::kIid, method, in, out);
    }

private:
    RemoteObject& remote_;
};

// How an interface is called across processes.
struct ProxyParts {
    IUnknown* owner = nullptr;  // deleted with the remote object
    void* iface = nullptr;      // what QueryInterface hands out
};
struct InterfaceMarshaler {
    IID iid;
    ProxyParts (*make_proxy)(RemoteObject& remote) = nullptr;
    HRESULT (*invoke)(void* iface, StubCall& call) = nullptr;
};
// Registers (or replaces) the marshaler of one interface in this process. The connection point
// interfaces are registered already.
QB_EXPORT void RegisterMarshaler(const InterfaceMarshaler& marshaler);
QB_EXPORT bool HasMarshaler(REFIID iid);

template <class I, class Proxy, HRESULT (*Stub)(I*, StubCall&)>
void RegisterInterface() {
    RegisterMarshaler({I::kIid,
                       [](RemoteObject& remote) {
                           I* p = new Proxy(remote);
                           return ProxyParts{static_cast<IUnknown*>(p), static_cast<void*>(p)};
                       },
                       [](void* iface, StubCall& call) { return Stub(static_cast<I*>(iface), call); }});
}

}  // namespace pal::com
