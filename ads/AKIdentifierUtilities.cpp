/*
 * Collects the device facts for an ad request and looks after the advertising identifier behind
 * them. parameters() asks the platform for each fact and takes "isu" from
 * hashedAdvertisingIdentifier(), which may read or create the identifier file on the way. The
 * identifier is cached in memory together with the path it came from, so a changed path setting
 * leads to a fresh read.
 */
#include "ads/AKIdentifierUtilities.h"

#include "ads/AKNumberUtilities.h"
#include "ads/AKSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cctype>

namespace zd {

namespace {

// Exactly 32 digits of either case pass; a file with a line break at its end has 33 characters and
// is rejected. The unsigned char keeps bytes above 127 from reaching isxdigit() as negative
// values, which is undefined.
bool isIdentifier(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Audio route codes of the request: there is no audio session to ask here,
// which the ad server reads as the speaker.
constexpr int kAudioRouteSpeaker = 1;

} // namespace

AKIdentifierUtilities& AKIdentifierUtilities::sharedInstance() {
    static AKIdentifierUtilities shared;
    return shared;
}

// Version "6.1" gives 6, 1 and 0. A caller may pass null for a part it does not want.
void AKIdentifierUtilities::getOSMajor(int* major, int* minor, int* bugFix) {
    int parts[3] = {0, 0, 0};
    const std::string version = UIDevice::currentDevice()->systemVersion();
    size_t start = 0;
    for (int i = 0; i < 3 && start <= version.size(); ++i) {
        const size_t dot = version.find('.', start);
        // For the last part dot is npos, and substr() cuts the huge count to the end of the text.
        // atoi() stops at the first character that is no digit, so "3b2" gives 3 and an empty part
        // gives 0.
        parts[i] = std::atoi(version.substr(start, dot - start).c_str());
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (major) *major = parts[0];
    if (minor) *minor = parts[1];
    if (bugFix) *bugFix = parts[2];
}

// The first part that differs decides: 6.1.0 is at least 5.9.9 because 6 > 5, and the smaller
// minor number is never looked at. Equal versions count as "at least".
bool AKIdentifierUtilities::isOSAtLeastMajor(int major, int minor, int bug) {
    int osMajor, osMinor, osBug;
    getOSMajor(&osMajor, &osMinor, &osBug);
    if (osMajor != major) return osMajor > major;
    if (osMinor != minor) return osMinor > minor;
    return osBug >= bug;
}

std::string AKIdentifierUtilities::identifierPath() const {
    const std::string& configured = AKSettings::shared().advertisingIdentifierPath;
    return configured.empty() ? Paths::join(Paths::libraryDirectory(), "advertising-id") : configured;
}

std::string AKIdentifierUtilities::advertisingIdentifier() {
    const std::string path = identifierPath();
    // The cached value counts only for the path it was read from or written for.
    if (advertisingIdentifier_ && identifierPathUsed_ == path) return *advertisingIdentifier_;
    identifierPathUsed_ = path;
    if (std::optional<Data> stored = FileManager::contentsOfFile(path)) {
        std::string text(stored->begin(), stored->end());
        // Content that is no identifier falls through to renewal, which overwrites the file.
        if (isIdentifier(text)) return *(advertisingIdentifier_ = text);
    }
    return renewAdvertisingIdentifier();
}

std::string AKIdentifierUtilities::renewAdvertisingIdentifier() {
    const std::string path = identifierPath();
    identifierPathUsed_ = path;
    // Must come out as 32 digits, or isIdentifier() would reject the stored file at the next start
    // and a new identifier would be made each time.
    advertisingIdentifier_ = Random::hexString(16);
    Error error("", 0);
    // A failure is only logged. The new identifier still serves from memory, but the next start
    // will not find it in the file.
    if (!FileManager::createDirectory(Paths::deletingLastComponent(path), true, &error) ||
        !FileManager::writeAtomically(path, *advertisingIdentifier_, 0600, &error))
        zlog("<Ads> Could not keep the advertising identifier: %s", error.localizedDescription().c_str());
    return *advertisingIdentifier_;
}

// The hash is taken over the identifier's hexadecimal text, not over the bytes it stands for.
std::string AKIdentifierUtilities::hashedAdvertisingIdentifier() {
    return Crypto::md5Hex(advertisingIdentifier(), true);
}

Dictionary AKIdentifierUtilities::canOpenURLs(const std::vector<std::string>& urls) const {
    Dictionary result;
    UIApplication* application = UIApplication::sharedApplicationPointer();
    // Without an application object each URL is reported as not openable.
    for (const auto& url : urls) result.set(url, Value(application && application->canOpenURL(url)));
    return result;
}

bool AKIdentifierUtilities::isPhoneIdiom() const {
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPhone;
}

std::string AKIdentifierUtilities::osVersion() const { return UIDevice::currentDevice()->systemVersion(); }

Dictionary AKIdentifierUtilities::parameters() {
    Dictionary parameters;
    auto device = UIDevice::currentDevice();
    // Sent only when a tablet runs the application in the phone idiom.
    if (device->model() == UIDeviceProfile::tablet().model && isPhoneIdiom()) parameters.set("ios_ipadc", "1");

    const Bundle& bundle = Bundle::main();
    // Version "1.2" and identifier "org.demo" give "1.2.iphone.org.demo"; without a version the
    // name starts at "iphone".
    std::string appName = bundle.version().empty() ? std::string() : bundle.version() + ".";
    parameters.set("app_name", appName + "iphone." + bundle.identifier());
    parameters.set("isu", hashedAdvertisingIdentifier());
    parameters.set("platform", device->model());
    parameters.set("submodel", Device::current().machine());

    // The stored language list comes first and the locale's is the fallback. With neither, "hl" is
    // left out; "en-US" is sent as "en-us".
    const Array languages = UserDefaults::standard().arrayForKey("AppleLanguages");
    std::string language = languages.empty() ? std::string() : languages.front().stringValue();
    if (language.empty()) {
        const std::vector<std::string> preferred = Locale::preferredLanguages();
        if (!preferred.empty()) language = preferred.front();
    }
    if (!language.empty()) parameters.set("hl", lowerCased(language));

    parameters.set("u_audio", std::to_string(kAudioRouteSpeaker));

    UIApplication* application = UIApplication::sharedApplicationPointer();
    // Without an application object the orientation is reported as portrait.
    const bool landscape = application && UIInterfaceOrientationIsLandscape(application->statusBarOrientation());
    parameters.set("u_so", landscape ? "l" : "p");
    auto screen = UIScreen::mainScreen();
    parameters.set("u_sd", AKNumberUtilities::stringWithFloat(screen->scale()));
    const CGRect frame = screen->applicationFrame();
    CGFloat height = frame.size.height;
    // The application frame leaves out a visible status bar, so its thickness is added back: a
    // frame of 460 under a bar of 20 gives 480.
    if (application && !application->isStatusBarHidden()) height += UIApplication::statusBarThickness;
    parameters.set("u_w", AKNumberUtilities::stringWithFloat(frame.size.width));
    parameters.set("u_h", AKNumberUtilities::stringWithFloat(height));
    // "cap_bs" is sent only when the book applications can be opened, which
    // they never can here.
    return parameters;
}

} // namespace zd
