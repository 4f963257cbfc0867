// The small free functions every module of the UI foundation and the toolkit
// calls: collections that hold their elements without owning them, the
// user's locale, the foundation's localised texts, a short description of a
// network error, integer formatting, the "bundle://" and "documents://"
// pseudo-URLs, and two rectangle functions.
//
// A "bundle://" or "documents://" text becomes a file path by removing the
// prefix and handing the rest to LTPathForBundleResource or
// LTPathForDocumentsResource. Those answer an empty path for a relative part
// that would leave its folder ("..", an absolute path, an encoded slash), so
// a link in a post can never name a file elsewhere.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zd {

class Error;
class Value;

// Collections whose elements are not kept alive by being in them; an element
// that has gone away reads as empty.
template <typename T = Object> using LTNonRetainingArray = std::vector<Weak<T>>;
template <typename T = Object> using LTNonRetainingDictionary = std::unordered_map<std::string, Weak<T>>;

template <typename T = Object> LTNonRetainingArray<T> LTCreateNonRetainingArray() { return {}; }
template <typename T = Object> LTNonRetainingDictionary<T> LTCreateNonRetainingDictionary() { return {}; }

// True for a string of at least one character; false for any other value.
bool LTIsStringWithAnyText(const Value& object);

// The identifier of the user's locale: the first of the "AppleLanguages"
// list in the user defaults when it has one, else the platform's.
std::string LTCurrentLocale();

// The foundation's text for key (its English text), or the key itself when
// there is no translation. The comment is for translators only.
std::string LTLocalizedString(std::string_view key, std::string_view comment = {});

// "Connection Timed Out", "No Internet Connection", "Connection Error" for
// errors of the URL-loading domain, "Error" for any other.
std::string LTDescriptionForError(const Error& error);

// The number with the digit grouping of the current locale ("1,234").
std::string LTFormatInteger(int value);

bool LTIsBundleURL(std::string_view text);
bool LTIsDocumentsURL(std::string_view text);

// A file inside the application's resource folder or the documents folder;
// empty when the relative path would lead outside it.
std::string LTPathForBundleResource(std::string_view relativePath);
std::string LTPathForDocumentsResource(std::string_view relativePath);

// Same origin, size smaller by dx and dy.
CGRect LTRectContract(CGRect rect, CGFloat dx, CGFloat dy);
// The rectangle moved in by each inset.
CGRect LTRectInset(CGRect rect, UIEdgeInsets insets);

} // namespace zd
