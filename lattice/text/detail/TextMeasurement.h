// What styled-text layout asks of fonts, cached: text shaping is the
// costliest part of showing a thread, and posts repeat the same words.
//
// Sizes are single-line sizes as the platform's string measurement gives
// them, kept per font (name and point size) and text for the thread's life
// (at most kMaxEntries, then the cache starts afresh). Bold and italic
// system fonts are made once per point size. Main thread only: the cache
// is per thread.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextRuns.h"

#include <cstddef>
#include <string_view>

namespace zd {
class UIFont;
}

namespace zd::detail {

inline constexpr size_t kMaxMeasuredTexts = 100000;

CGSize measureText(std::string_view text, const Ref<UIFont>& font);
// A word's width within a line, unrounded (runWidth()), with the white
// space after it and without: a paragraph set right to left in runs is
// placed as the platform sets it whole, and a word's white space may pass
// the line's edge. With how far it reaches above and below its baseline
// (runExtent()), which its line's baseline follows.
struct WordWidth {
    CGFloat advance = 0, reach = 0;
    RunExtent extent;
};
WordWidth measureWord(std::string_view word, const Ref<UIFont>& font);
CGFloat measureRun(std::string_view text, const Ref<UIFont>& font);
// A run shaped between the characters beside it (shapeRunBetween()).
RunShape measureRunBetween(std::string_view before, std::string_view text, std::string_view after,
                           const Ref<UIFont>& font);
Ref<UIFont> boldSystemFontLike(const UIFont& font);
Ref<UIFont> italicSystemFontLike(const UIFont& font);
// Forgets every size (for tests and benchmarks that measure the cold path).
void forgetMeasuredTexts();

} // namespace zd::detail
