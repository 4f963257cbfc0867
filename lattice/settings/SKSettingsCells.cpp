/*
 * Arranges the parts of four kinds of settings row by hand. The constructors of the switch,
 * text-field and slider cells put their subviews into the content view once; every later layout
 * pass works out the frames again from the current width, texts and images. Each layoutSubviews()
 * calls the base class first, so that the frames computed here are the ones that stay. The
 * title-and-value cell owns no subviews of its own and moves the labels the base class provides.
 */
#include "lattice/settings/SKSettingsCells.h"

#include "lattice/settings/SKSpecifier.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat labelMargin = 9;
constexpr CGFloat textFieldHeight = 31;
constexpr CGFloat sliderHeight = 23;
constexpr CGFloat endImageSide = 21;

// A row's title beside its switch or field: a long one shrinks to fit the
// room left rather than losing its end.
constexpr CGFloat smallestTitleFontSize = 12;

// Shared by the switch and text-field cells so that their titles look alike. The clear background
// lets the cell's own background show through.
Ref<UILabel> makeLabel() {
    auto label = make<UILabel>();
    label->setFont(UIFont::boldSystemFontOfSize(UIFont::labelFontSize()));
    label->setBackgroundColor(UIColor::clearColor());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(smallestTitleFontSize);
    return label;
}

// Measures the width the text wants, not the width it has: 100000 is in effect no limit. The
// height comes from the label's current bounds, so the label needs a frame before this is called.
CGFloat fittingWidth(const UILabel& label) {
    return label.sizeThatFits(CGSizeMake(100000, label.bounds().size.height)).width;
}

} // namespace

SKPSToggleSwitchSpecifierViewCell::SKPSToggleSwitchSpecifierViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyleDefault, reuseIdentifier), label_(makeLabel()), toggle_(make<SKSwitch>()) {
    contentView()->addSubview(label_);
    contentView()->addSubview(toggle_);
}

// The switch keeps its own size, 10 points from the right edge, and the title gets what is left.
// With a content width of 300 and a switch 79 wide, the switch starts at 211 and the title is 211
// - 9 - 5 = 197 wide. The max() keeps a very narrow row from giving the title a negative width.
void SKPSToggleSwitchSpecifierViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGRect content = contentView()->bounds();
    CGSize switchSize = toggle_->sizeThatFits(content.size);
    CGFloat switchX = content.size.width - switchSize.width - 10;
    toggle_->setFrame(CGRectMake(switchX, std::floor((content.size.height - switchSize.height) / 2),
                                 switchSize.width, switchSize.height));
    label_->setFrame(CGRectMake(labelMargin, 0, std::max<CGFloat>(0, switchX - labelMargin - 5), content.size.height));
}

SKPSTextFieldSpecifierViewCell::SKPSTextFieldSpecifierViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyleDefault, reuseIdentifier), label_(makeLabel()),
      textField_(make<SKTextField>()) {
    textField_->setFont(UIFont::systemFontOfSize(UIFont::labelFontSize()));
    textField_->setTextColor(UIColor::colorWithRed(0.318, 0.4, 0.569, 1.0));
    textField_->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    contentView()->addSubview(label_);
    contentView()->addSubview(textField_);
}

void SKPSTextFieldSpecifierViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGRect content = contentView()->bounds();
    // The label spans the row until measured, as laid out in its cell.
    label_->setFrame(CGRectMake(labelMargin, 0, content.size.width - 2 * labelMargin, content.size.height));
    // The frame just set supplies both the height for the measurement and the upper limit for its
    // result.
    CGFloat labelWidth = std::min(fittingWidth(*label_), label_->bounds().size.width);
    CGFloat labelX = label_->frame().origin.x;
    // The minimum of 97 lines up the fields of rows with short titles. In a row 300 wide, a
    // 60-point title still puts the field at 9 + 97 + 5 = 111, leaving it 300 - 111 - 9 = 180.
    // Without a title the field starts at 9 and is 282 wide.
    CGFloat fieldX = label_->text().empty() ? labelX : labelX + std::max<CGFloat>(97, labelWidth) + 5;
    CGFloat fieldWidth = content.size.width - fieldX - labelX;
    // Ends the title 5 points before the field. For an empty title fieldX equals labelX, which
    // would give -5, so the width is held at 0.
    label_->setFrame(CGRectMake(labelX, 0, std::max<CGFloat>(0, fieldX - labelX - 5), content.size.height));
    textField_->setFrame(CGRectMake(fieldX, std::floor((content.size.height - textFieldHeight) / 2), fieldWidth,
                                    textFieldHeight));
}

SKPSSliderSpecifierViewCell::SKPSSliderSpecifierViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyleDefault, reuseIdentifier), slider_(make<SKSlider>()),
      minImage_(make<UIImageView>()), maxImage_(make<UIImageView>()) {
    contentView()->addSubview(slider_);
    contentView()->addSubview(minImage_);
    contentView()->addSubview(maxImage_);
}

void SKPSSliderSpecifierViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGRect content = contentView()->bounds();
    CGFloat W = content.size.width;
    CGFloat middleY = std::floor(content.size.height / 2);
    // The images alone decide the geometry, so whoever fills the cell sets them before layout.
    bool hasMin = minImage_->image() != nullptr;
    bool hasMax = maxImage_->image() != nullptr;
    CGFloat width = W - 22;
    CGFloat centerX = W / 2;
    // An end image takes 21 points plus an 11-point gap, 32 in all. At W = 320 the slider spans 11
    // to 309 with no image, 43 to 309 with only the left one, 11 to 277 with only the right one,
    // and 43 to 277 with both. Two images balance out, so the centre then stays put.
    if (hasMin && hasMax) {
        width = W - 86;
    } else if (hasMin) {
        width = W - 54;
        centerX = W / 2 + 16;
    } else if (hasMax) {
        width = W - 54;
        centerX = W / 2 - 16;
    }
    slider_->setFrame(CGRectMake(centerX - width / 2, middleY - sliderHeight / 2, width, sliderHeight));
    minImage_->setHidden(!hasMin);
    maxImage_->setHidden(!hasMax);
    minImage_->setFrame(CGRectMake(11, middleY - endImageSide / 2, endImageSide, endImageSide));
    maxImage_->setFrame(CGRectMake(W - 11 - endImageSide, middleY - endImageSide / 2, endImageSide, endImageSide));
}

// Layout reserves room for any image it finds, so one left from the previous row would show up in,
// and narrow the slider of, a row that has none.
void SKPSSliderSpecifierViewCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    minImage_->setImage(nullptr);
    maxImage_->setImage(nullptr);
}

SKPSTitleValueSpecifierViewCell::SKPSTitleValueSpecifierViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyleValue1, reuseIdentifier) {}

void SKPSTitleValueSpecifierViewCell::layoutSubviews() {
    const Ref<UILabel>& text = textLabel();
    const Ref<UILabel>& detail = detailTextLabel();
    // A row without a title shows its value in the title's place. This happens before the base
    // layout so that the base class already sees the moved text; on the next pass the title is no
    // longer empty and the step is skipped.
    if (text->text().empty()) {
        text->setText(detail->text());
        detail->setText({});
        // Multi-value rows keep the look of a value after the move; other types take on the
        // title's font and colour.
        if (reuseIdentifier() == sk_types::MultiValue) {
            text->setFont(UIFont::systemFontOfSize(UIFont::labelFontSize()));
            text->setTextColor(detail->textColor());
        }
    }
    UITableViewCell::layoutSubviews();
    Ref<UIView> container = text->superview();
    if (!container) return;
    CGFloat W = container->bounds().size.width;
    CGFloat H = container->bounds().size.height;
    bool hasDetail = !detail->text().empty();
    // At W = 300 the title may take up to 241 points beside a value and 281 alone. A title 100
    // wide puts the value at 114 with a width of 176; one at the 241 limit still leaves the value
    // 35.
    CGFloat labelWidth = std::min(fittingWidth(*text), W - (hasDetail ? 40 : 0) - labelMargin - 10);
    text->setFrame(CGRectMake(labelMargin, 0, labelWidth, H - 2));
    if (hasDetail) {
        CGFloat detailX = labelWidth + labelMargin + 5;
        detail->setFrame(CGRectMake(detailX, 0, W - detailX - 10, H - 2));
    }
}

} // namespace zd
