/*
 * Builds the error object for a failed ad request from a numeric code. The code selects a text,
 * errorWithCode stores that text in the user info, and for an invalid request it adds the
 * parameters the request assembles for reports.
 */
#include "ads/AKRequestError.h"

#include "ads/AKIdentifierUtilities.h"
#include "ads/AKRequestPrivate.h"
#include "platform/foundation/Log.h"

namespace zd {

std::string AKRequestError::localizedStringForErrorCode(int code) {
    std::string text;
    switch (code) {
    case NoFill: text = "No ad to show."; break;
    case NetworkError: text = "A network error occurred."; break;
    case ServerError: text = "Server error processing the request."; break;
    case OSVersionTooLow: {
        int major, minor, bugFix;
        AKIdentifierUtilities::getOSMajor(&major, &minor, &bugFix);
        text = format("This device's OS is %i.%i.%i.  It is below the minimum of %i.%i.", major, minor, bugFix, 3, 0);
        break;
    }
    case Timeout: text = "The ad network's ad request was unable to be fulfilled before a timeout occurred."; break;
    // InvalidRequest has no case of its own, so code 0 and any unknown code share this text.
    default: text = "Invalid ad request parameter(s).  Check the Xcode console for details."; break;
    }
    return "Request Error: " + text;
}

Error AKRequestError::errorWithCode(int code, const AKRequestPrivate* request) {
    const std::string message = localizedStringForErrorCode(code);
    // Both keys get the same prefixed text, for example "Request Error: No ad to show." for code
    // 1.
    Dictionary userInfo{{Error::LocalizedDescriptionKey, Value(message)},
                        {Error::LocalizedFailureReasonKey, Value(message)}};
    if (code == InvalidRequest && request) userInfo.set(ParametersKey, Value(request->reportParameters()));
    return Error(kAKErrorDomain, code, Value(std::move(userInfo)));
}

} // namespace zd
