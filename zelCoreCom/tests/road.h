#pragma once

// The request objects over the real road: this process talks through WexMain32, COM starts
// QBWexServer from a private installation root, and its host link reaches hostsim, which
// answers from fixtures that each test writes with the reply builder below and records the data
// of every request it receives.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <string>
#include <utility>
#include <vector>

#include "pal/com.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "wexe2e/signon.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/corecomm.h"
#include "zeldata/accinfo.h"

namespace zcc_test {

namespace fs = std::filesystem;

// The failure code of a request, as the tests compare it.
inline constexpr int kEFail = zelCoreCom::RQ_E_FAIL;
using namespace std::chrono_literals;
using paltest::PumpUntil;

inline constexpr auto kLong = 20000ms;

// ---- Reply builder: fixed layouts, big-endian numbers ----

class Layout {
public:
    explicit Layout(std::size_t size, char fill = '\0') : bytes_(size, fill) {}
    Layout& Text(std::size_t at, const std::string& text) {
        std::memcpy(&bytes_[at], text.data(), text.size());
        return *this;
    }
    Layout& Byte(std::size_t at, char c) {
        bytes_[at] = c;
        return *this;
    }
    Layout& I32(std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<std::size_t>(i)] =
                static_cast<char>(static_cast<std::uint32_t>(v) >> (24 - 8 * i));
        return *this;
    }
    Layout& I64(std::size_t at, std::int64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes_[at + static_cast<std::size_t>(i)] =
                static_cast<char>(static_cast<std::uint64_t>(v) >> (56 - 8 * i));
        return *this;
    }
    Layout& Double(std::size_t at, double v) {
        std::int64_t bits;
        std::memcpy(&bits, &v, 8);
        return I64(at, bits);
    }
    // A nested layout (a row) at `at`.
    Layout& Put(std::size_t at, const Layout& part) { return Text(at, part.bytes_); }
    const std::string& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

inline std::int32_t BE32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(s.at(at + i));
    return static_cast<std::int32_t>(v);
}
inline std::int64_t BE64(const std::string& s, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(s.at(at + i));
    return static_cast<std::int64_t>(v);
}
using wexe2e::Hex;

// One reply of a fixture file: its data, whether the answer continues, or a host error text.
struct HostReply {
    std::string data;
    bool continues = false;
    std::string error;    // non-empty: an error reply with this text
    std::string message;  // the message text a data reply carries
};

using wexe2e::SignOnRecord;

// The application of the test program (windows and dialogs need one), made before anything else
// of a test.
struct WithApp {
    WithApp() { paltest::GuiApp(); }
};

// A screen window on the road, recording its WM_WEX_RP and WM_WEX_PB.
// Every file the test's temporary folder holds, as (path, text) for a search of all outputs (for a
// secret, say); hostsim's recorded request data is left out: it is the test tool's own record of
// the blocks as sent.
inline void AddTempFiles(std::vector<std::pair<std::string, std::string>>& outputs) {
    for (const auto& entry : fs::recursive_directory_iterator(qbtest::TempDir()))
        if (entry.is_regular_file() && entry.path().string().find("/record") == std::string::npos)
            outputs.emplace_back(entry.path().string(), qbtest::ReadFile(entry.path().string()));
}

class RoadTest : public testing::Test, private WithApp {
protected:
    void SetUp() override {
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        // Folders of this test alone, so that tests may also run one after another in one process
        // or in the children of one program (each child counts from 1 again: its process id
        // tells them apart).
        static int tests = 0;
        const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(++tests);
        const std::string root = qbtest::TempDir() + "/root" + tag;
        server = wexe2e::StageServer(root, QBWEXSERVER_PATH);
        trade = root + "/trade";
        std::string error;
        ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
        fixtures = qbtest::MakeTempSubdir("fixtures" + tag);
        fs::create_directories(fixtures + "/rq");
        fs::create_directories(fixtures + "/pb");
        record = qbtest::MakeTempSubdir("record" + tag);
    }

    void TearDown() override {
        pal::SetMessageBoxHook({});
        WexMainEnd();
        if (serverPid != 0 && !PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, 5000ms)) {
            pal::Process::Kill(serverPid);
            pal::Process::Wait(serverPid, 5000);
        }
        host.reset();
    }

    // Starts hostsim and connects the request API; `record` keeps the data of every request.
    void Connect(bool recordData = true) {
        std::vector<std::string> args{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"};
        if (recordData) {
            args.push_back("--record-dir");
            args.push_back(record);
        }
        host = std::make_unique<wexe2e::HostSim>(HOSTSIM_PATH, fixtures, trade + "/System Data/HostKey.pem",
                                                 args);
        ASSERT_GT(host->Port(), 0);
        ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
        ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
        serverPid = wexe2e::ServerPid();
        ASSERT_NE(serverPid, 0u);
    }

    // Stores a sign-on record in the PC client, as the sign-on does.
    void SignOn(const std::string& record) {
        pal::VARIANT v1, v2;
        ASSERT_TRUE(
            pal::com::MakeByteArrayVariant(record.data(), static_cast<pal::ULONG>(record.size()), &v1));
        EXPECT_EQ(WexSetData(15, v1, v2), 1);
        pal::VariantClear(&v1);
        ASSERT_TRUE(PumpUntil([this] { return zeldata::GetIAccInfo()->GetUserType() == userType; }, kLong));
    }
    void SignOnCustomer() {
        userType = 1;
        SignOn(SignOnRecord(1, "cust01", "C0012345", "Hong", {"1234567", "7654321"}));
    }
    void SignOnStaff() {
        userType = 3;
        SignOn(SignOnRecord(3, "staff01", "", "Kim", {"1234567"}));
    }

    // rq/<subject>: the replies in order (the last one repeats).
    void WriteReplies(const std::string& subject, const std::vector<HostReply>& replies) const {
        std::string text;
        for (const HostReply& r : replies) {
            text += "reply\n";
            if (!r.error.empty()) {
                text += "error " + r.error + "\n";
                continue;
            }
            text += "hexdata " + Hex(r.data) + "\n";
            if (!r.message.empty()) text += "message " + r.message + "\n";
            if (r.continues) text += "continues\n";
        }
        qbtest::WriteFile(fixtures + "/rq/" + subject, text);
    }

    // The data of the n-th request of a subject that hostsim received (from 1).
    std::string Received(const std::string& subject, int n) const {
        return qbtest::ReadFile(record + "/" + subject + "." + std::to_string(n));
    }
    // The n-th RQ event line of a subject (from 1), "" when there is none.
    std::string RqLine(const std::string& subject, int n) {
        host->Read();
        int seen = 0;
        std::size_t pos = 0;
        const std::string& out = host->Out();
        while ((pos = out.find("RQ ", pos)) != std::string::npos) {
            const std::size_t end = out.find('\n', pos);
            const std::string line = out.substr(pos, end - pos);
            pos = end;
            if ((pos == std::string::npos || line.rfind("RQ ", 0) == 0) &&
                line.find("subject=" + subject + " ") != std::string::npos && ++seen == n)
                return line;
        }
        return {};
    }
    int Requests(const std::string& subject) { return host->Count({"RQ", "subject=" + subject + " "}); }

    // Waits for the reply of request `id` in the screen window and hands it to `object`.
    bool Answer(zelCoreCom::ICoreComm* object, int id, std::string& message) {
        pal::LPARAM mapId = 0;
        if (!WaitReply(id, &mapId)) {
            ADD_FAILURE() << "no reply for " << id << "\n" << host->Out();
            return false;
        }
        return object->OnReply(wnd.hwnd(), static_cast<int>(mapId), message);
    }
    bool WaitReply(int id, pal::LPARAM* mapId) {
        const bool got = PumpUntil(
            [&] {
                for (const auto& m : wnd.MessagesOf(wexe2e::kWmWexRp))
                    if (static_cast<int>(m.wParam) == id) {
                        *mapId = m.lParam;
                        return true;
                    }
                return false;
            },
            kLong);
        return got;
    }

    // The result of an object, as the screen reads it.
    template <class T>
    T* ResultOf(zelCoreCom::ICoreComm* object) {
        void* result = nullptr;
        EXPECT_TRUE(object->GetResult(&result));
        return static_cast<T*>(result);
    }

    std::string server, trade, fixtures, record;
    std::unique_ptr<wexe2e::HostSim> host;
    pal::DWORD serverPid = 0;
    int userType = 0;
    paltest::RecorderTarget wnd{"Screen", "screen"};
};

// Owns a request object.
struct ObjectPtr {
    explicit ObjectPtr(const char* name) : p(zelCoreCom::GetICoreComm(name)) {}
    ~ObjectPtr() {
        if (p != nullptr) p->Release();
    }
    ObjectPtr(const ObjectPtr&) = delete;
    ObjectPtr& operator=(const ObjectPtr&) = delete;
    zelCoreCom::ICoreComm* operator->() const { return p; }
    zelCoreCom::ICoreComm* get() const { return p; }
    zelCoreCom::ICoreComm* p;
};

}  // namespace zcc_test
