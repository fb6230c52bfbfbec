#pragma once

// The quantity selection popup "Select Volume": a grid of quantity presets, optionally a grid of
// ratio presets and a grid of money presets with an amount entry, and the buttons "Reset" and
// "Edit". One click picks a value and closes the popup; Esc, deactivation and the application
// losing activation close it without one. The presets live in "newordersetdef.ini" under the
// user folder of the program folder; the user edits the quantity and money presets in place and
// saves them, or resets everything to the built-in values. Its caller runs its own loop while
// the popup is open (the volume editor, or zelInvokeSelectQtyDlg).

#include <memory>
#include <string>

#include "../controls/numedit.h"
#include "flexgrid/flexgridex.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "zeldrawing/titlewnd.h"

class CButtonEx;

class QB_EXPORT CVolumeSelectWnd : public CTitleFrameWnd, private IFlexGridEvents {
public:
    CVolumeSelectWnd();
    ~CVolumeSelectWnd() override;

    pal::BOOL CreatePopup(int mode, pal::CWnd* owner, pal::BOOL reload_font, int money_shown,
                          int ratio_shown);
    // Places the popup at (x, y) in screen coordinates, above the caller's control of height h
    // when it would leave the bottom of the screen, and shows it.
    void ShowAt(int x, int y, int h);
    void LoadPresets(bool use_defaults);
    void SavePresets();
    void SetUnit(int unit) { m_nUnit = unit; }

    // "<program folder>/user/newordersetdef.ini", or the file a test set ("" goes back).
    static std::string PresetFilePath();
    static void SetPresetFileForTest(const std::string& path);

    int m_bOpen = 0;
    int m_bChosen = 0;
    int m_bRatioChosen = 0;
    int m_bMoneyChosen = 0;
    int m_bEditMode = 0;
    std::string m_strChosen;

    CFlexGridEx& VolumeGrid() { return m_volume; }
    CFlexGridEx& RatioGrid() { return m_ratio; }
    CFlexGridEx& MoneyGrid() { return m_money; }
    CNumericEditEx& AmountEntry() { return m_amount; }
    CButtonEx* ResetButton() { return m_reset.get(); }
    CButtonEx* EditButton() { return m_edit.get(); }
    int RowHeight() const { return m_nRowHeight; }
    int ColumnWidth() const { return m_nColWidth; }
    int MoneyColumnWidth() const { return m_nMoneyColWidth; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnActivate(pal::UINT state, pal::CWnd* other, pal::BOOL minimized) override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void OnFlexClick(CFlexGridEx* grid) override;
    void OnFlexMouseMove(CFlexGridEx* grid, short button, short shift, float x, float y) override;
    void OnFlexKeyDown(CFlexGridEx* grid, short* key, short shift) override;
    bool SetUpGrid(CFlexGridEx& grid, int id);
    void ToggleEditMode();
    void Close();

    std::unique_ptr<CButtonEx> m_reset;
    std::unique_ptr<CButtonEx> m_edit;
    CFlexGridEx m_volume, m_ratio, m_money;
    CNumericEditEx m_amount;
    pal::HFONT m_hFont = nullptr;
    pal::HICON m_hSmallIcon = nullptr;
    int m_bRatioShown = 0;
    int m_bMoneyShown = 0;
    int m_nRowHeight = 0;
    int m_nColWidth = 0;
    int m_nMoneyColWidth = 0;
    double m_dTwipsPerPixel = 15.0;
    int m_nMode = 1;
    int m_nUnit = 100;
};

// Opens the popup (quantity presets only) at (x, y) in `owner`'s client coordinates and runs it
// until a value is picked (its text in *result, answer 1) or it closes without one (0).
QB_EXPORT_C int zelInvokeSelectQtyDlg(int mode, int x, int y, pal::HWND owner, std::string* result);
