// The socket base of the host links: received blocks are handled in the turn of the loop that
// read them, and by posted messages when the read is nested in another loop; bytes the socket
// refuses leave in order once it has room; the host's end comes after the bytes it sent.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "log_capture.h"
#include "paltest/byte_pattern.h"
#include "paltest/recorder.h"
#include "wexserver/hostlink/ut_wsclient.h"

using namespace std::chrono_literals;

namespace {

class Client : public CUT_WSClient {
public:
    int handled = 0;               // OnReceiveQueued calls that found blocks
    int handledInEvent = 0;        // of them, those made inside the socket's read event
    std::string bytes;             // everything handed to the frame buffer, in order
    std::size_t bytesAtClose = 0;  // of them, those handed on before the close event
    int closes = 0;

    void Queue(const std::string& block) {
        QueueBlock(block.data(), static_cast<std::int32_t>(block.size()));
    }
    std::size_t Queued() const { return SendQueueSize(); }
    void Drain() { DrainSendQueue(); }

    void OnServerKill(std::int32_t) override {}
    void OnServerDead(std::int32_t) override {}

protected:
    void OnSocketEvent(std::uint16_t event, std::uint16_t) override {
        if (event == FD_WRITE) DrainSendQueue();
        if (event == FD_CLOSE) {
            ++closes;
            bytesAtClose = bytes.size();
        }
        if (event != FD_READ) return;
        inEvent_ = true;
        ReadIntoQueue();
        inEvent_ = false;
    }
    void OnReceiveQueued(pal::WPARAM, pal::LPARAM) override {
        if (m_RecvBlocks.empty()) return;
        ++handled;
        if (inEvent_) ++handledInEvent;
        for (const auto& block : m_RecvBlocks)
            bytes.append(block.begin(), block.end());
        m_RecvBlocks.clear();
    }
    bool ProcessFrames() override { return true; }

private:
    bool inEvent_ = false;
};

class SocketBase : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        client_.CreateNotifyWindow();
        ASSERT_EQ(client_.Connect(server_.serverPort(), "127.0.0.1", 10000), 0);
        ASSERT_TRUE(server_.hasPendingConnections() || server_.waitForNewConnection(10000));
        peer_.reset(server_.nextPendingConnection());
        ASSERT_NE(peer_, nullptr);
    }
    void Write(const std::string& text) {
        peer_->write(text.data(), static_cast<qint64>(text.size()));
        peer_->flush();
    }
    // Runs `loop` until the client has taken `size` bytes (or a generous limit passes).
    void RunUntil(QEventLoop& loop, std::size_t size) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (client_.bytes.size() >= size) loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(20s, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> peer_;
    Client client_;
};

TEST_F(SocketBase, BlocksReadByTheThreadsOwnLoopAreHandledInTheSameTurn) {
    Write("first block");
    QEventLoop loop;
    RunUntil(loop, 11);
    Write(" and the second");
    RunUntil(loop, 26);
    EXPECT_EQ(client_.bytes, "first block and the second");
    EXPECT_GE(client_.handled, 1);
    EXPECT_EQ(client_.handledInEvent, client_.handled);
}

TEST_F(SocketBase, BlocksReadInANestedLoopWaitForAPostedMessage) {
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        Write("nested block");
        QEventLoop inner;  // a modal loop or a connect's wait
        RunUntil(inner, 12);
        outer.quit();
    });
    QTimer::singleShot(20s, &outer, &QEventLoop::quit);
    outer.exec();
    EXPECT_EQ(client_.bytes, "nested block");
    EXPECT_GE(client_.handled, 1);
    EXPECT_EQ(client_.handledInEvent, 0);
}

TEST_F(SocketBase, BytesTheSocketRefusesLeaveInOrderOnceItHasRoom) {
    // The peer reads nothing yet: the socket fills, and what it refuses waits in the send queue.
    std::string sent;
    for (int i = 0; client_.Queued() == 0 && i < 1000; ++i) {
        const std::string block = paltest::BytePattern(60000, i);
        client_.Queue(block);
        sent += block;
    }
    ASSERT_GT(client_.Queued(), 0u);
    // Frames behind the queued ones wait their turn even when the socket could take them.
    for (int i = 0; i < 2; ++i) {
        const std::string block = paltest::BytePattern(1000, 7 + i);
        client_.Queue(block);
        sent += block;
    }
    std::string got;
    ASSERT_TRUE(paltest::PumpUntil(
        [&] {
            got += peer_->readAll().toStdString();
            return got.size() >= sent.size();
        },
        30s));
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(client_.Queued(), 0u);
}

// A socket that takes nothing more is logged with its error, both when a block is refused and
// when the send queue is tried again.
TEST_F(SocketBase, ASocketThatTakesNothingIsLoggedWithItsError) {
    wexshare_test::LogCapture log;
    // The peer reads nothing: the socket fills until it refuses a block whole.
    const std::string block = paltest::BytePattern(60000, 3);
    int taken = 0;
    for (int i = 0; i < 1000 && taken != SOCKET_ERROR; ++i)
        taken = client_.Send(block.data(), static_cast<std::int32_t>(block.size()));
    ASSERT_EQ(taken, SOCKET_ERROR);
    ASSERT_EQ(client_.Queued(), 0u);
    client_.Queue("refused while full");
    ASSERT_EQ(client_.Queued(), 1u);
    client_.Drain();
    EXPECT_EQ(client_.Queued(), 1u);
    const std::string error = "(" + std::to_string(EAGAIN) + ")";
    for (const char* line : {"Send Fail", "Re Would block Waiting"})
        EXPECT_TRUE(log.Contains(line + error)) << line << "\n" << log.All();
}

TEST_F(SocketBase, TheHostsEndComesAfterTheBytesItSentAndEndsTheSocket) {
    Write("last words");
    peer_->disconnectFromHost();
    ASSERT_TRUE(paltest::PumpUntil([&] { return client_.closes > 0; }, 20s));
    EXPECT_EQ(client_.bytes, "last words");
    EXPECT_EQ(client_.bytesAtClose, client_.bytes.size());
    EXPECT_FALSE(client_.HasSocket());
    paltest::PumpFor(50ms);
    EXPECT_EQ(client_.closes, 1);
}

}  // namespace
