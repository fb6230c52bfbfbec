// The server object: attach and detach, shared links, the keys it answers itself, the
// server list and the server key's credential.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "server_fixture.h"
#include "wexserver/info_keys.h"
#include "wexshare/session_cipher.h"

using namespace wexsvr;
using namespace wexsvr_test;

namespace {

using ServerObject = ServerFixture;

// The bad rows are one character short, one long, or have an x for the dash at index 9 or at index
// 24; each must be refused before a link is made.
TEST_F(ServerObject, ConnectChecksItsArguments) {
    const std::pair<std::string, pal::HRESULT> keys[] = {
        {"", pal::E_INVALIDARG},
        {"{11111111-2222-3333-4444-555555555555", pal::E_INVALIDARG},    // 37
        {"{11111111-2222-3333-4444-5555555555555}", pal::E_INVALIDARG},  // 39
        {"{11111111x2222-3333-4444-555555555555}", pal::E_INVALIDARG},
        {"{11111111-2222-3333-4444x555555555555}", pal::E_INVALIDARG},
        {"(11111111-2222-3333-4444-555555555555)", pal::S_OK},  // the brackets are not tested
    };
    for (const auto& [key, expected] : keys) {
        // Starts at 0 for every key because Connect also reads the cookie: one that is already
        // attached is refused, as AddressInUseAndFailedConnects shows.
        pal::DWORD cookie = 0;
        EXPECT_EQ(socket->Connect(key, "trade", "h", 1, 1, 1, 1, client.hwnd(), nullptr, &cookie, nullptr,
                                  nullptr, nullptr),
                  expected)
            << key;
    }
    pal::DWORD cookie = 0;
    EXPECT_EQ(
        socket->Connect(kKeyA, "trade", "h", 1, 1, 1, 1, 0, nullptr, &cookie, nullptr, nullptr, nullptr),
        pal::E_INVALIDARG);
    // The one link comes from the key in round brackets; no refused call may leave a link behind.
    EXPECT_EQ(socket->GetLinkCount(), 1u);
}

// Two clients attach with the same default arguments and get different cookies, yet share one
// link. They are then closed one by one: the link goes with the last of them.
TEST_F(ServerObject, ClientsShareALink) {
    const pal::DWORD a = Attach(), b = Attach();
    ASSERT_TRUE(a != 0 && b != 0 && a != b);
    EXPECT_EQ(shared->made, 1);
    // Grows with each attach, not with each link: two entries here against one link made.
    EXPECT_EQ(watched.size(), 2u);
    ShareVar v;
    ASSERT_EQ(socket->GetData(kKeyA, INFO_CONNECT_COUNT, &v, nullptr), pal::S_OK);
    EXPECT_EQ(v, ShareVar::Text("2"));
    EXPECT_EQ(socket->GetSocketCount().Entries()[0].lCount, 2);

    EXPECT_EQ(socket->Close(a), pal::S_OK);
    socket->GetData(kKeyA, INFO_CONNECT_COUNT, &v, nullptr);
    EXPECT_EQ(v, ShareVar::Text("1"));
    EXPECT_EQ(socket->Close(a), pal::E_FAIL);  // already closed
    EXPECT_EQ(socket->Close(0), pal::E_FAIL);
    // Still succeeds, so the failed second Close of a has not released b's place.
    EXPECT_EQ(socket->Close(b), pal::S_OK);
    EXPECT_EQ(shared->destroyed, 1);
    ShareVar key = ShareVar::Text(kKeyA), valid;
    // The key asked about travels in the first value and the answer comes back in the second; the
    // server key argument stays empty.
    ASSERT_EQ(socket->GetData("", INFO_ISVALIDSERVERKEY, &key, &valid), pal::S_OK);
    EXPECT_EQ(valid, ShareVar::Text("0"));
    // With no clients left the entry falls to 0 but keeps its key name.
    EXPECT_EQ(socket->GetSocketCount().Entries()[0].lCount, 0);
    EXPECT_STREQ(socket->GetSocketCount().Entries()[0].szName, kKeyA.c_str());
}

TEST_F(ServerObject, AddressInUseAndFailedConnects) {
    ASSERT_NE(Attach(kKeyA), 0u);
    // This call and the next differ only in the last argument, 0 against 1, so the protocol
    // decides between refusal and success.
    EXPECT_EQ(Attach(kKeyB, "trade", "127.0.0.1", 7000, 0), 0u);  // protocol 0: refused
    EXPECT_NE(Attach(kKeyB, "trade", "127.0.0.1", 7000, 1), 0u);

    // A new link that fails to connect is dropped; a refused attach is an error.
    const std::string keyC = "{CCCCCCCC-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    pal::DWORD cookie = 0;
    std::string err;
    auto hr = socket->Connect(keyC, "trade", "10.0.0.1", 1, 1, 1, 1, client.hwnd(), nullptr, &cookie, nullptr,
                              nullptr, &err);
    EXPECT_EQ(hr, pal::S_OK);
    // Both flags are cleared so that the next Connect on keyC finds its link down and cannot bring
    // it up.
    links.back()->connectOk = false;
    links.back()->connected = false;
    pal::DWORD again = 0;
    EXPECT_EQ(socket->Connect(keyC, "trade", "10.0.0.1", 1, 1, 1, 1, client.hwnd(), nullptr, &again, nullptr,
                              nullptr, &err),
              pal::E_FAIL);
    EXPECT_EQ(err, "no host");
    EXPECT_NE(socket->FindServerKey(keyC), nullptr);  // a used-again entry stays with its client

    // The link is up again, so the refusal below comes from the cookie and not from a failed
    // connect.
    links.back()->connected = true;
    pal::DWORD inUse = cookie;  // already attached to that link
    EXPECT_EQ(socket->Connect(keyC, "trade", "10.0.0.1", 1, 1, 1, 1, client.hwnd(), nullptr, &inUse, nullptr,
                              nullptr, nullptr),
              pal::E_FAIL);
}

TEST_F(ServerObject, KeysAnsweredByTheObject) {
    ShareVar v1 = ShareVar::I4(50), v2;
    // The index picks one of the 50 keys, numbered 0 to 49, so 50 is the first value out of range.
    EXPECT_EQ(socket->GetData("", INFO_SERVER_LIST, &v1, &v2), pal::E_INVALIDARG);
    v1 = ShareVar::Text("1");
    EXPECT_EQ(socket->GetData("", INFO_SERVER_LIST, &v1, &v2), pal::E_INVALIDARG);
    v1 = ShareVar::I4(3);
    // The 9 is there to be wiped: with no links the call succeeds and empties both values.
    v2 = ShareVar::I4(9);
    EXPECT_EQ(socket->GetData("", INFO_SERVER_LIST, &v1, &v2), pal::S_OK);  // no links
    EXPECT_EQ(v1, ShareVar::Empty());
    EXPECT_EQ(v2, ShareVar::Empty());

    v1 = ShareVar::Empty();
    EXPECT_EQ(socket->GetData("", INFO_SERVER_HWND, &v1, nullptr), pal::S_OK);
    EXPECT_EQ(v1, ShareVar::UI4(socket->GetCmdWnd()));

    const pal::DWORD chart = Attach(kKeyA, "chart");
    Attach(kKeyB, "trade", "127.0.0.1", 7001);
    v1 = ShareVar::Text("chart");
    ASSERT_EQ(socket->GetData("", INFO_COOKIEFROMPRJ, &v1, &v2), pal::S_OK);
    EXPECT_EQ(v2, ShareVar::I4(static_cast<std::int32_t>(chart)));
    v1 = ShareVar::Text("none");
    // An unknown project is no error: the call returns S_OK and empties v2, which still held the
    // chart cookie.
    ASSERT_EQ(socket->GetData("", INFO_COOKIEFROMPRJ, &v1, &v2), pal::S_OK);
    EXPECT_EQ(v2, ShareVar::Empty());
    v1 = ShareVar::Empty();
    ASSERT_EQ(socket->GetData(kKeyA, INFO_ISCONNECT, &v1, nullptr), pal::S_OK);
    EXPECT_EQ(v1, ShareVar::Text("1"));
    EXPECT_EQ(socket->GetData("{00000000-0000-0000-0000-000000000000}", INFO_HOST, &v1, nullptr),
              pal::E_FAIL);
    EXPECT_EQ(socket->SetData(kKeyA, INFO_BPNO, ShareVar::I4(1), {}), pal::S_OK);  // refusal not reported
}

TEST_F(ServerObject, ServerListIsEncipheredWithTheInstalledKey) {
    Attach(kKeyA, "trade");
    links[0]->SetData(INFO_ADDRESS_NAME, ShareVar::Text("Main server"), {});
    // The index picks the key that enciphers the list. It is used again after the failed call,
    // which must therefore leave it at 2.
    ShareVar index = ShareVar::I4(2), block;
    EXPECT_EQ(socket->GetData("", INFO_SERVER_LIST, &index, &block), pal::E_FAIL);  // no key table

    {
        std::ofstream out(fixedKeyPath);
        // Every line is a different 16-digit number, so a block enciphered with another line's key
        // would not decipher below.
        for (int i = 0; i < FIXED_KEY_COUNT; ++i)
            out << (1000000000000000LL + i * 7919LL) << "\r\n";
    }
    ASSERT_TRUE(LoadFixedKeyTable(fixedKeyPath).has_value());
    ASSERT_EQ(socket->GetData("", INFO_SERVER_LIST, &index, &block), pal::S_OK);
    // One link is open, so the block is exactly one record long.
    ASSERT_EQ(block.bytes.size(), sizeof(SERVER_LIST_RECORD));

    // Index 2 counts from 0 and means the third line: 1000000000000000 + 15838 = 1000000000015838.
    // The cipher takes these 16 digits as text, not as a number.
    const std::string key = std::to_string(1000000000000000LL + 2 * 7919LL);
    wexshare::SessionCipher cipher;
    ASSERT_TRUE(wexshare::SessionCipherInit(cipher, reinterpret_cast<const unsigned char*>(key.data())));
    // Deciphers in place, so block.bytes holds the plain record for the memcpy below.
    wexshare::SessionCipherCrypt(cipher.decCtx, nullptr, block.bytes.data(),
                                 static_cast<int>(block.bytes.size()));
    SERVER_LIST_RECORD rec;
    std::memcpy(&rec, block.bytes.data(), sizeof rec);
    EXPECT_STREQ(rec.szServerName, "Main server");
    EXPECT_STREQ(rec.szProjects, "trade");
    EXPECT_STREQ(rec.szServerKey, kKeyA.c_str());
    EXPECT_EQ(rec.usProtocol, 1);
}

TEST(FixedKeyTable, MalformedFilesAreRefused) {
    const std::string path = qbtest::TempDir() + "/keys.dat";
    // Writes the given number of good lines; a non-empty odd replaces the eighth, so that one bad
    // line stands among good ones.
    const auto write = [&](int lines, const std::string& odd) {
        std::ofstream out(path);
        for (int i = 0; i < lines; ++i)
            out << (i == 7 && !odd.empty() ? odd : "1234567890123456") << "\n";
    };
    // 49 and 51 lie on either side of the one accepted line count, 50.
    write(49, "");
    EXPECT_FALSE(LoadFixedKeyTable(path));
    write(51, "");
    EXPECT_FALSE(LoadFixedKeyTable(path));
    // The right length of 16 but with a letter at the end; the next file has a line of 17 digits.
    write(50, "123456789012345x");
    EXPECT_FALSE(LoadFixedKeyTable(path));
    write(50, "12345678901234567");
    EXPECT_FALSE(LoadFixedKeyTable(path));
    write(50, "");
    EXPECT_TRUE(LoadFixedKeyTable(path));
    EXPECT_FALSE(LoadFixedKeyTable(path + ".missing"));
}

TEST_F(ServerObject, ServerKeyOnlyForTheSignOnsCredential) {
    Attach(kKeyA, "trade", "10.1.1.1", 9000);
    std::vector<std::uint8_t> reply(SIGNON_RP_SIZE, 0);
    // The user id opens the sign-on reply, padded with blanks to 9 characters; GetServerKey is
    // asked for the bare "user01" and has to match it.
    std::memcpy(reply.data(), "user01   ", 9);
    socket->SetData(kKeyA, INFO_SIGNON_RP, ShareVar::Bytes(reply), {});
    std::string key = "untouched";
    EXPECT_EQ(socket->GetServerKey("10.1.1.1", 9000, "user01", "pw", &key), pal::S_FALSE);  // none recorded
    socket->SetData(kKeyA, INFO_PASSWORD, ShareVar::Text("pw"), {});
    EXPECT_EQ(socket->GetServerKey("10.1.1.1", 9000, "user01", "wrong", &key), pal::S_FALSE);
    EXPECT_EQ(socket->GetServerKey("10.1.1.1", 9001, "user01", "pw", &key), pal::S_FALSE);
    // None of the refusals above may write to the caller's string.
    EXPECT_EQ(key, "untouched");
    EXPECT_EQ(socket->GetServerKey("10.1.1.1", 9000, "user01", "pw", &key), pal::S_OK);
    EXPECT_EQ(key, kKeyA);
    EXPECT_EQ(socket->GetServerKey("10.1.1.1", 9000, "user01", "pw", nullptr), pal::E_POINTER);
}

TEST_F(ServerObject, NewServerKeysAreWellFormedAndDistinct) {
    std::string a, b;
    ASSERT_EQ(socket->NewServerKey(&a), pal::S_OK);
    ASSERT_EQ(socket->NewServerKey(&b), pal::S_OK);
    EXPECT_TRUE(IsServerKeyFormat(a));
    // Checked apart from the format, since Connect also takes a key in round brackets.
    EXPECT_EQ(a.front(), '{');
    EXPECT_NE(a, b);
}

TEST(SocketCount, EntriesKeepTheirNamesAndFillUp) {
    CSocketCount count;
    ASSERT_TRUE(count.Open());
    count.Update("key0", 3);
    // Dropping to 0 clears the count but not the entry, so the next Update of key0 finds its place
    // at index 0 again.
    count.Update("key0", 0);
    EXPECT_STREQ(count.Entries()[0].szName, "key0");
    EXPECT_EQ(count.Entries()[0].lCount, 0);
    count.Update("key0", 1);
    EXPECT_EQ(count.Entries()[0].lCount, 1);
    count.Update("never", 0);  // not recorded without clients
    // key0 holds entry 0, so key k lands in entry k with count k until the table is full, and
    // key10 finds no room. Had "never" taken an entry, all of these would be shifted by one.
    for (int k = 1; k <= 10; ++k)
        count.Update("key" + std::to_string(k), k);
    for (int k = 1; k < SOCKET_COUNT_ENTRIES; ++k)
        EXPECT_EQ(count.Entries()[k].lCount, k);
    for (int k = 0; k < SOCKET_COUNT_ENTRIES; ++k)
        EXPECT_STRNE(count.Entries()[k].szName, "key10");
    count.Update(std::string(300, 'n'), 1);  // longer than the name field: not written past it
}

}  // namespace
