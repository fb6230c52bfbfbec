#pragma once

// The history popup of the stock-code editor: a borderless pop-up with a sizing frame holding one
// owner-drawn list of the records the editor hands over (recent codes, pinned ones in bold, or
// groups). A click or Enter picks a record (0x301E to the owner, which reads chosenCode,
// chosenName and chosenUserValue); Esc, Tab or the list losing the focus close it (0x301F); its
// context menu deletes a code or the whole history and pins or unpins a stock (0x3026). It can
// remember its size in "CodeEditor.ini".

#include <cstdint>
#include <memory>
#include <vector>

#include "pal/controls/listctrl.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/codeitem.h"

inline constexpr pal::UINT WM_CEXPOPUP_PICKED = 0x301E;
inline constexpr pal::UINT WM_CEXPOPUP_CLOSED = 0x301F;
inline constexpr pal::UINT WM_CEXPOPUP_HISTORYCHANGED = 0x3026;

class CCexHistoryDlg;

class QB_EXPORT CCexHistoryListCtrl : public pal::CListCtrl {
public:
    CCexHistoryListCtrl();
    ~CCexHistoryListCtrl() override;

    using pal::CListCtrl::Create;
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(pal::LPMEASUREITEMSTRUCT mis) override;

    pal::HFONT font = nullptr;
    pal::HFONT boldFont = nullptr;
    std::uint32_t selLo = 0, selHi = 0, extLo = 0, extHi = 0;
    CCexHistoryDlg* dialog = nullptr;
    std::vector<CexCodeItem>* items = nullptr;
    int colorSet = 0;
    // The font each row was last drawn with (tests read it).
    std::vector<pal::HFONT> drawnFonts;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnKillFocus(pal::CWnd* new_focus) override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
};

class QB_EXPORT CCexHistoryDlg : public pal::CWnd {
public:
    CCexHistoryDlg();
    ~CCexHistoryDlg() override;

    using pal::CWnd::Create;
    pal::BOOL Create(std::uint32_t selLo, std::uint32_t selHi, std::uint32_t extLo, std::uint32_t extHi,
                     pal::CWnd* owner);
    void ShowList(const std::vector<CexCodeItem>& records, int selIndex, pal::POINT topLeft);
    void OnOK();
    void OnCancel();

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    CCexHistoryListCtrl* List() { return list.get(); }

    std::unique_ptr<CCexHistoryListCtrl> list;
    std::uint32_t selLo = 0, selHi = 0, extLo = 0, extHi = 0;
    const char* chosenCode = nullptr;
    const char* chosenName = nullptr;
    pal::CWnd* owner = nullptr;
    std::vector<CexCodeItem> items;
    int vectored = 1;
    int colorSet = 0;
    pal::HFONT regularFont = nullptr;
    pal::HFONT boldFont = nullptr;
    int escWasOff = 0;
    int chosenUserValue = 0;
    // Set by the editor: the rows are watch-list groups, picked to add the current code.
    int watchListMode = 0;
    // The key text of the group whose codes the popup shows.
    std::string keyText;

protected:
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnDestroy() override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    bool RememberedSizes() const;
    void SaveSizes();
    void RunMenu(int row);
    void MoveRecord(const std::string& code, const char* fromPin, const char* toPin);
    void Refill();

    pal::CFont m_regular, m_bold;  // the fonts the popup made itself
    int m_nWidth = 179, m_nHeight = 190;
};
