// Writing to a Qt TCP socket without a loop turn: what the kernel takes at once and what goes
// the buffered way arrive whole and in order.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <string>

#include "pal/tcp_write.h"
#include "paltest/byte_pattern.h"
#include "paltest/recorder.h"

namespace {

TEST(TcpWrite, DirectAndBufferedBytesArriveInOrder) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(paltest::PumpUntil([&] { return server.hasPendingConnections(); }, std::chrono::seconds(5)));
    QTcpSocket* peer = server.nextPendingConnection();
    client.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);

    // The first block is larger than the kernel takes at once, so part of it is buffered; the
    // second finds bytes queued and goes the buffered way whole, behind them.
    const std::string first = paltest::BytePattern(4 << 20, 1), second = paltest::BytePattern(1000, 2);
    EXPECT_EQ(pal::WriteNow(client, first.data(), static_cast<qint64>(first.size())),
              static_cast<qint64>(first.size()));
    EXPECT_GT(client.bytesToWrite(), 0);
    EXPECT_EQ(pal::WriteNow(client, second.data(), static_cast<qint64>(second.size())),
              static_cast<qint64>(second.size()));

    std::string got;
    ASSERT_TRUE(paltest::PumpUntil(
        [&] {
            got += peer->readAll().toStdString();
            return got.size() >= first.size() + second.size();
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(got == first + second);
}

}  // namespace
