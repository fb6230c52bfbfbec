#pragma once

// The few rewrites of registered declarations that the translation needs: a constructor
// "void f(...)" becomes a factory "T@ f(...)", "T &f(const T &in)" becomes "T &opAssign(...)",
// an operand of a global behaviour becomes the object of a method.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vdprte::detail {

struct Declaration {
    std::string result;               // the return type, as written
    std::string name;                 // the function name
    std::vector<std::string> params;  // each parameter, as written (trimmed)
    std::string tail;                 // what follows ')', e.g. " const"
};

// nullopt when the text is not "<result> <name>(<params>)<tail>".
std::optional<Declaration> ParseDeclaration(std::string_view text);

// "<result> <name>(<params>)<tail>".
std::string FormatDeclaration(const Declaration& d);

// The type word of a parameter: "const PIMCOLOR &in a" -> "PIMCOLOR", "uint8[] @x" -> "uint8".
std::string ParamTypeName(std::string_view param);

}  // namespace vdprte::detail
