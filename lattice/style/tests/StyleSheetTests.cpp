// The style sheet's cache and lookup, the stock sheet's state-dependent
// chains and toolbar colours, a subclass's overrides, and a gallery of the
// stock styles.
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/tests/Canvas.h"
#include "lattice/style/tests/MarkupStyleSheet.h"

#include "lattice/core/LTCoreFunctions.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zd;
using namespace zd::test;

namespace {

// Counts how often its style methods run.
class CountingSheet : public LTDefaultStyleSheet {
public:
    // The first entry hides the stock "tabBar" so that its builds can be counted; the second is a
    // name the stock sheet lacks, for a method that yields no style.
    static const StyleTable& table() {
        static const StyleTable counting(&LTDefaultStyleSheet::table(), {
            {"tabBar", method(&CountingSheet::countedTabBar)},
            {"nothing", method(&CountingSheet::nothing)},
        });
        return counting;
    }
    const StyleTable& styleTable() const override { return table(); }

    // Leaves the building to the stock method, which makes a new chain on each call, so both the
    // count and the object's identity tell a cached answer from a rebuilt one.
    Ref<LTStyle> countedTabBar() {
        ++calls;
        return tabBar();
    }
    // Counts before answering null, so a test can see that the method ran although the lookup came
    // back empty.
    Ref<LTStyle> nothing() {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};

// Restores the stock global sheet after a test that installs its own.
struct GlobalSheetReset {
    // As a destructor this also runs when a failed ASSERT leaves the test early. Installing null
    // brings the stock sheet back at the next globalStyleSheet call.
    ~GlobalSheetReset() { LTStyleSheet::setGlobalStyleSheet(nullptr); }
};

std::string rgbaOf(const Ref<UIColor>& color) {
    if (!color) return "nil";
    CGFloat r, g, b, a;
    color->getRed(&r, &g, &b, &a);
    std::ostringstream out;
    out << std::lround(r * 255) << "," << std::lround(g * 255) << "," << std::lround(b * 255);
    if (a != 1) out << "@" << a;
    return out.str();
}

// A chain written link by link, with the values that tell its states apart.
std::string describe(const Ref<LTStyle>& chain) {
    std::ostringstream out;
    // Plain pointers are enough for the walk, since the chain the caller holds keeps its links
    // alive.
    for (LTStyle* link = chain.get(); link; link = link->next().get()) {
        if (link != chain.get()) out << " > ";
        // The first cast that fits names the link, so a class derived from one tested here would
        // print as its base unless its own test came earlier. Inset and padding values run top,
        // left, bottom, right.
        if (auto* s = dynamic_cast<LTInsetStyle*>(link)) {
            const UIEdgeInsets i = s->inset();
            out << "inset(" << i.top << "," << i.left << "," << i.bottom << "," << i.right << ")";
        } else if (auto* s = dynamic_cast<LTBoxStyle*>(link)) {
            const UIEdgeInsets p = s->padding();
            out << "padding(" << p.top << "," << p.left << "," << p.bottom << "," << p.right << ")";
        } else if (auto* s = dynamic_cast<LTShapeStyle*>(link)) {
            // Radii run clockwise from the top left, so a tab rounded only at the top reads
            // "rounded(4.5,4.5,0,0)". Other shapes print no measurements.
            if (auto* r = dynamic_cast<LTRoundedRectangleShape*>(s->shape().get()))
                out << "rounded(" << r->topLeftRadius() << "," << r->topRightRadius() << ","
                    << r->bottomRightRadius() << "," << r->bottomLeftRadius() << ")";
            else
                out << "shape";
        } else if (auto* s = dynamic_cast<LTSolidFillStyle*>(link)) {
            out << "fill(" << rgbaOf(s->color()) << ")";
        } else if (auto* s = dynamic_cast<LTReflectiveFillStyle*>(link)) {
            out << "gloss(" << rgbaOf(s->color()) << ")";
        } else if (auto* s = dynamic_cast<LTFourBorderStyle*>(link)) {
            // The order here is top, right, bottom, left, unlike the insets above. A side without
            // a colour reads "nil", as the open bottom of a selected tab does.
            out << "edges(" << rgbaOf(s->top()) << "|" << rgbaOf(s->right()) << "|" << rgbaOf(s->bottom()) << "|"
                << rgbaOf(s->left()) << ")";
        } else if (auto* s = dynamic_cast<LTTextStyle*>(link)) {
            out << "text(" << rgbaOf(s->color());
            // The size is left out when the link sets no font, which is why link text reads
            // "text(87,107,149)" with no number after the colour.
            if (s->font()) out << " " << s->font()->pointSize();
            out << ")";
        } else {
            // Link types without a branch, such as solid borders, content links and inner shadows,
            // keep their place in the chain but show no values.
            out << "?";
        }
    }
    return out.str();
}

} // namespace

TEST(StyleSheet, CachesByNameAndStateUntilAMemoryWarning) {
    // Carries the memory warning further down; the test never connects the sheet to it by hand.
    auto app = make<UIApplication>();
    auto sheet = make<CountingSheet>();

    // The first lookup runs the method and stores the result. The next passes state 0 explicitly,
    // which is the same key as leaving the state out, so the count stays at 1.
    Ref<LTStyle> first = sheet->styleWithSelector("tabBar");
    ASSERT_TRUE(first);
    EXPECT_EQ(sheet->styleWithSelector("tabBar", 0), first);
    EXPECT_EQ(sheet->calls, 1);

    // Another state is another key, even for a method that ignores it.
    Ref<LTStyle> highlighted = sheet->styleWithSelector("tabBar", UIControlStateHighlighted);
    EXPECT_NE(highlighted, first);
    EXPECT_EQ(sheet->calls, 2);
    // The key is the bare name for state 0 and the name followed by the number for another state:
    // highlighted is 1, which makes "tabBar1".
    EXPECT_TRUE(sheet->styles().contains("tabBar"));
    EXPECT_TRUE(sheet->styles().contains("tabBar1"));

    app->receiveMemoryWarning();
    EXPECT_TRUE(sheet->styles().empty());
    // The old chain is still held in `first`, so the new one cannot land at the same address, and
    // the comparison below proves a real rebuild.
    Ref<LTStyle> rebuilt = sheet->styleWithSelector("tabBar");
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(sheet->calls, 3);
    // What was handed out before the warning still draws.
    EXPECT_TRUE(first->firstStyleOfClass<LTSolidFillStyle>());
}

TEST(StyleSheet, AnswersNothingForUnknownNamesOrEmptyResults) {
    auto sheet = make<CountingSheet>();
    // Names must match exactly, colon included: "tabBar:" and "linkText" fail although "tabBar"
    // and "linkText:" exist. The repeated name checks that a second miss answers the same as the
    // first.
    for (const char* missing : {"noSuchStyle", "noSuchStyle", "tabBar:", "linkText"}) {
        EXPECT_FALSE(sheet->styleWithSelector(missing)) << missing;
        EXPECT_FALSE(sheet->styleWithSelector(missing, UIControlStateSelected)) << missing;
    }
    // A miss leaves no entry behind, so asking for unknown names does not grow the cache.
    EXPECT_TRUE(sheet->styles().empty());

    // A method that builds nothing is asked again next time.
    EXPECT_FALSE(sheet->styleWithSelector("nothing"));
    // Null is not cached, so the method runs a second time and the count reaches 2.
    EXPECT_FALSE(sheet->styleWithSelector("nothing"));
    EXPECT_EQ(sheet->calls, 2);
    EXPECT_TRUE(sheet->styles().empty());
}

TEST(StyleSheet, GlobalSheetIsStockUntilOneIsInstalled) {
    GlobalSheetReset reset;
    // Starts from a known state, whatever sheet an earlier test may have installed.
    LTStyleSheet::setGlobalStyleSheet(nullptr);
    Ref<LTStyleSheet> stock = LTStyleSheet::globalStyleSheet();
    ASSERT_TRUE(cast<LTDefaultStyleSheet>(stock));
    // The stock sheet is kept once made; a new one on each call would also lose its cached styles.
    EXPECT_EQ(LTStyleSheet::globalStyleSheet(), stock);

    // Overrides a colour and no names, so it needs no table of its own: the inherited entries run
    // on this object and its virtual call picks up the red.
    struct RedToolbarSheet : LTDefaultStyleSheet {
        Ref<UIColor> toolbarTintColor() override { return UIColor::redColor(); }
    };
    auto own = make<RedToolbarSheet>();
    LTStyleSheet::setGlobalStyleSheet(own);
    EXPECT_EQ(LTStyleSheet::globalStyleSheet(), own);
    // Toolbar buttons take their tint from whatever sheet is global.
    auto other = make<LTDefaultStyleSheet>();
    // `other` keeps the stock tint, so a red gloss can only have come through the global sheet
    // installed above.
    auto gloss = other->styleWithSelector("toolbarButton:")->firstStyleOfClass<LTReflectiveFillStyle>();
    ASSERT_TRUE(gloss);
    // The gloss is the tint after shading for the state, not pure red, so the expected value goes
    // through the same conversion at state 0.
    EXPECT_EQ(rgbaOf(gloss->color()), rgbaOf(other->toolbarButtonColorWithTintColor(UIColor::redColor(), 0)));
}

// Compares whole chains as text, so a link added, dropped or moved fails here even when its
// drawing would look alike.
TEST(StyleSheet, StateChainsOfLinksAndTabs) {
    auto sheet = make<LTDefaultStyleSheet>();
    const std::string plainLink = "text(87,107,149)";
    // Shared by the three states in which a tab is not selected; neither highlighting nor
    // disabling changes how it looks.
    const std::string otherTab = "inset(5,1,1,1) > padding(6,12,2,12) > text(255,255,255 14)";
    // In the highlighted link the two insets cancel out, -3 + 3 and -4 + 4, so only the fill
    // between them grows. In the selected tab the inset of -1 after the gloss moves the edges one
    // point outside it at the top and sides. The page dot changes nothing but its fill.
    const struct {
        const char* selector;
        unsigned state;
        std::string chain;
    } cases[] = {
        {"linkText:", UIControlStateNormal, plainLink},
        {"linkText:", UIControlStateSelected, plainLink},
        {"linkText:", UIControlStateDisabled, plainLink},
        {"linkText:", UIControlStateHighlighted,
         "inset(-3,-4,-3,-4) > rounded(4.5,4.5,4.5,4.5) > fill(191,191,191) > inset(3,4,3,4) > text(87,107,149)"},
        {"tab:", UIControlStateNormal, otherTab},
        {"tab:", UIControlStateHighlighted, otherTab},
        {"tab:", UIControlStateDisabled, otherTab},
        {"tab:", UIControlStateSelected,
         "rounded(4.5,4.5,0,0) > inset(5,1,0,1) > gloss(228,230,235) > inset(-1,-1,0,-1) > "
         "edges(118,118,118|118,118,118|nil|118,118,118) > padding(6,12,2,12) > text(0,0,0 14)"},
        {"pageDot:", UIControlStateNormal, "padding(6,6,0,0) > rounded(2.5,2.5,2.5,2.5) > fill(77,77,77)"},
        {"pageDot:", UIControlStateSelected, "padding(6,6,0,0) > rounded(2.5,2.5,2.5,2.5) > fill(255,255,255)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(sheet->styleWithSelector(c.selector, c.state)), c.chain) << c.selector << " " << c.state;

    // The selected round tab is checked by class instead of by text, because an inner shadow would
    // show only as "?" in a description.
    const Ref<LTStyle> roundTab = sheet->styleWithSelector("tabRound:", UIControlStateSelected);
    EXPECT_EQ(describe(sheet->styleWithSelector("tabRound:", UIControlStateHighlighted)),
              "padding(0,10,0,10) > text(87,107,149 13)");
    EXPECT_TRUE(roundTab->firstStyleOfClass<LTInnerShadowStyle>());
}

// Checks the cancelling insets twice: as numbers through addToInsets, and as pixels around the
// text's frame.
TEST(StyleSheet, HighlightedLinkGrowsABoxWithoutMovingItsText) {
    auto sheet = make<LTDefaultStyleSheet>();
    const CGRect frame = CGRectMake(20, 20, 60, 16);
    // 0 is the normal state and 1 the highlighted one.
    for (unsigned state : {0u, 1u}) {
        Ref<LTStyle> link = sheet->styleWithSelector("linkText:", state);
        // Starts from zero and adds up each inset along the chain. Both states must end at zero,
        // or the text would jump when the link is touched.
        const UIEdgeInsets insets = link->addToInsets(UIEdgeInsets{}, frame.size);
        EXPECT_EQ(insets.top, 0);
        EXPECT_EQ(insets.left, 0);
        EXPECT_EQ(insets.bottom, 0);
        EXPECT_EQ(insets.right, 0);

        // Made anew for each state, so the grey box of one pass cannot show in the other.
        Canvas canvas(100, 60);
        auto context = make<LTStyleContext>();
        context->setFrame(frame);
        context->setContentFrame(frame);
        link->draw(*context);
        // Inside the 4-point margin left of the text, 2 points above it.
        const RGBA8 margin = canvas.at(17, 28), above = canvas.at(40, 18);
        if (state == 0) {
            EXPECT_TRUE(pixelNear(margin, kWhite));
            EXPECT_TRUE(pixelNear(above, kWhite));
        } else {
            EXPECT_TRUE(pixelNear(margin, {191, 191, 191, 255}, 4));
            EXPECT_TRUE(pixelNear(above, {191, 191, 191, 255}, 4));
            // The frame starts at x = 20 and grows by 4, so the box begins at 16 and x = 14 is
            // still background.
            EXPECT_TRUE(pixelNear(canvas.at(14, 28), kWhite));
        }
    }
}

TEST(StyleSheet, ToolbarButtonColourThresholds) {
    auto sheet = make<LTDefaultStyleSheet>();
    // Hue is in degrees, saturation and value run from 0 to 1, and the colour is opaque.
    const auto hsv = [](CGFloat h, CGFloat s, CGFloat v) { return colorWithHueSaturationValueAlpha(h, s, v, 1); };
    // The rows sit on both sides of each limit. In the normal state a saturation of 0.5 already
    // counts as saturated and 0.49 as pale; when highlighted, 0.3 is still pale and 0.31 is not. A
    // highlighted value of 0.19 is raised instead of scaled, while 0.21 is scaled.
    const struct {
        const char* name;
        Ref<UIColor> tint;
        unsigned state;
        CGFloat addValue, saturationFactor, valueFactor;
    } cases[] = {
        {"normal, saturated", hsv(210, 0.5, 0.6), UIControlStateNormal, 0, 1.25, 0.75},
        {"normal, pale", hsv(210, 0.49, 0.6), UIControlStateNormal, 0, 1.6, 0.97},
        {"disabled as normal", hsv(210, 0.8, 0.6), UIControlStateDisabled, 0, 1.25, 0.75},
        {"highlighted, dark", hsv(210, 0.8, 0.19), UIControlStateHighlighted, 0.2, 1, 1},
        {"highlighted, just above 0.2", hsv(210, 0.3, 0.21), UIControlStateHighlighted, 0, 2.3, 0.64},
        {"highlighted, pale", hsv(210, 0.3, 0.6), UIControlStateHighlighted, 0, 2.3, 0.64},
        {"highlighted, saturated", hsv(210, 0.31, 0.6), UIControlStateHighlighted, 0, 1.0, 0.4},
        {"selected as highlighted", hsv(210, 0.9, 0.6), UIControlStateSelected, 0, 1.0, 0.4},
    };
    for (const auto& c : cases) {
        // A nonzero addValue picks the adding branch, taking 0.19 to 0.39; otherwise the factors
        // apply, and the first row goes from saturation 0.5 and value 0.6 to 0.625 and 0.45. The
        // hue stays as it was in both.
        const Ref<UIColor> expected = c.addValue ? addHue(*c.tint, 0, 0, c.addValue)
                                                 : multiplyHue(*c.tint, 1, c.saturationFactor, c.valueFactor);
        EXPECT_EQ(rgbaOf(sheet->toolbarButtonColorWithTintColor(c.tint, c.state)), rgbaOf(expected)) << c.name;
    }
    // Disabled text keeps its white and fades through alpha, so the toolbar's own colour shows
    // through it.
    EXPECT_EQ(rgbaOf(sheet->toolbarButtonTextColorForState(UIControlStateDisabled)), "255,255,255@0.4");
    EXPECT_EQ(rgbaOf(sheet->toolbarButtonTextColorForState(UIControlStateHighlighted)), "255,255,255");
}

TEST(StyleSheet, SubclassAddsAndOverridesNames) {
    auto sheet = make<MarkupStyleSheet>();
    // An override of a stock colour reaches the stock styles built from it.
    EXPECT_EQ(describe(sheet->styleWithSelector("linkText:")), "text(204,26,26)");
    // The subclass's table hides the stock entry of the same name.
    EXPECT_EQ(describe(sheet->styleWithSelector("tabBar")), "fill(0,0,0)");
    // The hiding is local to the subclass: its table refers to the stock one and leaves the stock
    // entries as they were.
    EXPECT_EQ(describe(make<LTDefaultStyleSheet>()->styleWithSelector("tabBar")),
              "fill(119,140,168) > edges(nil|nil|118,118,118|nil)");

    // The "?" after each quote fill is the grey border, and the two in "inlineImage" are its
    // border and content link. "quotedRoot" must give the same chain as "quoted0", since both
    // entries name one method.
    const struct {
        const char* name;
        std::string chain;
    } markup[] = {
        {"quoted0", "padding(5,13,5,13) > rounded(6,6,6,6) > fill(230,237,245) > ?"},
        {"quoted1", "padding(5,13,5,13) > rounded(6,6,6,6) > fill(215,229,245) > ?"},
        {"quoted2", "padding(5,13,5,13) > rounded(6,6,6,6) > fill(200,221,245) > ?"},
        {"quotedRoot", "padding(5,13,5,13) > rounded(6,6,6,6) > fill(230,237,245) > ?"},
        {"searched", "text(255,0,0 14)"},
        {"signature", "text(85,85,85 10)"},
        {"inlineImage", "inset(5,5,5,5) > ? > ?"},
    };
    for (const auto& m : markup) EXPECT_EQ(describe(sheet->styleWithSelector(m.name)), m.chain) << m.name;
    // Only its presence is checked, as the shade is the platform's light gray and not a value set
    // by the sheet.
    EXPECT_TRUE(sheet->styleWithSelector("lightGray"));
    // The stock sheet knows none of them.
    EXPECT_FALSE(make<LTDefaultStyleSheet>()->styleWithSelector("quoted0"));
}

TEST(StyleSheet, StockImagesComeFromTheBundle) {
    Ref<UIImage> arrow = make<LTDefaultStyleSheet>()->tableRefreshHeaderArrowImage();
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->size().width, 23);
    EXPECT_EQ(arrow->size().height, 60);
    // The overflow images are named by styles through URLs, so a missing file would show up only
    // when drawing; here it is loaded directly.
    for (const char* name : {"overflowLeft.png", "overflowRight.png"})
        EXPECT_TRUE(UIImage::imageWithContentsOfFile(LTPathForBundleResource(std::string("Lattice.bundle/images/") + name)))
            << name;
}

namespace {

// Gives the same text to whichever link asks, so a chain with a text link has something to draw
// without a real view.
struct Caption : Object, LTStyleDelegate {
    std::string text;
    explicit Caption(std::string t) : text(std::move(t)) {}
    std::optional<std::string> textForLayerWithStyle(LTStyle&) override { return text; }
};

} // namespace

// Draws the listed stock styles in rows onto one picture. The picture is not compared with a
// stored one; the checks are that the lookups answer, that the rows fit, and that two pixels of
// the tab bar have the right colour.
TEST(StyleSheet, StockStylesGallery) {
    GlobalSheetReset reset;
    LTStyleSheet::setGlobalStyleSheet(nullptr);
    // Image links ask this lookup for their URLs. Bundle URLs are read from disk after substr(9)
    // cuts off the nine-character scheme, and others get no image, so nothing is fetched over a
    // network.
    LTImageStyle::setImageForURLLookup([](const std::string& url) -> Ref<UIImage> {
        return LTIsBundleURL(url) ? UIImage::imageWithContentsOfFile(LTPathForBundleResource(url.substr(9))) : nullptr;
    });
    auto sheet = LTStyleSheet::globalStyleSheet();
    // The states are the control state bits: 1 highlighted, 2 disabled, 4 selected. A null text
    // means the sample is drawn without a delegate.
    const struct {
        const char* selector;
        unsigned state;
        CGSize size;
        const char* text;
    } samples[] = {
        {"toolbarButton:", 0, {70, 30}, "Reply"},
        {"toolbarButton:", 1, {70, 30}, "Reply"},
        {"toolbarBackButton:", 0, {70, 30}, "Back"},
        {"toolbarForwardButton:", 0, {70, 30}, "Next"},
        {"toolbarRoundButton:", 0, {70, 30}, "Done"},
        {"blackToolbarButton:", 0, {70, 30}, "Edit"},
        {"blackToolbarForwardButton:", 4, {70, 30}, "Go"},
        {"blackToolbarRoundButton:", 2, {70, 30}, "Off"},
        {"grayToolbarButton:", 0, {70, 30}, "Gray"},
        {"searchTextField", 0, {150, 31}, nullptr},
        {"textBarTextField", 0, {150, 40}, nullptr},
        {"searchBar", 0, {150, 44}, nullptr},
        {"searchBarBottom", 0, {150, 44}, nullptr},
        {"blackSearchBar", 0, {150, 44}, nullptr},
        {"tableHeader", 0, {150, 22}, nullptr},
        {"pickerCell:", 0, {90, 28}, nullptr},
        {"pickerCell:", 4, {90, 28}, nullptr},
        {"searchTableShadow", 0, {150, 20}, nullptr},
        {"blackBezel", 0, {70, 70}, nullptr},
        {"whiteBezel", 0, {70, 70}, nullptr},
        {"blackBanner", 0, {150, 30}, "Banner"},
        {"miniBadge", 0, {30, 22}, "3"},
        {"badge", 0, {36, 26}, "12"},
        {"largeBadge", 0, {44, 30}, "99"},
        {"tabBar", 0, {150, 40}, nullptr},
        {"tabStrip", 0, {150, 40}, nullptr},
        {"tabGrid", 0, {150, 80}, nullptr},
        {"tabGridTabTopLeft:", 0, {75, 40}, "Top"},
        {"tabGridTabTopRight:", 4, {75, 40}, "Chosen"},
        {"tabGridTabLeft:", 0, {75, 40}, "Left"},
        {"tabGridTabCenter:", 0, {75, 40}, "Middle"},
        {"tab:", 0, {75, 40}, "Tab"},
        {"tab:", 4, {75, 40}, "Tab"},
        {"tabRound:", 0, {75, 40}, "Round"},
        {"tabRound:", 4, {75, 40}, "Round"},
        {"tabOverflowLeft", 0, {20, 40}, nullptr},
        {"tabOverflowRight", 0, {20, 40}, nullptr},
        {"linkText:", 1, {75, 20}, "a link"},
        {"linkHighlighted", 0, {75, 20}, nullptr},
        {"rounded", 0, {75, 40}, nullptr},
        {"postTextEditor", 0, {150, 40}, nullptr},
        {"photoCaption", 0, {150, 40}, "A caption"},
        {"photoStatusLabel", 0, {150, 50}, "Loading"},
        {"pageDot:", 0, {20, 20}, nullptr},
        {"pageDot:", 4, {20, 20}, nullptr},
        {"launcherCloseButton", 0, {30, 30}, nullptr},
        {"textBar", 0, {150, 44}, nullptr},
        {"textBarFooter", 0, {150, 44}, nullptr},
        {"textBarPostButton:", 0, {70, 36}, "Post"},
        {"textBarPostButton:", 1, {70, 36}, "Post"},
        {"textBarPostButton:", 2, {70, 36}, "Post"},
    };

    constexpr CGFloat width = 480, gap = 8;
    Canvas canvas(width, 680);
    // A grey ground rather than white, so that white fills, highlights and shadows stay visible in
    // the picture.
    canvas->setRGBFillColor(0.85, 0.85, 0.85, 1);
    canvas->fillRect(CGRectMake(0, 0, width, 680));
    // x and y are the top left corner of the next sample, and rowHeight is the tallest sample
    // placed so far in the current row.
    CGFloat x = gap, y = gap, rowHeight = 0;
    CGRect tabBarFrame{};
    for (const auto& s : samples) {
        // Starts a new row when the sample would cross the right edge. The 70-wide buttons advance
        // by 78: the sixth sits at 398 and ends at 468, but the seventh would end at 546, so it
        // moves to x = 8, y = 8 + 30 + 8 = 46.
        if (x + s.size.width > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        Ref<LTStyle> style = sheet->styleWithSelector(s.selector, s.state);
        ASSERT_TRUE(style) << s.selector;
        // Kept in a local so that it lives until the draw below has asked it for its text.
        auto owner = s.text ? make<Caption>(s.text) : nullptr;
        auto context = make<LTStyleContext>();
        context->setDelegate(owner);
        const CGRect frame = CGRectMake(x, y, s.size.width, s.size.height);
        // Compares the characters; comparing the two char pointers directly would test addresses.
        // The frame is kept for the pixel checks after the loop.
        if (std::string_view(s.selector) == "tabBar") tabBarFrame = frame;
        // Both frames start out equal, as a view would set them, and the links then move them in
        // as they draw.
        context->setFrame(frame);
        context->setContentFrame(frame);
        style->draw(*context);
        x += s.size.width + gap;
        rowHeight = std::max(rowHeight, s.size.height);
    }
    LTImageStyle::setImageForURLLookup(nullptr);
    // Samples below the canvas would be cut off without any other sign, so adding styles to the
    // table may mean raising the height of 680 here and where the canvas is made.
    ASSERT_LT(y + rowHeight, 680);

    // The tab bar is its tint, with the darker edge along its bottom.
    EXPECT_TRUE(pixelNear(canvas.at(int(tabBarFrame.origin.x + 20), int(tabBarFrame.origin.y + 10)),
                          {119, 140, 168, 255}));
    // The last pixel row inside the frame is one above its lower bound, and that is where the
    // bottom edge is drawn.
    EXPECT_TRUE(pixelNear(canvas.at(int(tabBarFrame.origin.x + 20), int(CGRectGetMaxY(tabBarFrame) - 1)),
                          {118, 118, 118, 255}, 4));

    const std::string file = test::picturePath("stock-sheet.png");
    const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(canvas->makeImage()));
    ASSERT_TRUE(png);
    // Binary mode keeps the PNG bytes as they are on platforms that would otherwise translate line
    // endings.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}
