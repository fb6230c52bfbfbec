// The sign-on component against hostsim through the real PC server: the PIN reset offered at
// sign-on and done at the host, the repeat notices the host publishes, and the log-off when the
// signed-on session loses its link for good.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pal/com.h"
#include "pal/process.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "signon/signon.h"
#include "wexe2e/local_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

constexpr auto kLong = 30s;

// Keeps the events as lines: "result <kind> <message>", "logoff", "notice <flag> <a>|<b>".
class Sink : public pal::com::ComObject<_IExSignOnEvents> {
public:
    std::vector<std::string> events;
    pal::HRESULT OnSignOnResult(pal::LONG kind, pal::BSTR, pal::BSTR message, pal::BSTR) override {
        events.push_back("result " + std::to_string(kind) + " " + pal::com::BstrToCp949(message));
        return pal::S_OK;
    }
    pal::HRESULT OnLogOff() override {
        events.push_back("logoff");
        return pal::S_OK;
    }
    pal::HRESULT OnRepeatNotice(pal::VARIANT_BOOL flag, pal::BSTR a, pal::BSTR b) override {
        events.push_back(std::string("notice ") + (flag ? "1 " : "0 ") + pal::com::BstrToCp949(a) + "|" +
                         pal::com::BstrToCp949(b));
        return pal::S_OK;
    }
};

class SignOnComponent : public testing::Test {
protected:
    void SetUp() override {
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        const std::string root = qbtest::MakeTempSubdir("install");
        server_ = wexe2e::StageServer(root, QBWEXSERVER_PATH);
        std::string error;
        ASSERT_TRUE(wexe2e::RegisterComObjects(server_, &error)) << error;
        void* library = dlopen(EXSIGNON_PATH, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto reg = reinterpret_cast<pal::HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), pal::S_OK);

        // A fixture folder of the test's own: it writes the notices while hostsim runs.
        fixtures_ = qbtest::MakeTempSubdir("fixtures");
        fs::copy(HOSTSIM_FIXTURES, fixtures_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(fixtures_ + "/pb/" + kRepeatNoticeSubject);
        host_ = std::make_unique<wexe2e::HostSim>(
            HOSTSIM_PATH, fixtures_, root + "/trade/System Data/HostKey.pem",
            std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"});
        ASSERT_GT(host_->Port(), 0);
        ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host_->Port()));

        ASSERT_EQ(pal::CoCreateInstance(CLSID_ExSignOn, nullptr, pal::CLSCTX_INPROC_SERVER, IExSignOn::kIid,
                                        component_.put_void()),
                  pal::S_OK);
        sink_ = pal::com::MakeObject<Sink>();
        pal::com::ComPtr<pal::IConnectionPointContainer> container;
        ASSERT_EQ(component_->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void()),
                  pal::S_OK);
        ASSERT_EQ(container->FindConnectionPoint(_IExSignOnEvents::kIid, point_.put()), pal::S_OK);
        ASSERT_EQ(point_->Advise(sink_->GetUnknown(), &cookie_), pal::S_OK);
    }
    void TearDown() override {
        if (point_) point_->Unadvise(cookie_);
        if (component_) component_->Close();
        component_ = {};
        for (const pal::DWORD pid : ServerPids()) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
        host_.reset();
    }

    pal::HRESULT SignOn(const std::string& id) {
        pal::com::Bstr project(wexe2e::kProject), user(id), password("pw1"), none("");
        return component_->SignOn(project.get(), user.get(), password.get(), none.get());
    }
    pal::HRESULT ResetPIN(const std::string& pin) {
        pal::com::Bstr text(pin);
        return component_->ResetPIN(text.get());
    }
    // The next event, waited for; "" when none comes.
    std::string NextEvent() {
        if (!PumpUntil([&] { return sink_->events.size() > seen_; }, kLong)) return "";
        return sink_->events[seen_++];
    }
    bool SignedOn() {
        pal::VARIANT session;
        const bool ok = pal::SUCCEEDED(component_->QuerySession(&session));
        pal::VariantClear(&session);
        return ok;
    }

    // The PC server started from the test's installation.
    std::vector<pal::DWORD> ServerPids() const { return pal::Process::FindHolders(server_); }

    std::string server_, fixtures_;
    std::unique_ptr<wexe2e::HostSim> host_;
    pal::com::ComPtr<IExSignOn> component_;
    pal::com::ComPtr<Sink> sink_;
    pal::com::ComPtr<pal::IConnectionPoint> point_;
    pal::DWORD cookie_ = 0;
    std::size_t seen_ = 0;
};

TEST_F(SignOnComponent, APinResetOfferedAtSignOnIsDoneAtTheHost) {
    // No PIN reset before a session exists.
    EXPECT_EQ(ResetPIN("4821"), pal::E_FAIL);
    ASSERT_EQ(SignOn("pinreset"), pal::S_OK);
    ASSERT_EQ(NextEvent(), "result 3 ");
    EXPECT_EQ(ResetPIN(""), pal::E_INVALIDARG);

    // The host refuses the PIN with its message, then takes another.
    ASSERT_EQ(ResetPIN("0000"), pal::S_OK);
    const std::string refused = NextEvent();
    EXPECT_EQ(refused.rfind("result 0 ", 0), 0u) << refused;
    EXPECT_NE(refused.find("The PIN is too simple."), std::string::npos) << refused;
    ASSERT_EQ(ResetPIN("4821"), pal::S_OK);
    EXPECT_EQ(NextEvent(), "result 1 ");
    EXPECT_TRUE(SignedOn());
    // Both went enciphered.
    EXPECT_EQ(host_->Count({"RQ", "subject=jxots.customer.resetpin.prc", "enc=1"}), 2);
}

TEST_F(SignOnComponent, RepeatNoticesAndTheLogOffWhenTheLinkIsLost) {
    ASSERT_EQ(SignOn("user1"), pal::S_OK);
    ASSERT_EQ(NextEvent(), "result 1 ");
    ASSERT_TRUE(host_->WaitForCount({"SB", std::string("subject=") + kRepeatNoticeSubject}, 1));

    // Two notices: one with the flag set and blank-padded text, one cut short after the flag.
    std::string title = "Signed on elsewhere";
    title.resize(40, ' ');
    qbtest::WriteFile(fixtures_ + "/pb/" + kRepeatNoticeSubject,
                      "data 1" + title + "Your id is in use at 10.1.2.3.\ndata 0\n");
    host_->Command(std::string("publish ") + kRepeatNoticeSubject);
    EXPECT_EQ(NextEvent(), "notice 1 Signed on elsewhere|Your id is in use at 10.1.2.3.");
    EXPECT_EQ(NextEvent(), "notice 0 |");

    // A dropped link is taken up again: the session goes on.
    host_->Command("drop main");
    ASSERT_TRUE(host_->WaitForCount({"READY"}, 2, kLong));
    // The link to the host goes with the PC server: the signed-on session ends, as a log-off.
    const auto servers = ServerPids();
    ASSERT_EQ(servers.size(), 1u);
    pal::Process::Kill(servers[0]);
    EXPECT_EQ(NextEvent(), "logoff");
    EXPECT_FALSE(SignedOn());
    EXPECT_EQ(ResetPIN("4821"), pal::E_FAIL);
}

}  // namespace
