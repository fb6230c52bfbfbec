// The volume editor.

#include "zelcontrol/volumeeditor.h"

#include <algorithm>

#include "pal/controls/spin.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/bars.h"
#include "zelcontrol/buttons.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/numedittext.h"
#include "zelcontrol/volumeselect.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zodori.h"

ZELCONTROL_DEFINE_CLASS(CVolumeEditor)
ZELCONTROL_DEFINE_CREATOR(zelCreateVolumeEditor, 517, zelcontrol::IVolumeEditor)

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr int kFieldId = 100, kSpinId = 101, kButtonId = 102, kSpin2Id = 103;
constexpr pal::DWORD kChildStyle = 0x56010000u;
constexpr pal::DWORD kSpinStyle = 0x56000000u;
constexpr pal::DWORD kUdsHorz = 0x40u;

PimColor Role(int role) {
    return RgbMakePimColor(zelGetColor2(static_cast<UINT>(role), 0));
}

pal::COLORREF Resolve(PimColor color) {
    return PimColorGetColor(color, 0.0f, 0.0f);
}

}  // namespace

CVolumeEditor::CVolumeEditor()
    : m_button(std::make_unique<CButtonEx>()),
      m_spin(std::make_unique<CSpinButtonEx>()),
      m_hFont(zelGetFont(4)),
      m_crBack(Role(1)),
      m_crEditBack(Role(19)),
      m_crText(Role(2)) {}

CVolumeEditor::~CVolumeEditor() {
    *m_alive = false;
    if (IsWindow()) DestroyWindow();
}

LRESULT CVolumeEditor::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

LRESULT CVolumeEditor::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2, wParam, lParam);
}

void CVolumeEditor::Event(int code, LPARAM lParam) {
    if (IsWindow()) SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

void CVolumeEditor::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

// ---- creation and layout -------------------------------------------------------------------

bool CVolumeEditor::CreateSpin() {
    const bool horizontal = m_nSpinStyle == 2 || m_nSpinStyle == 4;
    if (!m_spin->Create(kSpinStyle | (horizontal ? kUdsHorz : 0u), RECT{0, 0, 0, 0}, this, kSpinId))
        return false;
    m_spin->SetRoundedFace(0);
    m_spin->SetVertical(horizontal ? 0 : 1);
    return true;
}

void CVolumeEditor::CreateSecondSpin() {
    if (m_spin2 && m_spin2->IsWindow()) m_spin2->DestroyWindow();
    m_spin2 = std::make_unique<CSpinButtonEx>();
    if (!m_spin2->Create(kSpinStyle, RECT{0, 0, 0, 0}, this, kSpin2Id)) return;
    m_spin2->SetVertical(1);
    m_spin2->SetRoundedFace(0);
}

int CVolumeEditor::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    if (!m_button->Create("", kChildStyle, RECT{0, 0, 0, 0}, this, kButtonId)) return -1;
    m_button->SetTabNotify(pal::TRUE);
    if (!m_edit.Create(kChildStyle, RECT{0, 0, 0, 0}, this, kFieldId)) return -1;
    m_edit.SetBorder(0);
    m_edit.SetTrace(0);
    m_edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    m_button->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    m_edit.SetWheelAsArrows(1);
    m_edit.SetNotifyChange(0);
    m_edit.InstallMask("9,999,999");
    m_edit.SetTextAlign(m_nAlign);
    if (!CreateSpin()) return -1;
    if (m_nSpinStyle == 3 || m_nSpinStyle == 4) {
        CreateSecondSpin();
        if (!m_spin2 || !m_spin2->IsWindow()) return -1;
    }
    SetEditorStyle(m_nEditorStyle);
    return 0;
}

void CVolumeEditor::Layout() {
    if (!IsWindow()) return;
    RECT rc;
    GetClientRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const bool button_on = m_nEditorStyle != 0;
    const int button_w = button_on ? 20 : 0, gap = button_on ? 2 : 0;
    if (m_button->IsWindow()) {
        m_button->MoveWindow(w - 20, 0, button_w, h);
        m_button->ShowWindow(button_on ? pal::SW_SHOW : pal::SW_HIDE);
    }
    static constexpr int kSpinWidths[] = {0, 13, 26, 26, 39};
    static constexpr int kInset[] = {0, 2, 2, 2, 2};
    static constexpr int kEditLeft[] = {2, 2, 2, 15, 15};
    const int style = std::clamp(m_nSpinStyle, 0, 4);
    const int sw = kSpinWidths[style];
    if (m_edit.IsWindow())
        m_edit.MoveWindow(kEditLeft[style], 2, std::max(0, w - kInset[style] - sw - gap - button_w - 4),
                          std::max(0, h - 4));
    if (!m_spin->IsWindow()) return;
    if (style == 3) {
        if (m_spin2 && m_spin2->IsWindow()) m_spin2->MoveWindow(2, 2, sw / 2, h - 4);
        m_spin->MoveWindow(w - sw / 2 - gap - button_w - 2, 2, sw / 2, h - 4);
    } else if (style == 4) {
        if (m_spin2 && m_spin2->IsWindow()) m_spin2->MoveWindow(2, 2, sw / 3, h - 4);
        m_spin->MoveWindow(w - 2 * (sw / 3) - gap - button_w - 2, 2, 2 * (sw / 3), h - 4);
    } else {
        m_spin->MoveWindow(w - sw - gap - button_w - 2, 2, sw, h - 4);
    }
    m_spin->ShowWindow(style == 0 ? pal::SW_HIDE : pal::SW_SHOW);
}

void CVolumeEditor::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

// ---- styles and colours --------------------------------------------------------------------

void CVolumeEditor::SetSpinStyle(int style) {
    if (style == m_nSpinStyle) return;
    m_nSpinStyle = style;
    if (!IsWindow()) return;
    const bool had_window = m_spin->IsWindow();
    if (had_window) m_spin->DestroyWindow();
    if (had_window) CreateSpin();
    if (style == 3 || style == 4) {
        CreateSecondSpin();
    } else if (m_spin2) {
        if (m_spin2->IsWindow()) m_spin2->DestroyWindow();
        m_spin2.reset();
    }
    Layout();
}

void CVolumeEditor::SetEditorStyle(int style) {
    m_nEditorStyle = style;
    if (m_button->IsWindow()) {
        if (style == 1 || style == 6 || style == 11) {
            m_button->SetIcon(413);
            m_button->pal::CWnd::SetWindowText("");
        } else if ((style >= 2 && style <= 5) || (style >= 7 && style <= 10)) {
            m_button->SetIcon(49);
            m_button->pal::CWnd::SetWindowText("");
        } else if (style == 13) {
            m_button->SetIcon(0);
            m_button->pal::CWnd::SetWindowText("g");
        } else {
            m_button->SetIcon(0);
        }
    }
    Layout();
}

void CVolumeEditor::SetTextAlign(int align) {
    m_nAlign = align;
    if (HasField()) m_edit.SetTextAlign(align);
    Redraw();
}

void CVolumeEditor::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

void CVolumeEditor::SetEditBackColor(PimColor color) {
    m_crEditBack = color;
    if (HasField()) m_edit.SetBackColor(color);
    RefreshEditFrame();
    Redraw();
}

void CVolumeEditor::SetForeColor(PimColor color) {
    m_crText = color;
    if (HasField()) m_edit.SetForeColor(color);
    if (m_button->IsWindow()) m_button->SetTextColor(color);
    Redraw();
}

void CVolumeEditor::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Redraw();
}

void CVolumeEditor::RefreshEditFrame() {
    if (HasField())
        m_edit.SetWindowPos(nullptr, 0, 0, 0, 0,
                            pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
}

void CVolumeEditor::EnableWindow(BOOL enable) {
    if (HasField()) m_edit.pal::CWnd::EnableWindow(enable);
    if (m_spin->IsWindow()) m_spin->pal::CWnd::EnableWindow(enable);
    if (m_spin2 && m_spin2->IsWindow()) m_spin2->pal::CWnd::EnableWindow(enable);
    if (m_button->IsWindow()) m_button->pal::CWnd::EnableWindow(enable);
    if (IsWindow()) pal::CWnd::EnableWindow(enable);
}

void CVolumeEditor::SetFocusCtrl(bool to_edit) {
    if (!to_edit && m_nEditorStyle != 0 && m_button->IsWindow()) {
        m_button->SetFocus();
    } else if (HasField()) {
        m_edit.SetFocus();
    }
}

int CVolumeEditor::GetMoneyText(std::string& text) {
    text = m_strMoney;
    return static_cast<int>(text.size());
}

int CVolumeEditor::GetRatioText(std::string& text) {
    text = m_strRatio;
    return static_cast<int>(text.size());
}

// ---- stepping ------------------------------------------------------------------------------

void CVolumeEditor::Step(bool up) {
    if (!HasField() || m_edit.GetReadOnly() || m_nIncrement == 0) return;
    std::string text;
    m_edit.GetPlainText(text);
    const bool had_focus = GetFocus() == &m_edit;
    int start = 0, end = 0;
    m_edit.GetSel(&start, &end);
    zelcontrol::NumericText::StepValueText(text, 0, up ? '+' : '-', static_cast<double>(m_nIncrement));
    m_edit.SetText(text.c_str());
    if (had_focus) {
        m_edit.SetFocus();
        if (end > start) m_edit.SetSel(0, -1);
    }
}

void CVolumeEditor::StepWithEvents(bool up, LPARAM lParam) {
    if (!IsWindow()) return;
    if (SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), up ? 103 : 104), lParam) != 0) return;
    Step(up);
    Event(up ? 142 : 143, lParam);
}

// ---- the selection popup -------------------------------------------------------------------

void CVolumeEditor::ShowVolumeSelectWndAtButton() {
    if (!m_button->IsWindow()) return;
    RECT rc;
    m_button->GetWindowRect(&rc);
    ShowVolumeSelectWnd(m_nEditorStyle, rc.left, rc.bottom, rc.bottom - rc.top);
}

void CVolumeEditor::ShowVolumeSelectWnd(int mode, int x, int y, int height) {
    if (!IsWindow()) return;
    if (m_pPopup != nullptr) {
        // A popup of an outer call is still open: end it; that call cleans it up.
        zelcontrol::EndPopupLoop(m_pPopup, &m_pPopup->m_bOpen);
        if (m_pPopup->IsWindow()) m_pPopup->DestroyWindow();
    }
    auto popup = std::make_unique<CVolumeSelectWnd>();
    popup->SetUnit(m_nUnit);
    if (!popup->CreatePopup(mode, this, pal::TRUE, m_bMoneyPresets, m_bRatioPresets)) return;
    if (height == -1) {
        RECT rc{0, 0, 0, 0};
        if (m_button->IsWindow()) m_button->GetWindowRect(&rc);
        height = rc.bottom - rc.top;
    }
    popup->ShowAt(x + 1, y + 1, height);
    popup->SetActiveWindow();
    m_pPopup = popup.get();
    vdd_SetESCKeyEnable(0);
    const std::shared_ptr<bool> alive = m_alive;
    zelcontrol::RunPopupLoop(popup.get(), &popup->m_bOpen);
    vdd_SetESCKeyEnable(1);
    // The editor may have gone while the loop ran: then nothing of it is touched.
    if (!*alive) return;
    if (m_pPopup == popup.get()) m_pPopup = nullptr;
    if (!IsWindow()) return;
    if (HasField()) m_edit.SetFocus();
    if (popup->m_bChosen) {
        if (popup->m_bMoneyChosen) {
            m_strMoney = popup->m_strChosen;
            Event(139, static_cast<LPARAM>(m_hWnd));
        } else if (popup->m_bRatioChosen) {
            m_strRatio = popup->m_strChosen;
            Event(150, static_cast<LPARAM>(m_hWnd));
        } else {
            put_Text(popup->m_strChosen.c_str());
            Event(116, static_cast<LPARAM>(m_hWnd));
        }
    }
    if (popup->IsWindow()) popup->DestroyWindow();
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CVolumeEditor::OnFieldEvent(int code, LPARAM lParam) {
    switch (code) {
        case 120:
            if (!m_bFocusReported) {
                m_bFocusReported = true;
                Event(120, lParam);
            }
            return 0;
        case 121: {
            pal::CWnd* next = pal::CWnd::FromHandle(static_cast<pal::HWND>(lParam));
            if ((next != nullptr && (next == this || IsChild(next))) || m_pPopup != nullptr) return 0;
            m_bFocusReported = false;
            Event(121, lParam);
            return 0;
        }
        case 100:
        case 101: {
            const std::string text = FieldGetPlainTextString();
            zelmng_ContorlTrace(m_hWnd, code == 100 ? 245 : 246, GetDlgCtrlID(), text.c_str(), 0);
            Event(code, lParam);
            return 0;
        }
        case 105:
            StepWithEvents(true, static_cast<LPARAM>(m_hWnd));
            return 0;
        case 106:
            StepWithEvents(false, static_cast<LPARAM>(m_hWnd));
            return 0;
        default:
            Event(code, lParam);
            return 0;
    }
}

BOOL CVolumeEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (pal::LOWORD(wParam) == kButtonId && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        if (SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 102), static_cast<LPARAM>(m_hWnd)) == 0)
            ShowVolumeSelectWndAtButton();
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

BOOL CVolumeEditor::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const pal::NMUPDOWN*>(lParam);
    if (nm != nullptr && nm->hdr.code == pal::UDN_DELTAPOS &&
        (nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpinId) ||
         nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpin2Id))) {
        const bool second = nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpin2Id);
        if (result != nullptr) *result = 0;
        if (second) {
            StepWithEvents(nm->iDelta <= 0, 3);
        } else if (m_nSpinStyle == 1 || m_nSpinStyle == 3) {
            StepWithEvents(nm->iDelta <= 0, static_cast<LPARAM>(m_hWnd));
        } else if (m_nSpinStyle == 2 || m_nSpinStyle == 4) {
            StepWithEvents(nm->iDelta > 0, static_cast<LPARAM>(m_hWnd));
        }
        return pal::TRUE;
    }
    return pal::CWnd::OnNotify(wParam, lParam, result);
}

void CVolumeEditor::OnPaint() {
    pal::CPaintDC paint(this);
    const int theme = mcfg_GetColorTheme();
    if (theme != m_nTheme) {
        m_nTheme = theme;
        m_crText = Role(2);
        m_crBack = Role(1);
        m_crEditBack = Role(19);
    }
    RECT client;
    GetClientRect(&client);
    paint.FillSolidRect(&client, Resolve(m_crBack));
    RECT frame = client;
    if (m_nEditorStyle != 0) frame.right -= 22;
    const BOOL enabled = IsWindowEnabled();
    const BOOL read_only = HasField() && m_edit.GetReadOnly() ? pal::TRUE : pal::FALSE;
    if (m_nBorderStyle == 2) {
        DrawBorder(&paint, frame.left, frame.top, frame.right, frame.bottom, 0x878787, 0);
        const RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        paint.FillSolidRect(&inner, !enabled || read_only ? 0xCACCCC : 0xFFFFFF);
    } else {
        const pal::COLORREF inner = enabled ? Resolve(m_crEditBack) : Resolve(Role(1));
        paint.FillSolidRect(&frame, inner);
        zelcontrol::GetControlDraw()->DrawEditFrame(&paint, frame, inner, enabled, read_only, 0);
    }
}

void CVolumeEditor::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    if (HasField()) m_edit.SetFocus();
}

void CVolumeEditor::OnDestroy() {
    // A popup loop still running for this editor ends with it.
    if (m_pPopup != nullptr) {
        zelcontrol::EndPopupLoop(m_pPopup, &m_pPopup->m_bOpen);
        if (m_pPopup->IsWindow()) m_pPopup->ShowWindow(pal::SW_HIDE);
        m_pPopup = nullptr;
    }
    if (m_edit.IsWindow()) m_edit.DestroyWindow();
    if (m_spin->IsWindow()) m_spin->DestroyWindow();
    if (m_button->IsWindow()) m_button->DestroyWindow();
    if (m_spin2) {
        if (m_spin2->IsWindow()) m_spin2->DestroyWindow();
        m_spin2.reset();
    }
    pal::CWnd::OnDestroy();
}

LRESULT CVolumeEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2: {
            const int id = static_cast<int>(pal::LOWORD(wParam));
            const int code = static_cast<int>(pal::HIWORD(wParam));
            const LPARAM self = static_cast<LPARAM>(m_hWnd);
            if (id == kFieldId) {
                if (code == 126) {
                    if (m_bTabToButton && m_nEditorStyle != 0)
                        SetFocusCtrl(false);
                    else
                        SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 126), self);
                    return 0;
                }
                if (code == 127) {
                    SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 127), self);
                    return 0;
                }
                return OnFieldEvent(code, lParam);
            }
            if (id == kButtonId) {
                if (code == 126)
                    SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 126), self);
                else if (code == 127)
                    SetFocusCtrl(true);
            }
            return 0;
        }
        case pal::WM_ENABLE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            const BOOL enable = wParam != 0 ? pal::TRUE : pal::FALSE;
            if (HasField()) m_edit.pal::CWnd::EnableWindow(enable);
            if (m_spin->IsWindow()) m_spin->pal::CWnd::EnableWindow(enable);
            if (m_spin2 && m_spin2->IsWindow()) m_spin2->pal::CWnd::EnableWindow(enable);
            if (m_button->IsWindow()) m_button->pal::CWnd::EnableWindow(enable);
            Invalidate();
            return r;
        }
        case pal::WM_SETFONT: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            m_hFont = zelGetFont(4);
            if (HasField()) m_edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            if (m_button->IsWindow())
                m_button->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            return r;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
