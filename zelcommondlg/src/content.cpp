// The exported text item of the public dialogs.

#include "zelcommondlg/content.h"

#include <utility>

namespace zelcommondlg::pdn {

// Builds, copies and destroys a value made of a line count, a label and a text. The longer
// constructor also sets a colour and a bold flag; the shorter leaves both to the class's own
// initialisation.
CContent::CContent() = default;

CContent::CContent(int lines, std::string label, std::string text)
    : m_nLines(lines), m_strLabel(std::move(label)), m_strText(std::move(text)) {}

CContent::CContent(int lines, std::string label, std::string text, pal::COLORREF color, int bold)
    : m_nLines(lines),
      m_strLabel(std::move(label)),
      m_strText(std::move(text)),
      m_clrText(color),
      m_bBold(bold) {}

CContent::CContent(const CContent& other) = default;

CContent::~CContent() = default;

CContent& CContent::operator=(const CContent& other) = default;

}  // namespace zelcommondlg::pdn
