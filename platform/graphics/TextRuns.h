// What text laid out a run at a time asks of the platform: the widths of
// its runs as the platform sets them, and the bidirectional algorithm.
//
// A paragraph set in pieces (runs of one font, pictures between them) is
// read as the platform reads a whole one: embeddingLevels() answers the
// level of every byte of the paragraph, the caller cuts its runs where the
// level changes and sets each line's runs in the order visualOrder()
// answers for their levels, a right-to-left paragraph from the right edge.
// A run of an odd level is itself drawn right to left. Pango's own bidi
// (FriBidi) does the work; no Pango type reaches this header.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zd {

class UIFont;

// The width of a run on one line as the platform sets it within a line,
// in fractions of a point: the runs of a line add up to the line's width,
// where sizeWithFont() rounds each up to whole points. Line breaks count
// as spaces.
CGFloat runWidth(std::string_view text, const Ref<UIFont>& font);

// Whether a left-to-right paragraph of this text sets any of it right to
// left: a letter of a right-to-left script, or a mark or embedding that
// asks for it. Latin text answers at the cost of one look at its bytes.
bool hasRightToLeft(std::string_view text);

// The embedding level of each byte of a paragraph whose direction is
// given (rules up to I2 of the algorithm): 0 for left to right, 1 for
// right to left at the base of a right-to-left paragraph, higher for runs
// of the other direction inside. A character's bytes share its level; a
// byte of broken UTF-8 is read as a neutral character. White space (tab,
// line ends) is read as spaces, as a layout that breaks at them reads it;
// the caller ends paragraphs where it ends them.
std::vector<std::uint8_t> embeddingLevels(std::string_view paragraph, bool rightToLeft);

// The runs of one line, given in logical order by their levels, in the
// order they stand from left to right (rule L2): the index of each run in
// the logical order, leftmost first. The caller has applied rule L1 (white
// space at the end of the line at the paragraph's level).
std::vector<size_t> visualOrder(std::span<const std::uint8_t> levels);

} // namespace zd
