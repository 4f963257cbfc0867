// The popup base through the real navigator: the covered screen stays the
// top controller while a popup is up, dismissal and release unlink it, a
// popup shown directly has no covered controller, and the status-bar style
// of the moment is kept.
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/popups/LTPopupViewController.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

class SimplePopup : public LTPopupViewController {
public:
    void showInView(const Ref<UIView>& view, bool) override {
        view->addSubview(this->view());
        ++shows;
    }
    void dismissPopupViewControllerAnimated(bool) override {
        this->view()->removeFromSuperview();
        if (Ref<UIViewController> covered = lt::superController(*this)) lt::setPopupViewController(*covered, nullptr);
    }
    int shows = 0;
};

class PopupTest : public test::NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        ClassRegistry::shared().registerInitializer("SimplePopup", "init", [] { return make<SimplePopup>(); });
        navigator->URLMap()->fromToViewControllerSelector("zd://simplePopup", "SimplePopup", "init");
    }
};

TEST_F(PopupTest, TheCoveredScreenStaysTopWhileAPopupIsUp) {
    Ref<UIViewController> home = open("zd://shared/home");
    Ref<UIViewController> popup = open("zd://simplePopup");
    ASSERT_TRUE(std::dynamic_pointer_cast<SimplePopup>(popup));
    EXPECT_EQ(std::dynamic_pointer_cast<SimplePopup>(popup)->shows, 1);
    EXPECT_EQ(lt::popupViewController(*home), popup);
    EXPECT_EQ(lt::superController(*popup), home);
    EXPECT_TRUE(popup->view()->isDescendantOfView(home->view().get()));
    EXPECT_EQ(navigator->topViewController(), home);

    // Addresses opened meanwhile go to the screen beneath.
    EXPECT_EQ(open("#refresh"), home);

    std::dynamic_pointer_cast<SimplePopup>(popup)->dismissPopupViewControllerAnimated(false);
    EXPECT_FALSE(lt::popupViewController(*home));
    EXPECT_FALSE(popup->view()->superview());
}

TEST_F(PopupTest, ReleaseUnlinksAndAPopupShownDirectlyHasNoCoveredController) {
    Ref<UIViewController> home = open("zd://shared/home");
    {
        Ref<UIViewController> popup = open("zd://simplePopup");
        popup->view()->removeFromSuperview();
        EXPECT_EQ(lt::popupViewController(*home), popup);
    }
    driver->runUntilIdle();
    EXPECT_FALSE(lt::popupViewController(*home));

    driver->application()->setStatusBarStyle(UIStatusBarStyleBlackOpaque);
    {
        Ref<SimplePopup> direct = make<SimplePopup>();
        EXPECT_EQ(direct->statusBarStyle(), UIStatusBarStyleBlackOpaque);
        direct->showInView(home->view(), true);
        EXPECT_FALSE(lt::superController(*direct));
        direct->dismissPopupViewControllerAnimated(true);
    }
    EXPECT_EQ(navigator->topViewController(), home);
}

} // namespace
} // namespace zd
