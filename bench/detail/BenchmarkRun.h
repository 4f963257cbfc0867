// What every benchmark program's main does (Main.cpp, or
// MainCheckingPictures.cpp for one that shows screens; bench/CMakeLists.txt
// gives each program one of them). libbenchmark's own main ends with 0
// after a run stopped by SkipWithError: it prints "ERROR OCCURRED" and goes
// on, and a benchmark that measured nothing (its forum did not start, its
// input was missing) would pass `make bench`. This one reports through the
// display libbenchmark's flags choose, notes each run that reported an
// error, and fails naming them after the figures; it fails as well when no
// benchmark matched the filter.
#pragma once

namespace zd::bench {

// Runs the benchmarks the command line asks for: 0 when every run measured,
// 1 when one reported an error, none matched or an argument was not known.
int runBenchmarks(int argc, char** argv);

} // namespace zd::bench
