#pragma once

// Objects of the COM tests: a counter interface with an event interface, their proxies and
// stubs, and the counter object (which fires the events through a connection point). Used by
// the tests, the in-process test library, the test server and the test client.

#include <atomic>
#include <string>
#include <vector>

#include "pal/com.h"

namespace comtest {

using namespace pal;

class ITestEvents : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{3D1C7A52-61B0-4E55-9C8E-2B7F2F0C9A01}");
    virtual HRESULT OnValue(LONG value, BSTR text) = 0;
};

class ITestCounter : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{3D1C7A52-61B0-4E55-9C8E-2B7F2F0C9A02}");
    // Adds n to the object's total and answers the new total.
    virtual HRESULT Add(LONG n, LONG* total) = 0;
    // The process that holds the object, and the caller's process as a call reaches it (0 for a
    // call from inside that process).
    virtual HRESULT GetProcesses(DWORD* object_pid, DWORD* caller_pid) = 0;
    // Answers the text and the value as they came. A text of "fail" answers E_FAIL, with the
    // out text "failed" all the same.
    virtual HRESULT Echo(BSTR text, const VARIANT& value, BSTR* text_out, VARIANT* value_out) = 0;
    // Calls OnValue(value, text) on every advised sink.
    virtual HRESULT Fire(LONG value, BSTR text) = 0;
};

// Not an interface the counter has.
inline constexpr IID kUnknownIid = com::MakeGuid("{3D1C7A52-61B0-4E55-9C8E-2B7F2F0C9A0F}");

// The class that the test server serves, and the class of the in-process test library.
inline constexpr CLSID kServerClass = com::MakeGuid("{3D1C7A52-61B0-4E55-9C8E-2B7F2F0C9A10}");
inline constexpr CLSID kInprocClass = com::MakeGuid("{3D1C7A52-61B0-4E55-9C8E-2B7F2F0C9A11}");
inline constexpr const char* kServerProgId = "PalComTest.Server.1";
inline constexpr const char* kInprocProgId = "PalComTest.Counter.1";
inline constexpr const char* kInprocIndependentProgId = "PalComTest.Counter";

// The proxies and stubs of both interfaces, in this process.
void RegisterTestInterfaces();

class TestCounter final : public com::ComObject<ITestCounter, IConnectionPointContainer> {
public:
    TestCounter() { ++live; }
    ~TestCounter() override { --live; }

    HRESULT Add(LONG n, LONG* total) override;
    HRESULT GetProcesses(DWORD* object_pid, DWORD* caller_pid) override;
    HRESULT Echo(BSTR text, const VARIANT& value, BSTR* text_out, VARIANT* value_out) override;
    HRESULT Fire(LONG value, BSTR text) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    com::ConnectionPoint& events() { return events_; }

    static inline std::atomic<int> live{0};  // counters of this module alive

private:
    LONG total_ = 0;
    com::ConnectionPoint events_{*this, ITestEvents::kIid};
};

// A sink that records its events.
class RecordingSink final : public com::ComObject<ITestEvents> {
public:
    HRESULT OnValue(LONG value, BSTR text) override {
        values.push_back(value);
        texts.push_back(com::BstrToCp949(text));
        return S_OK;
    }
    std::vector<LONG> values;
    std::vector<std::string> texts;
};

}  // namespace comtest
