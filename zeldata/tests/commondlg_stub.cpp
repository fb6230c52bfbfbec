// A stand-in for the common dialogs library: the two field editor entry points, which confirm
// for the key "OK" and cancel otherwise.

#include <cstring>

#include "pal/types.h"

extern "C" __attribute__((visibility("default"))) int InvokeFieldEditorDlgByDll(pal::HWND, const char* key) {
    return key != nullptr && std::strcmp(key, "OK") == 0 ? 1 : 2;
}

extern "C" __attribute__((visibility("default"))) int InvokeFieldEditorDlg(pal::HWND, const char* url) {
    return url != nullptr && std::strcmp(url, "OK") == 0 ? 1 : 2;
}
