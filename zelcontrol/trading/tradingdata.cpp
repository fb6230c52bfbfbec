// The seams of the trading data: zeldata's code tables and watch-list services, the user folder,
// today's date, and whole-file reads and replacing writes.

#include "tradingdata.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "../controls/calendar.h"
#include "../controls/controltypes.h"
#include "../controls/popupmenu.h"
#include "download.h"
#include "memomgr_iface.h"
#include "msgboxx.h"
#include "pal/file_util.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/thread_annotations.h"
#include "zelLang/zelLang.h"
#include "zeldata/codetable.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/zeldata.h"
#include "zelutil/syspath.h"
#include "zelutil/userfiles.h"

namespace zelcontrol::trading {

namespace {

class ZeldataTables final : public CodeTables {
public:
    bool Available(unsigned id) override { return zeldata::zelGetCodeTable(id) != nullptr; }
    const char* Find(unsigned id, const char* code) override {
        zeldata::IZelCodeTable* t = zeldata::zelGetCodeTable(id);
        if (t == nullptr || code == nullptr) return nullptr;
        zeldata::ZELCTPOS pos = t->Find(code);
        return pos == nullptr ? nullptr : t->GetCode(pos);
    }
    const char* Name(unsigned id, const char* code) override {
        zeldata::IZelCodeTable* t = zeldata::zelGetCodeTable(id);
        if (t == nullptr || code == nullptr) return "";
        const char* name = t->GetNameByCode(code);
        return name != nullptr ? name : "";
    }
    bool AnswersStockInterface(unsigned id) override {
        zeldata::IZelCodeTable* t = zeldata::zelGetCodeTable(id);
        if (t == nullptr || t->GetUnknown() == nullptr) return false;
        void* out = nullptr;
        return t->GetUnknown()->QueryInterface(zeldata::CCT_IID_TISTOCK, &out) == pal::S_OK && out != nullptr;
    }
};

GroupServices DefaultGroups() {
    GroupServices s;
    s.groupList = [](zeldata::TextList& keys, zeldata::TextList& names) {
        zeldata::TextList counts;
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr ? port->GetGroupList(keys, names, counts) : 0;
    };
    s.groupItems = [](int group, zeldata::TextList& codes, zeldata::TextList& names) {
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr ? port->GetGroupItemList(group, codes, names) : 0;
    };
    s.groupHolds = [](int group, const char* code) {
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr && port->IsValidCodeByGroup(group, code);
    };
    s.groupCount = [](int group) {
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr ? port->GetGroupItemCount(group) : 0;
    };
    s.maxItems = [] {
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr ? port->GetMaxItemCount() : 0;
    };
    s.addToGroup = [](int group, const char* code) {
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr && port->AddCodeToGroup(group, code);
    };
    s.saveAndNotify = [](pal::HWND sender, pal::WPARAM wParam) {
        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        return port != nullptr ? port->SaveAndNotify(sender, wParam) : 0;
    };
    s.shortGroups = [](zeldata::TextList& codes, zeldata::TextList& names) {
        zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
        if (mgr == nullptr) return false;
        mgr->GetShortGroupList(codes, names);
        return true;
    };
    s.codeProperty = [](const char* code, pal::COLORREF* colour, int* mark) {
        zeldata::IVDSetupMgr* setup = zeldata::zelGetIVDSetupMgr();
        zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
        if (setup == nullptr || mgr == nullptr || setup->GetApplyCodeProp() == 0) return false;
        pal::LONG c = 0, unused = 0;
        if (mgr->GetCodeProperty(code, &c, &unused, mark) == 0) return false;
        *colour = static_cast<pal::COLORREF>(c);
        return true;
    };
    s.codeColor = [](const char* code) {
        zeldata::IVDSetupMgr* setup = zeldata::zelGetIVDSetupMgr();
        return setup != nullptr ? setup->GetCodeColor(code) : pal::COLORREF{0};
    };
    s.message = [](const char* text) { return AfxMessageBox(EXLC(text), pal::MB_OK); };
    return s;
}

CodeTables* g_tables_for_test = nullptr;
GroupServices* g_groups_for_test = nullptr;
std::string g_user_folder_for_test;
std::string g_today_for_test;

}  // namespace

CodeTables& Tables() {
    static ZeldataTables tables;
    return g_tables_for_test != nullptr ? *g_tables_for_test : tables;
}

void SetTablesForTest(CodeTables* tables) {
    g_tables_for_test = tables;
}

GroupServices& Groups() {
    static GroupServices services = DefaultGroups();
    return g_groups_for_test != nullptr ? *g_groups_for_test : services;
}

void SetGroupsForTest(GroupServices* services) {
    g_groups_for_test = services;
}

std::string UserFolder() {
    if (!g_user_folder_for_test.empty()) return g_user_folder_for_test;
    return GetRawSystemPath(zelutil::ESP_USER);
}

void SetUserFolderForTest(const std::string& folder) {
    g_user_folder_for_test = folder;
}

std::string Today() {
    if (!g_today_for_test.empty()) return g_today_for_test;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

void SetTodayForTest(const std::string& day) {
    g_today_for_test = day;
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
    return pal::AtomicWriteFile(path, bytes, 0666);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::optional<std::string> bytes = pal::ReadWholeFile(path);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

namespace {

// Registers the factory's creator of a trading control of the type table.
template <class T>
struct TradingControlCreator {
    static void Register(unsigned) {}  // a basic control, or no class
};
template <class T>
struct TradingControlCreator<Registered<T>> {
    static void Register(unsigned id) { RegisterControlCreator(id, &NewControl<T>); }
};

// The user-file notices of the session, shown in the system message box from the event loop (a
// report may come from inside the making of a window, or from another thread); notices that come
// before the box is up are shown together in it.
struct PendingNotices {
    pal::Mutex mutex;
    std::vector<std::string> texts PAL_GUARDED_BY(mutex);
};

PendingNotices& Notices() {
    static auto* notices = new PendingNotices;
    return *notices;
}

void ShowUserFileNotices() {
    std::vector<std::string> texts;
    {
        pal::MutexLock lock(Notices().mutex);
        texts.swap(Notices().texts);
    }
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : "\n\n") + t;
    if (text.empty()) return;
    CMessageBoxX box(text.c_str(), nullptr, pal::MB_OK | pal::MB_ICONWARNING, 0);
    box.DoModal();
}

void TellUserFileNotice(const std::string& text) {
    bool first = false;
    {
        pal::MutexLock lock(Notices().mutex);
        first = Notices().texts.empty();
        Notices().texts.push_back(text);
    }
    if (!first) return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, &ShowUserFileNotices);
    else
        ShowUserFileNotices();
}

// What the basic controls ask of the trading part, installed when the library loads: the
// creators of the trading controls for the factory, the market's closing dates for the
// calendars, the memo counts of the month calendar, the stock memo and the linked screens the
// popup menu opens, from zeldata, the process's memo manager and the link files.
[[maybe_unused]] const bool kBasicControlDefaultsInstalled = [] {
#define ZELCONTROL_REGISTER_TRADING_CONTROL(id, name, cls) TradingControlCreator<cls>::Register(id);
    ZELCONTROL_TYPES(ZELCONTROL_REGISTER_TRADING_CONTROL)
#undef ZELCONTROL_REGISTER_TRADING_CONTROL
    SetDefaultClosingDateSource([](long date, std::string& text) {
        return zeldata::zelIsClosingDate(static_cast<pal::LONG>(date), text);
    });
    SetDefaultCalendarMemoSource([](const std::string& date) {
        std::vector<MemoRecord> memos;
        zelGetMemoMgr()->GetMemosByDate(date, &memos);
        return static_cast<int>(memos.size());
    });
    SetDefaultStockMemoOpener(
        [](int mode, const char* code, pal::HWND owner, int x, int y, int w, int h) -> pal::HWND {
            ICexMemoMgr* memo = zelGetMemoMgr();
            return memo != nullptr ? memo->OpenMemoWidget(mode, code, owner, x, y, w, h) : 0;
        });
    SetDefaultLinkScreenProvider(LinkScreens());
    SetOfficeRegistrar(&RegisterOfficeAutomation);
    zelutil::SetUserFileTeller(&TellUserFileNotice);
    return true;
}();

// The teller is this library's code, kept by zelutil, which outlives it: a process that unloads
// this library (a dialog library loaded and closed again) takes the teller back as it goes, or
// zelutil would keep a function of unmapped code. A teller installed in its place stays.
struct UserFileTellerRemoval {
    ~UserFileTellerRemoval() {
        zelutil::UserFileTeller current = zelutil::SetUserFileTeller({});
        const auto* const fn = current.target<void (*)(const std::string&)>();
        if (fn == nullptr || *fn != &TellUserFileNotice) zelutil::SetUserFileTeller(std::move(current));
    }
} g_userFileTellerRemoval;

}  // namespace

}  // namespace zelcontrol::trading
