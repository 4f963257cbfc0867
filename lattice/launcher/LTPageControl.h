// LTPageControl: a row of page dots painted by the style sheet.
//
// Ordinary dots and the current page's dot come from one selector name
// ("pageDot:" unless set), asked for the normal and the selected state. A
// tap lifts in one half of the control and picks page 0 (left) or 1
// (right), then sends value-changed; the owner decides what that means.
#pragma once

#include "platform/ui/UIControl.h"

#include <string>
#include <string_view>

namespace zd {

class LTStyle;

class LTPageControl : public UIControl {
public:
    explicit LTPageControl(CGRect frame = CGRectZero);

    int numberOfPages() const { return numberOfPages_; }
    // No range check: the owner keeps the two in step.
    void setNumberOfPages(int pages);
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    const std::string& dotStyle() const { return dotStyle_; }
    void setDotStyle(std::string_view selector);
    // With one page, whether its lone dot is drawn (it is not by default).
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    void endTrackingWithTouch(UITouch& touch, UIEvent* event) override;

private:
    struct DotMetrics {
        CGSize size;
        CGFloat marginLeft = 0, marginRight = 0;
    };
    const Ref<LTStyle>& normalDotStyle() const;
    const Ref<LTStyle>& currentDotStyle() const;
    DotMetrics dotMetrics() const;

    int numberOfPages_ = 0;
    int currentPage_ = 0;
    std::string dotStyle_ = "pageDot:";
    mutable Ref<LTStyle> normalDotStyle_;
    mutable Ref<LTStyle> currentDotStyle_;
    bool hidesForSinglePage_ = false;
};

} // namespace zd
