#pragma once

// The launcher's own window classes: image buttons, flat edits with hint texts, the flat
// progress bar, the announcement view, the dialogs with a painted caption and the image holders.

#include <QImage>

#include <memory>
#include <string>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/controls/progress.h"
#include "pal/dialog.h"
#include "pal/wnd.h"

namespace qbstarter {

using pal::BOOL;
using pal::FALSE;
using pal::TRUE;

inline bool PtInRect(const pal::RECT* r, pal::POINT p) {
    return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// The module whose resources (images and strings) the launcher uses.
inline constexpr char kResourceModule[] = "QBStarter";
// The launcher's icon: its windows' and its desktop entries'.
inline constexpr unsigned kLauncherIcon = 0x81;
// A colour 0xAARRGGBB as the COLORREF of its RGB part.
constexpr pal::COLORREF ArgbColor(unsigned argb) {
    return pal::RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// One image; a failed load holds an empty 10 x 10 image.
class CGdiPlusBitmap {
public:
    virtual ~CGdiPlusBitmap() = default;
    virtual bool Load(const std::string& file, bool stream = false);
    const QImage& Image() const { return image_; }
    bool Loaded() const { return loaded_; }

protected:
    QImage image_{10, 10, QImage::Format_RGB888};
    bool loaded_ = false;
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    bool LoadPng(unsigned id);
};

// A text with its own colours (the hint of an edit).
class CUserStatic : public pal::CWnd {
public:
    void SetColors(pal::COLORREF text, pal::COLORREF back);

protected:
    void OnPaint() override;
    // A static text takes no mouse input: a click goes to the window beneath (the edit).
    pal::LRESULT OnNcHitTest(pal::CPoint) override { return pal::HTTRANSPARENT; }
    pal::COLORREF text_ = pal::RGB(153, 153, 153);
    pal::COLORREF back_ = pal::RGB(25, 27, 31);
};

class ncEdit2 : public pal::CEdit {
public:
    struct ColorSet {
        pal::COLORREF text, back, frame;
    };
    void SetColorSets(ColorSet normal, ColorSet focused, ColorSet disabled);
    // Shows `hint` while the edit is empty.
    void SetHint(const std::string& hint);
    bool HintShown() const;
    BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                       pal::LRESULT* result) override;

protected:
    void OnTextChanged() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnKillFocus(pal::CWnd* new_focus) override;
    void OnEnable(BOOL enable) override;

private:
    const ColorSet& Current() const;
    ColorSet normal_{pal::RGB(0, 0, 0), pal::RGB(255, 255, 255), pal::RGB(0, 0, 0)};
    ColorSet focused_{pal::RGB(0, 0, 0), pal::RGB(255, 255, 255), pal::RGB(0, 0, 0)};
    ColorSet disabled_{pal::RGB(153, 153, 153), pal::RGB(102, 102, 102), pal::RGB(153, 153, 153)};
    bool has_focus_ = false;
    std::unique_ptr<pal::CBrush> brush_;
    std::unique_ptr<CUserStatic> hint_;
};

class ncButton : public pal::CButton {
public:
    void SetImages(unsigned normal, unsigned hover, unsigned pressed);
    void SetColors(pal::COLORREF first, pal::COLORREF second);
    void SetBackgroundImage(const QImage& image);
    void SetDefault(bool is_default) { default_ = is_default; }
    bool Hovered() const { return hover_; }

protected:
    void OnPaint() override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;

private:
    QImage normal_, hover_image_, pressed_image_, disabled_;
    QImage background_;
    pal::COLORREF first_ = ArgbColor(0xFFFFFFFF);
    pal::COLORREF second_ = ArgbColor(0xFF1497F5);
    bool hover_ = false;
    bool pressed_ = false;
    bool default_ = false;
};

class ncProgress : public pal::CProgressCtrl {
protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(pal::CDC*) override { return TRUE; }
};

// The announcement view: shows a page of HTML from a local file (a remote address is opened in
// the user's browser by whoever asks for it, never fetched here). Posts 4027 to its parent once
// the page is ready; hidden until then.
class CSrcHtml : public pal::CWnd {
public:
    void Navigate(const std::string& address);
    const std::string& Address() const { return address_; }

protected:
    void OnPaint() override;

private:
    std::string address_ = "about:blank";
    std::string html_;
};

// A dialog whose caption strip and close box it paints itself.
class CTitleDialog : public pal::CDialog {
public:
    ~CTitleDialog() override;
    static constexpr int kCaptionHeight = 26;
    bool CloseBoxHot() const { return close_hot_; }

protected:
    void PrepareTemplate(const char* caption, int width, int height);
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(pal::CDC*) override { return TRUE; }
    void OnActivate(pal::UINT state, pal::CWnd* other, BOOL minimized) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnMouseLeave() override;
    // Draws the body under the caption.
    virtual void PaintBody(pal::CDC& dc, const pal::RECT& body);
    pal::RECT CloseBox() const;
    bool active_ = true;
    bool close_hot_ = false;
    bool close_pressed_ = false;
    std::unique_ptr<pal::CFont> font_;
    pal::HICON icon_ = nullptr;  // icon 0x81, destroyed with the dialog object
};

class CPasswordChangeDlg : public CTitleDialog {
public:
    explicit CPasswordChangeDlg(pal::CWnd* parent = nullptr);
    std::string m_strNewPassword;
    std::string m_strConfirm;
    ncEdit2 m_edCurrent, m_edNew, m_edConfirm;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    pal::CStatic labels_[5];
    ncButton ok_, cancel_;
};

class CResetPINDlg : public CTitleDialog {
public:
    explicit CResetPINDlg(pal::CWnd* parent = nullptr);
    std::string m_strNewPIN;
    ncEdit2 m_edPIN, m_edConfirm;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    pal::CStatic labels_[3];
    ncButton ok_, cancel_;
};

class CAboutDlg : public CTitleDialog {
public:
    explicit CAboutDlg(pal::CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    pal::CStatic text_[2];
    ncButton confirm_;
};

// Colour sets of the launcher's edits.
void ApplyLoginColors(ncEdit2& edit);
std::unique_ptr<pal::CFont> MakeFont(const char* face, int points, bool bold);

}  // namespace qbstarter
