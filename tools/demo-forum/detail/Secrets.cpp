/*
 * Turns passwords into salted PBKDF2 strings and checks passwords against them, and makes random
 * tokens and plain digests, all through OpenSSL. A stored string carries its own iteration count
 * and salt, so hashPassword and verifyPassword feed derive the same inputs, and a new value of
 * Iterations leaves earlier strings valid. Malformed stored text gives false, while a failed
 * hashing or random call throws std::runtime_error. Nothing is kept between calls.
 */
#include "tools/demo-forum/detail/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace zd::demo {

namespace {

// Enough work to make guessing slow while keeping a fresh seed (a dozen
// hashes) quick for tests that start the server many times.
constexpr int Iterations = 60000;
constexpr size_t SaltBytes = 16;
constexpr size_t DigestBytes = 32;

std::string toHex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

// Accepts just what toHex writes: an odd length or an upper-case digit fails. On failure out may
// hold the bytes read so far, so callers must look at the result first.
bool fromHex(std::string_view hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return true;
}

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> digest(DigestBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(digest.size()), digest.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return digest;
}

} // namespace

// A new salt on each call gives the same password a different string each time. The salt takes 32
// hex digits and the digest 64.
std::string hashPassword(std::string_view password) {
    std::vector<unsigned char> salt(SaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random bytes");
    auto digest = derive(password, salt, Iterations);
    return "pbkdf2-sha256$" + std::to_string(Iterations) + "$" + toHex(salt.data(), salt.size()) + "$" +
           toHex(digest.data(), digest.size());
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (!stored.starts_with(prefix)) return false;
    stored.remove_prefix(prefix.size());
    size_t first = stored.find('$');
    // The second search runs only if the first "$" was found, because npos + 1 would wrap to 0 and
    // start again at the front.
    size_t second = first == std::string_view::npos ? first : stored.find('$', first + 1);
    if (second == std::string_view::npos) return false;
    int iterations = 0;
    for (char c : stored.substr(0, first)) {
        // The limit is tested before the next digit is added: 10,000,000 may still grow to
        // 100,000,009, which fits an int, and a further digit is then refused.
        if (c < '0' || c > '9' || iterations > 10'000'000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    std::vector<unsigned char> salt, expected;
    if (iterations < 1 || !fromHex(stored.substr(first + 1, second - first - 1), salt) ||
        !fromHex(stored.substr(second + 1), expected) || expected.size() != DigestBytes)
        return false;
    auto digest = derive(password, salt, iterations);
    // CRYPTO_memcmp reads DigestBytes from both buffers, which is why the length of expected is
    // checked above.
    return CRYPTO_memcmp(digest.data(), expected.data(), DigestBytes) == 0;
}

std::string randomToken(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) throw std::runtime_error("no random bytes");
    return toHex(buffer.data(), buffer.size());
}

std::string sha256Hex(std::string_view text) {
    // The buffer has room for OpenSSL's largest digest; length tells how much was written, here 32
    // bytes and so 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("digest failed");
    return toHex(digest, length);
}

std::string md5UpperHex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    std::string hex = toHex(digest, length);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

} // namespace zd::demo
