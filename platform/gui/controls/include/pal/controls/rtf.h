#pragma once

// A small reader of rich text (RTF): the text in paragraphs of runs with bold, italic,
// underline, size and colour (from the colour table). Bytes written as \'hh are read in the
// document's code page (\ansicpg, Windows-1252 when none is given) and \uN characters as
// themselves, skipping the \ucN replacement characters after them. Font tables, style sheets,
// pictures, objects and every destination marked \* are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal::rtf {

struct Run {
    std::u16string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int half_points = 0;  // \fs: the size in half points; 0 when not given
    bool has_color = false;
    COLORREF color = 0;  // \cf: the entry of the colour table
    bool operator==(const Run&) const = default;
};

struct QB_EXPORT Paragraph {
    std::vector<Run> runs;
    std::u16string Text() const;
};

struct QB_EXPORT Document {
    bool ok = false;  // the bytes began with "{\rtf"
    int code_page = 1252;
    std::vector<Paragraph> paragraphs;
    // The paragraphs' texts joined with '\n'.
    std::u16string Text() const;
};

QB_EXPORT Document Read(std::string_view bytes);

}  // namespace pal::rtf
