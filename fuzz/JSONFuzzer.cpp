// Any bytes as an add-on reply. What reads as JSON must write out and read
// back as the same value, and write out the same text the second time.
#include "core/codecs/JSONAdditions.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto read : {&zd::JSONValue, &zd::JSONFragmentValue}) {
        std::optional<zd::Value> value = read(text);
        if (!value) continue;
        std::optional<std::string> written = zd::JSONFragment(*value);
        if (!written) continue;  // a value the writer refuses (not-a-number) is no fault
        std::optional<zd::Value> again = zd::JSONFragmentValue(*written);
        if (!again || !(*again == *value)) std::abort();
        std::optional<std::string> rewritten = zd::JSONFragment(*again);
        if (!rewritten || *rewritten != *written) std::abort();
    }
    return 0;
}
