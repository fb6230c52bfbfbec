#pragma once

// The double-buffer drawing context of the control library: a paint handler wraps its paint DC
// in a CMemDC, draws into it, and the finished picture of the target's clip box is copied onto
// the target in one block transfer when the CMemDC goes out of scope. The buffer starts filled
// with the window's background: the 3-D face colour for dialogs, the class brush, or the
// target's background colour.

#include "pal/dc.h"
#include "pal/gdi.h"
#include "qb/export.h"

namespace zelcontrol {

class QB_EXPORT CMemDC : public pal::CDC {
public:
    explicit CMemDC(pal::CDC* target);
    ~CMemDC() override;
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // The target's clip box (logical units) that the buffer covers.
    const pal::CRect& GetRect() const { return m_rect; }

private:
    pal::BOOL m_bMemDC = pal::TRUE;
    pal::CBitmap m_bitmap;
    pal::CBitmap* m_oldBitmap = nullptr;
    pal::CDC* m_pDC = nullptr;
    pal::CRect m_rect;
};

}  // namespace zelcontrol
