// The thread row as the forum's lists show it, in every script a forum
// sends: a forum's threads with previews on, and search results that show
// posts, on a phone and a tablet at every reading size.
#include "core/state/Preferences.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIDevice.h"
#include "screens/forum/tests/support/ForumScreenFixture.h"
#include "screens/forum/tests/support/ThreadRowLines.h"

namespace zd {
namespace {

namespace keys = preference_keys;

// The fixture's tear-down gives the phone back.
class ThreadRowLinesTest : public test::ForumScreenFixture {};

// The forum's own records, titled and previewed in each script, go through
// the screen's rows into its table; the search results' previews show
// whatever the preference says.
TEST_F(ThreadRowLinesTest, TheTitleAndPreviewShowTheLinesTheirBoxesHoldInEveryScript) {
    struct List {
        const char* name;
        std::string URL;
        Dictionary query;
        bool previewPreference;
        const char* picture;
    };
    const List lists[] = {
        {"forum", "zd://forumTableView/5?title=Woodworking", {}, true, "thread-row"},
        {"search results", "zd://forumTableView/searchresults", Dictionary{{"query", "steam"}, {"showposts", "1"}},
         false, "search-result-row"},
    };
    for (bool tablet : {false, true})
        for (const List& list : lists)
            for (const test::ReadingSize& size : test::kReadingSizes) {
                UIDevice::setProfile(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
                setPreference(keys::ShowThreadPreview, list.previewPreference);
                setPreference(keys::FontSize, size.preference);
                Ref<ForumTableViewController> screen = open(list.URL, list.query);
                ASSERT_TRUE(screen);
                ASSERT_FALSE(screen->threadData().empty()) << list.name;
                const CGFloat width = UIDevice::currentDevice()->profile().screenSize.width;
                for (const test::ScriptText& script : test::scriptTexts()) {
                    SCOPED_TRACE(std::string(tablet ? "tablet, " : "phone, ") + list.name + ", reading size " +
                                 std::to_string(size.preference) + ", " + script.script);
                    Value record = screen->threadData()[0];
                    record.set("thread_title", script.text);
                    record.set("thread_preview", script.text);
                    record.mutableDictionary().erase("prefix");
                    screen->setThreadData(Array{record});
                    screen->updateTableWithData();
                    driver->runUntilIdle();
                    Ref<ThreadSummaryTableItemCell> cell = test::shownThreadCell(*screen->tableView(), script.text);
                    ASSERT_TRUE(cell);
                    test::expectThreadRowLines(*cell, size, tablet, width);
                    if (!tablet && size.preference == 2 && script.picture) {
                        EXPECT_TRUE(test::savePicture(
                            *cell, test::picturePath(std::string(list.picture) + "-" + script.picture + ".png")));
                    }
                }
                navigator->removeAllViewControllers();
                driver->runUntilIdle();
            }
}

// The title and preview draw each line they show whole, marks and all, as
// the forum's list draws the row: one line of title, and two and three of
// preview at the reading sizes that show them, on a phone and a tablet.
TEST_F(ThreadRowLinesTest, TheTitleAndPreviewDrawEachLineWholeWithItsMarks) {
    for (bool tablet : {false, true})
        for (const test::ReadingSize& size : {test::kReadingSizes[2], test::kReadingSizes[3]}) {
            SCOPED_TRACE(std::string(tablet ? "tablet" : "phone") + ", reading size " + std::to_string(size.preference));
            UIDevice::setProfile(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
            setPreference(keys::ShowThreadPreview, true);
            setPreference(keys::FontSize, size.preference);
            Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking", {});
            ASSERT_TRUE(screen);
            ASSERT_FALSE(screen->threadData().empty());
            Value record = screen->threadData()[0];
            record.set("thread_title", "Marks");
            record.set("thread_preview", "Marks above and below");
            record.mutableDictionary().erase("prefix");
            screen->setThreadData(Array{record});
            screen->updateTableWithData();
            driver->runUntilIdle();
            Ref<ThreadSummaryTableItemCell> cell = test::shownThreadCell(*screen->tableView(), "Marks");
            ASSERT_TRUE(cell);
            test::expectThreadRowMarks(*cell, size,
                                       tablet ? "" : "thread-row-marks-" + std::to_string(size.previewLines) + ".png");
            navigator->removeAllViewControllers();
            driver->runUntilIdle();
        }
}

} // namespace
} // namespace zd
