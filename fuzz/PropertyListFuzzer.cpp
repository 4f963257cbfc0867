// Any bytes as a property list (bundle settings, stored state). A list is
// read whole or refused with a reason, never half read.
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<zd::Value> value = zd::PropertyList::read(text, &error);
    if (value.has_value() == !error.empty()) std::abort();  // a reason exactly when refused
    // Reading twice gives the same: nothing depends on state left behind.
    std::optional<zd::Value> again = zd::PropertyList::read(text);
    if (value.has_value() != again.has_value() || (value && !(*value == *again))) std::abort();
    return 0;
}
