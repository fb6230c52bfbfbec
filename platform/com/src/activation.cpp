// Creating objects: class objects of this process, in-process libraries, and local servers
// started on first use.

#include <dlfcn.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "internal.h"
#include "pal/com/class_registry.h"
#include "pal/debug.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "pal/thread_annotations.h"

namespace pal {
namespace {

using com::ComPtr;
using Clock = std::chrono::steady_clock;

// How long a client waits for a local server to show its class window (as long as the system's
// own activation waits): a loaded machine can take tens of seconds to start a server.
constexpr DWORD kServerStartTimeoutMs = 120000;
constexpr auto kStartPoll = std::chrono::milliseconds(5);

thread_local int t_init_count = 0;

// ---- Class objects registered by this process ----

struct Registration {
    CLSID clsid;
    ComPtr<IClassFactory> factory;
    std::unique_ptr<com::impl::ClassWindow> window;
};

// Never destroyed: a class window left registered at exit must not be torn down after the
// message layer it belongs to.
pal::Mutex g_classes_mutex;
std::map<DWORD, Registration>& Classes() PAL_REQUIRES(g_classes_mutex) {
    static auto* table = new std::map<DWORD, Registration>;
    return *table;
}
DWORD g_next_cookie PAL_GUARDED_BY(g_classes_mutex) = 1;

ComPtr<IClassFactory> LocalClassObject(REFCLSID clsid) {
    pal::MutexLock lock(g_classes_mutex);
    for (const auto& [cookie, r] : Classes()) {
        if (r.clsid == clsid) return r.factory;
    }
    return nullptr;
}

// ---- In-process libraries (loaded once, never unloaded) ----

pal::Mutex g_libraries_mutex;

HRESULT LibraryEntry(const std::string& path, DllGetClassObjectFn* entry) {
    pal::MutexLock lock(g_libraries_mutex);
    static std::map<std::string, DllGetClassObjectFn> loaded;
    if (auto it = loaded.find(path); it != loaded.end()) {
        *entry = it->second;
        return S_OK;
    }
    const std::string file = FindFileNoCase(path).value_or(path);
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        OutputDebugString("pal com: cannot load " + file + ": " + (why != nullptr ? why : "?"));
        return CO_E_DLLNOTFOUND;
    }
    auto fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
    if (fn == nullptr) return CO_E_ERRORINDLL;
    loaded[path] = fn;
    *entry = fn;
    return S_OK;
}

HRESULT CreateFromLibrary(const std::string& path, REFCLSID clsid, IUnknown* outer, REFIID iid,
                          void** object) {
    DllGetClassObjectFn entry = nullptr;
    HRESULT hr = LibraryEntry(path, &entry);
    if (FAILED(hr)) return hr;
    ComPtr<IClassFactory> factory;
    hr = entry(clsid, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) return hr;
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->CreateInstance(outer, iid, object);
}

// ---- Local servers ----

// Starts the class's program unless a server is running already, and waits until its class
// window is there. Processes that start the same class take turns (a named mutex), so that
// only one server is started.
HRESULT StartServer(REFCLSID clsid, const std::string& title, HWND* window) {
    const std::optional<com::RegisteredClass> reg = com::FindRegisteredClass(clsid);
    if (!reg || reg->local_server.empty()) return REGDB_E_CLASSNOTREG;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kServerStartTimeoutMs);
    NamedMutex turn;
    if (!turn.Open("PalComStart" + title)) return CO_E_SERVER_EXEC_FAILURE;
    const DWORD waited = turn.Wait(kServerStartTimeoutMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return CO_E_SERVER_EXEC_FAILURE;
    struct Unlock {
        NamedMutex& m;
        ~Unlock() { m.Release(); }
    } unlock{turn};

    *window = FindWindow(com::impl::kClassWindowClass, title.c_str());
    if (*window != 0) return S_OK;
    std::vector<std::string> args = Process::SplitCommandLine(reg->local_server);
    if (args.empty()) return CO_E_SERVER_EXEC_FAILURE;
    const std::string program = FindFileNoCase(args[0]).value_or(args[0]);
    args.erase(args.begin());
    args.push_back("-Embedding");
    SpawnOptions options;
    options.detached = true;  // the server outlives the process that started it
    if (const auto slash = program.rfind('/'); slash != std::string::npos && slash > 0)
        options.working_dir = program.substr(0, slash);
    const DWORD pid = Process::Spawn(program, args, options);
    if (pid == 0) {
        OutputDebugString("pal com: cannot start " + program);
        return CO_E_SERVER_EXEC_FAILURE;
    }
    while (Clock::now() < deadline) {
        *window = FindWindow(com::impl::kClassWindowClass, title.c_str());
        if (*window != 0) return S_OK;
        if (!Process::IsAlive(pid)) break;
        std::this_thread::sleep_for(kStartPoll);
    }
    *window = FindWindow(com::impl::kClassWindowClass, title.c_str());
    return *window != 0 ? S_OK : CO_E_SERVER_EXEC_FAILURE;
}

HRESULT CreateFromLocalServer(REFCLSID clsid, REFIID iid, void** object) {
    const std::string title = StringFromCLSID(clsid);
    if (FindWindow(com::impl::kClassWindowClass, title.c_str()) == 0) {
        const std::optional<com::RegisteredClass> reg = com::FindRegisteredClass(clsid);
        if (!reg || reg->local_server.empty()) return REGDB_E_CLASSNOTREG;
    }
    // A proxy needs the interface's marshaler in this process.
    if (iid != IID_IUnknown && !com::HasMarshaler(iid)) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    com::impl::Channel* channel = com::impl::Channel::ForCurrentThread(&hr);
    if (channel == nullptr) return hr;
    // A server found while it is ending is started again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        HWND window = FindWindow(com::impl::kClassWindowClass, title.c_str());
        if (window == 0) {
            hr = StartServer(clsid, title, &window);
            if (FAILED(hr)) return hr;
        }
        hr = channel->Activate(window, clsid, iid, object);
        if (hr != RPC_E_DISCONNECTED || IsWindow(window)) return hr;
    }
    return hr;
}

}  // namespace

HRESULT CoInitialize(void*) {
    return t_init_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (t_init_count > 0) --t_init_count;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if ((clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) != 0) {
        if (ComPtr<IClassFactory> factory = LocalClassObject(clsid))
            return factory->CreateInstance(outer, iid, object);
    }
    if ((clsctx & CLSCTX_INPROC_SERVER) != 0) {
        const std::optional<com::RegisteredClass> reg = com::FindRegisteredClass(clsid);
        if (reg && !reg->inproc_server.empty())
            return CreateFromLibrary(reg->inproc_server, clsid, outer, iid, object);
    }
    if ((clsctx & CLSCTX_LOCAL_SERVER) != 0) {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return CreateFromLocalServer(clsid, iid, object);
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsctx, DWORD flags, DWORD* cookie) {
    if (cookie == nullptr || factory == nullptr) return E_INVALIDARG;
    *cookie = 0;
    if (flags != REGCLS_MULTIPLEUSE || (clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0)
        return E_INVALIDARG;
    ComPtr<IClassFactory> class_factory;
    if (FAILED(factory->QueryInterface(IID_IClassFactory, class_factory.put_void())) || !class_factory)
        return E_NOINTERFACE;
    HRESULT hr = S_OK;
    if (com::impl::Channel::ForCurrentThread(&hr) == nullptr) return hr;
    auto window = std::make_unique<com::impl::ClassWindow>(clsid, class_factory);
    if (window->CreateHandle(com::impl::kClassWindowClass, StringFromCLSID(clsid)) == 0) return E_FAIL;
    pal::MutexLock lock(g_classes_mutex);
    const DWORD id = g_next_cookie++;
    Classes()[id] = Registration{clsid, std::move(class_factory), std::move(window)};
    *cookie = id;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    Registration gone;
    {
        pal::MutexLock lock(g_classes_mutex);
        auto it = Classes().find(cookie);
        if (it == Classes().end()) return E_INVALIDARG;
        if (!it->second.window->IsOwnerThread()) return RPC_E_WRONG_THREAD;
        gone = std::move(it->second);
        Classes().erase(it);
    }
    return S_OK;  // the window and the factory go with `gone`
}

}  // namespace pal
