#pragma once

// CMessageBoxX: the system message box with an optional check box under the message (the memo
// service's "Do not look again"), whose state the caller reads after DoModal. Built on the
// caller's stack for one DoModal call. AfxMessageBox shows a plain box over the main window.

#include <string>

#include "pal/types.h"
#include "qb/export.h"

class QB_EXPORT CMessageBoxX {
public:
    // Null caption: the application's name; null parent: the main window (or none).
    CMessageBoxX(const char* text, const char* caption, pal::UINT style, pal::HWND parent);

    // Asks for the check box with that text and initial state (non-zero: checked).
    void SetCheckBox(const char* text, int checked);
    // Shows the box: the button's ID (IDOK 1 ... IDNO 7), 0 when it could not be shown. Without
    // an icon in the style, OK and OK/Cancel get the exclamation mark, Yes/No(/Cancel) the
    // question mark. Afterwards `checked` holds the check box's final state.
    int DoModal();

    std::string caption;
    std::string text;
    pal::HWND ownerWnd = 0;
    pal::UINT style = 0;
    int hasCheckBox = 0;
    int checked = 0;
    std::string checkText;
};

// A plain box over the main window with the application's name as caption.
QB_EXPORT int AfxMessageBox(const char* text, pal::UINT type = 0);
