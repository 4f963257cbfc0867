#include "lattice/settings/SKSettingsStore.h"

#include "lattice/settings/detail/PropertyListWriter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <stdexcept>

namespace zd {

void SKAbstractSettingsStore::setBool(bool value, std::string_view key) { setObject(Value(value), key); }
void SKAbstractSettingsStore::setFloat(float value, std::string_view key) {
    setObject(Value(static_cast<double>(value)), key);
}
void SKAbstractSettingsStore::setDouble(double value, std::string_view key) { setObject(Value(value), key); }
void SKAbstractSettingsStore::setInteger(std::int64_t value, std::string_view key) {
    setObject(Value(static_cast<long long>(value)), key);
}

bool SKAbstractSettingsStore::boolForKey(std::string_view key) { return objectForKey(key).boolValue(); }
float SKAbstractSettingsStore::floatForKey(std::string_view key) {
    return static_cast<float>(objectForKey(key).doubleValue());
}
double SKAbstractSettingsStore::doubleForKey(std::string_view key) { return objectForKey(key).doubleValue(); }
std::int64_t SKAbstractSettingsStore::integerForKey(std::string_view key) { return objectForKey(key).integerValue(); }

void SKAbstractSettingsStore::setObject(Value, std::string_view) {
    throw std::logic_error("Unimplemented: setObject:forKey: must be implemented in subclasses of SKAbstractSettingsStore");
}

Value SKAbstractSettingsStore::objectForKey(std::string_view) {
    throw std::logic_error("Unimplemented: objectForKey: must be implemented in subclasses of SKAbstractSettingsStore");
}

SKSettingsStoreUserDefaults::SKSettingsStoreUserDefaults(Ref<UserDefaults> defaults) : defaults_(std::move(defaults)) {}

UserDefaults& SKSettingsStoreUserDefaults::defaults() const {
    return defaults_ ? *defaults_ : UserDefaults::standard();
}

void SKSettingsStoreUserDefaults::setObject(Value value, std::string_view key) {
    defaults().setObject(std::move(value), key);
}

Value SKSettingsStoreUserDefaults::objectForKey(std::string_view key) { return defaults().objectForKey(key); }

bool SKSettingsStoreUserDefaults::synchronize() { return defaults().synchronize(); }

SKSettingsStoreFile::SKSettingsStoreFile(std::string path) : filePath_(std::move(path)) {
    if (std::optional<Value> read = PropertyList::readFile(filePath_); read && read->isDictionary())
        dict_ = read->dictionary();
}

void SKSettingsStoreFile::setObject(Value value, std::string_view key) {
    if (value.isNull())
        dict_.erase(key);
    else
        dict_.set(key, std::move(value));
}

Value SKSettingsStoreFile::objectForKey(std::string_view key) {
    const Value* value = dict_.find(key);
    return value ? *value : Value();
}

bool SKSettingsStoreFile::synchronize() {
    return FileManager::writeAtomically(filePath_, detail::propertyListText(Value(dict_)));
}

} // namespace zd
