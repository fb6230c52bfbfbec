#pragma once

// The simulated broker host: accepts host links, runs the login handshake, keeps the
// heartbeat the link asks for, answers requests and serves publications from fixtures, and
// misbehaves on command. Every event is reported as one line (see README.md).

#include "fixtures.h"
#include "host_key.h"

#include "wexlink/frame_cutter.h"
#include "wexlink/records.h"
#include "wexshare/session_cipher.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

struct Options {
    QString listen = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    std::string fixtures;
    std::string keyFile;
    std::string exportPubKey;
    std::string logFile;
    std::string recordDir;  // request data written to <dir>/<subject>.<n>; "" = none
    int keyBits = 2048;
    int idleMs = 300000;         // no connection for this long: quit (0 = never)
    int hbUnitMs = 1000;         // length of one heartbeat "second"
    int tickMs = 100;            // heartbeat watch period
    bool quietRequests = false;  // no RQ, RP and PB lines (a benchmark's many requests and records)
};

class Host : public QObject {
public:
    Host(Options options, std::unique_ptr<HostKey> key);
    ~Host() override;

    // Starts listening; false (with a line on stderr) when the port cannot be taken.
    bool Start();
    // Runs one command line ("quit", "drop main", ...).
    void Command(const std::string& line);

private:
    enum class Role { Pending, Main, Second };

    struct Session {
        std::uint16_t mid = 0;
        std::array<std::uint8_t, 16> key{};
        wexshare::SessionCipher cipher;
        std::uint32_t hbInterval = 0;
        std::uint32_t hbTimeout = 0;
        bool hbSet = false;
        // The subscriptions of the session's main and second link: they outlive a connection,
        // so a reconnection under the session's MID finds them as the host keeps them.
        std::array<std::set<std::string>, 2> subjects;
    };

    // A link is a plain non-blocking socket: its frames are read and its replies written with one
    // call each, straight from the loop's notice, with nothing buffered in between.
    struct Conn {
        int id = 0;
        int fd = -1;  // -1 once closed
        QHostAddress peer;
        std::unique_ptr<QSocketNotifier> readable;
        std::unique_ptr<QSocketNotifier> writable;  // enabled while `unsent` holds bytes
        std::string unsent;  // bytes the kernel has not taken yet; they go before any new ones
        wexlink::FrameCutter cutter;
        Role role = Role::Pending;
        std::uint8_t a = 0, b = 0;
        std::uint16_t mid = 0;
        bool silent = false;
        bool closed = false;
        qint64 lastRecv = 0, lastSend = 0;
        std::uint16_t pbSeq = 0;
    };

    // Takes the listener's connections as plain descriptors.
    class Listener : public QTcpServer {
    public:
        std::function<void(qintptr)> onAccept;

    protected:
        void incomingConnection(qintptr fd) override { onAccept(fd); }
    };

    void OnAccept(int fd);
    void OnReadable(Conn& c);
    void OnWritable(Conn& c);
    // Closes the link at once (also when its peer has closed it); what is still unsent is
    // dropped. Reports DISCONNECT.
    void Abort(Conn& c);
    // Watches the link until `unsent` has gone out.
    void WatchWritable(Conn& c);
    // Writes `unsent`, then `size` bytes of `data` behind it; what the kernel does not take now
    // waits for the link to become writable.
    void Write(Conn& c, const char* data, std::size_t size);
    void OnTick();

    void HandleFrame(Conn& c, std::span<const std::uint8_t> f);
    void HandleControl(Conn& c, std::span<const std::uint8_t> f);
    void HandleAnswer(Conn& c, std::span<const std::uint8_t> f);
    void HandleRequest(Conn& c, std::span<const std::uint8_t> f);
    // A request read and deciphered, waiting for its answer (`hold`) or being answered.
    struct HeldRequest {
        int connId = 0;
        std::array<std::uint8_t, sizeof(wexlink::WexRqHeader)> header{};  // the request frame's header
        std::vector<std::uint8_t> svc;                                    // the reply's service header
        std::string subject;
        std::string data;
        bool enc = false;
    };
    // Answers a request from its subject's fixture.
    void Answer(Conn& c, const HeldRequest& rq);
    void HandleList(Conn& c, std::span<const std::uint8_t> f);
    void Subscribe(Conn& c, const std::string& subject, const char* how);
    void Cancel(Conn& c, const std::string& subject, const char* how);

    void SendChallenge(Conn& c);
    void SendValidate(Conn& c, std::uint16_t result, std::uint16_t mid, std::uint16_t code);
    void SendReply(Conn& c, const std::uint8_t* rqHeader, const std::vector<std::uint8_t>& svc,
                   const std::vector<std::string_view>& pieces, bool error, Session* cipher,
                   bool compressed = false, bool continues = false, bool uncapped = false,
                   std::string_view text = {});
    // The session-record fields and secret-field pairs of a request body, for its event line.
    static std::string SessionFields(const std::vector<std::uint8_t>& body);
    // The subscriptions of a link: its session's, for the link's role; null before validation.
    std::set<std::string>* SubjectsOf(const Conn& c);
    bool Reaches(const Conn& c, const std::string& subject);
    // Starts a subject's stream on a link from its first publication; a run of it already going
    // there ends (one run of a subject a link at a time).
    void StartStream(int connId, const std::string& subject);
    // Sends the stream's publications from `from` on while `run` is the link's current run.
    void PublishStream(int connId, const std::string& subject, std::size_t from, std::uint64_t run);
    // Appends one publication frame of `data` on the link to `out`, its sequence number taken
    // from the link; the frame's offset in `out`.
    std::size_t AppendPublication(Conn& c, const std::string& subject, std::string_view data,
                                  std::vector<std::uint8_t>& out);
    // `pace`: publications of stamped records at a steady rate (see OnPace).
    void StartPace(const std::string& subject, long rate, long ms);
    void OnPace();
    // Queues bytes on the link; they go out on the event loop's next turn.
    void Send(Conn& c, const std::vector<std::uint8_t>& bytes);
    // Writes bytes at once (replies and publications), after the event lines logged so far.
    void SendNow(Conn& c, const std::vector<std::uint8_t>& bytes);

    Session* SessionOf(const Conn& c);
    Conn* FindConn(int id);
    std::vector<Conn*> Targets(const std::string& which);
    void RunCommand(const std::string& line);
    void Log(const std::string& line);
    void FlushLog();
    void Record(const std::string& subject, const std::string& data);
    void Quit(const char* reason);

    Options opt_;
    std::unique_ptr<HostKey> key_;
    std::string pubPem_;
    Fixtures fixtures_;
    Listener server_;
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 lastActivity_ = 0;
    int nextConnId_ = 1;
    std::uint16_t nextMid_ = 101;
    std::map<int, std::unique_ptr<Conn>> conns_;
    std::map<std::uint16_t, std::unique_ptr<Session>> sessions_;
    std::uint16_t refuseCode_ = 0;
    int refuseCount_ = 0;
    int shortChallenges_ = 0;                // the next challenges carry only the control header
    std::optional<std::string> clientIp_;    // the client address validations report; none: the peer's
    std::size_t oversize_ = 0;               // the next reply goes in one part of this many body bytes
    std::set<std::string> held_;             // subjects whose requests wait for `release`
    std::vector<HeldRequest> heldRequests_;  // in the order they came
    std::FILE* log_ = nullptr;
    std::string out_, logOut_;             // event lines not written yet (stdout, the --log file)
    std::map<std::string, int> recorded_;  // requests recorded per subject
    std::map<std::pair<int, std::string>, std::uint64_t> streamRuns_;  // (link, subject) -> its run
    std::uint64_t nextRun_ = 1;
    // The repeating streams a `publish` started: the market goes on whoever listens, so a link
    // that subscribes to one of them (or to a pattern that matches it) later, or resumes a session
    // that had, joins it, as the links there at the `publish` did.
    std::set<std::string> onAir_;
    void JoinOnAir(const Conn& c);

    struct Pace {
        std::string subject;
        long rate = 0;     // records per second
        qint64 endNs = 0;  // on the monotonic clock
        qint64 startNs = 0;
        long sent = 0;
    };
    Pace pace_;
    QTimer paceTimer_;
    bool paceConnected_ = false;
};

}  // namespace hostsim
