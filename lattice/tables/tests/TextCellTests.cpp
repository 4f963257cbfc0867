// Text cells: which class draws which row object, row heights measured
// with the fonts and widths the labels draw with, and the layouts the
// heights promise.
#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace zd {
namespace {

// Checks that text cells are chosen, measured and laid out consistently. Expected heights are
// worked out here from the fonts and text widths and compared with what a cell class reports for a
// table and a row object. Other tests then give real cells an object and a frame, force layout,
// and read label frames or rendered pixels. The fixture supplies a plain and a grouped table, both
// 320 points wide, so that a difference in height between them comes from the style.
class TextCellTest : public ::testing::Test {
protected:
    // The device profile is global state, so it is set again before each test and cannot carry
    // over from an earlier one.
    void SetUp() override { UIDevice::setProfile(UIDeviceProfile::phone()); }
    Ref<UITableView> plain = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    Ref<UITableView> grouped = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
};

// Height is left unbounded, so this gives the full height of the wrapped text. An expectation
// built on it fails if the cell cuts its text short.
CGFloat measured(const std::string& text, const Ref<UIFont>& font, CGFloat width, UILineBreakMode mode) {
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(width, std::numeric_limits<CGFloat>::max()),
                                                      mode)
        .height;
}

TEST_F(TextCellTest, EachRowObjectFindsTheFirstMatchingCellClass) {
    struct Case {
        const char* what;
        Ref<Object> object;
        // Compared by address, so of<T>() has to yield the same object on each call. Null means
        // that no cell class is expected.
        const LTTableCellClass* expected;
    };
    // The more button and the subtext item have cells of their own and must not end up with the
    // subtitle or caption cell. The button and the bare view item share the plain text cell, and a
    // null object gets no class instead of a default.
    const Case cases[] = {
        {"more", make<LTTableMoreButton>(), &LTTableCellClass::of<LTTableMoreButtonCell>()},
        {"subtext", make<LTTableSubtextItem>(), &LTTableCellClass::of<LTTableSubtextItemCell>()},
        {"right caption", make<LTTableRightCaptionItem>(), &LTTableCellClass::of<LTTableRightCaptionItemCell>()},
        {"caption", make<LTTableCaptionItem>(), &LTTableCellClass::of<LTTableCaptionItemCell>()},
        {"subtitle", make<LTTableSubtitleItem>(), &LTTableCellClass::of<LTTableSubtitleItemCell>()},
        {"button", make<LTTableButton>(), &LTTableCellClass::of<LTTableTextItemCell>()},
        {"view item", make<LTTableViewItem>(), &LTTableCellClass::of<LTTableTextItemCell>()},
        {"nothing", nullptr, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(LTTableCellClass::forObject(c.object), c.expected) << c.what;
}

TEST_F(TextCellTest, RowHeightsPerTextCell) {
    auto& sheet = LTSheet();
    std::string longText;
    // 400 repeats of 26 characters make 10,400, enough to run past the 2000-point cap on a text
    // row.
    for (int i = 0; i < 400; ++i) longText += "many words in a long text ";
    auto text = LTTableTextItem::itemWithText("A row with some words");
    auto longItem = LTTableTextItem::itemWithText(longText);
    auto grayItem = LTTableTextItem::itemWithText<LTTableGrayTextItem>("Gray words");
    auto caption = LTTableCaptionItem::itemWithTextCaption("Some text beside a caption", "Name");
    auto subtext = LTTableCaptionItem::itemWithTextCaption<LTTableSubtextItem>("Title", "A caption under it");
    auto subtitle = LTTableSubtitleItem::itemWithTextSubtitle("Title", "Subtitle");
    // The empty subtitle keeps the content short, so the minimum height of 66 decides the result.
    auto more = LTTableSubtitleItem::itemWithTextSubtitle<LTTableMoreButton>("More", "");

    struct Case {
        const char* what;
        const LTTableCellClass& cellClass;
        Ref<UITableView> table;
        Ref<Object> object;
        CGFloat expected;
    };
    // The 20 added to the text is the padding, 10 above and 10 below. A plain text row measures at
    // 320 - 20 = 300 and a grouped one at 280, while the subtext row keeps 300 even in a grouped
    // table. A caption row's text has 320 - 107 = 213, the width its label gets in the layout
    // test. The subtitle row counts one line of each font and does not wrap, and the base cell
    // answers 44 whatever the object.
    const Case cases[] = {
        {"text, plain", LTTableCellClass::of<LTTableTextItemCell>(), plain, text,
         measured(text->text(), sheet.tableFont(), 300, UILineBreakMode::TailTruncation) + 20},
        {"text, grouped loses the margins", LTTableCellClass::of<LTTableTextItemCell>(), grouped, text,
         measured(text->text(), sheet.tableFont(), 280, UILineBreakMode::TailTruncation) + 20},
        {"text over 2000 is capped on a whole line", LTTableCellClass::of<LTTableTextItemCell>(), plain, longItem,
         sizeWithFontConstrainedToSizeLineBreakMode(longText, sheet.tableFont(), CGSizeMake(300, 2000),
                                                    UILineBreakMode::TailTruncation)
                 .height +
             20},
        {"no text", LTTableCellClass::of<LTTableTextItemCell>(), plain, LTTableTextItem::itemWithText(""), 20},
        {"gray text in the body font", LTTableCellClass::of<LTTableTextItemCell>(), plain, grayItem,
         measured("Gray words", sheet.font(), 300, UILineBreakMode::TailTruncation) + 20},
        {"caption", LTTableCellClass::of<LTTableCaptionItemCell>(), plain, caption,
         measured(caption->text(), sheet.tableSmallFont(), 320 - 107, UILineBreakMode::WordWrap) + 20},
        {"subtext", LTTableCellClass::of<LTTableSubtextItemCell>(), grouped, subtext,
         measured("Title", sheet.tableFont(), 300, UILineBreakMode::TailTruncation) +
             measured(subtext->caption(), sheet.font(), 300, UILineBreakMode::WordWrap) + 20},
        {"subtitle", LTTableCellClass::of<LTTableSubtitleItemCell>(), plain, subtitle,
         ltLineHeight(*sheet.tableFont()) + 20 + ltLineHeight(*sheet.font())},
        {"more button at least 66", LTTableCellClass::of<LTTableMoreButtonCell>(), plain, more, 66},
        {"base cell", LTTableCellClass::of<LTTableViewCell>(), plain, text, 44},
    };
    // Compares with a small rounding tolerance, since the heights are sums of fractional numbers
    // that may be added in another order.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.cellClass.rowHeight(*c.table, c.object), c.expected) << c.what;
}

// Only the plain text row is capped: a caption or subtext row shows all of
// its text, however long (a profile field of 5 000 characters, and twice
// that under a subtext row's wider caption).
TEST_F(TextCellTest, CaptionAndSubtextRowsShowAllOfTheirText) {
    auto& sheet = LTSheet();
    std::string field;
    while (field.size() < 5000) field += "a profile field that goes on ";
    auto caption = LTTableCaptionItem::itemWithTextCaption(field, "About");
    auto subtext = LTTableCaptionItem::itemWithTextCaption<LTTableSubtextItem>("About", field + field);
    const CGFloat captionText = measured(field, sheet.tableSmallFont(), 320 - 107, UILineBreakMode::WordWrap);
    const CGFloat subtextText = measured(field + field, sheet.font(), 300, UILineBreakMode::WordWrap);
    // Guards the test itself: each text must exceed the cap by more than one line, or a capped
    // height could pass for the full one.
    ASSERT_GT(captionText, 2000 + sheet.tableSmallFont()->lineHeight());
    ASSERT_GT(subtextText, 2000 + sheet.font()->lineHeight());
    EXPECT_EQ(LTTableCellClass::of<LTTableCaptionItemCell>().rowHeight(*plain, caption), captionText + 20);
    // The grouped table is used on purpose: the width stays 300, so the caption is measured just
    // as in a plain table.
    EXPECT_EQ(LTTableCellClass::of<LTTableSubtextItemCell>().rowHeight(*grouped, subtext),
              measured("About", sheet.tableFont(), 300, UILineBreakMode::TailTruncation) + subtextText + 20);
}

// A text row capped at the tallest a row grows shows whole lines down to
// its bottom, never a sliver of one more: its text is a whole number of its
// font's lines tall, and the last of them is drawn, with no line below it
// (the ink of its letters, drawn whole, may reach a little below). Its
// lines are set in a fallback font that sets its own lines taller.
TEST_F(TextCellTest, ACappedRowEndsOnAWholeLine) {
    std::string text;
    while (text.size() < (20 << 10)) text += "שלום עולם זה טקסט ארוך (test) 15 3.5 ";
    auto item = LTTableTextItem::itemWithText(text);
    const CGFloat height = LTTableCellClass::of<LTTableTextItemCell>().rowHeight(*plain, item);
    // The cap of 2000 for the text plus 20 of padding.
    ASSERT_LE(height, 2020);
    const Ref<UIFont> font = LTTableTextItemCell::textFontForItem(*item);
    // Takes off the padding and counts lines. If a line were 19 points tall, 105 would fit under
    // 2000 and take 1995, making the row 2015; (2015 - 20) / 19 gives back exactly 105. A row cut
    // at 2000 would give 105.26 and fail.
    const double lines = (height - 2 * kTableCellVPadding) / font->lineHeight();
    EXPECT_EQ(lines, std::round(lines)) << "whole lines";
    // Rules out a row that has whole lines but far too few of them, which the check above would
    // accept.
    EXPECT_GT(lines, 100);
    auto cell = make<LTTableTextItemCell>();
    cell->setObject(item);
    cell->setFrame(CGRectMake(0, 0, 320, height));
    // The cell is in no window, so layout is forced here; the labels need their frames before the
    // layer is rendered.
    cell->layoutIfNeeded();

    // At a scale of 1 a pixel row matches a point row, so the probes below can use layout
    // coordinates directly.
    auto context = CGContext::createImageContext(CGSizeMake(320, height), false, 1);
    cell->layer()->renderInContext(*context);
    // The picture is for looking at. If encoding yields nothing the file is skipped and the checks
    // still run.
    if (auto png = UIImagePNGRepresentation(UIImage::imageWithCGImage(context->makeImage())))
        std::ofstream(test::picturePath("capped-text-row.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // Looks for a dark pixel in rows from up to but not including to, kept within the image. Alpha
    // is tested as well because an untouched transparent pixel may also have a low red value.
    auto inkInRows = [&](double from, double to) {
        for (size_t y = size_t(std::max(from, 0.0)); y < size_t(to) && y < context->pixelHeight(); ++y)
            for (size_t x = 0; x < context->pixelWidth(); ++x) {
                const RGBA8 pixel = context->pixelAt(x, y);
                if (pixel.a > 0 && pixel.r < 160) return true;
            }
        return false;
    };
    // With the 19-point line and 2015-point row from above, the text ends at 2005 and its last
    // line starts at 1986.
    const double textBottom = height - kTableCellVPadding, lastTop = textBottom - font->lineHeight();
    // Probes the middle of the last line, 1991.7 to 1999.3 in that example, away from ink that the
    // line above may let hang down.
    EXPECT_TRUE(inkInRows(lastTop + 0.3 * font->lineHeight(), lastTop + 0.7 * font->lineHeight())) << "the last line drawn";
    // Starts 0.3 of a line below the text, leaving room for descenders, and runs to the bottom of
    // the row.
    EXPECT_FALSE(inkInRows(textBottom + 0.3 * font->lineHeight(), height)) << "no line below it";
}

TEST_F(TextCellTest, AccessoryAndSelectionFollowTheItemsURL) {
    // One cell takes three objects in turn, as a reused cell does, so each setObject has to
    // replace what the previous item left behind.
    auto cell = make<LTTableTextItemCell>();
    cell->setObject(LTTableTextItem::itemWithText("No link"));
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryNone);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleNone);

    // The third argument is what brings the disclosure button; the second makes the row
    // selectable.
    auto withAccessory = LTTableTextItem::itemWithText("Link", "zd://x", "zd://x/info");
    cell->setObject(withAccessory);
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDetailDisclosureButton);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleBlue);
    EXPECT_EQ(cell->object(), withAccessory);

    // This item has no URL, yet the row must still highlight, unlike the plain text row without
    // one above.
    auto button = LTTableTextItem::itemWithText<LTTableButton>("Log In");
    cell->setObject(button);
    EXPECT_EQ(cell->textLabel()->textAlignment(), UITextAlignment::Center);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleBlue) << "a button row highlights";

    cell->prepareForReuse();
    // A cell waiting for reuse must let go of its row object.
    EXPECT_EQ(cell->object(), nullptr);
}

TEST_F(TextCellTest, LayoutsMatchTheRowHeights) {
    auto subtext = make<LTTableSubtextItemCell>();
    // The empty caption is the edge case: only the text label is left to place.
    subtext->setObject(LTTableCaptionItem::itemWithTextCaption<LTTableSubtextItem>("Only text", ""));
    subtext->setFrame(CGRectMake(0, 0, 320, 44));
    subtext->layoutIfNeeded();
    CGRect text = subtext->detailTextLabel()->frame();
    EXPECT_EQ(text.origin.x, text.origin.y * 2) << "a subtext row without caption puts its text at x = 2 x top";

    auto caption = make<LTTableCaptionItemCell>();
    caption->setObject(LTTableCaptionItem::itemWithTextCaption("Text", "Name"));
    caption->setFrame(CGRectMake(0, 0, 320, 60));
    caption->layoutIfNeeded();
    EXPECT_EQ(caption->captionLabel()->frame().origin, CGPointMake(10, 10));
    // The text starts at 97 and is 213 wide, so it ends at 310 and leaves a margin of 10. Its
    // height is the row's 60 less 20 of padding. The row height is measured at this same width, so
    // the two must change together.
    EXPECT_EQ(caption->detailTextLabel()->frame(), CGRectMake(97, 10, 320 - 107, 40));

    auto more = make<LTTableMoreButtonCell>();
    auto item = LTTableSubtitleItem::itemWithTextSubtitle<LTTableMoreButton>("Load more", "20 of 45");
    // Set before the item reaches the cell, so the cell finds it already loading and shows a
    // running indicator.
    item->setIsLoading(true);
    more->setObject(item);
    more->setFrame(CGRectMake(0, 0, 320, 66));
    more->layoutIfNeeded();
    ASSERT_TRUE(more->activityIndicatorView());
    EXPECT_TRUE(more->activityIndicatorView()->isAnimating());
    // The spinner ends at 34 and the title starts at 40, a gap of 6. The title's width of 274
    // takes it to 314, which leaves 6 at the right edge as well.
    EXPECT_EQ(CGRectGetMaxX(more->activityIndicatorView()->frame()), 40 - 6);
    EXPECT_EQ(more->textLabel()->frame().origin.x, 40);
    EXPECT_EQ(more->textLabel()->frame().size.width, 320 - 46);
}

} // namespace
} // namespace zd
