/*
 * Builds binary replies, gzip streams and zip archives from plain values, and provides a fixture
 * that runs a window against them. SetUp points the system paths at a new folder tree and fills
 * svc with callbacks that read fixture fields or record the call. A test therefore steers the
 * window through those fields and scripted replies, calls Start, and then checks the events, the
 * reloaded ids, the recorders and the files on disk.
 */
#pragma once

// One installation for a test: program, User and System Data folders, a scripted road, the
// owner and main windows as recorders, and stand-ins for the rest of the system.

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../src/datamgr.h"
#include "../../src/internal.h"
#include "pal/profile.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "scripted_road.h"
#include "ticommwnd.h"
#include "wire.h"

namespace zd5test {

namespace fs = std::filesystem;
using zeldata::CTiCommWnd;

inline std::string BE32(std::int32_t v) {
    std::string s(4, '\0');
    zeldata::serverdata::PutBE32(s.data(), v);
    return s;
}

inline std::string BE64(std::int64_t v) {
    std::string s(8, '\0');
    // The cast to unsigned makes the shift bring in zero bits for negative values too. The shift
    // falls from 56 to 0, so BE64(10) is seven zero bytes followed by 0x0A.
    for (int i = 0; i < 8; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint64_t>(v) >> (56 - 8 * i));
    return s;
}

inline std::string Gzip(const std::string& text) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The single deflate call has to fit the whole stream in here. The spare 128 bytes hold the 18
    // bytes of gzip header and trailer plus block overhead, so even empty text gives a complete
    // stream.
    std::string out(text.size() + 128, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A "jxiis.mst.file" reply chunk.
inline Reply Chunk(std::int32_t offsetField, const std::string& data) {
    // The offset field names where the next request continues, or is -1 in the last chunk.
    // Chunk(-1, "abc") is one zero byte, FF FF FF FF, 00 00 00 03 and "abc", 12 bytes in all.
    return {std::string(1, '\0') + BE32(offsetField) + BE32(static_cast<std::int32_t>(data.size())) + data};
}

// The values are the server's versions in the order Stock, ELW, Index, IndexComp. Against local
// versions 1, 2, 3, 4, a reply of 10, 2, 30, 4 has only the stock and index masters fetched.
inline std::string StatusReply(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    return BE64(a) + BE64(b) + BE64(c) + BE64(d);
}

struct ZipEntry {
    std::string name;
    std::string data;
};

// Writes an archive of the given entries to `path` and returns its bytes; `stored` keeps the
// data uncompressed.
inline std::string MakeZip(const std::string& path, const std::vector<ZipEntry>& entries,
                           bool stored = false) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // Names go in exactly as given, backslashes and ".." parts included, so a test can build
        // entries that point outside the target folder.
        zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, so the file must not be read back before this.
    zipClose(zip, nullptr);
    return qbtest::ReadFile(path);
}

// The entries of an archive, name to data; empty when it cannot be read.
inline std::map<std::string, std::string> ZipEntries(const std::string& path) {
    std::map<std::string, std::string> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) return entries;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        // The last byte stays zero because minizip does not terminate a name that fills the
        // buffer; longer names are cut at 511 characters.
        char name[512] = {};
        unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        std::string data;
        // An entry that cannot be opened is still listed, with empty data.
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char block[4096];
            for (int got; (got = unzReadCurrentFile(zip, block, sizeof block)) > 0;)
                data.append(block, static_cast<std::size_t>(got));
            unzCloseCurrentFile(zip);
        }
        entries[name] = data;
    }
    unzClose(zip);
    return entries;
}

inline std::set<std::string> ZipNames(const std::string& path) {
    std::set<std::string> names;
    for (const auto& [name, data] : ZipEntries(path))
        names.insert(name);
    return names;
}

// A "jxiis.cld.ucf.load" reply chunk.
inline Reply LoadReply(std::int32_t next, std::int32_t length, std::int32_t total, const std::string& data,
                       char cont = 'C') {
    // Next lies at byte 46, length at 50, total at 54, the continuation area at 58 and the data at
    // 178. The following request sends back next and the 100 continuation bytes. A 1000-byte pack
    // cut in half is (500, 500, 1000), then (1000, 500, 1000).
    return {std::string(46, '\0') + BE32(next) + BE32(length) + BE32(total) + std::string(100, cont) +
            std::string(20, '\0') + data};
}

inline Reply WholePack(const std::string& pack) {
    const auto n = static_cast<std::int32_t>(pack.size());
    // Next equal to total marks the pack as complete, so one request fetches it.
    return LoadReply(n, n, n, pack);
}

class ServerDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        qbtest::ResetRegistry();
        root = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
        user = root + "/User";
        sysdata = root + "/System Data";
        zeldata::detail::SetSysPathForTest(1, root);
        zeldata::detail::SetSysPathForTest(5, user);
        zeldata::detail::SetSysPathForTest(6, sysdata);
        road.fixtures = ZD5_FIXTURES;
        pal::SetMainWindow(mainWnd.hwnd());

        // The callbacks capture this and read the fields when called, so a test can still change
        // an answer after the window exists.
        svc.hasPreference = [this] { return hasPreference; };
        svc.autoSaveSetting = [this] { return autoSave; };
        svc.resetAllSetting = [this] { return resetAll; };
        svc.savePreferences = [this] { events.push_back("savePreferences"); };
        svc.closeMainWindow = [this] { events.push_back("closeMainWindow"); };
        svc.startCloudSync = [this] { events.push_back("startCloudSync"); };
        svc.resetPortsForUser = [this](const std::string& key) { events.push_back("resetPorts " + key); };
        svc.resyncMemos = [this] { events.push_back("resyncMemos"); };
        // Only marks the table as loaded and notes its id; no master file is read.
        svc.reloadTable = [this](unsigned id) {
            reloaded.push_back(id);
            zeldata::DataMgr().SetLoaded(id, 1);
            return 1;
        };
        svc.showError = [this](pal::HWND, const std::string& text) { events.push_back("box " + text); };
        svc.userCategory = [this] { return category; };
        svc.customerNo = [] { return std::string("0012345678"); };
        svc.customerNoShort = [] { return std::string("12345678"); };
        svc.userIdShort = [] { return std::string("staff01"); };
        // An own number matches as a prefix: "1234567" accepts "12345678901". The first match
        // wins, and out is left untouched when none fits.
        svc.accountOfUser = [this](const std::string& account, zeldata::ZelAccountRecord& out) {
            for (const auto& [number, kind] : ownAccounts)
                if (account.compare(0, number.size(), number) == 0) {
                    std::memset(&out, 0, sizeof out);
                    std::memcpy(out.accountNo, number.data(), std::min<std::size_t>(7, number.size()));
                    out.accountKind = kind;
                    return true;
                }
            return false;
        };
    }

    void TearDown() override {
        wnd.reset();
        pal::SetMainWindow(0);
    }

    // Drops the window and starts the road afresh, for the next case of a table.
    void Restart() {
        // The window goes before the road it was built on is replaced. Events, reloaded ids, main
        // window messages and files on disk carry over to the next case.
        wnd.reset();
        road = ScriptedRoad{};
        road.fixtures = ZD5_FIXTURES;
        owner.Clear();
    }

    // Creates the window with the recorder as owner (or none).
    CTiCommWnd& Start(bool withOwner = true) {
        // On a second call without Restart, the new window is constructed before the old one is
        // destroyed.
        wnd = std::make_unique<CTiCommWnd>(road, svc);
        EXPECT_TRUE(wnd->Create(withOwner ? owner.hwnd() : 0));
        return *wnd;
    }

    std::vector<long> Progress() const {
        std::vector<long> states;
        // The cast restores the sign, so the failure state reads as -1 and not as a large unsigned
        // number.
        for (const auto& m : owner.MessagesOf(zeldata::WM_TI_PROGRESS))
            states.push_back(static_cast<pal::LONG>(m.wParam));
        return states;
    }

    std::string Version(const char* key) const {
        return pal::Profile::Get("CodeMasterVersion", key, "", sysdata + "/CodeMasterVersion.ini");
    }
    // Set versions before Start: the start-up check compares them with the server's and downloads
    // nothing for those that are equal.
    void SetVersion(const char* key, const char* value) const {
        pal::Profile::WriteString("CodeMasterVersion", key, value,
                                  (sysdata + "/CodeMasterVersion.ini").c_str());
    }

    std::string root, user, sysdata;
    ScriptedRoad road;
    zeldata::serverdata::Services svc;
    paltest::RecorderTarget owner{"Owner"};
    paltest::RecorderTarget mainWnd{"Main"};
    std::unique_ptr<CTiCommWnd> wnd;
    // Holds the service calls in the order they were made, which tests may compare.
    std::vector<std::string> events;
    std::vector<unsigned> reloaded;
    std::vector<std::pair<std::string, char>> ownAccounts;
    bool hasPreference = false;
    bool autoSave = false;
    bool resetAll = false;
    int category = zeldata::NC_USERTYPE_CUSTOMER;
};

}  // namespace zd5test
