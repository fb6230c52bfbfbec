/*
 * Splits the text of a function declaration into result, name, parameters and tail, and joins such
 * parts back into text. Nothing is looked up or validated as a type; the pieces stay strings, so a
 * caller can parse, change fields and format again. Both directions are stateless, and spacing may
 * differ after a round trip.
 */
#include "decl.h"

#include <cctype>

namespace vdprte::detail {

namespace {

bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0)
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0)
        s.remove_suffix(1);
    return s;
}

}  // namespace

// The first '(' and the last ')' bound the parameters, so parentheses nested inside them do not
// end the list early.
std::optional<Declaration> ParseDeclaration(std::string_view text) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;

    // The name is the last identifier before '('; the result is what precedes it.
    std::string_view head = Trim(text.substr(0, open));
    // Walks back over identifier characters: "T &f" gives name "f" and result "T &".
    std::size_t name_start = head.size();
    while (name_start > 0 && IsIdentChar(head[name_start - 1]))
        --name_start;
    if (name_start == head.size()) return std::nullopt;

    Declaration d;
    d.name = std::string(head.substr(name_start));
    d.result = std::string(Trim(head.substr(0, name_start)));
    // A lone name, as in "f()", has no result and is rejected.
    if (d.result.empty()) return std::nullopt;
    d.tail = std::string(text.substr(close + 1));

    // Parameters split at the commas outside <...> and (...).
    std::string_view inner = text.substr(open + 1, close - open - 1);
    if (!Trim(inner).empty()) {
        int depth = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= inner.size(); ++i) {
            // A made-up comma past the end closes the last parameter; blank lists skip the loop,
            // so "f()" yields no parameters.
            const char c = i < inner.size() ? inner[i] : ',';
            if (c == '<' || c == '(') ++depth;
            if (c == '>' || c == ')') --depth;
            if (c == ',' && depth == 0) {
                d.params.emplace_back(Trim(inner.substr(start, i - start)));
                start = i + 1;
            }
        }
    }
    return d;
}

std::string FormatDeclaration(const Declaration& d) {
    std::string text = d.result + " " + d.name + "(";
    for (std::size_t i = 0; i < d.params.size(); ++i) {
        if (i > 0) text += ", ";
        text += d.params[i];
    }
    return text + ")" + d.tail;
}

std::string ParamTypeName(std::string_view param) {
    std::size_t i = 0;
    auto next_word = [&]() {
        while (i < param.size() && !IsIdentChar(param[i]))
            ++i;
        const std::size_t start = i;
        // ':' counts only after the first identifier character, which keeps a qualified name such
        // as "a::B" whole.
        while (i < param.size() && (IsIdentChar(param[i]) || param[i] == ':'))
            ++i;
        return param.substr(start, i - start);
    };
    std::string_view word = next_word();
    if (word == "const") word = next_word();
    return std::string(word);
}

}  // namespace vdprte::detail
