/*
 * Holds settings as two dictionaries behind one mutex, the values set and the registered defaults,
 * and carries the first to and from a JSON file. The constructor loads the file; a bad one is
 * moved aside, or writing is blocked when that fails. Each real change raises generation_, then
 * changed() queues one save on the main loop and posts a notification. synchronize() snapshots the
 * values with their generation, writes outside that mutex, and records the generation as saved, so
 * a change made meanwhile stays pending.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/detail/DefaultsJson.h"


#include <unistd.h>

namespace zd {

UserDefaults& UserDefaults::standard() {
    // Never destroyed: code may still save while the process exits.
    static Ref<UserDefaults>* defaults =
        new Ref<UserDefaults>(make<UserDefaults>(Paths::join(Paths::configDirectory(), FileName)));
    return **defaults;
}

// load() fills values_ without taking mutex_, which holds because no other thread can reach the
// object during construction.
UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) { load(); }

UserDefaults::~UserDefaults() = default;

// Leaves generation_ and savedGeneration_ equal in every outcome, so merely loading makes nothing
// pending.
void UserDefaults::load() {
    const std::string folder = Paths::deletingLastComponent(path_);
    const std::string name = Paths::lastComponent(path_);

    // A temporary file left by a write that never reached its rename: the
    // file it was meant to replace is still whole, so it is only litter.
    if (auto names = FileManager::contentsOfDirectory(folder.empty() ? "." : folder)) {
        // Matched as a prefix, so entries that carry more text after the suffix are removed too.
        const std::string leftover = name + std::string(FileManager::TemporarySuffix);
        for (const std::string& entry : *names)
            if (entry.starts_with(leftover)) ::unlink(Paths::join(folder, entry).c_str());
    }

    Error error("", 0);
    std::optional<Data> bytes = FileManager::contentsOfFile(path_, &error);
    if (!bytes) {
        // A missing file is the ordinary first start and is not logged; any other failure means a
        // file may be there and must be kept.
        if (error.code() != ENOENT) setAside("unreadable", error.localizedDescription());
        return;
    }
    std::string reason;
    std::optional<Value> parsed =
        detail::readDefaultsJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &reason);
    if (parsed && parsed->isDictionary()) {
        values_ = std::move(parsed->dictionary());
        return;
    }
    setAside("damaged", parsed ? "not a dictionary" : reason);
}

void UserDefaults::setAside(const char* label, const std::string& reason) {
    Error error("", 0);
    if (std::optional<std::string> aside = FileManager::moveItemAside(path_, label, &error)) {
        zlog("User defaults file %s is %s (%s); set aside as %s, starting empty", path_.c_str(), label,
             reason.c_str(), aside->c_str());
        return;
    }
    // From here on synchronize() returns false for any pending change, so the file stays as found.
    keepExistingFile_ = true;
    zlog("User defaults file %s is %s (%s) and cannot be set aside: %s; starting empty, changes will not be saved",
         path_.c_str(), label, reason.c_str(), error.localizedDescription().c_str());
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // A set value hides a registered one even when its type differs. The result is a deep copy, so
    // it stays usable after the lock is gone.
    if (const Value* value = values_.find(key)) return *value;
    if (const Value* value = registered_.find(key)) return *value;
    return {};
}

void UserDefaults::setObject(Value value, std::string_view key) {
    if (!detail::defaultsJsonCanHoldEntry(value)) {
        // Saved, it would make the whole file unreadable at the next start.
        zlog("User defaults: the value for \"%.*s\" nests too deeply to be saved; not set",
             static_cast<int>(key.size()), key.data());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (value.isNull()) {
            // Removing an absent key changes nothing, so it neither schedules a save nor posts.
            if (!values_.erase(key)) return;
        } else {
            values_.set(std::string(key), std::move(value));
        }
        ++generation_;
    }
    // Called after the block above has released mutex_: changed() locks it again, and a std::mutex
    // is not recursive.
    changed();
}

void UserDefaults::removeObjectForKey(std::string_view key) { setObject(Value(), key); }

std::string UserDefaults::stringForKey(std::string_view key) const {
    Value value = objectForKey(key);
    // A bool gives the empty string here, although its stringValue() would be "1" or "0".
    return value.isString() || value.isNumber() ? value.stringValue() : std::string();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).integerValue(); }
bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }
double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }
Array UserDefaults::arrayForKey(std::string_view key) const { return objectForKey(key).array(); }
Dictionary UserDefaults::dictionaryForKey(std::string_view key) const { return objectForKey(key).dictionary(); }
Data UserDefaults::dataForKey(std::string_view key) const { return objectForKey(key).data(); }

// Leaves generation_ alone, as these entries are not part of what is saved.
void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) registered_.set(key, value);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    Dictionary merged = registered_;
    for (const auto& [key, value] : values_) merged.set(key, value);
    return merged;
}

// Three changes before the main loop comes round queue one save, since the second and third find
// saveScheduled_ set, but post three notifications.
void UserDefaults::changed() {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        schedule = !saveScheduled_;
        saveScheduled_ = true;
    }
    if (schedule) {
        // One save for a burst of changes, once the main loop comes round.
        performOnMainThread([weak = weak_from_this()] {
            if (auto defaults = std::static_pointer_cast<UserDefaults>(weak.lock())) {
                {
                    std::lock_guard lock(defaults->mutex_);
                    // Cleared before the write, so a change that arrives while the file is being
                    // written queues another save.
                    defaults->saveScheduled_ = false;
                }
                defaults->synchronize();
            }
        });
    }
    // Posted with mutex_ released, so an observer can read or set values from its callback.
    NotificationCenter::defaultCenter().post(DidChangeNotification, weak_from_this().lock());
}

// Lock order is writeMutex_, then mutex_. The second is dropped during the disk work, so readers
// do not wait for it.
bool UserDefaults::synchronize() {
    std::lock_guard writeLock(writeMutex_);
    std::string text;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (generation_ == savedGeneration_) return true;
        if (keepExistingFile_) return false;
        generation = generation_;
        // Text and generation are taken under one lock, so the number describes exactly this text.
        text = detail::writeDefaultsJson(Value(values_));
    }
    Error error("", 0);
    std::string folder = Paths::deletingLastComponent(path_);
    if ((!folder.empty() && !FileManager::createDirectory(folder, true, &error)) ||
        !FileManager::writeAtomically(path_, text, 0600, &error)) {
        zlog("User defaults not saved: %s", error.localizedDescription().c_str());
        return false;
    }
    std::lock_guard lock(mutex_);
    // Records the snapshot's number, not the current one: if 5 was written while a change made it
    // 6, then 6 stays pending.
    if (savedGeneration_ < generation) savedGeneration_ = generation;
    return true;
}

} // namespace zd
