/*
 * Keeps optional addresses in a vector indexed by button.
 */
#include "lattice/popups/LTButtonURLs.h"

namespace zd {

void LTButtonURLs::setURLAtIndex(long index, std::optional<std::string> URL) {
    if (index < 0) return;
    // Recording index 2 in an empty list makes three slots; 0 and 1 stay nullopt.
    if (size_t(index) >= URLs_.size()) URLs_.resize(size_t(index) + 1);
    URLs_[size_t(index)] = std::move(URL);
}

std::optional<std::string> LTButtonURLs::URLAtIndex(long index) const {
    if (index < 0 || size_t(index) >= URLs_.size()) return std::nullopt;
    return URLs_[size_t(index)];
}

} // namespace zd
