#pragma once

// The script-bound rich edit (RichEdit).

#include <string>

#include "../controls/richedit.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCRichEdit : public scriptctl::ScriptBound<buCRichEdit, CRichEditEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCRichEdit> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;
    // The rich edit takes the font of a zoom layout (or one sent with lParam 1) as its default.
    bool TakesFont(pal::LPARAM lParam) override {
        IVDPContainer* container = static_cast<IVDPUIC*>(this)->GetContainer();
        return container != nullptr && (container->GetLayoutMode() == kLayoutZoom || lParam == 1);
    }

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
