// LTLauncherView: a paged grid of icon buttons, the home screen's launcher.
//
// The items lie on horizontally paged screens of columnCount columns and as
// many 103-point rows as fit (at least one), with page dots below. A tap
// opens an item through the delegate. Holding a button for a second starts
// editing: the icons wobble, deletable ones show a close button, and the
// held icon follows the finger to a new place or page (a full page passes
// its last icon on to the next; resting near an edge turns the page). The
// owner ends editing and reads pages() to keep the new order: the view
// stores nothing. It can also spotlight one item with a text.
#pragma once

#include "platform/foundation/NSIndexPath.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTLauncherButton;
class LTLauncherHighlightView;
class LTLauncherItem;
class LTLauncherView;
class LTPageControl;
class Timer;
class UILabel;
class UIScrollView;

namespace detail {
class LauncherViewEvents;
}

// Every message is optional.
class LTLauncherViewDelegate {
public:
    virtual ~LTLauncherViewDelegate() = default;
    virtual void launcherViewDidAddItem(LTLauncherView&, LTLauncherItem&) {}
    // Sent before the item leaves its page, so its place can still be read.
    virtual void launcherViewPreRemoveItem(LTLauncherView&, LTLauncherItem&) {}
    virtual void launcherViewDidRemoveItem(LTLauncherView&, LTLauncherItem&) {}
    virtual void launcherViewDidMoveItem(LTLauncherView&, LTLauncherItem&) {}
    virtual void launcherViewDidSelectItem(LTLauncherView&, LTLauncherItem&) {}
    virtual void launcherViewDidBeginEditing(LTLauncherView&) {}
    virtual void launcherViewDidEndEditing(LTLauncherView&) {}
};

class LTLauncherView : public UIView {
public:
    using Page = std::vector<Ref<LTLauncherItem>>;

    static constexpr CGFloat kRowHeight = 103;
    static constexpr CGFloat kPagerHeight = 20;
    static constexpr long kPromptTag = 997;

    explicit LTLauncherView(CGRect frame = CGRectZero);
    ~LTLauncherView() override;

    const Ref<UIScrollView>& scrollView() const { return scrollView_; }
    const Ref<LTPageControl>& pager() const { return pager_; }
    Ref<LTLauncherViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(Weak<LTLauncherViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<Page>& pages() const { return pages_; }
    void setPages(std::vector<Page> pages);
    int columnCount() const { return columnCount_; }
    void setColumnCount(int count);
    // floor(height / 103), at least 1, worked out on first use.
    int rowCount();
    int currentPageIndex() const;
    void setCurrentPageIndex(int index);
    // Shown on an empty second page while there is only one page.
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt);
    bool isEditing() const { return editing_; }

    // Ignored when an item with the same non-empty URL is already shown.
    void addItem(const Ref<LTLauncherItem>& item, bool animated);
    void removeItem(const Ref<LTLauncherItem>& item, bool animated);
    Ref<LTLauncherItem> itemWithURL(const std::string& URL) const;
    // (page, index in page); none when the item is on no page.
    std::optional<NSIndexPath> indexPathOfItem(const LTLauncherItem& item) const;
    void scrollToItem(const LTLauncherItem& item, bool animated);

    void beginEditing();
    void endEditing();

    // Darkens the window but for a round hole over the item, with the text.
    void beginHighlightItem(const Ref<LTLauncherItem>& item, const std::string& text);
    void endHighlightItem(const Ref<LTLauncherItem>& item);
    const Ref<LTLauncherHighlightView>& highlightView() const { return highlightView_; }

    // The item's badge number changed.
    void updateItemBadge(LTLauncherItem& item);
    // Builds every button anew, as after an item's image changed.
    void recreateButtons();

    // The button showing the item; null before the buttons are built.
    Ref<LTLauncherButton> buttonForItem(const LTLauncherItem& item) const;
    const Ref<LTLauncherButton>& dragButton() const { return dragButton_; }

    void layoutSubviews() override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    friend class detail::LauncherViewEvents;
    using ButtonPage = std::vector<Ref<LTLauncherButton>>;
    struct Place {
        size_t page = 0;
        size_t index = 0;
    };

    std::optional<Place> placeOfItem(const LTLauncherItem& item) const;
    std::optional<Place> placeOfButton(const LTLauncherButton& button) const;
    size_t pageWithFreeSpace();
    size_t itemsPerPage();
    CGFloat buttonWidth() const;
    void updateContentSize(size_t pageCount);
    void updatePagerWithContentOffset(CGPoint offset);
    void showPrompt();
    void removePrompt();
    Ref<LTLauncherButton> addButtonWithItem(const Ref<LTLauncherItem>& item);
    void layoutButtons();
    void checkButtonOverflow(size_t page);
    void startDraggingButton(const Ref<LTLauncherButton>& button, const Ref<UIEvent>& event);
    void springLoadTimer(bool left);
    void releaseButtonDidStop();
    void buttonTouchedUpInside(LTLauncherButton* button);
    void buttonTouchedUpOutside(LTLauncherButton* button);
    void buttonTouchedDown(LTLauncherButton* button);
    void closeButtonTouchedUpInside(Object* closeButton);
    void wobble();
    void editHoldTimer(const Weak<LTLauncherButton>& button, const Ref<UIEvent>& event);
    void updateTouch();
    void pageChanged();
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDecelerating();
    void cancelEditHoldTimer();
    void cancelSpringLoadTimer();
    // A one-shot timer on the current loop that also fires while a finger
    // is down (the loop then runs in the tracking mode).
    Ref<Timer> scheduleTimer(double seconds, std::function<void(LTLauncherView&)> fire);
    // Moves a view between the scroller and this view, keeping its place on screen.
    void moveView(const Ref<UIView>& view, const Ref<UIView>& to);

    std::vector<Page> pages_;
    int columnCount_ = 0;
    int rowCount_ = 0;
    std::string prompt_;
    std::vector<ButtonPage> buttons_;
    bool hasButtons_ = false;
    Ref<UIScrollView> scrollView_;
    Ref<LTPageControl> pager_;
    Ref<detail::LauncherViewEvents> events_;
    Ref<Timer> editHoldTimer_;
    Ref<Timer> springLoadTimer_;
    Ref<Timer> wobbleTimer_;
    Ref<LTLauncherButton> dragButton_;
    Ref<UITouch> dragTouch_;
    long positionOrigin_ = 0;
    CGPoint dragOrigin_{};
    CGPoint touchOrigin_{};
    Ref<LTLauncherHighlightView> highlightView_;
    Ref<UILabel> promptLabel_;
    bool editing_ = false;
    bool springing_ = false;
    Weak<LTLauncherViewDelegate> delegate_;
};

} // namespace zd
