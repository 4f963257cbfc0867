/*
 * Feeds markup to LTStyledText and checks the node tree that comes out: which elements, text runs,
 * line breaks and pictures stand in it, and in what order. Table-driven tests write the tree out
 * with dump and compare it with an expected string, while the others walk from the root node
 * through children and siblings to read colours, sizes and addresses that the dump does not spell
 * out. Screen profile and affiliate address are set through static calls, so within a test the
 * checks that rely on the earlier setting come before the call that changes it.
 */
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/core/LTStringAdditions.h"
#include "platform/graphics/UIColor.h"

using namespace zd;
using namespace zd::test;

namespace {

// One row of a table: the input and the dump expected of it. In a dump a text run is quoted, LB is
// a line break, a class follows a dot, an address stands in parentheses and children stand in
// square brackets, so a(u)['t'] is a link to u holding the text t. Siblings are parted by a space.
struct Case {
    const char* markup;
    const char* tree;
};

using ParserTest = StyledTextTest;

} // namespace

TEST_F(ParserTest, MarkupBecomesNodeTrees) {
    const Case cases[] = {
        {"plain", "'plain'"},
        {"a <b>bold</b> and <i>italic</i>", "'a ' b['bold'] ' and ' i['italic']"},
        {"<div class=\"quoted0\">q <span class=searched>hit</span></div>after",
         "div.quoted0['q ' span.searched['hit']] 'after'"},
        {"<p>para</p><spoiler>hidden</spoiler>", "div['para'] div['hidden']"},
        {"<a href=\"http://x.example/t\">link</a>", "a(http://x.example/t)['link']"},
        {"<button href='zd://pm/3'>Reply</button>", "button(zd://pm/3)['Reply']"},
        {"<zdimg src=\"bundle://smile.png\" width=\"20\" height=\"19\"></zdimg>:)", "img(bundle://smile.png) ':)'"},
        // An unclosed picture hides nothing after it.
        {"before <zdimg src=\"x\">after <b>tail</b>", "'before ' img(x) 'after ' b['tail']"},
        {"<b>a<zdimg src=\"x\">b</b>c", "b['a' img(x) 'b'] 'c'"},
        // Tags posts do not use are dropped and their text kept; formatting
        // goes on after them.
        {"<b>bold <u>under</u> still</b> plain", "b['bold ' 'under' ' still'] ' plain'"},
        {"<table><tr><td>cell</td></tr></table>", "'cell'"},
        // Pictures gather on their own lines after the run they stood in;
        // two in a row share the pair of line breaks.
        {"one <img src=\"a.png\"> two", "'one ' LB img(a.png) LB ' two'"},
        {"a<img src=1.png><img src=2.png>b", "'a' LB img(1.png) img(2.png) LB 'b'"},
        {"<b>x<img src=1.png></b>", "b['x' LB img(1.png) LB]"},
        {"end <img src=last.png>", "'end ' LB img(last.png) LB"},
        // Autolinking: "http://" up to the next space; not https, not inside
        // a link; the search ignores case.
        {"see http://x.example/p?q=1 now", "'see ' a(http://x.example/p?q=1)['http://x.example/p?q=1'] ' now'"},
        {"HTTP://UP.EXAMPLE", "a(HTTP://UP.EXAMPLE)['HTTP://UP.EXAMPLE']"},
        {"safe https://s.example/ here", "'safe https://s.example/ here'"},
        {"<a href=\"u\">http://inner.example</a>", "a(u)['http://inner.example']"},
        {"http://a.example\thttp://b.example", "a(http://a.example\thttp://b.example)['http://a.example\thttp://b.example']"},
        {"", "(none)"},
    };
    // The markup is printed on failure because the rows share this one line, which alone would not
    // tell which of them broke.
    for (const Case& c : cases) EXPECT_EQ(dump(LTStyledText::textFromXHTML(c.markup)), c.tree) << c.markup;
}

TEST_F(ParserTest, LineBreaksAreKeptAtMostTwoInARow) {
    // Four breaks between two words come out as two, and a newline counts as a break just as <br>
    // does.
    const Case cases[] = {
        {"word<br><br><br><br>word", "'word' LB LB 'word'"},
        {"one<br/>two<br />three", "'one' LB 'two' LB 'three'"},
        {"a\nb", "'a' LB 'b'"},
        // A line break while pictures wait is dropped: the pictures bring
        // their own.
        {"x<img src=p.png><br>y", "'x' LB img(p.png) LB 'y'"},
        {"see http://a.example\nnext", "'see ' a(http://a.example)['http://a.example'] LB 'next'"},
    };
    // The flags turn on line breaks and then link finding. The last row needs both: the newline
    // has to end the address as well as become a break, or "next" would be drawn into the link.
    for (const Case& c : cases) EXPECT_EQ(dump(LTStyledText::textFromXHTML(c.markup, true, true)), c.tree) << c.markup;

    // Off, newlines stay in the text.
    EXPECT_EQ(dump(LTStyledText::textFromXHTML("a<br>b", false, false)), "'a' '\n' 'b'");
    // Plain text: a carriage return and a line feed are one break, as
    // everywhere text is shown (HardBreak.h); a carriage return alone is one.
    EXPECT_EQ(dump(LTStyledText::textWithURLs("a\r\nb", true)), "'a' LB 'b'");
    // A carriage return joins only with a line feed after it, so two carriage returns stay two
    // breaks.
    EXPECT_EQ(dump(LTStyledText::textWithURLs("a\r\rb", true)), "'a' LB LB 'b'");
    // With the second argument left out, addresses are still found and linked.
    EXPECT_EQ(dump(LTStyledText::textWithURLs("go http://x.example")), "'go ' a(http://x.example)['http://x.example']");
}

TEST_F(ParserTest, BrokenMarkupNeverCostsTheRestOfThePost) {
    // In the crossed row, </b> closes the open <i> along with the <b>, so the later </i> matches
    // nothing and is dropped, and " tags end" becomes one plain run. A tag cut off by the end of
    // the input vanishes, but the text before it stays.
    const Case cases[] = {
        {"Tom & Jerry <b>bold</b>", "'Tom & Jerry ' b['bold']"},
        {"a < b and c<3 <i>it</i>", "'a < b and c<3 ' i['it']"},
        {"&bogus; &eacute;&nbsp;&lt;&amp;&quot;", "'&bogus; é <&\"'"},
        {"<b>never closed <i>nor this", "b['never closed ' i['nor this']]"},
        {"stray </b>end</div> tags", "'stray end tags'"},
        {"<b><i>crossed</b> tags</i> end", "b[i['crossed']] ' tags end'"},
        {"<a href=\"x\" href=\"y\" title>first wins</a>", "a(x)['first wins']"},
        {"<a href='q&amp;a?x=1&y=\"2\"'>t</a>", "a(q&a?x=1&y=\"2\")['t']"},
        {"cut <b", "'cut '"},
        {"bad \xff byte", "'bad \xEF\xBF\xBD byte'"},
    };
    // Both flags are off so that the trees show tag and entity handling alone.
    for (const Case& c : cases) EXPECT_EQ(dump(LTStyledText::textFromXHTML(c.markup, false, false)), c.tree) << c.markup;
}

TEST_F(ParserTest, DeepNestingIsBoundedAndKeepsTheText) {
    std::string markup;
    // The divs are never closed, so each would nest in the one before it and the tree would be
    // 1000 levels deep without a bound.
    for (int i = 0; i < 1000; ++i) markup += "<div class=\"quoted" + std::to_string(i % 3) + "\">level ";
    markup += "deepest";
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup);
    ASSERT_TRUE(text);
    int depth = 0;
    std::string words;
    // Goes down one level per turn, gathering the text runs of an element before entering the last
    // element nested in it. Past the bound the remaining text lies in the deepest element, so the
    // words still come out in reading order.
    for (auto element = std::dynamic_pointer_cast<LTStyledElement>(text->rootNode()); element;) {
        ++depth;
        Ref<LTStyledElement> inner;
        for (Ref<LTStyledNode> child = element->firstChild(); child; child = child->nextSibling()) {
            if (auto run = std::dynamic_pointer_cast<LTStyledTextNode>(child)) words += run->text();
            if (auto nested = std::dynamic_pointer_cast<LTStyledElement>(child)) inner = nested;
        }
        element = inner;
    }
    // The range leaves the exact bound free to change, while still demanding real nesting and far
    // fewer levels than the 1000 asked for.
    EXPECT_GE(depth, 100);
    EXPECT_LE(depth, 200);
    EXPECT_TRUE(words.ends_with("deepest")) << words.substr(words.size() - 40);
    // "level " holds one v and "deepest" none, so counting that letter counts the levels.
    EXPECT_EQ(std::count(words.begin(), words.end(), 'v'), 1000); // every "level " kept

    text->setWidth(320);
    EXPECT_GT(text->height(), 0);
}

TEST_F(ParserTest, ColoursAreSevenCharacterHexOnly) {
    // Gives null when there is no element, no style on it or no colour in the style, so a refused
    // value passes whichever way the parser drops it.
    auto colourOf = [](const char* value) -> Ref<UIColor> {
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(std::string("<color color=\"") + value + "\">c</color>");
        auto element = std::dynamic_pointer_cast<LTStyledElement>(text->rootNode());
        auto style = element ? std::dynamic_pointer_cast<LTTextStyle>(element->styleNode()) : nullptr;
        return style ? style->color() : nullptr;
    };
    Ref<UIColor> orange = colourOf("#ff8000");
    ASSERT_TRUE(orange);
    CGFloat r, g, b, a;
    ASSERT_TRUE(orange->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 1);
    // 0x80 is 128, and 128 / 255 has no exact binary form, hence a tolerance here and exact checks
    // for 0 and 1.
    EXPECT_NEAR(g, 128 / 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(b, 0);
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_FALSE(colourOf("red"));
    EXPECT_FALSE(colourOf("#f00"));
    EXPECT_FALSE(colourOf(""));
    // Text after a coloured run is not coloured.
    EXPECT_EQ(dump(LTStyledText::textFromXHTML("<color color=\"#00ff00\">g</color> rest")), "span+style['g'] ' rest'");
}

TEST_F(ParserTest, PostImagesUseThumbnailsAndCarryTheSeed) {
    // Each entry pairs a full-size address with its thumbnail; the markup names the full-size one.
    std::vector<LTPostImage> images{{"http://f.example/full.jpg", "http://f.example/thumb.jpg"}};
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(
        "<img src=\"http://f.example/full.jpg\" width=\"12.5\"><img src=\"http://f.example/other.jpg\">", false, true,
        77, images, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(text);
    std::vector<Ref<LTStyledImageNode>> found;
    // Line breaks stand among the pictures at the top level, so the walk picks out image nodes by
    // type.
    for (Ref<LTStyledNode> node = text->rootNode(); node; node = node->nextSibling())
        if (auto image = std::dynamic_pointer_cast<LTStyledImageNode>(node)) found.push_back(image);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->URL(), "http://f.example/thumb.jpg");
    EXPECT_EQ(found[0]->originalURL(), "http://f.example/full.jpg");
    EXPECT_EQ(found[0]->width(), 12.5);
    EXPECT_EQ(found[0]->height(), 90); // the default where none is given
    EXPECT_EQ(found[0]->seed(), 77u);
    EXPECT_EQ(found[0]->className(), "inlineImage");
    // A picture missing from the list keeps its own address for both.
    EXPECT_EQ(found[1]->URL(), "http://f.example/other.jpg");
    EXPECT_EQ(found[1]->originalURL(), "http://f.example/other.jpg");

    // Without the post's image list the address is the picture's own.
    Ref<LTStyledText> plain = LTStyledText::textFromXHTML("<img src=\"http://f.example/full.jpg\">");
    // The root here is the line break set before the picture, so the picture is its next sibling.
    auto image = std::dynamic_pointer_cast<LTStyledImageNode>(plain->rootNode()->nextSibling());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->originalURL(), "");
}

TEST_F(ParserTest, SizedImagesAreCappedAtTheScreenWidth) {
    auto sized = [](const char* attributes) {
        // Unlike <img>, <zdimg> brings no line breaks, so the picture itself is the root.
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(std::string("<zdimg src=\"bundle://s.png\" ") + attributes + "></zdimg>");
        return std::dynamic_pointer_cast<LTStyledImageNode>(text->rootNode());
    };
    auto wide = sized("width=\"2000\" height=\"50\"");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 300); // 320 points less 20
    EXPECT_EQ(wide->height(), 50);
    // Without sizes in the markup both read 0, where an <img> without a height gets 90.
    auto unsized = sized("class=\"smiley\"");
    EXPECT_EQ(unsized->width(), 0);
    EXPECT_EQ(unsized->height(), 0);
    EXPECT_EQ(unsized->className(), "smiley");

    UIDevice::setProfile(UIDeviceProfile::tablet());
    // The cap follows the current profile: 768 points less 20.
    EXPECT_EQ(sized("width=\"2000\"")->width(), 748);
    EXPECT_EQ(make<LTStyledImageNode>("x")->width(), 180);
}

TEST_F(ParserTest, LinksGoThroughTheAffiliateServiceOnlyWhenAllIsSet) {
    auto hrefOf = [](const char* href, std::optional<std::string> subID, std::optional<std::string> key,
                     std::optional<std::string> forum) {
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(std::string("<a href=\"") + href + "\">t</a>", false, true,
                                                             0, std::nullopt, subID, key, forum);
        return std::dynamic_pointer_cast<LTStyledLinkNode>(text->rootNode())->URL();
    };
    // The address has its own ?, & and a space, so it survives as one query value only if it is
    // escaped when put into the service's address.
    const char* shop = "http://shop.example/item?id=7&ref=a b";
    // No service configured: nothing is rewritten.
    EXPECT_EQ(hrefOf(shop, "sub", "key", "http://forum.example/"), shop);

    LTStyledTextParser::setAffiliateServiceURL("https://aff.example");
    const std::string rewritten = hrefOf(shop, "sub", "key", "http://forum.example/");
    const std::string prefix = "https://aff.example/api/click?";
    ASSERT_TRUE(rewritten.starts_with(prefix)) << rewritten;
    // Decoding the query again checks the values without fixing the order of the parameters or the
    // way they are escaped.
    Dictionary query = queryDictionaryUsingEncoding(std::string_view(rewritten).substr(prefix.size()), UTF8StringEncoding);
    EXPECT_EQ(query["key"].string(), "key");
    EXPECT_EQ(query["out"].string(), shop);
    EXPECT_EQ(query["subId"].string(), "sub");
    EXPECT_EQ(query["loc"].string(), "http://forum.example/");

    // An address with the zd scheme stays as it is even with everything set.
    EXPECT_EQ(hrefOf("zd://threadTableView/5", "sub", "key", "http://forum.example/"), "zd://threadTableView/5");
    // Each of these leaves out one of the three values, and any one missing is enough to keep the
    // link unchanged.
    EXPECT_EQ(hrefOf(shop, std::nullopt, "key", "http://forum.example/"), shop);
    EXPECT_EQ(hrefOf(shop, "sub", std::nullopt, "http://forum.example/"), shop);
    EXPECT_EQ(hrefOf(shop, "sub", "key", std::nullopt), shop);
}
