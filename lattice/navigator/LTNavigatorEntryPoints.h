// The ways screens open others, all through the global navigator: a URL
// text opened animated, the same from a button (which the new screen finds
// as its action's "__target__" query object), the live object a shared path
// keeps, and the URL a generator pattern builds for an object.
#pragma once

#include "platform/foundation/Object.h"

#include <string>
#include <string_view>

namespace zd {

class UIViewController;

Ref<UIViewController> LTOpenURL(const std::string& URL);
Ref<UIViewController> LTOpenURLFromButton(const std::string& URL, const Ref<Object>& button);
// The object kept for the URL, made when the map makes it.
Ref<Object> LTObjectValue(std::string_view URL);
// The URL of the object by its class's generator pattern; empty when none.
std::string LTURLValue(const Ref<Object>& object, std::string_view name = {});

} // namespace zd
