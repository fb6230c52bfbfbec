#pragma once

// Named events and mutexes shared between processes, with the Windows wait results.

#include <cstdint>
#include <memory>
#include <string_view>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

class QB_EXPORT NamedEvent {
public:
    NamedEvent();
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Creates or opens. The reset mode and initial state apply only when this call creates it.
    bool Open(std::string_view name, bool manual_reset, bool initial_state);
    bool OpenExisting(std::string_view name);
    bool AlreadyExisted() const;
    void Close();
    bool IsOpen() const;

    bool Set();    // auto-reset: releases one waiter, or stays set until one comes
    bool Reset();
    bool Pulse();
    DWORD Wait(DWORD timeout_ms);  // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class QB_EXPORT NamedMutex {
public:
    NamedMutex();
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool Open(std::string_view name, bool initially_owned = false);
    bool OpenExisting(std::string_view name);
    bool AlreadyExisted() const;
    void Close();
    bool IsOpen() const;

    // Recursive for the owning thread as on Windows; WAIT_ABANDONED when the owner died holding it.
    DWORD Wait(DWORD timeout_ms);
    bool Release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pal
