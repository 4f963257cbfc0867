// The process entry: Zendrel against the demo forum.
//
// It starts the demo forum in-process on a free loopback port (unless
// ZENDREL_DEMO_FORUM_URL names a forum already running, or --no-demo-forum
// is given), points the central service at it, makes sure the forum store
// holds it, and runs the application through UIApplicationMain with
// ZendrelDelegate: a window when a display is there, headless otherwise.
// Page views go to the demo forum's analytics collector (or to
// ZENDREL_ANALYTICS_COLLECTOR); without either, none are counted.
// SIGINT and SIGTERM end the application as a closed window does: they
// arrive through a signalfd on the main loop, so termination (which saves
// the cookies) runs as ordinary main-thread work, never inside a signal
// handler. Then the user defaults are saved and the status is 0.
#include "ads/AKSettings.h"
#include "analytics/ANTrackerServices.h"
#include "app/HTTPClientSetUp.h"
#include "app/SessionBus.h"
#include "app/ZendrelDataServices.h"
#include "app/ZendrelApplicationServices.h"
#include "app/ZendrelDelegate.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "core/state/ForumStore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ScratchFolder.h"
#include "platform/foundation/StopSignals.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplicationMain.h"
#include "screens/home/HomeViewController.h"
#include "social/SNSettings.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* Usage = R"(usage: zendrel [--no-demo-forum]

Starts the demo forum on a free loopback port and the application against it.
  --no-demo-forum   start without it (the forum list keeps what it holds)

Environment:
  ZENDREL_DEMO_FORUM_URL   a demo forum already running (none is started)
  ZENDREL_CENTRAL_URL      the central service's base address
  ZENDREL_SUPPORT_FORUM_URL
                           the support forum of the home screen (default: the
                           demo forum)
  ZENDREL_ANALYTICS_COLLECTOR
                           host:port of the analytics collector (default: the
                           demo forum's when it runs in-process, else none)
  ZENDREL_FRONTEND         window or headless (default: a window when possible)
  ZENDREL_SCREENSHOT       headless runs write the screen to this PNG at the end
                           (default: screen.png in Zendrel's cache folder)
  ZENDREL_HEADLESS_SECONDS headless runs end after this long (default: on a signal)
  ZENDREL_DEVICE           tablet for the tablet's layout (default: the phone's)
  ZENDREL_LOG              debug to write the developer's tracing to the terminal
                           (default: warnings and errors only)
)";

// A headless run without a time limit lasts until a signal ends it.
constexpr double UntilStopped = 365.0 * 24 * 3600;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The demo forum as a forum of the store, at its address of this run. It
// starts on a new port each run, and the directory's forums it serves,
// kept as favourites, would point at the last run's: every stored forum on
// the address it had follows it.
void keepForumInStore(const std::string& forumURL) {
    zd::DataManager& data = *zd::DataManager::sharedDataManager();
    const std::int64_t forumID = zd::demo_seed::DirectoryForumID;
    zd::Value record = data.getForumInfoForForumID(forumID);
    if (record["forumURL"].isString()) data.forumStore().moveOrigin(record["forumURL"].string(), forumURL);
    zd::Value favorites = record.isDictionary() && !record["favs"].isNull() ? record["favs"] : zd::Value("-1");
    data.cacheForumInfo(forumID, zd::demo_seed::ForumName, forumURL, favorites, record["iconData"]);
}

// A library may start a thread of its own while it is loaded, before
// main, as the web engine's do where they are linked (sanitizer builds; the
// program otherwise loads them with the first web view, after main has
// blocked the signals). Blocking the stop signals before any library's
// initialiser runs gives that thread the mask too, so a signal can only
// reach the descriptor StopSignals opens, never end the process by default.
void blockStopSignalsBeforeLibraries(int, char**, char**) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const blockStopSignalsEarly)(int, char**, char**) =
    &blockStopSignalsBeforeLibraries;

} // namespace

int main(int argc, char** argv) {
    // Everything the program writes (the forum store, cookies, drafts,
    // photos on their way up, the headless screen) is the person's alone.
    ::umask(077);
    // Before any other thread exists, so every thread inherits the mask.
    int stopSignals = zd::StopSignals::open();
    if (stopSignals < 0) {
        zd::zlog("Cannot watch for stop signals: %s", std::strerror(errno));
        return 1;
    }

    bool startDemoForum = true;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--no-demo-forum") {
            startDemoForum = false;
        } else if (flag == "--help" || flag == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "zendrel: unknown option \"%s\"\n", flag.c_str());
            std::fputs(Usage, stderr);
            return 2;
        }
    }

    // The forum store is placed and opened first: a second instance stops
    // here, with a message, before it starts anything of its own.
    zd::DataManager::sharedDataManager();
    // Only one instance gets here, so the files an earlier run left in the
    // scratch folder (photos a killed run never uploaded) belong to nobody
    // now; nothing of this run is there yet.
    zd::ScratchFolder::sweep();

    // Before any library looks for a session bus, so none launches one
    // that would outlive the program.
    std::unique_ptr<zd::SessionBus> sessionBus = zd::SessionBus::startIfNeeded();

    std::unique_ptr<zd::DemoForum> demoForum;
    std::string forumURL = environment("ZENDREL_DEMO_FORUM_URL");
    if (forumURL.empty() && startDemoForum) {
        zd::DemoForum::Options options;
        options.databasePath = zd::Paths::join(zd::Paths::cachesDirectory(), "demo-forum.sqlite");
        // The demo forum carries banners, from its own ad server.
        options.ads = 7;
        options.adPublisher = "pub-harbourlight-demo";
        demoForum = std::make_unique<zd::DemoForum>(options);
        if (std::optional<zd::Error> error = demoForum->start(0)) {
            zd::zlog("The demo forum did not start: %s", error->localizedDescription().c_str());
            demoForum.reset();
        } else {
            forumURL = demoForum->baseURL();
            zd::ZDFormDataRequest::setCentralServiceBaseURL(demoForum->centralURL());
            zd::AKSettings::shared().scriptServerURL = demoForum->baseURL();
            zd::AKSettings::shared().adServerURL = demoForum->baseURL();
            // The social network's stand-in shares the forum's port; its
            // login host, whose cookies a logout deletes, has a name of its own.
            zd::SNSettings& social = zd::SNSettings::shared();
            social.dialogBaseURL = social.restBaseURL = social.graphBaseURL = demoForum->socialBaseURL();
            social.loginHostURL = demoForum->socialLoginHostURL();
        }
    }
    std::optional<zd::ANCollectorAddress> collector = zd::ANCollectorAddress::fromEnvironment();
    if (!collector && demoForum) collector = zd::ANCollectorAddress{"127.0.0.1", demoForum->collectorPort()};
    zd::DataManager::setServices(std::make_shared<zd::ZendrelDataServices>(collector));
    zd::ZendrelApplication::setServices(std::make_shared<zd::ZendrelApplicationServices>());
    if (collector && demoForum)
        zd::zdebug("Analytics collector %s:%d; what it received: %s/collector", collector->host.c_str(), collector->port,
                 demoForum->baseURL().c_str());

    if (!forumURL.empty()) {
        keepForumInStore(forumURL);
        // The demo forum stands in for the support forum of the home screen.
        if (environment("ZENDREL_SUPPORT_FORUM_URL").empty()) zd::HomeViewController::setSupportForumURL(forumURL);
        zd::zdebug("Demo forum %s, central service %s", forumURL.c_str(),
                 zd::ZDFormDataRequest::centralServiceBaseURL().c_str());
    }

    zd::RunLoop& loop = zd::RunLoop::main();
    int received = 0;
    loop.addFdSource(stopSignals, zd::RunLoop::Readable, [&](unsigned) {
        signalfd_siginfo info{};
        while (::read(stopSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            received = static_cast<int>(info.ssi_signo);
        if (!received) return;
        if (zd::UIApplication* application = zd::UIApplication::sharedApplicationPointer())
            application->terminate();
        else
            zd::RunLoop::main().stop();
    });

    const zd::Bundle& bundle = zd::Bundle::main();
    zd::setUpHTTPClient(bundle);
    zd::ObservationToken launched = zd::NotificationCenter::defaultCenter().observe(
        zd::UIApplicationDidFinishLaunchingNotification, [&](const zd::Notification&) {
            zd::zdebug("%s %s launched; stop with Ctrl-C", bundle.displayName().c_str(), bundle.shortVersion().c_str());
        });

    zd::UIApplicationOptions options = zd::UIApplicationOptions::fromEnvironment();
    if (environment("ZENDREL_HEADLESS_SECONDS").empty()) options.headlessSeconds = UntilStopped;
    if (environment("ZENDREL_SCREENSHOT").empty())
        options.screenshotPath = zd::Paths::cachesDirectory() + "/screen.png";
    int status = zd::UIApplicationMain(argc, argv, [] { return zd::make<zd::ZendrelDelegate>(); }, options);

    zd::UserDefaults::standard().synchronize();
    if (demoForum) demoForum->stop();
    if (received) zd::zdebug("%s stopped by %s", bundle.displayName().c_str(), sigabbrev_np(received));
    ::close(stopSignals);
    return status;
}
