#include "platform/foundation/NSCoder.h"

#include <map>
#include <mutex>

namespace zd {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, NSCoder::Factory, std::less<>> factories;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void NSCoder::registerClass(std::string className, Factory factory) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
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

void NSCoder::failDecoding(std::string reason) { throw NSArchiveError(reason); }

} // namespace zd
