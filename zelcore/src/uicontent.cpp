// The screen content table and access control of CZelFacility.

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "content_files.h"
#include "content_mapping.h"
#include "diag.h"
#include "pal/paths.h"
#include "zelLang/zelLang.h"
#include "zelcore/zelcore.h"

namespace zelcore {

namespace {

// Set on the first load in the process, also when that load fails: the table is never
// reloaded.
bool g_ui_content_loaded = false;

// The role number that opens all screens and ends the reading of roles.
constexpr unsigned kAllAccessRole = 9999;

// Stem "uicontent" with suffix "_o" gives uicontent_o.dat in the System Data folder; a null suffix
// adds nothing.
std::string DataFilePath(const char* stem, const char* suffix) {
    return detail::SystemFolder(6) + "/" + stem + (suffix != nullptr ? suffix : "") + ".dat";
}

// False when the file is missing or unreadable; an empty file succeeds with no bytes.
bool ReadWholeFile(const std::string& path, std::vector<pal::BYTE>& bytes) {
    auto found = pal::FindFileNoCase(path);
    if (!found) return false;
    std::ifstream in(*found, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// Fills m_mapAccess with an access code per screen, from the roles' records in the AccessControl
// file and then from the personal list. If the file cannot be read or is refused, it returns
// before either is applied, so the personal screens are not added.
void CZelFacility::LoadAccessControl(const char* suffix, const char* roles, int role_count,
                                     const char* personal, int personal_count) {
    std::vector<unsigned> role_numbers;
    std::string line = "[zelcore] Role ";
    for (int i = 0; i < role_count && roles != nullptr; ++i) {
        const char* item = roles + static_cast<std::size_t>(i) * UICONTENT_LISTITEM_SIZE;
        // List items have a fixed width and need not end in a null; the extra zero byte ends the
        // copy for printing.
        char copy[UICONTENT_LISTITEM_SIZE + 1] = {};
        std::memcpy(copy, item, UICONTENT_LISTITEM_SIZE);
        line += detail::Format("'%s',", copy);
        role_numbers.push_back(static_cast<std::uint16_t>(detail::ListItemNumber(item)));
    }
    detail::DebugOut(line);
    const bool owner_suffix = suffix != nullptr && std::string_view(suffix) == "_o";
    // An empty role list counts as the all-access role, except with the suffix "_o", where only
    // the personal list then grants screens.
    if (!owner_suffix && role_numbers.empty()) role_numbers.push_back(kAllAccessRole);

    detail::StopwatchStart();
    const std::string path = DataFilePath("AccessControl", suffix);
    std::vector<pal::BYTE> bytes;
    if (!ReadWholeFile(path, bytes)) {
        ZLOG_ERR(detail::kZelcoreLog, "Cannot open file (%s)", path.c_str());
        return;
    }
    const detail::AccessTable table = detail::ParseAccessTable(bytes.data(), bytes.size());
    if (table.status == detail::AccessStatus::BadFormat) {
        ZLOG_ERR(detail::kZelcoreLog, "Invalid file format error (%s)", path.c_str());
        return;
    }
    if (table.status == detail::AccessStatus::BadVersion) {
        ZLOG_ERR(detail::kZelcoreLog, "Invalid file version error (%s)", path.c_str());
        return;
    }

    for (unsigned role : role_numbers) {
        // All access sets the flag and gives each listed screen code 15. The loop ends here
        // because further roles could add nothing.
        if (role == kAllAccessRole) {
            m_bAllAccess = 1;
            for (std::uint32_t screen : table.screens)
                m_mapAccess[static_cast<int>(screen)] = 15;
            break;
        }
        std::size_t offset = 0;
        // The continue statements act on the role loop: a bad record costs only that role, and the
        // others still count.
        switch (detail::FindRoleRecord(table, bytes.size(), role, offset)) {
            case detail::RecordStatus::BadPosition:
                ZLOG_ERR(detail::kZelcoreLog, "Invalid record 1(%s , role no = %d) ", path.c_str(), role);
                continue;
            case detail::RecordStatus::ShortRead:
                ZLOG_ERR(detail::kZelcoreLog, "Invalid record 2(%s , role no = %d) ", path.c_str(), role);
                continue;
            case detail::RecordStatus::Ok:
                break;
        }
        const pal::BYTE* record = bytes.data() + offset;
        // Code j of the record belongs to screen j of the table. Codes of several roles are joined
        // bit by bit, starting from 0 for a new screen: 1 from one role and 4 from another give 5.
        for (std::size_t j = 0; j < table.screens.size(); ++j)
            m_mapAccess[static_cast<int>(table.screens[j])] |= detail::AccessTable::CodeOf(record, j);
    }

    for (int i = 0; i < personal_count && personal != nullptr; ++i) {
        const int screen =
            detail::ListItemNumber(personal + static_cast<std::size_t>(i) * UICONTENT_LISTITEM_SIZE);
        // An item that yields 0 names no screen. Any other number gets the full code 15, in place
        // of what the roles gave.
        if (screen == 0) continue;
        m_mapAccess[screen] = 15;
        ZLOG_TRACE(detail::kZelcoreLog, "Add Personal Menu %05d", screen);
    }

    detail::DebugOut(detail::Format("[zelcore] LoadAccessControl(%s) (timespan %lld microsec)", path.c_str(),
                                    static_cast<long long>(detail::StopwatchSpan())));
}

// Loads access rights first, because they decide which entries of the content table are kept, then
// maps, parses and filters the table into m_mapUIContent.
void CZelFacility::LoadUIContentInfo(const char* suffix, const char* roles, int role_count,
                                     const char* personal, int personal_count, int /*unused*/) {
    if (g_ui_content_loaded) return;
    g_ui_content_loaded = true;

    LoadAccessControl(suffix, roles, role_count, personal, personal_count);

    detail::DebugOut("[zelcore] LoadUIContentInfo");
    detail::StopwatchStart();
    const std::string path = DataFilePath("uicontent", suffix);

    // The first process that loads the table shares the file's bytes; later processes use
    // those, whatever their suffix.
    auto mapping = std::make_unique<detail::ContentMapping>();
    // A missing file and a failed mapping both end here without a message; the table stays empty
    // and lookups find nothing.
    if (detail::OpenUiContentMapping(path, *mapping) != detail::MappingResult::Ok) return;
    // The member takes the mapping over before parsing, since the stored entries outlive this call
    // and rely on its bytes.
    m_pMapping = std::move(mapping);

    const detail::ContentTable table = detail::ParseContentTable(m_pMapping->data, m_pMapping->size);
    if (table.status == detail::ContentStatus::Damaged) {
        // Counts, offsets or texts that run past the end: nothing of the file is used.
        ZLOG_ERR(detail::kZelcoreLog, "Damaged file refused (%s): %s", path.c_str(), table.problem.c_str());
    }
    // A damaged file is logged above and also reaches this message; other bad states get only the
    // message.
    if (table.status != detail::ContentStatus::Ok) {
        detail::ShowMessage(detail::Format(EXLC("File format error (%s)"), path.c_str()));
        return;
    }

    for (const detail::ContentEntry& e : table.entries) {
        if (e.screen < 100) {
            detail::DebugOut(detail::Format(EXLC("uicontent skip: Screen number less than 100 (%d)"),
                                            static_cast<int>(e.screen)));
            continue;
        }
        const int screen = static_cast<int>(e.screen);
        // Without all access, a screen that is missing from the map or has code 0 is left out, so
        // CreateUIContent cannot find it. An entry with 0 can arise when the roles' records list
        // the screen but grant nothing.
        if (m_bAllAccess == 0) {
            auto access = m_mapAccess.find(screen);
            if (access == m_mapAccess.end() || access->second == 0) continue;
        }
        STUICONTENTINFO info;
        info.pFixed = e.fixed;
        for (int k = 0; k < detail::kContentTextCount; ++k)
            info.pszText[k] = e.texts[k];
        // The same value for every kept entry, whatever the roles gave: a screen with code 5 has
        // 15 here, and only GetAccessControlCode returns the 5.
        info.byAccess = 15;
        m_mapUIContent.emplace(screen, info);  // the first entry of a number wins
    }

    detail::DebugOut(detail::Format("[zelcore] LoadUIContent (%s) added %d (timespan %lld microsec)",
                                    path.c_str(), static_cast<int>(table.entries.size()),
                                    static_cast<long long>(detail::StopwatchSpan())));
}

// On success `info` points into the facility's own map and must not be freed. On FALSE it is left
// as it was, which is why CreateUIContent starts with null.
pal::BOOL CZelFacility::FindUIContentInfo(int screen, STUICONTENTINFO*& info) {
    auto it = m_mapUIContent.find(screen);
    if (it == m_mapUIContent.end()) return pal::FALSE;
    info = &it->second;
    return pal::TRUE;
}

// Hands out the live map, not a copy: changes by the caller affect later lookups.
MAP_UICONTENTINFO* CZelFacility::GetMapUIContentInfo() {
    return &m_mapUIContent;
}

// The flag is tested first, so under all access even a screen missing from the map gets 15;
// otherwise an unknown screen gets 0.
pal::BYTE CZelFacility::GetAccessControlCode(int screen) {
    if (m_bAllAccess != 0) return 15;
    auto it = m_mapAccess.find(screen);
    return it == m_mapAccess.end() ? 0 : it->second;
}

int CZelFacility::GetUIContentInfoCount(const char* module) {
    // A null name and an unknown one both count as 0.
    if (module == nullptr) return 0;
    auto it = m_mapCount.find(module);
    return it == m_mapCount.end() ? 0 : it->second;
}

void CZelFacility::CheckUIContentResource(int /*value*/) {}

}  // namespace zelcore
