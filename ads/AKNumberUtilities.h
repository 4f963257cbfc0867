// AKNumberUtilities: numbers as the ad request writes them.
#pragma once

#include <string>

namespace zd {

class AKNumberUtilities {
public:
    // Six decimals without the trailing zeros, and without the point when
    // nothing follows it: 2 gives "2", 1.5 gives "1.5".
    static std::string stringWithFloat(double value);
};

} // namespace zd
