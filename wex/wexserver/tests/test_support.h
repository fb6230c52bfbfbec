/*
 * Lets server tests run against a link whose state they can steer and inspect through public
 * members. ConnectHost goes on to AttachClient, which gives the client a cookie, a memory area and
 * a count on its project name; Close takes these back and drops the cookie from the subscriptions.
 * The data calls use the real LinkSetData and LinkGetData on the store, except where a fixed
 * answer is set.
 */
#pragma once

// Helpers of the server's tests: a log capture and a host link without transport that keeps
// its clients, subscriptions and data store in memory.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "log_capture.h"
#include "wexserver/host_link.h"
#include "wexserver/svr_share_data.h"

namespace wexsvr_test {

// The log capture of the queue layer's tests.
using wexshare_test::LogCapture;

// A host link without a socket: "connects" at once, hands out cookies, counts subscriptions.
class FakeLink : public wexsvr::IHostLink {
public:
    struct Shared {  // what the test looks at after the object has destroyed the link
        int made = 0;
        int destroyed = 0;
        std::vector<pal::DWORD> exited;
        std::vector<pal::DWORD> closed;
    };

    // The counters live in the shared record, so they can be read after the link is gone; made
    // equals destroyed once no link is left.
    explicit FakeLink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { ++shared_->made; }
    ~FakeLink() override { ++shared_->destroyed; }

    void SetLinkInfo(std::uint16_t usProtocol, std::uint16_t usUserType, const std::string& strServerKey,
                     const std::string&) override {
        store.SetServerKey(strServerKey);
        // Writes straight to the store, not through LinkSetData, so no hook runs.
        store.SetData(wexsvr::INFO_PROTOCOL, wexsvr::ShareVar::Text(std::to_string(usProtocol)), {});
        store.SetData(wexsvr::INFO_USERTYPE, wexsvr::ShareVar::Text(std::to_string(usUserType)), {});
    }
    bool IsConnected() override { return connected; }
    int InitSocketClass() override { return initOk ? 1 : 0; }
    int ConnectHost(const std::string& prj, const std::string& addr, std::int32_t port, pal::DWORD pid,
                    pal::HWND wnd, pal::DWORD* cookie, std::string* map, std::string* metered,
                    std::string* err) override {
        // A failed connect writes only the error text; cookie, clients and store stay as they
        // were.
        if (!connectOk) {
            *err = "no host";
            return 0;
        }
        connected = true;
        store.SetData(wexsvr::INFO_ADDRESS, wexsvr::ShareVar::Text(addr), {});
        store.SetData(wexsvr::INFO_PORT, wexsvr::ShareVar::Text(std::to_string(port)), {});
        return AttachClient(prj, pid, wnd, cookie, map, metered);
    }
    int AttachClient(const std::string& prj, pal::DWORD, pal::HWND, pal::DWORD* cookie, std::string* map,
                     std::string* metered) override {
        // The cookie is both input and output. One that is already attached is refused, while zero
        // or an unknown number is replaced by a new cookie.
        if (*cookie != 0 && clients.contains(*cookie)) return 0;
        // Static, so all links in the process draw from one sequence and two links never share a
        // cookie. The first is 101, but tests should not count on exact numbers.
        static pal::DWORD next = 100;
        *cookie = ++next;
        clients[*cookie] = prj;
        areas[*cookie] = std::make_unique<wexshare::MEM_SHAREDATA>();
        *map = "VIZOZIQ/SHAREMAP//" + std::to_string(*cookie);
        *metered = "metered" + std::to_string(*cookie);
        store.SetData(wexsvr::INFO_PROJECT_NAME, wexsvr::ShareVar::Text(prj), {});
        return 1;
    }
    int Close(pal::DWORD cookie) override {
        // Recorded before the checks, so the list also holds zero and unknown cookies.
        shared_->closed.push_back(cookie);
        if (cookie == 0) return 0;
        auto it = clients.find(cookie);
        if (it == clients.end()) return 1;
        // Must come before the erase, which would invalidate the iterator that supplies the name.
        store.ReleaseProjectName(it->second);
        clients.erase(it);
        areas.erase(cookie);
        for (auto& [subject, set] : subs)
            set.erase(cookie);
        return 0;
    }
    void OnClientExited(pal::DWORD cookie) override {
        shared_->exited.push_back(cookie);
        // An exited client therefore appears in both lists, exited and closed.
        Close(cookie);
    }
    std::int32_t SendRQ(pal::DWORD, pal::DWORD, std::int16_t, std::int32_t lMapID, pal::DWORD,
                        const std::string& subject, std::int32_t, std::int32_t, std::int32_t) override {
        lastSubject = subject;
        // The result reflects the map id, so a test can tell requests apart: 3 gives 13, and a
        // negative id gives -1.
        return lMapID < 0 ? -1 : 10 + lMapID;
    }
    int Register(pal::DWORD cookie, const std::string& subject, int* flag, bool add) {
        if (subject.empty() || refuse.contains(subject)) return 0;
        auto& set = subs[subject];
        const bool was = !set.empty();
        if (add)
            set.insert(cookie);
        else
            set.erase(cookie);
        *flag = add ? !was : (was && set.empty());
        return 1;
    }
    int SendSB(pal::DWORD c, const std::string& s, int* f) override { return Register(c, s, f, true); }
    int SendSBClear(pal::DWORD c, const std::string& s, int* f) override { return Register(c, s, f, false); }
    // The whole string is treated as one subject; it is not split.
    int SendMultiSB(pal::DWORD c, const std::string& s, int* f) override { return Register(c, s, f, true); }
    int SendMultiSBClear(pal::DWORD c, const std::string& s, int* f) override {
        return Register(c, s, f, false);
    }
    int PublishMapped(std::int32_t lMapID, const std::string&) override { return lMapID >= 0 ? 1 : 0; }
    int DeleteRQ(pal::DWORD, pal::DWORD, std::int16_t) override { return 1; }
    std::int32_t SetData(std::int32_t key, const wexsvr::ShareVar& v1, const wexsvr::ShareVar& v2) override {
        return wexsvr::LinkSetData(store, lock, hooks, key, v1, v2);
    }
    std::int32_t GetData(std::int32_t key, wexsvr::ShareVar* v1, wexsvr::ShareVar* v2) override {
        // A fixed answer wins over the store, even after SetData on the same key, and leaves v2
        // unwritten.
        if (auto it = answers.find(key); it != answers.end()) {
            *v1 = it->second;
            return 1;
        }
        return wexsvr::LinkGetData(store, lock, key, v1, v2);
    }
    bool MatchesCredential(std::string_view id, std::string_view pass) override {
        return store.MatchesCredential(id, pass);
    }
    wexshare::MEM_SHAREDATA* GetShareDataPtr(pal::DWORD cookie) override {
        auto it = areas.find(cookie);
        // The map keeps ownership; the pointer is valid until Close erases the area.
        return it == areas.end() ? nullptr : it->second.get();
    }
    pal::DWORD FindByProject(const std::string& prj) override {
        // Names are compared exactly, case included, and the lowest matching cookie wins.
        for (auto& [cookie, name] : clients)
            if (name == prj) return cookie;
        return 0;
    }

    CSvrShareData store;
    pal::RecursiveMutex lock;
    wexsvr::LinkDataHooks hooks;
    bool connected = false;
    bool initOk = true;
    bool connectOk = true;
    std::map<pal::DWORD, std::string> clients;
    std::map<pal::DWORD, std::unique_ptr<wexshare::MEM_SHAREDATA>> areas;
    std::map<std::string, std::set<pal::DWORD>> subs;
    std::set<std::string> refuse;
    std::map<int, wexsvr::ShareVar> answers;  // fixed answers of GetData
    std::string lastSubject;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace wexsvr_test
