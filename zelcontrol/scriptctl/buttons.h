#pragma once

// The script-bound push button (Button), check box (CheckBox), radio group (RadioButton),
// group of small buttons (GroupButton) and split button (SplitButton).

#include "../controls/groupbutton.h"
#include "../controls/radio.h"
#include "../controls/skinbutton.h"
#include "../controls/splitbtn.h"
#include "../script/frame.h"
#include "vdprte/scripttypes.h"

namespace zelcontrol {

class QB_EXPORT buCButton : public scriptctl::ScriptBound<buCButton, CButtonEx> {
public:
    buCButton() = default;
    ~buCButton() override;
    // "Icon": the icon picker; lParam is the property text (std::string*), in and out.
    void OnDesignEdit(std::string name, pal::WPARAM word, pal::LPARAM text) override;
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCButton> PropertyRows();

    // CBT_PUSHDOWN 0, CBT_TOGGLE 1, CBT_POPUPMENU 2 (corner mark); other values are kept only.
    void SetButtonStyle(pal::UINT style);
    pal::UINT GetButtonStyle() const { return m_nStyle; }

    // The button keeps a reference to the list (given back when replaced or at its end).
    void SetImageList(vdprte::ImageList* list);
    vdprte::ImageList* GetImageList() const { return m_pImageList; }
    // The bitmap an image text names, null when it names none: "sys:<file>" a bitmap file of the
    // Screen folder (names with "/", "\\" or ".." are refused), "il:<index>" a copy of an image
    // of the image list. The caller owns the bitmap.
    pal::HBITMAP ImageFor(const std::string& text) const;
    // The script's SetImage: the in-image and the out-image, each by its own text; one
    // transparent colour (the out-image's) for both. Each text is read by its own prefix: a
    // "sys:" out-image does not make the in-image's "il:<index>" a file name, which would name a
    // file that is not there and leave the button without its picture.
    void SetImage(const std::string& image_in, pal::UINT trans_in, const std::string& image_out,
                  pal::UINT trans_out);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    pal::UINT m_nStyle = 0;
    vdprte::ImageList* m_pImageList = nullptr;
};

class QB_EXPORT buCCheck : public scriptctl::ScriptBound<buCCheck, CCheckEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCCheck> PropertyRows();

    // The border colour as last set (the plain check box keeps it without a reader).
    void PutBorderColor(PimColor color) {
        m_crBorderSet = color;
        SetBorderColor(color);
    }
    PimColor GetBorderColor() const { return m_crBorderSet; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    PimColor m_crBorderSet = ColorsetMakePimColor(18, 0.0f, 0.0f);
};

class QB_EXPORT buCRadio : public scriptctl::ScriptBound<buCRadio, CRadioEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCRadio> PropertyRows();
    pal::LRESULT SendCtrlEvent(int index) override;

    // 1 (CD_VERTICAL) or 0 (CD_HORIZONTAL); other values change nothing.
    void SetDirection(pal::UINT direction);
    pal::UINT GetDirection() { return GetVertical() != 0 ? 1 : 0; }
    // The items text as last set.
    void PutItems(std::string_view items);
    const std::string& Items() const { return m_strItems; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    std::string m_strItems;
};

class QB_EXPORT buCGroupButton : public scriptctl::ScriptBound<buCGroupButton, CGroupButton> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCGroupButton> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // The buttons, separators not counted.
    int ButtonCount() const;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

class QB_EXPORT buCSplitButton : public scriptctl::ScriptBound<buCSplitButton, CSplitButtonEx, CButtonEx> {
public:
    // 512 answers the push-button interface.
    void* MainInterface() { return static_cast<IButtonEx*>(this); }
    void OnDesignEdit(std::string name, pal::WPARAM word, pal::LPARAM text) override;
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCSplitButton> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

}  // namespace zelcontrol
