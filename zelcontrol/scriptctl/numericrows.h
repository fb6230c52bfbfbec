#pragma once

// The properties that the numeric field's script types read and write with the same members:
// those of the numeric edit, the price editor and the volume editor, and those the two editors
// with a spin part add. A type looks its own rows up first.

#include <cstdint>
#include <string>
#include <string_view>

#include "propids.h"
#include "proptable.h"

namespace zelcontrol::scriptctl {

template <class T>
PropertyTable<T> NumericFieldRows() {
    using Row = prop::Rows<T>;
    static const PropertyRow<T> rows[] = {
        Row::Colour(
            kForeColor, [](T& s) { return s.GetForeColor(); },
            [](T& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](T& s) { return s.GetBackColor(); },
            [](T& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Text(
            kMaximum,
            [](T& s) {
                std::string text;
                s.GetMaximumText(text);
                return text;
            },
            [](T& s, std::string_view v) { s.SetMaximumText(std::string(v).c_str()); }),
        Row::Text(
            kMinimum,
            [](T& s) {
                std::string text;
                s.GetMinimumText(text);
                return text;
            },
            [](T& s, std::string_view v) { s.SetMinimumText(std::string(v).c_str()); }),
        Row::template YesNo<1>(
            kThousandsSeparator, [](T& s) { return s.GetThousandsSeparator(); },
            [](T& s, bool v) { s.SetThousandsSeparator(v ? 1 : 0); }),
        Row::template YesNo<1>(
            kFullSelection, [](T& s) { return s.GetFullSelectionMode(); },
            [](T& s, bool v) { s.SetFullSelectionMode(v ? 1 : 0); }),
        Row::template YesNo<0>(
            kOneCharSelect, [](T& s) { return s.GetOneCharSelect(); },
            [](T& s, bool v) { s.SetOneCharSelect(v ? 1 : 0); }),
        Row::template YesNo<0>(
            kTextRequired, [](T& s) { return s.GetTextRequired(); },
            [](T& s, bool v) { s.SetTextRequired(v ? 1 : 0); }),
        Row::template YesNo<0>(
            kReadOnly, [](T& s) { return s.GetReadOnly(); }, [](T& s, bool v) { s.SetReadOnly(v ? 1 : 0); }),
    };
    return rows;
}

// The editors with a spin part: their edit colour, alignment, spin and editor styles, and the
// tab stop (written only; the common reading answers it).
template <class T>
PropertyTable<T> SpinFieldRows() {
    using Row = prop::Rows<T>;
    static const PropertyRow<T> rows[] = {
        Row::Colour(
            kEditBackColor, [](T& s) { return s.GetEditBackColor(); },
            [](T& s, std::uint32_t v) { s.SetEditBackColor(v); }),
        Row::template Enumeration<1007, 0>(
            kTextAlign, [](T& s) { return s.GetTextAlign(); }, [](T& s, int v) { s.SetTextAlign(v); }),
        Row::template Enumeration<1014, 1>(kSpinStyle, prop::None{}, [](T& s, int v) { s.SetSpinStyle(v); }),
        Row::template Enumeration<1015, 0>(kEditorStyle, prop::None{},
                                           [](T& s, int v) { s.SetEditorStyle(v); }),
        Row::template YesNo<1>(kTabstop, prop::None{}, [](T& s, bool v) { s.put_Tabstop(v ? 1 : 0); }),
    };
    return rows;
}

}  // namespace zelcontrol::scriptctl
