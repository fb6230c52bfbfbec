/*
 * Carries the test interfaces between processes and implements the counter object behind them. A
 * proxy packs the arguments and sends a method number; the stub in the object's process unpacks
 * them, calls the real object and packs the out values for the proxy to read. Events take the same
 * path in the other direction, from the server to a client's sink. Both sides must agree on the
 * method numbers and on the order of the packed values, and RegisterTestInterfaces has to run in a
 * process before it can use either.
 */
#include "test_objects.h"

#include "pal/process.h"

namespace comtest {
namespace {

// These numbers travel in the call, so proxy and stub must be built from the same order. Inserting
// a method in the middle renumbers those after it.
enum CounterMethod : UINT { kAdd, kGetProcesses, kEcho, kFire };
enum EventsMethod : UINT { kOnValue };

class CounterProxy final : public com::InterfaceProxy<ITestCounter> {
public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT Add(LONG n, LONG* total) override {
        com::CallWriter in;
        in.PutInt32(n);
        com::CallReader out;
        const HRESULT hr = Call(kAdd, in, &out);
        // The out value is read before the result is looked at, because a failed method may still
        // have sent one. If it is absent, a failure such as a lost server is passed on, while a
        // success without its value becomes an unmarshal error.
        if (!out.GetInt32(total)) return FAILED(hr) ? hr : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
        return hr;
    }
    HRESULT GetProcesses(DWORD* object_pid, DWORD* caller_pid) override {
        com::CallReader out;
        const HRESULT hr = Call(kGetProcesses, com::CallWriter(), &out);
        // Read in the order in which CounterStub writes them; swapping them would exchange the two
        // ids unnoticed.
        if (!out.GetUInt32(object_pid) || !out.GetUInt32(caller_pid))
            return FAILED(hr) ? hr : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
        return hr;
    }
    HRESULT Echo(BSTR text, const VARIANT& value, BSTR* text_out, VARIANT* value_out) override {
        com::CallWriter in;
        in.PutBstr(text);
        in.PutVariant(value);
        com::CallReader out;
        const HRESULT hr = Call(kEcho, in, &out);
        if (!out.GetBstr(text_out) || !out.GetVariant(value_out))
            return FAILED(hr) ? hr : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
        return hr;
    }
    HRESULT Fire(LONG value, BSTR text) override {
        com::CallWriter in;
        in.PutInt32(value);
        in.PutBstr(text);
        // Fire has no out values, so the call's result is the whole answer.
        return Call(kFire, in);
    }
};

// Unpacks in the order the proxy packed and refuses a call with missing arguments before it
// touches the object.
HRESULT CounterStub(ITestCounter* object, com::StubCall& call) {
    switch (call.method) {
        case kAdd: {
            LONG n = 0;
            LONG total = 0;
            if (!call.in.GetInt32(&n)) return RPC_E_SERVER_CANTUNMARSHAL_DATA;
            const HRESULT hr = object->Add(n, &total);
            // Written whatever the result, since the proxy tries to read it after failures too.
            call.out.PutInt32(total);
            return hr;
        }
        case kGetProcesses: {
            DWORD object_pid = 0;
            DWORD caller_pid = 0;
            const HRESULT hr = object->GetProcesses(&object_pid, &caller_pid);
            call.out.PutUInt32(object_pid);
            call.out.PutUInt32(caller_pid);
            return hr;
        }
        case kEcho: {
            com::Bstr text;
            VARIANT value;
            if (!call.in.GetBstr(text.Out()) || !call.in.GetVariant(&value))
                return RPC_E_SERVER_CANTUNMARSHAL_DATA;
            com::Bstr text_out;
            VARIANT value_out;
            const HRESULT hr = object->Echo(text.get(), value, text_out.Out(), &value_out);
            call.out.PutBstr(text_out.get());
            call.out.PutVariant(value_out);
            // The stub owns both variants and clears them once the reply has been written. The
            // strings are freed by their Bstr holders.
            VariantClear(&value);
            VariantClear(&value_out);
            return hr;
        }
        case kFire: {
            LONG value = 0;
            com::Bstr text;
            if (!call.in.GetInt32(&value) || !call.in.GetBstr(text.Out()))
                return RPC_E_SERVER_CANTUNMARSHAL_DATA;
            return object->Fire(value, text.get());
        }
    }
    // Reached for a method number outside the enum, which can come in from another process.
    return RPC_E_INVALIDMETHOD;
}

class EventsProxy final : public com::InterfaceProxy<ITestEvents> {
public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT OnValue(LONG value, BSTR text) override {
        com::CallWriter in;
        in.PutInt32(value);
        in.PutBstr(text);
        return Call(kOnValue, in);
    }
};

// Runs in the client, where the sink lives, when the server fires an event.
HRESULT EventsStub(ITestEvents* sink, com::StubCall& call) {
    if (call.method != kOnValue) return RPC_E_INVALIDMETHOD;
    LONG value = 0;
    com::Bstr text;
    if (!call.in.GetInt32(&value) || !call.in.GetBstr(text.Out())) return RPC_E_SERVER_CANTUNMARSHAL_DATA;
    return sink->OnValue(value, text.get());
}

}  // namespace

void RegisterTestInterfaces() {
    com::RegisterInterface<ITestCounter, CounterProxy, CounterStub>();
    com::RegisterInterface<ITestEvents, EventsProxy, EventsStub>();
}

HRESULT TestCounter::Add(LONG n, LONG* total) {
    if (total == nullptr) return E_POINTER;
    total_ += n;
    *total = total_;
    return S_OK;
}

HRESULT TestCounter::GetProcesses(DWORD* object_pid, DWORD* caller_pid) {
    if (object_pid == nullptr || caller_pid == nullptr) return E_POINTER;
    *object_pid = Process::CurrentId();
    *caller_pid = com::CallerProcessId();
    return S_OK;
}

HRESULT TestCounter::Echo(BSTR text, const VARIANT& value, BSTR* text_out, VARIANT* value_out) {
    if (text_out == nullptr || value_out == nullptr) return E_POINTER;
    // Done before any return, so that the failing path also leaves a valid empty variant to be
    // packed.
    VariantInit(value_out);
    if (com::BstrToCp949(text) == "fail") {
        *text_out = com::BstrFromCp949("failed");
        return E_FAIL;
    }
    *text_out = text == nullptr
                    ? nullptr
                    : SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
    // The text above is copied by its byte length, so zero bytes and odd lengths survive. A null
    // text stays null.
    return VariantCopy(value_out, &value);
}

HRESULT TestCounter::Fire(LONG value, BSTR text) {
    // The results of the sinks are ignored, so Fire reports success even when there is no sink or
    // one fails.
    events_.ForEachSink<ITestEvents>([&](ITestEvents* sink) { sink->OnValue(value, text); });
    return S_OK;
}

// events_ is the only connection point on offer, so other interface ids find none.
HRESULT TestCounter::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    return com::FindConnectionPointIn({&events_}, iid, point);
}

}  // namespace comtest
