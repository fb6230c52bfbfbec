#pragma once

// A bitmap of the library's resources drawn with a transparent background: the colour of its
// top-left pixel is the colour that lets the background show through.

#include <QImage>

#include "pal/dc.h"
#include "pal/gdi.h"

class CTransBmp : public pal::CBitmap {
public:
    CTransBmp() = default;
    ~CTransBmp() override;
    CTransBmp(const CTransBmp&) = delete;
    CTransBmp& operator=(const CTransBmp&) = delete;

    // Loads bitmap `id` of the library's resources in place of the one held; FALSE when missing.
    pal::BOOL LoadBitmap(pal::UINT id);
    // Drops the bitmap and its mask.
    void Release();
    bool HasBitmap() const { return m_hObject != nullptr; }

    // The bitmap's size, read once.
    int GetWidth();
    int GetHeight();
    // Draws the bitmap at (x, y), leaving the pixels of the transparent colour untouched.
    void DrawTrans(pal::CDC* dc, int x, int y);

private:
    // The picture with the top-left colour made transparent.
    void CreateMask();

    int m_nWidth = 0;
    int m_nHeight = 0;
    QImage m_mask;
};
