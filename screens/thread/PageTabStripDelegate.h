// PageTabStripDelegate: what the page strip tells the screen that shows it.
// Apart from PageTabStrip.h so that the screens paging with a strip can be
// its delegate without pulling in the strip's views.
#pragma once

namespace zd {

class PageTabStrip;

class PageTabStripDelegate {
public:
    virtual ~PageTabStripDelegate() = default;
    // The chosen page, counted from 1.
    virtual void pageChanged(PageTabStrip& strip, long page) = 0;
};

} // namespace zd
