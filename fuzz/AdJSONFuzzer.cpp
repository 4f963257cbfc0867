// Any bytes as an answer of the ad script. What the ads' codec reads writes
// out and reads back as the same value, plain, indented or with sorted
// keys, and writes the same text the second time.
#include "ads/AKJSONCodec.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto codec = zd::make<zd::AKJSONCodec>();
    std::optional<zd::Error> error;
    std::optional<zd::Value> value = codec->fragmentWithString(text, &error);
    if (value.has_value() == error.has_value()) std::abort();  // an error exactly when refused
    if (!value) return 0;
    for (int style = 0; style < 3; ++style) {
        auto writer = zd::make<zd::AKJSONCodec>();
        writer->setHumanReadable(style == 1);
        writer->setSortKeys(style == 2);
        std::optional<std::string> written = writer->stringWithFragment(*value);
        if (!written) continue;  // a value the writer refuses (not-a-number) is no fault
        std::optional<zd::Value> again = codec->fragmentWithString(*written);
        if (!again || !(*again == *value)) std::abort();
        std::optional<std::string> rewritten = writer->stringWithFragment(*again);
        if (!rewritten || *rewritten != *written) std::abort();
    }
    return 0;
}
