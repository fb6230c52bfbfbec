#pragma once

// The public dialog: a titled dialog that paints text items above one or two image buttons,
// or frames a window the caller already has (the hosted window), which it borrows from its
// parent while it is open. Modal through the public-dialog exports; modeless as the quick-trade
// window, which deletes itself when its window is destroyed.

#include <QPointer>

#include <map>
#include <string>

#include "ltd/gdipaint.h"
#include "zelcommondlg/content.h"
#include "zeldrawing/titlewnd.h"

class QPainter;
class QFont;

namespace zelcommondlg {

// Hosted window -> dialog: wParam 1 OK, 2 Cancel, 10 resize (lParam: width, height).
inline constexpr pal::UINT UM_PUBLICDLG_COMMAND = 15013;
inline constexpr pal::WPARAM kPublicCommandOk = 1;
inline constexpr pal::WPARAM kPublicCommandCancel = 2;
inline constexpr pal::WPARAM kPublicCommandResize = 10;
// Dialog -> hosted window before a Cancel; kKeepOpen keeps the dialog.
inline constexpr pal::UINT UM_PUBLICDLG_ASKCANCEL = 14825;
inline constexpr pal::LRESULT kKeepOpen = 99;
// Dialog -> the hosted window's first parent, after an owned hosted window was closed.
inline constexpr pal::UINT UM_PUBLICDLG_HOSTEDCLOSED = 32498;

// Items of the paint base.
inline constexpr pal::WORD kPubItemClient = 0;
inline constexpr pal::WORD kPubItemText = 1;
inline constexpr pal::WORD kPubItemBand = 2;
inline constexpr pal::WORD kPubButtonSingle = 3;
inline constexpr pal::WORD kPubButtonFirst = 4;
inline constexpr pal::WORD kPubButtonSecond = 5;
inline constexpr pal::WORD kPubButtonGroup = 2;

// Display modes.
inline constexpr int kPubModeContent = 0;
inline constexpr int kPubModeList = 1;
inline constexpr int kPubModeLabelledList = 2;

class CPublicDlg : public CTitleDialog, public ltd::CBaseGdiPaint {
public:
    using Contents = std::map<std::string, pdn::CContent>;

    // Pixels per text line of a list item, and the gap between items.
    static constexpr int kLineHeight = 14;
    static constexpr int kItemGap = 8;

    explicit CPublicDlg(pal::CWnd* parent = nullptr);
    ~CPublicDlg() override;

    // Replaces the contents; adds "ok" and "cancel" captions when they are missing.
    void SetContents(Contents contents);
    const Contents& GetContents() const { return m_mapContents; }
    // The quick-trade form: modeless, placed from its current place, hosted window borrowed.
    void AttachHosted();
    // Resizes the window around its current centre.
    void ResizeKeepCentre(int width, int height);

    int m_bModeless = 0;
    int m_bOwnsHosted = 0;
    int m_bAskBeforeCancel = 0;
    std::string m_strTitle;
    pal::RECT m_rcSize{};  // only its width and height are used
    // Guarded: the quick-trade window outlives the caller's screen, and a hosted window may free
    // itself first; a pointer whose object is gone reads null.
    QPointer<pal::CWnd> m_pHosted;
    QPointer<pal::CWnd> m_pFirstParent;
    bool m_bHadFirstParent = false;  // the hosted window sat in a parent when borrowed
    pal::RECT m_rcHosted{};          // the hosted window's client rectangle when borrowed
    int m_nButtons = -1;
    int m_nDisplayMode = 0;

    // --- the paint base ---
    void RecalcLayout() override;
    void InitializeImages(pal::HINSTANCE module) override;
    int OnItemClick(pal::DWORD id) override;

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnInitDialog() override;

protected:
    void PostNcDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnPaint() override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnMouseLeave() override;

private:
    // Borrows the hosted window: remembers its parent, place and client rectangle.
    void BorrowHosted();
    void PublicCommand(pal::WPARAM wParam, pal::LPARAM lParam);
    // The item of a key, or a default item when it is missing (the contents stay as they are).
    const pdn::CContent& Item(const std::string& key) const;
    void PaintTexts(QPainter& painter, const QFont& regular, const QFont& bold) const;
    void PaintList(QPainter& painter, const QFont& regular, const QFont& bold, bool labels) const;
    // Whether the button's caption is drawn (only drawn buttons react).
    bool ButtonShown(pal::WORD number) const;

    Contents m_mapContents;
    pal::RECT m_rcHostedPlace{};  // where the hosted window sat in its first parent
};

// Draws `text` (CP949) in the rectangle; nothing for an empty rectangle. `flags`: 0x1000 one
// line, 0x4000 not clipped. Hotkey prefixes ('&') are hidden.
void PublicDlgDrawText(QPainter& painter, const QFont& font, const std::string& text, const pal::RECT& rc,
                       pal::COLORREF color, int halign, int valign, int flags);

}  // namespace zelcommondlg
