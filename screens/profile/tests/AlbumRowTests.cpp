// An album's row as it is drawn: the photo count in the grey strip over the
// cover is shown whole, the largest count a reply holds too, inside the
// strip and clear of the date, on the phone and the tablet.
#include "screens/profile/ProfilePhotosAlbumsTableAlbumItem.h"

#include "core/addon/AddonReply.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zd {
namespace {

// Each pass draws one row for a device and a count, 7 for a short text and reply::kMaxCount for
// the longest. The row is checked by the text calls it makes, not by pixels, so a shortened text
// shows up as a different string.
TEST(AlbumRow, ThePhotoCountIsDrawnWholeInsideTheStripBesideTheDate) {
    for (bool tablet : {false, true}) {
        UITestDriver::Options options;
        options.profile = tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone();
        UITestDriver driver(options);
        driver.start(make<test::EmptyWindowApp>());
        for (std::int64_t count : {std::int64_t{7}, reply::kMaxCount}) {
            // The row puts the brackets round the count itself: the item is given "7" and the
            // label must draw "[7]".
            const std::string shown = "[" + reply::countText(count) + "]";
            SCOPED_TRACE(std::string(tablet ? "tablet, " : "phone, ") + shown);
            auto item = make<ProfilePhotosAlbumsTableAlbumItem>();
            item->setTitle("Jigs");
            item->setPhotoCount(reply::countText(count));
            item->setUpdateDate("12/16/2026 09:12");
            auto cell = make<ProfilePhotosAlbumsTableAlbumItemCell>();
            cell->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width,
                                      ProfilePhotosAlbumsTableAlbumItemCell::RowHeight));
            cell->setObject(item);
            cell->layoutSubviews();
            // A recording context keeps the drawing calls, with their text and device bounds, so
            // the test can read back what the layers drew after layout.
            Ref<CGContext> context = CGContext::createRecording(cell->bounds().size);
            cell->layer()->renderInContext(*context);

            const CGRect room = cell->photoCountLabel()->frame();
            std::vector<CGDrawingRecord> drawn;
            // The title and the date are drawn as text too, so a call counts here just when it
            // touches the count label's frame. Exactly one is expected: none would mean a missing
            // count, two a text running into the label.
            for (const CGDrawingRecord& call : *context->recordedCalls())
                if (call.op == "showText" && CGRectIntersectsRect(call.deviceBounds, room)) drawn.push_back(call);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].text, shown) << "the count is cut";
            EXPECT_LE(drawn[0].deviceBounds.size.width, room.size.width);
            // The overlap of strip and label equals the label just when the label lies wholly
            // inside the strip.
            EXPECT_TRUE(CGRectEqualToRect(CGRectIntersection(cell->footerBar()->frame(), room), room))
                << "outside the strip";
            EXPECT_FALSE(CGRectIntersectsRect(room, cell->updateDateLabel()->frame())) << "over the date";
        }
    }
}

} // namespace
} // namespace zd
