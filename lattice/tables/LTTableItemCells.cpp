/*
 * Fills, measures and lays out the cells for linked, text, captioned, subtitled and load-more
 * rows. For each kind, a static method works out the row height from the item and the style sheet
 * without a cell, setObject copies the item into the platform's two labels, and layoutSubviews
 * places them; heights and frames must therefore use matching widths, paddings and fonts. Every
 * setObject passes the item up to the linked cell, which stores it and sets accessory and
 * selection style, and only then applies its own settings. Caption cells keep the caption in
 * textLabel and the main text in detailTextLabel.
 */
#include "lattice/navigator/LTTableAdditions.h"
#include "lattice/tables/LTTableItemCells.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/detail/LTTableNavigation.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd {

namespace {

constexpr CGFloat kCaptionWidth = 75;
constexpr CGFloat kCaptionGap = 12;
// Caps the text height of plain text rows; the paddings come on top, so the row itself can be a
// little higher.
constexpr CGFloat kMaxTextHeight = 2000;

// The height the labels need for the text at the width, as they draw it:
// all of its lines, or with `maxHeight` the whole lines that fit in it, so
// that a row capped there ends on a whole line (and a forum's megabyte of
// text costs what the row shows).
CGFloat measure(const std::string& text, const Ref<UIFont>& font, CGFloat width, UILineBreakMode mode,
                CGFloat maxHeight = std::numeric_limits<CGFloat>::max()) {
    // Returning 0 lets callers add up several texts without testing each one for emptiness.
    if (text.empty()) return 0;
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(width, maxHeight), mode).height;
}

UITableViewCellSelectionStyle sheetSelectionStyle() {
    return static_cast<UITableViewCellSelectionStyle>(LTSheet().tableSelectionStyle());
}

// Gives null for a null object as well as for one of another class, so one test at the caller
// covers both.
template <typename Item> const Item* itemAs(const Ref<Object>& object) { return dynamic_cast<const Item*>(object.get()); }

} // namespace

// --- Linked item -------------------------------------------------------------

Ref<Object> LTTableLinkedItemCell::object() const { return item_; }

// Setting the item already shown changes nothing, so an item edited in place is not picked up by
// setting it again.
void LTTableLinkedItemCell::setObject(const Ref<Object>& object) {
    auto item = cast<LTTableItem>(object);
    if (item == item_) return;
    item_ = std::move(item);
    auto* linked = dynamic_cast<LTTableLinkedItem*>(item_.get());
    // The accessory URL counts only beside a main URL. With both set, the detail button wins over
    // the arrow, whatever mode the main URL has.
    if (linked && !linked->URL().empty()) {
        int mode = LTTableNavigationModeForURL(linked->URL());
        if (!linked->accessoryURL().empty())
            setAccessoryType(UITableViewCellAccessoryDetailDisclosureButton);
        else if (mode == 1 || mode == 2)
            setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        else
            setAccessoryType(UITableViewCellAccessoryNone);
        setSelectionStyle(sheetSelectionStyle());
    } else {
        // Both are set back explicitly, because a recycled cell may still have the arrow and
        // highlight of a linked row.
        setAccessoryType(UITableViewCellAccessoryNone);
        setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
}

// --- Text --------------------------------------------------------------------

LTTableTextItemCell::LTTableTextItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(style, reuseIdentifier) {
    textLabel()->setHighlightedTextColor(LTSheet().highlightedTextColor());
    textLabel()->setLineBreakMode(UILineBreakMode::WordWrap);
    textLabel()->setNumberOfLines(0);
}

// Measuring has no label to ask, so the font is chosen from the item's class. The body font for
// long and gray text must agree with the one setObject gives those two.
Ref<UIFont> LTTableTextItemCell::textFontForItem(const LTTableItem& item) {
    if (dynamic_cast<const LTTableLongTextItem*>(&item) || dynamic_cast<const LTTableGrayTextItem*>(&item))
        return LTSheet().font();
    return LTSheet().tableFont();
}

CGFloat LTTableTextItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto* item = itemAs<LTTableTextItem>(object);
    // A row without text still keeps its top and bottom padding, so its height is not zero.
    if (!item || item->text().empty()) return kTableCellVPadding * 2;
    // The margin is taken off on both sides, like the padding: a table 320 wide with a margin of
    // 10 leaves 300 for the cell, less the two paddings for the text.
    CGFloat width = tableView.bounds().size.width - (kTableCellHPadding * 2 + lt::tableCellMargin(tableView) * 2);
    return measure(item->text(), textFontForItem(*item), width, UILineBreakMode::TailTruncation, kMaxTextHeight) +
           kTableCellVPadding * 2;
}

void LTTableTextItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    textLabel()->setFrame(CGRectInset(contentView()->bounds(), kTableCellHPadding, kTableCellVPadding));
}

void LTTableTextItemCell::setObject(const Ref<Object>& object) {
    // This test has to come before the base call, which stores the new item; afterwards the two
    // would be equal and the label would not be filled.
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    auto* item = itemAs<LTTableTextItem>(object);
    // For an item that is not a text item, only the accessory and selection style have been
    // updated at this point.
    if (!item) return;
    auto& sheet = LTSheet();
    const Ref<UILabel>& label = textLabel();
    label->setText(item->text());
    Ref<UIFont> font = sheet.tableFont();
    Ref<UIColor> color = sheet.textColor();
    UITextAlignment alignment = UITextAlignment::Left;
    // The classes tested here are siblings under LTTableTextItem, so the order of the tests does
    // not decide the look. A class that matches none keeps the defaults above.
    if (dynamic_cast<const LTTableButton*>(item)) {
        font = sheet.tableButtonFont();
        color = sheet.tableButtonTextColor();
        alignment = UITextAlignment::Center;
        // The base chose these by URL. A button shows no arrow even when it has one, and can be
        // highlighted without one, as it may act through its delegate instead.
        setAccessoryType(UITableViewCellAccessoryNone);
        setSelectionStyle(sheetSelectionStyle());
    } else if (dynamic_cast<const LTTableLink*>(item)) {
        color = sheet.linkTextColor();
    } else if (dynamic_cast<const LTTableSummaryItem*>(item)) {
        font = sheet.tableSummaryFont();
        color = sheet.tableSubTextColor();
        alignment = UITextAlignment::Center;
    } else if (dynamic_cast<const LTTableLongTextItem*>(item)) {
        font = sheet.font();
    } else if (dynamic_cast<const LTTableGrayTextItem*>(item)) {
        font = sheet.font();
        color = sheet.tableSubTextColor();
    }
    // Font, colour and alignment are written for each new text item, so nothing of a button or
    // summary row stays on a recycled label.
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    // Without such a colour in the sheet, the cell keeps the selected background it has.
    if (auto selected = sheet.selectedBackgroundViewColor()) {
        auto background = make<UIView>(frame());
        background->setBackgroundColor(selected);
        setSelectedBackgroundView(background);
    }
}

// --- Caption -----------------------------------------------------------------

LTTableCaptionItemCell::LTTableCaptionItemCell(UITableViewCellStyle, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(UITableViewCellStyleValue2, reuseIdentifier) {
    // The style passed in is ignored: the two-label Value2 style is needed, since both labels are
    // filled.
    auto& sheet = LTSheet();
    const Ref<UILabel>& caption = textLabel();
    caption->setFont(sheet.tableTitleFont());
    caption->setTextColor(sheet.tableButtonTextColor());
    caption->setHighlightedTextColor(sheet.highlightedTextColor());
    caption->setTextAlignment(UITextAlignment::Right);
    caption->setLineBreakMode(UILineBreakMode::TailTruncation);
    caption->setNumberOfLines(1);
    // A caption wider than its 75-point column shrinks first and is cut at the end only if that is
    // not enough, as it has a single line.
    caption->setAdjustsFontSizeToFitWidth(true);
    const Ref<UILabel>& text = detailTextLabel();
    text->setFont(sheet.tableSmallFont());
    text->setTextColor(sheet.textColor());
    text->setHighlightedTextColor(sheet.highlightedTextColor());
    text->setAdjustsFontSizeToFitWidth(true);
    text->setMinimumFontSize(8);
    text->setLineBreakMode(UILineBreakMode::WordWrap);
    text->setNumberOfLines(0);
}

// The width taken off is the padding on both sides plus 75 + 12 = 87 for the caption and its gap.
// layoutSubviews starts the text at padding + 87 and stops it one padding before the right edge,
// so a change to one must be made in the other.
CGFloat LTTableCaptionItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto* item = itemAs<LTTableCaptionItem>(object);
    CGFloat width = tableView.bounds().size.width -
                    (kTableCellHPadding * 2 + kCaptionWidth + kCaptionGap + lt::tableCellMargin(tableView) * 2);
    // Only the text is measured, because the caption stays on one line. A null or foreign item
    // leaves just the padding.
    CGFloat height = item ? measure(item->text(), LTSheet().tableSmallFont(), width, UILineBreakMode::WordWrap) : 0;
    return height + kTableCellVPadding * 2;
}

void LTTableCaptionItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    CGSize content = contentView()->bounds().size;
    // One line high, not the full row, so that the caption stands level with the first line of a
    // text that wraps.
    textLabel()->setFrame(CGRectMake(kTableCellHPadding, kTableCellVPadding, kCaptionWidth,
                                     ltLineHeight(*textLabel()->font())));
    CGFloat x = kTableCellHPadding + kCaptionWidth + kCaptionGap;
    detailTextLabel()->setFrame(CGRectMake(x, kTableCellVPadding, content.width - (x + kTableCellHPadding),
                                           content.height - kTableCellVPadding * 2));
}

void LTTableCaptionItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    if (auto* item = itemAs<LTTableCaptionItem>(object)) {
        textLabel()->setText(item->caption());
        detailTextLabel()->setText(item->text());
    }
}

// --- Right caption -----------------------------------------------------------

LTTableRightCaptionItemCell::LTTableRightCaptionItemCell(UITableViewCellStyle, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(UITableViewCellStyleValue2, reuseIdentifier) {
    // Fonts and normal colours are left as the platform style sets them; only highlighting and the
    // wrapping of the caption are changed here.
    auto highlighted = LTSheet().highlightedTextColor();
    textLabel()->setHighlightedTextColor(highlighted);
    textLabel()->setLineBreakMode(UILineBreakMode::WordWrap);
    textLabel()->setNumberOfLines(0);
    detailTextLabel()->setHighlightedTextColor(highlighted);
}

void LTTableRightCaptionItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    // Testing for the base caption class accepts the right-caption item and any other subclass of
    // it.
    if (auto* item = itemAs<LTTableCaptionItem>(object)) {
        textLabel()->setText(item->caption());
        detailTextLabel()->setText(item->text());
    }
}

// --- Subtext -----------------------------------------------------------------

LTTableSubtextItemCell::LTTableSubtextItemCell(UITableViewCellStyle, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(UITableViewCellStyleValue2, reuseIdentifier) {
    // The labels trade places against their usual order: detailTextLabel is the upper, main line
    // and textLabel the smaller caption under it.
    auto& sheet = LTSheet();
    const Ref<UILabel>& text = detailTextLabel();
    text->setFont(sheet.tableFont());
    text->setTextColor(sheet.textColor());
    text->setHighlightedTextColor(sheet.highlightedTextColor());
    text->setAdjustsFontSizeToFitWidth(true);
    const Ref<UILabel>& caption = textLabel();
    caption->setFont(sheet.font());
    caption->setTextColor(sheet.tableSubTextColor());
    caption->setHighlightedTextColor(sheet.highlightedTextColor());
    caption->setTextAlignment(UITextAlignment::Left);
    caption->setContentMode(UIViewContentModeTop);
    caption->setLineBreakMode(UILineBreakMode::WordWrap);
    caption->setNumberOfLines(0);
}

CGFloat LTTableSubtextItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto* item = itemAs<LTTableCaptionItem>(object);
    if (!item) return kTableCellVPadding * 2;
    CGFloat width = tableView.bounds().size.width - kTableCellHPadding * 2;
    // The two heights are stacked, each in the font its label is given in the constructor. An
    // empty caption adds nothing.
    return measure(item->text(), LTSheet().tableFont(), width, UILineBreakMode::TailTruncation) +
           measure(item->caption(), LTSheet().font(), width, UILineBreakMode::WordWrap) + kTableCellVPadding * 2;
}

void LTTableSubtextItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    CGSize content = contentView()->bounds().size;
    const Ref<UILabel>& text = detailTextLabel();
    const Ref<UILabel>& caption = textLabel();
    if (!caption->text().empty()) {
        // The text gets its final frame first, because the caption is hung from that frame's lower
        // edge.
        text->sizeToFit();
        text->setFrame(CGRectMake(kTableCellHPadding, kTableCellVPadding, text->frame().size.width,
                                  text->frame().size.height));
        // Font and break mode are read from the label itself, so the measured height follows what
        // it will draw.
        CGFloat height = measure(caption->text(), caption->font(), content.width - kTableCellHPadding * 2,
                                 caption->lineBreakMode());
        caption->setFrame(CGRectMake(kTableCellHPadding, CGRectGetMaxY(text->frame()),
                                     content.width - kTableCellHPadding * 2, height));
    } else {
        // The heights are read before sizeToFit changes the text's frame. With a content height of
        // 44 and heights adding up to 20, top is 22 - 10 = 12 and the text starts 24 from the
        // left.
        CGFloat before = caption->frame().size.height + text->frame().size.height;
        text->sizeToFit();
        CGFloat top = std::floor(content.height / 2 - before / 2);
        text->setFrame(CGRectMake(top * 2, top, text->frame().size.width, text->frame().size.height));
    }
}

void LTTableSubtextItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    if (auto* item = itemAs<LTTableCaptionItem>(object)) {
        textLabel()->setText(item->caption());
        detailTextLabel()->setText(item->text());
    }
}

// --- Subtitle ----------------------------------------------------------------

LTTableSubtitleItemCell::LTTableSubtitleItemCell(UITableViewCellStyle, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(UITableViewCellStyleValue2, reuseIdentifier) {
    // As in the caption cells, the requested style is ignored in favour of one with two labels.
    auto& sheet = LTSheet();
    const Ref<UILabel>& title = textLabel();
    title->setFont(sheet.tableFont());
    title->setTextColor(sheet.textColor());
    title->setHighlightedTextColor(sheet.highlightedTextColor());
    title->setTextAlignment(UITextAlignment::Left);
    title->setLineBreakMode(UILineBreakMode::TailTruncation);
    title->setAdjustsFontSizeToFitWidth(true);
    const Ref<UILabel>& subtitle = detailTextLabel();
    subtitle->setFont(sheet.font());
    subtitle->setTextColor(sheet.tableSubTextColor());
    subtitle->setHighlightedTextColor(sheet.highlightedTextColor());
    subtitle->setTextAlignment(UITextAlignment::Left);
    subtitle->setContentMode(UIViewContentModeTop);
    subtitle->setLineBreakMode(UILineBreakMode::TailTruncation);
    subtitle->setNumberOfLines(kTableMessageTextLineCount);
}

// The table's width plays no part, since title and subtitle count as one line each however long
// they are. The title's line is counted even when its text is empty.
CGFloat LTTableSubtitleItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>& object) {
    auto& sheet = LTSheet();
    CGFloat height = ltLineHeight(*sheet.tableFont()) + kTableCellVPadding * 2;
    auto* item = itemAs<LTTableSubtitleItem>(object);
    if (item && !item->subtitle().empty()) height += ltLineHeight(*sheet.font());
    return height;
}

// Calling this creates the image view and adds it to the cell. Code that only wants to know
// whether there is a picture must look at imageView2_ instead, as layoutSubviews does.
const Ref<LTImageView>& LTTableSubtitleItemCell::imageView2() {
    if (!imageView2_) {
        imageView2_ = make<LTImageView>();
        contentView()->addSubview(imageView2_);
    }
    return imageView2_;
}

void LTTableSubtitleItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    CGSize content = contentView()->bounds().size;
    CGFloat height = content.height;
    // With a picture in a content area of 320 by 44, the text starts at 44 plus the small margin
    // and takes the rest, ending exactly at 320.
    CGFloat width = content.width - (height + kTableCellSmallMargin);
    CGFloat left = kTableCellHPadding;
    if (imageView2_) {
        imageView2_->setFrame(CGRectMake(0, 0, height, height));
        left = height + kTableCellSmallMargin;
    }
    const Ref<UILabel>& title = textLabel();
    const Ref<UILabel>& subtitle = detailTextLabel();
    if (!subtitle->text().empty()) {
        CGFloat titleHeight = ltLineHeight(*title->font());
        CGFloat subtitleHeight = ltLineHeight(*subtitle->font());
        // Both lines are centred as a block: in a height of 60, lines of 20 and 16 leave 24, so
        // the title starts at 12 and the subtitle at 32.
        title->setFrame(CGRectMake(left, std::floor((height - titleHeight - subtitleHeight) / 2), width, titleHeight));
        subtitle->setFrame(CGRectMake(left, CGRectGetMaxY(title->frame()), width, subtitleHeight));
    } else {
        // A title alone takes the full height, and the subtitle's frame is emptied so that it
        // holds no space from an earlier layout.
        CGFloat x = (imageView2_ ? CGRectGetMaxX(imageView2_->frame()) : 0) + kTableCellSmallMargin;
        title->setFrame(CGRectMake(x, 0, width, height));
        subtitle->setFrame(CGRectZero);
    }
}

// The next row sets only what it has: what this one showed goes first, the
// picture's room with it.
void LTTableSubtitleItemCell::prepareForReuse() {
    LTTableLinkedItemCell::prepareForReuse();
    textLabel()->setText({});
    detailTextLabel()->setText({});
    if (imageView2_) {
        imageView2_->unsetImage();
        imageView2_->removeFromSuperview();
        // Clearing the reference is what makes layoutSubviews give the text the picture's room;
        // the next item with an image gets a new view through imageView2().
        imageView2_.reset();
    }
}

void LTTableSubtitleItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    auto* item = itemAs<LTTableSubtitleItem>(object);
    if (!item) return;
    // Empty fields are skipped rather than written, so this relies on prepareForReuse having
    // cleared both labels before a recycled cell gets its next item.
    if (!item->text().empty()) textLabel()->setText(item->text());
    if (!item->subtitle().empty()) detailTextLabel()->setText(item->subtitle());
    // The tests on these two lines also keep imageView2() from creating a view for an item that
    // has no picture.
    if (item->defaultImage()) imageView2()->setDefaultImage(item->defaultImage());
    if (!item->imageURL().empty()) imageView2()->setUrlPath(item->imageURL());
}

// --- More button -------------------------------------------------------------

LTTableMoreButtonCell::LTTableMoreButtonCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableSubtitleItemCell(style, reuseIdentifier) {
    // Runs after the subtitle constructor and so replaces the title font set there.
    textLabel()->setFont(LTSheet().tableSmallFont());
}

CGFloat LTTableMoreButtonCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    // One and a half default rows is the least height; larger fonts can still make the row higher.
    return std::max(LTTableSubtitleItemCell::tableViewRowHeightForObject(tableView, object), ltkDefaultRowHeight * 1.5);
}

// A repeated call with the same state returns at once. The spinner is made at the first start and
// kept after stopping, for the next load.
void LTTableMoreButtonCell::setAnimating(bool animating) {
    if (animating == animating_) return;
    animating_ = animating;
    if (animating) {
        if (!activityIndicatorView_) {
            activityIndicatorView_ = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
            contentView()->addSubview(activityIndicatorView_);
        }
        activityIndicatorView_->startAnimating();
    } else if (activityIndicatorView_) {
        activityIndicatorView_->stopAnimating();
    }
    // A spinner just created has no proper frame yet; the layout pass requested here gives it one.
    setNeedsLayout();
}

void LTTableMoreButtonCell::layoutSubviews() {
    LTTableSubtitleItemCell::layoutSubviews();
    constexpr CGFloat kTextLeft = 40;
    CGSize content = contentView()->bounds().size;
    if (activityIndicatorView_) {
        activityIndicatorView_->sizeToFit();
        CGSize spinner = activityIndicatorView_->frame().size;
        // The spinner's right edge lies one small margin left of the text at 40, whatever its
        // width. In a height of 60, a 20-point spinner gets a top of 30 - 10 = 20.
        activityIndicatorView_->setFrame(CGRectMake(kTextLeft - (spinner.width + kTableCellSmallMargin),
                                                    std::floor(content.height / 2 - spinner.height / 2),
                                                    spinner.width, spinner.height));
    }
    // Only the left edge and width change; the vertical places worked out by the subtitle layout
    // are kept, which is why that has to run first. The text starts at 40 with or without a
    // spinner, so it does not jump when loading begins.
    for (const Ref<UILabel>& label : {textLabel(), detailTextLabel()}) {
        CGRect frame = label->frame();
        label->setFrame(CGRectMake(kTextLeft, frame.origin.y, content.width - (kTextLeft + kTableCellSmallMargin),
                                   frame.size.height));
    }
}

void LTTableMoreButtonCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableSubtitleItemCell::setObject(object);
    auto* item = itemAs<LTTableMoreButton>(object);
    if (!item) return;
    // The loading flag is read only when the item is set; a later change to it reaches the cell
    // through setAnimating.
    setAnimating(item->isLoading());
    textLabel()->setTextColor(LTSheet().moreLinkTextColor());
    // The linked cell switches highlighting off for an item without a URL, so it is switched on
    // again here, after the base call.
    setSelectionStyle(sheetSelectionStyle());
}

} // namespace zd
