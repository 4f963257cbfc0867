#include "app/tests/support/ThrowSite.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <vector>

extern char** environ;

namespace zd::test {
namespace {

constexpr int MostFrames = 64;

struct Stack {
    void* frames[MostFrames];
    int count = 0;
};

thread_local Stack lastThrow;

void noteStack() { lastThrow.count = ::backtrace(lastThrow.frames, MostFrames); }

// The checkout this file was compiled from, as the build names it: the
// compiler cache makes __FILE__ relative to the build folder.
std::string_view sourceRoot() {
#ifdef ZD_SOURCE_ROOT
    return ZD_SOURCE_ROOT;
#else
    constexpr std::string_view self = __FILE__;
    constexpr std::string_view tail = "app/tests/support/ThrowSite.cpp";
    return self.ends_with(tail) ? self.substr(0, self.size() - tail.size()) : std::string_view();
#endif
}

std::string programPath() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// Where the program file is mapped, for a position-independent program
// (addr2line wants offsets into the file then); 0 for one at a fixed place.
std::uintptr_t loadBase(const std::string& program) {
    std::ifstream elf(program, std::ios::binary);
    char head[18] = {};
    elf.read(head, sizeof head);
    const bool positionIndependent = head[16] == 3; // ET_DYN
    if (!positionIndependent) return 0;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (!line.ends_with(program)) continue;
        return std::uintptr_t(std::stoull(line.substr(0, line.find('-')), nullptr, 16));
    }
    return 0;
}

// addr2line's answer for the addresses: one line a frame, inlined callers
// after their callee. LLVM's reads a large program's debug information in a
// fraction of the time binutils' takes (half a second against half a minute
// for a sanitizer build's stack), and answers in the same form.
std::string symbolize(const std::string& program, const std::vector<std::string>& addresses) {
    static const char* const tool = [] {
        for (const char* candidate : {"/usr/bin/llvm-addr2line", "/usr/local/bin/llvm-addr2line"})
            if (::access(candidate, X_OK) == 0) return candidate;
        return "addr2line";
    }();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {tool, "-a", "-p", "-f", "-C", "-i", "-e", program};
    words.insert(words.end(), addresses.begin(), addresses.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, tool, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        ::waitpid(pid, nullptr, 0);
    }
    ::close(out[0]);
    return text;
}

// The file's path from the checkout's root, when the file is one of the
// project's own. Objects may come from another checkout's build through the
// shared compiler cache, so the path is matched by what follows its root.
std::optional<std::string> projectPath(std::string_view place) {
    const std::string normal = std::filesystem::path(place).lexically_normal().string();
    const std::string root(sourceRoot());
    if (root.empty()) return std::nullopt;
    for (size_t slash = normal.find('/'); slash != std::string::npos; slash = normal.find('/', slash + 1)) {
        const std::string candidate = normal.substr(slash + 1);
        if (!candidate.empty() && std::filesystem::is_regular_file(root + candidate)) return candidate;
    }
    return std::nullopt;
}

// "func at /path/file.cpp:12 (discriminator 3)" as "file.cpp:12 in func",
// when the file is one of the project's own that could have trusted a reply.
std::optional<std::string> ownFrame(std::string_view line) {
    const size_t at = line.rfind(" at ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view function = line.substr(0, at);
    std::string_view place = line.substr(at + 4);
    if (const size_t extra = place.find(" ("); extra != std::string_view::npos) place = place.substr(0, extra);
    const size_t colon = place.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::optional<std::string> file = projectPath(place.substr(0, colon));
    if (!file) return std::nullopt;
    for (std::string_view skipped : {"app/tests/", "platform/foundation/Value"})
        if (file->starts_with(skipped)) return std::nullopt;
    if (const size_t separator = function.find(": "); separator != std::string_view::npos && function.starts_with("0x"))
        function.remove_prefix(separator + 2);
    if (function.starts_with(" (inlined by) ")) function.remove_prefix(14);
    constexpr size_t Longest = 120;
    std::string named(function.substr(0, Longest));
    if (function.size() > Longest) named += "…";
    return *file + std::string(place.substr(colon)) + " in " + named;
}

} // namespace

ThrowStack lastThrowStack() {
    ThrowStack stack;
    stack.frames.assign(lastThrow.frames, lastThrow.frames + lastThrow.count);
    return stack;
}

std::string throwSite(const ThrowStack& stack) {
    const std::string program = programPath();
    if (stack.frames.empty() || program.empty()) return "an unknown place";
    const std::uintptr_t base = loadBase(program);
    std::vector<std::string> addresses;
    for (void* frame : stack.frames) {
        // A return address lies after its call: one byte back is the call.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(frame) - 1 - base;
        char text[32];
        std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(address));
        addresses.emplace_back(text);
    }
    std::istringstream lines(symbolize(program, addresses));
    for (std::string line; std::getline(lines, line);)
        if (std::optional<std::string> frame = ownFrame(line)) return *frame;
    return "an unknown place";
}

std::optional<std::string> projectPlace(std::string_view place) {
    // Up to the line: the column, if any, goes.
    const size_t lineColon = place.find(':');
    if (lineColon == std::string_view::npos) return std::nullopt;
    size_t end = lineColon + 1;
    while (end < place.size() && place[end] >= '0' && place[end] <= '9') ++end;
    if (end == lineColon + 1) return std::nullopt;
    std::optional<std::string> file = projectPath(place.substr(0, lineColon));
    if (!file) return std::nullopt;
    return *file + std::string(place.substr(lineColon, end - lineColon));
}

std::string demangledName(const char* mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string text = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return text;
}

} // namespace zd::test

// The wrapped throws. __cxa_throw notes the stack and goes on to the real
// one; the standard library's helpers, which live in its shared library and
// throw from there, are thrown here instead, as the same types with the
// same texts, so that their throws pass through the note too.
extern "C" {

[[noreturn]] void __real___cxa_throw(void* exception, std::type_info* type, void (*destroy)(void*));

[[noreturn]] void __wrap___cxa_throw(void* exception, std::type_info* type, void (*destroy)(void*)) {
    zd::test::noteStack();
    __real___cxa_throw(exception, type, destroy);
}

[[noreturn]] void __wrap__ZSt20__throw_out_of_rangePKc(const char* what) { throw std::out_of_range(what); }
[[noreturn]] void __wrap__ZSt24__throw_invalid_argumentPKc(const char* what) { throw std::invalid_argument(what); }
[[noreturn]] void __wrap__ZSt20__throw_length_errorPKc(const char* what) { throw std::length_error(what); }
[[noreturn]] void __wrap__ZSt19__throw_logic_errorPKc(const char* what) { throw std::logic_error(what); }
[[noreturn]] void __wrap__ZSt17__throw_bad_allocv() { throw std::bad_alloc(); }

[[noreturn]] void __wrap__ZSt24__throw_out_of_range_fmtPKcz(const char* format, ...) {
    char what[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    throw std::out_of_range(what);
}

} // extern "C"
