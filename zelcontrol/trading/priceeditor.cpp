// The price editor.

#include "priceeditor.h"

#include <QPointer>

#include <algorithm>
#include <cstdlib>

#include "../controls/bars.h"
#include "../controls/skinbutton.h"
#include "pal/controls/spin.h"
#include "pal/message.h"
#include "priceselect.h"
#include "pricetick.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zodori.h"

ZELCONTROL_DEFINE_CLASS(CPriceEditor)
ZELCONTROL_DEFINE_CREATOR(zelCreatePriceEditor, 518, zelcontrol::IPriceEditor)

using pal::LPARAM;
using pal::RECT;

CPriceEditor::CPriceEditor() = default;

CPriceEditor::~CPriceEditor() {
    // Here too: a window destroyed under a handler of its own goes later, without this class.
    CloseSelectWnd();
    if (IsWindow()) DestroyWindow();
}

void CPriceEditor::CloseSelectWnd() {
    if (m_pPopup == nullptr) return;
    // Ends the loop of the call that opened it; that call cleans it up.
    zelcontrol::EndPopupLoop(m_pPopup, &m_pPopup->m_bRunning);
    if (m_pPopup->IsWindow()) m_pPopup->ShowWindow(pal::SW_HIDE);
    m_pPopup = nullptr;
}

void CPriceEditor::OnDestroy() {
    // The selection window is owned by the screen: it would outlive the editor.
    CloseSelectWnd();
    NumericEditorFrame::OnDestroy();
}

// ---- creation ------------------------------------------------------------------------------

void CPriceEditor::PrepareField() {
    m_edit.SetDecimalPlaces(2);
}

// ---- styles and colours --------------------------------------------------------------------

void CPriceEditor::SetEditorStyle(int style) {
    m_nEditorStyle = style;
    if (m_button->IsWindow()) {
        m_edit.SetPlainMode(0);
        int icon = 0;
        if (style == CES_STOCK || style == 12 || style == 13) {
            icon = 412;
        } else if (style == CES_OVERSEAFUTURE) {
            icon = 43;
            m_edit.SetPlainMode(1);  // fractional prices are typed as they are
        } else if (style >= 2 && style <= 11 && style != CES_JAPAN) {
            icon = 43;
        }
        m_button->SetIcon(icon);
        m_button->pal::CWnd::SetWindowText("");
    }
    Layout();
}

void CPriceEditor::SetPopupButton(int on) {
    m_bPopupButton = on;
    Layout();
}

// ---- code and stepping ---------------------------------------------------------------------

void CPriceEditor::LoadCodeInfo() {
    m_nCodeTable = zelcontrol::price::kStockTable;
    m_bKind2 = m_bKind910 = 0;
    const zelcontrol::price::CodeInfo info = zelcontrol::price::LookUpCode(m_strCode);
    m_nCodeTable = info.table;
    m_bKind2 = info.kind2;
    m_bKind910 = info.kind910;
}

void CPriceEditor::SetBasicData(const char* code, double current, double upper, double lower, double last) {
    const std::string text = code != nullptr ? code : "";
    const bool same = !m_strCode.empty() && m_strCode.size() == text.size() &&
                      std::equal(text.begin(), text.end(), m_strCode.begin(),
                                 [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    m_strCode = text;
    if (!same) LoadCodeInfo();
    m_dCurrent = current;
    m_dUpper = upper;
    m_dLower = lower;
    m_dLast = last;
}

bool CPriceEditor::SteppedText(std::string& text, bool up) {
    const int decimals = m_edit.GetDecimalPlaces();
    if (m_nEditorStyle == CES_NONE) {
        zelcontrol::NumericText::StepValueText(text, decimals, up ? '+' : '-', m_dIncrement);
    } else if (m_nEditorStyle != CES_OVERSEAFUTURE) {
        zelcontrol::price::CodeInfo info;
        info.table = m_nEditorStyle == CES_STOCK ? m_nCodeTable : 0;  // other markets: no tick
        info.kind2 = m_bKind2;
        info.kind910 = m_bKind910;
        text = zelcontrol::price::Step(text, up, info, decimals);
    }
    return true;
}

// ---- the selection window ------------------------------------------------------------------

void CPriceEditor::ShowPriceSelectWnd(const char* code, double current, double upper, double lower,
                                      double last) {
    ShowPriceSelectWndAt(code, current, upper, lower, last, -1, -1);
}

void CPriceEditor::ShowPriceSelectWndAt(const char* code, double current, double upper, double lower,
                                        double last, int x, int y) {
    // One window at a time: an open window's loop runs further up this stack, and destroying the
    // window here would pull it from under that loop.
    if (!IsWindow() || m_pPopup != nullptr) return;
    SetBasicData(code, current, upper, lower, last);
    RECT button{0, 0, 0, 0};
    if (m_button->IsWindow()) m_button->GetWindowRect(&button);
    if (x == -1 && y == -1) {
        x = button.left + 1;
        y = button.bottom + 1;
    }
    auto wnd = std::make_unique<CPriceSelectWnd>();
    wnd->SetTargetData(m_strCode, m_dCurrent, m_dUpper, m_dLower, m_dLast, m_bKind2, m_bKind910,
                       m_nCodeTable);
    wnd->SetPreselectPrice(m_dPreselect);
    if (!wnd->CreatePopup(this, pal::TRUE, m_nEditorStyle)) return;
    m_pPopup = wnd.get();
    wnd->ShowAt(x, y, button.bottom - button.top);
    wnd->SetActiveWindow();
    vdd_SetESCKeyEnable(0);
    // The core's popup loop: a quit request ends it and is posted again for the outer loop. The
    // editor may go inside it (its screen releasing it), and the window with it.
    const QPointer<CPriceEditor> self(this);
    zelcontrol::RunPopupLoop(wnd.get(), &wnd->m_bRunning);
    vdd_SetESCKeyEnable(1);
    if (!self) return;
    if (m_pPopup == wnd.get()) m_pPopup = nullptr;
    if (!IsWindow()) return;
    if (wnd->m_bChosen) {
        SetText(wnd->m_strChosenPrice.c_str());
        if (HasField()) m_edit.SetFocus();
        Event(116, static_cast<LPARAM>(m_hWnd));
    } else if (HasField()) {
        m_edit.SetFocus();
    }
    if (wnd->IsWindow()) wnd->DestroyWindow();
}

// ---- messages ------------------------------------------------------------------------------

void CPriceEditor::OnButtonClicked() {
    ShowPriceSelectWnd(m_strCode.c_str(), m_dCurrent, m_dUpper, m_dLower, m_dLast);
}

pal::COLORREF CPriceEditor::DisabledFieldColor() const {
    return zelGetColor2(29, 0);
}
