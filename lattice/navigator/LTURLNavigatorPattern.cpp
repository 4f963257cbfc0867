/*
 * Takes a URL pattern from text to a method call. compile() parses the pattern, settles its
 * selector and gives each named wildcard the index and type of the argument it fills. matchURL
 * then compares a parsed URL with the parts, and createObjectFromURL or invoke converts the URL's
 * texts into arguments and calls through the class registry. compile() has to come first, because
 * matching reads the parsed parts and the filling of arguments reads argumentCount_ and the
 * wildcard indices. A text that does not convert stops the call with a log line.
 */
#include "lattice/navigator/LTURLNavigatorPattern.h"

#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLExports.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <strings.h>

namespace zd {

namespace {

// Gives the code that LTConvertArgumentType reads. Strings, values and objects share '@', so a
// wildcard cannot tell them apart afterwards.
char typeCodeOf(ClassRegistry::ArgumentKind kind) {
    switch (kind) {
    case ClassRegistry::ArgumentKind::Integer: return 'q';
    case ClassRegistry::ArgumentKind::Double: return 'd';
    case ClassRegistry::ArgumentKind::Bool: return 'B';
    case ClassRegistry::ArgumentKind::String:
    case ClassRegistry::ArgumentKind::Value:
    case ClassRegistry::ArgumentKind::Object: break;
    }
    return '@';
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // std::from_chars takes no leading plus, so one is removed first: "+7" gives 7.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up, so "7x" and " 7" are refused, as are an empty text and a
    // number beyond 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<double> decimalNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // std::from_chars also reads "inf" and "nan", which the finite test turns away. An exponent is
    // fine: "1e3" gives 1000.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Any other text gives nullopt, not false, so that "maybe" refuses the call instead of passing a
// wrong value.
std::optional<bool> truthValue(std::string_view text) {
    for (const char* yes : {"1", "true", "yes"})
        if (strcasecmp(std::string(text).c_str(), yes) == 0) return true;
    for (const char* no : {"0", "false", "no"})
        if (strcasecmp(std::string(text).c_str(), no) == 0) return false;
    return std::nullopt;
}

// The text as the kind asks, or nullopt when it is not one.
std::optional<Value> typedValue(const std::string& text, LTURLArgumentType type) {
    switch (type) {
    case LTURLArgumentType::None:
    case LTURLArgumentType::Object: return Value(text);
    case LTURLArgumentType::Bool:
        if (std::optional<bool> truth = truthValue(text)) return Value(*truth);
        return std::nullopt;
    case LTURLArgumentType::Integer:
    case LTURLArgumentType::LongLong: {
        std::optional<std::int64_t> number = wholeNumber(text);
        if (!number) return std::nullopt;
        // The text was read as 64 bits, so the narrower type needs its own limit: 3000000000
        // passes as LongLong but is refused as Integer.
        if (type == LTURLArgumentType::Integer && (*number < INT_MIN || *number > INT_MAX)) return std::nullopt;
        return Value(static_cast<long long>(*number));
    }
    case LTURLArgumentType::Float:
    case LTURLArgumentType::Double: {
        std::optional<double> number = decimalNumber(text);
        // A Float is held to its own range although the value travels as a double: "1e39" is
        // refused here and accepted as Double.
        if (!number || (type == LTURLArgumentType::Float && std::fabs(*number) > FLT_MAX)) return std::nullopt;
        return Value(*number);
    }
    }
    return std::nullopt;
}

// Completes the refusal text of setArgument, as in "x" for userID is not a whole number in range.
const char* kindName(LTURLArgumentType type) {
    switch (type) {
    case LTURLArgumentType::Bool: return "a boolean";
    case LTURLArgumentType::Integer:
    case LTURLArgumentType::LongLong: return "a whole number in range";
    case LTURLArgumentType::Float:
    case LTURLArgumentType::Double: return "a number";
    case LTURLArgumentType::None:
    case LTURLArgumentType::Object: break;
    }
    return "a text";
}

} // namespace

// The state of one call, kept outside the pattern so that the const methods can fill it.
struct LTURLNavigatorPattern::Invocation {
    std::vector<ClassRegistry::Argument> arguments;
    // Why the call must not be made; empty when it may.
    std::string refusal;
};

LTURLNavigatorPattern::LTURLNavigatorPattern(LTURLTarget target, LTNavigationMode mode) : navigationMode_(mode) {
    // Only one of the two members is filled: targetClass_ for a class to instantiate,
    // targetObject_ for an object or for a class under mode None. Later code tells the cases apart
    // by whether targetClass_ is empty.
    if (target.isClass() && mode != LTNavigationMode::None)
        targetClass_ = target.className();
    else
        targetObject_ = std::move(target);
}

// An initialiser counts as an instance method, so a class to instantiate gives true as well.
bool LTURLNavigatorPattern::callsInstanceMethod() const {
    return targetObject_.isObject() || !targetClass_.empty();
}

std::string LTURLNavigatorPattern::classForInvocation() const {
    if (!targetClass_.empty()) return targetClass_;
    if (targetObject_.isClass()) return targetObject_.className();
    Ref<Object> object = targetObject_.object();
    // An object that is null gives an empty class name.
    return object ? LTURLExports::shared().classNameOf(*object) : std::string();
}

void LTURLNavigatorPattern::compile() {
    // "*" has no parts to parse and no wildcards to bind, so it skips both steps; invoke fills its
    // arguments by position.
    if (isUniversal()) {
        if (selector().empty()) deduceSelector();
        return;
    }
    compileURL();
    // The selector has to be settled before analyzeMethod, which reads the argument names out of
    // it.
    if (selector().empty()) deduceSelector();
    if (!selector().empty()) analyzeMethod();
}

void LTURLNavigatorPattern::deduceSelector() {
    std::vector<std::string> names;
    for (const Ref<LTURLWildcard>& wildcard : wildcards(true))
        if (!wildcard->name().empty()) names.push_back(wildcard->name());
    // With no named wildcard there is nothing to build a selector from, so the general
    // initialiser, which takes the URL and its query, is tried.
    if (names.empty()) {
        setSelectorIfPossible("initWithNavigatorURL:query:");
        return;
    }
    setSelectorWithNames(names);
    // When no method fits the wildcard names alone, a further "query" argument is tried: names id
    // and name become id, name and query. setArgumentsFromURL later puts the unmatched query
    // values into that last argument.
    if (selector().empty()) {
        names.emplace_back("query");
        setSelectorWithNames(names);
    }
}

std::optional<std::vector<char>> LTURLNavigatorPattern::parameterTypeCodes() const {
    std::string className = classForInvocation();
    std::optional<std::vector<ClassRegistry::ArgumentKind>> kinds;
    // On an object, only an exported URL action has its arguments looked up; for a class, the
    // registry is asked directly.
    if (targetClass_.empty() && targetObject_.isObject()) {
        std::string owner = LTURLExports::shared().classAnsweringAction(className, selector());
        if (!owner.empty()) kinds = ClassRegistry::shared().methodArgumentKinds(owner, selector());
    } else {
        kinds = ClassRegistry::shared().argumentKinds(className, selector());
    }
    // No result means the method is unknown, whereas an empty list means it takes no arguments.
    if (!kinds) return std::nullopt;
    std::vector<char> codes;
    for (ClassRegistry::ArgumentKind kind : *kinds) codes.push_back(typeCodeOf(kind));
    return codes;
}

void LTURLNavigatorPattern::analyzeMethod() {
    std::optional<std::vector<char>> codes = parameterTypeCodes();
    // For an unknown method the wildcards get no index or type here.
    if (!codes) return;
    argumentCount_ = static_cast<int>(codes->size());
    std::vector<std::string> argNames;
    // Splits the selector at its colons: "initWithID:name:" gives "initWithID", "name" and an
    // empty last entry. That entry does no harm, because analyzeArgument skips unnamed wildcards.
    for (size_t start = 0;;) {
        size_t colon = selector().find(':', start);
        argNames.push_back(selector().substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    for (const Ref<LTURLWildcard>& wildcard : wildcards(true)) analyzeArgument(*wildcard, *codes, argNames);
}

void LTURLNavigatorPattern::analyzeArgument(LTURLWildcard& wildcard, const std::vector<char>& typeCodes,
                                            const std::vector<std::string>& argNames) const {
    if (wildcard.name().empty()) return;
    auto found = std::find(argNames.begin(), argNames.end(), wildcard.name());
    if (found == argNames.end()) return;
    // The position of the name is the argument's index: in "initWithID:name:" a wildcard called
    // name gets 1, wherever it stands in the URL.
    auto index = static_cast<size_t>(found - argNames.begin());
    wildcard.setArgIndex(static_cast<int>(index));
    // A selector without a colon still yields one name but has no argument, so the index can lie
    // past the codes. setArgument then leaves that wildcard out.
    if (index < typeCodes.size()) wildcard.setArgType(LTConvertArgumentType(typeCodes[index]));
}

void LTURLNavigatorPattern::analyzeProperties() {
    std::string className = classForInvocation();
    for (const Ref<LTURLWildcard>& wildcard : wildcards(false)) wildcard->deduceSelectorForClass(className);
}

// The query is not compared, so it never decides which pattern matches.
bool LTURLNavigatorPattern::matchURL(const LTParsedURL& URL) const {
    if (URL.scheme().empty() || !URL.hasHost()) return false;
    if (URL.scheme() != scheme()) return false;
    const std::vector<std::string>& components = URL.pathComponents();
    size_t count = components.empty() ? 1 : components.size();
    // Equal counts also keep components[i] in range in the loop below.
    if (count != path().size()) return false;
    if (!path().empty() && !path()[0]->match(URL.host())) return false;
    for (size_t i = 1; i < path().size(); ++i)
        if (!path()[i]->match(components[i])) return false;
    if (URL.hasFragment() || fragment()) {
        if (!URL.hasFragment() || !fragment() || !fragment()->match(URL.fragment())) return false;
    }
    return true;
}

std::weak_ordering LTURLNavigatorPattern::compareSpecificity(const LTURLNavigatorPattern& other) const {
    // The operands are swapped so that an ascending sort puts the most specific first: 5 against 3
    // compares 3 with 5 and gives less.
    return other.specificity() <=> specificity();
}

Ref<Object> LTURLNavigatorPattern::createObjectFromURL(const LTParsedURL& URL, const Dictionary* query) const {
    if (instantiatesClass()) {
        if (!selector().empty()) return invoke(LTURLTarget(targetClass_), URL, query);
        // Without a selector the class gets a plain init, and neither the URL's values nor the
        // query reach it.
        Error error("", 0);
        Ref<Object> made = ClassRegistry::shared().create(targetClass_, "init", {}, &error);
        if (!made) zlog("Not opening %s: %s", URL.absoluteString().c_str(), error.localizedDescription().c_str());
        return made;
    }
    // An object registered at a URL is what the URL gives, unless a selector
    // asks for the result of a call on it.
    Ref<Object> object = targetObject_.object();
    if (selector().empty()) return object;
    // An object that is null gives null without a call.
    if (targetObject_.isObject()) return object ? invoke(LTURLTarget(object), URL, query) : nullptr;
    return invoke(targetObject_, URL, query);
}

Ref<Object> LTURLNavigatorPattern::invoke(const LTURLTarget& target, const LTParsedURL& URL,
                                          const Dictionary* query) const {
    const std::string& text = URL.absoluteString();
    if (selector().empty()) return nullptr;
    ClassRegistry& registry = ClassRegistry::shared();
    Ref<Object> object = target.object();
    std::string owner;
    std::optional<std::vector<ClassRegistry::ArgumentKind>> kinds;
    if (target.isObject()) {
        if (!object) return nullptr;
        std::string className = LTURLExports::shared().classNameOf(*object);
        // Links may only reach exported actions of an existing object. The name returned is that
        // of the class answering the action, and both the argument lookup and the call use it.
        owner = LTURLExports::shared().classAnsweringAction(className, selector());
        if (owner.empty()) {
            zlog("Ignoring %s: %s is not a URL action of %s", text.c_str(), selector().c_str(),
                 className.empty() ? "its target" : className.c_str());
            return nullptr;
        }
        kinds = registry.methodArgumentKinds(owner, selector());
    } else {
        owner = target.className();
        kinds = registry.argumentKinds(owner, selector());
        if (!kinds) {
            zlog("Not opening %s: %s has no initialiser %s", text.c_str(), owner.c_str(), selector().c_str());
            return nullptr;
        }
    }

    Invocation invocation;
    // One slot for each argument of the method. A slot the URL does not fill keeps its default
    // Value.
    invocation.arguments.assign(kinds->size(), Value());
    if (isUniversal()) {
        // The whole URL goes first and the query second, in the order of
        // initWithNavigatorURL:query:. The size tests let a method with fewer arguments be called
        // too.
        if (!invocation.arguments.empty()) invocation.arguments[0] = Value(text);
        if (query && invocation.arguments.size() > 1) invocation.arguments[1] = Value(*query);
    } else {
        setArgumentsFromURL(URL, invocation, query);
    }
    // Checked once all arguments are in and before the call, so no method runs with a value that
    // failed to convert.
    if (!invocation.refusal.empty()) {
        zlog("Not opening %s: %s", text.c_str(), invocation.refusal.c_str());
        return nullptr;
    }

    Error error("", 0);
    Ref<Object> result = object ? registry.perform(object, owner, selector(), std::move(invocation.arguments), &error)
                                : registry.create(owner, selector(), std::move(invocation.arguments), &error);
    // A null result with error code 0 is not logged, since a call may simply have nothing to
    // return.
    if (!result && error.code() != 0)
        zlog("Not opening %s: %s", text.c_str(), error.localizedDescription().c_str());
    return result;
}

void LTURLNavigatorPattern::setArgumentsFromURL(const LTParsedURL& URL, Invocation& invocation,
                                                const Dictionary* query) const {
    int remaining = argumentCount_;
    std::optional<Dictionary> leftover;
    // Works on a copy, since values from the URL are added and the caller's dictionary must not
    // change.
    if (query) leftover = *query;

    const std::vector<std::string>& components = URL.pathComponents();
    for (size_t i = 0; i < path().size(); ++i) {
        // The host is read apart from the components, so only later parts need this bound.
        if (i > 0 && i >= components.size()) break;
        if (setArgument(i == 0 ? URL.host() : components[i], *path()[i], invocation)) --remaining;
    }
    for (auto& [name, value] : URL.queryDictionary()) {
        const std::vector<QueryPart>& parts = LTURLPattern::query();
        const auto& key = name;  // not every compiler lets a lambda capture a structured binding
        auto part = std::find_if(parts.begin(), parts.end(), [&](const QueryPart& p) { return p.first == key; });
        if (part != parts.end()) {
            if (setArgument(std::string(value.string()), *part->second, invocation)) --remaining;
        } else {
            if (!leftover) leftover.emplace();
            leftover->set(name, std::move(value));
        }
    }
    // When every argument is claimed, the leftover values are dropped. A count above 0 also means
    // argumentCount_ is at least 1, so the index below cannot be negative.
    if (remaining > 0 && leftover && !leftover->empty()) {
        auto last = static_cast<size_t>(argumentCount_ - 1);
        if (last < invocation.arguments.size()) invocation.arguments[last] = Value(std::move(*leftover));
    }
    // Comes after the leftovers are placed, so a fragment does not lower the count, and it
    // overwrites them if it fills the last argument.
    if (URL.hasFragment() && fragment()) setArgument(URL.fragment(), *fragment(), invocation);
}

bool LTURLNavigatorPattern::setArgument(const std::string& text, const LTURLPatternText& part,
                                        Invocation& invocation) const {
    // Returns true when the part claims an argument, even if its text is refused. Literal parts,
    // and wildcards without an argument of the method, claim none.
    const auto* wildcard = dynamic_cast<const LTURLWildcard*>(&part);
    if (!wildcard || wildcard->argIndex() == LTURLWildcard::NotFound || wildcard->argIndex() >= argumentCount_)
        return false;
    // The argument has no known type, so it counts as claimed but its slot keeps the default.
    if (wildcard->argType() == LTURLArgumentType::None) return true;
    std::optional<Value> value = typedValue(text, wildcard->argType());
    if (!value) {
        // Only the first refusal is kept, so the log names the first text that failed.
        if (invocation.refusal.empty())
            invocation.refusal = format("\"%s\" for %s is not %s", text.c_str(), wildcard->name().c_str(),
                                        kindName(wildcard->argType()));
        return true;
    }
    auto index = static_cast<size_t>(wildcard->argIndex());
    // The index dates from compile(), while the slots are sized at the call, so the range is
    // tested again.
    if (index < invocation.arguments.size()) invocation.arguments[index] = std::move(*value);
    return true;
}

} // namespace zd
