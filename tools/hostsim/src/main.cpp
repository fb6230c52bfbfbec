// hostsim: a loopback broker host for tests and the local demo. See README.md.

#include "host.h"
#include "host_key.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// Reads command lines from standard input; end of input leaves the host running.
class StdinCommands {
public:
    explicit StdinCommands(hostsim::Host& host)
        : host_(host), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Read(); });
    }

private:
    void Read() {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            notifier_.setEnabled(false);
            return;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
        for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            host_.Command(line);
        }
    }

    hostsim::Host& host_;
    QSocketNotifier notifier_;
    std::string pending_;
};

int IntOption(const QCommandLineParser& p, const QString& name, int fallback) {
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hostsim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Loopback broker host for tests and the local demo."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one (printed as LISTEN port=N)."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("listen"), QStringLiteral("Address to listen on."), QStringLiteral("addr"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("fixtures"), QStringLiteral("Fixture folder (rq/ and pb/)."), QStringLiteral("dir")},
        {QStringLiteral("key"),
         QStringLiteral(
             "RSA private key PEM; made and written there when missing. Default: <fixtures>/host_key.pem "
             "when present, else a key in memory."),
         QStringLiteral("file")},
        {QStringLiteral("key-bits"), QStringLiteral("Size of a key that is made."), QStringLiteral("n"),
         QStringLiteral("2048")},
        {QStringLiteral("export-pubkey"),
         QStringLiteral("Write the public key (RSA PUBLIC KEY PEM) to this file."), QStringLiteral("file")},
        {QStringLiteral("log"), QStringLiteral("Also append the event lines, time-stamped, to this file."),
         QStringLiteral("file")},
        {QStringLiteral("record-dir"),
         QStringLiteral("Write the data of every request to <dir>/<subject>.<n> (n from 1 per subject)."),
         QStringLiteral("dir")},
        {QStringLiteral("idle-ms"), QStringLiteral("Quit after this long without a connection; 0 never."),
         QStringLiteral("ms"), QStringLiteral("300000")},
        {QStringLiteral("hb-unit-ms"),
         QStringLiteral("Length of one second of the heartbeat settings the link sends."),
         QStringLiteral("ms"), QStringLiteral("1000")},
        {QStringLiteral("tick-ms"), QStringLiteral("Heartbeat watch period."), QStringLiteral("ms"),
         QStringLiteral("100")},
    });
    p.process(app);

    hostsim::Options opt;
    opt.listen = p.value(QStringLiteral("listen"));
    opt.port = static_cast<quint16>(IntOption(p, QStringLiteral("port"), 0));
    opt.fixtures = p.value(QStringLiteral("fixtures")).toStdString();
    opt.keyFile = p.value(QStringLiteral("key")).toStdString();
    opt.keyBits = IntOption(p, QStringLiteral("key-bits"), 2048);
    opt.exportPubKey = p.value(QStringLiteral("export-pubkey")).toStdString();
    opt.logFile = p.value(QStringLiteral("log")).toStdString();
    opt.recordDir = p.value(QStringLiteral("record-dir")).toStdString();
    opt.idleMs = IntOption(p, QStringLiteral("idle-ms"), 300000);
    opt.hbUnitMs = std::max(1, IntOption(p, QStringLiteral("hb-unit-ms"), 1000));
    opt.tickMs = std::max(1, IntOption(p, QStringLiteral("tick-ms"), 100));
    if (opt.keyFile.empty() && !opt.fixtures.empty()) {
        const std::string candidate = opt.fixtures + "/host_key.pem";
        if (std::ifstream(candidate).good()) opt.keyFile = candidate;
    }

    std::string error;
    auto key = hostsim::HostKey::LoadOrCreate(opt.keyFile, opt.keyBits, &error);
    if (!key) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return 2;
    }
    if (!opt.exportPubKey.empty()) {
        std::ofstream out(opt.exportPubKey, std::ios::binary | std::ios::trunc);
        out << key->PublicPem();
        if (!out) {
            std::fprintf(stderr, "hostsim: cannot write %s\n", opt.exportPubKey.c_str());
            return 2;
        }
    }

    hostsim::Host host(opt, std::move(key));
    if (!host.Start()) return 2;
    StdinCommands commands(host);
    return app.exec();
}
