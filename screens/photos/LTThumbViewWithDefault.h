// LTThumbViewWithDefault: a thumbnail in a post that remembers the address
// of the full image behind it, so a tap can open the photo browser on it.
#pragma once

#include "lattice/controls/LTThumbView.h"

#include <string>

namespace zd {

class LTThumbViewWithDefault : public LTThumbView {
public:
    using LTThumbView::LTThumbView;

    const std::string& defaultURL() const { return defaultURL_; }
    void setDefaultURL(std::string url) { defaultURL_ = std::move(url); }

private:
    std::string defaultURL_;
};

} // namespace zd
