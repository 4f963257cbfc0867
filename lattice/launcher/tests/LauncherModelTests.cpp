// The launcher's model without a screen: rows per page, where added items
// go, duplicates, the order of the removal callbacks, editing's spare page,
// taps on items with and without an address, badges and archives.
#include "lattice/launcher/LTLauncherButton.h"
#include "lattice/launcher/LTLauncherItem.h"
#include "lattice/launcher/LTLauncherView.h"
#include "lattice/launcher/LTPageControl.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/views/LTLabel.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Writes each delegate message into one list, so a test can compare both which messages came and
// their order. During the removal messages it also asks the launcher whether the item still has a
// place.
class RecordingDelegate : public Object, public LTLauncherViewDelegate {
public:
    void launcherViewDidAddItem(LTLauncherView&, LTLauncherItem& item) override { note("add", item); }
    void launcherViewPreRemoveItem(LTLauncherView& view, LTLauncherItem& item) override {
        note("pre", item);
        stillOnPage = view.indexPathOfItem(item).has_value();
    }
    void launcherViewDidRemoveItem(LTLauncherView& view, LTLauncherItem& item) override {
        note("did", item);
        stillOnPage = view.indexPathOfItem(item).has_value();
    }
    void launcherViewDidMoveItem(LTLauncherView&, LTLauncherItem& item) override { note("move", item); }
    void launcherViewDidSelectItem(LTLauncherView&, LTLauncherItem& item) override { note("select", item); }
    void launcherViewDidBeginEditing(LTLauncherView&) override { calls.push_back("begin"); }
    void launcherViewDidEndEditing(LTLauncherView&) override { calls.push_back("end"); }

    // Entries read like "pre a" or "add 3"; the two editing messages carry no item and are stored
    // as bare words.
    void note(const char* what, LTLauncherItem& item) { calls.push_back(std::string(what) + " " + item.title()); }
    std::vector<std::string> calls;
    // Each removal message overwrites this, so after a whole removal it holds what the "did"
    // message saw.
    bool stillOnPage = false;
};

// The address is built from the name, so two calls with the same name give separate objects that
// the launcher treats as duplicates.
Ref<LTLauncherItem> item(const std::string& name, bool canDelete = true) {
    return make<LTLauncherItem>(name, "", "zd://forum/" + name, canDelete);
}

// Empty pages are kept as 0, which lets a test see spare and emptied pages as well as filled ones.
std::vector<size_t> pageSizes(const LTLauncherView& launcher) {
    std::vector<size_t> sizes;
    for (const auto& page : launcher.pages()) sizes.push_back(page.size());
    return sizes;
}

// The launcher is 226 points high, which gives two rows (226 / 103 = 2.19), and with the default
// three columns a page holds six items. The tests below count on that six.
class LauncherModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the launcher is made, because its page dots look their styles up in the
        // global sheet and call through it without a null check.
        LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
        launcher = make<LTLauncherView>(CGRectMake(0, 0, 320, 206 + LTLauncherView::kPagerHeight));
        launcher->setDelegate(delegate);
    }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }

    // The launcher keeps only a weak reference to its delegate, so the fixture has to own it for
    // the length of the test.
    Ref<RecordingDelegate> delegate = make<RecordingDelegate>();
    Ref<LTLauncherView> launcher;
};

TEST_F(LauncherModelTest, RowsFitTheHeightWithAtLeastOne) {
    struct Case {
        CGFloat height;
        int rows;
    };
    // The pairs sit on either side of a multiple of 103: 205 is a point short of two rows and 206
    // fits them exactly, as 308 and 309 do for three. The whole view height counts, pager
    // included. A height of 50 would give 0 and is raised to 1.
    const Case cases[] = {{205, 1}, {206, 2}, {308, 2}, {309, 3}, {50, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Ref<LTLauncherView> view = make<LTLauncherView>(CGRectMake(0, 0, 320, c.height));
        EXPECT_EQ(view->columnCount(), 3);
        EXPECT_EQ(view->rowCount(), c.rows);
    }
    // A launcher too short for a row still takes items one row a page, and
    // adding stops after one new page.
    Ref<LTLauncherView> flat = make<LTLauncherView>(CGRectMake(0, 0, 320, 70));
    for (int i = 0; i < 4; ++i) flat->addItem(item("f" + std::to_string(i)), false);
    // Height 70 gives one row of three, so the fourth item opens the second page.
    EXPECT_EQ(pageSizes(*flat), (std::vector<size_t>{3, 1}));
}

TEST_F(LauncherModelTest, TheSeventhItemOpensAPageAndDuplicatesAreRefused) {
    for (int i = 0; i < 7; ++i) launcher->addItem(item(std::to_string(i)), false);
    EXPECT_EQ(pageSizes(*launcher), (std::vector<size_t>{6, 1}));
    launcher->addItem(item("3"), false); // the same address again
    EXPECT_EQ(pageSizes(*launcher), (std::vector<size_t>{6, 1}));
    // Seven additions were reported; the refused eighth sent no message.
    EXPECT_EQ(delegate->calls.size(), 7u);
    // Items without an address are never duplicates of each other.
    launcher->addItem(make<LTLauncherItem>("a", "", ""), false);
    launcher->addItem(make<LTLauncherItem>("b", "", ""), false);
    EXPECT_EQ(pageSizes(*launcher), (std::vector<size_t>{6, 3}));

    Ref<LTLauncherItem> seventh = launcher->itemWithURL("zd://forum/6");
    ASSERT_TRUE(seventh);
    EXPECT_EQ(seventh->launcher(), launcher);
    // The page is the section and the place within it the row, so this means first place on the
    // second page.
    EXPECT_EQ(launcher->indexPathOfItem(*seventh), NSIndexPath::indexPathForRow(0, 1));
    EXPECT_FALSE(launcher->itemWithURL("zd://forum/none"));
    // The added item is scrolled to.
    launcher->layoutIfNeeded();
    EXPECT_EQ(launcher->currentPageIndex(), 1);
    EXPECT_EQ(launcher->pager()->numberOfPages(), 2);
}

TEST_F(LauncherModelTest, RemovalTellsBeforeAndAfterTheItemLeaves) {
    Ref<LTLauncherItem> a = item("a"), b = item("b");
    launcher->setPages({{a, b}});
    // Buttons are built during layout, so without this pass there would be none to look up.
    launcher->layoutIfNeeded();
    ASSERT_TRUE(launcher->buttonForItem(*a));
    launcher->removeItem(a, false);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"pre a", "did a"}));
    EXPECT_FALSE(delegate->stillOnPage);
    EXPECT_FALSE(a->launcher());
    EXPECT_FALSE(launcher->buttonForItem(*a));
    // b moved into the first place.
    EXPECT_EQ(launcher->buttonForItem(*b)->frame().origin, CGPointMake(0, 0));

    delegate->calls.clear();
    launcher->removeItem(a, false); // on no page any more
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(LauncherModelTest, EditingAddsASparePageAndEndingDropsEveryEmptyPage) {
    Ref<LTLauncherItem> a = item("a"), b = item("b");
    launcher->setPages({{a}, {}, {b}});
    launcher->layoutIfNeeded();
    launcher->beginEditing();
    EXPECT_TRUE(launcher->isEditing());
    // Beginning leaves the empty middle page alone and appends the spare one, making four pages
    // and a content width of 1280.
    EXPECT_EQ(pageSizes(*launcher), (std::vector<size_t>{1, 0, 1, 0}));
    EXPECT_EQ(launcher->scrollView()->contentSize().width, 4 * 320);
    // While this is set, the launcher's scroller refuses to cancel a touch on a button, so a
    // dragged icon keeps its finger instead of the page scrolling.
    EXPECT_TRUE(launcher->scrollView()->delaysContentTouches());
    launcher->endEditing();
    EXPECT_EQ(pageSizes(*launcher), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(launcher->scrollView()->contentSize().width, 2 * 320);
    EXPECT_FALSE(launcher->scrollView()->delaysContentTouches());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "end"}));
    // b was on the third page at x = 640. With the empty page before it gone it belongs at 320,
    // and it must be there without a further layout call from the test.
    EXPECT_EQ(launcher->buttonForItem(*b)->frame().origin, CGPointMake(320, 0));
}

TEST_F(LauncherModelTest, APromptFillsTheSecondPageOutsideEditing) {
    launcher->setPrompt("Add forums from the directory");
    launcher->setPages({{item("a")}});
    launcher->layoutIfNeeded();
    // Counts every direct subview with the tag, because viewWithTag returns a single match and
    // would hide a leftover prompt.
    auto prompts = [&] {
        size_t n = 0;
        for (const Ref<UIView>& v : launcher->scrollView()->subviews()) n += v->tag() == LTLauncherView::kPromptTag;
        return n;
    };
    EXPECT_EQ(prompts(), 1u);
    // One real page still gives two pages of width, so that the prompt can be scrolled to.
    EXPECT_EQ(launcher->scrollView()->contentSize().width, 640);
    // The prompt is inset 40 points on each side of the second page: x = 320 + 40, width 320 - 80
    // = 240. The height starts from 206, the view without its 20-point pager.
    EXPECT_EQ(launcher->scrollView()->viewWithTag(LTLauncherView::kPromptTag)->frame(),
              CGRectMake(360, 40, 240, 206 - 80));
    // A new text has to replace the shown prompt, not add a second one.
    launcher->setPrompt("Again");
    EXPECT_EQ(prompts(), 1u);
    // Editing appends a spare page where the prompt stood, so the prompt must go; ending drops
    // that page and brings it back.
    launcher->beginEditing();
    EXPECT_EQ(prompts(), 0u);
    launcher->endEditing();
    EXPECT_EQ(prompts(), 1u);
}

TEST_F(LauncherModelTest, ATapSelectsAndOpensOnlyItemsWithAnAddress) {
    Ref<LTLauncherItem> linked = item("linked");
    Ref<LTLauncherItem> plain = make<LTLauncherItem>("plain", "", "");
    launcher->setPages({{linked, plain}});
    launcher->layoutIfNeeded();
    for (const Ref<LTLauncherItem>& it : {linked, plain}) {
        Ref<LTLauncherButton> button = launcher->buttonForItem(*it);
        // Sends the control event directly, so the tap path runs without touches or a window.
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_TRUE(button->isSelected());
    }
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"select linked"}));
}

TEST_F(LauncherModelTest, BadgesShowUpToNinetyNinePlus) {
    struct Case {
        int number;
        bool shown;
        std::string text;
    };
    // The order matters: the first number creates the badge, so the later 0 and -1 find one to
    // hide. Starting with 0 would leave no badge for the check inside the loop.
    const Case cases[] = {{7, true, "7"}, {100, true, "99+"}, {0, false, ""}, {-1, false, ""}};
    Ref<LTLauncherItem> it = item("badged");
    launcher->setPages({{it}});
    launcher->layoutIfNeeded();
    Ref<LTLauncherButton> button = launcher->buttonForItem(*it);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Only the item is told. The button fetched before the loop must follow at once, with no
        // new layout.
        it->setBadgeNumber(c.number);
        ASSERT_TRUE(button->badge());
        EXPECT_EQ(!button->badge()->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_EQ(button->badge()->text(), c.text);
        }
    }
    // A number set before the item is shown waits for its button.
    Ref<LTLauncherItem> early = item("early");
    // The item belongs to no launcher yet, so the number can only be kept in the item until layout
    // builds its button.
    early->setBadgeNumber(3);
    EXPECT_EQ(early->badgeNumber(), 3);
    launcher->addItem(early, false);
    launcher->layoutIfNeeded();
    Ref<LTLauncherButton> later = launcher->buttonForItem(*early);
    ASSERT_TRUE(later && later->badge());
    EXPECT_EQ(later->badge()->text(), "3");
    EXPECT_FALSE(later->badge()->isHidden());
    // None is made for a zero badge.
    EXPECT_FALSE(make<LTLauncherButton>(item("none"))->badge());
}

TEST_F(LauncherModelTest, OnlyDeletableItemsGetACloseButtonWhileEditing) {
    Ref<LTLauncherItem> deletable = item("d", true), fixed = item("f", false);
    launcher->setPages({{deletable, fixed}});
    launcher->layoutIfNeeded();
    launcher->beginEditing();
    Ref<LTLauncherButton> d = launcher->buttonForItem(*deletable), f = launcher->buttonForItem(*fixed);
    ASSERT_TRUE(d->closeButton());
    EXPECT_EQ(d->closeButton()->superview(), d);
    EXPECT_EQ(d->closeButton()->frame().size, CGSizeMake(26, 29));
    EXPECT_FALSE(f->closeButton());
    // Both wobble.
    EXPECT_FALSE(CGAffineTransformIsIdentity(d->transform()));
    EXPECT_FALSE(CGAffineTransformIsIdentity(f->transform()));

    d->closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The 0 is the spare page added when editing began; it stays until editing ends, even though
    // the first page now has room.
    EXPECT_EQ(pageSizes(*launcher), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(launcher->pages()[0][0], fixed);
}

// Needs neither launcher nor style sheet, so it stands outside the fixture. Raw data, raw image
// and badge number are set on the original so that their absence from the copy proves they were
// not archived.
TEST(LauncherItemTest, ArchivesKeepTheFiveKeysOnly) {
    Ref<LTLauncherItem> original = make<LTLauncherItem>("Forum", "bundle://icon.png", "zd://forum/1", true);
    original->setStyle("otherButton:");
    original->setRawData(Value(Dictionary{{"id", "1"}}));
    const std::uint8_t pixel[4] = {255, 0, 0, 255};
    original->setRawImage(make<UIImage>(CGImage::createWithRGBA(1, 1, pixel, 4), 1, UIImageOrientation::Up));
    original->setBadgeNumber(4);
    Value archive = original->archive();
    // The five are title, image, URL, style and the deletable flag, each read back below.
    EXPECT_EQ(archive.dictionary().size(), 5u);

    Ref<LTLauncherItem> copy = make<LTLauncherItem>(archive);
    EXPECT_EQ(copy->title(), "Forum");
    EXPECT_EQ(copy->image(), "bundle://icon.png");
    EXPECT_EQ(copy->URL(), "zd://forum/1");
    EXPECT_EQ(copy->style(), "otherButton:");
    EXPECT_TRUE(copy->canDelete());
    EXPECT_FALSE(copy->rawImage());
    EXPECT_TRUE(copy->rawData().isNull());
    EXPECT_EQ(copy->badgeNumber(), 0);
}

} // namespace
} // namespace zd
