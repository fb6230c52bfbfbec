// The rich text reader.

#include "pal/controls/rtf.h"

#include <iconv.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "pal/text.h"

namespace pal::rtf {

namespace {

// Bytes of a code page -> UTF-16 (CP949 through pal's converter, others through iconv; a byte
// iconv cannot read becomes U+FFFD, an unknown code page reads as Latin-1).
std::u16string Decode(const std::string& bytes, int code_page) {
    if (bytes.empty()) return {};
    if (code_page == 949) return Cp949ToUtf16(bytes);
    if (code_page == 65001) return Utf8ToUtf16(bytes);
    const std::string name = "CP" + std::to_string(code_page);
    // The byte order is spelled out because a plain "UTF-16" target lets iconv write a byte order
    // mark before the text.
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    std::u16string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : bytes)
            out.push_back(c);
        return out;
    }
    for (unsigned char c : bytes) {
        char in[1] = {static_cast<char>(c)};
        char16_t buf[2] = {};
        char* src = in;
        std::size_t src_left = 1;
        char* dst = reinterpret_cast<char*>(buf);
        std::size_t dst_left = sizeof(buf);
        // A successful call that leaves dst_left at its full size wrote nothing for the byte,
        // which counts as unreadable too.
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
            dst_left == sizeof(buf)) {
            out.push_back(u'\uFFFD');
            // With null buffers iconv goes back to its initial state, so a failed byte cannot
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            // dst_left counts bytes: 2 left of 4 means that one UTF-16 unit was written.
            out.append(buf, (sizeof(buf) - dst_left) / sizeof(char16_t));
        }
    }
    iconv_close(cd);
    return out;
}

// What a brace group inherits and gives back. Run pushes a copy at '{' and restores it at '}', so
// bold, a colour or a skip set inside a group ends with that group.
struct State {
    bool bold = false, italic = false, underline = false;
    int half_points = 0;
    int color_index = -1;
    int uc = 1;
    bool skip = false;  // inside a destination that holds no text
    bool color_table = false;
};

// Reads the input in one pass. Plain and escaped bytes gather in bytes_, and Flush turns them into
// text carrying the formatting in st_. Whatever changes the formatting, code page or paragraph
// must therefore call Flush first, or earlier bytes would take on the new setting. An object
// serves one Run, since neither i_ nor doc_ is reset.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    Document Run() {
        doc_.ok = in_.substr(0, 5) == "{\\rtf";
        if (!doc_.ok) return doc_;
        // Append and Paragraph rely on there being a current paragraph, so the first exists before
        // any input is read.
        doc_.paragraphs.emplace_back();
        while (i_ < in_.size()) {
            const char c = in_[i_++];
            if (c == '{') {
                // The bytes before the brace belong to the outer group, so they are written before
                // the state is saved.
                Flush();
                stack_.push_back(st_);
                continue;
            }
            if (c == '}') {
                Flush();
                // A closing brace without a partner leaves the state as it is.
                if (!stack_.empty()) {
                    st_ = stack_.back();
                    stack_.pop_back();
                }
                continue;
            }
            if (c == '\\') {
                Control();
                continue;
            }
            if (c == '\r' || c == '\n') continue;
            // In a colour table plain characters are not text: a semicolon closes an entry and the
            // others are dropped.
            if (st_.color_table) {
                if (c == ';') EndColor();
                continue;
            }
            Byte(static_cast<unsigned char>(c));
        }
        // Input that stops before its last closing brace still keeps the text gathered so far.
        Flush();
        // A document ends with its last paragraph mark: no empty paragraph after it.
        if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty()) doc_.paragraphs.pop_back();
        return doc_;
    }

private:
    void Byte(unsigned char b) {
        if (st_.skip) return;
        if (pending_skip_ > 0) {
            --pending_skip_;
            return;
        }
        bytes_.push_back(static_cast<char>(b));
    }

    void Char(char16_t ch) {
        if (st_.skip) return;
        // Pending bytes come earlier in the input, so they must reach the paragraph before this
        // character.
        Flush();
        Append(std::u16string(1, ch));
    }

    // Adds text to the current paragraph, lengthening the last run when the formatting matches, so
    // that text split by flushes does not break into many runs.
    void Append(const std::u16string& text) {
        if (text.empty()) return;
        pal::rtf::Run run;
        run.text = text;
        run.bold = st_.bold, run.italic = st_.italic, run.underline = st_.underline;
        run.half_points = st_.half_points;
        // Index 0, a missing \cf (-1) and an index past the table all leave the run without a
        // colour of its own.
        if (st_.color_index > 0 && st_.color_index < static_cast<int>(colors_.size())) {
            run.has_color = true;
            run.color = colors_[static_cast<std::size_t>(st_.color_index)];
        }
        auto& runs = doc_.paragraphs.back().runs;
        if (!runs.empty()) {
            pal::rtf::Run& last = runs.back();
            pal::rtf::Run probe = run;
            // With the text made equal, the comparison turns on the formatting alone.
            probe.text = last.text;
            if (probe == last) {
                last.text += text;
                return;
            }
        }
        runs.push_back(std::move(run));
    }

    // Decodes the gathered bytes together because a CP949 character may span two of them: \'b0\'a1
    // arrives as two escapes but is one Hangul syllable.
    void Flush() {
        if (bytes_.empty()) return;
        const std::string bytes = std::move(bytes_);
        // A moved-from string has an unspecified value, so it is emptied explicitly.
        bytes_.clear();
        Append(Decode(bytes, doc_.code_page));
    }

    // Each semicolon adds an entry, even an empty one. "{\colortbl;\red255\green0\blue0;}" yields
    // black at 0 and red at 1, so \cf1 selects red.
    void EndColor() {
        colors_.push_back(RGB(red_, green_, blue_));
        red_ = green_ = blue_ = 0;
    }

    // Starts with i_ just past the backslash. A non-letter makes a one-character symbol; letters
    // make a word with an optional number. A backslash that ends the input is ignored.
    void Control() {
        if (i_ >= in_.size()) return;
        const char c = in_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            switch (c) {
                case '\'': {
                    const std::string hex(in_.substr(i_, 2));
                    // Stops at the end of input when fewer than two digits remain, keeping i_ a
                    // valid start for substr.
                    i_ += std::min<std::size_t>(2, in_.size() - i_);
                    if (!st_.color_table)
                        Byte(static_cast<unsigned char>(std::strtol(hex.c_str(), nullptr, 16)));
                    return;
                }
                case '*':
                    // Drops the rest of the group, whatever word follows; the closing brace
                    // restores the outer state.
                    st_.skip = true;
                    return;
                case '~':
                    Char(u'\u00A0');
                    return;
                case '_':
                    Char(u'-');
                    return;
                case '\r':
                case '\n':
                    Paragraph();
                    return;
                case '\\':
                case '{':
                case '}':
                    Byte(static_cast<unsigned char>(c));
                    return;
                default:
                    return;  // \- and others
            }
        }
        std::size_t start = i_;
        while (i_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[i_])))
            ++i_;
        const std::string word(in_.substr(start, i_ - start));
        bool has_param = false;
        long param = 0;
        start = i_;
        if (i_ < in_.size() && (in_[i_] == '-' || std::isdigit(static_cast<unsigned char>(in_[i_])))) {
            ++i_;
            while (i_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[i_])))
                ++i_;
            param = std::strtol(std::string(in_.substr(start, i_ - start)).c_str(), nullptr, 10);
            has_param = true;
        }
        // One space after a control word is its delimiter, not text: "\b0 x" gives word b, number
        // 0 and the text "x".
        if (i_ < in_.size() && in_[i_] == ' ') ++i_;
        Word(word, has_param, param);
    }

    // The flush puts pending text in the paragraph that is ending. Formatting carries over, as st_
    // is untouched.
    void Paragraph() {
        if (st_.skip) return;
        Flush();
        doc_.paragraphs.emplace_back();
    }

    void Word(const std::string& w, bool has_param, long param) {
        // A bare \b switches bold on and \b0 switches it off.
        const bool on = !has_param || param != 0;
        static const char* const kSkipped[] = {
            "fonttbl", "stylesheet", "info",    "pict",     "object",    "header",    "footer",   "headerl",
            "headerr", "footerl",    "footerr", "footnote", "listtable", "themedata", "generator"};
        for (const char* s : kSkipped) {
            if (w == s) {
                Flush();
                st_.skip = true;
                return;
            }
        }
        if (w == "colortbl") {
            // A later colour table replaces the earlier one, but runs already written keep their
            // colours, since they hold the value and not the index.
            Flush();
            st_.color_table = true;
            st_.skip = true;
            red_ = green_ = blue_ = 0;
            colors_.clear();
            return;
        }
        if (st_.color_table) {
            if (w == "red") red_ = static_cast<int>(param);
            if (w == "green") green_ = static_cast<int>(param);
            if (w == "blue") blue_ = static_cast<int>(param);
            return;
        }
        if (w == "ansicpg" && has_param) {
            Flush();
            doc_.code_page = static_cast<int>(param);
        } else if (w == "par") {
            Paragraph();
        } else if (w == "line") {
            Char(u'\u2028');
        } else if (w == "tab") {
            Char(u'\t');
        } else if (w == "u" && has_param) {
            Char(static_cast<char16_t>(param < 0 ? param + 65536 : param));
            pending_skip_ = st_.uc;
        } else if (w == "uc" && has_param) {
            st_.uc = static_cast<int>(std::max(0L, param));
        } else if (w == "b" || w == "i" || w == "ul" || w == "ulnone" || w == "plain" || w == "fs" ||
                   w == "cf") {
            Flush();
            if (w == "b") st_.bold = on;
            if (w == "i") st_.italic = on;
            if (w == "ul") st_.underline = on;
            if (w == "ulnone") st_.underline = false;
            if (w == "fs") st_.half_points = has_param ? static_cast<int>(param) : 0;
            if (w == "cf") st_.color_index = has_param ? static_cast<int>(param) : -1;
            if (w == "plain")
                st_.bold = st_.italic = st_.underline = false, st_.half_points = 0, st_.color_index = -1;
        } else if (w == "emdash") {
            Char(u'\u2014');
        } else if (w == "endash") {
            Char(u'\u2013');
        } else if (w == "bullet") {
            Char(u'\u2022');
        } else if (w == "lquote") {
            Char(u'\u2018');
        } else if (w == "rquote") {
            Char(u'\u2019');
        } else if (w == "ldblquote") {
            Char(u'\u201C');
        } else if (w == "rdblquote") {
            Char(u'\u201D');
        }
    }

    std::string_view in_;
    std::size_t i_ = 0;
    Document doc_;
    State st_;
    std::vector<State> stack_;
    std::string bytes_;
    int pending_skip_ = 0;
    std::vector<COLORREF> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
};

}  // namespace

std::u16string Paragraph::Text() const {
    std::u16string text;
    for (const Run& r : runs)
        text += r.text;
    return text;
}

std::u16string Document::Text() const {
    std::u16string text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text += u'\n';
        text += paragraphs[i].Text();
    }
    return text;
}

// A new Reader for each call, so no state passes between documents. It keeps a view of the bytes,
// which need to last only for this call.
Document Read(std::string_view bytes) {
    return Reader(bytes).Run();
}

}  // namespace pal::rtf
