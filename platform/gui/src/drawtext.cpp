// DrawText: Windows' formatted text output (alignment, line breaks, word wrapping,
// mnemonic prefixes, ellipses, measuring).

#include <QFontMetrics>
#include <QPainter>

#include <vector>

#include "gdi_internal.h"
#include "pal/dc.h"

namespace pal {
namespace {

struct Line {
    QString text;
    int underline = -1;  // index of the mnemonic character, -1 for none
};

// Removes mnemonic prefixes: "&x" becomes "x" (remembered for underlining), "&&" becomes "&".
Line StripPrefixes(const QString& raw, bool keep_underline) {
    Line line;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'&' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != u'&' && keep_underline) line.underline = static_cast<int>(line.text.size());
        } else if (raw[i] == u'&') {
            continue;  // a trailing '&' shows nothing
        }
        line.text += raw[i];
    }
    return line;
}

QString ExpandTabs(const QString& text, int stop_chars) {
    QString out;
    for (QChar c : text) {
        if (c == u'\t') {
            do
                out += u' ';
            while (out.size() % stop_chars != 0);
        } else {
            out += c;
        }
    }
    return out;
}

bool IsWide(QChar c) {
    return c.unicode() >= 0x1100 && !c.isSpace();
}

// Greedy wrapping at blanks (and between wide East Asian characters); a word wider than the
// width stays whole on its own line, and the blanks at a break vanish.
std::vector<Line> Wrap(const Line& line, const QFontMetrics& fm, int width) {
    const QString& s = line.text;
    std::vector<Line> out;
    auto push_line = [&](qsizetype from, qsizetype to) {
        Line part{s.mid(from, to - from), -1};
        if (line.underline >= from && line.underline < to)
            part.underline = static_cast<int>(line.underline - from);
        out.push_back(std::move(part));
    };
    qsizetype line_start = -1, text_end = 0;
    qsizetype pos = 0;
    while (pos < s.size()) {
        // A piece: a run of narrow non-blank characters (or one wide character), then blanks.
        const qsizetype word_start = pos;
        if (IsWide(s[pos])) {
            ++pos;
        } else {
            while (pos < s.size() && !s[pos].isSpace() && !IsWide(s[pos]))
                ++pos;
        }
        const qsizetype word_end = pos;
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
        if (line_start < 0) {
            line_start = word_start;
        } else if (word_end > word_start &&
                   fm.horizontalAdvance(s.mid(line_start, word_end - line_start)) > width) {
            push_line(line_start, text_end);
            line_start = word_start;
        }
        text_end = word_end;
    }
    if (line_start >= 0) push_line(line_start, text_end);
    if (out.empty()) out.push_back(Line{});
    return out;
}

// Cuts the text and appends "..." so that it fits `width` (end ellipsis) or replaces its
// middle (path ellipsis).
QString Ellipsize(const QString& text, const QFontMetrics& fm, int width, bool middle) {
    if (fm.horizontalAdvance(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
        QString candidate =
            middle ? text.left((keep + 1) / 2) + dots + text.right(keep / 2) : text.left(keep) + dots;
        if (fm.horizontalAdvance(candidate) <= width) return candidate;
    }
    return dots;
}

// Whether a line reads as a figure: digits with their signs, separators, decimal point, percent
// sign, date and time separators and brackets, and at most a unit of letters after them ("12.5%",
// "+1.20/-2.40", "765,820M", "09:30:15"). A part of such a line reads as another figure.
bool ReadsAsFigure(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 &&
           (line[end - 1].isSpace() || (line[end - 1].unicode() < 0x80 && line[end - 1].isLetter())))
        --end;
    bool digit = false;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = line[i];
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (!c.isSpace() && !QStringView(u"+-.,%/:()").contains(c)) {
            return false;
        }
    }
    return digit;
}

}  // namespace

int DrawTextImpl(CDC& dc, std::string_view text, RECT* rc, UINT format) {
    if (rc == nullptr) return 0;
    const QFontMetrics fm(dc.state_.qfont);
    const int line_height = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    if (text.empty()) {
        if (format & DT_CALCRECT) {
            rc->right = rc->left;
            rc->bottom = rc->top + ((format & DT_SINGLELINE) ? line_height : 0);
        }
        return line_height;
    }

    QString all = gdi::ToQString(text, dc.state_.thai_charset);
    if (format & DT_EXPANDTABS) {
        const int stop = (format & DT_TABSTOP) ? std::max<int>(1, (format >> 8) & 0xFF) : 8;
        all = ExpandTabs(all, stop);
    }
    // Lines at CR LF, CR or LF unless single-line.
    QStringList raw;
    if (format & DT_SINGLELINE) {
        raw << all;
    } else {
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        raw = all.split(u'\n');
    }
    const int width = rc->right - rc->left;
    std::vector<Line> lines;
    for (const QString& r : raw) {
        Line line = (format & DT_NOPREFIX) ? Line{r, -1} : StripPrefixes(r, !(format & DT_HIDEPREFIX));
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            for (Line& part : Wrap(line, fm, width))
                lines.push_back(std::move(part));
        } else {
            lines.push_back(std::move(line));
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        for (Line& line : lines) {
            if (ReadsAsFigure(line.text)) continue;  // a figure is never shortened (below)
            QString cut = Ellipsize(line.text, fm, width, (format & DT_PATH_ELLIPSIS) != 0);
            if (cut != line.text) line = Line{cut, -1};
        }
    }

    int y = rc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rc->top + (rc->bottom - rc->top) / 2 - line_height / 2;
        else if (format & DT_BOTTOM)
            y = rc->bottom - line_height;
    }
    const QRect clip(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1));
    const bool draw = !(format & DT_CALCRECT);
    int max_width = 0;
    for (const Line& line : lines) {
        const int w = fm.horizontalAdvance(line.text);
        max_width = std::max(max_width, w);
        // A figure wider than the rectangle that clips it is left out: its clipped part would
        // read as another figure (131,600.00 right-aligned in a cell for eight figures shows
        // 1,600.00), so a figure is drawn whole or not at all.
        const bool cut_figure =
            !(format & (DT_NOCLIP | DT_WORDBREAK)) && w > width && ReadsAsFigure(line.text);
        if (draw && !cut_figure) {
            int x = rc->left;
            if (format & DT_CENTER)
                x = (rc->left + rc->right - w) / 2;
            else if (format & DT_RIGHT)
                x = rc->right - w;
            const QRect box(x, y, w, line_height);
            dc.TextLine(x, y, line.text, dc.state_.bk_mode == OPAQUE ? &box : nullptr,
                        (format & DT_NOCLIP) ? nullptr : &clip);
            if (line.underline >= 0 && line.underline < line.text.size()) {
                const int ux = x + fm.horizontalAdvance(line.text.left(line.underline));
                const int uw = fm.horizontalAdvance(line.text.at(line.underline));
                QPainter* p = dc.Painter(false);
                if (p != nullptr) {
                    p->save();
                    if (!(format & DT_NOCLIP)) p->setClipRect(clip, Qt::IntersectClip);
                    p->fillRect(QRect(ux, y + fm.ascent() + 1, uw, 1), QColorOf(dc.state_.text_color));
                    p->restore();
                }
            }
        }
        y += line_height;
    }
    if (format & DT_CALCRECT) {
        rc->right = rc->left + max_width;
        rc->bottom = y;
    }
    return y - rc->top;
}

}  // namespace pal
