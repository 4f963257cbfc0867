/*
 * Formats printf-style messages and writes them to stderr as lines. zlog(), zdebug() and
 * assertionFailed() build their text first and hand it to logLine(), which adds the time;
 * tellAtTerminal() writes without one. Both writers hold the same mutex while they print, so their
 * lines do not mix between threads.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/DebugLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>

namespace zd {

namespace {
std::mutex logMutex;
}

std::string formatv(const char* format, va_list args) {
    va_list copy;
    // vsnprintf() uses up the list it is given, so the measuring pass works on a copy and args
    // stays fresh for a second pass.
    va_copy(copy, args);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return {};
    // length leaves out the terminator: 255 characters still fit in the buffer, 256 need the
    // second pass.
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatv(format, args);
    va_end(args);
    return text;
}

void logLine(std::string_view text) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard lock(logMutex);
    // The length goes along with the pointer because a string_view need not end in a null.
    std::fprintf(stderr, "%s.%03d zendrel: %.*s\n", stamp, static_cast<int>(millis), static_cast<int>(text.size()),
                 text.data());
}

void tellAtTerminal(std::string_view text) {
    std::lock_guard lock(logMutex);
    std::fprintf(stderr, "zendrel: %.*s\n", static_cast<int>(text.size()), text.data());
}

void zlog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(formatv(format, args));
    va_end(args);
}

bool debugLogging() {
    const char* level = std::getenv("ZENDREL_LOG");
    return level && std::string_view(level) == "debug";
}

void zdebug(const char* format, ...) {
    // Tested before formatting, so a silent call costs only the environment lookup.
    if (!debugLogging()) return;
    va_list args;
    va_start(args, format);
    logLine(formatv(format, args));
    va_end(args);
}

void assertionFailed(const char* condition, std::string_view message, const char* file, int line) {
    logLine(zd::format("*** Assertion failure (%s) at %s:%d: %.*s", condition, file, line,
                       static_cast<int>(message.size()), message.data()));
    std::abort();
}

} // namespace zd
