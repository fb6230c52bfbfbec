// Setting records: settings dialogs, the per-screen trace files and the forced send.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "mnglog.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/text.h"

namespace zelmng {

namespace {

constexpr const char* kSection = "CONFIG";
// Tested after a piece has been added, so a record may exceed this by part of its last piece;
// pieces are not split between records.
constexpr std::size_t kRecordBytes = 512;
// What is stored and sent in place of a PIN, password or key: such a value never goes to the
// host, the client log or a trace file in clear.
constexpr const char* kMasked = "****";

// Formats with one placeholder ignore b. "%05d_%03d" with 123 and 7 gives "00123_007".
std::string Key(const char* format, int a, int b = 0) {
    char key[32];
    std::snprintf(key, sizeof key, format, a, b);
    return key;
}

// Callers pass c_str() of the result straight to snprintf; the temporary lives until that call is
// done.
std::string ToCp949(const char* utf8) {
    return pal::ToCp949(utf8);
}

}  // namespace

// One file for all screens, holding the first-use flags. The setting values are kept apart, in the
// file of each screen that ScreenIni names.
std::string CMngLog::UserTraceIni() const {
    return pal::ResolvePath(m_strTraceFolder + "/usertrace.ini");
}

std::string CMngLog::ScreenIni(int screen) const {
    return pal::ResolvePath(m_strTraceFolder + "/" + Key("%05d", screen) + ".ini");
}

void CMngLog::SetTraceFolder(const char* folder) {
    // An empty folder would put the trace folder at the file-system root.
    if (folder == nullptr || *folder == '\0') return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_strTraceFolder = pal::ResolvePath(pal::NativePath(folder) + "/trace");
    pal::MakeDirs(m_strTraceFolder);
}

// Returns 1 when this dialog of the screen has no flag yet, and sets the flag so that the next
// call gives 0. Config_Clear writes "0" to make a dialog count as new again. Without a trace
// folder no flag can be kept, so each call returns 1.
int CMngLog::FirstUse(int screen, int dialog_id) {
    if (m_strTraceFolder.empty()) return 1;
    const std::string file = UserTraceIni();
    const std::string key = Key("%05d_%03d", screen, dialog_id);
    if (static_cast<int>(pal::Profile::GetInt(kSection, key.c_str(), 0, file.c_str())) > 0) return 0;
    pal::Profile::WriteString(kSection, key.c_str(), "1", file.c_str());
    return 1;
}

// Adds one setting event and passes it to Mirror. It does nothing unless logging is started in
// mode 8, so callers need not test that. It opens no Scope itself but takes the Outbox of the
// caller's.
void CMngLog::RecordSetting(Outbox& out, int screen, std::string_view text) {
    if (!m_bStarted || m_wMode != 8) return;
    ++m_info.m_nSettingRecorded;
    CMngEvent event;
    Stamp();
    event.m_time = m_clock;
    event.m_nStream = kStreamSetting;
    event.m_nType = kTypeSetting;
    event.m_wEventId = 3;
    event.m_nScreen = screen;
    event.m_strText1 = std::string(text);
    m_settings.emplace(event.m_time.GetTimeKey(), event);
    Mirror(out, event);
}

void CMngLog::SettingRecord(int screen, std::string_view text) {
    Scope scope(*this);
    RecordSetting(scope.Out(), screen, text);
}

// Collects a dialog's settings: all of them on first use, later just the changed ones. Each goes
// two ways, into m_pendingWrites for the screen's file and into a joined text "0012=value;" for
// RecordSetting. first and pieces are results for the caller's notice.
void CMngLog::ApplyDialog(Outbox& out, CConfigDlg& dialog, bool with_dialog_id, int& first, int& pieces) {
    // Without the dialog id, the dialogs of a screen share one first-use flag, the one ending in
    // _000.
    const int dialog_id = with_dialog_id ? dialog.wDlgId : 0;
    first = FirstUse(dialog.nScreen, dialog_id);
    pieces = 0;
    std::string joined;
    for (auto& [key, item] : dialog.mapItems) {
        if (first || item.bChanged) {
            // Masked before the value is used, so both the pending write and the record get the
            // mask.
            const std::string value = IsSecretSettingName(item.strName) ? kMasked : item.strValue;
            CCfgImsi pending;
            pending.m_nScreen = dialog.nScreen;
            pending.m_nId = item.wId;
            pending.m_strName = item.strName;
            pending.m_strValue = value;
            m_pendingWrites.push_back(std::move(pending));
            joined += Key("%04d=", item.wId) + EscapeSettingValue(value) + ";";
            ++pieces;
            if (joined.size() > kRecordBytes) {
                RecordSetting(out, dialog.nScreen, joined);
                joined.clear();
            }
        }
        // Cleared for unchanged items too, so the next call reports just what changed after this
        // one.
        item.bChanged = 0;
    }
    if (!joined.empty()) RecordSetting(out, dialog.nScreen, joined);
    // On first use the whole list also goes to the client log, one line per item, with the same
    // masking.
    if (first) {
        for (const auto& [key, item] : dialog.mapItems) {
            const std::string& value =
                IsSecretSettingName(item.strName) ? std::string(kMasked) : item.strValue;
            m_pClientLog->Append(dialog.nScreen, false,
                                 Key("%5d", item.wId) + " \t " + item.strName + " \t " + value);
        }
        m_pClientLog->Flush();
    }
    // A running timer is not restarted, so repeated Applies cannot keep putting off the write.
    if (!m_pendingWrites.empty() && !m_pendingWriteTimer.IsRunning())
        m_pendingWriteTimer.Start(m_intervals.pending_write_ms);
}

// Opens the bracket that ConfigApply and ConfigEnd rely on: both return at once while
// m_bDialogOpen is 0.
void CMngLog::ConfigStart() {
    Scope scope(*this);
    if (!m_bStarted || m_wMode != 8) return;
    m_bDialogOpen = 1;
    Notice(scope.Out(), 21, ToCp949("대화상자 시작"));
}

// Records the settings while the dialog stays open. On first use the changed count in the notice
// equals the total, since every item is taken.
void CMngLog::ConfigApply(CConfigDlg* dialog, bool with_dialog_id) {
    Scope scope(*this);
    if (!m_bStarted || m_wMode != 8 || !m_bDialogOpen || dialog == nullptr) return;
    int first = 0;
    int pieces = 0;
    ApplyDialog(scope.Out(), *dialog, with_dialog_id, first, pieces);
    char text[256];
    std::snprintf(
        text, sizeof text,
        ToCp949("[%05d, %03d] Modal(%d) Init(%d) 설정 총개수(%d) 변경(%d) - 대화상자 Apply").c_str(),
        dialog->nScreen, dialog->wDlgId, m_bDialogOpen, first, static_cast<int>(dialog->mapItems.size()),
        pieces);
    Notice(scope.Out(), 21, text);
}

void CMngLog::ConfigEnd(int ok, CConfigDlg* dialog, int stays_open, bool with_dialog_id) {
    Scope scope(*this);
    if (!m_bStarted || !m_bDialogOpen || dialog == nullptr) return;
    // Closing without OK drops the edits: nothing is recorded and bChanged stays as it is. In a
    // mode other than 8 the dialog is marked closed whatever ok and stays_open say.
    if (m_wMode != 8 || (ok == 0 && stays_open == 0)) {
        m_bDialogOpen = 0;
        Notice(scope.Out(), 21, ToCp949("대화상자 종료 Modal(FALSE) - event_dialog_start"));
        return;
    }
    int first = 0;
    int pieces = 0;
    ApplyDialog(scope.Out(), *dialog, with_dialog_id, first, pieces);
    // Cleared before the notice is built, so a dialog that closes is reported with Modal(0).
    if (stays_open == 0) m_bDialogOpen = 0;
    char text[256];
    std::snprintf(text, sizeof text,
                  ToCp949("[%05d, %03d] Modal(%d) Init(%d) 설정 총개수(%d) 변경(%d) - 대화상자 종료").c_str(),
                  dialog->nScreen, dialog->wDlgId, m_bDialogOpen, first,
                  static_cast<int>(dialog->mapItems.size()), pieces);
    Notice(scope.Out(), 21, text);
}

void CMngLog::WritePendingWrites() {
    // Without a trace folder nothing is written anywhere.
    if (!m_strTraceFolder.empty()) {
        // Each screen's file is rewritten once, with its keys in the order they were added.
        std::map<int, std::vector<pal::Profile::Entry>> files;
        for (const CCfgImsi& pending : m_pendingWrites)
            files[pending.m_nScreen].push_back({kSection, Key("%04d", pending.m_nId), pending.m_strValue});
        for (const auto& [screen, entries] : files)
            pal::Profile::WriteEntries(entries, ScreenIni(screen));
    }
    // Emptied even when there is no trace folder, otherwise the list would keep growing.
    m_pendingWrites.clear();
}

void CMngLog::OnPendingWriteTimer() {
    Scope scope(*this);
    // Stopped first, so one start gives one write and ApplyDialog can start it again. If logging
    // is not started, the pending writes stay in the list.
    m_pendingWriteTimer.Stop();
    if (!m_bStarted) return;
    WritePendingWrites();
}

// Asks for stored settings to be recorded later. An id of 0 means the screen's whole file. A
// second call replaces screen and id but leaves a running timer alone, so the latest request goes
// out at the first one's time.
void CMngLog::SetForcedSend(int screen, int id) {
    Scope scope(*this);
    if (screen == 0 && id == 0) return;
    m_nForcedScreen = screen;
    m_nForcedId = id;
    if (!m_forcedSendTimer.IsRunning()) m_forcedSendTimer.Start(m_intervals.forced_send_ms);
    Notice(scope.Out(), 0, ToCp949("설정 강제 전송 타이머 시작 (3분) !!"));
}

void CMngLog::OnForcedSendTimer() {
    Scope scope(*this);
    m_forcedSendTimer.Stop();
    if (!m_bStarted) return;
    char text[256];
    std::snprintf(text, sizeof text, ToCp949("설정 강제 전송 설정 읽기 TRCODE(%05d) EVENT(%04d) !!").c_str(),
                  m_nForcedScreen, m_nForcedId);
    Notice(scope.Out(), 0, text);
    if (m_strTraceFolder.empty()) return;
    const std::string file = ScreenIni(m_nForcedScreen);
    // A single setting is recorded as its bare value, without the "0012=" that whole-file records
    // carry.
    if (m_nForcedId != 0) {
        char value[1024] = {};
        pal::Profile::GetString(kSection, Key("%04d", m_nForcedId).c_str(), "", value, sizeof value,
                                file.c_str());
        RecordSetting(scope.Out(), m_nForcedScreen, EscapeSettingValue(value));
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::string collected;
    // Sends what is collected as one record, with ';' in place of the line breaks, and empties it
    // for the next.
    auto record = [&] {
        for (char& c : collected) {
            if (c == '\n') c = ';';
        }
        RecordSetting(scope.Out(), m_nForcedScreen, collected);
        collected.clear();
    };
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The same limit as the single-value path, where 1024 bytes hold 1023 characters and the
        // terminator.
        if (line.size() > 1023) line.resize(1023);
        // Skips section headers such as [CONFIG] and blank lines.
        if (line.find('=') == std::string::npos) continue;
        collected += EscapeSettingValue(line) + "\n";
        if (collected.size() > kRecordBytes) record();
    }
    if (!collected.empty()) record();
}

// Resets what FirstUse and the screen files remember. Id 9999 removes the regular files of the
// trace folder, 9998 forgets one screen, and any other id clears the flag of that one dialog.
void CMngLog::Config_Clear(int screen, int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_strTraceFolder.empty()) return;
    const auto setting = static_cast<pal::WORD>(id);
    std::error_code ec;
    if (setting == 9999) {
        const auto folder = pal::FindFileNoCase(m_strTraceFolder);
        if (!folder) return;
        for (const auto& entry : std::filesystem::directory_iterator(*folder, ec)) {
            if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
        }
        return;
    }
    const std::string usertrace = UserTraceIni();
    if (setting == 9998) {
        const std::string number = Key("%05d", screen);
        std::ifstream in(usertrace, std::ios::binary);
        std::string line;
        std::vector<std::string> keys;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // Nine characters cover a whole flag key such as "00123_007", without the '=' and the
            // value.
            const std::string head = line.substr(0, 9);
            if (head.find(number) != std::string::npos) keys.push_back(head);
        }
        // Closed before WriteEntries changes the same file.
        in.close();
        std::vector<pal::Profile::Entry> entries;
        for (const std::string& key : keys)
            entries.push_back({kSection, key, "0"});
        pal::Profile::WriteEntries(entries, usertrace);
        // The error code form does not throw, so a screen that has no file yet is no problem.
        std::filesystem::remove(ScreenIni(screen), ec);
        return;
    }
    pal::Profile::WriteString(kSection, Key("%05d_%03d", screen, setting).c_str(), "0", usertrace.c_str());
}

}  // namespace zelmng
