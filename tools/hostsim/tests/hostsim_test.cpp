// hostsim through real loopback sockets: a minimal client of the host link drives the
// handshake, heartbeat, requests, subscriptions and each misbehaviour command.

#include "fixtures.h"
#include "wexlink/frame_cutter.h"
#include "wexlink/records.h"
#include "wexshare/session_cipher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <qbtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace wexlink;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWaitMs = 10000;  // upper bound of every wait; waits end as soon as their condition holds

// ---- The hostsim process ----

class HostProc {
public:
    explicit HostProc(QStringList extra = {}) {
        QStringList args{"--fixtures", HOSTSIM_FIXTURES, "--idle-ms", "60000",      "--hb-unit-ms",
                         "20",         "--tick-ms",      "5",         "--key-bits", "1024"};
        args += extra;
        proc_.start(HOSTSIM_PATH, args);
        started_ = proc_.waitForStarted(kWaitMs) && WaitLine("LISTEN port=");
        if (started_) port_ = static_cast<quint16>(std::stoi(Line("LISTEN port=").substr(12)));
    }
    ~HostProc() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.write("quit\n");
            if (!proc_.waitForFinished(kWaitMs)) proc_.kill();
        }
    }

    bool Started() const { return started_; }
    quint16 Port() const { return port_; }
    QProcess& Proc() { return proc_; }
    void Command(const std::string& c) {
        proc_.write((c + "\n").c_str());
        proc_.waitForBytesWritten(kWaitMs);
    }

    void Pump(int ms) {
        proc_.waitForReadyRead(ms);
        buf_ += proc_.readAllStandardOutput().toStdString();
        for (auto nl = buf_.find('\n'); nl != std::string::npos; nl = buf_.find('\n')) {
            lines_.push_back(buf_.substr(0, nl));
            buf_.erase(0, nl + 1);
        }
    }
    // The first line that contains every one of the given pieces, or "".
    std::string Line(std::initializer_list<std::string> pieces) const {
        for (const std::string& l : lines_) {
            bool all = true;
            for (const std::string& p : pieces)
                all = all && l.find(p) != std::string::npos;
            if (all) return l;
        }
        return {};
    }
    std::string Line(const std::string& piece) const { return Line({piece}); }
    bool WaitLine(std::initializer_list<std::string> pieces) {
        for (QDeadlineTimer d(kWaitMs); !d.hasExpired();) {
            if (!Line(pieces).empty()) return true;
            if (proc_.state() == QProcess::NotRunning && proc_.bytesAvailable() == 0) return false;
            Pump(5);
        }
        return false;
    }
    bool WaitLine(const std::string& piece) { return WaitLine({piece}); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    QProcess proc_;
    bool started_ = false;
    quint16 port_ = 0;
    std::string buf_;
    std::vector<std::string> lines_;
};

// ---- A minimal client of the host link ----

struct Validation {
    std::uint16_t result = 0, mid = 0, code = 0;
    std::string ip;
};

Bytes Header(std::uint8_t type, std::size_t size, std::uint16_t mid, const std::string& subject = {}) {
    Bytes f(size, 0);
    PutBE32(f.data(), static_cast<std::uint32_t>(size));
    f[4] = type;
    PutBE16(&f[5], mid);
    std::memcpy(&f[30], subject.data(), std::min<std::size_t>(subject.size(), SUBJECT_LEN));
    return f;
}

class Client {
public:
    bool Connect(quint16 port) {
        sock_.connectToHost(QHostAddress::LocalHost, port);
        return sock_.waitForConnected(kWaitMs);
    }
    void Send(const Bytes& f) {
        sock_.write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
        sock_.waitForBytesWritten(kWaitMs);
    }
    void Pump(int ms) {
        if (sock_.bytesAvailable() == 0) sock_.waitForReadyRead(ms);
        const QByteArray d = sock_.readAll();
        cutter_.Append(d.constData(), static_cast<std::size_t>(d.size()));
        for (CutResult r = cutter_.Next(); r.status != CutStatus::NeedMore; r = cutter_.Next()) {
            if (r.status == CutStatus::Frame)
                frames_.emplace_back(r.frame.begin(), r.frame.end());
            else
                badLengths_.push_back(r.length);
        }
    }
    // Waits for the next frame of the given type; frames of other types before it are kept.
    std::optional<Bytes> Next(std::uint8_t type) {
        for (QDeadlineTimer d(kWaitMs); !d.hasExpired();) {
            for (auto it = frames_.begin(); it != frames_.end(); ++it) {
                if ((*it)[4] == type) {
                    Bytes f = std::move(*it);
                    frames_.erase(it);
                    return f;
                }
            }
            if (sock_.state() != QAbstractSocket::ConnectedState && sock_.bytesAvailable() == 0)
                return std::nullopt;
            Pump(5);
        }
        return std::nullopt;
    }
    std::optional<Bytes> NextControl(std::uint32_t code) {
        for (;;) {
            auto f = Next(FRAME_CONTROL);
            if (!f || GetBE32(&(*f)[62]) == code) return f;
        }
    }
    bool WaitClosed() {
        for (QDeadlineTimer d(kWaitMs); !d.hasExpired();) {
            if (sock_.state() == QAbstractSocket::UnconnectedState) return true;
            Pump(5);
        }
        return false;
    }
    std::size_t Buffered() const { return cutter_.Buffered(); }
    const std::vector<int>& BadLengths() const { return badLengths_; }
    std::deque<Bytes>& Frames() { return frames_; }

    // Reads the challenge and keeps its riddle and public key.
    bool ReadChallenge() {
        auto f = NextControl(CTRL_CHALLENGE);
        if (!f) return false;
        a_ = (*f)[66];
        b_ = (*f)[67];
        pem_.assign(reinterpret_cast<const char*>(&(*f)[72]));
        return true;
    }
    // Sends the answer: the riddle's result, the MID, the session type and purpose and the trust key.
    void Answer(char sessType, char purpose, std::uint16_t mid, const Bytes& trustKey,
                bool wrongRiddle = false, std::uint32_t keyLen = 0) {
        Bytes f = Header(FRAME_CONTROL, sizeof(WexCtrlAnswer), 0);
        PutBE32(&f[62], CTRL_ANSWER);
        f[66] = static_cast<std::uint8_t>((a_ ^ b_) ^ (wrongRiddle ? 1 : 0));
        PutBE16(&f[67], mid);
        f[69] = static_cast<std::uint8_t>(sessType);
        std::memcpy(&f[220], "127.0.0.1", 9);
        f[236] = static_cast<std::uint8_t>(purpose);
        f[237] = 'C';
        PutBE32(&f[238], 0x80000000u);
        PutBE16(&f[242], 1);
        PutBE32(&f[244], keyLen ? keyLen : static_cast<std::uint32_t>(trustKey.size()));
        std::memcpy(&f[248], trustKey.data(), std::min<std::size_t>(trustKey.size(), TRUST_KEY_MAX));
        Send(f);
    }
    std::optional<Validation> ReadValidation() {
        auto f = NextControl(CTRL_VALIDATE);
        if (!f || f->size() < sizeof(WexCtrlValidate)) return std::nullopt;
        Validation v;
        v.result = GetBE16(&(*f)[66]);
        v.mid = GetBE16(&(*f)[68]);
        v.ip.assign(reinterpret_cast<const char*>(&(*f)[70]),
                    strnlen(reinterpret_cast<const char*>(&(*f)[70]), 16));
        v.code = GetBE16(&(*f)[86]);
        return v;
    }
    const std::string& Pem() const { return pem_; }

private:
    QTcpSocket sock_;
    FrameCutter cutter_;
    std::deque<Bytes> frames_;
    std::vector<int> badLengths_;
    std::uint8_t a_ = 0, b_ = 0;
    std::string pem_;
};

// RSA PKCS#1 v1.5 encryption under the PKCS#1 public key of the challenge.
Bytes EncryptTrustKey(const std::string& pem, const Bytes& sessionKey) {
    EVP_PKEY* pkey = nullptr;
    OSSL_DECODER_CTX* dctx = OSSL_DECODER_CTX_new_for_pkey(&pkey, "PEM", "type-specific", "RSA",
                                                           EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
    size_t len = pem.size();
    Bytes out;
    if (dctx && OSSL_DECODER_from_data(dctx, &data, &len) == 1 && pkey) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
        size_t outLen = 0;
        if (EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
            EVP_PKEY_encrypt(ctx, nullptr, &outLen, sessionKey.data(), sessionKey.size()) == 1) {
            out.resize(outLen);
            if (EVP_PKEY_encrypt(ctx, out.data(), &outLen, sessionKey.data(), sessionKey.size()) == 1)
                out.resize(outLen);
            else
                out.clear();
        }
        EVP_PKEY_CTX_free(ctx);
    }
    EVP_PKEY_free(pkey);
    OSSL_DECODER_CTX_free(dctx);
    return out;
}

// A client session: the link's session key, its trust key and the MID it was given.
struct Session {
    Bytes key = Bytes(16);
    Bytes trustKey;
    std::uint16_t mid = 0;
    wexshare::SessionCipher cipher;
};

// Runs the main link's first handshake; true when validated and the ready notice came.
bool Login(Client& c, quint16 port, Session& s) {
    if (!c.Connect(port) || !c.ReadChallenge()) return false;
    RAND_bytes(s.key.data(), 16);
    s.trustKey = EncryptTrustKey(c.Pem(), s.key);
    if (s.trustKey.empty() || !wexshare::SessionCipherInit(s.cipher, s.key.data())) return false;
    c.Answer('A', 'S', 0, s.trustKey);
    auto v = c.ReadValidation();
    if (!v || v->result != 1) return false;
    s.mid = v->mid;
    return c.Next(FRAME_READY).has_value();
}

// A request frame: header, service header (wire order) and data; enciphered when asked.
Bytes Request(const Session& s, const std::string& subject, std::uint32_t inx, std::uint32_t rqid,
              const std::string& data, std::uint32_t flags = 0, std::uint8_t svcFlags = 0) {
    Bytes f = Header(DM_RQ_ID, sizeof(WexRqHeader) + sizeof(WexServiceHeader) + data.size(), s.mid, subject);
    PutBE32(&f[7], inx);
    PutBE32(&f[13], rqid);
    std::memcpy(&f[24], &flags, 4);
    std::uint8_t* svc = &f[62];
    PutBE32(svc, static_cast<std::uint32_t>(sizeof(WexServiceHeader) + data.size()));
    PutBE32(svc + 4, sizeof(WexServiceHeader));
    PutBE32(svc + 12, static_cast<std::uint32_t>(data.size()));
    svc[16] = 'Q';
    std::memcpy(svc + 17, subject.data(), subject.size());
    std::memcpy(svc + 49, "134", 3);
    svc[212] = svcFlags;
    std::memcpy(svc + sizeof(WexServiceHeader), data.data(), data.size());
    if (flags & RQ_FLAG_CIPHER)
        wexshare::SessionCipherCrypt(s.cipher.encCtx, nullptr, svc, static_cast<std::int32_t>(f.size() - 62));
    return f;
}

// A subscribe frame: the subject (or pattern) and the subscription's key.
Bytes Subscribe(const Session& s, const std::string& subject, std::uint32_t key) {
    Bytes f = Header(DM_SB_ID, sizeof(WexRqHeader), s.mid, subject);
    PutBE32(&f[offsetof(WexRqHeader, dwInxID)], key);
    return f;
}

std::string ReplyData(const Bytes& f) {
    const std::uint8_t* svc = &f[62];
    const std::uint32_t total = GetBE32(svc);
    const std::uint32_t d = GetBE32(svc + 12);
    return std::string(reinterpret_cast<const char*>(svc) + total - d, d);
}

Bytes ListFrame(const Session& s, const std::string& listSubject,
                const std::vector<std::pair<std::uint8_t, std::string>>& items, int declared = -1) {
    const int n = static_cast<int>(items.size());
    Bytes f = Header(FRAME_LIST, static_cast<std::size_t>(ListFrameSize(n)), s.mid, listSubject);
    f[LIST_COUNT_OFFSET] = static_cast<std::uint8_t>(declared < 0 ? n : declared);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* item = &f[static_cast<std::size_t>(LIST_ITEMS_OFFSET + 33 * i)];
        item[0] = items[static_cast<std::size_t>(i)].first;
        const std::string& subj = items[static_cast<std::size_t>(i)].second;
        std::memcpy(item + 1, subj.data(), subj.size());
    }
    return f;
}

std::string PbData(const Bytes& f) {
    return std::string(f.begin() + 64, f.end());
}
std::string PbSubject(const Bytes& f) {
    const char* field = reinterpret_cast<const char*>(&f[30]);
    return std::string(field, SubjectLength(field));
}

// ---- Handshake ----

TEST(HostSim, HandshakeValidatesMainAndSecondLinkAndPublishesItsKey) {
    const std::string pubFile = qbtest::MakeTempSubdir("key") + "/host_pub.pem";
    HostProc host({"--export-pubkey", QString::fromStdString(pubFile)});
    ASSERT_TRUE(host.Started());
    Client main;
    Session s;
    ASSERT_TRUE(Login(main, host.Port(), s));
    EXPECT_GE(s.mid, 10);
    EXPECT_EQ(main.Pem().rfind("-----BEGIN RSA PUBLIC KEY-----", 0), 0u);
    EXPECT_EQ(qbtest::ReadFile(pubFile), main.Pem());  // the exported key is the one in the challenge
    ASSERT_TRUE(host.WaitLine({"VALIDATE", "result=1", "code=1", "ip=127.0.0.1"}));

    // The second link answers with the main link's MID and trust key and session type 'I'.
    Client second;
    ASSERT_TRUE(second.Connect(host.Port()));
    ASSERT_TRUE(second.ReadChallenge());
    second.Answer('I', 'S', s.mid, s.trustKey);
    auto v = second.ReadValidation();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->result, 1);
    EXPECT_EQ(v->mid, s.mid);
    EXPECT_EQ(v->ip, "127.0.0.1");
    EXPECT_TRUE(second.Next(FRAME_READY));
    EXPECT_TRUE(host.WaitLine({"READY", "link=second"}));

    // A second link naming a MID the host never gave is refused.
    Client stray;
    ASSERT_TRUE(stray.Connect(host.Port()));
    ASSERT_TRUE(stray.ReadChallenge());
    stray.Answer('I', 'S', static_cast<std::uint16_t>(s.mid + 50), s.trustKey);
    v = stray.ReadValidation();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->result, 0);
    EXPECT_EQ(v->code, MID_WRONG);

    // A reconnection of the main link keeps its MID; the session key never reaches the log.
    Client again;
    ASSERT_TRUE(again.Connect(host.Port()));
    ASSERT_TRUE(again.ReadChallenge());
    again.Answer('A', 'R', s.mid, s.trustKey);
    v = again.ReadValidation();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->result, 1);
    EXPECT_EQ(v->mid, s.mid);
    host.Pump(5);
    std::ostringstream hex;
    for (std::uint8_t b : s.key)
        hex << std::hex << (b >> 4) << (b & 15);
    for (const std::string& l : host.Lines())
        EXPECT_EQ(l.find(hex.str()), std::string::npos) << l;
}

TEST(HostSim, BadAnswersAreRefusedWithTheirDetailCode) {
    HostProc host;
    ASSERT_TRUE(host.Started());
    struct Case {
        const char* name;
        bool wrongRiddle;
        std::uint32_t keyLen;  // 0: the trust key's own length
        bool garbageKey;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"wrong riddle answer", true, 0, false, DECRYPT_FAIL},
        {"trust key too long", false, 1025, false, TRUSTKEY_TOO_LONG},
        {"trust key too short", false, 16, false, TRUSTKEY_TOO_SHORT},
        {"trust key not under the host key", false, 0, true, DECRYPT_FAIL},
    };
    for (const Case& tc : cases) {
        Client c;
        ASSERT_TRUE(c.Connect(host.Port())) << tc.name;
        ASSERT_TRUE(c.ReadChallenge()) << tc.name;
        Bytes trust = EncryptTrustKey(c.Pem(), Bytes(16, 7));
        if (tc.garbageKey) std::fill(trust.begin(), trust.end(), 0x5A);
        c.Answer('A', 'S', 0, trust, tc.wrongRiddle, tc.keyLen);
        auto v = c.ReadValidation();
        ASSERT_TRUE(v) << tc.name;
        EXPECT_EQ(v->result, 0) << tc.name;
        EXPECT_EQ(v->code, tc.code) << tc.name;
    }
}

TEST(HostSim, RefuseCommandRefusesTheNextHandshakesWithTheGivenCode) {
    HostProc host;
    ASSERT_TRUE(host.Started());
    host.Command("refuse 5 2");  // SERVER_INIT, twice
    ASSERT_TRUE(host.WaitLine("REFUSE code=5 count=2"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        Client c;
        ASSERT_TRUE(c.Connect(host.Port()));
        ASSERT_TRUE(c.ReadChallenge());
        c.Answer('A', 'S', 0, EncryptTrustKey(c.Pem(), Bytes(16, 1)));
        auto v = c.ReadValidation();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->result, attempt < 2 ? 0 : 1) << attempt;
        EXPECT_EQ(v->code, attempt < 2 ? SERVER_INIT : MID_ALLOC) << attempt;
    }
}

// ---- Heartbeat ----

TEST(HostSim, HeartbeatFollowsTheLinksSettingsAndTimesOutASilentLink) {
    HostProc host;  // one heartbeat second lasts 20 ms
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));
    Bytes set = Header(FRAME_CONTROL, sizeof(WexCtrlSetHeartbeat), s.mid);
    PutBE32(&set[62], CTRL_SET_HEARTBEAT);
    PutBE16(&set[66], s.mid);
    PutBE32(&set[68], 2);   // interval: 40 ms
    PutBE32(&set[72], 25);  // time-out: 500 ms
    c.Send(set);
    auto result = c.NextControl(CTRL_HEARTBEAT_RESULT);
    ASSERT_TRUE(result);
    EXPECT_EQ(GetBE32(&(*result)[66]), 1u);
    ASSERT_TRUE(host.WaitLine({"SETHB", "interval=2", "timeout=25"}));

    // The host sends heartbeats on the idle link; the client's heartbeats keep the link.
    for (int i = 0; i < 5; ++i) {
        auto hb = c.Next(FRAME_HEARTBEAT);
        ASSERT_TRUE(hb) << i;
        EXPECT_EQ(GetBE16(&(*hb)[5]), s.mid);
        c.Send(Header(FRAME_HEARTBEAT, sizeof(WexRqHeader), s.mid));
    }
    ASSERT_TRUE(host.WaitLine("HB conn="));
    EXPECT_TRUE(host.Line("HBTIMEOUT").empty());
    // Silence from the client: the host drops the link.
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_TRUE(host.WaitLine("HBTIMEOUT conn="));
}

// ---- Requests and replies ----

// A host with one client signed on over its main link.
class HostSimLink : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Started());
        ASSERT_TRUE(Login(c, host.Port(), s));
    }

    HostProc host;
    Client c;
    Session s;
};

TEST_F(HostSimLink, RequestsGetSingleContinuedEncipheredAndErrorReplies) {
    // An enciphered request (data length not a block multiple) comes back enciphered.
    const std::string secret = "account 1234, order 55 at 10200";
    c.Send(Request(s, "demo.echo", 7, 11, secret, RQ_FLAG_CIPHER));
    auto rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    EXPECT_EQ(GetBE32(&(*rp)[7]), 7u);
    EXPECT_EQ(GetBE32(&(*rp)[13]), 11u);
    EXPECT_EQ((*rp)[19], 0);
    EXPECT_EQ(ReplyFlagsFromWire((*rp)[24], (*rp)[25]), RP_FLAG_CIPHER);
    wexshare::SessionCipherCrypt(s.cipher.decCtx, nullptr, &(*rp)[62],
                                 static_cast<std::int32_t>(rp->size() - 62));
    EXPECT_EQ(ReplyData(*rp), secret);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*rp)[62 + 49]), 3), "134");
    ASSERT_TRUE(host.WaitLine({"RQ", "subject=demo.echo", "enc=1"}));
    for (const std::string& l : host.Lines())
        EXPECT_EQ(l.find("account"), std::string::npos) << l;

    // A continued reply: one service message cut in three parts. Only the first part starts
    // with the service header, whose lengths count the whole message; the parts are marked
    // "more follow", "more follow", "last".
    c.Send(Request(s, "demo.quote", 8, 12, "q"));
    Bytes joined;
    for (int part = 0; part < 3; ++part) {
        auto p = c.Next(FRAME_REPLY);
        ASSERT_TRUE(p) << part;
        EXPECT_EQ(GetBE32(&(*p)[13]), 12u);
        EXPECT_EQ((*p)[19], part < 2 ? 1 : 2) << part;
        EXPECT_EQ(ReplyFlagsFromWire((*p)[24], (*p)[25]), 0);
        EXPECT_EQ(GetBE32(p->data()), p->size());
        joined.insert(joined.end(), p->begin() + 62, p->end());
        if (part == 0) {
            ASSERT_GE(p->size(), 62u + 220u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*p)[62 + 220]), 13), "quote part 1\n");
        } else {
            EXPECT_EQ(p->size(), 62u + (part == 1 ? 13u : 10u)) << part;  // bare data bytes
        }
    }
    const std::string quote("quote part 1\nquote part 2\nquote end\0", 36);
    ASSERT_EQ(joined.size(), 220u + quote.size());
    EXPECT_EQ(GetBE32(&joined[0]), joined.size());
    EXPECT_EQ(GetBE32(&joined[4]), 220u);
    EXPECT_EQ(GetBE32(&joined[12]), quote.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&joined[220]), quote.size()), quote);

    // An error reply, and the error that answers a subject without a fixture.
    for (const auto& [subject, text] :
         {std::pair<std::string, std::string>{"demo.fail", "00001 The host refused"},
          {"demo.nothing", "no reply for demo.nothing"}}) {
        c.Send(Request(s, subject, 9, 13, "x"));
        auto e = c.Next(FRAME_REPLY);
        ASSERT_TRUE(e) << subject;
        EXPECT_EQ(ReplyFlagsFromWire((*e)[24], (*e)[25]), RP_FLAG_ERROR) << subject;
        EXPECT_EQ((*e)[19], 0);
        const std::uint8_t* svc = &(*e)[62];
        const std::string body(reinterpret_cast<const char*>(svc) + 220, GetBE32(svc + 8));
        EXPECT_NE(body.find(text), std::string::npos) << body;
    }

    // No reply wanted: nothing comes back, the next request is answered on its own.
    c.Send(Request(s, "demo.echo", 10, 14, "silent", RQ_FLAG_NO_REPLY));
    c.Send(Request(s, "demo.echo", 10, 15, "loud"));
    auto next = c.Next(FRAME_REPLY);
    ASSERT_TRUE(next);
    EXPECT_EQ(GetBE32(&(*next)[13]), 15u);
    EXPECT_TRUE(host.WaitLine({"RQ", "rqid=14"}));
}

TEST(HostSim, EncipheredContinuedReplyIsEncipheredWholeBeforeItIsCut) {
    // The first part (header and 40 echoed bytes, 260 bytes) ends inside a cipher block, so the
    // block that crosses into the second part is enciphered only when the whole message is.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/rq")));
    std::ofstream(root + "/rq/demo.split") << "echo\ndata 0123456789abcdef0123\n";
    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));

    const std::string secret(40, 's');
    c.Send(Request(s, "demo.split", 3, 21, secret, RQ_FLAG_CIPHER));
    Bytes joined;
    for (int part = 0; part < 2; ++part) {
        auto p = c.Next(FRAME_REPLY);
        ASSERT_TRUE(p) << part;
        EXPECT_EQ((*p)[19], part == 0 ? 1 : 2) << part;
        EXPECT_EQ(ReplyFlagsFromWire((*p)[24], (*p)[25]), RP_FLAG_CIPHER) << part;
        joined.insert(joined.end(), p->begin() + 62, p->end());
    }
    ASSERT_EQ(joined.size(), 280u);
    wexshare::SessionCipherCrypt(s.cipher.decCtx, nullptr, joined.data(),
                                 static_cast<std::int32_t>(joined.size()));
    EXPECT_EQ(GetBE32(&joined[0]), 280u);
    EXPECT_EQ(GetBE32(&joined[12]), 60u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&joined[220]), 60), secret + "0123456789abcdef0123");
    EXPECT_TRUE(host.WaitLine({"RP", "subject=demo.split", "parts=2", "enc=1"}));
}

// Replies chosen by the request's bytes and served in sequence; compressed requests are
// uncompressed before they are matched, echoed and recorded.
// A benchmark's many requests and publications: answered and sent as ever, and no RQ, RP or
// PB line for them (the subscription itself is still told).
TEST(HostSim, QuietRequestsAreAnsweredWithoutTheirLines) {
    HostProc host({"--quiet-requests"});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));
    c.Send(Request(s, "demo.echo", 7, 11, "quiet please"));
    auto rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    EXPECT_EQ(ReplyData(*rp), "quiet please");
    c.Send(Subscribe(s, "demo.tick", 10));
    for (int i = 1; i <= 3; ++i) {
        auto pb = c.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << i;
        EXPECT_EQ(PbData(*pb), "tick " + std::to_string(i));
    }
    host.Command("publish demo.tick");
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(c.Next(FRAME_PUBLICATION)) << i;
    // The host writes its lines before the bytes they lead to.
    EXPECT_TRUE(host.WaitLine({"SB ", "subject=demo.tick"}));
    host.Pump(50);
    for (const std::string& l : host.Lines())
        EXPECT_TRUE(!l.starts_with("RQ ") && !l.starts_with("RP ") && !l.starts_with("PB ")) << l;
}

TEST(HostSim, RepliesFollowTheRequestDataInSequenceAndRequestsAreRecorded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/rq")));
    // The record folder is not there yet: hostsim makes it.
    std::ofstream(root + "/rq/t.pick") << "# by the first byte, then anything else\n"
                                          "reply 0 31\ndata one\n"
                                          "reply 0 32\ndata two-a\n"
                                          "reply 0 32\ndata two-b\n"
                                          "reply 1 6b65 0 33\ndata three-k\n"
                                          "reply\ndata other\ndata , second part\n"
                                          "reply\nerror 00002 enough\ndata ignored\n";
    std::ofstream(root + "/rq/t.bad") << "reply 0 zz\ndata x\n";
    std::ofstream(root + "/rq/demo.echo") << "echo\n";
    HostProc host({"--fixtures", QString::fromStdString(root), "--record-dir",
                   QString::fromStdString(root + "/record")});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));

    struct Case {
        std::string data;
        std::string reply;  // "!" + text: an error reply holding the text
    };
    const Case cases[] = {
        {"2", "two-a"},        {"1x", "one"},          {"2", "two-b"},
        {"2", "two-b"},        {"3ke", "three-k"},     {"3k", "other, second part"},
        {"", "!00002 enough"}, {"9", "!00002 enough"},
    };
    std::uint32_t rqid = 30;
    for (const Case& tc : cases) {
        c.Send(Request(s, "t.pick", 1, ++rqid, tc.data));
        std::string joined;
        bool error = false;
        for (int part = 0;; ++part) {
            auto rp = c.Next(FRAME_REPLY);
            ASSERT_TRUE(rp) << tc.data;
            EXPECT_EQ(GetBE32(&(*rp)[13]), rqid);
            error = ((*rp)[24] & WIRE_FLAG_ERROR) != 0;
            joined.append(rp->begin() + 62 + (part == 0 ? 220 : 0), rp->end());
            if ((*rp)[19] != 1) break;  // a single part, or the last
        }
        EXPECT_EQ((error ? "!" : "") + joined, tc.reply) << "request '" << tc.data << "'";
    }

    // A bad condition is reported; the request gets the host's error reply.
    c.Send(Request(s, "t.bad", 1, 50, "x"));
    auto bad = c.Next(FRAME_REPLY);
    ASSERT_TRUE(bad);
    EXPECT_NE((*bad)[24] & WIRE_FLAG_ERROR, 0);
    EXPECT_TRUE(host.WaitLine({"FIXTUREERROR", "rq/t.bad: line 1: bad line 'reply 0 zz'"}));

    // A compressed, enciphered request is echoed and recorded as the client gave it.
    const std::string plain = std::string(3000, 'z') + "end of the settings";
    uLongf packedLen = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(4 + packedLen, '\0');
    PutBE32(reinterpret_cast<std::uint8_t*>(packed.data()), static_cast<std::uint32_t>(plain.size()));
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()) + 4, &packedLen,
                       reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size())),
              Z_OK);
    packed.resize(4 + packedLen);
    c.Send(Request(s, "demo.echo", 1, 51, packed, RQ_FLAG_CIPHER, 0x01));
    auto echo = c.Next(FRAME_REPLY);
    ASSERT_TRUE(echo);
    wexshare::SessionCipherCrypt(s.cipher.decCtx, nullptr, &(*echo)[62],
                                 static_cast<std::int32_t>(echo->size() - 62));
    EXPECT_EQ(ReplyData(*echo), plain);
    // A stream that does not give its stated length is kept as it came, and said so.
    std::string lying = packed;
    PutBE32(reinterpret_cast<std::uint8_t*>(lying.data()), static_cast<std::uint32_t>(plain.size() + 1));
    c.Send(Request(s, "demo.echo", 1, 52, lying, 0, 0x01));
    auto raw = c.Next(FRAME_REPLY);
    ASSERT_TRUE(raw);
    EXPECT_EQ(ReplyData(*raw), lying);
    EXPECT_TRUE(host.WaitLine({"BADCOMPRESS", "subject=demo.echo"}));

    // A request that wants no reply is recorded too.
    c.Send(Request(s, "demo.echo", 1, 53, "no reply wanted", RQ_FLAG_NO_REPLY));
    ASSERT_TRUE(host.WaitLine({"RECORD", "subject=demo.echo n=3 len=15"}));
    EXPECT_EQ(qbtest::ReadFile(root + "/record/demo.echo.3"), "no reply wanted");
    EXPECT_EQ(qbtest::ReadFile(root + "/record/demo.echo.1"), plain);
    EXPECT_EQ(qbtest::ReadFile(root + "/record/t.pick.1"), "2");
    EXPECT_EQ(qbtest::ReadFile(root + "/record/t.pick.2"), "1x");
    EXPECT_EQ(qbtest::ReadFile(root + "/record/t.pick.8"), "9");
    EXPECT_TRUE(host.WaitLine({"RECORD", "subject=t.pick", "n=8", "len=1"}));
}

// Fixture files are kept between requests and read again when they change: also when rewritten
// with the same size inside the file time's resolution, and when replaced by another file of the
// same size and time stamp.
TEST(HostSim, FixturesAreReadAgainWhenTheyChange) {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/rq")));
    const std::string file = root + "/rq/t.live";
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    // Writes a one-part reply; `settled` dates the file back so that its time stamp is trusted.
    const auto write = [&](const std::string& path, const std::string& text, bool settled) {
        std::ofstream(path, std::ios::trunc) << "data " << text << "\n";
        if (settled) fs::last_write_time(path, old);
    };
    write(file, "one", true);
    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));
    std::uint32_t rqid = 0;
    const auto ask = [&]() -> std::string {
        c.Send(Request(s, "t.live", 1, ++rqid, "x"));
        const auto rp = c.Next(FRAME_REPLY);
        if (!rp) return "(no reply)";
        return (((*rp)[24] & WIRE_FLAG_ERROR) != 0 ? "!" : "") +
               std::string(rp->begin() + 62 + 220, rp->end());
    };

    EXPECT_EQ(ask(), "one");
    EXPECT_EQ(ask(), "one");
    write(file, "two", false);
    EXPECT_EQ(ask(), "two");
    // Rewritten within one tick of the file time: same size, same time stamp.
    const auto tick = fs::last_write_time(file);
    write(file, "six", false);
    fs::last_write_time(file, tick);
    EXPECT_EQ(ask(), "six");
    write(file, "ten", true);
    EXPECT_EQ(ask(), "ten");
    const std::string next = root + "/rq/t.next";
    write(next, "new", true);
    fs::rename(next, file);
    EXPECT_EQ(ask(), "new");
    fs::remove(file);
    EXPECT_EQ(ask(), "!99999 no reply for t.live");
}

// A kept file is known unchanged from the changes reported on its folder. A file reached through
// a link or with a second name elsewhere can change without such a report, as can a folder
// reached through a link that is switched: each is still read again when it changes.
TEST(HostSim, FixturesChangedOutsideTheirFolderAreReadAgain) {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    for (const char* d : {"/a", "/b", "/other"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + d)));
    fs::create_directory_symlink(root + "/a", root + "/rq");
    // One-part replies, each dated back to its own time so that its stamp is trusted.
    int age = 100;
    const auto write = [&](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::trunc) << "data " << text << "\n";
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age--));
    };
    write(root + "/other/linked", "one");
    fs::create_symlink(root + "/other/linked", root + "/a/t.linked");
    write(root + "/other/named", "one");
    fs::create_hard_link(root + "/other/named", root + "/a/t.named");
    write(root + "/a/t.moved", "one");
    write(root + "/b/t.moved", "two");

    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));
    std::uint32_t rqid = 0;
    const auto ask = [&](const std::string& subject) -> std::string {
        c.Send(Request(s, subject, 1, ++rqid, "x"));
        const auto rp = c.Next(FRAME_REPLY);
        return rp ? std::string(rp->begin() + 62 + 220, rp->end()) : "(no reply)";
    };
    struct Case {
        const char* subject;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"t.linked", [&] { write(root + "/other/linked", "two"); }},
        {"t.named", [&] { write(root + "/other/named", "two"); }},
        {"t.moved",
         [&] {
             fs::create_directory_symlink(root + "/b", root + "/rq.next");
             fs::rename(root + "/rq.next", root + "/rq");
         }},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ask(k.subject), "one") << k.subject;
        EXPECT_EQ(ask(k.subject), "one") << k.subject;
        k.change();
        EXPECT_EQ(ask(k.subject), "two") << k.subject;
    }
}

// ---- Subscriptions and publications ----

TEST_F(HostSimLink, SubscriptionsAndListsStartPublicationStreams) {
    // A single subscribe frame.
    c.Send(Subscribe(s, "demo.tick", 10));
    for (int i = 1; i <= 3; ++i) {
        auto pb = c.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << i;
        EXPECT_EQ(PbSubject(*pb), "demo.tick");
        EXPECT_EQ(GetBE16(&(*pb)[62]), i);
        EXPECT_EQ(PbData(*pb), "tick " + std::to_string(i));
        EXPECT_EQ((*pb)[24] & WIRE_FLAG_CIPHER, 0);
    }
    ASSERT_TRUE(host.WaitLine({"SB", "subject=demo.tick", "key=10"}));

    // A list frame on the second link: an enciphered stream, a subject without one, a cancel.
    Client second;
    ASSERT_TRUE(second.Connect(host.Port()));
    ASSERT_TRUE(second.ReadChallenge());
    second.Answer('I', 'S', s.mid, s.trustKey);
    ASSERT_TRUE(second.Next(FRAME_READY));
    second.Send(ListFrame(s, MSLIST_SUBJECT,
                          {{LIST_ITEM_SUBSCRIBE, "demo.secret"},
                           {LIST_ITEM_SUBSCRIBE, "demo.none"},
                           {LIST_ITEM_CANCEL, "demo.tick"}}));
    for (const std::string expected : {"secret tick one, longer than one block", "short"}) {
        auto pb = second.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << expected;
        EXPECT_EQ(PbSubject(*pb), "demo.secret");
        EXPECT_EQ((*pb)[24] & WIRE_FLAG_CIPHER, WIRE_FLAG_CIPHER);
        wexshare::SessionCipherCrypt(s.cipher.decCtx, nullptr, &(*pb)[64],
                                     static_cast<std::int32_t>(pb->size() - 64));
        EXPECT_EQ(PbData(*pb), expected);
    }
    ASSERT_TRUE(host.WaitLine({"LIST", "subject=mslist.subject", "items=3"}));
    EXPECT_TRUE(host.WaitLine({"SB", "subject=demo.none", "list"}));
    EXPECT_TRUE(host.WaitLine({"SBC", "subject=demo.tick", "list"}));

    // A list whose count disagrees with its length is not taken.
    c.Send(ListFrame(s, LIST_SUBJECT, {{LIST_ITEM_SUBSCRIBE, "demo.tick"}}, 2));
    EXPECT_TRUE(host.WaitLine({"BADLIST", "subject=list.subject"}));
    // "publish" replays a stream to the links subscribed to it.
    host.Command("publish demo.tick");
    auto again = c.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(again);
    EXPECT_EQ(GetBE16(&(*again)[62]), 4);

    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(c.Next(FRAME_PUBLICATION));  // the rest of the replayed stream

    // A subscribed pattern with "*" components is reached by a concrete subject that it
    // matches; the publication carries the concrete subject. A pattern that does not match, or
    // a subject of more than four components, reaches nothing.
    for (const char* pattern : {"demo.*.*.123456789", "demo.fill.*.999"}) {
        c.Send(Subscribe(s, pattern, 11));
        ASSERT_TRUE(host.WaitLine({"SB", std::string("subject=") + pattern}));
    }
    host.Command("publish demo.fill.7.123456789");
    auto fill = c.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(fill);
    EXPECT_EQ(PbSubject(*fill), "demo.fill.7.123456789");
    EXPECT_EQ(PbData(*fill), "fill one");
    EXPECT_EQ(GetBE16(&(*fill)[62]), 7);  // one copy
    host.Command("publish demo.tick");
    auto after = c.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(after);
    EXPECT_EQ(PbSubject(*after), "demo.tick");
}

// A subject field holds 32 characters, zero-terminated only when shorter: a subject of 32 is
// taken whole from a subscribe frame and a list item, its stream goes out under it whole, and
// the service header made for a request that brought none carries it whole too.
TEST(HostSim, ThirtyTwoCharacterSubjectsTravelWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/pb")));
    const std::string name32 = "acc.bpm.blnbdwn.selaccdpchprvclc";
    const std::string name32b = "acc.bpm.blnbdwn.selaccdpchprvclx";
    ASSERT_EQ(name32.size(), static_cast<std::size_t>(SUBJECT_LEN));
    std::ofstream(root + "/pb/" + name32) << "data whole\n";
    std::ofstream(root + "/pb/" + name32b) << "data listed\n";
    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));

    c.Send(Subscribe(s, name32, 1));
    auto pb = c.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(pb);
    EXPECT_EQ(PbSubject(*pb), name32);
    EXPECT_EQ(PbData(*pb), "whole");
    EXPECT_TRUE(host.WaitLine({"SB", "subject=" + name32 + " "}));

    c.Send(ListFrame(s, LIST_SUBJECT, {{LIST_ITEM_SUBSCRIBE, name32b}}));
    pb = c.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(pb);
    EXPECT_EQ(PbSubject(*pb), name32b);
    EXPECT_EQ(PbData(*pb), "listed");

    host.Command("publish " + name32);
    pb = c.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(pb);
    EXPECT_EQ(PbSubject(*pb), name32);
    EXPECT_EQ(PbData(*pb), "whole");

    // A request of four bytes, no service header: the reply's header is made with the subject.
    Bytes rq = Header(DM_RQ_ID, sizeof(WexRqHeader) + 4, s.mid, name32);
    PutBE32(&rq[13], 5);
    std::memcpy(&rq[sizeof(WexRqHeader)], "data", 4);
    c.Send(rq);
    const auto rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    ASSERT_GE(rp->size(), 62u + sizeof(WexServiceHeader));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*rp)[62 + 17]), SUBJECT_LEN), name32);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*rp)[62 + 49]), 3), "134");
}

// A repeating stream starts again after its last publication for as long as the link stays
// subscribed, its stamped fields carrying the host's time of day; "publish" starts it anew in place
// of the run going on, and a cancel ends it. A repeat without a gap is a bad fixture.
TEST(HostSim, RepeatingStreamsGoOnWithTheHostsTimeUntilCancelled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/pb")));
    std::ofstream(root + "/pb/t.loop")
        << "interval 20\nrepeat\ntime 2\ndata r1....\ndata r2....\ndata r3....\n";
    std::ofstream(root + "/pb/t.busy") << "repeat\ndata x\n";
    EXPECT_EQ(hostsim::CheckFolder(root),
              std::vector<std::string>{root + "/pb/t.busy: line 1: bad line 'repeat' (no interval)"});
    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));
    const auto next = [&] {
        const auto pb = c.Next(FRAME_PUBLICATION);
        return pb ? PbData(*pb) : std::string("(none)");
    };
    const auto seconds_of_day = [](const std::string& data) {
        const std::uint32_t t = GetBE32(reinterpret_cast<const std::uint8_t*>(data.data()) + 2);
        return static_cast<int>(t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100);
    };
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int today = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;

    c.Send(Subscribe(s, "t.loop", 1));
    for (int i = 0; i < 8; ++i) {
        const std::string data = next();
        ASSERT_EQ(data.size(), 6u) << data;
        EXPECT_EQ(data.substr(0, 2), "r" + std::to_string(i % 3 + 1)) << i;
        const int stamped = seconds_of_day(data);
        EXPECT_TRUE(std::abs(stamped - today) < 120 || std::abs(stamped - today) > 86400 - 120) << stamped;
    }
    // A publish starts the stream from its first publication, not a second run beside the first.
    // (What the earlier run had sent before the command is passed by its sequence number: the
    // new run begins with the first publication the host logs after the command.)
    host.Command("publish t.loop");
    int first = 0;
    for (QDeadlineTimer d(kWaitMs); first == 0 && !d.hasExpired(); host.Pump(5)) {
        const auto& lines = host.Lines();
        const auto cmd = std::find(lines.begin(), lines.end(), "CMD publish t.loop");
        for (auto it = cmd; cmd != lines.end() && it != lines.end() && first == 0; ++it)
            if (it->rfind("PB ", 0) == 0) first = std::stoi(it->substr(it->find("seq=") + 4));
    }
    ASSERT_GT(first, 0);
    std::optional<Bytes> pb;
    do
        pb = c.Next(FRAME_PUBLICATION);
    while (pb && GetBE16(&(*pb)[62]) < first);
    ASSERT_TRUE(pb);
    EXPECT_EQ(PbData(*pb).substr(0, 2), "r1");
    for (const char* expected : {"r2", "r3", "r1", "r2", "r3", "r1"})
        EXPECT_EQ(next().substr(0, 2), expected);

    // The cancel ends it: after what was on its way, nothing more comes.
    c.Send(Header(DM_SBC_ID, sizeof(WexRqHeader), s.mid, "t.loop"));
    ASSERT_TRUE(host.WaitLine({"SBC", "subject=t.loop"}));
    c.Pump(200);
    c.Frames().clear();
    for (QDeadlineTimer d(300); !d.hasExpired();)
        c.Pump(20);
    for (const Bytes& f : c.Frames())
        EXPECT_NE(f[4], FRAME_PUBLICATION) << PbData(f);
}

// A stream without gaps far longer than one write of the link: every publication arrives whole,
// in order, with the link's next sequence number and the host's time, and deciphers with the
// session key in turn; "publish" sends it again the same way, sequence and cipher going on.
TEST(HostSim, LongStreamArrivesWholeAndInOrderOverManyWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/pb")));
    constexpr int kRecords = 3000;
    std::vector<std::string> items;
    {
        std::ofstream out(root + "/pb/t.burst");
        out << "cipher\ntime 2\n";
        for (int i = 0; i < kRecords; ++i) {
            // Lengths of 8 to 307 bytes, so that the writes end inside a frame as often as not.
            std::string item =
                "r.....#" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x');
            out << "data " << item << "\n";
            items.push_back(std::move(item));
        }
    }
    HostProc host({"--fixtures", QString::fromStdString(root), "--quiet-requests"});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));

    const auto expectBurst = [&](int round) {
        std::uint32_t stamp = 0;
        for (int i = 0; i < kRecords; ++i) {
            auto pb = c.Next(FRAME_PUBLICATION);
            ASSERT_TRUE(pb) << "round " << round << " record " << i;
            ASSERT_EQ(static_cast<int>(GetBE16(&(*pb)[62])), round * kRecords + i + 1) << i;
            EXPECT_EQ(PbSubject(*pb), "t.burst");
            ASSERT_EQ((*pb)[24] & WIRE_FLAG_CIPHER, WIRE_FLAG_CIPHER);
            wexshare::SessionCipherCrypt(s.cipher.decCtx, nullptr, &(*pb)[64],
                                         static_cast<std::int32_t>(pb->size() - 64));
            std::string data = PbData(*pb);
            ASSERT_EQ(data.size(), items[static_cast<std::size_t>(i)].size()) << i;
            // One time of day for the whole stream.
            const std::uint32_t t = GetBE32(reinterpret_cast<const std::uint8_t*>(data.data()) + 2);
            if (i == 0) stamp = t;
            EXPECT_EQ(t, stamp) << i;
            EXPECT_LT(t, 240000u);
            data.replace(2, 4, "....");
            ASSERT_EQ(data, items[static_cast<std::size_t>(i)]) << i;
        }
    };
    c.Send(Subscribe(s, "t.burst", 1));
    expectBurst(0);
    host.Command("publish t.burst");
    expectBurst(1);
    c.Pump(100);
    EXPECT_EQ(c.Buffered(), 0u);
    EXPECT_TRUE(c.Frames().empty());
}

// A stamped stream's records each carry the monotonic time read just before the write that carries
// them, in the form of a paced record with its number in the stream: a long stream goes out in
// several writes, and the stamps follow them.
TEST(HostSim, AStampedStreamCarriesTheTimeOfItsWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/pb")));
    constexpr int kRecords = 300;  // about 31 KB: writes of 4, 8 and 16 KB and the rest
    {
        std::ofstream out(root + "/pb/t.stamped");
        out << "stamp\n";
        for (int i = 0; i < kRecords; ++i)
            out << "data " << std::string(40, 'x') << "tail" << i << "\n";
    }
    HostProc host({"--fixtures", QString::fromStdString(root), "--quiet-requests"});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));
    const auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull + ts.tv_nsec;
    };
    const unsigned long long before = now();
    c.Send(Subscribe(s, "t.stamped", 1));
    std::set<unsigned long long> stamps;
    unsigned long long last = before;
    for (int i = 1; i <= kRecords; ++i) {
        auto pb = c.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << i;
        const std::string data = PbData(*pb);
        char rest[32];
        std::snprintf(rest, sizeof rest, " pace %08d+00000000", i);
        ASSERT_EQ(data.substr(17, 23), rest) << data;
        EXPECT_EQ(data.substr(40), "tail" + std::to_string(i - 1));
        ASSERT_EQ(data[0], 'T');
        const unsigned long long stamp = std::stoull(data.substr(1, 16), nullptr, 16);
        EXPECT_GE(stamp, last) << i;
        last = stamp;
        stamps.insert(stamp);
    }
    EXPECT_LE(last, now());
    EXPECT_GE(stamps.size(), 3u) << "one stamp per write";
}

// Subscriptions belong to the session: both links, dropped by the host's own command, come back
// under the session's MID and get the publications of what they had subscribed, without
// subscribing again. A host that does not know the MID (one started again) refuses it.
TEST(HostSim, ReconnectionUnderItsMidResumesTheSessionsSubscriptions) {
    HostProc host;
    ASSERT_TRUE(host.Started());
    Client main;
    Session s;
    ASSERT_TRUE(Login(main, host.Port(), s));
    Client second;
    ASSERT_TRUE(second.Connect(host.Port()));
    ASSERT_TRUE(second.ReadChallenge());
    second.Answer('I', 'S', s.mid, s.trustKey);
    ASSERT_TRUE(second.Next(FRAME_READY));

    main.Send(Subscribe(s, "demo.tick", 10));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(main.Next(FRAME_PUBLICATION)) << i;
    second.Send(ListFrame(s, MSLIST_SUBJECT, {{LIST_ITEM_SUBSCRIBE, "demo.*.*.123456789"}}));
    ASSERT_TRUE(host.WaitLine({"SB", "subject=demo.*.*.123456789"}));

    host.Command("drop all");
    ASSERT_TRUE(main.WaitClosed());
    ASSERT_TRUE(second.WaitClosed());

    Client main2;
    ASSERT_TRUE(main2.Connect(host.Port()));
    ASSERT_TRUE(main2.ReadChallenge());
    main2.Answer('A', 'R', s.mid, s.trustKey);
    auto v = main2.ReadValidation();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->result, 1);
    EXPECT_EQ(v->mid, s.mid);
    ASSERT_TRUE(main2.Next(FRAME_READY));
    Client second2;
    ASSERT_TRUE(second2.Connect(host.Port()));
    ASSERT_TRUE(second2.ReadChallenge());
    second2.Answer('I', 'R', s.mid, s.trustKey);
    ASSERT_TRUE(second2.Next(FRAME_READY));
    EXPECT_TRUE(host.WaitLine({"READY", "link=main", "subjects=1"}));
    EXPECT_TRUE(host.WaitLine({"READY", "link=second", "subjects=1"}));

    // Each link gets its own subscriptions' publications, and only those.
    host.Command("publish demo.tick");
    host.Command("publish demo.fill.7.123456789");
    for (int i = 1; i <= 3; ++i) {
        auto pb = main2.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << i;
        EXPECT_EQ(PbData(*pb), "tick " + std::to_string(i));
    }
    auto fill = second2.Next(FRAME_PUBLICATION);
    ASSERT_TRUE(fill);
    EXPECT_EQ(PbSubject(*fill), "demo.fill.7.123456789");
    main2.Pump(50);
    second2.Pump(50);
    for (const Bytes& f : main2.Frames())
        EXPECT_NE(f[4], FRAME_PUBLICATION) << PbSubject(f);
    for (const Bytes& f : second2.Frames())
        EXPECT_NE(f[4], FRAME_PUBLICATION) << PbSubject(f);

    // A cancel ends the resumed subscription; a session of its own is not reached.
    Bytes sbc = Header(DM_SBC_ID, sizeof(WexRqHeader), s.mid, "demo.tick");
    main2.Send(sbc);
    ASSERT_TRUE(host.WaitLine({"SBC", "subject=demo.tick"}));
    Client other;
    Session o;
    ASSERT_TRUE(Login(other, host.Port(), o));
    EXPECT_NE(o.mid, s.mid);
    EXPECT_TRUE(host.WaitLine({"READY", "mid=" + std::to_string(o.mid), "subjects=0"}));
    host.Command("publish demo.tick");
    host.Command("publish demo.fill.7.123456789");
    ASSERT_TRUE(second2.Next(FRAME_PUBLICATION));  // the later command has been handled
    main2.Pump(50);
    other.Pump(50);
    for (Client* c : {&main2, &other})
        for (const Bytes& f : c->Frames())
            EXPECT_NE(f[4], FRAME_PUBLICATION) << PbSubject(f);

    // The same reconnection at a host started again: MID_WRONG, result 0, no session.
    HostProc fresh({"--key", QString::fromStdString(qbtest::MakeTempSubdir("fresh") + "/key.pem")});
    ASSERT_TRUE(fresh.Started());
    Client late;
    ASSERT_TRUE(late.Connect(fresh.Port()));
    ASSERT_TRUE(late.ReadChallenge());
    const Bytes freshTrust = EncryptTrustKey(late.Pem(), s.key);
    late.Answer('A', 'R', s.mid, freshTrust);
    v = late.ReadValidation();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->result, 0);
    EXPECT_EQ(v->code, MID_WRONG);
    EXPECT_TRUE(fresh.WaitLine({"VALIDATE", "result=0", "code=2"}));
    late.Pump(50);
    for (const Bytes& f : late.Frames())
        EXPECT_NE(f[4], FRAME_READY);
}

TEST_F(HostSimLink, PaceSendsStampedRecordsAtItsRateToSubscribedLinks) {
    c.Send(Subscribe(s, "demo.tick", 10));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(c.Next(FRAME_PUBLICATION)) << i;

    for (const char* bad : {"pace demo.tick", "pace demo.tick fast 10", "pace demo.tick 100 -5"}) {
        host.Command(bad);
        EXPECT_TRUE(host.WaitLine({"BADCMD", bad})) << bad;
    }

    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const unsigned long long before = static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull + ts.tv_nsec;
    host.Command("pace demo.tick 2000 50");  // 100 records over 50 ms
    ASSERT_TRUE(host.WaitLine({"PACED subject=demo.tick", "records=100"}));
    unsigned long long last = before;
    for (int i = 1; i <= 100; ++i) {
        auto pb = c.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << i;
        EXPECT_EQ(GetBE16(&(*pb)[62]), 3 + i) << "the link's sequence goes on";
        const std::string data = PbData(*pb);
        ASSERT_EQ(data.size(), 40u);
        ASSERT_EQ(data[0], 'T');
        const unsigned long long stamp = std::stoull(data.substr(1, 16), nullptr, 16);
        EXPECT_GE(stamp, last) << i;
        last = stamp;
        EXPECT_NE(data.find("pace " + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i)),
                  std::string::npos)
            << data;
    }
    // Spread over the run, not sent at once.
    EXPECT_GE(last - before, 20000000ull);
}

// ---- Misbehaviour commands ----

TEST_F(HostSimLink, DropCutsTheLinkInsideAFrame) {
    host.Command("drop main");
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_EQ(c.Buffered(), 30u);  // half a frame arrived, never completed
    EXPECT_TRUE(host.WaitLine("DROP conn="));
    EXPECT_TRUE(host.WaitLine("DISCONNECT conn="));
}

TEST_F(HostSimLink, SilentStopsAnsweringUntilResumed) {
    host.Command("silent main");
    ASSERT_TRUE(host.WaitLine("SILENT conn="));
    c.Send(Request(s, "demo.echo", 1, 20, "unanswered"));
    ASSERT_TRUE(host.WaitLine({"RQ", "rqid=20"}));
    host.Command("resume");
    ASSERT_TRUE(host.WaitLine("RESUME conn="));
    c.Send(Request(s, "demo.echo", 1, 21, "answered"));
    auto rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    EXPECT_EQ(GetBE32(&(*rp)[13]), 21u);  // the request made while silent got nothing
}

TEST_F(HostSimLink, HeldRequestsAreAnsweredInTheirOrderAtTheRelease) {
    host.Command("hold demo.echo");
    ASSERT_TRUE(host.WaitLine("HOLD subject=demo.echo"));
    // Two enciphered requests of the held subject wait; another subject is answered meanwhile,
    // and its reply's cipher runs on before theirs.
    c.Send(Request(s, "demo.echo", 1, 30, "first held", RQ_FLAG_CIPHER));
    c.Send(Request(s, "demo.echo", 1, 31, "second held", RQ_FLAG_CIPHER));
    ASSERT_TRUE(host.WaitLine({"HELD", "subject=demo.echo"}));
    c.Send(Request(s, "demo.fail", 1, 32, "x"));
    auto rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    EXPECT_EQ(GetBE32(&(*rp)[13]), 32u);
    host.Command("release demo.echo");
    ASSERT_TRUE(host.WaitLine({"RELEASE subject=demo.echo", "count=2"}));
    for (const auto& [id, text] :
         {std::pair<std::uint32_t, std::string>{30, "first held"}, {31, "second held"}}) {
        rp = c.Next(FRAME_REPLY);
        ASSERT_TRUE(rp) << id;
        EXPECT_EQ(GetBE32(&(*rp)[13]), id);
        wexshare::SessionCipherCrypt(s.cipher.decCtx, nullptr, &(*rp)[62],
                                     static_cast<std::int32_t>(rp->size() - 62));
        EXPECT_EQ(ReplyData(*rp), text);
    }
    // Released, the subject is answered at once again.
    c.Send(Request(s, "demo.echo", 1, 33, "after"));
    rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    EXPECT_EQ(GetBE32(&(*rp)[13]), 33u);
}

TEST_F(HostSimLink, BadLengthIsSentAndReceivedAsALinkError) {
    host.Command("badlen 4");
    for (QDeadlineTimer d(kWaitMs); c.BadLengths().empty() && !d.hasExpired();)
        c.Pump(5);
    ASSERT_EQ(c.BadLengths(), std::vector<int>{4});

    // A bad length from the client ends the link on the host's side.
    Bytes bad = Header(FRAME_HEARTBEAT, sizeof(WexRqHeader), s.mid);
    PutBE16(&bad[2], 65001);
    c.Send(bad);
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_TRUE(host.WaitLine("LINKERROR conn=1 length=65001"));
}

TEST(HostSim, EndsOnQuitAndWhenIdle) {
    {
        HostProc host;
        ASSERT_TRUE(host.Started());
        host.Command("quit");
        ASSERT_TRUE(host.Proc().waitForFinished(kWaitMs));
        EXPECT_EQ(host.Proc().exitCode(), 0);
        host.Pump(0);
        EXPECT_FALSE(host.Line("QUIT reason=command").empty());
    }
    HostProc idle({"--idle-ms", "50"});
    ASSERT_TRUE(idle.Started());
    ASSERT_TRUE(idle.Proc().waitForFinished(kWaitMs));
    idle.Pump(0);
    EXPECT_FALSE(idle.Line("QUIT reason=idle").empty());
}

// A command line that cannot be followed ends hostsim at once, before it listens, naming the
// option; a host name is resolved and listened on.
TEST(HostSim, RefusesACommandLineItCannotFollow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    std::ofstream((root + "/plain").toStdString()) << "x";
    struct Case {
        QStringList args;
        std::string message;
    };
    const Case cases[] = {
        {{"--listen", "no such host.invalid"}, "--listen: 'no such host.invalid' is neither"},
        {{"--listen", "300.1.2.3.4"}, "--listen: '300.1.2.3.4'"},
        {{"--listen", ""}, "--listen: ''"},
        {{"--port", "65536"}, "--port: '65536' is not a number from 0 to 65535"},
        {{"--port", "-1"}, "--port: '-1'"},
        {{"--port", "80x"}, "--port: '80x'"},
        {{"--port", "99999999999999999999"}, "--port: '99999999999999999999'"},
        {{"--idle-ms", "soon"}, "--idle-ms: 'soon'"},
        {{"--tick-ms", "0"}, "--tick-ms: '0'"},
        {{"--fixtures", root + "/missing"},
         "--fixtures: no folder '" + (root + "/missing").toStdString() + "'"},
        {{"--fixtures", root + "/plain"}, "--fixtures: no folder"},
        {{"--record-dir", root + "/plain/sub"}, "--record-dir: cannot make folder '"},
        {{"--log", root + "/missing/log.txt"}, "--log: cannot write"},
        {{"--no-such-option"}, "no-such-option"},
        {{"stray"}, "unexpected argument 'stray'"},
    };
    for (const Case& c : cases) {
        QProcess proc;
        proc.start(HOSTSIM_PATH, QStringList{"--key-bits", "1024"} + c.args);
        ASSERT_TRUE(proc.waitForFinished(30000)) << c.args.join(' ').toStdString();
        const std::string err = proc.readAllStandardError().toStdString();
        const std::string out = proc.readAllStandardOutput().toStdString();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << c.args.join(' ').toStdString();
        EXPECT_EQ(proc.exitCode(), 2) << c.args.join(' ').toStdString() << "\n" << err;
        EXPECT_NE(err.find("hostsim: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << err;
        EXPECT_EQ(out.find("LISTEN"), std::string::npos) << out;
    }

    // A name is resolved; the host is reached on loopback.
    HostProc host({"--listen", "localhost"});
    ASSERT_TRUE(host.Started());
    Client c;
    EXPECT_TRUE(c.Connect(host.Port()));
}

TEST(HostSimFixtures, TextAndHexDecoding) {
    struct Case {
        const char* in;
        bool hex;
        bool ok;
        std::string out;
    };
    const Case cases[] = {
        {"a\\n\\t\\\\\\x41\\0z", false, true, std::string("a\n\t\\A\0z", 7)},
        {"plain text", false, true, "plain text"},
        {"bad \\q", false, false, ""},
        {"cut \\x4", false, false, ""},
        {"trailing \\", false, false, ""},
        {"71 75 6f", true, true, "quo"},
        {"7175", true, true, "qu"},
        {"7 1", true, false, ""},
        {"zz", true, false, ""},
    };
    for (const Case& tc : cases) {
        std::string out;
        const bool ok = tc.hex ? hostsim::DecodeHex(tc.in, &out) : hostsim::DecodeText(tc.in, &out);
        EXPECT_EQ(ok, tc.ok) << tc.in;
        if (tc.ok) {
            EXPECT_EQ(out, tc.out) << tc.in;
        }
    }
}

// A folder check names each bad file with the line at fault; good files and the shipped
// fixtures pass.
TEST(HostSimFixtures, FolderCheckNamesTheFileAndLine) {
    EXPECT_EQ(hostsim::CheckFolder(HOSTSIM_FIXTURES), std::vector<std::string>{});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/rq")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/pb")));
    std::ofstream(root + "/rq/good") << "# fine\ndata x\nreply 0 31\nerror 1\n";
    std::ofstream(root + "/rq/keyword") << "# a comment\n\ndata x\r\ndatum y\n";
    std::ofstream(root + "/rq/empty-reply") << "data x\nreply 0 31\nreply 0 32\ndata y\n";
    std::ofstream(root + "/pb/interval") << "data a\ninterval -5\n";
    // A stamp would break an enciphered record, and run past the end of a short one.
    std::ofstream(root + "/pb/stamp-cipher") << "stamp\ncipher\ndata " << std::string(40, 'x') << "\n";
    std::ofstream(root + "/pb/stamp-short") << "data " << std::string(40, 'x') << "\nstamp\ndata short\n";
    EXPECT_EQ(hostsim::CheckFolder(root),
              (std::vector<std::string>{
                  root + "/rq/empty-reply: line 2: no reply part",
                  root + "/rq/keyword: line 4: bad line 'datum'",
                  root + "/pb/interval: line 2: bad line 'interval'",
                  root + "/pb/stamp-cipher: line 1: bad line 'stamp' (a stamped stream is not enciphered)",
                  root + "/pb/stamp-short: line 2: bad line 'stamp' (a publication shorter than 40 bytes)",
              }));
}

// The event line of a layout request shows its screen number, its account field and its
// secret-field pairs (offsets and lengths, never the bytes); the pairs are not part of the
// data. A fixture marked `continues` answers with the service flag of a continuing answer.
TEST(HostSim, RequestLinesShowSessionFieldsAndContinuingRepliesAreMarked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/rq")));
    std::ofstream(root + "/rq/t.more") << "echo\ncontinues\n";
    std::ofstream(root + "/rq/t.last") << "data done\n";
    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client c;
    Session s;
    ASSERT_TRUE(Login(c, host.Port(), s));

    // Pairs (118, 6) and (0, 4) between the header and the data "PIN123".
    Bytes pairs(16);
    PutBE32(&pairs[0], 118);
    PutBE32(&pairs[4], 6);
    PutBE32(&pairs[8], 0);
    PutBE32(&pairs[12], 4);
    const std::string data = "PIN123";
    Bytes f = Request(s, "t.more", 1, 30, std::string(pairs.begin(), pairs.end()) + data);
    std::uint8_t* svc = &f[62];
    PutBE32(svc + 12, static_cast<std::uint32_t>(data.size()));
    std::memcpy(svc + 203, "00701", 5);
    std::memcpy(svc + 188, "12345678     ", 13);
    svc[219] = 2;
    c.Send(f);
    auto rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    EXPECT_EQ(ReplyData(*rp), data);
    std::uint16_t flags = 0;
    std::memcpy(&flags, &(*rp)[62 + 212], 2);
    EXPECT_EQ(flags & 0x40, 0x40);
    ASSERT_TRUE(host.WaitLine({"RQ", "subject=t.more", "screen=00701 acc=12345678 secret=118+6,0+4"}));
    ASSERT_TRUE(host.WaitLine({"RP", "subject=t.more", "cont=1"}));

    // No pairs, and a count that the body cannot hold; a plain fixture does not continue.
    c.Send(Request(s, "t.last", 1, 31, "x"));
    rp = c.Next(FRAME_REPLY);
    ASSERT_TRUE(rp);
    std::memcpy(&flags, &(*rp)[62 + 212], 2);
    EXPECT_EQ(flags & 0x40, 0);
    ASSERT_TRUE(host.WaitLine({"RQ", "rqid=31", "screen= acc= secret="}));
    f = Request(s, "t.last", 1, 32, "x");
    f[62 + 219] = 9;
    c.Send(f);
    ASSERT_TRUE(c.Next(FRAME_REPLY));
    ASSERT_TRUE(host.WaitLine({"RQ", "rqid=32", "secret=bad(9)"}));
    for (const std::string& l : host.Lines())
        EXPECT_EQ(l.find("PIN"), std::string::npos) << l;
}

}  // namespace

// The market goes on whoever listens: a repeating stream that a "publish" started reaches a link
// that subscribes to a pattern matching it later, as it reached the links there at the command,
// while a stream that plays once does not come again to a late subscriber.
TEST(HostSim, ALateSubscriberJoinsTheRepeatingStreamsOnAir) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/pb")));
    std::ofstream(root + "/pb/t.loop") << "interval 20\nrepeat\ndata r1\ndata r2\n";
    std::ofstream(root + "/pb/t.once") << "data o1\n";
    HostProc host({"--fixtures", QString::fromStdString(root)});
    ASSERT_TRUE(host.Started());
    Client first;
    Session s1;
    ASSERT_TRUE(Login(first, host.Port(), s1));
    first.Send(Subscribe(s1, "t.*", 1));
    ASSERT_TRUE(host.WaitLine({"SB", "subject=t.*"}));
    host.Command("publish t.loop");
    host.Command("publish t.once");
    ASSERT_TRUE(host.WaitLine({"PB", "subject=t.once"}));

    // A second session comes after the commands and subscribes to the same pattern.
    Client late;
    Session s2;
    ASSERT_TRUE(Login(late, host.Port(), s2));
    late.Send(Subscribe(s2, "t.*", 1));
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i) {
        const auto pb = late.Next(FRAME_PUBLICATION);
        ASSERT_TRUE(pb) << "publication " << i;
        got.push_back(PbData(*pb));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"r1", "r2", "r1", "r2"}));
}
