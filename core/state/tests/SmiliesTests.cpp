#include "core/state/Smilies.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

std::string img(std::string_view file) { return "<zdimg src=\"bundle://Smilies.bundle/" + std::string(file) + "\"/>"; }

TEST(Smilies, ReplacesEmoticonsInTableOrder) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"no smilies here", "no smilies here"},
        {"Hi :)", "Hi " + img("smile.gif")},
        {":-)", img("smile.gif")},
        {":):(;):P:p:o8):D", img("smile.gif") + img("frown.gif") + img("wink.gif") + img("tongue.gif") +
                                   img("tongue.gif") + img("surprised.gif") + img("cool.gif") + img("bigsmile.gif")},
        {":-( :-D ;-) :-P 8-) :'( :-o :O", img("frown.gif") + " " + img("bigsmile.gif") + " " + img("wink.gif") + " " +
                                               img("tongue.gif") + " " + img("cool.gif") + " " + img("cry.gif") + " " +
                                               img("surprised.gif") + " " + img("surprised.gif")},
        {"yum :drool: yum", "yum " + img("drool.gif") + " yum"},
        // ":(" comes before ">:(", so the ">" stays in front of a frown.
        {"x >:( y", "x >" + img("frown.gif") + " y"},
        {"x >:/ y", "x " + img("mad.gif") + " y"},
        {":)):)", img("smile.gif") + ")" + img("smile.gif")},
        {"\xC3\xA9:)\xE2\x9C\x93", "\xC3\xA9" + img("smile.gif") + "\xE2\x9C\x93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parseSmilies(c.input), c.expected);
    }
}

// A smiley is never found in markup: not in a tag an earlier row inserted
// (the "/>" of a smile followed by ":/" is no ">:/"), not in the post's own
// tags and attributes, not in a character reference.
TEST(Smilies, LeavesMarkupWhole) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {":):/", img("smile.gif") + ":/"},
        {":(:(", img("frown.gif") + img("frown.gif")},
        {":D:/ :o:(", img("bigsmile.gif") + ":/ " + img("surprised.gif") + img("frown.gif")},
        {"&quot;)", "&quot;)"},
        {"&lt;:) &gt;:/", "&lt;" + img("smile.gif") + " &gt;:/"},
        {"(&#39;hi&#39;)", "(&#39;hi&#39;)"},
        {"(R&amp;)", "(R&amp;)"},
        {"&#x27;)", "&#x27;)"},
        {"<br>:/", "<br>:/"},
        {"<b>:(</b>", "<b>" + img("frown.gif") + "</b>"},
        {"<img alt=\":)\" src=\"8).gif\"/> :)", "<img alt=\":)\" src=\"8).gif\"/> " + img("smile.gif")},
        {"<a href=\"x\">8)</a>", "<a href=\"x\">" + img("cool.gif") + "</a>"},
        // Not a reference: no ";" or no name, so its characters are text.
        {"&;) &#;)", "&" + img("wink.gif") + " &#" + img("wink.gif")},
        // A "<" that opens no tag (not followed by a letter, "/" or "!") is
        // text, even with a ">" further on.
        {"a < b :)", "a < b " + img("smile.gif")},
        {"3 < 4 :) and 5 > 2", "3 < 4 " + img("smile.gif") + " and 5 > 2"},
        {"<3 :D >_<", "<3 " + img("bigsmile.gif") + " >_<"},
        {"1<2:)>", "1<2" + img("smile.gif") + ">"},
        {"<!-- :) --> :)", "<!-- :) --> " + img("smile.gif")},
        {"</i>:( <i>:(", "</i>" + img("frown.gif") + " <i>" + img("frown.gif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parseSmilies(c.input), c.expected);
    }
}

} // namespace
} // namespace zd
