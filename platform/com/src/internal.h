#pragma once

// Internals of the COM layer: the frames of the call channel, the channel itself (one window per
// process that sends and serves calls), the proxy side's remote objects, class windows and the
// marshaler table.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "pal/com/activation.h"
#include "pal/com/marshal.h"
#include "pal/message.h"

namespace pal::com {

namespace impl {

// dwData of every frame, and its header's first field.
inline constexpr ULONG_PTR kFrameData = 0x50434F4D;  // "PCOM"
inline constexpr std::uint32_t kFrameMagic = 0x4D4F4350;
inline constexpr std::uint16_t kFrameVersion = 1;
// A frame is at most what the message layer carries in one WM_COPYDATA.
inline constexpr std::size_t kMaxFrame = 16u << 20;

inline constexpr const char* kChannelClass = "PalComChannel";
inline constexpr const char* kClassWindowClass = "PalComClass";

enum class FrameKind : std::uint16_t {
    Activate = 1,        // to a class window: make an object (iid); values: the class id
    Call = 2,            // object, iid, method; values: the in-values
    QueryInterface = 3,  // object, iid
    Release = 4,         // object; `method` holds the number of references given back
    Reply = 5,           // call_id; values: the out-values of that call
};

// A frame is this header, `arg_size` bytes of values, then `ref_count` 32-bit object ids: the
// references that the values name, exported by the sender for the receiver. Little-endian (both
// ends run on one machine). wParam of the WM_COPYDATA is the sender's channel window.
struct FrameHeader {
    std::uint32_t magic;
    std::uint16_t version;
    std::uint16_t kind;
    std::uint32_t call_id;
    std::uint32_t object;
    std::uint32_t method;
    GUID iid;
    std::uint32_t arg_size;
    std::uint32_t ref_count;
};
static_assert(sizeof(FrameHeader) == 44);

struct Frame {
    FrameHeader header{};
    std::vector<char> args;
    std::vector<std::uint32_t> refs;
};

// Checks a received WM_COPYDATA record against its size before reading anything; nullopt for
// anything that is not a well-formed frame.
std::optional<Frame> ParseFrame(LPARAM lparam);

const InterfaceMarshaler* FindMarshaler(REFIID iid);
// Registers the connection point interfaces once.
void RegisterBuiltinMarshalers();

// RAII: CallerProcessId() answers `pid` while the stub runs.
class CallerScope {
public:
    explicit CallerScope(DWORD pid);
    ~CallerScope();
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    DWORD saved_;
};

class Channel;

}  // namespace impl

// One object of another process, as this process sees it: its identity, its share of the
// references this process holds (given back when the last local reference goes) and the
// interface proxies made for it.
class RemoteObject final : public IUnknown {
public:
    RemoteObject(impl::Channel& channel, HWND peer, std::uint32_t id);
    ~RemoteObject() override;
    RemoteObject(const RemoteObject&) = delete;
    RemoteObject& operator=(const RemoteObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    impl::Channel& channel() const { return channel_; }
    HWND peer() const { return peer_; }
    std::uint32_t id() const { return id_; }
    std::uint32_t remote_refs() const { return remote_refs_; }
    void AddRemoteRef() { ++remote_refs_; }
    void MarkSupported(REFIID iid) { supported_.insert(iid); }

private:
    impl::Channel& channel_;
    const HWND peer_;
    const std::uint32_t id_;
    std::atomic<ULONG> refs_{0};
    std::uint32_t remote_refs_ = 0;
    std::set<IID> supported_;
    std::map<IID, ProxyParts> proxies_;
};

namespace impl {

// The process's call channel: a window that other processes send frames to, owned by the thread
// that serves and makes every cross-process call. It exports this process's objects (with the
// references each peer holds) and keeps the remote objects of other processes.
class Channel final : public MessageTarget {
public:
    // The channel, made on the calling thread on first use. Null with *hr set when the calling
    // thread is not the channel's or the window cannot be made.
    static Channel* ForCurrentThread(HRESULT* hr);
    static Channel* Existing();

    ~Channel() override;

    // Client side.
    HRESULT Activate(HWND class_window, REFCLSID clsid, REFIID iid, void** object);
    HRESULT Call(RemoteObject& remote, REFIID iid, UINT method, const CallWriter& in, CallReader* out);
    HRESULT QueryRemote(RemoteObject& remote, REFIID iid);
    // The last local reference of `remote` went: forget it and give its references back.
    void Drop(RemoteObject* remote);

    // Server side: an activation that reached a class window of this process.
    LRESULT HandleActivate(IClassFactory& factory, REFCLSID clsid, HWND sender, const Frame& frame);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    Channel() = default;

    struct Exported {
        ComPtr<IUnknown> identity;
        std::map<IID, ComPtr<IUnknown>> faces;  // the object asked for each interface called
        std::map<HWND, std::uint32_t> refs;     // references each peer holds
    };
    struct Awaited {
        HWND from = 0;       // the channel the reply must come from (0: any of from_pid's)
        DWORD from_pid = 0;  // for an activation, whose reply comes from the server's channel
        bool got = false;
        std::vector<char> args;
        std::vector<ComPtr<IUnknown>> refs;  // remote objects
    };

    std::uint32_t ExportFor(IUnknown* object, HWND peer);
    void DropRefs(std::uint32_t id, HWND peer, std::uint32_t count);
    void DropPeer(HWND peer);
    void CheckPeers();
    void RefsChanged();
    std::vector<ComPtr<IUnknown>> Adopt(HWND peer, const std::vector<std::uint32_t>& ids);

    // Sends a frame with `values` (whose references are exported for `to`) and waits for its
    // result; false when `to` cannot be reached (the exported references are then taken back).
    bool Send(HWND to, FrameHeader header, const CallWriter* values, LRESULT* result);
    bool SendReply(HWND to, std::uint32_t call_id, const CallWriter& values);
    HRESULT Request(HWND to, FrameHeader header, const CallWriter* values, Awaited awaited, Awaited* reply);

    LRESULT HandleCall(HWND sender, Frame& frame, std::vector<ComPtr<IUnknown>> refs);
    LRESULT HandleQueryInterface(HWND sender, const Frame& frame);
    LRESULT HandleReply(HWND sender, Frame& frame, std::vector<ComPtr<IUnknown>> refs);
    Exported* FindExport(std::uint32_t id, HWND peer);

    std::uint32_t next_call_ = 1;
    std::map<std::uint32_t, Awaited> awaited_;
    std::uint32_t next_export_ = 1;
    std::map<std::uint32_t, Exported> exports_;
    std::map<IUnknown*, std::uint32_t> export_ids_;
    std::map<std::pair<HWND, std::uint32_t>, RemoteObject*> remotes_;
    bool watching_ = false;
};

// The window of one class object registered with CoRegisterClassObject; clients find it by its
// title, the class id's text.
class ClassWindow final : public MessageTarget {
public:
    ClassWindow(REFCLSID clsid, ComPtr<IClassFactory> factory)
        : clsid_(clsid), factory_(std::move(factory)) {}
    ~ClassWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    CLSID clsid_;
    ComPtr<IClassFactory> factory_;
};

}  // namespace impl
}  // namespace pal::com
