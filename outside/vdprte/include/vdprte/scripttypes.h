#pragma once

// Two value types the engine provides for the control libraries' declarations:
//   "DateTime"  a date and time with a valid flag (a value type; properties nYear, nMonth, nDay,
//               nHour, nMinute, nSecond and bValid; constructors DateTime() (not valid) and
//               DateTime(int nYear, int nMonth, int nDay) (valid));
//   "ImageList" a reference-counted list of images (script handles ImageList@; the script can
//               create one and count its images with GetImageCount()). The images are the
//               owner's handles (bitmaps of the platform's GDI); the engine does not look
//               inside them. The list does not own them.

#include <cstdint>
#include <vector>

#include "qb/export.h"

namespace vdprte {

// "Htreeitem": a tree item as scripts hold it, the 32-bit id the tree control gives the item
// (0: no item). A value of 4 bytes that converts to uint, so scripts compare it with 0.
using Htreeitem = std::uint32_t;
static_assert(sizeof(Htreeitem) == 4);

struct DateTime {
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    bool bValid = false;
};
static_assert(sizeof(DateTime) == 28);

class QB_EXPORT ImageList {
public:
    // A new list with one reference.
    static ImageList* Create();
    int AddRef() { return ++ref_count_; }
    // The new count; the list is freed at zero.
    int Release();
    // Appends an image handle; its index.
    int Add(void* image);
    int Count() const { return static_cast<int>(images_.size()); }
    // The handle at `index`, null outside the list.
    void* At(int index) const;

private:
    ImageList() = default;
    ~ImageList() = default;
    int ref_count_ = 1;
    std::vector<void*> images_;
};

}  // namespace vdprte
