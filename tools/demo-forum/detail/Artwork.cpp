/*
 * Paints pictures pixel by pixel from a seed and packs them as PNG with zlib. Each of the three
 * drawing functions derives its colours and shapes from the seed, fills a Canvas through set() and
 * returns png(), which hands the RGBA bytes to encodePNG. Positions are worked out as fractions of
 * the picture, not in pixels, so one seed gives the same scene at another size. The loops must run
 * to the canvas's own width and height, because those may be smaller than what was asked for.
 */
#include "tools/demo-forum/detail/Artwork.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zd::demo {

namespace {

// Channels run from 0 to 1 and are clamped when Canvas::set turns them into bytes.
struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
    // Callers pass ramps that run outside 0..1 and rely on this clamp to hold the end colours.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// hue in turns (0..1), saturation and value in 0..1.
Colour hsv(double hue, double saturation, double value) {
    // Wraps the hue, so callers may add offsets freely: 1.2 becomes 0.2, then 1.2 sixths, which is
    // sector 1 with f = 0.2.
    hue = (hue - std::floor(hue)) * 6.0;
    int sector = static_cast<int>(hue) % 6;
    double f = hue - std::floor(hue);
    double p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return {value, t, p};
    case 1: return {q, value, p};
    case 2: return {p, value, t};
    case 3: return {p, q, value};
    case 4: return {t, p, value};
    default: return {value, p, q};
    }
}

// A small, well-mixing hash so that nearby seeds give unrelated pictures.
std::uint32_t scramble(std::uint32_t x) {
    // The shifts and odd multiplications can each be undone, so different inputs never collide; 0
    // stays 0.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Gives a number from 0 to 1, both ends included. The salt separates the draws made from one seed,
// so a new property needs a salt of its own.
double unit(std::uint32_t seed, std::uint32_t salt) { return scramble(seed * 2654435761U + salt) / 4294967295.0; }

class Canvas {
public:
    Canvas(int width, int height)
        : width_(std::clamp(width, 1, MaxSide)), height_(std::clamp(height, 1, MaxSide)),
          pixels_(static_cast<size_t>(width_) * height_ * 4, 0) {}

    int width() const { return width_; }
    int height() const { return height_; }

    void set(int x, int y, Colour c, double alpha = 1.0) {
        // There is no bounds check: x and y must lie inside the canvas. At width 10, the pixel (3,
        // 2) starts at byte (2 * 10 + 3) * 4 = 92.
        auto* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
        auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        p[0] = channel(c.r);
        p[1] = channel(c.g);
        p[2] = channel(c.b);
        p[3] = channel(alpha);
    }

    Bytes png() const { return encodePNG(pixels_, width_, height_); }

private:
    // Must stay declared before pixels_, whose initialiser uses the clamped sides.
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

void appendChunk(Bytes& out, const char* type, const Bytes& data) {
    auto be32 = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    // The checksum starts here, after the length field: PNG counts the type and the data in it,
    // but not the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    be32(static_cast<std::uint32_t>(crc));
}

} // namespace

Bytes encodePNG(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::logic_error("encodePNG: size does not match the pixels");
    // Each row starts with filter type 0 (none).
    Bytes raw;
    raw.reserve(rgba.size() + height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        auto row = rgba.begin() + static_cast<ptrdiff_t>(y) * width * 4;
        raw.insert(raw.end(), row, row + width * 4);
    }
    // The worst-case size goes in, and compress2 writes the real size back, to which the buffer is
    // then cut.
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("encodePNG: deflate failed");
    compressed.resize(compressedSize);

    Bytes header;
    for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace

    // PNG demands this signature first, then IHDR before the image data and IEND last.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", compressed);
    appendChunk(out, "IEND", {});
    return out;
}

Bytes photoPNG(std::uint32_t seed, int width, int height) {
    Canvas canvas(width, height);
    double hue = unit(seed, 1);
    Colour skyTop = hsv(hue + 0.55, 0.55, 0.75), skyLow = hsv(hue + 0.08, 0.35, 1.0);
    Colour sun = hsv(hue + 0.12, 0.35, 1.0);
    double sunX = 0.2 + 0.6 * unit(seed, 2), sunY = 0.18 + 0.2 * unit(seed, 3), sunR = 0.06 + 0.05 * unit(seed, 4);
    struct Hill {
        double base, amplitude, frequency, phase;
        Colour colour;
    };
    Hill hills[3];
    for (int i = 0; i < 3; ++i) {
        // Bases of 0.5, 0.64 and 0.78 put later hills lower in the picture, and their values of
        // 0.65, 0.48 and 0.31 make them darker.
        hills[i] = {0.5 + 0.14 * i, 0.05 + 0.05 * unit(seed, 10 + i), 3.0 + 5.0 * unit(seed, 20 + i),
                    6.28 * unit(seed, 30 + i), hsv(hue + 0.3 + 0.05 * i, 0.45 + 0.1 * i, 0.65 - 0.17 * i)};
    }
    // Stretches horizontal distances to units of the height, so that the sun stays round in a wide
    // picture.
    double aspect = static_cast<double>(canvas.width()) / canvas.height();
    for (int y = 0; y < canvas.height(); ++y) {
        double v = (y + 0.5) / canvas.height();
        for (int x = 0; x < canvas.width(); ++x) {
            double u = (x + 0.5) / canvas.width();
            Colour c = mix(skyTop, skyLow, v / 0.7);
            double dx = (u - sunX) * aspect, dy = v - sunY;
            double distance = std::sqrt(dx * dx + dy * dy);
            // Beyond the disc a glow starts at 55% sky and fades out 0.675 radii further on, where
            // (0.675 / 1.5) + 0.55 reaches 1.
            if (distance < sunR) c = sun;
            else c = mix(sun, c, (distance - sunR) / (sunR * 1.5) + 0.55);
            // Far to near: a later hill paints over the earlier ones, so the order matters.
            for (const Hill& hill : hills) {
                double ridge = hill.base + hill.amplitude * std::sin(u * hill.frequency + hill.phase);
                if (v > ridge) c = mix(hill.colour, mix(hill.colour, Colour{0, 0, 0}, 0.35), (v - ridge) * 2.5);
            }
            canvas.set(x, y, c);
        }
    }
    return canvas.png();
}

Bytes avatarPNG(std::uint32_t seed, int size) {
    Canvas canvas(size, size);
    Colour background{0.94, 0.94, 0.94};
    Colour ink = hsv(unit(seed, 7), 0.55, 0.7);
    std::uint32_t bits = scramble(seed ^ 0x5bd1e995U);
    for (int y = 0; y < canvas.height(); ++y) {
        int row = std::min(4, y * 5 / canvas.height());
        for (int x = 0; x < canvas.width(); ++x) {
            int column = std::min(4, x * 5 / canvas.width());
            // Columns 3 and 4 reuse columns 1 and 0, so a row needs three bits and the picture 15.
            // Row 2, column 4 reads bit 2 * 3 + 0 = 6.
            int mirrored = column > 2 ? 4 - column : column;
            bool on = bits >> (row * 3 + mirrored) & 1;
            canvas.set(x, y, on ? ink : background);
        }
    }
    return canvas.png();
}

Bytes forumIconPNG(std::uint32_t seed, int size) {
    Canvas canvas(size, size);
    double hue = unit(seed, 5);
    Colour tile = hsv(hue, 0.6, 0.8), emblem = hsv(hue + 0.5, 0.2, 1.0);
    // A draw of exactly 1 gives 3, which the last branch below takes along with 2.
    int style = static_cast<int>(unit(seed, 6) * 3);
    double n = canvas.width(), radius = 0.2;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            double u = (x + 0.5) / n, v = (y + 0.5) / n;
            // Rounded corners: transparent outside the quarter circles.
            double cu = std::clamp(u, radius, 1 - radius), cv = std::clamp(v, radius, 1 - radius);
            // (cu, cv) is the nearest point of the inner square, so the distance can exceed the
            // radius just in the corners.
            if (std::hypot(u - cu, v - cv) > radius) {
                canvas.set(x, y, tile, 0);
                continue;
            }
            bool mark = false;
            double du = u - 0.5, dv = v - 0.5;
            // Style 0 is a ring from 0.18 to 0.32 around the centre, style 1 a diamond, and the
            // rest diagonal stripes 0.12 wide in every 0.3 of u + v.
            if (style == 0) mark = std::abs(std::hypot(du, dv) - 0.25) < 0.07;
            else if (style == 1) mark = std::abs(du) + std::abs(dv) < 0.28;
            else mark = std::fmod(u + v + 2.0, 0.3) < 0.12;
            canvas.set(x, y, mark ? emblem : mix(tile, Colour{0, 0, 0}, v * 0.25));
        }
    }
    return canvas.png();
}

} // namespace zd::demo
