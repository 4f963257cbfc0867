// LTDraftStore, LTDraftKeeper: what a person types into a composer, kept
// on disk until it is sent or given up.
//
// A draft is a dictionary kept under a key that names the composer it
// belongs to (the forum, the account writing, the thread or message it
// answers, the kind of post), so that the same composer finds it when it
// opens again and no other does; keyPart() writes a part of such a key. Each draft is one file of the documents folder's "Drafts"
// folder (0700), named by a digest of its key, written whole under a
// temporary name and renamed (0600), so a kill or a full disk leaves the
// previous draft rather than half of one. Drafts hold what was typed, never
// a password or a token.
//
// A keeper saves one composer's draft: SaveDelay after the first change
// not yet written, however steadily the person goes on typing and whatever
// the loop serves meanwhile (a finger on the screen, a list scrolling), so
// that a kill loses about the last half second at most; when the program goes to
// the background or ends; and when asked. It writes only after a change,
// so opening a composer writes nothing. A write that fails (a full disk)
// keeps the change and is tried again every RetryDelay.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class Timer;

class LTDraftStore {
public:
    static std::string directory();
    // The file a key's draft lives in.
    static std::string pathForKey(const std::string& key);
    // Nothing for a key with no draft, or a file that is not one.
    static std::optional<Dictionary> load(const std::string& key);
    static bool save(const std::string& key, const Dictionary& draft);
    static void remove(const std::string& key);
    // " name=value", the value escaped so that no value reads as more parts.
    static std::string keyPart(std::string_view name, std::string_view value);
};

class LTDraftKeeper : public Object {
public:
    // The draft as it stands; nothing when there is nothing worth keeping
    // (the saved draft is then removed).
    using Snapshot = std::function<std::optional<Dictionary>()>;
    // How long a change waits to be written: keys typed within it go to
    // disk in one write.
    static constexpr double SaveDelay = 0.5;
    static constexpr double RetryDelay = 2.0;

    LTDraftKeeper(std::string key, Snapshot snapshot);
    ~LTDraftKeeper() override;

    const std::string& key() const { return key_; }
    std::optional<Dictionary> load() const { return LTDraftStore::load(key_); }
    // Something changed: the draft is written SaveDelay after the first
    // change not yet written.
    void changed();
    bool hasUnsavedChanges() const { return dirty_; }
    // Writes a change not yet written; a failed write is tried again later.
    void saveIfChanged();
    // The text went out, or the person gave it up: the draft goes.
    void discard();
    // The owner is going: no further snapshot is taken.
    void detach();

private:
    void schedule(double delay);
    void cancelTimer();

    std::string key_;
    Snapshot snapshot_;
    Ref<Timer> timer_;
    bool dirty_ = false;
    ObservationToken background_;
    ObservationToken termination_;
};

} // namespace zd
