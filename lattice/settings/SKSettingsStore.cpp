/*
 * Stores settings values by key, either in the user defaults or in a property list file. The typed
 * getters and setters of the base class all go through objectForKey() and setObject(), so a store
 * need only override those two. The file store reads its file once, in the constructor, works on a
 * dictionary in memory from then on, and writes the whole of it back in synchronize().
 */
#include "lattice/settings/SKSettingsStore.h"

#include "lattice/settings/detail/PropertyListWriter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <stdexcept>

namespace zd {

void SKAbstractSettingsStore::setBool(bool value, std::string_view key) { setObject(Value(value), key); }
// Floats are stored as doubles: 0.1f becomes about 0.100000001. floatForKey() narrows the value
// again and gets back exactly the same float.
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

// The typed setters end up here as well, so in a store without its own setObject() each of them
// throws.
void SKAbstractSettingsStore::setObject(Value, std::string_view) {
    throw std::logic_error("Unimplemented: setObject:forKey: must be implemented in subclasses of SKAbstractSettingsStore");
}

Value SKAbstractSettingsStore::objectForKey(std::string_view) {
    throw std::logic_error("Unimplemented: objectForKey: must be implemented in subclasses of SKAbstractSettingsStore");
}

SKSettingsStoreUserDefaults::SKSettingsStoreUserDefaults(Ref<UserDefaults> defaults) : defaults_(std::move(defaults)) {}

// Without defaults of its own the store uses the shared ones, looked up again on each call.
UserDefaults& SKSettingsStoreUserDefaults::defaults() const {
    return defaults_ ? *defaults_ : UserDefaults::standard();
}

void SKSettingsStoreUserDefaults::setObject(Value value, std::string_view key) {
    defaults().setObject(std::move(value), key);
}

Value SKSettingsStoreUserDefaults::objectForKey(std::string_view key) { return defaults().objectForKey(key); }

bool SKSettingsStoreUserDefaults::synchronize() { return defaults().synchronize(); }

SKSettingsStoreFile::SKSettingsStoreFile(std::string path) : filePath_(std::move(path)) {
    Error error("", 0);
    std::optional<Data> bytes = FileManager::contentsOfFile(filePath_, &error);
    if (!bytes) {
        // A file that does not exist yet is the normal first start: the store begins empty and
        // nothing is set aside. Any other error may mean that there are values on disk worth
        // keeping.
        if (error.code() != ENOENT) setAside("unreadable", error.localizedDescription());
        return;
    }
    std::string reason;
    std::optional<Value> read =
        PropertyList::read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &reason);
    // The text may parse well and still hold, say, an array at the top; that counts as damaged
    // too.
    if (read && read->isDictionary()) {
        dict_ = std::move(read->dictionary());
        return;
    }
    setAside("damaged", read ? "not a dictionary" : reason);
}

// The values of a file that cannot be read may still be recovered by hand:
// it is renamed, not written over by the next synchronize().
void SKSettingsStoreFile::setAside(const char* label, const std::string& reason) {
    Error error("", 0);
    if (std::optional<std::string> aside = FileManager::moveItemAside(filePath_, label, &error)) {
        zlog("Settings file %s is %s (%s); set aside as %s, starting empty", filePath_.c_str(), label, reason.c_str(),
             aside->c_str());
        return;
    }
    // The old file is still in place, so synchronize() must not replace it. Changes then live only
    // in memory, until this object goes away.
    keepExistingFile_ = true;
    zlog("Settings file %s is %s (%s) and cannot be set aside: %s; starting empty, changes will not be saved",
         filePath_.c_str(), label, reason.c_str(), error.localizedDescription().c_str());
}

void SKSettingsStoreFile::setObject(Value value, std::string_view key) {
    // Property lists have no null, so setting null removes the key. objectForKey() returns null
    // for a missing key, so a reader sees the same result.
    if (value.isNull())
        dict_.erase(key);
    else
        dict_.set(key, std::move(value));
}

Value SKSettingsStoreFile::objectForKey(std::string_view key) {
    const Value* value = dict_.find(key);
    return value ? *value : Value();
}

// Changes reach the disk only here. False means that they were not saved, either because an
// unreadable file is being kept or because the write failed.
bool SKSettingsStoreFile::synchronize() {
    if (keepExistingFile_) return false;
    return FileManager::writeAtomically(filePath_, detail::propertyListText(Value(dict_)));
}

} // namespace zd
