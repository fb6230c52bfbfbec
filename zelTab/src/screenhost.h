#pragma once

// Cells that show a screen drawn by an outside screen module of the "Screen" folder: the
// Watchlist tab (CDllLoaderWnd, screen 2004), the News tab (CNewsWnd, 2007) and the signals pane
// of the order book (CSignalWnd, 3002). Each loads its module, asks its export zelCreateScreen
// for a screen object, embeds the screen's window, forwards the tab screen's symbol to it, and
// ends the screen and unloads the module when the cell is destroyed. The cells are the screen's
// host (zelcore::IZelSite) through IZelSiteImpl.

#include "cell.h"
#include "zelcontrol/fontmgr.h"
#include "zelcore/zelcore.h"

// Screen modules: "Screen/scr<number>.so", found without regard to case, opened RTLD_LOCAL.
// Null when there is none or it cannot be opened.
void* OpenScreenModule(int number);
void CloseScreenModule(void* module);
using ZelCreateScreenFn = zelcore::IZelUnknown* (*)(int screen, const char* name, zelcore::IZelSite* site);
inline constexpr const char* kZelCreateScreenExport = "zelCreateScreen";
// Ends a hosted screen: its window is destroyed, then the screen object released.
void EndHostedScreen(zelcore::IZelScreen* screen);

// The cell-side site of a hosted screen.
class IZelSiteImpl : public zelcore::IZelSite {
public:
    explicit IZelSiteImpl(ICellCommon* cell) : cell_(cell) {}
    virtual ~IZelSiteImpl() = default;
    IZelSiteImpl(const IZelSiteImpl&) = delete;
    IZelSiteImpl& operator=(const IZelSiteImpl&) = delete;

    // No object: the cell is a window its container owns and deletes, not a reference-counted
    // IZelUnknown. A hosted screen releases its site's object once at its last release (as the
    // tab screen does); handing it the cell would let that release end a cell it does not own.
    zelcore::IZelUnknown* GetUnknown() override { return nullptr; }
    void SetTitle(const char* text) override;
    void EndWaitCursor() override;
    // Starts the cell window's wait cursor (32 seconds), as EndWaitCursor ends it.
    void BeginWaitCursor() override;
    int OnScreenEvent(pal::LPARAM, pal::LPARAM) override { return 0; }
    pal::HWND GetHwnd() override { return cell_ != nullptr ? cell_->m_hWnd : 0; }
    void SetUserValue(int value) override { user_value_ = value; }
    int GetUserValue() override { return user_value_; }
    void Notify8(pal::LPARAM) override {}
    void ChangeParent(PFMODE) override {}
    int ChangeParent2(HCRECTX) override { return 1; }
    pal::CWnd* GetWnd() override { return cell_; }
    pal::CWnd* GetWnd2() override { return cell_; }
    void Notify13(zelcore::IZelScreen*) override {}
    void ResizeClient(int, int) override {}
    void Notify15(int) override {}
    int Query16() override { return 0; }
    int Query17() override { return 0; }

private:
    ICellCommon* cell_;
    int user_value_ = 0;
};

// The parts the three cells share: the module, the screen and its window.
class CScreenHostCell : public ICellCommon {
public:
    ~CScreenHostCell() override;
    zelcore::IZelScreen* GetScreen() const { return screen_; }
    pal::HWND GetScreenHwnd() const { return screen_wnd_; }
    bool HasModule() const { return module_ != nullptr; }

protected:
    explicit CScreenHostCell(int number) : site_(this), number_(number) {}
    // Loads the module and makes the screen object (steps up to its site and block settings);
    // null when the module, the export, the object or its screen interface is missing (an
    // object without the interface is released).
    zelcore::IZelScreen* MakeScreen(bool screen_flags, pal::SIZE basic);
    // Starts the screen in the cell; on failure it is released and forgotten. Keeps the screen
    // window, sizes it to its basic size and shows it.
    bool StartHostedScreen(zelcore::IZelScreen* screen);
    // The screen ended, its window destroyed and the module freed.
    void UnloadScreen();
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    IZelSiteImpl site_;
    int number_;
    void* module_ = nullptr;
    pal::HWND screen_wnd_ = 0;
    zelcore::IZelScreen* screen_ = nullptr;
};

// The Watchlist tab: screen 2004, loaded by the container right after the window is made.
class CDllLoaderWnd : public CScreenHostCell {
public:
    CDllLoaderWnd() : CScreenHostCell(2004) {}
    pal::BOOL LoadScreenDll();
    const std::string& GetCode() const { return code_; }
    // The cell window's font manager, taken in WM_CREATE; it places the hosted screen.
    zelcontrol::IScrFontMgr* GetFontMgr() const { return font_mgr_; }

    void RecalcLayout() override;
    void SetCode(const char* code) override { code_ = code != nullptr ? code : ""; }
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;

private:
    std::string code_;
    zelcontrol::IScrFontMgr* font_mgr_ = nullptr;
};

// The News tab: screen 2007, loaded in WM_CREATE; it follows the tab screen's symbol.
class CNewsWnd : public CScreenHostCell {
public:
    CNewsWnd() : CScreenHostCell(2007) {}
    pal::BOOL LoadScreenDll();

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ApplyParams(const char* params) override { ApplyCodeParams(params); }
    void ApplyFonts() override {}
    void OnCellNotify(void* data, int code) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
};

// The signals pane inside the order book: screen 3002, loaded in WM_CREATE.
class CSignalWnd : public CScreenHostCell {
public:
    CSignalWnd() : CScreenHostCell(3002) {}
    pal::BOOL LoadScreenDll();
    const std::string& GetCode() const { return code_; }

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;

private:
    std::string code_;
};
