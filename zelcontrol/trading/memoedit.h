#pragma once

// The memo windows' small pieces: CCexRichEditCtrl, the text field of a memo widget (fixed
// clipboard shortcuts, a context menu that also carries the widget's transparency, colour and
// default-settings commands, reported to the parent as WM_USER+2001), and CCexMWMGRDlg, the
// memo manager's "Memo Manager Settings" dialog (transparency slider and two confirmations).

#include <cstdint>
#include <memory>
#include <vector>

#include "pal/controls/richedit.h"
#include "pal/dialog.h"
#include "zeldrawing/colorset.h"

class CMenuEx;

namespace zelcontrol::trading {

// Notices of the memo text field to its parent: WM_USER+2001 with wParam (event << 16) | id.
inline constexpr pal::UINT WM_MEMOEDIT_NOTIFY = pal::WM_USER + 2001;
inline constexpr int kMemoEditFocusGained = 120;
inline constexpr int kMemoEditFocusLost = 121;
inline constexpr int kMemoEditTransparency = 1124;
inline constexpr int kMemoEditColour = 1125;
inline constexpr int kMemoEditSaveDefault = 1126;
inline constexpr int kMemoEditLoadDefault = 1127;

// The transparencies of the menu, in percent, in menu order.
inline constexpr std::uint8_t kMemoTransparencies[] = {0, 15, 30, 45, 60, 80};

// Alpha of a transparency in percent (0 opaque, 100 fully transparent).
inline int MemoAlpha(int percent) {
    return (100 - percent) * 255 / 100;
}

}  // namespace zelcontrol::trading

class CCexRichEditCtrl : public pal::CRichEditCtrl {
public:
    // Menu commands.
    enum : pal::UINT {
        kCut = 100,
        kCopy = 101,
        kPaste = 102,
        kSelectAll = 103,
        kDelete = 104,
        kOpaque = 105,  // 105-109 then 118: the transparencies
        kBlue = 110,    // 110-115: the colours
        kSaveDefault = 116,
        kLoadDefault = 117,
        kTransparent80 = 118,
    };

    CCexRichEditCtrl();
    ~CCexRichEditCtrl() override;

    void SetBackColor(PimColor color);
    PimColor BackColor() const { return backColor; }
    // Shows the context menu at the screen point for `owner` and carries out the chosen command.
    void ShowContextMenu(pal::CWnd* owner, int withClipboardItems, int x, int y);
    // Fills `menu` as ShowContextMenu shows it.
    void BuildContextMenu(CMenuEx& menu, CMenuEx& transparencyMenu, int withClipboardItems);
    // Carries out a menu command (0: nothing).
    void RunCommand(pal::UINT command);
    pal::LRESULT NotifyParent(pal::WPARAM wParam, pal::LPARAM lParam);

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

    PimColor backColor = 0;
    std::uint8_t transparency = 0;
    int colorIndex = 5;

private:
    bool HandleCtrlKey(pal::UINT key);
    void Report(int event, pal::LPARAM value);
};

class CCexMWMGRDlg : public pal::CDialog {
public:
    enum : pal::UINT { kSlider = 1013, kConfirmDelete = 1015, kConfirmChange = 1017 };

    explicit CCexMWMGRDlg(pal::CWnd* parent);
    ~CCexMWMGRDlg() override;
    pal::BOOL OnInitDialog() override;

    int transparency = 0;
    int confirmDelete = 1;
    int confirmChange = 1;

protected:
    void OnOK() override;

private:
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
};
