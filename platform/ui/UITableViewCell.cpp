/*
 * A table row that builds its labels, image view and controls on demand, places them in one layout
 * pass and paints its own background. Setters record state, add or drop subviews and ask for
 * layout or display; layoutSubviews then shares the width between the editing controls, the
 * accessory and the content view. Selection and touch highlight merge into one lit state, which
 * updateHighlight hands to the subviews and drawRect works out again for the background. Taps on
 * the minus or plus, the "Delete" button and the detail button leave through callbacks stored on
 * the cell, so the row itself changes no data.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kMargin = 10;
constexpr CGFloat kAccessoryWidth = 20;
// Matches the editing control's place in layoutSubviews: it starts at x 2 and is 30 wide, so
// indented content begins right where it ends, at 32.
constexpr CGFloat kEditingInset = 32;
constexpr CGFloat kReorderWidth = 32;
constexpr CGFloat kDeleteButtonWidth = 64;
// Serves as the corner radius of a grouped section's box and also as the distance a row's box is
// pushed past its joined edges. The two must stay equal or larger in the second use, or part of a
// rounded corner would show between rows.
constexpr CGFloat kGroupRadius = 8;

enum class Mark { Chevron, Check };

// The drawn accessories: the disclosure chevron and the checkmark.
class MarkView : public UIView {
public:
    explicit MarkView(Mark mark) : UIView(CGRectMake(0, 0, kAccessoryWidth, 20)), mark_(mark) {
        setOpaque(false);
        // Touches on the mark fall through to the row, so a tap on the chevron selects like a tap
        // anywhere else.
        setUserInteractionEnabled(false);
    }
    void setHighlighted(bool highlighted) {
        highlighted_ = highlighted;
        setNeedsDisplay();
    }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        // White when lit, to stand out on the coloured highlight; otherwise the check is blue and
        // the chevron grey.
        CGColor ink = highlighted_ ? CGColor::gray(1) : mark_ == Mark::Check ? CGColor::rgb(0.2, 0.31, 0.52) : CGColor::gray(0.5);
        c->setStrokeColorWithColor(ink);
        c->setLineWidth(3);
        c->setLineCap(CGLineCap::Round);
        c->setLineJoin(CGLineJoin::Round);
        c->beginPath();
        if (mark_ == Mark::Chevron) {
            c->moveToPoint(7, 5);
            c->addLineToPoint(13, 10);
            c->addLineToPoint(7, 15);
        } else {
            c->moveToPoint(3, 10);
            c->addLineToPoint(8, 15);
            c->addLineToPoint(17, 4);
        }
        c->strokePath();
    }

private:
    Mark mark_;
    bool highlighted_ = false;
};

// The round control beside a row being edited: a red minus or a green plus.
class EditingControl : public UIControl {
public:
    explicit EditingControl(bool insert) : UIControl(CGRectMake(0, 0, 30, 30)), insert_(insert) {
        setOpaque(false);
        setAccessibilityLabel(insert ? "Insert Row" : "Delete Row");
        setIsAccessibilityElement(true);
    }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        c->setFillColorWithColor(insert_ ? CGColor::rgb(0.2, 0.7, 0.25) : CGColor::rgb(0.86, 0.12, 0.12));
        c->fillEllipseInRect(CGRectMake(5, 5, 20, 20));
        c->setFillColorWithColor(CGColor::gray(1));
        // The bar is centred in the circle: it runs from 9 to 21 across and 13.5 to 16.5 down,
        // around the circle's centre at 15, 15. The plus adds the same bar turned upright.
        c->fillRect(CGRectMake(9, 13.5, 12, 3));
        if (insert_) c->fillRect(CGRectMake(13.5, 9, 3, 12));
    }

private:
    bool insert_;
};

// The grip on the right of a row that can move. It takes no touches of its
// own: they go up to the table, which moves the row.
class ReorderControl : public UIView {
public:
    ReorderControl() : UIView(CGRectMake(0, 0, kReorderWidth, 44)) {
        setOpaque(false);
        setAccessibilityLabel("Reorder");
        setIsAccessibilityElement(true);
    }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        c->setFillColorWithColor(CGColor::gray(0.6));
        // Layout stretches the grip to the row's height, so the bars are placed from the middle.
        // In a 44 point row the middle is 22 and the bars start at 16, 21 and 26, each 2 high,
        // which centres the group on 22.
        CGFloat mid = std::floor(bounds().size.height / 2);
        for (CGFloat dy : {-6.0, -1.0, 4.0}) c->fillRect(CGRectMake(8, mid + dy, 17, 2));
    }
};


// Labels are see-through so that the highlight or grouped box drawn by the cell shows behind the
// text, and their text turns white when updateHighlight lights them.
Ref<UILabel> makeLabel(const Ref<UIFont>& font, const Ref<UIColor>& color) {
    auto label = make<UILabel>();
    label->setFont(font);
    label->setTextColor(color);
    label->setHighlightedTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    return label;
}

} // namespace

// The 320 by 44 frame is only a starting size. The flexible width lets the row follow its
// superview, and the content view is clear because the cell paints its highlight and box in its
// own drawRect, underneath it.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {
    setBackgroundColor(UIColor::whiteColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView_ = make<UIView>(bounds());
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->setOpaque(false);
    addSubview(contentView_);
}

// Creates the label at the first call, so merely asking for it adds a subview. Code in this class
// that only wants to look at the label reads textLabel_ and checks it for null instead.
const Ref<UILabel>& UITableViewCell::textLabel() {
    if (!textLabel_) {
        CGFloat size = style_ == UITableViewCellStyleDefault ? 20 : style_ == UITableViewCellStyleValue2 ? 12 : 18;
        textLabel_ = makeLabel(UIFont::boldSystemFontOfSize(size), style_ == UITableViewCellStyleValue2
                                                                       ? UIColor::colorWithRed(0.32, 0.4, 0.57, 1)
                                                                       : UIColor::blackColor());
        if (style_ == UITableViewCellStyleValue2) textLabel_->setTextAlignment(UITextAlignment::Right);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

// Returns a null reference for the default style, which has no detail line; callers must check
// before using it. The other styles create the label at the first call.
const Ref<UILabel>& UITableViewCell::detailTextLabel() {
    if (!detailTextLabel_ && style_ != UITableViewCellStyleDefault) {
        switch (style_) {
        case UITableViewCellStyleValue1:
            detailTextLabel_ = makeLabel(UIFont::systemFontOfSize(17), UIColor::colorWithRed(0.22, 0.33, 0.53, 1));
            detailTextLabel_->setTextAlignment(UITextAlignment::Right);
            break;
        case UITableViewCellStyleValue2:
            detailTextLabel_ = makeLabel(UIFont::boldSystemFontOfSize(15), UIColor::blackColor());
            break;
        // Only the subtitle style gets here, since the default style is kept out by the test
        // above.
        default: detailTextLabel_ = makeLabel(UIFont::systemFontOfSize(14), UIColor::grayColor()); break;
        }
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const Ref<UIImageView>& UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = make<UIImageView>();
        imageView_->setContentMode(UIViewContentModeCenter);
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setBackgroundView(const Ref<UIView>& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    // Index 0 puts it beneath the content view and the controls. updateHighlight counts on this
    // place when it inserts the selected background just above.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

// The new view is not added here unless the row is lit: updateHighlight inserts it when needed and
// takes it out when the highlight ends.
void UITableViewCell::setSelectedBackgroundView(const Ref<UIView>& view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    updateHighlight();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    accessoryType_ = type;
    if (builtAccessory_) builtAccessory_->removeFromSuperview();
    // Dropping the built view makes the next layout ask makeAccessory for one of the new type;
    // nothing is built until then.
    builtAccessory_.reset();
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(const Ref<UIView>& view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    setNeedsLayout();
}

void UITableViewCell::setIndentationLevel(long level) {
    indentationLevel_ = level;
    setNeedsLayout();
}

void UITableViewCell::setIndentationWidth(CGFloat width) {
    indentationWidth_ = width;
    setNeedsLayout();
}

void UITableViewCell::setGroupPosition(GroupPosition position) {
    if (position == groupPosition_) return;
    groupPosition_ = position;
    // A grouped row must let the table's background show outside the rounded corners, so it
    // becomes clear and not opaque. Changing position overwrites the cell's background colour,
    // while setting the same position again leaves it alone.
    setBackgroundColor(position == GroupPosition::None ? UIColor::whiteColor() : UIColor::clearColor());
    setOpaque(position == GroupPosition::None);
    setNeedsDisplay();
}

void UITableViewCell::setSeparatorColor(const CGColor& color) {
    // The table gives every row its colour at each layout, a scroll's too:
    // the same colour again draws nothing new, and asking for a frame here
    // would draw the screen a second time after the frame the layout is for.
    if (color == separatorColor_) return;
    separatorColor_ = color;
    setNeedsDisplay();
}

// Clears only the transient states. Text, image, accessory and indentation stay from the row shown
// before, so whoever reuses the cell has to set each one that can differ between rows.
void UITableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
    setShowingDeleteConfirmation(false);
}

// The second argument is unused: the change shows at the next display, without animation.
void UITableViewCell::setSelected(bool selected, bool) {
    if (selected == selected_) return;
    selected_ = selected;
    updateHighlight();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    updateHighlight();
}

void UITableViewCell::setEditing(bool editing, bool) {
    if (editing == editing_) return;
    editing_ = editing;
    // Entering or leaving editing drops a pending confirmation.
    setShowingDeleteConfirmation(false);
    updateEditingControls();
}

void UITableViewCell::setEditingStyle(UITableViewCellEditingStyle style) {
    if (style == editingStyle_) return;
    editingStyle_ = style;
    // An editing control is fixed as a plus or a minus when it is made, and updateEditingControls
    // keeps one that already exists. The old one has to go first for a change from delete to
    // insert to show.
    if (editingControl_) editingControl_->removeFromSuperview();
    editingControl_.reset();
    updateEditingControls();
}

void UITableViewCell::setShouldIndentWhileEditing(bool indent) {
    shouldIndentWhileEditing_ = indent;
    setNeedsLayout();
}

void UITableViewCell::setShowsReorderControl(bool shows) {
    showsReorderControl_ = shows;
    updateEditingControls();
}

// Brings the control and the grip in line with the current state, adding what is wanted and absent
// and removing what is present and unwanted. Calling it again with nothing changed adds no second
// control. Frames are left to layoutSubviews.
void UITableViewCell::updateEditingControls() {
    bool wantsControl = editing_ && editingStyle_ != UITableViewCellEditingStyleNone;
    if (wantsControl && !editingControl_) {
        auto control = make<EditingControl>(editingStyle_ == UITableViewCellEditingStyleInsert);
        // The callback is looked up at the tap, so it may be set or replaced after the control
        // exists. The closure holds a bare pointer to the cell, so the control must not outlive
        // it.
        control->addTarget(UIAction([this](Object*) {
                               if (editingControlTapped_) editingControlTapped_();
                           }),
                           UIControlEventTouchUpInside);
        editingControl_ = control;
        addSubview(control);
    } else if (!wantsControl && editingControl_) {
        editingControl_->removeFromSuperview();
        editingControl_.reset();
    }
    bool wantsGrip = editing_ && showsReorderControl_;
    if (wantsGrip && !reorderControl_) {
        reorderControl_ = make<ReorderControl>();
        addSubview(reorderControl_);
    } else if (!wantsGrip && reorderControl_) {
        reorderControl_->removeFromSuperview();
        reorderControl_.reset();
    }
    setNeedsLayout();
}

void UITableViewCell::setShowingDeleteConfirmation(bool showing) {
    // Beyond saving work, this guards the branch that removes the button: deleteButton_ is used
    // there without a null check, so showingDeleteConfirmation() must be true only while the
    // button exists.
    if (showing == showingDeleteConfirmation()) return;
    if (showing) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTitle("Delete", UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setBackgroundColor(UIColor::colorWithRed(0.86, 0.12, 0.12, 1));
        button->setAccessibilityLabel("Delete");
        button->setIsAccessibilityElement(true);
        button->addTarget(UIAction([this](Object*) {
                              if (deleteTapped_) deleteTapped_();
                          }),
                          UIControlEventTouchUpInside);
        deleteButton_ = button;
        addSubview(button);
    } else {
        deleteButton_->removeFromSuperview();
        deleteButton_.reset();
    }
    setNeedsLayout();
}

// Pushes the lit state to whichever subviews exist. A row whose selection style is none never
// lights, even though it still records being selected or highlighted.
void UITableViewCell::updateHighlight() {
    bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    for (UILabel* label : {textLabel_.get(), detailTextLabel_.get()})
        if (label) label->setHighlighted(lit);
    if (imageView_) imageView_->setHighlighted(lit);
    // The built accessory can also be the detail button, for which the cast gives null and nothing
    // is done.
    if (auto* mark = dynamic_cast<MarkView*>(builtAccessory_.get())) mark->setHighlighted(lit);
    if (selectedBackgroundView_) {
        // The superview test keeps repeated calls from inserting the view again. It goes above the
        // background view if there is one, and below the content either way.
        if (lit && !selectedBackgroundView_->superview()) {
            selectedBackgroundView_->setFrame(bounds());
            insertSubviewAtIndex(selectedBackgroundView_, backgroundView_ ? 1 : 0);
        } else if (!lit) {
            selectedBackgroundView_->removeFromSuperview();
        }
    }
    setNeedsDisplay();
}

Ref<UIView> UITableViewCell::makeAccessory() {
    switch (accessoryType_) {
    case UITableViewCellAccessoryDisclosureIndicator: return make<MarkView>(Mark::Chevron);
    case UITableViewCellAccessoryCheckmark: return make<MarkView>(Mark::Check);
    case UITableViewCellAccessoryDetailDisclosureButton: {
        auto button = UIButton::buttonWithType(UIButtonTypeDetailDisclosure);
        button->setAccessibilityLabel("More Info");
        button->setIsAccessibilityElement(true);
        button->addTarget(UIAction([this](Object*) {
                              if (accessoryTapped_) accessoryTapped_();
                          }),
                          UIControlEventTouchUpInside);
        return button;
    }
    case UITableViewCellAccessoryNone: break;
    }
    return nullptr;
}

// Works inwards from the edges: grip and "Delete" button first, then the accessory, then the
// content view in what is left, and last the labels inside it. For a plain 320 point row with a
// chevron, the accessory starts at 320 - 10 - 20 = 290, the content view is 290 wide and a default
// label gets 290 - 10 - 10 = 270.
void UITableViewCell::layoutSubviews() {
    CGRect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    CGFloat left = editing_ && shouldIndentWhileEditing_ ? kEditingInset : 0;
    if (editingControl_) editingControl_->setFrame(CGRectMake(2, std::floor((b.size.height - 30) / 2), 30, 30));
    CGFloat editingRight = b.size.width;
    if (reorderControl_) {
        editingRight -= kReorderWidth;
        reorderControl_->setFrame(CGRectMake(editingRight, 0, kReorderWidth, b.size.height));
    }
    if (deleteButton_) {
        // The button takes 64 points and a 5 point gap at its right. In a 320 point row without a
        // grip it starts at 251, and the content view ends there too, so text is never under it.
        editingRight -= kDeleteButtonWidth + kMargin / 2;
        deleteButton_->setFrame(CGRectMake(editingRight, std::floor((b.size.height - 30) / 2), kDeleteButtonWidth, 30));
        bringSubviewToFront(deleteButton_);
    }

    Ref<UIView> accessory = accessoryView_;
    if (!accessory && accessoryType_ != UITableViewCellAccessoryNone) {
        if (!builtAccessory_) builtAccessory_ = makeAccessory();
        accessory = builtAccessory_;
        // A mark is built unlit, so the row's present state has to be passed on to it.
        updateHighlight();
    }
    CGFloat right = editingRight;
    // The accessory gives way to editing and to the "Delete" button. It is only taken out of the
    // view tree, and the cell keeps its reference, so a later layout can put the same view back.
    if (accessory && !editing_ && !deleteButton_) {
        if (accessory->superviewPointer() != this) addSubview(accessory);
        CGSize s = accessory->frame().size;
        accessory->setFrame(CGRectMake(b.size.width - kMargin - s.width, std::floor((b.size.height - s.height) / 2),
                                       s.width, s.height));
        right = b.size.width - kMargin - s.width;
    } else if (accessory) {
        accessory->removeFromSuperview();
    }
    // Clamped at zero because a very narrow row could otherwise ask for a negative width.
    contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, right - left), b.size.height));

    CGRect content = contentView_->bounds();
    CGFloat x = kMargin + CGFloat(indentationLevel_) * indentationWidth_;
    if (imageView_ && imageView_->image()) {
        CGSize s = imageView_->image()->size();
        // The image starts half a margin further left than text would. With no indentation and an
        // image 30 wide, it covers 5 to 35 and the text starts at 10 + 30 + 5 = 45, a gap of 10.
        imageView_->setFrame(CGRectMake(x - kMargin / 2, std::floor((content.size.height - s.height) / 2), s.width, s.height));
        x += s.width + kMargin / 2;
    }
    CGFloat width = std::max<CGFloat>(0, content.size.width - x - kMargin);
    CGFloat h = content.size.height;
    switch (style_) {
    case UITableViewCellStyleDefault:
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, width, h));
        break;
    case UITableViewCellStyleSubtitle: {
        bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
        // With detail text the title takes the upper 55 percent, set 2 points down; without it the
        // title has the full height and is centred by the label. At 44 points the detail runs from
        // 24.2 to 41.8.
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, hasDetail ? 2 : 0, width, hasDetail ? h * 0.55 : h));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(x, h * 0.55, width, h * 0.4));
        break;
    }
    case UITableViewCellStyleValue1: {
        // The detail gets its natural width up to half the space, and the title the rest less a
        // gap of 4. With 300 points available, a detail of 80 leaves the title 216, while one of
        // 200 is cut to 150.
        CGFloat detailWidth = detailTextLabel_ ? std::min(width / 2, detailTextLabel_->sizeThatFits(b.size).width) : 0;
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, width - detailWidth - 4, h));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(x + width - detailWidth, 0, detailWidth, h));
        break;
    }
    case UITableViewCellStyleValue2:
        // A fixed 67 point column, right-aligned, then a gap of 6. At x 10 the title ends at 77
        // and the detail starts at 83, so details line up from row to row when the indentation is
        // equal.
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, 67, h));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(x + 73, 0, std::max<CGFloat>(0, width - 73), h));
        break;
    }
}

void UITableViewCell::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    // A row with its own selected background view leaves the highlight to that view and draws no
    // gradient.
    bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone && !selectedBackgroundView_;
    CGColor top = selectionStyle_ == UITableViewCellSelectionStyleGray ? CGColor::gray(0.75) : CGColor::rgb(0.02, 0.55, 0.96);
    CGColor bottom = selectionStyle_ == UITableViewCellSelectionStyleGray ? CGColor::gray(0.55) : CGColor::rgb(0.02, 0.37, 0.90);
    if (groupPosition_ == GroupPosition::None) {
        if (lit) detail::fillVerticalGradient(*c, b, top, bottom);
        if (separatorColor_.alpha() > 0) {
            c->setFillColorWithColor(separatorColor_);
            c->fillRect(CGRectMake(0, b.size.height - 1, b.size.width, 1));
        }
        return;
    }
    // Grouped rows: the section is one rounded box; each row draws its part.
    CGRect box = CGRectInset(b, 0.5, 0);
    // Pushing the box past a joined edge moves its rounded corners out of the row, where the clip
    // cuts them off. A middle row 44 high gets a box from -8 to 52, leaving straight sides only; a
    // top row gets 0 to 52, round above and straight below.
    CGFloat extendTop = (groupPosition_ == GroupPosition::Middle || groupPosition_ == GroupPosition::Bottom) ? kGroupRadius : 0;
    CGFloat extendBottom = (groupPosition_ == GroupPosition::Middle || groupPosition_ == GroupPosition::Top) ? kGroupRadius : 0;
    box.origin.y -= extendTop;
    box.size.height += extendTop + extendBottom;
    c->saveGState();
    c->clipToRect(b);
    detail::fillRoundedRect(*c, box, kGroupRadius, CGColor::gray(1));
    if (lit) {
        // The rounded clip lasts for the gradient alone. If it stayed in force it would also cut
        // the outline, which is drawn half a point outside the box on each side.
        c->saveGState();
        c->beginPath();
        detail::addRoundedRect(*c, box, kGroupRadius);
        c->clip();
        detail::fillVerticalGradient(*c, b, top, bottom);
        c->restoreGState();
    }
    detail::strokeRoundedRect(*c, CGRectInset(box, -0.5, 0), kGroupRadius, CGColor::gray(0.67), 1);
    c->restoreGState();
    // Top and middle rows have their lower outline clipped away, so a line in the same grey
    // separates them from the next row. Where the box ends, its own outline closes it.
    if (extendBottom > 0) {
        c->setFillColorWithColor(CGColor::gray(0.67));
        c->fillRect(CGRectMake(0, b.size.height - 1, b.size.width, 1));
    }
}

bool UITableViewCell::drawingReachesOutOfRow() {
    const CGFloat height = bounds().size.height;
    // Reads the fields rather than the accessors, which would create missing labels. The answer
    // depends on the labels' current frames, so it holds only once the row has been laid out at
    // its present size.
    for (const Ref<UILabel>& label : {textLabel_, detailTextLabel_}) {
        if (!label || label->isHidden() || label->text().empty() || !label->font()) continue;
        // The ink of the label's glyphs as it draws them, marks and all, in
        // whatever font draws them: a line near the edge reaches out only
        // where its glyphs do.
        const CGRect ink = label->inkForTextInRect(label->bounds());
        if (CGRectIsNull(ink)) continue;
        const CGRect inRow = label->convertRectToView(ink, this);
        // Only reach above or below counts, and ink that just touches an edge is still inside. A
        // subtitle title placed 2 points down with ink starting at -3 in the label reaches -1 in
        // the row and counts; ink starting at -1.5 lands at 0.5 and does not.
        if (CGRectGetMinY(inRow) < 0 || CGRectGetMaxY(inRow) > height) return true;
    }
    return false;
}

std::string UITableViewCell::visibleText() const { return textLabel_ ? textLabel_->text() : std::string(); }

} // namespace zd
