// The shared tooltip service.

#include "tooltip.h"

#include <memory>
#include <set>

#include "pal/controls/tooltip.h"
#include "zeldrawing/font.h"

namespace zelcontrol {

std::string ExpandTipBreaks(const char* text) {
    std::string s = text ? text : "";
    for (std::size_t at = 0; (at = s.find("\\r\\n", at)) != std::string::npos;) {
        s.replace(at, 4, "\r\n");
        at += 2;
    }
    return s;
}

namespace {

// One tooltip window shared by many controls. The push buttons' own tooltip belongs to no window
// (it outlives every button), takes the library's font and only becomes top-most again on later
// uses; the other one is owned by the first control that registers and goes with its window.
class CGlobalToolTipCtrl : public IGlobalToolTipCtrl {
public:
    explicit CGlobalToolTipCtrl(bool for_buttons) : m_bForButtons(for_buttons) {}
    virtual ~CGlobalToolTipCtrl() {
        // At the process's end the window goes with the window system: it is left to the process,
        // held where the leak check sees it, in a place of each service's own (the buttons' and
        // the other one both end at the process's end).
        [[maybe_unused]] static pal::CToolTipCtrl* volatile left_at_exit[2] = {};
        left_at_exit[m_bForButtons ? 1 : 0] = m_tip.release();
    }

    pal::BOOL Create(pal::CWnd* parent) override {
        if (HasWindow()) {
            if (m_bForButtons) MakeTopMost();
            return pal::TRUE;
        }
        if (!m_tip) m_tip = std::make_unique<pal::CToolTipCtrl>();
        if (!m_tip->Create(m_bForButtons ? nullptr : parent, 0)) return pal::FALSE;
        // A new window knows no tool yet.
        m_tools.clear();
        if (m_bForButtons) m_tip->SetFont(zelGetCFont(4));
        m_tip->Activate(pal::FALSE);
        m_tip->SetMaxTipWidth(500);
        MakeTopMost();
        return pal::TRUE;
    }
    void SetTooltip(pal::CWnd* tool, const char* text, int activate) override {
        if (!Create(tool)) return;
        const std::string copy = ExpandTipBreaks(text);
        if (!m_tools.count(tool)) AddTool(tool, copy.c_str());
        UpdateTipText(tool, text);
        Activate(activate);
    }
    void RelayEvent(pal::MSG* msg) override {
        if (HasWindow()) m_tip->RelayEvent(msg);
    }
    void RemoveTool(pal::CWnd* tool) override {
        if (HasWindow()) m_tip->DelTool(tool);
        m_tools.erase(tool);
    }
    void AddTool(pal::CWnd* tool, const char* text) override {
        if (!HasWindow() || m_tools.count(tool)) return;
        m_tip->AddTool(tool, text);
        m_tools.insert(tool);
    }
    void UpdateTipText(pal::CWnd* tool, const char* text) override {
        if (HasWindow()) m_tip->UpdateTipText(ExpandTipBreaks(text).c_str(), tool);
    }
    void Activate(pal::BOOL activate) override {
        if (HasWindow()) m_tip->Activate(activate);
    }
    int GetToolCount() override { return HasWindow() ? m_tip->GetToolCount() : 0; }
    void GetText(std::string& text, pal::CWnd* tool) override {
        text.clear();
        if (HasWindow()) m_tip->GetText(text, tool);
    }
    void DestroyTipWindow() override {
        if (HasWindow()) m_tip->DestroyWindow();
        m_tools.clear();
    }

private:
    bool HasWindow() const { return m_tip && m_tip->IsWindow(); }
    void MakeTopMost() {
        m_tip->SetWindowPos(pal::wndTopMost, 0, 0, 0, 0,
                            pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOACTIVATE);
    }

    const bool m_bForButtons;
    std::unique_ptr<pal::CToolTipCtrl> m_tip;
    std::set<pal::CWnd*> m_tools;
};

}  // namespace

IGlobalToolTipCtrl* GetGlobalToolTipCtrl() {
    static CGlobalToolTipCtrl service(false);
    return &service;
}

IGlobalToolTipCtrl* GetButtonToolTipCtrl() {
    static CGlobalToolTipCtrl service(true);
    return &service;
}

}  // namespace zelcontrol
