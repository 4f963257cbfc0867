// Helpers the chart layers and plot spaces archive with: lists of objects
// in and out of a coder, and the registration of a class whose archive
// factory makes a blank object, makes it known to the coder (so children's
// back-links find it) and lets it read its properties.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/ui/CALayer.h"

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

// A layer that `owner` holds, read from the coder. The owner's sublayers
// are read before it, so by then a layer that lists the owner among its own
// sublayers has taken it: held as well, the two would keep each other alive
// whatever became of the archive, so the archive is refused.
template <typename T> Ref<T> decodeHeldLayer(NSCoder& coder, const CALayer& owner, std::string_view key) {
    Ref<T> layer = coder.decodeObjectOfClass<T>(key);
    if (layer && owner.isDescendantOf(layer.get())) coder.failDecoding("a layer archived inside a layer it holds");
    return layer;
}

template <typename T> std::vector<Ref<T>> decodeHeldLayers(NSCoder& coder, const CALayer& owner, std::string_view key) {
    std::vector<Ref<T>> layers = decodeList<T>(coder, key);
    for (const Ref<T>& layer : layers)
        if (owner.isDescendantOf(layer.get())) coder.failDecoding("a layer archived inside a layer it holds");
    return layers;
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
