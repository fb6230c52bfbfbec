#pragma once

// The auto-search list of the stock-code editor: a sorted pop-up list of every code of the
// editor's tables, shown under the editor without activation while the user types, with the
// row that fits the typed text selected. A pick (click, double-click, Enter) posts
// WM_CEXEDITOR_NOTIFY 0x3021 to the owner, which reads GetPickedCode. Esc, a pick and any mouse
// press outside the list and its owner close it; while it shows, Esc does not close screens.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pal/controls/listbox.h"
#include "qb/export.h"
#include "zelcontrol/codeitem.h"

inline constexpr pal::UINT WM_CEXAUTOSEARCH_OUTSIDE = 0x7E9;
inline constexpr pal::UINT WM_CEXAUTOSEARCH_REBUILD = 0x7EA;

class QB_EXPORT CCexListBoxAutoSearch : public pal::CListBox {
public:
    CCexListBoxAutoSearch();
    ~CCexListBoxAutoSearch() override;

    using pal::CListBox::Create;
    pal::BOOL Create(pal::CWnd* owner, pal::CWnd* parentFrame, std::uint32_t selLo, std::uint32_t selHi,
                     std::uint32_t extLo, std::uint32_t extHi, pal::HFONT font);
    pal::BOOL Show(int nCmdShow);
    // Takes a copy of the entries; the rows are built when the posted rebuild message arrives.
    void SetItems(const std::vector<CexCodeItem>& entries);
    pal::BOOL SelectMatch(const char* exact, const char* typed);
    const char* GetPickedCode();

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    pal::CWnd* parentFrame = nullptr;
    pal::CWnd* owner = nullptr;
    pal::HFONT font = nullptr;
    std::uint32_t selLo = 0, selHi = 0, extLo = 0, extHi = 0;
    std::map<std::string, std::string> codeToName;
    std::vector<CexCodeItem> items;

    // The list the mouse filter serves (null when none is installed), for tests.
    static CCexListBoxAutoSearch* ServedList();
    static bool HookInstalled();

protected:
    void OnDestroy() override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDblClk(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Pick();
    void RemoveHook();
    void Rebuild();

    bool m_bEscOff = false;  // the list switched Esc closing off when it showed and has not hidden since
};
