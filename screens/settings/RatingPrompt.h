// RatingPrompt: asks the person, at most once per version of the
// application and only after real use, to rate it in the store.
//
// The application tells it of every launch and return to the foreground
// (appLaunched, appEnteredForeground); each is counted, per version, in
// the user defaults on one background worker, in order, so no use is lost
// however quickly they come. Once 14 days have passed since the first use
// of this version, more than 10 uses are counted, no reminder was asked
// for in the last 7 days and the person has neither rated nor declined
// this version, and the network is reachable, the alert shows on the main
// thread: "No Thanks" (never again for this version), "Rate <name>" (opens
// the store page, never again for this version) or "Remind Me Later"
// (waits 7 days). A new version starts the counting afresh.
//
// The store page addresses (with "APP_ID" where the store id goes) and the
// address of a page that proves the network works are settings, empty
// until set: without a store address the prompt counts but never asks,
// without a probe address reachability alone decides.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/ui/UIAlertView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zd {

class Thread;
class UserDefaults;

class RatingPrompt : public Object, public UIAlertViewDelegate {
public:
    static constexpr const char* CurrentVersionKey = "kRatingPromptCurrentVersion";
    static constexpr const char* FirstUseDateKey = "kRatingPromptFirstUseDate";
    static constexpr const char* UseCountKey = "kRatingPromptUseCount";
    static constexpr const char* SignificantEventCountKey = "kRatingPromptSignificantEventCount";
    static constexpr const char* RatedCurrentVersionKey = "kRatingPromptRatedCurrentVersion";
    static constexpr const char* DeclinedToRateKey = "kRatingPromptDeclinedToRate";
    static constexpr const char* ReminderRequestDateKey = "kRatingPromptReminderRequestDate";

    static constexpr double DaysUntilPrompt = 14 * 86400.0;
    static constexpr std::int64_t UsesUntilPrompt = 10;
    static constexpr double TimeBeforeReminding = 7 * 86400.0;

    // What the prompt reads of the world; tests put their own in.
    struct Environment {
        // Seconds since 1970.
        std::function<double()> now;
        // The application's version (CFBundleVersion).
        std::function<std::string()> version;
        // The reachability flags of the internet; nullopt when unreadable.
        std::function<std::optional<std::uint32_t>()> reachabilityFlags;
        // Whether a connection to the probe page could be made.
        std::function<bool(const std::string& address)> probe;
        // The bundle declares phone orientations and none for the tablet:
        // the store's software page suits it better than its reviews page.
        std::function<bool()> phoneOnly;
        // Where the counts live; null: the data manager's user defaults.
        Ref<UserDefaults> defaults;
    };
    static Environment standardEnvironment();

    static Ref<RatingPrompt> sharedInstance();

    // `canPromptForRating` lets this use show the alert; the use is counted either way.
    static void appLaunched(bool canPromptForRating, const std::string& forumName, const std::string& appId);
    static void appEnteredForeground(bool canPromptForRating, const std::string& forumName, const std::string& appId);
    static void appLaunched();
    static void userDidSignificantEvent(bool canPromptForRating);

    // Settings: http or https addresses; anything else leaves them empty.
    static void setStorePageTemplates(const std::string& reviewsPage, const std::string& softwarePage);
    static void setProbeURL(const std::string& address);

    RatingPrompt();
    ~RatingPrompt() override;

    void setEnvironment(Environment environment);
    std::string forumName() const;
    void setForumName(const std::string& name);
    std::string appId() const;
    void setAppId(const std::string& appId);

    // On the worker: count, then ask when everything allows it. The
    // store is the one the caller resolved on its own thread; null takes
    // the prompt's own.
    void incrementAndRate(bool canPromptForRating, Ref<UserDefaults> store = nullptr);
    void incrementSignificantEventAndRate(bool canPromptForRating, Ref<UserDefaults> store = nullptr);
    void incrementUseCount(UserDefaults& store);
    void incrementSignificantEventCount(UserDefaults& store);
    bool ratingConditionsHaveBeenMet(UserDefaults& store);
    bool connectedToNetwork();
    // Main thread.
    void showRatingAlert();
    // The store address Rate opens; empty without a template.
    std::string storePageURL();

    // Returns once everything handed to the worker so far is done.
    void waitUntilIdle();

    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) override;

private:
    void enqueue(std::function<void()> work);
    // The environment's defaults, else the data manager's, held for the task.
    Ref<UserDefaults> resolveDefaults();
    Environment environment();

    mutable std::mutex mutex_;
    Environment environment_;
    std::string forumName_;
    std::string appId_;
    Ref<Thread> worker_;
};

} // namespace zd
