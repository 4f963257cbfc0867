// Helpers the chart layers and plot spaces archive with: lists of objects
// in and out of a coder, and the registration of a class whose archive
// factory makes a blank object, makes it known to the coder (so children's
// back-links find it) and lets it read its properties.
#pragma once

#include "platform/foundation/NSCoder.h"

#include <string_view>
#include <vector>

namespace zd::detail {

template <typename T> std::vector<Ref<Object>> objectList(const std::vector<Ref<T>>& list) {
    return {list.begin(), list.end()};
}

// Entries of another class than T are dropped.
template <typename T> std::vector<Ref<T>> decodeList(NSCoder& coder, std::string_view key) {
    std::vector<Ref<T>> list;
    for (const Ref<Object>& object : coder.decodeObjectsIf(key, &NSCoder::isA<T>))
        if (auto typed = cast<T>(object)) list.push_back(std::move(typed));
    return list;
}

template <typename T, typename Make> bool registerChartClass(const char* name, Make makeBlank) {
    NSCoder::registerClass(name, [makeBlank](NSCoder& coder) -> Ref<Object> {
        Ref<T> object = makeBlank();
        coder.noteDecodingObject(object);
        object->decodeProperties(coder);
        return object;
    }, [makeBlank]() -> Ref<Object> { return makeBlank(); });
    return true;
}

template <typename T> bool registerChartClass(const char* name) {
    return registerChartClass<T>(name, [] { return make<T>(); });
}

} // namespace zd::detail
