// The volume editor.

#include "volumeeditor.h"

#include <algorithm>

#include "../controls/bars.h"
#include "../controls/numedittext.h"
#include "../controls/skinbutton.h"
#include "pal/controls/spin.h"
#include "pal/message.h"
#include "volumeselect.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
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

CVolumeEditor::CVolumeEditor() = default;

CVolumeEditor::~CVolumeEditor() {
    *m_alive = false;
    // A window destroyed under a handler of its own (the button's click that opened the popup)
    // goes later, without this class: its OnDestroy would not end the loop.
    ClosePopup();
    if (IsWindow()) DestroyWindow();
}

void CVolumeEditor::ClosePopup() {
    if (m_pPopup == nullptr) return;
    zelcontrol::EndPopupLoop(m_pPopup, &m_pPopup->m_bOpen);
    if (m_pPopup->IsWindow()) m_pPopup->ShowWindow(pal::SW_HIDE);
    m_pPopup = nullptr;
}

// ---- styles and colours --------------------------------------------------------------------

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

int CVolumeEditor::GetMoneyText(std::string& text) {
    text = m_strMoney;
    return static_cast<int>(text.size());
}

int CVolumeEditor::GetRatioText(std::string& text) {
    text = m_strRatio;
    return static_cast<int>(text.size());
}

// ---- stepping ------------------------------------------------------------------------------

bool CVolumeEditor::SteppedText(std::string& text, bool up) {
    if (m_nIncrement == 0) return false;
    zelcontrol::NumericText::StepValueText(text, 0, up ? '+' : '-', static_cast<double>(m_nIncrement));
    return true;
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
    // Known as open before it takes the focus: the focus leaving for it leaves no part of the
    // editor.
    m_pPopup = popup.get();
    popup->ShowAt(x + 1, y + 1, height);
    popup->SetActiveWindow();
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

pal::COLORREF CVolumeEditor::DisabledFieldColor() const {
    return zelGetColor2(1, 0);
}

void CVolumeEditor::OnDestroy() {
    // A popup loop still running for this editor ends with it.
    ClosePopup();
    NumericEditorFrame::OnDestroy();
}
