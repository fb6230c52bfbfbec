/*
 * Reads a host's RSA public key from PEM text, compares it with a pinned one and encrypts key
 * bytes under it; also draws random session keys. The PEM functions all go through ReadPublicKey,
 * whose null result for empty or unreadable text becomes their false. No state is kept between
 * calls.
 */
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "wexserver/hostlink/link_security.h"

namespace wexsvr {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reads an RSA public key of the PKCS#1 ("RSA PUBLIC KEY") or SubjectPublicKeyInfo kind.
PkeyPtr ReadPublicKey(const std::string& pem) {
    if (pem.empty()) return nullptr;
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* dctx =
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (dctx == nullptr) return nullptr;
    // The decoder moves data and len past what it has read, so it gets local copies.
    const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
    std::size_t len = pem.size();
    if (OSSL_DECODER_from_data(dctx, &data, &len) != 1) key = nullptr;
    OSSL_DECODER_CTX_free(dctx);
    return PkeyPtr(key);
}

}  // namespace

std::string ReadPinnedHostKey(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    // An unreadable file gives the same empty text as an empty one, which ReadPublicKey turns into
    // null.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsHostKey(const std::string& strPem) {
    return ReadPublicKey(strPem) != nullptr;
}

bool HostKeyMatches(const std::string& strReceivedPem, const std::string& strPinnedPem) {
    PkeyPtr received = ReadPublicKey(strReceivedPem);
    PkeyPtr pinned = ReadPublicKey(strPinnedPem);
    // Compares the keys themselves, not their text, so one key in both PEM kinds matches. Two
    // unreadable keys do not match.
    return received && pinned && EVP_PKEY_eq(received.get(), pinned.get()) == 1;
}

bool MakeSessionKey(std::uint8_t (&key)[16]) {
    return RAND_bytes(key, sizeof(key)) == 1;
}

bool EncryptTrustKey(const std::string& strHostPem, const std::uint8_t* pKey, std::size_t nKeyLen,
                     std::vector<std::uint8_t>* pOut) {
    PkeyPtr key = ReadPublicKey(strHostPem);
    if (!key) return false;
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return false;
    std::size_t outLen = 0;
    // Without an output buffer this call only reports the room needed: 256 bytes for a 2048-bit
    // key, whose padding leaves at most 245 for pKey.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, pKey, nKeyLen) != 1) return false;
    pOut->assign(outLen, 0);
    if (EVP_PKEY_encrypt(ctx.get(), pOut->data(), &outLen, pKey, nKeyLen) != 1) return false;
    pOut->resize(outLen);
    return true;
}

}  // namespace wexsvr
