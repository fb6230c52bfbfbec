// The public dialog and the quick-trade window.

#include "pubdlg.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextOption>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "internal.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/text.h"
#include "pal/wnd_defs.h"
#include "zelLang/zelLang.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zeldrawing/image.h"
#include "zeldrawing/resource.h"

namespace zelcommondlg {

namespace {

// GDI+ string format flags the dialog uses.
constexpr int kPubNoWrap = 0x1000;
constexpr int kPubNoClip = 0x4000;
// String alignments: near, centre, far.
constexpr int kPubAlignNear = 0;
constexpr int kPubAlignCenter = 1;
constexpr int kPubAlignFar = 2;

// Face styles of the button by item state (normal, hot, pressed, pressed-and-kept, fourth look).
int PubButtonFaceStyle(int state) {
    switch (state) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
        case 3:
            return 4;
        case 4:
            return 8;
        default:
            return 1;
    }
}

// A rectangle whose edges are the wrong way round counts as empty too.
bool PubRectEmpty(const pal::RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

// The text with its hotkey prefixes hidden: a single '&' goes, "&&" shows one '&'.
std::string PubHidePrefixes(const std::string& text) {
    // "&OK" gives "OK", "A&&B" gives "A&B", and a lone '&' at the end is dropped.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte is copied together with the byte after it, so that second byte is never
        // tested as a prefix. A lead byte at the very end has no partner and is copied alone
        // below.
        if (pal::IsCp949LeadByte(c) && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
        } else if (c == '&') {
            // The index moves past the second '&' here, so that it is not taken for the start of
            // another prefix.
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// The number an item text gives as a count: leading blanks, a sign and digits as atoi reads
// them; 0 for no number; kept within the int range.
long long PubCountOf(const std::string& text) {
    // strtoll stops at its own limits on overflow, so "99999999999" ends as 2147483647 after the
    // clamp instead of wrapping to some other number.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

int PubClampInt(long long value) {
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The shared font of a kind as a Qt font (the cached handle is given back at once).
QFont PubFontOf(int kind) {
    // The Qt font has to be built before the handle is released, as it is read from that handle.
    pal::HFONT handle = zelGetFont(kind);
    QFont font = pal::QFontOf(handle);
    if (handle != nullptr) ReleaseResource(handle);
    return font;
}

QColor PubColor(pal::COLORREF color) {
    return QColor(pal::GetRValue(color), pal::GetGValue(color), pal::GetBValue(color));
}

QRect PubQRect(const pal::RECT& rc) {
    // The right and bottom of a RECT lie just outside it, while QRect takes a width and a height;
    // the differences therefore need no correction by one.
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

const pdn::CContent& PubDefaultItem() {
    // Static, because Item hands it out by reference and that reference must outlive the call.
    static const pdn::CContent item(1, "none", "none", 0, 0);
    return item;
}

}  // namespace

void PublicDlgDrawText(QPainter& painter, const QFont& font, const std::string& text, const pal::RECT& rc,
                       pal::COLORREF color, int halign, int valign, int flags) {
    if (PubRectEmpty(rc)) return;
    Qt::Alignment align;
    // Any alignment value other than centre or far falls back to left, and below to top.
    align |= halign == kPubAlignCenter ? Qt::AlignHCenter
             : halign == kPubAlignFar  ? Qt::AlignRight
                                       : Qt::AlignLeft;
    align |= valign == kPubAlignCenter ? Qt::AlignVCenter
             : valign == kPubAlignFar  ? Qt::AlignBottom
                                       : Qt::AlignTop;
    QTextOption option(align);
    // Without the no-wrap flag the text breaks between words, or inside a word that is too long
    // for a line by itself.
    option.setWrapMode((flags & kPubNoWrap) != 0 ? QTextOption::NoWrap
                                                 : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The prefixes are taken out while the text is still in CP949 bytes, since PubHidePrefixes
    // tells characters apart by their lead bytes.
    const QString shown = QString::fromStdU16String(pal::Cp949ToUtf16(PubHidePrefixes(text)));
    // Saving and restoring keeps this text's font, pen and clip area from reaching whatever the
    // caller draws next.
    painter.save();
    painter.setFont(font);
    painter.setPen(PubColor(color));
    const QRect area = PubQRect(rc);
    // With the no-clip flag the text may run out of its rectangle; the labelled list relies on
    // that for wrapped lines.
    if ((flags & kPubNoClip) == 0) painter.setClipRect(area);
    painter.drawText(QRectF(area), shown, option);
    painter.restore();
}

// --- life ------------------------------------------------------------------------------

CPublicDlg::CPublicDlg(pal::CWnd* parent) : CTitleDialog(101u, parent) {
    // Template 101: 316 x 182 dialog units, modal frame, caption and system menu.
    m_template = pal::DialogUnitTemplate("", "Kib", 8, 316, 182);
}

CPublicDlg::~CPublicDlg() = default;

void CPublicDlg::SetContents(Contents contents) {
    // Captions given by the caller win. Only a missing "ok" or "cancel" is added, so both buttons
    // have a text after this call even if the caller gave none.
    m_mapContents = std::move(contents);
    if (m_mapContents.find("ok") == m_mapContents.end())
        m_mapContents.emplace("ok", pdn::CContent(1, "ok", EXLC("Confirm")));
    if (m_mapContents.find("cancel") == m_mapContents.end())
        m_mapContents.emplace("cancel", pdn::CContent(1, "cancel", EXLC("Cancel")));
}

const pdn::CContent& CPublicDlg::Item(const std::string& key) const {
    // Looking up an unknown key does not fail but gives the shared default item. A reference to a
    // real item holds only until SetContents replaces the map.
    auto it = m_mapContents.find(key);
    return it != m_mapContents.end() ? it->second : PubDefaultItem();
}

void CPublicDlg::BorrowHosted() {
    if (m_pHosted == nullptr || !m_pHosted->IsWindow()) return;
    // Parent, size and place must all be read before SetParent below, as afterwards they would
    // describe the stay in this dialog. OnDestroy uses them to put the window back.
    m_pFirstParent = m_pHosted->GetParent();
    m_bHadFirstParent = m_pFirstParent != nullptr;
    m_pHosted->GetClientRect(&m_rcHosted);
    m_pHosted->GetWindowRect(&m_rcHostedPlace);
    // The window rectangle is in screen coordinates, but a child is placed in those of its parent.
    // Without a first parent the screen coordinates stay, which is what a top-level window needs.
    if (m_pFirstParent != nullptr) m_pFirstParent->ScreenToClient(&m_rcHostedPlace);
    m_pHosted->SetParent(this);
}

pal::BOOL CPublicDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    InitializeImages(LibraryInstance());
    SetWindowText(m_strTitle);
    const int width = m_rcSize.right - m_rcSize.left;
    const int height = m_rcSize.bottom - m_rcSize.top;
    // A size of 0 (or less) keeps the template's size: a window of no size could not be seen
    // or closed.
    if (width > 0 && height > 0)
        SetWindowPos(nullptr, 0, 0, width, height, pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    // The resize above may come while the hosted window still sits in its first parent, and OnSize
    // leaves it alone there. It is therefore fitted to the client area explicitly once it is
    // borrowed.
    BorrowHosted();
    if (m_pHosted != nullptr) {
        pal::RECT client;
        GetClientRect(&client);
        m_pHosted->MoveWindow(0, 0, client.right, client.bottom, pal::TRUE);
    }
    return pal::TRUE;
}

void CPublicDlg::AttachHosted() {
    // From here on the dialog owns itself: OnOK and OnCancel destroy the window, and PostNcDestroy
    // then deletes the object. It must have been created with new, and the caller must not delete
    // it as well.
    m_bModeless = 1;
    InitializeImages(LibraryInstance());
    SetWindowText(m_strTitle);
    pal::RECT rc;
    GetWindowRect(&rc);
    const int width = m_rcSize.right - m_rcSize.left;
    const int height = m_rcSize.bottom - m_rcSize.top;
    // The window moves 10 to the right, and its new bottom lies 40 above the old one. With left
    // 100, bottom 600 and a height of 200 it goes to left 110, top 360, and ends at 560.
    SetWindowPos(nullptr, rc.left + 10, rc.bottom - height - 40, width, height,
                 pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    if (m_pHosted == nullptr) return;
    BorrowHosted();
    // The hosted window takes the client area, three pixels below its top, rather than its own
    // earlier size: that may not fit the window, and every later resize fills the client anyway.
    pal::RECT area;
    GetClientRect(&area);
    area.top += 3;
    m_pHosted->MoveWindow(&area, pal::TRUE);
}

void CPublicDlg::PostNcDestroy() {
    CTitleDialog::PostNcDestroy();
    // This must stay the last step, as no member may be touched after it. A modal dialog belongs
    // to its caller and is not deleted here.
    if (m_bModeless != 0) delete this;
}

void CPublicDlg::OnDestroy() {
    CTitleDialog::OnDestroy();
    if (m_pHosted.isNull()) return;  // never given, or it freed itself meanwhile
    // The member is cleared before anything is sent, so messages that arrive here during the
    // closing find no hosted window. The local QPointer turns null by itself if the window is
    // deleted while it closes, and the delete below then does nothing.
    const QPointer<pal::CWnd> hosted = m_pHosted;
    m_pHosted.clear();
    const bool parentLives = !m_pFirstParent.isNull() && m_pFirstParent->IsWindow();
    if (m_bOwnsHosted != 0) {
        if (hosted->IsWindow()) hosted->SendMessage(pal::WM_CLOSE);
        // A window that frees itself when it is closed is gone already.
        delete hosted.data();
        // The first parent hears of the closing only after the hosted window is gone.
        if (parentLives) m_pFirstParent->SendMessage(UM_PUBLICDLG_HOSTEDCLOSED, 0, 0);
    } else if (hosted->IsWindow()) {
        // The window it sat in is gone: it stays here and ends with the dialog, as a child of a
        // closed window does.
        if (m_bHadFirstParent && !parentLives) return;
        // Given back where it sat, at the size it had.
        hosted->SetParent(m_pFirstParent);
        // This follows SetParent because the place is given in the first parent's coordinates. The
        // position comes from the window rectangle and the size from the client rectangle, both
        // taken in BorrowHosted.
        hosted->MoveWindow(m_rcHostedPlace.left, m_rcHostedPlace.top, m_rcHosted.right - m_rcHosted.left,
                           m_rcHosted.bottom - m_rcHosted.top, pal::TRUE);
    }
}

// --- commands --------------------------------------------------------------------------

void CPublicDlg::OnOK() {
    if (m_bModeless != 0) {
        // Destroying a modeless dialog leads to PostNcDestroy, which deletes this object, so the
        // method returns without using it again.
        DestroyWindow();
        return;
    }
    CTitleDialog::OnOK();
}

void CPublicDlg::OnCancel() {
    // The hosted window may veto the cancel, for modal and modeless dialogs alike. Only the answer
    // kKeepOpen does so; any other result, or no living hosted window, lets the dialog close.
    if (m_bAskBeforeCancel != 0 && m_pHosted != nullptr && m_pHosted->IsWindow() &&
        m_pHosted->SendMessage(UM_PUBLICDLG_ASKCANCEL, 0, 0) == kKeepOpen)
        return;
    if (m_bModeless != 0) {
        DestroyWindow();
        return;
    }
    CTitleDialog::OnCancel();
}

void CPublicDlg::PublicCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(wParam)) {
        case kPublicCommandOk:
            // Posted instead of calling OnOK directly, so that the sender's message is finished
            // before the dialog goes. Cancel below goes the same way and so still passes the
            // question in OnCancel.
            PostMessage(pal::WM_COMMAND, pal::IDOK, 0);
            break;
        case kPublicCommandCancel:
            PostMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
            break;
        case kPublicCommandResize:
            // The low word of lParam is the width and the high word the height, each from 0 to
            // 65535.
            ResizeKeepCentre(pal::LOWORD(static_cast<std::uintptr_t>(lParam)),
                             pal::HIWORD(static_cast<std::uintptr_t>(lParam)));
            break;
        default:
            break;
    }
}

void CPublicDlg::ResizeKeepCentre(int width, int height) {
    if (!IsWindow()) return;
    pal::RECT rc;
    GetWindowRect(&rc);
    // A window from 100 to 300 has its centre at 200; with a new width of 300 it then runs from 50
    // to 350. Height works the same way, and halves are cut to whole pixels.
    const int cx = (rc.left + rc.right) / 2;
    const int cy = (rc.top + rc.bottom) / 2;
    SetWindowPos(nullptr, cx - width / 2, cy - height / 2, width, height,
                 pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
}

pal::LRESULT CPublicDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The message is used up here and does not reach the base class; its result is 0 for unknown
    // commands too.
    if (message == UM_PUBLICDLG_COMMAND) {
        PublicCommand(wParam, lParam);
        return 0;
    }
    return CTitleDialog::WindowProc(message, wParam, lParam);
}

// --- items -----------------------------------------------------------------------------

void CPublicDlg::InitializeImages(pal::HINSTANCE module) {
    ltd::CBaseGdiPaint::InitializeImages(module);
    if (ltd::ISupportImage* support = GetSupport()) support->FreeAll();
    // All three buttons are registered whatever m_nButtons says; RecalcLayout gives a place only
    // to those that are shown. The text, band and client items are not clickable and only hold the
    // rectangles that OnPaint reads.
    AddItem(kPubButtonSingle, ltd::kItemClickable, kPubButtonGroup);
    AddItem(kPubButtonFirst, ltd::kItemClickable, kPubButtonGroup);
    AddItem(kPubButtonSecond, ltd::kItemClickable, kPubButtonGroup);
    AddItem(kPubItemText, 0, 0);
    AddItem(kPubItemBand, 0, 0);
    AddItem(kPubItemClient, 0, 0);
    // Has to come last, since it places the items added above.
    RecalcLayout();
}

bool CPublicDlg::ButtonShown(pal::WORD number) const {
    // 0 means a single OK button, 1 means OK and Cancel, and any other value means no button.
    // Layout, clicks and painting all ask here, so a change in this method keeps them in
    // agreement.
    if (m_nButtons == 0) return number == kPubButtonSingle;
    if (m_nButtons == 1) return number == kPubButtonFirst || number == kPubButtonSecond;
    return false;
}

void CPublicDlg::RecalcLayout() {
    ltd::ISupportImage* support = GetSupport();
    if (support == nullptr || !IsWindow()) return;
    // Old places go first; otherwise a button that is no longer shown would keep the place it had.
    support->ClearRects();
    pal::RECT rc;
    GetClientRect(&rc);
    SetItemRect(kPubItemClient, 0, rc);
    rc.left += 10;
    rc.top += 10;
    rc.right -= 10;
    rc.bottom -= 10;
    // For a client area of 300 x 200 the text runs from 10,10 to 290,154 and the band below it to
    // 290,190. The buttons then stand from 164 to 190: OK from 97 to 145 and Cancel from 155 to
    // 203, or the single one from 126 to 174.
    const pal::RECT text{rc.left, rc.top, rc.right, rc.bottom - 36};
    SetItemRect(kPubItemText, 0, text);
    const pal::RECT band{rc.left, text.bottom, rc.right, rc.bottom};
    SetItemRect(kPubItemBand, 0, band);
    // Buttons that are not drawn get no place, so that they never react.
    const int top = band.top + 10;
    const int centre = (band.left + band.right) / 2;
    if (ButtonShown(kPubButtonFirst)) {
        SetItemRect(kPubButtonFirst, kPubButtonGroup, pal::RECT{centre - 53, top, centre - 5, band.bottom});
        SetItemRect(kPubButtonSecond, kPubButtonGroup, pal::RECT{centre + 5, top, centre + 53, band.bottom});
    } else if (ButtonShown(kPubButtonSingle)) {
        SetItemRect(kPubButtonSingle, kPubButtonGroup, pal::RECT{centre - 24, top, centre + 24, band.bottom});
    }
}

int CPublicDlg::OnItemClick(pal::DWORD id) {
    // The high word of the id is the group and the low word the button. Returning 0 reports the
    // click as not handled.
    if (pal::HIWORD(id) != kPubButtonGroup || !ButtonShown(pal::LOWORD(id))) return 0;
    switch (pal::LOWORD(id)) {
        case kPubButtonSingle:
        case kPubButtonFirst:
            // Posted, so that the click is fully handled before OnOK may destroy the window and,
            // for a modeless dialog, the object with it.
            PostMessage(pal::WM_COMMAND, pal::IDOK, 0);
            return 1;
        case kPubButtonSecond:
            PostMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
            return 1;
        default:
            return 0;
    }
}

// --- window ----------------------------------------------------------------------------

void CPublicDlg::OnSize(pal::UINT type, int cx, int cy) {
    CTitleDialog::OnSize(type, cx, cy);
    // The pointer can already be set while the window still sits in its first parent; the parent
    // check keeps a resize from moving it there.
    if (m_pHosted != nullptr && m_pHosted->IsWindow() && m_pHosted->GetParent() == this)
        m_pHosted->MoveWindow(0, 0, cx, cy, pal::TRUE);
    RecalcLayout();
}

pal::BOOL CPublicDlg::OnEraseBkgnd(pal::CDC* /*dc*/) {
    // Everything is drawn in one copy of the off-screen picture.
    return pal::FALSE;
}

void CPublicDlg::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    HostButtonDown(*this, point);
    CTitleDialog::OnLButtonDown(flags, point);
}

void CPublicDlg::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    CTitleDialog::OnMouseMove(flags, point);
    HostMouseMove(*this, point);
}

void CPublicDlg::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    HostButtonUp(*this, point);
    CTitleDialog::OnLButtonUp(flags, point);
}

void CPublicDlg::OnMouseLeave() {
    HostMouseLeave(*this);
}

void CPublicDlg::PaintList(QPainter& painter, const QFont& regular, const QFont& bold, bool labels) const {
    const pal::RECT area = GetItemRect(kPubItemText);
    // A text that is not a number counts as 0 and paints nothing. The entries themselves are found
    // under the keys "1", "2" and so on up to this count.
    const long long count = PubCountOf(Item("count").m_strText);
    // Only bands that begin inside the text area are painted: a huge count ends at the
    // area's bottom, a band of negative height ends the list.
    long long top = area.top;
    for (long long i = 1; i <= count; ++i) {
        if (top < area.top || top >= area.bottom) break;
        const pdn::CContent& item = Item(std::to_string(i));
        // Computed in 64 bits so that a large line count cannot overflow. Only the rectangle gets
        // clamped values; the loop test above keeps using the true position. An item of 0 lines
        // has an empty band: nothing is drawn and only the gap is added.
        const long long bottom = top + static_cast<long long>(item.m_nLines) * kLineHeight;
        const pal::RECT band{area.left, PubClampInt(top), area.right, PubClampInt(bottom)};
        const QFont& font = item.m_bBold != 0 ? bold : regular;
        // The plain list puts each text on one line, centred in its band and cut at the band's
        // edges.
        if (!labels) {
            PublicDlgDrawText(painter, font, item.m_strText, band, item.m_clrText, kPubAlignNear,
                              kPubAlignCenter, kPubNoWrap);
        } else if (item.m_strLabel == "none") {
            // The label "none" is a marker and is not shown: the text then starts at the left edge
            // and uses the full width. Texts of this list wrap and are not clipped, so m_nLines
            // has to allow for the wrapped height or the text runs into the next item.
            PublicDlgDrawText(painter, font, item.m_strText, band, item.m_clrText, kPubAlignNear,
                              kPubAlignNear, kPubNoClip);
        } else {
            // The label column is 24 wide and the text starts at 28, which leaves 4 pixels between
            // them. Wrapped lines stay in the text column.
            const pal::RECT label{band.left, band.top, band.left + 24, band.bottom};
            PublicDlgDrawText(painter, font, item.m_strLabel, label, item.m_clrText, kPubAlignCenter,
                              kPubAlignNear, kPubNoClip);
            const pal::RECT text{band.left + 28, band.top, band.right, band.bottom};
            PublicDlgDrawText(painter, font, item.m_strText, text, item.m_clrText, kPubAlignNear,
                              kPubAlignNear, kPubNoClip);
        }
        top = bottom + kItemGap;
    }
}

void CPublicDlg::PaintTexts(QPainter& painter, const QFont& regular, const QFont& bold) const {
    switch (m_nDisplayMode) {
        case kPubModeContent: {
            // This mode shows a single unwrapped line in the middle of the text area. It takes the
            // system's button text colour, not the item's own m_clrText as the lists do.
            const pdn::CContent& item = Item("content");
            PublicDlgDrawText(painter, item.m_bBold != 0 ? bold : regular, item.m_strText,
                              GetItemRect(kPubItemText), pal::GetSysColor(pal::COLOR_BTNTEXT),
                              kPubAlignCenter, kPubAlignCenter, kPubNoWrap);
            break;
        }
        case kPubModeList:
            PaintList(painter, regular, bold, false);
            break;
        case kPubModeLabelledList:
            PaintList(painter, regular, bold, true);
            break;
        default:
            break;
    }
}

void CPublicDlg::OnPaint() {
    // Created ahead of the early returns below, so that the paint is begun and ended on every
    // path.
    pal::CPaintDC dc(this);
    const pal::COLORREF face = pal::GetSysColor(pal::COLOR_BTNFACE);
    ltd::ISupportImage* support = GetSupport();
    // Without the support object there are no item rectangles to draw in, so only the plain face
    // colour is filled.
    if (support == nullptr) {
        pal::RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, face);
        return;
    }
    const pal::RECT whole = GetItemRect(kPubItemClient);
    // The client item has no extent until RecalcLayout has placed it, and a picture of no size
    // could not be painted on.
    if (PubRectEmpty(whole)) return;
    QImage picture(whole.right - whole.left, whole.bottom - whole.top, QImage::Format_ARGB32_Premultiplied);
    picture.fill(PubColor(face));
    // A hosted window fills the client area, so texts and buttons are left out and only the plain
    // background is copied.
    if (m_pHosted == nullptr) {
        const QFont regular = PubFontOf(4);
        const QFont bold = PubFontOf(3);
        {
            // The block ends this painter before the device context below takes the same picture;
            // Qt allows only one active painter on an image at a time.
            QPainter painter(&picture);
            painter.fillRect(PubQRect(GetItemRect(kPubItemText)), PubColor(face));
            PaintTexts(painter, regular, bold);
            // Filled after the texts on purpose: unclipped lines of a labelled list can run below
            // the text area, and this covers them before the buttons are drawn.
            painter.fillRect(PubQRect(GetItemRect(kPubItemBand)), PubColor(face));
        }
        struct Button {
            pal::WORD number;
            const char* key;
        };
        static constexpr Button kButtons[] = {
            {kPubButtonSingle, "ok"}, {kPubButtonFirst, "ok"}, {kPubButtonSecond, "cancel"}};
        // Faces are drawn through the device context and captions through a painter, so the
        // captions are collected here and drawn once the context has let go of the picture.
        std::vector<std::pair<pal::RECT, std::string>> captions;
        {
            pal::CDC faces;
            faces.AttachImage(&picture);
            for (const Button& button : kButtons) {
                if (!ButtonShown(button.number)) continue;
                const pal::DWORD id = ltd::MakeItemId(button.number, kPubButtonGroup);
                const pal::RECT rc = GetItemRect(id);
                if (PubRectEmpty(rc)) continue;
                GetIDrawHelper()->DrawButtonFace(&faces, rc, support->GetColor(47),
                                                 PubButtonFaceStyle(GetItemState(id)), 15, 0, 0);
                // The caption's rectangle is one pixel smaller on each side than the face, and the
                // text is clipped to it, so a long caption does not cover the button's edge.
                captions.emplace_back(pal::RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1},
                                      Item(button.key).m_strText);
            }
        }
        QPainter painter(&picture);
        for (const auto& [rc, text] : captions)
            PublicDlgDrawText(painter, regular, text, rc, pal::GetSysColor(pal::COLOR_BTNTEXT),
                              kPubAlignCenter, kPubAlignCenter, kPubNoWrap);
    }
    dc.DrawImage(0, 0, picture);
}

}  // namespace zelcommondlg
