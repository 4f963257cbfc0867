// Conveniences that tie the charting library to the platform's own types:
// a snapshot of a chart layer as an image, and ordering tests on numbers
// (platform Values holding numbers, compared exactly as decimals).
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class CHLayer;
class UIImage;
class Value;

// The layer laid out and rendered now, upright, at the main screen's scale.
Ref<UIImage> imageOfLayer(CHLayer& layer);

bool isLessThan(const Value& number, const Value& other);
bool isLessThanOrEqualTo(const Value& number, const Value& other);
bool isGreaterThan(const Value& number, const Value& other);
bool isGreaterThanOrEqualTo(const Value& number, const Value& other);

} // namespace zd
