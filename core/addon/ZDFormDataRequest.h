// ZDFormDataRequest: one command to a forum's add-on or to the central service.
//
// Every screen talks to a forum through this form request: make one for the
// forum endpoint (forumEndpointURL()) or the central service
// (centralServiceURL()), set "cmd" and the command's fields, remember the
// command in mode(), and start it. Each request already carries the client
// fields "zdp" and "zdv", a 10-second time-out retried twice, standard
// redirects and the authentication dialog. While it runs the
// network-activity indicator shows; when it finishes or fails the session
// cookies are saved, on the main thread and before the delegate hears of it.
// Screens send these through ZDAddonRequests, which reads each reply with
// AddonReply and resends a lost connection once.
#pragma once

#include "net/NKFormDataRequest.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class ZDFormDataRequest : public NKFormDataRequest {
public:
    static constexpr double FixedTimeOutSeconds = 10.0;
    static constexpr int FixedRetriesOnTimeout = 2;
    // The largest reply an add-on request takes: far above any page of a
    // forum, far below what would exhaust the machine.
    static constexpr std::uint64_t MaxReplyBytes = std::uint64_t{64} << 20;
    // However steadily a forum drips bytes, a command ends after this long:
    // room for an upload on a slow line, not for a slot held for ever.
    static constexpr double MaxRequestSeconds = 300;
    // The client platform the add-on is told ("zdp").
    static constexpr const char* ClientPlatform = "ip";
    // The central service when no setting names one: the makers' host.
    static constexpr const char* DefaultCentralServiceBaseURL = "http://central.zendrel.example";
    // The makers' web site when no setting names one.
    static constexpr const char* DefaultCentralWebSiteURL = "http://www.zendrel.example";

    explicit ZDFormDataRequest(URL url);
    ~ZDFormDataRequest() override;
    static Ref<ZDFormDataRequest> requestWithURL(URL url);

    // Which command the request carries, as the sending screen numbers them.
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    // Failures seen so far, for the single retry.
    int errorCount() const { return errorCount_; }
    void setErrorCount(int count) { errorCount_ = count; }

    // Show the network-activity indicator, then start as every request
    // does.
    void startAsynchronous() override;
    void startSynchronous() override;

    Ref<NKHTTPRequest> copy() const override;

    // ---- Endpoints

    // "<forum address>/zendrel/request.php" of the current forum; nothing
    // without a current forum address.
    static std::optional<std::string> forumEndpointURL();
    static std::string forumEndpointURL(std::string_view forumAddress);
    // The central service's base address: set here, else the environment's
    // ZENDREL_CENTRAL_URL, else DefaultCentralServiceBaseURL.
    static std::string centralServiceBaseURL();
    static void setCentralServiceBaseURL(std::string base);
    // "<base>/zendrel/request.php" and "<base>/icon.php".
    static std::string centralServiceURL();
    static std::string forumIconURL();
    // The makers' web site, where people manage their push account: set
    // here, else the environment's ZENDREL_CENTRAL_WEB_URL, else
    // DefaultCentralWebSiteURL.
    static std::string centralWebSiteURL();
    static void setCentralWebSiteURL(std::string address);

    // ---- The screens' failure convention

    // What went wrong, in a sentence for a person: for a connection
    // failure what the underlying error means ("The server could not be
    // reached."), else the error's own text.
    static std::string failureSentence(const ZDFormDataRequest& failed);
    // "Connection error: ..." for a failed request: that sentence, and for
    // a connection failure the underlying error's own text after it.
    static std::string failureMessage(const ZDFormDataRequest& failed);
    // That message in an "Error" alert.
    static void reportFailure(const ZDFormDataRequest& failed);

    // ---- Secrets in form fields

    // A field that holds a password or a token ("password", "md5password",
    // "password_md5", "securitytoken"...).
    static bool isSecretFormField(std::string_view key);
    // The fields with every secret value replaced by "(removed)".
    static std::vector<NKFormValuePart> redactedFormFields(std::vector<NKFormValuePart> fields);
    // The fields as text for reports and logs, secrets removed.
    static std::string formFieldsDescription(const std::vector<NKFormValuePart>& fields);

protected:
    void requestFinished() override;
    void reportFailure() override;
    void failWithError(const Error& error) override;
    Ref<NKHTTPRequest> instantiate(URL url) const override;

private:
    void showActivity();
    void endActivity();

    int mode_ = 0;
    int errorCount_ = 0;
    std::atomic<bool> showsActivity_ = false;
};

} // namespace zd
