/*
 * Builds a CWexSocket whose outside effects are replaced by recording callbacks, so a test can
 * drive it on its own thread. Attach connects a client and yields the cookie that Record puts into
 * a command, and Command sends that record to the command window and returns the answer. Links,
 * watch requests, quits and holds end up in the fixture's members, where tests read them.
 */
#pragma once

// A server object with links without transport, its command window on the test's thread, and
// a client window to attach with.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "paltest/recorder.h"
#include "qbtest.h"
#include "test_support.h"
#include "wexserver/wex_socket.h"
#include "wexshare/cmd_records.h"

namespace wexsvr_test {

inline const std::string kKeyA = "{11111111-2222-3333-4444-555555555555}";
inline const std::string kKeyB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

class ServerFixture : public testing::Test {
protected:
    ServerFixture() {
        qbtest::ResetRegistry();  // no entries from an earlier test of the process
        CWexSocket::Options options;
        options.linkFactory = [this] {
            auto link = std::make_unique<FakeLink>(shared);
            links.push_back(link.get());
            return link;
        };
        options.quit = [this] { ++quits; };
        // Only notes the request and reports success; no process is watched, so a test sends
        // UM_CLIENT_EXITED itself.
        options.startWatch = [this](pal::HWND, pal::DWORD pid, pal::DWORD cookie) {
            watched.push_back({pid, cookie});
            return true;
        };
        options.exitDelayMs = 20;
        options.holdObject = [this] { ++holds; };
        options.releaseObject = [this] { ++releases; };
        options.fixedKeyPath = fixedKeyPath;
        socket = std::make_unique<CWexSocket>(std::move(options));
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(socket->FinalConstruct(), pal::S_OK);
    }

    // Attaches a client of `prj` through the link of `key`; the cookie, or 0.
    pal::DWORD Attach(const std::string& key = kKeyA, const std::string& prj = "trade",
                      const std::string& addr = "127.0.0.1", std::int32_t port = 7000,
                      std::uint16_t protocol = 1) {
        pal::DWORD cookie = 0;
        std::int32_t pid = 0;
        std::string map, metered, err;
        const pal::HRESULT hr = socket->Connect(key, prj, addr, port, protocol, 1, 4242, client.hwnd(), &pid,
                                                &cookie, &map, &metered, &err);
        return hr == pal::S_OK ? cookie : 0;
    }

    // The size is separate from the record, so tests can announce a length that does not match it.
    // SendMessage returns after the window has answered, so the structure may live on the stack.
    pal::LRESULT Command(pal::ULONG_PTR command, const void* record, std::size_t size,
                         pal::WPARAM wParam = 0) {
        pal::COPYDATASTRUCT cds;
        cds.dwData = command;
        cds.cbData = static_cast<pal::DWORD>(size);
        cds.lpData = const_cast<void*>(record);
        return pal::SendMessage(socket->GetCmdWnd(), pal::WM_COPYDATA, wParam,
                                reinterpret_cast<pal::LPARAM>(&cds));
    }

    static wexsvr::CMD_RECORD Record(pal::DWORD cookie, const char* subject, std::int32_t mapId = 1) {
        wexsvr::CMD_RECORD rec{};
        rec.dwCookie = cookie;
        rec.lMapID = mapId;
        // Copies at most one byte less than the field; the zeroed record supplies the terminator.
        std::strncpy(rec.szSubject, subject, sizeof rec.szSubject - 1);
        rec.lTimeOut = 20;
        rec.lReplyWanted = 1;
        return rec;
    }

    std::string fixedKeyPath = qbtest::TempDir() + "/WexKeyTable.dat";
    std::shared_ptr<FakeLink::Shared> shared = std::make_shared<FakeLink::Shared>();
    // Not owned: the server holds the links, and an entry dangles once its link is destroyed.
    // Counts that must outlive a link are in `shared`.
    std::vector<FakeLink*> links;
    std::vector<std::pair<pal::DWORD, pal::DWORD>> watched;
    int quits = 0;
    int holds = 0;
    int releases = 0;
    paltest::RecorderTarget client{"TestClient", "client"};
    // Declared last, so it is destroyed first, while the members its callbacks use still exist.
    std::unique_ptr<CWexSocket> socket;
};

// Differs from -1, which is a valid answer to a subscription.
inline constexpr pal::LRESULT kFail = static_cast<pal::LRESULT>(pal::E_FAIL);

}  // namespace wexsvr_test
