#pragma once

// The security pieces of the host link's handshake and requests: the list of enciphered
// services, the host key pinned in the installation, and the trust key.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace wexsvr {

// "CipherServiceID.dat": request subjects whose bodies are enciphered. An entry naming a
// family ("a.*", "a.b.*") covers every subject below that prefix.
class CipherServiceList {
public:
    // Reads the file; a missing file leaves both sets empty.
    void Load(const std::string& strPath);
    void Clear();
    // 1 when the subject is listed by itself or belongs to a listed family, else 0.
    int Matches(const std::string& strSubject) const;

    const std::set<std::string>& Subjects() const { return m_subjects; }
    const std::set<std::string>& Families() const { return m_families; }

private:
    std::set<std::string> m_subjects;
    std::set<std::string> m_families;  // the text before ".*"
};

// The pinned host key: the PEM text of the file, or "" when there is none.
std::string ReadPinnedHostKey(const std::string& strPath);
// True when the PEM text holds a public key this link can use.
bool IsHostKey(const std::string& strPem);
// True when both PEM texts hold the same public key.
bool HostKeyMatches(const std::string& strReceivedPem, const std::string& strPinnedPem);
// A new session key from the system's cryptographic random source.
bool MakeSessionKey(std::uint8_t (&key)[16]);
// The session key enciphered under the host's public key (RSA, PKCS#1 v1.5 padding).
bool EncryptTrustKey(const std::string& strHostPem, const std::uint8_t* pKey, std::size_t nKeyLen,
                     std::vector<std::uint8_t>* pOut);

}  // namespace wexsvr
