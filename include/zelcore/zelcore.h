#pragma once

// The screen object model of the system: interfaces through which screens, their hosts and
// the main program talk across libraries, and the process-wide facility that creates screens.
//
// Interfaces are plain abstract classes, not COM. Objects are reference-counted through
// IZelUnknown and asked for further interfaces by number. QueryInterface hands out the
// interface without adding a reference: the holder of the object's reference owns it. The
// slot order of each interface is fixed; interfaces have no virtual destructor, objects
// delete themselves in Release.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "pal/types.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"

namespace pal {
class CWnd;
}

namespace zelcore {

// Interface ids for QueryInterface.
inline constexpr int IID_IZelUnknown = 0x8001;
inline constexpr int IID_IZelScreen = 0x8004;
inline constexpr int IID_IZelFacility = 0x8006;
inline constexpr int IID_IZelEventFrameMediator = 0x8007;
inline constexpr int IID_IZelEventGlobalCode = 0x8008;
inline constexpr int IID_IZelOwnInterface = 512;  // the object's own interface (controls)

// Sent to the mode listeners of a screen after it moved to another parent frame (wParam the
// new PFMODE, lParam 0); for mode 0 also posted to the host window with wParam 0.
inline constexpr pal::UINT WM_ZEL_PFMODECHANGED = 0x52F;

namespace detail {
struct ContentMapping;
}

class IZelUnknown;
class IZelScreen;
class IZelSite;
class IZelFacility;
class IZelCompositeScreen;

class IZelUnknown {
public:
    // 0 and the interface when given, E_FAIL (output untouched) otherwise.
    virtual pal::HRESULT QueryInterface(int id, void** out) = 0;
    virtual int AddRef() = 0;
    // The object deletes itself at 0.
    virtual int Release() = 0;

protected:
    ~IZelUnknown() = default;
};

class IZelScreen {
public:
    virtual IZelUnknown* GetUnknown() = 0;
    virtual HTBI GetHTBI() = 0;
    virtual IZelSite* GetSite() = 0;
    virtual void SetSite(IZelSite* site) = 0;
    // Creates the screen window; nonzero when it was created.
    virtual pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD create_org, int x, int y, int cx,
                                  int cy) = 0;
    virtual pal::HWND GetHwnd() = 0;
    virtual int ChangeParentMode(PFMODE mode) = 0;
    virtual bool IsResizable() = 0;
    virtual int OnFrameNotify8(int code) = 0;
    virtual int OnFrameNotify9(int code) = 0;
    virtual int OnFrameNotify10(int code) = 0;
    virtual int OnFrameNotify11(int a, int b, int c) = 0;

protected:
    ~IZelScreen() = default;
};

// The host side of one screen. Integer arguments that callers use to pass addresses
// (OnScreenEvent's texts, Notify8's object) are pointer-sized.
class IZelSite {
public:
    virtual IZelUnknown* GetUnknown() = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual void EndWaitCursor() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual int OnScreenEvent(pal::LPARAM a, pal::LPARAM b) = 0;
    // The host window: parent of the screen window and target of WM_ZEL_PFMODECHANGED.
    virtual pal::HWND GetHwnd() = 0;
    virtual void SetUserValue(int value) = 0;
    virtual int GetUserValue() = 0;
    virtual void Notify8(pal::LPARAM value) = 0;
    // Re-parents the screen window for a mode change (modes 0 and 1).
    virtual void ChangeParent(PFMODE mode) = 0;
    // Asked before a new screen's window is created; 0 aborts the creation.
    virtual int ChangeParent2(HCRECTX ctx) = 0;
    virtual pal::CWnd* GetWnd() = 0;
    virtual pal::CWnd* GetWnd2() = 0;
    // Told right after a new screen got this site.
    virtual void Notify13(IZelScreen* screen) = 0;
    virtual void ResizeClient(int cx, int cy) = 0;
    virtual void Notify15(int value) = 0;
    virtual int Query16() = 0;
    virtual int Query17() = 0;

protected:
    ~IZelSite() = default;
};

class IZelEventFrameMediator {
public:
    // 0 vetoes the change.
    virtual int CanChangeParentMode(PFMODE mode) = 0;
    virtual void OnParentModeChanged(PFMODE mode) = 0;
    virtual void OnFrameNotify() = 0;

protected:
    ~IZelEventFrameMediator() = default;
};

class IZelEventGlobalCode {
public:
    virtual void GlobalCodeNotifyOn() = 0;
    virtual void GlobalCodeNotifyOff() = 0;

protected:
    ~IZelEventGlobalCode() = default;
};

// One screen of the content table. The pointers lead into the shared read-only copy of the
// screen table file and stay valid while the facility exists.
struct STUICONTENTINFO {
    const pal::BYTE* pFixed = nullptr;  // 14-byte fixed part; byte 4 the content type
    const char* pszText[6] = {};        // [1] the title; [2] module list "a;b"; [3] builder file
    pal::BYTE byAccess = 0;
};

// Content types (byte 4 of the fixed part).
inline constexpr pal::BYTE UICT_SCREENDLL = 1;
inline constexpr pal::BYTE UICT_BUILDER = 2;
inline constexpr pal::BYTE UICT_SCREENDLL2 = 3;
inline constexpr pal::BYTE UICT_COMPOSITE = 4;

using MAP_UICONTENTINFO = std::map<int, STUICONTENTINFO>;

// Role and personal lists: items of 8 bytes, each holding a decimal number as text.
inline constexpr int UICONTENT_LISTITEM_SIZE = 8;

class IZelFacility {
public:
    virtual IZelUnknown* GetUnknown() = 0;
    virtual IZelScreen* CreateUIContent(HCRECTX ctx, IZelSite* site, bool extension) = 0;
    virtual IZelScreen* InvokeScreen(HCRECTX ctx) = 0;
    virtual pal::BOOL FindUIContentInfo(int screen, STUICONTENTINFO*& info) = 0;
    virtual int GetUIContentInfoCount(const char* module) = 0;
    virtual void CheckUIContentResource(int value) = 0;
    virtual void UnloadScheduledModuleToFree() = 0;
    virtual pal::BOOL IsAvailable() = 0;
    virtual bool InvokeLinkInfoEditDlg(int screen) = 0;
    virtual bool InvokePortfolioGroupDlg(const char* code) = 0;
    virtual bool CaptureScreen(pal::HWND wnd) = 0;
    virtual void ClearGlobalCode() = 0;
    virtual void SetGlobalCode(int index, const char* text) = 0;
    virtual int GetGlobalCode(int index, std::string& text) = 0;
    virtual MAP_UICONTENTINFO* GetMapUIContentInfo() = 0;
    // roles and personal: `count` items of UICONTENT_LISTITEM_SIZE bytes each.
    virtual void LoadUIContentInfo(const char* suffix, const char* roles, int role_count,
                                   const char* personal, int personal_count, int unused) = 0;
    virtual pal::BYTE GetAccessControlCode(int screen) = 0;
    virtual int GetGSACount(const char* key) = 0;
    virtual std::string GetGSAAt(const char* key, int index) = 0;
    virtual void AddGSA(const char* key, const char* text) = 0;
    virtual void RemoveGSA(const char* key, int index) = 0;
    virtual void RemoveAllGSA(const char* key) = 0;
    virtual int PlayVdSound(unsigned kind, const char* comment, int link_screen, const char* code) = 0;
    virtual pal::HWND LT_InvokeScreen(pal::HWND sender, int screen, int apply_global_code, int instance) = 0;
    virtual void BeginWaitState() = 0;
    virtual void EndWaitState() = 0;
    virtual bool IsAnyScreenWaiting() = 0;
    virtual void NotifyScreenKeyLink(pal::HWND wnd) = 0;
    virtual bool IsESCKeyEnable() = 0;
    virtual void SetESCKeyEnable(bool enable) = 0;
    virtual bool RunTrCommand(int command, const char* text, int number, int reserved) = 0;
    virtual bool PrintOut(pal::HWND wnd) = 0;

protected:
    ~IZelFacility() = default;
};

// Owns one create context and removes it when destroyed.
class QB_EXPORT CTBCX_CREATECONTEXT {
public:
    explicit CTBCX_CREATECONTEXT(HCRECTX ctx = 0) : m_hCtx(ctx) {}
    virtual ~CTBCX_CREATECONTEXT();
    CTBCX_CREATECONTEXT(const CTBCX_CREATECONTEXT&) = delete;
    CTBCX_CREATECONTEXT& operator=(const CTBCX_CREATECONTEXT&) = delete;

    HCRECTX m_hCtx;
};

// Partial screen: keeps the site and the screen's block; screen classes derive from it.
class QB_EXPORT CZelScreen : public IZelScreen {
public:
    HTBI GetHTBI() override;
    IZelSite* GetSite() override;
    void SetSite(IZelSite* site) override;
    int ChangeParentMode(PFMODE mode) override;
    bool IsResizable() override;

protected:
    CZelScreen();
    virtual ~CZelScreen();

    IZelSite* m_pSite = nullptr;
    HTBI m_hTBI = 0;
};

// Base of the process-wide facility: the screen content table, access control and screen
// creation. The main program's application object derives from it and completes the rest.
class QB_EXPORT CZelFacility : public IZelFacility {
public:
    IZelScreen* CreateUIContent(HCRECTX ctx, IZelSite* site, bool extension) override;
    pal::BOOL FindUIContentInfo(int screen, STUICONTENTINFO*& info) override;
    int GetUIContentInfoCount(const char* module) override;
    void CheckUIContentResource(int value) override;
    void UnloadScheduledModuleToFree() override;
    MAP_UICONTENTINFO* GetMapUIContentInfo() override;
    void LoadUIContentInfo(const char* suffix, const char* roles, int role_count, const char* personal,
                           int personal_count, int unused) override;
    pal::BYTE GetAccessControlCode(int screen) override;
    pal::HWND LT_InvokeScreen(pal::HWND sender, int screen, int apply_global_code, int instance) override;

    void ReleaseUIContent(IZelUnknown* unknown);

protected:
    CZelFacility();
    virtual ~CZelFacility();
    CZelFacility(const CZelFacility&) = delete;
    CZelFacility& operator=(const CZelFacility&) = delete;

    struct ModuleRecord {
        void* hModule = nullptr;  // dlopen handle
        int nScreenCount = 0;
    };

    std::map<std::string, ModuleRecord> m_mapModule;
    std::map<IZelUnknown*, std::string> m_mapScreen;
    std::list<std::string> m_listUnloadSchedule;
    MAP_UICONTENTINFO m_mapUIContent;
    std::unique_ptr<detail::ContentMapping> m_pMapping;  // the shared copy of the screen table file
    std::map<std::string, int> m_mapCount;
    std::map<int, pal::BYTE> m_mapAccess;
    int m_bAllAccess = 0;

private:
    void LoadAccessControl(const char* suffix, const char* roles, int role_count, const char* personal,
                           int personal_count);
};

}  // namespace zelcore

// The process-wide facility; null until the main program publishes it.
QB_EXPORT zelcore::IZelFacility* GetZelFacility();
// Stores the facility and returns it.
QB_EXPORT zelcore::IZelFacility* SetZelFacility(zelcore::IZelFacility* facility);
