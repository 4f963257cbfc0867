// Long replies, headless: each list screen opened against a forum whose
// reply holds 1 000, 20 000 or 100 000 rows. The demo forum runs as its own
// program; a loopback server in front of it passes every request on, except
// that the screen's own list command is answered with the forum's real reply
// whose list is one of its rows copied (each copy with an id of its own).
// From the screen's opening to its first drawn frame, a timer on the main
// run loop notes how long the loop stood still at most, in wall time and in
// the main thread's CPU time (which the shared machine's preemptions do not
// inflate), and the rows the screen shows are counted: a reply keeps every
// row the forum sends, so each screen shows them all. Goal: each screen's
// stall under 0.5 s at 20 000 rows, and a cost that grows no faster than
// the rows.
#include "core/addon/AddonReply.h"
#include "core/codecs/JSONAdditions.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Renderer.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/MessageScreens.h"
#include "screens/messages/PMTableViewController.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "screens/subscriptions/SubscriptionViewController.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include "bench/DemoForumProcess.h"
#include "bench/DemoForumSession.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace zd;

namespace {

// A seeded member with private messages, conversations and subscriptions.
constexpr const char* kMember = "fennimore";
constexpr const char* kPassword = "harbour-demo";

struct Screen {
    const char* name;
    std::string path;    // opened in the navigator
    const char* command; // the add-on command its list comes from
    const char* list;    // the key of that list in the reply's "data"
};

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all{
        {"thread", "zd://threadTableView/" + std::to_string(demo_seed::BenchThreadID), "get_thread", "posts"},
        {"forum", "zd://forumTableView/5", "get_forum", "threads"},
        {"messages", "zd://PMs", "get_pms", "pms"},
        {"conversations", "zd://conversations", "get_conversations", "conversations"},
        {"subscriptions", "zd://subscriptions", "get_subscriptions", "threads"},
    };
    return all;
}

double threadCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The longest stretch the main run loop went without serving a repeating
// timer, in wall time and in the main thread's CPU time, up to the moment
// it is read.
class StallMeter {
public:
    StallMeter() : marks_(std::make_shared<Marks>()) {
        marks_->mark();
        timer_ = make<Timer>(0.005, true, [marks = marks_](Timer&) { marks->fired(); });
        RunLoop::main().addTimer(timer_, CommonModes);
    }
    ~StallMeter() { timer_->invalidate(); }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // {wall, cpu} seconds, the stretch up to now included.
    std::pair<double, double> longest() const {
        Marks now = *marks_;
        now.fired();
        return {now.longestWall, now.longestCPU};
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Marks {
        Clock::time_point wall;
        double cpu = 0, longestWall = 0, longestCPU = 0;
        void mark() {
            wall = Clock::now();
            cpu = threadCPUSeconds();
        }
        void fired() {
            Clock::time_point lastWall = wall;
            double lastCPU = cpu;
            mark();
            longestWall = std::max(longestWall, std::chrono::duration<double>(wall - lastWall).count());
            longestCPU = std::max(longestCPU, cpu - lastCPU);
        }
    };
    std::shared_ptr<Marks> marks_;
    Ref<Timer> timer_;
};

// The value of a form field in a url-encoded or multipart body, or in the
// query; empty when it has none.
std::string formField(const test::RecordedRequest& request, const std::string& name) {
    const std::string& body = request.body;
    const std::string part = "name=\"" + name + "\"";
    if (size_t at = body.find(part); at != std::string::npos) {
        size_t start = body.find("\r\n\r\n", at);
        if (start == std::string::npos) return {};
        start += 4;
        return body.substr(start, body.find("\r\n", start) - start);
    }
    for (const std::string* text : {&body, &request.query}) {
        size_t at = 0;
        while ((at = text->find(name + "=", at)) != std::string::npos) {
            if (at == 0 || (*text)[at - 1] == '&') {
                size_t start = at + name.size() + 1;
                return text->substr(start, text->find('&', start) - start);
            }
            at += name.size();
        }
    }
    return {};
}

size_t appendTo(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// The loopback server in front of the demo forum. It keeps a member's
// session of its own, so the client needs no cookies; the list command of
// the screen being measured is answered with its long reply.
class LongReplyForum {
public:
    explicit LongReplyForum(std::string forumURL) : forumURL_(std::move(forumURL)), curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &appendTo);
        server_.setFallback([this](const test::RecordedRequest& request) { return answer(request); });
    }
    ~LongReplyForum() { curl_easy_cleanup(curl_); }

    bool logIn() {
        std::string reply = forward("POST", "/zendrel/request.php",
                                    std::string("cmd=login&username=") + kMember + "&password=" + kPassword,
                                    "application/x-www-form-urlencoded");
        auto parsed = JSONValue(reply);
        return parsed && (*parsed)["success"].boolValue();
    }

    std::string baseURL() const { return server_.url(""); }

    // The command answered with `rows` copies of its first row from now on
    // (none: every request passed on); false when the forum's own reply has
    // no such list.
    bool lengthen(const Screen& screen, int rows, const std::string& formBody) {
        std::lock_guard lock(mutex_);
        command_.clear();
        std::string text = forward("POST", "/zendrel/request.php", formBody, "application/x-www-form-urlencoded");
        auto envelope = JSONValue(text);
        if (!envelope) return false;
        Value data = (*envelope)["data"];
        const Value& list = data[screen.list];
        if (!list.isArray() || list.size() == 0 || !list.at(0).isDictionary()) return false;
        const Value row = list.at(0);
        Array copies;
        copies.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i) {
            Value copy = row;
            for (const char* id : {"id", "postid", "threadid", "pmid", "conversationid"})
                if (copy.contains(id)) copy.set(id, Value(std::to_string(1000000 + i)));
            copies.push_back(std::move(copy));
        }
        data.set(screen.list, Value(std::move(copies)));
        envelope->set("data", std::move(data));
        auto written = JSONRepresentation(*envelope);
        if (!written) return false;
        longReply_ = std::move(*written);
        command_ = screen.command;
        served_ = 0;
        return true;
    }
    int served() const {
        std::lock_guard lock(mutex_);
        return served_;
    }
    size_t replyBytes() const { return longReply_.size(); }

private:
    test::Reply answer(const test::RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        if (!command_.empty() && formField(request, "cmd") == command_) {
            ++served_;
            return test::Reply::text(longReply_, "application/json; charset=utf-8");
        }
        test::Reply reply;
        reply.body = forward(request.method, request.target, request.body, request.headers["Content-Type"], &reply.status,
                             &reply.headers);
        return reply;
    }

    std::string forward(const std::string& method, const std::string& target, const std::string& body,
                        const std::string& contentType, int* status = nullptr, HTTPHeaders* headers = nullptr) {
        std::string reply, url = forumURL_ + target;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
        curl_slist* sent = nullptr;
        if (method == "POST") {
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, long(body.size()));
            curl_easy_setopt(curl_, CURLOPT_COPYPOSTFIELDS, body.c_str());
            if (!contentType.empty()) sent = curl_slist_append(sent, ("Content-Type: " + contentType).c_str());
        } else {
            curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, sent);
        CURLcode result = curl_easy_perform(curl_);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(sent);
        long code = 502;
        if (result == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
        if (status) *status = int(code);
        char* type = nullptr;
        if (headers && curl_easy_getinfo(curl_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            headers->set("Content-Type", type);
        return reply;
    }

    std::string forumURL_;
    CURL* curl_;
    mutable std::mutex mutex_;
    std::string command_, longReply_;
    int served_ = 0;
    test::TestHTTPServer server_;
};

// The screen still waits for its list.
bool isLoading(UIViewController& screen) {
    if (auto* thread = dynamic_cast<ThreadTableViewController*>(&screen)) return thread->isLoading();
    if (auto* forum = dynamic_cast<ForumTableViewController*>(&screen)) return forum->isLoading();
    if (auto* messages = dynamic_cast<PMTableViewController*>(&screen)) return messages->isLoading();
    if (auto* conversations = dynamic_cast<ConversationViewController*>(&screen)) return conversations->isLoading();
    if (auto* subscriptions = dynamic_cast<SubscriptionViewController*>(&screen)) return subscriptions->isLoading();
    return false;
}

long shownRows(UITableView& table) {
    long rows = 0;
    for (long section = 0, sections = table.numberOfSections(); section < sections; ++section)
        rows += table.numberOfRowsInSection(section);
    return rows;
}

// The form the screen sends for its list, for the forum's own reply.
std::string listForm(const Screen& screen) {
    std::string form = std::string("cmd=") + screen.command;
    if (std::string(screen.command) == "get_thread") form += "&threadid=" + std::to_string(demo_seed::BenchThreadID);
    if (std::string(screen.command) == "get_forum") form += "&forumid=5";
    return form;
}

void BM_LongReply(benchmark::State& state, const Screen& screen) {
    namespace fs = std::filesystem;
    const int rows = int(state.range(0));
    bench::FreshDemoForum fresh(ZD_DEMO_FORUM_PROGRAM, std::string("zd-bench-long-") + screen.name);
    if (!fresh.failure.empty()) {
        state.SkipWithError(fresh.failure.c_str());
        return;
    }
    const fs::path& root = fresh.folder.path;
    bench::DemoForumProcess& demo = fresh.forum;
    ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
    std::vector<double> wall, cpu;
    long shown = 0;
    {
        LongReplyForum forum(demo.baseURL());
        if (!forum.logIn()) {
            state.SkipWithError("the member could not log in");
        } else if (!forum.lengthen(screen, rows, listForm(screen))) {
            state.SkipWithError((std::string("the forum's ") + screen.command + " reply has no list to lengthen").c_str());
        } else {
            DataManager& data =
                bench::useDemoForum(make<UserDefaults>((root / "defaults.json").string()), forum.baseURL());
            data.setLoggedIn(true);
            data.setLoggedInUsername(kMember);
            {
                UITestDriver driver;
                driver.start(make<UIApplicationDelegate>());
                LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
                Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
                registerForumScreens();
                registerThreadScreens();
                registerMessageScreens();
                registerSubscriptionScreens();
                const Ref<LTURLMap>& map = navigator->URLMap();
                map->fromToViewController("zd://threadTableView/(initWithThreadID:)", "ThreadTableViewController");
                map->fromParentToViewControllerSelectorTransition("zd://forumTableView/(initWithForumID:)", {},
                                                                  "ForumTableViewController", {}, 0);
                map->fromToViewController("zd://PMs", "PMTableViewController");
                map->fromToViewController("zd://conversations", "ConversationViewController");
                map->fromToViewController("zd://subscriptions", "SubscriptionViewController");
                CGRect bounds = UIScreen::mainScreen()->bounds();
                Ref<CGContext> context = CGContext::createImageContext(bounds.size, true, UIScreen::mainScreen()->scale());

                for (auto _ : state) {
                    const int servedBefore = forum.served();
                    StallMeter meter;
                    auto opened = cast<LTTableViewController>(
                        navigator->openURLAction(LTURLAction::actionWithURLPath(screen.path)->applyAnimated(false)));
                    // The long reply served and read: its rows on the table,
                    // or none where the reply was larger than a request takes
                    // (ZDFormDataRequest::MaxReplyBytes).
                    bool answered = opened && driver.runUntil(
                                                  [&] {
                                                      return forum.served() > servedBefore && opened->tableView() &&
                                                             (shownRows(*opened->tableView()) > 10 || !isLoading(*opened));
                                                  },
                                                  60);
                    if (!answered) {
                        state.SkipWithError((std::string("the ") + screen.name + " screen did not read its list").c_str());
                        break;
                    }
                    navigator->window()->layoutIfNeeded();
                    detail::Renderer::renderScreen(context);
                    benchmark::DoNotOptimize(context->pixelAt(0, 0));
                    auto [longestWall, longestCPU] = meter.longest();
                    wall.push_back(longestWall * 1000);
                    cpu.push_back(longestCPU * 1000);
                    shown = shownRows(*opened->tableView());
                    navigator->removeAllViewControllers();
                    driver.runUntilIdle();
                }
                LTBaseNavigator::setGlobalNavigator(nullptr);
            }
            state.counters["reply_mb"] = double(forum.replyBytes()) / (1024.0 * 1024.0);
            DataManager::releaseSharedDataManager();
            DataManager::setUserDefaults(nullptr);
            DataManager::setServices(nullptr);
        }
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["rows_sent"] = rows;
    state.counters["rows_shown"] = double(shown);
    state.counters["stall_median_ms"] = wall.empty() ? 0 : wall[wall.size() / 2];
    state.counters["stall_worst_ms"] = wall.empty() ? 0 : wall.back();
    state.counters["stall_cpu_median_ms"] = cpu.empty() ? 0 : cpu[cpu.size() / 2];
    state.counters["stall_cpu_worst_ms"] = cpu.empty() ? 0 : cpu.back();
    HTTPCookieStorage::shared().removeAllCookies();
    demo.stop();
    ::unsetenv("ZENDREL_DOCUMENTS_DIR");
}

[[maybe_unused]] const bool registered = [] {
    for (const Screen& screen : screens())
        benchmark::RegisterBenchmark((std::string("BM_LongReply/") + screen.name).c_str(), BM_LongReply, screen)
            ->Arg(1000)
            ->Arg(20000)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    return true;
}();

} // namespace
