// Connection points: sink slots whose positions are the cookies.

#include "pal/com/connection.h"

namespace pal::com {

// Keeps the event sinks connected to one interface of a container and hands out a cookie for each.
// A cookie is the sink's slot index plus one, so `Advise`, `Unadvise` and `Sinks` must agree on
// that offset, and zero never names a connection. The point has no reference count of its own:
// `AddRef` and `Release` go to the container, which must outlive it.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID event_iid)
    : container_(container), iid_(event_iid) {}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IUnknown::kIid && iid != IConnectionPoint::kIid) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

ULONG ConnectionPoint::AddRef() {
    return container_.AddRef();
}

ULONG ConnectionPoint::Release() {
    return container_.Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) return E_POINTER;
    *container = &container_;
    container_.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    void* events = nullptr;
    if (FAILED(sink->QueryInterface(iid_, &events)) || events == nullptr) return CONNECT_E_CANNOTCONNECT;
    // `QueryInterface` already added a reference, so `Attach` takes it over without adding
    // another.
    auto held = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(events));
    std::size_t slot = 0;
    // The lowest free slot is reused before the list grows. After cookies 1, 2 and 3, dropping 2
    // makes the next `Advise` return 2 again.
    while (slot < slots_.size() && slots_[slot]) {
        ++slot;
    }
    if (slot == slots_.size()) slots_.emplace_back();
    slots_[slot] = std::move(held);
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1]) return CONNECT_E_NOCONNECTION;
    // Out of the list first: releasing a proxied sink may let other calls in.
    ComPtr<IUnknown> gone = std::move(slots_[cookie - 1]);
    // The slot is emptied, not erased, because erasing would shift later sinks and invalidate
    // their cookies.
    slots_[cookie - 1] = nullptr;
    gone.reset();
    return S_OK;
}

std::size_t ConnectionPoint::SinkCount() const {
    std::size_t n = 0;
    for (const auto& s : slots_) {
        if (s) ++n;
    }
    return n;
}

// The copies hold their own references, so a caller can go through them while sinks are connected
// or disconnected.
std::vector<std::pair<DWORD, ComPtr<IUnknown>>> ConnectionPoint::Sinks() const {
    std::vector<std::pair<DWORD, ComPtr<IUnknown>>> out;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]) out.emplace_back(static_cast<DWORD>(i + 1), slots_[i]);
    }
    return out;
}

HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPoint*> points, REFIID iid,
                              IConnectionPoint** point) {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    for (ConnectionPoint* p : points) {
        if (p != nullptr && p->event_iid() == iid) {
            *point = p;
            p->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

}  // namespace pal::com
