#pragma once

// What the exclusion dialog of the test's common dialogs library saw and what it answers: its
// first argument points at this record.

inline constexpr int kExclusionSlots = 600;
inline constexpr int kExclusionBytes = 13;

struct ExclusionDialogScript {
    // What the dialog was offered.
    int candidateCount = -1;
    char candidates[kExclusionSlots][kExclusionBytes] = {};
    int codeCount = -1;
    char codes[kExclusionSlots][kExclusionBytes] = {};
    // Its result, and, when `answerCount` is 0 or more, the count it gives back with the codes of
    // `answer` in the first slots.
    int result = 0;
    int answerCount = -1;
    char answer[kExclusionSlots][kExclusionBytes] = {};
};
