/*
 * Declares controls that run both as ordinary windows and as objects a script can drive. The
 * control classes derive from ScriptBound over a native control class, which supplies the window
 * behaviour, and add a script-facing layer on top. Settings arrive by two routes: as text by
 * property name, resolved through the static PropertyRows table, or through typed setters.
 * RegisterScriptType hands a class to the engine under a script name together with its static
 * Binding, so registration needs no object. The slider is the exception in structure, since the
 * object the script holds is an outer window and the trackbar is a member inside it.
 */
#pragma once

// The script-bound range controls: slider (SliderCtrl), spin button (SpinButton), horizontal
// and vertical scroll bars (HScrollBar, VScrollBar), progress bar (ProgressBar) and splitter
// bar (Splitter).

#include "../controls/bars.h"
#include "../controls/controls.h"
#include "../script/frame.h"

namespace zelcontrol {

// A plain window holding the slider: the trackbar is its child and fills it.
class QB_EXPORT buCSliderCtrl : public scriptctl::ScriptBound<buCSliderCtrl, scriptctl::CScriptWnd> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCSliderCtrl> PropertyRows();
    // A Win32 child window keeps its own enabled flag when its parent is disabled, which matters
    // here because the trackbar is a child.
    void put_Enable(int v) override;

    // The trackbar's values; 0 (and nothing written) while it has no window.
    int Get(pal::UINT message) const;
    void Set(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam);
    void SetDirection(pal::UINT direction);
    pal::UINT GetDirection() const;
    void SetTickMarks(bool on);
    bool GetTickMarks() const;
    void SetTickFrequency(int frequency);
    // Answered from the stored member, since a Win32 trackbar has a message to set the tick
    // frequency but none to read it back.
    int GetTickFrequency() const { return m_nTickFrequency; }
    void SetBackColor(PimColor color);
    PimColor GetBackColor() { return m_slider.GetBackColor(); }
    // The reference points into this object and must not be kept beyond its lifetime.
    CSliderCtrlEx& Slider() { return m_slider; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // A slider that was never created fails at the handle test, so IsWindow is asked only about a
    // real handle value.
    bool HasSlider() const { return m_slider.m_hWnd != 0 && m_slider.IsWindow(); }

    // Held by value: the C++ object exists as soon as the outer one does, while its window may
    // still be missing.
    CSliderCtrlEx m_slider;
    // Starts at 1, the trackbar's own default, so the getter agrees with the control before a
    // frequency is set.
    int m_nTickFrequency = 1;
    int m_nLastPos = 0;
};

class QB_EXPORT buCSpinButton : public scriptctl::ScriptBound<buCSpinButton, CSpinButtonEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCSpinButton> PropertyRows();
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

    // The corner colour: the colour the faces are painted in; the window is repainted.
    void SetCornerColor(PimColor color);
    PimColor GetCornerColor() const { return m_crCorner; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    PimColor m_crCorner = ColorsetMakePimColor(7, 0.0f, 0.0f);
};

// The scroll bar of both orientations: 0 horizontal, 1 vertical.
class QB_EXPORT buCScrollBar : public scriptctl::ScriptBound<buCScrollBar, CScrollBarEx> {
public:
    // Fixing the orientation in the constructor makes it known before CreateControlWindow can run.
    explicit buCScrollBar(pal::DWORD orientation) { SetOrientation(orientation); }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCScrollBar> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // Being static, it cannot look at an object's orientation, so the caller chooses the binding
    // with the flag.
    static const ScriptTypeBinding& Binding(bool vertical);
};

class QB_EXPORT buCHScrollBar : public buCScrollBar {
public:
    buCHScrollBar() : buCScrollBar(0) {}
    // Hides the base's one-argument form, so registration code can call Binding() without knowing
    // about orientations.
    static const ScriptTypeBinding& Binding() { return buCScrollBar::Binding(false); }
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

class QB_EXPORT buCVScrollBar : public buCScrollBar {
public:
    buCVScrollBar() : buCScrollBar(1) {}
    static const ScriptTypeBinding& Binding() { return buCScrollBar::Binding(true); }
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

class QB_EXPORT buCProgressCtrl : public scriptctl::ScriptBound<buCProgressCtrl, CProgressCtrlEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCProgressCtrl> PropertyRows();

    void SetMaximum(int value);
    int GetMaximum() const;
    void SetMinimum(int value);
    int GetMinimum() const;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

// The splitter leaves moving its panes to the container: code 7 to the window named by
// SetPane.
class QB_EXPORT buCSplitter : public scriptctl::ScriptBound<buCSplitter, CSplitterEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCSplitter> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void SetPane(pal::HWND parent, pal::HWND pane_a, pal::HWND pane_b) override;
    void MovePanes(int distance) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    // Zero stands for a window that has not been set. These three are plain handle values, and the
    // class declares no destructor that would release them.
    pal::HWND m_hNotice = 0;
    pal::HWND m_hFirst = 0;
    pal::HWND m_hSecond = 0;
};

}  // namespace zelcontrol
