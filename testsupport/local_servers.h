#pragma once

// A test installation signed on against local servers, as the end-to-end tests of the launcher
// and of the main program set it up: the installation (the PC server, copies of the client
// libraries, the launcher and the updaters), hostsim as the host, the loopback download server
// with an empty release, the server lists that point at both, and the launcher started with the
// sign-on switches. Every folder is the running test's own and the registry starts empty, so
// the tests of one run meet nothing an earlier one left.
//
// Waits pump Qt events: the test program's QCoreApplication must exist (paltest's test app).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pal/types.h"
#include "paltest/net_peers.h"
#include "wexe2e/local_host.h"

namespace qbtest {

class LocalServersTest : public testing::Test {
protected:
    // The installation with the launcher and the updaters, and the download server; a derived
    // SetUp calls it first and stops on a fatal failure (HasFatalFailure()).
    void SetUp() override;
    // Ends the programs and the host, and takes back the environment the test set.
    void TearDown() override;

    // Copies files of the build (programs, libraries) into the installation under their names.
    void CopyFromBuild(const std::vector<std::string>& names);
    // The main program in the installation: QBMain and its libraries, the installation's folder in
    // the registry (for the relaunch), the launcher's announcement and base link from the download
    // server, Qt offscreen, and the program's debug output in a file of the test (Debug()).
    void StageMainProgram();
    // A copy of the shipped host fixtures in a folder of the test (fixtures_), for a test that adds
    // to them; the host then signs with the copy's key.
    void CopyHostFixtures();
    // Starts hostsim on loopback over fixtures_ (the shipped fixtures without a copy) with its
    // quick clock, then `more` arguments.
    void StartHost(const std::vector<std::string>& more = {});
    // The server lists: the host on loopback and the download server, whose ports the launcher
    // tries in the given order (the first is the listed one); `extra` lines end the [TEST] section.
    void WriteServerFiles(const std::vector<int>& download_ports, const std::string& extra = "");

    // The user's folders of the test for the programs started (desktop entries land there).
    std::vector<std::string> UserEnv() const;
    // Starts the launcher as a user's desktop entry does, with the sign-on switches; the password
    // travels in a file of the user's runtime folder. `more_env` adds to UserEnv().
    pal::DWORD StartLauncher(const std::string& id, const std::string& password,
                             const std::vector<std::string>& more_env = {});
    // Ends this session's launcher, main program, updaters and PC server.
    static void EndPrograms();

    // The launch key the launcher leaves for the main program ("<none>" without one).
    std::string LaunchKey() const;
    std::string Debug() const;
    bool WaitDebug(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(90));
    // Where the download server writes the requests it served.
    std::string RequestsLog() const;

    std::string home_, root_, trade_, www_, fixtures_, debug_;
    std::unique_ptr<wexe2e::HostSim> host_;
    std::unique_ptr<paltest::HttpTestServer> http_;
};

}  // namespace qbtest
