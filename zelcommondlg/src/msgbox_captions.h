#pragma once

// The message box's table of button captions: 19 pairs (string resource id, caption), the
// captions marked as display texts once when the library is loaded. The rows are fixed: the
// box names its buttons by row.

#include <array>

#include "pal/types.h"

namespace zelcommondlg {

struct MsgBoxCaption {
    pal::UINT id;         // string resource that may replace the caption (9001 to 9019)
    const char* caption;  // the library's own caption
};

inline constexpr int kMsgBoxCaptionCount = 19;

// Rows of the table.
enum MsgBoxCaptionRow : int {
    kRowAbort = 0,
    kRowCancel = 1,
    kRowContinue = 2,
    kRowNoAskToday = 3,
    kRowNoNotify = 4,
    kRowNoShow = 5,
    kRowHelp = 6,
    kRowIgnore = 7,
    kRowIgnoreAll = 8,
    kRowNo = 9,
    kRowNoToAll = 10,
    kRowConfirm = 11,
    kRowReport = 12,
    kRowRetry = 13,
    kRowSkip = 14,
    kRowSkipAll = 15,
    kRowTryAgain = 16,
    kRowYes = 17,
    kRowYesToAll = 18,
};

const std::array<MsgBoxCaption, kMsgBoxCaptionCount>& MessageBoxCaptions();

}  // namespace zelcommondlg
