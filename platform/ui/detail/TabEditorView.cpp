/*
 * Shows the tabs as draggable tiles, four to a row, below a header with a Done button. It changes
 * no order itself: a released tile returns to its place and reports its index and the drop point
 * to the handler given at construction. Frames are set in layoutSubviews(), so the tiles follow
 * the view's width.
 */
#include "platform/ui/detail/TabEditorView.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/detail/Drawing.h"

#include <cmath>

namespace zd::detail {

namespace {

constexpr CGFloat kHeaderHeight = 44;
constexpr CGFloat kTileSize = 76;
constexpr int kTilesPerRow = 4;

// One movable tab: follows the finger and, let go, hands itself to the drop.
class Tile : public UIView {
public:
    Tile(TabEditorView::Tab tab, std::function<void(CGPoint)> onDrop) : tab_(std::move(tab)), onDrop_(std::move(onDrop)) {
        setOpaque(false);
        setAccessibilityLabel(tab_.title);
        setIsAccessibilityElement(true);
    }
    std::string visibleText() const override { return tab_.title; }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds();
        fillRoundedRect(*c, CGRectInset(b, 8, 8), 8, CGColor::gray(0.25));
        drawTabGlyph(*c, tab_.image.get(), false, CGPointMake(CGRectGetMidX(b), 31), CGColor::gray(0.85));
        c->setFillColorWithColor(CGColor::gray(1));
        Ref<UIFont> font = fontFittingWidth(tab_.title, UIFont::boldSystemFontOfSize(11), 8, b.size.width - 18);
        drawInRect(tab_.title, CGRectMake(0, b.size.height - 24, b.size.width, 14), font, UILineBreakMode::TailTruncation,
                   UITextAlignment::Center);
    }
    void touchesBegan(const UITouchSet& touches, UIEvent*) override {
        home_ = center();
        // Measured in the superview, because the tile's own coordinates move along with it during
        // the drag.
        grab_ = touches.front()->locationInView(superviewPointer());
        // Raises the tile above its neighbours while dragged. Only the subview order changes;
        // layout goes by tiles_, so the tile keeps its slot.
        superviewPointer()->bringSubviewToFront(self<UIView>());
    }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override {
        CGPoint p = touches.front()->locationInView(superviewPointer());
        // Moves the centre by the finger's travel since the press, so the tile does not jump under
        // the finger: home (100, 100), grabbed at (90, 95), finger now at (130, 115) gives (140,
        // 120).
        setCenter(CGPointMake(home_.x + p.x - grab_.x, home_.y + p.y - grab_.y));
    }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override {
        // The tile goes home before the handler runs, whether or not the drop is accepted.
        setCenter(home_);
        if (onDrop_) onDrop_(touches.front()->locationInView(nullptr));
    }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { setCenter(home_); }

private:
    TabEditorView::Tab tab_;
    std::function<void(CGPoint)> onDrop_;
    CGPoint home_;
    CGPoint grab_;
};

} // namespace

TabEditorView::TabEditorView(CGRect frame, const std::vector<Tab>& tabs, DropHandler onDrop,
                             std::function<void()> onDone)
    : UIView(frame) {
    setBackgroundColor(UIColor::colorWithRed(0.1, 0.1, 0.1, 0.95));
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    for (size_t i = 0; i < tabs.size(); ++i) {
        // i is captured by value and stays the tab's index in the list passed in, wherever the
        // tile is dropped.
        auto tile = make<Tile>(tabs[i], [onDrop, i](CGPoint point) {
            if (onDrop) onDrop(i, point);
        });
        tiles_.push_back(tile);
        addSubview(tile);
    }
    auto done = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    done->setTitle("Done", UIControlStateNormal);
    done->addTarget(UIAction([onDone = std::move(onDone)](Object*) {
                        if (onDone) onDone();
                    }),
                    UIControlEventTouchUpInside);
    done_ = done;
    addSubview(done);
}

void TabEditorView::layoutSubviews() {
    CGRect b = bounds();
    done_->setFrame(CGRectMake(b.size.width - 70, 7, 62, 30));
    // Centres the four columns on a whole point: a width of 320 leaves (320 - 304) / 2 = 8. Tile 5
    // is then in column 1, row 1, at x = 8 + 76 = 84 and y = 44 + 40 + 76 = 160.
    CGFloat left = std::floor((b.size.width - kTileSize * kTilesPerRow) / 2);
    for (size_t i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setFrame(CGRectMake(left + kTileSize * CGFloat(i % kTilesPerRow),
                                       kHeaderHeight + 40 + kTileSize * CGFloat(i / kTilesPerRow), kTileSize, kTileSize));
}

void TabEditorView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    fillVerticalGradient(*c, CGRectMake(0, 0, b.size.width, kHeaderHeight), CGColor::gray(0.35), CGColor::gray(0.15));
    c->setFillColorWithColor(CGColor::gray(1));
    drawInRect("Configure", CGRectMake(0, 12, b.size.width, 20), UIFont::boldSystemFontOfSize(18), UILineBreakMode::Clip,
               UITextAlignment::Center);
    drawInRect("Drag the icons to organize tabs.", CGRectMake(0, kHeaderHeight + 10, b.size.width, 18),
               UIFont::systemFontOfSize(14), UILineBreakMode::TailTruncation, UITextAlignment::Center);
}

} // namespace zd::detail
