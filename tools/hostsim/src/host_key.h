#pragma once

// The host's RSA key: read from a PEM file, or made and (when a path is given) stored there.
// The public half is handed out as PKCS#1 PEM text in the challenge and can be exported so
// that a client can pin it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct evp_pkey_st;

namespace hostsim {

class HostKey {
public:
    ~HostKey();
    HostKey(const HostKey&) = delete;
    HostKey& operator=(const HostKey&) = delete;

    // Reads the private key at `path`; when the file is missing, makes a key of `bits` and
    // writes it there (mode 0600). An empty path makes a key that lives in memory only.
    static std::unique_ptr<HostKey> LoadOrCreate(const std::string& path, int bits, std::string* error);

    // The public key as "RSA PUBLIC KEY" PEM text.
    std::string PublicPem() const;
    // SHA-256 of the DER SubjectPublicKeyInfo, hexadecimal.
    std::string Fingerprint() const;
    // Size of the modulus in bytes: the length of every RSA ciphertext under this key.
    int Size() const;
    // RSA PKCS#1 v1.5 decryption; false when the ciphertext does not decrypt.
    bool Decrypt(const std::uint8_t* in, std::size_t len, std::vector<std::uint8_t>* out) const;

private:
    explicit HostKey(evp_pkey_st* key) : key_(key) {}
    evp_pkey_st* key_;
};

}  // namespace hostsim
