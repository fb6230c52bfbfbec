// A stand-in for the common dialogs libraries: the two field editor entry points, which confirm
// for the key "OK" and cancel otherwise, and the exclusion dialog, which answers as its first
// argument's script says.

#include <algorithm>
#include <cstring>

#include "exclusion_stub.h"

#include "pal/types.h"

extern "C" __attribute__((visibility("default"))) int InvokeFieldEditorDlgByDll(pal::HWND, const char* key) {
    return key != nullptr && std::strcmp(key, "OK") == 0 ? 1 : 2;
}

extern "C" __attribute__((visibility("default"))) int InvokeFieldEditorDlg(pal::HWND, const char* url) {
    return url != nullptr && std::strcmp(url, "OK") == 0 ? 1 : 2;
}

extern "C" __attribute__((visibility("default"))) int ASK_EXCLUSION_DLG(pal::LPARAM first, int candidateCount,
                                                                        char** candidates, int* codeCount,
                                                                        char** codes) {
    auto* script = reinterpret_cast<ExclusionDialogScript*>(first);
    script->candidateCount = candidateCount;
    for (int i = 0; i < std::min(candidateCount, kExclusionSlots); ++i)
        std::memcpy(script->candidates[i], candidates[i], kExclusionBytes);
    script->codeCount = *codeCount;
    for (int i = 0; i < kExclusionSlots; ++i)
        std::memcpy(script->codes[i], codes[i], kExclusionBytes);
    if (script->answerCount >= 0) {
        for (int i = 0; i < std::min(script->answerCount, kExclusionSlots); ++i)
            std::memcpy(codes[i], script->answer[i], kExclusionBytes);
        *codeCount = script->answerCount;
    }
    return script->result;
}
