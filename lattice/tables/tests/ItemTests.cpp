// Table items: factories of subclasses, actions to a delegate that may have
// gone, and archives that keep exactly the archived fields.
#include "lattice/style/LTFillStyles.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/text/LTStyledNode.h"
#include "lattice/text/LTStyledText.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UISwitch.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// The template argument picks the class to build, while the factory of the base fills in the
// fields it knows.
TEST(TableItemTest, FactoriesOfABaseBuildTheSubclassNamedAndSetOnlyTheirFields) {
    auto button = LTTableTextItem::itemWithText<LTTableButton>("Log In", "zd://login");
    // Checked at compile time: the factory must return a reference to the subclass, so callers
    // need no cast.
    static_assert(std::is_same_v<decltype(button), Ref<LTTableButton>>);
    EXPECT_EQ(button->text(), "Log In");
    EXPECT_EQ(button->URL(), "zd://login");
    // A field the factory was not given stays empty.
    EXPECT_EQ(button->accessoryURL(), "");

    auto subtext = LTTableCaptionItem::itemWithTextCaption<LTTableSubtextItem>("Body", "Caption");
    EXPECT_EQ(subtext->caption(), "Caption");
    EXPECT_TRUE(LTTableTextItem::itemWithText("")->text().empty());

    auto styled = LTTableStyledTextItem::itemWithText(LTStyledText::textFromXHTML("<b>Hi</b>"));
    EXPECT_EQ(styled->padding(), (UIEdgeInsets{6, 6, 6, 6}));
    EXPECT_EQ(styled->margin(), UIEdgeInsets{});
    EXPECT_FALSE(LTTableMoreButton().isLoading());
}

// Records the text of each row whose action reaches it. The static_cast holds because the tests
// attach it to text items alone; an item of another type would make it undefined behaviour.
class Screen : public Object {
public:
    std::vector<std::string> tapped;
    void rowTapped(LTTableItem& item) { tapped.push_back(static_cast<LTTableTextItem&>(item).text()); }
};

TEST(TableItemTest, TheActionReachesALiveDelegateOnlyAndNeedsBothHalves) {
    auto screen = make<Screen>();
    auto item = LTTableTextItem::itemWithTextDelegateSelector("Row", screen,
                                                              LTTableLinkedItem::selector(&Screen::rowTapped));
    EXPECT_TRUE(item->performAction());
    // The action ran once and was handed the item itself, since the text comes from there.
    EXPECT_EQ(screen->tapped, std::vector<std::string>{"Row"});

    // A delegate without a selector is not enough: performAction answers false and calls nothing.
    auto noSelector = LTTableTextItem::itemWithText("Row");
    noSelector->setDelegate(screen);
    EXPECT_FALSE(noSelector->performAction());

    screen.reset(); // the item does not keep its delegate
    // The reset dropped the last strong reference, so the item now sees a null delegate and
    // performAction answers false instead of calling a destroyed object.
    EXPECT_EQ(item->delegate(), nullptr);
    EXPECT_FALSE(item->performAction());
}

TEST(TableItemTest, ArchivesKeepTheirKeysAndDropImagesStylesControlsAndViews) {
    // A real image and style are set so that finding null after the round trip shows they were
    // dropped, not that they were never there.
    UIGraphicsBeginImageContext(CGSizeMake(4, 4));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto item = LTTableImageItem::itemWithTextImageURL(
        "Avatar", "http://forum.test/a.png", image, LTSolidFillStyle::styleWithColor(UIColor::redColor(), nullptr),
        "zd://profile/3");
    item->setAccessoryURL("zd://more");
    Value archive = item->archive();
    // The four entries are the text, the URL, the accessory URL and the image URL; the default
    // image and the style add none.
    EXPECT_EQ(archive.dictionary().size(), 4u);
    auto back = LTTableItem::itemWithArchive<LTTableImageItem>(archive);
    EXPECT_EQ(back->text(), "Avatar");
    EXPECT_EQ(back->URL(), "zd://profile/3");
    EXPECT_EQ(back->accessoryURL(), "zd://more");
    EXPECT_EQ(back->imageURL(), "http://forum.test/a.png");
    EXPECT_EQ(back->defaultImage(), nullptr);
    EXPECT_EQ(back->imageStyle(), nullptr);

    // The empty string in the image URL's place counts as unset, so the archive has no such key.
    auto message = LTTableMessageItem::itemWithTitle("Title", "From", "Body", Date{1000}, "", "zd://pm/1");
    auto messageBack = LTTableItem::itemWithArchive<LTTableMessageItem>(message->archive());
    EXPECT_EQ(messageBack->timestamp(), std::optional<Date>(Date{1000}));
    EXPECT_EQ(messageBack->title(), "Title");
    EXPECT_FALSE(message->archive().contains("imageURL")) << "unset values are not written";

    auto control = LTTableControlItem::itemWithCaption("Sound", make<UISwitch>());
    Value controlArchive = control->archive();
    // The caption is the one entry. The control is a live view and comes back null, so whoever
    // restores the item has to supply it again.
    EXPECT_EQ(controlArchive.dictionary().size(), 1u);
    auto controlBack = LTTableItem::itemWithArchive<LTTableControlItem>(controlArchive);
    EXPECT_EQ(controlBack->caption(), "Sound");
    EXPECT_EQ(controlBack->control(), nullptr);

    auto view = LTTableViewItem::itemWithCaption("Map", make<UIView>());
    auto viewBack = LTTableItem::itemWithArchive<LTTableViewItem>(view->archive());
    EXPECT_EQ(viewBack->caption(), "Map");
    EXPECT_EQ(viewBack->view(), nullptr);

    auto styled = LTTableStyledTextItem::itemWithText(LTStyledText::textFromXHTML("a <b>bold</b> word"), "zd://x");
    auto styledBack = LTTableItem::itemWithArchive<LTTableStyledTextItem>(styled->archive());
    ASSERT_TRUE(styledBack->text());
    // Comparing the plain words would pass even if the bold tag were lost, so the test compares
    // the markup of both trees.
    EXPECT_EQ(styledBack->text()->rootNode()->outerHTML(), styled->text()->rootNode()->outerHTML())
        << "the markup comes back, not only the words";
    EXPECT_EQ(styledBack->URL(), "zd://x");
}

} // namespace
} // namespace zd
