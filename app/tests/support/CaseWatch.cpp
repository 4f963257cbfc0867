/*
 * Watches one case from two sides: a timer on the main run loop keeps stamping the time into an
 * atomic, and a second thread compares that stamp and the resident memory with the limits. Memory
 * figures are read from /proc/self/status.
 */
#include "app/tests/support/CaseWatch.h"

#include "app/tests/support/CaseChildren.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/tests/support/Sanitizers.h"
#include "platform/foundation/Timer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace zd::test {
namespace {

constexpr double MiB = 1024.0 * 1024.0;

// The kernel gives these fields in kB, as in "VmRSS:   2048 kB", which becomes 2097152 bytes. A
// field that is not found gives 0.
double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::strtod(line.c_str() + std::strlen(field) + 1, nullptr) * 1024;
    return 0;
}

double residentBytes() { return statusBytes("VmRSS:"); }

// The high-water mark starts again from what is resident now.
void restartPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace

CaseWatch::CaseWatch(Limits limits) : limits_(limits), baseline_(residentBytes()) {
    restartPeak();
    // The first stamp is set before the thread starts; against the initial 0 the loop would seem
    // to have stood still since the clock's beginning.
    beat();
    heartbeat_ = make<Timer>(0.02, true, [this](Timer&) { beat(); });
    RunLoop::main().addTimer(heartbeat_, CommonModes);
    watchdog_ = std::thread([this] { watch(); });
}

CaseWatch::~CaseWatch() {
    // The flag comes before the join, which then waits for about one 100 ms sleep at most. The
    // thread must be gone before the members it reads are destroyed.
    stopping_ = true;
    watchdog_.join();
    heartbeat_->invalidate();
}

double CaseWatch::peakGrowth() const { return statusBytes("VmHWM:") - baseline_; }

void CaseWatch::beat() { lastBeat_ = Clock::now().time_since_epoch().count(); }

void CaseWatch::watch() {
    while (!stopping_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::duration still = Clock::now().time_since_epoch() - Clock::duration(lastBeat_.load());
        if (std::chrono::duration<double>(still).count() > limits_.freezeSeconds) {
            char text[96];
            std::snprintf(text, sizeof text, "the main loop stood still over %.0f s (given up)", limits_.freezeSeconds);
            CaseReport::giveUp(text);
        }
        if (const double grown = residentBytes() - baseline_; grown > limits_.ceilingBytes)
            CaseReport::giveUp("memory grew past " + megabytes(grown) + " (given up)");
    }
}

bool underAddressSanitizer() { return test::kUnderAddressSanitizer; }

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / MiB);
    return text;
}

} // namespace zd::test
