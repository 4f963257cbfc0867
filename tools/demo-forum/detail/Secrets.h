// Password hashing and random tokens for the demo forum.
//
// Passwords (members, the protected forum, push accounts) are stored as
// salted PBKDF2-HMAC-SHA256 digests, never in the clear. Session cookies
// are random tokens; the database keeps only their SHA-256 digest, so a
// copy of the file does not hand out live sessions.
#pragma once

#include <string>
#include <string_view>

namespace zd::demo {

// "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
std::string hashPassword(std::string_view password);
// Constant-time comparison against a stored hash; false for a malformed one.
bool verifyPassword(std::string_view password, std::string_view stored);

// bytes random bytes from the system's generator, as lower-case hex.
std::string randomToken(size_t bytes = 16);
std::string sha256Hex(std::string_view text);
// MD5 as 32 upper-case hex digits: the digest older forum engines send in
// place of a password.
std::string md5UpperHex(std::string_view text);

} // namespace zd::demo
