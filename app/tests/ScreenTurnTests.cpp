// Every screen of the program, on the phone and on the tablet, opened in one
// orientation and turned to another, then turned back: each view that shows
// lies where it lies when the same screen is opened fresh in that
// orientation, within a point, on the screen's own coordinates. A screen
// that sizes a view once when it opens, a view without the margins that
// follow its holder, or a turn that fits the bars inside a header but not
// the header: each leaves a view where a fresh opening puts none. Screens
// whose own layout keeps a view's first frame on a turn are named below with
// the views that do follow. A screen turned while another lay over it lies,
// once that one is gone, as one opened fresh in the new orientation too.
#include "app/tests/support/ProgramScreensFixture.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/tests/support/TestNames.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "ads/AKBrowserController.h"
#include "ads/AKWebAppViewController.h"
#include "ads/AKWebView.h"
#include "lattice/settings/SKAppSettingsViewController.h"
#include "platform/net/URL.h"
#include "platform/ui/UISegmentedControl.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "platform/ui/UITextField.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/home/PopupNoticeViewController.h"
#include "screens/messages/PMTableViewController.h"
#include "screens/moderation/ModerationViewController.h"
#include "screens/profile/ProfilePhotosAlbumsViewController.h"
#include "screens/profile/ProfileViewController.h"
#include "screens/profile/UISegmentsController.h"
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zd {
namespace {

namespace seed = demo_seed;

constexpr const char* MemberPassword = "screen-turns-member";

class StartScreen : public test::ProgramStartScreen {
public:
    // As the program's screens: every orientation the device supports.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
        return LTIsSupportedOrientation(orientation);
    }
};

const char* nameOf(UIInterfaceOrientation orientation) {
    switch (orientation) {
    case UIInterfaceOrientationLandscapeLeft: return "landscape left";
    case UIInterfaceOrientationLandscapeRight: return "landscape right";
    case UIInterfaceOrientationPortraitUpsideDown: return "upside down";
    default: return "portrait";
    }
}

// One view that shows, as a person sees it: where it lies on the screen and
// which way its x axis runs there.
struct Placed {
    std::string path; // class names from the window down
    std::string text;
    CGRect frame;
    int axisX, axisY;
};
using Layout = std::vector<Placed>;

bool samePlace(const Placed& a, const Placed& b) {
    return a.path == b.path && a.axisX == b.axisX && a.axisY == b.axisY &&
           std::fabs(a.frame.origin.x - b.frame.origin.x) <= 1 && std::fabs(a.frame.origin.y - b.frame.origin.y) <= 1 &&
           std::fabs(a.frame.size.width - b.frame.size.width) <= 1 &&
           std::fabs(a.frame.size.height - b.frame.size.height) <= 1;
}

std::string describe(const Placed& placed) {
    std::string line = placed.path.substr(placed.path.rfind('/') + 1) + " " + NSStringFromCGRect(placed.frame);
    if (!placed.text.empty()) line += " \"" + placed.text.substr(0, 40) + "\"";
    return line + " in " + placed.path;
}

// The views whose frame a screen keeps on a turn, with what they hold.
using Keeps = std::function<bool(const UIView&)>;

// Where the view lies on the screen with every list around it scrolled to
// its top, or nothing when it shows on no screen then. Where a list stands
// after a turn is the person's own (a list that is shorter than the screen
// comes back to its top); where its rows lie in it is the layout's.
std::optional<CGRect> placeAtTop(const UIView& view) {
    CGRect rect = view.bounds();
    const UIView* space = &view;
    for (; space->superviewPointer(); space = space->superviewPointer()) {
        if (auto* list = dynamic_cast<const UIScrollView*>(space); list && space != &view) {
            const CGRect shown = CGRectMake(0, 0, list->bounds().size.width, list->bounds().size.height);
            if (!CGRectIntersectsRect(rect, shown)) return std::nullopt;
            rect.origin.x += list->bounds().origin.x;
            rect.origin.y += list->bounds().origin.y;
        }
        rect = space->convertRectToView(rect, space->superviewPointer());
    }
    rect = space->convertRectToView(rect, nullptr);
    if (!CGRectIntersectsRect(rect, UIScreen::mainScreen()->bounds())) return std::nullopt;
    return rect;
}

void collect(const UIView& view, std::string path, const Keeps& keeps, Layout& out) {
    if (view.isHidden() || view.alpha() < 0.01 || (keeps && keeps(view))) return;
    path += "/" + UITestDriver::className(view);
    if (std::optional<CGRect> place = placeAtTop(view)) {
        const CGPoint start = view.convertPointToView(CGPointZero, nullptr);
        const CGPoint end = view.convertPointToView(CGPointMake(1, 0), nullptr);
        out.push_back({path, view.visibleText(), *place, int(std::lround(end.x - start.x)),
                       int(std::lround(end.y - start.y))});
    }
    for (const Ref<UIView>& subview : view.subviews()) collect(*subview, path, keeps, out);
}

Layout layoutOnScreen(const Keeps& keeps) {
    Layout layout;
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden()) collect(*window, "", keeps, layout);
    return layout;
}

// Whether the view's holder is the view of a screen of the class.
template <typename Screen> bool heldByScreen(const UIView& view) {
    const UIView* holder = view.superviewPointer();
    return holder && std::dynamic_pointer_cast<Screen>(holder->owningViewController());
}

// Empty when both hold the same views in the same places (in any order),
// else the views each holds that the other lacks.
std::string differences(const Layout& expected, const Layout& actual) {
    std::vector<bool> matched(actual.size(), false);
    std::vector<const Placed*> missing;
    for (const Placed& view : expected) {
        bool found = false;
        for (size_t i = 0; i < actual.size() && !found; ++i)
            if (!matched[i] && samePlace(view, actual[i])) matched[i] = found = true;
        if (!found) missing.push_back(&view);
    }
    std::string out;
    // The first few of each say where to look; the rest follow from them.
    constexpr size_t Shown = 12;
    for (size_t i = 0; i < missing.size() && i < Shown; ++i) out += "\n  where it belongs: " + describe(*missing[i]);
    size_t strays = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (!matched[i] && strays++ < Shown) out += "\n  where it lies:     " + describe(actual[i]);
    return out;
}

class ScreenTurnTest : public test::ProgramScreensFixture {
public:
    void start(const char* engine, const UIDeviceProfile& profile) {
        ASSERT_NO_FATAL_FAILURE(startForum(
            "screen-turns", {.memberPassword = MemberPassword, .site = "", .engine = engine, .exitURL = ""}));
        UITestDriver::Options options;
        options.profile = profile;
        startProgram<StartScreen>(options);
    }

    // The forum's tab bar, with the tab of the key shown.
    Ref<ForumTabBarController> openTab(const std::string& key) {
        auto tabs = cast<ForumTabBarController>(open("zd://forumTabBar/" + std::to_string(seed::DirectoryForumID)));
        EXPECT_TRUE(tabs) << driver->viewControllerStackDescription();
        if (!tabs) return nullptr;
        const std::vector<std::string> keys = tabs->tabKeys();
        auto found = std::find(keys.begin(), keys.end(), key);
        EXPECT_NE(found, keys.end()) << "no tab " << key;
        if (found == keys.end()) return tabs;
        tabs->setSelectedIndex(size_t(found - keys.begin()));
        settle();
        return tabs;
    }

    using ProgramScreensFixture::open;
    Ref<UIViewController> open(const std::string& URL, Dictionary query) {
        Ref<UIViewController> opened = navigator->openURLAction(
            LTURLAction::actionWithURLPath(URL)->applyQuery(std::move(query))->applyAnimated(false));
        settle();
        return opened;
    }

    // The own profile with its Photos segment shown, on a forum that keeps
    // albums.
    Ref<ProfilePhotosAlbumsViewController> openAlbums() {
        data().setAlbumsEnabled(true);
        auto profile = cast<ProfileViewController>(open("zd://profile"));
        EXPECT_TRUE(profile) << driver->viewControllerStackDescription();
        if (!profile) return nullptr;
        profile->segmentedControl()->setSelectedSegmentIndex(1);
        profile->segmentsController()->indexDidChangeForSegmentedControl(profile->segmentedControl().get());
        settle();
        return profile->child<ProfilePhotosAlbumsViewController>();
    }

    // Taps the row of the top list that shows the text, scrolled to it
    // where the screen is too short for the list.
    void tapRow(const std::string& text) {
        auto list = top<LTTableViewController>();
        ASSERT_TRUE(list) << driver->viewControllerStackDescription();
        const Ref<UITableView>& table = list->tableView();
        for (CGFloat y = 0; !driver->findView(text); y += table->bounds().size.height / 2) {
            ASSERT_LT(y, table->contentSize().height) << "no row " << text;
            table->setContentOffset(CGPointMake(0, y), false);
            settle();
        }
        const Ref<UIView> row = driver->findView(text);
        const CGRect place = row->convertRectToView(row->bounds(), table.get());
        table->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, CGRectGetMidY(place) - table->bounds().size.height / 2)),
                                false);
        settle();
        ASSERT_TRUE(driver->tap(text)) << text;
        settle();
    }

    // The thread's post composer, also under a page of its own.
    Ref<ZDMessageController> composer() const {
        for (const Ref<UIViewController>& screen : driver->viewControllerStack())
            if (auto thread = std::dynamic_pointer_cast<ThreadTableViewController>(screen))
                return thread->messageController();
        return nullptr;
    }

    // Taps the form's field with the placeholder, as a person starts typing
    // in it, and types.
    void typeInto(const std::string& placeholder, const std::string& text) {
        const std::vector<Ref<UIView>> fields = driver->findViews([&](const UIView& view) {
            auto* field = dynamic_cast<const UITextField*>(&view);
            return field && field->placeholder() == placeholder;
        });
        ASSERT_EQ(fields.size(), 1u) << placeholder;
        const auto field = std::static_pointer_cast<UITextField>(fields.front());
        ASSERT_TRUE(driver->tap(std::static_pointer_cast<UIView>(field))) << "the field is in reach";
        settle();
        ASSERT_TRUE(field->isFirstResponder());
        driver->typeText(text);
        settle();
    }

    Ref<ThreadTableViewController> openThread(int threadID) {
        return cast<ThreadTableViewController>(open("zd://threadTableView/" + std::to_string(threadID) + "?title=Steam"));
    }

protected:
    void closeOpenViews() override { driver->rotate(UIInterfaceOrientationPortrait); }
};

// One screen: how a person reaches it, on which engine, and, where its own
// layout keeps some views' first frames on a turn, which ones and why. A
// screen turned under another has the other pushed over it before each
// turn and taken away after it.
struct Screen {
    const char* name;
    std::function<void(ScreenTurnTest&)> open;
    const char* engine = "vb41";
    const char* why = nullptr;
    Keeps keeps = nullptr;
    std::function<void(ScreenTurnTest&)> cover = nullptr;
    std::function<void(ScreenTurnTest&)> uncover = nullptr;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

// The profile's header keeps the frames of what it holds on a turn; the
// header itself spans the screen.
bool inProfileHeader(const UIView& view) {
    const UIView* header = view.superviewPointer();
    return header && header->tag() == ProfileViewController::HeaderTag && heldByScreen<ProfileViewController>(*header);
}
constexpr const char* ProfileHeaderKeeps = "the name and status in the profile's header keep their frames on a turn";

std::vector<Screen> screens() {
    using T = ScreenTurnTest;
    auto member = [](T& t) { t.logIn(seed::MemberName); };
    auto reply = [member](T& t) {
        member(t);
        Ref<ThreadTableViewController> thread = t.openThread(seed::LongThreadID);
        ASSERT_TRUE(thread);
        thread->multiButtonPressed();
        t.pressSheet("Reply to Thread");
    };
    auto tab = [member](const char* key, bool loggedIn) {
        return [=](T& t) {
            if (loggedIn) member(t);
            t.openTab(key);
        };
    };
    return {
        {"home", [](T& t) { t.open("zd://home"); }},
        {"first-run notice",
         [](T& t) {
             auto notice = make<PopupNoticeViewController>();
             notice->setType(PopupNoticeViewController::FirstRun);
             t.top()->presentModalViewController(notice, false);
         }},
        {"forum directory", [](T& t) { t.open("zd://categoryBrowser"); }},
        {"forum directory category",
         [](T& t) {
             t.open("zd://categoryBrowser");
             t.open("zd://categoryTableView/1");
         }},
        {"forum directory search", [](T& t) { t.open("zd://categoryTableView/search"); }},
        {"forum index", tab("forums", false)},
        {"sub-forum opened from home",
         [](T& t) {
             t.open("zd://forumTabBar/" + std::to_string(seed::DirectoryForumID) + "-" +
                    std::to_string(seed::WoodworkingForumID) + "?title=Woodworking");
         }},
        {"forum list, logged out",
         [](T& t) {
             t.openTab("forums");
             t.open("zd://forumTableView/" + std::to_string(seed::WoodworkingForumID) + "?title=Woodworking");
         }},
        {"forum list with a search field and a switch",
         [member](T& t) {
             member(t);
             t.openTab("forums");
             t.open("zd://forumTableView/7?title=Finishes%20and%20Glues");
         }},
        {"forum password",
         [](T& t) {
             t.openTab("forums");
             t.open("zd://forumTableView/" + std::to_string(seed::ProtectedForumID) + "?title=Back%20Room");
         }},
        {"current threads", tab("current", true)},
        {"search results",
         [member](T& t) {
             member(t);
             t.open("zd://forumTableView/searchresults", Dictionary{{"query", "steam"}, {"showposts", "1"}});
         }},
        {"new thread",
         [member](T& t) {
             member(t);
             auto list = cast<ForumTableViewController>(
                 t.open("zd://forumTableView/" + std::to_string(seed::HandToolsForumID) + "?title=Hand%20Tools"));
             ASSERT_TRUE(list);
             list->newThread();
             t.settle();
             // The forum's prefixes come first; none is taken.
             ASSERT_TRUE(t.driver->tap("Done"));
         }},
        {"thread",
         [member](T& t) {
             member(t);
             t.openThread(seed::LongThreadID);
         }},
        {"poll",
         [member](T& t) {
             member(t);
             t.openThread(seed::PollThreadID);
             ASSERT_TRUE(t.driver->tap("View Poll"));
         }},
        {"post", [](T& t) { t.open("zd://postView/3?title=Post"); }},
        {"photo browser",
         [](T& t) {
             Ref<ThreadTableViewController> thread = t.openThread(seed::LongThreadID);
             ASSERT_TRUE(thread);
             const Array& photos = thread->photoData();
             ASSERT_FALSE(photos.empty());
             t.open("zd://photoView", Dictionary{{"photos", photos}, {"default", photos.front()["image"]}});
         }},
        {"reply", reply},
        {"reply, turned under its advanced page", reply,
         "vb41", nullptr, nullptr,
         [](T& t) {
             Ref<ZDMessageController> composer = t.composer();
             ASSERT_TRUE(composer) << t.driver->viewControllerStackDescription();
             composer->doPlus();
         },
         [](T& t) {
             Ref<ZDMessageController> composer = t.composer();
             ASSERT_TRUE(composer && composer->navigationController()) << t.driver->viewControllerStackDescription();
             ASSERT_EQ(composer->navigationController()->topViewController(), composer->advancedController());
             composer->navigationController()->popViewControllerAnimated(true);
         }},
        {"reply's advanced page",
         [reply](T& t) {
             reply(t);
             Ref<ZDMessageController> composer = t.composer();
             ASSERT_TRUE(composer);
             composer->doPlus();
         }},
        {"moderation",
         [](T& t) {
             t.pushModeration(ModerationViewController::DeleteThread,
                              Dictionary{{"threadid", std::to_string(seed::LongThreadID)}});
         }},
        {"private messages", tab("pms", true)},
        {"private message",
         [member](T& t) {
             member(t);
             t.open("zd://PMs");
             t.tapRow("Welcome aboard");
         }},
        {"new private message",
         [member](T& t) {
             member(t);
             auto list = cast<PMTableViewController>(t.open("zd://PMs"));
             ASSERT_TRUE(list);
             list->newMessage();
         }},
        {"conversations",
         [](T& t) {
             t.logIn("fennimore");
             t.open("zd://conversations");
         },
         "xen10"},
        {"news", [](T& t) { t.open("zd://newsSection/-1"); }},
        {"own profile", tab("profile", true), "vb41", ProfileHeaderKeeps, inProfileHeader},
        {"member's profile",
         [member](T& t) {
             member(t);
             t.open("zd://profile/3");
         },
         "vb41", ProfileHeaderKeeps, inProfileHeader},
        {"albums",
         [](T& t) {
             t.logIn(seed::MemberName);
             ASSERT_TRUE(t.openAlbums());
         },
         "vb41", ProfileHeaderKeeps, inProfileHeader},
        {"album",
         [](T& t) {
             t.logIn(seed::MemberName);
             Ref<ProfilePhotosAlbumsViewController> albums = t.openAlbums();
             ASSERT_TRUE(albums);
             albums->doShowAlbum(2);
         }},
        {"album photo preview",
         [](T& t) {
             auto preview = make<ProfilePhotosPhotosPreviewViewController>();
             Ref<CGContext> picture = CGContext::createBitmap(40, 30);
             picture->fillRect(CGRectMake(0, 0, 40, 30));
             preview->setImage(UIImage::imageWithCGImage(picture->makeImage()));
             t.top()->presentModalViewController(preview, false);
         },
         "vb41",
         "its picture and caption strip keep the frames they were given when the picture was set; only its "
         "toolbar follows a turn",
         [](const UIView& view) {
             return view.tag() != ProfilePhotosPhotosPreviewViewController::ToolbarTag &&
                    heldByScreen<ProfilePhotosPhotosPreviewViewController>(view);
         }},
        {"search", tab("search", false)},
        {"search option",
         [](T& t) {
             t.openTab("search");
             t.tapRow("Threads");
         }},
        {"search, typing keywords",
         [](T& t) {
             t.openTab("search");
             t.typeInto("Keyword(s)", "glue");
         }},
        {"subscriptions", tab("subs", true)},
        {"who's online", tab("online", false)},
        {"help", tab("help", false)},
        {"login", [](T& t) { t.open("zd://loginView"); }},
        {"register", [](T& t) { t.open("zd://registerTableView"); }},
        {"forum rules", [](T& t) { t.open("zd://registerRulesView"); }},
        {"push settings", [](T& t) { t.open("zd://notificationSettings"); }},
        // A form typed in keeps its keys, caret and text through a turn.
        {"push settings, typing a user name",
         [](T& t) {
             t.open("zd://notificationSettings");
             t.typeInto("User Name", "harbour");
         }},
        {"settings", [](T& t) { t.open("zd://settings"); }},
        {"settings pane",
         [](T& t) {
             auto settings = cast<SKAppSettingsViewController>(t.open("zd://settings"));
             ASSERT_TRUE(settings);
             t.tapSettingsRow(*settings, "Sharing and signature");
         }},
        {"settings choice",
         [](T& t) {
             auto settings = cast<SKAppSettingsViewController>(t.open("zd://settings"));
             ASSERT_TRUE(settings);
             t.tapSettingsRow(*settings, "Topics from");
         }},
        {"web page", [](T& t) { t.open(t.forum->baseURL() + "/"); }},
        {"ad's browser",
         [](T& t) {
             auto browser = make<AKBrowserController>();
             browser->load(URL::parse(t.forum->baseURL() + "/"));
             browser->presentFromViewController(t.top());
             // Loaded, and the toolbar told so: its reload button in the spinner's place.
             ASSERT_TRUE(t.driver->runUntil(
                 [&] { return !browser->webView()->isLoading() && !t.driver->findView<UIActivityIndicatorView>(); }, 120));
         }},
        {"full-screen ad",
         [](T& t) {
             auto screen = make<AKWebAppViewController>();
             screen->loadHTML("<p>An advertisement</p>", std::nullopt);
             screen->presentFromViewController(t.top());
             ASSERT_TRUE(t.driver->runUntil([&] { return !screen->webView()->isLoading(); }, 120));
         }},
    };
}

// A fresh program for each opening: what one opening leaves (a loaded list,
// a scrolled table) never reaches the next.
class ScreenTurnTable : public ScreenTurnTest,
                        public ::testing::WithParamInterface<std::tuple<Screen, bool /*tablet*/>> {
public:
    Layout openedIn(UIInterfaceOrientation orientation) {
        const auto& [screen, tablet] = GetParam();
        start(screen.engine, tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        if (HasFatalFailure()) return {};
        driver->rotate(orientation);
        EXPECT_EQ(driver->application()->statusBarOrientation(), orientation);
        screen.open(*this);
        settle();
        return layoutOnScreen(screen.keeps);
    }

    void picture(const std::string& stage) {
        const auto& [screen, tablet] = GetParam();
        std::string name = std::string("turn-") + (tablet ? "tablet-" : "phone-") + screen.name + "-" + stage + ".png";
        for (char& c : name)
            if (c == ' ' || c == ',') c = '-';
        EXPECT_TRUE(driver->savePNG(test::picturePath(name)));
    }
};

TEST_P(ScreenTurnTable, TurnedViewsLieAsWhenOpenedInThatOrientation) {
    // Named rather than bound: the lambda below captures the screen.
    const auto& screen = std::get<0>(GetParam());
    const bool tablet = std::get<1>(GetParam());
    if (screen.why) RecordProperty("keeps", screen.why);
    std::vector<UIInterfaceOrientation> orientations = {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft,
                                                        UIInterfaceOrientationLandscapeRight};
    // A phone does not turn upside down.
    if (tablet) orientations.push_back(UIInterfaceOrientationPortraitUpsideDown);

    // What a turn left on the screen, held to what a fresh opening in that
    // orientation shows: at once where that opening was made already, else
    // once it is, with a picture of what the turn left.
    std::map<UIInterfaceOrientation, Layout> fresh;
    struct Held {
        UIInterfaceOrientation orientation;
        Layout layout;
        std::string what;
    };
    std::vector<Held> held;
    auto holdToFresh = [&](UIInterfaceOrientation orientation, Layout layout, const std::string& what) {
        if (!fresh.count(orientation)) {
            picture(what);
            held.push_back({orientation, std::move(layout), what});
            return;
        }
        const std::string found = differences(fresh[orientation], layout);
        EXPECT_EQ(found, "") << what;
        if (!found.empty()) picture(what);
    };

    // Each orientation opened once, in a fresh program, turned to the next
    // and back: a quarter turn each way, and a half turn between the two
    // landscapes. The last is opened first, so that every turn but that
    // one's meets a fresh layout already made.
    for (size_t i = orientations.size(); i-- > 0;) {
        const UIInterfaceOrientation from = orientations[i], to = orientations[(i + 1) % orientations.size()];
        SCOPED_TRACE(std::string("opened ") + nameOf(from) + ", turned " + nameOf(to) + " and back");
        fresh[from] = openedIn(from);
        if (HasFatalFailure()) return;
        picture(std::string("opened-") + nameOf(from));

        // Turned to `target` from `other`, the screen lies as one opened in
        // `target`; false when it kept `other` instead.
        auto turn = [&](UIInterfaceOrientation target, UIInterfaceOrientation other, const std::string& what) {
            if (screen.cover) {
                screen.cover(*this);
                settle();
            }
            driver->rotate(target);
            const bool turned = driver->application()->statusBarOrientation() == target;
            if (screen.uncover) {
                screen.uncover(*this);
                settle();
            }
            const std::string name = what + "-" + nameOf(other) + "-to-" + nameOf(target);
            if (!turned) {
                // A screen that keeps its orientation (the moderation form
                // on a phone), or one opened in an orientation it would not
                // have turned to, stays as it was.
                EXPECT_EQ(driver->application()->statusBarOrientation(), other);
                holdToFresh(other, layoutOnScreen(screen.keeps), name + ", kept " + nameOf(other));
                return false;
            }
            holdToFresh(target, layoutOnScreen(screen.keeps), name);
            return true;
        };
        if (turn(to, from, "turned")) turn(from, to, "back");
        stop();
    }
    for (const Held& turn : held) EXPECT_EQ(differences(fresh[turn.orientation], turn.layout), "") << turn.what;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Screen, bool>>& info) {
    return (std::get<1>(info.param) ? "Tablet_" : "Phone_") + test::testNameFromWords(std::get<0>(info.param).name);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTurnTable, ::testing::Combine(::testing::ValuesIn(screens()), ::testing::Bool()),
                         caseName);

} // namespace
} // namespace zd
