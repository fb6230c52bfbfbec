#pragma once

// HRESULTs of the COM layer, with their Windows values (the common ones are in pal/types.h).

#include "pal/types.h"

namespace pal {

constexpr HRESULT MakeHresult(std::uint32_t value) {
    return static_cast<HRESULT>(value);
}

inline constexpr HRESULT E_HANDLE = MakeHresult(0x80070006u);

// Variants and arrays.
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000Du);

// Classes, their registration and activation.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHresult(0x80040151u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHresult(0x80080005u);

// Connection points.
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202u);

// Calls between processes.
inline constexpr HRESULT RPC_E_INVALID_DATAPACKET = MakeHresult(0x80010009u);
inline constexpr HRESULT RPC_E_CLIENT_CANTMARSHAL_DATA = MakeHresult(0x8001000Bu);
inline constexpr HRESULT RPC_E_CLIENT_CANTUNMARSHAL_DATA = MakeHresult(0x8001000Cu);
inline constexpr HRESULT RPC_E_SERVER_CANTMARSHAL_DATA = MakeHresult(0x8001000Du);
inline constexpr HRESULT RPC_E_SERVER_CANTUNMARSHAL_DATA = MakeHresult(0x8001000Eu);
inline constexpr HRESULT RPC_E_INVALIDMETHOD = MakeHresult(0x80010107u);
// The object's process has ended, or the object is no longer there for the caller.
inline constexpr HRESULT RPC_E_DISCONNECTED = MakeHresult(0x80010108u);
inline constexpr HRESULT RPC_E_WRONG_THREAD = MakeHresult(0x8001010Eu);

}  // namespace pal
