// The styled button: which state's look shows (a state without its own
// falls back to normal; selected wins over highlighted), the sheet's styles
// per state, measuring and placing the image part, and an image address
// loaded once against the demo forum's pictures.
#include "lattice/controls/LTButton.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTTextStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAccessibility.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace zd {
namespace {

Ref<LTStyle> fill(Ref<UIColor> color) { return LTSolidFillStyle::styleWithColor(std::move(color), nullptr); }

// Makes a picture of the given size with nothing drawn on it, as only its size matters to the
// layout checks. The context has to be ended after the image is taken, or it would stay the
// current one.
Ref<UIImage> picture(CGFloat width, CGFloat height) {
    UIGraphicsBeginImageContext(CGSizeMake(width, height));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Puts the same flags on two buttons, one with a normal style only and one that also has selected
// and disabled styles, and compares which style each shows.
TEST(ButtonStateTest, TheCurrentStateFallsBackToNormal) {
    Ref<LTStyle> normal = fill(UIColor::whiteColor());
    Ref<LTStyle> selected = fill(UIColor::blueColor());
    Ref<LTStyle> disabled = fill(UIColor::grayColor());
    struct Case {
        const char* what;
        bool highlighted, selected, enabled;
        Ref<LTStyle> normalOnly, full;
    };
    // The last two columns are the styles expected from the two buttons. The full button has no
    // highlighted style, so the highlighted row expects normal from both.
    const Case cases[] = {
        {"normal", false, false, true, normal, normal},
        {"highlighted", true, false, true, normal, normal},
        {"selected", false, true, true, normal, selected},
        {"selected and highlighted", true, true, true, normal, selected},
        {"disabled", false, false, false, normal, disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTButton> normalOnly = make<LTButton>();
        normalOnly->setStyleForState(normal, UIControlStateNormal);
        normalOnly->setTitleForState("Go", UIControlStateNormal);
        Ref<LTButton> full = make<LTButton>();
        full->setStyleForState(normal, UIControlStateNormal);
        full->setStyleForState(selected, UIControlStateSelected);
        full->setStyleForState(disabled, UIControlStateDisabled);
        // Both buttons are new for each case, so no flag carries over from the row before.
        for (const Ref<LTButton>& button : {normalOnly, full}) {
            button->setHighlighted(c.highlighted);
            button->setSelected(c.selected);
            button->setEnabled(c.enabled);
        }
        EXPECT_EQ(normalOnly->styleForCurrentState(), c.normalOnly);
        // The title was set for the normal state alone, so in the other rows this checks the
        // fallback for titles as well as styles.
        EXPECT_EQ(normalOnly->titleForCurrentState(), "Go");
        EXPECT_EQ(normalOnly->accessibilityLabel(), "Go");
        // Traits are a bit mask, so other traits may be set beside the button one.
        EXPECT_TRUE(normalOnly->accessibilityTraits() & UIAccessibilityTraitButton);
        EXPECT_EQ(full->styleForCurrentState(), c.full);
    }
    // Both bits file under "highlighted", though the current state shows selected.
    EXPECT_EQ(LTButton::keyForState(UIControlStateHighlighted | UIControlStateSelected), "highlighted");
    // With the check above, the order of the keys is highlighted before selected and selected
    // before disabled.
    EXPECT_EQ(LTButton::keyForState(UIControlStateSelected | UIControlStateDisabled), "selected");
    EXPECT_EQ(LTButton::keyForState(UIControlStateDisabled), "disabled");
    EXPECT_EQ(LTButton::keyForState(UIControlStateNormal), "normal");
}

// Goes through three separate buttons: one styled by the sheet, one for the choice of font and one
// for the place of an image part.
TEST(ButtonStateTest, SheetStylesFontsAndTheImagePart) {
    LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
    Ref<LTButton> toolbar = LTButton::buttonWithStyle("toolbarButton:", "Done");
    EXPECT_TRUE(toolbar->styleForState(UIControlStateNormal));
    EXPECT_TRUE(toolbar->styleForState(UIControlStateHighlighted));
    EXPECT_EQ(toolbar->titleForState(UIControlStateNormal), "Done");
    // Asking for one state by name does not fall back to normal, unlike asking for the current
    // state.
    EXPECT_FALSE(toolbar->titleForState(UIControlStateHighlighted));

    // The font of the style's text link, else the sheet's button font; a set one wins.
    Ref<LTButton> plain = make<LTButton>();
    plain->setStyleForState(LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(21), nullptr), UIControlStateNormal);
    EXPECT_EQ(plain->fontForCurrentState()->pointSize(), 21);
    // Has to come before setFont: until then font() on the plain button answers the default, which
    // a button without a style uses too.
    EXPECT_EQ(make<LTButton>()->fontForCurrentState()->pointSize(), plain->font()->pointSize());
    plain->setFont(UIFont::systemFontOfSize(9));
    EXPECT_EQ(plain->fontForCurrentState()->pointSize(), 9);

    // An image part with a 4-point margin: the image lands inside it, and
    // without an image there is nothing to place.
    Ref<LTButton> icon = make<LTButton>(CGRectMake(0, 0, 100, 40));
    // The slot is 20 by 20 points inside margins of 6 at the left and 4 at the top; a smaller
    // picture is centred in it.
    icon->setStyleForState(
        LTPartStyle::styleWithName("image",
            LTBoxStyle::styleWithMargin(UIEdgeInsetsMake(4, 6, 4, 6),
                LTImageStyle::styleWithImageURL({}, nullptr, UIViewContentModeCenter, CGSizeMake(20, 20), nullptr)),
            LTTextStyle::styleWithFont(UIFont::systemFontOfSize(12), nullptr)),
        UIControlStateNormal);
    EXPECT_TRUE(CGRectEqualToRect(icon->rectForImage(), CGRectZero));
    // Hands over a finished picture, so no address is loaded and the place can be checked at once.
    icon->setRawImageForState(picture(10, 10), UIControlStateNormal);
    const CGRect placed = icon->rectForImage();
    EXPECT_EQ(placed.size.width, 10);
    // The 10-point picture leaves (20 - 10) / 2 = 5 on each side of the slot, so x is 6 + 5 = 11
    // and y is 4 + 5 = 9.
    EXPECT_EQ(placed.origin.x, 6 + 5);
    EXPECT_EQ(placed.origin.y, 4 + 5);
    LTStyleSheet::setGlobalStyleSheet(nullptr);
}

using EmptyApp = test::EmptyWindowApp;

// One demo forum process serves the whole suite, while each test gets its own driver and an
// emptied cache.
class ButtonImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forum = new test::ProcessDemoForum("button-forum");
        // A true answer from start means that the forum did not come up, and the suite's setup
        // fails.
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        // Cleared so that no pointer to the deleted forum is left behind.
        forum = nullptr;
    }
    void SetUp() override {
        driver.start(make<EmptyApp>());
        // With the disk cache off and the cache emptied, the first request for a picture cannot be
        // met from an earlier test, which the isLoading check relies on.
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
    }

    // A pointer, so the process starts in SetUpTestSuite and not during static initialisation;
    // inline lets the member be defined inside the class.
    static inline test::ProcessDemoForum* forum = nullptr;
    UITestDriver driver;
};

// Follows one address through a load, a repeat of the same address, a second button and finally an
// empty address.
TEST_F(ButtonImageTest, AnImageAddressLoadsOnceAndAnEmptyOneClearsIt) {
    // The image script is asked for a 24 by 24 version of a picture that the same forum serves.
    const std::string url = forum->baseURL() + "/zendrel/image.php?w=24&h=24&url=" + forum->baseURL() +
                            "/images/photo/3.png";
    Ref<LTButton> button = make<LTButton>();
    button->setImageForState(url, UIControlStateNormal);
    // Held by reference, so the checks further down see what later setImageForState calls do to
    // this same content.
    LTButtonContent& content = button->contentForState(UIControlStateNormal);
    EXPECT_TRUE(content.isLoading());
    // The load finishes while the driver runs the loop; without a picture the rest has nothing to
    // compare, so this is an assertion.
    ASSERT_TRUE(driver.runUntil([&] { return content.image() != nullptr; }));
    Ref<UIImage> shown = content.image();
    EXPECT_EQ(button->imageForCurrentState(), shown);

    button->setImageForState(url, UIControlStateNormal);
    EXPECT_FALSE(content.isLoading()) << "a shown address is not loaded again";
    // Compares references, so a second copy of the same picture would fail here.
    EXPECT_EQ(content.image(), shown);

    // Another button takes the same picture from the cache at once.
    Ref<LTButton> second = make<LTButton>();
    // Uses another state as well, which shows that the cached picture is tied neither to the first
    // button nor to its state.
    second->setImageForState(url, UIControlStateHighlighted);
    // Checked without running the loop: the picture has to be there as soon as the address is set.
    EXPECT_FALSE(second->contentForState(UIControlStateHighlighted).isLoading());
    EXPECT_TRUE(second->contentForState(UIControlStateHighlighted).image());

    button->setImageForState("", UIControlStateNormal);
    EXPECT_FALSE(content.image());
}

} // namespace
} // namespace zd
