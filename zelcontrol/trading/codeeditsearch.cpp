// The code editor's symbol search (the search button, F5, OpenCodeSearchDialog) and the code
// search exports for callers outside the editor.

#include "codeeditor.h"
#include "codesearch.h"
#include "pal/message.h"
#include "zelcontrol/codeselect.h"
#include "zodori.h"

namespace {

// The editor's search: the dialog on the editor with its style words and search mode.
int RunEditorSearch(CCexContainer* editor, std::string* code, std::string* name, std::string* searchText,
                    int* tableId) {
    // The dialog wants four 32-bit words, so each 64-bit value is split by a cast for the low half
    // and a shift by 32 for the high half.
    const std::uint64_t style = editor->get_EditorStyle(), styleEx = editor->get_EditorStyleEx();
    CCexCodeSelectContainerDlg dlg(
        editor, static_cast<std::uint32_t>(style), static_cast<std::uint32_t>(style >> 32),
        static_cast<std::uint32_t>(styleEx), static_cast<std::uint32_t>(styleEx >> 32), 1);
    // Has to be set before DoModal(), which returns only once the dialog is closed.
    dlg.searchMode = editor->SearchMode();
    const int result = static_cast<int>(dlg.DoModal());
    // The dialog object still exists here, so its texts are copied before it goes out of scope. OK
    // without a code leaves both strings alone, yet the result is still IDOK; the search text and
    // table id are written after a cancel too.
    if (result == pal::IDOK && dlg.GetSelectedCode() != nullptr) {
        *code = dlg.GetSelectedCode();
        *name = dlg.GetSelectedName() != nullptr ? dlg.GetSelectedName() : "";
    }
    // What was typed in the view's search field when the code was taken.
    *searchText = dlg.View() != nullptr ? dlg.View()->GetTypedText() : std::string();
    *tableId = -1;  // the editor finds the table of the code
    return result;
}

// The comma expression registers the runner while static objects are initialised, and the constant
// itself is never read.
[[maybe_unused]] const bool kRegistered = (CCexContainer::SetSearchRunner(RunEditorSearch), true);

int InvokeSearch(std::uint32_t styleLo, std::uint32_t styleHi, std::uint32_t extLo, std::uint32_t extHi,
                 pal::HWND parent, std::string& code, std::string& name, int flag) {
    // The parent, or the application's main window when there is none.
    const pal::HWND ownerHandle = parent != 0 ? parent : pal::GetMainWindow();
    pal::CWnd* owner = ownerHandle != 0 ? pal::CWnd::FromHandle(ownerHandle) : nullptr;
    CCexCodeSelectContainerDlg dlg(owner, styleLo, styleHi, extLo, extHi, flag);
    // Switched off only if it was on, and restored by the same test. A nested search therefore
    // reads 0, changes nothing and leaves the restoring to the outer one.
    const int escWas = vdd_GetESCKeyEnable();
    if (escWas) vdd_SetESCKeyEnable(0);
    const int result = static_cast<int>(dlg.DoModal());
    // The owner can be destroyed while the dialog runs. The strings are then left alone, since
    // they may belong to it, but the result is still returned.
    const bool parentLives = ownerHandle == 0 || pal::IsWindow(ownerHandle);
    if (parentLives && result == pal::IDOK) {
        const char* picked = dlg.GetSelectedCode();
        code = picked != nullptr ? picked : "";
        // An empty code leaves the caller's name as it was, although code itself has been
        // overwritten with "".
        if (!code.empty() && dlg.GetSelectedName() != nullptr) name = dlg.GetSelectedName();
    }
    // Reached on all paths after the dialog; an early return above would leave the key off.
    if (escWas) vdd_SetESCKeyEnable(1);
    return result;
}

}  // namespace

QB_EXPORT_C int zelInvokeCodeSearchDlg(std::uint32_t styleLo, std::uint32_t styleHi, pal::HWND parent,
                                       std::string& code, std::string& name) {
    return InvokeSearch(styleLo, styleHi, 0, 0, parent, code, name, 1);
}

QB_EXPORT_C int zelInvokeCodeSearchDlgEx(std::uint32_t extLo, std::uint32_t extHi, std::uint32_t styleLo,
                                         std::uint32_t styleHi, pal::HWND parent, std::string& code,
                                         std::string& name) {
    // Reorders the words: arguments 1, 2, 3, 4 arrive as extended then style and go on as 3, 4, 1,
    // 2.
    return InvokeSearch(styleLo, styleHi, extLo, extHi, parent, code, name, 1);
}

QB_EXPORT_C int zelInvokeCodeSearchDlg_s(std::uint32_t styleLo, std::uint32_t styleHi, pal::HWND parent,
                                         std::string& code, std::string& name, int flag) {
    return InvokeSearch(styleLo, styleHi, 0, 0, parent, code, name, flag);
}

QB_EXPORT_C int zelInvokeCodeSearchDlg_sEx(std::uint32_t styleLo, std::uint32_t styleHi, std::uint32_t extLo,
                                           std::uint32_t extHi, pal::HWND parent, std::string& code,
                                           std::string& name, int flag) {
    // Already in the order of InvokeSearch, so nothing is swapped.
    return InvokeSearch(styleLo, styleHi, extLo, extHi, parent, code, name, flag);
}

QB_EXPORT_C int zelInvokeCodeSearchDlgEx_s(std::uint32_t extLo, std::uint32_t extHi, std::uint32_t styleLo,
                                           std::uint32_t styleHi, pal::HWND parent, std::string& code,
                                           std::string& name, int flag) {
    return InvokeSearch(styleLo, styleHi, extLo, extHi, parent, code, name, flag);
}
