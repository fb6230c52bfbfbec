#include "host.h"

#include "pal/tcp_write.h"
#include "wexlink/records.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTime>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

using namespace wexlink;

namespace hostsim {

namespace {

// Part codes of a reply frame (byte 19): a reply in one frame, a part that further parts
// follow, and the part that ends a reply of several.
constexpr std::uint8_t PART_SINGLE = 0;
constexpr std::uint8_t PART_CONT = 1;
constexpr std::uint8_t PART_LAST = 2;

// The bytes of a stream's first write, and the most that one write of it takes (each write
// takes twice the last up to that).
constexpr std::size_t kFirstWrite = 4 * 1024;
constexpr std::size_t kLargestWrite = 64 * 1024;

std::vector<std::uint8_t> ControlFrame(std::size_t size, std::uint32_t code, std::uint16_t mid) {
    std::vector<std::uint8_t> f(size, 0);
    PutBE32(f.data(), static_cast<std::uint32_t>(size));
    f[4] = FRAME_CONTROL;
    PutBE16(&f[5], mid);
    PutBE32(&f[62], code);
    return f;
}

std::string Subject(const std::uint8_t* field) {
    const char* s = reinterpret_cast<const char*>(field);
    return std::string(s, SubjectLength(s));
}

const char* RoleName(int role) {
    static const char* const names[] = {"pending", "main", "second"};
    return names[role];
}

std::string Hex(std::uint32_t v) {
    std::ostringstream os;
    os << std::hex << v;
    return os.str();
}

// Compressed request data: the original length (big-endian, at most MAX_UNCOMPRESSED) and the
// zlib stream, which must give exactly that many bytes.
constexpr std::uint8_t SVC_FLAG_COMPRESSED = 0x01;
// An answer that goes on in a further request; the requester sees user-flag bit 31.
constexpr std::uint8_t SVC_FLAG_CONTINUES = 0x40;
constexpr std::uint32_t MAX_UNCOMPRESSED = 1u << 20;

bool Uncompress(const std::string& packed, std::string* out) {
    if (packed.size() < 4) return false;
    const std::uint32_t original = GetBE32(reinterpret_cast<const std::uint8_t*>(packed.data()));
    if (original > MAX_UNCOMPRESSED) return false;
    out->assign(original, '\0');
    uLongf n = original;
    if (uncompress(reinterpret_cast<Bytef*>(out->data()), &n,
                   reinterpret_cast<const Bytef*>(packed.data()) + 4,
                   static_cast<uLong>(packed.size() - 4)) != Z_OK ||
        n != original)
        return false;
    return true;
}

// The client's form of a compressed body: the original length (big-endian), then zlib data.
std::string Compress(const std::string& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::string out(4 + n, '\0');
    PutBE32(reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::uint32_t>(data.size()));
    compress(reinterpret_cast<Bytef*>(out.data()) + 4, &n, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(4 + n);
    return out;
}

// Cuts `data` into `count` pieces of nearly equal size (at least one byte each when it can).
std::vector<std::string> CutEvenly(const std::string& data, std::size_t count) {
    count = std::max<std::size_t>(1, std::min(count, data.size()));
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t to = data.size() * (i + 1) / count;
        pieces.push_back(data.substr(from, to - from));
        from = to;
    }
    return pieces;
}

qint64 MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Writes the stamp of a stamped stream over the first kStampBytes of each body at `bodies` of
// `batch`: the time now, as a paced record carries its due time, the publication's number in its
// stream, and no lateness.
void StampBodies(std::vector<std::uint8_t>& batch,
                 const std::vector<std::pair<std::size_t, std::size_t>>& bodies) {
    const qint64 now = MonotonicNs();
    for (const auto& [at, number] : bodies) {
        char stamp[kStampBytes + 1];
        std::snprintf(stamp, sizeof stamp, "T%016llx pace %08zu+%08d", static_cast<unsigned long long>(now),
                      number % 100000000, 0);
        std::memcpy(batch.data() + at, stamp, kStampBytes);
    }
}

}  // namespace

Host::Host(Options options, std::unique_ptr<HostKey> key)
    : opt_(std::move(options)), key_(std::move(key)), fixtures_(opt_.fixtures) {
    pubPem_ = key_->PublicPem();
    clock_.start();
    if (!opt_.logFile.empty()) log_ = std::fopen(opt_.logFile.c_str(), "a");
    server_.onAccept = [this](qintptr fd) {
        OnAccept(static_cast<int>(fd));
        FlushLog();
    };
    connect(&tick_, &QTimer::timeout, this, [this] {
        OnTick();
        FlushLog();
    });
}

Host::~Host() {
    FlushLog();
    if (log_) std::fclose(log_);
}

bool Host::Start() {
    if (!server_.listen(QHostAddress(opt_.listen), opt_.port)) {
        std::fprintf(stderr, "hostsim: cannot listen on %s:%u: %s\n", qPrintable(opt_.listen), opt_.port,
                     qPrintable(server_.errorString()));
        return false;
    }
    Log("PUBKEY sha256=" + key_->Fingerprint() + " bits=" + std::to_string(key_->Size() * 8));
    Log("LISTEN port=" + std::to_string(server_.serverPort()));
    FlushLog();
    tick_.start(opt_.tickMs);
    lastActivity_ = clock_.elapsed();
    return true;
}

// Lines are gathered and written in one go when the event that made them has been handled, or
// before bytes go out at once (SendNow): a peer that sees bytes can find the lines that led to
// them. Queued bytes (Send) leave on a later turn, after the lines.
void Host::Log(const std::string& line) {
    out_ += line;
    out_ += '\n';
    if (log_) {
        logOut_ += std::to_string(clock_.elapsed());
        logOut_ += ' ';
        logOut_ += line;
        logOut_ += '\n';
    }
}

void Host::FlushLog() {
    if (!out_.empty()) {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        std::fflush(stdout);
        out_.clear();
    }
    if (!logOut_.empty()) {
        std::fwrite(logOut_.data(), 1, logOut_.size(), log_);
        std::fflush(log_);
        logOut_.clear();
    }
}

void Host::Record(const std::string& subject, const std::string& data) {
    if (subject.empty() || subject.find('/') != std::string::npos || subject == "." || subject == "..") {
        Log("RECORDFAIL subject=" + subject);
        return;
    }
    const int n = ++recorded_[subject];
    const std::string path = opt_.recordDir + "/" + subject + "." + std::to_string(n);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    Log(std::string(out ? "RECORD" : "RECORDFAIL") + " subject=" + subject + " n=" + std::to_string(n) +
        " len=" + std::to_string(data.size()));
}

void Host::Quit(const char* reason) {
    Log(std::string("QUIT reason=") + reason);
    FlushLog();
    for (auto& [id, c] : conns_)
        if (!c->closed) Abort(*c);
    QCoreApplication::exit(0);
}

Host::Conn* Host::FindConn(int id) {
    const auto it = conns_.find(id);
    return it == conns_.end() || it->second->closed ? nullptr : it->second.get();
}

Host::Session* Host::SessionOf(const Conn& c) {
    if (c.role == Role::Pending) return nullptr;
    const auto it = sessions_.find(c.mid);
    return it == sessions_.end() ? nullptr : it->second.get();
}

// Queued bytes leave when the loop next finds the link writable, after the lines of the event
// that queued them.
void Host::Send(Conn& c, const std::vector<std::uint8_t>& bytes) {
    if (c.silent || c.closed) return;
    c.unsent.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    WatchWritable(c);
    c.lastSend = clock_.elapsed();
}

void Host::SendNow(Conn& c, const std::vector<std::uint8_t>& bytes) {
    if (c.silent || c.closed) return;
    FlushLog();
    Write(c, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    c.lastSend = clock_.elapsed();
}

void Host::Write(Conn& c, const char* data, std::size_t size) {
    if (c.fd < 0) return;
    if (!c.unsent.empty()) {
        c.unsent.append(data, size);
        OnWritable(c);
        return;
    }
    const ssize_t n = pal::SendNow(c.fd, data, size);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;  // broken: the read side reports it
    const std::size_t taken = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (taken == size) return;
    c.unsent.assign(data + taken, size - taken);
    WatchWritable(c);
}

void Host::WatchWritable(Conn& c) {
    if (c.fd < 0) return;
    if (!c.writable) {
        c.writable = std::make_unique<QSocketNotifier>(c.fd, QSocketNotifier::Write);
        const int id = c.id;
        connect(c.writable.get(), &QSocketNotifier::activated, this, [this, id] {
            if (Conn* cc = FindConn(id)) OnWritable(*cc);
        });
    }
    c.writable->setEnabled(true);
}

void Host::OnWritable(Conn& c) {
    std::size_t taken = 0;
    while (taken < c.unsent.size()) {
        const ssize_t n = pal::SendNow(c.fd, c.unsent.data() + taken, c.unsent.size() - taken);
        if (n < 0) {
            // A broken link keeps nothing; its end is reported by the read side.
            if (errno != EAGAIN && errno != EWOULDBLOCK) taken = c.unsent.size();
            break;
        }
        taken += static_cast<std::size_t>(n);
    }
    c.unsent.erase(0, taken);
    if (c.unsent.empty() && c.writable) c.writable->setEnabled(false);
    if (!c.unsent.empty()) WatchWritable(c);
}

// ---- Connections ----

void Host::OnAccept(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Conn>();
    c->id = nextConnId_++;
    c->fd = fd;
    sockaddr_storage peer{};
    socklen_t peerLen = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0) {
        c->peer = QHostAddress(reinterpret_cast<const sockaddr*>(&peer));
        if (peer.ss_family == AF_INET6)
            if (const auto scope = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_scope_id; scope != 0)
                c->peer.setScopeId(QString::number(scope));
    }
    c->lastRecv = c->lastSend = clock_.elapsed();
    const int id = c->id;
    c->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(c->readable.get(), &QSocketNotifier::activated, this, [this, id] {
        if (Conn* cc = FindConn(id)) OnReadable(*cc);
        FlushLog();
    });
    Conn& ref = *c;
    conns_[id] = std::move(c);
    Log("ACCEPT conn=" + std::to_string(id) + " peer=" + ref.peer.toString().toStdString());
    SendChallenge(ref);
}

void Host::Abort(Conn& c) {
    if (c.closed) return;
    c.closed = true;
    // The notifiers go with the connection, later; closed now, they watch nothing.
    c.readable->setEnabled(false);
    if (c.writable) c.writable->setEnabled(false);
    ::close(c.fd);
    c.fd = -1;
    c.unsent.clear();
    Log("DISCONNECT conn=" + std::to_string(c.id) + " link=" + RoleName(static_cast<int>(c.role)));
    lastActivity_ = clock_.elapsed();
    // Erased later: the disconnect may be reported from inside this connection's own handling.
    QMetaObject::invokeMethod(
        this, [this, id = c.id] { conns_.erase(id); }, Qt::QueuedConnection);
}

// One read a notice: a link with more waiting is readable again at once.
void Host::OnReadable(Conn& c) {
    char data[64 * 1024];
    ssize_t n;
    do {
        n = ::recv(c.fd, data, sizeof data, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        // The peer has closed the link, or it broke.
        Abort(c);
        return;
    }
    c.cutter.Append(data, static_cast<std::size_t>(n));
    const int id = c.id;
    for (;;) {
        const CutResult r = c.cutter.Next();
        if (r.status == CutStatus::NeedMore) break;
        if (r.status == CutStatus::BadLength) {
            Log("LINKERROR conn=" + std::to_string(id) + " length=" + std::to_string(r.length));
            FlushLog();
            Abort(c);
            return;
        }
        c.lastRecv = clock_.elapsed();
        // The frame stays valid until the cutter's next call: nothing in its handling reads this
        // link again.
        HandleFrame(c, r.frame);
        if (FindConn(id) == nullptr) return;
    }
}

void Host::OnTick() {
    const qint64 now = clock_.elapsed();
    if (conns_.empty()) {
        if (opt_.idleMs > 0 && now - lastActivity_ > opt_.idleMs) Quit("idle");
        return;
    }
    lastActivity_ = now;
    for (auto& [id, cp] : conns_) {
        Conn& c = *cp;
        if (c.closed) continue;
        Session* s = SessionOf(c);
        if (s == nullptr || !s->hbSet) continue;
        const qint64 unit = opt_.hbUnitMs;
        if (s->hbTimeout != 0 && now - c.lastRecv > qint64(s->hbTimeout) * unit) {
            Log("HBTIMEOUT conn=" + std::to_string(c.id) + " silence_ms=" + std::to_string(now - c.lastRecv));
            FlushLog();
            Abort(c);
            continue;
        }
        if (s->hbInterval != 0 && !c.silent && now - c.lastSend > qint64(s->hbInterval) * unit) {
            std::vector<std::uint8_t> hb(sizeof(WexRqHeader), 0);
            PutBE32(hb.data(), sizeof(WexRqHeader));
            hb[4] = FRAME_HEARTBEAT;
            PutBE16(&hb[5], c.mid);
            Send(c, hb);
            Log("HBSEND conn=" + std::to_string(c.id));
        }
    }
}

// ---- Frames ----

void Host::HandleFrame(Conn& c, std::span<const std::uint8_t> f) {
    const std::uint8_t type = f[4];
    // Built only for a line that is written.
    const auto conn = [&c] { return "conn=" + std::to_string(c.id); };
    if (type == FRAME_CONTROL) {
        HandleControl(c, f);
        return;
    }
    if (c.role == Role::Pending) {
        Log("EARLY " + conn() + " type=" + std::to_string(type));
        return;
    }
    if (type == FRAME_HEARTBEAT) {
        Log("HB " + conn());
    } else if (type == DM_RQ_ID) {
        HandleRequest(c, f);
    } else if ((type == DM_SB_ID || type == DM_SBC_ID) && f.size() >= sizeof(WexRqHeader)) {
        const std::string subject = Subject(&f[30]);
        const std::string how = "key=" + std::to_string(GetBE32(&f[7]));
        if (type == DM_SB_ID)
            Subscribe(c, subject, how.c_str());
        else
            Cancel(c, subject, how.c_str());
    } else if (type == FRAME_LIST) {
        HandleList(c, f);
    } else {
        Log("UNKNOWN " + conn() + " type=" + std::to_string(type) + " len=" + std::to_string(f.size()));
    }
}

void Host::HandleControl(Conn& c, std::span<const std::uint8_t> f) {
    const std::string conn = "conn=" + std::to_string(c.id);
    if (f.size() < sizeof(WexCtrlHeader)) {
        Log("BADCTRL " + conn + " len=" + std::to_string(f.size()));
        return;
    }
    const std::uint32_t code = GetBE32(&f[62]);
    if (code == CTRL_ANSWER) {
        HandleAnswer(c, f);
        return;
    }
    if (c.role == Role::Pending) {
        Log("EARLY " + conn + " type=31 code=" + std::to_string(code));
        return;
    }
    if (code == CTRL_SET_HEARTBEAT && f.size() >= sizeof(WexCtrlSetHeartbeat)) {
        Session* s = SessionOf(c);
        const std::uint32_t interval = GetBE32(&f[68]);
        const std::uint32_t timeout = GetBE32(&f[72]);
        Log("SETHB " + conn + " mid=" + std::to_string(GetBE16(&f[66])) +
            " interval=" + std::to_string(interval) + " timeout=" + std::to_string(timeout));
        if (s) {
            s->hbInterval = interval;
            s->hbTimeout = timeout;
            s->hbSet = true;
        }
        auto r = ControlFrame(sizeof(WexCtrlHeartbeatResult), CTRL_HEARTBEAT_RESULT, c.mid);
        PutBE32(&r[66], s ? 1 : 0);
        PutBE32(&r[70], 0);
        Send(c, r);
    } else if (code == CTRL_NAGLE_OFF && f.size() >= sizeof(WexCtrlNagleOff)) {
        Log("NAGLEOFF " + conn + " mid=" + std::to_string(GetBE16(&f[66])) +
            " flag=" + std::string(1, char(f[68])));
    } else if (code == CTRL_SESSION_CLOSE) {
        Log("SESSIONCLOSE " + conn + " link=" + RoleName(static_cast<int>(c.role)));
        if (c.role == Role::Main) sessions_.erase(c.mid);
    } else {
        Log("BADCTRL " + conn + " code=" + std::to_string(code));
    }
}

void Host::SendChallenge(Conn& c) {
    const std::uint32_t r = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch() * 2654435761u) ^
                            static_cast<std::uint32_t>(c.id * 40503);
    c.a = static_cast<std::uint8_t>(r >> 8);
    c.b = static_cast<std::uint8_t>(r >> 16);
    if (shortChallenges_ > 0) {
        --shortChallenges_;
        Send(c, ControlFrame(sizeof(WexCtrlHeader), CTRL_CHALLENGE, 0));
        Log("CHALLENGE conn=" + std::to_string(c.id) + " short");
        return;
    }
    const std::size_t size = sizeof(WexCtrlChallenge) + pubPem_.size() + 1;
    auto f = ControlFrame(size, CTRL_CHALLENGE, 0);
    f[66] = c.a;
    f[67] = c.b;
    PutBE32(&f[68], static_cast<std::uint32_t>(pubPem_.size()));
    std::memcpy(&f[72], pubPem_.data(), pubPem_.size());
    Send(c, f);
    Log("CHALLENGE conn=" + std::to_string(c.id) + " a=" + std::to_string(c.a) + " b=" + std::to_string(c.b));
}

void Host::SendValidate(Conn& c, std::uint16_t result, std::uint16_t mid, std::uint16_t code) {
    auto f = ControlFrame(sizeof(WexCtrlValidate), CTRL_VALIDATE, 0);
    PutBE16(&f[66], result);
    PutBE16(&f[68], mid);
    const std::string ip =
        clientIp_ ? *clientIp_ : QHostAddress(c.peer.toIPv4Address()).toString().toStdString();
    std::memcpy(&f[70], ip.data(), std::min<std::size_t>(ip.size(), 16));
    PutBE16(&f[86], code);
    f[88] = 'N';
    Send(c, f);
    Log("VALIDATE conn=" + std::to_string(c.id) + " result=" + std::to_string(result) +
        " mid=" + std::to_string(mid) + " code=" + std::to_string(code) + " ip=" + ip);
}

void Host::HandleAnswer(Conn& c, std::span<const std::uint8_t> f) {
    const std::string conn = "conn=" + std::to_string(c.id);
    if (f.size() < sizeof(WexCtrlAnswer)) {
        Log("ANSWER " + conn + " short=" + std::to_string(f.size()));
        SendValidate(c, 0, 0, DECRYPT_FAIL);
        return;
    }
    const std::uint8_t result = f[66];
    const std::uint16_t mid = GetBE16(&f[67]);
    const char sess = static_cast<char>(f[69]);
    const char purpose = static_cast<char>(f[236]);
    const std::uint32_t keyLen = GetBE32(&f[244]);
    const bool riddleOk = result == (c.a ^ c.b);
    Log("ANSWER " + conn + " sess=" + std::string(1, sess) + " purpose=" + std::string(1, purpose) +
        " mid=" + std::to_string(mid) + " riddle=" + (riddleOk ? "ok" : "bad") +
        " client=" + std::string(1, char(f[237])) + " crypted=" + Hex(GetBE32(&f[238])) +
        " version=" + std::to_string(GetBE16(&f[242])) + " keylen=" + std::to_string(keyLen));

    if (refuseCount_ > 0) {
        --refuseCount_;
        SendValidate(c, 0, mid, refuseCode_);
        return;
    }
    if (!riddleOk) {
        SendValidate(c, 0, mid, DECRYPT_FAIL);
        return;
    }
    if (keyLen > TRUST_KEY_MAX) {
        SendValidate(c, 0, mid, TRUSTKEY_TOO_LONG);
        return;
    }
    if (keyLen < static_cast<std::uint32_t>(key_->Size())) {
        SendValidate(c, 0, mid, TRUSTKEY_TOO_SHORT);
        return;
    }
    std::vector<std::uint8_t> sessionKey;
    if (!key_->Decrypt(&f[248], keyLen, &sessionKey) || sessionKey.size() != 16) {
        SendValidate(c, 0, mid, DECRYPT_FAIL);
        return;
    }
    std::array<std::uint8_t, 16> k{};
    std::memcpy(k.data(), sessionKey.data(), 16);

    if (sess == 'I') {
        // The second link: the main link's session, its MID and trust key.
        const auto it = sessions_.find(mid);
        if (it == sessions_.end()) {
            SendValidate(c, 0, mid, MID_WRONG);
            return;
        }
        if (it->second->key != k) {
            SendValidate(c, 0, mid, DECRYPT_FAIL);
            return;
        }
        c.role = Role::Second;
        c.mid = mid;
        SendValidate(c, 1, mid, MID_ALLOC);
    } else {
        const auto it = sessions_.find(mid);
        if (purpose == 'R') {
            // A reconnection resumes a session this host still knows, its subscriptions with it;
            // a MID it does not know (a host started again knows none) is refused.
            if (it == sessions_.end() || it->second->key != k) {
                SendValidate(c, 0, mid, MID_WRONG);
                return;
            }
            c.mid = mid;
        } else {
            auto s = std::make_unique<Session>();
            s->mid = nextMid_++;
            s->key = k;
            if (!wexshare::SessionCipherInit(s->cipher, k.data())) {
                Log("CIPHERFAIL " + conn);
                SendValidate(c, 0, mid, SERVER_INIT);
                return;
            }
            c.mid = s->mid;
            sessions_[s->mid] = std::move(s);
        }
        c.role = Role::Main;
        SendValidate(c, 1, c.mid, MID_ALLOC);
    }
    Send(c, {0, 0, 0, 5, FRAME_READY});
    Log("READY " + conn + " link=" + RoleName(static_cast<int>(c.role)) + " mid=" + std::to_string(c.mid) +
        " subjects=" + std::to_string(SubjectsOf(c) ? SubjectsOf(c)->size() : 0));
    // A resumed session's subscriptions take the market where it is now.
    JoinOnAir(c);
}

// ---- Requests and replies ----

namespace {
// A text field of the service header for an event line: up to the first zero byte, blanks at
// the end dropped, and anything but printable ASCII shown as '?' (a line is one line).
std::string HeaderText(const std::uint8_t* p, std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < width && p[i] != 0; ++i)
        text += p[i] >= 0x21 && p[i] < 0x7F ? static_cast<char>(p[i]) : (p[i] == ' ' ? ' ' : '?');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}
}  // namespace

// The fields of the service header that a layout request's session record fills: the screen
// number (203) and the account or staff field (188), and the secret-field pairs that follow the
// header (count at 218), as offset+length only. The pairs must lie between the header and the
// data; a count that does not fit is shown as such.
std::string Host::SessionFields(const std::vector<std::uint8_t>& body) {
    if (body.size() < sizeof(WexServiceHeader)) return {};
    std::string out = " screen=" + HeaderText(&body[203], 5) + " acc=" + HeaderText(&body[188], 13);
    const std::size_t count = GetBE16(&body[218]);
    const std::size_t data =
        std::min<std::size_t>(GetBE32(&body[12]), body.size() - sizeof(WexServiceHeader));
    const std::size_t room = body.size() - sizeof(WexServiceHeader) - data;
    if (count * 8 > room) return out + " secret=bad(" + std::to_string(count) + ")";
    out += " secret=";
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* pair = &body[sizeof(WexServiceHeader) + 8 * i];
        out += (i ? "," : "") + std::to_string(GetBE32(pair)) + "+" + std::to_string(GetBE32(pair + 4));
    }
    WexServiceHeader head;
    std::memcpy(&head, body.data(), sizeof head);
    char svc[16];
    std::snprintf(svc, sizeof svc, "%04x", static_cast<unsigned>(wexlink::ServiceFlags(head)));
    return out + " svcflags=" + svc;
}

void Host::HandleRequest(Conn& c, std::span<const std::uint8_t> f) {
    // Built only for a line that is written.
    const auto conn = [&c] { return "conn=" + std::to_string(c.id); };
    if (f.size() < sizeof(WexRqHeader)) {
        Log("BADRQ " + conn() + " len=" + std::to_string(f.size()));
        return;
    }
    const std::string subject = Subject(&f[30]);
    std::uint32_t flags;
    std::memcpy(&flags, &f[24], 4);
    const bool enc = (flags & RQ_FLAG_CIPHER) != 0;
    const bool noReply = (flags & RQ_FLAG_NO_REPLY) != 0;
    std::vector<std::uint8_t> body(f.begin() + sizeof(WexRqHeader), f.end());
    Session* s = SessionOf(c);
    if (enc && !body.empty()) {
        if (s == nullptr || wexshare::SessionCipherCrypt(s->cipher.decCtx, nullptr, body.data(),
                                                         static_cast<std::int32_t>(body.size())) < 0) {
            Log("DECIPHERFAIL " + conn() + " subject=" + subject);
            return;
        }
    }
    if (!opt_.quietRequests)
        Log("RQ " + conn() + " subject=" + subject + " inx=" + std::to_string(GetBE32(&f[7])) +
            " rqid=" + std::to_string(GetBE32(&f[13])) + " mid=" + std::to_string(GetBE16(&f[5])) +
            " len=" + std::to_string(body.size()) + " flags=" + Hex(flags) + " enc=" + (enc ? "1" : "0") +
            SessionFields(body));

    // The service header of the reply starts as the request's; the data is its last D bytes.
    std::vector<std::uint8_t> svc(sizeof(WexServiceHeader), 0);
    std::string rqData;
    if (body.size() >= sizeof(WexServiceHeader)) {
        std::memcpy(svc.data(), body.data(), svc.size());
        const std::size_t rest = body.size() - svc.size();
        const std::size_t d = std::min<std::size_t>(GetBE32(&body[12]), rest);
        rqData.assign(reinterpret_cast<const char*>(body.data()) + body.size() - d, d);
    } else {
        svc[16] = 'Q';
        std::memcpy(&svc[17], subject.data(), std::min<std::size_t>(subject.size(), SUBJECT_LEN));
        std::memcpy(&svc[49], SERVICE_HEADER_VERSION, 3);
    }

    // The client compresses large bodies (service flag bit 0).
    if (body.size() >= sizeof(WexServiceHeader) && (body[212] & SVC_FLAG_COMPRESSED) != 0) {
        std::string plain;
        if (!Uncompress(rqData, &plain)) {
            Log("BADCOMPRESS " + conn() + " subject=" + subject + " len=" + std::to_string(rqData.size()));
        } else {
            rqData = std::move(plain);
        }
    }
    if (!opt_.recordDir.empty()) Record(subject, rqData);
    if (noReply) return;

    HeldRequest rq{c.id, {}, std::move(svc), subject, std::move(rqData), enc};
    std::memcpy(rq.header.data(), f.data(), rq.header.size());
    if (held_.count(subject) != 0) {
        Log("HELD " + conn() + " subject=" + subject);
        heldRequests_.push_back(std::move(rq));
        return;
    }
    Answer(c, rq);
}

void Host::Answer(Conn& c, const HeldRequest& rq) {
    // Built only for a line that is written.
    const auto conn = [&c] { return "conn=" + std::to_string(c.id); };
    const std::string& subject = rq.subject;
    const std::string& rqData = rq.data;
    const bool enc = rq.enc;
    Session* s = SessionOf(c);
    std::string why;
    // The fixture is answered from as it is kept, not copied.
    const ReplyFixture* fx = fixtures_.Reply(subject, rqData, &why);
    if (!why.empty()) Log("FIXTUREERROR " + why);
    ReplyFixture none;
    if (fx == nullptr) {
        none.parts.push_back(ReplyPart{ReplyPart::Kind::Error, "99999 no reply for " + subject});
        fx = &none;
    }
    // An error line ends the fixture: the reply is then that error alone.
    const ReplyPart& lastPart = fx->parts.back();
    const bool error = lastPart.kind == ReplyPart::Kind::Error;
    std::vector<std::string_view> pieces;
    if (error) {
        pieces.push_back(lastPart.bytes);
    } else {
        for (const ReplyPart& p : fx->parts)
            pieces.push_back(p.kind == ReplyPart::Kind::Echo ? std::string_view(rqData) : p.bytes);
    }
    std::string whole;  // the pieces joined, when they travel otherwise
    std::vector<std::string> packedPieces;
    // On command, the next reply goes in one part of a set length, beyond what a part may hold.
    const std::size_t oversize = error ? 0 : std::exchange(oversize_, 0);
    if (oversize > sizeof(WexServiceHeader)) {
        for (const std::string_view p : pieces)
            whole += p;
        whole.resize(oversize - sizeof(WexServiceHeader), '\0');
        pieces.assign(1, whole);
    }
    const bool packed = fx->compress && !error && oversize == 0;
    if (packed) {
        for (const std::string_view p : pieces)
            whole += p;
        packedPieces = CutEvenly(Compress(whole), pieces.size());
        pieces.assign(packedPieces.begin(), packedPieces.end());
    }
    const bool continues = fx->continues && !error;
    if (!opt_.quietRequests)
        Log("RP " + conn() + " subject=" + subject + " parts=" + std::to_string(pieces.size()) +
            " error=" + (error ? "1" : "0") + " enc=" + (enc && !error ? "1" : "0") +
            " comp=" + (packed ? "1" : "0") + " cont=" + (continues ? "1" : "0"));
    SendReply(c, rq.header.data(), rq.svc, pieces, error, enc && !error ? s : nullptr, packed, continues,
              oversize != 0, error ? std::string_view() : std::string_view(fx->message));
}

void Host::SendReply(Conn& c, const std::uint8_t* rqHeader, const std::vector<std::uint8_t>& svcIn,
                     const std::vector<std::string_view>& pieces, bool error, Session* cipher,
                     bool compressed, bool continues, bool uncapped, std::string_view text) {
    // The reply is one service message: the service header, the message text of a data reply
    // (`text`, often none), then the data of every piece in order. The header's lengths describe
    // the whole message; the message then travels cut at the pieces' boundaries, so only the
    // first part starts with the header and the later parts are bare continuation bytes. Every
    // part fits one frame.
    std::vector<std::uint8_t> message;
    std::size_t size = svcIn.size() + text.size();
    for (const std::string_view p : pieces)
        size += p.size();
    message.reserve(size);
    message.assign(svcIn.begin(), svcIn.end());
    message.insert(message.end(), text.begin(), text.end());
    std::vector<std::size_t> cuts;  // end offset of each part in the message
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t room =
            uncapped ? pieces[i].size() : MAX_BODY - (i == 0 ? sizeof(WexServiceHeader) + text.size() : 0);
        const std::string_view piece = pieces[i].substr(0, room);
        message.insert(message.end(), piece.begin(), piece.end());
        cuts.push_back(message.size());
    }
    const auto t = static_cast<std::uint32_t>(message.size() - sizeof(WexServiceHeader) - text.size());
    PutBE32(&message[0], static_cast<std::uint32_t>(message.size()));
    PutBE32(&message[4], sizeof(WexServiceHeader));
    PutBE32(&message[8], error ? t : static_cast<std::uint32_t>(text.size()));
    PutBE32(&message[12], error ? 0 : t);
    PutBE64(&message[56], static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000u);
    const std::uint16_t svcFlags = error ? 34
                                         : static_cast<std::uint16_t>((cipher ? SVC_FLAG_CIPHER : 0) |
                                                                      (compressed ? SVC_FLAG_COMPRESSED : 0) |
                                                                      (continues ? SVC_FLAG_CONTINUES : 0));
    std::memcpy(&message[212], &svcFlags, 2);
    // The whole message is enciphered before it is cut: the receiver joins the parts first.
    if (cipher)
        wexshare::SessionCipherCrypt(cipher->cipher.encCtx, nullptr, message.data(),
                                     static_cast<std::int32_t>(message.size()));

    std::size_t from = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        std::vector<std::uint8_t> f;
        f.reserve(sizeof(WexRqHeader) + cuts[i] - from);
        f.resize(sizeof(WexRqHeader), 0);
        PutBE32(f.data(), static_cast<std::uint32_t>(f.size() + cuts[i] - from));
        f[4] = FRAME_REPLY;
        PutBE16(&f[5], c.mid);
        std::memcpy(&f[7], rqHeader + 7, 4);    // index id, echoed
        std::memcpy(&f[13], rqHeader + 13, 4);  // request id, echoed
        f[19] = cuts.size() == 1 ? PART_SINGLE : (i + 1 < cuts.size() ? PART_CONT : PART_LAST);
        f[24] = static_cast<std::uint8_t>((error ? WIRE_FLAG_ERROR : 0) | (cipher ? WIRE_FLAG_CIPHER : 0));
        std::memcpy(&f[30], rqHeader + 30, SUBJECT_LEN);
        f.insert(f.end(), message.begin() + static_cast<std::ptrdiff_t>(from),
                 message.begin() + static_cast<std::ptrdiff_t>(cuts[i]));
        SendNow(c, f);
        from = cuts[i];
    }
}

// ---- Subscriptions and publications ----

void Host::HandleList(Conn& c, std::span<const std::uint8_t> f) {
    const std::string conn = "conn=" + std::to_string(c.id);
    const int n = ListFrameCount(f);
    const std::string subject = f.size() >= sizeof(WexRqHeader) ? Subject(&f[30]) : std::string();
    if (n < 0) {
        Log("BADLIST " + conn + " subject=" + subject + " len=" + std::to_string(f.size()));
        return;
    }
    Log("LIST " + conn + " subject=" + subject + " items=" + std::to_string(n));
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* item = &f[static_cast<std::size_t>(LIST_ITEMS_OFFSET + 33 * i)];
        const std::string s = Subject(item + 1);
        if (item[0] == LIST_ITEM_SUBSCRIBE)
            Subscribe(c, s, "list");
        else if (item[0] == LIST_ITEM_CANCEL)
            Cancel(c, s, "list");
        else
            Log("BADITEM " + conn + " type=" + std::to_string(item[0]) + " subject=" + s);
    }
}

void Host::Subscribe(Conn& c, const std::string& subject, const char* how) {
    Log("SB conn=" + std::to_string(c.id) + " subject=" + subject + " " + how);
    if (std::set<std::string>* subjects = SubjectsOf(c)) subjects->insert(subject);
    StartStream(c.id, subject);
    JoinOnAir(c);
}

void Host::JoinOnAir(const Conn& c) {
    for (const std::string& subject : onAir_)
        if (streamRuns_.count({c.id, subject}) == 0 && Reaches(c, subject)) StartStream(c.id, subject);
}

void Host::Cancel(Conn& c, const std::string& subject, const char* how) {
    Log("SBC conn=" + std::to_string(c.id) + " subject=" + subject + " " + how);
    if (std::set<std::string>* subjects = SubjectsOf(c)) subjects->erase(subject);
}

std::size_t Host::AppendPublication(Conn& c, const std::string& subject, std::string_view data,
                                    std::vector<std::uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(WexPbHeader), 0);
    std::uint8_t* f = out.data() + at;
    PutBE32(f, static_cast<std::uint32_t>(sizeof(WexPbHeader) + data.size()));
    f[4] = FRAME_PUBLICATION;
    PutBE16(&f[5], c.mid);
    // The subject field holds 32 characters, zero-terminated only when shorter: a subject of 32
    // goes out whole, as the link's list item brought it.
    std::memcpy(&f[30], subject.data(), std::min<std::size_t>(subject.size(), SUBJECT_LEN));
    PutBE16(&f[62], ++c.pbSeq);
    out.insert(out.end(), data.begin(), data.end());
    return at;
}

// A subject reaches a link subscribed to it or to a pattern with "*" components that matches
// it, as the PC server fans publications out.
std::set<std::string>* Host::SubjectsOf(const Conn& c) {
    Session* s = SessionOf(c);
    return s == nullptr ? nullptr : &s->subjects[c.role == Role::Main ? 0 : 1];
}

bool Host::Reaches(const Conn& c, const std::string& subject) {
    const std::set<std::string>* subjects = SubjectsOf(c);
    if (subjects == nullptr) return false;
    for (const std::string& pattern : wexlink::SubjectPatterns(subject))
        if (subjects->count(pattern) != 0) return true;
    return false;
}

void Host::StartStream(int connId, const std::string& subject) {
    const std::uint64_t run = nextRun_++;
    streamRuns_[{connId, subject}] = run;
    PublishStream(connId, subject, 0, run);
}

void Host::PublishStream(int connId, const std::string& subject, std::size_t from, std::uint64_t run) {
    const auto current = streamRuns_.find({connId, subject});
    if (current == streamRuns_.end() || current->second != run) return;
    Conn* c = FindConn(connId);
    if (c == nullptr || !Reaches(*c, subject)) {
        streamRuns_.erase(current);
        return;
    }
    std::string why;
    const StreamFixture* fx = fixtures_.Stream(subject, &why);
    if (!why.empty()) Log("FIXTUREERROR " + why);
    if (fx == nullptr) return;
    Session* s = SessionOf(*c);
    // The host's time of day (HHMMSS) for the stamped fields.
    const QTime now = QTime::currentTime();
    const auto hhmmss = static_cast<std::uint32_t>(now.hour() * 10000 + now.minute() * 100 + now.second());
    // A file rewritten shorter meanwhile: a repeating stream starts again.
    if (fx->repeat && from >= fx->items.size()) from = 0;
    // A stream without gaps goes out as it is built, in writes that grow from kFirstWrite to
    // kLargestWrite bytes: its first records leave after a few have been built, not after all of
    // them, and a long stream still takes few writes.
    std::vector<std::uint8_t> batch;
    std::size_t writeAt = kFirstWrite;
    batch.reserve(writeAt + sizeof(WexPbHeader) + MAX_BODY);
    // A stamped stream's bodies in the batch (offset, number in the stream), stamped just before
    // the write that carries them.
    std::vector<std::pair<std::size_t, std::size_t>> stamped;
    const auto send = [&] {
        if (fx->stamp) StampBodies(batch, stamped);
        stamped.clear();
        SendNow(*c, batch);
    };
    for (std::size_t i = from; i < fx->items.size(); ++i) {
        const std::string& item = fx->items[i];
        const std::size_t at =
            AppendPublication(*c, subject, std::string_view(item).substr(0, MAX_BODY), batch);
        std::uint8_t* body = batch.data() + at + sizeof(WexPbHeader);
        const std::size_t len = batch.size() - at - sizeof(WexPbHeader);
        for (const std::size_t t : fx->timeAt)
            if (t + 4 <= len) PutBE32(body + t, hhmmss);
        if (fx->stamp && len >= kStampBytes) stamped.emplace_back(at + sizeof(WexPbHeader), i + 1);
        const bool enc = fx->cipher && s != nullptr;
        if (enc) {
            batch[at + 24] = WIRE_FLAG_CIPHER;
            wexshare::SessionCipherCrypt(s->cipher.encCtx, nullptr, body, static_cast<std::int32_t>(len));
        }
        if (!opt_.quietRequests)
            Log("PB conn=" + std::to_string(connId) + " subject=" + subject + " seq=" +
                std::to_string(c->pbSeq) + " len=" + std::to_string(len) + " enc=" + (enc ? "1" : "0"));
        // A repeating stream goes on from its first publication after its last, as long as the
        // link stays subscribed and no new run of it has started.
        const bool last = i + 1 == fx->items.size();
        if (fx->intervalMs > 0 && (!last || fx->repeat)) {
            send();
            const std::size_t next = last ? 0 : i + 1;
            QTimer::singleShot(fx->intervalMs, this, [this, connId, subject, next, run] {
                PublishStream(connId, subject, next, run);
                FlushLog();
            });
            return;
        }
        if (batch.size() >= writeAt && !last) {
            send();
            batch.clear();
            writeAt = std::min(writeAt * 2, kLargestWrite);
        }
    }
    if (!batch.empty()) send();
    streamRuns_.erase({connId, subject});
}

// ---- Paced publication ----

void Host::StartPace(const std::string& subject, long rate, long ms) {
    pace_ = Pace{subject, rate, 0, MonotonicNs(), 0};
    pace_.endNs = pace_.startNs + static_cast<qint64>(ms) * 1000000;
    Log("PACE subject=" + subject + " rate=" + std::to_string(rate) + " ms=" + std::to_string(ms));
    if (!paceConnected_) {
        paceTimer_.setTimerType(Qt::PreciseTimer);
        connect(&paceTimer_, &QTimer::timeout, this, [this] { OnPace(); });
        paceConnected_ = true;
    }
    if (!paceTimer_.isActive()) paceTimer_.start(1);
}

// Each turn sends what is due by now, in one write per link; every record carries the
// monotonic time it was due ("T" and 16 hex digits of nanoseconds: record n of the run at
// start + n / rate), its number (" pace " and eight digits) and how late its link's batch was
// made, just before the write ("+" and eight digits of microseconds after the due time), so
// that a receiver on this machine can tell how long it took to arrive from either time, with
// and without the sender's own lateness. The records are not logged one by one.
void Host::OnPace() {
    const qint64 now = MonotonicNs();
    const qint64 until = std::min(now, pace_.endNs);
    const long due =
        static_cast<long>(static_cast<double>(until - pace_.startNs) * static_cast<double>(pace_.rate) / 1e9);
    if (due > pace_.sent) {
        std::vector<Conn*> links;
        for (auto& [id, c] : conns_)
            if (!c->closed && !c->silent && Reaches(*c, pace_.subject)) links.push_back(c.get());
        for (Conn* c : links) {
            std::vector<std::uint8_t> batch;
            const qint64 sendNs = MonotonicNs();
            for (long n = pace_.sent; n < due; ++n) {
                const qint64 dueNs = pace_.startNs + static_cast<qint64>(static_cast<double>(n + 1) * 1e9 /
                                                                         static_cast<double>(pace_.rate));
                // Record n is due before `now`, which was taken before the batch.
                const long long lateUs = std::clamp<qint64>((sendNs - dueNs) / 1000, 0, 99999999);
                char data[80];
                std::snprintf(data, sizeof data, "T%016llx pace %08ld+%08lld",
                              static_cast<unsigned long long>(dueNs), n + 1, lateUs);
                AppendPublication(*c, pace_.subject, std::string_view(data, 40), batch);
            }
            Write(*c, reinterpret_cast<const char*>(batch.data()), batch.size());
            c->lastSend = clock_.elapsed();
        }
        pace_.sent = due;
    }
    if (now >= pace_.endNs) {
        paceTimer_.stop();
        Log("PACED subject=" + pace_.subject + " records=" + std::to_string(pace_.sent));
        FlushLog();
    }
}

// ---- Commands ----

std::vector<Host::Conn*> Host::Targets(const std::string& which) {
    std::vector<Conn*> out;
    for (auto& [id, c] : conns_) {
        if (c->closed) continue;
        if (which == "all" || (which == "main" && c->role == Role::Main) ||
            (which == "second" && c->role == Role::Second))
            out.push_back(c.get());
    }
    return out;
}

void Host::Command(const std::string& line) {
    RunCommand(line);
    FlushLog();
}

void Host::RunCommand(const std::string& line) {
    std::istringstream in(line);
    std::string cmd, arg1, arg2;
    in >> cmd >> arg1 >> arg2;
    if (cmd.empty()) return;
    Log("CMD " + line);
    lastActivity_ = clock_.elapsed();
    if (cmd == "quit") {
        Quit("command");
    } else if (cmd == "drop") {
        // Half a heartbeat frame, then the connection goes.
        for (Conn* c : Targets(arg1.empty() ? "main" : arg1)) {
            std::vector<std::uint8_t> hb(sizeof(WexRqHeader), 0);
            PutBE32(hb.data(), sizeof(WexRqHeader));
            hb[4] = FRAME_HEARTBEAT;
            Write(*c, reinterpret_cast<const char*>(hb.data()), 30);
            Log("DROP conn=" + std::to_string(c->id));
            FlushLog();
            Abort(*c);
        }
    } else if (cmd == "silent" || cmd == "resume") {
        for (Conn* c : Targets(arg1.empty() ? (cmd == "silent" ? "main" : "all") : arg1)) {
            c->silent = cmd == "silent";
            Log(std::string(cmd == "silent" ? "SILENT" : "RESUME") + " conn=" + std::to_string(c->id));
        }
    } else if ((cmd == "hold" || cmd == "release") && !arg1.empty()) {
        if (cmd == "hold") {
            held_.insert(arg1);
            Log("HOLD subject=" + arg1);
        } else {
            held_.erase(arg1);
            // The held requests are answered in the order they came; a closed link's are dropped.
            std::vector<HeldRequest> due;
            std::erase_if(heldRequests_, [&](HeldRequest& rq) {
                if (rq.subject != arg1) return false;
                due.push_back(std::move(rq));
                return true;
            });
            Log("RELEASE subject=" + arg1 + " count=" + std::to_string(due.size()));
            for (const HeldRequest& rq : due)
                if (Conn* c = FindConn(rq.connId); c != nullptr && !c->closed) Answer(*c, rq);
        }
    } else if (cmd == "badlen") {
        int n = 65001;
        std::string which = "main";
        for (const std::string& a : {arg1, arg2}) {
            if (a.empty()) continue;
            if (a.find_first_not_of("0123456789") == std::string::npos)
                n = std::stoi(a);
            else
                which = a;
        }
        for (Conn* c : Targets(which)) {
            std::vector<std::uint8_t> f(sizeof(WexRqHeader), 0);
            PutBE16(&f[2], static_cast<std::uint16_t>(n));
            f[4] = FRAME_REPLY;
            Send(*c, f);
            Log("BADLEN conn=" + std::to_string(c->id) + " length=" + std::to_string(n & 0xFFFF));
        }
    } else if (cmd == "refuse") {
        try {
            refuseCode_ = static_cast<std::uint16_t>(std::stoi(arg1));
            refuseCount_ = arg2.empty() ? 1 : std::stoi(arg2);
            Log("REFUSE code=" + std::to_string(refuseCode_) + " count=" + std::to_string(refuseCount_));
        } catch (...) {
            Log("BADCMD " + line);
        }
    } else if (cmd == "shortchallenge") {
        // shortchallenge [COUNT]: the next COUNT connections are challenged with the bare header.
        shortChallenges_ =
            arg1.empty() || arg1.find_first_not_of("0123456789") != std::string::npos || arg1.size() > 4
                ? 1
                : std::stoi(arg1);
        Log("SHORTCHALLENGE count=" + std::to_string(shortChallenges_));
    } else if (cmd == "oversize" && !arg1.empty() &&
               arg1.find_first_not_of("0123456789") == std::string::npos && arg1.size() <= 5 &&
               std::stoul(arg1) > sizeof(WexServiceHeader) &&
               std::stoul(arg1) <= 65000 - sizeof(WexRqHeader)) {
        oversize_ = std::stoul(arg1);
        Log("OVERSIZE length=" + arg1);
    } else if (cmd == "pace") {
        // pace SUBJECT RATE MS: RATE records a second for MS milliseconds
        std::string ms;
        in >> ms;
        const auto number = [](const std::string& a) {
            return !a.empty() && a.size() <= 7 && a.find_first_not_of("0123456789") == std::string::npos
                       ? std::stol(a)
                       : 0L;
        };
        if (arg1.empty() || number(arg2) <= 0 || number(ms) <= 0)
            Log("BADCMD " + line);
        else
            StartPace(arg1, number(arg2), number(ms));
    } else if (cmd == "clientip") {
        // clientip [ADDR|peer]: validations report ADDR (none: an empty text) as the client's
        // address from now on; peer: the address the connection comes from again.
        if (arg1 == "peer")
            clientIp_.reset();
        else
            clientIp_ = arg1.substr(0, 16);
        Log("CLIENTIP " + (clientIp_ ? "text=" + *clientIp_ : std::string("peer")));
    } else if (cmd == "publish" && !arg1.empty()) {
        std::string why;
        if (const StreamFixture* fx = fixtures_.Stream(arg1, &why); fx != nullptr && fx->repeat)
            onAir_.insert(arg1);
        std::vector<int> ids;
        for (auto& [id, c] : conns_)
            if (!c->closed && Reaches(*c, arg1)) ids.push_back(id);
        for (int id : ids)
            StartStream(id, arg1);
    } else {
        Log("BADCMD " + line);
    }
}

}  // namespace hostsim
