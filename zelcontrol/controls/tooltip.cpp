// The shared tooltip service.

#include "zelcontrol/tooltip.h"

#include <memory>
#include <set>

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

class CGlobalToolTipCtrl : public IGlobalToolTipCtrl {
public:
    virtual ~CGlobalToolTipCtrl() = default;
    pal::BOOL Create(pal::CWnd*) override { return pal::FALSE; }
    void SetTooltip(pal::CWnd* tool, const char* text, int activate) override {
        if (!Create(tool)) return;
        AddTool(tool, ExpandTipBreaks(text).c_str());
        UpdateTipText(tool, text);
        Activate(activate);
    }
    void RelayEvent(pal::MSG*) override {}
    void RemoveTool(pal::CWnd* tool) override { m_tools.erase(tool); }
    void AddTool(pal::CWnd* tool, const char*) override { m_tools.insert(tool); }
    void UpdateTipText(pal::CWnd*, const char*) override {}
    void Activate(pal::BOOL) override {}
    int GetToolCount() override { return 0; }
    void GetText(std::string& text, pal::CWnd*) override { text.clear(); }

private:
    std::set<pal::CWnd*> m_tools;
};

}  // namespace

IGlobalToolTipCtrl* GetGlobalToolTipCtrl() {
    static CGlobalToolTipCtrl service;
    return &service;
}

}  // namespace zelcontrol
