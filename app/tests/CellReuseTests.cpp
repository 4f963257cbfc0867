// A list cell taken again for another row shows that row as a fresh cell
// would: nothing the last row set and the new one lacks (a date, a title, a
// caption, a picture and its room) stays behind. Each cell class of the
// program's lists that takes part in reuse is shown a row with every field,
// made ready for reuse as the table does, and shown a row with few; what it
// then shows on screen is compared with a fresh cell's, on the phone and
// the tablet.
#include "app/tests/support/ProgramScreensFixture.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/tables/LTTableImageItemCell.h"
#include "lattice/tables/LTTableMessageItemCell.h"
#include "lattice/tables/LTTableViewCell.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "screens/directory/CategoryTableItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/forum/WendfarGuideCell.h"
#include "screens/news/NewsSectionTableItem.h"
#include "screens/profile/ProfilePhotosAlbumsTableAlbumItem.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zd {
namespace {

// What a cell shows, one view a line: its class, frame and text, and for a
// picture its address and whether one is there. Views that show nothing
// (hidden, transparent, a label without text) are left out, so a label a
// reused cell made for an earlier row and now keeps empty counts as absent.
void describe(const UIView& view, int depth, std::string& out) {
    // The return comes before the subviews are walked, so a hidden or nearly transparent view
    // takes its whole subtree out of the text. A picture left inside a hidden container therefore
    // does not count as a difference.
    if (view.isHidden() || view.alpha() < 0.01) return;
    const auto* label = dynamic_cast<const UILabel*>(&view);
    if (label && label->text().empty()) return;
    const auto* styled = dynamic_cast<const LTStyledTextLabel*>(&view);
    if (styled && !styled->text()) return;
    // Two spaces for each level put the nesting into the text, so a label at depth 2 starts after
    // four spaces and would not match the same label placed straight in the cell at depth 1.
    out.append(size_t(depth) * 2, ' ');
    out += UITestDriver::className(view) + ' ' + NSStringFromCGRect(view.frame());
    if (const std::string text = view.visibleText(); !text.empty()) out += " \"" + text + "\"";
    // The address is written whether or not a picture has loaded, so one left from the earlier row
    // shows up even when nothing is drawn for it. The default picture is noted apart from the
    // loaded one.
    if (const auto* picture = dynamic_cast<const LTImageView*>(&view))
        out += " url=" + picture->urlPath() + (picture->image() ? " image" : "") +
               (picture->defaultImage() ? " default" : "");
    else if (const auto* picture = dynamic_cast<const UIImageView*>(&view))
        out += picture->image() ? " image" : " no image";
    out += '\n';
    for (const Ref<UIView>& subview : view.subviews()) describe(*subview, depth + 1, out);
}

// Turns the cell into one text that can be compared as a whole and printed when a comparison
// fails. The accessory type goes first because describe does not write it, and one left from the
// earlier row could otherwise go unnoticed.
std::string shown(UITableViewCell& cell) {
    std::string out = "accessory " + std::to_string(int(cell.accessoryType())) + '\n';
    describe(cell, 0, out);
    return out;
}

// A cell class of the lists, a row with everything and one with little.
struct Row {
    const char* name;
    const LTTableCellClass& cellClass;
    // Functions rather than finished items: an item, and a picture loaded by name for it, is made
    // when the test calls them, and each call makes a new one, so the phone's run hands no item on
    // to the tablet's.
    std::function<Ref<Object>()> full, sparse;
};

// Builds the item for both the guide card and the thread row. The author, the date text and the
// address are the same in each call, so a full and a sparse row differ only in the arguments and
// in what the caller sets afterwards.
Ref<ThreadSummaryTableItem> thread(std::optional<std::string> title, std::optional<std::string> preview,
                                   std::string avatar, bool guide) {
    auto item = ThreadSummaryTableItem::itemWithText(std::move(title), std::move(preview), "marguerite",
                                                     "Today, 09:12", 1, false, "zd://threadTableView/7");
    item->setThreadAvatar(std::move(avatar));
    item->setIsWDGuide(guide);
    return item;
}

std::vector<Row> rows() {
    // The lambdas below outlive this function inside the returned vector, so those that need the
    // picture or the date copy them with [=]. Capturing by reference would leave them reading dead
    // locals.
    const std::string picture = "bundle://noavatar.png";
    const Date noon{1'700'000'000};
    return {
        {"subtitle", LTTableCellClass::of<LTTableSubtitleItemCell>(),
         [=] { return LTTableSubtitleItem::itemWithTextSubtitleImageURL("Workshop", "Tools and benches", picture); },
         [] { return LTTableSubtitleItem::itemWithText<LTTableSubtitleItem>("Lathes"); }},
        {"more", LTTableCellClass::of<LTTableMoreButtonCell>(),
         [] { return LTTableSubtitleItem::itemWithTextSubtitle<LTTableMoreButton>("Load More", "Showing 20 of 80"); },
         [] { return LTTableSubtitleItem::itemWithText<LTTableMoreButton>("Load More"); }},
        {"message", LTTableCellClass::of<LTTableMessageItemCell>(),
         [=] {
             return LTTableMessageItem::itemWithTitle("Bench plans", "From juniper", "The drawings are attached.",
                                                      noon, picture);
         },
         [] { return LTTableMessageItem::itemWithTitle("Re: plans", "", "", std::nullopt); }},
        {"image", LTTableCellClass::of<LTTableImageItemCell>(),
         [=] { return LTTableImageItem::itemWithTextImageURL("Member", picture, UIImage::imageNamed("noavatar.png")); },
         [] { return LTTableImageItem::itemWithTextImageURL("Guest", ""); }},
        {"caption", LTTableCellClass::of<LTTableCaptionItemCell>(),
         [] { return LTTableCaptionItem::itemWithTextCaption("Posts", "412", "zd://profile/3"); },
         [] { return LTTableCaptionItem::itemWithTextCaption("Posts", ""); }},
        {"news article", LTTableCellClass::of<NewsSectionTableItemCell>(),
         [=] {
             auto item = NewsSectionTableItem::itemWithTitle("Spring fair", "Stalls, demonstrations and a raffle.",
                                                             "12 Mar 2011", "zd://threadTableView/1?cms=1");
             item->setNewsImage(picture);
             return item;
         },
         [] { return NewsSectionTableItem::itemWithTitle("Notice", "", "", "zd://threadTableView/2?cms=1"); }},
        {"guide card", LTTableCellClass::of<WendfarGuideCell>(),
         [=] { return thread("A guide to hand planes", std::nullopt, picture, true); },
         [] { return thread(std::nullopt, std::nullopt, "", true); }},
        {"thread", LTTableCellClass::of<ThreadSummaryTableItemCell>(),
         [=] {
             auto item = thread("Sharpening chisels", "A preview of the last post", picture, false);
             item->setThreadPosts("12");
             item->setHasAttachments(true);
             item->setHasPoll(true);
             item->setDiggs(4);
             return item;
         },
         [] { return thread(std::nullopt, std::nullopt, "", false); }},
        {"category", LTTableCellClass::of<CategoryTableItemCell>(),
         [=] { return CategoryTableItem::itemWithName("Woodwork", "Joinery and turning", picture, "zd://c/1", std::nullopt); },
         [] { return CategoryTableItem::itemWithName("Metal", "", std::nullopt, "zd://c/2", std::nullopt); }},
        {"album", LTTableCellClass::of<ProfilePhotosAlbumsTableAlbumItemCell>(),
         [=] {
             auto item = make<ProfilePhotosAlbumsTableAlbumItem>();
             item->setTitle("Workshop");
             item->setDescription("Before and after");
             item->setCoverURL(picture);
             item->setPhotoCount("14");
             item->setUpdateDate("Yesterday");
             return item;
         },
         [] { return make<ProfilePhotosAlbumsTableAlbumItem>(); }},
        {"post", LTTableCellClass::of<PostTableItemCell>(),
         [=] {
             auto item = PostTableItem::itemWithText("Re: benches", LTStyledText::textFromXHTML("Oak, <b>oiled</b>."),
                                                     "juniper", "3", "Today, 10:02", true, picture,
                                                     {"http://127.0.0.1:9/a.jpg"}, {"http://127.0.0.1:9/a-thumb.jpg"}, 41);
             item->setLikesText(LTStyledText::textFromXHTML("marguerite likes this"));
             item->setPostUserTitle("Journeyman");
             item->setPostUserJoinDate("Jan 2010");
             item->setPostUserNumPosts("310");
             item->setUserOnline(PostTableItem::Online);
             return item;
         },
         [] {
             // The sparse post still has a body, an author and a date, so the reused cell has to
             // replace those three as well as drop the title, the pictures, the likes and the
             // author's details.
             return PostTableItem::itemWithText("", LTStyledText::textFromXHTML("Agreed."), "guest", "", "Today, 10:05",
                                                false, "", {}, {}, 42);
         }},
    };
}

class CellReuseTest : public test::ProgramScreensFixture {};

// For each device profile and row, lays the sparse item out in a fresh cell, lays the full and
// then the sparse item out in a second cell of the same class, and compares the two texts from
// shown(). The fresh cell is the reference, so no expected layout is written down, and a change of
// design that affects both cells alike needs no change here.
TEST_F(CellReuseTest, AReusedCellShowsItsNewRowAsAFreshCellDoes) {
    for (const UIDeviceProfile& profile : {UIDeviceProfile::phone(), UIDeviceProfile::tablet()}) {
        SCOPED_TRACE(profile.idiom == UIUserInterfaceIdiomPad ? "tablet" : "phone");
        ASSERT_NO_FATAL_FAILURE(startForum("cell-reuse", {}));
        UITestDriver::Options options;
        options.profile = profile;
        startProgram(options);
        Ref<UITableView> table = make<UITableView>(UIScreen::mainScreen()->bounds());
        const CGFloat width = table->bounds().size.width;
        for (const Row& row : rows()) {
            SCOPED_TRACE(row.name);
            // One sparse item serves both cells, so the two get the same content and the same row
            // height, and a difference points to what the reused cell showed before.
            const Ref<Object> full = row.full(), sparse = row.sparse();
            // Gives the cell its item, then a frame of the height its class reports for that item,
            // then lays it out. layoutIfNeeded does work only for a view marked as needing layout,
            // so layoutSubviews is called directly as well to make sure a pass runs with the item
            // and frame in place.
            auto lay = [&](const Ref<LTTableViewCell>& cell, const Ref<Object>& object) {
                cell->setObject(object);
                cell->setFrame(CGRectMake(0, 0, width, row.cellClass.rowHeight(*table, object)));
                cell->layoutIfNeeded();
                cell->layoutSubviews();
            };
            Ref<LTTableViewCell> fresh = row.cellClass.makeCell(UITableViewCellStyleDefault, row.cellClass.name());
            lay(fresh, sparse);
            Ref<LTTableViewCell> reused = row.cellClass.makeCell(UITableViewCellStyleDefault, row.cellClass.name());
            lay(reused, full);
            // Keeps the last comparison from passing for nothing: if both rows looked alike, a
            // cell that cleared nothing would match the fresh one too. The text has to be taken
            // here, before the same cell is laid out with the sparse item.
            ASSERT_NE(shown(*reused), shown(*fresh)) << "the full row shows more than the sparse one";
            reused->prepareForReuse();
            lay(reused, sparse);
            settle();
            EXPECT_EQ(shown(*reused), shown(*fresh));
        }
        stop();
    }
}

} // namespace
} // namespace zd
