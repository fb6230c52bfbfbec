// The ELW portfolio dialog of the utility library: a small modal question that names the
// watch-list group and the caller's array of symbols.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/dialog.h"
#include "pal/message.h"
#include "rolutility/rolutility.h"

namespace {

// Asks the user to confirm a watch-list group and turns the answer into the group number or -1.
// The exported function runs the dialog from its own stack, and OnInitDialog builds the label and
// both buttons in code. The array is only named in the label; its contents are not read here.
class CElwPortfolioDlg : public pal::CDialog {
public:
    CElwPortfolioDlg(pal::CWnd* parent, int group, std::string array)
        : pal::CDialog(0u, parent), m_nGroup(group), m_strArray(std::move(array)) {
        m_template.caption = "ELW Portfolio";
        m_template.rect = pal::RECT{0, 0, 320, 120};
    }
    ~CElwPortfolioDlg() override {
        // The window goes while m_controls still exists; members are destroyed after this body,
        // and the base class after them.
        if (IsWindow()) DestroyWindow();
    }

    pal::BOOL OnInitDialog() override {
        char text[160];
        // The label shows the group less 700, so 703 reads "Watchlist 03"; a long array name is
        // cut to fit the buffer.
        std::snprintf(text, sizeof text, "Watchlist %02d: ELW symbols of \"%s\"", m_nGroup - 700,
                      m_strArray.c_str());
        auto label = std::make_unique<pal::CStatic>();
        label->Create(text, pal::WS_CHILD | pal::WS_VISIBLE | pal::SS_LEFT, pal::RECT{12, 16, 300, 40}, this,
                      1001);
        m_controls.push_back(std::move(label));
        const struct {
            int id;
            const char* text;
            int left;
        } buttons[] = {{pal::IDOK, "Confirm", 164}, {pal::IDCANCEL, "Cancel", 240}};
        for (const auto& b : buttons) {
            auto button = std::make_unique<pal::CButton>();
            // Each button is 68 wide: Confirm spans 164 to 232 and Cancel 240 to 308.
            button->Create(b.text, pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                           pal::RECT{b.left, 60, b.left + 68, 84}, this, static_cast<pal::UINT>(b.id));
            m_controls.push_back(std::move(button));
        }
        CenterWindow();
        return pal::TRUE;
    }

private:
    int m_nGroup;
    std::string m_strArray;
    std::vector<std::unique_ptr<pal::CWnd>> m_controls;
};

}  // namespace

int rolutility_InvokeELWPortfolioDlg(pal::HWND parent, int group, const char* array_name) {
    CElwPortfolioDlg dlg(pal::CWnd::FromHandle(parent), group, array_name != nullptr ? array_name : "");
    // The group returns as passed in, without the 700 taken off.
    return dlg.DoModal() == pal::IDOK ? group : -1;
}
