#pragma once

// One text item of the public dialogs (exported class). Caller and library share the C++
// run-time: the texts cross the library boundary as std::string.

#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace zelcommondlg::pdn {

class QB_EXPORT CContent {
public:
    CContent();
    // Colour 0, not bold.
    CContent(int lines, std::string label, std::string text);
    CContent(int lines, std::string label, std::string text, pal::COLORREF color, int bold);
    CContent(const CContent& other);
    virtual ~CContent();
    CContent& operator=(const CContent& other);

    int m_nLines = 1;                 // height in text lines
    std::string m_strLabel = "none";  // the item's label
    std::string m_strText = "none";   // the item's text
    pal::COLORREF m_clrText = 0;      // text colour
    int m_bBold = 0;                  // non-zero: the bold font
};

}  // namespace zelcommondlg::pdn
