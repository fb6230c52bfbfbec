#pragma once

// The main program's own window controls and drawing helpers: the push button, check box,
// framed edit and group frame of its dialogs, an invisible wait dialog, the tray icon and the
// colour functions.

#include <QImage>
#include <memory>
#include <string>

#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/dc.h"
#include "pal/dialog.h"
#include "pal/wnd.h"

namespace qbmain {

// Packed HLS: hue in byte 0 (0..255 for 0..360 degrees), lightness in byte 1, saturation in
// byte 2.
pal::DWORD RgbToHls(pal::COLORREF rgb);
pal::COLORREF HlsToRgb(pal::DWORD hls);
// Moves the lightness towards 255 (positive percent) or scales it (negative); a negative
// saturation percent scales the saturation; the hue is kept.
pal::COLORREF AdjustColor(int lightness_percent, int saturation_percent, pal::COLORREF rgb);
// COLORREF 0x00BBGGRR as ARGB 0xFFRRGGBB.
std::uint32_t ToArgb(pal::COLORREF rgb);

// The bold font of the dialogs ("Kib Text", or the generic sans-serif family), in points.
pal::CFont* BoldFont(int points);

// A push button drawn by the program: a white face with a grey gradient, a 3D frame, hover and
// focus frames, its text centred; a click sends WM_COMMAND (id, BN_CLICKED) to the parent. It is
// the platform's push button underneath, so that the keyboard works it as any push button: Space
// on it while it has the focus presses it and clicks it when let go.
class ncButton : public pal::CButton {
public:
    ncButton() = default;
    ~ncButton() override;
    using pal::CWnd::Create;
    bool Create(const char* text, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    // The picture ids of the three states; the disabled one is always 8052. The program ships
    // none of these pictures (its resources hold the frame's own images only), so a picture
    // button is drawn from the faces of SetFaces, which every caller gives with the ids.
    void SetImages(int normal, int pressed, int hover);
    void SetText(const char* text);
    // ARGB colours of the text at rest and hovered, on the picture faces (the drawn white face
    // keeps its dark text).
    void SetColors(std::uint32_t text, std::uint32_t hover);
    void SetDefault(bool is_default) { default_ = is_default; }
    bool IsDefault() const { return default_; }
    // A flat picture button: the colour of the parent under it, then a face of its own for each
    // state (ARGB: normal, pressed, hover); `cross` draws a close mark in the text colour.
    void SetFaces(pal::COLORREF backdrop, std::uint32_t normal, std::uint32_t pressed, std::uint32_t hover,
                  bool cross = false);
    bool IsHovering() const { return hover_; }
    std::uint32_t TextColor() const { return text_color_; }

protected:
    void OnPaint() override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnTimer(pal::UINT_PTR id) override;
    pal::LRESULT DefWindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void PaintFlat(pal::CDC& dc, const pal::RECT& rc);
    // Held down by the mouse or by Space.
    bool Held() const { return pressed_ || (GetState() & pal::BST_PUSHED) != 0; }

    int images_[3] = {};
    bool flat_ = false;
    bool cross_ = false;
    pal::COLORREF backdrop_ = 0;
    std::uint32_t faces_[3] = {};
    std::uint32_t text_color_ = 0xFFFFFFFF;
    std::uint32_t hover_color_ = 0xFF1497F5;
    // The outer corner pixels of the drawn face: top left, top right, bottom left, bottom right.
    pal::COLORREF corner_colors_[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    bool pressed_ = false;
    bool hover_ = false;
    bool default_ = false;
};

// A check box drawn by the program; a click toggles it and tells the parent.
class ncCheck : public pal::CWnd {
public:
    ~ncCheck() override;
    using pal::CWnd::Create;
    bool Create(const char* text, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    void SetCheck(int state);
    int GetCheck() const { return check_; }
    void SetBackColor(pal::COLORREF color) { back_ = color; }

protected:
    void OnPaint() override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;

private:
    int check_ = 0;
    bool pressed_ = false;
    pal::COLORREF back_ = 0xFFFFFF;
};

// An edit with inner margins and three colour sets (normal, focused, disabled; -1 takes the
// normal value): its text and background answer its colour request in the current set, and its
// frame is painted in it.
class ncEdit2 : public pal::CEdit {
public:
    struct Colors {
        pal::COLORREF text = 0;
        pal::COLORREF back = 0xFFFFFF;
        pal::COLORREF frame = 0;
    };
    ~ncEdit2() override;
    using pal::CEdit::Create;
    bool Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id,
                const pal::RECT& margins);
    void SetColors(const Colors& normal, const Colors& focused, const Colors& disabled);
    const Colors& Current() const { return current_; }

protected:
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnKillFocus(pal::CWnd* new_focus) override;
    void OnEnable(pal::BOOL enable) override;
    void OnPaint() override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

private:
    void Use(const Colors& set);
    Colors normal_, focused_, disabled_, current_;
    // A solid brush of the current background, renewed with the set.
    std::unique_ptr<pal::CBrush> brush_;
};

// A group frame with its text in a gap of the top line.
class ncGroup : public pal::CWnd {
public:
    ~ncGroup() override;
    using pal::CWnd::Create;
    bool Create(const char* text, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id,
                pal::COLORREF frame);

protected:
    void OnPaint() override;

private:
    pal::COLORREF frame_ = 0xC6C6C6;
};

// An invisible modal dialog: a modal loop with nothing on the screen, ended by EndDialog.
class CNullDlg : public pal::CDialog {
public:
    CNullDlg();
    pal::BOOL OnInitDialog() override;
};

// The notification-area icon: a tip, a double-click and a right-button release reported to
// the window as WM_APP + 0x165 (lParam the mouse message).
class CTrayIcon {
public:
    CTrayIcon();
    ~CTrayIcon();
    // Shows `icon` (the caller keeps it) in the notification area, where the desktop has one.
    bool Add(pal::CWnd* wnd, pal::HICON icon);
    void Remove();
    bool Added() const { return wnd_ != 0; }
    // The picture the notification area is given (null before Add and after Remove).
    QImage Picture() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    pal::HWND wnd_ = 0;
};

inline constexpr pal::UINT WM_TRAYICON = 0x8000 + 0x165;

// The way back to a locked frame on any desktop: while the frame lies iconified by the lock, a
// small window of its own at the bottom left of the screen, whose button (or closing it) asks
// the frame for the restore, the road that asks for the unlock.
class CLockedIcon : public pal::CWnd {
public:
    CLockedIcon();
    ~CLockedIcon() override;
    bool Open(pal::CWnd* frame);
    void Close();

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnClose() override;

private:
    void AskForTheRestore();
    pal::HWND frame_ = 0;
    std::unique_ptr<pal::CButton> button_;
};

}  // namespace qbmain
