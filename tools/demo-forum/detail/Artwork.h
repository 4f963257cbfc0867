// Pictures the demo forum draws itself: photos in posts, avatars and forum
// icons, encoded as PNG.
//
// Every picture is a pure function of a seed number and a size, so the
// thumbnailer can draw the same photo at any size and no image file has to
// ship with the tool. Sizes are clamped to MaxSide.
#pragma once

#include <cstdint>
#include <vector>

namespace zd::demo {

using Bytes = std::vector<std::uint8_t>;

constexpr int MaxSide = 1024;

// A landscape: sky, sun and rolling hills in colours drawn from the seed.
Bytes photoPNG(std::uint32_t seed, int width, int height);
// A symmetric five-by-five pattern, as forums draw for members without a picture.
Bytes avatarPNG(std::uint32_t seed, int size);
// A rounded tile with a simple emblem, for the forum directory.
Bytes forumIconPNG(std::uint32_t seed, int size);

// Encodes RGBA rows (width * height * 4 bytes) as PNG.
Bytes encodePNG(const std::vector<std::uint8_t>& rgba, int width, int height);

} // namespace zd::demo
