// Base64 (RFC 4648) and SHA-256 (OpenSSL).

#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "zelutil/helpers.h"

namespace {

// A character's index is the 6-bit value it stands for.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reverse of kAlphabet: 'a' gives 26 and '0' gives 52. Padding is no value either and gives
// -1.
int DecodeChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// Returns the number of characters without the closing NUL, or -1.
int base64_encode(const unsigned char* input, int length, char* output, int output_size) {
    if (input == nullptr || output == nullptr || length < 0) return -1;
    // Every started group of three bytes takes four characters, plus the NUL: 4 bytes need 4 * 2 +
    // 1 = 9. Counted in long long, so that a large length does not overflow.
    const long long needed = 4LL * ((length + 2LL) / 3) + 1;
    if (output_size < needed) {
        if (output_size > 0) output[0] = '\0';
        return -1;
    }
    int out = 0;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes make 24 bits, cut into four sixes: "Man" is 0x4D616E, giving 19, 22, 5, 46,
        // so "TWFu".
        const unsigned v = (input[i] << 16) | (input[i + 1] << 8) | input[i + 2];
        output[out++] = kAlphabet[(v >> 18) & 63];
        output[out++] = kAlphabet[(v >> 12) & 63];
        output[out++] = kAlphabet[(v >> 6) & 63];
        output[out++] = kAlphabet[v & 63];
    }
    if (const int rest = length - i; rest > 0) {
        // Missing bytes count as zero bits and '=' fills the group: "M" gives "TQ==", "Ma" gives
        // "TWE=".
        const unsigned v = (input[i] << 16) | (rest == 2 ? input[i + 1] << 8 : 0);
        output[out++] = kAlphabet[(v >> 18) & 63];
        output[out++] = kAlphabet[(v >> 12) & 63];
        output[out++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        output[out++] = '=';
    }
    output[out] = '\0';
    return out;
}

// Returns the number of bytes written, with no NUL after them, or -1 when they do not fit; the
// output may then be partly filled.
int base64_decode(const char* text, unsigned char* output, int output_size) {
    if (text == nullptr || output == nullptr) return -1;
    int written = 0;
    unsigned group = 0;
    int count = 0;
    // Writes `n` bytes of the group; refused when they would not fit.
    auto emit = [&](int n) {
        if (written + n > output_size) return false;
        for (int k = 0; k < n; ++k)
            output[written++] = static_cast<unsigned char>(group >> (16 - 8 * k));
        return true;
    };
    for (const char* p = text; *p != '\0'; ++p) {
        const int v = DecodeChar(static_cast<unsigned char>(*p));
        if (v < 0) continue;  // "=", line ends and every other byte are skipped
        if (written >= output_size) return -1;
        group = (group << 6) | static_cast<unsigned>(v);
        if (++count == 4) {
            if (!emit(3)) return -1;
            group = 0;
            count = 0;
        }
    }
    // Two characters left over hold 12 bits; the shift puts them at the top of the 24, where emit
    // takes its bytes: "TQ" becomes 0x4D0000 and gives "M". A single one holds too few bits for a
    // byte and adds nothing.
    if (count == 2) {
        group <<= 12;
        if (!emit(1)) return -1;
    } else if (count == 3) {
        group <<= 6;
        if (!emit(2)) return -1;
    }
    return written;
}

// Returns 64 lower-case hex digits, or an empty string when the digest fails.
std::string hash_sha_256(std::string text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    std::string hex;
    hex.reserve(length * 2);
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}
