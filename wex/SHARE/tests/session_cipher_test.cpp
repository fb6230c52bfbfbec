// The session cipher: SEED-CBC from the fixed vector on every call, whole blocks only.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "wexshare/session_cipher.h"

using namespace wexshare;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

const unsigned char kKey[SESSION_KEY_LEN] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                             0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

}  // namespace

// SEED's first test vector (key 0, plaintext 00..0F) seen through CBC: one block enciphered
// from the vector is E(P xor IV), so P is chosen as the vector xor the test plaintext.
TEST(SessionCipher, KnownAnswerUnderTheFixedVector) {
    SessionCipher cipher;
    const unsigned char zero_key[SESSION_KEY_LEN] = {};
    ASSERT_TRUE(SessionCipherInit(cipher, zero_key));
    Bytes block(16);
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<unsigned char>(SESSION_CIPHER_IV[i] ^ i);
    ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, block.data(), block.data(), 16), 16);
    const Bytes expected = {0x5E, 0xBA, 0xC6, 0xE0, 0x05, 0x4E, 0x16, 0x68,
                            0x19, 0xAF, 0xF1, 0xCC, 0x6D, 0x34, 0x6C, 0xDB};
    EXPECT_EQ(block, expected);
}

TEST(SessionCipher, WholeBlocksChangeAndTheTailStays) {
    SessionCipher cipher;
    ASSERT_TRUE(SessionCipherInit(cipher, kKey));
    for (std::size_t length : {1u, 15u, 16u, 33u, 225u}) {
        const Bytes plain = Pattern(length);
        Bytes data = plain;
        const std::int32_t whole = static_cast<std::int32_t>(length - length % 16);
        ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, data.data(), static_cast<std::int32_t>(length)),
                  whole)
            << length;
        for (std::int32_t b = 0; b < whole; b += 16) {
            EXPECT_NE(0, std::memcmp(&data[b], &plain[b], 16)) << length << " block at " << b;
        }
        EXPECT_TRUE(std::equal(data.begin() + whole, data.end(), plain.begin() + whole)) << length;

        // Deciphering gives back every byte, the tail included.
        ASSERT_EQ(SessionCipherCrypt(cipher.decCtx, nullptr, data.data(), static_cast<std::int32_t>(length)),
                  whole);
        EXPECT_EQ(data, plain) << length;
    }
}

TEST(SessionCipher, EveryMessageStartsFromTheVector) {
    SessionCipher cipher;
    ASSERT_TRUE(SessionCipherInit(cipher, kKey));
    Bytes first = Pattern(64), second = Pattern(64);
    ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, first.data(), 64), 64);
    ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, second.data(), 64), 64);
    EXPECT_EQ(first, second);

    // CBC chains inside a message: equal plaintext blocks give different ciphertext blocks.
    Bytes same(32, 0x41);
    ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, same.data(), 32), 32);
    EXPECT_NE(0, std::memcmp(same.data(), same.data() + 16, 16));

    // Decryption does not depend on what went before either.
    Bytes again = first;
    ASSERT_EQ(SessionCipherCrypt(cipher.decCtx, nullptr, first.data(), 64), 64);
    ASSERT_EQ(SessionCipherCrypt(cipher.decCtx, nullptr, again.data(), 64), 64);
    EXPECT_EQ(first, Pattern(64));
    EXPECT_EQ(again, Pattern(64));
}

TEST(SessionCipher, OutputAreaLeavesTheDataAlone) {
    SessionCipher cipher;
    ASSERT_TRUE(SessionCipherInit(cipher, kKey));
    Bytes data = Pattern(40);
    Bytes out(40, 0xEE);
    ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, out.data(), data.data(), 40), 32);
    EXPECT_EQ(data, Pattern(40));
    EXPECT_TRUE(std::all_of(out.begin() + 32, out.end(), [](unsigned char c) { return c == 0xEE; }));
    Bytes in_place = Pattern(40);
    ASSERT_EQ(SessionCipherCrypt(cipher.encCtx, in_place.data(), in_place.data(), 40), 32);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 32, in_place.begin()));
}

TEST(SessionCipher, RefusesWhatItCannotProcess) {
    SessionCipher cipher;
    Bytes data = Pattern(32);
    EXPECT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, data.data(), 32), -1) << "not prepared";
    EXPECT_FALSE(SessionCipherInit(cipher, nullptr));

    ASSERT_TRUE(SessionCipherInit(cipher, kKey));
    EXPECT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, nullptr, 32), -1);
    EXPECT_EQ(SessionCipherCrypt(cipher.encCtx, nullptr, data.data(), -1), -1);

    // The session reset forgets the key and empties both contexts.
    cipher.Reset();
    EXPECT_EQ(SessionCipherCrypt(cipher.decCtx, nullptr, data.data(), 32), -1);
    EXPECT_TRUE(
        std::all_of(std::begin(cipher.key), std::end(cipher.key), [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(data, Pattern(32));
}

namespace {

// Output feedback: the key stream is E(IV), E(E(IV)), ... which is what CBC makes of zero
// blocks from the same vector; deciphering is the same operation as enciphering.
TEST(SeedOfb, KeyStreamIsTheChainOfBlocksAndRoundTrips) {
    const auto* iv = reinterpret_cast<const unsigned char*>(SESSION_CIPHER_IV);
    Bytes stream(32, 0);
    ASSERT_TRUE(SeedOfbCrypt(kKey, iv, stream.data(), stream.size()));
    SessionCipher cbc;
    ASSERT_TRUE(SessionCipherInit(cbc, kKey));
    Bytes zeros(32, 0);
    ASSERT_EQ(SessionCipherCrypt(cbc.encCtx, nullptr, zeros.data(), 32), 32);
    EXPECT_EQ(stream, zeros);

    for (const std::size_t n : {std::size_t{1}, std::size_t{17}, std::size_t{300}}) {
        const Bytes plain = Pattern(n);
        Bytes data = plain;
        ASSERT_TRUE(SeedOfbCrypt(kKey, iv, data.data(), n));
        EXPECT_NE(data, plain);
        ASSERT_TRUE(SeedOfbCrypt(kKey, iv, data.data(), n));
        EXPECT_EQ(data, plain);
    }
    EXPECT_TRUE(SeedOfbCrypt(kKey, iv, nullptr, 0));
    EXPECT_FALSE(SeedOfbCrypt(nullptr, iv, stream.data(), 1));
}

}  // namespace
