/*
 * Gets a proxy script's text with libcurl, runs it in a forked child and turns the string it
 * returns into an ordered list of proxies. proxiesForURL() is the path through it: runSandboxed()
 * forks and reads a pipe until end of file or the deadline, evaluateInChild() sets up Duktape and
 * writes the answer to that pipe, and parseAnswer() splits the result. An answer counts only when
 * the pipe reached its end and the child exited with 0. The child bounds the engine's heap through
 * a HeapBudget shared by the three allocation callbacks, while the parent bounds the elapsed time.
 */
#include "platform/net/ProxyAutoConfiguration.h"

#include "platform/foundation/Log.h"
#include "platform/net/ProxySettings.h"
#include "platform/net/StringEncoding.h"
#include "platform/net/URL.h"

#include <curl/curl.h>
#include <duktape.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zd {

namespace {

// The standard helpers a script may call, besides dnsResolve and
// myIpAddress, which the host supplies.
constexpr const char* helperScript = R"JS(
var zdDays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var zdMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
function zdSplitArguments(args) {
    var list = Array.prototype.slice.call(args);
    var gmt = list.length > 0 && list[list.length - 1] === 'GMT';
    if (gmt) list.pop();
    return { list: list, gmt: gmt };
}
function zdWithin(value, low, high) {
    return low <= high ? value >= low && value <= high : value >= low || value <= high;
}
function zdAddress(text) {
    var parts = String(text).split('.');
    if (parts.length != 4) return null;
    var value = 0;
    for (var i = 0; i < 4; i++) {
        if (!/^\d{1,3}$/.test(parts[i]) || Number(parts[i]) > 255) return null;
        value = value * 256 + Number(parts[i]);
    }
    return value;
}
function isPlainHostName(host) { return String(host).indexOf('.') < 0; }
function dnsDomainIs(host, domain) {
    host = String(host); domain = String(domain);
    return host.length >= domain.length && host.substring(host.length - domain.length) == domain;
}
function localHostOrDomainIs(host, hostdom) {
    host = String(host); hostdom = String(hostdom);
    return host == hostdom || (host.indexOf('.') < 0 && hostdom.indexOf(host + '.') == 0);
}
function isResolvable(host) { return dnsResolve(host) !== null; }
function isInNet(host, pattern, mask) {
    var address = zdAddress(host) !== null ? host : dnsResolve(host);
    var a = address === null ? null : zdAddress(address), p = zdAddress(pattern), m = zdAddress(mask);
    if (a === null || p === null || m === null) return false;
    return ((a & m) >>> 0) == ((p & m) >>> 0);
}
function dnsDomainLevels(host) { return String(host).split('.').length - 1; }
function shExpMatch(text, pattern) {
    var source = String(pattern).replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
    return new RegExp('^' + source + '$').test(String(text));
}
function weekdayRange() {
    var a = zdSplitArguments(arguments), now = new Date();
    var today = a.gmt ? now.getUTCDay() : now.getDay();
    var first = zdDays.indexOf(String(a.list[0]).toUpperCase());
    var last = a.list.length > 1 ? zdDays.indexOf(String(a.list[1]).toUpperCase()) : first;
    return first >= 0 && last >= 0 && zdWithin(today, first, last);
}
function timeRange() {
    var a = zdSplitArguments(arguments), d = new Date(), l = a.list.map(Number);
    var now = (a.gmt ? d.getUTCHours() : d.getHours()) * 3600 + (a.gmt ? d.getUTCMinutes() : d.getMinutes()) * 60 +
              (a.gmt ? d.getUTCSeconds() : d.getSeconds());
    var from, to;
    if (l.length == 1) { from = l[0] * 3600; to = from + 3599; }
    else if (l.length == 2) { from = l[0] * 3600; to = l[1] * 3600; }
    else if (l.length == 4) { from = l[0] * 3600 + l[1] * 60; to = l[2] * 3600 + l[3] * 60; }
    else if (l.length == 6) { from = l[0] * 3600 + l[1] * 60 + l[2]; to = l[3] * 3600 + l[4] * 60 + l[5]; }
    else return false;
    return zdWithin(now, from, to);
}
function dateRange() {
    var a = zdSplitArguments(arguments), l = a.list, d = new Date();
    if (l.length == 0 || l.length > 6 || (l.length > 1 && l.length % 2)) return false;
    function read(part) {
        var r = {};
        for (var i = 0; i < part.length; i++) {
            var v = part[i], month = zdMonths.indexOf(String(v).toUpperCase());
            if (month >= 0) r.month = month;
            else if (typeof v == 'number' && v > 31) r.year = v;
            else if (typeof v == 'number' && v >= 1) r.day = v;
            else return null;
        }
        return r;
    }
    var half = l.length == 1 ? 1 : l.length / 2;
    var from = read(l.slice(0, half)), to = l.length == 1 ? from : read(l.slice(half));
    if (!from || !to || ('year' in from) != ('year' in to) || ('month' in from) != ('month' in to) ||
        ('day' in from) != ('day' in to)) return false;
    var today = { year: a.gmt ? d.getUTCFullYear() : d.getFullYear(), month: a.gmt ? d.getUTCMonth() : d.getMonth(),
                  day: a.gmt ? d.getUTCDate() : d.getDate() };
    function key(x) {
        return ('year' in from ? x.year * 10000 : 0) + ('month' in from ? x.month * 100 : 0) + ('day' in from ? x.day : 0);
    }
    return zdWithin(key(today), key(from), key(to));
}
function alert() {}
)JS";

// ---- In the child

struct HeapBudget {
    // Bytes handed out, headers not counted. budgetAlloc() adds and budgetFree() subtracts the
    // same size, so this stays within limit.
    size_t used = 0;
    size_t limit = 0;
};

// Room in front of each block for its size, which Duktape does not pass back when it frees. A full
// max_align_t alignment, typically 16 bytes, keeps the pointer behind the header as well aligned
// as malloc's own.
constexpr size_t headerSize = alignof(std::max_align_t);

void* budgetAlloc(void* data, duk_size_t size) {
    auto* budget = static_cast<HeapBudget*>(data);
    if (size == 0) return nullptr;
    // Comparing with what is left avoids the sum used + size, which could wrap; the subtraction
    // cannot, since used stays within limit. With 30 MiB of 32 MiB in use, a request for 3 MiB is
    // refused.
    if (size > budget->limit - budget->used) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + headerSize));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    return block + headerSize;
}

void budgetFree(void* data, void* pointer) {
    if (!pointer) return;
    auto* budget = static_cast<HeapBudget*>(data);
    auto* block = static_cast<unsigned char*>(pointer) - headerSize;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    budget->used -= size;
    std::free(block);
}

void* budgetRealloc(void* data, void* pointer, duk_size_t size) {
    if (!pointer) return budgetAlloc(data, size);
    if (size == 0) {
        budgetFree(data, pointer);
        return nullptr;
    }
    // The new block is charged while the old one still counts, so growing 12 MiB to 24 MiB needs
    // 36 MiB and fails under a 32 MiB limit. On failure the old block is untouched and still
    // belongs to the engine, as realloc's contract asks.
    void* fresh = budgetAlloc(data, size);
    if (!fresh) return nullptr;
    size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(pointer) - headerSize, sizeof old);
    // The smaller of the two sizes: shrinking must not write past the new block, growing must not
    // read past the old one.
    std::memcpy(fresh, pointer, std::min<size_t>(old, size));
    budgetFree(data, pointer);
    return fresh;
}

// Duktape calls this when it cannot go on, and it must not return. _exit() skips the exit handlers
// and stdio buffers that fork() copied from the parent, which exit() would run and flush a second
// time.
[[noreturn]] void fatalError(void*, const char*) { ::_exit(3); }

// Asks for IPv4 only and gives the script the first address as text. A failed look-up gives null
// rather than an exception, which is what isResolvable() and isInNet() test for. Returning 1 tells
// Duktape that the value on top of the stack is the result.
duk_ret_t dnsResolve(duk_context* ctx) {
    const char* host = duk_safe_to_string(ctx, 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        duk_push_null(ctx);
        return 1;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    duk_push_string(ctx, text);
    return 1;
}

duk_ret_t myIpAddress(duk_context* ctx) {
    std::string address = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
            if (std::string_view(text).starts_with("127.")) continue;
            address = text;
            break;
        }
        ::freeifaddrs(list);
    }
    duk_push_string(ctx, address.c_str());
    return 1;
}

// write() may take only part of the bytes, so the loop advances by what was taken and tries again
// after a signal. An empty answer writes nothing and succeeds; the parent then reads end of file
// at once and returns an empty string.
bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Runs the script in this (child) process and writes its answer to fd; the
// exit status says whether it answered.
[[noreturn]] void evaluateInChild(int fd, const std::string& script, const std::string& url, const std::string& host,
                                  const ProxyAutoConfiguration::Limits& limits) {
    // A backstop: the parent kills the child at the deadline anyway.
    rlim_t cpu = static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
    // The default 2.0 seconds give a soft limit of 3, where SIGXCPU arrives, and a hard limit of
    // 4, where the kernel kills. This counts processor time only, so a script waiting in a name
    // look-up is stopped by the parent's clock instead.
    rlimit cpuLimit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);

    HeapBudget budget{0, limits.memoryBytes};
    // The heap is not destroyed, since every way out of this function is _exit() and the memory
    // goes with the process. Each failing step has its own exit status, but runSandboxed() only
    // tells 0 from the rest.
    duk_context* ctx = duk_create_heap(budgetAlloc, budgetRealloc, budgetFree, &budget, fatalError);
    if (!ctx) ::_exit(4);
    duk_push_c_function(ctx, dnsResolve, 1);
    duk_put_global_string(ctx, "dnsResolve");
    duk_push_c_function(ctx, myIpAddress, 0);
    duk_put_global_string(ctx, "myIpAddress");
    // The helpers go in before the script so that it can call them while it loads; a function of
    // the same name in the script replaces the helper. The protected peval reports a thrown error
    // as a non-zero result instead of ending in fatalError().
    if (duk_peval_string(ctx, helperScript) != 0) ::_exit(5);
    duk_pop(ctx);
    if (duk_peval_lstring(ctx, script.data(), script.size()) != 0) ::_exit(6);
    duk_pop(ctx);
    if (!duk_get_global_string(ctx, "FindProxyForURL") || !duk_is_function(ctx, -1)) ::_exit(7);
    // Arguments follow the function on the stack in call order. duk_pcall() replaces all three
    // with one value, the result or the error, which is why index -1 is read next.
    duk_push_lstring(ctx, url.data(), url.size());
    duk_push_lstring(ctx, host.data(), host.size());
    if (duk_pcall(ctx, 2) != DUK_EXEC_SUCCESS || !duk_is_string(ctx, -1)) ::_exit(8);
    duk_size_t length = 0;
    // The engine owns these bytes and keeps them while the string is on its stack, so they are
    // written without popping it.
    const char* answer = duk_get_lstring(ctx, -1, &length);
    ::_exit(writeAll(fd, answer, length) ? 0 : 9);
}

// ---- In the parent

constexpr size_t longestAnswer = 64 * 1024;

// Blocks the calling thread until the child has answered, failed or run out of time, and reaps the
// child on each path after a successful fork.
std::optional<std::string> runSandboxed(const std::string& script, const std::string& url, const std::string& host,
                                        const ProxyAutoConfiguration::Limits& limits) {
    int fds[2];
    // Close-on-exec keeps the pipe out of programs started elsewhere in the process; a write end
    // left open in one would hold back the end of file awaited below.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    // Each side closes the end it does not use. The parent has to drop its write end, or read()
    // would never return 0 after the child exits.
    if (child == 0) {
        ::close(fds[0]);
        evaluateInChild(fds[1], script, url, host, limits);
    }
    ::close(fds[1]);

    std::string answer;
    bool complete = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    for (;;) {
        // Worked out again each round against a steady clock, so a signal or an answer that
        // trickles in does not extend the deadline. Less than a millisecond left truncates to 0
        // and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watch{fds[0], POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only end of file shows that the whole answer arrived; a read error, a timeout or an
            // answer that is too long leaves this false.
            complete = n == 0;
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.size() > longestAnswer) break;
    }
    ::close(fds[0]);
    // The kill comes before waitpid(), which would otherwise wait for a script that may loop for
    // ever.
    if (!complete) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file alone is not enough: a child that died half way through also closes the pipe, so
    // its exit status must be 0 too.
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

// The result is a view into the caller's text. The casts matter because isspace() is undefined for
// negative char values.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// libcurl's write callback: returning fewer bytes than it was given makes the transfer fail, which
// is how a script above 1 MiB is turned away.
size_t appendToString(char* data, size_t size, size_t count, void* userp) {
    auto* text = static_cast<std::string*>(userp);
    constexpr size_t longestScript = 1 << 20;
    if (text->size() + size * count > longestScript) return 0;
    text->append(data, size * count);
    return size * count;
}

} // namespace

// Entries that cannot be used are dropped and the rest keep their order. "proxy a:3128;; HTTPS
// c:443; DIRECT" gives two choices: an HTTP proxy at a, port 3128, and nullopt. The result may be
// empty, which is not the same as the nullopt of a failed script in proxiesForURL().
std::vector<ProxyAutoConfiguration::Choice> ProxyAutoConfiguration::parseAnswer(std::string_view answer) {
    std::vector<Choice> choices;
    while (!answer.empty()) {
        size_t end = answer.find(';');
        std::string_view entry = trimmed(answer.substr(0, end));
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
        if (entry.empty()) continue;
        size_t space = entry.find_first_of(" \t");
        std::string kind(entry.substr(0, space));
        for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (kind == "DIRECT") {
            choices.emplace_back(std::nullopt);
            continue;
        }
        if (space == std::string_view::npos) continue;
        // parseProxy() also sets a type from the address, but the entry's keyword decides and
        // overwrites it below.
        std::optional<HTTPStream::Proxy> proxy = ProxySettings::parseProxy(trimmed(entry.substr(space)));
        if (!proxy) continue;
        if (kind == "PROXY" || kind == "HTTP") {
            proxy->type = HTTPStream::Proxy::Type::HTTP;
        } else if (kind == "SOCKS" || kind == "SOCKS5") {
            proxy->type = HTTPStream::Proxy::Type::SOCKS5;
        } else if (kind == "SOCKS4") {
            proxy->type = HTTPStream::Proxy::Type::SOCKS4;
        } else {
            continue; // HTTPS and other kinds this client does not speak
        }
        choices.emplace_back(std::move(proxy));
    }
    return choices;
}

std::optional<std::vector<ProxyAutoConfiguration::Choice>>
ProxyAutoConfiguration::proxiesForURL(const std::string& script, const URL& url, Limits limits) {
    std::optional<std::string> answer = runSandboxed(script, url.absoluteString(), url.host(), limits);
    if (!answer) return std::nullopt;
    return parseAnswer(*answer);
}

std::optional<std::string> ProxyAutoConfiguration::fetchScript(const URL& url, double timeoutSeconds) {
    CURL* easy = curl_easy_init();
    if (!easy) return std::nullopt;
    std::string text;
    curl_easy_setopt(easy, CURLOPT_URL, url.wireString().c_str());
    // The first URL may name a local file; a redirect may not, so a web server cannot send the
    // fetch to one.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Without this an error page, such as the body of a 404, would be returned as the script.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // The script says which proxy to use: it cannot come through one.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // Covers the whole transfer: 10 seconds become 10000. libcurl takes 0 as no limit, so a
    // timeout below a millisecond would turn it off.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendToString);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &text);
    CURLcode result = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    if (result != CURLE_OK) return std::nullopt;
    // Scripts are UTF-8 or, failing that, Latin-1.
    if (decodeString(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), UTF8StringEncoding)) return text;
    return decodeString(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), ISOLatin1StringEncoding);
}

} // namespace zd
