#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Allows five characters at most and ends editing on return.
class ShortFieldDelegate : public UITextFieldDelegate {
public:
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange range,
                                                                const std::string& replacement) override {
        ranges.push_back(range);
        return replacement.empty() || range.location < 5;
    }
    void textFieldDidBeginEditing(UITextField&) override { events.push_back("didBegin"); }
    void textFieldDidEndEditing(UITextField&) override { events.push_back("didEnd"); }
    bool textFieldShouldReturn(UITextField& field) override {
        events.push_back("shouldReturn");
        field.resignFirstResponder();
        return true;
    }
    std::vector<NSRange> ranges;
    std::vector<std::string> events;
};

class Screen : public UIViewController {
public:
    void loadView() override {
        UIViewController::loadView();
        view()->setBackgroundColor(UIColor::whiteColor());
        field = make<UITextField>(CGRectMake(10, 10, 300, 31));
        field->setBorderStyle(UITextBorderStyleRoundedRect);
        field->setPlaceholder("User name");
        field->setDelegate(fieldDelegate);
        view()->addSubview(field);
        password = make<UITextField>(CGRectMake(10, 50, 300, 31));
        password->setSecureTextEntry(true);
        password->setText("abc");
        view()->addSubview(password);
        navigationItem()->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(self<Screen>(), &Screen::refresh)));
        navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>("Log In", UIBarButtonItemStyleBordered,
                                                                     UIAction(self<Screen>(), &Screen::logIn)));
    }
    void refresh(UIBarButtonItem* sender) {
        senders.push_back(sender);
    }
    void logIn() { ++logins; }

    Ref<ShortFieldDelegate> fieldDelegate = make<ShortFieldDelegate>();
    Ref<UITextField> field;
    Ref<UITextField> password;
    std::vector<UIBarButtonItem*> senders;
    int logins = 0;
};

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        screen = make<Screen>();
        navigation = make<UINavigationController>(screen);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<Screen> screen;
    Ref<UINavigationController> navigation;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { driver.start(app); }
    UITestDriver driver;
    Ref<App> app = make<App>();
};

} // namespace

TEST_F(ControlTest, ATextFieldTakesTypingThroughItsDelegate) {
    const Ref<UITextField>& field = app->screen->field;
    EXPECT_EQ(field->visibleText(), "User name") << "the placeholder shows while empty";
    EXPECT_EQ(app->screen->password->visibleText(), "\u2022\u2022\u2022") << "secure text shows as bullets";
    ASSERT_TRUE(driver.tap("User name"));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(driver.application()->isKeyboardVisible());
    driver.typeText("zoë-and-more");
    EXPECT_EQ(field->text(), "zoë-a") << "the delegate refused the rest";
    ASSERT_GE(app->screen->fieldDelegate->ranges.size(), 3u);
    EXPECT_EQ(app->screen->fieldDelegate->ranges[2], NSMakeRange(2, 0)) << "ranges count characters";
    driver.pressBackspace();
    EXPECT_EQ(field->text(), "zoë-");
    EXPECT_EQ(app->screen->fieldDelegate->ranges.back(), NSMakeRange(4, 1));
    driver.typeText("\n");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(driver.application()->isKeyboardVisible());
    EXPECT_EQ(app->screen->fieldDelegate->events, (std::vector<std::string>{"didBegin", "shouldReturn", "didEnd"}));
}

TEST_F(ControlTest, BarButtonItemsSendTheirActionWithTheItem) {
    ASSERT_TRUE(driver.tap("Refresh"));
    ASSERT_EQ(app->screen->senders.size(), 1u);
    EXPECT_EQ(app->screen->senders[0], app->screen->navigationItem()->rightBarButtonItem().get());
    ASSERT_TRUE(driver.tap("Log In"));
    EXPECT_EQ(app->screen->logins, 1);
    app->screen->navigationItem()->leftBarButtonItem()->setEnabled(false);
    driver.runUntilIdle();
    EXPECT_FALSE(driver.tap("Log In")) << "a disabled item takes no touches";
    EXPECT_EQ(app->screen->logins, 1);
    // A target that has gone away is not called.
    auto item = make<UIBarButtonItem>("Gone", UIBarButtonItemStylePlain);
    {
        auto target = make<Screen>();
        item->setAction(UIAction(target, &Screen::logIn));
    }
    item->sendAction();
}

TEST_F(ControlTest, ToolbarItemsFollowTheTopController) {
    app->navigation->setToolbarHidden(false);
    app->screen->setToolbarItems({make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace),
                                  make<UIBarButtonItem>("Reply", UIBarButtonItemStyleBordered)});
    driver.runUntilIdle();
    auto reply = driver.findView("Reply");
    ASSERT_NE(reply, nullptr);
    CGRect frame = reply->convertRectToView(reply->bounds(), nullptr);
    EXPECT_GT(frame.origin.x, 200) << "the flexible space pushes the button right";
    EXPECT_GT(frame.origin.y, 420) << "the toolbar sits at the bottom";
    EXPECT_EQ(app->navigation->contentFrame(nullptr).size.height, 460 - 44 - 44);
}

TEST_F(ControlTest, ContentExtendsUnderTranslucentBarsAndForFullScreenScreens) {
    app->navigation->setToolbarHidden(false);
    app->navigation->navigationBar()->setTranslucent(true);
    auto photo = make<UIViewController>();
    app->navigation->pushViewController(photo, false);
    driver.runUntilIdle();
    EXPECT_EQ(photo->view()->frame(), CGRectMake(0, 0, 320, 460 - 44)) << "under the translucent bar, above the toolbar";

    app->navigation->toolbar()->setTranslucent(true);
    auto page = make<UIViewController>();
    app->navigation->pushViewController(page, false);
    driver.runUntilIdle();
    EXPECT_EQ(page->view()->frame(), CGRectMake(0, 0, 320, 460));

    app->navigation->navigationBar()->setTranslucent(false);
    app->navigation->toolbar()->setTranslucent(false);
    auto full = make<UIViewController>();
    full->setWantsFullScreenLayout(true);
    app->navigation->pushViewController(full, false);
    driver.runUntilIdle();
    EXPECT_EQ(full->view()->frame(), CGRectMake(0, 0, 320, 460)) << "a full-screen screen lies under opaque bars too";
    app->navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();
    EXPECT_EQ(page->view()->frame(), CGRectMake(0, 44, 320, 460 - 88)) << "opaque bars again";
}

// Buttons on a toolbar that is a navigation bar item sit on the bar as its
// other buttons do: no edge and no second gradient where the toolbar is.
TEST_F(ControlTest, AToolbarInTheNavigationBarDrawsNoBarOfItsOwn) {
    const Ref<UINavigationBar>& navigationBar = app->navigation->navigationBar();
    navigationBar->setTintColor(UIColor::colorWithRed(0.3, 0.45, 0.6, 1));
    auto toolbar = make<UIToolbar>(CGRectMake(0, 0.01, 90, 44.01));
    toolbar->setTintColor(navigationBar->tintColor());
    toolbar->setItems({make<UIBarButtonItem>("+", UIBarButtonItemStyleBordered, UIAction())});
    app->screen->navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(toolbar));
    driver.runUntilIdle();
    ASSERT_EQ(toolbar->superviewPointer(), navigationBar.get());

    Ref<CGContext> shot = driver.renderScreen();
    CGFloat s = shot->scaleFactor();
    CGRect bar = navigationBar->convertRectToView(navigationBar->bounds(), nullptr);
    CGRect tools = toolbar->convertRectToView(toolbar->bounds(), nullptr);
    // Down the bar, beside the toolbar's button and a little left of the toolbar.
    CGFloat inside = CGRectGetMaxX(tools) - 2, outside = CGRectGetMinX(tools) - 30;
    for (CGFloat y = CGRectGetMinY(bar); y < CGRectGetMaxY(bar) - 1; y += 0.5) {
        RGBA8 in = shot->pixelAt(size_t(inside * s), size_t(y * s));
        RGBA8 out = shot->pixelAt(size_t(outside * s), size_t(y * s));
        EXPECT_EQ(in, out) << "at y " << y;
    }
}

TEST_F(ControlTest, ASystemItemDrawsItsGlyphWhateverItsAccessibilityLabelSays) {
    auto reload = make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction());
    reload->setAccessibilityLabel("Reload");
    auto open = make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction());
    open->setAccessibilityLabel("Open in Browser");
    auto toolbar = make<UIToolbar>(CGRectMake(0, 300, 320, 44));
    toolbar->setItems({reload, open, make<UIBarButtonItem>(UIBarButtonSystemItemAdd, UIAction())});
    app->screen->view()->addSubview(toolbar);
    driver.runUntilIdle();

    Ref<CGContext> shot = driver.renderScreen();
    const CGFloat s = shot->scaleFactor();
    // A blank button is even across each row; a glyph makes rows with
    // ink beside bar colour.
    auto inkedRows = [&](const std::string& label) {
        Ref<UIView> button = driver.findView(label);
        if (!button) return -1;
        CGRect r = button->convertRectToView(button->bounds(), nullptr);
        int rows = 0;
        for (CGFloat y = CGRectGetMidY(r) - 9; y < CGRectGetMidY(r) + 9; y += 1) {
            int darkest = 255 * 3, lightest = 0;
            for (CGFloat x = CGRectGetMidX(r) - 9; x < CGRectGetMidX(r) + 9; x += 1) {
                RGBA8 p = shot->pixelAt(size_t(x * s), size_t(y * s));
                darkest = std::min(darkest, p.r + p.g + p.b), lightest = std::max(lightest, p.r + p.g + p.b);
            }
            if (lightest - darkest > 120) ++rows;
        }
        return rows;
    };
    EXPECT_GT(inkedRows("Add"), 4) << "the plain system item, for reference";
    EXPECT_GT(inkedRows("Reload"), 4);
    EXPECT_GT(inkedRows("Open in Browser"), 4);
}

TEST(Label, ShrinksToFitDownToItsMinimumAndMeasuresLines) {
    auto label = make<UILabel>(CGRectMake(0, 0, 100, 30));
    label->setFont(UIFont::systemFontOfSize(20));
    label->setText("A rather long title for a hundred points");
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 20) << "no shrinking unless asked";
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(10);
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 10) << "too long: the minimum, then truncated";
    label->setText("Short");
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 20);
    label->setText("Somewhat wider");
    CGFloat size = label->fontForDrawing()->pointSize();
    EXPECT_LT(size, 20);
    EXPECT_GT(size, 10);

    label->setAdjustsFontSizeToFitWidth(false);
    label->setText("one two three four five six seven eight nine ten");
    label->setNumberOfLines(0);
    CGSize two = label->sizeThatFits(CGSizeMake(100, 0));
    label->setNumberOfLines(2);
    EXPECT_LE(label->sizeThatFits(CGSizeMake(100, 0)).height, 2 * label->font()->lineHeight() + 0.5);
    EXPECT_GT(two.height, 2 * label->font()->lineHeight());
}

namespace {

// Texts in every script a forum sends, longer than three lines of a
// narrow label.
const std::pair<const char*, std::string> kScriptTexts[] = {
    {"Latin", "A title long enough to need more than three lines of a narrow label, and on"},
    {"Chinese", "論壇的每一個帖子都按屏幕的寬度排版，這是一個很長的標題，還有更多的字"},
    {"Japanese", "日本語のテキストは「テスト」です。カタカナも長い題名になります"},
    {"Hebrew with digits", "שלום עולם (test) 15 3.5 זה טקסט ארוך שלום עולם (test) 15 3.5 זה טקסט ארוך"},
    {"Arabic", "مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ مرحبا بالعالم هذا نص طويل جدا"},
    {"Thai", "ภาษาไทยเป็นภาษาที่สวยงาม (ทดสอบ) 15 3.5 ภาษาไทยเป็นภาษาที่สวยงาม"},
    {"emoji", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x8E\x89 great "
              "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xF0\x9F\x8E\x89 great \xF0\x9F\x8E\x89 more"},
    {"combining marks", "e\xCC\x81\xCC\x81\xCC\x81te cafe\xCC\x81 Z\xCD\x91\xCD\x92\xCD\x93\xCC\x80\xCC\x81\xCC\x82o "
                        "e\xCC\x81\xCC\x81\xCC\x81te cafe\xCC\x81 Z\xCD\x91\xCD\x92\xCD\x93\xCC\x80\xCC\x81\xCC\x82o again and "
                        "e\xCC\x81\xCC\x81\xCC\x81te cafe\xCC\x81 Z\xCD\x91\xCD\x92\xCD\x93\xCC\x80\xCC\x81\xCC\x82o"},
};

// The label, 120 points wide and `lines` of its font's lines high, drawn
// with room around it: ink in the middle of every line, no line below the
// box (the middle of the line height under it bare; the marks of its lines
// may reach out of it, above as far as they are stacked), nor ink beside
// it.
void expectLinesOfItsBox(UILabel& label, int lines) {
    const CGFloat lineHeight = label.font()->lineHeight();
    label.setTextColor(UIColor::blackColor());
    constexpr int kRoom = 20;
    auto context = CGContext::createImageContext(CGSizeMake(160, 100), false, 1);
    context->translateCTM(kRoom, kRoom);
    UIGraphicsPushContext(context);
    label.drawRect(label.bounds());
    UIGraphicsPopContext();
    int top = -1, left = 1000, right = -1;
    std::vector<bool> inked(size_t(lines), false);
    bool lineBelow = false;
    for (size_t y = 0; y < context->pixelHeight(); ++y)
        for (size_t x = 0; x < context->pixelWidth(); ++x) {
            if (context->pixelAt(x, y).a == 0) continue;
            if (top < 0) top = int(y);
            left = std::min(left, int(x));
            right = std::max(right, int(x) + 1);
            const double inLine = (double(y) + 0.5 - kRoom) / lineHeight, part = inLine - std::floor(inLine);
            if (part <= 0.3 || part >= 0.7) continue;
            if (inLine >= 0 && inLine < lines) inked[size_t(inLine)] = true;
            lineBelow = lineBelow || (inLine >= lines && inLine < lines + 1);
        }
    ASSERT_GE(top, 0);
    EXPECT_FALSE(lineBelow) << "a line below the label";
    EXPECT_GE(left, kRoom) << "nothing left of it";
    EXPECT_LE(right, kRoom + 120) << "nothing right of it";
    for (int line = 0; line < lines; ++line) EXPECT_TRUE(inked[size_t(line)]) << "line " << line + 1;
}

} // namespace

// A label of one to three lines in bounds as many of its font's lines
// tall shows that many lines, in every script, whatever font draws it:
// every line stands at the font's line height, and no other line.
TEST(Label, ALabelOfNLinesShowsNLinesInEveryScript) {
    for (const auto& [script, text] : kScriptTexts) {
        for (int lines = 1; lines <= 3; ++lines) {
            SCOPED_TRACE(std::string(script) + ", " + std::to_string(lines) + " lines");
            auto label = make<UILabel>();
            label->setFont(UIFont::systemFontOfSize(14));
            label->setNumberOfLines(lines);
            label->setLineBreakMode(UILineBreakMode::TailTruncation);
            label->setText(text);
            const CGFloat lineHeight = label->font()->lineHeight();
            label->setFrame(CGRectMake(0, 0, 120, lines * lineHeight));
            EXPECT_EQ(label->textRectForBounds(label->bounds(), lines).size.height, lines * lineHeight);
            EXPECT_EQ(label->sizeThatFits(CGSizeMake(120, 0)).height, std::ceil(lines * lineHeight));
            expectLinesOfItsBox(*label, lines);
        }
    }
}

// Rows size a label's box in lines of its font and let the box set the
// lines (no limit of lines of its own), in bold too, and wrap or shorten
// its text in any mode: the box of N lines shows N lines, and no other.
TEST(Label, ABoxOfNLinesShowsNLinesInEveryModeAndScript) {
    const std::pair<const char*, UILineBreakMode> modes[] = {
        {"word wrap", UILineBreakMode::WordWrap},
        {"character wrap", UILineBreakMode::CharacterWrap},
        {"clip", UILineBreakMode::Clip},
        {"head truncation", UILineBreakMode::HeadTruncation},
        {"tail truncation", UILineBreakMode::TailTruncation},
        {"middle truncation", UILineBreakMode::MiddleTruncation},
    };
    for (const auto& [script, text] : kScriptTexts)
        for (const auto& [modeName, mode] : modes)
            for (int lines = 1; lines <= 3; ++lines)
                for (int numberOfLines : {0, lines}) {
                    SCOPED_TRACE(std::string(script) + ", " + modeName + ", " + std::to_string(lines) +
                                 " lines, number of lines " + std::to_string(numberOfLines));
                    auto label = make<UILabel>();
                    label->setFont(UIFont::boldSystemFontOfSize(14));
                    label->setNumberOfLines(numberOfLines);
                    label->setLineBreakMode(mode);
                    label->setText(text);
                    const CGFloat lineHeight = label->font()->lineHeight();
                    label->setFrame(CGRectMake(0, 0, 120, lines * lineHeight));
                    EXPECT_EQ(label->textRectForBounds(label->bounds(), numberOfLines).size.height, lines * lineHeight);
                    expectLinesOfItsBox(*label, lines);
                }
}

namespace {

constexpr CGFloat kMarkRoom = 30;

// A clear label of the system font of 14, `lines` of its lines high and
// 200 points wide.
Ref<UILabel> markedLabel(const std::string& text, int lines, int numberOfLines, UILineBreakMode mode) {
    auto label = make<UILabel>();
    label->setFont(UIFont::systemFontOfSize(14));
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(numberOfLines);
    label->setLineBreakMode(mode);
    label->setText(text);
    label->setFrame(CGRectMake(0, 0, 200, lines * label->font()->lineHeight()));
    return label;
}

// Where the label sets its text below its top: in the middle of its box.
CGFloat textTop(UILabel& label) {
    const CGFloat height = label.bounds().size.height;
    return std::floor((height - label.textRectForBounds(label.bounds(), label.numberOfLines()).size.height) / 2);
}

// The label drawn through its layer, its text's top `top` points below
// the top of a picture with room for marks around it.
Ref<CGContext> drawnLabel(UILabel& label, CGFloat top) {
    auto context = CGContext::createImageContext(CGSizeMake(200 + 2 * kMarkRoom, 100 + 2 * kMarkRoom), false, 1);
    context->translateCTM(kMarkRoom, kMarkRoom + top - textTop(label));
    label.layer()->renderInContext(*context);
    return context;
}

} // namespace

// A label draws each line it shows whole, marks and all, however far they
// reach out of its bounds: each line has the ink it has as a middle line
// of a taller label, a line with marks has more ink than one without on
// every line, and no line after the last it shows is drawn.
TEST(Label, DrawsEachLineItShowsWholeInEveryScriptWithMarks) {
    const std::pair<const char*, UILineBreakMode> modes[] = {
        {"tail truncation", UILineBreakMode::TailTruncation},
        {"word wrap", UILineBreakMode::WordWrap},
        {"clip", UILineBreakMode::Clip},
    };
    for (const test::MarkedWords& words : test::markedWords())
        for (int lines = 1; lines <= 3; ++lines)
            for (const auto& [modeName, mode] : modes)
                for (int numberOfLines : {0, lines}) {
                    SCOPED_TRACE(std::string(words.script) + ", " + modeName + ", " + std::to_string(lines) +
                                 " lines, number of lines " + std::to_string(numberOfLines));
                    const std::string text = test::linesOf(words, lines);
                    Ref<UILabel> label = markedLabel(text, lines, numberOfLines, mode);
                    const Ref<CGContext> shown = drawnLabel(*label, 0);
                    Ref<UILabel> taller = markedLabel("\n" + text + "\n", lines + 2, numberOfLines ? lines + 2 : 0, mode);
                    EXPECT_TRUE(test::samePixels(*shown, *drawnLabel(*taller, -label->font()->lineHeight())))
                        << "the lines as the middle lines of a taller label";
                    if (mode != UILineBreakMode::WordWrap || numberOfLines) continue;
                    const std::string bare = test::linesOf(words, lines, lines);
                    const size_t bareInk = test::inkOf(*drawnLabel(*markedLabel(bare, lines, 0, mode), 0));
                    for (int line = 0; line < lines; ++line)
                        EXPECT_GT(test::inkOf(*drawnLabel(*markedLabel(test::linesOf(words, lines, line), lines, 0, mode), 0)),
                                  bareInk)
                            << "marks on line " << line + 1;
                    Ref<UILabel> more = markedLabel(text + "\n" + words.marked, lines, 0, mode);
                    EXPECT_TRUE(test::samePixels(*shown, *drawnLabel(*more, 0))) << "a line after the box";
                }
}

// A label of N lines in a box taller than N lines shows its N lines, set in
// the middle of the box, as in a box of N lines.
TEST(Label, ShowsItsNumberOfLinesInABoxTallerThanThem) {
    for (const test::MarkedWords& words : test::markedWords()) {
        std::string text = words.marked;
        for (int i = 0; i < 6; ++i) text += " " + words.marked;
        for (int lines = 1; lines <= 3; ++lines) {
            SCOPED_TRACE(std::string(words.script) + ", " + std::to_string(lines) + " lines");
            Ref<UILabel> fitting = markedLabel(text, lines, lines, UILineBreakMode::TailTruncation);
            Ref<UILabel> taller = markedLabel(text, lines + 2, lines, UILineBreakMode::TailTruncation);
            const CGFloat middle = std::floor((taller->bounds().size.height -
                                               fitting->textRectForBounds(fitting->bounds(), lines).size.height) /
                                              2);
            auto context = CGContext::createImageContext(CGSizeMake(200 + 2 * kMarkRoom, 100 + 2 * kMarkRoom), false, 1);
            context->translateCTM(kMarkRoom, kMarkRoom);
            taller->layer()->renderInContext(*context);
            EXPECT_TRUE(test::samePixels(*context, *drawnLabel(*fitting, middle)));
        }
    }
}

// A view that clips to its bounds shows what the labels in it draw there:
// a label just below its foot is still drawn, and the marks over its
// capitals reach up into the view, as they do where nothing clips.
TEST(Label, AClippingViewShowsTheMarksOfALabelJustOutsideIt) {
    for (const test::MarkedWords& words : {test::markedWords()[0], test::markedWords()[3]}) {
        SCOPED_TRACE(words.script);
        auto view = make<UIView>(CGRectMake(0, 0, 200, 60));
        Ref<UILabel> label = markedLabel(words.marked, 1, 1, UILineBreakMode::TailTruncation);
        label->setFrame(CGRectOffset(label->frame(), 0, 60));
        view->addSubview(label);
        auto drawn = [&](bool clips) {
            view->setClipsToBounds(clips);
            auto context = CGContext::createImageContext(CGSizeMake(200, 60), false, 1);
            view->layer()->renderInContext(*context);
            return context;
        };
        const Ref<CGContext> unclipped = drawn(false);
        ASSERT_GT(test::inkOf(*unclipped), 0u) << "the marks reach into the view";
        EXPECT_TRUE(test::samePixels(*drawn(true), *unclipped));
    }
}

namespace {

constexpr CGFloat kRowHeight = 44;

// A list of four rows 44 points high, each a bold title of 17 on one line,
// cut at its tail, as the lists set a thread's title, drawn through the
// layers on white.
Ref<CGContext> drawnRows(const std::vector<std::string>& titles) {
    auto list = make<UIView>(CGRectMake(0, 0, 320, titles.size() * kRowHeight));
    list->setBackgroundColor(UIColor::whiteColor());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto row = make<UIView>(CGRectMake(0, i * kRowHeight, 320, kRowHeight));
        auto title = make<UILabel>();
        title->setFont(UIFont::boldSystemFontOfSize(17));
        title->setBackgroundColor(UIColor::clearColor());
        title->setLineBreakMode(UILineBreakMode::TailTruncation);
        title->setText(titles[i]);
        title->setFrame(CGRectMake(10, 11, 300, 22));
        row->addSubview(title);
        list->addSubview(row);
    }
    auto context = CGContext::createImageContext(list->bounds().size, /*opaque=*/true, /*scale=*/2);
    list->layer()->renderInContext(*context);
    return context;
}

// Whether two drawings of a list differ in any pixel outside row `row`.
bool sameOutsideRow(const CGContext& a, const CGContext& b, size_t row) {
    const size_t scale = a.pixelWidth() / 320;
    const size_t from = row * size_t(kRowHeight) * scale, to = (row + 1) * size_t(kRowHeight) * scale;
    for (size_t y = 0; y < a.pixelHeight(); ++y)
        for (size_t x = 0; x < a.pixelWidth() && (y < from || y >= to); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) return false;
    return true;
}

} // namespace

// A row's title paints nothing over the rows beside it, however many marks
// a hostile title stacks on a letter (a title of "x" and 200 U+0316 drew a
// column of ink through the rows below it): the rows above and below are
// drawn as they are beside a title of plain letters.
TEST(Label, ARowsTitleNeverPaintsOverTheRowsBesideIt) {
    std::vector<std::string> titles;
    for (const test::MarkedWords& words : test::markedWords()) titles.push_back(words.marked);
    titles.resize(4);
    for (const test::StackedMarks& hostile : test::stackedMarks()) {
        SCOPED_TRACE(hostile.name);
        std::vector<std::string> withHostile = titles;
        withHostile[1] = hostile.line;
        std::vector<std::string> plain = titles;
        plain[1] = "x";
        const Ref<CGContext> drawn = drawnRows(withHostile);
        EXPECT_TRUE(sameOutsideRow(*drawn, *drawnRows(plain), 1));
        std::string picture = std::string("rows-with-") + hostile.name + ".png";
        std::replace(picture.begin(), picture.end(), ' ', '-');
        const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(drawn->makeImage()));
        ASSERT_TRUE(png);
        std::ofstream(test::picturePath(picture), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
}
