// What the search and moderation tests share: a demo forum started
// in-process on files of a temporary folder (engine and add-on version of
// the test's choosing, the forum current in the data manager), a headless
// application with the program's URL map, the forum, search and given
// screens registered, and a plain first screen ("zd://start") for screens
// to be pushed over. Helpers tap rows by their text, leave a picker, and
// read the fields the forum received.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/forum/ForumScreens.h"
#include "screens/search/SearchDetailTableTextItem.h"
#include "screens/search/SearchScreens.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

class StartScreen : public LTViewController {
public:
    StartScreen() { setTitle("Start"); }
};

class SearchScreenFixture : public ::testing::Test {
protected:
    // Before SetUp: how the forum runs and what the data manager knows of it.
    DemoForum::Options forumOptions;
    Value buildOptions;

    // Registers further screens before the URL map is made.
    virtual void registerMoreScreens() {}

    void SetUp() override {
        testFolder.emplace("search");
        ASSERT_TRUE(startDemoForum(forum, *testFolder, forumOptions));
        defaults = useFolderDefaults(*testFolder);
        DataManager& data = *DataManager::sharedDataManager();
        data.readPreferences();
        makeDemoForumCurrent(data, forum->baseURL());
        data.setForumPlatform(forumOptions.engine);
        data.setForumVersion(forumOptions.addonVersion);
        if (!buildOptions.isNull()) data.setOptions(buildOptions);
        DefaultStyleSheet::install();

        driver.start(make<UIApplicationDelegate>());
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        navigator->setDefaults(defaults);
        registerForumScreens();
        registerSearchScreens();
        registerMoreScreens();
        ClassRegistry::shared().registerInitializer("StartScreen", "init", [] { return make<StartScreen>(); });
        mapURLs();
        open("zd://start");
    }

    void TearDown() override { endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder}); }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    Ref<UIViewController> open(const std::string& URL, std::optional<Dictionary> query = std::nullopt) {
        auto action = LTURLAction::actionWithURLPath(URL);
        if (query) action->applyQuery(std::move(*query));
        Ref<UIViewController> opened = navigator->openURLAction(action);
        driver.runUntilIdle();
        return opened;
    }

    // Pushes a screen onto the visible stack, as an opener does.
    void push(const Ref<UIViewController>& screen) {
        Ref<UINavigationController> navigation = top<UIViewController>()->navigationController();
        ASSERT_TRUE(navigation);
        navigation->pushViewController(screen, false);
        driver.runUntilIdle();
    }

    template <typename Screen> Ref<Screen> top() const {
        std::vector<Ref<UIViewController>> stack = driver.viewControllerStack();
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<Screen>(stack.back());
    }

    std::string stack() const { return driver.viewControllerStackDescription(); }

    // Goes back one screen, as the back button does.
    void back() {
        Ref<UIViewController> screen = top<UIViewController>();
        ASSERT_TRUE(screen && screen->navigationController());
        screen->navigationController()->popViewControllerAnimated(true);
        driver.runUntilIdle();
    }

    // Taps the table row whose text reads so, scrolled into view first.
    bool tapRow(const std::string& text) {
        if (auto screen = top<LTTableViewController>(); screen && screen->dataSource()) {
            UITableView& table = *screen->tableView();
            LTTableViewDataSource& source = *screen->dataSource();
            for (long section = 0; section < source.numberOfSectionsInTableView(table); ++section)
                for (long row = 0; row < source.tableViewNumberOfRowsInSection(table, section); ++row) {
                    NSIndexPath path = NSIndexPath::indexPathForRow(row, section);
                    auto* item = dynamic_cast<LTTableTextItem*>(source.tableViewObjectForRowAtIndexPath(table, path).get());
                    if (item && item->text() == text) {
                        table.scrollToRowAtIndexPath(path, UITableViewScrollPositionMiddle, false);
                        driver.runUntilIdle();
                    }
                }
        }
        auto cells = driver.findViews([&](const UIView& view) {
            auto* cell = dynamic_cast<const UITableViewCell*>(&view);
            return cell && const_cast<UITableViewCell*>(cell)->textLabel()->text() == text;
        });
        bool tapped = !cells.empty() && driver.tap(cells.front());
        driver.runUntilIdle();
        return tapped;
    }

    // Opens the row's picker, taps the choice and goes back to the form.
    void choose(const Ref<SearchDetailTableTextItem>& row, const std::string& choice) {
        ASSERT_TRUE(row);
        ASSERT_TRUE(tapRow(row->text())) << row->text();
        ASSERT_TRUE(tapRow(choice)) << choice;
        back();
        EXPECT_EQ(row->text(), choice);
    }

    // Taps the navigation bar's button with the title, or the label of a
    // system button drawn as a symbol (not the bar's title).
    bool tapBarButton(const std::string& title) {
        auto buttons = driver.findViews([&](const UIView& view) {
            return UITestDriver::className(view) == "BarButton" &&
                   (view.visibleText() == title || view.accessibilityLabel() == title);
        });
        bool tapped = !buttons.empty() && driver.tap(buttons.front());
        driver.runUntilIdle();
        return tapped;
    }

    bool press(const std::string& title) {
        driver.runUntilIdle();
        bool pressed = driver.pressAlertButton(title);
        driver.runUntilIdle();
        return pressed;
    }

    // "title: message" of each alert on screen, one a line.
    static std::string alerts() {
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            text += alert->title() + ": " + alert->message() + "\n";
        return text;
    }

    // Serves the loop until no request of the screens is left.
    void settle() { ASSERT_TRUE(driver.runUntilIdle()); }

    // The requests the forum received with that command, oldest first.
    std::vector<Value> requestsFor(const std::string& cmd) const {
        std::vector<Value> found;
        for (Value& request : forum->requests())
            if (request["cmd"].stringValue() == cmd) found.push_back(std::move(request));
        return found;
    }
    static std::string field(const Value& request, const char* key) {
        const Value* value = request.isDictionary() ? request.dictionary().find(key) : nullptr;
        return value ? value->stringValue() : std::string("(absent)");
    }

    // The table of a screen as text: "[header]" lines, then one line a
    // row: the text of text items, "field: placeholder" for text fields,
    // "switch: caption" for control rows.
    static std::string describe(const Ref<LTTableViewController>& screen) {
        std::string text;
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen ? screen->dataSource() : nullptr);
        if (!source) return "(no sections)";
        for (size_t i = 0; i < source->items().size(); ++i) {
            text += "[" + (source->sections() && i < source->sections()->size() ? source->sections()->at(i) : "") + "]\n";
            for (const Ref<Object>& row : source->items()[i]) {
                if (auto* field = dynamic_cast<UITextField*>(row.get()))
                    text += "field: " + field->placeholder() + "\n";
                else if (auto* control = dynamic_cast<LTTableControlItem*>(row.get()))
                    text += "switch: " + control->caption() + "\n";
                else if (auto* item = dynamic_cast<LTTableTextItem*>(row.get()))
                    text += item->text() + "\n";
            }
        }
        return text;
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    UITestDriver driver;
    Ref<LTBaseNavigator> navigator;

private:
    void mapURLs() {
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToSharedViewController("zd://start", "StartScreen");
        using Kind = URLMapRegistration::Kind;
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations()) {
            if (!ClassRegistry::shared().hasClass(r.className)) continue;
            switch (r.kind) {
            case Kind::Shared: map->from(r.pattern, {}, r.className, r.selector); break;
            case Kind::Modal:
                map->fromParentToModalViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                       r.transition);
                break;
            case Kind::ViewController:
                map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                  r.transition);
                break;
            }
        }
    }
};

} // namespace zd::test
