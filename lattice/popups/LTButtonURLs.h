// LTButtonURLs: the addresses of a sheet's or alert's buttons, in button
// order, and opening the one of the button that dismissed it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTButtonURLs {
public:
    // Records the address of the button that has just been given index.
    void setURLAtIndex(long index, std::optional<std::string> URL);
    // Nothing for a button without one or an index outside the buttons.
    std::optional<std::string> URLAtIndex(long index) const;

private:
    std::vector<std::optional<std::string>> URLs_;
};

} // namespace zd
