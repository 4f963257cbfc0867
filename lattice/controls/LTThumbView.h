// LTThumbView: the square button that shows one photo's thumbnail in a
// grid or a row. It takes its looks from the style sheet's "thumbView:"
// and its backdrop colour from the sheet, and clips the picture to its
// bounds, so a thumbnail of any shape fills the square neatly.
#pragma once

#include "lattice/controls/LTButton.h"

#include <string>

namespace zd {

class LTThumbView : public LTButton {
public:
    explicit LTThumbView(CGRect frame = CGRectZero);

    // The address of the picture shown in the normal state; the button
    // loads and draws it.
    std::string thumbURL() { return imageForState(UIControlStateNormal); }
    void setThumbURL(const std::string& url) { setImageForState(url, UIControlStateNormal); }
};

} // namespace zd
