#pragma once

// Test support of zelcore: windows with handles, a host site, captured debugger lines and
// message boxes, and installation roots in which a test runs again as a child process.

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "zelcore/zelcore.h"

namespace zctest {

// The test process's offscreen application, kept until the process ends.
inline QApplication& App() {
    return paltest::GuiApp();
}

struct Message {
    pal::UINT msg = 0;
    pal::WPARAM wParam = 0;
    pal::LPARAM lParam = 0;
};

// A window that records the messages it gets: a hidden top-level window, or a visible child
// window of `parent`.
class TestWindow : public pal::CWnd {
public:
    explicit TestWindow(TestWindow* parent = nullptr, pal::RECT rect = pal::RECT{0, 0, 100, 80});
    ~TestWindow() override;
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::HWND hwnd() const { return m_hWnd; }
    std::vector<Message> MessagesOf(pal::UINT msg) const;
    // Runs events until a marker posted now has arrived; every message posted before it has
    // then arrived too.
    void DrainPosted();

private:
    std::vector<Message> messages_;
};

// The host side of a screen. ChangeParent moves the screen window into `next` (when set),
// which becomes the host window.
class TestSite : public zelcore::IZelSite,
                 public zelcore::IZelUnknown,
                 public zelcore::IZelEventFrameMediator {
public:
    explicit TestSite(TestWindow* host) : host_(host) {}
    virtual ~TestSite() = default;

    TestWindow* host_;
    TestWindow* next_ = nullptr;
    pal::HWND screen_wnd_ = 0;     // the window ChangeParent moves (else the notified screen's)
    bool offer_mediator_ = false;  // the site's IZelUnknown answers 0x8007
    int change_parent2_answer_ = 1;
    std::vector<std::string> calls_;
    zelcore::IZelScreen* notified_ = nullptr;

    // IZelUnknown: the test owns the site.
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    // IZelSite
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetTitle(const char*) override {}
    void EndWaitCursor() override {}
    void BeginWaitCursor() override {}
    int OnScreenEvent(pal::LPARAM, pal::LPARAM) override { return 0; }
    pal::HWND GetHwnd() override { return host_ != nullptr ? host_->hwnd() : 0; }
    void SetUserValue(int) override {}
    int GetUserValue() override { return 0; }
    void Notify8(pal::LPARAM) override {}
    void ChangeParent(PFMODE mode) override;
    int ChangeParent2(HCRECTX ctx) override;
    pal::CWnd* GetWnd() override { return nullptr; }
    pal::CWnd* GetWnd2() override { return nullptr; }
    void Notify13(zelcore::IZelScreen* screen) override;
    void ResizeClient(int, int) override {}
    void Notify15(int) override {}
    int Query16() override { return 0; }
    int Query17() override { return 0; }

    // IZelEventFrameMediator
    int CanChangeParentMode(PFMODE) override { return 1; }
    void OnParentModeChanged(PFMODE) override {}
    void OnFrameNotify() override {}
};

// A facility as the main program derives it: the global string arrays kept in a map, the other
// operations the base leaves open do nothing,
// InvokeScreen records the create context it was given and answers `invoke_answer_`.
class TestFacility : public zelcore::CZelFacility {
public:
    TestFacility() = default;
    ~TestFacility() override = default;

    struct Invocation {
        HCRECTX ctx = 0;
        int sub_code = 0;
        void* user_data = nullptr;
        int gcode_apply = 0;
        pal::DWORD create_org = 0;
        PFMODE caller_frame_type = PFMODE_MDICHILD;
        bool has_init_pos = false;
        int version_check = 0, hold_pin = 0, group_id = 0, topmost = 0, translucency = 0, show_cmd = 0;
        pal::HWND sender = 0;
        int instance = 0;
    };
    std::vector<Invocation> invocations_;
    zelcore::IZelScreen* invoke_answer_ = nullptr;

    // The tables of the base.
    const auto& Modules() const { return m_mapModule; }
    const auto& Screens() const { return m_mapScreen; }

    zelcore::IZelUnknown* GetUnknown() override { return nullptr; }
    zelcore::IZelScreen* InvokeScreen(HCRECTX ctx) override;
    pal::BOOL IsAvailable() override { return pal::TRUE; }
    bool InvokeLinkInfoEditDlg(int) override { return false; }
    bool InvokePortfolioGroupDlg(const char*) override { return false; }
    bool CaptureScreen(pal::HWND) override { return false; }
    void ClearGlobalCode() override {}
    void SetGlobalCode(int, const char*) override {}
    int GetGlobalCode(int, std::string&) override { return 0; }
    // The global string arrays: named lists of texts (a null name is the empty name).
    std::map<std::string, std::vector<std::string>> gsa_;
    int GetGSACount(const char* key) override {
        auto it = gsa_.find(key != nullptr ? key : "");
        return it != gsa_.end() ? static_cast<int>(it->second.size()) : 0;
    }
    std::string GetGSAAt(const char* key, int index) override {
        auto it = gsa_.find(key != nullptr ? key : "");
        if (it == gsa_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return {};
        return it->second[static_cast<std::size_t>(index)];
    }
    void AddGSA(const char* key, const char* text) override {
        gsa_[key != nullptr ? key : ""].emplace_back(text != nullptr ? text : "");
    }
    void RemoveGSA(const char* key, int index) override {
        auto it = gsa_.find(key != nullptr ? key : "");
        if (it == gsa_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return;
        it->second.erase(it->second.begin() + index);
    }
    void RemoveAllGSA(const char* key) override { gsa_.erase(key != nullptr ? key : ""); }
    int PlayVdSound(unsigned, const char*, int, const char*) override { return 0; }
    void BeginWaitState() override {}
    void EndWaitState() override {}
    bool IsAnyScreenWaiting() override { return false; }
    void NotifyScreenKeyLink(pal::HWND) override {}
    bool IsESCKeyEnable() override { return false; }
    void SetESCKeyEnable(bool) override {}
    bool RunTrCommand(int, const char*, int, int) override { return false; }
    bool PrintOut(pal::HWND) override { return false; }
};

// Collects the debugger output while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    bool Contains(const std::string& part) const;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// While it lives, answers every message box with OK and keeps its text (CP949), caption and type.
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    std::vector<pal::UINT> types;

private:
    pal::MessageBoxHook previous_;
};

// Switches the framework log on (master, error, warning and trace), as the outside tool does.
void EnableFrameworkLog();

// ---- running a test inside an installation root --------------------------------------------

// True in the child process that runs the current test inside an installation root.
bool InChild();
// The value of a setting that the parent handed to the child ("" when not given).
std::string ChildSetting(const std::string& name);

// A fresh installation root whose "trade" folder holds copies of this test program and of the
// libraries of the build it uses, so that the installation folders are the root's.
class InstallRoot {
public:
    explicit InstallRoot(const std::string& name);

    std::string Trade() const { return root_ + "/trade"; }
    std::string SystemData() const { return Trade() + "/System Data"; }
    std::string Screen() const { return Trade() + "/Screen"; }
    void WriteSystemData(const std::string& file, const std::string& bytes) const;
    // Copies a built module to `relative` under the trade folder.
    void PlaceModule(const std::string& built, const std::string& relative) const;
    // A setting handed to the child (ChildSetting), replacing an earlier one of that name.
    void Set(const std::string& name, const std::string& value);

    // Runs the current test again in a child inside the root; its exit status (0 when every
    // assertion held there), or kChildRanNoTest when the child never reached the test body.
    int RunChild() const;
    static constexpr int kChildRanNoTest = 99;

    // A child that, after its test body, tells the parent and waits until Release.
    class Held {
    public:
        ~Held();
        bool WaitReady();  // false when the child ended before it was ready
        int Release();     // lets it end; its exit status
    private:
        friend class InstallRoot;
        std::string marker_;
        int pid_ = -1;
        int ready_fd_ = -1;
        int hold_fd_ = -1;
    };
    void StartHeld(Held& held) const;

private:
    int Spawn(int ready_fd, int hold_fd) const;
    std::string root_;
    std::vector<std::pair<std::string, std::string>> settings_;
};

// In the parent: makes an installation root, lets `prepare` fill it, runs the current test
// again in a child there, expects it to pass and returns true. In the child: returns false
// and the test goes on with its body.
bool RanInInstallRoot(const std::function<void(InstallRoot&)>& prepare);
// In the child: records that the test body was reached (RanInInstallRoot does it).
void MarkChildRan();
// The child's trade folder (the folder of its program file).
std::string ChildTrade();

// In a held child: tells the parent it is ready and waits until the parent releases it.
void ChildReadyAndWait();

}  // namespace zctest
