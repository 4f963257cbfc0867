// AKStatisticsCore: a small persistent dictionary of ad statistics.
//
// Kept in the standard user defaults under "ak_stats_<identifier>", loaded
// when made and written back on synchronize() and when it goes away. The
// typed setters store a value only when it is of their kind.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

class UserDefaults;

class AKStatisticsCore : public Object {
public:
    explicit AKStatisticsCore(std::string identifier, UserDefaults* defaults = nullptr);
    ~AKStatisticsCore() override;

    const std::string& identifier() const { return identifier_; }

    Value numberForKey(std::string_view key) const { return lookup(key); }
    Value stringForKey(std::string_view key) const { return lookup(key); }
    Value dateForKey(std::string_view key) const { return lookup(key); }
    Value arrayForKey(std::string_view key) const { return lookup(key); }
    Value dictionaryForKey(std::string_view key) const { return lookup(key); }

    void setNumber(const Value& number, std::string_view key);
    void setString(const Value& string, std::string_view key);
    void setDate(const Value& date, std::string_view key);
    void setArray(const Value& array, std::string_view key);
    void setDictionary(const Value& dictionary, std::string_view key);

    // Adds to the stored number (missing counts as 0); the new value.
    std::int64_t addValue(std::int64_t value, std::string_view key);
    void removeObjectForKey(std::string_view key) { values_.erase(key); }
    void removeAllObjects() { values_.clear(); }
    void synchronize();

private:
    Value lookup(std::string_view key) const;
    std::string defaultsKey() const { return "ak_stats_" + identifier_; }

    std::string identifier_;
    UserDefaults& defaults_;
    Dictionary values_;
};

} // namespace zd
