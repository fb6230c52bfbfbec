// Byte order of record fields, fixed-width text fields, trimming and strtok.

#include <algorithm>
#include <cstring>
#include <string>

#include "internal.h"
#include "zelutil/coreutil.h"

namespace {

// The widest field CoreMemCopy accepts; its buffer has one more byte for the NUL.
constexpr std::size_t kCopyMax = 1024;

// Swaps whatever the host's byte order is, so a second call restores the field. It works byte by
// byte, so the field needs no alignment.
void Reverse(void* field, std::size_t n) {
    if (field == nullptr) return;
    auto* p = static_cast<unsigned char*>(field);
    std::reverse(p, p + n);
}

// Shared by the narrow and wide versions. A null set leaves the text alone, and a text made up of
// set characters alone becomes empty.
template <class S, class C>
void TrimLeft(S& text, const C* set) {
    if (set == nullptr) return;
    const auto first = text.find_first_not_of(set);
    if (first == S::npos) {
        text.clear();
    } else {
        text.erase(0, first);
    }
}

template <class S, class C>
void TrimRight(S& text, const C* set) {
    if (set == nullptr) return;
    const auto last = text.find_last_not_of(set);
    if (last == S::npos) {
        text.clear();
    } else {
        // `last` is the last character to keep, so erasing starts one after it.
        text.erase(last + 1);
    }
}

}  // namespace

// Turns the bytes 12 34 into 34 12, in place.
void nhioconv_i2(void* field) {
    Reverse(field, 2);
}
void nhioconv_i4(void* field) {
    Reverse(field, 4);
}
void nhioconv_i8(void* field) {
    Reverse(field, 8);
}

// Every call returns the same static buffer, so a result must be used or copied before the next
// call, and threads must not share it. A field wider than kCopyMax gives an empty string, not a
// shortened one.
char* CoreMemCopy(const char* field, unsigned width) {
    static char buffer[kCopyMax + 1];
    if (field == nullptr || width > kCopyMax) {
        buffer[0] = '\0';
        return buffer;
    }
    std::memcpy(buffer, field, width);
    buffer[width] = '\0';
    return buffer;
}

// The result lives in a static string, separate from CoreMemCopy's buffer, and holds until the
// next call. All `width` bytes are taken, but a reader of the C string stops at the first NUL.
const char* CoreMemCopy2Trim(const char* field, unsigned width, zelutil::Trim::Enum mode) {
    static std::string text;
    if (field == nullptr) {
        text.clear();
        return text.c_str();
    }
    text.assign(field, width);
    switch (mode) {
        case zelutil::Trim::Right:
            TrimRight(text, zelutil::detail::kBlanks);
            break;
        case zelutil::Trim::Both:
            TrimRight(text, zelutil::detail::kBlanks);
            TrimLeft(text, zelutil::detail::kBlanks);
            break;
        // Blanks go first, so that zeros behind them become leading ones. "0012" gives "12", and a
        // field of zeros alone gives an empty string.
        case zelutil::Trim::BothAndLeadZero:
            TrimRight(text, zelutil::detail::kBlanks);
            TrimLeft(text, zelutil::detail::kBlanks);
            TrimLeft(text, "0");
            break;
        default:
            break;
    }
    return text.c_str();
}

// Works in place and removes spaces only: "AB  " with width 4 becomes "AB" and two NULs. The text
// ends at the first NUL or at the width, so a field filled to its width gets no NUL.
void CoreRTrim(char* field, unsigned width) {
    if (field == nullptr) return;
    const char* nul = static_cast<const char*>(std::memchr(field, '\0', width));
    std::size_t end = nul != nullptr ? static_cast<std::size_t>(nul - field) : width;
    while (end > 0 && field[end - 1] == ' ')
        field[--end] = '\0';
}

void trimLeftA(std::string& text, const char* set) {
    TrimLeft(text, set);
}
void trimRightA(std::string& text, const char* set) {
    TrimRight(text, set);
}
void trimStringA(std::string& text, const char* set) {
    TrimRight(text, set);
    TrimLeft(text, set);
}
void trimLeftW(std::wstring& text, const wchar_t* set) {
    TrimLeft(text, set);
}
void trimRightW(std::wstring& text, const wchar_t* set) {
    TrimRight(text, set);
}
void trimStringW(std::wstring& text, const wchar_t* set) {
    TrimRight(text, set);
    TrimLeft(text, set);
}
void _ttrimLeft(std::string& text, const char* set) {
    trimLeftA(text, set);
}
void _ttrimRight(std::string& text, const char* set) {
    trimRightA(text, set);
}
void _ttrimString(std::string& text, const char* set) {
    trimStringA(text, set);
}

namespace zelutil {

// Gives one piece per call and keeps its place in `pos`: start at 0 and stop once it is npos. The
// delimiter is matched as a whole and empty pieces are kept: "a,b," gives "a", "b" and "", with
// pos going 2, 4, npos.
std::string strtok(const std::string& text, std::string::size_type& pos, const std::string& delim) {
    if (pos == std::string::npos || pos > text.size()) {
        pos = std::string::npos;
        return {};
    }
    // An empty delimiter would never move the position: the rest is the last piece.
    const auto next = delim.empty() ? std::string::npos : text.find(delim, pos);
    if (next == std::string::npos) {
        std::string piece = text.substr(pos);
        pos = std::string::npos;
        return piece;
    }
    std::string piece = text.substr(pos, next - pos);
    pos = next + delim.size();
    return piece;
}

}  // namespace zelutil
