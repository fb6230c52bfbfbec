// The code selection dialog's theme groups over the real road: the portfolio tree asks the
// data object stand-in, which asks hostsim (fixtures "jxiis.port.theme.*") through the PC client
// and QBWexServer; the theme's codes reach the candidates after the tree's pending notice. The
// test runs again in an installation root with zeldata's fabricated code tables.

#include <gtest/gtest.h>

#include <QTimer>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "artefact.h"
#include "codeselect.h"
#include "master_gen.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "zelcontrol/porttree.h"
#include "zelcore_testing.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Column(const pal::CListCtrl& list, int column = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, column));
    return out;
}

// The PC server, hostsim and the data object, staged for the test's own session.
class ThemeRoad {
public:
    bool Start(std::string* error) {
        // The programs this one starts use their own installation's libraries, not the ones of
        // the installation root this test runs in (whose folders a server would take as its own).
        unsetenv("LD_LIBRARY_PATH");
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        const std::string root = qbtest::MakeTempSubdir("server");
        server_ = wexe2e::StageServer(root, QBWEXSERVER_PATH);
        if (!wexe2e::RegisterComObjects(server_, error)) return false;
        const std::string folder = qbtest::MakeTempSubdir("dataobject");
        fs::create_directories(folder + "/System");
        const std::string library = folder + "/" + fs::path(JXDATAOBJECT_PATH).filename().string();
        fs::copy_file(JXDATAOBJECT_PATH, library, fs::copy_options::overwrite_existing);
        std::ofstream(folder + "/System/jxdataobject.ini")
            << "[Server]\nProject=" << wexe2e::kProject
            << "\n[Subjects]\n1=jxiis.port.theme.list\n2=jxiis.port.theme.codes\n[Parts]\nRows=2\n";
        void* handle = dlopen(library.c_str(), RTLD_NOW);
        if (handle == nullptr) return *error = dlerror(), false;
        auto reg = reinterpret_cast<pal::HRESULT (*)()>(dlsym(handle, "DllRegisterServer"));
        if (reg == nullptr || reg() != pal::S_OK) return *error = "data object registration", false;
        host_ = std::make_unique<wexe2e::HostSim>(
            HOSTSIM_PATH, HOSTSIM_FIXTURES, root + "/trade/System Data/HostKey.pem",
            std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"});
        if (host_->Port() <= 0) return *error = "hostsim", false;
        return wexe2e::SetHostAddress(wexe2e::kProject, host_->Port());
    }
    ~ThemeRoad() {
        for (const pal::DWORD pid : pal::Process::FindHolders(server_)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
        host_.reset();
    }
    std::string HostOut() const { return host_ ? host_->Out() : ""; }

private:
    std::string server_;
    std::unique_ptr<wexe2e::HostSim> host_;
};

}  // namespace

TEST(CodeSelectRoad, AThemesCodesArriveAfterThePendingNotice) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            zdtest::WriteMasters(root.SystemData(), {60, 10});
        }))
        return;
    paltest::GuiApp();
    ThemeRoad road;
    std::string error;
    ASSERT_TRUE(road.Start(&error)) << error;
    zctest::TestFacility facility;
    SetZelFacility(&facility);

    CCodeSelectDlg dlg(nullptr);
    dlg.SetUp(PORTTREE_THEME, 0, 0, 0, 50, nullptr, nullptr, "out");
    // The steps run every 20 ms in the dialog's modal loop; each waits at most 30 s.
    const std::vector<std::function<bool()>> steps = {
        // The tree asks the theme list; a theme chosen in the built tree is pending until its
        // codes arrive (hostsim: T01 has A000001 to A000005).
        [&] { return dlg.Tree()->FindItemByKey("BIND_TYPE=2;THEME_CODE=T01", nullptr) != nullptr; },
        [&] { return dlg.Tree()->SelectGroupByKey("BIND_TYPE=2;THEME_CODE=T01") == 1; },
        [&] { return dlg.Candidates().GetItemCount() == 5; },
        [&] {
            EXPECT_EQ(Column(dlg.Candidates()),
                      (std::vector<std::string>{"A000001", "A000002", "A000003", "A000004", "A000005"}));
            EXPECT_EQ(dlg.Candidates().GetItemText(0, 1), zdtest::StockName(1));  // the code table's name
            EXPECT_EQ(dlg.GroupKey(), "bind_result");
            return dlg.Tree()->SelectGroupByKey("BIND_TYPE=2;THEME_CODE=T02") == 1;
        },
        [&] { return dlg.Candidates().GetItemCount() == 2; },
        [&] {
            EXPECT_EQ(Column(dlg.Candidates()), (std::vector<std::string>{"A000010", "A000011"}));
            zcdtest::SaveArtefact(zcdtest::GrabAll(dlg), "codeselect_theme");
            dlg.EndDialog(pal::IDCANCEL);
            return true;
        }};
    std::size_t next = 0;
    auto started = std::chrono::steady_clock::now();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < steps.size() && steps[next]()) {
            ++next;
            started = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
            ADD_FAILURE() << "step " << next << " timed out; hostsim:\n" << road.HostOut();
            dlg.EndDialog(pal::IDCANCEL);
        }
        if (next == steps.size()) timer.stop();
    });
    timer.start(20);
    EXPECT_EQ(dlg.DoModal(), pal::IDCANCEL);
    EXPECT_EQ(next, steps.size());
    SetZelFacility(nullptr);
}
