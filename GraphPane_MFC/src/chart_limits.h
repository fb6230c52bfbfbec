#pragma once

// Limits shared by the chart sources.

namespace graphpane_detail {

// Start of a running minimum (and, negated, of a running maximum) over chart values.
inline constexpr double kHuge = 1.7e308;

}  // namespace graphpane_detail
