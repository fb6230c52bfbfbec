#pragma once

// An in-process server for the client's tests: the real CWexSocket of the test process, reached
// through a host link without transport whose client queues are the real ones of CMngRecvQ.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pal/process.h"
#include "wexclient/smart_client.h"
#include "wexserver/host_link.h"
#include "wexserver/wex_socket.h"
#include "wexshare/mng_mem.h"
#include "wexshare/mng_recvq.h"

namespace wexcli_test {

inline const std::string kKey = "{11111111-2222-3333-4444-555555555555}";

// A host link without transport: the client queues are the real ones of CMngRecvQ and every
// request body is read back from the request mappings.
class QueueLink : public wexsvr::IHostLink {
public:
    void SetLinkInfo(std::uint16_t p, std::uint16_t u, const std::string&, const std::string&) override {
        protocol = p;
        userType = u;
    }
    bool IsConnected() override { return true; }
    int InitSocketClass() override { return 1; }
    // The link keeps its address and port as the server's share data does (keys 31 and 32).
    int ConnectHost(const std::string& prj, const std::string& addr, std::int32_t port, pal::DWORD pid,
                    pal::HWND wnd, pal::DWORD* cookie, std::string* map, std::string* metered,
                    std::string*) override {
        data[31] = wexsvr::ShareVar::Text(addr);
        data[32] = wexsvr::ShareVar::Text(std::to_string(port));
        return AttachClient(prj, pid, wnd, cookie, map, metered);
    }
    int AttachClient(const std::string& prj, pal::DWORD pid, pal::HWND wnd, pal::DWORD* cookie,
                     std::string* map, std::string* metered) override {
        *cookie = recvq.AddClient(prj.c_str(), pid, wnd, map, metered);
        this->cookie = *cookie;
        return *cookie != 0 ? 1 : 0;
    }
    int Close(pal::DWORD c) override { return recvq.RemoveClient(c, nullptr) < 0 ? 1 : 0; }
    void OnClientExited(pal::DWORD) override {}
    std::int32_t SendRQ(pal::DWORD, pal::DWORD handle, std::int16_t recvType, std::int32_t mapId,
                        pal::DWORD inx, const std::string& subject, std::int32_t flag, std::int32_t timeout,
                        std::int32_t reply) override {
        mem.OpenRqMapByIndex();
        std::vector<char> body(wexshare::SIZE_DATA);
        std::int32_t len = static_cast<std::int32_t>(body.size());
        if (mem.ReadRQ(mapId, &len, body.data()) < 0) return -1;
        body.resize(static_cast<std::size_t>(len));
        last = {handle, recvType, inx, subject, flag, timeout, reply, std::move(body)};
        if (afterRead) afterRead();
        // As the real link's refusals after the read ("MngRQ SetAt Fail", a failed encryption).
        if (refuseAfterRead) return -1;
        return ++nextId;
    }
    int SendSB(pal::DWORD, const std::string& s, int* f) override {
        sbSubjects.push_back(s);
        *f = 1;
        return 1;
    }
    int SendSBClear(pal::DWORD, const std::string& s, int* f) override {
        sbcSubjects.push_back(s);
        *f = 1;
        return 1;
    }
    int SendMultiSB(pal::DWORD, const std::string&, int* f) override { return *f = 1; }
    int SendMultiSBClear(pal::DWORD, const std::string&, int* f) override { return *f = 1; }
    // Reads the slot and refuses a body over one publication record afterwards, as the real
    // link does.
    int PublishMapped(std::int32_t mapId, const std::string&) override {
        mem.OpenRqMapByIndex();
        std::vector<char> body(wexshare::SIZE_DATA);
        std::int32_t len = static_cast<std::int32_t>(body.size());
        if (mem.ReadRQ(mapId, &len, body.data()) < 0) return 0;
        if (afterRead) afterRead();
        return len > wexshare::PB_DATA ? 0 : 1;
    }
    int DeleteRQ(pal::DWORD, pal::DWORD, std::int16_t) override { return 1; }
    std::int32_t SetData(std::int32_t key, const wexsvr::ShareVar& v1, const wexsvr::ShareVar&) override {
        data[key] = v1;
        return 1;
    }
    std::int32_t GetData(std::int32_t key, wexsvr::ShareVar* v1, wexsvr::ShareVar*) override {
        if (auto it = data.find(key); it != data.end()) *v1 = it->second;
        return 1;
    }
    bool MatchesCredential(std::string_view, std::string_view) override { return true; }
    wexshare::MEM_SHAREDATA* GetShareDataPtr(pal::DWORD c) override {
        wexshare::MEM_SHAREDATA* area = nullptr;
        recvq.GetShareDataPtr(c, &area);
        return area;
    }
    pal::DWORD FindByProject(const std::string&) override { return cookie; }

    struct Request {
        pal::DWORD handle;
        std::int16_t recvType;
        pal::DWORD inx;
        std::string subject;
        std::int32_t flag, timeout, reply;
        std::vector<char> body;
    };
    wexshare::CMngRecvQ recvq;
    wexshare::CMngMem mem;
    pal::DWORD cookie = 0;
    std::uint16_t protocol = 0, userType = 0;  // as the client asked at connect
    std::int32_t nextId = 100;
    Request last{};
    // Runs between the read of a request or publication slot and the link's answer.
    std::function<void()> afterRead;
    bool refuseAfterRead = false;
    std::vector<std::string> sbSubjects, sbcSubjects;
    std::map<int, wexsvr::ShareVar> data;
};

// The client's view of the server object: the real CWexSocket of this process.
class LocalServer : public wexcli::IServerObject {
public:
    explicit LocalServer(CWexSocket& s) : s_(s) {}
    pal::HRESULT Connect(const std::string& key, const std::string& prj, const std::string& addr,
                         std::int32_t port, std::uint16_t protocol, std::uint16_t userType, std::int32_t pid,
                         pal::HWND wnd, std::int32_t* spid, std::uint32_t* cookie, std::string* map,
                         std::string* mutex, std::string* err) override {
        pal::DWORD c = 0;
        const pal::HRESULT hr =
            s_.Connect(key, prj, addr, port, protocol, userType, pid, wnd, spid, &c, map, mutex, err);
        *cookie = c;
        *spid = static_cast<std::int32_t>(pal::Process::CurrentId());
        return hr;
    }
    pal::HRESULT Close(std::uint32_t c) override { return s_.Close(c); }
    pal::HRESULT AddRefClient() override { return s_.AddRefClient(); }
    pal::HRESULT ReleaseRefClient() override { return s_.ReleaseRefClient(); }
    pal::HRESULT NewServerKey(std::string* k) override { return s_.NewServerKey(k); }
    pal::HRESULT GetData(const std::string& k, std::int32_t key, wexsvr::ShareVar* a,
                         wexsvr::ShareVar* b) override {
        if (key == 58) {
            *a = wexsvr::ShareVar::UI4(s_.GetCmdWnd());
            return pal::S_OK;
        }
        if (key == 44) {
            *a = wexsvr::ShareVar::Bytes({});
            return pal::S_OK;
        }
        if (key == 14 || key == 15) {
            *a = wexsvr::ShareVar::Bytes(std::vector<std::uint8_t>(key == 14 ? 150 : 7890, 'u'));
            return pal::S_OK;
        }
        if (key == 19 || key == 33 || key == 34 || key == 51) {
            *a = wexsvr::ShareVar::Text(key == 51 ? " HT " : "1");
            return pal::S_OK;
        }
        return s_.GetData(k, key, a, b);
    }
    pal::HRESULT SetData(const std::string& k, std::int32_t key, const wexsvr::ShareVar& a,
                         const wexsvr::ShareVar& b) override {
        return s_.SetData(k, key, a, b);
    }
    pal::HRESULT RestartVadro() override { return s_.RestartVadro(); }
    pal::HRESULT RestartVadroConfirm(std::uint32_t c, std::uint32_t pid) override {
        return s_.RestartVadroConfirm(c, pid);
    }

private:
    CWexSocket& s_;
};

// The server object of a test process: its host links come from `links`; it neither quits nor
// watches client processes, and has no fixed key table. FinalConstruct is the caller's.
inline std::unique_ptr<CWexSocket> MakeLocalSocket(wexsvr::HostLinkFactory links) {
    CWexSocket::Options o;
    o.linkFactory = std::move(links);
    o.quit = [] {};
    o.startWatch = [](pal::HWND, pal::DWORD, pal::DWORD) { return true; };
    o.fixedKeyPath = "/nonexistent";
    return std::make_unique<CWexSocket>(std::move(o));
}

// Makes CWexSocket `socket` the server that MakeServer hands to the client; null: MakeServer
// fails as a class that is not registered.
void SetServerSocket(CWexSocket* socket);

// A server object factory for the client: a LocalServer over the socket set by SetServerSocket.
std::unique_ptr<wexcli::IServerObject> MakeServer(pal::HRESULT* hr);

// A reply message: 220-byte header (big-endian lengths), message text, user body; `flags` lands
// at offset 212 of the header.
std::vector<std::uint8_t> MakeReply(const std::string& body, const std::string& msg = {},
                                    std::uint32_t flags = 0);

}  // namespace wexcli_test
