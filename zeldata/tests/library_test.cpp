// The library start: its own PC client object, the current account number and the hidden
// windows with the exports that reach them, with stand-ins for the PC client and the windows.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/monitor.h"
#include "fixture.h"
#include "pal/com.h"
#include "wexclient/izuzezedudaro.h"
#include "zeldata/zeldata.h"

using namespace zeldata;

namespace {

std::vector<std::string> g_events;

// The sink is kept even when advise is set to fail, and Release only logs, since g_client is a
// global that nobody deletes.
struct FakeClient : IWexClientObject {
    virtual ~FakeClient() = default;
    pal::HRESULT advise = pal::S_OK;
    IWexDataEvents* sink = nullptr;
    pal::HRESULT AdviseDataEvents(IWexDataEvents* s) override {
        g_events.push_back("advise");
        sink = s;
        return advise;
    }
    void Release() override { g_events.push_back("release"); }
};
FakeClient g_client;
pal::HRESULT g_create = pal::S_OK;

pal::HRESULT MakeClient(IWexClientObject** out) {
    g_events.push_back("create");
    // A failing result leaves *out unwritten, so the library has to go by the HRESULT and not by
    // the pointer.
    if (g_create < 0) return g_create;
    *out = &g_client;
    return pal::S_OK;
}

}  // namespace

TEST(Library, WexStartAndEnd) {
    EXPECT_EQ(zeldataWexEnd(), 0);                                         // nothing to end
    EXPECT_EQ(zeldataWexStart(), static_cast<pal::HRESULT>(0x80040154u));  // the class is not registered

    SetWexClientCreator(&MakeClient);
    g_create = pal::E_FAIL;
    EXPECT_EQ(zeldataWexStart(), pal::E_FAIL);
    // Nothing was made, so the end has nothing to release: the log holds "create" with neither
    // "advise" nor "release".
    EXPECT_EQ(zeldataWexEnd(), 0);
    EXPECT_EQ(g_events, std::vector<std::string>{"create"});

    g_events.clear();
    g_create = pal::S_OK;
    EXPECT_EQ(zeldataWexStart(), pal::S_OK);
    ASSERT_NE(g_client.sink, nullptr);
    // Calling through the captured sink shows that the pointer handed to AdviseDataEvents is a
    // live, callable object.
    EXPECT_EQ(g_client.sink->OnSignOnAccountChanged(2, 0), 0);
    EXPECT_EQ(zeldataWexStart(), pal::S_OK);  // keeps the object it has
    EXPECT_EQ(zeldataWexEnd(), 0);
    // The second end must not release again; the log below holds a single "release" for two starts
    // and two ends.
    EXPECT_EQ(zeldataWexEnd(), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"create", "advise", "release"}));

    // A failed advise is answered, and the object stays held until the end.
    g_events.clear();
    g_client.advise = pal::E_NOINTERFACE;
    EXPECT_EQ(zeldataWexStart(), pal::E_NOINTERFACE);
    EXPECT_EQ(zeldataWexEnd(), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"create", "advise", "release"}));
    // Back to the default maker, which the next test depends on.
    SetWexClientCreator(nullptr);
}

// Without a maker of its own, the start makes the PC client's COM object and connects zeldata's
// sink to the object's data events.
TEST(Library, WexStartMakesThePcClientsObject) {
    using GetClassObject = pal::HRESULT (*)(pal::REFCLSID, pal::REFIID, void**);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the test
    // reaches the same copy that zeldata uses and fails here if there is none.
    void* wexclient = ::dlopen("libWexClient.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(wexclient, nullptr);
    const auto get = reinterpret_cast<GetClassObject>(::dlsym(wexclient, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    // The class's own factory, which keeps what it made for the test to look at.
    struct Keeping : pal::com::ComObject<pal::IClassFactory> {
        // Must be filled before the factory is registered, because CreateInstance calls through it
        // without a check.
        pal::com::ComPtr<pal::IClassFactory> real;
        pal::com::ComPtr<pal::IConnectionPointContainer> made;
        pal::HRESULT CreateInstance(pal::IUnknown* outer, pal::REFIID iid, void** out) override {
            const pal::HRESULT hr = real->CreateInstance(outer, iid, out);
            // *out is an interface pointer only after success. The extra reference taken here lets
            // the test reach the object's connection points while zeldata holds it.
            if (hr == pal::S_OK)
                static_cast<pal::IUnknown*>(*out)->QueryInterface(pal::IID_IConnectionPointContainer,
                                                                  made.put_void());
            return hr;
        }
        pal::HRESULT LockServer(pal::BOOL) override { return pal::S_OK; }
    };
    auto factory = pal::com::MakeObject<Keeping>();
    ASSERT_EQ(get(CLSID_ZuzezeDudaro, pal::IID_IClassFactory, factory->real.put_void()), pal::S_OK);
    pal::DWORD registered = 0;
    // From here a request for this class is served by the wrapping factory, which is how the
    // object made inside zeldataWexStart becomes visible to the test.
    ASSERT_EQ(pal::CoRegisterClassObject(CLSID_ZuzezeDudaro, factory.get(), pal::CLSCTX_INPROC_SERVER,
                                         pal::REGCLS_MULTIPLEUSE, &registered),
              pal::S_OK);

    EXPECT_EQ(zeldataWexStart(), pal::S_OK);
    // Empty if the start did not go through the registered factory or the object has no connection
    // points.
    ASSERT_TRUE(factory->made);
    pal::com::ComPtr<pal::IConnectionPoint> point;
    ASSERT_EQ(factory->made->FindConnectionPoint(DIID__IDataIOEvents, point.put()), pal::S_OK);
    // zeldata's sink holds the first cookie, so the next sink gets the second.
    struct Probe : pal::com::ComObject<_IDataIOEvents> {
        // The handlers do nothing: the probe is there only for the cookie it is given.
        pal::HRESULT _EvtEmpSignAOChang(pal::LONG, pal::VARIANT) override { return pal::S_OK; }
        pal::HRESULT _EvtCustSignAOChang(pal::LONG, pal::VARIANT) override { return pal::S_OK; }
        pal::HRESULT _EvtSetData(pal::LONG, pal::VARIANT, pal::VARIANT) override { return pal::S_OK; }
    };
    const auto probe = pal::com::MakeObject<Probe>();
    pal::DWORD cookie = 0;
    ASSERT_EQ(point->Advise(probe->GetUnknown(), &cookie), pal::S_OK);
    EXPECT_EQ(cookie, 2u);
    EXPECT_EQ(zeldataWexEnd(), 0);
    // Without this, later users of the class in this process would still get the test's factory.
    pal::CoRevokeClassObject(registered);
}

TEST(Library, CurrentAccountOfACustomer) {
    zdtest::Root root(false);
    // " 12345 " fills the seven-character account field with its blanks, so the answer "12345"
    // shows both that the first account is taken and that it is trimmed.
    root.wex.records = {zdtest::MakeSignOn("cust", 1, 'a', "C1", {" 12345 ", "7654321"})};
    std::string out = "old";
    EXPECT_EQ(zelGetCurAccNo(out), 1);
    EXPECT_EQ(out, "12345");
    // Stored: it stays when the sign-on record goes, until it is replaced or emptied.
    root.wex.records.clear();
    EXPECT_EQ(zelGetCurAccNo(out), 1);
    EXPECT_EQ(out, "12345");
    zelSetCurAccNo("1111111");
    // Null is ignored, whereas the empty string further down clears the stored number.
    zelSetCurAccNo(nullptr);
    EXPECT_EQ(zelGetCurAccNo(out), 1);
    EXPECT_EQ(out, "1111111");
    zelSetCurAccNo("");
    out = "kept";
    // With nothing stored and no sign-on record the answer is 0 and the caller's string is left
    // alone; with a record but a blank account, below, the string is emptied.
    EXPECT_EQ(zelGetCurAccNo(out), 0);
    EXPECT_EQ(out, "kept");
    // A customer whose first account number is blank.
    root.wex.records = {zdtest::MakeSignOn("cust", 0, 'a', "C1", {})};
    EXPECT_EQ(zelGetCurAccNo(out), 0);
    EXPECT_EQ(out, "");
}

TEST(Library, NoCurrentAccountForStaff) {
    zdtest::Root root(false);
    // The record does carry an account, so the 0 comes from the user type 11 and not from a lack
    // of accounts.
    root.wex.records = {zdtest::MakeSignOn("staff", 11, 'a', "", {"1234567"})};
    std::string out = "untouched";
    EXPECT_EQ(zelGetCurAccNo(out), 0);
    EXPECT_EQ(out, "untouched");
    // A number set explicitly is answered for staff too.
    zelSetCurAccNo("2222222");
    EXPECT_EQ(zelGetCurAccNo(out), 1);
    EXPECT_EQ(out, "2222222");
}

namespace {

// A stand-in window that logs its life and answers its forwarded calls.
template <class Base>
struct FakeWnd : Base {
    std::string name;
    bool window = false;
    explicit FakeWnd(std::string n) : name(std::move(n)) { g_events.push_back("new " + name); }
    // Logged apart from "destroy", so the tests can see that a window is destroyed before its
    // object is deleted.
    ~FakeWnd() override { g_events.push_back("delete " + name); }
    bool HasWindow() override { return window; }
    bool CreateWnd(pal::CWnd* owner) override {
        g_events.push_back("create " + name + (owner != nullptr ? " owned" : ""));
        window = true;
        return true;
    }
    void DestroyWnd() override {
        g_events.push_back("destroy " + name);
        window = false;
    }
};

// The answers differ by method and argument, so an export wired to the wrong method shows up: mode
// 3 gives 23, removing 6 gives -6, "abc" gives 3.
struct FakeMaster : FakeWnd<CMasterMonitorWnd> {
    FakeMaster() : FakeWnd("master") {}
    int UploadUserSettingSaveToServer(pal::CWnd*) override { return 11; }
    int DownloadUserSettingFromServer(int mode, pal::CWnd*) override { return 20 + mode; }
    int AddAccountInfoNotify(pal::LONG w) override { return static_cast<int>(w); }
    int RemoveAccountInfoNotify(pal::LONG w) override { return -static_cast<int>(w); }
    int UpdateAccountInfo(const std::string& a) override { return static_cast<int>(a.size()); }
};

struct FakeCloud : FakeWnd<CCloudMonitorWnd> {
    FakeCloud() : FakeWnd("cloud") {}
    int IsClosingDate(pal::LONG date, std::string& out) override {
        out = std::to_string(date);
        return 1;
    }
    int GetSignalStgyName(const std::string& id, std::string& out) override {
        out = "name of " + id;
        return 1;
    }
};

CMasterMonitorWnd* MakeMaster() {
    // The caller takes ownership; EndCodeTableMonitor is expected to delete the object.
    return new FakeMaster;
}
CCloudMonitorWnd* MakeCloud() {
    return new FakeCloud;
}

// Every forwarding export; each answers 0 while its window is missing.
std::vector<int> Forwarded() {
    std::string out;
    return {UploadUserSettingSaveToServer(nullptr),
            DownloadUserSettingFromServer(3, nullptr),
            AddAccountInfoNotify(5),
            RemoveAccountInfoNotify(6),
            UpdateAccountInfo("abc"),
            zelIsClosingDate(20240102, out),
            zelGetSignalStgyName("s1", out)};
}

}  // namespace

TEST(Library, HiddenWindowsStartOnceAndEndInOrder) {
    g_events.clear();
    EXPECT_EQ(StartCodeTableMonitor(nullptr), 1);  // no window makers yet: nothing starts
    EXPECT_EQ(Forwarded(), std::vector<int>(7, 0));
    EndCodeTableMonitor();
    EXPECT_TRUE(g_events.empty());

    SetMonitorWindowMakers(&MakeMaster, &MakeCloud);
    // The address is never dereferenced: FakeWnd only tests it for null.
    auto* owner = reinterpret_cast<pal::CWnd*>(&g_events);  // only passed on
    EXPECT_EQ(StartCodeTableMonitor(owner), 1);
    EXPECT_EQ(StartCodeTableMonitor(owner), 1);
    // One set of events for two starts. The cloud window comes first and without an owner; the
    // master window gets the caller's.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"new cloud", "create cloud", "new master", "create master owned"}));
    EXPECT_EQ(Forwarded(), (std::vector<int>{11, 23, 5, -6, 3, 1, 1}));
    std::string out;
    zelIsClosingDate(20240102, out);
    EXPECT_EQ(out, "20240102");
    zelGetSignalStgyName("s9", out);
    EXPECT_EQ(out, "name of s9");

    g_events.clear();
    // The end runs in the reverse order of the start, master before cloud.
    EndCodeTableMonitor();
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"destroy master", "delete master", "destroy cloud", "delete cloud"}));
    EXPECT_EQ(Forwarded(), std::vector<int>(7, 0));
    SetMonitorWindowMakers(nullptr, nullptr);
}

TEST(Library, FixedAnswers) {
    // Asked with no install root or data source set up.
    EXPECT_EQ(zelGetSignOnServerType(), 0u);
}
