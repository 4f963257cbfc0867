// LTTableView: the platform table with the framework's additions.
//
// It opens the link a finger lifts from inside a styled-text row (the
// label lights it; the table opens it and keeps the same touch from
// selecting the row), forwards touches to a delegate that wants them, can
// keep a fixed top content position, and draws soft shadows at the top of
// the visible area and above the first and below the last row.
#pragma once

#include "lattice/views/LTStyledTextLabel.h"
#include "platform/ui/UITableView.h"

namespace zd {

class CAGradientLayer;

// What a table delegate may also hear of; both optional.
class LTTableViewTouchDelegate {
public:
    virtual ~LTTableViewTouchDelegate() = default;
    virtual void tableViewTouchesBegan(UITableView&, const UITouchSet&, UIEvent*) {}
    virtual void tableViewTouchesEnded(UITableView&, const UITouchSet&, UIEvent*) {}
};

class LTTableView : public UITableView, public LTLinkTapHost {
public:
    explicit LTTableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);

    const Ref<LTStyledTextLabel>& highlightedLabel() const { return highlightedLabel_; }
    // A new label clears the old one's lit link.
    void setHighlightedLabel(const Ref<LTStyledTextLabel>& label) override;
    void touchActed() override { touchActed_ = true; }
    CGPoint highlightStartPoint() const { return highlightStartPoint_; }

    // 0 for none: otherwise the content is always tall enough to scroll the
    // origin to the top, and a jump back to 0 from there is refused; a
    // drag or the wheel still takes the person there.
    CGFloat contentOrigin() const { return contentOrigin_; }
    void setContentOrigin(CGFloat origin) { contentOrigin_ = origin; }
    bool showShadows() const { return showShadows_; }
    void setShowShadows(bool show) { showShadows_ = show; }
    // Set when a touch ended on a lit link; a delegate reads it to ignore
    // the row selection that touch produces, then clears it.
    bool launchingURL() const { return launchingURL_; }
    void setLaunchingURL(bool launching) { launchingURL_ = launching; }

    // A gradient from dark to clear (inverse: lighter, clear to dark), as
    // wide as the table, 20 high (inverse 10).
    Ref<CAGradientLayer> shadowAsInverse(bool inverse) const;
    const Ref<CAGradientLayer>& originShadow() const { return originShadow_; }
    const Ref<CAGradientLayer>& topShadow() const { return topShadow_; }
    const Ref<CAGradientLayer>& bottomShadow() const { return bottomShadow_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void setContentSize(CGSize size) override;
    void setContentOffset(CGPoint offset) override;
    void setContentOffset(CGPoint offset, bool animated) override;
    void reloadData() override;
    void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                              UITableViewScrollPosition position) override;
    void layoutSubviews() override;
    bool scrollByWheel(CGPoint delta) override;

private:
    bool refusesOffset(CGPoint offset) const;
    void placeShadows();

    Ref<LTStyledTextLabel> highlightedLabel_;
    CGPoint highlightStartPoint_{};
    CGFloat contentOrigin_ = 0;
    bool showShadows_ = false;
    bool launchingURL_ = false;
    bool touchActed_ = false;
    bool wheelTurning_ = false;
    Ref<CAGradientLayer> originShadow_, topShadow_, bottomShadow_;
};

} // namespace zd
