/*
 * Sets up a complete update scenario for a test: a local HTTP server with published releases, an
 * installation folder, the cancel event and a window that collects the client's reports. A test
 * calls Publish and Install to create the difference between server and installation, passes
 * Settings to the client and then compares Installed and Reports with what it expects. Publish and
 * the client meet only through files in the served folder, whose names carry CRCs. Hold starts
 * helper processes that keep a file in use, and these are ended by EndHolders or at the latest by
 * TearDown.
 */
#pragma once

// A download server with a release, an installation under a download folder, the cancel event
// and a window that records the reports: what the update client tests and the end-to-end tests
// of the programs share.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "update/dn_client.h"
#include "update/update_files.h"

namespace updatetest {

namespace fs = std::filesystem;

// Gives the CRC as eight upper-case hex digits with leading zeros, so "abc" becomes D9D5C2DB. The
// same text goes into the file names and the master line, so both must use this form.
inline std::string CrcText(const std::string& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", update::SystemCrc(bytes.data(), bytes.size()));
    return text;
}

// Makes repeatable bytes that depend on the seed: with seed 1 the first are 1, 4, 7. The i / 97
// term shifts the sequence every 97 bytes, so it doesn't simply repeat every 256.
inline std::string Pattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * (seed * 2 + 1) + seed + i / 97) % 256);
    return s;
}

// A report of the client: dwData and the int or text it carried.
struct Report {
    pal::ULONG_PTR code = 0;
    // Filled only by a 4-byte report; any other report fills text and leaves this at 0.
    std::int32_t value = 0;
    std::string text;
};

class UpdateFixture : public testing::Test {
protected:
    void SetUp() override {
        qbtest::ResetRegistry();  // proxy settings of an earlier test
        www_ = qbtest::MakeTempSubdir(qbtest::PerTest("www"));
        down_ = qbtest::MakeTempSubdir(qbtest::PerTest("down"));
        // The request log lies beside the served folder, not in it.
        server_ =
            std::make_unique<paltest::HttpTestServer>(www_, www_ + "/../requests.log", update::kUpdateAgent);
        // A failed start ends SetUp here; the test body is then skipped, but TearDown still runs
        // and finds no holders.
        ASSERT_TRUE(server_->Start());
        // The entry file names the master file, which doesn't exist until the first Publish.
        qbtest::WriteFile(www_ + "/master_e.dat", "master_1.dat");
        cancel_ = std::make_unique<pal::NamedEvent>();
        ASSERT_TRUE(cancel_->Open(update::kUpdateCancelEvent, true, false));
        window_ = std::make_unique<paltest::RecorderTarget>("UpdateReports");
    }
    void TearDown() override {
        // Also covers tests that stopped early at a failed assertion; a helper would otherwise
        // live on until the test process ends.
        for (const auto pid : holders_) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 10000);
        }
    }

    // Publishes `bytes` as the release of folder/name (the whole file as bz2, and a patch from
    // `from` when given) and adds its master line.
    void Publish(const std::string& folder, const std::string& name, const std::string& bytes,
                 const std::string* from = nullptr, char kind = 'F', const std::string& classId = {}) {
        const std::string id = CrcText(bytes);
        const std::string data = www_ + "/_data/" + name + "/";
        qbtest::WriteFile(data + name + "." + id + ".bz2", Bz2(bytes));
        if (from != nullptr) {
            const std::string dir = qbtest::MakeTempSubdir(qbtest::PerTest("diff"));
            qbtest::WriteFile(dir + "/old", *from);
            qbtest::WriteFile(dir + "/new", bytes);
            // The patch name carries the new CRC first and the old one second, so one release can
            // have patches from several old versions.
            const std::string patch = data + name + "." + id + "." + CrcText(*from) + ".dif";
            const std::string cmd = "/usr/bin/bsdiff '" + dir + "/old' '" + dir + "/new' '" + patch + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
        // Publishing "abc" as a.txt in folder bin adds "M,F,a.txt,bin,D9D5C2DB,3"; a class id
        // follows as a seventh field only if given.
        master_ += std::string("M,") + kind + "," + name + "," + folder + "," + id + "," +
                   std::to_string(bytes.size()) + (classId.empty() ? "" : "," + classId) + "\n";
        // Rewrites the whole list, so earlier releases stay in it; publishing a name twice leaves
        // two lines.
        qbtest::WriteFile(www_ + "/master_1.dat", master_);
    }
    void Install(const std::string& folder, const std::string& name, const std::string& bytes) {
        qbtest::WriteFile(down_ + "/" + folder + "/" + name, bytes);
    }
    std::string Installed(const std::string& folder, const std::string& name) const {
        return qbtest::ReadFile(down_ + "/" + folder + "/" + name);
    }
    std::string Cache() const { return down_ + "/Quillbarrow/down"; }

    // Needs a finished SetUp, since the port and the window handle come from the running objects.
    update::DnSettings Settings(const char* mode = "M") const {
        update::DnSettings s;
        s.server = "127.0.0.1";
        s.port = server_->port();
        s.downPath = down_;
        s.notifyWnd = window_->hwnd();
        s.mode = mode;
        return s;
    }

    std::vector<Report> Reports() const {
        std::vector<Report> reports;
        for (const auto& m : window_->MessagesOf(pal::WM_COPYDATA)) {
            Report r;
            r.code = m.dwData;
            // The size alone decides how a report is read: 4 bytes are a number, everything else
            // must be a text buffer of the fixed size.
            if (m.bytes.size() == 4) {
                std::memcpy(&r.value, m.bytes.data(), 4);
            } else {
                // Going through c_str cuts the text at its first zero byte and drops the rest of
                // the buffer.
                r.text = std::string(m.bytes.c_str());
                EXPECT_EQ(m.bytes.size(), update::kProgressTextSize);
            }
            reports.push_back(r);
        }
        return reports;
    }
    // Keeps the order of arrival, so a test can check the sequence of one code's reports.
    static std::vector<Report> Of(const std::vector<Report>& all, pal::ULONG_PTR code) {
        std::vector<Report> some;
        for (const auto& r : all)
            if (r.code == code) some.push_back(r);
        return some;
    }

    // Starts a process that holds `path` open and mapped; waits until it does.
    void Hold(const std::string& path) {
        // The count of holders keeps the ready files of several holders apart.
        const std::string ready =
            qbtest::MakeTempSubdir(qbtest::PerTest("holders")) + "/ready" + std::to_string(holders_.size());
        const pal::DWORD pid =
            pal::Process::Spawn(qbtest::HelperPath("update_test_helper"), {"hold", path, ready});
        ASSERT_NE(pid, 0u);
        // Recorded before the wait, so a helper that never gets ready is still ended. A failed
        // assertion leaves only Hold, not the calling test.
        holders_.push_back(pid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(ready));
    }
    void EndHolders() {
        for (const auto pid : holders_) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 10000);
        }
        // Without this TearDown would kill the same process numbers again, which the system may
        // have given to others by then.
        holders_.clear();
    }

    // The served folder, the download folder with the installation, and the master list text
    // gathered so far.
    std::string www_, down_, master_;
    std::unique_ptr<paltest::HttpTestServer> server_;
    std::unique_ptr<pal::NamedEvent> cancel_;
    std::unique_ptr<paltest::RecorderTarget> window_;
    std::vector<pal::DWORD> holders_;
};

}  // namespace updatetest
