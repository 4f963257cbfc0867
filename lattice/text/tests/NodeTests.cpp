/*
 * These tests build node trees by hand or parse them from markup, then check the links between
 * nodes and the text, markup and descriptions written from them. Helpers flatten a child list, a
 * top-level chain or the picture addresses of a tree into plain strings, so that one comparison
 * covers both content and order. The round-trip tests parse markup, write it out again and parse
 * the result, expecting the same words or addresses. The last tests cover layout being marked
 * stale when text is added, and the freeing of very long and very deep trees.
 */
#include "lattice/text/tests/TextTestSupport.h"

using namespace zd;
using namespace zd::test;

namespace {

// Walks the sibling links from the first child, so a child missing from the chain is missing here
// too. An element with children of its own gives one entry, its whole inner text.
std::vector<std::string> childTexts(const LTStyledElement& element) {
    std::vector<std::string> out;
    for (Ref<LTStyledNode> node = element.firstChild(); node; node = node->nextSibling()) out.push_back(node->outerText());
    return out;
}

// A null text gives an empty string, so a failed parse shows up as a mismatch rather than a crash.
std::string chainText(const Ref<LTStyledText>& text) {
    std::string out;
    for (LTStyledNode* node = text ? text->rootNode().get() : nullptr; node; node = node->nextSibling().get())
        out += node->outerText();
    return out;
}

} // namespace

TEST(StyledNode, ChildrenKeepTheirChainLastChildAndParent) {
    auto element = make<LTStyledBlock>();
    element->addText("a");
    // The node added already has a sibling, so the whole chain must be taken in: both nodes need
    // their parent set, and the last child must become "c", not "b".
    element->addChild(make<LTStyledTextNode>("b", make<LTStyledTextNode>("c")));
    EXPECT_EQ(childTexts(*element), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(element->lastChild()->outerText(), "c");
    for (Ref<LTStyledNode> node = element->firstChild(); node; node = node->nextSibling())
        EXPECT_EQ(node->parentNode(), element);

    // Holding a reference keeps the replaced node alive, so its links can be checked afterwards.
    // Both must be cleared, or it would still lead into a list it has left.
    auto b = element->firstChild()->nextSibling();
    element->replaceChild(b, make<LTStyledTextNode>("B"));
    EXPECT_EQ(childTexts(*element), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_FALSE(b->parentNode());
    EXPECT_FALSE(b->nextSibling());

    // Replacing the end of the list must move the last child along with it: first to "C", then,
    // when null removes that node, back to "B".
    element->replaceChild(element->lastChild(), make<LTStyledTextNode>("C"));
    EXPECT_EQ(element->lastChild()->outerText(), "C");
    element->replaceChild(element->lastChild(), nullptr);
    EXPECT_EQ(childTexts(*element), (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(element->lastChild()->outerText(), "B");
    // Two nodes are left, "a" and "B", and each call removes the current first. Both ends must
    // then be null, so that the next addText starts a new list instead of linking onto a removed
    // node.
    element->replaceChild(element->firstChild(), nullptr);
    element->replaceChild(element->firstChild(), nullptr);
    EXPECT_FALSE(element->firstChild());
    EXPECT_FALSE(element->lastChild());
    element->addText("again");
    EXPECT_EQ(childTexts(*element), (std::vector<std::string>{"again"}));
    EXPECT_EQ(element->firstChild()->parentNode(), element);
}

TEST(StyledNode, TextsMarkupDescriptionsAndSearches) {
    auto quote = LTStyledElement::withText<LTStyledBlock>("quoted ");
    quote->setClassName(std::string("quoted0"));
    auto bold = LTStyledElement::withText<LTStyledBoldNode>("bold");
    quote->addChild(bold);
    auto link = LTStyledLinkNode::withText("here", "zd://x");
    auto image = make<LTStyledImageNode>("http://p.example/a.png?x=1&y=\"2\"");
    quote->setNextSibling(link);
    link->setNextSibling(image);

    EXPECT_EQ(quote->outerText(), "quoted bold");
    // Unlike outerText, which stops at the quote's own content, outerHTML carries on through the
    // siblings that follow, here the link and the picture.
    EXPECT_EQ(quote->outerHTML(),
              "<div>quoted <div>bold</div></div><div>here</div><img src=\"http://p.example/a.png?x=1&amp;y=&quot;2&quot;\"/>");
    EXPECT_EQ(make<LTStyledBlock>()->outerHTML(), "<div/>");
    EXPECT_EQ(bold->description(), "*bold*");
    EXPECT_EQ(LTStyledElement::withText<LTStyledItalicNode>("it")->description(), "/it/");
    EXPECT_EQ(link->description(), "<here>");
    EXPECT_EQ(image->description(), "(http://p.example/a.png?x=1&y=\"2\")");

    EXPECT_EQ(bold->firstChild()->ancestorOrSelfWithClass<LTStyledBlock>(), quote);
    EXPECT_EQ(bold->ancestorOrSelfWithClass<LTStyledBoldNode>(), bold);
    // The link follows the quote as a sibling and is not inside it, so the search upwards finds
    // nothing.
    EXPECT_FALSE(link->ancestorOrSelfWithClass<LTStyledBlock>());
    EXPECT_EQ(link->parentNode(), nullptr);

    auto outer = make<LTStyledBlock>();
    auto inner = make<LTStyledInline>();
    inner->setClassName(std::string("searched"));
    auto later = make<LTStyledInline>();
    later->setClassName(std::string("searched"));
    outer->addChild(inner);
    outer->setNextSibling(later);
    auto text = make<LTStyledText>(outer);
    EXPECT_EQ(text->getElementByClassName("searched"), inner); // depth first
    EXPECT_FALSE(text->getElementByClassName("missing"));
}

TEST(StyledNode, MarkupWrittenFromTextReadsBackAsTheSameText) {
    // Text whose characters mean something in markup; the second column is
    // what the post reads as, before and after the round trip.
    const std::pair<const char*, const char*> cases[] = {
        {"a &lt; b &amp;&amp; c &gt; d", "a < b && c > d"},
        {"<<o>o", "<o"},
        {"<![CDATA[<i>x</i>]]> after", "<i>x</i> after"},
        {"&amp;lt; stays a word", "&lt; stays a word"},
        {"tail &#24e &#1; &bogus;", "tail &#24e &#1; &bogus;"},
        {"line&#13;feed", "line\rfeed"},
        {"<b>Tom &amp; <i>Jerry</i></b> <img src=\"p.png\">http://x.example/?a&amp;b &lt;end&gt;",
         "Tom & Jerry http://x.example/?a&b <end>"},
    };
    for (const auto& [markup, words] : cases) {
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup);
        ASSERT_TRUE(text) << markup;
        EXPECT_EQ(chainText(text), words) << markup;
        // Writing from the root node covers the whole chain. Escaping matters here: the words
        // "&lt; stays a word" must be written with the ampersand as an entity, or the second
        // reading would turn them into "< stays a word".
        const std::string kept = text->rootNode()->outerHTML();
        EXPECT_EQ(chainText(LTStyledText::textFromXHTML(kept)), words) << markup << " kept as " << kept;
    }
}

namespace {

// The addresses of the pictures in the tree, in order.
void collectImageURLs(const LTStyledNode* node, std::vector<std::string>& out) {
    // Siblings are looped over and only children recurse, so an element's pictures come before
    // those of the nodes after it.
    for (; node; node = node->nextSibling().get()) {
        if (auto* image = dynamic_cast<const LTStyledImageNode*>(node)) out.push_back(image->URL());
        if (auto* element = dynamic_cast<const LTStyledElement*>(node)) collectImageURLs(element->firstChild().get(), out);
    }
}

std::vector<std::string> imageURLs(const Ref<LTStyledText>& text) {
    std::vector<std::string> out;
    if (text) collectImageURLs(text->rootNode().get(), out);
    return out;
}

} // namespace

TEST(StyledNode, MarkupWrittenFromPicturesReadsBackAsTheSameAddresses) {
    const std::string addresses[] = {
        "http://p.example/a\u2013b\u2019c\u20ac.png", // dash, apostrophe, euro sign
        "http://p.example/caf\u00e9 \u00a0\u00a9.png",
        "http://p.example/a.png?x=1&y=\"2\"&z=<3>&amp;",
        "http://p.example/tab\tline\nreturn\r.png",
        "http://p.example/'quoted'&#38;&lt;.png",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        auto image = make<LTStyledImageNode>(address);
        Ref<LTStyledText> read = LTStyledText::textFromXHTML(image->outerHTML());
        EXPECT_EQ(imageURLs(read), std::vector<std::string>{address}) << image->outerHTML();
        // A picture read from a post, kept and read again.
        Ref<LTStyledText> text = LTStyledText::textFromXHTML("<zdimg src=\"" + image->outerHTML().substr(10));
        // The substr above cuts the ten characters of the img tag up to its opening quote, so the
        // same escaped address is read from a zdimg tag. Asserting the address first keeps the
        // next comparison from passing on two empty lists.
        ASSERT_EQ(imageURLs(text), std::vector<std::string>{address});
        EXPECT_EQ(imageURLs(LTStyledText::textFromXHTML(text->rootNode()->outerHTML())), imageURLs(text));
    }
}

TEST(StyledNode, TheTopLevelChainGrowsAndLaysOutAgain) {
    auto text = make<LTStyledText>();
    text->addText("b");
    text->addChild(make<LTStyledTextNode>("c"));
    // Index 0 makes a new head, giving a, b, c; index 2 then puts "x" before the node at that
    // place, giving a, b, x, c.
    text->insertChild(make<LTStyledTextNode>("a"), 0);
    text->insertChild(make<LTStyledTextNode>("x"), 2);
    EXPECT_EQ(dump(text), "'a' 'b' 'x' 'c'");
    EXPECT_EQ(text->description(), "a");
    text->setWidth(100);
    EXPECT_GT(text->height(), 0);
    EXPECT_FALSE(text->needsLayout());
    text->addText("more");
    EXPECT_TRUE(text->needsLayout());
}

TEST(StyledNode, LongChainsAndDeepTreesAreFreedWithoutRecursion) {
    // Either would overflow the stack if freeing recursed.
    auto first = make<LTStyledTextNode>("0");
    // A plain pointer is enough, as each node is kept alive by the one before it and the head by
    // first.
    LTStyledNode* last = first.get();
    for (int i = 0; i < 300000; ++i) {
        auto next = make<LTStyledTextNode>("n");
        last->setNextSibling(next);
        last = next.get();
    }
    // Drops the only outside reference to the chain, which frees every node in it; last must not
    // be used from here on.
    first.reset();

    auto root = make<LTStyledBlock>();
    Ref<LTStyledElement> deepest = root;
    for (int i = 0; i < 300000; ++i) {
        auto child = make<LTStyledBlock>();
        deepest->addChild(child);
        deepest = child;
    }
    // A node held elsewhere survives its tree.
    Ref<LTStyledElement> kept = deepest;
    // Leaves kept as the one outside reference to the innermost block, so resetting the root frees
    // all the blocks above it. Its parent link must then read as null, not name a freed block.
    deepest.reset();
    root.reset();
    EXPECT_FALSE(kept->parentNode());
    kept->addText("still usable");
    EXPECT_EQ(kept->outerText(), "still usable");
}
