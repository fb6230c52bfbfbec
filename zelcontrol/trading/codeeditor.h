/*
 * Declares the editor in two layers. CCexContainer is the window and holds the state: style words,
 * options, section mask, code texts, group list, buttons and popups. CZelCodeEditor is the
 * interface object around it; it owns one container and keeps the strings whose pointers its
 * getters hand out. The window can be gone while the container object still exists, so Live()
 * tests for both. The modal search is reached through a function pointer shared by the whole
 * class, which keeps the window independent of the dialog, and the exported functions at the end
 * run a search without an editor.
 */
#pragma once

// The stock-code editor: CCexContainer, the window in which a screen's user types, searches,
// picks and steps through security codes, and CZelCodeEditor, the control object (type 531)
// through which screens own one (IZelCodeEditor). Every code reaches the window through SetCode,
// which shows it, keeps it in the code history, tells the parent and the registered windows
// (WM_CEXEDITOR_NOTIFY with 0x659 in the high word of wParam) and sets the platform's global code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pal/controls/dragimage.h"
#include "pal/controls/imagelist.h"
#include "pal/gdi.h"
#include "pal/timer.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/codeedit.h"
#include "zelcontrol/codeeditor.h"
#include "zelcontrol/codeitem.h"
#include "zelcontrol/zelcontrol.h"

// Forward declarations are enough for the unique_ptr members below, but deleting through them
// needs the complete types. Code that can destroy these members has to sit in a source file that
// includes the real headers.
class CButtonEx;
class CCexHistoryDlg;
class CCexListBoxAutoSearch;

// Sections.
inline constexpr std::uint32_t CCEC_EDIT = 0x1;
inline constexpr std::uint32_t CCEC_FUNCBTN = 0x4;
inline constexpr std::uint32_t CCEC_CODEDETAIL = 0x8;
// Sets all 32 bits, not just the three named ones (0x1 + 0x4 + 0x8 = 0xD). Taking the detail
// section out of it leaves 0xFFFFFFF7, so test single bits and do not compare a mask with a sum of
// names.
inline constexpr std::uint32_t CCEC_ALL = 0xFFFFFFFF;
inline constexpr std::uint64_t CCEX_NONE = 0;

// SetCode options.
inline constexpr std::uint32_t CCEOP_SETFOCUS = 0x1;
inline constexpr std::uint32_t CCEOP_SETNAME = 0x2;
inline constexpr std::uint32_t CCEOP_ADDHISTORY = 0x4;
inline constexpr std::uint32_t CCEOP_PARENTNOTIFY = 0x8;
inline constexpr std::uint32_t CCEOP_SAVECODE = 0x10;
inline constexpr std::uint32_t CCEOP_BROADCAST = 0x20;
// 0x12 is CCEOP_SETNAME (0x2) plus CCEOP_SAVECODE (0x10). The bits for focus, history, parent
// notice and broadcast are not in it, so a caller who wants those has to add them.
inline constexpr std::uint32_t CCEOP_DEFAULT = 0x12;
// Covers the six named bits (0x3F) and the ten above them. It includes CCEOP_SETFOCUS, so a caller
// who must not ask for the focus has to mask out 0x1.
inline constexpr std::uint32_t CCEOP_ALL = 0xFFFF;

// Options.
inline constexpr std::uint32_t CCEA_AUTOFOCUS = 0x1;
inline constexpr std::uint32_t CCEA_BLANKENTER = 0x2;
inline constexpr std::uint32_t CCEA_EXTENDNAMELABEL = 0x4;
inline constexpr std::uint32_t CCEA_EXTENDEDITSECT = 0x8;
inline constexpr std::uint32_t CCEA_EXCEPTSUBBUTTONTABSTOP = 0x10;
inline constexpr std::uint32_t CCEA_READONLY = 0x20;
inline constexpr std::uint32_t CCEA_CLEARCODENAME = 0x40;
inline constexpr std::uint32_t CCEA_INPUTNEWCODE = 0x80;

inline constexpr int CEX_SEARCH_ID = 20002;
inline constexpr int CEX_DETAIL_ID = 20028;
// Lies in the WM_USER range (0x400 + 0x28C), where numbers have a meaning only between windows
// that agree on them. Another control may use the same value for something else.
inline constexpr pal::UINT WM_CEX_PORTNOTICE = 0x68C;

// One editor window with its state. It owns its buttons, popup, list and drag picture through
// unique_ptr, so it cannot be copied; the windows it notifies are held as plain handles and are
// not owned.
class QB_EXPORT CCexContainer : public pal::CWnd {
public:
    CCexContainer();
    // Defined out of line because the unique_ptr members point to types that are only
    // forward-declared here; a destructor generated in this header would not compile for its
    // users.
    ~CCexContainer() override;

    using pal::CWnd::Create;
    // A further overload beside the inherited ones. Without the using-declaration above, this name
    // would hide each Create of the base class.
    pal::BOOL Create(const pal::RECT& rect, pal::CWnd* parent, pal::UINT id, std::uint64_t style,
                     std::uint32_t sections, std::uint64_t styleEx, std::uint32_t options,
                     std::uint16_t createFlags);

    // The central setter and getter.
    void SetCode(const char* code, std::uint32_t options, int tableId, int noticeArg);
    // Returns a copy, so the text stays good after the editor changes. An interface that hands out
    // a const char* has to store that copy first, as CZelCodeEditor does.
    std::string GetCodeText();
    int GetCodeKind(const char* code);
    virtual void NotifyCodeChanged(int arg);
    int RegisterWindow(pal::HWND wnd);
    void UnregisterWindow(pal::HWND wnd);

    // Script operations.
    // "void SetCode(const String& strCode)": the code shown, kept in the history and saved.
    void SetCode(const char* code);
    bool IsValidCode(const char* code, int* tableId);
    std::string GetText(std::uint32_t sect);
    void SetText(const char* text, std::uint32_t sect);
    std::string GetItemCode();
    // Both masks are 64 bits wide. Build them from 64-bit values: ~0x4u widens to
    // 0x00000000FFFFFFFB, which leaves the high style word out of the mask.
    int ModifyControlStyle(std::uint64_t remove, std::uint64_t add, int flag);
    int ModifyControlStyleEx(std::uint64_t remove, std::uint64_t add, int flag);
    int ModifyControlSect(std::uint32_t remove, std::uint32_t add, int flag);
    int ModifyControlAttribute(std::uint32_t remove, std::uint32_t add, int flag);
    int GetFittedWidth();
    void put_EditorStyle(std::uint64_t style);
    std::uint64_t get_EditorStyle() const { return m_style; }
    void put_EditorStyleEx(std::uint64_t style);
    std::uint64_t get_EditorStyleEx() const { return m_styleEx; }
    void put_EditorSect(std::uint32_t sections);
    std::uint32_t get_EditorSect() const { return m_sections; }
    void SetOption(std::uint32_t bit, bool on);
    // True when at least one of the given bits is set, not only when all are: with m_options 0x21,
    // asking for 0x60 gives 0x20 and so true. Pass one bit at a time for an exact answer.
    bool GetOption(std::uint32_t bit) const { return (m_options & bit) != 0; }
    std::uint32_t GetOptions() const { return m_options; }
    void put_ReadOnly(bool on);
    void put_InputNewCode(bool on);
    void put_ExceptSubButtonTabStop(bool on);
    void put_ExtendLayout(std::uint32_t bit, bool on);
    void put_CodeEditBackColor(pal::COLORREF color);
    // Read straight from the edit section, which keeps its own colour. It is a different value
    // from m_crBack, which GetBackColor() returns, so the two can differ.
    pal::COLORREF get_CodeEditBackColor() { return m_sect.edit.backColor; }
    void StopAutoCodeReflection() {}
    bool IsOnAutoCodeReflection() const { return false; }

    // Entry, search and navigation.
    void StepPrev(int kind);
    void StepNext(int kind);
    // Steps within the kind held in m_nGroupKind, so it passes 0 while that field still has its
    // initial value. Use the overload with an argument to name another kind.
    void StepPrev() { StepPrev(m_nGroupKind); }
    void StepNext() { StepNext(m_nGroupKind); }
    void OnSearchButton();
    void SetSearchMode(int mode);
    void RestoreLastCode(std::uint32_t options);
    void SetEditSectWidth(int width);
    // Only records the flag. Colours already in use are not changed by this call, and nothing is
    // repainted.
    void SetKeepColors(bool keep) { m_bKeepColors = keep; }
    void SetUseSystemColors(bool on);
    void SetBackColor(pal::COLORREF color);
    pal::COLORREF GetBackColor() const { return m_crBack; }
    void ShowHistoryPopup(bool atCurrent);
    void ShowGroupListPopup();
    void RecreateHistoryPopup();
    int SelectGroupKind(int kind, const std::string& key);
    void SwitchButtonMode(int mode);
    void RecalcLayout();

    // Sees a message before it is dispatched to the window it is meant for, so the editor can take
    // keys that would otherwise go to a child. A nonzero result ends the handling of that message.
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    // What screens and tests read.
    CCexEditSect& Sect() { return m_sect; }
    // This and the next three getters lend a pointer the editor still owns. It is null while the
    // object does not exist and dangles once the editor replaces or destroys it, so fetch it anew
    // instead of storing it.
    CButtonEx* SearchButton() { return m_search.get(); }
    CButtonEx* DetailButton() { return m_detail.get(); }
    CCexHistoryDlg* Popup() { return m_popup.get(); }
    CCexListBoxAutoSearch* AutoList() { return m_autoList.get(); }
    // A reference to the live member, not a snapshot. Copy it before calling anything that may
    // rebuild the list, or iterators into it can become invalid.
    const std::vector<int>& TableList() const { return m_tables; }
    const std::string& SavedCode() const { return m_strSavedCode; }
    int GroupKind() const { return m_nGroupKind; }
    const std::string& GroupKey() const { return m_strGroupKey; }
    int OwnMarketKind() const { return m_nOwnKind; }
    int ButtonFuncMode() const { return m_nFuncMode; }
    int SearchMode() const { return m_nSearchMode; }
    bool AutoListPending() const { return m_bAutoListPending; }
    const std::vector<CexCodeItem>& GroupList() const { return m_groupList; }
    const pal::CDragImage* DragImage() const { return m_dragImage.get(); }
    // Builds the auto-search list now, as its timer does.
    void BuildAutoSearchList(bool on);

    // The library of the mini order book ("<program folder>/rolutility.so"), or the one a test
    // names ("" goes back).
    static void SetMiniOrderBookLibraryForTest(const std::string& path);

    // The modal code search the search button, F5 and OpenCodeSearchDialog run: (editor,
    // in-out code, out name, out search text, out table id) -> the dialog's result (IDOK 1 when a
    // code was chosen). Set once by the library's search dialog.
    using SearchRunner = int (*)(CCexContainer* editor, std::string* code, std::string* name,
                                 std::string* searchText, int* tableId);
    // Static, so one runner serves all editors in the process. It is a plain function pointer and
    // can carry no state of its own; what differs between editors has to come through the editor
    // argument.
    static void SetSearchRunner(SearchRunner runner);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void BuildTableList();
    void BuildChildren();
    void DestroyPopups();
    void ApplyStyles(bool keep);
    void ApplyTabOrder();
    bool CheckWindow(const char* operation);
    void ApplyFont(pal::HFONT font);
    pal::LRESULT OnEditorNotify(pal::WPARAM code, pal::LPARAM value);
    void OnCodeEntered(pal::WPARAM code, int result);
    void SearchText(const std::string& text, int how);
    bool EnterGroup(int kind, const std::string& key);
    void LoadGroupList(int kind, const std::string& key, std::vector<CexCodeItem>& out);
    void ShowAutoSearchList(int show);
    void ShowSelectPopup(const std::vector<CexCodeItem>& list, int index, bool watchMode);
    void ShowCodeListPopup();
    void OnPopupChoice();
    void OnSpaceKey();
    void HistoryMenu();
    void Trace(const char* text);
    void DropCode(pal::POINT screenPoint);
    std::vector<CexCodeItem> AllRows();
    // Makes the auto-search list over AllRows under the editor's frame; false when it failed.
    bool MakeAutoSearchList();
    std::vector<CexCodeItem> HistoryList();
    // These four cut the 64-bit words into the 32-bit halves that the search dialog and the
    // exports take. A style of 0x0000000500000003 gives SelLo() 3 and SelHi() 5.
    std::uint32_t SelLo() const { return static_cast<std::uint32_t>(m_style); }
    std::uint32_t SelHi() const { return static_cast<std::uint32_t>(m_style >> 32); }
    std::uint32_t ExtLo() const { return static_cast<std::uint32_t>(m_styleEx); }
    std::uint32_t ExtHi() const { return static_cast<std::uint32_t>(m_styleEx >> 32); }

    pal::HWND m_hParent = 0;
    CCexEditSect m_sect;
    std::unique_ptr<CButtonEx> m_search;
    std::unique_ptr<CButtonEx> m_detail;
    std::unique_ptr<CCexHistoryDlg> m_popup;
    std::unique_ptr<CCexListBoxAutoSearch> m_autoList;
    // Members are destroyed in reverse order of declaration, so the timer goes before the list,
    // the popup and the buttons above it. Keep it below them, so that it does not outlive what its
    // call works on.
    pal::Timer m_autoTimer;
    // From the start of the one-shot timer until the list is built (by the timer or the first text
    // change): the timer is no longer active when its own call runs.
    bool m_bAutoListPending = false;
    std::uint16_t m_nFuncMode = 8;
    std::uint16_t m_nAutoTime = 3;
    int m_nAutoBarRefresh = 0;
    std::uint64_t m_style = CCES_STOCK;
    std::uint64_t m_styleEx = 0;
    // The value 1 is CCEA_AUTOFOCUS, so a new editor has that option on and the other named
    // options off.
    std::uint32_t m_options = 1;
    std::uint32_t m_sections = CCEC_ALL;
    std::string m_strSavedCode;
    std::string m_strRawCode;
    std::string m_strSearchText;
    std::vector<int> m_tables;
    pal::RECT m_rcClient{0, 0, 0, 0};
    pal::RECT m_rcCreate{0, 0, 0, 0};
    std::vector<pal::HWND> m_notices;
    pal::COLORREF m_crBack = 0;
    pal::HFONT m_hFont = nullptr;
    pal::HFONT m_hGivenFont = nullptr;
    bool m_bOwnFont = false;
    int m_nGroupKind = 0;
    int m_nOwnKind = 5;
    std::uint16_t m_nCreateFlags = 0;
    std::vector<pal::HWND> m_tabStops;
    std::string m_strGroupKey;
    bool m_bDragging = false;
    pal::POINT m_ptDragStart{0, 0};
    // Needed beside m_ptDragStart because {0, 0} is a real point in the client area and cannot
    // stand for "no start yet".
    bool m_bDragStartValid = false;
    std::vector<CexCodeItem> m_groupList;
    std::string m_strOutsideCode;
    int m_nGroupPos = 0;
    // Tells a real position from an unset one: m_nGroupPos starts at 0, which is also the index of
    // the first row. Check this flag before relying on the index.
    bool m_bGroupPosValid = false;
    int m_nSearchMode = 0;
    int m_nTheme = 2;
    bool m_bKeepColors = false;
    bool m_bSystemColors = false;
    pal::CImageList m_dragImages;  // the drawing library's bitmap 1015, 27 pixels a picture
    // Null until a drag picture has been made, and DragImage() passes that null on to its caller.
    std::unique_ptr<pal::CDragImage> m_dragImage;
};

// The object screens hold in place of the window. It has two base classes, so a pointer to one
// base need not equal a pointer to the other, and conversions have to name the base they mean.
class QB_EXPORT CZelCodeEditor : public zelcontrol::IZelUnknownImpl<CZelCodeEditor>,
                                 public zelcontrol::IZelCodeEditor {
public:
    CZelCodeEditor();
    virtual ~CZelCodeEditor();
    // The result is a void*, so the cast decides the address. The receiver must cast back to
    // IZelCodeEditor*; returning plain this could give the address of the other base and lead to
    // calls through the wrong table.
    void* MainInterface() { return static_cast<zelcontrol::IZelCodeEditor*>(this); }

    zelcore::IZelUnknown* GetUnknown() override {
        return static_cast<IZelUnknownImpl<CZelCodeEditor>*>(this);
    }
    // Null when there is no container, but a non-null result does not prove that the window still
    // exists. Live() makes that second check.
    pal::CWnd* GetContainer() override { return m_pWnd.get(); }
    CCexContainer* Container() { return m_pWnd.get(); }
    pal::BOOL Create(const pal::RECT* rect, pal::HWND parent, pal::UINT id, std::uint64_t style,
                     pal::UINT sections) override;
    pal::BOOL CreateAt(int left, int top, int right, int bottom, pal::HWND parent, pal::UINT id,
                       std::uint64_t style, pal::UINT sections) override;
    // Mind the order: here it is style, styleEx, options, sections, while CCexContainer::Create
    // takes style, sections, styleEx, options. Options and sections are both 32-bit unsigned, so
    // the compiler accepts them swapped.
    pal::BOOL CreateEx(const pal::RECT* rect, pal::HWND parent, pal::UINT id, std::uint64_t style,
                       std::uint64_t styleEx, pal::UINT options, pal::UINT sections) override;
    std::uint64_t GetEditorStyle() override;
    std::uint64_t GetEditorStyleEx() override;
    pal::UINT GetOptions() override;
    int RegisterWindow(pal::HWND wnd) override;
    void UnregisterWindow(pal::HWND wnd) override;
    pal::BOOL Enable(pal::BOOL enable) override;
    pal::BOOL ModifyControlStyle(std::uint64_t remove, std::uint64_t add, int flag) override;
    pal::BOOL ModifyControlSect(pal::UINT remove, pal::UINT add, int flag) override;
    pal::BOOL ModifyControlStyleEx(std::uint64_t remove, std::uint64_t add, int flag) override;
    int ModifyControlAttribute(pal::UINT remove, pal::UINT add, int flag) override;
    void SetFocusSect(int sect) override;
    void GetClientRect(pal::RECT* rect) override;
    int GetFittedWidth() override;
    void MoveWindow(int x, int y, int cx, int cy) override;
    pal::BOOL SetWindowPos(const pal::CWnd* insertAfter, int x, int y, int cx, int cy,
                           pal::UINT flags) override;
    void Show(int show) override;
    void SetBackColor(pal::COLORREF color) override;
    int GetSectCodeLength(int sect) override;
    void SetSectCodeLength(int length, int sect) override;
    void SetCode(const char* code, pal::UINT options) override;
    const char* GetCode() override;
    void SetText(const char* text, int sect) override;
    // The sections share the one buffer m_strText, so a text fetched for one section does not
    // survive a call for another. Copy the first before asking for the second; GetCode and
    // GetItemCode have buffers of their own.
    const char* GetText(int sect) override;
    void SetSectFlag(int flag) override;
    int GetSectFlag() override;
    void SetFont(pal::CFont* font, pal::BOOL redraw) override;
    pal::BOOL IsValidCode(const char* code, int* tableId) override;
    void SetCodeOfTable(int tableId, const char* code, pal::UINT options) override;
    pal::BOOL IsOwnWindow(pal::HWND wnd, int sect) override;
    void OpenCodeSearchDialog() override;
    void NextCode() override;
    void PrevCode() override;
    void StopAutoCodeReflection() override {}
    // A constant answer that matches the empty StopAutoCodeReflection(). Neither touches m_pWnd,
    // so both can be called before the window is created.
    pal::BOOL IsAutoCodeReflection() override { return pal::FALSE; }
    const char* GetItemCode() override;
    void SetSearchMode(int mode) override;
    void RestoreLastCode(pal::UINT options) override;
    void SetEditSectWidth(int width) override;
    void SetKeepColors(pal::BOOL keep) override;
    void SetUseSystemColors(pal::BOOL on) override;
    // Takes each 64-bit style as two signed ints. When joining them, convert the low half to
    // unsigned 32 bits first: 0x80000000 widened as a signed int becomes 0xFFFFFFFF80000000 and
    // would overwrite the high half.
    pal::BOOL CreateEditor(const pal::RECT* rect, pal::HWND parent, pal::UINT id, int style, int styleHigh,
                           int styleEx, int styleExHigh, int options, int sections) override;
    void SetLayoutWidth(int width) override;

private:
    // The pointer is tested first, so IsWindow() is never called through null. Both parts are
    // needed, as a container can outlast its window.
    bool Live() const { return m_pWnd && m_pWnd->IsWindow(); }
    std::unique_ptr<CCexContainer> m_pWnd;
    std::string m_strCode, m_strText, m_strItemCode;  // the texts the getters hand out
};

// The symbol search for callers outside the editor: the dialog's result (IDOK 1 when a code was
// chosen, its code and name then in `code` and `name`; both untouched otherwise). The forms
// without an extended style pass 0, those without a flag pass 1.
QB_EXPORT_C int zelInvokeCodeSearchDlg(std::uint32_t styleLo, std::uint32_t styleHi, pal::HWND parent,
                                       std::string& code, std::string& name);
// The extended words come first here, before the style words. All four have the same type, so a
// wrong order compiles without a warning.
QB_EXPORT_C int zelInvokeCodeSearchDlgEx(std::uint32_t extLo, std::uint32_t extHi, std::uint32_t styleLo,
                                         std::uint32_t styleHi, pal::HWND parent, std::string& code,
                                         std::string& name);
QB_EXPORT_C int zelInvokeCodeSearchDlg_s(std::uint32_t styleLo, std::uint32_t styleHi, pal::HWND parent,
                                         std::string& code, std::string& name, int flag);
// Unlike the two forms with "Ex" directly after "Dlg", this one takes the style words first and
// the extended words after them.
QB_EXPORT_C int zelInvokeCodeSearchDlg_sEx(std::uint32_t styleLo, std::uint32_t styleHi, std::uint32_t extLo,
                                           std::uint32_t extHi, pal::HWND parent, std::string& code,
                                           std::string& name, int flag);
QB_EXPORT_C int zelInvokeCodeSearchDlgEx_s(std::uint32_t extLo, std::uint32_t extHi, std::uint32_t styleLo,
                                           std::uint32_t styleHi, pal::HWND parent, std::string& code,
                                           std::string& name, int flag);
