// Random: unpredictable bytes from the system's secure generator, for
// tokens, initialisation vectors and unique names.
#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zd {

class Random {
public:
    static Data bytes(size_t count);
    // 2 * count lower-case hexadecimal digits.
    static std::string hexString(size_t count);
    static std::uint64_t uint64();
};

} // namespace zd
