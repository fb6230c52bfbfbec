#pragma once

// The composite screen: one screen window that shows other screens of the system as its
// children, in tab controls laid out by a layout file of the Screen folder. Each child is made
// through the facility in a frame mediator; a child that cannot be made shows a placeholder.

#include <map>
#include <memory>
#include <string>

#include "layout.h"
#include "pal/wnd.h"
#include "pwctl/pwctl.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/tab.h"
#include "zelcore/zelcore.h"

namespace zelcomposite {

class CZelScreenHost;

// The script object of the composite (script type "CmpScreen").
struct CmpScreenRecord {
    int refs = 1;
    CZelScreenHost* host = nullptr;
    int main_screen = -1;
    int node_count = 0;
    bool modified = false;
    UserDataMap user_data;
};

// Window of a child that could not be made: the reason on the button face.
class CDummyWnd : public pal::CWnd {
public:
    explicit CDummyWnd(int kind) : kind_(kind) {}
    int GetKind() const { return kind_; }
    // The text shown: string 12003 (kind 0) or 12004 (kind 1).
    std::string GetText() const;

protected:
    void OnPaint() override;
    void PostNcDestroy() override;

private:
    int kind_;
};

// What the host keeps of each tr node beside the layout: the child and its mediator.
struct ChildSlot {
    zelcore::IZelScreen* screen = nullptr;
    std::unique_ptr<pwctl::QFrameMediator> mediator;
    CDummyWnd* placeholder = nullptr;
};

class CZelScreenHost : public pwctl::QTrWnd,
                       public zelcore::IZelUnknown,
                       public pwctl::CQBWaitCursor,
                       public zelcore::CZelScreen,
                       public zelcore::IZelEventGlobalCode,
                       public zelcore::IZelEventFrameMediator,
                       public zelcore::IZelCompositeScreen {
public:
    // Flags.
    static constexpr int kLoaded = 0x01;
    static constexpr int kChildrenCreated = 0x02;
    static constexpr int kOpenFlag = 0x04;
    static constexpr int kResizeToBasic = 0x08;
    static constexpr int kPersistUserData = 0x10;
    static constexpr int kSpVisible = 0x20;
    static constexpr int kCreatingChild = 0x40;
    static constexpr int kFirstPaint = 0x80;
    // The frame was maximised when the host was last sized (vectored mode).
    static constexpr int kMaximised = 0x100;
    // Control identifier of the tab controls; placeholders count down from the next one below.
    static constexpr int kTabCtrlId = 59646;

    explicit CZelScreenHost(std::string layout_file);
    ~CZelScreenHost() override;

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;
    // IZelScreen
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD create_org, int x, int y, int cx,
                          int cy) override;
    pal::HWND GetHwnd() override { return m_hWnd; }
    HTBI GetHTBI() override { return QTrWnd::GetHTBI(); }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }
    // IZelEventGlobalCode
    void GlobalCodeNotifyOn() override;
    void GlobalCodeNotifyOff() override;
    // IZelEventFrameMediator
    int CanChangeParentMode(PFMODE mode) override;
    void OnParentModeChanged(PFMODE mode) override;
    void OnFrameNotify() override;
    // IZelCompositeScreen
    void* GetCompositeInfo() override { return &record_; }
    void* GetActiveChild() override;
    // QTrWnd
    void ActivateSubScreen(int screen, int flag) override;
    void OnModalState(bool begin) override;

    // For the script types and the tests.
    const LayoutNodes& Nodes() const { return nodes_; }
    CmpScreenRecord& Record() { return record_; }
    const ScreenOptions& Options() const { return options_; }
    int Flags() const { return flags_; }
    pal::CTabCtrl* TabWindow(const SLAYOUTNODE* node) const;
    const ChildSlot* Slot(const SLAYOUTNODE* node) const;
    // Selects a tab by the user's or a script's choice (kind 2 or 3) as TCN_SELCHANGE does.
    pal::HRESULT OnTabSelChange(pal::CTabCtrl* tab);
    // The tr node of item `index` of a tab node's control; null when there is none.
    STRNODE* TrOfTab(const SLAYOUTNODE* tab, int index) const;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;

private:
    pal::HRESULT LoadLayout();
    pal::HRESULT CreateChildren(int screen);
    // Creates the node's child (state 3 meanwhile, then 1): S_OK; E_ABORT when none came back;
    // E_FAIL when one came back but asked to close while it was being created (state 2).
    pal::HRESULT MakeChild(int kind, STRNODE* node, pal::CWnd* parent);
    zelcore::IZelScreen* CreateChildScreen(int kind, STRNODE* node, pal::CWnd* parent);
    void ShowPlaceholder(STRNODE* node, pal::CWnd* parent);
    void DestroyChild(STRNODE* node);
    void PlaceChild(STRNODE* node);
    pal::HWND ChildWindow(const STRNODE* node) const;
    pal::CWnd* NodeWindow(const SLAYOUTNODE* node);
    bool IsSingleTabLayout() const;
    void ApplyChildSizes(STRNODE* node, int which);
    void ResizeToBasic(STRNODE* node);
    // ResizeToBasic for a font size other than 9: the child's scaling part lays it out for the
    // size, and the frame is asked for the basic size at the child's scale.
    void ResizeToScaledBasic(STRNODE* node, int font_size);
    // The shown child of the first node when that is a tab; null otherwise.
    STRNODE* SelectedOfFirstTab() const;
    // The scaling part of a created child; null for any other node.
    zelcontrol::IScreenScaling* ScalingOf(const STRNODE* node) const;
    void ScreenCommand(pal::WPARAM code, pal::LPARAM lParam);
    void SetTabFont(const SLAYOUTNODE* tab, int kind);
    void SizeShownChild(STRNODE* node);
    void OnChildRecord(const pwctl::ChildNotify& record);
    void OnTabActivated(STRNODE* old_node, STRNODE* new_node);
    void ReportError(int id, int value);
    std::string LongName(int screen) const;
    std::string CaptionOf(const STRNODE* node) const;
    pal::DWORD OriginOf(int kind) const;
    void DestroyNodes();

    std::string layout_file_;
    LayoutNodes nodes_;
    ScreenOptions options_;
    int flags_ = kFirstPaint;
    CmpScreenRecord record_;
    int refs_ = 1;
    int next_placeholder_id_ = kTabCtrlId + 1;  // counts down
    std::map<const SLAYOUTNODE*, zelcontrol::ITabCtrlEx*> tabs_;
    std::map<const SLAYOUTNODE*, ChildSlot> slots_;
};

}  // namespace zelcomposite
