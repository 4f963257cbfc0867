// How long the main run loop went unserved while a test ran it: the
// freeze a person sees as a window that neither draws nor answers.
//
// While the meter lives, a repeating timer on the main run loop (in the
// common modes, so a run in the tracking mode counts too) notes each time
// it fires. The longest stretch between two firings, or from the meter's
// start or its last firing to the moment it is read, is the longest time
// the loop stood still. The test serves the loop as it always does (the
// driver's runUntil) and reads longestStall() at the end:
//
//   MainLoopStallMeter meter;
//   webView->loadRequest(busyPage);
//   ASSERT_TRUE(driver.runUntil([&] { return answered; }));
//   EXPECT_LT(meter.longestStall(), 0.5);
//
// A stretch is the system's monotonic clock, less only the part of it the
// meter can tell came from elsewhere. The main thread may wait for a
// processor while it is ready to run (the kernel's run-queue delay of the
// thread): a delay the program's own threads cause is the program's doing
// and counts, a delay other programs cause is left out. So a main thread
// starved by the program's own busy threads reads the whole stall, and one
// held back by a machine busy with other work reads only its own work and
// waits, as it would on a machine of its own. To tell the two apart, a
// thread of the meter looks at the program's threads every millisecond or
// so: the processor time a thread of the program used on the processor the
// main thread was on, while the main thread was ready to run, is a delay
// the program caused; a thread that ran on another processor, or while the
// main thread slept, caused none. Where the meter cannot tell which
// processor a thread ran on, it counts the thread's time (it reads a
// stall). The clock alone is read where the kernel does not tell the
// delay. The timer follows the loop's clock, so a test that stops that
// clock (manual animations) sees it fire only as far as it advances the
// clock: measure with the clock running.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace zd::test {

class MainLoopStallMeter {
public:
    // interval: how often the timer fires, the measure's grain (seconds).
    // Made on the main thread, whose delay it reads.
    explicit MainLoopStallMeter(double interval = 0.01)
        : marks_(std::make_shared<Marks>(gettid())), causes_(std::make_unique<Causes>(gettid())) {
        marks_->causes = causes_.get();
        restart();
        timer_ = make<Timer>(interval, true, [marks = marks_](Timer&) { marks->fired(); });
        RunLoop::main().addTimer(timer_, CommonModes);
    }
    ~MainLoopStallMeter() {
        timer_->invalidate();
        // The timer's callback may outlive the meter in the loop's hands
        // a moment; it reads the delay caused no more.
        marks_->causes = nullptr;
    }
    MainLoopStallMeter(const MainLoopStallMeter&) = delete;
    MainLoopStallMeter& operator=(const MainLoopStallMeter&) = delete;

    // The longest time, in seconds, the loop went without serving the
    // meter's timer since it started, the stretch up to now included.
    double longestStall() const {
        marks_->takeRestart();
        const Clock::duration sinceLast = Marks::stretch(marks_->last, marks_->read());
        return std::chrono::duration<double>(std::max(marks_->longest, sinceLast)).count();
    }

    // How many times the loop has served the meter's timer since the meter
    // was made: read from any thread, so a test's helper thread can wait
    // for the loop to go on (a count, where the stall is a time).
    long long turns() const { return marks_->turns.load(); }

    // Measures afresh from now (after a start-up the test does not judge).
    void restart() {
        marks_->takeRestart();
        marks_->last = marks_->read();
        marks_->longest = Clock::duration::zero();
    }

    // Measures afresh from now, as restart() does, from any thread: for a
    // test's helper thread that sees something begin (a prompt shows) while
    // the loop may be standing still. The loop's next turn, or a reading of
    // the meter, takes it up, and judges only the part of a stall under way
    // that came after it. A restart() on the main thread after it wins.
    void restartFromAnyThread() {
        const Marks::Reading now = marks_->read();
        std::lock_guard lock(marks_->restartMutex);
        marks_->restartAt = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    using Nanoseconds = std::chrono::nanoseconds;

    // A file of /proc read whole into a small buffer, or "" when it cannot
    // be: a few hundred bytes at most, read often.
    static std::string readSmallFile(const char* path) {
        char buffer[1024];
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        return got > 0 ? std::string(buffer, size_t(got)) : std::string();
    }

    // The delay of the main thread that the program's own threads caused,
    // added up by a thread that looks at them every millisecond or so, and
    // by a reading of the meter, so that it is up to the moment read.
    class Causes {
    public:
        explicit Causes(pid_t main) : main_(main) {
            last_ = lookAt();
            looker_ = std::thread([this] { lookOften(); });
        }
        ~Causes() {
            {
                std::lock_guard lock(stopMutex_);
                stop_ = true;
            }
            wake_.notify_one();
            looker_.join();
        }
        Causes(const Causes&) = delete;
        Causes& operator=(const Causes&) = delete;

        // The delay caused since the meter started. A look under way on the
        // other thread is not waited for: the meter must not stall the loop.
        Nanoseconds upToNow() {
            if (std::unique_lock lock(lookMutex_, std::try_to_lock); lock) look();
            return Nanoseconds(caused_.load());
        }

    private:
        // A thread as its stat line shows it: whether it is ready to run
        // (running or waiting for a processor), and the processor it is
        // on, or last ran on (-1: not known).
        struct Place {
            bool ready = true;
            int processor = -1;
        };

        // The program's threads at one moment.
        struct Sight {
            Clock::time_point wall;
            Place main;
            Nanoseconds mainTime{};
            // The processor time of each thread but the main one and the looker.
            std::unordered_map<pid_t, Nanoseconds> others;
        };

        static Place placeOf(pid_t thread) {
            const std::string stat =
                readSmallFile(("/proc/self/task/" + std::to_string(static_cast<long long>(thread)) + "/stat").c_str());
            // "tid (name) state ..."; the name may hold anything, so the
            // fields are counted from its last parenthesis: the state is
            // the third field, the processor the thirty-ninth.
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size()) return {};
            Place place;
            place.ready = stat[close + 2] == 'R';
            int field = 3;
            size_t i = close + 2;
            while (i < stat.size() && field < 39)
                if (stat[i++] == ' ') ++field;
            if (field == 39 && i < stat.size()) place.processor = std::atoi(stat.c_str() + i);
            return place;
        }

        // A thread's processor time so far, through its CPU clock (cheap,
        // unlike a file): the clock the kernel gives each thread by its id.
        static std::optional<Nanoseconds> processorTime(pid_t thread) {
            const clockid_t clock = clockid_t((~unsigned(thread)) << 3) | 6;
            timespec time{};
            if (clock_gettime(clock, &time) != 0) return std::nullopt;
            return std::chrono::seconds(time.tv_sec) + Nanoseconds(time.tv_nsec);
        }

        Sight lookAt() const {
            Sight sight;
            sight.main = placeOf(main_);
            sight.mainTime = processorTime(main_).value_or(Nanoseconds::zero());
            sight.wall = Clock::now();
            if (DIR* tasks = opendir("/proc/self/task")) {
                while (const dirent* entry = readdir(tasks)) {
                    const pid_t thread = pid_t(std::atol(entry->d_name));
                    if (thread <= 0 || thread == main_ || thread == looker_tid_.load()) continue;
                    if (auto time = processorTime(thread)) sight.others.emplace(thread, *time);
                }
                closedir(tasks);
            }
            return sight;
        }

        // Under lookMutex_: what the program's threads did since the last
        // look. The main thread may have waited only while it was ready to
        // run, and at most the part of the time it did not run; a thread of
        // the program that ran meanwhile on the processor it was on kept it
        // waiting.
        void look() {
            Sight now = lookAt();
            if (last_.main.ready || now.main.ready) {
                const Nanoseconds mayHaveWaited =
                    std::max((now.wall - last_.wall) - (now.mainTime - last_.mainTime), Clock::duration::zero());
                Nanoseconds crowding = Nanoseconds::zero();
                for (const auto& [thread, time] : now.others) {
                    const auto was = last_.others.find(thread);
                    const Nanoseconds used = time - (was == last_.others.end() ? Nanoseconds::zero() : was->second);
                    if (used <= Nanoseconds::zero()) continue;
                    const int processor = placeOf(thread).processor;
                    if (processor < 0 || now.main.processor < 0 || processor == now.main.processor ||
                        processor == last_.main.processor)
                        crowding += used;
                }
                caused_ += std::min(crowding, mayHaveWaited).count();
            }
            last_ = std::move(now);
        }

        void lookOften() {
            looker_tid_ = gettid();
            // Free to run where a processor is: a test may have pinned the
            // main thread, whose processor this thread started on, and
            // crowded that processor.
            cpu_set_t anywhere;
            CPU_ZERO(&anywhere);
            for (int processor = 0; processor < CPU_SETSIZE; ++processor) CPU_SET(processor, &anywhere);
            sched_setaffinity(0, sizeof anywhere, &anywhere);
            std::unique_lock lock(stopMutex_);
            while (!wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stop_; })) {
                lock.unlock();
                {
                    std::lock_guard looking(lookMutex_);
                    look();
                }
                lock.lock();
            }
        }

        const pid_t main_;
        std::atomic<pid_t> looker_tid_{0};
        std::atomic<long long> caused_{0};
        std::mutex lookMutex_;
        Sight last_;
        std::mutex stopMutex_;
        std::condition_variable wake_;
        bool stop_ = false;
        std::thread looker_;
    };

    // Shared with the timer's callback, which the loop may hold a moment
    // longer than the meter.
    struct Marks {
        // What the clocks read at one moment.
        struct Reading {
            Clock::time_point wall;
            Nanoseconds mainWaited{}, caused{};
        };

        explicit Marks(pid_t main)
            : mainStats("/proc/self/task/" + std::to_string(static_cast<long long>(main)) + "/schedstat") {}

        Reading read() const {
            Reading now{.wall = Clock::now()};
            long long cpu = 0, waited = 0;
            if (std::FILE* stats = std::fopen(mainStats.c_str(), "r")) {
                if (std::fscanf(stats, "%lld %lld", &cpu, &waited) != 2) waited = 0;
                std::fclose(stats);
            }
            now.mainWaited = Nanoseconds(waited);
            if (causes) now.caused = causes->upToNow();
            return now;
        }

        // The stretch from one reading to a later one, less the main
        // thread's delay that the program's own threads did not cause.
        static Clock::duration stretch(const Reading& from, const Reading& to) {
            const auto waited = to.mainWaited - from.mainWaited;
            const auto fromElsewhere = std::max(Nanoseconds::zero(), waited - (to.caused - from.caused));
            return std::max(Clock::duration::zero(), (to.wall - from.wall) - fromElsewhere);
        }

        void fired() {
            ++turns;
            takeRestart();
            const Reading now = read();
            longest = std::max(longest, stretch(last, now));
            last = now;
        }

        // On the main thread: a restart another thread asked for.
        void takeRestart() {
            std::optional<Reading> from;
            {
                std::lock_guard lock(restartMutex);
                from = std::exchange(restartAt, std::nullopt);
            }
            if (!from) return;
            if (from->wall > last.wall) last = *from;
            longest = Clock::duration::zero();
        }

        std::string mainStats;
        // The meter's count of the delay its program caused, while it lives.
        Causes* causes = nullptr;
        Reading last;
        Clock::duration longest{};
        std::atomic<long long> turns{0};
        std::mutex restartMutex;
        std::optional<Reading> restartAt;
    };

    std::shared_ptr<Marks> marks_;
    std::unique_ptr<Causes> causes_;
    Ref<Timer> timer_;
};

} // namespace zd::test
