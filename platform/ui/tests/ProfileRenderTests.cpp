/*
 * Checks drawing by sampling pixels from a saved screenshot, and checks the general pasteboard
 * with and without a system clipboard. The drawing test starts a grouped table with a card of
 * layers above it, writes the screen to a PNG, decodes that file and compares chosen points with
 * the geometry set up at launch. It does this once per device profile, with positions given in
 * points and scaled to pixels. The pasteboard test needs no window and works on the one shared
 * board, so its steps build on each other.
 */
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zd;

namespace {

class TwoSections : public UITableViewDataSource {
public:
    long numberOfSectionsInTableView(UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
    // Builds a new cell on each call, with no reuse. The label shows the row alone, so both
    // sections read "Row 0" to "Row 2".
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        auto cell = make<UITableViewCell>(UITableViewCellStyleDefault, "");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
};

class Grouped : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        CGRect screen = UIScreen::mainScreen()->bounds();
        window = make<UIWindow>(screen);
        table = make<UITableView>(screen, UITableViewStyleGrouped);
        table->setDataSource(rows);
        window->addSubview(table);
        // A card of layers over the table's lower half.
        card = make<CALayer>();
        // Starts 200 points above the bottom and is 120 tall, so it ends 80 points short of the
        // screen's edge.
        card->setFrame(CGRectMake(0, screen.size.height - 200, 200, 120));
        card->setBackgroundColor(CGColor::rgb(1, 1, 1));
        card->setCornerRadius(12);
        card->setBorderWidth(4);
        card->setBorderColor(CGColor::rgb(1, 0, 0));
        // Clips the gradient to the rounded outline; it reaches the card's lower corners and would
        // otherwise fill them square.
        card->setMasksToBounds(true);
        auto shade = CAGradientLayer::layer();
        // In the card's own coordinates: the gradient covers the lower half, from 60 to 120, and
        // leaves the upper half white.
        shade->setFrame(CGRectMake(0, 60, 200, 60));
        shade->setColors({CGColor::rgb(0, 0, 1), CGColor::rgb(0, 0, 0.2)});
        card->addSublayer(shade);
        // Added after the table, so the card is drawn over it.
        window->layer()->addSublayer(card);
        window->makeKeyAndVisible();
    }
    Ref<TwoSections> rows = make<TwoSections>();
    Ref<UIWindow> window;
    Ref<UITableView> table;
    Ref<CALayer> card;
};

} // namespace

// The whole screen written as a PNG and read back, at both profiles: the
// grouped boxes sit inset on the striped background and the layer card
// draws its fill, gradient and border where its geometry puts them.
TEST(ProfileRendering, AGroupedTableAndALayerTreeAtPhoneAndTablet) {
    for (UIDeviceProfile profile : {UIDeviceProfile::phone(), UIDeviceProfile::tablet(2)}) {
        UITestDriver::Options options;
        options.profile = profile;
        UITestDriver driver(options);
        auto app = make<Grouped>();
        driver.start(app);
        // The model in the name keeps the pictures of different profiles apart.
        const std::string path = test::picturePath("profile-" + profile.model + ".png");
        ASSERT_TRUE(driver.savePNG(path)) << profile.model;
        std::optional<Error> error;
        Ref<UIImage> image = UIImage::decodeFile(path, &error);
        ASSERT_NE(image, nullptr) << profile.model;
        CGFloat s = profile.scale;
        // The picture is in pixels: a width of 320 points at scale 2, for example, has to come out
        // as 640.
        EXPECT_EQ(image->CGImage()->width(), size_t(profile.screenSize.width * s)) << profile.model;
        // Takes points and truncates to a pixel after scaling, so x 3 at scale 2 reads pixel 6.
        auto px = [&](CGFloat x, CGFloat y) { return image->CGImage()->pixelAt(size_t(x * s), size_t(y * s)); };

        // The middle of three rows, away from the box's rounded ends. The table fills the screen
        // and is not scrolled, so its coordinates serve as screen coordinates.
        CGRect row = app->table->rectForRowAtIndexPath({0, 1});
        RGBA8 inside = px(row.origin.x + 40, CGRectGetMidY(row) + 12);
        RGBA8 margin = px(3, CGRectGetMidY(row));
        EXPECT_GT(inside.r, 240) << profile.model << ": the cell's white box";
        EXPECT_GT(inside.b, 240);
        EXPECT_LT(margin.r, inside.r - 20) << profile.model << ": the striped background beside the box";

        CGRect card = app->card->frame();
        // The fill is read at 30, above the gradient. The next two samples lie 4 and 52 points
        // into its 60, where blue falling from 1 to 0.2 gives about 241 and 78. The lower one, at
        // 112, stays clear of the border, which begins at 116.
        RGBA8 fill = px(card.origin.x + 100, card.origin.y + 30);
        RGBA8 top = px(card.origin.x + 100, card.origin.y + 64);
        RGBA8 bottom = px(card.origin.x + 100, card.origin.y + 112);
        RGBA8 border = px(card.origin.x + 100, card.origin.y + 1);
        // From the corner circle's centre at (12, 12) this point is about 15.6 away, more than the
        // radius of 12, so the card must not be drawn there.
        RGBA8 corner = px(card.origin.x + 1, card.origin.y + 1);
        EXPECT_GT(fill.r + fill.g + fill.b, 740) << profile.model << ": the white card";
        EXPECT_GT(top.b, 200) << profile.model << ": the gradient starts blue";
        EXPECT_LT(top.r, 30);
        EXPECT_LT(bottom.b, top.b - 100) << profile.model << ": and darkens";
        EXPECT_GT(border.r, 220) << profile.model << ": the border";
        EXPECT_LT(border.g, 40);
        EXPECT_LT(corner.r, 220) << profile.model << ": the rounded corner is cut";
    }
}

TEST(Pasteboard, KeepsTextAndOtherValuesHeadless) {
    auto board = UIPasteboard::generalPasteboard();
    EXPECT_EQ(board, UIPasteboard::generalPasteboard()) << "one general pasteboard";
    // Counted from the current value, because the board is shared by the whole process and may
    // have been changed before.
    long changes = board->changeCount();
    board->setString("https://forum.example/thread/1");
    EXPECT_EQ(board->string(), "https://forum.example/thread/1");
    EXPECT_EQ(board->valueForPasteboardType(kUTTypeUTF8PlainText).string(), "https://forum.example/thread/1");
    board->setValueForPasteboardType(Value("plain words"), "public.text");
    EXPECT_EQ(board->string(), "plain words") << "the plain-text types are one text";
    board->setValueForPasteboardType(Value(42), "com.example.number");
    EXPECT_EQ(board->valueForPasteboardType("com.example.number").integerValue(), 42);
    EXPECT_TRUE(board->valueForPasteboardType("com.example.missing").isNull());
    // Three writes, one for each setter call above; reading a value or asking for a missing type
    // adds nothing.
    EXPECT_EQ(board->changeCount(), changes + 3);

    // With a system clipboard installed (as the window does), text goes there.
    std::optional<std::string> system;
    // Both functions capture the local variable by reference, so they have to be uninstalled
    // before it goes out of scope.
    UIPasteboard::setSystemClipboard({[&] { return system; }, [&](const std::string& text) { system = text; }});
    board->setString("to the system");
    EXPECT_EQ(system, "to the system");
    system = "from another program";
    EXPECT_EQ(board->string(), "from another program");
    UIPasteboard::setSystemClipboard({});
    // Text written while the system clipboard was installed went there alone, so the board's own
    // memory still holds the earlier words.
    EXPECT_EQ(board->string(), "plain words") << "headless again, the memory's text";
}
