// Styled text in a table, worked through the UI test driver: lit links in
// rows that the table opens on lift without selecting the row, pictures
// that act on touch-down, rotation clearing a lit link, which links content
// may open, copying, and a picture of one row of each cell kind.
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/style/tests/Canvas.h"
#include "lattice/tables/LTStyledTextTableCells.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/tests/LookupRows.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/views/LTContentLinks.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zd {
namespace {

using Rows = test::LookupRows;

// A screen that turns with the device.
class TableScreen : public UIViewController {
public:
    // Every orientation is accepted, so a turn sent by the driver really lays the screen out again
    // at another width.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
};

class TableApp : public UIApplicationDelegate {
public:
    // The rows must be filled before the driver starts the app, since the table is given its
    // source here. Later changes to the rows show only after reloadData.
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        table = make<LTTableView>(window->bounds(), UITableViewStylePlain);
        // Flexible in both directions, so the table takes the turned screen's size and its rows
        // are laid out anew.
        table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        table->setDataSource(rows);
        table->setDelegate(rows);
        screen->setView(table);
        window->addSubview(screen->view());
        window->makeKeyAndVisible();
    }
    // The rows and the screen exist as soon as the app object does, so that SetUp can fill the
    // rows before launch. The window and the table stay null until launch.
    Ref<Rows> rows = make<Rows>();
    Ref<UIWindow> window;
    Ref<TableScreen> screen = make<TableScreen>();
    Ref<LTTableView> table;
};

const char* const kLinkURL = "http://example.com/a";

class StyledTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed. A later opening would otherwise write into a dead vector.
        LTSetContentLinkHandler([this](const std::string& URL) { opened.push_back(URL); });
        // The text has three parts side by side: plain words, the link, plain words. The tests
        // need the link long enough to break over a line, and the first part short and outside it.
        post = LTStyledText::textFromXHTML(std::string("Read <a href=\"") + kLinkURL +
                                           "\">this rather long link whose words surely run over two lines of the "
                                           "row</a> and then some plain words.");
        // The order fixes the index paths used below: the plain row is {0, 0}, the post is {0, 1},
        // and a row appended by a test becomes {0, 2}.
        app->rows->objects = {LTTableTextItem::itemWithText("A plain row"), LTTableStyledTextItem::itemWithText(post)};
        driver.start(app);
    }
    void TearDown() override { LTSetContentLinkHandler({}); }

    // Null when the table has no cell of this kind at the row, so tests assert the result before
    // they use it.
    Ref<LTStyledTextLabel> postLabel() {
        auto cell = cast<LTStyledTextTableItemCell>(app->table->cellForRowAtIndexPath({0, 1}));
        return cell ? cell->label() : nullptr;
    }
    // Looks only along the top-level siblings, which is enough because the link is not nested in
    // another element of the post.
    Ref<LTStyledLinkNode> link() const {
        for (auto node = post->rootNode(); node; node = node->nextSibling())
            if (auto found = cast<LTStyledLinkNode>(node)) return found;
        return nullptr;
    }
    // The middle of a frame of the label's text, on screen.
    CGPoint onScreen(const Ref<LTStyledTextLabel>& label, CGRect textRect) const {
        // Text frames are measured from inside the label's inset. With an inset of 10 left and 6
        // top, a frame centred at (50, 8) gives (60, 14) in the label. The null target then
        // converts that to window coordinates, which touches are sent in.
        UIEdgeInsets inset = label->contentInset();
        return label->convertPointToView(
            CGPointMake(inset.left + CGRectGetMidX(textRect), inset.top + CGRectGetMidY(textRect)), nullptr);
    }

    UITestDriver driver;
    Ref<TableApp> app = make<TableApp>();
    Ref<LTStyledText> post;
    std::vector<std::string> opened;
};

TEST_F(StyledTableTest, ALinkOverTwoLinesLightsWholeAndOpensThroughTheTableWithoutSelectingTheRow) {
    auto label = postLabel();
    ASSERT_TRUE(label);
    // This is only the first piece of the link. A link broken over lines has one frame per piece,
    // chained through inlineNextFrame.
    auto first = cast<LTStyledInlineFrame>(post->getFrameForNode(*link()));
    ASSERT_TRUE(first);
    CGPoint point = onScreen(label, first->bounds());

    // The finger stays down here, because the lit state has to be read before the lift clears it.
    driver.sendTouches(UITouchPhaseBegan, {point});
    EXPECT_EQ(label->highlightedNode(), link());
    EXPECT_EQ(app->table->highlightedLabel(), label);
    // The number picks the style's state: 1 is the one pieces wear while lit, 0 the one they
    // return to after the lift.
    auto lit = LTStyleSheet::globalStyleSheet()->styleWithSelector("linkText:", 1);
    int pieces = 0;
    // Counting happens in the step of the loop, so a chain of two frames ends with pieces at 2.
    // Checking each piece catches a link that lights only on the touched line.
    for (auto piece = first; piece; piece = piece->inlineNextFrame(), ++pieces)
        EXPECT_EQ(piece->style(), lit) << "piece " << pieces;
    EXPECT_GE(pieces, 2) << "the link runs over two lines";

    driver.sendTouches(UITouchPhaseEnded, {point});
    driver.runUntilIdle();
    // Comparing the whole list also fails if the link was opened twice, by the label and again by
    // the table.
    EXPECT_EQ(opened, std::vector<std::string>{kLinkURL});
    EXPECT_FALSE(app->table->indexPathForSelectedRow());
    EXPECT_TRUE(app->table->launchingURL());
    EXPECT_EQ(label->highlightedNode(), nullptr) << "an opened link goes dark";
    EXPECT_EQ(first->style(), LTStyleSheet::globalStyleSheet()->styleWithSelector("linkText:", 0));
}

TEST_F(StyledTableTest, PlainTextLightsNothingAndLiftingOpensNothing) {
    auto label = postLabel();
    ASSERT_TRUE(label);
    // The root node is the first of the siblings, the plain words before the link, so the touch
    // lands beside the link and not on it.
    auto word = post->getFrameForNode(*post->rootNode()); // "Read "
    ASSERT_TRUE(word);
    CGPoint point = onScreen(label, word->bounds());
    driver.sendTouches(UITouchPhaseBegan, {point});
    EXPECT_EQ(label->highlightedNode(), nullptr);
    EXPECT_EQ(app->table->highlightedLabel(), nullptr);
    driver.sendTouches(UITouchPhaseEnded, {point});
    EXPECT_TRUE(opened.empty());
}

TEST_F(StyledTableTest, RotatingWhileALinkIsLitClearsItBeforeTheNewLayout) {
    auto label = postLabel();
    ASSERT_TRUE(label);
    CGPoint point = onScreen(label, post->getFrameForNode(*link())->bounds());
    driver.sendTouches(UITouchPhaseBegan, {point});
    ASSERT_EQ(label->highlightedNode(), link());
    // The device turns with the finger still down, so no lift or cancel has had a chance to clear
    // the link first.
    driver.rotate(UIInterfaceOrientationLandscapeLeft);
    driver.runUntilIdle();
    EXPECT_EQ(label->highlightedNode(), nullptr);
    EXPECT_EQ(app->table->highlightedLabel(), nullptr);
    // Ends the touch that was left down, and shows that a cancelled touch opens nothing.
    driver.sendTouches(UITouchPhaseCancelled, {point});
    EXPECT_TRUE(opened.empty());
}

TEST_F(StyledTableTest, APictureActsOnTouchDown) {
    std::vector<std::string> heard;
    // The name ends in the seed given to the picture below, so a notice posted for another seed is
    // not counted.
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        std::string(LTStyledImageNode::ThumbnailClickedNotificationPrefix) + "7",
        [&](const Notification& n) { heard.emplace_back(n.userInfo.string()); });
    auto picture = LTStyledText::textFromXHTML("<img src=\"bundle://Lattice.bundle/images/brokenImage.png\" "
                                               "width=\"40\" height=\"40\"/> below");
    ASSERT_TRUE(picture);
    Ref<LTStyledImageNode> image;
    // A depth-first search, held in a std::function because it calls itself. All levels share
    // image, so once it is set every loop ends and the first picture found is kept.
    std::function<void(const Ref<LTStyledNode>&)> find = [&](const Ref<LTStyledNode>& node) {
        for (auto n = node; n && !image; n = n->nextSibling()) {
            if ((image = cast<LTStyledImageNode>(n))) return;
            if (auto element = cast<LTStyledElement>(n)) find(element->firstChild());
        }
    };
    find(picture->rootNode());
    ASSERT_TRUE(image);
    image->setSeed(7);
    // The text is added bare, without an item around it, which is why the cell below is an
    // LTStyledTextTableCell and not the item cell that postLabel casts to.
    app->rows->objects.push_back(picture);
    app->table->reloadData();
    driver.runUntilIdle();
    auto cell = cast<LTStyledTextTableCell>(app->table->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(cell);
    auto frame = picture->getFrameForNode(*image);
    ASSERT_TRUE(frame);
    CGPoint point = onScreen(cell->label(), frame->bounds());
    driver.sendTouches(UITouchPhaseBegan, {point});
    EXPECT_EQ(heard.size(), 1u) << "before the finger lifts";
    EXPECT_EQ(cell->label()->highlightedNode(), nullptr) << "a picture is never lit";
    driver.sendTouches(UITouchPhaseEnded, {point});
    EXPECT_EQ(heard.size(), 1u);
}

// The text a row shares with its height measure may have been laid out at
// the measure's width since the label's last layout (a picture came in and
// the table measured its rows again): the label still draws it at its own.
TEST_F(StyledTableTest, TheLabelDrawsItsTextAtItsOwnWidth) {
    auto label = postLabel();
    ASSERT_TRUE(label);
    driver.runUntilIdle();
    const CGFloat own = post->width();
    // Keeps the width set next above 40 points, so the text can still be laid out.
    ASSERT_GT(own, 100);
    // Plays the part of the height measure by leaving the shared text at a narrower width.
    post->setWidth(own - 60);
    // Without this the layer could show its earlier picture again, and the drawing code under test
    // would not run.
    label->setNeedsDisplay();
    driver.renderScreen();
    EXPECT_EQ(post->width(), own) << "drawn at the width the text was last given elsewhere";
}

TEST_F(StyledTableTest, CopyPutsThePlainTextOnThePasteboard) {
    auto label = postLabel();
    ASSERT_TRUE(label);
    label->copy();
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(),
              std::optional<std::string>("Read this rather long link whose words surely run over two lines of the "
                                         "row and then some plain words."));
}

TEST_F(StyledTableTest, AccessibilityHasOneElementPerLinkAndPerLine) {
    auto label = postLabel();
    ASSERT_TRUE(label);
    ASSERT_GE(label->accessibilityElementCount(), 2);
    bool sawLink = false;
    for (long i = 0; i < label->accessibilityElementCount(); ++i) {
        auto element = label->accessibilityElementAtIndex(i);
        // Index and element must agree both ways: the element handed out for i has to be found
        // again at i.
        EXPECT_EQ(label->indexOfAccessibilityElement(*element), i);
        if (element->accessibilityTraits() == UIAccessibilityTraitLink) {
            sawLink = true;
            EXPECT_EQ(element->accessibilityLabel(), link()->outerText());
        }
    }
    // Without a link element the check inside the loop would be skipped and the test would pass
    // for nothing.
    EXPECT_TRUE(sawLink);
}

TEST(ContentLinkTest, ContentOpensOutsideAddressesAndMarkedScreensOnly) {
    auto navigator = LTNavigator::navigator();
    ASSERT_TRUE(navigator);
    navigator->URLMap()->fromToViewController("zd://thread/(initWithThreadID:)", "ThreadScreen");
    navigator->URLMap()->fromToViewController("zd://settings/(initWithName:)", "SettingsScreen");
    // Settings and login are mapped but not allowed below, so being known to the navigator is
    // shown not to be enough.
    navigator->URLMap()->fromToViewController("zd://login", "LoginScreen");
    navigator->URLMap()->fromToViewController("*", "WebScreen");
    LTAllowContentLinksTo("zd://thread/(initWithThreadID:)");
    LTAllowContentLinksTo("*");
    struct Case {
        const char* URL;
        bool allowed;
    };
    const Case cases[] = {
        {"http://example.com/a", true},     {"https://example.com/a", true}, {"mailto:a@example.com", true},
        {"zd://thread/12", true},           {"zd://settings/x", false},      {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},     {"", false},
        // The screen before a "#" is the one that opens; the web page is no way in for other schemes.
        {"zd://login#", false},             {"zd://login#x", false},         {"zd://settings/x#", false},
        {"zd://nowhere", false},            {"zd://thread/12#", true},       {"HTTPS://example.com/#top", true},
        {"#login", false},                  {"example.com/a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LTCanOpenContentURL(c.URL), c.allowed) << c.URL;
    // The list of allowed patterns is shared by the process, so it is emptied for later tests. An
    // address that passed above must now be refused.
    LTClearContentLinkTargets();
    EXPECT_FALSE(LTCanOpenContentURL("zd://thread/12"));
}

} // namespace
} // namespace zd
