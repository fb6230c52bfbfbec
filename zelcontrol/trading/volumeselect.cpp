// The quantity selection popup "Select Volume" and zelInvokeSelectQtyDlg.

#include "volumeselect.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../controls/skinbutton.h"
#include "../controls/winconst.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/profile.h"
#include "pal/resources.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"
#include "zelutil/syspath.h"
#include "zodori.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// OnCommand and WindowProc recognise the sender by the low word of wParam, so these ids must
// differ from one another and fit in 16 bits.
constexpr int kVolumeId = 7100, kResetId = 7101, kEditButtonId = 7102, kMoneyId = 7103, kAmountId = 7104,
              kRatioId = 7105;
// Kept as text because money presets are read and written as strings. Entry n - 1 belongs to key
// MONEYn: 3000000 is MONEY4, at row 1, column 0.
const char* const kMoneyDefaults[6] = {"100000", "500000", "1000000", "3000000", "5000000", "10000000"};

// One path for the whole process, created on first use, so it does not depend on the order in
// which static objects are set up.
std::string& PresetFileOverride() {
    static std::string path;
    return path;
}

// Expects n from 1 to 30, ten values to a grid row. The rows run 100 to 1000, 1000 to 10000 and
// 10000 to 100000; n = 14 gives 1000 * 4 = 4000, for instance.
int VolumeDefault(int n) {
    if (n <= 10) return 100 * n;
    if (n <= 20) return 1000 * (n - 10);
    return 10000 * (n - 20);
}

std::string IntText(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

}  // namespace

// Worked out again on each call, so loading and saving both follow an override set in the
// meantime.
std::string CVolumeSelectWnd::PresetFilePath() {
    if (!PresetFileOverride().empty()) return PresetFileOverride();
    char folder[1024] = {};
    int size = static_cast<int>(sizeof folder);
    GetSystemPath(1, folder, &size, false);
    return std::string(folder) + "/user/newordersetdef.ini";
}

// Holds for every popup of the process until it is set again; an empty path brings back the one
// under the system folder.
void CVolumeSelectWnd::SetPresetFileForTest(const std::string& path) {
    PresetFileOverride() = path;
}

CVolumeSelectWnd::CVolumeSelectWnd() : m_hFont(zelGetFont(4)) {}

// The window goes first, while the grids and buttons are still alive for OnDestroy to close and
// while the icon it uses still exists.
CVolumeSelectWnd::~CVolumeSelectWnd() {
    if (IsWindow()) DestroyWindow();
    if (m_hSmallIcon != nullptr) pal::DestroyIcon(m_hSmallIcon);
}

// Creates the window hidden and empty in size terms; ShowAt must follow to place it, and only then
// should the caller run the popup loop on m_bOpen.
BOOL CVolumeSelectWnd::CreatePopup(int mode, pal::CWnd* owner, BOOL reload_font, int money_shown,
                                   int ratio_shown) {
    // These are set before CreateEx because OnCreate runs inside that call and already reads the
    // mode, both flags and the font.
    m_nMode = mode;
    m_bMoneyShown = money_shown;
    m_bRatioShown = ratio_shown;
    if (reload_font) m_hFont = zelGetFont(4);
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    if (!CreateEx(0, cls, EXLC("Select Volume"), 0x86C80000u, RECT{0, 0, 1000, 250}, owner, 0))
        return pal::FALSE;
    // Set only after success, since this is the flag the popup loop watches.
    m_bOpen = 1;
    return pal::TRUE;
}

// Needs m_nRowHeight and m_dTwipsPerPixel to be measured already. Events of all three grids come
// to this window, which tells them apart by the grid pointer.
bool CVolumeSelectWnd::SetUpGrid(CFlexGridEx& grid, int id) {
    if (!grid.Create("", kChildStyle, RECT{0, 0, 0, 0}, this, static_cast<UINT>(id))) return false;
    grid.SetEventSink(this);
    pal::LOGFONT lf{};
    if (m_hFont != nullptr) pal::GetObject(m_hFont, sizeof lf, &lf);
    pal::CClientDC dc(nullptr);
    const int dpi_y = std::max(1, dc.GetDeviceCaps(pal::LOGPIXELSY));
    const int dpi_x = std::max(1, dc.GetDeviceCaps(pal::LOGPIXELSX));
    FlexFont font;
    font.face = lf.lfFaceName;
    // Turns the font's pixel height into points: 12 pixels at 96 dpi make 12 * 72 / 96 = 9. The
    // absolute value is needed because a LOGFONT height may be negative.
    font.points = std::abs(lf.lfHeight) * 72.0 / dpi_y;
    font.weight = lf.lfWeight;
    font.charset = lf.lfCharSet;
    font.italic = lf.lfItalic != 0;
    font.underline = lf.lfUnderline != 0;
    font.strike = lf.lfStrikeOut != 0;
    grid.put_Font(font);
    const long width = std::abs(lf.lfWidth);
    // A width of exactly half the height is passed as 0. Otherwise it becomes whole points: width
    // 5 with height 12 at 96 dpi gives 360 / 96, cut to 3.
    grid.put_FontWidth(width * 2 == std::abs(lf.lfHeight) ? 0 : width * 72 / dpi_x);
    grid.put_FixedCols(0);
    grid.put_FixedRows(0);
    // Row heights and column widths go to the grid in twips, not pixels: 20 pixels at 15 twips
    // each are 300.
    grid.put_RowHeightMin(static_cast<long>(m_nRowHeight * m_dTwipsPerPixel));
    grid.put_ScrollBars(0);
    grid.put_BorderStyle(0);
    grid.put_FocusRect(0);
    grid.put_GridLines(1);
    grid.put_OwnerDraw(1);
    grid.put_SelectionMode(0);
    grid.put_BackColor(zelGetColor2(4, 1));
    grid.put_ForeColor(zelGetColor2(2, 1));
    grid.put_BackColorSel(zelGetColor2(10, 1));
    grid.put_ForeColorSel(zelGetColor2(2, 1));
    grid.put_SheetBorder(zelGetColor2(7, 1));
    grid.put_GridColor(zelGetColor2(7, 1));
    return true;
}

// The order counts: measure the font, create the grids with those measures, set their rows and
// columns, then load the presets into them. Any -1 makes the creation fail, and CreatePopup then
// returns FALSE.
int CVolumeSelectWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CTitleFrameWnd::OnCreate(cs) == -1) return -1;
    if (m_hSmallIcon == nullptr) {
        m_hSmallIcon = static_cast<pal::HICON>(pal::LoadImage(GetResourceInstance(), 1408, pal::IMAGE_ICON,
                                                              pal::GetSystemMetrics(pal::SM_CXSMICON),
                                                              pal::GetSystemMetrics(pal::SM_CYSMICON), 0));
    }
    if (m_hSmallIcon != nullptr) SetIcon(m_hSmallIcon, pal::FALSE);
    {
        pal::CClientDC dc(nullptr);
        if (m_hFont != nullptr) dc.SelectObject(pal::CFont::FromHandle(m_hFont));
        pal::TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        // Five pixels of room are added to the text height; ShowAt and OnSize build the whole
        // layout from this value.
        m_nRowHeight = tm.tmHeight + tm.tmExternalLeading + 5;
        if (m_nMode == 1) {
            m_nColWidth = 8 * tm.tmAveCharWidth;
            m_nMoneyColWidth = 14 * tm.tmAveCharWidth;
        }
        const int dpi = dc.GetDeviceCaps(pal::LOGPIXELSX);
        // An inch has 1440 twips, so 96 dpi gives 15 twips to a pixel.
        if (dpi > 0) m_dTwipsPerPixel = 1440.0 / dpi;
    }
    const int ids[2] = {kResetId, kEditButtonId};
    const char* captions[2] = {"Reset", "Edit"};
    for (int i = 0; i < 2; ++i) {
        auto& button = i == 0 ? m_reset : m_edit;
        button = std::make_unique<CButtonEx>();
        if (!button->Create(EXLC(captions[i]), kChildStyle, RECT{0, 0, 0, 0}, this,
                            static_cast<UINT>(ids[i])))
            return -1;
        button->SetColorSet(1, pal::TRUE);
        button->SetFaceStyle(15);
        button->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    }
    if (!SetUpGrid(m_volume, kVolumeId) || !SetUpGrid(m_ratio, kRatioId) || !SetUpGrid(m_money, kMoneyId))
        return -1;
    m_volume.put_Cols(10);
    if (m_nMode == 1) {
        m_volume.put_Rows(3);
        m_volume.put_EditMaxLength(6);
    }
    m_ratio.put_Cols(10);
    m_ratio.put_Rows(1);
    m_ratio.put_EditMaxLength(6);
    m_money.put_Cols(3);
    m_money.put_Rows(m_nMode == 1 ? 2 : 1);
    m_money.put_EditMaxLength(10);
    m_ratio.ShowWindow(m_bRatioShown ? pal::SW_SHOW : pal::SW_HIDE);
    m_money.ShowWindow(m_bMoneyShown ? pal::SW_SHOW : pal::SW_HIDE);
    LoadPresets(false);
    // No cell is current at first, so OnFlexClick ignores a click until the mouse has moved over a
    // cell.
    m_volume.put_Row(-1);
    m_ratio.put_Row(-1);
    m_money.put_Row(-1);
    if (!m_amount.Create(kChildStyle, RECT{0, 0, 0, 0}, this, kAmountId)) return -1;
    m_amount.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    // Ten digits, the same length as the money cells accept.
    m_amount.SetMaximumText("9999999999");
    m_amount.SetTextAlign(2);
    m_amount.SetInitialValueType(0);
    m_amount.ShowWindow(m_bMoneyShown ? pal::SW_SHOW : pal::SW_HIDE);
    return 0;
}

// Fills the grids from the preset file, or from the built-in values when Reset asks for defaults.
// It writes nothing to the file itself. Modes other than 1 have no presets and leave the grids as
// they are.
void CVolumeSelectWnd::LoadPresets(bool use_defaults) {
    if (m_nMode != 1) return;
    const std::string file = PresetFilePath();
    const long col_twips = static_cast<long>(m_nColWidth * m_dTwipsPerPixel);
    const long money_twips = static_cast<long>(m_nMoneyColWidth * m_dTwipsPerPixel);
    char key[32];

    m_volume.put_Rows(3);
    for (long c = 0; c < 10; ++c) {
        m_volume.put_ColWidth(c, col_twips);
        m_volume.put_ColFormat(c, "###,###");
        m_volume.put_Cell(flexcpAlignment, 0, c, 0, c, "7");
    }
    for (int n = 1; n <= 30; ++n) {
        std::snprintf(key, sizeof key, "VOLUME%d", n);
        int value = VolumeDefault(n);
        if (!use_defaults)
            value = static_cast<int>(pal::Profile::GetInt("VOLUME_SET", key, value, file.c_str()));
        // Key numbers start at 1 and cells at 0: VOLUME14 lands in row 13 / 10 = 1, column 13 % 10
        // = 3. SavePresets uses the same mapping, so the two must change together.
        m_volume.put_Cell(flexcpText, (n - 1) / 10, (n - 1) % 10, (n - 1) / 10, (n - 1) % 10, IntText(value));
    }

    for (long c = 0; c < 10; ++c) {
        m_ratio.put_ColWidth(c, col_twips);
        m_ratio.put_ColFormat(c, "###");
        m_ratio.put_Cell(flexcpAlignment, 0, c, 0, c, "7");
    }
    for (int n = 1; n <= 10; ++n) {
        std::snprintf(key, sizeof key, "RATIO%d", n);
        int value = 10 * n;
        if (!use_defaults)
            value = static_cast<int>(pal::Profile::GetInt("RATIO_SET", key, value, file.c_str()));
        // Brings a value from the file into range: a negative one becomes 10, one above 100
        // becomes 100, and 0 stays.
        if (value < 0) value = 10;
        if (value > 100) value = 100;
        m_ratio.put_Cell(flexcpText, 0, n - 1, 0, n - 1, IntText(value));
    }

    for (long c = 0; c < 3; ++c) {
        m_money.put_ColWidth(c, money_twips);
        m_money.put_ColFormat(c, "#,###,###,###");
        m_money.put_Cell(flexcpAlignment, 0, c, 0, c, "7");
    }
    // Read as strings, so a ten-digit amount such as 9999999999 is not cut to 32 bits on the way.
    // MONEY5 lands in row 1, column 1.
    for (int n = 1; n <= 6; ++n) {
        std::snprintf(key, sizeof key, "MONEY%d", n);
        char value[100] = {};
        if (use_defaults)
            std::snprintf(value, sizeof value, "%s", kMoneyDefaults[n - 1]);
        else
            pal::Profile::GetString("MONEY_SET", key, kMoneyDefaults[n - 1], value, sizeof value,
                                    file.c_str());
        m_money.put_Cell(flexcpText, (n - 1) / 3, (n - 1) % 3, (n - 1) / 3, (n - 1) % 3, value);
    }
}

// Collects what the cells show at the moment, in mode 1 only. Reset and the Save click both end
// here.
void CVolumeSelectWnd::SavePresets() {
    if (m_nMode != 1) return;
    auto cell = [](CFlexGridEx& grid, long row, long col) {
        char buffer[100] = {};
        std::snprintf(buffer, sizeof buffer, "%s", grid.get_Cell(flexcpText, row, col, row, col).c_str());
        return std::string(buffer);
    };
    // The grids' keys go to the file in one rewrite, not one per key.
    std::vector<pal::Profile::Entry> entries;
    for (int n = 1; n <= 30; ++n)
        entries.push_back(
            {"VOLUME_SET", "VOLUME" + std::to_string(n), cell(m_volume, (n - 1) / 10, (n - 1) % 10)});
    // Hidden grids are left out, so the entries hold only presets the user could see.
    if (m_bRatioShown) {
        for (int n = 1; n <= 10; ++n)
            entries.push_back({"RATIO_SET", "RATIO" + std::to_string(n), cell(m_ratio, 0, n - 1)});
    }
    if (m_bMoneyShown) {
        for (int n = 1; n <= 6; ++n)
            entries.push_back(
                {"MONEY_SET", "MONEY" + std::to_string(n), cell(m_money, (n - 1) / 3, (n - 1) % 3)});
    }
    pal::Profile::WriteEntries(entries, PresetFilePath());
}

// Works out the outer size from the font measures and the flags, moves the popup onto the screen
// and shows it. The value h is the height of the control the popup hangs from, or 0 if there is
// none.
void CVolumeSelectWnd::ShowAt(int x, int y, int h) {
    const int frame_w = pal::GetSystemMetrics(pal::SM_CXSIZEFRAME);
    const int frame_h = pal::GetSystemMetrics(pal::SM_CYSIZEFRAME);
    const int caption = pal::GetSystemMetrics(pal::SM_CYCAPTION);
    const int rh = m_nRowHeight;
    int width = 2 * (frame_w + 5 * m_nColWidth) + 13;
    if (m_bRatioShown) width += caption;
    // Mode 1 counts frame, caption and three grid rows. With rows of 20 pixels the part inside the
    // frame is 3 * 23 + 25 = 94; the money grid adds 20 and the ratio row 38. OnSize relies on
    // these sums.
    int height = (m_nMode == 1 ? 2 * frame_h + caption + 3 * (rh + 3) : 0) + rh + 5;
    if (m_bMoneyShown && m_nMode == 1) height += rh;
    if (m_bRatioShown) height += 2 * rh - 2;
    // The virtual screen spans all monitors, so left and top can be negative when a monitor lies
    // left of or above the main one.
    const int left = pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN);
    const int top = pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN);
    const int right = left + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom = top + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    // Opens upwards when there is too little room below. With bottom 1080, h 20, y 1000 and height
    // 150, 1150 exceeds 1060, so y becomes 830 and the popup ends at 980, where the control
    // begins.
    if (y + height > bottom - h) y -= height + h;
    // Pushes the popup left until it fits: 500 wide at x 1600 with the right edge at 1920 moves to
    // 1420.
    if (x + width > right) x = right - width;
    SetWindowPos(nullptr, x, y, width, height, pal::SWP_NOZORDER);
    ShowWindow(pal::SW_SHOW);
}

// Can run before OnCreate has made the children, hence the window tests, and the null tests for
// the buttons held by pointer. The volume grid hangs from the top; the rest is placed from the
// bottom edge.
void CVolumeSelectWnd::OnSize(UINT type, int cx, int cy) {
    CTitleFrameWnd::OnSize(type, cx, cy);
    const int rh = m_nRowHeight, cw = m_nColWidth, mw = m_nMoneyColWidth;
    const int m = m_nMode == 1 ? 2 : 1;
    if (m_volume.IsWindow()) m_volume.MoveWindow(5, 5, 10 * cw, 3 * rh);
    // For the heights ShowAt computes in mode 1, both formulas give 4 * rh - 3, so the ratio row
    // stays put whether or not money is shown. With rh 20 the client heights are 152 and 132: 152
    // - 75 and 132 - 55 are both 77.
    if (m_ratio.IsWindow() && m_bRatioShown)
        m_ratio.MoveWindow(5, m_bMoneyShown ? cy - 3 * (rh + 5) : cy - 2 * rh - 15, 10 * cw, rh);
    if (m_money.IsWindow() && m_bMoneyShown) m_money.MoveWindow(5, cy - m * rh - 4, 3 * mw, m * rh);
    if (m_amount.IsWindow() && m_bMoneyShown) m_amount.MoveWindow((mw + 3) * 3, cy - rh - 5, mw, rh + 1);
    // Both buttons are measured from the right edge: Reset ends at cx - cw - 8 and Edit starts at
    // cx - cw - 4, which leaves 4 pixels between them.
    if (m_reset && m_reset->IsWindow()) m_reset->MoveWindow(cx - (2 * cw + 8), cy - rh - 5, cw, rh + 1);
    if (m_edit && m_edit->IsWindow()) m_edit->MoveWindow(cx - cw - 4, cy - rh - 5, cw, rh + 1);
}

// Draws what lies around the child windows: borders, labels and separators. Positions come from
// the children's current rectangles, so they follow OnSize without numbers of their own.
void CVolumeSelectWnd::OnPaint() {
    pal::CPaintDC dc(this);
    // Draws four one-pixel lines around a grid, widened by grow on each side so that the grid's
    // own window does not cover them.
    auto frame = [&](const CFlexGridEx& grid, int grow, pal::COLORREF color) {
        RECT rc;
        grid.GetWindowRect(&rc);
        ScreenToClient(&rc);
        rc.left -= grow, rc.top -= grow, rc.right += grow, rc.bottom += grow;
        dc.FillSolidRect(rc.left, rc.top, rc.right - rc.left, 1, color);
        dc.FillSolidRect(rc.left, rc.bottom - 1, rc.right - rc.left, 1, color);
        dc.FillSolidRect(rc.left, rc.top, 1, rc.bottom - rc.top, color);
        dc.FillSolidRect(rc.right - 1, rc.top, 1, rc.bottom - rc.top, color);
        return rc;
    };
    const pal::COLORREF line = zelGetColor2(7, 1);
    const CFlexGridEx* grids[3] = {&m_volume, &m_ratio, &m_money};
    for (const CFlexGridEx* grid : grids) {
        if (grid->IsWindow() && grid->IsWindowVisible()) frame(*grid, 1, line);
    }
    // The red frame sits one pixel outside the normal line and marks the grids that can be edited.
    // The ratio grid has none because its cells cannot be changed here.
    if (m_bEditMode) {
        frame(m_volume, 2, pal::RGB(255, 0, 0));
        if (m_bMoneyShown) frame(m_money, 2, pal::RGB(255, 0, 0));
    }
    dc.SetBkMode(pal::TRANSPARENT);
    pal::CFont* old = m_hFont != nullptr ? dc.SelectObject(pal::CFont::FromHandle(m_hFont)) : nullptr;
    auto label = [&](const CFlexGridEx& grid, const char* text) {
        RECT rc;
        grid.GetWindowRect(&rc);
        ScreenToClient(&rc);
        RECT box{rc.right + 3, rc.top, rc.right + 3 + m_nRowHeight, rc.top + m_nRowHeight};
        dc.DrawText(text, &box, pal::DT_SINGLELINE | pal::DT_VCENTER);
    };
    if (m_nMode == 1 && m_bRatioShown && m_volume.IsWindow()) label(m_volume, EXLC("Shares"));
    if (m_bRatioShown && m_ratio.IsWindow()) label(m_ratio, "%");
    if (m_bMoneyShown && m_amount.IsWindow()) {
        RECT rc;
        m_amount.GetWindowRect(&rc);
        ScreenToClient(&rc);
        RECT box{rc.right + 3, rc.top, rc.right + 3 + m_nRowHeight, rc.bottom};
        dc.DrawText(EXLC("?"), &box, pal::DT_SINGLELINE | pal::DT_VCENTER);
    }
    // A dark line with a white one directly below it makes a groove under the grid, across the
    // client area.
    auto sunken = [&](const CFlexGridEx& grid) {
        RECT rc;
        grid.GetWindowRect(&rc);
        ScreenToClient(&rc);
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(client.left + 2, rc.bottom + 3, client.right - 4, 1, 0xA0A0A0);
        dc.FillSolidRect(client.left + 2, rc.bottom + 4, client.right - 4, 1, 0xFFFFFF);
    };
    if (m_volume.IsWindow()) sunken(m_volume);
    if (m_bRatioShown && m_ratio.IsWindow()) sunken(m_ratio);
    // The previous font goes back before the device context is released, so m_hFont is no longer
    // selected in it.
    if (old != nullptr) dc.SelectObject(old);
}

// The window tests also cover a creation that failed halfway, when some children were never made.
void CVolumeSelectWnd::OnDestroy() {
    CTitleFrameWnd::OnDestroy();
    for (CFlexGridEx* grid : {&m_volume, &m_ratio, &m_money}) {
        if (grid->IsWindow()) grid->DestroyWindow();
    }
    if (m_amount.IsWindow()) m_amount.DestroyWindow();
    if (m_reset && m_reset->IsWindow()) m_reset->DestroyWindow();
    if (m_edit && m_edit->IsWindow()) m_edit->DestroyWindow();
}

// Hides the popup and ends its loop but does not destroy it: whoever opened it still has to read
// the result. Hiding can deactivate the window and lead back here through OnActivate, so a second
// call must stay harmless.
void CVolumeSelectWnd::Close() {
    if (IsWindow()) ShowWindow(pal::SW_HIDE);
    zelcontrol::EndPopupLoop(this, &m_bOpen);
}

// The button's two captions stand for the two directions. Leaving edit mode is what writes the
// cells to the file; Close does not save, so edits in progress are lost to the file if the popup
// closes first.
void CVolumeSelectWnd::ToggleEditMode() {
    if (!m_bEditMode) {
        m_bEditMode = 1;
        // Drops the cell marked by hovering, since in edit mode a click chooses the cell.
        m_volume.put_Row(-1);
        m_money.put_Row(-1);
        m_volume.put_Editable(flexEDKbdMouse);
        m_money.put_Editable(flexEDKbdMouse);
        if (m_edit) m_edit->SetWindowText(EXLC("Save"));
    } else {
        m_bEditMode = 0;
        m_volume.put_Editable(flexEDNone);
        m_money.put_Editable(flexEDNone);
        if (m_edit) m_edit->SetWindowText(EXLC("Edit"));
        SavePresets();
    }
    Invalidate();
}

BOOL CVolumeSelectWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = static_cast<int>(pal::LOWORD(wParam));
    if (pal::HIWORD(wParam) == pal::BN_CLICKED && id == kResetId) {
        // The built-in values replace the cells first, and saving then reads them back out of the
        // grids.
        LoadPresets(true);
        SavePresets();
        return pal::TRUE;
    }
    if (pal::HIWORD(wParam) == pal::BN_CLICKED && id == kEditButtonId) {
        ToggleEditMode();
        return pal::TRUE;
    }
    return CTitleFrameWnd::OnCommand(wParam, lParam);
}

// Outside edit mode the cell under the mouse becomes the current one, and this is the cell a click
// will take.
void CVolumeSelectWnd::OnFlexMouseMove(CFlexGridEx* grid, short, short, float, float) {
    if (m_bEditMode) return;
    const long row = grid->get_MouseRow(), col = grid->get_MouseCol();
    if (row >= 0 && col >= 0) grid->Select(row, col);
    // Clearing the other grids keeps the mark in one grid at a time.
    for (CFlexGridEx* other : {&m_volume, &m_ratio, &m_money}) {
        if (other != grid) other->put_Row(-1);
    }
}

// In edit mode a click opens the cell for typing; otherwise it takes the current cell as the
// answer and closes the popup.
void CVolumeSelectWnd::OnFlexClick(CFlexGridEx* grid) {
    if (m_bEditMode) {
        if (grid == &m_ratio) return;
        const long row = grid->get_MouseRow(), col = grid->get_MouseCol();
        if (row >= 0 && col >= 0) grid->Select(row, col);
        grid->EditCell();
        return;
    }
    if (grid->get_Row() < 0) return;
    // The text and the flags are complete before Close ends the loop, because the opener reads
    // them as soon as the loop returns. With neither ratio nor money set, the text is a quantity.
    m_strChosen =
        grid->get_Cell(flexcpText, grid->get_Row(), grid->get_Col(), grid->get_Row(), grid->get_Col());
    m_bChosen = 1;
    m_bRatioChosen = grid == &m_ratio ? 1 : 0;
    m_bMoneyChosen = grid == &m_money ? 1 : 0;
    Close();
}

// Key 27 is Esc. A grid that has the focus gets the key itself, so the window's own OnKeyDown
// would not see it.
void CVolumeSelectWnd::OnFlexKeyDown(CFlexGridEx*, short* key, short) {
    if (*key == 27) Close();
}

void CVolumeSelectWnd::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == static_cast<UINT>(pal::VK_ESCAPE)) {
        Close();
        return;
    }
    CTitleFrameWnd::OnKeyDown(ch, repeat, flags);
}

// A click on another window deactivates the popup and so closes it with nothing chosen.
void CVolumeSelectWnd::OnActivate(UINT state, pal::CWnd* other, BOOL minimized) {
    CTitleFrameWnd::OnActivate(state, other, minimized);
    if (state == pal::WA_INACTIVE) Close();
}

LRESULT CVolumeSelectWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT:
            // Code 100 is Enter in the amount field, the only event of that field handled here.
            if (pal::LOWORD(wParam) == kAmountId && pal::HIWORD(wParam) == 100) {
                std::string text;
                m_amount.GetPlainText(text);
                // Stored before the test, but it counts only once m_bChosen is set. An empty text
                // or 0 reads as 0, so the popup stays open and nothing is chosen.
                m_strChosen = text;
                // The amount may go up to 9999999999: read as 64-bit.
                if (std::strtoll(text.c_str(), nullptr, 10) > 0) {
                    m_bChosen = 1;
                    m_bMoneyChosen = 1;
                    m_bRatioChosen = 0;
                    Close();
                }
                return 0;
            }
            break;
        // Closes the popup when the user switches to another application. The base class handles
        // the message first and its result is returned.
        case pal::WM_ACTIVATEAPP: {
            const LRESULT r = CTitleFrameWnd::WindowProc(message, wParam, lParam);
            if (wParam == 0) Close();
            return r;
        }
        default:
            break;
    }
    return CTitleFrameWnd::WindowProc(message, wParam, lParam);
}

// Stands alone without an editor: it blocks in the popup loop and returns 1 if a quantity was
// chosen, else 0. Result may be null and is written only when something was chosen. Money and
// ratio are off, so the answer can only come from the volume grid.
QB_EXPORT_C int zelInvokeSelectQtyDlg(int mode, int x, int y, pal::HWND owner, std::string* result) {
    CVolumeSelectWnd wnd;
    if (!wnd.CreatePopup(mode, pal::CWnd::FromHandle(owner), pal::FALSE, 0, 0)) return 0;
    pal::POINT point{x, y};
    // With an owner, x and y are relative to its client area; without one they are taken as screen
    // coordinates.
    if (owner != 0) pal::ClientToScreen(owner, &point);
    wnd.ShowAt(point.x, point.y, 0);
    wnd.SetActiveWindow();
    zelcontrol::RunPopupLoop(&wnd, &wnd.m_bOpen);
    // Read after the loop has ended and before the window is destroyed; closing without a choice
    // leaves it 0.
    const int chosen = wnd.m_bChosen;
    if (chosen && result != nullptr) *result = wnd.m_strChosen;
    if (wnd.IsWindow()) wnd.DestroyWindow();
    return chosen ? 1 : 0;
}
