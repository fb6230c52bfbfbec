#pragma once

// The modal "Symbol Search" dialog of the stock-code editor and the small dialog that picks
// the colour and boldness of a stock's name. The search dialog frames the code select view
// (codeselect.h); the caller reads the picked code and name after DoModal and copies them
// before it destroys the dialog.

#include <cstdint>
#include <memory>

#include "../controls/colourpicker.h"
#include "../controls/nbdialog.h"
#include "../controls/skinbutton.h"
#include "pal/controls.h"
#include "pal/dialog.h"
#include "qb/export.h"

class CCexSEICodeSelectView;

class QB_EXPORT CCexCodeSelectContainerDlg : public CNoBlockMainframeDialog {
public:
    enum { IDD = 6003 };
    // The words select the code kinds (CCES_STOCK 1, CCES_INDEX 2, CCES_ELW 4); every caller
    // passes the block flag 1.
    CCexCodeSelectContainerDlg(pal::CWnd* parent, std::uint32_t selLo, std::uint32_t selHi,
                               std::uint32_t extLo, std::uint32_t extHi, int flag);
    ~CCexCodeSelectContainerDlg() override;

    // The code and name of the picked row; null without a view (no code kind selected). Valid
    // until the dialog object is destroyed.
    const char* GetSelectedCode() const;
    const char* GetSelectedName() const;

    pal::BOOL OnInitDialog() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    CCexSEICodeSelectView* View() const { return view.get(); }

    int searchMode = 0;  // 2 turns the view's watch-list codes off
    std::unique_ptr<CCexSEICodeSelectView> view;
    std::uint32_t selLo, selHi, extLo, extHi;
    CButtonEx cancelButton;
    CButtonEx okButton;
};

// "Change stock name color": the colour picker (1007) and the bold check box (1006); the
// editor window fills and reads m_nBold and the picker around DoModal.
class QB_EXPORT CCexCodeNameColorDlg : public pal::CDialog {
public:
    enum { IDD = 1003 };
    explicit CCexCodeNameColorDlg(pal::CWnd* parent = nullptr);
    ~CCexCodeNameColorDlg() override;

    pal::BOOL OnInitDialog() override;

    CColourPicker m_colourPicker;
    pal::COLORREF m_crColour = 0;  // the picker's colour: shown at start, read back on Confirm
    int m_nBold = 0;               // 1 = bold

protected:
    void OnOK() override;

private:
    std::unique_ptr<pal::CButton> m_check, m_ok, m_cancel, m_group;
    std::unique_ptr<pal::CStatic> m_label;
};
