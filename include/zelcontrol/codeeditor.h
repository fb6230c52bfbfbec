#pragma once

// The interface of the stock-code editor (type 531), as screens and cells of other libraries
// reach it: made by zelCreateCodeEditor (no window yet), its container window made with one of
// the Create operations, freed through GetUnknown()->Release(). The container tells its parent
// and the registered windows of a code that was entered with WM_CEXEDITOR_NOTIFY (0x658),
// wParam MAKELONG(control id, CEXEDITOR_CODECHANGED), lParam its window (zelcontrol/codeedit.h).

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"

namespace pal {
class CWnd;
class CFont;
}  // namespace pal

namespace zelcontrol {

class IZelCodeEditor {
public:
    virtual zelcore::IZelUnknown* GetUnknown() = 0;
    virtual pal::CWnd* GetContainer() = 0;
    virtual pal::BOOL Create(const pal::RECT* rect, pal::HWND parent, pal::UINT id, std::uint64_t style,
                             pal::UINT sections) = 0;
    virtual pal::BOOL CreateAt(int left, int top, int right, int bottom, pal::HWND parent, pal::UINT id,
                               std::uint64_t style, pal::UINT sections) = 0;
    virtual pal::BOOL CreateEx(const pal::RECT* rect, pal::HWND parent, pal::UINT id, std::uint64_t style,
                               std::uint64_t styleEx, pal::UINT options, pal::UINT sections) = 0;
    virtual std::uint64_t GetEditorStyle() = 0;
    virtual std::uint64_t GetEditorStyleEx() = 0;
    virtual pal::UINT GetOptions() = 0;
    virtual int RegisterWindow(pal::HWND wnd) = 0;
    virtual void UnregisterWindow(pal::HWND wnd) = 0;
    virtual pal::BOOL Enable(pal::BOOL enable) = 0;
    virtual pal::BOOL ModifyControlStyle(std::uint64_t remove, std::uint64_t add, int flag) = 0;
    virtual pal::BOOL ModifyControlSect(pal::UINT remove, pal::UINT add, int flag) = 0;
    virtual pal::BOOL ModifyControlStyleEx(std::uint64_t remove, std::uint64_t add, int flag) = 0;
    virtual int ModifyControlAttribute(pal::UINT remove, pal::UINT add, int flag) = 0;
    virtual void SetFocusSect(int sect) = 0;
    virtual void GetClientRect(pal::RECT* rect) = 0;
    virtual int GetFittedWidth() = 0;
    virtual void MoveWindow(int x, int y, int cx, int cy) = 0;
    virtual pal::BOOL SetWindowPos(const pal::CWnd* insertAfter, int x, int y, int cx, int cy,
                                   pal::UINT flags) = 0;
    virtual void Show(int show) = 0;
    virtual void SetBackColor(pal::COLORREF color) = 0;
    virtual int GetSectCodeLength(int sect) = 0;
    virtual void SetSectCodeLength(int length, int sect) = 0;
    virtual void SetCode(const char* code, pal::UINT options) = 0;
    virtual const char* GetCode() = 0;
    virtual void SetText(const char* text, int sect) = 0;
    virtual const char* GetText(int sect) = 0;
    virtual void SetSectFlag(int flag) = 0;
    virtual int GetSectFlag() = 0;
    virtual void SetFont(pal::CFont* font, pal::BOOL redraw) = 0;
    virtual pal::BOOL IsValidCode(const char* code, int* tableId) = 0;
    virtual void SetCodeOfTable(int tableId, const char* code, pal::UINT options) = 0;
    virtual pal::BOOL IsOwnWindow(pal::HWND wnd, int sect) = 0;
    virtual void OpenCodeSearchDialog() = 0;
    virtual void NextCode() = 0;
    virtual void PrevCode() = 0;
    virtual void StopAutoCodeReflection() = 0;
    virtual pal::BOOL IsAutoCodeReflection() = 0;
    virtual const char* GetItemCode() = 0;
    virtual void SetSearchMode(int mode) = 0;
    virtual void RestoreLastCode(pal::UINT options) = 0;
    virtual void SetEditSectWidth(int width) = 0;
    virtual void SetKeepColors(pal::BOOL keep) = 0;
    virtual void SetUseSystemColors(pal::BOOL on) = 0;
    // The creation of the tab screens' cells: `style` and `styleHigh` are the two words of the
    // code-kind selection (1 stocks; 8 added starts the editor blank instead of with the most
    // recent code), `styleEx` and `styleExHigh` those of the extended selection, then the options
    // (CCEA_*) and the sections (CCEC_*). The container takes font kind 4 when it is made.
    virtual pal::BOOL CreateEditor(const pal::RECT* rect, pal::HWND parent, pal::UINT id, int style,
                                   int styleHigh, int styleEx, int styleExHigh, int options,
                                   int sections) = 0;
    // The width of the code field: the sections are laid out again and redrawn.
    virtual void SetLayoutWidth(int width) = 0;

protected:
    ~IZelCodeEditor() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IZelCodeEditor* zelCreateCodeEditor();
