// Crypto: the digests and ciphers the application uses.
//
// MD5 names cache files, keys and the password digest some forums expect;
// it is not used where secrecy depends on it. AES-128 in CBC mode with
// PKCS#7 padding serves the one encrypted request parameter. Both run over
// the system's crypto library; none of its headers leak from here.
#pragma once

#include "platform/foundation/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class Crypto {
public:
    using Digest = std::array<std::uint8_t, 16>;
    using Key128 = std::array<std::uint8_t, 16>;

    static Digest md5(std::string_view bytes);
    static Digest md5(const Data& bytes);
    // 32 hexadecimal digits in digest order ("%02x", or "%02X" when upper).
    static std::string md5Hex(std::string_view bytes, bool upperCase = false);
    static std::string hex(const std::uint8_t* bytes, size_t count, bool upperCase = false);
    // 64 lower-case hexadecimal digits of the SHA-256 digest.
    static std::string sha256Hex(std::string_view bytes);

    // Encrypts with PKCS#7 padding; nullopt when the library fails.
    static std::optional<Data> aes128CbcEncrypt(const Key128& key, const Key128& iv, const Data& plain);
    // Decrypts and checks the padding; nullopt on a wrong key or damaged text.
    static std::optional<Data> aes128CbcDecrypt(const Key128& key, const Key128& iv, const Data& cipher);
};

} // namespace zd
