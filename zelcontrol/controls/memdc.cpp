// The double-buffer drawing context.

#include "memdc.h"

#include "pal/wnd.h"

namespace zelcontrol {

// The platform's device contexts draw in MM_TEXT only, so logical units are pixels: the clip box is
// the bitmap's size as it is, and the window origin alone puts the clip box's corner on the
// bitmap's first pixel (the mapping mode and extents have nothing further to copy). The platform's
// CDC answers IsPrinting FALSE whatever it draws on (only pal::CPrinterDC answers for its job, and
// not through a CDC pointer), so a printer context passed here would be buffered like a screen; no
// caller does that: every caller wraps the paint DC of a window. The printing branch stays for the
// form's sake.
CMemDC::CMemDC(pal::CDC* target) : m_pDC(target) {
    m_bMemDC = !target->IsPrinting();
    target->GetClipBox(&m_rect);
    if (m_bMemDC) {
        CreateCompatibleDC(target);
        const int width = m_rect.Width();
        const int height = m_rect.Height();
        // A bitmap needs at least one pixel; an empty clip box copies nothing back.
        m_bitmap.CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1);
        m_oldBitmap = SelectObject(&m_bitmap);
        SetWindowOrg(m_rect.left, m_rect.top);
    }
    // The background of the window the target draws on.
    pal::CWnd* wnd = target->GetWindow();
    if (wnd != nullptr && wnd->GetClassName() == pal::kDialogClassName) {
        FillSolidRect(&m_rect, pal::GetSysColor(pal::COLOR_3DFACE));
    } else if (wnd != nullptr && wnd->GetClassLongPtr(pal::GCL_HBRBACKGROUND) != 0) {
        const auto brush = wnd->GetClassLongPtr(pal::GCL_HBRBACKGROUND);
        if (brush <= 31) {
            // A system colour index plus one.
            FillSolidRect(&m_rect, pal::GetSysColor(static_cast<int>(brush) - 1));
        } else {
            FillRect(&m_rect, reinterpret_cast<pal::HBRUSH>(brush));
        }
    } else {
        FillSolidRect(&m_rect, target->GetBkColor());
    }
}

CMemDC::~CMemDC() {
    if (m_bMemDC) {
        if (m_rect.Width() > 0 && m_rect.Height() > 0) {
            m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left,
                          m_rect.top, pal::SRCCOPY);
        }
        SelectObject(m_oldBitmap);
    }
    m_bitmap.DeleteObject();
}

}  // namespace zelcontrol
