/*
 * Counts launches and significant events per application version in the user defaults and, when
 * the stored counts and dates allow it, asks the user to rate the application. The static entry
 * points pick the defaults on the caller's thread and queue the rest on one worker thread, where
 * the count is saved first and the conditions are checked after it. If they hold, the alert is
 * shown from the main thread, and the button tapped writes a flag or date that later checks read.
 * A store page template must have been set beforehand, or the counting goes on without a prompt.
 */
#include "screens/settings/RatingPrompt.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/net/URL.h"
#include "platform/net/URLConnection.h"

#include <chrono>
#include <condition_variable>

namespace zd {

namespace {

// Process-wide, unlike the fields of a RatingPrompt. The mutex guards all three strings, where
// empty means not set: an empty page suppresses the prompt, an empty probe skips the fetch.
struct Settings {
    std::mutex mutex;
    std::string reviewsPage;
    std::string softwarePage;
    std::string probe;
};

Settings& settings() {
    static Settings shared;
    return shared;
}

// Only web addresses may become settings: the store page opens through the
// navigator, the probe is fetched.
std::string webAddressOrEmpty(const std::string& address) {
    // The text is kept as given, so a template must already parse with its APP_ID slot unfilled.
    // An "ftp" address or one without a host becomes empty.
    std::optional<URL> url = URL::parse(address);
    return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty() ? address
                                                                                              : std::string();
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement containing the slot is not
    // expanded again: "Rate %@" with the name "A%@" becomes "Rate A%@", and the next search starts
    // at 5 + 3 = 8, the end. The text searched for must not be empty, or the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Hears whether the probe's server answered at all.
class ProbeListener : public URLConnectionDelegate {
public:
    // The status is not looked at, so an error page counts as an answer too. Setting done here
    // ends the wait without the body.
    void connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>&) override { answered = done = true; }
    void connectionDidFinishLoading(URLConnection&) override { done = true; }
    void connectionDidFailWithError(URLConnection&, const Error&) override { done = true; }
    bool answered = false;
    bool done = false;
};

// Blocks the calling thread until an answer, a failure or the deadline, so it belongs on the
// worker and not on the main thread.
bool probeConnects(const std::string& address) {
    std::optional<URL> url = URL::parse(address);
    if (!url) return false;
    URLRequest request;
    request.url = *url;
    request.timeoutInterval = 20;
    auto listener = std::make_shared<ProbeListener>();
    auto connection = make<URLConnection>(request, listener);
    // The connection starts in the same mode that the loop below runs; with different modes the
    // listener would not be called while waiting.
    constexpr std::string_view mode = "ratingPromptProbe";
    connection->start(mode);
    // One second beyond the request's own 20, so a timeout normally arrives as a failure first and
    // this is the backstop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(21);
    while (!listener->done && std::chrono::steady_clock::now() < deadline) RunLoop::current().runMode(mode, 0.25, true);
    // The loop may have ended at the first response or at the deadline, with the load still going
    // on.
    connection->cancel();
    return listener->answered;
}

double secondsSince1970() {
    using namespace std::chrono;
    // Wall-clock time, because these values are stored and compared in later launches; a steady
    // clock has no meaning across them.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// The defaults member is left unset here, which makes resolveDefaults fall back to the data
// manager's store.
RatingPrompt::Environment RatingPrompt::standardEnvironment() {
    Environment environment;
    environment.now = secondsSince1970;
    environment.version = [] { return Bundle::main().version(); };
    environment.reachabilityFlags = [] {
        // The zero address stands for the internet at large.
        return ReachabilitySource::shared()->flagsForKey(Reachability::makeAddressKey(0));
    };
    environment.probe = probeConnects;
    // True when orientations are declared without an iPad variant; storePageURL then takes the
    // software page instead of the reviews page.
    environment.phoneOnly = [] {
        const Dictionary& info = Bundle::main().infoDictionary();
        return info.contains("UISupportedInterfaceOrientations") &&
               !info.contains("UISupportedInterfaceOrientations~ipad");
    };
    return environment;
}

Ref<RatingPrompt> RatingPrompt::sharedInstance() {
    static std::mutex lock;
    static Ref<RatingPrompt> shared;
    std::lock_guard guard(lock);
    if (!shared) shared = make<RatingPrompt>();
    return shared;
}

void RatingPrompt::appLaunched(bool canPromptForRating, const std::string& forumName, const std::string& appId) {
    Ref<RatingPrompt> prompt = sharedInstance();
    prompt->setForumName(forumName);
    prompt->setAppId(appId);
    // Resolved before queuing, so the count goes to the store in force at the time of the call
    // even if the environment is replaced before the worker gets to it.
    Ref<UserDefaults> store = prompt->resolveDefaults();
    prompt->enqueue([prompt, canPromptForRating, store] { prompt->incrementAndRate(canPromptForRating, store); });
}

void RatingPrompt::appEnteredForeground(bool canPromptForRating, const std::string& forumName,
                                        const std::string& appId) {
    appLaunched(canPromptForRating, forumName, appId);
}

// Stores an empty forum name and app ID over those of an earlier call.
void RatingPrompt::appLaunched() { appLaunched(true, {}, {}); }

// Leaves the forum name and app ID as the last launch call set them.
void RatingPrompt::userDidSignificantEvent(bool canPromptForRating) {
    Ref<RatingPrompt> prompt = sharedInstance();
    Ref<UserDefaults> store = prompt->resolveDefaults();
    prompt->enqueue(
        [prompt, canPromptForRating, store] { prompt->incrementSignificantEventAndRate(canPromptForRating, store); });
}

void RatingPrompt::setStorePageTemplates(const std::string& reviewsPage, const std::string& softwarePage) {
    std::lock_guard lock(settings().mutex);
    settings().reviewsPage = webAddressOrEmpty(reviewsPage);
    settings().softwarePage = webAddressOrEmpty(softwarePage);
}

void RatingPrompt::setProbeURL(const std::string& address) {
    std::lock_guard lock(settings().mutex);
    settings().probe = webAddressOrEmpty(address);
}

RatingPrompt::RatingPrompt() : environment_(standardEnvironment()) {}

RatingPrompt::~RatingPrompt() {
    if (worker_) worker_->stop();
}

void RatingPrompt::setEnvironment(Environment environment) {
    std::lock_guard lock(mutex_);
    environment_ = std::move(environment);
}

// Returns a copy, so that hooks run without mutex_ held; the probe alone may take some 21 seconds.
RatingPrompt::Environment RatingPrompt::environment() {
    std::lock_guard lock(mutex_);
    return environment_;
}

std::string RatingPrompt::forumName() const {
    std::lock_guard lock(mutex_);
    return forumName_;
}

void RatingPrompt::setForumName(const std::string& name) {
    std::lock_guard lock(mutex_);
    forumName_ = name;
}

std::string RatingPrompt::appId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

void RatingPrompt::setAppId(const std::string& appId) {
    std::lock_guard lock(mutex_);
    appId_ = appId;
}

// The returned reference keeps the store alive while work using it waits in the queue.
Ref<UserDefaults> RatingPrompt::resolveDefaults() {
    if (Ref<UserDefaults> own = environment().defaults) return own;
    return std::static_pointer_cast<UserDefaults>(DataManager::userDefaults().shared_from_this());
}

// The worker starts with the first piece of work. Sharing one thread keeps the read-then-write
// counting steps from overlapping.
void RatingPrompt::enqueue(std::function<void()> work) {
    Ref<Thread> worker;
    {
        std::lock_guard lock(mutex_);
        if (!worker_) {
            worker_ = make<Thread>("rating-prompt");
            worker_->start();
        }
        worker = worker_;
    }
    worker->runLoop().perform(std::move(work));
}

// Queues a marker behind the earlier work and blocks until it has run. Calling this on the worker
// would wait forever, since the marker could not run. An alert already handed to the main thread
// is not waited for.
void RatingPrompt::waitUntilIdle() {
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    enqueue([&] {
        std::lock_guard lock(doneMutex);
        done = true;
        // Notified under the lock: the waiter cannot return and destroy these locals before the
        // lock is released.
        doneChanged.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

void RatingPrompt::incrementAndRate(bool canPromptForRating, Ref<UserDefaults> store) {
    if (!store) store = resolveDefaults();
    incrementUseCount(*store);
    // The order matters: the network check comes last because it may block on the probe, and the
    // tests before it usually settle the matter.
    if (canPromptForRating && !storePageURL().empty() && ratingConditionsHaveBeenMet(*store) && connectedToNetwork()) {
        Ref<RatingPrompt> prompt = self<RatingPrompt>();
        performOnMainThread([prompt] { prompt->showRatingAlert(); });
    }
}

void RatingPrompt::incrementSignificantEventAndRate(bool canPromptForRating, Ref<UserDefaults> store) {
    if (!store) store = resolveDefaults();
    incrementSignificantEventCount(*store);
    // An event does not raise the use count, so a prompt from here still depends on enough
    // launches.
    if (canPromptForRating && !storePageURL().empty() && ratingConditionsHaveBeenMet(*store) && connectedToNetwork()) {
        Ref<RatingPrompt> prompt = self<RatingPrompt>();
        performOnMainThread([prompt] { prompt->showRatingAlert(); });
    }
}

void RatingPrompt::incrementUseCount(UserDefaults& store) {
    Environment env = environment();
    std::string version = env.version();
    std::string tracked = store.stringForKey(CurrentVersionKey);
    // With no version recorded yet, the current one is adopted and counting goes through the
    // same-version branch.
    if (tracked.empty()) {
        tracked = version;
        store.setString(version, CurrentVersionKey);
    }
    zdebug("Rating prompt: counting the uses of version %s", tracked.c_str());
    if (tracked == version) {
        if (store.doubleForKey(FirstUseDateKey) == 0) store.setDouble(env.now(), FirstUseDateKey);
        std::int64_t uses = store.integerForKey(UseCountKey) + 1;
        store.setInteger(uses, UseCountKey);
        zdebug("Rating prompt: %lld uses", static_cast<long long>(uses));
    } else {
        // A new version starts afresh, with this launch as use 1. Clearing the declined and rated
        // flags lets the prompt return, as "No Thanks" holds for one version.
        store.setString(version, CurrentVersionKey);
        store.setDouble(env.now(), FirstUseDateKey);
        store.setInteger(1, UseCountKey);
        store.setInteger(0, SignificantEventCountKey);
        store.setBool(false, RatedCurrentVersionKey);
        store.setBool(false, DeclinedToRateKey);
        store.setDouble(0, ReminderRequestDateKey);
    }
    store.synchronize();
}

void RatingPrompt::incrementSignificantEventCount(UserDefaults& store) {
    Environment env = environment();
    std::string version = env.version();
    std::string tracked = store.stringForKey(CurrentVersionKey);
    if (tracked.empty()) {
        tracked = version;
        store.setString(version, CurrentVersionKey);
    }
    if (tracked == version) {
        if (store.doubleForKey(FirstUseDateKey) == 0) store.setDouble(env.now(), FirstUseDateKey);
        store.setInteger(store.integerForKey(SignificantEventCountKey) + 1, SignificantEventCountKey);
    } else {
        store.setString(version, CurrentVersionKey);
        // Zero means unset: the next use or event of this version fills in the date.
        store.setDouble(0, FirstUseDateKey);
        store.setInteger(0, UseCountKey);
        store.setInteger(1, SignificantEventCountKey);
        store.setBool(false, RatedCurrentVersionKey);
        store.setBool(false, DeclinedToRateKey);
        store.setDouble(0, ReminderRequestDateKey);
    }
    store.synchronize();
}

bool RatingPrompt::ratingConditionsHaveBeenMet(UserDefaults& store) {
    double now = environment().now();
    if (now - store.doubleForKey(FirstUseDateKey) < DaysUntilPrompt) return false;
    // The count must exceed the limit: with a limit of 5, the sixth use would be the first to
    // pass.
    if (store.integerForKey(UseCountKey) <= UsesUntilPrompt) return false;
    if (store.boolForKey(DeclinedToRateKey)) return false;
    if (store.boolForKey(RatedCurrentVersionKey)) return false;
    // Without a reminder request the stored date is 0, so the difference is the whole time since
    // 1970 and the test passes.
    if (now - store.doubleForKey(ReminderRequestDateKey) < TimeBeforeReminding) return false;
    return true;
}

bool RatingPrompt::connectedToNetwork() {
    Environment env = environment();
    std::optional<std::uint32_t> flags = env.reachabilityFlags();
    if (!flags) {
        zlog("Rating prompt: the network's reachability could not be read");
        return false;
    }
    bool reachable = (*flags & ReachabilityFlagReachable) && !(*flags & ReachabilityFlagConnectionRequired);
    // A transient connection is enough by itself. Reachable with a connection still required fails
    // alone, but passes when the transient flag is set too.
    if (!reachable && !(*flags & ReachabilityFlagTransientConnection)) return false;
    std::string probe;
    {
        // Copied out so the settings are not locked during the fetch.
        std::lock_guard lock(settings().mutex);
        probe = settings().probe;
    }
    return probe.empty() || env.probe(probe);
}

std::string RatingPrompt::storePageURL() {
    std::string page;
    {
        std::lock_guard lock(settings().mutex);
        // environment() takes mutex_ while the settings are locked, so code holding mutex_ must
        // not lock the settings. The phoneOnly hook runs under this lock as well and must not call
        // the setters.
        page = environment().phoneOnly() ? settings().softwarePage : settings().reviewsPage;
    }
    // With app ID 42, a template ending in "id=APP_ID" ends in "id=42". An empty result tells the
    // callers that there is no page.
    return page.empty() ? page : replaceAll(page, "APP_ID", appId());
}

void RatingPrompt::showRatingAlert() {
    std::string name = forumName();
    // The name fills the texts' slot as it stands, never as a format.
    std::string title = replaceAll(localizedString("Rate %@"), "%@", name);
    std::string message = replaceAll(
        localizedString("Thanks for using %@. If you enjoy using it, would you mind taking a moment to rate it? It "
                        "won't take more than a minute. Tap \"No Thanks\" to disable this prompt for this version."),
        "%@", name);
    // The button order fixes the indices handled in alertViewClickedButtonAtIndex: 0 is "No
    // Thanks", 1 the rate button, which reuses the title, and 2 "Remind Me Later". The weak
    // reference keeps the alert from owning the prompt.
    auto alert = make<UIAlertView>(title, message, weakSelf<RatingPrompt>(), localizedString("No Thanks"),
                                   std::vector<std::string>{title, localizedString("Remind Me Later")});
    alert->show();
}

void RatingPrompt::alertViewClickedButtonAtIndex(UIAlertView&, long buttonIndex) {
    // Held for the whole call, because store is a plain reference into it.
    Ref<UserDefaults> kept = resolveDefaults();
    UserDefaults& store = *kept;
    switch (buttonIndex) {
    case 0:
        store.setBool(true, DeclinedToRateKey);
        store.synchronize();
        break;
    case 1: {
        std::string address = storePageURL();
        // Tapping the button counts as rated, whether or not a rating follows. It is saved before
        // the store opens, as that may send the application to the background.
        store.setBool(true, RatedCurrentVersionKey);
        store.synchronize();
        // The store lies outside the application: the navigator hands it out.
        if (!address.empty()) LTBaseNavigator::openExternalURL(address);
        break;
    }
    case 2:
        // Starts the waiting time that ratingConditionsHaveBeenMet measures; the counts stay as
        // they are.
        store.setDouble(environment().now(), ReminderRequestDateKey);
        store.synchronize();
        break;
    default: break;
    }
}

} // namespace zd
