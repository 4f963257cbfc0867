// The main of a benchmark that shows screens. A picture missing from the
// bundle makes the screens cheaper or dearer than they are (no avatar to
// draw, a failed file open per row), so the program names what was missing
// after its figures and fails rather than report them as measured.
#include "bench/detail/BenchmarkRun.h"
#include "platform/graphics/UIImage.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int status = zd::bench::runBenchmarks(argc, argv);
    const std::vector<std::string> missing = zd::UIImage::namesNotFound();
    if (missing.empty()) return status;
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "Pictures missing from %s: %s. The figures above were measured without them.\n",
                 zd::UIImage::bundleDirectory().c_str(), names.c_str());
    return 1;
}
