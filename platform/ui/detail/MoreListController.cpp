/*
 * Shows a scrolling list of controllers by title and passes the index of a tapped row to a
 * handler. The controllers are held weakly, and the rows are thrown away and built anew when the
 * view is about to appear or when the list changes after loading. Row actions and the edit button
 * look up their handlers at the moment of the tap, so a handler can be replaced without touching
 * the views.
 */
#include "platform/ui/detail/MoreListController.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITabBarItem.h"

#include <cmath>

namespace zd::detail {

namespace {

constexpr CGFloat kRowHeight = 44;

// One row of the list, which draws its title, arrow and bottom line itself; the title also serves
// as its accessibility label.
class MoreRow : public UIControl {
public:
    explicit MoreRow(std::string title) : title_(std::move(title)) {
        setBackgroundColor(UIColor::whiteColor());
        setAccessibilityLabel(title_);
        setIsAccessibilityElement(true);
        setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    }
    std::string visibleText() const override { return title_; }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds();
        // The highlight is painted over the white background first, and the title then turns from
        // black to white to stay readable on it.
        if (isHighlighted()) {
            c->setFillColorWithColor(CGColor::rgb(0.02, 0.45, 0.93));
            c->fillRect(b);
        }
        Ref<UIFont> font = UIFont::boldSystemFontOfSize(20);
        c->setFillColorWithColor(isHighlighted() ? CGColor::gray(1) : CGColor::gray(0));
        // The title ends 28 points before the right edge, clear of the arrow. In a row 320 wide it
        // spans 12 to 292, while the arrow's points lie between 298 and 304.
        drawInRect(title_, CGRectMake(12, std::floor((b.size.height - font->lineHeight()) / 2), b.size.width - 40, font->lineHeight()),
                   font, UILineBreakMode::TailTruncation, UITextAlignment::Left);
        c->setStrokeColorWithColor(CGColor::gray(0.5));
        c->setLineWidth(3);
        c->beginPath();
        CGFloat x = b.size.width - 18, y = b.size.height / 2;
        c->moveToPoint(x - 4, y - 6);
        c->addLineToPoint(x + 2, y);
        c->addLineToPoint(x - 4, y + 6);
        c->strokePath();
        c->setFillColorWithColor(CGColor::gray(0.88));
        c->fillRect(CGRectMake(0, b.size.height - 1, b.size.width, 1));
    }

private:
    std::string title_;
};

} // namespace

MoreListController::MoreListController() { setTitle("More"); }

void MoreListController::setEditHandler(std::function<void()> handler) {
    bool had = onEdit_ != nullptr;
    onEdit_ = std::move(handler);
    // The button changes only when the handler goes from none to some or back. Swapping one
    // handler for another keeps the button, whose action reads onEdit_ when tapped.
    if (had == (onEdit_ != nullptr)) return;
    if (!onEdit_) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    // Held weakly, since the list holds the button through its navigation item and a strong
    // reference would close a cycle.
    Weak<MoreListController> weak = std::static_pointer_cast<MoreListController>(shared_from_this());
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(UIBarButtonSystemItemEdit, UIAction([weak](Object*) {
                                                                      if (auto list = weak.lock())
                                                                          if (list->onEdit_) list->onEdit_();
                                                                  })));
}

void MoreListController::setControllers(std::vector<Weak<UIViewController>> controllers) {
    controllers_ = std::move(controllers);
    // Before loadView() there is no scroll view to fill; the rows are then built in
    // viewWillAppear().
    if (isViewLoaded()) rebuildRows();
}

void MoreListController::loadView() {
    auto scroll = make<UIScrollView>(windowContentFrame());
    scroll->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scroll->setBackgroundColor(UIColor::whiteColor());
    scroll->setAlwaysBounceVertical(true);
    setView(scroll);
}

void MoreListController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Built at each showing, so that titles changed and controllers gone since the last one are
    // taken into account.
    rebuildRows();
}

void MoreListController::rebuildRows() {
    auto scroll = std::static_pointer_cast<UIScrollView>(view());
    // Goes through a copy, because removing a row changes the list of subviews being walked.
    for (const Ref<UIView>& row : std::vector<Ref<UIView>>(scroll->subviews())) row->removeFromSuperview();
    CGFloat width = scroll->bounds().size.width;
    for (size_t i = 0; i < controllers_.size(); ++i) {
        Ref<UIViewController> controller = controllers_[i].lock();
        // A controller that is gone leaves its slot empty, so positions and indices still match
        // controllers_. With the second of three gone, rows lie at y 0 and 88, report 0 and 2, and
        // the content stays 132 high.
        if (!controller) continue;
        std::string title = controller->tabBarItem()->title();
        // The tab's title comes first; the controller's own is used only when that is empty.
        if (title.empty()) title = controller->title();
        auto row = make<MoreRow>(title);
        row->setFrame(CGRectMake(0, CGFloat(i) * kRowHeight, width, kRowHeight));
        Weak<MoreListController> weak = std::static_pointer_cast<MoreListController>(shared_from_this());
        row->addTarget(UIAction([weak, i](Object*) {
                           if (auto list = weak.lock())
                               if (list->onSelect_) list->onSelect_(i);
                       }),
                       UIControlEventTouchUpInside);
        scroll->addSubview(row);
    }
    scroll->setContentSize(CGSizeMake(width, CGFloat(controllers_.size()) * kRowHeight));
}

} // namespace zd::detail
