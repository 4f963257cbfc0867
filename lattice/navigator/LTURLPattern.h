// LTURLPattern: the compiled form of a registered path such as
// "zd://threadTableView/(initWithThreadID:)".
//
// compileURL() splits the pattern text into parts (the host, each path
// component, each query value, the fragment), each a literal or a wildcard,
// and scores the pattern's specificity: 2 per literal, 1 per wildcard, so
// the map tries "zd://a/b" before "zd://a/(x)". The selector is the
// initialiser or URL action the pattern calls; when none is given it is
// worked out from the wildcards' names ("initWithThreadID:").
#pragma once

#include "lattice/navigator/LTURLPatternText.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {

class LTURLWildcard;

class LTURLPattern : public Object {
public:
    using QueryPart = std::pair<std::string, Ref<LTURLPatternText>>;

    const std::string& URL() const { return URL_; }
    void setURL(std::string URL) { URL_ = std::move(URL); }
    const std::string& scheme() const { return scheme_; }
    int specificity() const { return specificity_; }
    // Empty when there is none.
    const std::string& selector() const { return selector_; }
    void setSelector(std::string selector) { selector_ = std::move(selector); }

    // Part 0 is the host, then one part per path component.
    const std::vector<Ref<LTURLPatternText>>& path() const { return path_; }
    // In the order the pattern text names them.
    const std::vector<QueryPart>& query() const { return query_; }
    const Ref<LTURLPatternText>& fragment() const { return fragment_; }

    // The class whose initialisers or URL actions the pattern calls; empty
    // when there is none.
    virtual std::string classForInvocation() const { return {}; }

    void compileURL();
    Ref<LTURLPatternText> parseText(std::string_view text);
    void parsePathComponent(std::string_view component);
    void parseParameter(std::string name, std::string_view value);
    // Sets the selector only when the class (if any) answers it.
    void setSelectorIfPossible(const std::string& selector);
    // "initWithA:b:" from the names initWithA and b.
    void setSelectorWithNames(const std::vector<std::string>& names);

protected:
    // Every wildcard of the path, then of the query, then the fragment.
    std::vector<Ref<LTURLWildcard>> wildcards(bool withFragment) const;

private:
    std::string URL_;
    std::string scheme_;
    std::vector<Ref<LTURLPatternText>> path_;
    std::vector<QueryPart> query_;
    Ref<LTURLPatternText> fragment_;
    int specificity_ = 0;
    std::string selector_;
};

// Whether the class answers the selector: one of its initialisers (class
// registry) or a URL action of it or an ancestor (LTURLExports).
bool LTClassAnswersSelector(std::string_view className, std::string_view selector);

} // namespace zd
