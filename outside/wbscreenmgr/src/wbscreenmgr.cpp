// The screen manager of the main frame.

#include "wbscreenmgr/wbscreenmgr.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pal/debug.h"
#include "pal/file_util.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "zelTab/zeltab.h"
#include "zelcore/zelcore.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace {

using wbscreenmgr::IScreenManager;

// An installation list that cannot be used goes to the day's log whatever the framework log's
// switches say: it is what support reads first when a screen does not open.
void ScreenMgrDayLogLine(ZELWEXLOG_FLAG kind, const char*, unsigned, const char* text) {
    zel_GetILogFile()->WriteFlush("SCREENMGR", kind == ZELWEXLOG_ERROR ? 1 : 0, text);
}
constexpr ZELLOG_TAG ZELLOG_TAG_SCREENMGR{"SCREENMGR", -1, nullptr, &ScreenMgrDayLogLine};

// A tab-screen list that is there but cannot be read, or holds bytes no text holds, names no tab
// screen: the file is logged and the user told once a run, so that a screen that does not open
// says why. The box comes once the caller (the frame's screen command) has returned.
void TellDamagedTabScreenList(const std::string& file) {
    static bool told = false;
    if (told) return;
    const char* trouble = pal::TextFileTrouble(file);
    if (trouble == nullptr) return;
    told = true;
    ZLOG_ERR(ZELLOG_TAG_SCREENMGR, "Tab-screen list %s %s", file.c_str(), trouble);
    const std::string text = "The tab-screen list " + file + " " + trouble +
                             ".\r\nThe tab screens it names cannot be opened. Please check the update "
                             "files of the installation.";
    const auto show = [text] {
        pal::MessageBox(0, text.c_str(), "Screen Manager", pal::MB_OK | pal::MB_ICONWARNING);
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, show);
    else
        show();
}

class CScreenManager final : public IScreenManager {
public:
    explicit CScreenManager(pal::CMDIFrameWnd* main) : main_(main) {}
    ~CScreenManager() override { End(); }

    void Start() override { started_ = true; }

    int OpenScreen(pal::HWND sender, int screen, int apply, int new_instance) override {
        if (screen == 0 || main_ == nullptr || main_->m_hWnd == 0) return 0;
        Prune();
        if (new_instance == 0) {
            for (const auto& frame : frames_) {
                if (frame->GetScreenNumber() != screen) continue;
                frame->MDIActivate();
                ScreenActivate record;
                record.screen = screen;
                if (pal::CWnd* w = pal::CWnd::FromHandle(frame->GetScreenWnd()))
                    w->SendMessage(ROLBASE_UM_SCREENCOMMAND, 1, reinterpret_cast<pal::LPARAM>(&record));
                return 0;
            }
        }
        zelcore::IZelFacility* facility = GetZelFacility();
        if (const TabScreenEntry entry = FindTabScreen(screen); entry.mode >= 0) {
            OpenTabScreen(screen, entry, facility);
            return 0;
        }
        if (facility == nullptr) return 0;
        std::string title;
        zelcore::STUICONTENTINFO* info = nullptr;
        if (facility->FindUIContentInfo(screen, info) && info != nullptr && info->pszText[1] != nullptr)
            title = info->pszText[1];
        char caption[300];
        std::snprintf(caption, sizeof caption, "[%04d] %s", screen, title.c_str());

        const HCRECTX ctx = tbcx_MakeTRCREATECONTEXT();
        tbcx_SetSubTrCode(ctx, screen);
        tbcx_SetMainTrCode(ctx, screen);
        tbcx_SetCreateOrg(ctx, apply != 0 ? 1 : 0);
        tbcx_SetGCodeApply(ctx, apply);
        tbcx_SetSenderWnd(ctx, sender);
        tbcx_SetFontSize(ctx, vdd_GetMainFontSize());
        tbcx_SetGroupId(ctx, -1);
        tbcx_SetCallerFrameType(ctx, PFMODE_MDICHILD);
        const int offset = 24 * static_cast<int>(frames_.size() % 8);
        auto* frame = new pwctl::QMDITrFrame();
        frame->SetAutoDelete(true);
        const bool opened =
            frame->OpenScreen(main_, ctx, caption, {offset, offset, offset + 640, offset + 420});
        tbcx_RemoveTRCREATECONTEXT(ctx);
        if (!opened) {
            if (frame->m_hWnd == 0) frame->deleteLater();
            return 0;
        }
        frames_.emplace_back(frame);
        if (apply == 1) {
            if (pal::CWnd* w = pal::CWnd::FromHandle(frame->GetScreenWnd()))
                w->SendMessage(ROLBASE_UM_SCREENCOMMAND, 2, 0);
        }
        return 0;
    }

    void CloseAll() override {
        Prune();
        const auto frames = frames_;
        for (const auto& frame : frames)
            if (frame != nullptr && frame->m_hWnd != 0) frame->DestroyWindow();
        frames_.clear();
    }

    void End() override {
        CloseAll();
        started_ = false;
    }

    void OnEvent(pal::WPARAM wParam, pal::LPARAM lParam) override {
        events_.emplace_back(wParam, lParam);
        pal::OutputDebugString("wbScreenManager event " + std::to_string(wParam) + " " +
                               std::to_string(lParam));
    }

    void OnPreferenceChanged(pal::WPARAM, pal::LPARAM) override {
        Prune();
        for (const auto& frame : frames_)
            if (pal::CWnd* w = pal::CWnd::FromHandle(frame->GetScreenWnd()))
                w->SendMessage(ROLBASE_UM_SCREENCOMMAND, 18, 0);
        // Tab screens hear of it as global code kind 7: their cells read the look's colours
        // again and the views and screens they host refresh. (A frame's held window is gone
        // once its tab screen has ended.)
        for (const auto& [frame, tab] : tabs_)
            if (frame != nullptr && frame->GetScreenWnd() != 0) tab->OnGlobalCodeChange(nullptr, 7);
    }

    void KeyLink(const char* screen_key, const char* /*scope*/) override {
        Prune();
        if (screen_key == nullptr) return;
        const pal::HWND skip = vdd_GetGlobalSkipHwnd();
        for (const auto& frame : frames_) {
            zelcore::IZelScreen* screen = frame->GetScreen();
            if (screen == nullptr) continue;
            if (std::string(tbi_GetScreenKey(screen->GetHTBI())) == screen_key) {
                frame->MDIActivate();
                continue;
            }
            if (frame->m_hWnd == skip) continue;
            if (pal::CWnd* w = pal::CWnd::FromHandle(frame->GetScreenWnd()))
                w->SendMessage(ROLBASE_UM_SCREENCOMMAND, 2, 0);
        }
        vdd_SetGlobalSkipHwnd(0);
    }

    std::vector<int> OpenScreens() override {
        Prune();
        std::vector<int> out;
        for (const auto& frame : frames_)
            out.push_back(frame->GetScreenNumber());
        return out;
    }
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> Events() override { return events_; }
    bool IsStarted() override { return started_; }

private:
    // A screen made as a tab screen: key "<number>" of section [TABSCREENS] in
    // "System/tabscreens.ini" of the program folder, valued "<mode>[,<cell id>...]": the tab-set
    // mode, then the cells a screen of mode 5 (which starts without tabs) shows, in order.
    struct TabScreenEntry {
        int mode = -1;  // -1: not a tab screen
        std::vector<int> cells;
    };

    static TabScreenEntry FindTabScreen(int screen) {
        const std::string program = pal::ProgramFilePath();
        const auto slash = program.rfind('/');
        const std::string file = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) +
                                 "/System/tabscreens.ini";
        TellDamagedTabScreenList(file);
        const std::string value = pal::Profile::Get("TABSCREENS", std::to_string(screen), "", file);
        TabScreenEntry entry;
        std::vector<int> numbers;
        std::size_t at = 0;
        while (at <= value.size()) {
            const std::size_t comma = std::min(value.find(',', at), value.size());
            std::string item = value.substr(at, comma - at);
            item.erase(0, item.find_first_not_of(" \t"));
            item.erase(item.find_last_not_of(" \t") + 1);
            // A malformed entry makes no tab screen.
            if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != std::string::npos)
                return entry;
            numbers.push_back(std::stoi(item));
            at = comma + 1;
        }
        entry.mode = numbers.front();
        entry.cells.assign(numbers.begin() + 1, numbers.end());
        return entry;
    }

    // A tab screen from the tab-screen library (its export found by name), hosted in a frame
    // that ends it with IZelTab::Destroy when it closes. As its host the manager then gives it
    // the size step, the current symbol (global code 0) and the cells of its entry.
    void OpenTabScreen(int screen, const TabScreenEntry& entry, zelcore::IZelFacility* facility) {
        void* library = pwctl_GetExternalModuleHandle("zelTab");
        auto get = library != nullptr
                       ? reinterpret_cast<GetInstanceZelTabFn>(dlsym(library, kGetInstanceZelTabExport))
                       : nullptr;
        if (get == nullptr) {
            pal::OutputDebugString("wbScreenManager no tab-screen library for " + std::to_string(screen));
            return;
        }
        std::string title;
        zelcore::STUICONTENTINFO* info = nullptr;
        if (facility != nullptr && facility->FindUIContentInfo(screen, info) && info != nullptr &&
            info->pszText[1] != nullptr)
            title = info->pszText[1];
        char caption[300];
        std::snprintf(caption, sizeof caption, "[%04d] %s", screen, title.c_str());
        const int offset = 24 * static_cast<int>(frames_.size() % 8);
        auto* frame = new pwctl::QMDITrFrame();
        frame->SetAutoDelete(true);
        if (!frame->OpenEmpty(main_, caption, {offset, offset, offset + 640, offset + 420})) {
            frame->deleteLater();
            return;
        }
        IZelTab* tab = get();
        pal::RECT rc;
        frame->GetClientRect(&rc);
        if (tab == nullptr ||
            !tab->Create(entry.mode, 0, 0, rc.right, rc.bottom, frame->m_hWnd, screen, 1110)) {
            if (tab != nullptr) tab->Destroy();
            frame->DestroyWindow();
            return;
        }
        tab->SetFontSize(12);
        std::string symbol;
        if (IGlobal* global = vdd_GetIGlobal()) global->GetGlobalCode(0, symbol);
        if (!symbol.empty()) tab->SetCode(symbol);
        for (const int cell : entry.cells)
            tab->ShowCell(cell, pal::TRUE);
        // The frame takes the size the tab screen gives for its content (its size step's, or
        // the one the user left).
        tab->RecalcSize();
        const pal::SIZE basic = tbi_GetBasicSize(tbi_GetHTBI(tab->GetSafeHwnd()));
        if (basic.cx > 0 && basic.cy > 0) frame->ResizeClient(basic.cx, basic.cy);
        frame->HoldScreenWindow(tab->GetSafeHwnd(), [tab] { tab->Destroy(); });
        frames_.emplace_back(frame);
        tabs_.emplace_back(frame, tab);
        pal::OutputDebugString("wbScreenManager tab screen " + std::to_string(screen) + " mode " +
                               std::to_string(entry.mode) + " frame " + std::to_string(frame->m_hWnd) +
                               " window " + std::to_string(tab->GetSafeHwnd()));
    }

    void Prune() {
        std::erase_if(frames_,
                      [](const QPointer<pwctl::QMDITrFrame>& f) { return f == nullptr || f->m_hWnd == 0; });
        std::erase_if(tabs_,
                      [](const auto& t) { return t.first == nullptr || t.first->GetScreenWnd() == 0; });
    }

    QPointer<pal::CMDIFrameWnd> main_;
    std::vector<QPointer<pwctl::QMDITrFrame>> frames_;
    // The tab screens among them, each with its frame (it ends with the frame's held window).
    std::vector<std::pair<QPointer<pwctl::QMDITrFrame>, IZelTab*>> tabs_;
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> events_;
    bool started_ = false;
};

}  // namespace

wbscreenmgr::IScreenManager* screenmanage_create_instance(pal::CMDIFrameWnd* main_frame) {
    return new CScreenManager(main_frame);
}
