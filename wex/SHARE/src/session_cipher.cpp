/*
 * Encrypts and decrypts buffers with SEED in two ways: CBC under a session key that is set up
 * once, and OFB with the key and vector given on each call. SessionCipherInit must succeed before
 * SessionCipherCrypt can work, and the context handed to the latter decides the direction.
 * Prepared contexts are only copied from, so one message leaves no trace in the next.
 */
#include "wexshare/session_cipher.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <memory>
#include <vector>

namespace wexshare {

namespace {

// SEED lives in OpenSSL's legacy provider. It is loaded, with the default provider, into a
// library context of our own, so the rest of the process keeps OpenSSL's defaults. The
// context and the fetched cipher live as long as the process.
OSSL_LIB_CTX* SeedLibrary() {
    static OSSL_LIB_CTX* const lib = [] {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        if (ctx == nullptr) return ctx;
        // Loading a provider explicitly stops OpenSSL from adding the default one by itself, so
        // both are named. A failed load is not reported here; it shows up as a null cipher from
        // FetchSeed.
        OSSL_PROVIDER_load(ctx, "legacy");
        OSSL_PROVIDER_load(ctx, "default");
        ERR_clear_error();
        return ctx;
    }();
    return lib;
}

const EVP_CIPHER* FetchSeed(const char* name) {
    OSSL_LIB_CTX* lib = SeedLibrary();
    if (lib == nullptr) return nullptr;
    EVP_CIPHER* seed = EVP_CIPHER_fetch(lib, name, nullptr);
    ERR_clear_error();
    return seed;
}

// The static keeps the first result, so a failed fetch is not tried again and stays null for the
// life of the process.
const EVP_CIPHER* SeedCbc() {
    static const EVP_CIPHER* const cipher = FetchSeed("SEED-CBC");
    return cipher;
}

const EVP_CIPHER* SeedOfb() {
    static const EVP_CIPHER* const cipher = FetchSeed("SEED-OFB");
    return cipher;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Does the key setup once per direction. Padding is off, so output is exactly as long as the whole
// blocks put in.
CtxPtr Prepare(const unsigned char* key, bool encrypt) {
    const EVP_CIPHER* seed = SeedCbc();
    if (seed == nullptr) return nullptr;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    const auto* iv = reinterpret_cast<const unsigned char*>(SESSION_CIPHER_IV);
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), seed, key, iv, encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return ctx;
}

}  // namespace

SessionCipherContext::~SessionCipherContext() {
    Reset();
}

void SessionCipherContext::Reset() {
    EVP_CIPHER_CTX_free(ctx_);
    ctx_ = nullptr;
}

SessionCipher::~SessionCipher() {
    Reset();
}

void SessionCipher::Reset() {
    // Unlike a plain memset, this wipe is not dropped by the optimizer when the object is about to
    // die.
    OPENSSL_cleanse(key, sizeof key);
    encCtx.Reset();
    decCtx.Reset();
}

bool SessionCipherInit(SessionCipher& cipher, const unsigned char* pKey) {
    // The old key and contexts go first, so a null pKey leaves the cipher unprepared. For the same
    // reason pKey must not point at cipher.key.
    cipher.Reset();
    if (pKey == nullptr) return false;
    std::memcpy(cipher.key, pKey, sizeof cipher.key);
    CtxPtr enc = Prepare(cipher.key, true);
    CtxPtr dec = Prepare(cipher.key, false);
    cipher.encCtx.ctx_ = enc.release();
    cipher.decCtx.ctx_ = dec.release();
    return cipher.encCtx.IsPrepared() && cipher.decCtx.IsPrepared();
}

// Returns the number of bytes processed, or -1. A tail shorter than 16 bytes is left alone: a
// length of 37 gives 32, and the last 5 bytes are not touched. With a null pOut the result
// replaces pData.
std::int32_t SessionCipherCrypt(const SessionCipherContext& ctx, unsigned char* pOut, unsigned char* pData,
                                std::int32_t lLength) {
    if (pData == nullptr || lLength < 0 || !ctx.IsPrepared()) return -1;
    const int whole = lLength - lLength % 16;
    if (whole == 0) return 0;

    // A copy of the prepared context, so that every message starts from the vector.
    CtxPtr work(EVP_CIPHER_CTX_new());
    if (!work || EVP_CIPHER_CTX_copy(work.get(), ctx.ctx_) != 1) {
        ERR_clear_error();
        return -1;
    }
    std::vector<unsigned char> temp;
    unsigned char* target = pOut;
    // Working in place goes through a buffer, so pData keeps its content if the update fails.
    if (target == nullptr) {
        temp.resize(static_cast<std::size_t>(whole));
        target = temp.data();
    }
    // Only whole blocks go in, so nothing is held back and the final step yields nothing.
    int produced = 0;
    const bool ok = EVP_CipherUpdate(work.get(), target, &produced, pData, whole) == 1 && produced == whole;
    unsigned char scratch[32];
    int extra = 0;
    EVP_CipherFinal_ex(work.get(), scratch, &extra);
    ERR_clear_error();
    if (ok && pOut == nullptr) std::memcpy(pData, temp.data(), static_cast<std::size_t>(whole));
    if (!temp.empty()) OPENSSL_cleanse(temp.data(), temp.size());
    return ok ? whole : -1;
}

// OFB XORs the data with a keystream, so the same call encrypts and decrypts, and any length is
// kept without padding. pData is overwritten only on success.
bool SeedOfbCrypt(const unsigned char* pKey, const unsigned char* pIv, unsigned char* pData,
                  std::size_t length) {
    const EVP_CIPHER* seed = SeedOfb();
    if (seed == nullptr || pKey == nullptr || pIv == nullptr || (pData == nullptr && length != 0))
        return false;
    if (length == 0) return true;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> out(length + 32);
    int produced = 0;
    int extra = 0;
    const bool ok =
        ctx && EVP_CipherInit_ex2(ctx.get(), seed, pKey, pIv, 0, nullptr) == 1 &&
        EVP_CipherUpdate(ctx.get(), out.data(), &produced, pData, static_cast<int>(length)) == 1 &&
        EVP_CipherFinal_ex(ctx.get(), out.data() + produced, &extra) == 1 &&
        static_cast<std::size_t>(produced + extra) == length;
    ERR_clear_error();
    if (ok) std::memcpy(pData, out.data(), length);
    OPENSSL_cleanse(out.data(), out.size());
    return ok;
}

}  // namespace wexshare
