// Any bytes as an answer of the ad script. What the ads' codec reads writes
// out and reads back as the same value, plain, indented or with sorted
// keys, and writes the same text the second time. The same bytes as a
// parameter sent to the script (text that may be no UTF-8): written, it
// reads back as what the writer made of it and writes the same text again,
// and made safe for a script element it holds no "<" that could open a
// comment or a tag, and reads back the same.
#include "ads/AKJSONCodec.h"
#include "ads/AKMacros.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The text written from the value reads back as a value that writes the
// same text: nothing the reader would make otherwise is sent.
void writtenReadsBack(const zd::Value& value) {
    auto codec = zd::make<zd::AKJSONCodec>();
    std::optional<std::string> written = codec->stringWithFragment(value);
    if (!written) std::abort();
    std::optional<zd::Value> back = codec->fragmentWithString(*written);
    if (!back) std::abort();
    std::optional<std::string> again = codec->stringWithFragment(*back);
    if (!again || *again != *written) std::abort();

    // Safe for a script element: no "<" at all, so neither "</", "<!--" nor
    // "<script" in any case, and the same value read back.
    const std::string safe = zd::AKMacros::scriptSafe(zd::AKMacros::jsonify(zd::Value(zd::Dictionary{{"p", value}})));
    if (safe.find('<') != std::string::npos) std::abort();
    std::optional<zd::Dictionary> object = zd::AKMacros::readJson(safe);
    if (!object || !(zd::Value(*object)["p"] == *back)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto codec = zd::make<zd::AKJSONCodec>();
    std::optional<zd::Error> error;
    std::optional<zd::Value> value = codec->fragmentWithString(text, &error);
    if (value.has_value() == error.has_value()) std::abort();  // an error exactly when refused
    if (value) {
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
    }

    // The bytes as a parameter's text and as a key, well formed or not.
    const std::string bytes(text);
    writtenReadsBack(zd::Value(bytes));
    writtenReadsBack(zd::Value(zd::Dictionary{{bytes, zd::Value(bytes)}}));
    return 0;
}
