#include "core/addon/ReportAlertView.h"

#include "core/addon/ZDAddonCommands.h"
#include "core/addon/ZDFormDataRequest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"

namespace zd {

// The alert's own delegate: the alert cannot hand out a weak link to itself
// while it is being made, so a small object it owns answers for it.
class ReportAlertView::DismissHandler : public UIAlertViewDelegate {
public:
    void alertViewDidDismissWithButtonIndex(UIAlertView& alert, long buttonIndex) override {
        auto& report = static_cast<ReportAlertView&>(alert);
        if (buttonIndex == ReportButtonIndex) report.sendReport();
        if (Ref<UIAlertViewDelegate> delegate = report.myDelegate_.lock())
            delegate->alertViewDidDismissWithButtonIndex(alert, buttonIndex);
    }
};

ReportAlertView::ReportAlertView(const NKHTTPRequest& request, Weak<UIAlertViewDelegate> delegate)
    : UIAlertView(localizedString("Parse Error"),
                  localizedString("The remote server sent a unknown response.  This could be a result of the forum "
                                  "software plugin being outdated.  Tap the \"Report\" button below to send this "
                                  "report to support for analysis."),
                  {}, localizedString("OK"), {localizedString("Report")}),
      myDelegate_(std::move(delegate)), dismissHandler_(make<DismissHandler>()) {
    setDelegate(dismissHandler_);
    if (auto* addonRequest = dynamic_cast<const ZDFormDataRequest*>(&request))
        postData_ = ZDFormDataRequest::redactedFormFields(addonRequest->postData());
    // Without user info: an address may carry a password too.
    url_ = request.url().wireString();
    response_ = request.responseString().value_or(std::string());
}

ReportAlertView::~ReportAlertView() = default;

Ref<ZDFormDataRequest> ReportAlertView::sendReport() const {
    Ref<ZDFormDataRequest> report = ZDFormDataRequest::requestWithURL(
        URL::parse(ZDFormDataRequest::centralServiceURL()).value_or(URL()));
    report->setPostValue("report_unparsable", "cmd");
    report->setPostValue(url_, "url");
    report->setPostValue(ZDFormDataRequest::formFieldsDescription(postData_), "postdata");
    report->setPostValue(response_, "response");
    report->setPostValue(Bundle::main().shortVersion(), "version");
    report->setPostValue(Bundle::main().displayName(), "appname");
    ZDAddonCommands::limitSends(*report);
    report->startAsynchronous();
    return report;
}

} // namespace zd
