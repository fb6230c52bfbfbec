#pragma once

// The script-bound rich edit (RichEdit).

#include <string>

#include "frame.h"
#include "zelcontrol/richedit.h"

namespace zelcontrol {

class QB_EXPORT buCRichEdit : public scriptctl::ScriptBound<buCRichEdit, CRichEditEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCRichEdit> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;
    // The container of the script part: the rich edit sizes its default font by its layout.
    IVDPContainer* GetLayoutContainer() override { return static_cast<IVDPUIC*>(this)->GetContainer(); }

    void SetReadOnlyFlag(int on);
    int GetReadOnlyFlag() const { return m_bReadOnly; }
    // Streams `rtf` in as rich text, then applies the default font again.
    void SetRtfText(const std::string& rtf);
    void LineScroll(int lines);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    int m_bReadOnly = 0;
};

}  // namespace zelcontrol
