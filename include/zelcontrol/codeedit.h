#pragma once

// The input section of the stock-code editor: CCexEdit, the one-line field in which a code (or a
// text to search for) is typed, and CCexEditSect, which owns the field with its drop button or
// its previous/next pair and lays them out and paints their frame. The field filters the keys,
// recognises complete codes and group texts, throttles Up/Down, and reports every event to the
// editor window with WM_CEXEDITOR_NOTIFY.

#include <cstdint>
#include <memory>
#include <string>

#include "pal/controls/edit.h"
#include "pal/gdi.h"
#include "pal/timer.h"
#include "qb/export.h"
#include "zelcontrol/codeitem.h"

class CButtonEx;

inline constexpr pal::UINT WM_CEXEDITOR_NOTIFY = 0x658;
inline constexpr int CEXEDITOR_CODECHANGED = 0x659;  // high word of the editor's own notice

// Notice codes of the field and the auto-search list (wParam of WM_CEXEDITOR_NOTIFY).
inline constexpr pal::WPARAM CEN_NOTCODE = 0x3001;
inline constexpr pal::WPARAM CEN_ENTER = 0x3002;
inline constexpr pal::WPARAM CEN_UP = 0x3003;
inline constexpr pal::WPARAM CEN_DOWN = 0x3004;
inline constexpr pal::WPARAM CEN_PREV = 0x3005;
inline constexpr pal::WPARAM CEN_NEXT = 0x3006;
inline constexpr pal::WPARAM CEN_HISTORY = 0x3007;
inline constexpr pal::WPARAM CEN_CODELIST = 0x3008;
inline constexpr pal::WPARAM CEN_SPACE = 0x300B;
inline constexpr pal::WPARAM CEN_TEXTCHANGED = 0x3020;
inline constexpr pal::WPARAM CEN_LISTPICK = 0x3021;
inline constexpr pal::WPARAM CEN_EMPTIED = 0x3024;
inline constexpr pal::WPARAM CEN_ESCAPE = 0x3025;

// Enter results (lParam of CEN_ENTER).
inline constexpr int CENTER_CODE = 0;
inline constexpr int CENTER_NEWCODE = 1;
inline constexpr int CENTER_EMPTY = 2;
inline constexpr int CENTER_SEARCHCODE = 3;
inline constexpr int CENTER_SEARCHNAME = 4;
inline constexpr int CENTER_GROUP = 5;

// Character casing of the field.
inline constexpr int CCC_NORMAL = 0;
inline constexpr int CCC_UPPER = 1;
inline constexpr int CCC_LOWER = 2;

// Child ids.
inline constexpr int CEX_EDIT_ID = 20000;
inline constexpr int CEX_DROP_ID = 20001;
inline constexpr int CEX_PREV_ID = 20018;
inline constexpr int CEX_NEXT_ID = 20019;

class QB_EXPORT CCexEdit : public pal::CEdit {
public:
    CCexEdit();
    ~CCexEdit() override;

    // Sends WM_CEXEDITOR_NOTIFY (code, value) to the parent; its answer, 0 without one.
    virtual pal::LRESULT NotifyParent(pal::WPARAM code, pal::LPARAM value);
    // Non-zero when `text` is a code of the selected tables (foundTableId then names it).
    pal::BOOL LookupCode(const char* text, const char** outCode);
    // MAKELONG(low 16 bits of the window handle, the control id).
    pal::LPARAM IdWord() const;

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    pal::HBRUSH backBrush = nullptr;
    pal::COLORREF textColor = 0;
    pal::COLORREF backColor = 0;
    int codeLength = 12;
    int charWidth = 0, charHeight = 0;
    int fittedWidth = 0;
    int textHeight = 0;
    pal::HFONT font = nullptr;
    std::uint32_t selFlagsLo = 0, selFlagsHi = 0;
    std::uint32_t extLo = 0, extHi = 0;
    std::uint32_t options = 0;
    int autoSearchActive = 0;
    int foundTableId = -1;
    CCexGroupCodeMgr* groupMgr = nullptr;
    int groupKind = 0;
    std::uint16_t stepState = 2;
    std::uint32_t stepTick = 0;
    int tracking = 0;
    int pressX = -1, pressY = -1;
    int stepTimer = -1;
    int typed = 0;
    int colorTheme = 2;
    int colorSet = 0;

    // The colours of the field for the current theme and state (what WM_CTLCOLOR answers).
    pal::COLORREF CurrentTextColor();
    pal::COLORREF CurrentBackColor();

protected:
    void OnChar(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnKeyUp(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnDestroy() override;
    void OnTextChanged() override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    bool ReadOnlyEditor() const { return (options & 0x20) != 0; }
    bool HasReadOnlyStyle() const;
    void ResolveEnter();
    void SelectAllFromStart();
    std::uint64_t Selection() const { return (static_cast<std::uint64_t>(selFlagsHi) << 32) | selFlagsLo; }

    pal::Timer m_stepTimer;
    int m_lastChar = 0;
};

class QB_EXPORT CCexEditSect {
public:
    CCexEditSect();
    virtual ~CCexEditSect();
    CCexEditSect(const CCexEditSect&) = delete;
    CCexEditSect& operator=(const CCexEditSect&) = delete;

    pal::BOOL Create(std::uint32_t selLo, std::uint32_t selHi, pal::CWnd* parent, std::uint32_t extLo,
                     std::uint32_t extHi, std::uint32_t options);
    void MoveTo(int x, int y, int bottom, int width);
    void RecalcLayout(int width);
    void SetFont(pal::HFONT font, pal::BOOL redraw, int bottom);
    void SetText(const char* text);
    void SetFocus();
    CCexEdit* GetEdit();
    void DestroyWindows();
    void Paint(pal::CDC* dc);
    void ToggleButtonMode();
    void SetButtonLook(int look);
    void SetColorSet(int index);
    void SetEditBackColor(pal::COLORREF color);
    void SetRedraw(pal::BOOL on);
    void SetCharacterCasing(int casing);
    int Width() const { return rect.right - rect.left; }

    CCexEdit edit;
    std::unique_ptr<CButtonEx> dropButton;
    std::unique_ptr<CButtonEx> prevButton, nextButton;
    pal::RECT rect{0, 0, 0, 0};
    int buttonMode = 1;
    std::uint32_t editStyle = 0;
    int buttonLook = 0;
    // Kept for the editor; the skinned button has no user-value field and nothing reads one, so
    // the buttons the section makes are not given it.
    int buttonUserValue = 0;
    int colorSet = 0;
    // Read and written by the editor window.
    int autoList = 0;
    int sectFlag = 0;
    int searchMode = 0;

private:
    bool MakeDrop(pal::CWnd* parent, bool faceStyle, bool disable);
    bool MakePair(pal::CWnd* parent, bool disable);
};
