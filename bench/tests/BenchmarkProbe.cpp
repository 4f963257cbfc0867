// A benchmark program for the runner's test (scripts/tests/
// run-benchmarks-errors-test.sh), built with the common main as every
// bench_* program is. ZD_BENCH_PROBE says how its one benchmark goes:
//   pass    measures
//   error   stops with SkipWithError, as a benchmark whose input is missing
//   exit    starts a program beside itself (its id written to
//           $ZD_BENCH_PROBE_PID_FILE), then the code it measures ends the
//           process with std::exit, as the data manager does without its
//           store
#include "bench/detail/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void BM_Probe(benchmark::State& state) {
    const std::string mode = setting("ZD_BENCH_PROBE");
    if (mode == "error") {
        state.SkipWithError("the probe's input is missing");
        return;
    }
    zd::bench::ChildProcess beside;
    if (mode == "exit") {
        if (!beside.start({"/bin/sleep", "600"}, nullptr, "/dev/null")) {
            state.SkipWithError("could not start the program beside it");
            return;
        }
        std::ofstream(setting("ZD_BENCH_PROBE_PID_FILE")) << beside.pid() << "\n";
        std::exit(1);
    }
    for (auto _ : state) benchmark::DoNotOptimize(mode.size());
}
BENCHMARK(BM_Probe)->Iterations(3);

} // namespace
