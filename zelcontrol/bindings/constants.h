#pragma once

// The script-visible constants (constants.cpp). The engine is given their addresses, so they
// live as long as the library.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace zelcontrol::bindings {

struct UIntConstant {
    const char* declaration;
    std::uint32_t value;
};

struct UInt64Constant {
    const char* declaration;
    std::uint64_t value;
};

extern const std::int32_t kIntConstantValue;
extern const char* const kIntConstantDecl;
extern const UIntConstant kUIntConstants[];
extern const std::size_t kUIntConstantCount;
extern const UInt64Constant kUInt64Constants[];
extern const std::size_t kUInt64ConstantCount;

}  // namespace zelcontrol::bindings
