// The thumbnail button takes the sheet's thumbnail looks and backdrop and
// clips its picture to the square.
#include "lattice/controls/LTThumbView.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/graphics/UIColor.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(ThumbViewTest, TakesTheSheetsLooksAndClips) {
    Ref<LTDefaultStyleSheet> sheet = make<LTDefaultStyleSheet>();
    LTStyleSheet::setGlobalStyleSheet(sheet);
    Ref<LTThumbView> thumb = make<LTThumbView>(CGRectMake(0, 0, 75, 75));
    EXPECT_TRUE(thumb->clipsToBounds());
    ASSERT_TRUE(thumb->backgroundColor());
    EXPECT_TRUE(thumb->backgroundColor()->isEqual(*sheet->thumbnailBackgroundColor()));
    EXPECT_TRUE(thumb->styleForState(UIControlStateNormal));
    EXPECT_TRUE(thumb->styleForState(UIControlStateHighlighted));
    LTStyleSheet::setGlobalStyleSheet(nullptr);
}

} // namespace
} // namespace zd
