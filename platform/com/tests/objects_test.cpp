// Objects, connection points, the class registry and in-process classes.

#include <gtest/gtest.h>

#include "pal/registry.h"
#include "qbtest.h"
#include "test_objects.h"

namespace {

using namespace pal;
using com::ComPtr;
using comtest::ITestCounter;
using comtest::ITestEvents;
using comtest::RecordingSink;
using comtest::TestCounter;

// Exercises the object framework from single objects up to classes created by CLSID.
// TestCounter::live is shared by the tests that check lifetimes, so they compare it with a value
// taken at their start. The registry tests write real keys and remove them again, and the
// in-process tests follow a class from registration through creation to removal. Order matters
// throughout: a class must be unknown before it is registered and again after it is withdrawn.
TEST(Objects, QueryInterfaceAndReferenceCounts) {
    const int live = TestCounter::live;
    {
        ComPtr<TestCounter> object = com::MakeObject<TestCounter>();
        EXPECT_EQ(TestCounter::live, live + 1);
        // Four more references to the same object, each taken through QueryInterface and released
        // by its ComPtr at the end of the block; one left over would keep live above its starting
        // value.
        ComPtr<ITestCounter> counter;
        ComPtr<IConnectionPointContainer> container;
        ComPtr<IUnknown> unknown1;
        ComPtr<IUnknown> unknown2;
        ASSERT_EQ(object->QueryInterface(ITestCounter::kIid, counter.put_void()), S_OK);
        ASSERT_EQ(object->QueryInterface(IConnectionPointContainer::kIid, container.put_void()), S_OK);
        // One identity, whichever interface it is asked through.
        ASSERT_EQ(counter->QueryInterface(IID_IUnknown, unknown1.put_void()), S_OK);
        ASSERT_EQ(container->QueryInterface(IID_IUnknown, unknown2.put_void()), S_OK);
        EXPECT_EQ(unknown1, unknown2);
        // Starts out non-null, so the check below proves that a failed query clears the caller's
        // pointer.
        void* none = &none;
        EXPECT_EQ(object->QueryInterface(comtest::kUnknownIid, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(object->QueryInterface(ITestCounter::kIid, nullptr), E_POINTER);
        LONG total = 0;
        EXPECT_EQ(counter->Add(5, &total), S_OK);
        EXPECT_EQ(total, 5);
    }
    EXPECT_EQ(TestCounter::live, live);
}

TEST(ConnectionPoints, AdviseUnadviseAndFire) {
    // Taken before the object is made; the lifetime checks at the end expect exactly one more than
    // this, then this again.
    const int live = TestCounter::live;
    auto object = com::MakeObject<TestCounter>();
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(object->FindConnectionPoint(comtest::kUnknownIid, point.put()), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point.get(), nullptr);
    ASSERT_EQ(object->FindConnectionPoint(ITestEvents::kIid, point.put()), S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, ITestEvents::kIid);
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->GetConnectionPointContainer(back.put()), S_OK);
    // The cast comes first because a base class pointer can differ from the object's own address;
    // both sides must be the same interface for the comparison to mean anything.
    EXPECT_EQ(static_cast<IConnectionPointContainer*>(object.get()), back.get());

    auto a = com::MakeObject<RecordingSink>();
    auto b = com::MakeObject<RecordingSink>();
    auto c = com::MakeObject<RecordingSink>();
    DWORD ca = 0;
    DWORD cb = 0;
    DWORD cc = 0;
    ASSERT_EQ(point->Advise(a.get(), &ca), S_OK);
    ASSERT_EQ(point->Advise(b.get(), &cb), S_OK);
    // Cookies are slot numbers counted from one, so 0 can stand for no connection.
    EXPECT_EQ(ca, 1u);
    EXPECT_EQ(cb, 2u);
    com::Bstr text("one");
    object->Fire(1, text.get());
    ASSERT_EQ(point->Unadvise(ca), S_OK);
    // The slot is empty now, so its cookie is refused just like 0 and like 9, which lies past the
    // two slots in use.
    EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(9), CONNECT_E_NOCONNECTION);
    // A freed slot is taken again.
    ASSERT_EQ(point->Advise(c.get(), &cc), S_OK);
    // The sink c gets the cookie that a had. A caller that kept the old cookie after Unadvise
    // would now disconnect c.
    EXPECT_EQ(cc, 1u);
    com::Bstr two("two");
    object->Fire(2, two.get());
    // The first event reached a and b, the second b and c, since a left and c joined between them.
    EXPECT_EQ(a->values, std::vector<LONG>({1}));
    EXPECT_EQ(b->values, std::vector<LONG>({1, 2}));
    EXPECT_EQ(b->texts, std::vector<std::string>({"one", "two"}));
    EXPECT_EQ(c->values, std::vector<LONG>({2}));

    // A sink without the event interface cannot connect.
    auto wrong = com::MakeObject<TestCounter>();
    // Preset to 5 to show that a refused Advise resets the cookie to 0.
    DWORD cw = 5;
    EXPECT_EQ(point->Advise(wrong->GetUnknown(), &cw), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cw, 0u);
    EXPECT_EQ(point->Advise(nullptr, &cw), E_POINTER);

    // The point holds the container: with only the point left, the object stays.
    object.reset();
    // All three pointers must go before the count is read: back also holds the object, and wrong
    // is a TestCounter that would itself add one to live.
    back.reset();
    wrong.reset();
    EXPECT_EQ(TestCounter::live, live + 1);
    // A second reference to the sink b, kept so that its count can still be read after the
    // connection and b are gone.
    ComPtr<RecordingSink> watched = b;
    point.reset();
    EXPECT_EQ(TestCounter::live, live);
    // The sinks' references went with the object.
    b.reset();
    // AddRef returns the new count: one for watched and one just added. A reference still held by
    // the connection would make it 3. The Release below undoes the probe.
    EXPECT_EQ(watched->AddRef(), 2u);
    watched->Release();
}

// Differs from the sample's own CLSID in the last digit; it plays the class that takes over a
// ProgID.
constexpr CLSID kSampleOther = com::MakeGuid("{6427BD75-E91F-4AF4-94BD-7D9CE9BDF2AB}");

// Fills the local server fields and leaves inproc_server unset. The path contains a space, so the
// tests can see that the registered command is quoted.
com::ClassInfo SampleClass() {
    com::ClassInfo info;
    info.clsid = com::MakeGuid("{6427BD75-E91F-4AF4-94BD-7D9CE9BDF2AA}");
    info.description = "Sample Class";
    info.prog_id = "PalComTest.Sample.1";
    info.version_independent_prog_id = "PalComTest.Sample";
    info.local_server = "/opt/x y/sample";
    info.app_id = com::MakeGuid("{5B80F710-36D6-4AB8-AB73-4F7011DF1EAA}");
    info.app_name = "Sample";
    info.app_program = "Sample.EXE";
    return info;
}

TEST(ClassRegistry, RegistersAndUnregistersTheKeys) {
    const com::ClassInfo info = SampleClass();
    // StringFromCLSID supplies the braces, so this is the key's full name below the classes root.
    const std::string key = "CLSID\\" + StringFromCLSID(info.clsid);
    ASSERT_EQ(com::RegisterClassInfo(info, com::RegistrationScope::Machine), S_OK);
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, key, ""), "Sample Class");
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, key + "\\LocalServer32", ""), "\"/opt/x y/sample\"");
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, key, "AppID"), StringFromGUID(*info.app_id));
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, "PalComTest.Sample\\CurVer", ""), "PalComTest.Sample.1");
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, "AppID\\Sample.EXE", "AppID"),
              StringFromGUID(*info.app_id));
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, "AppID\\" + StringFromGUID(*info.app_id), ""), "Sample");

    // The versioned and the version-independent name both lead to the class, the second in lower
    // case to show that case is ignored. CLSIDFromString accepts a ProgID as well.
    for (const char* name : {"PalComTest.Sample.1", "palcomtest.sample"}) {
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID(name, &clsid), S_OK) << name;
        EXPECT_EQ(clsid, info.clsid);
        EXPECT_EQ(CLSIDFromString(name, &clsid), S_OK) << name;
    }
    CLSID none;
    EXPECT_EQ(CLSIDFromProgID("PalComTest.Missing", &none), CO_E_CLASSSTRING);
    auto found = com::FindRegisteredClass(info.clsid);
    ASSERT_TRUE(found.has_value());
    // The lookup returns the command as stored, quotes included, not the bare path given in info.
    EXPECT_EQ(found->local_server, "\"/opt/x y/sample\"");
    EXPECT_EQ(found->inproc_server, "");

    // A per-user entry wins over the machine's.
    com::ClassInfo mine = info;
    mine.description = "Mine";
    mine.local_server = "/home/me/sample";
    // Without ProgIDs the per-user entry covers the class key alone, so adding and removing it
    // leaves the names registered for the machine out of play.
    mine.prog_id.clear();
    mine.version_independent_prog_id.clear();
    ASSERT_EQ(com::RegisterClassInfo(mine, com::RegistrationScope::User), S_OK);
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, "Software\\Classes\\" + key, ""), "Mine");
    EXPECT_EQ(com::FindRegisteredClass(info.clsid)->local_server, "\"/home/me/sample\"");
    ASSERT_EQ(com::UnregisterClassInfo(mine, com::RegistrationScope::User), S_OK);
    // With the per-user entry gone the lookup falls back to the machine's entry, which was hidden
    // but not changed.
    EXPECT_EQ(com::FindRegisteredClass(info.clsid)->description, "Sample Class");

    // A ProgID that another class took over meanwhile is not removed with this class.
    ASSERT_TRUE(Registry::SetString(HKEY_CLASSES_ROOT, "PalComTest.Sample\\CLSID", "",
                                    StringFromCLSID(kSampleOther)));
    ASSERT_EQ(com::UnregisterClassInfo(info, com::RegistrationScope::Machine), S_OK);
    EXPECT_FALSE(Registry::KeyExists(HKEY_CLASSES_ROOT, key));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CLASSES_ROOT, "PalComTest.Sample.1"));
    EXPECT_TRUE(Registry::KeyExists(HKEY_CLASSES_ROOT, "PalComTest.Sample"));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CLASSES_ROOT, "AppID\\Sample.EXE"));
    EXPECT_FALSE(com::FindRegisteredClass(info.clsid).has_value());
    EXPECT_EQ(com::UnregisterClassInfo(info, com::RegistrationScope::Machine), S_OK);  // twice is fine
}

TEST(ClassRegistry, ServerSwitches) {
    using S = com::ServerSwitch;
    // A switch needs a leading slash or dash and must match as a whole word, in upper or lower
    // case. Other arguments are passed over, so -Embedding before /UnregServer does no harm, and
    // an empty list gives None.
    const std::pair<std::vector<std::string>, S> cases[] = {
        {{"/RegServer"}, S::RegServer},
        {{"-regserver"}, S::RegServer},
        {{"-Embedding", "/UnregServer"}, S::UnregServer},
        {{"/RegServerPerUser"}, S::RegServerPerUser},
        {{"-UNREGSERVERPERUSER"}, S::UnregServerPerUser},
        {{"RegServer"}, S::None},
        {{"/RegServerX"}, S::None},
        {{"-Embedding"}, S::None},
        {{}, S::None},
    };
    for (const auto& [args, expected] : cases) {
        EXPECT_EQ(com::ParseServerSwitch(args), expected) << (args.empty() ? "" : args.back());
    }

    const com::ClassInfo info = SampleClass();
    ASSERT_EQ(com::ApplyServerSwitch(S::RegServerPerUser, {info}), S_OK);
    EXPECT_TRUE(Registry::KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\PalComTest.Sample.1"));
    // The per-user key does not show through HKEY_CLASSES_ROOT, so code that wants both scopes has
    // to go through FindRegisteredClass.
    EXPECT_FALSE(Registry::KeyExists(HKEY_CLASSES_ROOT, "PalComTest.Sample.1"));
    ASSERT_EQ(com::ApplyServerSwitch(S::UnregServerPerUser, {info}), S_OK);
    EXPECT_FALSE(com::FindRegisteredClass(info.clsid).has_value());
}

std::string InprocLibrary() {
    return qbtest::HelperPath("pal_com_test_inproc.so");
}

TEST(InprocClasses, CreatedFromTheirLibrary) {
    EXPECT_EQ(com::RegisterServerLibrary(qbtest::HelperPath("no_such_library.so")), CO_E_DLLNOTFOUND);
    ComPtr<ITestCounter> counter;
    // The class must still be unregistered at this point; a registration left behind by an earlier
    // run would make this check fail.
    EXPECT_EQ(
        CoCreateInstance(comtest::kInprocClass, nullptr, CLSCTX_ALL, ITestCounter::kIid, counter.put_void()),
        REGDB_E_CLASSNOTREG);

    // Registers by library path alone; the CLSID, ProgID and threading model read back below come
    // from the library.
    ASSERT_EQ(com::RegisterServerLibrary(InprocLibrary()), S_OK);
    const auto found = com::FindRegisteredClass(comtest::kInprocClass);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->inproc_server, InprocLibrary());
    EXPECT_EQ(found->threading_model, "Apartment");
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(comtest::kInprocIndependentProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, comtest::kInprocClass);

    // A new object for each creation, made by the library's own code.
    ComPtr<ITestCounter> second;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ITestCounter::kIid, counter.put_void()),
              S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ITestCounter::kIid, second.put_void()), S_OK);
    LONG total = 0;
    EXPECT_EQ(counter->Add(3, &total), S_OK);
    EXPECT_EQ(second->Add(4, &total), S_OK);
    // The two objects keep separate sums: a shared one would give 3 + 4 = 7 here.
    EXPECT_EQ(total, 4);

    ComPtr<IUnknown> unknown;
    // The class is found but lacks the interface, which is a different error from the unregistered
    // class in the next check.
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, comtest::kUnknownIid, unknown.put_void()),
        E_NOINTERFACE);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, unknown.put_void()),
              REGDB_E_CLASSNOTREG);  // the class has no local server
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ITestCounter::kIid, nullptr), E_POINTER);

    ASSERT_EQ(com::RegisterServerLibrary(InprocLibrary(), true), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ITestCounter::kIid, unknown.put_void()),
              REGDB_E_CLASSNOTREG);
    // Objects already made live on: the library stays loaded.
    EXPECT_EQ(counter->Add(1, &total), S_OK);
    // The 3 added before the library was unregistered plus 1 now, so the object kept its state.
    EXPECT_EQ(total, 4);
}

TEST(InprocClasses, ThisProcessesClassObjectMakesItsObjectsHere) {
    EXPECT_EQ(CoInitialize(), S_OK);
    // A repeated initialization on the same thread succeeds with S_FALSE and still counts, hence
    // the two CoUninitialize calls at the end.
    EXPECT_EQ(CoInitialize(), S_FALSE);
    comtest::RegisterTestInterfaces();
    auto factory = com::MakeObject<com::SingletonFactory<TestCounter>>();
    DWORD cookie = 0;
    // Flags of 0 are refused here; the same call with REGCLS_MULTIPLEUSE succeeds.
    EXPECT_EQ(CoRegisterClassObject(comtest::kServerClass, factory.get(), CLSCTX_LOCAL_SERVER, 0, &cookie),
              E_INVALIDARG);
    ASSERT_EQ(CoRegisterClassObject(comtest::kServerClass, factory.get(), CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ComPtr<ITestCounter> a;
    ComPtr<ITestCounter> b;
    ASSERT_EQ(CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_LOCAL_SERVER, ITestCounter::kIid,
                               a.put_void()),
              S_OK);
    // CLSCTX_ALL reaches the same class object as CLSCTX_LOCAL_SERVER, although the class is
    // registered with the latter alone.
    ASSERT_EQ(CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_ALL, ITestCounter::kIid, b.put_void()),
              S_OK);
    EXPECT_EQ(a, b);  // the singleton itself, no proxy
    EXPECT_EQ(static_cast<ITestCounter*>(factory->instance()), a.get());
    DWORD object_pid = 0;
    // Preset to 1 so that the 0 expected below must have been written by the call.
    DWORD caller_pid = 1;
    EXPECT_EQ(a->GetProcesses(&object_pid, &caller_pid), S_OK);
    EXPECT_EQ(caller_pid, 0u);  // not a call from another process
    // The references a and b belong to this process and do not count as client references.
    EXPECT_EQ(com::ClientReferenceCount(), 0);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    ComPtr<ITestCounter> c;
    // Both a and b still hold the singleton, yet it can no longer be reached by CLSID once its
    // class object is revoked.
    EXPECT_EQ(CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_LOCAL_SERVER, ITestCounter::kIid,
                               c.put_void()),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
