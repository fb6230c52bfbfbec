#pragma once

// The resource store: icons, bitmaps, PNG and other typed resources, string tables and
// menus of a module, looked up by module and numeric id (or name).
//
// A module's resources are files in a folder named after the module under a resource root
// (<root>/<module>/). The default root is the "res" folder beside libpal_gui.so, which
// pal_add_resources (PalResources.cmake) fills from a module's folder in the source tree:
//
//   <module>/icon/<id>.ico | <id>.png      icons (an .ico may hold several sizes)
//   <module>/cursor/<id>.ico | <id>.png    cursors
//   <module>/bitmap/<id>.bmp | <id>.png    bitmaps
//   <module>/<type>/<id>.<any>             other types by name, e.g. png/9000.png
//   <module>/strings.txt                   string table: one "<id> <text>" a line (UTF-8;
//                                          \n, \t and \\ escapes; '#' starts a comment line)
//   <module>/menu/<id>.txt                 menu: one item a line, nesting by indentation:
//                                          "POPUP <text>", "<id> <text>" or "SEPARATOR"
//
// Type folders and names are matched without regard to case. Texts are returned as CP949
// bytes. A module is named by a handle (HINSTANCE) as on Windows; the handle of a name is
// the same for the whole process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pal/gdi.h"
#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"

class QImage;

namespace pal {

// Image types of LoadImage.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
// LoadImage flags.
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;

// One item of a menu resource. Popups have children and id 0; separators have the
// MF_SEPARATOR flag and no text.
struct MenuTemplateItem {
    UINT id = 0;
    UINT flags = 0;    // MF_POPUP (0x10), MF_SEPARATOR (0x800)
    std::string text;  // CP949
    std::vector<MenuTemplateItem> children;
};
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

class QB_EXPORT Resources {
public:
    // The handle of a module name (names compare without regard to case); never null.
    static HINSTANCE ModuleHandle(std::string_view module);
    // The module name of a handle; empty for a handle ModuleHandle did not give.
    static std::string ModuleName(HINSTANCE module);

    // Resource roots, searched in order; the default root comes last. Tests add their own.
    static void AddRoot(const std::string& folder);
    static void RemoveRoot(const std::string& folder);
    static std::string DefaultRoot();

    // The raw bytes of a resource of a type ("PNG", "icon", ...); nullopt when missing.
    static std::optional<std::string> LoadData(std::string_view module, std::string_view type, UINT id);
    static std::optional<std::string> LoadData(std::string_view module, std::string_view type,
                                               std::string_view name);
    // Decoded images; null images when missing or undecodable. An icon of several sizes gives
    // the one closest to the asked size (0: the largest), scaled to it when none matches.
    static QImage LoadImage(std::string_view module, std::string_view type, UINT id, int cx = 0, int cy = 0);
    static QImage LoadBitmap(std::string_view module, UINT id);
    static QImage LoadIcon(std::string_view module, UINT id, int cx = 0, int cy = 0);
    static QImage LoadPng(std::string_view module, UINT id);
    // A string of the module's table (CP949); nullopt when missing.
    static std::optional<std::string> LoadString(std::string_view module, UINT id);
    // A menu; nullopt when missing or malformed.
    static std::optional<std::vector<MenuTemplateItem>> LoadMenu(std::string_view module, UINT id);

    // Forgets what was read, so that changed files are read again.
    static void ClearCache();
};

// --- the Windows calls over the store (module handles from Resources::ModuleHandle) ---

QB_EXPORT HICON LoadIcon(HINSTANCE module, UINT id);
QB_EXPORT HBITMAP LoadBitmap(HINSTANCE module, UINT id);
// Copies the string into `buffer` (cut to size - 1 bytes, zero-terminated) and returns its
// length; 0 (and an empty buffer) when the string is missing.
QB_EXPORT int LoadString(HINSTANCE module, UINT id, char* buffer, int size);
// IMAGE_BITMAP gives an HBITMAP, IMAGE_ICON and IMAGE_CURSOR an HICON (as void*). With
// LR_LOADFROMFILE `name` is a file path and `module` is not used. cx, cy of 0 keep the
// image's own size (LR_DEFAULTSIZE: the system's icon size). Null when it cannot be loaded.
QB_EXPORT void* LoadImage(HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT flags);
QB_EXPORT void* LoadImage(HINSTANCE module, UINT id, UINT type, int cx, int cy, UINT flags);
// The size of an icon's image (its hot spot lies at the centre); (0, 0) for a bad handle.
QB_EXPORT SIZE GetIconSize(HICON icon);

}  // namespace pal
