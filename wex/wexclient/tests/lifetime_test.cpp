// The process's connection manager lives as long as a client object of the process does, and no
// longer than the delivery it runs: a requester that lets go of its last client object from
// inside an event of that object does not take the manager away under its own running code.
// The events reach the objects live when they began, whatever a sink releases or makes meanwhile,
// and a link made inside the notice of a lost one is open.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/com.h"
#include "paltest/recorder.h"
#include "wexclient/izuzezedudaro.h"
#include "wexclient/smart_client.h"
#include "wexclient_test/local_server.h"
#include "wexserver/wex_socket.h"
#include "wexshare/mng_recvq.h"

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object);

namespace {

using namespace std::chrono_literals;

pal::com::ComPtr<IZuzezeDudaro> MakeClientObject() {
    pal::com::ComPtr<pal::IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_ZuzezeDudaro, pal::IID_IClassFactory, factory.put_void()), pal::S_OK);
    pal::com::ComPtr<IZuzezeDudaro> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IZuzezeDudaro::kIid, object.put_void()), pal::S_OK);
    return object;
}

pal::DWORD Advise(IZuzezeDudaro* object, const pal::IID& iid, pal::IUnknown* sink) {
    pal::com::ComPtr<pal::IConnectionPointContainer> container;
    EXPECT_EQ(object->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void()), pal::S_OK);
    pal::com::ComPtr<pal::IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(iid, point.put()), pal::S_OK);
    pal::DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink, &cookie), pal::S_OK);
    return cookie;
}

// A data sink that only its object holds: it goes with the object, and notes whether the
// process's manager still existed then.
class Witness final : public pal::com::ComObject<IDataIOEvents> {
public:
    explicit Witness(int* managerWhenObjectWent) : m_out(managerWhenObjectWent) {}
    ~Witness() override { *m_out = wexcli::CSmartClient::HasInstance() ? 1 : 0; }
    pal::HRESULT EvtEmpSignAOChang(pal::LONG, pal::VARIANT) override { return pal::S_OK; }
    pal::HRESULT EvtCustSignAOChang(pal::LONG, pal::VARIANT) override { return pal::S_OK; }
    pal::HRESULT EvtSetData(pal::LONG, pal::VARIANT, pal::VARIANT) override { return pal::S_OK; }

private:
    int* m_out;
};

// A sink that lets go of the last reference to its client object when an event comes (and may
// make a new object there).
class ReleasingSink final : public pal::com::ComObject<IPCWexEvents> {
public:
    pal::HRESULT EvtReceiveRP(pal::LONG, pal::LONG, pal::VARIANT, pal::LONG, pal::BSTR, pal::BSTR) override {
        ++events;
        Drop();
        return pal::S_OK;
    }
    pal::HRESULT EvtReceivePB(pal::LONG, pal::VARIANT, pal::LONG, pal::SHORT, pal::SHORT) override {
        return pal::S_OK;
    }
    pal::HRESULT EvtDisConnected() override { return pal::S_OK; }
    pal::HRESULT EvtServerHang(pal::LONG) override {
        ++events;
        Drop();
        return pal::S_OK;
    }
    pal::HRESULT EvtAsyncFileDown(pal::LONG, pal::LONG) override { return pal::S_OK; }

    void Drop() {
        if (!owner) return;
        owner.reset();
        managerAfterRelease = wexcli::CSmartClient::HasInstance() ? 1 : 0;
        if (makeAnother) another = MakeClientObject();
    }

    pal::com::ComPtr<IZuzezeDudaro> owner;
    bool makeAnother = false;
    pal::com::ComPtr<IZuzezeDudaro> another;
    int events = 0;
    int managerAfterRelease = -1;  // -1: the sink never let go
};

// The server of the test process, reached through the process's own manager.
class LocalServer {
public:
    LocalServer() {
        socket = wexcli_test::MakeLocalSocket([this] {
            auto l = std::make_unique<wexcli_test::QueueLink>();
            link = l.get();
            return l;
        });
        EXPECT_EQ(socket->FinalConstruct(), pal::S_OK);
        wexcli_test::SetServerSocket(socket.get());
        wexcli::SetServerObjectFactory(&wexcli_test::MakeServer);
    }
    ~LocalServer() {
        wexcli::CSmartClient::DestroyInstance();
        wexcli::SetServerObjectFactory(nullptr);
        wexcli_test::SetServerSocket(nullptr);
        socket->FinalRelease();
    }
    // The server hands the client's queue a single-part reply to the last request.
    void Reply() const {
        auto slot = std::make_unique<wexshare::MEM_RP_SLOT>();
        const std::vector<std::uint8_t> reply = wexcli_test::MakeReply("BODY", "ok");
        slot->lIndexID = static_cast<std::int32_t>(link->last.inx);
        slot->lRqID = link->nextId;
        slot->lDataLen = static_cast<std::int32_t>(reply.size());
        std::strcpy(slot->szSubject, link->last.subject.c_str());
        std::memcpy(slot->szData, reply.data(), reply.size());
        ASSERT_GE(link->recvq.AddRP(link->cookie, slot.get()), 0);
    }

    std::unique_ptr<CWexSocket> socket;
    wexcli_test::QueueLink* link = nullptr;
};

// Each road by which the manager reaches an event sink; the sink lets go of the process's last
// client object there. The manager is still there when the object goes, and goes once the
// delivery has returned; unless the sink made a new object meanwhile, which keeps it.
TEST(ClientLifetime, TheLastObjectReleasedInsideAnEventOutlivesTheDelivery) {
    enum class Road { SyncReply, PostedReply, FailedRequests, ServerHang };
    struct Row {
        const char* name;
        Road road;
        bool makeAnother;
    };
    const Row rows[] = {
        {"synchronous reply (EvtReceiveRP)", Road::SyncReply, false},
        {"posted reply (EvtReceiveRP from the reply window)", Road::PostedReply, false},
        {"requests failed by the server's death (EvtReceiveRP)", Road::FailedRequests, false},
        {"server's death told (EvtServerHang)", Road::ServerHang, false},
        {"server's death told, a new object made inside", Road::ServerHang, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LocalServer server;
        int managerWhenObjectWent = -1;
        auto sink = pal::com::MakeObject<ReleasingSink>();
        sink->makeAnother = row.makeAnother;
        {
            pal::com::ComPtr<IZuzezeDudaro> object = MakeClientObject();
            const pal::DWORD cookie = Advise(object.get(), IID_IPCWexEvents, sink.get());
            ASSERT_NE(cookie, 0u);
            ASSERT_NE(Advise(object.get(), IID_IDataIOEvents,
                             pal::com::MakeObject<Witness>(&managerWhenObjectWent).get()),
                      0u);
            pal::com::Bstr key(wexcli_test::kKey), prj(std::string("Trade")), addr(std::string("127.0.0.1"));
            ASSERT_EQ(object->Connect(key.get(), prj.get(), addr.get(), 7000), pal::S_OK);
            // Receive type 2: the event sink named by its cookie. Request flag 1 delivers at once,
            // 0 through the reply window. Two requests wait, so that the failure of the second
            // comes after the object went.
            const int requests = row.road == Road::FailedRequests ? 2 : row.road == Road::ServerHang ? 0 : 1;
            char body[] = "abc";
            pal::VARIANT buf;
            buf.vt = pal::VT_I8;
            buf.llVal = static_cast<pal::LONGLONG>(reinterpret_cast<std::intptr_t>(body));
            pal::com::Bstr subject(std::string("jxots.acct.inq"));
            for (int i = 0; i < requests; ++i) {
                pal::LONG id = 0;
                ASSERT_EQ(object->SendZovRQ(static_cast<pal::LONG>(cookie), 2, subject.get(), buf, 3, 0, 5,
                                            pal::VARIANT_TRUE, row.road == Road::SyncReply ? 1 : 0, &id),
                          pal::S_OK);
            }
            sink->owner = std::move(object);
        }
        if (row.road == Road::SyncReply || row.road == Road::PostedReply) {
            server.Reply();
            ASSERT_TRUE(paltest::PumpUntil([&] { return sink->events > 0; }, 10000ms));
        } else {
            // What the queue's alive check calls when the server process has gone.
            wexcli::CSmartClient::GetInstance().OnServerDead(0);
        }
        EXPECT_EQ(sink->events, 1);
        EXPECT_EQ(sink->managerAfterRelease, 1);
        EXPECT_EQ(managerWhenObjectWent, 1) << "the manager was destroyed inside its own delivery";
        paltest::PumpFor(100ms);
        EXPECT_EQ(wexcli::CSmartClient::HasInstance(), row.makeAnother);
        sink->another.reset();
        EXPECT_FALSE(wexcli::CSmartClient::HasInstance());
    }
}

// A data sink that counts its events and, on the first, does what the test gives it.
class DataSink final : public pal::com::ComObject<IDataIOEvents> {
public:
    pal::HRESULT EvtEmpSignAOChang(pal::LONG, pal::VARIANT) override { return pal::S_OK; }
    pal::HRESULT EvtCustSignAOChang(pal::LONG, pal::VARIANT) override { return pal::S_OK; }
    pal::HRESULT EvtSetData(pal::LONG, pal::VARIANT, pal::VARIANT) override {
        if (++events == 1 && onFirst) onFirst();
        return pal::S_OK;
    }
    std::function<void()> onFirst;
    int events = 0;
};

// The first object's sink lets go of the second object and makes a third one: neither hears of
// the event under way, and the walk over the objects never reaches one that has gone.
TEST(ClientLifetime, AnEventReachesTheObjectsLiveWhenItBeganAndStillLive) {
    auto sa = pal::com::MakeObject<DataSink>(), sb = pal::com::MakeObject<DataSink>(),
         sc = pal::com::MakeObject<DataSink>();
    pal::com::ComPtr<IZuzezeDudaro> a = MakeClientObject(), b = MakeClientObject(), c;
    ASSERT_NE(Advise(a.get(), IID_IDataIOEvents, sa.get()), 0u);
    ASSERT_NE(Advise(b.get(), IID_IDataIOEvents, sb.get()), 0u);
    sa->onFirst = [&] {
        b.reset();
        c = MakeClientObject();
        Advise(c.get(), IID_IDataIOEvents, sc.get());
    };
    pal::VARIANT name, value;
    name.vt = value.vt = pal::VT_BSTR;
    pal::com::Bstr n(std::string("walk")), v(std::string("1"));
    name.bstrVal = n.get();
    value.bstrVal = v.get();
    // Key 69 is kept by the manager itself and told to every object.
    ASSERT_EQ(a->SetData(69, name, value), pal::S_OK);
    EXPECT_EQ(sa->events, 1);
    EXPECT_EQ(sb->events, 0) << "an object let go during the event was still called";
    EXPECT_EQ(sc->events, 0) << "an object made during the event was called";
    // The next event reaches the objects of the process as they are now.
    ASSERT_EQ(a->SetData(69, name, value), pal::S_OK);
    EXPECT_EQ(sa->events, 2);
    EXPECT_EQ(sc->events, 1);
    a.reset();
    c.reset();
    EXPECT_FALSE(wexcli::CSmartClient::HasInstance());
}

// An application without a window of its own hears of a lost host link through EvtServerHang and
// connects again from inside that event. The new link is open: a later loss of it is told again.
class ReconnectingHub final : public wexcli::IEventHub {
public:
    std::int32_t FireReceiveRP(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, const std::string&,
                               const std::string&, const void*) override {
        return pal::S_OK;
    }
    std::int32_t FireReceivePB(std::uint32_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t,
                               const void*) override {
        return pal::S_OK;
    }
    void FireServerHang(std::int32_t) override {
        ++hangs;
        if (reconnect) {
            reconnect = false;
            connectResult = client->Connect(wexcli_test::kKey, "Trade", "127.0.0.1", 7000);
        }
    }
    void FireEmpSignAOChang(std::int32_t, const wexsvr::ShareVar&) override {}
    void FireSetData(std::int32_t, const wexsvr::ShareVar&, const wexsvr::ShareVar&) override {}

    wexcli::CSmartClient* client = nullptr;
    bool reconnect = true;
    pal::HRESULT connectResult = pal::E_UNEXPECTED;
    int hangs = 0;
};

TEST(ClientReentry, AConnectInsideTheLinkNoticeLeavesTheNewLinkOpen) {
    auto socket = wexcli_test::MakeLocalSocket([] { return std::make_unique<wexcli_test::QueueLink>(); });
    ASSERT_EQ(socket->FinalConstruct(), pal::S_OK);
    wexcli_test::SetServerSocket(socket.get());
    {
        wexcli::CSmartClient client(
            wexcli::CSmartClient::Options{&wexcli_test::MakeServer, "/nonexistent", false});
        ReconnectingHub hub;
        hub.client = &client;
        client.SetEventHub(&hub);
        ASSERT_EQ(client.Connect(wexcli_test::kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
        // The host link is lost (DISCONNECT_TCPMSG at the notify window); the application connects
        // again from inside the notice.
        client.DisconnectProcess();
        ASSERT_EQ(hub.hangs, 1);
        ASSERT_EQ(hub.connectResult, pal::S_OK);
        EXPECT_FALSE(client.IsLinkClosed()) << "the link made inside the notice is reported closed";
        // The new link is lost in its turn: the application hears of it.
        client.DisconnectProcess();
        EXPECT_EQ(hub.hangs, 2);
        EXPECT_TRUE(client.IsLinkClosed());
        client.Close();
    }
    wexcli_test::SetServerSocket(nullptr);
    socket->FinalRelease();
}

}  // namespace
