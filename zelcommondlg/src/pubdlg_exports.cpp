// The exports of the public dialog and the quick-trade window.
//
// The dialogs load their resources by the library's own module name (pal::Resources takes the
// module per call), so no current resource module is switched or restored around them.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "pal/text.h"
#include "pal/wnd_defs.h"
#include "pubdlg.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace zelcommondlg {

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_PUBDLG{"zelcommondlg", -1, nullptr};

// The longest quick-trade caption, in bytes.
constexpr std::size_t kQuickTradeTitleMax = 511;

// Turns the platform's Esc-closes-screen switch off for a modal run and puts back the state it
// found (the switch may already have been off).
class PubEscSwitchOff {
public:
    PubEscSwitchOff() : was_(vdd_GetESCKeyEnable()) { vdd_SetESCKeyEnable(0); }
    ~PubEscSwitchOff() { vdd_SetESCKeyEnable(was_); }
    PubEscSwitchOff(const PubEscSwitchOff&) = delete;
    PubEscSwitchOff& operator=(const PubEscSwitchOff&) = delete;

private:
    int was_;
};

// The title cut to the caption's limit without splitting a two-byte character.
std::string PubQuickTradeTitle(const char* title) {
    std::string text = title != nullptr ? title : "";
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t step =
            pal::IsCp949LeadByte(static_cast<unsigned char>(text[length])) && length + 1 < text.size() ? 2
                                                                                                       : 1;
        if (length + step > kQuickTradeTitleMax) break;
        length += step;
    }
    text.resize(length);
    return text;
}

int RunPublicDialog(pal::CWnd* parent, int owns_hosted, pal::CWnd* hosted, const char* title, int left,
                    int top, int right, int bottom, int buttons, int mode, CPublicDlg::Contents contents) {
    CPublicDlg dialog(parent);
    dialog.m_bOwnsHosted = owns_hosted;
    dialog.m_pHosted = hosted;
    dialog.m_strTitle = title != nullptr ? title : "";
    dialog.m_rcSize = pal::RECT{left, top, right, bottom};
    dialog.m_nButtons = buttons;
    dialog.m_nDisplayMode = mode;
    dialog.SetContents(std::move(contents));
    PubEscSwitchOff esc_off;
    return static_cast<int>(dialog.DoModal());
}

}  // namespace

}  // namespace zelcommondlg

int InvokePublicDlgEx(int owns_hosted, pal::CWnd* hosted, const char* title, int left, int top, int right,
                      int bottom, int buttons, const char* content) {
    zelcommondlg::CPublicDlg::Contents contents;
    contents.emplace("content", zelcommondlg::pdn::CContent(1, "content", content != nullptr ? content : ""));
    return zelcommondlg::RunPublicDialog(nullptr, owns_hosted, hosted, title, left, top, right, bottom,
                                         buttons, zelcommondlg::kPubModeContent, std::move(contents));
}

int zelcommondlg_PubDialog2(pal::CWnd* parent, int owns_hosted, pal::CWnd* hosted, const char* title,
                            int left, int top, int right, int bottom, int buttons, int mode,
                            std::map<std::string, zelcommondlg::pdn::CContent> contents) {
    return zelcommondlg::RunPublicDialog(parent, owns_hosted, hosted, title, left, top, right, bottom,
                                         buttons, mode, std::move(contents));
}

int zelcommondlg_PubDialog(int owns_hosted, pal::CWnd* hosted, const char* title, int left, int top,
                           int right, int bottom, int buttons, int mode,
                           std::map<std::string, zelcommondlg::pdn::CContent> contents) {
    return zelcommondlg::RunPublicDialog(nullptr, owns_hosted, hosted, title, left, top, right, bottom,
                                         buttons, mode, std::move(contents));
}

int zelcommondlg_QuickTrade_modelless(pal::HWND owner, pal::CWnd* hosted, const char* title) {
    constexpr int kQuickTradeResult = 8;
    pal::CWnd* owner_wnd = owner != 0 ? pal::CWnd::FromHandle(owner) : nullptr;
    if (owner_wnd == nullptr) return kQuickTradeResult;
    pal::RECT owner_rect;
    owner_wnd->GetWindowRect(&owner_rect);
    auto dialog = std::make_unique<zelcommondlg::CPublicDlg>(nullptr);
    if (!dialog->CreateDlg(nullptr)) {
        ZLOG_ERR0(zelcommondlg::ZELLOG_TAG_PUBDLG, "quick trade: the window could not be made");
        return kQuickTradeResult;
    }
    // From here the window owns the object: it deletes itself after its last message.
    zelcommondlg::CPublicDlg* window = dialog.release();
    window->m_bModeless = 1;
    window->MoveWindow(&owner_rect, pal::TRUE);
    window->m_strTitle = zelcommondlg::PubQuickTradeTitle(title);
    window->m_rcSize = pal::RECT{0, 0, 510, 440};
    window->m_pHosted = hosted;
    window->m_bAskBeforeCancel = 1;
    window->m_bOwnsHosted = 1;
    window->AttachHosted();
    window->ShowWindow(pal::SW_SHOW);
    return kQuickTradeResult;
}
