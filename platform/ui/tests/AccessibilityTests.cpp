// Accessibility: overridable element properties and containers of drawn
// elements, which the test driver finds and taps like views.
#include "platform/ui/UIAccessibility.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;

namespace {

// Three drawn stars of a rating, each its own element; a tap sets the rating.
class Rating : public UIView {
public:
    using UIView::UIView;

    // Must agree with the range accessibilityElementAtIndex accepts, 0 to 2.
    long accessibilityElementCount() const override { return 3; }
    Ref<UIAccessibilityElement> accessibilityElementAtIndex(long index) const override {
        if (index < 0 || index >= 3) return nullptr;
        // The elements are built on the first request and kept, so an index answers with the same
        // object each time and indexOfAccessibilityElement can compare pointers.
        if (elements_.empty()) {
            // This method is const, but the elements take a reference to a container that is not.
            auto self = std::const_pointer_cast<Rating>(this->self<Rating>());
            for (long i = 0; i < 3; ++i) {
                auto element = make<UIAccessibilityElement>(self);
                element->setAccessibilityLabel(std::to_string(i + 1) + " stars");
                element->setAccessibilityTraits(UIAccessibilityTraitButton);
                elements_.push_back(element);
            }
        }
        // Frames follow the view wherever it is on screen.
        CGRect whole = accessibilityFrame();
        // A view 240 wide gives each star 80, so the third one starts at 40 + 2 * 80 = 200.
        CGFloat width = whole.size.width / 3;
        elements_[size_t(index)]->setAccessibilityFrame(
            CGRectMake(whole.origin.x + width * CGFloat(index), whole.origin.y, width, whole.size.height));
        return elements_[size_t(index)];
    }
    // Until an element has been asked for, the list is empty and the answer is -1.
    long indexOfAccessibilityElement(const UIAccessibilityElement& element) const override {
        for (size_t i = 0; i < elements_.size(); ++i)
            if (elements_[i].get() == &element) return long(i);
        return -1;
    }
    std::string accessibilityValue() const override { return std::to_string(rating) + " of 3"; }

    void touchesEnded(const UITouchSet& touches, UIEvent*) override {
        // The division truncates to a star counted from zero: a tap at x = 200 in a view 240 wide
        // gives 2.5, then 2, and so a rating of 3.
        rating = long(touches.front()->locationInView(this).x / (bounds().size.width / 3)) + 1;
    }

    long rating = 0;

private:
    // Mutable because the const accessor fills it when first called.
    mutable std::vector<Ref<UIAccessibilityElement>> elements_;
};

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        // The frame checks in the test follow from this origin and size.
        rating = make<Rating>(CGRectMake(40, 100, 240, 80));
        window->addSubview(rating);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<Rating> rating;
};

} // namespace

TEST(Accessibility, TheDriverFindsAndTapsTheElementsOfAContainer) {
    UITestDriver driver;
    auto app = make<App>();
    driver.start(app);
    Rating& rating = *app->rating;

    EXPECT_EQ(driver.findView("2 stars"), app->rating) << "the container is found through its element";
    auto elements = driver.findAccessibilityElements("3 stars");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(rating.indexOfAccessibilityElement(*elements.front()), 2);
    EXPECT_EQ(elements.front()->accessibilityContainer(), app->rating);
    EXPECT_EQ(elements.front()->accessibilityFrame(), CGRectMake(200, 100, 80, 80));
    // The last valid index is 2, so 3 is one past the end.
    EXPECT_EQ(rating.accessibilityElementAtIndex(3), nullptr);

    ASSERT_TRUE(driver.tap("3 stars"));
    EXPECT_EQ(rating.rating, 3);
    // A lower star replaces the rating rather than adding to it.
    ASSERT_TRUE(driver.tap("1 stars"));
    EXPECT_EQ(rating.rating, 1);
    EXPECT_EQ(rating.accessibilityValue(), "1 of 3") << "an overridden value answers from the view's state";
    // No element carries this label, so the driver has nothing to tap.
    EXPECT_FALSE(driver.tap("4 stars"));

    // A view's own frame is where it is on screen, under the status bar.
    EXPECT_EQ(rating.accessibilityFrame(), CGRectMake(40, 100, 240, 80));
}
