#pragma once

// The Fin. Chart tab (cell 3062): hosts the outside screen module of screen 6002, a financial
// chart of the symbol in global code 0, and keeps it on the tab screen's symbol. The hosted
// screen may ask for another symbol with message 0xBD2.

#include "../src/cell.h"
#include "../src/screenhost.h"

inline constexpr pal::UINT WM_ZELTAB_SCREENSYMBOL = 0xBD2;

class CFnChartWnd : public ICellCommon {
public:
    CFnChartWnd() : site_(this) {}
    ~CFnChartWnd() override;

    void RecalcLayout() override {}
    void SetCode(const char* code) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;
    void ApplyParams(const char* params) override { static_cast<void>(params); }
    void SaveSettings(const char* section) override { static_cast<void>(section); }
    void LoadSettings(const char* section) override { static_cast<void>(section); }

    zelcore::IZelScreen* GetScreen() const { return screen_; }
    pal::HWND GetScreenHwnd() const { return screen_wnd_; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void LoadScreenModule();
    void EndScreen();

    IZelSiteImpl site_;
    void* module_ = nullptr;
    pal::HWND screen_wnd_ = 0;
    zelcore::IZelScreen* screen_ = nullptr;
};
