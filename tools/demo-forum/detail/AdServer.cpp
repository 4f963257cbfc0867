/*
 * Plays the ad network for the demo forum: it serves a script, ad pages, tracking addresses and a
 * landing page, and keeps count of what was fetched. The script turns ad parameters into an
 * /adk/ad address, and the query of that address decides the reply: a redirect, a refusal, an
 * empty page or one of two creatives. Reply headers name the tracking and click addresses, which
 * lead back to this server and are counted under their "n" value. Handlers may run on several
 * threads, so the counters and the recorded ad queries share one mutex, and readers get copies.
 */
#include "tools/demo-forum/detail/AdServer.h"

#include <httplib.h>

#include <charconv>
#include <system_error>

namespace zd::demo {
namespace {

// Clients that send this text back get a 304 and keep their copy. When CoreScript changes, this
// has to change too, or they go on running the old script.
constexpr const char* ScriptLastModified = "Tue, 01 Dec 2026 08:00:00 GMT";

// The ad core script. It turns the parameters into the ad page's address
// and answers by navigating to an in-ad message.
constexpr const char* CoreScript = R"JS(
function ADK_send(name, query) {
  window.location.href = 'akmsg://adk/' + name + (query ? '?' + query : '');
}
function ADK_buildAdURL(p) {
  var extras = (p && typeof p.extras === 'object' && p.extras) ? p.extras : {};
  var refuse = extras.refuse;
  if (refuse === 'invalidRequest' || refuse === 'unableToServe') {
    ADK_send(refuse, 'reason=' + encodeURIComponent('demo refusal'));
    return;
  }
  if (refuse === 'errors') {
    ADK_send('loadAdURL', 'errors=' + encodeURIComponent('demo error'));
    return;
  }
  if (refuse === 'nourl') {
    ADK_send('loadAdURL', 'type=html');
    return;
  }
  if (refuse === 'silent') return;
  if (refuse === 'throw') throw new Error('demo failure');
  if (refuse === 'leave') {
    window.location.href = String(extras.to);
    return;
  }
  var query = ['slot=' + encodeURIComponent(p.slotname || '')];
  for (var key in extras) {
    if (key === 'refuse') continue;
    query.push(encodeURIComponent(key) + '=' + encodeURIComponent(String(extras[key])));
  }
  if (p.format) query.push('format=' + encodeURIComponent(p.format));
  if (p.ad_frame) query.push('w=' + p.ad_frame.w + '&h=' + p.ad_frame.h);
  var url = window.location.protocol + '//' + window.location.host + '/adk/ad?' + query.join('&');
  ADK_send('loadAdURL', 'url=' + encodeURIComponent(url) + '&type=' + encodeURIComponent(extras.type || 'html'));
}
)JS";

// What every demo ad page records of the native side's calls.
constexpr const char* ReceiveScript =
    "<script>window.ADK_received=[];function ADK_ReceiveMessage(n,i){window.ADK_received.push("
    "JSON.stringify({name:n,info:i===undefined?null:i}));}</script>";

struct BannerSize {
    int width, height;
};

// A banner's creative has the slot's size, as an ad server's does: on a
// screen wider than the slot the page around it stays clear, so the row
// behind shows through on both sides.
std::string bannerPage(const std::string& origin, const std::string& slot, BannerSize banner) {
    // For the phone banner this gives "width:320px;height:50px;". The link's box-sizing:border-box
    // keeps its padding inside these numbers, so the block does not outgrow the slot.
    const std::string size =
        "width:" + std::to_string(banner.width) + "px;height:" + std::to_string(banner.height) + "px;";
    // The slot goes into the link as it is; the caller has already percent-encoded it.
    // ReceiveScript stands in the head, so ADK_ReceiveMessage exists before the body loads.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">" +
           std::string(ReceiveScript) +
           "</head><body style=\"margin:0;background:transparent;font-family:sans-serif\">"
           "<a id=\"ad\" href=\"" + origin + "/adk/landing?slot=" + slot + "\" style=\"display:block;" + size +
           "background:#1f4e5f;color:#f6e7c1;text-decoration:none;padding:6px 10px;box-sizing:border-box\">"
           "<b style=\"font-size:15px\">Harbourlight Timber Yard</b><br>"
           "<span style=\"font-size:12px\">Seasoned oak and ash, cut to order</span></a></body></html>";
}

// The full-screen creative: its block is as high as the window (100vh) whatever size was
// requested, and its link names no slot.
std::string webAdPage(const std::string& origin) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + std::string(ReceiveScript) +
           "</head><body style=\"margin:0;background:#f6e7c1;font-family:sans-serif;text-align:center\">"
           "<div style=\"height:100vh;background:#1f4e5f;color:#f6e7c1;padding-top:120px;box-sizing:border-box\">"
           "<h1 style=\"margin:0\">Winter Workshop Fair</h1><p>Tools, timber and tea on the quay.</p>"
           "<a id=\"more\" style=\"color:#f6e7c1\" href=\"" + origin + "/adk/landing\">Find out more</a></div>"
           "</body></html>";
}

// Where the links of both creatives lead. It holds a tel: link, so a tap here can leave http as
// well.
std::string landingPage() {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Harbourlight Timber Yard</title></head>"
           "<body style=\"font-family:sans-serif;margin:16px\"><h2>Harbourlight Timber Yard</h2>"
           "<p>Seasoned oak and ash from the valley, cut to your list. Open every day but Sunday.</p>"
           "<p><a id=\"call\" href=\"tel:+15550100\">Call the yard</a></p></body></html>";
}

// A missing parameter and an empty one look the same to callers: both give an empty text.
std::string param(const httplib::Request& request, const char* name) {
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

// The creative served for a slot: the widest of the usual banner sizes
// that fits the frame the request names, as an ad network picks one; a
// frame that fits none, or no frame, gets the phone banner.
BannerSize bannerSizeFor(const httplib::Request& request) {
    // The whole text must be a number, or the side counts as 0 and no banner fits. "320px" stops
    // at "p" and gives 0, as do a missing value and one too large for int.
    auto side = [&](const char* name) {
        int value = 0;
        const std::string text = param(request, name);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() ? value : 0;
    };
    const int width = side("w"), height = side("h");
    // Ordered from widest to narrowest, as the first fit wins. A frame of 500 by 100 is too narrow
    // for 728 and gets 468 by 60; one of 728 by 60 is too low for the first size and gets 468 by
    // 60 too.
    for (BannerSize size : {BannerSize{728, 90}, BannerSize{468, 60}, BannerSize{320, 50}})
        if (size.width <= width && size.height <= height) return size;
    return {320, 50};
}

// Uses the host and port the client itself asked for, so the links in pages and headers work on
// whatever port the server got.
std::string originOf(const httplib::Request& request) {
    return "http://" + request.get_header_value("Host");
}

} // namespace

// A name seen for the first time starts at 0. The lock is taken in here, so handlers call this
// outside their own locked blocks.
void AdServer::count(const std::string& name) {
    std::lock_guard lock(mutex_);
    ++hits_[name];
}

std::map<std::string, int> AdServer::hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

// One entry per /adk/ad request, with its decoded query. A redirected ad leaves two: the request
// with "redirect" and the one that follows it.
std::vector<Dictionary> AdServer::adRequests() const {
    std::lock_guard lock(mutex_);
    return adRequests_;
}

// Both records are emptied under one lock, but a request being handled at that moment may still
// add its entry afterwards.
void AdServer::clear() {
    std::lock_guard lock(mutex_);
    hits_.clear();
    adRequests_.clear();
}

// The handlers keep this pointer, so the AdServer has to outlive the server's use of them.
void AdServer::install(httplib::Server& server) {
    auto script = [this](const httplib::Request& q, httplib::Response& r) {
        r.set_header("Last-Modified", ScriptLastModified);
        // Compared as text, not as a date: any other value, even a later date, gets the full
        // script. The two outcomes have separate counters, so a test can tell a revalidation from
        // a download.
        if (q.get_header_value("If-Modified-Since") == ScriptLastModified) {
            count("script:304");
            r.status = 304;
            return;
        }
        count("script");
        r.set_content(CoreScript, "text/javascript; charset=utf-8");
    };
    // Both paths share one handler and therefore its counters.
    server.Get("/adk/adk-core-v40.js", script);
    server.Get("/safa/adk-core-v40.js", script);

    server.Get("/adk/ad", [this](const httplib::Request& q, httplib::Response& r) {
        count("ad");
        Dictionary query;
        for (const auto& [key, value] : q.params) query.set(key, value);
        {
            // The lock covers only the append, so building the reply does not hold up other
            // requests.
            std::lock_guard lock(mutex_);
            adRequests_.push_back(query);
        }
        const std::string origin = originOf(q);
        // The target repeats every parameter except "redirect", which would otherwise send the
        // client round in a loop. The params are already decoded and need encoding again:
        // "redirect=1&slot=a&w=320" leads to "/adk/ad?slot=a&w=320".
        if (param(q, "redirect") == "1") {
            std::string target = origin + "/adk/ad?";
            bool first = true;
            for (const auto& [key, value] : q.params) {
                if (key == "redirect") continue;
                target += (first ? "" : "&") + httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
                first = false;
            }
            // The redirect carries a tracking address of its own, counted as "track:redirect",
            // even with "tracking=0", because that parameter is read only further down.
            r.set_header("X-Adk-Tracking-Urls", origin + "/adk/track?n=redirect");
            r.set_redirect(target);
            return;
        }
        // A cached ad would never reach the counters.
        r.set_header("Cache-Control", "no-store");
        // These three headers echo the query, so the ad request itself chooses them; without a
        // value the header is left out.
        if (!param(q, "refresh").empty()) r.set_header("X-Adk-Refresh-Rate", param(q, "refresh"));
        if (!param(q, "orientation").empty()) r.set_header("X-Adk-Orientation", param(q, "orientation"));
        if (!param(q, "timeout").empty()) r.set_header("X-Adk-Interstitial-Timeout", param(q, "timeout"));
        // Tracking is on unless "0" turns it off, while click tracking below is off unless "1"
        // turns it on. The word "junk" gives a client that splits the list at spaces a piece that
        // is no address.
        if (param(q, "tracking") != "0")
            r.set_header("X-Adk-Tracking-Urls", origin + "/adk/track?n=1 junk " + origin + "/adk/track?n=2");
        if (param(q, "clicks") == "1")
            r.set_header("X-Adk-Click-Tracking-Urls", origin + "/adk/click?n=1 " + origin + "/adk/click?n=2");
        // Only these two texts are accepted, so stoi cannot throw. The headers set above stay on
        // the refusal.
        if (const std::string status = param(q, "status"); status == "400" || status == "500") {
            r.status = std::stoi(status);
            r.set_content("refused", "text/plain");
            return;
        }
        const std::string page = param(q, "page");
        // The empty ad is a successful reply holding only white space, not a body of length zero.
        // Any page value other than the two named here gets the banner.
        if (page == "empty") r.set_content(" \n ", "text/html; charset=utf-8");
        else if (page == "webad") r.set_content(webAdPage(origin), "text/html; charset=utf-8");
        else r.set_content(bannerPage(origin, httplib::detail::encode_query_param(param(q, "slot")), bannerSizeFor(q)),
                           "text/html; charset=utf-8");
    });

    server.Get("/adk/track", [this](const httplib::Request& q, httplib::Response& r) {
        // The "n" of the address becomes part of the name, so "/adk/track?n=2" counts as
        // "track:2".
        count("track:" + param(q, "n"));
        r.set_content("", "text/plain");
    });
    server.Get("/adk/click", [this](const httplib::Request& q, httplib::Response& r) {
        count("click:" + param(q, "n"));
        r.set_content("", "text/plain");
    });
    // A ping that ends in a store: another scheme, never followed.
    server.Get("/adk/store", [this](const httplib::Request& q, httplib::Response& r) {
        // Counted before the redirect is sent, so the hit shows that the ping arrived even though
        // its target is not fetched.
        count("store:" + param(q, "n"));
        r.set_redirect("market://details?id=org.example.timber");
    });
    server.Get("/adk/landing", [this](const httplib::Request&, httplib::Response& r) {
        // The slot in the query is ignored; visits from every ad share one counter.
        count("landing");
        r.set_content(landingPage(), "text/html; charset=utf-8");
    });
}

} // namespace zd::demo
