// ReportAlertView: the alert for a reply that is not JSON.
//
// A screen whose reply cannot be read shows one of these for the request
// ("Parse Error", buttons "OK" and "Report"). It copies what support needs
// to see the fault: the request's address, its form fields (secrets already
// replaced by "(removed)") and the reply text. "Report" sends them to the
// central service as "report_unparsable"; "OK" sends nothing. Whatever the
// button, the delegate given hears of the dismissal.
#pragma once

#include "net/NKFormDataRequest.h"
#include "platform/ui/UIAlertView.h"

#include <string>
#include <vector>

namespace zd {

class NKHTTPRequest;
class ZDFormDataRequest;

class ReportAlertView : public UIAlertView {
public:
    static constexpr long ReportButtonIndex = 1;

    explicit ReportAlertView(const NKHTTPRequest& request, Weak<UIAlertViewDelegate> delegate = {});
    ~ReportAlertView() override;

    // The request's form fields, secrets removed; empty unless the request
    // was an add-on request.
    const std::vector<NKFormValuePart>& postData() const { return postData_; }
    const std::string& url() const { return url_; }
    const std::string& response() const { return response_; }
    const Weak<UIAlertViewDelegate>& myDelegate() const { return myDelegate_; }

    // Sends "report_unparsable" to the central service and answers the
    // started request.
    Ref<ZDFormDataRequest> sendReport() const;

private:
    class DismissHandler;

    std::vector<NKFormValuePart> postData_;
    std::string url_;
    std::string response_;
    Weak<UIAlertViewDelegate> myDelegate_;
    Ref<DismissHandler> dismissHandler_;
};

} // namespace zd
