// A sample screen module: its screen is a label that shows global code 0 (read when the screen
// starts and when it is told the symbol changed); its start, its size and every code it shows go
// to the debug output. The chart sample (SCREENS_PICKS) asks its
// parent for another symbol with message 0xBD2 when it is clicked. SCREENS_FAIL makes a module
// that fails on purpose: 1 no export, 2 a null object, 3 an object without the screen
// interface, 4 a screen that refuses to start.

#include <string>

#include "pal/dc.h"
#include "pal/debug.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"
#include "screens/screens.h"
#include "zelcore/zelcore.h"
#include "zodori.h"

#ifndef SCREENS_FAIL
#define SCREENS_FAIL 0
#endif
#ifndef SCREENS_PICKS
#define SCREENS_PICKS 0
#endif

namespace {

std::string g_calls;
int g_live = 0;

void Note(const std::string& line) {
    g_calls += line + "\n";
}

std::string GlobalCode(int index) {
    std::string code;
    if (IGlobal* global = vdd_GetIGlobal()) global->GetGlobalCode(index, code);
    return code;
}

std::string GlobalSymbol() {
    return GlobalCode(0);
}

class SampleLabel : public pal::CWnd {
public:
    explicit SampleLabel(int number) : number_(number) {}
    ~SampleLabel() override { DestroyWindow(); }
    // Shows the code, and tells the debug output when it changes.
    void Show(const std::string& code) {
        if (code != GetWindowText())
            pal::OutputDebugString("Sample screen " + std::to_string(number_) + " shows " + code);
        SetWindowText(code);
        Invalidate();
    }
    // The size its content asks for: a line of the longest code (twelve characters) with a
    // margin around it.
    pal::SIZE ContentSize() {
        constexpr int kMargin = 16;
        pal::CClientDC dc(this);
        const pal::CSize line = dc.GetTextExtent("000000000000");
        return pal::SIZE{line.cx + 2 * kMargin, line.cy + 2 * kMargin};
    }

protected:
    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_WINDOW));
        dc.SetTextColor(pal::GetSysColor(pal::COLOR_WINDOWTEXT));
        const std::string text = GetWindowText();
        dc.DrawText(text.c_str(), -1, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }
    void OnSize(pal::UINT type, int cx, int cy) override {
        pal::CWnd::OnSize(type, cx, cy);
        pal::OutputDebugString("Sample screen " + std::to_string(number_) + " size " + std::to_string(cx) +
                               "x" + std::to_string(cy));
    }
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override {
        pal::CWnd::OnLButtonDown(flags, point);
        if (SCREENS_PICKS == 0) return;
        const std::string current = GetWindowText();
        static std::string picked;
        picked = current == kScreensPickedSymbol ? "005930" : kScreensPickedSymbol;
        if (pal::CWnd* parent = GetParent())
            parent->SendMessage(0xBD2, (2u << 16) | 4u, reinterpret_cast<pal::LPARAM>(picked.c_str()));
    }

private:
    int number_;
};

class CSampleModuleScreen : public zelcore::CZelScreen, public zelcore::IZelUnknown {
public:
    explicit CSampleModuleScreen(int number) : number_(number) {
        m_hTBI = tbi_MakeTBI();
        ++g_live;
    }
    ~CSampleModuleScreen() override {
        pal::OutputDebugString("Sample screen " + std::to_string(number_) + " ends");
        label_.reset();
        tbi_RemoveTBI(m_hTBI);
        --g_live;
    }

    pal::HRESULT QueryInterface(int id, void** out) override {
        if (out == nullptr) return pal::E_FAIL;
        if (id == zelcore::IID_IZelUnknown) {
            *out = static_cast<zelcore::IZelUnknown*>(this);
            return 0;
        }
        if (id == zelcore::IID_IZelScreen && SCREENS_FAIL != 3) {
            *out = static_cast<zelcore::IZelScreen*>(this);
            return 0;
        }
        return pal::E_FAIL;
    }
    int AddRef() override { return ++refs_; }
    int Release() override {
        Note("Release");
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetSite(zelcore::IZelSite* site) override {
        Note("SetSite");
        CZelScreen::SetSite(site);
    }
    pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD, int x, int y, int cx, int cy) override {
        Note("StartScreen " + std::to_string(screen));
        if (SCREENS_FAIL == 4) return pal::FALSE;
        label_ = std::make_unique<SampleLabel>(screen);
        if (!label_->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{x, y, x + cx, y + cy},
                            pal::CWnd::FromHandle(parent), static_cast<pal::UINT>(number_))) {
            label_.reset();
            return pal::FALSE;
        }
        tbi_SetHwnd(m_hTBI, label_->m_hWnd, 0);
        // Without a size from its host the screen asks for its content's.
        if (const pal::SIZE given = tbi_GetBasicSize(m_hTBI); given.cx <= 0 || given.cy <= 0)
            tbi_SetBasicSize(m_hTBI, label_->ContentSize());
        // Where it runs and with which codes it starts (symbol 0, order kind 10), for those who
        // drive the sample from outside.
        pal::OutputDebugString("Sample screen " + std::to_string(screen) + " started in window " +
                               std::to_string(label_->m_hWnd) + " with codes 0=" + GlobalSymbol() +
                               " 10=" + GlobalCode(10));
        label_->Show(GlobalSymbol());
        return pal::TRUE;
    }
    pal::HWND GetHwnd() override { return label_ ? label_->m_hWnd : 0; }
    int OnFrameNotify8(int code) override {
        Note("Notify8 " + std::to_string(code));
        return 1;
    }
    int OnFrameNotify9(int code) override {
        Note("Notify9 " + std::to_string(code));
        return 1;
    }
    int OnFrameNotify10(int code) override {
        Note("Notify10 " + std::to_string(code));
        pal::OutputDebugString("Sample screen " + std::to_string(number_) + " told the symbol changed");
        if (label_) label_->Show(GlobalSymbol());
        return 1;
    }
    int OnFrameNotify11(int a, int b, int c) override {
        Note("Notify11 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        // The chart reads the symbol when told it changed (0x40004).
        if (a == 2 && b == 0x40004 && label_) label_->Show(GlobalSymbol());
        return 1;
    }

private:
    int refs_ = 1;
    int number_;
    std::unique_ptr<SampleLabel> label_;
};

}  // namespace

#if SCREENS_FAIL != 1
QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int screen, const char*, zelcore::IZelSite*) {
    Note("Create " + std::to_string(screen));
    if (SCREENS_FAIL == 2) return nullptr;
    return new CSampleModuleScreen(screen);
}
#endif

QB_EXPORT_C int screens_Calls(char* out, int size) {
    if (out == nullptr || size <= 0) return static_cast<int>(g_calls.size());
    const std::size_t n = std::min(g_calls.size(), static_cast<std::size_t>(size - 1));
    g_calls.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

QB_EXPORT_C int screens_Live() {
    return g_live;
}
