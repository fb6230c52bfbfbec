/*
 * Two rich edit windows are declared here, each joining the pal rich edit to an abstract interface
 * through which callers set colours and exchange UTF-8 text. MainInterface hands out that
 * interface as an untyped pointer. Setters with a body here only store a value or pass it to a
 * private helper, and the getters read the same member back. Window messages enter through
 * PreTranslateMessage and WindowProc and work on those same members. The free functions between
 * the interfaces and the classes take a bare pal control, so they serve either class.
 */
#pragma once

// The rich edits of screens: CRichEditEx (type 526, the script form's base: theme back colour,
// UTF-8 text, loading RTF or plain files and saving text, editing shortcuts, a Copy/Cut/Paste/
// Select All menu, focus events) and CZelRichEditCtrl (type 546: a rich edit that makes its own
// window, with a one-pixel frame of a colour per side, its first line centred vertically and the
// Enter key told to its owner).

#include <string>

#include "pal/controls/richedit.h"
#include "zelcontrol/editex.h"  // the input modes (CIME_*)
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// Colours are PimColor here but pal::COLORREF in the other interface, so code written for one
// control does not carry over to the other unchanged.
class IRichEditEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual pal::BOOL LoadFile(const char* path) = 0;
    virtual pal::BOOL SaveFile(const char* path) = 0;
    virtual void ScrollEnd() = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetKeepColors(int keep) = 0;
    virtual void SetFont(int unused) = 0;
    virtual std::string GetText(int unused) = 0;
    virtual void SetText(const std::string& utf8, int unused) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile; the
    // object has to be ended through its class.
    ~IRichEditEx() = default;
};

class IZelRichEditCtrl {
public:
    ZELCONTROL_INTERFACE_HEAD;
    // The only creation call in either interface: the parent comes first and the style last.
    virtual pal::BOOL Create(pal::CWnd* parent, const pal::RECT& rect, pal::UINT id, pal::DWORD style) = 0;
    virtual void SetBackColor(pal::COLORREF color) = 0;
    virtual pal::COLORREF GetBackColor() = 0;
    virtual void SetForeColor(pal::COLORREF color) = 0;
    virtual pal::COLORREF GetForeColor() = 0;
    virtual void SetBorderColorLeft(pal::COLORREF color) = 0;
    virtual pal::COLORREF GetBorderColorLeft() = 0;
    virtual void SetBorderColorTop(pal::COLORREF color) = 0;
    virtual pal::COLORREF GetBorderColorTop() = 0;
    virtual void SetBorderColorRight(pal::COLORREF color) = 0;
    virtual pal::COLORREF GetBorderColorRight() = 0;
    virtual void SetBorderColorBottom(pal::COLORREF color) = 0;
    virtual pal::COLORREF GetBorderColorBottom() = 0;
    virtual std::string GetText(int unused) = 0;
    virtual void SetText(const std::string& utf8, int unused) = 0;
    virtual void ResetColors() = 0;
    virtual void SetFont(int unused) = 0;
    virtual void SetBorderColor(pal::COLORREF color) = 0;
    virtual void SetKeepColors(int keep) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    // As with the other interface, callers cannot delete the control through this type.
    ~IZelRichEditCtrl() = default;
};

// The three routines both rich edits share.
QB_EXPORT std::string RichEditGetUtf8(pal::CRichEditCtrl* edit);
QB_EXPORT void RichEditSetUtf8(pal::CRichEditCtrl* edit, const std::string& utf8);
QB_EXPORT void RichEditCentreFirstLine(pal::CRichEditCtrl* edit);

}  // namespace zelcontrol

class QB_EXPORT CRichEditEx : public pal::CRichEditCtrl,
                              public zelcontrol::IZelUnknownImpl<CRichEditEx>,
                              public zelcontrol::IRichEditEx {
public:
    // Commands of the context menu.
    static constexpr pal::UINT kCmdCopy = 100, kCmdPaste = 101, kCmdSelectAll = 102, kCmdCut = 103;

    CRichEditEx();
    ~CRichEditEx() override;
    // The cast shifts the pointer to the interface's part of the object. Returning plain `this` as
    // void* would give the start of the object instead, and a caller casting it back to the
    // interface would call through the wrong table.
    void* MainInterface() { return static_cast<zelcontrol::IRichEditEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CRichEditEx)

    pal::BOOL LoadFile(const char* path) override;
    pal::BOOL SaveFile(const char* path) override;
    void ScrollEnd() override;
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crFore; }
    // Only records the flag, exactly as passed: no colour is loaded and nothing is redrawn by this
    // call.
    void SetKeepColors(int keep) override { m_bKeepColors = keep; }
    void SetFont(int unused) override;
    std::string GetText(int unused) override;
    void SetText(const std::string& utf8, int unused) override;

    void SetImeMode(int mode);
    int GetImeMode() const { return m_nImeMode; }
    // Virtual, so a derived edit can send its events by another route.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    // Whether WM_SETFONT (lParam as sent) sets the text's default font; a plain rich edit keeps
    // its own. The script-bound edit answers from its container's layout.
    virtual bool TakesFont(pal::LPARAM lParam) {
        (void)lParam;
        return false;
    }
    // Runs one command of the context menu.
    void OnMenuCommand(pal::UINT command);

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    // The answer for the parent goes out through `result`, while the return value tells whether
    // the notification was handled here.
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void ContextMenu(pal::CWnd* owner, int x, int y);
    void Redraw();

    int m_nImeMode = zelcontrol::CIME_DEFAULT;
    pal::HFONT m_hFont = nullptr;
    // The two colours have no initialiser, unlike the members around them, so their first values
    // come from the constructor or from PimColor itself.
    PimColor m_crBack;
    PimColor m_crFore;
    int m_nTheme = 2;
    int m_bKeepColors = 0;
};

class QB_EXPORT CZelRichEditCtrl : public pal::CRichEditCtrl,
                                   public zelcontrol::IZelUnknownImpl<CZelRichEditCtrl>,
                                   public zelcontrol::IZelRichEditCtrl {
public:
    CZelRichEditCtrl();
    ~CZelRichEditCtrl() override;
    // Casts to the interface before the type is lost, because the interface part does not lie at
    // the start of the object.
    void* MainInterface() { return static_cast<zelcontrol::IZelRichEditCtrl*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CZelRichEditCtrl)

    using pal::CRichEditCtrl::Create;
    // An overload declared here hides the inherited ones of the same name; the using declaration
    // above keeps those callable.
    pal::BOOL Create(pal::CWnd* parent, const pal::RECT& rect, pal::UINT id, pal::DWORD style) override;
    // The colour setters with a body pass their member by reference to Store, so whatever a colour
    // change entails has one place to live. A new colour should take the same route.
    void SetBackColor(pal::COLORREF color) override { Store(m_crBack, color); }
    pal::COLORREF GetBackColor() override { return m_crBack; }
    void SetForeColor(pal::COLORREF color) override { Store(m_crFore, color); }
    pal::COLORREF GetForeColor() override { return m_crFore; }
    void SetBorderColorLeft(pal::COLORREF color) override { Store(m_crLeft, color); }
    pal::COLORREF GetBorderColorLeft() override { return m_crLeft; }
    void SetBorderColorTop(pal::COLORREF color) override { Store(m_crTop, color); }
    pal::COLORREF GetBorderColorTop() override { return m_crTop; }
    void SetBorderColorRight(pal::COLORREF color) override { Store(m_crRight, color); }
    pal::COLORREF GetBorderColorRight() override { return m_crRight; }
    void SetBorderColorBottom(pal::COLORREF color) override { Store(m_crBottom, color); }
    pal::COLORREF GetBorderColorBottom() override { return m_crBottom; }
    std::string GetText(int unused) override;
    void SetText(const std::string& utf8, int unused) override;
    void ResetColors() override;
    void SetFont(int unused) override;
    void SetBorderColor(pal::COLORREF color) override;
    void SetKeepColors(int keep) override { m_bKeepColors = keep; }
    // Stores the number only; colours already held stay as they are until other code acts on it.
    void SetColorSet(int colorset) override { m_nColorSet = colorset; }

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // `field` has to be one of this object's own colour members, since the value is meant to
    // outlast the call.
    void Store(pal::COLORREF& field, pal::COLORREF value);
    void PaintFrame();

    // None of the six colours has an initialiser, so the constructor has to fill them before the
    // first paint reads them. A colour added here needs its line there too.
    pal::COLORREF m_crBack;
    pal::COLORREF m_crFore;
    pal::COLORREF m_crLeft;
    pal::COLORREF m_crTop;
    pal::COLORREF m_crRight;
    pal::COLORREF m_crBottom;
    int m_bKeepColors = 0;
    int m_nColorSet = 0;
};
