// The option picker opened from the search form's rows: the mark on the
// current choice, a choice the list lacks, re-tapping the marked row, and
// a second opening starting where the first left off.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/search/SearchDetailViewController.h"
#include "screens/search/SearchViewController.h"
#include "screens/search/tests/support/SearchScreenFixture.h"

namespace zd::test {
namespace {

class SearchPickerTest : public SearchScreenFixture {
protected:
    Ref<SearchViewController> openForm() {
        open("zd://search");
        return top<SearchViewController>();
    }

    // The texts of the picker's rows that carry the checkmark.
    std::vector<std::string> marked() const {
        std::vector<std::string> texts;
        for (const Ref<UIView>& view : driver.findViews([](const UIView& v) {
                 auto* cell = dynamic_cast<const UITableViewCell*>(&v);
                 return cell && cell->accessoryType() == UITableViewCellAccessoryCheckmark;
             }))
            texts.push_back(std::static_pointer_cast<UITableViewCell>(view)->textLabel()->text());
        return texts;
    }
};

TEST_F(SearchPickerTest, ThePickerMarksTheCurrentChoiceAndMovesTheMarkToTheRowTapped) {
    Ref<SearchViewController> form = openForm();
    ASSERT_TRUE(tapRow("Threads"));
    auto picker = top<SearchDetailViewController>();
    ASSERT_TRUE(picker) << stack();
    EXPECT_EQ(picker->title(), "Show Results As");
    EXPECT_EQ(marked(), std::vector<std::string>{"Threads"});

    ASSERT_TRUE(tapRow("Threads"));
    EXPECT_EQ(marked(), std::vector<std::string>{"Threads"}) << "the marked row stays marked";
    ASSERT_TRUE(tapRow("Posts"));
    EXPECT_EQ(marked(), std::vector<std::string>{"Posts"});
    EXPECT_TRUE(driver.savePNG(test::picturePath("search-picker.png")));
    back();
    EXPECT_EQ(form->showPostsRow()->text(), "Posts");
    EXPECT_TRUE(tapRow("Posts")) << "the form shows the choice";

    // The second opening starts on the first one's choice.
    EXPECT_EQ(marked(), std::vector<std::string>{"Posts"});
    back();
    EXPECT_EQ(form->showPostsRow()->text(), "Posts");
}

TEST_F(SearchPickerTest, AChoiceTheListLacksMarksNothingAndStaysUntilATap) {
    Ref<SearchViewController> form = openForm();
    form->showPostsRow()->choose("Both");
    form->tableView()->reloadData();
    ASSERT_TRUE(tapRow("Both"));
    ASSERT_TRUE(top<SearchDetailViewController>());
    EXPECT_TRUE(marked().empty());
    back();
    EXPECT_EQ(form->showPostsRow()->text(), "Both") << "leaving without a tap keeps the text";

    ASSERT_TRUE(tapRow("Both"));
    ASSERT_TRUE(tapRow("Threads"));
    EXPECT_EQ(marked(), std::vector<std::string>{"Threads"}) << "the first tap marks a row";
    back();
    EXPECT_EQ(form->showPostsRow()->text(), "Threads");
}

TEST_F(SearchPickerTest, OnlyAFormsOwnRowOpensAPicker) {
    Ref<SearchViewController> form = openForm();
    // A link that names the picker with a query of its own reaches no row.
    open("zd://search/detail", Dictionary{{"title", "Show Results As"},
                                          {"validSelections", Array{"Threads", "Posts"}},
                                          {"defaultSelection", "Threads"}});
    ASSERT_TRUE(top<SearchDetailViewController>());
    ASSERT_TRUE(tapRow("Posts"));
    back();
    EXPECT_EQ(form->showPostsRow()->text(), "Threads");
}

} // namespace
} // namespace zd::test
