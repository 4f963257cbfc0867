// Data sources: sections built from runs of objects and of arrays,
// removals with and without the emptied section, index paths past the
// counts, the section index, notice texts and the cells handed to a table.
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/tables/LTTableMessageItemCell.h"
#include "platform/foundation/Error.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Supplies a plain 320 by 480 table and three text items. gtest builds a new fixture for each
// test, so a removal in one test cannot change another's rows. Member initializers run before
// SetUp, so the table already exists when the phone profile is set.
class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override { UIDevice::setProfile(UIDeviceProfile::phone()); }
    Ref<UITableView> table = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    Ref<Object> item1 = LTTableTextItem::itemWithText("one");
    Ref<Object> item2 = LTTableTextItem::itemWithText("two");
    Ref<Object> item3 = LTTableTextItem::itemWithText("three");

    // Asks for the section count first and then for the rows of each section, so a test can
    // compare a source's whole shape with one vector: {2, 1} means two sections holding two rows
    // and one row.
    std::vector<long> rowsPerSection(LTTableViewDataSource& source) {
        std::vector<long> rows;
        for (long s = 0; s < source.numberOfSectionsInTableView(*table); ++s)
            rows.push_back(source.tableViewNumberOfRowsInSection(*table, s));
        return rows;
    }
};

TEST_F(DataSourceTest, SectionsFromObjectsAndFromArrays) {
    // The stray item stands before the first title, so it belongs to no section. It must add no
    // row and have no index path.
    auto stray = LTTableTextItem::itemWithText("dropped");
    auto fromObjects = LTSectionedDataSource::dataSourceWithObjects({stray, "A", item1, item2, "B", item3});
    EXPECT_EQ(rowsPerSection(*fromObjects), (std::vector<long>{2, 1}));
    EXPECT_EQ(fromObjects->tableViewTitleForHeaderInSection(*table, 1), "B");
    // indexPathForRow takes the row first and the section second: (0, 1) is the first row of "B",
    // which is item3.
    EXPECT_EQ(fromObjects->tableViewObjectForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(0, 1)), item3);
    EXPECT_EQ(fromObjects->tableViewIndexPathForObject(*table, item2), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(fromObjects->tableViewIndexPathForObject(*table, stray), std::nullopt);

    // In this form each title is followed by one Rows value rather than by loose items, so "A"
    // with one item and "B" with two give {1, 2}.
    auto fromArrays = LTSectionedDataSource::dataSourceWithArrays(
        {"A", LTSectionedDataSource::Rows{item1}, "B", LTSectionedDataSource::Rows{item2, item3}});
    EXPECT_EQ(rowsPerSection(*fromArrays), (std::vector<long>{1, 2}));
    EXPECT_EQ(fromArrays->tableViewTitleForHeaderInSection(*table, 0), "A");

    // std::nullopt means the sections have no titles at all: the rows still count and the header
    // text is empty. An empty title list with no sections is a different input and gives zero
    // sections.
    auto noTitles = LTSectionedDataSource::dataSourceWithItemsSections({{item1, item2}}, std::nullopt);
    EXPECT_EQ(rowsPerSection(*noTitles), (std::vector<long>{2}));
    EXPECT_EQ(noTitles->tableViewTitleForHeaderInSection(*table, 0), "");
    auto emptyTitles = LTSectionedDataSource::dataSourceWithItemsSections({}, std::vector<std::string>{});
    EXPECT_EQ(emptyTitles->numberOfSectionsInTableView(*table), 0);
}

TEST_F(DataSourceTest, RemovalKeepsOrDropsTheEmptiedSection) {
    struct Case {
        const char* what;
        bool dropSection;
        NSIndexPath path;
        bool removedSection;
        std::vector<long> rows;
        std::vector<std::string> titles;
    };
    // Every case starts from "A" with two rows and "B" with one. Taking row 0 of "B" leaves {2, 0}
    // with its title kept, or {2} with the title gone too; taking row 1 of "A" leaves {1, 1}. A
    // path outside the rows must change neither the rows nor the titles.
    const Case cases[] = {
        {"keep emptied", false, NSIndexPath::indexPathForRow(0, 1), false, {2, 0}, {"A", "B"}},
        {"drop emptied", true, NSIndexPath::indexPathForRow(0, 1), true, {2}, {"A"}},
        {"not emptied", true, NSIndexPath::indexPathForRow(1, 0), false, {1, 1}, {"A", "B"}},
        {"row past the section", true, NSIndexPath::indexPathForRow(5, 0), false, {2, 1}, {"A", "B"}},
        {"section past the end", true, NSIndexPath::indexPathForRow(0, 7), false, {2, 1}, {"A", "B"}},
        {"negative row", true, NSIndexPath::indexPathForRow(-1, 0), false, {2, 1}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        // Removal changes the source itself, so each case needs its own.
        auto source = LTSectionedDataSource::dataSourceWithObjects({"A", item1, item2, "B", item3});
        // The result tells whether a section went, not whether a row did: "keep emptied" removes a
        // row and still answers false.
        EXPECT_EQ(source->removeItemAtIndexPathAndSectionIfEmpty(c.path, c.dropSection), c.removedSection) << c.what;
        EXPECT_EQ(rowsPerSection(*source), c.rows) << c.what;
        EXPECT_EQ(*source->sections(), c.titles) << c.what;
    }

    // With no title list to keep in step, a removal must still work on the rows alone: two rows
    // become one.
    auto flat = LTSectionedDataSource::dataSourceWithItemsSections({{item1, item2}}, std::nullopt);
    EXPECT_FALSE(flat->removeItemAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_EQ(rowsPerSection(*flat), (std::vector<long>{1}));
}

TEST_F(DataSourceTest, IndexPathsPastTheCountsAnswerNothing) {
    auto sectioned = LTSectionedDataSource::dataSourceWithObjects({"A", item1});
    auto list = LTListDataSource::dataSourceWithItems({item1});
    auto none = LTSectionedDataSource::dataSourceWithItemsSections({}, std::vector<std::string>{});
    // The three paths are one row too far, one section too far and a negative row, tried against a
    // single section with a single row.
    for (NSIndexPath path : {NSIndexPath::indexPathForRow(1, 0), NSIndexPath::indexPathForRow(0, 1),
                             NSIndexPath::indexPathForRow(-1, 0)}) {
        EXPECT_EQ(sectioned->tableViewObjectForRowAtIndexPath(*table, path), nullptr);
        // The list source is asked about section 0 alone: the path in section 1 is swapped for row
        // 2 of section 0, which is also past its one item.
        EXPECT_EQ(list->tableViewObjectForRowAtIndexPath(*table, path.section == 0 ? path : NSIndexPath::indexPathForRow(2, 0)),
                  nullptr);
        EXPECT_EQ(none->tableViewObjectForRowAtIndexPath(*table, path), nullptr);
    }
    EXPECT_EQ(none->tableViewNumberOfRowsInSection(*table, 0), 0);
    // With no titles there is no section to fall back on, so the answer is -1.
    EXPECT_EQ(none->tableViewSectionForSectionIndexTitleAtIndex(*table, "A", 0), -1);
}

TEST_F(DataSourceTest, SectionIndexFindsTheFirstSectionWithTheLetter) {
    auto source = LTSectionedDataSource::dataSourceWithObjects({"Apple", item1, "Banana", item2, "Cherry", item3});
    struct Case {
        std::string title;
        long index;
        long section;
    };
    // "B" and "C" match the first letter of a title. The other three match nothing, and their
    // expected answers equal the given index capped at the last section: "D" at 1 gives 1, while
    // "Z" at 25 and "#" at 26 give 2.
    const Case cases[] = {{"B", 1, 1}, {"C", 2, 2}, {"Z", 25, 2}, {"D", 1, 1}, {"#", 26, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(*table, c.title, c.index), c.section) << c.title;

    // The header is set after the letter cases so that they run without one. With a header in
    // place, the search entry answers -1 instead of a section.
    table->setTableHeaderView(make<UILabel>(CGRectMake(0, 0, 320, 44)));
    EXPECT_EQ(source->tableViewSectionForSectionIndexTitleAtIndex(*table, kLTTableIndexSearch, 0), -1);

    // The search entry, 26 letters and "#" make 28. The search entry shifts the letters by one, so
    // "A" is at 1 and "Z" at 26; without both extras the 26 letters remain.
    auto letters = LTTableViewDataSource::lettersForSectionsWithSearch(true, true);
    ASSERT_EQ(letters.size(), 28u);
    EXPECT_EQ(letters.front(), kLTTableIndexSearch);
    EXPECT_EQ(letters[1], "A");
    EXPECT_EQ(letters[26], "Z");
    EXPECT_EQ(letters.back(), "#");
    EXPECT_EQ(LTTableViewDataSource::lettersForSectionsWithSearch(false, false).size(), 26u);
}

TEST_F(DataSourceTest, BaseIsItsOwnLoadedModelAndWordsItsNotices) {
    auto source = make<LTTableViewDataSource>();
    // A source with no separate model answers as its own and counts as loaded, so fixed rows need
    // no load before they show. Setting another model replaces that answer.
    EXPECT_EQ(source->model(), source);
    EXPECT_TRUE(source->isLoaded());
    EXPECT_FALSE(source->isLoading());
    auto other = make<LTModel>();
    source->setModel(other);
    EXPECT_EQ(source->model(), other);

    // The interstitial source gives the opposite answers: loading and not yet loaded.
    auto interstitial = make<LTTableViewInterstitialDataSource>();
    EXPECT_FALSE(interstitial->isLoaded());
    EXPECT_TRUE(interstitial->isLoading());

    EXPECT_EQ(source->titleForLoading(false), "Loading...");
    EXPECT_EQ(source->titleForLoading(true), "Updating...");
    // Both codes belong to the URL loading domain and have their own wording. An error from
    // another domain falls back to the general title and subtitle.
    EXPECT_EQ(source->titleForError(Error("NSURLErrorDomain", -1009)), "No Internet Connection");
    EXPECT_EQ(source->titleForError(Error("NSURLErrorDomain", -1001)), "Connection Timed Out");
    EXPECT_EQ(source->titleForError(Error("Elsewhere", 3)), "Error");
    EXPECT_EQ(source->subtitleForError(Error("Elsewhere", 3)), "Sorry, there was an error.");
    EXPECT_EQ(source->tableViewLabelForObject(*table, item1), "one");
}

TEST_F(DataSourceTest, CellsAreMadeOncePerClassAndReused) {
    auto message = LTTableMessageItem::itemWithTitle("Hi", "", "Body", std::nullopt);
    // The two rows hold items of different types, so they must get different cell classes.
    auto source = LTListDataSource::dataSourceWithItems({item1, message});
    auto cell = source->tableViewCellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(0, 0));
    auto* textCell = dynamic_cast<LTTableTextItemCell*>(cell.get());
    // An assertion rather than an expectation, since the next line dereferences the pointer.
    ASSERT_NE(textCell, nullptr);
    EXPECT_EQ(textCell->object(), item1);
    auto messageCell = source->tableViewCellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(1, 0));
    EXPECT_NE(dynamic_cast<LTTableMessageItemCell*>(messageCell.get()), nullptr);
    // Cells are reused by identifier. If both classes shared one, a message row could be handed a
    // text cell.
    EXPECT_NE(cell->reuseIdentifier(), messageCell->reuseIdentifier());
    // A row past the items still gets a cell: the bare one.
    auto bare = source->tableViewCellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(9, 0));
    EXPECT_NE(bare, nullptr);
}

} // namespace
} // namespace zd
