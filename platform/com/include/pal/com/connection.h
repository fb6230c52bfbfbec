#pragma once

// Connection points: an object offers one point per event interface; a client hands its sink to
// Advise and gets a cookie, which Unadvise takes back.

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "pal/com/unknown.h"
#include "qb/export.h"

namespace pal {

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");

    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIid;

namespace com {

// One connection point, a member of the object that holds it (the container). It has its own
// identity (QueryInterface answers IUnknown and IConnectionPoint with itself) and the
// container's reference count, so a reference to the point keeps the container alive.
//
// Advise asks the sink for the event interface (CONNECT_E_CANNOTCONNECT when it has none) and
// keeps that reference; cookies are slot positions counted from 1, and a freed slot is taken
// again by the next Advise. Unadvise of an unknown cookie answers CONNECT_E_NOCONNECTION.
class QB_EXPORT ConnectionPoint : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, REFIID event_iid);
    ~ConnectionPoint() override;
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    const IID& event_iid() const { return iid_; }
    std::size_t SinkCount() const;
    // The sinks (each the event interface, as IUnknown) with their cookies, in cookie order. A
    // copy: a sink may unadvise while it is being called.
    std::vector<std::pair<DWORD, ComPtr<IUnknown>>> Sinks() const;
    // Calls fn(I*) for every sink; I is the point's event interface.
    template <class I, class F>
    void ForEachSink(F&& fn) const {
        for (const auto& [cookie, sink] : Sinks())
            fn(static_cast<I*>(static_cast<void*>(sink.get())));
    }

private:
    IConnectionPointContainer& container_;
    IID iid_;
    std::vector<ComPtr<IUnknown>> slots_;
};

// FindConnectionPoint over an object's points: the one for `iid` (with a reference), else
// CONNECT_E_NOCONNECTION.
QB_EXPORT HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPoint*> points, REFIID iid,
                                        IConnectionPoint** point);

}  // namespace com
}  // namespace pal
