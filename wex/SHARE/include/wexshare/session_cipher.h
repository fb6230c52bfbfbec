#pragma once

// The session cipher: SEED in CBC mode under the 16-byte session key, with the system's fixed
// initialisation vector. Every call starts from that vector, no padding is added or removed,
// whole 16-byte blocks are processed and a tail of fewer than 16 bytes is left as it is.

#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

namespace wexshare {

inline constexpr int SESSION_KEY_LEN = 16;
// The initialisation vector of every SEED-CBC context of the system.
inline constexpr char SESSION_CIPHER_IV[] = "quietharbor mile";
static_assert(sizeof(SESSION_CIPHER_IV) == 16 + 1);

struct SessionCipher;

// A prepared cipher context (encrypting or decrypting); empty until prepared.
class SessionCipherContext {
public:
    SessionCipherContext() = default;
    ~SessionCipherContext();
    SessionCipherContext(const SessionCipherContext&) = delete;
    SessionCipherContext& operator=(const SessionCipherContext&) = delete;

    bool IsPrepared() const { return ctx_ != nullptr; }
    void Reset();

private:
    friend bool SessionCipherInit(SessionCipher& cipher, const unsigned char* pKey);
    friend std::int32_t SessionCipherCrypt(const SessionCipherContext& ctx, unsigned char* pOut,
                                           unsigned char* pData, std::int32_t lLength);
    evp_cipher_ctx_st* ctx_ = nullptr;
};

struct SessionCipher {
    SessionCipher() = default;
    ~SessionCipher();
    SessionCipher(const SessionCipher&) = delete;
    SessionCipher& operator=(const SessionCipher&) = delete;

    // Forgets the key and empties both contexts (the link's session reset).
    void Reset();

    unsigned char key[SESSION_KEY_LEN] = {};
    SessionCipherContext encCtx;
    SessionCipherContext decCtx;
};

// Copies the 16-byte key and prepares both contexts; true when both are prepared.
bool SessionCipherInit(SessionCipher& cipher, const unsigned char* pKey);
// Runs lLength bytes of pData through the context: into pOut when given, else in place.
// Only whole blocks are processed; bytes after the last whole block are not written.
// The number of bytes processed (lLength rounded down to a multiple of 16), or -1 when
// pData is missing, lLength is negative or the context is not prepared.
std::int32_t SessionCipherCrypt(const SessionCipherContext& ctx, unsigned char* pOut, unsigned char* pData,
                                std::int32_t lLength);

// SEED in output-feedback mode with 128-bit feedback (the stored proxy password): runs `length`
// bytes of `data` in place through the key stream of the 16-byte `key` and `iv`. Enciphering
// and deciphering are the same operation. False when the cipher is not available.
bool SeedOfbCrypt(const unsigned char* pKey, const unsigned char* pIv, unsigned char* pData,
                  std::size_t length);

}  // namespace wexshare
