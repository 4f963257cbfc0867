#include "lattice/launcher/LTLauncherView.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/launcher/LTLauncherButton.h"
#include "lattice/launcher/LTLauncherHighlightView.h"
#include "lattice/launcher/LTLauncherItem.h"
#include "lattice/launcher/LTPageControl.h"
#include "lattice/launcher/detail/LauncherViewEvents.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace zd {
namespace {

constexpr double kEditHoldDelay = 1.0;
constexpr double kSpringLoadDelay = 0.5;
constexpr double kSpringingTime = 0.3;
constexpr double kDeselectDelay = 0.3;
constexpr double kWobbleDuration = 0.07;
constexpr double kMoveDuration = 0.3;
constexpr double kDragDuration = 0.2;
constexpr double kRemoveDuration = 0.2;
constexpr double kEndEditingDuration = 0.3;
constexpr double kHighlightEndDuration = 0.2;
constexpr CGFloat kWobbleAngle = 0.02617994; // 1.5 degrees
constexpr CGFloat kEdgeFraction = 0.18;
constexpr CGFloat kPromptInset = 40;

// Alternates for every launcher in the process, so icons keep rocking in
// step wherever editing starts.
bool wobblesLeft = false;

} // namespace

// --- Scroller and page dots --------------------------------------------------------

namespace detail {

void LauncherViewEvents::pageChanged() {
    if (owner_) owner_->pageChanged();
}

void LauncherViewEvents::scrollViewWillBeginDragging(UIScrollView&) {
    if (owner_) owner_->scrollViewWillBeginDragging();
}

void LauncherViewEvents::scrollViewDidEndDecelerating(UIScrollView&) {
    if (owner_) owner_->scrollViewDidEndDecelerating();
}

} // namespace detail

LTLauncherView::LTLauncherView(CGRect frame) : UIView(frame) {
    events_ = make<detail::LauncherViewEvents>(this);
    const CGSize size = frame.size;
    scrollView_ = make<detail::LTLauncherScrollView>(CGRectMake(0, 0, size.width, size.height - kPagerHeight));
    scrollView_->setDelegate(events_);
    scrollView_->setScrollsToTop(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setAlwaysBounceHorizontal(true);
    scrollView_->setPagingEnabled(true);
    scrollView_->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    scrollView_->setDelaysContentTouches(false);
    scrollView_->setMultipleTouchEnabled(false);
    addSubview(scrollView_);

    pager_ = make<LTPageControl>();
    pager_->setDotStyle("launcherPageDot:");
    pager_->setAutoresizingMask(static_cast<UIViewAutoresizing>(
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        UIViewAutoresizingFlexibleBottomMargin));
    pager_->addTarget(UIAction(events_, &detail::LauncherViewEvents::pageChanged), UIControlEventValueChanged);
    addSubview(pager_);

    setAutoresizesSubviews(true);
    setColumnCount(3);
}

LTLauncherView::~LTLauncherView() {
    events_->detach();
    for (Page& page : pages_)
        for (const Ref<LTLauncherItem>& item : page) item->setLauncher(nullptr);
    cancelEditHoldTimer();
    cancelSpringLoadTimer();
    if (wobbleTimer_) wobbleTimer_->invalidate();
    if (highlightView_) highlightView_->removeFromSuperview();
}

// --- Model -------------------------------------------------------------------------

void LTLauncherView::setPages(std::vector<Page> pages) {
    for (Page& page : pages_)
        for (const Ref<LTLauncherItem>& item : page) item->setLauncher(nullptr);
    pages_ = std::move(pages);
    Ref<LTLauncherView> me = self<LTLauncherView>();
    for (Page& page : pages_)
        for (const Ref<LTLauncherItem>& item : page) item->setLauncher(me);
    buttons_.clear();
    hasButtons_ = false;
    setNeedsLayout();
}

void LTLauncherView::setColumnCount(int count) {
    if (count == columnCount_) return;
    columnCount_ = count;
    rowCount_ = 0;
    buttons_.clear();
    hasButtons_ = false;
    setNeedsLayout();
}

int LTLauncherView::rowCount() {
    if (rowCount_ == 0) {
        const CGFloat height = bounds().size.height;
        // Every page holds at least one row: with none, overflow would add
        // pages for ever.
        const int rows = std::max(1, static_cast<int>(std::floor(height / kRowHeight)));
        if (height <= 0) return rows;
        rowCount_ = rows;
    }
    return rowCount_;
}

size_t LTLauncherView::itemsPerPage() { return static_cast<size_t>(std::max(1, columnCount_) * rowCount()); }

int LTLauncherView::currentPageIndex() const {
    const CGFloat width = scrollView_->bounds().size.width;
    if (width <= 0) return 0;
    return static_cast<int>(std::floor(scrollView_->contentOffset().x / width));
}

void LTLauncherView::setCurrentPageIndex(int index) {
    scrollView_->setContentOffset(CGPointMake(index * scrollView_->bounds().size.width, 0));
}

void LTLauncherView::setPrompt(std::string prompt) {
    prompt_ = std::move(prompt);
    if (hasButtons_) layoutButtons();
}

Ref<LTLauncherItem> LTLauncherView::itemWithURL(const std::string& URL) const {
    if (URL.empty()) return nullptr;
    for (const Page& page : pages_)
        for (const Ref<LTLauncherItem>& item : page)
            if (item->URL() == URL) return item;
    return nullptr;
}

std::optional<LTLauncherView::Place> LTLauncherView::placeOfItem(const LTLauncherItem& item) const {
    for (size_t p = 0; p < pages_.size(); ++p)
        for (size_t i = 0; i < pages_[p].size(); ++i)
            if (pages_[p][i].get() == &item) return Place{p, i};
    return std::nullopt;
}

std::optional<LTLauncherView::Place> LTLauncherView::placeOfButton(const LTLauncherButton& button) const {
    for (size_t p = 0; p < buttons_.size(); ++p)
        for (size_t i = 0; i < buttons_[p].size(); ++i)
            if (buttons_[p][i].get() == &button) return Place{p, i};
    return std::nullopt;
}

std::optional<NSIndexPath> LTLauncherView::indexPathOfItem(const LTLauncherItem& item) const {
    std::optional<Place> place = placeOfItem(item);
    if (!place) return std::nullopt;
    return NSIndexPath::indexPathForRow(static_cast<long>(place->index), static_cast<long>(place->page));
}

Ref<LTLauncherButton> LTLauncherView::buttonForItem(const LTLauncherItem& item) const {
    for (const ButtonPage& page : buttons_)
        for (const Ref<LTLauncherButton>& button : page)
            if (button->item().get() == &item) return button;
    return nullptr;
}

size_t LTLauncherView::pageWithFreeSpace() {
    const size_t perPage = itemsPerPage();
    for (size_t p = static_cast<size_t>(std::max(0, currentPageIndex())); p < pages_.size(); ++p)
        if (pages_[p].size() < perPage) return p;
    pages_.emplace_back();
    return pages_.size() - 1;
}

void LTLauncherView::addItem(const Ref<LTLauncherItem>& item, bool animated) {
    if (!item || itemWithURL(item->URL())) return;
    item->setLauncher(self<LTLauncherView>());
    if (pages_.empty())
        pages_.push_back({item});
    else
        pages_[pageWithFreeSpace()].push_back(item);
    if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock()) delegate->launcherViewDidAddItem(*this, *item);
    if (hasButtons_) recreateButtons();
    scrollToItem(*item, animated);
}

void LTLauncherView::removeItem(const Ref<LTLauncherItem>& item, bool animated) {
    if (!item) return;
    std::optional<Place> place = placeOfItem(*item);
    if (!place) return;
    Ref<LTLauncherItem> keep = item;
    if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock()) delegate->launcherViewPreRemoveItem(*this, *item);
    // The delegate may have moved things; look again.
    place = placeOfItem(*item);
    if (!place) return;

    Ref<LTLauncherButton> button = buttonForItem(*item);
    std::optional<Place> buttonPlace = button ? placeOfButton(*button) : std::nullopt;
    item->setLauncher(nullptr);
    pages_[place->page].erase(pages_[place->page].begin() + static_cast<long>(place->index));

    if (button && buttonPlace) {
        buttons_[buttonPlace->page].erase(buttons_[buttonPlace->page].begin() + static_cast<long>(buttonPlace->index));
        if (button == dragButton_) {
            dragButton_.reset();
            dragTouch_.reset();
            scrollView_->setScrollEnabled(true);
        }
        if (animated) {
            UIView::beginAnimations("removeButton");
            UIView::setAnimationDuration(kRemoveDuration);
            UIView::setAnimationDidStopSelector(
                [button](const std::string&, bool, void*) { button->removeFromSuperview(); });
            layoutButtons();
            button->setTransform(CGAffineTransformMakeScale(0.01, 0.01));
            button->setAlpha(0);
            UIView::commitAnimations();
        } else {
            button->removeFromSuperview();
            layoutButtons();
        }
    }
    if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock()) delegate->launcherViewDidRemoveItem(*this, *item);
}

void LTLauncherView::scrollToItem(const LTLauncherItem& item, bool animated) {
    std::optional<Place> place = placeOfItem(item);
    if (!place) return;
    scrollView_->setContentOffset(CGPointMake(static_cast<CGFloat>(place->page) * scrollView_->bounds().size.width, 0),
                                  animated);
}

void LTLauncherView::updateItemBadge(LTLauncherItem& item) {
    if (Ref<LTLauncherButton> button = buttonForItem(item)) button->updateBadge();
}

// --- Buttons and layout ------------------------------------------------------------

CGFloat LTLauncherView::buttonWidth() const {
    return std::ceil(bounds().size.width / std::max(1, columnCount_));
}

void LTLauncherView::layoutSubviews() {
    const CGRect scroller = scrollView_->frame();
    pager_->setFrame(CGRectMake(0, scroller.size.height, bounds().size.width, kPagerHeight));
    if (!hasButtons_) recreateButtons();
}

Ref<LTLauncherButton> LTLauncherView::addButtonWithItem(const Ref<LTLauncherItem>& item) {
    Ref<LTLauncherButton> button = make<LTLauncherButton>(item);
    Ref<LTLauncherView> me = self<LTLauncherView>();
    button->addTarget(UIAction(me, &LTLauncherView::buttonTouchedUpInside), UIControlEventTouchUpInside);
    button->addTarget(UIAction(me, &LTLauncherView::buttonTouchedUpOutside), UIControlEventTouchUpOutside);
    button->addTarget(UIAction(me, &LTLauncherView::buttonTouchedDown), UIControlEventTouchDown);
    scrollView_->addSubview(button);
    return button;
}

void LTLauncherView::recreateButtons() {
    layoutIfNeeded();
    lt::removeAllSubviews(*scrollView_);
    buttons_.clear();
    promptLabel_.reset();
    if (dragButton_) {
        dragButton_->removeFromSuperview();
        dragButton_.reset();
        dragTouch_.reset();
        scrollView_->setScrollEnabled(true);
    }
    for (const Page& page : pages_) {
        ButtonPage& buttons = buttons_.emplace_back();
        for (const Ref<LTLauncherItem>& item : page) {
            Ref<LTLauncherButton> button = addButtonWithItem(item);
            if (editing_) {
                button->setEditing(true);
                if (const Ref<LTButton>& close = button->closeButton())
                    close->addTarget(UIAction(self<LTLauncherView>(), &LTLauncherView::closeButtonTouchedUpInside),
                                     UIControlEventTouchUpInside);
            }
            buttons.push_back(std::move(button));
        }
    }
    hasButtons_ = true;
    layoutButtons();
}

void LTLauncherView::layoutButtons() {
    layoutIfNeeded();
    const CGFloat w = buttonWidth(), h = kRowHeight;
    const CGFloat pageWidth = scrollView_->bounds().size.width;
    CGFloat x = 0;
    for (const ButtonPage& page : buttons_) {
        const CGFloat pageStart = x, pageEnd = x + pageWidth;
        CGFloat y = 0;
        for (const Ref<LTLauncherButton>& button : page) {
            if (!button->isDragging()) {
                button->setTransform(CGAffineTransformIdentity);
                CGRect frame = CGRectMake(x, y, w, h);
                // The drag button lives in this view until it is back in place.
                if (button == dragButton_) frame = scrollView_->convertRectToView(frame, this);
                button->setFrame(frame);
            }
            x += w;
            if (x >= pageEnd) {
                y += h;
                x = pageStart;
            }
        }
        x = pageEnd;
    }
    size_t pageCount = buttons_.size();
    if (pageCount == 1 && !prompt_.empty() && !editing_) {
        showPrompt();
        pageCount = 2;
    } else {
        removePrompt();
    }
    updateContentSize(pageCount);
}

void LTLauncherView::updateContentSize(size_t pageCount) {
    const CGSize scroller = scrollView_->bounds().size;
    scrollView_->setContentSize(CGSizeMake(static_cast<CGFloat>(pageCount) * scroller.width, scroller.height));
    if (pager_->numberOfPages() != static_cast<int>(pageCount)) pager_->setNumberOfPages(static_cast<int>(pageCount));
}

void LTLauncherView::updatePagerWithContentOffset(CGPoint offset) {
    const CGFloat width = scrollView_->bounds().size.width;
    if (width <= 0) return;
    pager_->setCurrentPage(static_cast<int>(std::floor((offset.x - width * 0.5) / width)) + 1);
}

void LTLauncherView::showPrompt() {
    // One label, kept while it is wanted.
    if (!promptLabel_) {
        promptLabel_ = make<UILabel>();
        promptLabel_->setTag(kPromptTag);
        promptLabel_->setFont(UIFont::boldSystemFontOfSize(17));
        promptLabel_->setBackgroundColor(UIColor::clearColor());
        promptLabel_->setTextColor(UIColor::colorWithRed(81 / 255.0, 95 / 255.0, 122 / 255.0, 1));
        promptLabel_->setShadowColor(UIColor::colorWithWhite(1, 0.6));
        promptLabel_->setShadowOffset(CGSizeMake(0, 1));
        promptLabel_->setTextAlignment(UITextAlignment::Center);
        promptLabel_->setNumberOfLines(0);
    }
    promptLabel_->setText(prompt_);
    const CGSize scroller = scrollView_->bounds().size;
    promptLabel_->setFrame(CGRectInset(CGRectMake(scroller.width, 0, scroller.width, scroller.height), kPromptInset,
                                       kPromptInset));
    if (promptLabel_->superviewPointer() != scrollView_.get()) scrollView_->addSubview(promptLabel_);
}

void LTLauncherView::removePrompt() {
    if (promptLabel_) promptLabel_->removeFromSuperview();
}

void LTLauncherView::checkButtonOverflow(size_t pageIndex) {
    const size_t perPage = itemsPerPage();
    // A full page passes its last icons to the front of the next, in order,
    // and the next page does the same in its turn.
    for (size_t p = pageIndex; p < buttons_.size(); ++p) {
        if (buttons_[p].size() <= perPage) return;
        if (p + 1 == buttons_.size()) {
            buttons_.emplace_back();
            pages_.emplace_back();
        }
        while (buttons_[p].size() > perPage) {
            buttons_[p + 1].insert(buttons_[p + 1].begin(), buttons_[p].back());
            buttons_[p].pop_back();
            pages_[p + 1].insert(pages_[p + 1].begin(), pages_[p].back());
            pages_[p].pop_back();
        }
    }
}

// --- Touches -----------------------------------------------------------------------

Ref<Timer> LTLauncherView::scheduleTimer(double seconds, std::function<void(LTLauncherView&)> fire) {
    Weak<LTLauncherView> weak = self<LTLauncherView>();
    Ref<Timer> timer = make<Timer>(seconds, false, [weak, fire = std::move(fire)](Timer&) {
        if (Ref<LTLauncherView> view = weak.lock()) fire(*view);
    });
    RunLoop::current().addTimer(timer, CommonModes);
    return timer;
}

void LTLauncherView::cancelEditHoldTimer() {
    if (editHoldTimer_) editHoldTimer_->invalidate();
    editHoldTimer_.reset();
}

void LTLauncherView::cancelSpringLoadTimer() {
    if (springLoadTimer_) springLoadTimer_->invalidate();
    springLoadTimer_.reset();
}

void LTLauncherView::buttonTouchedDown(LTLauncherButton* button) {
    if (!button) return;
    Ref<LTLauncherButton> held = button->self<LTLauncherButton>();
    if (!editing_) {
        cancelEditHoldTimer();
        Weak<LTLauncherButton> weakButton = held;
        Ref<UIEvent> event = held->trackingEvent();
        editHoldTimer_ = scheduleTimer(kEditHoldDelay, [weakButton, event](LTLauncherView& view) {
            view.editHoldTimer(weakButton, event);
        });
    } else if (!dragButton_) {
        startDraggingButton(held, held->trackingEvent());
    }
}

void LTLauncherView::editHoldTimer(const Weak<LTLauncherButton>& weakButton, const Ref<UIEvent>& event) {
    editHoldTimer_.reset();
    Ref<LTLauncherButton> button = weakButton.lock();
    beginEditing();
    if (!button || !placeOfButton(*button)) return;
    button->setSelected(false);
    button->setHighlighted(false);
    startDraggingButton(button, event);
}

void LTLauncherView::buttonTouchedUpInside(LTLauncherButton* button) {
    if (!button) return;
    if (editing_) {
        if (dragButton_.get() == button) startDraggingButton(nullptr, nullptr);
        return;
    }
    cancelEditHoldTimer();
    button->setSelected(true);
    Weak<LTLauncherButton> weakButton = button->self<LTLauncherButton>();
    scheduleTimer(kDeselectDelay, [weakButton](LTLauncherView&) {
        if (Ref<LTLauncherButton> b = weakButton.lock()) b->setSelected(false);
    });
    Ref<LTLauncherItem> item = button->item();
    if (item && !item->URL().empty())
        if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock()) delegate->launcherViewDidSelectItem(*this, *item);
}

void LTLauncherView::buttonTouchedUpOutside(LTLauncherButton*) {
    if (editing_) {
        if (dragButton_) startDraggingButton(nullptr, nullptr);
    } else {
        cancelEditHoldTimer();
    }
}

void LTLauncherView::closeButtonTouchedUpInside(Object* closeButton) {
    for (const ButtonPage& page : buttons_)
        for (const Ref<LTLauncherButton>& button : page)
            if (button->closeButton().get() == closeButton) {
                Ref<LTLauncherItem> item = button->item();
                removeItem(item, true);
                return;
            }
}

void LTLauncherView::moveView(const Ref<UIView>& view, const Ref<UIView>& to) {
    UIView* from = view->superviewPointer();
    CGRect frame = view->frame();
    if (from) frame.origin = from->convertPointToView(frame.origin, to.get());
    // Moved, not removed: within one window the finger on it stays on it.
    to->addSubview(view);
    view->setFrame(frame);
}

void LTLauncherView::startDraggingButton(const Ref<LTLauncherButton>& button, const Ref<UIEvent>& event) {
    cancelSpringLoadTimer();
    if (button) {
        button->setTransform(CGAffineTransformIdentity);
        moveView(button, self<LTLauncherView>());
        layoutIfNeeded();
    }
    UIView::beginAnimations("dragButton");
    UIView::setAnimationDuration(kDragDuration);
    if (dragButton_) {
        dragButton_->setSelected(false);
        dragButton_->setHighlighted(false);
        dragButton_->setDragging(false);
        layoutButtons();
    }
    if (button) {
        // A button picked up while another was still settling puts that one back first.
        if (dragButton_ && dragButton_ != button) moveView(dragButton_, scrollView_);
        dragButton_ = button;
        std::optional<Place> place = placeOfButton(*button);
        positionOrigin_ = place ? static_cast<long>(place->index) : -1;
        dragTouch_.reset();
        if (event && !event->allTouches().empty()) dragTouch_ = event->allTouches().front();
        touchOrigin_ = dragTouch_ ? dragTouch_->locationInView(scrollView_.get())
                                  : convertPointToView(button->center(), scrollView_.get());
        dragOrigin_ = button->center();
        button->setDragging(true);
        scrollView_->setScrollEnabled(false);
    } else {
        Weak<LTLauncherView> weak = self<LTLauncherView>();
        Weak<LTLauncherButton> dropped = dragButton_;
        UIView::setAnimationDidStopSelector([weak, dropped](const std::string&, bool, void*) {
            Ref<LTLauncherView> view = weak.lock();
            if (view && view->dragButton_ && view->dragButton_ == dropped.lock()) view->releaseButtonDidStop();
        });
        dragTouch_.reset();
        scrollView_->setScrollEnabled(true);
    }
    UIView::commitAnimations();
}

void LTLauncherView::releaseButtonDidStop() {
    if (!dragButton_) return;
    if (placeOfButton(*dragButton_)) moveView(dragButton_, scrollView_);
    dragButton_.reset();
}

void LTLauncherView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesMoved(touches, event);
    if (!dragTouch_ || !dragButton_ || springing_) return;
    if (std::find(touches.begin(), touches.end(), dragTouch_) != touches.end()) updateTouch();
}

void LTLauncherView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesEnded(touches, event);
    if (dragTouch_ && std::find(touches.begin(), touches.end(), dragTouch_) != touches.end()) dragTouch_.reset();
}

void LTLauncherView::updateTouch() {
    const CGPoint location = dragTouch_->locationInView(scrollView_.get());
    dragButton_->setCenter(CGPointMake(dragOrigin_.x + (location.x - touchOrigin_.x),
                                       dragOrigin_.y + (location.y - touchOrigin_.y)));

    const CGSize dragSize = dragButton_->frame().size;
    const CGFloat scrollerWidth = scrollView_->bounds().size.width;
    const CGPoint offset = scrollView_->contentOffset();
    const long column = std::lround((location.x - offset.x) / dragSize.width);
    const long row = std::lround(location.y / dragSize.height);
    const long target = row * columnCount_ + column;
    const long page = scrollerWidth > 0 ? static_cast<long>(std::floor(offset.x / scrollerWidth)) : 0;

    if (target != positionOrigin_ && page >= 0 && static_cast<size_t>(page) < buttons_.size()) {
        // Anything off the grid, left of it or above it too, goes to the end
        // of the page.
        auto clampToPage = [&](long index) {
            const long count = static_cast<long>(buttons_[static_cast<size_t>(page)].size());
            return index < 0 || index > count ? count : index;
        };
        long index = clampToPage(target);
        if (index != positionOrigin_) {
            std::optional<Place> from = placeOfButton(*dragButton_);
            std::optional<Place> itemFrom = placeOfItem(*dragButton_->item());
            if (from && itemFrom) {
                buttons_[from->page].erase(buttons_[from->page].begin() + static_cast<long>(from->index));
                pages_[itemFrom->page].erase(pages_[itemFrom->page].begin() + static_cast<long>(itemFrom->index));
                index = clampToPage(index);
                const size_t p = static_cast<size_t>(page);
                buttons_[p].insert(buttons_[p].begin() + index, dragButton_);
                pages_[p].insert(pages_[p].begin() + index, dragButton_->item());
                const long previous = positionOrigin_;
                positionOrigin_ = index;
                checkButtonOverflow(p);
                if (index != previous) {
                    if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock())
                        delegate->launcherViewDidMoveItem(*this, *dragButton_->item());
                    UIView::beginAnimations("moveButtons");
                    UIView::setAnimationDuration(kMoveDuration);
                    layoutButtons();
                    UIView::commitAnimations();
                }
            }
        }
    }

    const CGFloat edge = kEdgeFraction * dragSize.width;
    const CGPoint centre = dragButton_->center();
    const bool atLeft = centre.x - edge < 0;
    const bool atRight = scrollerWidth - centre.x - edge < 0;
    if (!atLeft && !atRight) {
        cancelSpringLoadTimer();
    } else if (!springLoadTimer_) {
        springLoadTimer_ = scheduleTimer(kSpringLoadDelay, [atLeft](LTLauncherView& view) { view.springLoadTimer(atLeft); });
    }
}

void LTLauncherView::springLoadTimer(bool left) {
    springLoadTimer_.reset();
    const CGFloat width = scrollView_->bounds().size.width;
    const CGPoint offset = scrollView_->contentOffset();
    const CGFloat x = left ? offset.x - width : offset.x + width;
    if (left && x < 0) return;
    if (!left && x > scrollView_->contentSize().width - width) return;
    scrollView_->setContentOffset(CGPointMake(x, 0), true);
    updatePagerWithContentOffset(CGPointMake(x, 0));
    dragOrigin_.x += left ? width : -width;
    positionOrigin_ = -1;
    springing_ = true;
    scheduleTimer(kSpringingTime, [](LTLauncherView& view) { view.springing_ = false; });
}

void LTLauncherView::pageChanged() {
    scrollView_->setContentOffset(CGPointMake(pager_->currentPage() * scrollView_->bounds().size.width, 0));
}

void LTLauncherView::scrollViewWillBeginDragging() { cancelEditHoldTimer(); }

void LTLauncherView::scrollViewDidEndDecelerating() { updatePagerWithContentOffset(scrollView_->contentOffset()); }

// --- Editing -----------------------------------------------------------------------

void LTLauncherView::beginEditing() {
    if (editing_) return;
    editing_ = true;
    scrollView_->setDelaysContentTouches(true);
    removePrompt();
    Ref<LTLauncherView> me = self<LTLauncherView>();
    for (const ButtonPage& page : buttons_)
        for (const Ref<LTLauncherButton>& button : page) {
            button->setEditing(true);
            if (const Ref<LTButton>& close = button->closeButton())
                close->addTarget(UIAction(me, &LTLauncherView::closeButtonTouchedUpInside),
                                 UIControlEventTouchUpInside);
        }
    // A fresh page to drag an icon onto.
    pages_.emplace_back();
    if (hasButtons_) {
        buttons_.emplace_back();
        updateContentSize(buttons_.size());
    }
    wobble();
    if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock()) delegate->launcherViewDidBeginEditing(*this);
}

void LTLauncherView::wobble() {
    if (!editing_) return;
    const CGFloat angle = kWobbleAngle;
    Weak<LTLauncherView> weak = self<LTLauncherView>();
    UIView::beginAnimations("wobble");
    UIView::setAnimationDuration(kWobbleDuration);
    bool any = false;
    long number = 0;
    for (const ButtonPage& page : buttons_)
        for (const Ref<LTLauncherButton>& button : page) {
            if (button != dragButton_) {
                const bool odd = number % 2 != 0;
                const CGFloat turn = (odd == wobblesLeft) ? -angle : angle;
                button->setTransform(CGAffineTransformMakeRotation(turn));
                any = true;
            }
            ++number;
        }
    if (any) {
        UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
            if (Ref<LTLauncherView> view = weak.lock()) view->wobble();
        });
        wobblesLeft = !wobblesLeft;
    }
    UIView::commitAnimations();
    if (!any) {
        if (wobbleTimer_) wobbleTimer_->invalidate();
        wobbleTimer_ = scheduleTimer(kWobbleDuration, [](LTLauncherView& view) {
            view.wobbleTimer_.reset();
            view.wobble();
        });
    }
}

void LTLauncherView::endEditing() {
    if (!editing_) return;
    editing_ = false;
    scrollView_->setDelaysContentTouches(false);
    if (wobbleTimer_) wobbleTimer_->invalidate();
    wobbleTimer_.reset();

    Weak<LTLauncherView> weak = self<LTLauncherView>();
    UIView::beginAnimations("endEditing");
    UIView::setAnimationDuration(kEndEditingDuration);
    UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
        Ref<LTLauncherView> view = weak.lock();
        if (!view || view->editing_) return;
        for (const ButtonPage& page : view->buttons_)
            for (const Ref<LTLauncherButton>& button : page) button->setEditing(false);
    });
    for (const ButtonPage& page : buttons_)
        for (const Ref<LTLauncherButton>& button : page) {
            button->setTransform(CGAffineTransformIdentity);
            if (const Ref<LTButton>& close = button->isEditing() ? button->closeButton() : nullptr) close->setAlpha(0);
        }
    UIView::commitAnimations();

    for (size_t p = pages_.size(); p-- > 0;) {
        if (!pages_[p].empty()) continue;
        pages_.erase(pages_.begin() + static_cast<long>(p));
        if (p < buttons_.size()) buttons_.erase(buttons_.begin() + static_cast<long>(p));
    }
    layoutButtons();
    if (Ref<LTLauncherViewDelegate> delegate = delegate_.lock()) delegate->launcherViewDidEndEditing(*this);
}

// --- Highlight ---------------------------------------------------------------------

void LTLauncherView::beginHighlightItem(const Ref<LTLauncherItem>& item, const std::string& text) {
    Ref<UIWindow> window = this->window();
    if (!window || !item) return;
    if (!highlightView_) {
        highlightView_ = make<LTLauncherHighlightView>(window->bounds());
        highlightView_->setParentView(self<LTLauncherView>());
        window->addSubview(highlightView_);
    }
    highlightView_->setText(text);
    if (Ref<LTLauncherButton> button = buttonForItem(*item)) {
        const CGRect frame = button->superviewPointer()->convertRectToView(button->frame(), window.get());
        highlightView_->setHighlightRect(LTRectInset(frame, UIEdgeInsetsMake(8, 2, -4, 2)));
    }
    highlightView_->setNeedsDisplay();
    highlightView_->appear(true);
}

void LTLauncherView::endHighlightItem(const Ref<LTLauncherItem>&) {
    if (!highlightView_) return;
    Ref<LTLauncherHighlightView> overlay = std::move(highlightView_);
    UIView::beginAnimations("highlightEnd");
    UIView::setAnimationDuration(kHighlightEndDuration);
    UIView::setAnimationDidStopSelector(
        [overlay](const std::string&, bool, void*) { overlay->removeFromSuperview(); });
    overlay->setAlpha(0);
    UIView::commitAnimations();
}

} // namespace zd
