/*
 * Declares a self-painted edit window and the small colour interface through which its users hold
 * it. The window class implements both, keeps the text, caret and selection flag as private state,
 * and lets its WindowProc drive them. The public buffer and caret calls work on the same state as
 * the message handling.
 */
#pragma once

// The self-drawn edit (type 538): a single-line field with its own buffer of character cells,
// overwrite typing, the whole text selected on focus, and a caret placed by cells.

#include <string>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class IEditEx2 {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetFixedColors(int fixed) = 0;

protected:
    // Protected and not virtual, so code that holds an IEditEx2 pointer cannot delete the object
    // through it.
    ~IEditEx2() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CEditEx2 : public pal::CWnd,
                           public zelcontrol::IZelUnknownImpl<CEditEx2>,
                           public zelcontrol::IEditEx2 {
public:
    CEditEx2();
    ~CEditEx2() override;
    // The cast picks the IEditEx2 part of an object with several bases; the address may differ
    // from that of the object itself.
    void* MainInterface() { return static_cast<zelcontrol::IEditEx2*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CEditEx2)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetFixedColors(int fixed) override { m_bFixedColors = fixed; }

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual pal::LRESULT SendCtrlEvent2(pal::WPARAM wParam, pal::LPARAM lParam);

    void InitBuffer(int capacity);
    int SetCaretIndex(int index);
    void CaretFromPoint(int x);
    int IsLengthComplete() const;

    std::string Text() const { return std::string(m_buffer.data()); }
    int CaretIndex() const { return m_nCaret; }
    int CharWidth() const { return m_nCharWidth; }
    bool WholeSelected() const { return m_bAllSelected != 0; }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Redraw();
    void Paint(pal::CDC* dc);
    void DeleteAtCaret();
    int Length() const;

    PimColor m_crBack;
    PimColor m_crText;
    pal::HFONT m_hFont = nullptr;
    std::string m_strFormat;
    // Starts with one zero byte and not empty, because Text and Length read a terminated string
    // from data() even before InitBuffer has run.
    std::vector<char> m_buffer = std::vector<char>(1, 0);
    int m_nCapacity = 0;
    int m_nCharWidth = 7;
    int m_nCharHeight = 14;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nCaret = 0;
    int m_nBufferSize = 0;
    int m_bFocused = 0;
    int m_bAllSelected = 0;
    int m_nMinLength = 0, m_nMaxLength = 0;
    // Paint compares this with the current theme; under a theme other than 2, the first painting
    // therefore reloads the colour roles, unless the colours are fixed.
    int m_nTheme = 2;
    int m_bFixedColors = 0;
};

// The creator export of type 538: the main interface of a new self-drawn edit (count 1, no window).
QB_EXPORT_C zelcontrol::IEditEx2* zelCreateEdit2();
