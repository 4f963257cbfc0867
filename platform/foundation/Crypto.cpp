/*
 * Wraps OpenSSL's MD5, SHA-256 and AES-128-CBC, and supplies random bytes. The cipher functions
 * share one routine that differs only in direction and answers nullopt when a step fails.
 * Random::hexString and Random::uint64 both draw from Random::bytes, so a source installed with
 * setSource decides their results too.
 */
#include "platform/foundation/Crypto.h"

#include "platform/foundation/Random.h"

#include <memory>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

namespace zd {

namespace {

// As deleters of unique_ptr, these free the contexts on every early return.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Cache keys hash every address a screen loads. The one-call digest looks
// the algorithm up and makes a context each time, which costs more than
// hashing a short address, so the algorithm is fetched once and each thread
// keeps a context.
Crypto::Digest digest(const void* bytes, size_t count) {
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    // Being one per thread, the context needs no lock; each EVP_DigestInit_ex starts it afresh.
    thread_local const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    Crypto::Digest out{};
    unsigned length = 0;
    // A failure at any step falls back to the one-call digest, which begins again from the whole
    // input and overwrites out.
    if (!md5 || !context || EVP_DigestInit_ex(context.get(), md5, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes, count) != 1 || EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1)
        EVP_Digest(bytes, count, out.data(), &length, EVP_md5(), nullptr);
    return out;
}

std::optional<Data> aes128Cbc(bool encrypt, const Crypto::Key128& key, const Crypto::Key128& iv, const Data& input) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting: 5 bytes become 16, and 16 become 32. Room for
    // one extra block therefore suffices.
    Data output(input.size() + 16);
    int written = 0, finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    // Writes the last block behind what is already there. When decrypting, this step fails on bad
    // padding or on input that is not a whole number of blocks.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1) return std::nullopt;
    output.resize(static_cast<size_t>(written + finalWritten));
    return output;
}

} // namespace

Crypto::Digest Crypto::md5(std::string_view bytes) { return digest(bytes.data(), bytes.size()); }
Crypto::Digest Crypto::md5(const Data& bytes) { return digest(bytes.data(), bytes.size()); }

std::string Crypto::hex(const std::uint8_t* bytes, size_t count, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The high half goes first, so the byte 0x3f gives "3f".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string Crypto::md5Hex(std::string_view bytes, bool upperCase) {
    Digest d = md5(bytes);
    return hex(d.data(), d.size(), upperCase);
}

std::string Crypto::sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    // The buffer fits the largest digest; length holds the 32 bytes SHA-256 really wrote, giving
    // 64 digits.
    return hex(digest, length);
}

std::optional<Data> Crypto::aes128CbcEncrypt(const Key128& key, const Key128& iv, const Data& plain) {
    return aes128Cbc(true, key, iv, plain);
}

std::optional<Data> Crypto::aes128CbcDecrypt(const Key128& key, const Key128& iv, const Data& cipher) {
    return aes128Cbc(false, key, iv, cipher);
}

namespace {

std::mutex sourceLock;
// Built on first use, so a source can be set even during static initialisation. Callers hold
// sourceLock.
Random::Source& replacedSource() {
    static Random::Source source;
    return source;
}

} // namespace

void Random::setSource(Source source) {
    std::lock_guard lock(sourceLock);
    replacedSource() = std::move(source);
}

Data Random::bytes(size_t count) {
    Data out(count);
    if (count == 0) return out;
    {
        std::lock_guard lock(sourceLock);
        if (replacedSource()) {
            // The source runs with the lock held, so it must not call back into Random, and it has
            // to fill all count bytes itself.
            replacedSource()(out.data(), count);
            return out;
        }
    }
    if (RAND_bytes(out.data(), static_cast<int>(count)) == 1) return out;
    // The library could not seed itself; the kernel's generator is as good.
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop asks for the
    // remainder until the buffer is full.
    while (filled < count) {
        ssize_t got = getrandom(out.data() + filled, count - filled, 0);
        if (got > 0) filled += static_cast<size_t>(got);
    }
    return out;
}

// count is in bytes, so the text is twice as long: 16 gives 32 digits.
std::string Random::hexString(size_t count) {
    Data random = bytes(count);
    return Crypto::hex(random.data(), random.size());
}

std::uint64_t Random::uint64() {
    Data random = bytes(8);
    std::uint64_t value = 0;
    // The first byte ends up most significant: seven zero bytes followed by 5 give 5.
    for (std::uint8_t byte : random) value = value << 8 | byte;
    return value;
}

} // namespace zd
