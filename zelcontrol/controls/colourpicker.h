#pragma once

// The colour picker (type 539): a swatch button that opens a popup of 40 named colours with an
// optional "Automatic" box above and "More Colours..." box below (the colour dialog).

#include <QPointer>

#include <memory>
#include <string>

#include "pal/controls/button.h"
#include "pal/controls/tooltip.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zelcontrol/zelcontrol.h"

namespace zelcontrol {

// The picker's notices to its parent (wParam the colour, lParam the picker's control id) and
// the popup's to the picker (lParam 0).
inline constexpr pal::UINT CPN_SELCHANGE = 0x7E9;
inline constexpr pal::UINT CPN_DROPDOWN = 0x7EA;
inline constexpr pal::UINT CPN_CLOSEUP = 0x7EB;
inline constexpr pal::UINT CPN_SELENDOK = 0x7EC;
inline constexpr pal::UINT CPN_SELENDCANCEL = 0x7ED;

// The automatic choice (no colour).
inline constexpr pal::COLORREF CLR_AUTOMATIC = 0xFF000000;

class IColourPicker {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual pal::COLORREF GetSelectedColour() = 0;
    virtual void SetSelectedColour(pal::COLORREF colour) = 0;
    virtual void SetAutoText(const char* text) = 0;
    virtual void SetMoreText(const char* text) = 0;
    virtual void SetFollowPointer(pal::BOOL on) = 0;
    virtual pal::BOOL GetFollowPointer() = 0;
    virtual void SetColourTarget(int target) = 0;
    virtual int GetColourTarget() = 0;
    virtual void SetSwatchColour(pal::COLORREF colour) = 0;
    virtual pal::COLORREF GetSwatchColour() = 0;
    virtual void SetCaptionColour(pal::COLORREF colour) = 0;
    virtual pal::COLORREF GetCaptionColour() = 0;

protected:
    ~IColourPicker() = default;
};

}  // namespace zelcontrol

// The popup: created visible at a screen point with the mouse captured; reports to the picker
// and destroys (and deletes) itself when a choice ends.
class QB_EXPORT CColourPopup : public pal::CWnd {
public:
    CColourPopup(pal::POINT at, pal::COLORREF colour, pal::CWnd* picker, const char* auto_text,
                 const char* more_text);
    ~CColourPopup() override;
    // Whether the window was made (a popup without one reports nothing).
    bool IsMade() const { return IsWindow(); }

    int HotIndex() const { return m_nHotIndex; }
    int ChosenIndex() const { return m_nStartIndex; }
    pal::RECT CellRect(int index) const;
    const pal::RECT& AutoBox() const { return m_rcAutoBox; }
    const pal::RECT& MoreBox() const { return m_rcMoreBox; }
    pal::CToolTipCtrl& Tips() { return m_tips; }
    static const char* ColourName(int index);
    static pal::COLORREF ColourOf(int index);

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

protected:
    void OnPaint() override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnKeyDown(pal::UINT key, pal::UINT repeat, pal::UINT flags) override;

private:
    void Layout(pal::POINT at);
    void ChangeSelection(int index);
    void EndSelection(pal::UINT message);
    void DrawCell(pal::CDC* dc, int index);
    pal::COLORREF ColourAt(int index) const;

    static constexpr int kCount = 40;
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;
    int m_nCellSize = 18;
    int m_nMargin = 2;
    int m_nHotIndex = -1;
    int m_nStartIndex = -1;
    std::string m_strAutoText, m_strMoreText;
    pal::RECT m_rcMoreBox{}, m_rcAutoBox{}, m_rcPopup{};
    pal::CFont* m_pFont = nullptr;
    pal::HFONT m_hOwnFont = nullptr;  // the library's font, a reference taken here
    pal::COLORREF m_crStart = 0, m_crResult = 0;
    pal::CToolTipCtrl m_tips;
    // The picker may go while the popup waits on the colour dialog (its screen freeing it): the
    // popup reports only to a picker that is still there.
    QPointer<pal::CWnd> m_pPicker;
    pal::BOOL m_bDialogOpen = pal::FALSE;
    int m_nPickerHeight = 0;
};

class QB_EXPORT CColourPicker : public pal::CButton,
                                public zelcontrol::IZelUnknownImpl<CColourPicker>,
                                public zelcontrol::IColourPicker {
public:
    CColourPicker();
    ~CColourPicker() override;
    void* MainInterface() { return static_cast<zelcontrol::IColourPicker*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CColourPicker)

    pal::COLORREF GetSelectedColour() override {
        return m_nColourTarget == 1 ? GetCaptionColour() : GetSwatchColour();
    }
    void SetSelectedColour(pal::COLORREF colour) override;
    void SetAutoText(const char* text) override { m_strAutoText = text ? text : ""; }
    void SetMoreText(const char* text) override { m_strMoreText = text ? text : ""; }
    void SetFollowPointer(pal::BOOL on) override { m_bFollowPointer = on; }
    pal::BOOL GetFollowPointer() override { return m_bFollowPointer; }
    void SetColourTarget(int target) override { m_nColourTarget = target; }
    int GetColourTarget() override { return m_nColourTarget; }
    void SetSwatchColour(pal::COLORREF colour) override;
    pal::COLORREF GetSwatchColour() override { return m_crSwatch; }
    void SetCaptionColour(pal::COLORREF colour) override;
    pal::COLORREF GetCaptionColour() override { return m_crCaption; }

    pal::BOOL IsPopupOpen() const { return m_bPopupOpen; }
    const pal::RECT& ArrowRect() const { return m_rcArrow; }

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void PreSubclassWindow() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Redraw();
    void LayoutArrow();
    void OnClicked();
    // The popup is owned by the screen: it is closed when the picker goes.
    void ClosePopup();
    void Notify(pal::UINT message, pal::COLORREF colour);

    QPointer<CColourPopup> m_pPopup;  // the open popup (it frees itself)
    pal::BOOL m_bPopupOpen = pal::FALSE;
    pal::BOOL m_bFollowPointer = pal::FALSE;
    pal::COLORREF m_crSwatch;
    pal::COLORREF m_crCaption;
    int m_nColourTarget = 2;
    pal::RECT m_rcArrow{};
    std::string m_strAutoText = "Automatic";
    std::string m_strMoreText = "More Colours...";
};

QB_EXPORT_C zelcontrol::IColourPicker* zelCreateColourPicker();
