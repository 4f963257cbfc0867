/*
 * Sets up the thumbnail button's looks; the backdrop colour is set only when the global sheet is
 * an LTDefaultStyleSheet.
 */
#include "lattice/controls/LTThumbView.h"

#include "lattice/style/LTDefaultStyleSheet.h"

namespace zd {

LTThumbView::LTThumbView(CGRect frame) : LTButton(frame) {
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        setBackgroundColor(sheet->thumbnailBackgroundColor());
    setClipsToBounds(true);
    setStylesWithSelector("thumbView:");
}

} // namespace zd
