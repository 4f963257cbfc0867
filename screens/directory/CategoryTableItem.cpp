/*
 * Holds a directory row and draws it. The item carries the row's texts, icon address and optional
 * query, and can be archived and restored; the query's presence is what makes the row a forum. The
 * cell is filled by setObject, positioned by layoutSubviews, and cleared of its picture by
 * prepareForReuse before it serves another row. Its subviews are built when first asked for. The
 * row height and the layout both depend on whether the description is empty, so the two have to
 * change together.
 */
#include "screens/directory/CategoryTableItem.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/views/LTImageView.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UILabel.h"
#include "screens/common/DefaultStyleSheet.h"

#include <cmath>

namespace zd {

namespace {

// Text starts 85 points in, and 90 is that plus a right margin of 5: in a 320 point row the labels
// are 230 wide and end at 315. The icon spans 10 to 74, which leaves 11 points before the text.
constexpr CGFloat kTextLeft = 85, kTextInset = 90, kIconSide = 64;


} // namespace

Ref<CategoryTableItem> CategoryTableItem::itemWithName(std::string name, std::string desc,
                                                       std::optional<std::string> iconURL, std::string URL,
                                                       std::optional<Dictionary> query) {
    auto item = make<CategoryTableItem>();
    // The name is copied here and moved two lines below; the other order would hand the base an
    // emptied string.
    item->setText(name);
    item->setURL(std::move(URL));
    item->catName_ = std::move(name);
    item->catDesc_ = std::move(desc);
    item->catIconURL_ = std::move(iconURL);
    item->query_ = std::move(query);
    return item;
}

void CategoryTableItem::encodeWithCoder(Value& archive) const {
    LTTableTextItem::encodeWithCoder(archive);
    encodeString(archive, "catName", catName_);
    encodeString(archive, "catDesc", catDesc_);
    // The optional fields are written when they exist, so absence survives the round trip. A
    // category row must come back without a query, or isForum() would take it for a forum.
    if (catIconURL_) encodeString(archive, "catIconURL", *catIconURL_);
    if (query_) archive.set("query", Value(*query_));
}

void CategoryTableItem::initWithCoder(const Value& archive) {
    LTTableTextItem::initWithCoder(archive);
    catName_ = decodeString(archive, "catName");
    catDesc_ = decodeString(archive, "catDesc");
    // An older value is not cleared when the key is missing, so this expects a freshly made item.
    if (archive["catIconURL"].isString()) catIconURL_ = decodeString(archive, "catIconURL");
    if (archive["query"].isDictionary()) query_ = archive["query"].dictionary();
}

// ---- Cell

CategoryTableItemCell::CategoryTableItemCell(UITableViewCellStyle style, const std::string&)
    : LTTableTextItemCell(style, std::string()) {}

CGFloat CategoryTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>& object) {
    auto item = std::dynamic_pointer_cast<CategoryTableItem>(object);
    // 94 fits the 64 point icon with 15 above and below; 75 leaves 5 above and 6 below. An object
    // of another type gets the short height.
    return item && !item->catDesc().empty() ? 94 : 75;
}

const Ref<UILabel>& CategoryTableItemCell::catNameLabel() {
    if (!catNameLabel_) {
        catNameLabel_ = make<UILabel>();
        catNameLabel_->setFont(UIFont::boldSystemFontOfSize(16));
        // Clear, so that the row background set in setObject shows behind the text.
        catNameLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(catNameLabel_);
    }
    return catNameLabel_;
}

const Ref<UILabel>& CategoryTableItemCell::catDescLabel() {
    if (!catDescLabel_) {
        catDescLabel_ = make<UILabel>();
        catDescLabel_->setFont(UIFont::systemFontOfSize(13));
        catDescLabel_->setTextColor(UIColor::darkGrayColor());
        // Zero lifts the line limit; what bounds the text is the three-line frame given in
        // layoutSubviews.
        catDescLabel_->setNumberOfLines(0);
        catDescLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        catDescLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(catDescLabel_);
    }
    return catDescLabel_;
}

const Ref<LTImageView>& CategoryTableItemCell::catIcon() {
    if (!catIcon_) {
        catIcon_ = make<LTImageView>();
        catIcon_->setBackgroundColor(UIColor::whiteColor());
        catIcon_->setContentMode(UIViewContentModeScaleAspectFit);
        // Without clipping, the picture's square corners would cover the rounded frame.
        // CategoryTableDelegate also reads this view's image when a forum is opened, to store it
        // with the forum.
        catIcon_->setClipsToBounds(true);
        catIcon_->layer()->setCornerRadius(10);
        catIcon_->layer()->setMasksToBounds(true);
        catIcon_->layer()->setBorderWidth(1);
        catIcon_->layer()->setBorderColor(UIColor::lightGrayColor()->CGColor());
        contentView()->addSubview(catIcon_);
    }
    return catIcon_;
}

void CategoryTableItemCell::setObject(const Ref<Object>& object) {
    // The base fills its own text label from the item's text, so the label is emptied after this
    // call, not before.
    LTTableTextItemCell::setObject(object);
    auto item = std::dynamic_pointer_cast<CategoryTableItem>(object);
    if (!item) return;
    // The name has a label of its own.
    if (textLabel()) textLabel()->setText({});
    // With another kind of style sheet, or one without a colour, the background is left as the
    // base made it.
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            auto background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }
    catNameLabel()->setText(item->catName());
    catDescLabel()->setText(item->catDesc());
    catIcon()->setUrlPath(item->catIconURL().value_or(DefaultIconURL));
}

// The next row's icon may not load (the default one is not always there): the
// last row's icon goes first, or it would stand for the next row.
void CategoryTableItemCell::prepareForReuse() {
    LTTableTextItemCell::prepareForReuse();
    // Tests the member and not catIcon(), which would build an icon view just to empty it.
    if (catIcon_) catIcon_->unsetImage();
}

void CategoryTableItemCell::layoutSubviews() {
    // The base places its own views first; the frames below then have the last word.
    LTTableTextItemCell::layoutSubviews();
    auto item = std::dynamic_pointer_cast<CategoryTableItem>(object());
    const CGRect content = contentView()->bounds();
    const CGFloat width = content.size.width, height = content.size.height;
    if (item && !item->catDesc().empty()) {
        const CGFloat nameHeight = ltLineHeight(*catNameLabel()->font());
        const CGFloat descHeight = 3 * ltLineHeight(*catDescLabel()->font());
        const CGFloat top = std::floor((height - nameHeight - descHeight) / 2);
        catNameLabel()->setFrame(CGRectMake(kTextLeft, top, width - kTextInset, nameHeight));
        catDescLabel()->setFrame(CGRectMake(kTextLeft, top + nameHeight, width - kTextInset, descHeight));
        catIcon()->setFrame(CGRectMake(10, 15, kIconSide, kIconSide));
    } else {
        catNameLabel()->setFrame(CGRectMake(kTextLeft, 0, width - kTextInset, height));
        // A reused cell may still have the frame of a described row, so it is collapsed.
        catDescLabel()->setFrame(CGRectZero);
        catIcon()->setFrame(CGRectMake(10, 5, kIconSide, kIconSide));
    }
}

} // namespace zd
