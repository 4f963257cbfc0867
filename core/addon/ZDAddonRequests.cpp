#include "core/addon/ZDAddonRequests.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonCommands.h"
#include "core/addon/ReportAlertView.h"
#include "core/codecs/JsonBase.h"
#include "platform/foundation/Locale.h"
#include "platform/net/URL.h"
#include "platform/ui/UIContentLoadFailure.h"

#include <algorithm>

namespace zd {

ZDAddonRequests::ZDAddonRequests(ZDAddonRequestsDelegate& owner) : owner_(owner) {}

ZDAddonRequests::~ZDAddonRequests() { dropAll(); }

Ref<ZDFormDataRequest> ZDAddonRequests::makeRequest(int mode, std::string_view cmd,
                                                    std::initializer_list<NKFormValuePart> fields) {
    std::optional<std::string> endpoint = ZDFormDataRequest::forumEndpointURL();
    if (!endpoint) return nullptr;
    std::optional<URL> url = URL::parse(*endpoint);
    if (!url) return nullptr;
    Ref<ZDFormDataRequest> request = ZDFormDataRequest::requestWithURL(std::move(*url));
    request->setMode(mode);
    request->setPostValue(std::string(cmd), "cmd");
    for (const NKFormValuePart& field : fields) request->setPostValue(field.value, field.key);
    return request;
}

Ref<ZDFormDataRequest> ZDAddonRequests::makeCentralRequest(int mode, std::string_view cmd,
                                                           std::initializer_list<NKFormValuePart> fields) {
    Ref<ZDFormDataRequest> request =
        ZDFormDataRequest::requestWithURL(URL::parse(ZDFormDataRequest::centralServiceURL()).value_or(URL()));
    request->setMode(mode);
    request->setPostValue(std::string(cmd), "cmd");
    for (const NKFormValuePart& field : fields) request->setPostValue(field.value, field.key);
    return request;
}

Ref<ZDFormDataRequest> ZDAddonRequests::send(int mode, std::string_view cmd,
                                             std::initializer_list<NKFormValuePart> fields, Options options) {
    Ref<ZDFormDataRequest> request = makeRequest(mode, cmd, fields);
    if (request) start(request, options);
    return request;
}

void ZDAddonRequests::start(const Ref<ZDFormDataRequest>& request, Options options) {
    if (!request) return;
    track(request, options, true);
    request->startAsynchronous();
}

void ZDAddonRequests::add(const Ref<ZDFormDataRequest>& request, Options options) {
    if (!request) return;
    track(request, options, false);
}

void ZDAddonRequests::track(const Ref<ZDFormDataRequest>& request, Options options, bool resendsHere) {
    if (options.showLoading) owner_.addonShowLoading(true);
    request->setDelegate(weakSelf<ZDAddonRequests>());
    const bool twice = ZDAddonCommands::mayArriveTwice(*request);
    ZDAddonCommands::limitSends(*request);
    entries_.push_back({request, options, twice, resendsHere && twice});
}

void ZDAddonRequests::cancel(int mode) {
    std::vector<Entry> cancelled;
    std::erase_if(entries_, [&](Entry& entry) {
        if (entry.request->mode() != mode) return false;
        cancelled.push_back(std::move(entry));
        return true;
    });
    for (Entry& entry : cancelled) {
        entry.request->setDelegate({});
        entry.request->cancel();
    }
}

void ZDAddonRequests::cancelAll() {
    std::vector<Entry> cancelled = std::move(entries_);
    entries_.clear();
    for (Entry& entry : cancelled) {
        entry.request->setDelegate({});
        entry.request->cancel();
    }
}

void ZDAddonRequests::dropAll() {
    std::vector<Entry> dropped = std::move(entries_);
    entries_.clear();
    for (Entry& entry : dropped) entry.request->setDelegate({});
}

std::vector<Ref<ZDFormDataRequest>> ZDAddonRequests::inFlight() const {
    std::vector<Ref<ZDFormDataRequest>> requests;
    requests.reserve(entries_.size());
    for (const Entry& entry : entries_) requests.push_back(entry.request);
    return requests;
}

bool ZDAddonRequests::isLoading(int mode) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.request->mode() == mode; });
}

bool ZDAddonRequests::remove(const NKHTTPRequest& request, Entry* removed) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& entry) { return entry.request.get() == &request; });
    if (found == entries_.end()) return false;
    found->request->setDelegate({});
    if (removed) *removed = std::move(*found);
    entries_.erase(found);
    return true;
}

Ref<Object> ZDAddonRequests::holdOwner() const {
    auto* object = dynamic_cast<Object*>(&owner_);
    return object ? object->weak_from_this().lock() : nullptr;
}

void ZDAddonRequests::requestFinished(NKHTTPRequest& finished) {
    Entry entry;
    if (!remove(finished, &entry)) return;
    // The owner may let go of this object (and of itself) while it reads
    // the reply: both stay until the reply has been handled.
    Ref<ZDAddonRequests> keep = self<ZDAddonRequests>();
    Ref<Object> hold = holdOwner();
    ZDFormDataRequest& request = *entry.request;

    owner_.addonShowLoading(false);
    AddonReply reply = AddonReply::parse(request);
    if (!reply.isParsed()) {
        if (owner_.addonReplyUnreadable(request)) return;
        make<ReportAlertView>(request)->show();
        // A reply cut short or nested past reading leaves the screen as
        // empty as a lost connection does, and asking again may well
        // bring a whole one.
        if (entry.mayArriveTwice)
            offerToLoadAgain(entry, Error::withDescription(JSONErrorDomain, 0, "The reply could not be read"),
                             localizedString("The server's reply could not be read."));
        owner_.addonRequestEndedWithAlert(request);
        return;
    }
    if (!reply.succeeded()) {
        if (!owner_.addonReplyRefused(request, reply)) {
            showErrorAlert(reply.message());
            owner_.addonRequestEndedWithAlert(request);
        }
        return;
    }
    if (entry.options.passOnSharedKeys) reply.passOnSharedKeys();
    // The load that failed came through: its notice goes. Another command's
    // success (a post sent from the same screen) leaves it, as the content
    // it stands for is still missing.
    if (failedMode_ == request.mode()) {
        failedMode_.reset();
        if (auto* screen = dynamic_cast<UIContentLoadFailureDisplay*>(&owner_)) screen->setContentLoadFailure(std::nullopt);
    }
    owner_.addonReplySucceeded(request, reply);
}

void ZDAddonRequests::requestFailed(NKHTTPRequest& failedRequest) {
    Entry entry;
    if (!remove(failedRequest, &entry)) return;
    Ref<ZDAddonRequests> keep = self<ZDAddonRequests>();
    Ref<Object> hold = holdOwner();
    ZDFormDataRequest& failed = *entry.request;

    std::optional<Error> error = failed.error();
    bool connectionLost = error && error->code() == NKConnectionFailureErrorType;
    // The transport may have sent the command more than once already; the
    // copy goes out only as often as the request had left.
    int sendsLeft = failed.maxSendsWithoutReply() - failed.sendsWithoutReply();
    if (connectionLost && entry.resendsHere && failed.errorCount() == 0 && sendsLeft > 0) {
        Ref<ZDFormDataRequest> again = cast<ZDFormDataRequest>(failed.copy());
        again->setErrorCount(1);
        again->setMaxSendsWithoutReply(sendsLeft);
        again->setDelegate(weakSelf<ZDAddonRequests>());
        Entry resend = entry;
        resend.request = again;
        resend.options.showLoading = false;
        entries_.push_back(std::move(resend));
        again->startAsynchronous();
        return;
    }
    owner_.addonShowLoading(false);
    if (owner_.addonRequestFailed(failed)) return;
    ZDFormDataRequest::reportFailure(failed);
    // Only a command that may reach the forum twice is sent again.
    if (entry.mayArriveTwice)
        offerToLoadAgain(entry, error.value_or(Error(NetworkRequestErrorDomain, 0)),
                         ZDFormDataRequest::failureSentence(failed));
    owner_.addonRequestEndedWithAlert(failed);
}

void ZDAddonRequests::offerToLoadAgain(const Entry& entry, Error error, std::string sentence) {
    auto* screen = dynamic_cast<UIContentLoadFailureDisplay*>(&owner_);
    if (!screen) return;
    Weak<ZDAddonRequests> weak = weakSelf<ZDAddonRequests>();
    Ref<ZDFormDataRequest> lost = entry.request;
    Options options = entry.options;
    auto retry = [weak, lost, options] {
        Ref<ZDAddonRequests> requests = weak.lock();
        if (!requests) return;
        Ref<ZDFormDataRequest> again = cast<ZDFormDataRequest>(lost->copy());
        again->setErrorCount(0);
        requests->start(again, options);
    };
    failedMode_ = entry.request->mode();
    screen->setContentLoadFailure(UIContentLoadFailure{std::move(error), std::move(sentence), retry});
}

} // namespace zd
