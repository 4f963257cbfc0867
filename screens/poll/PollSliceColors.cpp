#include "screens/poll/PollSliceColors.h"

namespace zd {

namespace {

constexpr float ColorLookupTable[10][3] = {
    {1.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, 1.0f},   {1.0f, 1.0f, 0.0f},  {0.25f, 0.5f, 0.25f},
    {1.0f, 0.0f, 1.0f},   {0.5f, 0.5f, 0.5f},  {0.25f, 0.5f, 0.0f},  {0.25f, 0.25f, 0.25f}, {0.0f, 1.0f, 1.0f},
};

} // namespace

std::array<float, 3> pollSliceColor(std::size_t index) {
    const float* hue = ColorLookupTable[index % 10];
    // Worked out in double, from the row count as a float, then narrowed.
    double lighter = double(float(index / 10)) * 0.1;
    return {float(double(hue[0]) + lighter), float(double(hue[1]) + lighter), float(double(hue[2]) + lighter)};
}

} // namespace zd
