// Any bytes as base-N text for the built-in encodings, and as an alphabet,
// a padding choice and data for an encoding made up on the spot. Text that
// decodes re-encodes to text that decodes the same; bytes encoded with any
// alphabet the encoder accepts decode back as they were.
#include "ads/AKBaseNStringEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

using zd::AKBaseNStringEncoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto factory : {&AKBaseNStringEncoding::binaryStringEncoding, &AKBaseNStringEncoding::hexStringEncoding,
                         &AKBaseNStringEncoding::rfc4648Base32StringEncoding,
                         &AKBaseNStringEncoding::rfc4648Base32HexStringEncoding,
                         &AKBaseNStringEncoding::crockfordBase32StringEncoding,
                         &AKBaseNStringEncoding::rfc4648Base64StringEncoding,
                         &AKBaseNStringEncoding::rfc4648Base64WebsafeStringEncoding}) {
        zd::Ref<AKBaseNStringEncoding> encoding = factory();
        std::optional<zd::Data> bytes = encoding->decode(text);
        if (!bytes) continue;
        std::optional<zd::Data> again = encoding->decode(encoding->encode(*bytes));
        if (!again || *again != *bytes) std::abort();
    }

    // "<size byte><pad byte><padding char><alphabet><data>": the alphabet's
    // length is a power of two from 2 to 128.
    if (size < 3) return 0;
    const size_t length = size_t(2) << (data[0] % 7);
    if (size < 3 + length) return 0;
    zd::Ref<AKBaseNStringEncoding> custom = AKBaseNStringEncoding::stringEncodingWithString(text.substr(3, length));
    if (!custom) return 0;
    try {
        custom->setPaddingChar(static_cast<char>(data[2]));
        custom->setDoPad(data[1] & 1);
    } catch (const std::logic_error&) {
        return 0;  // refused at setup: padding that could not read back
    }
    const std::span<const std::uint8_t> payload(data + 3 + length, size - 3 - length);
    std::optional<zd::Data> back = custom->decode(custom->encode(payload));
    if (!back || !std::equal(back->begin(), back->end(), payload.begin(), payload.end())) std::abort();
    return 0;
}
