#pragma once

// Creating objects of registered classes, and serving classes to other processes.
//
// Apartments: each thread is a single-threaded apartment. An object made in this process is
// called directly from any thread. Calls to objects of other processes go over the message
// layer and are served on the one thread of each process that owns its COM channel: the
// first thread that registers a class object or creates (or receives) a proxy, normally the
// UI thread running the Qt loop. Proxies are used on that thread (RPC_E_WRONG_THREAD
// elsewhere), and while a call waits for its answer the thread serves the calls and events
// that other processes send it, as Windows does.

#include <functional>

#include "pal/com/unknown.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// A registered class object serves any number of clients.
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Per-thread set-up; S_OK for the thread's first call, S_FALSE for later ones. Nothing in this
// layer requires it; callers pair it with CoUninitialize, and the answers tell them whether
// their call was the thread's first.
QB_EXPORT HRESULT CoInitialize(void* reserved = nullptr);
QB_EXPORT void CoUninitialize();

// Makes an object of class `clsid` and asks it for `iid`:
//   1. a class object that this process registered (CoRegisterClassObject) makes it here;
//   2. CLSCTX_INPROC_SERVER and an InprocServer32 library: the library is loaded (dlopen,
//      RTLD_LOCAL, kept loaded) and its export DllGetClassObject gives the class factory;
//   3. CLSCTX_LOCAL_SERVER: the running server of the class is found by its class window, or its
//      LocalServer32 program is started (with "-Embedding") and awaited until it registers its
//      class object (at most 30 s); the server makes the object and this process gets a proxy.
//      Every process that asks gets a proxy of the object the server's factory hands out.
// REGDB_E_CLASSNOTREG when no way applies, CO_E_DLLNOTFOUND / CO_E_ERRORINDLL for a library
// that does not load or lacks the export, CO_E_SERVER_EXEC_FAILURE when the server does not
// start or ends before it registers, E_NOINTERFACE when the object lacks `iid` (or, for a
// proxy, no marshaler of `iid` is registered in this process), CLASS_E_NOAGGREGATION for an
// outer object with a local server.
QB_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** object);

// Offers a class object (an IClassFactory) to this process and to others, from the calling
// thread, which becomes (or must be) the thread of the COM channel and must run a Qt loop.
// Only REGCLS_MULTIPLEUSE; E_INVALIDARG otherwise.
QB_EXPORT HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsctx, DWORD flags,
                                        DWORD* cookie);
// Withdraws it: new clients no longer reach it (objects already handed out stay usable).
QB_EXPORT HRESULT CoRevokeClassObject(DWORD cookie);

// The export of an in-process library that hands out its class factories.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

namespace com {

// References that other processes hold on this process's objects. A process that has ended
// (or closed its channel) loses its references: the channel watches its peers.
QB_EXPORT LONG ClientReferenceCount();
// Called on the channel thread after every change of ClientReferenceCount, with the new count.
// A server program ends itself with it (after its last client, as it decides).
QB_EXPORT void SetClientReferenceHandler(std::function<void(LONG count)> handler);
// The process id of the caller whose call this thread is serving; 0 outside such a call.
QB_EXPORT DWORD CallerProcessId();

}  // namespace com
}  // namespace pal
