// The main of a benchmark that shows screens. A picture missing from the
// bundle makes the screens cheaper or dearer than they are (no avatar to
// draw, a failed file open per row), so the program names what was missing
// after its figures and fails rather than report them as measured.
#pragma once

#include "platform/graphics/UIImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zd::bench {

inline int runBenchmarksCheckingPictures(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::vector<std::string> missing = UIImage::namesNotFound();
    if (missing.empty()) return 0;
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "Pictures missing from %s: %s. The figures above were measured without them.\n",
                 UIImage::bundleDirectory().c_str(), names.c_str());
    return 1;
}

} // namespace zd::bench

#define ZD_BENCHMARK_MAIN_CHECKING_PICTURES()                                                                          \
    int main(int argc, char** argv) { return zd::bench::runBenchmarksCheckingPictures(argc, argv); }
