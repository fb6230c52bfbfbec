#pragma once

// Reference-counted objects with GUID interface ids: IUnknown and IClassFactory, a smart
// pointer, and the templates that make an object or a class factory short to write.
//
// An interface is an abstract class that derives from IUnknown (directly or through another
// interface) and names its id as `static constexpr IID kIid`.

#include <atomic>
#include <cstddef>
#include <tuple>
#include <utility>

#include "pal/com/guid.h"
#include "pal/com/hresult.h"
#include "pal/types.h"

namespace pal {

class IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Objects end in their own Release. The destructor is virtual for the few owners that delete
    // an interface object outright (a remote object deletes its interface proxies).
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{00000001-0000-0000-C000-000000000046}");

    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

namespace com {

// Holds one reference; copying adds one, destruction releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* p) : p_(p) {  // adds a reference
        if (p_ != nullptr) p_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }
    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }

    // Takes over a reference the caller owns.
    static ComPtr Attach(T* p) {
        ComPtr out;
        out.p_ = p;
        return out;
    }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(p_, nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }
    // For out parameters: releases what is held and returns the slot.
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    // QueryInterface for U::kIid.
    template <class U>
    HRESULT As(ComPtr<U>* out) const {
        if (p_ == nullptr) return E_POINTER;
        return p_->QueryInterface(U::kIid, out->put_void());
    }
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> out;
        As(&out);
        return out;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// An object that implements `Interfaces`: QueryInterface answers IUnknown and each interface's
// kIid, the count starts at 0 (MakeObject takes the first reference) and the object deletes
// itself when its count falls to 0. A class that implements more ids (a base interface of one
// of its interfaces) overrides QueryInterface and falls back on this one.
template <class... Interfaces>
class ComObject : public Interfaces... {
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (iid == IUnknown::kIid) {
            *object = GetUnknown();
        } else {
            static_cast<void>(
                ((iid == Interfaces::kIid && (*object = static_cast<Interfaces*>(this), true)) || ...));
        }
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The object's identity (its IUnknown through the first interface); no reference is added.
    IUnknown* GetUnknown() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

protected:
    ComObject() = default;
    ~ComObject() override = default;

private:
    std::atomic<ULONG> refs_{0};
};

// Makes an object and takes its first reference.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

namespace detail {
// Runs T's `HRESULT FinalConstruct()` when it has one (the second stage of construction, which
// may fail), then asks the object for `iid`.
template <class T>
HRESULT FinishCreate(const ComPtr<T>& object, REFIID iid, void** out) {
    if constexpr (requires(T & t) { t.FinalConstruct(); }) {
        const HRESULT hr = object->FinalConstruct();
        if (FAILED(hr)) return hr;
    }
    return object->QueryInterface(iid, out);
}
}  // namespace detail

// A class factory that makes a new T (default-constructed) for every CreateInstance.
// LockServer answers S_OK: libraries are never unloaded, so there is nothing to hold.
template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return detail::FinishCreate(MakeObject<T>(), iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// A class factory whose first CreateInstance makes the one T and every later one hands out the
// same object. The factory's own reference keeps the object until the factory goes (when its
// class object is revoked); it is not a client's reference.
template <class T>
class SingletonFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        if (!instance_) {
            ComPtr<T> made = MakeObject<T>();
            const HRESULT hr = detail::FinishCreate(made, iid, object);
            if (SUCCEEDED(hr)) instance_ = std::move(made);
            return hr;
        }
        return instance_->QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    T* instance() const { return instance_.get(); }

private:
    ComPtr<T> instance_;
};

}  // namespace com
}  // namespace pal
