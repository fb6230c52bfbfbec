#pragma once

// Window state shared inside pal_gui.

namespace pal::detail {

// The property a window gets when it is told to hide while it is hidden already (a dialog that
// hides itself in its initialisation): the dialog then stays hidden when it would be shown.
inline constexpr char kHiddenOnRequest[] = "pal_hidden_on_request";

}  // namespace pal::detail
