/*
 * Gives an FTP test a running server, settings that point to it and a record of what the client
 * logs. SetUp starts the server before it fills in the settings, because the address needs the
 * port the server reports. The log sink sorts lines into errors and traces, and the two search
 * helpers read them under the same mutex.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "paltest/ftp_test_server.h"
#include "qbtest.h"
#include "wexclient/ftp/ftp_common.h"

// A loopback FTP server with a read-only folder "ro", a transfer folder and a log folder, and
// the client log caught.
class FtpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = qbtest::MakeTempSubdir(qbtest::PerTest("ftproot"));
        std::filesystem::create_directories(root + "/ro");
        paltest::FtpTestServer::Config config;
        config.root = root;
        config.readOnlyDirs = {root + "/ro"};
        config.anonymous = true;
        server = std::make_unique<paltest::FtpTestServer>(config);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(server->Start());
        address = "127.0.0.1:" + std::to_string(server->port());
        settings.strProject = "Trade";
        settings.strHost = address;
        // The real address comes second, so a lookup has to go past the first entry.
        settings.servers = {"localhost:1", address};
        settings.strTransferDir = qbtest::MakeTempSubdir(qbtest::PerTest("transfer"));
        settings.strLogDir = qbtest::MakeTempSubdir(qbtest::PerTest("log"));
        wexcli::ftp::SetClientLogSink([this](wexcli::ftp::LogKind kind, const std::string& text) {
            std::lock_guard lock(logLock);
            (kind == wexcli::ftp::LogKind::Error ? errors : traces).push_back(text);
        });
    }
    // The sink holds this fixture's pointer, so it must be gone before the fixture is destroyed.
    void TearDown() override { wexcli::ftp::SetClientLogSink(nullptr); }

    // Errors pile up over the whole test, so a text matches no matter which earlier call logged
    // it.
    bool ErrorLogged(const std::string& part) {
        std::lock_guard lock(logLock);
        for (const auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    // Every client log line, to look for a password.
    std::string AllClientLog() {
        std::lock_guard lock(logLock);
        std::string all;
        for (const auto& l : errors)
            all += l + "\n";
        for (const auto& l : traces)
            all += l + "\n";
        return all;
    }

    std::string root, address;
    wexcli::ftp::FtpSettings settings;
    std::unique_ptr<paltest::FtpTestServer> server;
    std::mutex logLock;
    std::vector<std::string> errors, traces;
};
