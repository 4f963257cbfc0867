// PostThumbView: an attachment thumbnail of a post that remembers the full
// image behind it, so the screen told of a tap can open that picture.
#pragma once

#include "lattice/controls/LTThumbView.h"

#include <string>

namespace zd {

class PostThumbView : public LTThumbView {
public:
    using LTThumbView::LTThumbView;

    const std::string& defaultURL() const { return defaultURL_; }
    void setDefaultURL(std::string url) { defaultURL_ = std::move(url); }

private:
    std::string defaultURL_;
};

} // namespace zd
