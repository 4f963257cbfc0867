#include "platform/net/detail/CurlMulti.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/net/detail/HTTPStreamImpl.h"

#include <mutex>

namespace zd::detail {

namespace {

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The multi handles of this thread, one per mode. When the thread ends they
// are detached from its loop; streams still holding one keep it until they go.
struct ThreadMultis {
    std::unordered_map<std::string, std::shared_ptr<CurlMulti>> byMode;
    ~ThreadMultis() {
        for (auto& [mode, multi] : byMode) multi->detach();
    }
};

constexpr size_t MaxSpareHandles = 8;
constexpr long MaxIdleConnections = 64;

} // namespace

std::shared_ptr<CurlMulti> CurlMulti::forCurrentThread(std::string_view mode) {
    // The loop first, so that it outlives this thread's multi handles.
    RunLoop& loop = RunLoop::current();
    thread_local ThreadMultis multis;
    std::string key(mode);
    auto it = multis.byMode.find(key);
    if (it != multis.byMode.end()) return it->second;
    auto multi = std::make_shared<CurlMulti>(loop, key);
    multis.byMode.emplace(std::move(key), multi);
    return multi;
}

CurlMulti::CurlMulti(RunLoop& loop, std::string mode) : loop_(&loop), mode_(std::move(mode)) {
    initialiseCurl();
    multi_ = curl_multi_init();
    ZD_ASSERT(multi_ != nullptr, "curl_multi_init failed");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // One exchange at a time per connection: the engine counts connections.
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
    // curl's default cache holds four connections per running transfer and
    // may close the one just used when it fills; the engine decides reuse,
    // so keep room for every idle connection it may come back to.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, MaxIdleConnections);
}

CurlMulti::~CurlMulti() {
    detach();
    for (CURL* easy : spareHandles_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
}

void CurlMulti::detach() {
    if (detached_) return;
    detached_ = true;
    if (timer_) timer_->invalidate();
    timer_.reset();
    sources_.clear();
}

bool CurlMulti::add(CURL* easy) { return curl_multi_add_handle(multi_, easy) == CURLM_OK; }

void CurlMulti::remove(CURL* easy) { curl_multi_remove_handle(multi_, easy); }

CURL* CurlMulti::takeEasyHandle(bool& fresh) {
    fresh = spareHandles_.empty();
    if (fresh) return curl_easy_init();
    CURL* easy = spareHandles_.back();
    spareHandles_.pop_back();
    return easy;
}

void CurlMulti::recycleEasyHandle(CURL* easy, bool reusable) {
    if (reusable && spareHandles_.size() < MaxSpareHandles) {
        spareHandles_.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
}

void CurlMulti::markDirty(const Weak<HTTPStream>& stream) { dirty_.push_back(stream); }

void CurlMulti::scheduleDispatch() {
    if (dispatchScheduled_ || detached_) return;
    dispatchScheduled_ = true;
    std::weak_ptr<CurlMulti> weak = shared_from_this();
    loop_->perform(
        [weak] {
            if (auto self = weak.lock()) {
                self->dispatchScheduled_ = false;
                self->readMessages();
                self->dispatch();
            }
        },
        mode_);
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* userp, void*) {
    auto* self = static_cast<CurlMulti*>(userp);
    if (self->detached_) return 0;
    RunLoop& loop = *self->loop_;
    auto found = self->sources_.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found != self->sources_.end()) {
            loop.removeFdSource(found->second);
            self->sources_.erase(found);
        }
        return 0;
    }
    unsigned events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= RunLoop::Readable;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= RunLoop::Writable;
    if (found != self->sources_.end()) {
        loop.updateFdSource(found->second, events);
        return 0;
    }
    std::weak_ptr<CurlMulti> weak = self->shared_from_this();
    RunLoop::SourceId id = loop.addFdSource(
        socket, events,
        [weak, socket](unsigned ready) {
            auto multi = weak.lock();
            if (!multi || multi->detached_) return;
            int flags = 0;
            if (ready & RunLoop::Readable) flags |= CURL_CSELECT_IN;
            if (ready & RunLoop::Writable) flags |= CURL_CSELECT_OUT;
            multi->socketAction(socket, flags);
        },
        self->mode_);
    self->sources_.emplace(socket, id);
    return 0;
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* userp) {
    auto* self = static_cast<CurlMulti*>(userp);
    if (self->detached_) return 0;
    if (timeoutMs < 0) {
        if (self->timer_) self->timer_->invalidate();
        self->timer_.reset();
        return 0;
    }
    if (timeoutMs == 0) self->dueNow_ = true;
    auto fireDate = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // curl moves its deadline often; a timer still waiting is moved, not
    // replaced. One that is firing right now is done once it returns.
    if (self->timer_ && self->timer_->isValid() && !self->timerFiring_) {
        self->timer_->setFireDate(fireDate);
        return 0;
    }
    if (self->timer_) self->timer_->invalidate();
    std::weak_ptr<CurlMulti> weak = self->shared_from_this();
    self->timer_ = make<Timer>(static_cast<double>(timeoutMs) / 1000.0, false, [weak](Timer&) {
        auto multi = weak.lock();
        if (!multi || multi->detached_) return;
        multi->timerFiring_ = true;
        multi->socketAction(CURL_SOCKET_TIMEOUT, 0);
        multi->timerFiring_ = false;
    });
    self->loop_->addTimer(self->timer_, self->mode_);
    return 0;
}

namespace {

struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
};

} // namespace

bool CurlMulti::runDueTimeout() {
    if (!dueNow_ || detached_) return false;
    dueNow_ = false;
    int running = 0;
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    readMessages();
    return true;
}

void CurlMulti::startDueTransfers() {
    if (actionDepth_ > 0 || !isLoopThread()) return;
    auto keepAlive = shared_from_this();
    const Depth depth(actionDepth_);
    if (runDueTimeout() && !dirty_.empty()) scheduleDispatch();
}

void CurlMulti::socketAction(curl_socket_t socket, int events) {
    auto keepAlive = shared_from_this();
    int running = 0;
    const Depth depth(actionDepth_);
    curl_multi_socket_action(multi_, socket, events, &running);
    readMessages();
    dispatch();
    // A client that opened a stream while its events were handed out (the
    // next request of a queue, say) has it sent now rather than from the
    // zero time-out on the loop's next turn: the request leaves sooner, and
    // a turn of the loop (a poll, a timer) per request costs more than the
    // request's own work in a burst of small loads.
    for (int round = 0; round < 4 && actionDepth_ == 1 && runDueTimeout(); ++round) dispatch();
}

void CurlMulti::readMessages() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        HTTPStream::Impl* impl = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &impl);
        if (impl) impl->transferFinished(message->data.result);
    }
}

void CurlMulti::dispatch() {
    while (!dirty_.empty()) {
        std::vector<Weak<HTTPStream>> batch;
        batch.swap(dirty_);
        for (const Weak<HTTPStream>& weak : batch) {
            if (Ref<HTTPStream> stream = weak.lock()) stream->impl_->deliverEvents();
        }
    }
}

} // namespace zd::detail
