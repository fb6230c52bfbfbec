// The current-price panel and the chart object.

#include "rolutility/vdpanels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pal/dc.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "wexmain32/wexmain32.h"
#include "zeldrawing/color.h"
#include "zelutil/coreutil.h"

namespace {

constexpr pal::UINT kVdWexReply = 2025;    // WM_WEX_RP
constexpr pal::UINT kVdWexPublish = 2031;  // WM_WEX_PB
constexpr pal::UINT kVdLoading = 0x804;

// The current-price reply "jxiis.stk.curr" (1872 bytes, numbers big-endian) and the float32 fields
// the panel shows. The tab screens name the same fields in their own records header, which this
// library lies below.
constexpr std::size_t kVdCurrReplySize = 1872;
constexpr int kVdCurrOpen = 666, kVdCurrHigh = 674, kVdCurrLow = 678, kVdCurrLast = 710;
static_assert(kVdCurrLast + 4 <= static_cast<int>(kVdCurrReplySize));
// The symbol's price publication "stcr.*.*.<code>" (188 bytes, numbers big-endian) and the same
// four prices in it: the panel follows the trades as the screens' own current-price table does.
constexpr std::size_t kVdStcrSize = 188;
constexpr int kVdStcrOpen = 35, kVdStcrHigh = 39, kVdStcrLow = 43, kVdStcrLast = 47;

std::uint32_t VdBe32(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

float VdBeFloat(const unsigned char* at) {
    const std::uint32_t bits = VdBe32(at);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

// "vdchart.ini" of the user folder (the "User" folder beside the program).
std::string VdChartFile() {
    const std::string exe = pal::ProgramFilePath();
    const std::string folder = pal::ResolvePath(exe.substr(0, exe.rfind('/')) + "/user");
    if (!pal::FindFileNoCase(folder)) pal::MakeDirs(folder);
    return folder + "/vdchart.ini";
}

// One inquiry at a time of a window, 0x804 around it. Every 1 gets its 0: when a new inquiry
// replaces a pending one, or the window goes first, the end is told then.
class VdRequester {
public:
    // Sends the inquiry for the window; false when it was not sent.
    bool Ask(pal::CWnd* wnd, const char* subject, const std::vector<unsigned char>& input) {
        Drop(wnd);
        Tell(wnd, 1);
        request_ =
            WexRq(wnd->m_hWnd, subject, input.data(), static_cast<int>(input.size()), 0x1000000, 20, 1, 0, 0);
        if (request_ >= 10) return true;
        request_ = 0;
        Tell(wnd, 0);
        return false;
    }
    // The reply of the pending inquiry: read into `out` and handed to `take` (the count read and
    // the reply's user flag) before the end is told; false for another message or reply.
    template <class Take>
    bool Receive(pal::CWnd* wnd, pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                 std::vector<unsigned char>& out, Take take) {
        if (message != kVdWexReply || request_ == 0 || static_cast<int>(wParam) != request_) return false;
        request_ = 0;
        int flag = 0;
        const int read = WexGetRp(wnd->m_hWnd, static_cast<int>(lParam), nullptr, out.data(),
                                  static_cast<int>(out.size()), &flag, nullptr, 0, nullptr);
        take(read, static_cast<std::uint32_t>(flag));
        Tell(wnd, 0);
        return true;
    }
    // Forgets the pending inquiry, telling its end; its reply is then ignored.
    void Drop(pal::CWnd* wnd) {
        if (request_ == 0) return;
        request_ = 0;
        Tell(wnd, 0);
    }

private:
    static void Tell(pal::CWnd* wnd, int loading) {
        if (pal::CWnd* parent = wnd->GetParent())
            parent->SendMessage(kVdLoading, static_cast<pal::WPARAM>(loading), 0);
    }
    int request_ = 0;
};

// The panel: code, last price, open, high and low from "jxiis.stk.curr", and the symbol's data
// block from "jxiis.stk.basic" (see the header).
class VdCurrentPanel final : public IVdCurrent {
public:
    void SetOption1(int value) override { options_[0] = value; }
    void SetOption2(int value) override { options_[1] = value; }
    void SetOption3(int value) override { options_[2] = value; }
    void SetOption4(int value) override { options_[3] = value; }
    void SetCode(const char* code) override {
        code_ = code != nullptr ? code : "";
        lines_.clear();
        block_.clear();
        if (m_hWnd == 0) return;
        quote_.Drop(this);
        block_request_.Drop(this);
        Unsubscribe();
        Show();
        if (code_.empty()) return;
        std::vector<unsigned char> input(40, 0);
        std::memcpy(input.data(), code_.data(), std::min<std::size_t>(code_.size(), 20));
        input[20] = '0';
        quote_.Ask(this, "jxiis.stk.curr", input);
        block_code_ = code_;
        block_request_.Ask(this, kVdBlockSubject, input);
    }
    bool GetDataBlock(const char* code, void* buffer, int size) const override {
        if (block_.empty() || code == nullptr || block_code_ != code || buffer == nullptr || size <= 0)
            return false;
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        std::memcpy(buffer, block_.data(), std::min(block_.size(), static_cast<std::size_t>(size)));
        return true;
    }

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_DESTROY) {
            quote_.Drop(this);
            block_request_.Drop(this);
            Unsubscribe();
        }
        if (message == kVdWexPublish) {
            // Ids are compared by their low 16 bits, as the delivery carries them.
            if (subscription_ == 0 ||
                (wParam & 0xFFFF) != (static_cast<pal::WPARAM>(subscription_) & 0xFFFF) || lines_.empty())
                return 0;
            std::vector<unsigned char> record(kVdStcrSize, 0);
            if (WexGetPb(lParam, record.data(), static_cast<int>(record.size())) < kVdStcrLast + 4) return 0;
            ShowPrices(record.data(), kVdStcrLast, kVdStcrOpen, kVdStcrHigh, kVdStcrLow);
            return 0;
        }
        std::vector<unsigned char> reply(kVdCurrReplySize, 0);
        if (quote_.Receive(this, message, wParam, lParam, reply, [&](int read, std::uint32_t flag) {
                if (read < kVdCurrLast + 4 || (flag & WEX_RP_FAILED) != 0) return;
                lines_ = {code_};
                ShowPrices(reply.data(), kVdCurrLast, kVdCurrOpen, kVdCurrHigh, kVdCurrLow);
                Subscribe();
            })) {
            Show();
            return 1;
        }
        std::vector<unsigned char> block(kVdBlockSize, 0);
        if (block_request_.Receive(this, message, wParam, lParam, block, [&](int read, std::uint32_t flag) {
                // An error reply carries a message, never a block.
                if (read < 1 || (flag & WEX_RP_FAILED) != 0) return;
                block_ = std::move(block);
            }))
            return 1;
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
    void OnPaint() override {
        pal::PAINTSTRUCT ps;
        pal::CDC* dc = BeginPaint(&ps);
        pal::RECT rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, zelGetColor2(1, 0));
        dc->SetBkMode(pal::TRANSPARENT);
        dc->SetTextColor(zelGetColor2(2, 0));
        int y = 4;
        for (const std::string& line : Shown()) {
            pal::RECT row{6, y, rc.right - 6, y + 20};
            dc->DrawText(line, &row, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
            y += 22;
        }
        EndPaint(&ps);
    }

private:
    // The four prices of a record (the reply's or a publication's) as the panel's lines after the
    // code; the window shows them again when one changed.
    void ShowPrices(const unsigned char* record, int last, int open, int high, int low) {
        std::vector<std::string> lines{code_};
        for (const auto& [name, at] : {std::pair{"Last", last}, std::pair{"Open", open},
                                       std::pair{"High", high}, std::pair{"Low", low}})
            lines.push_back(std::string(name) + " " + FormattedDouble(VdBeFloat(record + at), 2, FMT_COMMA));
        if (lines == lines_) return;
        lines_ = std::move(lines);
        Show();
    }
    void Subscribe() {
        Unsubscribe();
        const std::string subject = "stcr.*.*." + code_;
        // A subject longer than the wire's field would name another: none is made.
        if (code_.empty() || subject.size() >= WEX_SUBJECT_BUF) return;
        subscription_ = WexSbExt(m_hWnd, subject.c_str(), 1, 0);
        if (subscription_ < 0) subscription_ = 0;
    }
    void Unsubscribe() {
        if (subscription_ != 0 && m_hWnd != 0) WexSbc(m_hWnd, subscription_);
        subscription_ = 0;
    }
    std::vector<std::string> Shown() const {
        return lines_.empty() ? std::vector<std::string>{code_} : lines_;
    }
    // The window text follows what is shown; then the window is painted again.
    void Show() {
        std::string text;
        for (const std::string& line : Shown())
            text += (text.empty() ? "" : "\n") + line;
        SetWindowText(text.c_str());
        Invalidate();
    }

    int options_[4] = {};
    std::string code_;
    std::vector<std::string> lines_;
    VdRequester quote_;
    VdRequester block_request_;
    int subscription_ = 0;              // of "stcr.*.*.<code>", 0 while there is none
    std::vector<unsigned char> block_;  // as the host sent it; empty while there is none
    std::string block_code_;            // the symbol of the block
};

// The chart: the prices of the symbol's ticks as a line, oldest on the left.
class VdChart final : public IVdChart {
public:
    void SetOption1(int) override {}
    void SetOption2(int, int, int) override {}
    void SetOption3(int) override {}
    void SetCode(const char* code) override {
        code_ = code != nullptr ? code : "";
        Fetch();
    }
    void SetPeriod(char key, int, int) override {
        period_ = key;
        Fetch();
    }
    void Refresh() override {
        if (m_hWnd != 0) Invalidate();
    }
    char GetPeriod() const override { return period_; }
    void SaveState1(const char* user_key, const char* section) override {
        pal::Profile::WriteString(Name(user_key, section).c_str(), "CODE", code_.c_str(),
                                  VdChartFile().c_str());
    }
    void SaveState2(const char* user_section) override {
        const char period[2] = {period_, 0};
        pal::Profile::WriteString(user_section, "PERIOD", period, VdChartFile().c_str());
    }
    bool LoadState(const char* user_section) override {
        const std::string period =
            pal::Profile::Get(user_section != nullptr ? user_section : "", "PERIOD", "", VdChartFile());
        if (period.empty()) return false;
        period_ = period[0];
        return true;
    }
    void LoadState1(const char* user_key, const char* section) override {
        const std::string code = pal::Profile::Get(Name(user_key, section), "CODE", "", VdChartFile());
        if (!code.empty() && code_.empty()) code_ = code;
    }
    void LoadState2(const char* user_section, int, const char*) override { LoadState(user_section); }
    pal::CWnd* GetWnd() override { return m_hWnd != 0 ? this : nullptr; }

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_DESTROY) ticks_.Drop(this);
        std::vector<unsigned char> reply(90 + 251 * 230, 0);
        if (!ticks_.Receive(this, message, wParam, lParam, reply, [&](int read, std::uint32_t) {
                prices_.clear();
                const int held = std::max(0, (read - 90) / 251);
                const int count = std::min<int>({static_cast<int>(VdBe32(&reply[38])), 230, held});
                for (int k = count - 1; k >= 0; --k)
                    prices_.push_back(VdBeFloat(&reply[static_cast<std::size_t>(90 + 251 * k + 16)]));
            }))
            return pal::CWnd::WindowProc(message, wParam, lParam);
        Invalidate();
        return 1;
    }
    void OnPaint() override {
        pal::PAINTSTRUCT ps;
        pal::CDC* dc = BeginPaint(&ps);
        pal::RECT rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, pal::RGB(255, 255, 255));
        const char label[] = {period_, ' ', 0};
        pal::RECT top{4, 2, rc.right, 20};
        dc->DrawText(std::string(label) + code_, &top, pal::DT_LEFT | pal::DT_SINGLELINE);
        if (prices_.size() >= 2) {
            const auto [low, high] = std::minmax_element(prices_.begin(), prices_.end());
            const float span = *high > *low ? *high - *low : 1.0f;
            const int h = std::max(1, static_cast<int>(rc.bottom) - 30);
            pal::CPen pen(pal::PS_SOLID, 1, pal::RGB(0, 80, 200));
            pal::CPen* old = dc->SelectObject(&pen);
            for (std::size_t i = 0; i < prices_.size(); ++i) {
                const int x = static_cast<int>(i * static_cast<std::size_t>(rc.right) / (prices_.size() - 1));
                const int y = 24 + static_cast<int>((*high - prices_[i]) / span * static_cast<float>(h));
                if (i == 0)
                    dc->MoveTo(x, y);
                else
                    dc->LineTo(x, y);
            }
            dc->SelectObject(old);
        }
        EndPaint(&ps);
    }

private:
    static std::string Name(const char* user_key, const char* section) {
        return std::string(user_key != nullptr ? user_key : "") + "_" + (section != nullptr ? section : "");
    }
    void Fetch() {
        prices_.clear();
        if (m_hWnd == 0) return;
        ticks_.Drop(this);
        Invalidate();
        if (code_.empty()) return;
        std::vector<unsigned char> input(61, 0);
        std::memcpy(input.data(), code_.data(), std::min<std::size_t>(code_.size(), 20));
        input[20] = '0';
        input[21] = static_cast<unsigned char>(period_);
        input[41] = 230;
        ticks_.Ask(this, "jxiis.stk.tick", input);
    }

    VdRequester ticks_;
    std::string code_;
    char period_ = 'D';
    std::vector<float> prices_;
};

}  // namespace

extern "C" {
QB_EXPORT IVdCurrent* vdc_GetIVdCurrent() {
    return new VdCurrentPanel();  // owned by the caller, who deletes it
}
QB_EXPORT IVdChart* vdc_GetIVdChart() {
    return new VdChart();  // owned by the caller, who deletes it
}
}
