// Starting the program: build/app/zendrel is run headless against the demo
// forum in a process of its own, from the moment it is spawned until it
// logs that it has launched (the home screen made, the launch's pause
// over), and then stopped. The pause the launch takes on purpose
// (ZendrelApplication::LaunchPauseSeconds) is taken off: what is left is
// the program's own work, the dynamic loader's included (and the processor
// time it took, which a busy machine does not stretch). Also reports what
// the launched program holds: its resident memory and how many shared
// objects it maps. A first run, not timed, makes the forum store. Each run
// ends with the screen the program drew (it writes it when stopped): a
// start that drew nothing, or only one colour, measured no start at all.
// Each way a run fails is said: the shipped forum store missing (looked
// for before anything starts), the program ending before it launched
// (with the last line it logged), not launching in time, or not ending
// when asked and being killed.
#include "bench/DemoForumProcess.h"
#include "bench/detail/ChildProcess.h"
#include "core/addon/ZendrelApplication.h"
#include "platform/graphics/UIImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace zd;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Launch {
    // Why the run measured nothing; empty when it measured.
    std::string failure;
    double seconds = 0;
    double cpuSeconds = 0;
    double residentMegabytes = 0;
    size_t sharedObjects = 0;
};

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The last line of a log, cut short: it goes into one line of the report.
std::string lastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return "it logged nothing";
    const size_t start = text.rfind('\n');
    std::string line = start == std::string::npos ? text : text.substr(start + 1);
    constexpr size_t longest = 300;
    if (line.size() > longest) line = line.substr(0, longest) + "...";
    return line;
}

std::string howItEnded(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

double residentMegabytesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// User and system time so far, of all its threads, to the nanosecond (the
// kernel's clock ticks are 10 ms, too coarse for a start of tens of
// milliseconds): what the program did, however busy the machine (the
// pause is a sleep and costs none).
double cpuSecondsOf(pid_t pid) {
    clockid_t clock{};
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return -1;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

size_t sharedObjectsOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) files.insert(line.substr(slash));
    }
    return files.size();
}

bool drawsMoreThanOneColour(const fs::path& png) {
    Ref<UIImage> image = UIImage::decodeFile(png.string(), nullptr);
    if (!image) return false;
    const Ref<CGImage>& pixels = image->CGImage();
    const RGBA8 first = pixels->pixelAt(0, 0);
    for (size_t y = 0; y < pixels->height(); ++y)
        for (size_t x = 0; x < pixels->width(); ++x) {
            const RGBA8 pixel = pixels->pixelAt(x, y);
            if (pixel.r != first.r || pixel.g != first.g || pixel.b != first.b) return true;
        }
    return false;
}

// One run of the program in the folder, whose home, settings and caches
// are its own; the environment names the forum.
Launch launchOnce(const fs::path& folder, const bench::DemoForumProcess& forum) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        std::string entry = *variable;
        // A headless run that reaches no desktop service, as on a server.
        for (const char* dropped :
             {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "HOME=", "XDG_", "ZENDREL_LOG="})
            if (entry.rfind(dropped, 0) == 0) entry.clear();
        if (!entry.empty()) environment.push_back(entry);
    }
    for (std::string entry : {"HOME=" + folder.string(), "XDG_CONFIG_HOME=" + (folder / "config").string(),
                              "XDG_DATA_HOME=" + (folder / "data").string(), "XDG_CACHE_HOME=" + (folder / "cache").string(),
                              "XDG_RUNTIME_DIR=" + folder.string(), std::string("ZENDREL_FRONTEND=headless"),
                              "ZENDREL_DEMO_FORUM_URL=" + forum.baseURL(), "ZENDREL_CENTRAL_URL=" + forum.centralURL(),
                              "ZENDREL_SUPPORT_FORUM_URL=" + forum.baseURL(),
                              // The line the launch is timed by is a debug line.
                              std::string("ZENDREL_LOG=debug")})
        environment.push_back(entry);
    const fs::path screenPath = folder / "screen.png";
    fs::remove(screenPath);
    environment.push_back("ZENDREL_SCREENSHOT=" + screenPath.string());

    const std::string logPath = (folder / "zendrel.log").string();
    Launch launch;
    bench::ChildProcess program;
    const Clock::time_point spawned = Clock::now();
    if (!program.start({ZD_PROGRAM}, &environment, logPath)) {
        launch.failure = "the program could not be started";
        return launch;
    }
    constexpr int launchLimitSeconds = 30;
    const Clock::time_point limit = spawned + std::chrono::seconds(launchLimitSeconds);
    bool launched = false;
    while (!launched && Clock::now() < limit) {
        launched = readFile(logPath).find(" launched;") != std::string::npos;
        if (launched) {
            launch.seconds = std::chrono::duration<double>(Clock::now() - spawned).count();
        } else if (!program.running()) {
            launch.failure = "the program ended before it launched (" + howItEnded(program.waitStatus()) +
                             "): " + lastLine(readFile(logPath));
            return launch;
        } else {
            ::usleep(500);
        }
    }
    if (launched) {
        launch.cpuSeconds = cpuSecondsOf(program.pid());
        launch.residentMegabytes = residentMegabytesOf(program.pid());
        launch.sharedObjects = sharedObjectsOf(program.pid());
    }
    // Stopped, it draws its screen a last time and writes it.
    const bool endedWhenAsked = program.stop();
    if (!launched)
        launch.failure = "the program did not launch within " + std::to_string(launchLimitSeconds) + " s";
    else if (!endedWhenAsked)
        launch.failure = "the program did not end within " + std::to_string(bench::ChildProcess::kGracePeriod.count()) +
                         " s of SIGTERM and was killed";
    else if (!drawsMoreThanOneColour(screenPath))
        launch.failure = "the program drew no screen";
    return launch;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartUp(benchmark::State& state) {
    // Without the bundle's store the program would end on its first use
    // of it, before it launched: the fresh forum says so first.
    bench::FreshDemoForum fresh(ZD_DEMO_FORUM_PROGRAM, "zd-bench-startup");
    if (!fresh.failure.empty()) {
        state.SkipWithError(fresh.failure.c_str());
        return;
    }
    const fs::path& root = fresh.folder.path;
    const bench::DemoForumProcess& forum = fresh.forum;
    fs::create_directories(root / "home");
    const Launch first = launchOnce(root / "home", forum);
    if (!first.failure.empty()) {
        state.SkipWithError(first.failure.c_str());
        return;
    }
    std::vector<double> ownWork, cpu;
    Launch last;
    for (auto _ : state) {
        last = launchOnce(root / "home", forum);
        if (!last.failure.empty()) {
            state.SkipWithError(last.failure.c_str());
            break;
        }
        if (last.cpuSeconds < 0) {
            state.SkipWithError("the program's processor time could not be read");
            break;
        }
        ownWork.push_back(last.seconds - ZendrelApplication::LaunchPauseSeconds);
        cpu.push_back(last.cpuSeconds);
        state.SetIterationTime(last.seconds);
    }
    state.counters["own_work_median_s"] = median(ownWork);
    state.counters["own_work_worst_s"] = ownWork.empty() ? 0 : *std::max_element(ownWork.begin(), ownWork.end());
    state.counters["own_cpu_median_s"] = median(cpu);
    state.counters["resident_mb_launched"] = last.residentMegabytes;
    state.counters["shared_objects_mapped"] = double(last.sharedObjects);
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
