/*
 * Supplies the default random source, keeping the low 32 bits of each 64-bit random number.
 */
#include "analytics/ANErrors.h"

#include "platform/foundation/Random.h"

namespace zd {

ANRandomSource ANSystemRandomSource() {
    return [] { return static_cast<std::uint32_t>(Random::uint64()); };
}

} // namespace zd
