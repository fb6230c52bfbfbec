#pragma once

// The script-bound picture box (PictureBox): a picture from a source text or from the script's
// bytes; clicks and double clicks run the script's events.

#include "../controls/picture.h"
#include "../script/frame.h"

namespace AngelScript {
class CScriptArray;
}

namespace zelcontrol {

class QB_EXPORT buCPictureBox : public scriptctl::ScriptBound<buCPictureBox, CPictureBoxEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCPictureBox> PropertyRows();
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

    // The picture from the first `size` bytes of a script array; false (picture unchanged)
    // without an array or when it holds fewer bytes.
    bool LoadImageFromData(AngelScript::CScriptArray* bytes, int size);
    using CPictureBoxEx::LoadImageFromData;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

}  // namespace zelcontrol
