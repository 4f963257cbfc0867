/*
 * Checks that markup is reduced to its text, both through a stripper object and through
 * stringByRemovingHTMLTags, and that the entity table behind it is complete and shared. Tags
 * disappear without leaving a space, known entities become characters, and what cannot be read as
 * either stays as written, so that no text is lost. One stripper parses many texts in turn, which
 * also shows that nothing carries over from one parse to the next. The final test releases the
 * shared table and checks that a new one takes its place.
 */
#include "lattice/core/LTEntityTables.h"
#include "lattice/core/LTMarkupStripper.h"
#include "lattice/core/LTStringAdditions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace zd;

TEST(MarkupStripper, DropsTagsAndKeepsText) {
    struct Case {
        const char* markup;
        const char* text;
    };
    // A ">" inside a quoted attribute value does not end the tag, as the img case shows. End tags
    // need not match their start tags, and a tag cut off by the end of the text is dropped, while
    // CDATA content is kept literally, "<" and "&" included.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a <b>bold</b> word", "a bold word"},
        {"<div class=\"quote\"><i>nested <u>deep</u></i> out</div>", "nested deep out"},
        {"line<br>next<br/>last<br />", "linenextlast"},
        {"<img src=\"a.png\" alt='x > y'>after", "after"},
        {"<font size=2 color=red>unquoted</font>", "unquoted"},
        {"<b><i>crossed</b> tags</i> end", "crossed tags end"},
        {"<b>unclosed <i>tags", "unclosed tags"},
        {"stray </b>end tag</i> and </x> wrapper", "stray end tag and  wrapper"},
        {"<o:p>office</o:p> markup", "office markup"},
        {"<!-- hidden -- comment -->shown", "shown"},
        {"<![CDATA[a < b & c]]> d", "a < b & c d"},
        {"<?php echo 1; ?>text", "text"},
        {"<B>Upper</b> case", "Upper case"},
        {"tail <b", "tail "},
        {"a\r\nb", "a\nb"},
    };
    LTMarkupStripper stripper;
    for (const Case& c : cases) EXPECT_EQ(stripper.parse(c.markup), c.text) << c.markup;
}

TEST(MarkupStripper, ResolvesEntitiesAndKeepsWhatIsNotOne) {
    struct Case {
        const char* markup;
        const char* text;
    };
    // References to 0, to the surrogate D800 and to anything above 10FFFF name no valid character
    // and stay as text, as does an entity without its semicolon. A "<" followed by a space or a
    // digit starts no tag.
    const Case cases[] = {
        {"caf&eacute;", "café"},
        {"a&nbsp;b", "a b"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;", "<b> & \"q\" '"},
        {"&#233;&#xE9;&#XE9;", "ééé"},
        // Only a line end written out is read as "\n"; a reference keeps it.
        {"a&#13;b&#xD;&#10;c", "a\rb\r\nc"},
        {"&copy; &yuml; &iexcl;", "© ÿ ¡"},
        // A bare ampersand or an unknown entity stays as text, and nothing
        // after it is lost.
        {"Tom & Jerry &eacute;", "Tom & Jerry é"},
        {"R&D", "R&D"},
        {"&foo; and &eacute;", "&foo; and é"},
        {"&shy;&euro;&hellip;", "&shy;&euro;&hellip;"}, // outside the Latin-1 table
        {"&#0;&#xD800;&#x110000; ok", "&#0;&#xD800;&#x110000; ok"},
        {"&eacute", "&eacute"},
        {"&#;&#x;&", "&#;&#x;&"},
        {"a < b and c<3 &eacute;", "a < b and c<3 é"},
        {"x > y ]]> z", "x > y ]]> z"},
        {"<b>mismatched</i> &eacute; &amp; after", "mismatched é & after"},
    };
    LTMarkupStripper stripper;
    for (const Case& c : cases) EXPECT_EQ(stripper.parse(c.markup), c.text) << c.markup;
}

TEST(MarkupStripper, LoadsNoDeclarationsAndNoExternalEntities) {
    const std::string secret = "/tmp/lattice-core-stripper-secret.txt";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the markup that points to it is parsed.
    std::ofstream(secret) << "SECRET";
    std::string markup = "<!DOCTYPE x [<!ENTITY e SYSTEM \"file://" + secret +
                         "\"><!ENTITY i \"inner\">]>&e;&i;<x>&e;</x> end";
    std::string text = stringByRemovingHTMLTags(markup);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("inner"), std::string::npos) << text;
    // The closing "]>" of the declaration block is left as text, and "&e;" and "&i;" stay
    // unresolved because neither declaration took effect.
    EXPECT_EQ(text, "]>&e;&i;&e; end");
    std::remove(secret.c_str());
}

TEST(MarkupStripper, BadBytesBecomeReplacementCharacters) {
    // The three bad spots are a byte that UTF-8 never uses, a control character, and the
    // well-formed bytes of U+FFFE, which XML does not allow. The literals are split because a hex
    // escape would swallow a following "b", "c" or "d" as another digit.
    EXPECT_EQ(stringByRemovingHTMLTags("a\xFF" "b\x01" "c\xEF\xBF\xBE" "d"), "a\uFFFDb\uFFFDc\uFFFDd");
}

TEST(MarkupStripper, DeepNestingAndLongNamesLoseNoText) {
    // Each of the 1000 open spans adds one digit, so text lost at some depth shows up as a gap in
    // the repeating 0 to 9.
    std::string markup;
    for (int i = 0; i < 1000; ++i) markup += "<span>" + std::to_string(i % 10);
    markup += "&eacute;";
    for (int i = 0; i < 1000; ++i) markup += "</span>";
    markup += "<p>after";
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += std::to_string(i % 10);
    EXPECT_EQ(stringByRemovingHTMLTags(markup), expected + "é" + "after");

    std::string name(60000, 'b');
    EXPECT_EQ(stringByRemovingHTMLTags("x <" + name + ">text</" + name + "> after"), "x text after");
}

TEST(MarkupStripper, AMegabyteOfMarkupComesThroughWhole) {
    std::string markup, expected;
    // The bare "&" sits between real entities in each unit, so a parser that stops or restarts
    // there would lose or repeat text many times over.
    const std::string unit = "<p>Line with <b>bold</b> &amp; caf&eacute; & more<br></p>\n";
    const std::string unitText = "Line with bold & café & more\n";
    while (markup.size() < (1u << 20)) {
        markup += unit;
        expected += unitText;
    }
    LTMarkupStripper stripper;
    EXPECT_EQ(stripper.parse(markup), expected);
    // The same stripper serves the next text afresh.
    EXPECT_EQ(stripper.parse("<i>next</i>"), "next");
}

TEST(EntityTables, HoldsTheLatinOneNamesAndXmlsOwn) {
    // The reference stays valid after the temporary Ref is gone because the shared instance is
    // held until releaseSharedInstance().
    const auto& table = LTEntityTables::sharedInstance()->iso88591();
    // Latin-1 has 96 named characters from U+00A0 to U+00FF; without "shy" that leaves 95, and
    // XML's own five make 100.
    EXPECT_EQ(table.size(), 100u);
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {{"quot", "\""}, {"apos", "'"},  {"amp", "&"},      {"lt", "<"},      {"gt", ">"},
                          {"nbsp", " "},  {"iexcl", "¡"}, {"times", "×"},    {"divide", "÷"}, {"yuml", "ÿ"},
                          {"eacute", "é"}, {"Eacute", "É"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(table.contains(c.name)) << c.name;
        EXPECT_EQ(table.at(c.name), c.text) << c.name;
    }
    // "Nbsp" is missing although "nbsp" is there: names are case-sensitive, which also keeps
    // "eacute" and "Eacute" apart.
    for (const char* absent : {"shy", "euro", "OElig", "hellip", "Nbsp"}) EXPECT_FALSE(table.contains(absent)) << absent;
}

TEST(EntityTables, OneSharedInstanceUntilReleased) {
    // Holding this Ref keeps the old object alive past the release. Otherwise the new one could be
    // given the same address, and the comparisons below would prove nothing.
    Ref<LTEntityTables> first = LTEntityTables::sharedInstance();
    EXPECT_EQ(LTEntityTables::sharedInstance(), first);
    const auto* firstTable = &first->iso88591();
    LTEntityTables::releaseSharedInstance();
    Ref<LTEntityTables> fresh = LTEntityTables::sharedInstance();
    EXPECT_NE(fresh, first);
    EXPECT_NE(&fresh->iso88591(), firstTable);
    EXPECT_EQ(fresh->iso88591().size(), 100u);
    // Strippers made afterwards use the fresh one.
    EXPECT_EQ(stringByRemovingHTMLTags("&eacute;"), "é");
}
