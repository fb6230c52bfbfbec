/*
 * Paints the launcher's own controls and small dialogs by hand on top of the pal window classes.
 * Mouse, focus and activation handlers record state in members and ask for a repaint or show and
 * hide the hint; the OnPaint methods then draw the control from those members. The dialogs build
 * on CTitleDialog: the constructor fills the window template, the base OnInitDialog sets font and
 * icon, and the derived one then creates its child controls with that font. The password and PIN
 * dialogs hand their entries out through members that OnOK fills, to be read once the dialog has
 * ended with IDOK.
 */
#include "starter_controls.h"

#include <QFile>
#include <QPainter>
#include <QTextDocument>

#include <cstring>

#include "pal/controls.h"
#include "pal/debug.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/resources.h"
#include "pal/text.h"

namespace qbstarter {

namespace {

QImage Png(unsigned id) {
    return pal::Resources::LoadPng(kResourceModule, id);
}

// Draws the border alone and leaves the inside as it is, so it has to come after the fill of the
// same area.
void FrameColor(pal::CDC& dc, const pal::RECT& rc, pal::COLORREF color) {
    pal::CBrush brush(color);
    dc.FrameRect(&rc, &brush);
}

}  // namespace

// Points become pixels at 96 dpi, in whole numbers: 9 points give 9 * 96 / 72 = 12, 12 points give
// 16. The minus sign asks for the height of the letters themselves instead of the whole line cell.
// The caller owns the font and must keep it alive while a window or a device context uses it.
std::unique_ptr<pal::CFont> MakeFont(const char* face, int points, bool bold) {
    auto font = std::make_unique<pal::CFont>();
    pal::LOGFONT lf;
    lf.lfHeight = -(points * 96 / 72);
    lf.lfWeight = bold ? pal::FW_BOLD : pal::FW_NORMAL;
    // At most one byte less than the field is copied, so a long face name is cut and never runs
    // over the field's last byte.
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    font->CreateFontIndirect(&lf);
    return font;
}

// --- images ---

bool CGdiPlusBitmap::Load(const std::string& file, bool stream) {
    (void)stream;  // both forms read the file whole
    // Cleared first, so a failed reload does not keep the flag of an earlier picture.
    loaded_ = false;
    const auto path = pal::FindFileNoCase(file);
    QImage image;
    if (!path) {
        pal::OutputDebugString("QBStarter : Error - File not found (" + file + ")");
    } else {
        image.load(QString::fromStdString(*path));
    }
    // A missing file and one that can't be decoded both end here. A 10 by 10 black square takes
    // the picture's place, so image_ can still be drawn; only the return value and loaded_ tell of
    // the failure.
    if (image.isNull()) {
        image_ = QImage(10, 10, QImage::Format_RGB888);
        image_.fill(Qt::black);
        return false;
    }
    image_ = image;
    loaded_ = true;
    return true;
}

bool CGdiPlusBitmapResource::LoadPng(unsigned id) {
    const QImage image = Png(id);
    loaded_ = !image.isNull();
    if (loaded_) image_ = image;
    return loaded_;
}

// --- hint text ---

void CUserStatic::SetColors(pal::COLORREF text, pal::COLORREF back) {
    text_ = text;
    back_ = back;
    Invalidate();
}

// Fills its whole area before the text, as the hint lies over the edit. The font is the parent's,
// so the hint matches the letters typed into the edit.
void CUserStatic::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, back_);
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(text_);
    pal::CFont* old = dc.SelectObject(GetParent() ? GetParent()->GetFont() : nullptr);
    // DT_NOPREFIX shows an "&" in the hint as a letter instead of underlining the next one.
    dc.DrawText(GetWindowText(), &rc, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    if (old) dc.SelectObject(old);
}

// --- flat edit ---

void ncEdit2::SetColorSets(ColorSet normal, ColorSet focused, ColorSet disabled) {
    normal_ = normal;
    focused_ = focused;
    disabled_ = disabled;
    Invalidate();
}

// Disabled is tested first, so an edit that is disabled while has_focus_ is still set gets the
// disabled colours.
const ncEdit2::ColorSet& ncEdit2::Current() const {
    if (!IsWindowEnabled()) return disabled_;
    return has_focus_ ? focused_ : normal_;
}

// Answers the colour request made before the edit is drawn: wParam carries the device context, and
// the brush for the background goes back through `result`. Other messages pass to the base class.
BOOL ncEdit2::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    if (message != pal::WM_CTLCOLOREDIT) return pal::CEdit::OnChildNotify(message, wParam, lParam, result);
    pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam));
    const ColorSet& set = Current();
    if (dc) {
        dc->SetTextColor(set.text);
        dc->SetBkColor(set.back);
    }
    // The brush is a member because its handle is used after this method has returned; a local one
    // would be destroyed by then. It is made anew each time, so its colour follows the present
    // state.
    brush_ = std::make_unique<pal::CBrush>(set.back);
    if (result) *result = reinterpret_cast<pal::LRESULT>(static_cast<pal::HBRUSH>(*brush_));
    return TRUE;
}

// The first call creates the hint as a child of the edit, so the edit's window must exist by then;
// later calls change only text and colour. The hint takes its own copy of the background colour,
// so SetColorSets belongs before this call.
void ncEdit2::SetHint(const std::string& hint) {
    if (!hint_) {
        hint_ = std::make_unique<CUserStatic>();
        pal::RECT rc{};
        GetClientRect(&rc);
        // Leaves 2 pixels free at the left and right: in an edit 200 wide the hint runs from 2 to
        // 198.
        hint_->Create(nullptr, hint.c_str(), pal::WS_CHILD, pal::RECT{2, 0, rc.right - 2, rc.bottom}, this,
                      671);
    }
    hint_->SetWindowText(hint);
    hint_->SetColors(pal::RGB(153, 153, 153), Current().back);
    OnTextChanged();
}

bool ncEdit2::HintShown() const {
    return hint_ && hint_->IsWindowVisible();
}

// Must run after a change of text or focus, since the hint does not watch the edit by itself. An
// edit without a hint returns at once.
void ncEdit2::OnTextChanged() {
    if (!hint_) return;
    // The hint never takes input: it is shown only while there is nothing to type over. It is a
    // window over the edit, so it also gives way while the edit has the focus: the caret and the
    // first typed letters are never drawn under it.
    hint_->ShowWindow(GetWindowTextLength() == 0 && !has_focus_ ? pal::SW_SHOW : pal::SW_HIDE);
}

void ncEdit2::OnSetFocus(pal::CWnd* old_focus) {
    // Set before OnTextChanged, which reads it to decide whether the hint goes away.
    has_focus_ = true;
    OnTextChanged();
    pal::CEdit::OnSetFocus(old_focus);
}

void ncEdit2::OnKillFocus(pal::CWnd* new_focus) {
    has_focus_ = false;
    OnTextChanged();
    pal::CEdit::OnKillFocus(new_focus);
}

void ncEdit2::OnEnable(BOOL enable) {
    pal::CEdit::OnEnable(enable);
    // The enabled state has changed, so Current() now gives another set, and the hint's copy of
    // the background must be renewed to blend in with the edit.
    if (hint_) hint_->SetColors(pal::RGB(153, 153, 153), Current().back);
    Invalidate();
}

// One set serves both the normal and the focused state, so gaining focus changes no colour; only a
// disabled edit turns grey.
void ApplyLoginColors(ncEdit2& edit) {
    const ncEdit2::ColorSet active{pal::RGB(255, 255, 255), pal::RGB(25, 27, 31), pal::RGB(255, 255, 255)};
    edit.SetColorSets(active, active,
                      {pal::RGB(153, 153, 153), pal::RGB(102, 102, 102), pal::RGB(153, 153, 153)});
}

// --- image button ---

void ncButton::SetImages(unsigned normal, unsigned hover, unsigned pressed) {
    normal_ = Png(normal);
    hover_image_ = Png(hover);
    pressed_image_ = Png(pressed);
    // The disabled picture is the same for each button and so is no parameter. A picture that
    // fails to load stays null, and OnPaint draws a flat face for it.
    disabled_ = Png(673);
    Invalidate();
}

// `first` is the usual text colour. `second` is the text colour while the button is hovered or
// default and not pressed, and also the frame of the flat face.
void ncButton::SetColors(pal::COLORREF first, pal::COLORREF second) {
    first_ = first;
    second_ = second;
    Invalidate();
}

// Also chooses the look: with a non-null background OnPaint draws pictures, without one it draws
// the plain button of the small dialogs.
void ncButton::SetBackgroundImage(const QImage& image) {
    background_ = image;
    Invalidate();
}

// Leave tracking in Win32 ends once the leave message has been sent, so it is asked for again at
// each entry. hover_ keeps the further moves within the button from repeating the request, and
// OnMouseLeave resets it.
void ncButton::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    if (!hover_) {
        hover_ = true;
        pal::TRACKMOUSEEVENT tme;
        tme.dwFlags = pal::TME_LEAVE | pal::TME_HOVER;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        pal::TrackMouseEvent(&tme);
        // FALSE skips erasing the background, which would flicker: OnPaint covers the area itself.
        Invalidate(FALSE);
    }
    pal::CButton::OnMouseMove(flags, point);
}

void ncButton::OnMouseLeave() {
    hover_ = false;
    Invalidate(FALSE);
    pal::CButton::OnMouseLeave();
}

void ncButton::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    pressed_ = true;
    Invalidate(FALSE);
    pal::CButton::OnLButtonDown(flags, point);
}

void ncButton::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    pressed_ = false;
    Invalidate(FALSE);
    pal::CButton::OnLButtonUp(flags, point);
}

void ncButton::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    const bool enabled = IsWindowEnabled();
    const std::string text = GetWindowText();
    if (!background_.isNull()) {
        dc.DrawImage(0, 0, background_);
        // The order of the tests is the rank of the states: disabled beats pressed, and pressed
        // beats hovered. A default button looks hovered even with the pointer elsewhere.
        const QImage& image = !enabled               ? disabled_
                              : pressed_             ? pressed_image_
                              : (hover_ || default_) ? hover_image_
                                                     : normal_;
        if (!image.isNull()) {
            // Centred: an 80 pixel wide picture in a button of 100 starts at 10. A wider one gets
            // a negative start and is cut evenly on both sides.
            dc.DrawImage((rc.right - image.width()) / 2, (rc.bottom - image.height()) / 2, image);
        } else {
            // Without the installation's images: a flat face in the state's colour.
            const pal::COLORREF face = !enabled               ? pal::RGB(102, 102, 102)
                                       : pressed_             ? pal::RGB(10, 90, 160)
                                       : (hover_ || default_) ? pal::RGB(40, 44, 60)
                                                              : pal::RGB(30, 33, 42);
            dc.FillSolidRect(&rc, face);
            FrameColor(dc, rc, !enabled ? pal::RGB(153, 153, 153) : second_);
        }
        if (!text.empty()) {
            auto font = MakeFont("Kib Text", 12, false);
            pal::CFont* old = dc.SelectObject(font.get());
            dc.SetBkMode(pal::TRANSPARENT);
            dc.SetTextColor(!enabled                            ? ArgbColor(0xFF999999)
                            : (hover_ || default_) && !pressed_ ? second_
                                                                : first_);
            dc.DrawText(text, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
            // The local font must leave the device context before the block ends and destroys it.
            dc.SelectObject(old);
        }
        return;
    }
    // Drawn with plain lines: the OK and Cancel buttons of the small dialogs.
    dc.FillSolidRect(&rc, pal::RGB(255, 255, 255));
    const int height = rc.bottom - rc.top;
    // Shades the face row by row. Pressed, the grey rises from 171 at the top to 221 at the
    // bottom. Otherwise the upper half stays white and the lower falls from 226 to 216: at height
    // 30, row 15 gets 226, row 22 gets 221 and row 29 gets 216. The max(1, ...) keeps heights of 1
    // or 2 from dividing by zero.
    for (int y = 0; y < height; ++y) {
        int level = 255;
        if (pressed_) {
            level = 171 + (221 - 171) * y / std::max(1, height - 1);
        } else if (y >= height / 2) {
            level = 226 - (226 - 216) * (y - height / 2) / std::max(1, height - height / 2 - 1);
        }
        dc.FillSolidRect(0, y, rc.right, 1, pal::RGB(level, level, level));
    }
    FrameColor(dc, rc, enabled ? pal::RGB(100, 100, 100) : pal::RGB(150, 158, 168));
    // The four corner pixels are painted over the frame to soften it. Right and bottom of a RECT
    // lie just outside the area, hence the minus 1.
    for (const auto& corner : {pal::POINT{0, 0}, pal::POINT{rc.right - 1, 0}, pal::POINT{0, rc.bottom - 1},
                               pal::POINT{rc.right - 1, rc.bottom - 1}})
        dc.SetPixel(corner.x, corner.y, pal::RGB(156, 156, 156));
    const bool focused = pal::CWnd::GetFocus() == this;
    // Two nested one-pixel frames mark the button; yellow and orange for hover win over the blue
    // pair for focus or default.
    if (hover_ || focused || default_) {
        pal::RECT inner{1, 1, rc.right - 1, rc.bottom - 1};
        FrameColor(dc, inner, hover_ ? pal::RGB(255, 240, 0) : pal::RGB(100, 240, 255));
        pal::RECT inner2{2, 2, rc.right - 2, rc.bottom - 2};
        FrameColor(dc, inner2, hover_ ? pal::RGB(255, 160, 0) : pal::RGB(50, 100, 255));
    }
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(enabled ? pal::RGB(50, 50, 50) : pal::RGB(150, 158, 168));
    pal::CFont* old = dc.SelectObject(GetFont());
    dc.DrawText(text, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    if (old) dc.SelectObject(old);
}

// --- progress bar ---

void ncProgress::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, pal::RGB(44, 48, 74));
    FrameColor(dc, rc, pal::RGB(20, 151, 245));
    int low = 0, high = 100;
    GetRange(low, high);
    // Three pixels are kept free on each side, for the frame and a gap.
    const int inner = rc.right - rc.left - 6;
    const int span = high - low;
    // An empty or reversed range gives no bar instead of a division by zero. With an inner width
    // of 200 and a range of 0 to 100, position 50 fills 100 pixels.
    const int filled = span <= 0 ? 0 : (GetPos() - low) * inner / span;
    // Blocks 6 wide with gaps of 2. The last is cut to what remains: for 100 filled pixels it
    // starts at 96 and is 4 wide.
    for (int x = 0; x < filled; x += 8) {
        const int width = std::min(6, filled - x);
        dc.FillSolidRect(rc.left + 3 + x, rc.top + 3, width, rc.bottom - rc.top - 6, pal::RGB(20, 151, 245));
    }
}

// --- announcement view ---

void CSrcHtml::Navigate(const std::string& address) {
    address_ = address;
    html_.clear();
    std::string path = address;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    if (!path.empty() && path[0] == '/') {
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::ReadOnly)) {
            html_ = file.readAll().toStdString();
            Invalidate();
            // Posted, not sent, so the parent handles it after Navigate has returned.
            if (CWnd* parent = GetParent()) parent->PostMessage(4027, 0, 0);
        }
    }
}

void CSrcHtml::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    // QTextDocument draws through a QPainter, so the page is drawn into an image of the client's
    // size first and then copied to the device context. Content below the lower edge is cut off.
    QImage page(rc.right, rc.bottom, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read by DrawImage.
        QPainter painter(&page);
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html_.data(), static_cast<int>(html_.size())));
        // Sets the width at which lines wrap, and so must come before drawing.
        document.setTextWidth(rc.right);
        document.drawContents(&painter);
    }
    dc.DrawImage(0, 0, page);
}

// --- dialogs with a painted caption ---

void CTitleDialog::PrepareTemplate(const char* caption, int width, int height) {
    // WS_POPUP without a system caption leaves the title bar to OnPaint, and WS_CLIPCHILDREN keeps
    // that painting off the child controls. The position 0, 0 is provisional, as OnInitDialog
    // centres the window. Has to run before the dialog is created from the template.
    m_template.style = pal::WS_POPUP | pal::WS_CLIPCHILDREN;
    m_template.ex_style = 0;
    m_template.caption = caption;
    m_template.rect = pal::RECT{0, 0, width, height};
}

CTitleDialog::~CTitleDialog() {
    if (icon_ != nullptr) pal::DestroyIcon(icon_);
}

BOOL CTitleDialog::OnInitDialog() {
    // Derived dialogs call this method before making their controls, because the helpers below
    // take the font from the parent. The font is a member so that it lives as long as its use.
    font_ = MakeFont("Kib", 9, false);
    SetFont(font_.get());
    // Loaded once and kept for a dialog that is shown again; the destructor frees it.
    if (icon_ == nullptr) icon_ = pal::LoadIcon(pal::Resources::ModuleHandle(kResourceModule), kLauncherIcon);
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);
    CenterWindow();
    return TRUE;
}

// Painting and hit-testing both use this rectangle, so they can't drift apart. With a client width
// of 300 and a caption height of 30 it would span 270 to 297 across and 3 to 27 down.
pal::RECT CTitleDialog::CloseBox() const {
    pal::RECT rc{};
    GetClientRect(&rc);
    return pal::RECT{rc.right - kCaptionHeight, 3, rc.right - 3, kCaptionHeight - 3};
}

void CTitleDialog::OnActivate(pal::UINT state, pal::CWnd* other, BOOL minimized) {
    active_ = state != pal::WA_INACTIVE;
    Invalidate(FALSE);
    CDialog::OnActivate(state, other, minimized);
}

void CTitleDialog::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    const pal::RECT box = CloseBox();
    const bool hot = PtInRect(&box, point);
    // Repaints only when the pointer crosses the box's edge, not at each move.
    if (hot != close_hot_) {
        close_hot_ = hot;
        Invalidate(FALSE);
        if (hot) {
            // The box sits at the dialog's edge: the pointer may leave the dialog from it.
            pal::TRACKMOUSEEVENT tme;
            tme.dwFlags = pal::TME_LEAVE;
            tme.hwndTrack = m_hWnd;
            pal::TrackMouseEvent(&tme);
        }
    }
    CDialog::OnMouseMove(flags, point);
}

void CTitleDialog::OnMouseLeave() {
    if (close_hot_) {
        close_hot_ = false;
        Invalidate(FALSE);
    }
    CDialog::OnMouseLeave();
}

void CTitleDialog::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    const pal::RECT box = CloseBox();
    // Only remembers where the press began; the dialog closes on release, and only if that is in
    // the box too. Dragging off the box before letting go thus cancels the close.
    close_pressed_ = PtInRect(&box, point);
    CDialog::OnLButtonDown(flags, point);
}

void CTitleDialog::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    const pal::RECT box = CloseBox();
    const bool close = close_pressed_ && PtInRect(&box, point);
    close_pressed_ = false;
    if (close) {
        EndDialog(pal::IDCANCEL);
        // The dialog is ending, so the release is not passed on to the base class.
        return;
    }
    CDialog::OnLButtonUp(flags, point);
}

// The default body is one flat grey. OnPaint calls this after the caption and before the outer
// frame, so the body can't cover the frame.
void CTitleDialog::PaintBody(pal::CDC& dc, const pal::RECT& body) {
    dc.FillSolidRect(&body, pal::RGB(240, 240, 240));
}

void CTitleDialog::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    pal::RECT caption{0, 0, rc.right, kCaptionHeight};
    dc.FillSolidRect(&caption, active_ ? pal::RGB(9, 11, 15) : pal::RGB(81, 85, 115));
    pal::RECT inner{3, 3, rc.right - 3, kCaptionHeight - 3};
    dc.FillSolidRect(&inner, active_ ? pal::RGB(25, 27, 31) : pal::RGB(136, 136, 136));
    pal::RECT body{0, kCaptionHeight, rc.right, rc.bottom};
    PaintBody(dc, body);
    FrameColor(dc, rc, active_ ? pal::RGB(9, 11, 15) : pal::RGB(81, 85, 115));
    // The caption's font: "Kib", 16 pixels high, in the Thai set, so that a Thai title shows.
    pal::LOGFONT lf;
    // A positive height is that of the whole line cell, unlike the negative one in MakeFont.
    lf.lfHeight = 16;
    lf.lfWeight = pal::FW_NORMAL;
    lf.lfCharSet = pal::THAI_CHARSET;
    std::strncpy(lf.lfFaceName, "Kib", sizeof lf.lfFaceName - 1);
    pal::CFont font;
    font.CreateFontIndirect(&lf);
    pal::CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(pal::RGB(255, 255, 255));
    // Ends where the close box begins, so a long title is clipped there and never runs under the
    // cross.
    pal::RECT title{6, 0, rc.right - kCaptionHeight, kCaptionHeight};
    dc.DrawText("  " + GetWindowText(), &title,
                pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    dc.SelectObject(old);
    // The close box is a drawn cross, not icon 0x81: that icon is the program's own picture (the
    // dialogs' and the login window's icon), and a box showing it would not read as a close box.
    // It lights when hovered and pressed.
    const pal::RECT box = CloseBox();
    if (close_hot_) dc.FillSolidRect(&box, close_pressed_ ? pal::RGB(120, 30, 30) : pal::RGB(200, 50, 50));
    pal::CPen pen(pal::PS_SOLID, 2, pal::RGB(255, 255, 255));
    pal::CPen* old_pen = dc.SelectObject(&pen);
    dc.MoveTo(box.left + 5, box.top + 5);
    dc.LineTo(box.right - 5, box.bottom - 5);
    dc.MoveTo(box.right - 5, box.top + 5);
    dc.LineTo(box.left + 5, box.bottom - 5);
    // The old pen goes back before the local one is destroyed.
    dc.SelectObject(old_pen);
}

namespace {

// Copies the parent's font, so CTitleDialog::OnInitDialog must have set it already.
void MakeLabel(pal::CStatic& label, pal::CWnd* parent, const char* text, pal::RECT rc) {
    label.Create(text, pal::WS_CHILD | pal::WS_VISIBLE | pal::SS_LEFT, rc, parent);
    label.SetFont(parent->GetFont());
}

void MakeSecretEdit(ncEdit2& edit, pal::CWnd* parent, pal::RECT rc, unsigned id) {
    edit.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::ES_PASSWORD | pal::ES_AUTOHSCROLL,
                rc, parent, id);
    edit.SetFont(parent->GetFont());
}

void MakeButton(ncButton& button, pal::CWnd* parent, const char* text, pal::RECT rc, unsigned id) {
    button.Create(text, pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, rc, parent, id);
    button.SetFont(parent->GetFont());
}

// The message box holds until it is answered, so the focus is set after it. Selecting the whole
// entry lets the next typed letter replace it.
void Warn(pal::CWnd* owner, const char* text, ncEdit2& focus) {
    pal::MessageBox(owner->m_hWnd, text, "Quillbarrow", pal::MB_OK);
    focus.SetFocus();
    focus.SetSel(0, -1);
}

}  // namespace

CPasswordChangeDlg::CPasswordChangeDlg(pal::CWnd* parent) : CTitleDialog() {
    // The base constructor takes no parent, so it is set here, before the dialog is shown.
    m_pParentWnd = parent;
    m_nIDHelp = 619;
    PrepareTemplate("Quillbarrow (Change Password)", 420, 250);
}

BOOL CPasswordChangeDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    SetWindowText("Quillbarrow (Change Password)");
    // Positions count from the client's top, which includes the painted caption, so the rows start
    // below it.
    MakeLabel(labels_[0], this, "Current Password : ", {16, 44, 180, 64});
    MakeLabel(labels_[1], this, "New Password : ", {16, 74, 180, 94});
    MakeLabel(labels_[2], this, "Confirm New Password : ", {16, 104, 180, 124});
    MakeLabel(labels_[3], this, "- Your new password cannot be the same as your previous password",
              {16, 136, 404, 156});
    MakeLabel(labels_[4], this, "- Use 4 or more characters", {16, 158, 404, 178});
    MakeSecretEdit(m_edCurrent, this, {186, 42, 400, 66}, 628);
    MakeSecretEdit(m_edNew, this, {186, 72, 400, 96}, 385);
    MakeSecretEdit(m_edConfirm, this, {186, 102, 400, 126}, 630);
    MakeButton(ok_, this, "OK", {220, 200, 300, 230}, pal::IDOK);
    MakeButton(cancel_, this, "Cancel", {310, 200, 400, 230}, pal::IDCANCEL);
    ok_.SetDefault(true);
    m_edCurrent.SetFocus();
    // FALSE keeps the focus set just above; TRUE would let the dialog choose the first control
    // itself.
    return FALSE;
}

// Both members are filled before the checks, so they may hold rejected entries: they count only
// after IDOK. Empty fields are caught first, as two empty ones would pass the comparison. "abc1"
// against "abc2" warns and puts the focus on the confirming field.
void CPasswordChangeDlg::OnOK() {
    m_strNewPassword = m_edNew.GetWindowText();
    m_strConfirm = m_edConfirm.GetWindowText();
    if (m_strNewPassword.empty() || m_strConfirm.empty()) {
        Warn(this, "Please check your new password.", m_edNew);
        return;
    }
    if (m_strNewPassword != m_strConfirm) {
        Warn(this, "Initial password and confirming password do not match.", m_edConfirm);
        return;
    }
    EndDialog(pal::IDOK);
}

CResetPINDlg::CResetPINDlg(pal::CWnd* parent) : CTitleDialog() {
    m_pParentWnd = parent;
    m_nIDHelp = 621;
    PrepareTemplate("Quillbarrow(Reset PIN)", 380, 210);
}

BOOL CResetPINDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    SetWindowText("Quillbarrow(Reset PIN)");
    MakeLabel(labels_[0], this, "You need to reset PIN.\nEnter the below PIN and confirm that.",
              {16, 36, 364, 72});
    MakeLabel(labels_[1], this, "New PIN : ", {16, 84, 160, 104});
    MakeLabel(labels_[2], this, "Confirm New PIN : ", {16, 114, 160, 134});
    MakeSecretEdit(m_edPIN, this, {166, 82, 360, 106}, 394);
    MakeSecretEdit(m_edConfirm, this, {166, 112, 360, 136}, 395);
    MakeButton(ok_, this, "Reset PIN", {180, 164, 270, 194}, pal::IDOK);
    MakeButton(cancel_, this, "Cancel", {280, 164, 360, 194}, pal::IDCANCEL);
    ok_.SetDefault(true);
    m_edPIN.SetFocus();
    return FALSE;
}

void CResetPINDlg::OnOK() {
    const std::string pin = m_edPIN.GetWindowText();
    const std::string confirm = m_edConfirm.GetWindowText();
    // Only the agreement of the two fields is checked here (two empty ones agree): whether a PIN
    // will do is the host's to judge, and its answer comes back as a sign-on event.
    if (pin != confirm) {
        Warn(this, "Initial PIN and confirming PIN do not match.", m_edConfirm);
        return;
    }
    // Stored only once both fields agree, so a cancelled dialog leaves the member as it was.
    m_strNewPIN = pin;
    EndDialog(pal::IDOK);
}

CAboutDlg::CAboutDlg(pal::CWnd* parent) : CTitleDialog() {
    m_pParentWnd = parent;
    m_nIDHelp = 100;
    PrepareTemplate("QBStarter info", 300, 150);
}

BOOL CAboutDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    SetWindowText("QBStarter info");
    MakeLabel(text_[0], this, "QBStarter version 1.0", {20, 44, 280, 64});
    MakeLabel(text_[1], this, "Quillbarrow", {20, 70, 280, 90});
    MakeButton(confirm_, this, "Confirm", {200, 110, 280, 138}, pal::IDOK);
    confirm_.SetDefault(true);
    // No control was given the focus here, so TRUE leaves that choice to the dialog.
    return TRUE;
}

}  // namespace qbstarter
