/*
 * Hands the arguments to runBenchmarks and exits with its status.
 */
#include "bench/detail/BenchmarkRun.h"

int main(int argc, char** argv) { return zd::bench::runBenchmarks(argc, argv); }
