/*
 * Sets up and takes down the request road that a test runs on. StartRoad installs the message box
 * hook and the sign-on source, stages the server in a fresh root, writes the fixtures and starts
 * the host, and connects last because the connection needs the host's port. TearDown starts with
 * the connection and ends with the hooks. In between, a test counts requests in the host's output
 * and reads their bodies from record_dir.
 */
#include "account_road_env.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pal/msgbox.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "wexmain32/wexmain32.h"
#include "zelManage/preference.h"

namespace accountroad {

using namespace std::chrono_literals;

// "สมชาย" in UTF-8 and in TIS-620.
const char* const kThaiUtf8 = "\xE0\xB8\xAA\xE0\xB8\xA1\xE0\xB8\x8A\xE0\xB8\xB2\xE0\xB8\xA2";
const char* const kThaiTis620 = "\xCA\xC1\xAA\xD2\xC2";

// Key 38 answers the number of records and key 39 one whole record. Other keys, and a lookup
// without a hit, return false with `out` untouched.
bool SignOnSource::GetData(int key, const zeldata::WexValue& in, zeldata::WexValue& out) {
    if (key == 38) {
        out = zeldata::WexValue::FromInt(static_cast<int>(records.size()));
        return true;
    }
    if (key != 39) return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto* r = reinterpret_cast<const zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0*>(records[i].data());
        bool hit = false;
        if (in.kind == zeldata::WexValue::Int) {
            hit = static_cast<std::size_t>(in.number) == i;
        } else {
            std::string id(r->userId, sizeof r->userId);
            // The id field is filled with blanks and has no terminator, so both sides lose
            // trailing blanks before they are compared. For an all-blank field find_last_not_of
            // gives npos, npos + 1 wraps to 0 and the whole string is erased.
            id.erase(id.find_last_not_of(' ') + 1);
            std::string wanted = in.bytes;
            wanted.erase(wanted.find_last_not_of(' ') + 1);
            hit = id == wanted;
            // Copied out: the packed record's field may sit at any address.
            const int count = r->accountCount;
            // The count is raw record data and may be negative or too large; clamping keeps `a`
            // within the 50 entries. Seven characters are compared, so "1234567" hits an account
            // made from "1234567A", while "1234567A" itself does not.
            for (int a = 0; a < std::clamp(count, 0, 50) && !hit; ++a)
                hit = std::string(r->accounts[a].accountNo, 7) == wanted;
        }
        if (hit) {
            out = {zeldata::WexValue::Bytes, 0, records[i]};
            return true;
        }
    }
    return false;
}

std::string MakeSignOn(const std::string& id, int type, const std::string& name,
                       const std::vector<std::string>& accounts, int count) {
    zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 r{};
    std::memset(&r, 0, sizeof r);
    std::memset(r.userId, ' ', sizeof r.userId);
    std::memcpy(r.userId, id.data(), std::min(id.size(), sizeof r.userId));
    r.userType = type;
    std::memset(r.userName, ' ', sizeof r.userName);
    std::memcpy(r.userName, name.data(), std::min(name.size(), sizeof r.userName));
    // A negative count means the real list size. Zero or more is stored as given, so a test can
    // make a record whose count disagrees with its accounts.
    r.accountCount = count >= 0 ? count : static_cast<std::int32_t>(accounts.size());
    for (std::size_t i = 0; i < accounts.size() && i < 50; ++i) {
        std::memset(r.accounts[i].accountNo, ' ', 7);
        std::memcpy(r.accounts[i].accountNo, accounts[i].data(),
                    std::min<std::size_t>(accounts[i].size(), 7));
        r.accounts[i].accountKind = accounts[i].size() > 7 ? accounts[i][7] : ' ';
    }
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string Escape(const std::string& bytes) {
    std::string out;
    char hex[8];
    // unsigned char stops bytes from 0x80 up from being sign-extended: 0xE0 comes out as \xE0,
    // four characters, which fit `hex` with their NUL.
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out;
}

// A failed ASSERT leaves only this function, so connected_ and server_pid_ are set as each stage
// succeeds and tell TearDown what there is to undo.
void RoadTest::StartRoad(const std::vector<std::pair<std::string, std::string>>& fixtures) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    paltest::GuiApp();
    // The hook captures `this`, so TearDown has to clear it before the fixture goes away.
    pal::SetMessageBoxHook(
        [this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT type) {
            boxes.push_back({std::string(text), std::string(caption), type});
            return box_answer;
        });
    zeldata::SetWexDataSource(&source);
    mcfg_GetIPreference()->SetActive(1);  // as the main program does at sign-on
    const std::string root = qbtest::MakeInstallRoot(qbtest::PerTest("root"));
    const std::string server = wexe2e::StageServer(root, QBWEXSERVER_PATH);
    std::string error;
    ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
    const std::string dir = qbtest::MakeTempSubdir(qbtest::PerTest("fixtures"));
    qbtest::WriteFile(dir + "/rq/.keep", "");
    for (const auto& [subject, text] : fixtures)
        qbtest::WriteFile(dir + "/rq/" + subject, text);
    record_dir = qbtest::MakeTempSubdir(qbtest::PerTest("recorded"));
    host = std::make_unique<wexe2e::HostSim>(
        HOSTSIM_PATH, dir, root + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0", "--record-dir",
                                 record_dir});
    ASSERT_GT(host->Port(), 0);
    ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
    ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
    connected_ = true;
    server_pid_ = wexe2e::ServerPid();
    ASSERT_NE(server_pid_, 0u);
}

void RoadTest::TearDown() {
    if (connected_) WexMainEnd();
    // The server gets five seconds to end by itself after the disconnect. Then it is killed and
    // waited for, so that it does not run on into the next test.
    if (server_pid_ != 0 &&
        !wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(static_cast<pal::DWORD>(server_pid_)); },
                           5000ms)) {
        pal::Process::Kill(static_cast<pal::DWORD>(server_pid_));
        pal::Process::Wait(static_cast<pal::DWORD>(server_pid_), 5000);
    }
    host.reset();
    zeldata::SetWexDataSource(nullptr);
    pal::SetMessageBoxHook({});
}

int RoadTest::Requests(const std::string& subject) {
    host->Read();
    // The blank after the subject stops a subject that is only the beginning of a longer one from
    // matching.
    return host->Count({"RQ", "subject=" + subject + " "});
}

bool RoadTest::WaitRequests(const std::string& subject, int n) {
    return host->WaitForCount({"RQ", "subject=" + subject + " "}, n, 20000ms);
}

std::vector<std::string> RoadTest::RqLines(const std::string& subject) {
    host->Read();
    std::vector<std::string> lines;
    std::istringstream in(host->Out());
    for (std::string line; std::getline(in, line);)
        if (line.rfind("RQ ", 0) == 0 && line.find("subject=" + subject + " ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string RoadTest::Recorded(const std::string& subject, int n) {
    std::ifstream in(record_dir + "/" + subject + "." + std::to_string(n), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool RoadTest::Pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return wexe2e::PumpUntil(done, limit);
}

}  // namespace accountroad
