#pragma once

// The process-wide cache of GDI objects. A request is described by a text key; the object is
// made on the first request for its key and every later request returns the same handle with
// one more reference. ReleaseResource destroys the object when its count falls to zero.
// Handles are the platform's GDI handles: small numbers from a process-wide table.
//
// The cache has no lock: call it from the user-interface thread.

#include "pal/gdi.h"
#include "pal/resources.h"
#include "pal/types.h"
#include "qb/export.h"

// An image of a module's resources (numeric id: a `name` whose upper bits above 16 are zero,
// as MAKEINTRESOURCE makes it), of zeldrawing's own resources (no module, numeric id), or of
// a file (no module, `name` a path). Type 0 bitmap (HBITMAP), 1 icon, 2 cursor (HICON); a
// width and height of 0 keep the image's own size. 0 when it cannot be loaded.
QB_EXPORT_C void* GetImageResource(pal::HINSTANCE module, const char* name, pal::UINT type, int cx, int cy);
QB_EXPORT_C pal::HPEN GetPenResource(int style, int width, pal::COLORREF color);
QB_EXPORT_C pal::HBRUSH GetSolidBrushResource(pal::COLORREF color);
// The new reference count; -1 (last error 87) for a handle that is not cached.
QB_EXPORT_C int AddRefResource(void* handle);
// The new reference count, 0 when the object was destroyed; -1 (last error 87) for a handle
// that is not cached.
QB_EXPORT_C int ReleaseResource(void* handle);
// Destroys every cached object whatever its count.
QB_EXPORT_C void FreeAllResources();
// zeldrawing's own module: the store of the system's shared icons, bitmaps and PNG.
QB_EXPORT_C pal::HINSTANCE GetResourceInstance();

namespace zeldrawing {

// A numeric resource id in the form GetImageResource takes.
inline const char* MakeIntResource(pal::UINT id) {
    return reinterpret_cast<const char*>(static_cast<pal::UINT_PTR>(id & 0xFFFF));
}

}  // namespace zeldrawing
