// CRichEditCtrl: the formatted multi-line edit control over a Qt text document.

#include "pal/controls/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "pal/controls/button.h"
#include "pal/controls/rtf.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/text.h"

namespace pal {

namespace {

// Keeps formatted text in a QTextDocument and makes it answer as a rich edit window. DefWindowProc
// turns each message into work on RichEditModel, which holds the document, the selection cursor,
// the default format and the scroll offset. Text comes in through Decode or the RTF reader and
// leaves through Outgoing or WindowText and Encode. Handlers that alter text or layout finish with
// the local changed(), which lays the document out again through UpdateScroll and asks for a
// repaint; OnPaint then draws the visible part into an image and copies it to the window.
QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF ToColorRef(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

// Line ends of incoming text: "\r\n", "\r" and "\n" each end a paragraph.
QString Normalised(const QString& text) {
    QString out = text;
    // The pair has to go first: replacing "\r" alone beforehand would turn "a\r\nb" into two line
    // ends and add an empty paragraph.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QChar('\r'), QChar('\n'));
    return out;
}

// A document's text with paragraphs ending in "\r" (line breaks inside one stay "\v").
QString Outgoing(const QTextDocument& doc) {
    QString text = doc.toPlainText();
    // One character replaces one, so offsets into this text still agree with cursor positions in
    // the document.
    text.replace(QChar('\n'), QChar('\r'));
    text.replace(QChar(0x2028), QChar('\v'));
    return text;
}

// The same with paragraphs ending in "\r\n", as the window text gives them.
QString WindowText(const QTextDocument& doc) {
    QString text = Outgoing(doc);
    // Each paragraph end grows by one character here, so this text can be longer than
    // RichEditModel::Length says.
    text.replace(QChar('\r'), QStringLiteral("\r\n"));
    return text;
}

// UTF-16 comes back as raw bytes in the machine's own order, two for each unit. A code page other
// than UTF-8 and UTF-16, CP_ACP included, is written as CP949.
std::string Encode(const QString& text, UINT codepage) {
    if (codepage == CP_UTF8) return text.toStdString();
    if (codepage == CP_UTF16) {
        const std::u16string u = text.toStdU16String();
        return std::string(reinterpret_cast<const char*>(u.data()), u.size() * sizeof(char16_t));
    }
    return Utf16ToCp949(text.toStdU16String());
}

// How many of the encoded bytes fit into `room` bytes without cutting a character in two.
std::size_t FittingBytes(const std::string& bytes, std::size_t room, UINT codepage) {
    std::size_t n = std::min(bytes.size(), room);
    if (codepage == CP_UTF16) return n - n % 2;
    if (codepage == CP_UTF8) {
        // bytes[n] is the first byte left out. While it is a continuation byte the cut lies inside
        // a character, so it moves back: with two three-byte characters and room for 4, n goes
        // from 4 to 3.
        while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
        return n;
    }
    // A CP949 trail byte can't be told from other bytes on its own, so the scan has to walk from
    // the start. For one ASCII byte and a two-byte character with room for 2, it stops at 1.
    std::size_t i = 0;
    while (i < n) {
        const std::size_t step = IsCp949LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return i;
}

// The source has to end in a zero character of its own width, as no length is passed. A null
// pointer gives empty text.
QString Decode(const char* bytes, UINT codepage) {
    if (bytes == nullptr) return {};
    if (codepage == CP_UTF16) return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes));
    if (codepage == CP_UTF8) return QString::fromUtf8(bytes);
    return QString::fromStdU16String(Cp949ToUtf16(bytes));
}

}  // namespace

// Holds what the message handlers share: the document, the cursor whose anchor and position are
// the selection, and the view onto them. It knows nothing of the window, so the caller has to
// update the scroll range and repaint after a change.
class RichEditModel {
public:
    RichEditModel() {
        doc.setUndoRedoEnabled(true);
        // Without a margin the document's origin is the corner of the format rectangle, which the
        // mouse and paint code rely on when they convert coordinates.
        doc.setDocumentMargin(0);
        def.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE;
        def.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
        // Heights are in twips, twenty to a point, so 180 is 9 points.
        def.yHeight = 180;
        std::strcpy(def.szFaceName, "Sans Serif");
        ApplyDefault();
        cursor = QTextCursor(&doc);
    }

    QTextDocument doc;
    QTextCursor cursor;
    // The format that applies where text carries no property of its own; FromQt starts from it and
    // Merge updates it.
    CHARFORMAT2 def;
    COLORREF back = GetSysColor(COLOR_WINDOW);
    // The area the text is laid out and drawn in, in client coordinates.
    RECT format{};
    // Set once EM_SETRECT has supplied a rectangle; from then on WM_SIZE no longer resets it to
    // the client area.
    bool format_set = false;
    // Pixels of the document above the top of the format rectangle. UpdateScroll keeps it in
    // range.
    int scroll = 0;
    bool focused = false;
    bool vscroll = false;

    COLORREF DefaultColor() const {
        return (def.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : def.crTextColor;
    }

    // Text without its own font properties follows the document's default font, so such text
    // changes at once. The colour isn't part of a QFont; it is read through DefaultColor when
    // painting. The floor of one point keeps the size positive, as Qt requires.
    void ApplyDefault() {
        QFont font(QString::fromStdU16String(Cp949ToUtf16(def.szFaceName)));
        font.setPointSizeF(std::max(1.0, def.yHeight / 20.0));
        font.setBold((def.dwEffects & CFE_BOLD) != 0);
        font.setItalic((def.dwEffects & CFE_ITALIC) != 0);
        font.setUnderline((def.dwEffects & CFE_UNDERLINE) != 0);
        font.setStrikeOut((def.dwEffects & CFE_STRIKEOUT) != 0);
        doc.setDefaultFont(font);
    }

    // Takes over only what from.dwMask names. A mask of CFM_BOLD with both bold and italic set in
    // dwEffects turns bold on and leaves italic as it was.
    static void Merge(CHARFORMAT2& into, const CHARFORMAT2& from) {
        const DWORD effect_bits = from.dwMask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT);
        into.dwEffects = (into.dwEffects & ~effect_bits) | (from.dwEffects & effect_bits);
        if (from.dwMask & CFM_COLOR) {
            // The automatic flag has to travel with the colour: a stale flag would make
            // DefaultColor ignore the colour just stored.
            into.dwEffects = (into.dwEffects & ~CFE_AUTOCOLOR) | (from.dwEffects & CFE_AUTOCOLOR);
            into.crTextColor = from.crTextColor;
        }
        if (from.dwMask & CFM_BACKCOLOR) {
            into.dwEffects = (into.dwEffects & ~CFE_AUTOBACKCOLOR) | (from.dwEffects & CFE_AUTOBACKCOLOR);
            into.crBackColor = from.crBackColor;
        }
        if (from.dwMask & CFM_SIZE) into.yHeight = from.yHeight;
        if (from.dwMask & CFM_FACE) std::memcpy(into.szFaceName, from.szFaceName, sizeof(into.szFaceName));
    }

    // Attributes outside the mask are left unset in the result, so that mergeCharFormat keeps what
    // the text already has for them. Automatic colours set no brush either.
    static QTextCharFormat ToQt(const CHARFORMAT2& cf) {
        QTextCharFormat f;
        if (cf.dwMask & CFM_BOLD) f.setFontWeight((cf.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
        if (cf.dwMask & CFM_ITALIC) f.setFontItalic((cf.dwEffects & CFE_ITALIC) != 0);
        if (cf.dwMask & CFM_UNDERLINE) f.setFontUnderline((cf.dwEffects & CFE_UNDERLINE) != 0);
        if (cf.dwMask & CFM_STRIKEOUT) f.setFontStrikeOut((cf.dwEffects & CFE_STRIKEOUT) != 0);
        if (cf.dwMask & CFM_SIZE) f.setFontPointSize(std::max(1.0, cf.yHeight / 20.0));
        if (cf.dwMask & CFM_FACE) f.setFontFamilies({QString::fromStdU16String(Cp949ToUtf16(cf.szFaceName))});
        if ((cf.dwMask & CFM_COLOR) && !(cf.dwEffects & CFE_AUTOCOLOR))
            f.setForeground(ToQColor(cf.crTextColor));
        if ((cf.dwMask & CFM_BACKCOLOR) && !(cf.dwEffects & CFE_AUTOBACKCOLOR))
            f.setBackground(ToQColor(cf.crBackColor));
        return f;
    }

    // The way back from ToQt. It starts from the default format and overlays the properties the
    // text really carries; the hasProperty tests matter because Qt's getters return their own
    // defaults for an unset property, such as a point size of 0.
    CHARFORMAT2 FromQt(const QTextCharFormat& f) const {
        CHARFORMAT2 cf = def;
        cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE |
                    CFM_BACKCOLOR;
        auto set = [&cf](DWORD bit, bool on) {
            cf.dwEffects = on ? (cf.dwEffects | bit) : (cf.dwEffects & ~bit);
        };
        if (f.hasProperty(QTextFormat::FontWeight)) set(CFE_BOLD, f.fontWeight() >= QFont::Bold);
        if (f.hasProperty(QTextFormat::FontItalic)) set(CFE_ITALIC, f.fontItalic());
        if (f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline))
            set(CFE_UNDERLINE, f.fontUnderline());
        if (f.hasProperty(QTextFormat::FontStrikeOut)) set(CFE_STRIKEOUT, f.fontStrikeOut());
        // Points back to twips: 10.5 points become 210.
        if (f.hasProperty(QTextFormat::FontPointSize)) cf.yHeight = static_cast<LONG>(f.fontPointSize() * 20);
        if (f.hasProperty(QTextFormat::ForegroundBrush)) {
            set(CFE_AUTOCOLOR, false);
            cf.crTextColor = ToColorRef(f.foreground().color());
        }
        if (f.hasProperty(QTextFormat::BackgroundBrush)) {
            set(CFE_AUTOBACKCOLOR, false);
            cf.crBackColor = ToColorRef(f.background().color());
        }
        return cf;
    }

    void SetPlain(const QString& text) {
        doc.setPlainText(Normalised(text));
        // A fresh cursor stands at the start with nothing selected, whatever was selected in the
        // old text.
        cursor = QTextCursor(&doc);
    }

    // Builds the document from rich text; false when the bytes are not rich text.
    bool SetRich(std::string_view bytes) {
        // Parsing comes before doc.clear(), so bytes that aren't rich text leave the document
        // untouched and the caller can still treat them as plain text.
        const rtf::Document rich = rtf::Read(bytes);
        if (!rich.ok) return false;
        doc.clear();
        QTextCursor c(&doc);
        for (std::size_t i = 0; i < rich.paragraphs.size(); ++i) {
            // A cleared document already has one empty block, which takes the first paragraph.
            // Three paragraphs therefore need two insertions.
            if (i > 0) c.insertBlock();
            for (const rtf::Run& run : rich.paragraphs[i].runs) {
                QTextCharFormat f;
                f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
                f.setFontItalic(run.italic);
                f.setFontUnderline(run.underline);
                // Sizes come in half points, so 24 is 12 points. With 0 no size is set and the run
                // follows the default font.
                if (run.half_points > 0) f.setFontPointSize(run.half_points / 2.0);
                if (run.has_color) f.setForeground(ToQColor(run.color));
                c.insertText(QString::fromStdU16String(run.text), f);
            }
        }
        cursor = QTextCursor(&doc);
        return true;
    }

    // characterCount includes the final paragraph separator that even an empty document has, so it
    // is taken off: an empty document has length 0.
    long Length() const { return std::max(0, doc.characterCount() - 1); }

    // Lines as laid out at the window's width: the number of them, and the first one whose
    // bottom lies below a vertical offset.
    int LineCount() const {
        int lines = 0;
        doc.documentLayout()->documentSize();  // lays the document out
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            lines += b.layout() != nullptr ? std::max(1, b.layout()->lineCount()) : 1;
        return std::max(1, lines);
    }
    int LineAt(int y) const {
        int index = 0;
        doc.documentLayout()->documentSize();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QTextLayout* layout = b.layout();
            // Line positions are relative to their block, so the block's top is added to compare
            // them with a document offset.
            const qreal top = doc.documentLayout()->blockBoundingRect(b).top();
            const int count = layout != nullptr ? layout->lineCount() : 0;
            for (int i = 0; i < count; ++i, ++index) {
                const QTextLine line = layout->lineAt(i);
                if (top + line.y() + line.height() > y) return index;
            }
            if (count == 0) ++index;
        }
        return std::max(0, index - 1);
    }

    // Typing and pasting stop at the text limit (0: none set).
    long limit = 0;
    // The characters that may still go in, the selection being replaced.
    long Room() const {
        // No limit is reported as the largest long, so callers can compare with it without a
        // special case.
        if (limit <= 0) return std::numeric_limits<long>::max();
        // Selected characters count as free because the insertion replaces them: with limit 10,
        // length 10 and 3 selected, 3 may go in. Text set by the program may exceed the limit,
        // hence the floor of 0.
        return std::max(0L, limit - (Length() - (cursor.selectionEnd() - cursor.selectionStart())));
    }
    bool RoomToType() const { return Room() > 0; }
};

// The model has to exist before the window does, since DefWindowProc uses it for every message.
CRichEditCtrl::CRichEditCtrl() : model_(std::make_unique<RichEditModel>()) {}

CRichEditCtrl::~CRichEditCtrl() {
    // The window goes while model_ is still alive and this class's overrides still apply; members
    // are destroyed only after this body.
    DestroyWindow();
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // Recorded before CreateEx because the WM_CREATE handler calls UpdateScroll, which reads it.
    Model().vscroll = (style & WS_VSCROLL) != 0;
    return CreateEx(0, "RichEdit20A", nullptr, style | WS_CHILD, rect, parent, id);
}

// Goes through the message so that its handling of ends applies: SetSel(0, -1) selects everything,
// and a negative start drops the selection.
void CRichEditCtrl::SetSel(long start, long end) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CRichEditCtrl::GetSel(long& start, long& end) const {
    start = Model().cursor.selectionStart();
    end = Model().cursor.selectionEnd();
}

COLORREF CRichEditCtrl::ShownTextColor(long index) const {
    QTextCursor c(&Model().doc);
    // A cursor's charFormat describes the character before it, so the character at index is read
    // from position index + 1. The clamp keeps the position valid at the end of the text.
    c.setPosition(std::clamp<long>(index + 1, 0, Model().Length()));
    const QTextCharFormat f = c.charFormat();
    return f.hasProperty(QTextFormat::ForegroundBrush) ? ToColorRef(f.foreground().color())
                                                       : Model().DefaultColor();
}

std::string CRichEditCtrl::PlainTextUtf8() const {
    return Outgoing(Model().doc).toStdString();
}

// Tells the parent as a WM_COMMAND with the control's id in the low word and the code in the high
// word. Without a parent nothing is sent.
void CRichEditCtrl::Notify(UINT code) {
    CWnd* parent = GetParent();
    if (parent != nullptr)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), static_cast<int>(code)),
                            static_cast<LPARAM>(m_hWnd));
}

// Brings layout, scroll offset and scroll bar into agreement. The order matters: the width decides
// the wrapping, the wrapping decides the height, and the height bounds the offset. Call it after
// any change to the text, fonts, format rectangle or scroll.
void CRichEditCtrl::UpdateScroll() {
    RichEditModel& m = Model();
    const CRect fmt(m.format);
    m.doc.setTextWidth(std::max(1, fmt.Width()));
    const int height = static_cast<int>(m.doc.size().height());
    // For a height of 300 and a view of 100 the offset may reach 200; a document shorter than the
    // view is held at 0.
    m.scroll = std::clamp(m.scroll, 0, std::max(0, height - fmt.Height()));
    if (m.vscroll) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // The range is inclusive, so a height of 300 gives 299. With a page of 100 the bar's last
        // position is 299 - 100 + 1 = 200, the same bound as the clamp above.
        si.nMax = std::max(0, height - 1);
        si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(fmt.Height())));
        si.nPos = m.scroll;
        SetScrollInfo(SB_VERT, &si, TRUE);
    }
}

void CRichEditCtrl::OnPaint() {
    CPaintDC dc(this);
    RichEditModel& m = Model();
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m.back);
    const CRect fmt(m.format);
    // An empty rectangle would give a null image that can't be painted on; the background is
    // already filled by now.
    if (fmt.IsRectEmpty()) return;
    QImage image(fmt.Width(), fmt.Height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing them to transparent lets the background colour
    // show around the text.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is handed to the device context.
        QPainter p(&image);
        p.translate(0, -m.scroll);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, ToQColor(m.DefaultColor()));
        // The clip is in document coordinates, so it starts at the scroll offset rather than at 0.
        ctx.clip = QRectF(0, m.scroll, fmt.Width(), fmt.Height());
        if (m.cursor.hasSelection()) {
            QAbstractTextDocumentLayout::Selection sel;
            sel.cursor = m.cursor;
            sel.format.setBackground(ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
            sel.format.setForeground(Qt::white);
            ctx.selections.push_back(sel);
        }
        // A position of -1 draws no caret, which is how it disappears without the focus.
        ctx.cursorPosition = m.focused ? m.cursor.position() : -1;
        m.doc.documentLayout()->draw(&p, ctx);
    }
    dc.DrawImage(fmt.left, fmt.top, image);
}

// Handles the rich edit messages, the clipboard, the keyboard and the mouse against the model.
// Read-only style blocks typing, pasting, cutting and deleting by the user, while messages that
// set text or formats still work.
LRESULT CRichEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    RichEditModel& m = Model();
    const bool read_only = (GetStyle() & ES_READONLY) != 0;
    // Runs after a change to text, format or caret. The first UpdateScroll lays the document out
    // so the caret's block can be measured; the second bounds the adjusted offset and refreshes
    // the bar. In a view 100 high at offset 0, a block from 110 to 125 moves the offset to 25. The
    // top is tested last, so a block taller than the view shows its beginning.
    auto changed = [&] {
        UpdateScroll();
        if (GetStyle() & ES_AUTOVSCROLL) {
            const QRectF caret = m.doc.documentLayout()->blockBoundingRect(m.cursor.block());
            const int height = CRect(m.format).Height();
            if (caret.bottom() > m.scroll + height) m.scroll = static_cast<int>(caret.bottom()) - height;
            if (caret.top() < m.scroll) m.scroll = static_cast<int>(caret.top());
            UpdateScroll();
        }
        Invalidate(FALSE);
    };
    switch (message) {
        case WM_CREATE: {
            GetClientRect(&m.format);
            UpdateScroll();
            return CWnd::DefWindowProc(message, wParam, lParam);
        }
        case WM_SIZE:
            if (!m.format_set) GetClientRect(&m.format);
            UpdateScroll();
            return 0;
        case WM_SETTEXT:
            m.SetPlain(Decode(reinterpret_cast<const char*>(lParam), CP_ACP));
            changed();
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_SETFONT: {
            LOGFONT lf;
            if (CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(wParam));
                font != nullptr && font->GetLogFont(&lf)) {
                // The height is in pixels, negative when it means character height, hence abs. At
                // 96 pixels an inch a pixel is 15 twips, so -12 becomes 180, or 9 points.
                m.def.yHeight = std::abs(lf.lfHeight) * 1440 / 96;
                std::memcpy(m.def.szFaceName, lf.lfFaceName, sizeof(m.def.szFaceName));
                // The copied name may fill the whole array, so the last byte is forced to zero
                // before ApplyDefault reads it as a string.
                m.def.szFaceName[31] = '\0';
                m.ApplyDefault();
                changed();
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        }
        case EM_GETTEXTLENGTHEX:
            return m.Length();
        case EM_GETLINECOUNT:
            return m.LineCount();
        case EM_GETFIRSTVISIBLELINE:
            return m.LineAt(m.scroll);
        case EM_LIMITTEXT:
            // 0 asks for the largest limit, 64K characters.
            m.limit = wParam != 0 ? static_cast<long>(wParam) : 65536;
            return 0;
        // The same limit as EM_LIMITTEXT, but carried in lParam. It holds back typing and pasting
        // only; text set or streamed in isn't cut.
        case EM_EXLIMITTEXT:
            m.limit = lParam != 0 ? static_cast<long>(lParam) : 65536;
            return 0;
        case EM_GETTEXTEX: {
            auto* gt = reinterpret_cast<GETTEXTEX*>(wParam);
            char* buffer = reinterpret_cast<char*>(lParam);
            if (gt == nullptr || buffer == nullptr || gt->cb == 0) return 0;
            const std::string bytes = Encode(Outgoing(m.doc), gt->codepage);
            const std::size_t unit = gt->codepage == CP_UTF16 ? 2 : 1;
            // A buffer smaller than one character can't hold the terminator, and the subtraction
            // below would wrap round to a huge size.
            if (gt->cb < unit) return 0;
            // Keeps one unit back for the terminator. For UTF-16 and a buffer of 11 bytes that is
            // (5 - 1) * 2 = 8 bytes of text, plus 2 for the zero.
            const std::size_t n = FittingBytes(bytes, (gt->cb / unit - 1) * unit, gt->codepage);
            std::memcpy(buffer, bytes.data(), n);
            std::memset(buffer + n, 0, unit);
            return static_cast<LRESULT>(n / unit);
        }
        // The window text is the field's text as it stands (typed, pasted or set), read as the
        // edit control's text reads: in the program's code page, paragraphs ending in "\r\n".
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (buffer == nullptr || wParam == 0) return 0;
            const std::string bytes = Encode(WindowText(m.doc), CP_ACP);
            // wParam counts the terminator, so a size of 1 yields just an empty string.
            const std::size_t n = FittingBytes(bytes, static_cast<std::size_t>(wParam) - 1, CP_ACP);
            std::memcpy(buffer, bytes.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            // Measured in encoded bytes without the terminator, by the same conversion as
            // WM_GETTEXT, so a buffer of this size plus one holds it all.
            return static_cast<LRESULT>(Encode(WindowText(m.doc), CP_ACP).size());
        case EM_SETTEXTEX: {
            auto* st = reinterpret_cast<const SETTEXTEX*>(wParam);
            const char* text = reinterpret_cast<const char*>(lParam);
            const UINT codepage = st != nullptr ? st->codepage : CP_ACP;
            const DWORD flags = st != nullptr ? st->flags : ST_DEFAULT;
            // The view is used only to look for the rich text signature. It stays empty for
            // UTF-16, whose bytes can't be read as a char string, and for a null pointer.
            const std::string_view raw =
                text != nullptr && codepage != CP_UTF16 ? std::string_view(text) : "";
            if (flags & ST_SELECTION) {
                m.cursor.insertText(Normalised(Decode(text, codepage)));
            } else if (raw.substr(0, 5) != "{\\rtf" || !m.SetRich(raw)) {
                // Reached when the signature is absent or the reader rejects the bytes, which then
                // appear as plain text.
                m.SetPlain(Decode(text, codepage));
            }
            // Replacing the whole text drops the undo history unless the caller asks to keep it;
            // replacing a selection remains an ordinary undoable edit.
            if (!(flags & (ST_KEEPUNDO | ST_SELECTION))) m.doc.clearUndoRedoStacks();
            changed();
            return 1;
        }
        case EM_STREAMIN: {
            auto* es = reinterpret_cast<EDITSTREAM*>(lParam);
            if (es == nullptr || es->pfnCallback == nullptr) return 0;
            std::string bytes;
            BYTE chunk[4096];
            // Collects the whole stream before parsing. An error or an empty read ends it, and
            // what has arrived by then is still used. The callback's last result stays in dwError
            // for the caller.
            for (;;) {
                LONG got = 0;
                es->dwError = es->pfnCallback(es->dwCookie, chunk, sizeof(chunk), &got);
                if (es->dwError != 0 || got <= 0) break;
                bytes.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(got));
            }
            if (wParam & SF_RTF) {
                // Rejected rich text returns 0 with the old document and its undo history intact.
                if (!m.SetRich(bytes)) return 0;
            } else {
                m.SetPlain(QString::fromStdU16String(Cp949ToUtf16(bytes)));
            }
            m.doc.clearUndoRedoStacks();
            changed();
            return m.Length();
        }
        case EM_STREAMOUT: {
            auto* es = reinterpret_cast<EDITSTREAM*>(lParam);
            if (es == nullptr || es->pfnCallback == nullptr) return 0;
            QString text = m.doc.toPlainText();
            text.replace(QChar(0x2028), QChar('\n'));
            text.replace(QChar('\n'), QStringLiteral("\r\n"));
            std::string bytes = Utf16ToCp949(text.toStdU16String());
            std::size_t done = 0;
            // Offers up to 4096 bytes at a time: 10000 bytes go as 4096, 4096 and 1808 if each is
            // taken whole. The callback may take fewer, and the rest is offered again from there.
            // An error or nothing taken ends the loop, and the result is the number of bytes
            // accepted.
            while (done < bytes.size()) {
                const LONG n = static_cast<LONG>(std::min<std::size_t>(4096, bytes.size() - done));
                LONG taken = 0;
                es->dwError =
                    es->pfnCallback(es->dwCookie, reinterpret_cast<BYTE*>(bytes.data() + done), n, &taken);
                if (es->dwError != 0 || taken <= 0) break;
                done += static_cast<std::size_t>(taken);
            }
            return static_cast<LRESULT>(done);
        }
        case EM_SETBKGNDCOLOR: {
            const COLORREF previous = m.back;
            // A nonzero wParam asks for the system window colour and lParam is ignored.
            m.back = wParam != 0 ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
            Invalidate(TRUE);
            return previous;
        }
        case EM_GETCHARFORMAT: {
            auto* cf = reinterpret_cast<CHARFORMAT*>(lParam);
            // cbSize tells which of the two structures the caller passed, and so how many bytes
            // may be written back. Other sizes are refused.
            if (cf == nullptr || (cf->cbSize != sizeof(CHARFORMAT) && cf->cbSize != sizeof(CHARFORMAT2)))
                return 0;
            CHARFORMAT2 out = wParam == SCF_DEFAULT ? m.def : m.FromQt([&] {
                QTextCursor c = m.cursor;
                // charFormat looks at the character before the cursor, so one past the start gives
                // the format of the first selected character. The copy c leaves the real selection
                // alone.
                if (c.hasSelection()) c.setPosition(c.selectionStart() + 1);
                return c.charFormat();
            }());
            out.cbSize = cf->cbSize;
            std::memcpy(static_cast<void*>(cf), static_cast<const void*>(&out), cf->cbSize);
            return static_cast<LRESULT>(cf->dwMask);
        }
        case EM_SETCHARFORMAT: {
            auto* cf = reinterpret_cast<const CHARFORMAT*>(lParam);
            if (cf == nullptr || (cf->cbSize != sizeof(CHARFORMAT) && cf->cbSize != sizeof(CHARFORMAT2)))
                return 0;
            CHARFORMAT2 in;
            std::memcpy(static_cast<void*>(&in), static_cast<const void*>(cf), cf->cbSize);
            // The shorter structure has no background colour field, so its mask bit is cleared
            // rather than applying a value the caller never supplied.
            if (cf->cbSize == sizeof(CHARFORMAT)) in.dwMask &= ~CFM_BACKCOLOR;
            if (wParam == SCF_DEFAULT) {
                RichEditModel::Merge(m.def, in);
                m.ApplyDefault();
            } else if (wParam & SCF_ALL) {
                // A separate cursor covers the document, so the user's selection isn't disturbed.
                QTextCursor all(&m.doc);
                all.select(QTextCursor::Document);
                all.mergeCharFormat(RichEditModel::ToQt(in));
            } else if (m.cursor.hasSelection()) {
                m.cursor.mergeCharFormat(RichEditModel::ToQt(in));
            } else {
                m.cursor.mergeCharFormat(RichEditModel::ToQt(in));  // the format of what is typed next
            }
            changed();
            return 1;
        }
        case EM_SETSEL:
        case EM_EXSETSEL: {
            long start = static_cast<long>(wParam), end = static_cast<long>(lParam);
            if (message == EM_EXSETSEL) {
                const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
                if (range == nullptr) return 0;
                start = range->cpMin, end = range->cpMax;
            }
            const long length = m.Length();
            // A negative start selects nothing and puts the caret at the end of the text.
            if (start < 0) {
                m.cursor.movePosition(QTextCursor::End);
            } else {
                // A negative end means the end of the text: with length 10, both (5, -1) and (5,
                // 99) select 5 to 10.
                if (end < 0 || end > length) end = length;
                m.cursor.setPosition(std::clamp(start, 0L, length));
                // The first call sets anchor and caret together; KeepAnchor then moves the caret
                // alone, which makes the selection.
                m.cursor.setPosition(std::clamp(end, 0L, length), QTextCursor::KeepAnchor);
            }
            Invalidate(FALSE);
            return m.cursor.selectionEnd();
        }
        case EM_GETSEL: {
            if (wParam != 0)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m.cursor.selectionStart());
            if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(m.cursor.selectionEnd());
            // The packed result has only 16 bits for each end; the pointers receive the full
            // positions.
            return MAKELONG(m.cursor.selectionStart(), m.cursor.selectionEnd());
        }
        case EM_EXGETSEL: {
            auto* range = reinterpret_cast<CHARRANGE*>(lParam);
            if (range != nullptr)
                range->cpMin = m.cursor.selectionStart(), range->cpMax = m.cursor.selectionEnd();
            return 0;
        }
        case EM_GETRECT:
            if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = m.format;
            return 0;
        case EM_SETRECT:
            if (lParam != 0) {
                m.format = *reinterpret_cast<const RECT*>(lParam);
                m.format_set = true;
                changed();
            }
            return 0;
        case EM_CANUNDO:
            return m.doc.isUndoAvailable() ? TRUE : FALSE;
        case EM_UNDO:
            if (!m.doc.isUndoAvailable()) return FALSE;
            // Passing the cursor lets Qt move it to where the undone edit took place, so changed()
            // can scroll there.
            m.doc.undo(&m.cursor);
            changed();
            return TRUE;
        case EM_REDO:
            if (!m.doc.isRedoAvailable()) return FALSE;
            m.doc.redo(&m.cursor);
            changed();
            return TRUE;
        case WM_COPY:
        case WM_CUT:
            if (m.cursor.hasSelection()) {
                QString text = m.cursor.selectedText();
                // Qt separates paragraphs in selected text with U+2029, which other programs
                // wouldn't take as a line end.
                text.replace(QChar(0x2029), QStringLiteral("\r\n"));
                if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(text);
                // On a read-only control a cut still copies but removes nothing.
                if (message == WM_CUT && !read_only) {
                    m.cursor.removeSelectedText();
                    changed();
                }
            }
            return 0;
        case WM_PASTE:
            if (!read_only) {
                if (QClipboard* cb = QGuiApplication::clipboard()) {
                    // A paste stops at the text limit as typing does: what fits goes in.
                    QString text = Normalised(cb->text());
                    const long room = m.Room();
                    if (text.size() > room) {
                        long keep = room;
                        // A character outside the basic plane takes two units. If the last unit
                        // kept is the first half of such a pair, it is dropped too: a cut at 5
                        // becomes 4.
                        if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
                        text.truncate(keep);
                        Notify(EN_MAXTEXT);
                    }
                    // With nothing left to insert the selection is kept, rather than being
                    // replaced by empty text.
                    if (!text.isEmpty()) {
                        // Each paste is one step of the undo history.
                        m.cursor.beginEditBlock();
                        m.cursor.insertText(text);
                        m.cursor.endEditBlock();
                        changed();
                    }
                }
            }
            return 0;
        case WM_CLEAR:
            if (!read_only && m.cursor.hasSelection()) {
                m.cursor.removeSelectedText();
                changed();
            }
            return 0;
        case WM_GETDLGCODE:
            // Keeps a dialog from using characters and arrows for its own navigation, as WM_CHAR
            // and WM_KEYDOWN handle them here. EditKeepsReturn decides whether the remaining keys
            // are claimed too.
            return DLGC_WANTCHARS | DLGC_WANTARROWS |
                   (EditKeepsReturn(GetStyle(), lParam) ? DLGC_WANTALLKEYS : 0);
        case WM_CHAR: {
            if (read_only) return 0;
            // With Ctrl down a letter is a command, not text (its character is a control code).
            if ((GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000)) return 0;
            const UINT ch = static_cast<UINT>(wParam);
            if (ch == VK_BACK) {
                // Tested ahead of the text limit, so a full field can still be shortened.
                m.cursor.deletePreviousChar();
            } else if ((ch == '\r' || ch >= 0x20 || ch == '\t') && !m.RoomToType()) {
                // The key is dropped and the parent told. Room counts the selection as free, so
                // typing over selected text still works in a full field.
                Notify(EN_MAXTEXT);
                return 0;
            } else if (ch == '\r') {
                // A single-line control takes no paragraph breaks.
                if (!(GetStyle() & ES_MULTILINE)) return 0;
                m.cursor.insertBlock();
            } else if (ch >= 0x20 || ch == '\t') {
                const std::string bytes(1, static_cast<char>(ch));
                m.cursor.insertText(ch < 0x80 ? QString(QChar(ch))
                                              : QString::fromStdU16String(Cp949ToUtf16(bytes)));
            } else {
                return 0;
            }
            changed();
            return 0;
        }
        case WM_KEYDOWN: {
            const int key = static_cast<int>(wParam);
            const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            // With Shift the anchor stays and the movement extends the selection; without it the
            // selection collapses to the new caret position.
            const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
            switch (key) {
                case VK_LEFT:
                    m.cursor.movePosition(QTextCursor::Left, mode);
                    break;
                case VK_RIGHT:
                    m.cursor.movePosition(QTextCursor::Right, mode);
                    break;
                case VK_UP:
                    m.cursor.movePosition(QTextCursor::Up, mode);
                    break;
                case VK_DOWN:
                    m.cursor.movePosition(QTextCursor::Down, mode);
                    break;
                case VK_HOME:
                    m.cursor.movePosition(QTextCursor::StartOfLine, mode);
                    break;
                case VK_END:
                    m.cursor.movePosition(QTextCursor::EndOfLine, mode);
                    break;
                case VK_DELETE:
                    if (read_only) return 0;
                    // Removes the selection if there is one, otherwise the character after the
                    // caret.
                    m.cursor.deleteChar();
                    break;
                default:
                    // Other keys return before changed(), so they cause no layout or repaint.
                    return 0;
            }
            changed();
            return 0;
        }
        case WM_LBUTTONDOWN: {
            SetFocus();
            const CRect fmt(m.format);
            // Turns client coordinates into document ones, the reverse of the shift used when
            // painting. With the rectangle's top at 4 and an offset of 30, a click at y = 10 is at
            // 36.
            const QPointF at(GET_X_LPARAM(lParam) - fmt.left, GET_Y_LPARAM(lParam) - fmt.top + m.scroll);
            // FuzzyHit gives the nearest position when the click misses the text, such as beyond
            // the end of a line; -1 means none was found.
            const int pos = m.doc.documentLayout()->hitTest(at, Qt::FuzzyHit);
            if (pos >= 0) m.cursor.setPosition(pos);
            Invalidate(FALSE);
            return 0;
        }
        case WM_SETFOCUS:
            m.focused = true;
            Invalidate(FALSE);
            Notify(EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            m.focused = false;
            Invalidate(FALSE);
            Notify(EN_KILLFOCUS);
            return 0;
        case WM_VSCROLL: {
            // A nonzero lParam names a separate scroll bar control; only the window's own bar
            // moves the text.
            if (lParam != 0) return CWnd::DefWindowProc(message, wParam, lParam);
            const int line = QFontMetrics(m.doc.defaultFont()).lineSpacing();
            const int page = CRect(m.format).Height();
            if (!ScrollCodeTarget(LOWORD(static_cast<DWORD>(wParam)), m.scroll, line, page,
                                  static_cast<int>(HIWORD(static_cast<DWORD>(wParam))), 0, 1 << 30,
                                  &m.scroll))
                return 0;
            // The upper bound passed above is only a very large number, so this call is what holds
            // the offset to the document's real height.
            UpdateScroll();
            Invalidate(FALSE);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // The high word is signed: without the cast to short, turning the wheel towards the
            // user would read as a large positive value.
            const int delta = static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
            // One notch is 120 and moves three lines. With a spacing of 15, a notch away from the
            // user lowers the offset by 45, towards the start of the text.
            m.scroll -= delta / 120 * 3 * QFontMetrics(m.doc.defaultFont()).lineSpacing();
            UpdateScroll();
            Invalidate(FALSE);
            return 0;
        }
        case WM_ERASEBKGND:
            // OnPaint fills the whole client area itself, so erasing first would only add flicker.
            return TRUE;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
