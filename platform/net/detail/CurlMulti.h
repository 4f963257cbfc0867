// CurlMulti: the curl multi handle that drives every HTTPStream scheduled on
// one run loop in one mode.
//
// curl tells it which sockets to watch and when to wake; it turns those into
// fd sources and a one-shot timer on the loop, and on each wake-up lets curl
// move its transfers along. Streams do not hear from curl directly: curl's
// callbacks only fill their buffers and mark them, and once curl has
// returned the marked streams deliver their events. So a client may close or
// open streams from its event handler without re-entering curl.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zd {

class HTTPStream;
class Timer;

namespace detail {

class CurlMulti : public std::enable_shared_from_this<CurlMulti> {
public:
    // The multi handle of the current thread's loop for this mode, made on
    // first use; it lives until the thread ends and its last stream is gone.
    static std::shared_ptr<CurlMulti> forCurrentThread(std::string_view mode);

    CurlMulti(RunLoop& loop, std::string mode);
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    RunLoop& loop() const { return *loop_; }
    const std::string& mode() const { return mode_; }
    // True once the loop's thread has ended; nothing may touch the loop then.
    bool isDetached() const { return detached_; }
    bool isLoopThread() const { return std::this_thread::get_id() == thread_; }

    bool add(CURL* easy);
    void remove(CURL* easy);

    // Lets curl start the transfers it wants started at once (one just
    // added) now rather than on the loop's next turn; their streams' events
    // still go out from the loop. Does nothing while curl's news is being
    // handed out: that pass starts them before it ends.
    void startDueTransfers();

    // A stream has news for its client: it is told after curl returns.
    void markDirty(const Weak<HTTPStream>& stream);
    // Delivers marked streams' events soon, from the loop.
    void scheduleDispatch();

    // An easy handle: a new one (`fresh`), or a spare one that still holds
    // the options of its last transfer, each of which the taker sets again.
    CURL* takeEasyHandle(bool& fresh);
    // Keeps a handle whose transfer ran to its end for the next one.
    void recycleEasyHandle(CURL* easy, bool reusable);

    void detach();

private:
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp);
    static int onTimer(CURLM* multi, long timeoutMs, void* userp);

    void socketAction(curl_socket_t socket, int events);
    // curl's zero time-out run now, if it asked for one; false if not.
    bool runDueTimeout();
    void readMessages();
    void dispatch();

    RunLoop* loop_;
    std::thread::id thread_ = std::this_thread::get_id();
    std::string mode_;
    CURLM* multi_;
    std::unordered_map<curl_socket_t, RunLoop::SourceId> sources_;
    Ref<Timer> timer_;
    std::vector<Weak<HTTPStream>> dirty_;
    std::vector<CURL*> spareHandles_;
    bool dispatchScheduled_ = false;
    bool timerFiring_ = false;
    bool detached_ = false;
    // curl asked to be called at once (a transfer was added): see socketAction.
    bool dueNow_ = false;
    int actionDepth_ = 0;
};

} // namespace detail
} // namespace zd
