// The excluded-codes dialog of vdCommonDlg.

#include "vdcommondlg/exclusion.h"

#include <algorithm>
#include <cstring>

#include "pal/controls.h"
#include "pal/fit.h"
#include "pal/message.h"

namespace vdcommondlg {

namespace {

// Runs a modal dialog that edits a list of short codes held in the caller's fixed-size buffers.
// AskExclusion turns both buffer arrays into string vectors through ReadCodes, the dialog works on
// those copies, and OK writes its list back. While the dialog is open, codes_ and the rows of
// codeList_ stay in step: row i shows codes_[i], so Add and Remove change both. Typed codes go
// through CodeText like the caller's, so duplicates are compared in one trimmed form.
constexpr std::size_t kCodeMax = kExclusionCodeBytes - 1;

// A code of a 13-byte buffer, blanks at both ends trimmed, at most 12 bytes and never half of a
// two-byte character.
std::string CodeText(const char* buffer) {
    if (buffer == nullptr) return {};
    // strnlen stops at 13 bytes, so a buffer filled without a closing zero is not read past its
    // end.
    std::string text(buffer, strnlen(buffer, kExclusionCodeBytes));
    const auto first = text.find_first_not_of(" \t\v\r\n");
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t\v\r\n") - first + 1);
    std::size_t n = 0;
    while (n < text.size()) {
        // A byte from 0x81 up is stepped over together with the byte after it. Eleven ASCII bytes
        // followed by such a pair stop at n = 11, as 11 + 2 exceeds 12, and the pair is dropped
        // whole.
        const std::size_t width = static_cast<unsigned char>(text[n]) >= 0x81 && n + 1 < text.size() ? 2 : 1;
        if (n + width > kCodeMax) break;
        n += width;
    }
    text.resize(n);
    return text;
}

// Keeps the buffers' order and the first of equal codes. Null and blank buffers are skipped, so
// the result can be shorter than count; a zero or negative count gives an empty list.
std::vector<std::string> ReadCodes(char** buffers, int count) {
    std::vector<std::string> out;
    if (buffers == nullptr) return out;
    for (int i = 0; i < std::min(count, kExclusionMax); ++i) {
        std::string code = CodeText(buffers[i]);
        if (!code.empty() && std::find(out.begin(), out.end(), code) == out.end())
            out.push_back(std::move(code));
    }
    return out;
}

}  // namespace

// Needs `codes` to have kExclusionMax readable entries whatever *codeCount says, since OK goes
// through them all.
int AskExclusion(pal::LPARAM first, int candidateCount, char** candidates, int* codeCount, char** codes) {
    if (codeCount == nullptr || codes == nullptr) return 0;
    const auto owner = static_cast<pal::HWND>(first);
    CExclusionDlg dialog(ReadCodes(candidates, candidateCount), ReadCodes(codes, *codeCount),
                         first != 0 && pal::IsWindow(owner) ? pal::CWnd::FromHandle(owner) : nullptr);
    if (dialog.DoModal() != pal::IDOK) return 0;
    const std::vector<std::string>& accepted = dialog.Codes();
    for (int i = 0; i < kExclusionMax; ++i) {
        if (codes[i] == nullptr) continue;
        // Clearing all 13 bytes first removes old codes beyond the new length and leaves a closing
        // zero after a 12-byte code.
        std::memset(codes[i], 0, kExclusionCodeBytes);
        if (static_cast<std::size_t>(i) < accepted.size())
            std::memcpy(codes[i], accepted[i].data(), std::min(accepted[i].size(), kCodeMax));
    }
    *codeCount = static_cast<int>(std::min<std::size_t>(accepted.size(), kExclusionMax));
    return 1;
}

CExclusionDlg::CExclusionDlg(std::vector<std::string> candidates, std::vector<std::string> codes,
                             pal::CWnd* parent)
    : candidates_(std::move(candidates)), codes_(std::move(codes)) {
    m_pParentWnd = parent;
    m_template.caption = "Excluded Codes";
    m_template.rect = {0, 0, 400, 330};
}

CExclusionDlg::~CExclusionDlg() = default;

pal::BOOL CExclusionDlg::OnInitDialog() {
    const auto label = [this](const char* text, pal::RECT rc) {
        auto l = std::make_unique<pal::CStatic>();
        l->Create(text, pal::WS_CHILD | pal::WS_VISIBLE, rc, this, 0xFFFF);
        return l;
    };
    candidateLabel_ = label("Proposed codes", {12, 10, 160, 28});
    codeLabel_ = label("Excluded codes", {240, 10, 388, 28});
    // No sorting style is set: rows stay in insertion order, which lets a row number index codes_.
    const pal::DWORD listStyle = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP |
                                 pal::WS_VSCROLL | pal::LBS_NOTIFY | pal::LBS_NOINTEGRALHEIGHT;
    candidateList_.Create(listStyle, {12, 30, 160, 230}, this, IDC_CANDIDATES);
    codeList_.Create(listStyle, {240, 30, 388, 270}, this, IDC_CODES);
    typed_.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::ES_AUTOHSCROLL,
                  {12, 242, 160, 266}, this, IDC_TYPED);
    typed_.LimitText(static_cast<int>(kCodeMax));
    add_.Create("Add >", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {168, 100, 232, 128}, this,
                IDC_ADD);
    remove_.Create("< Remove", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {168, 136, 232, 164}, this,
                   IDC_REMOVE);
    ok_.Create("OK", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
               {228, 284, 304, 312}, this, pal::IDOK);
    cancel_.Create("Cancel", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {312, 284, 388, 312}, this,
                   pal::IDCANCEL);
    for (const std::string& c : candidates_)
        candidateList_.AddString(c.c_str());
    for (const std::string& c : codes_)
        codeList_.AddString(c.c_str());
    pal::FitClientSize(*this, 0, 312 + 12);
    CenterWindow();
    candidateList_.SetFocus();
    // FALSE says that the focus has been set here; TRUE would let the dialog choose the control
    // itself.
    return pal::FALSE;
}

pal::BOOL CExclusionDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // WM_COMMAND carries the control id in the low word and the notification code in the high
    // word.
    const auto id = static_cast<pal::UINT>(wParam & 0xFFFF);
    const auto code = static_cast<pal::UINT>((wParam >> 16) & 0xFFFF);
    if (id == IDC_ADD && code == pal::BN_CLICKED) {
        Add();
        return pal::TRUE;
    }
    if (id == IDC_REMOVE && code == pal::BN_CLICKED) {
        Remove();
        return pal::TRUE;
    }
    // A double click moves a row across, as the button next to it does.
    if (code == pal::LBN_DBLCLK && (id == IDC_CANDIDATES || id == IDC_CODES)) {
        if (id == IDC_CANDIDATES)
            Add();
        else
            Remove();
        return pal::TRUE;
    }
    return pal::CDialog::OnCommand(wParam, lParam);
}

void CExclusionDlg::Add() {
    std::string code = typed_.GetWindowText();
    const bool typed = !code.empty();
    if (!typed) {
        const int sel = candidateList_.GetCurSel();
        if (sel < 0) return;
        code = candidateList_.GetText(sel);
    }
    // The text is put into the form of a caller's buffer so that CodeText applies the same limits;
    // it needs no closing zero when the text fills all 13 bytes.
    char buffer[kExclusionCodeBytes] = {};
    std::memcpy(buffer, code.data(), std::min(code.size(), sizeof buffer));
    code = CodeText(buffer);
    if (code.empty() || codes_.size() >= static_cast<std::size_t>(kExclusionMax) ||
        std::find(codes_.begin(), codes_.end(), code) != codes_.end())
        return;
    codes_.push_back(code);
    codeList_.SetCurSel(codeList_.AddString(code.c_str()));
    // Cleared only after a code went in: a refused entry, such as a duplicate, stays in the field
    // to be corrected.
    if (typed) typed_.SetWindowText("");
}

void CExclusionDlg::Remove() {
    const int sel = codeList_.GetCurSel();
    if (sel < 0 || static_cast<std::size_t>(sel) >= codes_.size()) return;
    codes_.erase(codes_.begin() + sel);
    codeList_.DeleteString(static_cast<pal::UINT>(sel));
    // Selects the row that moved up into the gap, or the new last one: with rows 0 to 2, removing
    // row 2 selects min(2, 1) = 1.
    if (!codes_.empty()) codeList_.SetCurSel(std::min(sel, static_cast<int>(codes_.size()) - 1));
}

}  // namespace vdcommondlg
