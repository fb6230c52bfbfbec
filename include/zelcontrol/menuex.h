#pragma once

// The owner-drawn menu as other libraries take it: zelCreateMenu makes one (count 1); GetMenu
// gives the menu to fill and track; Destroy, then the release of its unknown, ends it.

#include "pal/controls/menu.h"
#include "pal/gdi.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"

namespace zelcontrol {

class IMenuEx {
public:
    virtual zelcore::IZelUnknown* GetUnknown() = 0;
    virtual pal::CMenu* GetMenu() = 0;
    virtual int LoadFromMenu(pal::CMenu* plain) = 0;
    virtual pal::BOOL InsertItem(int position, const char* text, pal::UINT flags, pal::UINT_PTR id) = 0;
    virtual pal::BOOL AppendItem(const char* text, pal::UINT flags, pal::UINT_PTR id) = 0;
    virtual pal::BOOL AppendSeparator(int style) = 0;
    virtual int ReleaseItem(int position, int unused) = 0;
    virtual pal::BOOL Destroy() = 0;
    virtual int SetMenuStyle(int style) = 0;
    virtual pal::COLORREF SetBackColor(pal::COLORREF color) = 0;
    virtual pal::COLORREF SetGutterColor(pal::COLORREF color) = 0;
    virtual pal::COLORREF SetSelectColor(pal::COLORREF color) = 0;
    virtual pal::COLORREF SetSelectBorderColor(pal::COLORREF color) = 0;
    virtual pal::COLORREF SetTextColor(pal::COLORREF color) = 0;
    virtual pal::HINSTANCE SetImageInstance(pal::HINSTANCE instance) = 0;

protected:
    ~IMenuEx() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IMenuEx* zelCreateMenu();
