#include "pal/text.h"

#include <iconv.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace pal {

namespace {

// An iconv descriptor, reset before each use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; on an invalid or unconvertible sequence calls on_bad(rest of input),
    // which appends a replacement to `out` and returns how many input bytes to skip.
    template <typename OnBad>
    void Run(const char* in, std::size_t in_len, std::string& out, OnBad on_bad) {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[4096];
        char* src = const_cast<char*>(in);
        std::size_t left = in_len;
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            std::size_t r = ::iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated at the end): replace and skip.
            std::size_t skip = on_bad(src, left, out);
            if (skip == 0 || skip > left) skip = left;
            src += skip;
            left -= skip;
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        std::size_t room = sizeof buf;
        ::iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
    }

private:
    iconv_t cd_;
};

enum Direction {
    kCp949ToUtf8,
    kUtf8ToCp949,
    kCp949ToUtf16,
    kUtf16ToCp949,
    kUtf8ToUtf16,
    kUtf16ToUtf8,
    kCp874ToUtf8,
    kUtf8ToCp874,
    kDirections
};
constexpr const char* kTo[kDirections] = {"UTF-8",    "CP949", "UTF-16LE", "CP949",
                                          "UTF-16LE", "UTF-8", "UTF-8",    "CP874"};
constexpr const char* kFrom[kDirections] = {"CP949", "UTF-8",    "CP949", "UTF-16LE",
                                            "UTF-8", "UTF-16LE", "CP874", "UTF-8"};

// Trivially destructible, so it can still be read while the thread (or the process) exits.
thread_local bool t_converters_gone = false;

struct ThreadConverters {
    std::unique_ptr<Converter> conv[kDirections];
    ~ThreadConverters() { t_converters_gone = true; }
};

// The calling thread's converter for a direction. After the thread's converters are destroyed
// (at thread or process exit, while static destructors may still convert text) each call uses a
// converter of its own.
class ConverterFor {
public:
    explicit ConverterFor(Direction d) {
        if (!t_converters_gone) {
            thread_local ThreadConverters converters;
            auto& c = converters.conv[d];
            if (!c) c = std::make_unique<Converter>(kTo[d], kFrom[d]);
            conv_ = c.get();
        } else {
            temp_ = std::make_unique<Converter>(kTo[d], kFrom[d]);
            conv_ = temp_.get();
        }
    }
    Converter* operator->() const { return conv_; }

private:
    Converter* conv_ = nullptr;
    std::unique_ptr<Converter> temp_;
};

// Length of the UTF-8 sequence that starts with `c` (1 for a stray byte).
std::size_t Utf8SeqLen(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

// A bad CP949 sequence: one replacement for a lead byte with its trail, else for one byte.
std::size_t SkipCp949(const char* src, std::size_t left) {
    auto c = static_cast<unsigned char>(src[0]);
    if (IsCp949LeadByte(c) && left >= 2) {
        auto t = static_cast<unsigned char>(src[1]);
        if (t >= 0x41 && t != 0xFF && t != 0x7F) return 2;
    }
    return 1;
}

// Text of ASCII characters alone reads the same in CP949, UTF-8 and UTF-16 (code points 0 to
// 0x7F, one unit each), so it is copied without the converter.
bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

std::string FromCp949(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    ConverterFor conv(kCp949ToUtf8);
    if (!conv->ok()) return std::string(cp949);
    conv->Run(cp949.data(), cp949.size(), out, [](const char* src, std::size_t left, std::string& o) {
        o.append("\xEF\xBF\xBD");
        return SkipCp949(src, left);
    });
    return out;
}

std::string ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    ConverterFor conv(kUtf8ToCp949);
    if (!conv->ok()) return std::string(utf8);
    conv->Run(utf8.data(), utf8.size(), out, [](const char* src, std::size_t left, std::string& o) {
        o.push_back('?');
        std::size_t n = Utf8SeqLen(static_cast<unsigned char>(src[0]));
        // Skip a whole character only when its continuation bytes are there.
        for (std::size_t i = 1; i < n; ++i) {
            if (i >= left || (static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) return i;
        }
        return n;
    });
    return out;
}

std::string FromCp874(std::string_view cp874) {
    std::string out;
    out.reserve(cp874.size() * 3);
    ConverterFor conv(kCp874ToUtf8);
    if (!conv->ok()) return std::string(cp874);
    conv->Run(cp874.data(), cp874.size(), out, [](const char*, std::size_t, std::string& o) {
        o.append("\xEF\xBF\xBD");
        return std::size_t{1};
    });
    return out;
}

std::string ToCp874(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ConverterFor conv(kUtf8ToCp874);
    if (!conv->ok()) return std::string(utf8);
    conv->Run(utf8.data(), utf8.size(), out, [](const char* src, std::size_t left, std::string& o) {
        o.push_back('?');
        std::size_t n = Utf8SeqLen(static_cast<unsigned char>(src[0]));
        for (std::size_t i = 1; i < n; ++i) {
            if (i >= left || (static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) return i;
        }
        return n;
    });
    return out;
}

std::u16string Cp949ToUtf16(std::string_view cp949) {
    if (IsAscii(cp949)) return std::u16string(cp949.begin(), cp949.end());
    std::string bytes;
    ConverterFor conv(kCp949ToUtf16);
    if (conv->ok()) {
        conv->Run(cp949.data(), cp949.size(), bytes, [](const char* src, std::size_t left, std::string& o) {
            o.append("\xFD\xFF", 2);  // U+FFFD, little-endian
            return SkipCp949(src, left);
        });
    }
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::string Utf16ToCp949(std::u16string_view utf16) {
    if (IsAscii(utf16)) {
        std::string out(utf16.size(), '\0');
        std::transform(utf16.begin(), utf16.end(), out.begin(),
                       [](char16_t c) { return static_cast<char>(c); });
        return out;
    }
    std::string in(utf16.size() * 2, '\0');
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        in[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    std::string out;
    ConverterFor conv(kUtf16ToCp949);
    if (!conv->ok()) return out;
    conv->Run(in.data(), in.size(), out, [](const char* src, std::size_t left, std::string& o) {
        o.push_back('?');
        if (left < 2) return left;
        unsigned unit = static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8);
        // A surrogate pair counts as one character.
        if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
            unsigned next = static_cast<unsigned char>(src[2]) | (static_cast<unsigned char>(src[3]) << 8);
            if (next >= 0xDC00 && next <= 0xDFFF) return std::size_t{4};
        }
        return std::size_t{2};
    });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string in(utf16.size() * 2, '\0');
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        in[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    std::string out;
    out.reserve(utf16.size());
    ConverterFor conv(kUtf16ToUtf8);
    if (!conv->ok()) return out;
    conv->Run(in.data(), in.size(), out, [](const char*, std::size_t left, std::string& o) {
        o.append("\xEF\xBF\xBD");  // a lone surrogate
        return left < 2 ? left : std::size_t{2};
    });
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::string bytes;
    ConverterFor conv(kUtf8ToUtf16);
    if (conv->ok()) {
        conv->Run(utf8.data(), utf8.size(), bytes, [](const char* src, std::size_t left, std::string& o) {
            o.append("\xFD\xFF", 2);  // U+FFFD, little-endian
            std::size_t n = Utf8SeqLen(static_cast<unsigned char>(src[0]));
            for (std::size_t i = 1; i < n; ++i) {
                if (i >= left || (static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) return i;
            }
            return n;
        });
    }
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::size_t Cp949FindLast(std::string_view s, char ch) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size();) {
        if (IsCp949LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            i += 2;  // the trail byte may equal an ASCII byte; never match it
            continue;
        }
        if (s[i] == ch) found = i;
        ++i;
    }
    return found;
}

namespace {

// Applies `fold` to the single-byte characters of CP949 text; a lead byte and its trail byte
// stay as they are (a trail byte may look like an ASCII letter).
template <class Fold>
std::string FoldSingleBytes(std::string_view s, Fold fold) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (IsCp949LeadByte(static_cast<unsigned char>(out[i]))) {
            ++i;
            continue;
        }
        out[i] = fold(out[i]);
    }
    return out;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string AsciiUpper(std::string_view s) {
    return FoldSingleBytes(s, UpperAscii);
}

std::string AsciiLower(std::string_view s) {
    return FoldSingleBytes(s, LowerAscii);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsCp949LeadByte(static_cast<unsigned char>(a[i]))) {
            // A double-byte character matches only itself, byte for byte.
            if (a[i] != b[i]) return false;
            if (++i < a.size() && a[i] != b[i]) return false;
            continue;
        }
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b, std::size_t max_bytes) {
    // Character by character: a single byte by its lower-case form, a double-byte character by
    // its two bytes (so every double-byte character sorts after the single-byte ones).
    const std::size_t n = std::min({a.size(), b.size(), max_bytes});
    std::size_t i = 0;
    while (i < n) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (IsCp949LeadByte(x) || IsCp949LeadByte(y)) {
            if (x != y) return x < y ? -1 : 1;
            ++i;
            if (i >= n) break;
            const auto tx = static_cast<unsigned char>(a[i]), ty = static_cast<unsigned char>(b[i]);
            if (tx != ty) return tx < ty ? -1 : 1;
            ++i;
            continue;
        }
        const auto lx = static_cast<unsigned char>(LowerAscii(a[i])),
                   ly = static_cast<unsigned char>(LowerAscii(b[i]));
        if (lx != ly) return lx < ly ? -1 : 1;
        ++i;
    }
    const std::size_t la = std::min(a.size(), max_bytes), lb = std::min(b.size(), max_bytes);
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

namespace {

locale_t CLocale() {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

}  // namespace

double StrtodC(const char* text, char** end) {
    if (text == nullptr) {
        if (end != nullptr) *end = nullptr;
        return 0.0;
    }
    return ::strtod_l(text, end, CLocale());
}

double AtofC(const char* text) {
    return StrtodC(text, nullptr);
}

int SnprintfC(char* buffer, std::size_t size, const char* format, ...) {
    // The thread's own locale for the call only: other threads keep theirs.
    const locale_t previous = ::uselocale(CLocale());
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    ::uselocale(previous);
    return n;
}

}  // namespace pal
