// The call channel between processes: frames over WM_COPYDATA, the objects this process exports
// with the references each peer holds, the remote objects of other processes, and the watch that
// drops the references of peers that have ended.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "pal/thread_annotations.h"

#include "internal.h"

namespace pal::com {
namespace impl {
namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchIntervalMs = 200;
// A call waits for its answer without a limit, as on Windows; a peer that ends fails it.
constexpr UINT kNoTimeout = 0xFFFFFFFFu;

// The channel lives as long as the process: it is never destroyed at exit, when the message
// layer it stands on may already be gone.
pal::Mutex g_channel_mutex;
Channel* g_channel PAL_GUARDED_BY(g_channel_mutex) = nullptr;

// The sum of the references peers hold on this process's exports. RefsChanged replaces it; being
// atomic, it can be read without the channel's thread.
std::atomic<LONG> g_client_refs{0};
pal::Mutex g_handler_mutex;
std::function<void(LONG)>& Handler() PAL_REQUIRES(g_handler_mutex) {
    static std::function<void(LONG)> handler;
    return handler;
}

// Process id of the client whose call this thread is serving; 0 outside a call.
thread_local DWORD t_caller = 0;

// Keeps the low 32 bits, so 0x80004005 equals E_FAIL whether the upper half of the LRESULT arrived
// as zeros or as ones.
HRESULT ToHresult(LRESULT r) {
    return static_cast<HRESULT>(static_cast<std::uint32_t>(r));
}

FrameHeader NewHeader(FrameKind kind) {
    FrameHeader h{};
    h.magic = kFrameMagic;
    h.version = kFrameVersion;
    h.kind = static_cast<std::uint16_t>(kind);
    return h;
}

// An interface costs four bytes here, because only its export id travels in the frame.
bool Fits(const CallWriter& values) {
    return sizeof(FrameHeader) + values.bytes().size() + values.interfaces().size() * sizeof(std::uint32_t) <=
           kMaxFrame;
}

// Rejects values that the later cast to HWND would cut down to some other window's handle.
bool IsChannelHandle(WPARAM w) {
    return w != 0 && w <= std::numeric_limits<HWND>::max();
}

}  // namespace

// A frame is the header, then arg_size bytes of values, then ref_count export ids. The copy made
// here does not depend on the sender's buffer, which is valid only while the message is handled.
std::optional<Frame> ParseFrame(LPARAM lparam) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (cds == nullptr || cds->dwData != kFrameData || cds->lpData == nullptr) return std::nullopt;
    const std::size_t size = cds->cbData;
    if (size < sizeof(FrameHeader) || size > kMaxFrame) return std::nullopt;
    Frame f;
    std::memcpy(&f.header, cds->lpData, sizeof(FrameHeader));
    const FrameHeader& h = f.header;
    if (h.magic != kFrameMagic || h.version != kFrameVersion) return std::nullopt;
    if (h.kind < static_cast<std::uint16_t>(FrameKind::Activate) ||
        h.kind > static_cast<std::uint16_t>(FrameKind::Reply))
        return std::nullopt;
    // Added in 64 bits so that large counts cannot wrap to a matching size. With arg_size 10 and
    // ref_count 2 the frame must be exactly the header plus 18 bytes.
    const std::uint64_t expected =
        sizeof(FrameHeader) + std::uint64_t{h.arg_size} + std::uint64_t{h.ref_count} * sizeof(std::uint32_t);
    if (expected != size) return std::nullopt;
    const char* body = static_cast<const char*>(cds->lpData) + sizeof(FrameHeader);
    f.args.assign(body, body + h.arg_size);
    f.refs.resize(h.ref_count);
    // Copied bytewise because the ids follow values of any length and may be unaligned.
    if (h.ref_count > 0) std::memcpy(f.refs.data(), body + h.arg_size, h.ref_count * sizeof(std::uint32_t));
    return f;
}

// Saves the previous caller, so a call served while another is in progress puts the outer one back
// when it ends.
CallerScope::CallerScope(DWORD pid) : saved_(t_caller) {
    t_caller = pid;
}
CallerScope::~CallerScope() {
    t_caller = saved_;
}

// ---- The channel ----

Channel* Channel::ForCurrentThread(HRESULT* hr) {
    // The first thread to get here owns the channel from then on; others receive
    // RPC_E_WRONG_THREAD. The lock is held through creation so that two threads cannot each make
    // one.
    pal::MutexLock lock(g_channel_mutex);
    if (g_channel != nullptr) {
        if (g_channel->IsOwnerThread()) return g_channel;
        if (hr != nullptr) *hr = RPC_E_WRONG_THREAD;
        return nullptr;
    }
    RegisterBuiltinMarshalers();
    auto* channel = new Channel;
    if (channel->CreateHandle(kChannelClass, std::to_string(::getpid())) == 0) {
        delete channel;
        if (hr != nullptr) *hr = E_FAIL;
        return nullptr;
    }
    g_channel = channel;
    return channel;
}

// Makes no channel and does not check the thread; null until ForCurrentThread has succeeded once.
Channel* Channel::Existing() {
    pal::MutexLock lock(g_channel_mutex);
    return g_channel;
}

Channel::~Channel() {
    DestroyHandle();
}

// Builds one frame and sends it synchronously. Each interface is exported to the receiver first,
// so its reference is already counted when the receiver starts to use or release it.
bool Channel::Send(HWND to, FrameHeader header, const CallWriter* values, LRESULT* result) {
    std::vector<std::uint32_t> ids;
    if (values != nullptr) {
        for (const auto& object : values->interfaces())
            ids.push_back(ExportFor(object.get(), to));
    }
    const std::size_t args = values != nullptr ? values->bytes().size() : 0;
    header.arg_size = static_cast<std::uint32_t>(args);
    header.ref_count = static_cast<std::uint32_t>(ids.size());
    std::vector<char> frame(sizeof(FrameHeader) + args + ids.size() * sizeof(std::uint32_t));
    std::memcpy(frame.data(), &header, sizeof(header));
    if (args > 0) std::memcpy(frame.data() + sizeof(header), values->bytes().data(), args);
    if (!ids.empty())
        std::memcpy(frame.data() + sizeof(header) + args, ids.data(), ids.size() * sizeof(std::uint32_t));
    COPYDATASTRUCT cds{kFrameData, static_cast<DWORD>(frame.size()), frame.data()};
    DWORD_PTR answer = 0;
    // SMTO_NORMAL lets this thread handle incoming frames while it waits. The Reply to a request
    // arrives that way, as do calls the peer makes back into this process.
    const bool sent = SendMessageTimeout(to, WM_COPYDATA, GetSafeHwnd(), reinterpret_cast<LPARAM>(&cds),
                                         SMTO_NORMAL, kNoTimeout, &answer) != 0;
    *result = static_cast<LRESULT>(answer);
    if (!sent) {
        // The references were counted for a receiver that did not take them. An id listed twice
        // was counted twice and is taken back twice.
        for (std::uint32_t id : ids)
            DropRefs(id, to, 1);
    }
    return sent;
}

bool Channel::SendReply(HWND to, std::uint32_t call_id, const CallWriter& values) {
    FrameHeader h = NewHeader(FrameKind::Reply);
    h.call_id = call_id;
    LRESULT result = 0;
    // Both tests are needed: S_OK is 0, and the answer is also 0 when nothing was delivered.
    return Send(to, h, &values, &result) && ToHresult(result) == S_OK;
}

// The message's answer carries only the HRESULT. Returned values come in a separate Reply frame,
// which HandleReply stores in awaited_ while Send is still waiting; the entry must therefore exist
// before the send.
HRESULT Channel::Request(HWND to, FrameHeader header, const CallWriter* values, Awaited awaited,
                         Awaited* reply) {
    // Call ids skip 0, also after the counter wraps.
    if (next_call_ == 0) next_call_ = 1;
    const std::uint32_t call_id = next_call_++;
    header.call_id = call_id;
    awaited_[call_id] = std::move(awaited);
    LRESULT result = 0;
    const bool sent = Send(to, header, values, &result);
    // Looked up again by id, since nested requests may have changed the table meanwhile. Once the
    // entry is gone, a late Reply with this id is refused.
    auto node = awaited_.extract(call_id);
    if (reply != nullptr && !node.empty()) *reply = std::move(node.mapped());
    return sent ? ToHresult(result) : RPC_E_DISCONNECTED;
}

// The request goes to the class window but the reply comes from the server's channel window, whose
// handle is not known yet. The awaited entry therefore names the server's process id, with 0 for
// the window.
HRESULT Channel::Activate(HWND class_window, REFCLSID clsid, REFIID iid, void** object) {
    DWORD server_pid = 0;
    GetWindowThreadProcessId(class_window, &server_pid);
    if (server_pid == 0) return RPC_E_DISCONNECTED;
    CallWriter in;
    in.PutGuid(clsid);
    FrameHeader h = NewHeader(FrameKind::Activate);
    h.iid = iid;
    Awaited reply;
    const HRESULT hr = Request(class_window, h, &in, Awaited{0, server_pid}, &reply);
    if (FAILED(hr)) return hr;
    // An activation succeeds only with exactly one object in the reply.
    if (!reply.got || reply.refs.size() != 1) return RPC_E_CLIENT_CANTUNMARSHAL_DATA;
    // The cast holds because the references of a reply come from Adopt, which makes only
    // RemoteObjects.
    auto* remote = static_cast<RemoteObject*>(reply.refs[0].get());
    // The server created the object through this very interface, so QueryInterface need not ask it
    // again.
    remote->MarkSupported(iid);
    return remote->QueryInterface(iid, object);
}

// `out` is emptied first, so a call that fails early leaves no old values in it. A failed HRESULT
// from the method can still come with values, and these are handed over too.
HRESULT Channel::Call(RemoteObject& remote, REFIID iid, UINT method, const CallWriter& in, CallReader* out) {
    if (out != nullptr) *out = CallReader();
    if (!IsOwnerThread()) return RPC_E_WRONG_THREAD;
    if (!in.ok() || !Fits(in)) return RPC_E_CLIENT_CANTMARSHAL_DATA;
    FrameHeader h = NewHeader(FrameKind::Call);
    h.object = remote.id();
    h.method = method;
    h.iid = iid;
    Awaited reply;
    const HRESULT hr = Request(remote.peer(), h, &in, Awaited{remote.peer(), 0}, &reply);
    if (out != nullptr && reply.got) *out = CallReader(std::move(reply.args), std::move(reply.refs));
    return hr;
}

// Needs no Reply frame: the message's answer says whether the object has the interface.
HRESULT Channel::QueryRemote(RemoteObject& remote, REFIID iid) {
    if (!IsOwnerThread()) return RPC_E_WRONG_THREAD;
    FrameHeader h = NewHeader(FrameKind::QueryInterface);
    h.object = remote.id();
    h.iid = iid;
    return Request(remote.peer(), h, nullptr, Awaited{remote.peer(), 0}, nullptr);
}

// Ends a remote object whose local count reached 0. It leaves the table before the send, because
// frames handled during the send could otherwise adopt a deleted object. A single Release frame
// returns all references at once: an object received three times sends 3 in the method field.
void Channel::Drop(RemoteObject* remote) {
    const HWND peer = remote->peer();
    const std::uint32_t id = remote->id();
    const std::uint32_t count = remote->remote_refs();
    if (auto it = remotes_.find({peer, id}); it != remotes_.end() && it->second == remote) remotes_.erase(it);
    delete remote;
    if (count == 0) return;
    FrameHeader h = NewHeader(FrameKind::Release);
    h.object = id;
    h.method = count;
    LRESULT ignored = 0;
    Send(peer, h, nullptr, &ignored);  // a peer that has ended has let them go already
}

// Every id stands for one reference the sender has counted. The same peer and id map to the same
// RemoteObject while it lives, so pointer comparison still works; an id listed twice gives one
// object with two remote references.
std::vector<ComPtr<IUnknown>> Channel::Adopt(HWND peer, const std::vector<std::uint32_t>& ids) {
    std::vector<ComPtr<IUnknown>> out;
    for (std::uint32_t id : ids) {
        RemoteObject*& slot = remotes_[{peer, id}];
        if (slot == nullptr) slot = new RemoteObject(*this, peer, id);
        slot->AddRemoteRef();
        out.emplace_back(static_cast<IUnknown*>(slot));
    }
    return out;
}

// ---- Exports ----

std::uint32_t Channel::ExportFor(IUnknown* object, HWND peer) {
    // Asking for IUnknown makes different interfaces of one object share an export id. If that
    // fails, the given pointer serves as the identity.
    ComPtr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.put_void())) || !identity) identity = object;
    std::uint32_t id = 0;
    if (auto found = export_ids_.find(identity.get()); found != export_ids_.end()) {
        id = found->second;
    } else {
        // After the counter wraps, 0 and the ids still in use are passed over.
        do {
            id = next_export_++;
        } while (id == 0 || exports_.count(id) > 0);
        // This reference keeps the object alive for as long as some peer holds the export.
        exports_[id].identity = identity;
        export_ids_[identity.get()] = id;
    }
    ++exports_[id].refs[peer];
    RefsChanged();
    return id;
}

// A peer finds only exports it holds a reference on; an id held by others alone gives null, just
// like an unknown one.
Channel::Exported* Channel::FindExport(std::uint32_t id, HWND peer) {
    auto it = exports_.find(id);
    if (it == exports_.end() || it->second.refs.count(peer) == 0) return nullptr;
    return &it->second;
}

// Takes back at most what the peer holds: with 2 held and a count of 5, the peer drops to 0 and
// leaves the export. The last peer to leave ends the export.
void Channel::DropRefs(std::uint32_t id, HWND peer, std::uint32_t count) {
    auto it = exports_.find(id);
    if (it == exports_.end()) return;
    auto held = it->second.refs.find(peer);
    if (held == it->second.refs.end()) return;
    held->second -= std::min(held->second, count);
    if (held->second == 0) it->second.refs.erase(held);
    // Out of the tables before the object goes: its destructor may call out.
    Exported gone;
    if (it->second.refs.empty()) {
        gone = std::move(it->second);
        export_ids_.erase(gone.identity.get());
        exports_.erase(it);
    }
    // Runs while `gone` still holds the object, so the handler hears the new total before this
    // reference is let go.
    RefsChanged();
}

// Drops everything the peer holds, whatever the counts. The ended exports are collected so that
// their objects are released only after the walk, when the tables and the total agree again.
void Channel::DropPeer(HWND peer) {
    std::vector<Exported> gone;
    for (auto it = exports_.begin(); it != exports_.end();) {
        it->second.refs.erase(peer);
        if (it->second.refs.empty()) {
            export_ids_.erase(it->second.identity.get());
            gone.push_back(std::move(it->second));
            it = exports_.erase(it);
        } else {
            ++it;
        }
    }
    RefsChanged();
}

// The handles are gathered first because DropPeer erases from exports_, which would break a walk
// still in progress.
void Channel::CheckPeers() {
    std::set<HWND> peers;
    for (const auto& [id, e] : exports_) {
        for (const auto& [peer, n] : e.refs)
            peers.insert(peer);
    }
    for (HWND peer : peers) {
        if (!IsWindow(peer)) DropPeer(peer);
    }
}

// Recounts from the tables: one export held twice by one peer and once by another gives 3. The
// timer runs only while that total is above 0.
void Channel::RefsChanged() {
    LONG total = 0;
    for (const auto& [id, e] : exports_) {
        for (const auto& [peer, n] : e.refs)
            total += static_cast<LONG>(n);
    }
    const LONG before = g_client_refs.exchange(total);
    if (total > 0 && !watching_) {
        // If the timer cannot be set, watching_ stays false and the next change tries again.
        watching_ = SetTimer(GetSafeHwnd(), kWatchTimer, kWatchIntervalMs) != 0;
    } else if (total == 0 && watching_) {
        KillTimer(GetSafeHwnd(), kWatchTimer);
        watching_ = false;
    }
    if (before == total) return;
    std::function<void(LONG)> handler;
    {
        // The handler is copied out and called without the lock, so it may itself replace the
        // handler without a deadlock.
        pal::MutexLock lock(g_handler_mutex);
        handler = Handler();
    }
    if (handler) handler(total);
}

// ---- Serving ----

LRESULT Channel::HandleCall(HWND sender, Frame& frame, std::vector<ComPtr<IUnknown>> refs) {
    const IID iid = frame.header.iid;
    Exported* e = FindExport(frame.header.object, sender);
    if (e == nullptr) return RPC_E_DISCONNECTED;
    const InterfaceMarshaler* m = FindMarshaler(iid);
    if (m == nullptr || m->invoke == nullptr) return E_NOINTERFACE;
    // The object stays while its stub runs, whatever is released meanwhile.
    const ComPtr<IUnknown> object = e->identity;
    ComPtr<IUnknown> face;
    // Each interface is queried once per export and then kept, so later calls reuse the same
    // pointer.
    if (auto f = e->faces.find(iid); f != e->faces.end()) {
        face = f->second;
    } else {
        void* p = nullptr;
        const HRESULT hr = object->QueryInterface(iid, &p);
        if (FAILED(hr) || p == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
        face = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(p));
        // The export is looked up anew: QueryInterface runs the object's code, which may have led
        // to its removal and left `e` dangling.
        if (Exported* again = FindExport(frame.header.object, sender)) again->faces[iid] = face;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(sender, &pid);
    CallReader in(std::move(frame.args), std::move(refs));
    CallWriter out;
    StubCall call{frame.header.method, in, out, pid};
    HRESULT hr;
    {
        CallerScope scope(pid);
        hr = m->invoke(static_cast<void*>(face.get()), call);
    }
    // Results that cannot be sent replace the method's own HRESULT, and the caller gets no values.
    if (!out.ok() || !Fits(out)) {
        hr = RPC_E_SERVER_CANTMARSHAL_DATA;
    } else if (!out.bytes().empty()) {
        // Sent before this function returns, so the values have reached the caller by the time its
        // request ends. Without value bytes no Reply goes out and the caller's reader stays empty.
        SendReply(sender, frame.header.call_id, out);
    }
    return hr;
}

// Answers with an HRESULT alone. The interface found is kept in faces, where the calls that follow
// pick it up.
LRESULT Channel::HandleQueryInterface(HWND sender, const Frame& frame) {
    const IID iid = frame.header.iid;
    Exported* e = FindExport(frame.header.object, sender);
    if (e == nullptr) return RPC_E_DISCONNECTED;
    if (iid != IID_IUnknown && FindMarshaler(iid) == nullptr) return E_NOINTERFACE;
    if (e->faces.count(iid) > 0) return S_OK;
    const ComPtr<IUnknown> object = e->identity;
    void* p = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &p);
    if (FAILED(hr) || p == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    auto face = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(p));
    if (Exported* again = FindExport(frame.header.object, sender)) again->faces[iid] = face;
    return S_OK;
}

// Accepts one reply for each outstanding call, and only from the peer that was asked. Refused
// references are released with `refs`, which returns them to the sender.
LRESULT Channel::HandleReply(HWND sender, Frame& frame, std::vector<ComPtr<IUnknown>> refs) {
    auto it = awaited_.find(frame.header.call_id);
    if (it == awaited_.end() || it->second.got) return RPC_E_INVALID_DATAPACKET;
    Awaited& a = it->second;
    bool expected = sender == a.from;
    // An activation knows only the server's process, so any window of that process may answer.
    if (a.from == 0) {
        DWORD pid = 0;
        GetWindowThreadProcessId(sender, &pid);
        expected = pid != 0 && pid == a.from_pid;
    }
    if (!expected) return RPC_E_INVALID_DATAPACKET;
    a.got = true;
    a.args = std::move(frame.args);
    a.refs = std::move(refs);
    return S_OK;
}

LRESULT Channel::HandleActivate(IClassFactory& factory, REFCLSID clsid, HWND sender, const Frame& frame) {
    CallReader in(frame.args);
    GUID asked{};
    // The class named in the frame must be the one this class window stands for.
    if (!in.GetGuid(&asked) || asked != clsid) return RPC_E_INVALID_DATAPACKET;
    const IID iid = frame.header.iid;
    if (iid != IID_IUnknown && FindMarshaler(iid) == nullptr) return E_NOINTERFACE;
    void* p = nullptr;
    const HRESULT hr = factory.CreateInstance(nullptr, iid, &p);
    if (FAILED(hr)) return hr;
    if (p == nullptr) return E_NOINTERFACE;
    // Holds the new object only until this function ends. The export made while sending has its
    // own reference; if the reply is not delivered, that one is taken back and the object can go.
    const auto object = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(p));
    CallWriter out;
    out.PutInterface(object.get());
    return SendReply(sender, frame.header.call_id, out) ? S_OK : RPC_E_DISCONNECTED;
}

// The value returned for WM_COPYDATA is the HRESULT the sender reads as its answer.
LRESULT Channel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kWatchTimer) {
        CheckPeers();
        return 0;
    }
    if (msg != WM_COPYDATA) return 0;
    std::optional<Frame> frame = ParseFrame(lParam);
    // Checked before Adopt, so a malformed frame creates no remote objects.
    if (!frame || !IsChannelHandle(wParam)) return RPC_E_INVALID_DATAPACKET;
    const auto sender = static_cast<HWND>(wParam);
    // The references a frame carries are this process's from now on, whatever becomes of it.
    std::vector<ComPtr<IUnknown>> refs = Adopt(sender, frame->refs);
    switch (static_cast<FrameKind>(frame->header.kind)) {
        case FrameKind::Call:
            return HandleCall(sender, *frame, std::move(refs));
        case FrameKind::QueryInterface:
            return HandleQueryInterface(sender, *frame);
        case FrameKind::Release:
            // In a Release frame the method field carries the number of references to give back.
            DropRefs(frame->header.object, sender, frame->header.method);
            return S_OK;
        case FrameKind::Reply:
            return HandleReply(sender, *frame, std::move(refs));
        case FrameKind::Activate:
            break;  // class windows take those
    }
    return RPC_E_INVALID_DATAPACKET;
}

// Takes only Activate frames without references, so there is nothing to adopt, and lets the
// channel do the work, since the reply must come from the channel's window.
LRESULT ClassWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return 0;
    std::optional<Frame> frame = ParseFrame(lParam);
    if (!frame || !IsChannelHandle(wParam) ||
        frame->header.kind != static_cast<std::uint16_t>(FrameKind::Activate) || frame->header.ref_count != 0)
        return RPC_E_INVALID_DATAPACKET;
    Channel* channel = Channel::Existing();
    if (channel == nullptr) return E_UNEXPECTED;
    const ComPtr<IClassFactory> factory = factory_;  // the class may be revoked meanwhile
    return channel->HandleActivate(*factory, clsid_, static_cast<HWND>(wParam), *frame);
}

}  // namespace impl

// ---- Remote objects ----

RemoteObject::RemoteObject(impl::Channel& channel, HWND peer, std::uint32_t id)
    : channel_(channel), peer_(peer), id_(id) {}

// Proxies are deleted outright; they share this object's count and hold none of their own
// references on it.
RemoteObject::~RemoteObject() {
    for (auto& [iid, parts] : proxies_)
        delete parts.owner;
}

// Interfaces are resolved in order of cost: the object itself, a proxy already made, then a
// question to the server. The local marshaler is checked before asking, since without it no proxy
// could be built.
HRESULT RemoteObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    if (auto it = proxies_.find(iid); it != proxies_.end()) {
        *object = it->second.iface;
        AddRef();
        return S_OK;
    }
    const InterfaceMarshaler* m = impl::FindMarshaler(iid);
    if (m == nullptr || m->make_proxy == nullptr) return E_NOINTERFACE;
    // Only successes are remembered, so an interface the server refused is asked for again next
    // time.
    if (supported_.count(iid) == 0) {
        const HRESULT hr = channel_.QueryRemote(*this, iid);
        if (FAILED(hr)) return hr;
        supported_.insert(iid);
    }
    auto [it, made] = proxies_.try_emplace(iid);  // a nested call may have made it meanwhile
    if (made) it->second = m->make_proxy(*this);
    *object = it->second.iface;
    AddRef();
    return S_OK;
}

ULONG RemoteObject::AddRef() {
    return ++refs_;
}

// Drop deletes this object, so only the local copy of the count may be used afterwards.
ULONG RemoteObject::Release() {
    const ULONG left = --refs_;
    if (left == 0) channel_.Drop(this);
    return left;
}

HRESULT RemoteQueryInterface(RemoteObject& remote, REFIID iid, void** object) {
    return remote.QueryInterface(iid, object);
}
ULONG RemoteAddRef(RemoteObject& remote) {
    return remote.AddRef();
}
ULONG RemoteRelease(RemoteObject& remote) {
    return remote.Release();
}
HRESULT RemoteCall(RemoteObject& remote, REFIID iid, UINT method, const CallWriter& in, CallReader* out) {
    return remote.channel().Call(remote, iid, method, in, out);
}

// ---- The server's hook ----

LONG ClientReferenceCount() {
    return impl::g_client_refs.load();
}

// Replaces the previous handler; an empty function turns notification off. The new one hears of
// later changes only and is not called here with the current total.
void SetClientReferenceHandler(std::function<void(LONG count)> handler) {
    pal::MutexLock lock(impl::g_handler_mutex);
    impl::Handler() = std::move(handler);
}

DWORD CallerProcessId() {
    return impl::t_caller;
}

}  // namespace pal::com
