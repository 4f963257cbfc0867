// What a post row is made of: the body's markup (search highlights that
// never break the markup, signatures, deleted posts) and the post's
// pictures by engine and add-on age.
#include "screens/thread/ThreadPostMarkup.h"
#include "screens/thread/ThreadPostPictures.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

TEST(SearchHighlight, MarksTextOnlyAndKeepsTheMarkupWhole) {
    struct Case {
        const char* markup;
        const char* search;
        const char* expected;
    };
    const Case cases[] = {
        // Every match, whatever its case, shows the search as typed.
        {"FOO and foo", "foo", R"(<span class="searched">foo</span> and <span class="searched">foo</span>)"},
        {"a Steam box", "steam", R"(a <span class="searched">steam</span> box)"},
        // Tags and their attributes are never searched.
        {R"(<span class="quoted0">a class act</span>)", "class",
         R"(<span class="quoted0">a <span class="searched">class</span> act</span>)"},
        {R"(<a href="http://x/foo">link</a>)", "foo", R"(<a href="http://x/foo">link</a>)"},
        // Entities are matched as what they show, and never split.
        {"1 &lt; 2", "<", R"(1 <span class="searched">&lt;</span> 2)"},
        {"fish &amp; chips", "&", R"(fish <span class="searched">&amp;</span> chips)"},
        {"fish &amp; chips", "amp", "fish &amp; chips"},
        {"a&amp;b", "a&b", R"(<span class="searched">a&amp;b</span>)"},
        // A match may not run across a tag.
        {"fo<b>o</b>", "foo", "fo<b>o</b>"},
        // Only what the reader reads as markup is escaped in the search.
        {"don’t", "don’t", R"(<span class="searched">don’t</span>)"},
        {"say \"hi\"", "\"hi\"", R"(say <span class="searched">&quot;hi&quot;</span>)"},
        // A ">" inside a quoted attribute does not end the tag.
        {R"(<a href="http://x/?a>foo">foo</a>)", "foo", R"(<a href="http://x/?a>foo"><span class="searched">foo</span></a>)"},
        {"<!-- foo > bar -->foo", "foo", R"(<!-- foo > bar --><span class="searched">foo</span>)"},
        // A tag whose quote never closes ends at its first ">" only while no
        // later quote closes it, so nothing after it is marked.
        {R"(foo <a href="x>foo b"c foo)", "foo", R"(<span class="searched">foo</span> <a href="x>foo b"c foo)"},
        // CDATA text is read as written; the section closes around a match.
        {"<![CDATA[a Foo & b]]>", "foo", R"(<![CDATA[a ]]><span class="searched">foo</span><![CDATA[ & b]]>)"},
        // Numeric references above the first plane are one character.
        {"hi &#128512; &#x1F600;", "😀", R"(hi <span class="searched">😀</span> <span class="searched">😀</span>)"},
        {"1 < 2", "2", R"(1 < <span class="searched">2</span>)"},
        // A search that is part of a character finds nothing: cut, the
        // character would read as replacement marks.
        {"O’Brien", "\xE2", "O’Brien"},
        {"O’Brien", "\x80\x99" "b", "O’Brien"},
        {"<![CDATA[O’Brien]]>", "\x99", "<![CDATA[O’Brien]]>"},
        {"bad \x80 byte", "\x80", "bad <span class=\"searched\">\x80</span> byte"},
        // References are read as the reader reads them: an entity it does not
        // know, or one too long for it, shows as written.
        {"wait&hellip;", "…", "wait&hellip;"},
        {"wait&hellip;", "&hellip;", R"(wait<span class="searched">&amp;hellip;</span>)"},
        {"&#000000065;", "a", "&#000000065;"},
        // A written line end reads by what follows it; a match never takes
        // one, and a carriage return it shows goes back as a reference.
        {"a\r\nb", "\r", "a\r\nb"},
        {"a&#13;b", "\r", R"(a<span class="searched">&#13;</span>b)"},
        // Nothing to find, nothing changes.
        {"plain text", "zzz", "plain text"},
        {"plain text", "", "plain text"},
    };
    for (const Case& c : cases) EXPECT_EQ(highlightSearch(c.markup, c.search), c.expected) << c.markup << " / " << c.search;
}

TEST(PostMarkup, SignaturesSmiliesAndDeletedPosts) {
    EXPECT_EQ(postMarkup("hello", std::nullopt, ""), "hello") << "an empty signature adds nothing";
    EXPECT_EQ(postMarkup("hello", std::nullopt, "<b>me</b>"), "hello\n\n<span class=\"signature\"><b>me</b></span>");
    EXPECT_NE(postMarkup("nice :)", std::nullopt, "").find("<zdimg"), std::string::npos);
    EXPECT_EQ(postMarkup("<b>x</b>", std::string("<b>"), ""), "<b>x</b>") << "a search that is markup finds nothing";

    struct Case {
        Value post;
        const char* expected;
    };
    const Case cases[] = {
        {Dictionary{{"deleted", true}, {"del_username", "odette"}, {"del_reason", "Off topic"}},
         "This message has been deleted by odette.  Reason: Off topic"},
        {Dictionary{{"deleted", true}, {"del_username", "marlow"}}, "This message has been deleted by marlow."},
        {Dictionary{{"deleted", true}, {"del_username", "<i>%@</i>"}, {"del_reason", "a < b"}},
         "This message has been deleted by &lt;i&gt;%@&lt;/i&gt;.  Reason: a &lt; b"},
        {Dictionary{{"deleted", true}, {"del_username", "O’Brien"}}, "This message has been deleted by O’Brien."},
    };
    for (const Case& c : cases) EXPECT_EQ(deletedPostMarkup(c.post), c.expected);
}

class PostPicturesTest : public ThreadScreenFixture {
protected:
    static Value post(std::vector<std::string> images, std::optional<std::vector<std::string>> thumbs) {
        Dictionary post{{"username", "juniper"}};
        post.set("images", Array(images.begin(), images.end()));
        if (thumbs) post.set("image_thumbs", Array(thumbs->begin(), thumbs->end()));
        return post;
    }
    std::string thumbnailer(int side) {
        return *data().forumRequestURL() + "/zendrel/image.php?w=" + std::to_string(side) + "&h=" +
               std::to_string(side) + "&url=";
    }
};

TEST_F(PostPicturesTest, ThumbnailsComeFromTheAddonByEngineAndAge) {
    const std::string a = "http://pics.example/a.png", b = "http://pics.example/b b.png";
    const std::string ta = "http://t.example/a.png&w=80&h=80";
    struct Case {
        const char* name;
        Site site;
        Value post;
        std::vector<std::string> tmbs;   // the styled text's thumbnails, in order
        std::vector<std::string> shown;  // the row's thumbnails
        std::vector<std::string> photos; // the viewer's thumbnails
    };
    const std::string escapedA = "http%3A%2F%2Fpics.example%2Fa.png";
    const Case cases[] = {
        {"new vBulletin add-on: its thumbnailer", {"", "vb41", "1.5.0"}, post({a}, std::vector<std::string>{ta}),
         {thumbnailer(80) + escapedA}, {ta}, {a}},
        {"new phpBB add-on", {"", "phpbb30", "1.1.0"}, post({a}, std::vector<std::string>{ta}),
         {thumbnailer(80) + escapedA}, {ta}, {a}},
        {"any XenForo", {"", "xen10", "1.0.0"}, post({a}, std::nullopt), {thumbnailer(80) + escapedA}, {}, {a}},
        {"old add-on: its own thumbnails", {"", "vb40", "1.4.9"}, post({a}, std::vector<std::string>{ta}), {ta},
         {ta}, {ta}},
        {"old add-on, a thumbnail short: the picture stands in", {"", "mybb16", "1.1.0"},
         post({a, b}, std::vector<std::string>{ta}), {ta, b}, {ta, b}, {ta, b}},
        {"old add-on without thumbnails: none", {"", "ipb3", "1.0.0"}, post({a}, std::nullopt), {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useSite(c.site);
        Array photos;
        PostPictures pictures = postPictures(c.post, photos);
        std::vector<std::string> tmbs, photoThumbs;
        for (const LTPostImage& image : pictures.zdImages) tmbs.push_back(image.tmb);
        for (const Value& photo : photos) {
            photoThumbs.push_back(photo["imageThumbnail"].stringValue());
            EXPECT_EQ(photo["caption"].stringValue(), "juniper");
        }
        EXPECT_EQ(tmbs, c.tmbs);
        EXPECT_EQ(pictures.thumbnails, c.shown);
        EXPECT_EQ(photoThumbs, c.photos);
    }
}

TEST_F(PostPicturesTest, TheAddonsOwnPictureListAndTheTabletsLargerThumbnails) {
    Dictionary entry{{"username", "reeve"}};
    entry.set("zd_images", Array{Dictionary{{"img", "http://p.example/one two.png"}, {"tmb", "http://p.example/t1.png"}},
                                 Dictionary{{"img", "http://p.example/three.png"}}});
    entry.set("image_thumbs", Array{"http://p.example/t1.png"});
    struct Case {
        bool remoteThumbnailer;
        std::string secondThumbnail;
    };
    for (const Case& c : {Case{false, "http://p.example/three.png"},
                          Case{true, thumbnailer(80) + "http%3A%2F%2Fp.example%2Fthree.png"}}) {
        setPreference("ZD_USE_REMOTE_THUMBNAILER", c.remoteThumbnailer);
        Array photos;
        PostPictures pictures = postPictures(entry, photos);
        ASSERT_EQ(pictures.zdImages.size(), 2u);
        EXPECT_EQ(pictures.zdImages[0].tmb, "http://p.example/t1.png");
        EXPECT_EQ(pictures.zdImages[1].tmb, c.secondThumbnail);
        EXPECT_EQ(pictures.thumbnails, std::vector<std::string>{"http://p.example/t1.png"}) << "the list as sent";
        ASSERT_EQ(photos.size(), 2u);
        EXPECT_EQ(photos[0]["image"].stringValue(), "http://p.example/one%20two.png");
        EXPECT_EQ(photos[1]["imageThumbnail"].stringValue(), "http://p.example/three.png");
    }

    UIDevice::setProfile(UIDeviceProfile::tablet());
    useSite({"", "vb40", "1.4.9"});
    Array photos;
    PostPictures pictures = postPictures(
        post({"http://pics.example/a.png"}, std::vector<std::string>{"http://t.example/x?u=a&w=80&h=80"}), photos);
    EXPECT_EQ(pictures.thumbnails, std::vector<std::string>{"http://t.example/x?u=a&w=160&h=160"});
}

} // namespace
} // namespace zd::test
