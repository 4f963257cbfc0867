// Random: unpredictable bytes from the system's secure generator, for
// tokens, initialisation vectors and unique names. A test may put a
// predictable source in its place, so what it makes from random numbers
// (a temporary name, a session id) comes out the same on every run.
#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zd {

class Random {
public:
    // Fills the buffer with count bytes.
    using Source = std::function<void(std::uint8_t* buffer, size_t count)>;
    // Replaces the system's generator for every thread; nullptr restores it.
    static void setSource(Source source);

    static Data bytes(size_t count);
    // 2 * count lower-case hexadecimal digits.
    static std::string hexString(size_t count);
    static std::uint64_t uint64();
};

} // namespace zd
