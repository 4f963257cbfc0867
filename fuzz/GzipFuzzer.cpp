// Any bytes as a compressed reply body. What inflates stays within the bound
// it was given and survives deflating and inflating again; any bytes
// deflated inflate back to themselves.
#include "net/detail/Gzip.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const zd::Data input(data, data + size);
    // A small bound, so that a bomb is refused quickly.
    constexpr size_t bound = size_t{1} << 20;
    int code = 0;
    std::optional<zd::Data> inflated = zd::detail::inflateData(input, &code, bound);
    if (inflated) {
        if (inflated->size() > bound) std::abort();
        std::optional<zd::Data> deflated = zd::detail::deflateData(*inflated);
        if (!deflated) std::abort();
        std::optional<zd::Data> again = zd::detail::inflateData(*deflated);
        if (!again || *again != *inflated) std::abort();
    }
    std::optional<zd::Data> deflated = zd::detail::deflateData(input);
    if (!deflated) std::abort();
    std::optional<zd::Data> back = zd::detail::inflateData(*deflated);
    if (!back || *back != input) std::abort();
    return 0;
}
