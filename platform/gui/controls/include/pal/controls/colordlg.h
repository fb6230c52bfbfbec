#pragma once

// CColorDialog: the colour chooser as a modal dialog (Qt's colour dialog, never the desktop's
// own). DoModal runs it owned by the parent's window and answers IDOK with the chosen colour in
// GetColor(), or IDCANCEL (the colour stays the initial one).

#include "pal/wnd.h"
#include "qb/export.h"

class QColorDialog;

namespace pal {

inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;

class QB_EXPORT CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog();
    CColorDialog(const CColorDialog&) = delete;
    CColorDialog& operator=(const CColorDialog&) = delete;

    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return color_; }
    // The colour the dialog shows; while the dialog runs it changes the shown colour.
    void SetCurrentColor(COLORREF color);

private:
    COLORREF color_;
    DWORD flags_;
    CWnd* parent_;
    QColorDialog* shown_ = nullptr;  // while DoModal runs
};

}  // namespace pal
