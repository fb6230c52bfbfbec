#pragma once

// The registry: typed values under keys, one store file per root.
//
// HKEY_CURRENT_USER lives in a per-user file (mode 0600) under $XDG_CONFIG_HOME
// (else ~/.config) "/quillbarrow/user.reg"; HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT
// live in "machine.reg" and "classes.reg" in the folder "registry" beside the folder
// that holds the pal library (the install root). $QB_REGISTRY_DIR, when set, holds all
// three files (tests point it at their own folder).
//
// Key paths use '\' between components; key and value names compare without regard
// to case (ASCII). Every operation re-reads the store when another process changed it,
// takes a lock shared between processes, and rewrites the file atomically.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

enum class HKEY : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY::ClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

// Value types with the Windows numbers.
enum class RegType : DWORD { String = 1, Binary = 3, Dword = 4 };

struct QB_EXPORT RegValue {
    RegType type = RegType::String;
    std::string data;  // String: the text without terminator; Dword: 4 bytes little-endian; Binary: bytes

    static RegValue FromString(std::string_view s) { return {RegType::String, std::string(s)}; }
    static RegValue FromDword(DWORD v);
    static RegValue FromBinary(std::string_view bytes) { return {RegType::Binary, std::string(bytes)}; }
    // The text of a String value; a Dword as its decimal text is NOT converted (nullopt).
    std::optional<std::string> AsString() const;
    std::optional<DWORD> AsDword() const;
};

class QB_EXPORT Registry {
public:
    // Each returns false (or nullopt / empty) on failure and sets pal::SetLastError
    // (ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_ACCESS_DENIED when the
    // store cannot be written, ERROR_INVALID_PARAMETER for a bad name).
    static bool KeyExists(HKEY root, std::string_view path);
    static bool CreateKey(HKEY root, std::string_view path);  // creates missing parents; true when present after
    static std::optional<RegValue> GetValue(HKEY root, std::string_view path, std::string_view name);
    static bool SetValue(HKEY root, std::string_view path, std::string_view name, const RegValue& value);  // creates the key
    static bool DeleteValue(HKEY root, std::string_view path, std::string_view name);
    // Deletes a key that has no subkeys (fails with ERROR_ACCESS_DENIED when it has some).
    static bool DeleteKey(HKEY root, std::string_view path);
    // Deletes a key and everything under it.
    static bool DeleteTree(HKEY root, std::string_view path);
    // Names as stored (first spelling wins), in insertion order.
    static std::optional<std::vector<std::string>> EnumKeys(HKEY root, std::string_view path);
    static std::optional<std::vector<std::string>> EnumValues(HKEY root, std::string_view path);

    // Convenience on top of the above.
    static std::optional<std::string> GetString(HKEY root, std::string_view path, std::string_view name);
    static std::optional<DWORD> GetDword(HKEY root, std::string_view path, std::string_view name);
    static bool SetString(HKEY root, std::string_view path, std::string_view name, std::string_view value);
    static bool SetDword(HKEY root, std::string_view path, std::string_view name, DWORD value);

    // The store file that backs a root (for diagnostics and tests).
    static std::string StorePath(HKEY root);
};

}  // namespace pal
