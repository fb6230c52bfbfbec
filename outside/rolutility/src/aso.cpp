// The registry of externally started script screens and their exchange record.

#include <cstring>
#include <string>
#include <vector>

#include "pal/message.h"
#include "pal/wnd.h"
#include "rolutility/rolutility.h"

namespace {

// Keeps a process-wide list of screen windows and one exchange record, and sends the record to the
// listed windows through a registered message. A sender clears the record, sets codes by index,
// then broadcasts; codes stay set until the next clear. Windows are held as handles rather than
// object pointers, so a broadcast can test each for life.
struct Entry {
    pal::HWND window;
    std::string module;
};

std::vector<Entry>& Screens() {
    static std::vector<Entry> screens;
    return screens;
}

AsoExchangeData& Record() {
    static AsoExchangeData record;
    return record;
}

}  // namespace

extern "C" {

void ASO_Regist(pal::CWnd* screen, const char* module) {
    if (screen == nullptr || screen->m_hWnd == 0) return;
    for (Entry& e : Screens()) {
        if (e.window == screen->m_hWnd) {
            e.module = module ? module : "";
            return;
        }
    }
    Screens().push_back(Entry{screen->m_hWnd, module ? module : ""});
}

void ASO_UnRegist(pal::CWnd* screen) {
    if (screen == nullptr) return;
    auto& screens = Screens();
    for (auto it = screens.begin(); it != screens.end(); ++it) {
        // The match is by handle, so the screen must still hold the one it registered with;
        // otherwise nothing is removed.
        if (it->window == screen->m_hWnd) {
            screens.erase(it);
            return;
        }
    }
}

void ASO_ClearStructData() {
    Record() = AsoExchangeData{};
}

void ASO_SetStructData(int index, const char* code) {
    if (index < 0 || index >= 16) return;
    AsoExchangeData& r = Record();
    std::strncpy(r.codes[index], code ? code : "", sizeof(r.codes[index]) - 1);
    r.codes[index][sizeof(r.codes[index]) - 1] = '\0';
    // The count only grows: index 5 and then 2 leave it at 6, with the slots never set as empty
    // strings.
    if (index + 1 > r.count) r.count = index + 1;
}

void ASO_BroadSendData(pal::CWnd* sender) {
    const pal::UINT message = pal::RegisterWindowMessage(kAsoExchangeMessage);
    // A null sender gives 0, which no entry holds because ASO_Regist refuses it, so no live screen
    // is left out.
    const pal::HWND from = sender ? sender->m_hWnd : 0;
    // A copy: a receiver may change the registry or the record while it handles the message.
    const std::vector<Entry> screens = Screens();
    const AsoExchangeData record = Record();
    for (const Entry& e : screens) {
        if (e.window == from || !pal::IsWindow(e.window)) continue;
        pal::SendMessage(e.window, message, from, reinterpret_cast<pal::LPARAM>(&record));
    }
}

int ASO_GetRegistCount() {
    return static_cast<int>(Screens().size());
}

}  // extern "C"
