// What the message view draws of a message: the sent folder's line, the
// avatar and the pictures, by add-on.
#include "screens/messages/PMMessageContent.h"

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/codecs/JSONAdditions.h"
#include "core/state/DataManager.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

// Ends at "url=" because the percent-encoded picture address is appended straight after it.
constexpr const char* Prefix = "http://forum.test/zendrel/image.php?w=80&h=80&url=";

// Text that does not parse becomes an empty Value, so a slip in a test's literal shows up as
// missing content, not as a parse error.
Value message(std::string_view json) { return JSONValue(json).value_or(Value()); }

// Reads the thumbnails given to the photo viewer. They can differ from the parser's list for the
// same message, so each list is collected and checked on its own.
std::vector<std::string> photoThumbnails(const PMMessageContent& content) {
    std::vector<std::string> found;
    for (const Value& photo : content.photos) found.emplace_back(photo["imageThumbnail"].stringValue());
    return found;
}

std::vector<std::string> parserThumbnails(const PMMessageContent& content) {
    std::vector<std::string> found;
    for (const LTPostImage& image : content.parserImages) found.push_back(image.tmb);
    return found;
}

TEST(PMMessageContent, TheSentFolderNamesTheEscapedRecipientsAboveTheUnescapedMessage) {
    // Recipients and body are treated differently: "R&D <lab>" has to come out escaped, while the
    // <b> of the message passes through as markup. The second argument selects the sent folder,
    // and without it the line is absent.
    Value pm = message(R"({"message": "<b>Hi</b>", "to_usernames": "R&D <lab>", "username": "demo"})");
    EXPECT_EQ(pmMessageContent(pm, true, true, Prefix).markup,
              "<span class=\"lightGray\">Originally sent to: R&amp;D &lt;lab&gt;</span><br/><br/><b>Hi</b>");
    EXPECT_EQ(pmMessageContent(pm, false, true, Prefix).markup, "<b>Hi</b>");
}

TEST(PMMessageContent, AnAvatarThatIsNoTextIsThePlaceholder) {
    EXPECT_EQ(pmMessageContent(message(R"({"avatarurl": null})"), false, true, Prefix).avatar, "bundle://noavatar.png");
    EXPECT_EQ(pmMessageContent(message(R"({"avatarurl": 7})"), false, true, Prefix).avatar, "bundle://noavatar.png");
    EXPECT_EQ(pmMessageContent(message(R"({"avatarurl": "http://a/1.png"})"), false, true, Prefix).avatar,
              "http://a/1.png");
}

TEST(PMMessageContent, PicturesWithoutAThumbnailAreThumbnailedByTheAddon) {
    // The first picture lacks "tmb" and the second has one, which shows that the fallback is
    // decided picture by picture.
    Value pm = message(R"({"username": "juniper", "zd_images": [
        {"img": "http://f/a b.jpg"}, {"img": "http://f/c.jpg", "tmb": "http://f/c-t.jpg"}]})");
    PMMessageContent content = pmMessageContent(pm, false, true, Prefix);
    EXPECT_EQ(photoThumbnails(content), (std::vector<std::string>{"http://f/a b.jpg", "http://f/c-t.jpg"}));
    // The address is encoded whole before it joins the prefix: ":" becomes %3A, "/" becomes %2F
    // and the space %20. The photo list above keeps the same address raw.
    EXPECT_EQ(parserThumbnails(content),
              (std::vector<std::string>{std::string(Prefix) + "http%3A%2F%2Ff%2Fa%20b.jpg", "http://f/c-t.jpg"}));
    // An ASSERT, since the lines below index into the list and must not run on an empty one.
    ASSERT_EQ(content.photos.size(), 2u);
    EXPECT_EQ(content.photos[0]["caption"].stringValue(), "juniper");
    EXPECT_EQ(content.photos[0]["image"].stringValue(), "http://f/a b.jpg");
}

struct ThumbnailCase {
    const char* name;
    const char* json;
    // Passed as the third argument: true pairs pictures with the listed thumbnails, false leaves
    // them to the add-on's thumbnailer.
    bool stored;
    std::vector<std::string> photoThumbnails;
    std::vector<std::string> parserThumbnails;
};

TEST(PMMessageContent, ListedPicturesPairWithTheirThumbnailsOrTheAddonsThumbnailer) {
    const std::string p = Prefix;
    // The two lists part ways at the edges. An empty "image_thumbs" gives no photos but still one
    // parser image, i1, as its own thumbnail; a list one short lets i2 stand in for itself in
    // both. With stored off, t1 and t2 are ignored.
    const ThumbnailCase cases[] = {
        {"stored, paired by index", R"({"images": ["i1", "i2"], "image_thumbs": ["t1", "t2"]})", true,
         {"t1", "t2"}, {"t1", "t2"}},
        {"stored, none listed", R"({"images": ["i1"], "image_thumbs": []})", true, {}, {"i1"}},
        {"stored, a short list", R"({"images": ["i1", "i2"], "image_thumbs": ["t1"]})", true, {"t1", "i2"},
         {"t1", "i2"}},
        {"made by the add-on", R"({"images": ["i1", "i2"], "image_thumbs": ["t1", "t2"]})", false, {"i1", "i2"},
         {p + "i1", p + "i2"}},
    };
    for (const ThumbnailCase& c : cases) {
        PMMessageContent content = pmMessageContent(message(c.json), false, c.stored, Prefix);
        EXPECT_EQ(photoThumbnails(content), c.photoThumbnails) << c.name;
        EXPECT_EQ(parserThumbnails(content), c.parserThumbnails) << c.name;
    }
}

TEST(PMMessageContent, StoredThumbnailsEndWithVersionsThatMakeTheirOwn) {
    TestFolder folder("messages-content");
    Ref<UserDefaults> defaults = useFolderDefaults(folder);
    DataManager& data = *DataManager::sharedDataManager();
    // The pairs sit on either side of each change: vb41 stops at 1.5.0 and phpbb30 at 1.1.0. The
    // other two engines are checked at one version that still uses stored thumbnails.
    const struct {
        const char* engine;
        const char* version;
        bool stored;
    } cases[] = {{"vb41", "1.4.9", true},  {"vb41", "1.5.0", false}, {"phpbb30", "1.0.9", true},
                 {"phpbb30", "1.1.0", false}, {"xen10", "1.7.0", true}, {"ipb3", "1.0.0", true}};
    for (const auto& c : cases) {
        data.setForumPlatform(c.engine);
        data.setForumVersion(c.version);
        EXPECT_EQ(pmUsesStoredThumbnails(), c.stored) << c.engine << " " << c.version;
    }
    // The thumbnailer draws 80 points square on a phone, 160 on a tablet.
    EXPECT_NE(pmThumbnailerPrefix().find("/zendrel/image.php?w=80&h=80&url="), std::string::npos);
    UIDevice::setProfile(UIDeviceProfile::tablet());
    EXPECT_NE(pmThumbnailerPrefix().find("/zendrel/image.php?w=160&h=160&url="), std::string::npos);
    // The profile is set through a static call and would outlast this test, so the phone is put
    // back for whatever runs next.
    UIDevice::setProfile(UIDeviceProfile::phone());
    endDataManager();
}

} // namespace
} // namespace zd::test
