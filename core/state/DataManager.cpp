/*
 * Keeps the state of the open forum for the whole process and passes requests on to the forum
 * store, the preferences and the registered services. Construction places, locks and opens the
 * store, or ends the process when no usable one results, so the later methods use store_ without
 * testing it. Forum calls work from the current forum id and read the record from the store on
 * each call, and a favourite change writes the whole record back before it is announced. The
 * services, the user defaults and the shared instance sit in process-wide slots; services that are
 * registered late are given what the live manager had already asked for. Build options should be
 * set before the preferences are read, because they change the default values used for that
 * reading.
 */
#include "core/state/DataManager.h"

#include "core/database/SQLDatabase.h"
#include "core/state/BuildFlags.h"
#include "core/state/ForumStore.h"
#include "core/state/Smilies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zd {
namespace {

// A static inside a function is built on first use, so the slot is ready even when other static
// initialisers call in early.
Ref<DataManager>& sharedSlot() {
    static Ref<DataManager> shared;
    return shared;
}

std::shared_ptr<DataManagerServices>& servicesSlot() {
    static std::shared_ptr<DataManagerServices> services = std::make_shared<DataManagerServices>();
    return services;
}

// Stays empty until setUserDefaults() fills it; userDefaults() then answers the standard ones.
Ref<UserDefaults>& userDefaultsSlot() {
    static Ref<UserDefaults> defaults;
    return defaults;
}

// The destructor clears this, so a new manager can be made after releaseSharedDataManager().
std::atomic<bool> instanceAlive{false};

// The reference is borrowed from the slot and must not be kept past a setServices() call, which
// may destroy the object.
DataManagerServices& services() { return *servicesSlot(); }

// Differs from -1 and from every real descriptor, which are 0 or above, so the destructor's test
// for >= 0 skips both failure values.
constexpr int StoreFolderTaken = -2;

// Holds an exclusive lock on the store's folder for as long as the answered
// descriptor stays open (not inherited by started programs); -1 when the
// folder cannot be locked at all, StoreFolderTaken while another process
// holds it.
int lockStoreFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result;
    // LOCK_NB makes the call answer at once instead of waiting for the other holder; only an
    // interruption by a signal is retried.
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return fd;
    // Saved before close(), which may overwrite errno.
    int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return StoreFolderTaken;
    zlog("DBCopy: Could not lock the forum store's folder %s: %s", folder.c_str(), std::strerror(reason));
    return -1;
}


// How often the analytics tracker sends what it collected.
constexpr double TrackerDispatchSeconds = 60;

Ref<UIColor> defaultNavbarTint() { return UIColor::colorWithRed(40 / 255.0, 109 / 255.0, 160 / 255.0, 1); }

// A colour option: "#RRGGBB" or "#RRGGBBAA".
Ref<UIColor> colorFromOption(const Value& option) {
    // Each pair of digits becomes one part between 0 and 1. For "#286DA0", i = 0 reads '2' and
    // '8', giving 2 * 16 + 8 = 40 and so 40/255 for red; i = 2 gives 109 for green and i = 4 gives
    // 160 for blue. With nine characters a fourth round at i = 6 fills the alpha.
    std::string text{option.string()};
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return nullptr;
    // Alpha starts at 1, so the seven-character form is opaque.
    double parts[4] = {0, 0, 0, 1};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = hexDigitValue(text[i + 1]), low = hexDigitValue(text[i + 2]);
        // One bad digit rejects the whole colour; callers take the null as "no usable colour".
        if (high < 0 || low < 0) return nullptr;
        parts[i / 2] = (high * 16 + low) / 255.0;
    }
    return UIColor::colorWithRed(parts[0], parts[1], parts[2], parts[3]);
}

struct MachineName {
    const char* identifier;
    const char* name;
};

// Identifiers are compared whole, and getPlatformString() answers one that is not listed here
// unchanged.
constexpr MachineName kMachineNames[] = {
    {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},      {"iPod1,1", "iPod Touch 1G"},   {"iPod2,1", "iPod Touch 2G"},
    {"iPod3,1", "iPod Touch 3G"},   {"iPod4,1", "iPod Touch 4G"},   {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)"},   {"iPad2,2", "iPad 2 (GSM)"},    {"iPad2,3", "iPad 2 (CDMA)"},
    {"i386", "Simulator"},
};

} // namespace

void DataManagerServices::standIn(std::string_view method) {
    std::lock_guard lock(standInMutex_);
    if (std::find(standInsTold_.begin(), standInsTold_.end(), method) != standInsTold_.end()) return;
    standInsTold_.push_back(method);
    zdebug("DataManagerServices: %.*s does nothing; no subsystem has registered for it",
         static_cast<int>(method.size()), method.data());
}

DataManager::DataManager(Token) {
    ZD_ASSERT(!instanceAlive.exchange(true), "Attempted to allocate a second instance of a singleton.");
    placeAndOpenStore();
    exitURL_ = "zd://home";
    options_ = Dictionary();
    // options_ is still empty here, so this gives the built-in blue; setOptions() may replace it
    // later. The shared slot is also still empty while the constructor runs, so a service called
    // from here must not ask for sharedDataManager().
    setNavbarTint(defaultNavbarTint());
    services().installDefaultStyleSheet();
    defaultPreferences_ = realDefaultPreferences();
}

DataManager::~DataManager() {
    // The store closes before the lock goes, so no other process can take the folder while this
    // one still has the database open.
    store_.reset();
    // flock() also conflicts between two separately opened descriptors of one process, so a lock
    // left open would make the next manager find the folder taken and exit.
    if (storeLock_ >= 0) ::close(storeLock_);
    instanceAlive = false;
}

// Answers a reference to the slot itself, which turns empty on release; copy the Ref to keep the
// object alive. The first call may end the process if the store cannot be opened.
const Ref<DataManager>& DataManager::sharedDataManager() {
    Ref<DataManager>& shared = sharedSlot();
    if (!shared) shared = make<DataManager>(Token());
    return shared;
}

void DataManager::releaseSharedDataManager() { sharedSlot().reset(); }

// The new services go into the slot first, because catchUpServices() reaches them through
// services(). The slot is read directly so that registering services does not create a data
// manager.
void DataManager::setServices(std::shared_ptr<DataManagerServices> services) {
    servicesSlot() = services ? std::move(services) : std::make_shared<DataManagerServices>();
    if (const Ref<DataManager>& live = sharedSlot()) live->catchUpServices();
}

// Services registered after the data manager was made (the program's entry
// makes it before the subsystems above register) have missed what it asked
// of the stand-in until then.
void DataManager::catchUpServices() {
    // Only a weak reference is kept, so the sheet may be gone by now; the local Ref holds it
    // during the installation.
    if (Ref<Object> sheet = defaultStyleSheet_.lock())
        services().installStyleSheet(sheet);
    else
        services().installDefaultStyleSheet();
    // A session that already exists is kept, even if the previous services made it.
    if (!socialNet_ && !socialNetApplicationID_.empty())
        socialNet_ = services().makeSocialNetSession(socialNetApplicationID_);
    if (!analyticsID_.empty()) services().startTracker(analyticsID_, TrackerDispatchSeconds);
}

// Preferences and cookies already read stay as they are until the next readPreferences().
void DataManager::setUserDefaults(Ref<UserDefaults> defaults) { userDefaultsSlot() = std::move(defaults); }

UserDefaults& DataManager::userDefaults() {
    const Ref<UserDefaults>& chosen = userDefaultsSlot();
    return chosen ? *chosen : UserDefaults::standard();
}

// ---- Creation

void DataManager::placeAndOpenStore() {
    // The steps run in order: place the file, lock its folder, open it, judge its health, replace
    // it if damaged, and update its schema. A folder that cannot be locked for some other reason
    // than being taken does not stop the start.
    const std::string documents = Paths::documentsDirectory();
    const std::string bundleName = Bundle::main().name();
    const std::string shipped = Paths::join(Bundle::main().resourcePath(), ForumStore::ResourceName);

    std::optional<std::string> path = ForumStore::copyDBToFinalPath(documents, bundleName, shipped);
    if (path) {
        // One process at a time keeps the store: a second would write over
        // the first's changes, or find the file busy and take it for damaged.
        storeLock_ = lockStoreFolder(Paths::deletingLastComponent(*path));
        if (storeLock_ == StoreFolderTaken) {
            // The one line a person sees of it, so in their words.
            tellAtTerminal(format("%s is already running with the forums saved in %s; close it and start again",
                                  bundleName.c_str(), path->c_str()));
            std::exit(1);
        }
    }
    std::unique_ptr<ForumStore> store = path ? ForumStore::open(*path) : nullptr;
    // A missing store counts as Unreadable, so any other health value implies that both store and
    // path exist, and the branches below may dereference path.
    ForumStore::Health health = store ? store->health() : ForumStore::Health::Unreadable;

    // A store held locked (by another program: this one's instances are
    // kept out above) is waited for by the connection's busy retries; when
    // it stays locked, the start stops and leaves it alone.
    if (health == ForumStore::Health::Locked) {
        zlog("DBCopy: The forum store %s is in use by another instance and stays locked; stopping without touching it",
             path->c_str());
        std::exit(1);
    }
    // A damaged store is kept aside for recovery and replaced by the shipped
    // one, so the program starts with an empty forum list instead of not at all.
    if (health == ForumStore::Health::Damaged) {
        // The connection is closed before its file is moved. The lock lies on the folder and not
        // on the file, so it holds through the exchange.
        store.reset();
        Error error("", 0);
        if (std::optional<std::string> aside = FileManager::moveItemAside(*path, "damaged", &error)) {
            zlog("DBCopy: The forum store is damaged; it was set aside as %s and a new one made", aside->c_str());
            path = ForumStore::copyDBToFinalPath(documents, bundleName, shipped);
            store = path ? ForumStore::open(*path) : nullptr;
            // The fresh copy gets one check and no second repair; if it fails too, the start ends
            // below.
            if (store && !store->isReadable()) store.reset();
        } else {
            zlog("DBCopy: The forum store is damaged and could not be set aside: %s", error.description().c_str());
        }
    } else if (health == ForumStore::Health::Unreadable && store) {
        zlog("DBCopy: The forum store %s cannot be read: %s", path->c_str(),
             store->database().lastErrorMessage().c_str());
        store.reset();
    }
    // All failed paths meet here with a null store. std::exit() does not run this object's
    // destructor; the system drops the folder lock when the process ends.
    if (!store) {
        zlog("DBCopy: Could not initialize Zendrel Database");
        std::exit(1);
    }
    // Runs for an existing store as well as a fresh copy, and before store_ makes it available to
    // the other methods.
    store->updateDatabase();
    store_ = std::move(store);
}

// ---- Forum session and services

Ref<UIColor> DataManager::defaultNavbarTint() const {
    if (const Value* tint = options_.dictionary().find("ZD_NAVBAR_TINT"))
        if (Ref<UIColor> color = colorFromOption(*tint)) return color;
    // The zd:: is needed: without it the name would find this member function and call itself
    // without end.
    return zd::defaultNavbarTint();
}

void DataManager::setNavbarTint(Ref<UIColor> tint) {
    // The tint is stored before the sheet is installed, so that the new sheet can pick it up.
    navbarTint_ = std::move(tint);
    if (defaultStyleSheet_.expired()) services().installDefaultStyleSheet();
}

void DataManager::setDefaultStyleSheet(const Ref<Object>& styleSheet) {
    // Held weakly, so someone else must own the sheet. Once it is destroyed, the next
    // setNavbarTint() installs the default one again.
    defaultStyleSheet_ = styleSheet;
    services().installStyleSheet(styleSheet);
}

void DataManager::forumLogout() {
    // Saved first, while the session's state is still in place. currentForum_, exitURL_ and
    // navbarTint_ also keep their values through a logout.
    saveCookies();
    loggedIn_ = false;
    adPublisherID_.clear();
    // An empty id means no tracker was started. Clearing it also silences analyticsPageview() and
    // keeps catchUpServices() from starting the tracker again.
    if (!analyticsID_.empty()) {
        services().stopTracker();
        analyticsID_.clear();
    }
    loggedInUsername_.clear();
    showAds_ = 0;
    // From here on getCurrentForumInfo() answers null and forumRequestURL() nothing, until another
    // forum id is set.
    currentForumID_.reset();
    showCMS_ = false;
    allowRegistration_ = false;
    albumsEnabled_ = false;
    affiliateSubID_.clear();
    affiliateAPIKey_.clear();
}

void DataManager::initSocialNet(const std::string& applicationID) {
    // Recorded even when a session exists or none could be made, so catchUpServices() can ask
    // later services for one.
    socialNetApplicationID_ = applicationID;
    if (!socialNet_) socialNet_ = services().makeSocialNetSession(applicationID);
}

void DataManager::analyticsStart(const std::string& account) {
    analyticsID_ = account;
    services().startTracker(account, TrackerDispatchSeconds);
}

void DataManager::analyticsPageview(const std::string& page) {
    if (analyticsID_.empty()) return;
    DataManagerServices& tracker = services();
    // The variables are set before the page view is tracked so that they are in place for it.
    tracker.setCustomVariable(1, "device_type", getPlatformString());
    tracker.setCustomVariable(2, "device_version", Device::current().systemVersion());
    tracker.setCustomVariable(3, "zendrel_version", Bundle::main().shortVersion());
    tracker.trackPageview(page);
}

std::string DataManager::getPlatformString() {
    const std::string& model = Device::current().model();
    // An empty or simulator model is answered as it is. Otherwise the machine identifier decides:
    // "iPad2,1" gives "iPad 2 (WiFi)".
    if (model.empty() || model.find("Simulator") != std::string::npos) return model;
    const std::string& machine = Device::current().machine();
    for (const MachineName& entry : kMachineNames)
        if (machine == entry.identifier) return entry.name;
    return machine;
}

std::string DataManager::md5(std::string_view text) { return Crypto::md5Hex(text, true); }

// Thousands are cut off, not rounded: 9999 stays "9999", 10000 gives "10K+" and 12999 gives
// "12K+".
std::string DataManager::parsePosts(std::int64_t count) {
    if (count <= 9999) return format("%lld", static_cast<long long>(count));
    return format("%lldK+", static_cast<long long>(count / 1000));
}

// ---- Forum store

std::int64_t DataManager::cacheForumInfo(std::int64_t forumID, const Value& name, const Value& forumURL,
                                         const Value& favs, const Value& iconData) {
    return store_->cacheForumInfo(forumID, name, forumURL, favs, iconData);
}

std::int64_t DataManager::cacheForumInfo(const Value& record) {
    std::int64_t forumID = record["forumID"].integerValue();
    store_->cacheForumInfo(forumID, record["name"], record["forumURL"], record["favs"], record["iconData"]);
    return forumID;
}

Value DataManager::getForumInfoForForumID(std::int64_t forumID) { return store_->getForumInfoForForumID(forumID); }

Value DataManager::getCurrentForumInfo() {
    // An id of 0 or below counts as no forum and does not reach the store.
    if (!currentForumID_ || *currentForumID_ <= 0) return {};
    return store_->getForumInfoForForumID(*currentForumID_);
}

std::optional<std::string> DataManager::forumRequestURL() {
    if (!currentForumID_) return std::nullopt;
    return store_->forumURLForForumID(*currentForumID_);
}

Error DataManager::noForumAddressError() {
    return Error::withDescription("DataManagerErrorDomain", 1, "This forum has no address.");
}

// The path is appended as it stands, so base should not end in a slash: "/forum" gives
// "/forum/mobile/request.php".
std::optional<std::string> DataManager::getForumRequestURL(std::string_view base) {
    if (base.empty()) return std::nullopt;
    return std::string(base) + "/mobile/request.php";
}

void DataManager::nukeForumInfo() { store_->nukeForumInfo(); }

std::vector<std::string> DataManager::getCurrentForumFavorites(bool positiveOnly) {
    std::vector<std::string> favorites = ForumStore::splitFavorites(getCurrentForumInfo()["favs"].string());
    // Drops "-1", the entry for the whole forum, along with anything else whose number is below 1.
    if (positiveOnly)
        std::erase_if(favorites, [](const std::string& entry) { return Value(entry).integerValue() < 1; });
    return favorites;
}

bool DataManager::isFavoriteForum(std::int64_t subforumID) {
    std::vector<std::string> favorites = ForumStore::splitFavorites(getCurrentForumInfo()["favs"].string());
    return std::any_of(favorites.begin(), favorites.end(),
                       [&](const std::string& entry) { return Value(entry).integerValue() == subforumID; });
}

void DataManager::setFavoriteForum(std::int64_t subforumID, bool favorite, std::string_view name) {
    // Favourites live inside the forum's stored record, so without such a record there is nowhere
    // to keep the change, and nothing is posted.
    Value record = getCurrentForumInfo();
    if (!record.isDictionary()) {
        zlog("DataManager: no current forum to keep favourite %lld in", static_cast<long long>(subforumID));
        return;
    }
    std::vector<std::string> favorites = ForumStore::splitFavorites(record["favs"].string());
    const std::string entry = std::to_string(subforumID);
    if (favorite) {
        // Adding an id twice leaves one entry: "12,15" plus 15 stays as it is.
        if (std::find(favorites.begin(), favorites.end(), entry) == favorites.end()) favorites.push_back(entry);
    } else {
        std::erase(favorites, entry);
    }
    // Only "favs" changes; the name, address and icon go back with the values just read. The write
    // comes before the notification, so an observer that asks for the favourites gets the new
    // list.
    record.set("favs", ForumStore::joinFavorites(favorites));
    cacheForumInfo(record);

    if (zdIsBranded) return;
    Dictionary change{{"forumID", record["forumID"]}, {"subforumID", entry}, {"favorite", favorite ? 1 : 0}};
    // The whole-forum entry, -1, is announced without a name, even when the caller gave one.
    if (subforumID > 0 && !name.empty()) change.set("name", std::string(name));
    NotificationCenter::defaultCenter().post("favoriteChanged", self(), std::move(change));
}

// ---- Engine tests

bool DataManager::featureSupported(std::string_view vbVer, std::string_view phpbbVer, std::string_view xenVer,
                                   std::string_view mybbVer, std::string_view ipbVer) const {
    // The versions are matched by position, so their order must stay vBulletin, phpBB, XenForo,
    // MyBB, IP.Board.
    return zd::featureSupported(forumPlatform_, forumVersion_, {vbVer, phpbbVer, xenVer, mybbVer, ipbVer});
}

std::string DataManager::generatePostURL(std::int64_t postID) {
    return zd::generatePostURL(forumPlatform_, getCurrentForumInfo()["forumURL"].string(), postID);
}

std::string DataManager::generatePostURL(std::int64_t postID, std::int64_t threadID) {
    return zd::generatePostURL(forumPlatform_, getCurrentForumInfo()["forumURL"].string(), postID, threadID);
}

std::string DataManager::parseSmilies(std::string_view markup) { return zd::parseSmilies(markup); }

// ---- Options and preferences

void DataManager::setOptions(Value options) {
    // Anything but a dictionary becomes an empty one, so options_.dictionary() can be used without
    // a test elsewhere.
    options_ = options.isDictionary() ? std::move(options) : Value(Dictionary());
    if (const Value* override = options_.dictionary().find("ZD_DEFAULT_PREFERENCE_OVERRIDE")) {
        if (override->isDictionary()) {
            // Entries are laid over the current table, not over realDefaultPreferences(), so
            // overrides from an earlier call stay unless named again. Values already read change
            // only at the next readPreferences().
            Value table = defaultPreferences_;
            for (const auto& [key, value] : override->dictionary()) table.set(key, value);
            defaultPreferences_ = std::move(table);
        } else {
            zlog("DataManager: ZD_DEFAULT_PREFERENCE_OVERRIDE is not a dictionary; the default preferences stay");
        }
    }
    if (const Value* tint = options_.dictionary().find("ZD_NAVBAR_TINT")) {
        // A malformed colour leaves the current tint in place.
        if (Ref<UIColor> color = colorFromOption(*tint))
            setNavbarTint(std::move(color));
        else
            zlog("DataManager: ZD_NAVBAR_TINT is not a colour of the form #RRGGBB");
    }
}

void DataManager::readPreferences() {
    UserDefaults& defaults = userDefaults();
    PreferenceContext context{Device::current().model(), Bundle::main().name(), Bundle::main().shortVersion()};
    preferences_ = readPreferenceValues(defaults, defaultPreferences_, context);

    Value cookies = defaults.objectForKey(preference_keys::Cookies);
    // A missing archive, or one of another type, is replaced by an empty dictionary here and in
    // the user defaults, so both start out alike. A valid one replaces whatever cookies_ held.
    if (cookies.isDictionary()) {
        cookies_ = std::move(cookies);
    } else {
        cookies_ = Dictionary();
        defaults.setObject(cookies_, preference_keys::Cookies);
    }
    defaults.synchronize();
}

void DataManager::showChanged(const std::function<void(const std::vector<ReleaseNotes>&)>& present) {
    std::vector<ReleaseNotes> notes = takeReleaseNotesToShow(userDefaults(), Bundle::main().shortVersion());
    // With no notes to show, or no callback, nothing is presented.
    if (!notes.empty() && present) present(notes);
}

KeychainCredentials DataManager::credentials() const { return KeychainCredentials(Bundle::main().identifier()); }

} // namespace zd
