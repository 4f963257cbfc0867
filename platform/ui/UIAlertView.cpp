#include "platform/ui/UIAlertView.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/PanelButton.h"
#include "platform/ui/detail/PopupWindow.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kWidth = 284;
constexpr CGFloat kPadding = 12;
constexpr CGFloat kButtonHeight = 43;
constexpr CGFloat kButtonGap = 8;

std::vector<Ref<UIAlertView>>& shownAlerts() {
    static std::vector<Ref<UIAlertView>> alerts;
    return alerts;
}

Ref<UILabel> makeLabel(const Ref<UIFont>& font) {
    auto label = make<UILabel>();
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    label->setShadowColor(UIColor::colorWithWhite(0, 0.5));
    label->setTextAlignment(UITextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(UILineBreakMode::WordWrap);
    return label;
}

} // namespace

UIAlertView::UIAlertView() : UIView(CGRectMake(0, 0, kWidth, 100)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

UIAlertView::UIAlertView(const std::string& title, const std::string& message, Weak<UIAlertViewDelegate> delegate,
                         const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : UIAlertView() {
    title_ = title;
    message_ = message;
    delegate_ = std::move(delegate);
    if (!cancelButtonTitle.empty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    for (const std::string& other : otherButtonTitles) addButtonWithTitle(other);
}

UIAlertView::~UIAlertView() = default;

std::vector<Ref<UIAlertView>> UIAlertView::visibleAlertViews() { return shownAlerts(); }

void UIAlertView::setTitle(const std::string& title) {
    title_ = title;
    if (visible_) build();
}

void UIAlertView::setMessage(const std::string& message) {
    message_ = message;
    if (visible_) build();
}

long UIAlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    if (visible_) build();
    return long(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < long(buttons_.size()) ? buttons_[size_t(index)] : std::string();
}

long UIAlertView::firstOtherButtonIndex() const {
    for (long i = 0; i < long(buttons_.size()); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

AlertButtons UIAlertView::keyButtons() const {
    return {.count = numberOfButtons(), .cancel = cancelIndex_, .preferred = firstOtherButtonIndex(),
            .destructive = destructiveIndex_};
}

long UIAlertView::indexOfButtonWithTitle(const std::string& title) const {
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : long(it - buttons_.begin());
}

void UIAlertView::build() {
    for (const Ref<UIView>& view : std::vector<Ref<UIView>>(subviews())) view->removeFromSuperview();
    buttonViews_.clear();
    titleLabel_ = makeLabel(UIFont::boldSystemFontOfSize(18));
    titleLabel_->setText(title_);
    messageLabel_ = makeLabel(UIFont::systemFontOfSize(16));
    messageLabel_->setText(message_);
    addSubview(titleLabel_);
    addSubview(messageLabel_);
    Weak<UIAlertView> weak = self<UIAlertView>();
    for (long i = 0; i < long(buttons_.size()); ++i) {
        auto button = make<detail::PanelButton>(buttons_[size_t(i)], i,
                                                i == cancelIndex_ ? detail::PanelButton::Look::AlertCancel
                                                                  : detail::PanelButton::Look::Alert,
                                                [weak](long index) {
                                                    if (auto alert = weak.lock()) alert->clickButtonAtIndex(index);
                                                });
        buttonViews_.push_back(button);
        addSubview(button);
    }
    CGFloat height = layoutContent(kWidth, false);
    CGRect area = superview() ? superview()->bounds() : CGRectMake(0, 0, 320, 480);
    setFrame(CGRectMake(std::floor((area.size.width - kWidth) / 2),
                        std::max<CGFloat>(10, std::floor((area.size.height - height) / 2) - 10), kWidth, height));
    setNeedsLayout();
    setNeedsDisplay();
}

CGFloat UIAlertView::layoutContent(CGFloat width, bool apply) {
    CGFloat inner = width - 2 * kPadding;
    CGFloat y = 16;
    if (titleLabel_ && !title_.empty()) {
        CGFloat h = titleLabel_->sizeThatFits(CGSizeMake(inner, 0)).height;
        if (apply) titleLabel_->setFrame(CGRectMake(kPadding, y, inner, h));
        y += h + 8;
    }
    if (messageLabel_ && !message_.empty()) {
        CGFloat h = messageLabel_->sizeThatFits(CGSizeMake(inner, 0)).height;
        if (apply) messageLabel_->setFrame(CGRectMake(kPadding, y, inner, h));
        y += h + 8;
    }
    y += 4;
    if (buttonViews_.size() == 2) {
        // Side by side, the cancel button on the left.
        CGFloat w = (inner - kButtonGap) / 2;
        long left = cancelIndex_ == 1 ? 1 : 0;
        if (apply) {
            buttonViews_[size_t(left)]->setFrame(CGRectMake(kPadding, y, w, kButtonHeight));
            buttonViews_[size_t(1 - left)]->setFrame(CGRectMake(kPadding + w + kButtonGap, y, w, kButtonHeight));
        }
        y += kButtonHeight + kButtonGap;
    } else {
        for (size_t i = 0; i < buttonViews_.size(); ++i) {
            if (long(i) == cancelIndex_) continue;
            if (apply) buttonViews_[i]->setFrame(CGRectMake(kPadding, y, inner, kButtonHeight));
            y += kButtonHeight + kButtonGap;
        }
        if (cancelIndex_ >= 0 && cancelIndex_ < long(buttonViews_.size())) {
            if (apply) buttonViews_[size_t(cancelIndex_)]->setFrame(CGRectMake(kPadding, y, inner, kButtonHeight));
            y += kButtonHeight + kButtonGap;
        }
    }
    return y + 4;
}

void UIAlertView::layoutSubviews() { layoutContent(bounds().size.width, true); }

void UIAlertView::show() {
    if (visible_) return;
    Ref<UIAlertView> keep = self<UIAlertView>();
    window_ = make<detail::PopupWindow>();
    visible_ = true;
    shownAlerts().push_back(keep);
    window_->content()->addSubview(keep);
    build();
    if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
    Weak<UIAlertView> weak = keep;
    window_->present(keep, detail::PopupWindow::Style::Centered, true, [weak] {
        if (auto alert = weak.lock())
            if (auto delegate = alert->delegate_.lock()) delegate->didPresentAlertView(*alert);
    });
}

void UIAlertView::clickButtonAtIndex(long index) {
    if (!visible_ || dismissing_) return;
    Ref<UIAlertView> keep = self<UIAlertView>();
    if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool animated) {
    if (!visible_ || dismissing_) return;
    Ref<UIAlertView> keep = self<UIAlertView>();
    dismissing_ = true;
    if (auto delegate = delegate_.lock()) delegate->alertViewWillDismissWithButtonIndex(*this, index);
    window_->dismiss(keep, detail::PopupWindow::Style::Centered, animated, [keep, index] {
        keep->visible_ = false;
        keep->dismissing_ = false;
        std::erase(shownAlerts(), keep);
        keep->window_.reset();
        if (auto delegate = keep->delegate_.lock()) delegate->alertViewDidDismissWithButtonIndex(*keep, index);
    });
}

void UIAlertView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = CGRectInset(bounds(), 1.5, 1.5);
    detail::fillRoundedRect(*c, b, 10, CGColor::rgb(0.02, 0.09, 0.30, 0.85));
    c->saveGState();
    c->beginPath();
    detail::addRoundedRect(*c, b, 10);
    c->clip();
    detail::fillVerticalGradient(*c, CGRectMake(b.origin.x, b.origin.y, b.size.width, 26), CGColor::gray(1, 0.35),
                                 CGColor::gray(1, 0.08));
    c->restoreGState();
    detail::strokeRoundedRect(*c, CGRectInset(bounds(), 0.5, 0.5), 11, CGColor::gray(1, 0.9), 2);
}

} // namespace zd
