/*
 * Checks the app's style sheet as the rest of the app gets it, through the global sheet. Starting
 * the data manager installs that sheet; the tests then change the font size, device profile or
 * tint and look at the fonts, colours and named styles it returns. Each test runs on its own
 * defaults folder.
 */
#include "screens/common/DefaultStyleSheet.h"

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/style/LTStyle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIDevice.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"

#include <gtest/gtest.h>

#include <optional>

namespace zd {
namespace {

class DefaultStyleSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder and the services have to be in place before sharedDataManager is called, so
        // that the manager starts on them and not on real ones.
        testFolder.emplace("appsheet");
        defaults = test::useFolderDefaults(*testFolder);
        DataManager::setServices(std::make_shared<test::StyleServices>());
        DataManager::sharedDataManager();
    }

    void TearDown() override { test::endScreenTest(nullptr, {.folder = &testFolder}); }

    // Null when the global sheet is of another class, which is why callers assert the result
    // before using it.
    static Ref<DefaultStyleSheet> appSheet() {
        return std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
    }

    std::optional<test::TestFolder> testFolder;
    Ref<UserDefaults> defaults;
};

TEST_F(DefaultStyleSheetTest, ReadingFontsFollowTheFontSizePreference) {
    struct Case {
        int fontSize;
        bool tablet;
        CGFloat table, message, username;
    };
    // Each step of the preference adds 3 points to the table font and 2 to the others, from 11, 9
    // and 10 at 0: size 3 gives 20, 15 and 16. Values outside the range, here 7 and -1, give the
    // sizes of step 2. A tablet adds 8 to the username font alone, so 18 becomes 26 at step 4.
    const Case cases[] = {
        {0, false, 11, 9, 10},  {1, false, 14, 11, 12}, {2, false, 17, 13, 14}, {3, false, 20, 15, 16},
        {4, false, 23, 17, 18}, {7, false, 17, 13, 14}, {-1, false, 17, 13, 14}, {0, true, 11, 9, 18},
        {4, true, 23, 17, 26},  {7, true, 17, 13, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pFontSize " << c.fontSize << (c.tablet ? " tablet" : " phone"));
        UIDevice::setProfile(c.tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        defaults->setInteger(c.fontSize, "ZD_FONT_SIZE");
        // Profile and stored size are both set before the preferences are read again, and the
        // sheet is fetched afresh after that in each round.
        DataManager::sharedDataManager()->readPreferences();
        Ref<DefaultStyleSheet> sheet = appSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->tableFont()->pointSize(), c.table);
        EXPECT_TRUE(sheet->tableFont()->isBold());
        EXPECT_EQ(sheet->messageFont()->pointSize(), c.message);
        EXPECT_FALSE(sheet->messageFont()->isBold());
        EXPECT_EQ(sheet->threadViewUsernameFont()->pointSize(), c.username);
    }
}

TEST_F(DefaultStyleSheetTest, ANewTintInstallsANewSheetAndDropsTheCachedStyles) {
    Ref<DefaultStyleSheet> first = appSheet();
    ASSERT_TRUE(first) << "start-up installs the app sheet";
    // This lookup fills the first sheet's style cache; without it the empty cache of the second
    // sheet would prove nothing.
    ASSERT_TRUE(first->styleWithSelector("dropButton:", UIControlStateHighlighted));
    EXPECT_FALSE(first->styles().empty());

    Ref<UIColor> tint = UIColor::colorWithRed(0.5, 0.1, 0.2, 1);
    DataManager::sharedDataManager()->setNavbarTint(tint);
    Ref<DefaultStyleSheet> second = appSheet();
    ASSERT_TRUE(second);
    // The first sheet is still held here, so a different pointer means a new object. The cache is
    // checked before any lookup on the new sheet could fill it.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->styles().empty());
    EXPECT_EQ(second->navigationBarTintColor(), tint);
    EXPECT_EQ(second->tabBarTintColor(), tint);
    EXPECT_EQ(second->tableRefreshHeaderBackgroundColor(), tint);

    // A branded sheet stays through later tint changes.
    Ref<LTDefaultStyleSheet> branded = make<LTDefaultStyleSheet>();
    // This sheet is of the base class, for which appSheet would return null, so the check below
    // compares the global sheet itself.
    DataManager::sharedDataManager()->setDefaultStyleSheet(branded);
    DataManager::sharedDataManager()->setNavbarTint(UIColor::blackColor());
    EXPECT_EQ(LTStyleSheet::globalStyleSheet(), branded);
}

TEST_F(DefaultStyleSheetTest, NamesAndStatesWithoutAStyleYieldNone) {
    Ref<DefaultStyleSheet> sheet = appSheet();
    ASSERT_TRUE(sheet);
    for (const char* name : {"quoted0", "quoted1", "quoted2", "quotedRoot", "searched", "signature", "lightGray",
                             "inlineImage", "dropdown"})
        EXPECT_TRUE(sheet->styleWithSelector(name)) << name;
    // The numbered quote styles end at 2, so this is the first number without one.
    EXPECT_FALSE(sheet->styleWithSelector("quoted3"));
    EXPECT_FALSE(sheet->styleWithSelector("noSuchClass"));
    // The tint test finds a highlighted style under this name: a state without a style yields
    // null, not the style of another state.
    EXPECT_FALSE(sheet->styleWithSelector("dropButton:", UIControlStateDisabled));
    EXPECT_FALSE(sheet->styleWithSelector("smallEmbossedButton:", UIControlStateSelected));
    EXPECT_TRUE(sheet->styleWithSelector("thumbViewNoBorder:", UIControlStateDisabled));
    EXPECT_TRUE(sheet->styleWithSelector("profileAvatar:", UIControlStateHighlighted));
    // Stock names the app sheet does not define come from the base sheet.
    EXPECT_TRUE(sheet->styleWithSelector("tabBar"));
    EXPECT_FALSE(sheet->selectedBackgroundViewColor());
}

} // namespace
} // namespace zd
