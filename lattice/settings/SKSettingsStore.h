// SKSettingsStore: where the settings screens keep the values they edit.
//
// The screens only speak the protocol: typed setters and getters over one
// key space of property-list values, and synchronize() to make the values
// last. SKAbstractSettingsStore turns the typed calls into setObject and
// objectForKey, which its subclasses supply: SKSettingsStoreUserDefaults
// (the one the screens use) writes straight into a user-defaults object,
// SKSettingsStoreFile keeps a property-list file of its own.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

class UserDefaults;

class SKSettingsStore {
public:
    virtual ~SKSettingsStore() = default;
    virtual void setBool(bool value, std::string_view key) = 0;
    virtual void setFloat(float value, std::string_view key) = 0;
    virtual void setDouble(double value, std::string_view key) = 0;
    virtual void setInteger(std::int64_t value, std::string_view key) = 0;
    virtual void setObject(Value value, std::string_view key) = 0;
    virtual bool boolForKey(std::string_view key) = 0;
    virtual float floatForKey(std::string_view key) = 0;
    virtual double doubleForKey(std::string_view key) = 0;
    virtual std::int64_t integerForKey(std::string_view key) = 0;
    // Null when nothing is stored.
    virtual Value objectForKey(std::string_view key) = 0;
    // Whether the values were saved.
    virtual bool synchronize() = 0;
};

// The typed calls in terms of setObject and objectForKey; an absent value
// reads as false or 0. Calling its own setObject or objectForKey is misuse
// and throws std::logic_error ("Unimplemented: ...").
class SKAbstractSettingsStore : public Object, public SKSettingsStore {
public:
    void setBool(bool value, std::string_view key) override;
    void setFloat(float value, std::string_view key) override;
    void setDouble(double value, std::string_view key) override;
    void setInteger(std::int64_t value, std::string_view key) override;
    void setObject(Value value, std::string_view key) override;
    bool boolForKey(std::string_view key) override;
    float floatForKey(std::string_view key) override;
    double doubleForKey(std::string_view key) override;
    std::int64_t integerForKey(std::string_view key) override;
    Value objectForKey(std::string_view key) override;
    bool synchronize() override { return false; }
};

// Every call goes to the user defaults at once; nothing is cached.
class SKSettingsStoreUserDefaults : public SKAbstractSettingsStore {
public:
    // Null means UserDefaults::standard().
    explicit SKSettingsStoreUserDefaults(Ref<UserDefaults> defaults = nullptr);

    void setObject(Value value, std::string_view key) override;
    Value objectForKey(std::string_view key) override;
    bool synchronize() override;

    UserDefaults& defaults() const;

private:
    Ref<UserDefaults> defaults_;
};

// A property-list file read at creation and written whole, through a
// temporary file, by synchronize(). A missing file starts empty; one that
// cannot be read or is refused is set aside beside it (".damaged-<time>")
// with a log line and the store starts empty (when it cannot be set aside,
// it is left alone and changes are not saved). Not guarded: one thread at a
// time.
class SKSettingsStoreFile : public SKAbstractSettingsStore {
public:
    explicit SKSettingsStoreFile(std::string path);

    void setObject(Value value, std::string_view key) override;
    Value objectForKey(std::string_view key) override;
    bool synchronize() override;

    const std::string& filePath() const { return filePath_; }

private:
    void setAside(const char* label, const std::string& reason);

    std::string filePath_;
    Dictionary dict_;
    bool keepExistingFile_ = false; // an unusable file that could not be set aside
};

} // namespace zd
