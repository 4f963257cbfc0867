/*
 * Keeps the process-wide table of archivable classes and supplies the base versions of the
 * filtered reads. The static methods reach one shared registry under its mutex; decodeObjectIf()
 * and decodeObjectsIf() build on the concrete coder's decodeObject() and decodeObjects().
 */
#include "platform/foundation/NSCoder.h"

#include <map>
#include <mutex>

namespace zd {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, NSCoder::Factory, std::less<>> factories;
    std::map<std::string, NSCoder::Sample, std::less<>> samples;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void NSCoder::registerClass(std::string className, Factory factory, Sample sample) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Registering again without a sample removes the old one, so it cannot outlive its factory.
    // className is moved only in the last statement, after its other uses.
    if (sample) r.samples[className] = std::move(sample);
    else r.samples.erase(className);
    r.factories[std::move(className)] = std::move(factory);
}

bool NSCoder::hasClass(std::string_view className) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.factories.find(className) != r.factories.end();
}

NSCoder::Factory NSCoder::factoryForClass(std::string_view className) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.factories.find(className);
    return it == r.factories.end() ? Factory() : it->second;
}

Ref<Object> NSCoder::sampleOfClass(std::string_view className) {
    // The sample is copied out and called after the lock is released: the mutex is not recursive,
    // so a sample that used the registry would otherwise deadlock.
    Sample sample;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        auto it = r.samples.find(className);
        if (it == r.samples.end()) return nullptr;
        sample = it->second;
    }
    return sample();
}

Ref<Object> NSCoder::decodeObjectIf(std::string_view key, const Accepts& accepts) {
    Ref<Object> object = decodeObject(key);
    return object && accepts(*object) ? object : nullptr;
}

std::vector<Ref<Object>> NSCoder::decodeObjectsIf(std::string_view key, const Accepts& accepts) {
    std::vector<Ref<Object>> objects = decodeObjects(key);
    // A refused object leaves nullptr in its slot, so the others keep their positions.
    for (Ref<Object>& object : objects)
        if (object && !accepts(*object)) object = nullptr;
    return objects;
}

void NSCoder::failDecoding(std::string reason) { throw NSArchiveError(reason); }

} // namespace zd
