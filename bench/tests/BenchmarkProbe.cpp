// A benchmark program for the runner's test (scripts/tests/
// run-benchmarks-errors-test.sh), built with the common main as every
// bench_* program is. ZD_BENCH_PROBE says how its one benchmark goes:
//   pass    measures
//   error   stops with SkipWithError, as a benchmark whose input is missing
//   exit    starts a program beside itself (its id written to
//           $ZD_BENCH_PROBE_PID_FILE), then the code it measures ends the
//           process with std::exit, as the data manager does without its
//           store
//   hang    starts the program beside itself the same way and stops it,
//           and stops with SkipWithError when it had to be killed
// The program beside it ignores SIGTERM, as a program stuck in its work
// does (the program reads SIGTERM from its main loop).
#include "bench/detail/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <csignal>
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
    if (mode == "exit" || mode == "hang") {
        // An ignored signal stays ignored across fork and exec, so the
        // program ignores SIGTERM from its first instant.
        std::signal(SIGTERM, SIG_IGN);
        const bool started = beside.start({"/bin/sleep", "600"}, nullptr, "/dev/null");
        std::signal(SIGTERM, SIG_DFL);
        if (!started) {
            state.SkipWithError("could not start the program beside it");
            return;
        }
        std::ofstream(setting("ZD_BENCH_PROBE_PID_FILE")) << beside.pid() << "\n";
        if (mode == "exit") std::exit(1);
        if (!beside.stop()) {
            state.SkipWithError("the program beside it did not end when asked and was killed");
            return;
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(mode.size());
}
BENCHMARK(BM_Probe)->Iterations(3);

} // namespace
