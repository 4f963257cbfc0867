/*
 * Compiles a pattern's text into literal and wildcard parts, scores how specific it is, and checks
 * a proposed selector against the target class. compileURL passes the host, path, query values and
 * fragment through parseText, which builds each part and raises the score. Parts and score add to
 * what is already there, so a pattern is compiled once.
 */
#include "lattice/navigator/LTURLPattern.h"

#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLExports.h"

namespace zd {

bool LTClassAnswersSelector(std::string_view className, std::string_view selector) {
    return ClassRegistry::shared().hasInitializer(className, selector) ||
           !LTURLExports::shared().classAnsweringAction(className, selector).empty();
}

Ref<LTURLPatternText> LTURLPattern::parseText(std::string_view text) {
    size_t n = text.size();
    // The length test comes first because front() and back() need non-empty text. "()" gives a
    // wildcard with an empty name.
    if (n > 1 && text.front() == '(' && text.back() == ')') {
        ++specificity_;
        std::string_view inner = text.substr(1, n - 2);
        if (n > 3 && inner.back() == ':') inner.remove_suffix(1);
        return make<LTURLWildcard>(std::string(inner));
    }
    specificity_ += 2;
    return make<LTURLLiteral>(std::string(text));
}

void LTURLPattern::parsePathComponent(std::string_view component) { path_.push_back(parseText(component)); }

void LTURLPattern::parseParameter(std::string name, std::string_view value) {
    Ref<LTURLPatternText> part = parseText(value);
    // A repeated name replaces the earlier part in place, so the query keeps its order.
    for (QueryPart& existing : query_) {
        if (existing.first == name) {
            existing.second = std::move(part);
            return;
        }
    }
    query_.emplace_back(std::move(name), std::move(part));
}

void LTURLPattern::compileURL() {
    std::optional<LTParsedURL> url = LTParsedURL::parse(URL_);
    if (!url) return;
    scheme_ = url->scheme();
    if (url->hasHost()) {
        parsePathComponent(url->host());
        for (const std::string& component : url->pathComponents())
            if (component != "/") parsePathComponent(component);
    }
    if (url->hasQuery())
        for (const auto& [name, value] : url->queryDictionary()) parseParameter(name.str(), std::string(value.string()));
    if (url->hasFragment()) fragment_ = parseText(url->fragment());
}

void LTURLPattern::setSelectorIfPossible(const std::string& selector) {
    std::string className = classForInvocation();
    // A refused selector leaves the earlier one in place.
    if (className.empty() || LTClassAnswersSelector(className, selector)) selector_ = selector;
}

void LTURLPattern::setSelectorWithNames(const std::vector<std::string>& names) {
    std::string selector;
    for (const std::string& name : names) selector += name + ":";
    setSelectorIfPossible(selector);
}

std::vector<Ref<LTURLWildcard>> LTURLPattern::wildcards(bool withFragment) const {
    std::vector<Ref<LTURLWildcard>> found;
    auto add = [&](const Ref<LTURLPatternText>& part) {
        // The list shares the pattern's own wildcards, so a change to one changes the pattern.
        if (auto wildcard = cast<LTURLWildcard>(part)) found.push_back(std::move(wildcard));
    };
    for (const Ref<LTURLPatternText>& part : path_) add(part);
    for (const QueryPart& part : query_) add(part.second);
    if (withFragment && fragment_) add(fragment_);
    return found;
}

} // namespace zd
