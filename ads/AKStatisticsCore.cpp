/*
 * Keeps statistics in memory in a dictionary loaded once from the user defaults. Reads and changes
 * touch only that dictionary until synchronize writes the whole of it back, so two live objects
 * with the same identifier would overwrite each other's changes.
 */
#include "ads/AKStatisticsCore.h"

#include "platform/foundation/UserDefaults.h"

namespace zd {

// The destructor still writes to defaults_, so a UserDefaults passed in must outlive this object.
AKStatisticsCore::AKStatisticsCore(std::string identifier, UserDefaults* defaults)
    : identifier_(std::move(identifier)), defaults_(defaults ? *defaults : UserDefaults::standard()) {
    values_ = defaults_.dictionaryForKey(defaultsKey());
}

AKStatisticsCore::~AKStatisticsCore() { synchronize(); }

Value AKStatisticsCore::lookup(std::string_view key) const {
    const Value* value = values_.find(key);
    return value ? *value : Value();
}

// A value of another kind is ignored and leaves the stored entry as it was; the other typed
// setters do the same.
void AKStatisticsCore::setNumber(const Value& number, std::string_view key) {
    if (number.isNumber()) values_.set(std::string(key), number);
}

void AKStatisticsCore::setString(const Value& string, std::string_view key) {
    if (string.isString()) values_.set(std::string(key), string);
}

void AKStatisticsCore::setDate(const Value& date, std::string_view key) {
    if (date.isDate()) values_.set(std::string(key), date);
}

void AKStatisticsCore::setArray(const Value& array, std::string_view key) {
    if (array.isArray()) values_.set(std::string(key), array);
}

void AKStatisticsCore::setDictionary(const Value& dictionary, std::string_view key) {
    if (dictionary.isDictionary()) values_.set(std::string(key), dictionary);
}

std::int64_t AKStatisticsCore::addValue(std::int64_t value, std::string_view key) {
    // With 4 stored, adding 1 stores and returns 5.
    const std::int64_t total = lookup(key).integerValue() + value;
    values_.set(std::string(key), Value(static_cast<long long>(total)));
    return total;
}

void AKStatisticsCore::synchronize() {
    defaults_.setObject(Value(values_), defaultsKey());
    defaults_.synchronize();
}

} // namespace zd
