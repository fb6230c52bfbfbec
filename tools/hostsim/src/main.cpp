// hostsim: a loopback broker host for tests and the local demo. See README.md.

#include "host.h"
#include "host_key.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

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

// Refuses a command line that cannot be followed: every problem is one line on stderr.
class Checker {
public:
    explicit Checker(const QCommandLineParser& p) : p_(p) {}

    bool Ok() const { return ok_; }

    // A whole number within [min, max]; `fallback` when the option is not given.
    int Int(const QString& name, int min, int max, int fallback) {
        if (!p_.isSet(name)) return fallback;
        bool isNumber = false;
        const QString text = p_.value(name);
        const qlonglong v = text.trimmed().toLongLong(&isNumber);
        if (!isNumber || v < min || v > max) {
            Fail("--" + name.toStdString() + ": '" + text.toStdString() + "' is not a number from " +
                 std::to_string(min) + " to " + std::to_string(max));
            return fallback;
        }
        return static_cast<int>(v);
    }

    // The address to listen on: a numeric address as it stands, else a host name resolved, its
    // IPv4 address preferred.
    QString Address(const QString& name) {
        const QString text = p_.value(name).trimmed();
        if (QHostAddress numeric; numeric.setAddress(text)) return numeric.toString();
        if (!text.isEmpty()) {
            const QHostInfo info = QHostInfo::fromName(text);
            std::optional<QHostAddress> pick;
            for (const QHostAddress& a : info.addresses())
                if (!pick || (pick->protocol() != QAbstractSocket::IPv4Protocol &&
                              a.protocol() == QAbstractSocket::IPv4Protocol))
                    pick = a;
            if (pick) return pick->toString();
        }
        Fail("--" + name.toStdString() + ": '" + text.toStdString() +
             "' is neither an address nor a known host name");
        return {};
    }

    // A folder that must exist.
    std::string ExistingDir(const QString& name) {
        const std::string dir = p_.value(name).toStdString();
        std::error_code ec;
        if (p_.isSet(name) && !std::filesystem::is_directory(dir, ec))
            Fail("--" + name.toStdString() + ": no folder '" + dir + "'");
        return dir;
    }

    // A folder that is made when missing.
    std::string MadeDir(const QString& name) {
        const std::string dir = p_.value(name).toStdString();
        if (!p_.isSet(name)) return dir;
        if (dir.empty()) {
            Fail("--" + name.toStdString() + ": no folder given");
            return dir;
        }
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!std::filesystem::is_directory(dir))
            Fail("--" + name.toStdString() + ": cannot make folder '" + dir + "'" +
                 (ec ? ": " + ec.message() : std::string()));
        return dir;
    }

    // A file that can be appended to.
    std::string AppendableFile(const QString& name) {
        const std::string file = p_.value(name).toStdString();
        if (p_.isSet(name) && !std::ofstream(file, std::ios::app))
            Fail("--" + name.toStdString() + ": cannot write '" + file + "'");
        return file;
    }

    void Fail(const std::string& why) {
        std::fprintf(stderr, "hostsim: %s\n", why.c_str());
        ok_ = false;
    }

private:
    const QCommandLineParser& p_;
    bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    // Qt's GLib loop hands out the notices of one wake-up in the order their notifiers were made,
    // so a command on stdin (its notifier made before any link's) is taken before a frame that came
    // in the same wake-up: a command takes effect before what a test does after giving it. Qt's
    // plain Unix loop, a little cheaper a turn, keeps no such order, so it is not used.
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
        {QStringLiteral("quiet-requests"), QStringLiteral("Write no RQ, RP and PB lines.")},
    });
    if (!p.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "hostsim: %s\n", qPrintable(p.errorText()));
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) p.showHelp(0);

    Checker check(p);
    if (!p.positionalArguments().isEmpty())
        check.Fail("unexpected argument '" + p.positionalArguments().front().toStdString() + "'");
    constexpr int kMax = std::numeric_limits<int>::max();
    hostsim::Options opt;
    // 0 is not a port of its own: it asks for a free one.
    opt.port = static_cast<quint16>(check.Int(QStringLiteral("port"), 0, 65535, 0));
    opt.listen = check.Address(QStringLiteral("listen"));
    opt.fixtures = check.ExistingDir(QStringLiteral("fixtures"));
    opt.keyFile = p.value(QStringLiteral("key")).toStdString();
    opt.keyBits = check.Int(QStringLiteral("key-bits"), 512, 16384, 2048);
    opt.exportPubKey = p.value(QStringLiteral("export-pubkey")).toStdString();
    opt.logFile = check.AppendableFile(QStringLiteral("log"));
    opt.recordDir = check.MadeDir(QStringLiteral("record-dir"));
    opt.idleMs = check.Int(QStringLiteral("idle-ms"), 0, kMax, 300000);
    opt.hbUnitMs = check.Int(QStringLiteral("hb-unit-ms"), 1, kMax, 1000);
    opt.tickMs = check.Int(QStringLiteral("tick-ms"), 1, kMax, 100);
    opt.quietRequests = p.isSet(QStringLiteral("quiet-requests"));
    if (!check.Ok()) return 2;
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
