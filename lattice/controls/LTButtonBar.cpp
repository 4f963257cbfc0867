/*
 * Keeps a row of equally wide buttons and places them whenever the bar is laid out. A button is
 * held both as a subview and in buttons_, whose order is the order from left to right. The bar's
 * style name is read when a button is added, so changing it later leaves existing buttons as they
 * are.
 */
#include "lattice/controls/LTButtonBar.h"

#include "lattice/controls/LTButton.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {
constexpr CGFloat kSpacing = 10.0;
constexpr CGFloat kMaxButtonWidth = 120.0;
constexpr CGFloat kButtonHeight = 30.0;
} // namespace

LTButtonBar::LTButtonBar(CGRect frame) : LTView(frame) {}
LTButtonBar::~LTButtonBar() = default;

Ref<LTButton> LTButtonBar::addButton(const std::string& title, UIAction action) {
    Ref<LTButton> button = LTButton::buttonWithStyle(buttonStyle_, title);
    button->addTarget(std::move(action), UIControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
    return button;
}

void LTButtonBar::removeButtons() {
    for (const Ref<LTButton>& button : buttons_) button->removeFromSuperview();
    buttons_.clear();
}

void LTButtonBar::layoutSubviews() {
    LTView::layoutSubviews();
    // Also keeps the division by the count below from dividing by zero.
    if (buttons_.empty()) return;
    const CGSize size = bounds().size;
    const CGFloat count = CGFloat(buttons_.size());
    // In a bar 320 wide, three buttons get floor(310 / 3) - 10 = 93 each, while a single one would
    // get 300 and is held to 120.
    const CGFloat width = std::min(std::floor((size.width - kSpacing) / count) - kSpacing, kMaxButtonWidth);
    const CGFloat y = std::floor(size.height * 0.5 - kButtonHeight * 0.5);
    CGFloat x = std::floor(size.width * 0.5 - (width + kSpacing) * count * 0.5) + kSpacing;
    for (const Ref<LTButton>& button : buttons_) {
        button->setFrame(CGRectMake(x, y, width, kButtonHeight));
        x += width + kSpacing;
    }
}

void LTButtonBar::touchesBegan(const UITouchSet&, UIEvent*) {}

} // namespace zd
