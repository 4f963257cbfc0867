#include "tools/demo-forum/DemoForum.h"

#include "platform/foundation/Log.h"
#include "tools/demo-forum/detail/AdServer.h"
#include "tools/demo-forum/detail/AddonService.h"
#include "tools/demo-forum/detail/OpeningSites.h"
#include "tools/demo-forum/detail/Artwork.h"
#include "tools/demo-forum/detail/CentralService.h"
#include "tools/demo-forum/detail/Collector.h"
#include "tools/demo-forum/detail/HelpPage.h"
#include "tools/demo-forum/detail/HttpServer.h"
#include "tools/demo-forum/detail/JsonText.h"
#include "tools/demo-forum/detail/MultipartForm.h"
#include "tools/demo-forum/detail/Seed.h"
#include "tools/demo-forum/detail/SocialCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace zd {

using namespace demo;

namespace {

constexpr const char* ErrorDomain = "DemoForumErrorDomain";
constexpr const char* Host = "127.0.0.1";
// Form posts are small; the limit keeps a runaway client from filling memory.
constexpr size_t MaxRequestBytes = 16 * 1024 * 1024;
// What a request costs the forum's memory, in copies of its body: the body
// as read, and while the command runs (one at a time, behind the database's
// lock) a stored file's bytes as the command hands them over, SQLite's copy
// of them and the row it builds. A request is admitted only when that much
// fits the budget, so the budget holds in resident memory, not only on paper.
constexpr size_t BodyCopiesHeld = 4;

// The files of the request this thread is handling, taken out of the form as
// it was read so that they are handed on, not copied.
thread_local std::vector<UploadedFile>* currentUploads = nullptr;
// The request being handled on this thread is carried out, and its reply
// then lost: the connection is cut once the handler has answered.
thread_local bool dropReplyOnThisThread = false;

// What a forum whose PHP has fallen over sends instead of JSON.
constexpr const char* BrokenPage =
    "<!DOCTYPE html>\n<html><head><title>Database Error</title></head>\n"
    "<body><h1>Database Error</h1>\n<p>The forum could not reach its database. Please try again in a few "
    "minutes.</p>\n<!-- request.php line 214 --></body></html>\n";

Form formOf(const httplib::Request& request) {
    Form form;
    for (const auto& [key, value] : request.params) form.emplace(key, value);
    for (const auto& [key, part] : request.files)
        if (part.filename.empty()) form.emplace(key, part.content);
    return form;
}

std::vector<UploadedFile> filesOf(const httplib::Request& request) {
    if (currentUploads) return std::move(*currentUploads);
    std::vector<UploadedFile> files;
    for (const auto& [key, part] : request.files)
        if (!part.filename.empty()) files.push_back({key, part.filename, part.content_type, part.content});
    return files;
}

// The body's length when the request announces one that the payload limit
// admits; a longer one is left to that limit (413).
std::optional<size_t> announcedLength(const httplib::Request& request) {
    if (!request.has_header("Content-Length")) return std::nullopt;
    const std::string text = request.get_header_value("Content-Length");
    size_t length = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size() || length > MaxRequestBytes) return std::nullopt;
    return length;
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
// Whether the request may send files.
using UploadGate = std::function<bool(const httplib::Request&)>;

// A POST route that reads its body itself. httplib's own form reading
// refuses a URL-encoded body over 8 KB (and a report carries a whole HTML
// page that way); read like this, a form may be as large as any request.
// The form's fields join the request's as httplib's reading would add them;
// its files are handed to the handler's filesOf() without a copy.
// A request counts against the server's budget for bodies held at once
// BodyCopiesHeld times its body: an announced body before a byte of it is
// read (refused with 503 when it does not fit), a chunked one as it comes
// and the rest once it is whole.
// A form whose files the gate refuses is read up to its first file and
// answered from the fields before it; the rest is never read.
httplib::Server::HandlerWithContentReader readingForm(Handler handler, UploadGate gate = {}) {
    return [handler = std::move(handler), gate = std::move(gate)](
               const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& content) {
        const std::optional<size_t> announced = announcedLength(request);
        if (announced && !HttpServer::holdBodyBytes(*announced * BodyCopiesHeld)) {
            HttpServer::leaveBodyUnread();
            response.status = 503;
            response.set_header("Retry-After", "1");
            return;
        }
        // A chunked body counts as it comes, so one past the payload limit
        // meets that limit (413) first; its copies are held once it is whole.
        auto hold = [&](size_t bytes) { return announced || HttpServer::holdBodyBytes(bytes); };
        httplib::Request withForm = request;
        std::vector<UploadedFile> uploads;
        size_t received = 0;
        bool read = false;
        if (request.is_multipart_form_data()) {
            std::vector<httplib::MultipartFormData> parts;
            bool filesRefused = false;
            read = content(
                [&](const httplib::MultipartFormData& part) {
                    if (!part.filename.empty() && gate && !gate(request)) {
                        filesRefused = true;
                        return false;
                    }
                    parts.push_back(part);
                    // A file grows to its full size at once rather than by
                    // doubling, which would hold up to twice its bytes.
                    if (!part.filename.empty() && announced)
                        parts.back().content.reserve(*announced - std::min(received, *announced));
                    return hold(part.name.size() + part.filename.size() + part.content.size());
                },
                [&](const char* data, size_t length) {
                    if (!hold(length)) return false;
                    received += length;
                    if (!parts.empty()) parts.back().content.append(data, length);
                    return true;
                });
            if (filesRefused) {
                HttpServer::leaveBodyUnread();
                response.set_header("Connection", "close");
                read = true;
            }
            if (read) {
                std::string type = request.get_header_value("Content-Type");
                parts = withEmptyOpeningRead(std::move(parts), multipartBoundary(type));
            }
            for (httplib::MultipartFormData& part : parts) {
                if (part.filename.empty()) withForm.files.emplace(part.name, std::move(part));
                else uploads.push_back({part.name, part.filename, part.content_type, std::move(part.content)});
            }
        } else {
            std::string body;
            if (announced) body.reserve(*announced);
            read = content([&](const char* data, size_t length) {
                if (!hold(length)) return false;
                received += length;
                body.append(data, length);
                return true;
            });
            if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
                httplib::detail::parse_query_text(body, withForm.params);
            withForm.body = std::move(body);
        }
        if (read && !announced) read = HttpServer::holdBodyBytes(received * (BodyCopiesHeld - 1));
        if (!read) {
            response.status = HttpServer::requestTooLarge() ? 413 : HttpServer::overBodyBudget() ? 503 : 400;
            if (response.status == 503) response.set_header("Retry-After", "1");
            return;
        }
        currentUploads = &uploads;
        struct Handed {
            ~Handed() { currentUploads = nullptr; }
        } handed;
        handler(withForm, response);
    };
}

void send(httplib::Response& response, HttpAnswer answer) {
    response.status = answer.status;
    for (const std::string& cookie : answer.setCookies) response.headers.emplace("Set-Cookie", cookie);
    response.set_header("Cache-Control", "no-store");
    response.set_content(std::move(answer.body), answer.contentType.c_str());
}

void sendPNG(httplib::Response& response, const Bytes& png) {
    response.set_header("Cache-Control", "max-age=86400");
    response.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
}

void sendStored(httplib::Response& response, const StoredPicture& picture) {
    response.set_header("Cache-Control", "max-age=86400");
    response.set_content(reinterpret_cast<const char*>(picture.bytes.data()), picture.bytes.size(),
                         picture.contentType.c_str());
}

int sizeParam(const httplib::Request& request, const char* name, int fallback) {
    if (!request.has_param(name)) return fallback;
    return std::clamp(std::atoi(request.get_param_value(name).c_str()), 8, MaxSide);
}

// The forum's own advertisement in its lists: one of its threads and a page
// of the site.
std::string houseAd(const std::string& origin) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Harbourlight</title></head>\n"
           "<body style=\"margin:0;font-family:sans-serif;background:#f4efe6\">\n"
           "<p style=\"margin:12px\"><b>New to turning?</b> Read the "
           "<a href=\"zd://threadTableView/105?title=Workshop%20notes\">workshop notes thread</a> or browse the "
           "<a href=\"" + origin + "/collector\">site statistics</a>.</p>\n</body></html>\n";
}

std::optional<DemoForum::FailureKind> failureKindNamed(const std::string& name) {
    if (name == "none") return DemoForum::FailureKind::None;
    if (name == "not-json") return DemoForum::FailureKind::NotJSON;
    if (name == "drop") return DemoForum::FailureKind::DropConnection;
    if (name == "drop-reply") return DemoForum::FailureKind::DropReply;
    if (name == "slow") return DemoForum::FailureKind::Slow;
    return std::nullopt;
}

} // namespace

struct DemoForum::Impl {
    Options options;
    Database db;
    std::mutex dbMutex; // one connection, one request at a time
    std::unique_ptr<AddonService> addon;
    std::unique_ptr<CentralService> central;
    std::unique_ptr<HttpServer> server;
    Collector collector;
    AdServer adServer;
    SocialStandIn social;
    std::thread listener;
    int port = 0;

    // The latest add-on requests' fields, secrets removed, oldest first.
    std::mutex requestLogMutex;
    std::vector<Value> requestLog;
    void logRequest(const std::string& site, const Form& form);

    std::mutex failureMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    Failure failure;
    // Slow replies waiting now, and how often a test let them all go.
    int slowHeld = 0;
    std::uint64_t slowReleases = 0;

    std::string origin() const { return "http://" + std::string(Host) + ":" + std::to_string(port); }

    std::optional<Error> openDatabase();
    void installRoutes();

    // Applies the failure plan to a request in scope; true when the reply
    // has been taken over (or the connection cut).
    bool fail(FailureScope scope, httplib::Response& response);

    void answerSitePage(const httplib::Request& request, httplib::Response& response, const std::string& key,
                        const std::string& path);
    void answerAddon(const httplib::Request& request, httplib::Response& response, const std::string& key);
    bool admitsUpload(const httplib::Request& request, const std::string& key);
    void answerThumbnail(const httplib::Request& request, httplib::Response& response);
    // A picture a member sent; 404 when it is not kept (any more).
    std::optional<StoredPicture> storedPicture(const std::string& url);
    void answerControl(const httplib::Request& request, httplib::Response& response);
};

std::optional<Error> DemoForum::Impl::openDatabase() {
    std::string path = options.databasePath.empty() ? defaultDatabasePath() : options.databasePath;
    std::error_code ignored;
    auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    // The file holds password digests and sessions: keep it to its owner.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor >= 0) ::close(descriptor);

    if (auto reason = db.open(path))
        return Error::withDescription(ErrorDomain, 1, "Could not open the demo forum database " + path + ": " + *reason);
    try {
        if (options.reseed || schemaVersion(db) != SchemaVersion)
            seedDatabase(db, {options.memberPassword, options.forumPassword}, std::time(nullptr));
    } catch (const std::exception& e) {
        db.close();
        return Error::withDescription(ErrorDomain, 1, "Could not seed the demo forum database " + path + ": " + e.what());
    }
    return std::nullopt;
}

bool DemoForum::Impl::fail(FailureScope scope, httplib::Response& response) {
    Failure plan;
    {
        std::unique_lock lock(failureMutex);
        if (failure.kind == FailureKind::None) return false;
        if (failure.scope != FailureScope::Everything && failure.scope != scope) return false;
        plan = failure;
        if (failure.count > 0 && --failure.count == 0) failure.kind = FailureKind::None;
        if (plan.kind == FailureKind::Slow) {
            const std::uint64_t release = slowReleases;
            ++slowHeld;
            stopSignal.wait_for(lock, std::chrono::milliseconds(plan.delayMs),
                                [&] { return stopping || slowReleases != release; });
            --slowHeld;
            return false;
        }
    }
    if (plan.kind == FailureKind::DropReply) {
        dropReplyOnThisThread = true;
        return false;
    }
    if (plan.kind == FailureKind::DropConnection) {
        HttpServer::dropConnection();
    } else {
        response.status = 200;
        response.set_content(BrokenPage, "text/html; charset=utf-8");
    }
    return true;
}

void DemoForum::Impl::logRequest(const std::string& site, const Form& form) {
    constexpr size_t Kept = 100;
    Dictionary fields;
    for (const auto& [key, value] : form) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const bool secret = lower == "pw" || lower.find("pass") != std::string::npos ||
                            lower.find("pwd") != std::string::npos || lower.find("secret") != std::string::npos ||
                            lower.find("token") != std::string::npos;
        fields.set(key, secret ? std::string("(removed)") : value);
    }
    if (!site.empty()) fields.set("(site)", site);
    std::lock_guard lock(requestLogMutex);
    requestLog.push_back(std::move(fields));
    if (requestLog.size() > Kept) requestLog.erase(requestLog.begin());
}

void DemoForum::Impl::answerAddon(const httplib::Request& request, httplib::Response& response, const std::string& key) {
    if (fail(FailureScope::Forum, response)) return;
    Form form = formOf(request);
    std::lock_guard lock(dbMutex);
    auto site = central->site(key);
    if (!site) {
        response.status = 404;
        return;
    }
    logRequest(key, form);
    HttpAnswer answer = addon->handle(*site, form, request.get_header_value("Cookie"), origin(), filesOf(request));
    if (options.logRequests) {
        // Only the command's name, and only its plain characters: the log
        // never shows field values, nor lines a client could forge.
        std::string command = form.count("cmd") ? form.at("cmd").substr(0, 40) : std::string();
        std::erase_if(command, [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_'); });
        zlog("demo forum: %s/zendrel/request.php cmd=%s", site->basePath.c_str(), command.c_str());
    }
    send(response, std::move(answer));
}

// The forum's web pages at its threads' and forums' addresses, and its
// registration page, for the program's in-app browser (detail/SitePages.h).
void DemoForum::Impl::answerSitePage(const httplib::Request& request, httplib::Response& response, const std::string& key,
                                     const std::string& path) {
    if (fail(FailureScope::Forum, response)) return;
    size_t mark = request.target.find('?');
    std::string query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    Form form = request.method == "POST" ? formOf(request) : Form();
    std::lock_guard lock(dbMutex);
    auto site = central->site(key);
    if (!site) {
        response.status = 404;
        return;
    }
    send(response, addon->sitePage(*site, path, query, request.get_header_value("Cookie"), origin(), form));
}

// Files come from members only: a guest's are refused before they are
// read, so no one makes the forum hold them without logging in.
bool DemoForum::Impl::admitsUpload(const httplib::Request& request, const std::string& key) {
    std::lock_guard lock(dbMutex);
    auto site = central->site(key);
    return !site || addon->hasMember(*site, request.get_header_value("Cookie"));
}

// The add-on's thumbnailer draws only the server's own pictures: it never
// fetches an address from the outside.
void DemoForum::Impl::answerThumbnail(const httplib::Request& request, httplib::Response& response) {
    if (fail(FailureScope::Forum, response)) return;
    std::string url = request.get_param_value("url");
    int width = sizeParam(request, "w", 80), height = sizeParam(request, "h", 80);
    std::string photoPrefix = origin() + "/images/photo/", avatarPrefix = origin() + "/images/avatar/";
    auto seedAfter = [&](const std::string& prefix) -> std::optional<std::uint32_t> {
        if (!url.starts_with(prefix)) return std::nullopt;
        const char* digits = url.c_str() + prefix.size();
        char* end = nullptr;
        unsigned long seed = std::strtoul(digits, &end, 10);
        if (end == digits || std::string_view(end).substr(0, 4) != ".png") return std::nullopt;
        return static_cast<std::uint32_t>(seed);
    };
    if (auto seed = seedAfter(photoPrefix)) return sendPNG(response, photoPNG(*seed, width, height));
    if (auto seed = seedAfter(avatarPrefix)) return sendPNG(response, avatarPNG(*seed, std::min(width, height)));
    // A sent picture comes as it is: the client scales it into its square.
    if (auto picture = storedPicture(url)) return sendStored(response, *picture);
    response.status = 404;
}

std::optional<StoredPicture> DemoForum::Impl::storedPicture(const std::string& url) {
    auto idAfter = [&](const std::string& prefix, std::string_view suffix) -> std::optional<std::int64_t> {
        if (url.size() <= prefix.size() + suffix.size() || !url.starts_with(prefix) || !url.ends_with(suffix))
            return std::nullopt;
        std::string_view digits = std::string_view(url).substr(prefix.size());
        digits.remove_suffix(suffix.size());
        if (digits.empty() || digits.size() > 12 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoll(std::string(digits));
    };
    std::lock_guard lock(dbMutex);
    if (auto id = idAfter(origin() + AttachmentPath, "")) return attachmentPicture(db, *id);
    if (auto id = idAfter(origin() + AlbumPhotoPath, ".png")) return albumPhotoPicture(db, *id);
    return std::nullopt;
}

void DemoForum::Impl::answerControl(const httplib::Request& request, httplib::Response& response) {
    Form form = formOf(request);
    auto field = [&](const char* name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    Dictionary reply{{"success", true}};
    std::string command = field("cmd");
    if (command == "fail") {
        auto kind = failureKindNamed(field("kind"));
        std::string scope = field("scope");
        if (!kind || (!scope.empty() && scope != "all" && scope != "forum" && scope != "central")) {
            reply = Dictionary{{"success", false}, {"message", "kind is none, not-json, drop, drop-reply or slow; scope all, forum or central"}};
        } else {
            Failure plan;
            plan.kind = *kind;
            plan.scope = scope == "forum" ? FailureScope::Forum : scope == "central" ? FailureScope::Central
                                                                                      : FailureScope::Everything;
            plan.count = std::max(0, std::atoi(field("count").c_str()));
            if (!field("delay_ms").empty()) plan.delayMs = std::clamp(std::atoi(field("delay_ms").c_str()), 0, 120000);
            std::lock_guard lock(failureMutex);
            failure = plan;
        }
    } else if (command == "move_forum") {
        // A directory entry listed at another address ("url"; empty: back home).
        std::lock_guard lock(dbMutex);
        demo::moveDirectoryForum(db, std::atoll(field("id").c_str()), field("url"));
    } else if (command == "reports") {
        Array list;
        std::lock_guard lock(dbMutex);
        auto rows = db.prepare("SELECT url, postdata, response, version, appname FROM reports ORDER BY id");
        while (rows.step())
            list.push_back(Dictionary{{"url", rows.text(0)}, {"postdata", rows.text(1)}, {"response", rows.text(2)},
                                      {"version", rows.text(3)}, {"appname", rows.text(4)}});
        reply.set("data", std::move(list));
    } else if (command == "requests") {
        std::lock_guard lock(requestLogMutex);
        reply.set("data", Array(requestLog.begin(), requestLog.end()));
        if (field("clear") == "1") requestLog.clear();
    } else if (command == "held") {
        // What request bodies hold of the budget now, for a test of the
        // program that waits until every upload has given its share back.
        reply.set("data", static_cast<long long>(server->bodyBytesHeld()));
    } else if (command == "refuse" && field("command") == "delete_attachment") {
        std::lock_guard lock(dbMutex);
        demo::refuseNextAttachmentDeletion(db);
    } else {
        reply = Dictionary{{"success", false}, {"message", "cmd is fail, held, move_forum, refuse, reports or requests"}};
    }
    response.set_content(jsonText(reply), "application/json; charset=utf-8");
}

void DemoForum::Impl::installRoutes() {
    server->set_post_routing_handler([](const httplib::Request&, httplib::Response&) {
        if (!dropReplyOnThisThread) return;
        dropReplyOnThisThread = false;
        HttpServer::dropConnection();
    });
    auto addonRoot = [this](const httplib::Request& q, httplib::Response& r) { answerAddon(q, r, ""); };
    auto addonSite = [this](const httplib::Request& q, httplib::Response& r) { answerAddon(q, r, q.matches[1]); };
    auto rootUpload = [this](const httplib::Request& q) { return admitsUpload(q, ""); };
    auto siteUpload = [this](const httplib::Request& q) { return admitsUpload(q, q.matches[1]); };
    auto thumbnail = [this](const httplib::Request& q, httplib::Response& r) { answerThumbnail(q, r); };
    auto centralRequest = [this](const httplib::Request& q, httplib::Response& r) {
        if (fail(FailureScope::Central, r)) return;
        Form form = formOf(q);
        std::lock_guard lock(dbMutex);
        send(r, central->handle(form, origin()));
    };
    auto icon = [this](const httplib::Request& q, httplib::Response& r) {
        if (fail(FailureScope::Central, r)) return;
        Form form = formOf(q);
        std::optional<Bytes> png;
        {
            std::lock_guard lock(dbMutex);
            if (auto id = form.find("id"); id != form.end()) png = central->forumIcon(std::atoll(id->second.c_str()));
            else if (auto category = form.find("category"); category != form.end())
                png = central->categoryIcon(std::atoll(category->second.c_str()));
        }
        if (png) sendPNG(r, *png);
        else r.status = 404;
    };
    auto picture = [this](const httplib::Request& q, httplib::Response& r) {
        if (fail(FailureScope::Forum, r)) return;
        auto seed = static_cast<std::uint32_t>(std::strtoul(q.matches[2].str().c_str(), nullptr, 10));
        if (q.matches[1] == "photo") sendPNG(r, photoPNG(seed, sizeParam(q, "w", 640), sizeParam(q, "h", 480)));
        else sendPNG(r, avatarPNG(seed, sizeParam(q, "s", 80)));
    };

    for (const char* path : {R"(/zendrel/request\.php)"}) {
        server->Post(path, readingForm(addonRoot, rootUpload));
        server->Get(path, addonRoot);
    }
    server->Post(R"(/sites/([a-z0-9-]+)/zendrel/request\.php)", readingForm(addonSite, siteUpload));
    server->Get(R"(/sites/([a-z0-9-]+)/zendrel/request\.php)", addonSite);
    server->Get(R"((?:/sites/[a-z0-9-]+)?/zendrel/image\.php)", thumbnail);
    auto sitePage = [this](const httplib::Request& q, httplib::Response& r) { answerSitePage(q, r, q.matches[1], q.matches[2]); };
    server->Get(R"((?:/sites/([a-z0-9-]+))?(/(?:showthread|viewtopic|forumdisplay|viewforum|announcement|index|register|ucp|member)\.php|/(?:threads|posts|forums)/\d{1,12}/?))",
                sitePage);
    // A registration form sent back; it holds no files.
    server->Post(R"((?:/sites/([a-z0-9-]+))?(/(?:index|register|ucp|member)\.php))",
                 readingForm(sitePage, [](const httplib::Request&) { return false; }));
    server->Get(R"(/images/(photo|avatar)/(\d{1,9})\.png)", picture);
    auto sent = [this](const httplib::Request& q, httplib::Response& r) {
        if (fail(FailureScope::Forum, r)) return;
        if (auto stored = storedPicture(origin() + q.path)) sendStored(r, *stored);
        else r.status = 404;
    };
    server->Get(std::string(AttachmentPath) + R"(\d{1,12})", sent);
    server->Get(std::string(AlbumPhotoPath) + R"(\d{1,12}\.png)", sent);
    // The static map service's picture, the same for every place.
    server->Get("/maps/api/staticmap", [](const httplib::Request&, httplib::Response& r) { sendPNG(r, photoPNG(14, 400, 300)); });
    server->Get(R"((?:/sites/[a-z0-9-]+)?/zendrel/icons/([A-Za-z0-9_-]{1,40})\.png)",
                [this](const httplib::Request& q, httplib::Response& r) {
                    if (fail(FailureScope::Forum, r)) return;
                    sendPNG(r, forumIconPNG(static_cast<std::uint32_t>(std::hash<std::string>{}(q.matches[1])), 40));
                });
    server->Get(R"((?:/sites/[a-z0-9-]+)?/zendrel/ad\.php)", [this](const httplib::Request& q, httplib::Response& r) {
        if (fail(FailureScope::Forum, r)) return;
        std::string place = q.get_param_value("p");
        // "fb": the forum lists' ad; "tt" and "tb": above and below a thread's posts.
        std::string page = place == "fb" ? houseAd(origin()) : demo::houseAdPage(place, origin());
        if (page.empty()) {
            r.status = 404;
            return;
        }
        r.set_header("Cache-Control", "no-store");
        r.set_content(page, "text/html; charset=utf-8");
    });
    // An article's video as an embed shows it: a page holding a still frame.
    server->Get(R"(/video/(\d{1,9}))", [](const httplib::Request& q, httplib::Response& r) {
        const std::string n = q.matches[1];
        r.set_content("<html><body style=\"margin:0;background:#000\"><img alt=\"Video " + n +
                          "\" src=\"/images/photo/" + n + ".png?w=640&amp;h=400\" style=\"width:100%;height:100%\">"
                          "</body></html>",
                      "text/html; charset=utf-8");
    });
    server->Post(R"(/central/zendrel/request\.php)", readingForm(centralRequest));
    server->Get(R"(/central/zendrel/request\.php)", centralRequest);
    server->Post(R"(/central/icon\.php)", readingForm(icon));
    server->Get(R"(/central/icon\.php)", icon);
    // The program's help address doubles the page's trailing slash ("/help//?b=0").
    server->Get(R"(/central/help/+)", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(helpPageHTML(formOf(q)), "text/html; charset=utf-8");
    });
    // A plain page whose only use is to answer: the rating prompt's proof
    // that the network works.
    server->Get("/probe", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok\n", "text/plain"); });
    server->Get(R"(/pages/([a-z]+)\.html)", [this](const httplib::Request& q, httplib::Response& r) {
        if (fail(FailureScope::Forum, r)) return;
        if (auto page = plainPage(q.matches[1].str())) r.set_content(*page, "text/html; charset=utf-8");
        else r.status = 404;
    });
    adServer.install(*server);
    social.install(*server, [this](const Form& fields) { logRequest("social", fields); });
    server->Get("/collector", [this](const httplib::Request&, httplib::Response& r) {
        r.set_header("Cache-Control", "no-store");
        r.set_content(collector.page(), "text/html; charset=utf-8");
    });
    if (options.controlPath) {
        auto control = [this](const httplib::Request& q, httplib::Response& r) { answerControl(q, r); };
        server->Post("/demo-control", readingForm(control));
        server->Get("/demo-control", control);
    }
}

std::string DemoForum::defaultDatabasePath() {
    namespace fs = std::filesystem;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path folder;
    if (cache && *cache) folder = fs::path(cache) / "zendrel";
    else if (home && *home) folder = fs::path(home) / ".cache" / "zendrel";
    else folder = fs::temp_directory_path() / ("zendrel-" + std::to_string(::getuid()));
    return (folder / "demo-forum.sqlite").string();
}

bool DemoForum::isKnownEngine(const std::string& code) {
    static const char* const engines[] = {"vb36", "vb37", "vb38", "vb40", "vb41", "phpbb30", "xen10", "mybb16", "ipb3"};
    return std::any_of(std::begin(engines), std::end(engines), [&](const char* known) { return code == known; });
}

DemoForum::DemoForum() : DemoForum(Options()) {}

DemoForum::DemoForum(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

DemoForum::~DemoForum() { stop(); }

std::optional<Error> DemoForum::start(int port) {
    Impl& impl = *impl_;
    if (impl.server) throw std::logic_error("DemoForum::start: already running");
    if (!isKnownEngine(impl.options.engine))
        return Error::withDescription(ErrorDomain, 3, "Unknown forum engine \"" + impl.options.engine + "\"");
    if (auto error = impl.openDatabase()) return error;

    SiteConfig config{impl.options.membersOnly, impl.options.privateMessagesOff, impl.options.ads,
                      impl.options.analyticsAccount, impl.options.adPublisher};
    impl.addon = std::make_unique<AddonService>(impl.db, config);
    impl.central = std::make_unique<CentralService>(impl.db, Site{"", "", impl.options.engine, impl.options.addonVersion});
    impl.server = std::make_unique<HttpServer>();
    impl.server->set_payload_max_length(MaxRequestBytes);
    impl.server->set_keep_alive_timeout(impl.options.idleSeconds);
    impl.server->setRequestTimeLimit(std::chrono::seconds(impl.options.requestSeconds));
    impl.server->setMostConnections(impl.options.mostConnections);
    impl.server->setBodyBudget(impl.options.bodyBudgetBytes);
    impl.installRoutes();

    impl.port = port == 0 ? impl.server->bind_to_any_port(Host) : (impl.server->bind_to_port(Host, port) ? port : -1);
    if (impl.port <= 0) {
        std::string reason = port == 0 ? "a free port" : "port " + std::to_string(port);
        impl.server.reset();
        impl.db.close();
        impl.port = 0;
        return Error::withDescription(ErrorDomain, 2, "Could not listen on " + std::string(Host) + " at " + reason);
    }
    impl.server->widenBacklog();
    if (auto reason = impl.collector.start(Host)) {
        impl.server.reset();
        impl.db.close();
        impl.port = 0;
        return Error::withDescription(ErrorDomain, 2, *reason);
    }
    {
        std::lock_guard lock(impl.failureMutex);
        impl.stopping = false;
    }
    impl.listener = std::thread([server = impl.server.get()] { server->listen_after_bind(); });
    // stop() must not race the listener into its loop, or the loop would
    // never see the stop.
    while (!impl.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::nullopt;
}

void DemoForum::stop() {
    Impl& impl = *impl_;
    if (!impl.server) return;
    {
        std::lock_guard lock(impl.failureMutex);
        impl.stopping = true;
    }
    impl.stopSignal.notify_all();
    impl.server->stop();
    if (impl.listener.joinable()) impl.listener.join();
    impl.collector.stop();
    impl.server.reset();
    impl.addon.reset();
    impl.central.reset();
    impl.db.close();
    impl.port = 0;
}

bool DemoForum::isRunning() const { return impl_->server != nullptr; }

size_t DemoForum::bodyBytesHeld() const { return impl_->server ? impl_->server->bodyBytesHeld() : 0; }

int DemoForum::port() const { return impl_->port; }

std::string DemoForum::baseURL() const { return impl_->origin(); }

std::string DemoForum::centralURL() const { return impl_->origin() + "/central"; }

std::string DemoForum::socialBaseURL() const { return impl_->origin() + "/social"; }

std::string DemoForum::socialLoginHostURL() const {
    return "http://localhost:" + std::to_string(impl_->port) + "/social/login";
}

void DemoForum::setFailure(const Failure& failure) {
    std::lock_guard lock(impl_->failureMutex);
    impl_->failure = failure;
}

void DemoForum::releaseSlowReplies() {
    std::lock_guard lock(impl_->failureMutex);
    ++impl_->slowReleases;
    impl_->stopSignal.notify_all();
}

int DemoForum::slowRepliesHeld() const {
    std::lock_guard lock(impl_->failureMutex);
    return impl_->slowHeld;
}

int DemoForum::collectorPort() const { return impl_->collector.port(); }

void DemoForum::setCollectorReply(CollectorReply reply, int count) { impl_->collector.setReply(reply, count); }

std::vector<DemoForum::CollectorHit> DemoForum::collectorHits() const { return impl_->collector.hits(); }

void DemoForum::clearCollectorHits() { impl_->collector.clearHits(); }

void DemoForum::moveDirectoryForum(int forumID, const std::string& forumURL) {
    std::lock_guard lock(impl_->dbMutex);
    if (impl_->db.isOpen()) demo::moveDirectoryForum(impl_->db, forumID, forumURL);
}

std::vector<Value> DemoForum::requests() const {
    std::lock_guard lock(impl_->requestLogMutex);
    return impl_->requestLog;
}

std::map<std::string, int> DemoForum::adServerHits() const { return impl_->adServer.hits(); }

std::vector<Dictionary> DemoForum::adServerRequests() const { return impl_->adServer.adRequests(); }

void DemoForum::clearAdServer() { impl_->adServer.clear(); }

std::vector<DemoForum::Report> DemoForum::reports() const {
    std::vector<Report> reports;
    std::lock_guard lock(impl_->dbMutex);
    if (!impl_->db.isOpen()) return reports;
    auto rows = impl_->db.prepare("SELECT url, postdata, response, version, appname FROM reports ORDER BY id");
    while (rows.step()) reports.push_back({rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4)});
    return reports;
}

std::vector<DemoForum::PushDevice> DemoForum::pushDevices() const {
    std::vector<PushDevice> devices;
    std::lock_guard lock(impl_->dbMutex);
    if (!impl_->db.isOpen()) return devices;
    auto rows = impl_->db.prepare("SELECT a.name, d.token, d.active, d.notices FROM push_devices d "
                                  "JOIN push_accounts a ON a.id = d.account_id ORDER BY d.rowid");
    while (rows.step())
        devices.push_back({rows.text(0), rows.text(1), rows.integer(2) != 0, static_cast<int>(rows.integer(3))});
    return devices;
}

std::vector<std::string> DemoForum::linkedPushNames(const std::string& siteKey) const {
    std::lock_guard lock(impl_->dbMutex);
    if (!impl_->db.isOpen()) return {};
    return demo::linkedPushNames(impl_->db, siteKey);
}

std::vector<DemoForum::Attachment> DemoForum::attachments() const {
    std::vector<Attachment> list;
    std::lock_guard lock(impl_->dbMutex);
    if (!impl_->db.isOpen()) return list;
    for (const AttachmentRecord& record : attachmentRecords(impl_->db))
        list.push_back({record.id, record.forumID, record.threadID, record.postStartTime, record.member,
                        record.fileName, record.size});
    return list;
}

void DemoForum::refuseNextAttachmentDeletion() {
    std::lock_guard lock(impl_->dbMutex);
    if (impl_->db.isOpen()) demo::refuseNextAttachmentDeletion(impl_->db);
}

void DemoForum::answerNextUploadWithoutID() {
    std::lock_guard lock(impl_->dbMutex);
    if (impl_->db.isOpen()) demo::answerNextUploadWithoutID(impl_->db);
}

} // namespace zd
