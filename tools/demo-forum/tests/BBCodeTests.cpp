// Post sources become the markup the client parses: nothing a member types
// may turn into markup of its own or a link to anything but the web.

#include "tools/demo-forum/detail/BBCode.h"

#include <gtest/gtest.h>

namespace zd::demo {
namespace {

// Some cases pin choices that are easy to upset. In the crossed tags, [/b] first closes the [i]
// inside it, so the later [/i] has nothing to close and stays as text. A refused link loses its
// tags but keeps its words, while a refused colour stays as typed. Quote classes stop at quoted2,
// so the third and fourth levels share it.
TEST(BBCodeTest, RendersTheTagsMembersUseAndEscapesEverythingElse) {
    struct Case {
        const char *source, *markup;
    } cases[] = {
        {"a < b & \"c\" > d", "a &lt; b &amp; &quot;c&quot; &gt; d"},
        {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
        {"[b]bold[/b] and [I]italic[/I]", "<b>bold</b> and <i>italic</i>"},
        {"[u]under[/u]", "under"},
        {"[b]never closed", "<b>never closed</b>"},
        {"stray [/i] close", "stray [/i] close"},
        {"[b][i]crossed[/b][/i]", "<b><i>crossed</i></b>[/i]"},
        {"[color=#2e7d32]green[/color]", "<color color=\"#2e7d32\">green</color>"},
        {"[color=red]named[/color]", "[color=red]named[/color]"},
        {"[spoiler]hidden[/spoiler]", "<spoiler>hidden</spoiler>"},
        {"[url=https://example.org/a?b=1&c=2]site[/url]", "<a href=\"https://example.org/a?b=1&amp;c=2\">site</a>"},
        {"[url]http://example.org/[/url]", "<a href=\"http://example.org/\">http://example.org/</a>"},
        {"[url=javascript:alert(1)]click[/url]", "click"},
        {"[url=zd://profile/1]me[/url]", "me"},
        {"[img]http://example.org/a\" onload=\"x.png[/img]", "http://example.org/a&quot; onload=&quot;x.png"},
        {"[quote=odette]inner[/quote]", "<div class=\"quoted0\"><b>odette wrote:</b>\ninner</div>"},
        {"[QUOTE=\"demo\"]typed by the client[/QUOTE]", "<div class=\"quoted0\"><b>demo wrote:</b>\ntyped by the client</div>"},
        {"[quote=<b>]x[/quote]", "<div class=\"quoted0\"><b>&lt;b&gt; wrote:</b>\nx</div>"},
        {"[quote][quote][quote][quote]deep[/quote][/quote][/quote][/quote]",
         "<div class=\"quoted0\"><div class=\"quoted1\"><div class=\"quoted2\"><div class=\"quoted2\">deep</div></div>"
         "</div></div>"},
        {"[b]unfinished tag [url=https://example.org", "<b>unfinished tag [url=https://example.org</b>"},
    };
    // The source is printed with a failure, as the cases have no names.
    for (const Case& c : cases) EXPECT_EQ(renderBBCode(c.source).markup, c.markup) << c.source;
}

TEST(BBCodeTest, CollectsImagesInOrderAndWritesHtmlForTheWebView) {
    // The ftp picture is refused: its address stays in the text and is not collected.
    RenderedText text = renderBBCode("one [img]http://h/1.png[/img]\ntwo [img]https://h/2.png[/img][img]ftp://h/3[/img]");
    EXPECT_EQ(text.images, (std::vector<std::string>{"http://h/1.png", "https://h/2.png"}));
    EXPECT_EQ(text.markup, "one <img src=\"http://h/1.png\"/>\ntwo <img src=\"https://h/2.png\"/>ftp://h/3");

    // The Html flavour differs from the default: line breaks become tags, and colours and spoilers
    // become ordinary elements with a style or a class.
    EXPECT_EQ(renderBBCode("a\n[color=#ff0000]b[/color]\n[spoiler]c[/spoiler]", Flavour::Html).markup,
              "a<br/><span style=\"color:#ff0000\">b</span><br/><div class=\"spoiler\">c</div>");
}

TEST(BBCodeTest, PreviewsDropQuotesTagsAndPicturesAndCutAtCharacters) {
    // The line break and the double spaces, including those left around the dropped picture,
    // shrink to single spaces.
    EXPECT_EQ(previewText("[quote=a]hidden[/quote]\nVisible  [b]text[/b] [img]http://h/p.png[/img] end", 100),
              "Visible text end");
    EXPECT_EQ(previewText("[url=https://example.org]linked words[/url]", 100), "linked words");
    // The limit counts characters and not bytes: each letter here takes two bytes, so three
    // letters are six bytes. The dots come on top of the limit.
    EXPECT_EQ(previewText("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 tail", 3), "\xc3\xa9\xc3\xa9\xc3\xa9...");
    // Text exactly as long as the limit is not cut and gets no dots.
    EXPECT_EQ(previewText("exact", 5), "exact");
    EXPECT_EQ(previewText("", 5), "");
}

} // namespace
} // namespace zd::demo
