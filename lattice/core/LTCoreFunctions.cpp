/*
 * Answers small questions for the rest of the program: the user's locale, short texts for errors,
 * file paths and adjusted rectangles. The two path functions share one gate, staysInsideFolder,
 * which judges the relative part before it is joined to a folder. A refusal comes back as an empty
 * path, so callers must test for that before opening anything. The documents folder is looked up
 * once and then shared by later calls.
 */
#include "lattice/core/LTCoreFunctions.h"

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace zd {

namespace {

constexpr std::string_view kBundleScheme = "bundle://";
constexpr std::string_view kDocumentsScheme = "documents://";

// Whether a relative path names something inside the folder it is joined
// to. Paths reach here from links in posts, and may be decoded once more on
// the way to the file system, so an escaped slash or dot counts as written.
bool staysInsideFolder(std::string_view relative) {
    // A zero byte would end the path early in C file calls, so what is opened could differ from
    // what was checked here.
    if (relative.find('\0') != std::string_view::npos) return false;
    std::string decoded;
    decoded.reserve(relative.size());
    for (size_t i = 0; i < relative.size(); ++i) {
        // Both digits must be present and valid, else the percent sign is kept as an ordinary
        // character. One pass only: "%2e%2e/x" becomes "../x" and is refused below, while "%252e"
        // becomes "%2e".
        if (relative[i] == '%' && i + 2 < relative.size()) {
            int high = hexDigitValue(relative[i + 1]), low = hexDigitValue(relative[i + 2]);
            if (high >= 0 && low >= 0) {
                char c = static_cast<char>(high * 16 + low);
                if (c == '/' || c == '\\' || c == '\0') return false;
                decoded += c;
                i += 2;
                continue;
            }
        }
        decoded += relative[i];
    }
    if (decoded.starts_with('/')) return false;
    std::string_view rest = decoded;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        // Only a whole component counts, so "a/..b" passes, but "a/../b" is refused even though it
        // would end up inside. An empty path passes and names the folder itself.
        if (rest.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

const std::string& documentsDirectory() {
    static const std::string directory = Paths::documentsDirectory();
    return directory;
}

} // namespace

bool LTIsStringWithAnyText(const Value& object) { return object.isString() && !object.string().empty(); }

std::string LTCurrentLocale() {
    Value languages = UserDefaults::standard().objectForKey("AppleLanguages");
    // The defaults can hold a value of another kind, so the list, its length and its first element
    // are tested before use.
    if (languages.isArray() && languages.size() > 0 && LTIsStringWithAnyText(languages.at(0)))
        return std::string(languages.at(0).string());
    return Locale::currentIdentifier();
}

std::string LTLocalizedString(std::string_view key, std::string_view /*comment*/) {
    // The foundation ships no translations of its own yet; the platform's
    // lookup answers the English key.
    return localizedString(key);
}

std::string LTDescriptionForError(const Error& error) {
    if (error.domain() != NSURLErrorDomain) return LTLocalizedString("Error");
    switch (error.code()) {
    case NSURLErrorTimedOut: return LTLocalizedString("Connection Timed Out");
    case NSURLErrorNotConnectedToInternet: return LTLocalizedString("No Internet Connection");
    default: return LTLocalizedString("Connection Error");
    }
}

std::string LTFormatInteger(int value) { return NumberFormatter::decimalString(value); }

bool LTIsBundleURL(std::string_view text) { return text.starts_with(kBundleScheme); }
bool LTIsDocumentsURL(std::string_view text) { return text.starts_with(kDocumentsScheme); }

std::string LTPathForBundleResource(std::string_view relativePath) {
    if (!staysInsideFolder(relativePath)) return {};
    return Paths::join(Bundle::main().resourcePath(), relativePath);
}

std::string LTPathForDocumentsResource(std::string_view relativePath) {
    if (!staysInsideFolder(relativePath)) return {};
    return Paths::join(documentsDirectory(), relativePath);
}

// The right and bottom edges move: 100 by 50 contracted by 10 and 5 gives 90 by 45. Nothing stops
// a size going below zero.
CGRect LTRectContract(CGRect rect, CGFloat dx, CGFloat dy) {
    return CGRectMake(rect.origin.x, rect.origin.y, rect.size.width - dx, rect.size.height - dy);
}

// With left 10 and right 5, a width of 100 becomes 85 and x grows by 10. Negative insets enlarge
// the rectangle.
CGRect LTRectInset(CGRect rect, UIEdgeInsets insets) {
    return CGRectMake(rect.origin.x + insets.left, rect.origin.y + insets.top,
                      rect.size.width - (insets.left + insets.right), rect.size.height - (insets.top + insets.bottom));
}

} // namespace zd
