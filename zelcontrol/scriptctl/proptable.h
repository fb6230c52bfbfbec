#pragma once

// The properties of a script control as one table: a row per property id with its reading and
// its writing as text. The rows are made by kind (text, integer, colour, yes/no, enumeration,
// ratio), each kind converting between the text and the value in one place; a row whose reading
// or writing is of its own takes it as a function of the text. ReadProperty and WriteProperty
// look a name up in a table: 0 for a name the table does not have (the caller then has nothing
// more to try, or tries its base's table).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "../script/frame.h"
#include "pal/text.h"
#include "propids.h"
#include "zelcontrol/scriptbind.h"

namespace zelcontrol {

enum class PropertyKind { Text, Integer, Colour, YesNo, Enumeration, Ratio, Own };

template <class T>
struct PropertyRow {
    int id;  // the property id (GetPropertyIndex of its name)
    PropertyKind kind;
    // The reading into `out`: 1, or 0 when the property has no reading. Null: no reading.
    int (*read)(T& self, std::string* out);
    // The writing of the text: 1, or 0 when the control does not take it. Null: not written.
    int (*write)(T& self, std::string_view value);
};

namespace prop {

// A row without writing or without reading passes this in place of the function.
struct None {};

namespace detail {

template <class T, class F, class Convert>
constexpr int (*Reader())(T&, std::string*) {
    if constexpr (std::is_same_v<F, None>) {
        return nullptr;
    } else {
        static_assert(std::is_empty_v<F>, "a row's reading is a function without state");
        return [](T& self, std::string* out) {
            *out = Convert{}(F{}(self));
            return 1;
        };
    }
}

template <class T, class F, class Convert>
constexpr int (*Writer())(T&, std::string_view) {
    if constexpr (std::is_same_v<F, None>) {
        return nullptr;
    } else {
        static_assert(std::is_empty_v<F>, "a row's writing is a function without state");
        return [](T& self, std::string_view value) {
            F{}(self, Convert{}(value));
            return 1;
        };
    }
}

struct AsText {
    std::string operator()(std::string_view v) const { return std::string(v); }
};
struct AsTextView {
    std::string_view operator()(std::string_view v) const { return v; }
};
struct FromInteger {
    template <class V>
    std::string operator()(V v) const {
        return scriptctl::IntToText(static_cast<int>(v));
    }
};
struct ToInteger {
    int operator()(std::string_view v) const { return scriptctl::TextToInt(v); }
};
struct FromColour {
    template <class V>
    std::string operator()(V v) const {
        return ColorToText(static_cast<std::uint32_t>(v));
    }
};
struct ToColour {
    std::uint32_t operator()(std::string_view v) const { return scriptctl::TextToColor(v); }
};
struct FromYesNo {
    template <class V>
    std::string operator()(V v) const {
        return scriptctl::BoolToText(static_cast<bool>(v));
    }
};
template <int Fallback>
struct ToYesNo {
    bool operator()(std::string_view v) const { return scriptctl::Flag(v, Fallback); }
};
template <int Table>
struct FromEnumeration {
    template <class V>
    std::string operator()(V v) const {
        return EnumValueToText(Table, static_cast<int>(v));
    }
};
template <int Table, int Fallback>
struct ToEnumeration {
    int operator()(std::string_view v) const { return EnumTextToValue(Table, v, Fallback); }
};
struct FromRatio {
    std::string operator()(double v) const {
        char buffer[64];
        pal::SnprintfC(buffer, sizeof(buffer), "%f", v);
        return buffer;
    }
};
struct ToRatio {
    double operator()(std::string_view v) const { return pal::AtofC(std::string(v).c_str()); }
};

}  // namespace detail

// The makers of the rows of control type T, by kind; the reading and writing functions are
// functions without state (lambdas without captures) of T&.
template <class T>
struct Rows {
    // A text: the reading gives anything a std::string takes; the writing gets a std::string_view.
    template <class Get, class Put>
    static constexpr PropertyRow<T> Text(int id, Get, Put) {
        return {id, PropertyKind::Text, detail::Reader<T, Get, detail::AsText>(),
                detail::Writer<T, Put, detail::AsTextView>()};
    }

    // A decimal integer ("%d"; the writing reads the leading number, 0 for none).
    template <class Get, class Put>
    static constexpr PropertyRow<T> Integer(int id, Get, Put) {
        return {id, PropertyKind::Integer, detail::Reader<T, Get, detail::FromInteger>(),
                detail::Writer<T, Put, detail::ToInteger>()};
    }

    // A colour as the script's colour text.
    template <class Get, class Put>
    static constexpr PropertyRow<T> Colour(int id, Get, Put) {
        return {id, PropertyKind::Colour, detail::Reader<T, Get, detail::FromColour>(),
                detail::Writer<T, Put, detail::ToColour>()};
    }

    // A yes/no value read as "true"/"false" (any non-zero value is yes); the writing gets a bool,
    // `Fallback` deciding a text that is neither.
    template <int Fallback, class Get, class Put>
    static constexpr PropertyRow<T> YesNo(int id, Get, Put) {
        return {id, PropertyKind::YesNo, detail::Reader<T, Get, detail::FromYesNo>(),
                detail::Writer<T, Put, detail::ToYesNo<Fallback>>()};
    }

    // A constant of the enumeration `Table`, the value read as its name ("" for a value without
    // one); the writing gets the constant's value, `Fallback` for a name the enumeration lacks (-1:
    // the decimal value of the text).
    template <int Table, int Fallback, class Get, class Put>
    static constexpr PropertyRow<T> Enumeration(int id, Get, Put) {
        return {id, PropertyKind::Enumeration, detail::Reader<T, Get, detail::FromEnumeration<Table>>(),
                detail::Writer<T, Put, detail::ToEnumeration<Table, Fallback>>()};
    }

    // A fraction as "%f"; the writing reads the leading number, 0 for none.
    template <class Get, class Put>
    static constexpr PropertyRow<T> Ratio(int id, Get, Put) {
        return {id, PropertyKind::Ratio, detail::Reader<T, Get, detail::FromRatio>(),
                detail::Writer<T, Put, detail::ToRatio>()};
    }

    // A property whose reading or writing is of its own: the functions get and give the text and
    // answer as ReadProperty and WriteProperty do.
    static constexpr PropertyRow<T> Own(int id, int (*read)(T&, std::string*),
                                        int (*write)(T&, std::string_view)) {
        return {id, PropertyKind::Own, read, write};
    }
};

}  // namespace prop

// The row of a property name in the table, or null.
template <class T>
const PropertyRow<T>* FindPropertyRow(PropertyTable<T> table, std::string_view name) {
    const int id = GetPropertyIndex(name);
    for (const PropertyRow<T>& row : table)
        if (row.id == id) return &row;
    return nullptr;
}

// The reading of the named property into `out` (emptied first): 1, or 0 when the table has no
// reading of it.
template <class T>
int ReadProperty(PropertyTable<T> table, T& self, std::string_view name, std::string* out) {
    out->clear();
    const PropertyRow<T>* row = FindPropertyRow(table, name);
    return row != nullptr && row->read != nullptr ? row->read(self, out) : 0;
}

// Writes the named property from its text: 1, or 0 when the table does not write it.
template <class T>
int WriteProperty(PropertyTable<T> table, T& self, std::string_view name, std::string_view value) {
    const PropertyRow<T>* row = FindPropertyRow(table, name);
    return row != nullptr && row->write != nullptr ? row->write(self, value) : 0;
}

// The same over several tables: the first that has the name decides (a control's own rows
// before the rows it shares with its kind).
template <class T>
int ReadProperty(std::initializer_list<PropertyTable<T>> tables, T& self, std::string_view name,
                 std::string* out) {
    out->clear();
    for (PropertyTable<T> table : tables) {
        if (const PropertyRow<T>* row = FindPropertyRow(table, name))
            return row->read != nullptr ? row->read(self, out) : 0;
    }
    return 0;
}

template <class T>
int WriteProperty(std::initializer_list<PropertyTable<T>> tables, T& self, std::string_view name,
                  std::string_view value) {
    for (PropertyTable<T> table : tables) {
        if (const PropertyRow<T>* row = FindPropertyRow(table, name))
            return row->write != nullptr ? row->write(self, value) : 0;
    }
    return 0;
}

}  // namespace zelcontrol
