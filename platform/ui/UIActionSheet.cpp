#include "platform/ui/UIActionSheet.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/PanelButton.h"
#include "platform/ui/detail/PopupWindow.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kPadding = 20;
constexpr CGFloat kButtonHeight = 46;
constexpr CGFloat kButtonGap = 8;
constexpr CGFloat kPopoverWidth = 320;
// What a sheet taller than the screen leaves of it above itself, so the
// dimmed screen still shows that the sheet lies over it.
constexpr CGFloat kTopMargin = 20;

// The scrolling part of a long sheet: a finger that drags on a choice
// scrolls the choices rather than press the one it landed on.
class SheetList : public UIScrollView {
public:
    bool touchesShouldCancelInContentView(const Ref<UIView>&) override { return true; }
};

std::vector<Ref<UIActionSheet>>& shownSheets() {
    static std::vector<Ref<UIActionSheet>> sheets;
    return sheets;
}

} // namespace

UIActionSheet::UIActionSheet() : UIView(CGRectMake(0, 0, 320, 100)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

UIActionSheet::UIActionSheet(const std::string& title, Weak<UIActionSheetDelegate> delegate,
                             const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : UIActionSheet() {
    title_ = title;
    delegate_ = std::move(delegate);
    if (!destructiveButtonTitle.empty()) destructiveIndex_ = addButtonWithTitle(destructiveButtonTitle);
    for (const std::string& other : otherButtonTitles) addButtonWithTitle(other);
    if (!cancelButtonTitle.empty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
}

UIActionSheet::~UIActionSheet() = default;

std::vector<Ref<UIActionSheet>> UIActionSheet::visibleActionSheets() { return shownSheets(); }

long UIActionSheet::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return long(buttons_.size()) - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < long(buttons_.size()) ? buttons_[size_t(index)] : std::string();
}

long UIActionSheet::firstOtherButtonIndex() const {
    for (long i = 0; i < long(buttons_.size()); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

long UIActionSheet::indexOfButtonWithTitle(const std::string& title) const {
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : long(it - buttons_.begin());
}

void UIActionSheet::showInView(const Ref<UIView>&) { present(true); }
void UIActionSheet::showFromToolbar(const Ref<UIToolbar>&) { present(true); }
void UIActionSheet::showFromTabBar(const Ref<UITabBar>&) { present(true); }
void UIActionSheet::showFromBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated) {
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad && item)
        presentInPopover(nullptr, nullptr, item, animated);
    else
        present(animated);
}

void UIActionSheet::showFromRect(CGRect rect, const Ref<UIView>& view, bool animated) {
    showFromRect([rect] { return rect; }, view, animated);
}

void UIActionSheet::showFromRect(std::function<CGRect()> measure, const Ref<UIView>& view, bool animated) {
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad && view && measure)
        presentInPopover(std::move(measure), view, nullptr, animated);
    else
        present(animated);
}

// Hears the popover close on a tap outside. That tap is the popover's
// cancel button: owners that take their buttons away while a sheet is up
// give them back when a button is clicked, so the click is reported first.
class UIActionSheet::PopoverWatcher : public UIPopoverControllerDelegate {
public:
    explicit PopoverWatcher(Weak<UIActionSheet> sheet) : sheet_(std::move(sheet)) {}
    void popoverControllerDidDismissPopover(UIPopoverController&) override {
        Ref<UIActionSheet> sheet = sheet_.lock();
        if (!sheet || !sheet->visible_ || sheet->dismissing_) return;
        sheet->dismissing_ = true;
        const long cancel = sheet->cancelIndex_;
        if (auto delegate = sheet->delegate_.lock()) delegate->actionSheetClickedButtonAtIndex(*sheet, cancel);
        if (auto delegate = sheet->delegate_.lock()) delegate->actionSheetWillDismissWithButtonIndex(*sheet, cancel);
        sheet->finishDismissal(cancel);
    }

private:
    Weak<UIActionSheet> sheet_;
};

void UIActionSheet::presentInPopover(std::function<CGRect()> rect, const Ref<UIView>& view,
                                     const Ref<UIBarButtonItem>& item, bool animated) {
    if (visible_) return;
    Ref<UIActionSheet> keep = self<UIActionSheet>();
    visible_ = true;
    shownSheets().push_back(keep);
    makeContent(false);
    CGFloat height = layoutContent(kPopoverWidth, false, 0);
    setFrame(CGRectMake(0, 0, kPopoverWidth, height));
    auto holder = make<UIViewController>();
    holder->setView(keep);
    holder->setContentSizeForViewInPopover(CGSizeMake(kPopoverWidth, height));
    popover_ = make<UIPopoverController>(holder);
    popoverWatcher_ = make<PopoverWatcher>(keep);
    popover_->setDelegate(popoverWatcher_);
    if (auto delegate = delegate_.lock()) delegate->willPresentActionSheet(*this);
    if (item) popover_->presentPopoverFromBarButtonItem(item, UIPopoverArrowDirectionAny, animated);
    else popover_->presentPopoverFromRect(std::move(rect), view, UIPopoverArrowDirectionAny, animated);
    if (auto delegate = delegate_.lock()) delegate->didPresentActionSheet(*this);
}

void UIActionSheet::present(bool animated) {
    if (visible_) return;
    Ref<UIActionSheet> keep = self<UIActionSheet>();
    window_ = make<detail::PopupWindow>();
    visible_ = true;
    shownSheets().push_back(keep);
    makeContent(true);
    Weak<UIActionSheet> weak = keep;
    window_->content()->addSubview(keep);
    placed_.reset();
    ownerTop_.reset();
    placeIn(window_->content()->bounds());
    if (auto delegate = delegate_.lock()) delegate->willPresentActionSheet(*this);
    auto place = [weak](CGRect area) {
        if (Ref<UIActionSheet> sheet = weak.lock()) sheet->placeIn(area);
    };
    window_->present(
        keep, detail::PopupWindow::Style::FromBottom, animated,
        [weak] {
            Ref<UIActionSheet> sheet = weak.lock();
            if (!sheet) return;
            sheet->layoutIfNeeded();
            if (sheet->list_ && sheet->list_->contentSize().height > sheet->list_->bounds().size.height)
                sheet->list_->flashScrollIndicators();
            if (auto delegate = sheet->delegate_.lock()) delegate->didPresentActionSheet(*sheet);
        },
        place);
}

void UIActionSheet::placeIn(CGRect area) {
    // An owner that placed the sheet itself (a picker standing below the
    // navigation bar) set its distance from the top; the sheet keeps it
    // and reaches the bottom edge, as the owner places it in any
    // orientation.
    if (!ownerTop_ && placed_ && !CGRectEqualToRect(frame(), *placed_)) ownerTop_ = frame().origin.y;
    CGRect where;
    if (ownerTop_) {
        where = CGRectMake(0, *ownerTop_, area.size.width, std::max<CGFloat>(0, area.size.height - *ownerTop_));
    } else {
        // A sheet with more buttons than fit scrolls them above its cancel button.
        CGFloat height = heightWithin(area.size.width, std::max(area.size.height - kTopMargin, CGFloat(0)));
        where = CGRectMake(0, area.size.height - height, area.size.width, height);
    }
    setFrame(where);
    placed_ = where;
    setNeedsLayout();
}

void UIActionSheet::makeContent(bool withCancel) {
    Ref<UIActionSheet> keep = self<UIActionSheet>();
    // Views the sheet's owner added (a picker, its own buttons) stay, above
    // the sheet's own title and buttons.
    if (list_) list_->removeFromSuperview();
    for (const Ref<UIView>& view : buttonViews_)
        if (view) view->removeFromSuperview();
    buttonViews_.clear();
    // The title and the choices scroll together when the sheet is taller
    // than the screen; the cancel button stays below them, always in reach.
    list_ = make<SheetList>();
    list_->setBackgroundColor(UIColor::clearColor());
    list_->setOpaque(false);
    list_->setShowsHorizontalScrollIndicator(false);
    list_->setBounces(false);
    insertSubviewAtIndex(list_, 0);
    titleLabel_ = make<UILabel>();
    titleLabel_->setText(title_);
    titleLabel_->setFont(UIFont::systemFontOfSize(13));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setOpaque(false);
    titleLabel_->setTextAlignment(UITextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
    list_->addSubview(titleLabel_);
    size_t ownIndex = 1;
    Weak<UIActionSheet> weak = keep;
    for (long i = 0; i < long(buttons_.size()); ++i) {
        if (i == cancelIndex_ && !withCancel) {
            // A popover has no cancel button: a tap outside cancels.
            buttonViews_.push_back(nullptr);
            continue;
        }
        auto look = i == cancelIndex_        ? detail::PanelButton::Look::SheetCancel
                    : i == destructiveIndex_ ? detail::PanelButton::Look::SheetDestructive
                                             : detail::PanelButton::Look::Sheet;
        auto button = make<detail::PanelButton>(buttons_[size_t(i)], i, look, [weak](long index) {
            if (auto sheet = weak.lock()) sheet->clickButtonAtIndex(index);
        });
        buttonViews_.push_back(button);
        if (i == cancelIndex_) insertSubviewAtIndex(button, ownIndex++);
        else list_->addSubview(button);
    }
    setNeedsLayout();
}

CGFloat UIActionSheet::layoutContent(CGFloat width, bool apply, CGFloat height) {
    CGFloat inner = width - 2 * kPadding;
    // The title and the choices, in the list's own coordinates.
    CGFloat y = 14;
    if (titleLabel_ && !title_.empty()) {
        CGFloat h = titleLabel_->sizeThatFits(CGSizeMake(inner, 0)).height;
        if (apply) titleLabel_->setFrame(CGRectMake(kPadding, y, inner, h));
        y += h + 12;
    }
    firstChoiceTop_ = y;
    for (size_t i = 0; i < buttonViews_.size(); ++i) {
        if (long(i) == cancelIndex_ || !buttonViews_[i]) continue;
        if (apply) buttonViews_[i]->setFrame(CGRectMake(kPadding, y, inner, kButtonHeight));
        y += kButtonHeight + kButtonGap;
    }
    const CGFloat listHeight = y;
    listHeight_ = listHeight;
    // The cancel button and the sheet's foot below the list.
    const bool hasCancel =
        cancelIndex_ >= 0 && cancelIndex_ < long(buttonViews_.size()) && buttonViews_[size_t(cancelIndex_)];
    const CGFloat foot = (hasCancel ? kButtonGap + kButtonHeight + kButtonGap : 0) + 12;
    const CGFloat natural = listHeight + foot;
    if (apply) {
        // Shorter than its content, the sheet scrolls the list and keeps
        // the foot in place.
        const CGFloat shown = natural > height ? std::max(height - foot, CGFloat(0)) : listHeight;
        if (list_) {
            list_->setFrame(CGRectMake(0, 0, width, shown));
            list_->setContentSize(CGSizeMake(width, listHeight));
            // Taller after a turn, the list shows no room below its end.
            const CGFloat bottom = std::max<CGFloat>(0, listHeight - shown);
            if (list_->contentOffset().y > bottom) list_->setContentOffset(CGPointMake(0, bottom));
        }
        if (hasCancel)
            buttonViews_[size_t(cancelIndex_)]->setFrame(CGRectMake(kPadding, shown + kButtonGap, inner, kButtonHeight));
    }
    return natural;
}

CGFloat UIActionSheet::heightWithin(CGFloat width, CGFloat room) {
    const CGFloat natural = layoutContent(width, false, 0);
    if (natural <= room) return natural;
    const CGFloat foot = natural - listHeight_;
    const CGFloat stride = kButtonHeight + kButtonGap;
    // The last choice the room can show at least half of is cut at its middle.
    const CGFloat halves = std::floor((room - foot - firstChoiceTop_ - kButtonHeight / 2) / stride);
    if (halves < 0) return room;
    return firstChoiceTop_ + halves * stride + kButtonHeight / 2 + foot;
}

void UIActionSheet::layoutSubviews() { layoutContent(bounds().size.width, true, bounds().size.height); }

void UIActionSheet::clickButtonAtIndex(long index) {
    if (!visible_ || dismissing_) return;
    Ref<UIActionSheet> keep = self<UIActionSheet>();
    if (auto delegate = delegate_.lock()) delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(long index, bool animated) {
    if (!visible_ || dismissing_) return;
    Ref<UIActionSheet> keep = self<UIActionSheet>();
    dismissing_ = true;
    if (auto delegate = delegate_.lock()) delegate->actionSheetWillDismissWithButtonIndex(*this, index);
    if (popover_) {
        popover_->dismissPopoverAnimated(animated);
        finishDismissal(index);
        return;
    }
    window_->dismiss(keep, detail::PopupWindow::Style::FromBottom, animated, [keep, index] { keep->finishDismissal(index); });
}

void UIActionSheet::finishDismissal(long index) {
    Ref<UIActionSheet> keep = self<UIActionSheet>();
    visible_ = false;
    dismissing_ = false;
    std::erase(shownSheets(), keep);
    window_.reset();
    if (popover_) {
        // The holder lets the sheet go, so it can be shown again elsewhere.
        if (const Ref<UIViewController>& holder = popover_->contentViewController()) holder->setView(nullptr);
        popover_.reset();
        popoverWatcher_.reset();
    }
    if (auto delegate = delegate_.lock()) delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

void UIActionSheet::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    bool opaque = style_ == UIActionSheetStyleBlackOpaque;
    detail::fillVerticalGradient(*c, b, CGColor::rgb(0.35, 0.38, 0.45, opaque ? 1 : 0.9),
                                 CGColor::rgb(0.10, 0.12, 0.18, opaque ? 1 : 0.9));
    c->setFillColorWithColor(CGColor::gray(0, 0.6));
    c->fillRect(CGRectMake(0, 0, b.size.width, 1));
}

} // namespace zd
