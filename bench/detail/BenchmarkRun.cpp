/*
 * Runs the registered benchmarks through a reporter that hands each call on to libbenchmark's own
 * display and keeps the name and message of each run that erred. Once the runs are over, those
 * notes and the number of benchmarks matched decide the exit status.
 */
#include "bench/detail/BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zd::bench {

namespace {

// The display libbenchmark would have used, and a note of the runs that
// erred on the way through.
class ErrorNotingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) errors.push_back(run.benchmark_name() + ": " + run.error_message);
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

    std::vector<std::string> errors;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
};

} // namespace

int runBenchmarks(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "benchmark";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Must come after Initialize, which reads the flags that choose the display; the reporter owns
    // the display and deletes it.
    ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A redirected stdout is buffered, so without this the figures could land after the stderr
    // lines below.
    std::fflush(stdout);
    // Tested before the errors: with nothing matched the list is empty too, and would return 0.
    if (matched == 0) {
        std::fprintf(stderr, "%s: no benchmark ran\n", program.c_str());
        return 1;
    }
    if (reporter.errors.empty()) return 0;
    std::fprintf(stderr, "%s: %zu run(s) measured nothing:\n", program.c_str(), reporter.errors.size());
    for (const std::string& error : reporter.errors) std::fprintf(stderr, "  %s\n", error.c_str());
    return 1;
}

} // namespace zd::bench
