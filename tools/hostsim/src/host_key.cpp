/*
 * Wraps one OpenSSL RSA key pair that the object owns from construction to destruction.
 * LoadOrCreate is the way in: it either reads the private key from disk or generates one, and
 * hands back an owning pointer, or null with the error text filled in. The const methods then work
 * on that same key, exporting its public half, hashing it, or decrypting what was encrypted to it.
 */
#include "host_key.h"

#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <cstdio>

namespace hostsim {

namespace {

struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Takes the oldest entry off OpenSSL's per-thread error queue, so entries left behind by an
// earlier failure would be reported instead.
std::string OpenSslError(const char* what) {
    const unsigned long e = ERR_get_error();
    char buf[256] = {};
    ERR_error_string_n(e, buf, sizeof buf);
    return std::string(what) + ": " + buf;
}

}  // namespace

HostKey::~HostKey() {
    EVP_PKEY_free(key_);
}

std::unique_ptr<HostKey> HostKey::LoadOrCreate(const std::string& path, int bits, std::string* error) {
    if (!path.empty()) {
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
            std::fclose(f);
            // A file that opens but holds no RSA key ends the call here, so it is not overwritten
            // by a new key. EVP_PKEY_free accepts null.
            if (k == nullptr || EVP_PKEY_get_base_id(k) != EVP_PKEY_RSA) {
                EVP_PKEY_free(k);
                *error = "not an RSA private key: " + path;
                return nullptr;
            }
            return std::unique_ptr<HostKey>(new HostKey(k));
        }
    }
    EVP_PKEY* k = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (k == nullptr) {
        *error = OpenSslError("key generation failed");
        return nullptr;
    }
    // Ownership passes to `key` before the write, so the failure return below frees the key; `k`
    // is only borrowed from here on.
    std::unique_ptr<HostKey> key(new HostKey(k));
    if (!path.empty()) {
        // The mask applies when fopen creates the file: 0666 without 077 gives 0600. It is
        // process-wide, hence restored at once.
        const mode_t old = umask(077);
        FILE* f = std::fopen(path.c_str(), "wb");
        umask(old);
        if (f == nullptr || PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
            if (f) std::fclose(f);
            *error = "cannot write the key file " + path;
            return nullptr;
        }
        std::fclose(f);
    }
    return key;
}

std::string HostKey::PublicPem() const {
    OSSL_ENCODER_CTX* ctx =
        OSSL_ENCODER_CTX_new_for_pkey(key_, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr);
    std::string pem;
    // Left null so that the encoder allocates the buffer, which is then ours to free. On failure
    // the result is an empty string.
    unsigned char* data = nullptr;
    size_t len = 0;
    if (ctx != nullptr && OSSL_ENCODER_to_data(ctx, &data, &len) == 1) {
        pem.assign(reinterpret_cast<const char*>(data), len);
        OPENSSL_free(data);
    }
    OSSL_ENCODER_CTX_free(ctx);
    return pem;
}

std::string HostKey::Fingerprint() const {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key_, &der);
    if (len <= 0) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    EVP_Digest(der, static_cast<size_t>(len), md, &mdLen, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < mdLen; ++i) {
        // High nibble first: 0xa7 becomes "a7", so 32 digest bytes give 64 characters.
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

int HostKey::Size() const {
    return EVP_PKEY_get_size(key_);
}

bool HostKey::Decrypt(const std::uint8_t* in, std::size_t len, std::vector<std::uint8_t>* out) const {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key_, nullptr));
    size_t outLen = 0;
    // With no output buffer, EVP_PKEY_decrypt only reports the largest possible size, 256 bytes
    // for a 2048-bit key.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, in, len) != 1) {
        ERR_clear_error();
        return false;
    }
    out->resize(outLen);
    if (EVP_PKEY_decrypt(ctx.get(), out->data(), &outLen, in, len) != 1) {
        ERR_clear_error();
        out->clear();
        return false;
    }
    // The second call set outLen to the real plaintext length, for example 16, so the buffer
    // shrinks to it.
    out->resize(outLen);
    return true;
}

}  // namespace hostsim
