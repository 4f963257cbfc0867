// The image, message, activity, control and flush-view cells: the full
// row-object lookup, the message row's title against its timestamp and the
// delete confirmation, control rows sized for fields, text views and
// switches, and an image row that has no image at all.
#include "lattice/core/LTDateAdditions.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTStyledTextTableCells.h"
#include "lattice/tables/LTTableActivityItemCell.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/LTTableControlCell.h"
#include "lattice/tables/LTTableImageItemCell.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableMessageItemCell.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace zd {
namespace {

class MoreCellTest : public ::testing::Test {
protected:
    void SetUp() override { UIDevice::setProfile(UIDeviceProfile::phone()); }
    Ref<UITableView> plain = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);

    // A cell of the size the table would give it, laid out.
    template <typename Cell> Ref<Cell> laidOut(const Ref<Object>& object, CGFloat height) {
        // The object is set before the frame and the layout, because the layout places the
        // subviews from both the object and the size. A test should pass the height the row would
        // really have, as the frames depend on it.
        auto cell = make<Cell>();
        cell->setObject(object);
        cell->setFrame(CGRectMake(0, 0, 320, height));
        cell->layoutIfNeeded();
        return cell;
    }
};

TEST_F(MoreCellTest, LookupPutsItemsBeforeViewsAndFallsBackToTheBareCell) {
    struct Case {
        const char* what;
        Ref<Object> object;
        const LTTableCellClass* expected;
    };
    // Each cell class has one lookup entry, so comparing addresses is enough. The expected results
    // show the order of the tests: items are settled first, then styled text, then controls and
    // text editors, then other views such as the label, and last the bare cell for an object of no
    // known kind.
    const Case cases[] = {
        {"message", make<LTTableMessageItem>(), &LTTableCellClass::of<LTTableMessageItemCell>()},
        {"image", make<LTTableImageItem>(), &LTTableCellClass::of<LTTableImageItemCell>()},
        {"right image", make<LTTableRightImageItem>(), &LTTableCellClass::of<LTTableImageItemCell>()},
        {"styled item", make<LTTableStyledTextItem>(), &LTTableCellClass::of<LTStyledTextTableItemCell>()},
        {"activity", make<LTTableActivityItem>(), &LTTableCellClass::of<LTTableActivityItemCell>()},
        {"control item", make<LTTableControlItem>(), &LTTableCellClass::of<LTTableControlCell>()},
        // A view item is still an item: it never reaches the view tests.
        {"view item", make<LTTableViewItem>(), &LTTableCellClass::of<LTTableTextItemCell>()},
        {"styled text", LTStyledText::textWithURLs("plain"), &LTTableCellClass::of<LTStyledTextTableCell>()},
        {"switch", make<UISwitch>(), &LTTableCellClass::of<LTTableControlCell>()},
        {"field", make<UITextField>(), &LTTableCellClass::of<LTTableControlCell>()},
        {"text view", make<UITextView>(), &LTTableCellClass::of<LTTableControlCell>()},
        {"editor", make<LTTextEditor>(), &LTTableCellClass::of<LTTableControlCell>()},
        {"label", make<UILabel>(), &LTTableCellClass::of<LTTableFlushViewCell>()},
        {"anything", make<Object>(), &LTTableCellClass::of<LTTableViewCell>()},
    };
    for (const auto& c : cases) EXPECT_EQ(LTTableCellClass::forObject(c.object), c.expected) << c.what;
}

TEST_F(MoreCellTest, MessageTitleMakesRoomForTheTimestampWhichHidesDuringDeleteConfirmation) {
    // Fixes the time so that the timestamp text cannot change between making the item and
    // formatting the expected value.
    Clock::setFixedNow(Date{1'700'000'000});
    auto stamped = LTTableMessageItem::itemWithTitle("Title", "Caption", "Body text", Clock::now());
    auto bare = LTTableMessageItem::itemWithTitle("Title", "Caption", "Body text", std::nullopt);
    // A message row is 90 points high, and the cells below are laid out at that height.
    EXPECT_EQ(LTTableMessageItemCell::tableViewRowHeightForObject(*plain, stamped), 90);

    auto plainCell = laidOut<LTTableMessageItemCell>(bare, 90);
    CGFloat fullWidth = plainCell->titleLabel()->frame().size.width;
    // With no timestamp, the title runs to the full width less one margin; this width is the
    // baseline for the stamped cell.
    EXPECT_EQ(fullWidth, plainCell->contentView()->bounds().size.width - kTableCellHPadding);
    EXPECT_TRUE(CGRectEqualToRect(plainCell->timestampLabel()->frame(), CGRectZero));

    auto cell = laidOut<LTTableMessageItemCell>(stamped, 90);
    const Ref<UILabel>& timestamp = cell->timestampLabel();
    EXPECT_EQ(timestamp->text(), formatShortTime(Clock::now()));
    CGFloat stampWidth = timestamp->frame().size.width;
    ASSERT_GT(stampWidth, 0);
    // The title gives up the timestamp's width plus 12 points: a stamp 40 points wide makes it 52
    // points narrower.
    EXPECT_EQ(cell->titleLabel()->frame().size.width, fullWidth - (stampWidth + 12));
    // The timestamp is set against the right edge, a small margin in, with its top level with the
    // title's.
    EXPECT_EQ(CGRectGetMaxX(timestamp->frame()), cell->contentView()->bounds().size.width - kTableCellSmallMargin);
    EXPECT_EQ(timestamp->frame().origin.y, cell->titleLabel()->frame().origin.y);
    EXPECT_EQ(timestamp->alpha(), 1);

    // The timestamp is hidden through its alpha, and it has to come back when the confirmation
    // ends.
    cell->setShowingDeleteConfirmation(true);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->timestampLabel()->alpha(), 0);
    cell->setShowingDeleteConfirmation(false);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->timestampLabel()->alpha(), 1);

    // Reuse clears what the next message might not set.
    cell->prepareForReuse();
    EXPECT_EQ(cell->titleLabel()->text(), "");
    EXPECT_EQ(cell->timestampLabel()->text(), "");
    // The clock is shared by the whole process, so a fixed time left in place would reach the
    // tests that run after this one.
    Clock::setFixedNow(std::nullopt);
}

TEST_F(MoreCellTest, MessageLabelsStackBelowEachOtherBesideTheAvatar) {
    auto item = LTTableMessageItem::itemWithTitle("Title", "", "Body", std::nullopt, "bundle://avatar.png");
    auto cell = laidOut<LTTableMessageItemCell>(item, 90);
    EXPECT_TRUE(CGRectEqualToRect(cell->imageView2()->frame(), CGRectMake(6, 6, 34, 34)));
    // 6 points of margin, 34 of avatar and 6 of gap put the title at 46.
    EXPECT_EQ(cell->titleLabel()->frame().origin.x, 46);
    EXPECT_TRUE(CGRectEqualToRect(cell->captionLabel()->frame(), CGRectZero)) << "no caption, no frame";
    // With the caption taking no room, the body starts directly under the title.
    EXPECT_EQ(cell->detailTextLabel()->frame().origin.y, CGRectGetMaxY(cell->titleLabel()->frame()));
    // The body label is two lines high even though "Body" needs only one.
    EXPECT_EQ(cell->detailTextLabel()->frame().size.height, ltLineHeight(*cell->detailTextLabel()->font()) * 2);
}

TEST_F(MoreCellTest, ControlRowHeightsAndFrames) {
    CGFloat line = ltLineHeight(*LTSheet().font());
    struct Case {
        const char* what;
        Ref<Object> object;
        CGFloat height;
    };
    // A control with no height of its own gets one from the font, and never less than 44. With a
    // line height of 20, a field would need 32 and so gets 44, while a text view gets 5 lines, or
    // 100. A control with a height keeps it above that minimum: 60 stays 60, and 20 becomes 44.
    const Case cases[] = {
        {"field without height", make<UITextField>(), std::max<CGFloat>(44, line + 12)},
        {"text view without height", make<UITextView>(), std::max<CGFloat>(44, line * 5)},
        {"tall field", make<UITextField>(CGRectMake(0, 0, 100, 60)), 60},
        {"item with a short field", LTTableControlItem::itemWithCaption("Name", make<UITextField>(CGRectMake(0, 0, 10, 20))), 44},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LTTableControlCell::tableViewRowHeightForObject(*plain, c.object), c.height) << c.what;

    // A bare switch sits 8 points from the right edge, centred.
    auto toggle = make<UISwitch>();
    auto cell = laidOut<LTTableControlCell>(toggle, 44);
    CGRect content = cell->contentView()->bounds();
    CGRect frame = toggle->frame();
    EXPECT_EQ(toggle->superview(), cell->contentView());
    EXPECT_EQ(CGRectGetMaxX(frame), content.size.width - 8);
    // Half a point of slack allows for a centred frame being rounded to whole points.
    EXPECT_LE(std::abs(CGRectGetMidY(frame) - content.size.height / 2), 0.5);

    // A text view fills the row less a small inset.
    auto text = make<UITextView>();
    auto textCell = laidOut<LTTableControlCell>(text, 100);
    // The inset is 2 points at the left and right and 4 at the top and bottom, so a content area
    // of 320 by 100 gives 316 by 92.
    EXPECT_TRUE(CGRectEqualToRect(text->frame(), CGRectInset(textCell->contentView()->bounds(), 2, 4)));

    // A captioned field starts after the caption and runs to 8 points from the edge.
    auto field = make<UITextField>(CGRectMake(0, 0, 10, 30));
    auto item = LTTableControlItem::itemWithCaption("Name", field);
    auto fieldCell = laidOut<LTTableControlCell>(item, 44);
    // The cell reports the item it was given, not the field inside it; for a bare control it
    // reports the control itself, as the last check of this test shows.
    EXPECT_EQ(fieldCell->object(), item);
    EXPECT_EQ(fieldCell->textLabel()->text(), "Name");
    CGFloat caption = fieldCell->textLabel()->sizeThatFits(fieldCell->contentView()->bounds().size).width;
    // An 8 point margin, the caption's own width and an 8 point gap: a caption 40 points wide
    // would start the field at 56.
    EXPECT_EQ(field->frame().origin.x, 8 + caption + 8);
    EXPECT_EQ(CGRectGetMaxX(field->frame()), fieldCell->contentView()->bounds().size.width - 8);

    // Showing another object takes the old control out of the row.
    fieldCell->setObject(toggle);
    // If the field kept its superview, it would stay in the reused row together with the new
    // control. The switch moves here from the earlier cell, as a view has one superview at a time.
    EXPECT_EQ(field->superview(), nullptr);
    EXPECT_EQ(fieldCell->object(), toggle);
}

TEST_F(MoreCellTest, FlushViewFillsTheRowAndActivityShowsTheText) {
    auto view = make<UILabel>();
    auto item = LTTableViewItem::itemWithCaption("", view);
    // The cell class is named directly because the lookup gives a view item the text cell, not
    // this one.
    auto cell = laidOut<LTTableFlushViewCell>(item, 44);
    EXPECT_EQ(cell->object(), item);
    EXPECT_TRUE(CGRectEqualToRect(view->frame(), cell->contentView()->bounds()));

    auto activity = laidOut<LTTableActivityItemCell>(LTTableActivityItem::itemWithText("Loading..."), 44);
    EXPECT_EQ(activity->activityLabel()->text(), "Loading...");
    // The activity label covers the whole content area, like the view above, so both follow the
    // row's size.
    EXPECT_TRUE(CGRectEqualToRect(activity->activityLabel()->frame(), activity->contentView()->bounds()));
}

TEST_F(MoreCellTest, ImageRowWithoutAnyImageIsTextHighWithAnEmptyImageFrame) {
    auto item = LTTableImageItem::itemWithTextImageURL("A line of text", "");
    // Measures the text as the row has to: 320 points less 10 on each side leaves 300 to wrap in,
    // with no limit on the height. The 20 added below is the same 10 point margin at the top and
    // bottom.
    CGFloat text = sizeWithFontConstrainedToSizeLineBreakMode(
                       "A line of text", LTSheet().tableSmallFont(),
                       CGSizeMake(320 - 20, std::numeric_limits<CGFloat>::max()), UILineBreakMode::TailTruncation)
                       .height;
    EXPECT_EQ(LTTableImageItemCell::tableViewRowHeightForObject(*plain, item), text + 20);
    auto cell = laidOut<LTTableImageItemCell>(item, text + 20);
    // An empty image frame takes no width, so the text gets the whole content area less its
    // margins.
    EXPECT_TRUE(CGRectEqualToRect(cell->imageView2()->frame(), CGRectZero));
    EXPECT_TRUE(CGRectEqualToRect(cell->textLabel()->frame(), CGRectInset(cell->contentView()->bounds(), 10, 10)));

    // An unloaded URL reserves the placeholder's 50 points.
    auto pending = LTTableImageItem::itemWithTextImageURL("Short", "bundle://missing-image.png");
    // The short text is lower than the placeholder, so the placeholder sets the height: 50 plus
    // the two margins of 10 makes 70.
    EXPECT_EQ(LTTableImageItemCell::tableViewRowHeightForObject(*plain, pending), 70);
}

} // namespace
} // namespace zd
