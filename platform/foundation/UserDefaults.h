// UserDefaults: the user's preferences and the app's small saved state.
//
// Values are looked up first among those set, then among the registered
// defaults (which are never saved). Changes are saved by synchronize(), and
// soon after each change on the main run loop, to one JSON file (mode 0600)
// through a temporary file that is renamed over the old one, so a crash
// mid-write leaves the previous file whole. A file that cannot be read is
// set aside beside it (".damaged-<time>") with a log line, and the values
// start empty. Every change posts DidChangeNotification. Thread-safe.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zd {

class UserDefaults : public Object {
public:
    static constexpr const char* DidChangeNotification = "NSUserDefaultsDidChangeNotification";
    static constexpr const char* FileName = "defaults.json";

    // The application's defaults, in Paths::configDirectory().
    static UserDefaults& standard();

    // Defaults kept in the file at path; reads it at once.
    explicit UserDefaults(std::string path);
    ~UserDefaults() override;

    const std::string& path() const { return path_; }

    Value objectForKey(std::string_view key) const;
    // Setting null removes the key.
    void setObject(Value value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Loose readings of objectForKey(), as Value gives them: a number for a
    // string key reads its text, "1" reads as true, and so on. Kinds that
    // cannot be read give the empty value.
    std::string stringForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    Array arrayForKey(std::string_view key) const;
    Dictionary dictionaryForKey(std::string_view key) const;
    Data dataForKey(std::string_view key) const;

    void setInteger(std::int64_t value, std::string_view key) { setObject(Value(static_cast<long long>(value)), key); }
    void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
    void setDouble(double value, std::string_view key) { setObject(Value(value), key); }
    void setString(std::string value, std::string_view key) { setObject(Value(std::move(value)), key); }

    // Adds to the registered defaults; a key registered again takes the new value.
    void registerDefaults(const Dictionary& defaults);

    // Writes pending changes; false (and a log line) when the file cannot be
    // written, in which case the changes stay pending.
    bool synchronize();

    // The registered defaults overlaid with the values set.
    Dictionary dictionaryRepresentation() const;

private:
    void load();
    // Moves an existing file that cannot be used out of the way, so saving
    // never overwrites what may still be the person's settings.
    void setAside(const char* label, const std::string& reason);
    void changed();

    const std::string path_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_; // keeps writes of older snapshots from landing last
    Dictionary values_;
    Dictionary registered_;
    std::uint64_t generation_ = 0;
    std::uint64_t savedGeneration_ = 0;
    bool saveScheduled_ = false;
    // Set when an unusable file could not be set aside: it is left alone.
    bool keepExistingFile_ = false;
};

} // namespace zd
