/*
 * Keeps the process-wide list of theme kinds, finds and makes themes by name, and applies and
 * archives them. Concrete themes add their kind during static initialization; lookups work on a
 * copy of the list taken under the lock. A second, fixed table lists the graph classes a theme may
 * name, and both setGraphClass and makeGraphOfClass consult it. An archive holds just the two
 * names, so decoding looks the kind up again.
 */
#include "charts/CHTheme.h"

#include "charts/CHExceptions.h"
#include "charts/CHGraph.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHXYGraph.h"
#include "charts/detail/CHThemeRegistrations.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zd {

namespace {

// Holds plain pointers and owns nothing: a registered Class must outlive its use, as the themes'
// static ones do.
struct Registry {
    std::mutex lock;
    std::vector<const CHTheme::Class*> classes;
};

Registry& registry() {
    // Built on first use, because theme files may register before this file's own statics are
    // initialized; their order across files is unspecified.
    static Registry shared;
    return shared;
}

// The themes register themselves from their own files; a static library
// leaves out a file nothing names, so the registry names each one here.
bool themesLinked() {
    // A theme added in a new file needs its flag here as well.
    static const bool linked = detail::slateThemeRegistered && detail::plainBlackThemeRegistered &&
                               detail::plainWhiteThemeRegistered && detail::stocksThemeRegistered &&
                               detail::darkGradientThemeRegistered;
    return linked;
}

std::vector<const CHTheme::Class*> registeredClasses() {
    (void)themesLinked();
    Registry& shared = registry();
    std::lock_guard<std::mutex> guard(shared.lock);
    // Returns a copy, so callers can sort it or run a kind's make function without holding the
    // lock.
    return shared.classes;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

// The graph classes a theme can make, by archive name. CHGraph itself is
// abstract and not among them.
struct GraphKind {
    const char* name;
    Ref<CHGraph> (*make)(CGRect frame);
};
// A graph class without a row here is refused by setGraphClass and dropped when a theme is
// decoded.
constexpr GraphKind GraphKinds[] = {
    {"CHXYGraph", [](CGRect frame) -> Ref<CHGraph> { return CHXYGraph::graphWithFrame(frame); }},
};

const GraphKind* graphKind(std::string_view name) {
    for (const GraphKind& kind : GraphKinds)
        if (name == kind.name) return &kind;
    return nullptr;
}

const bool coderRegistered = [] {
    NSCoder::registerClass("CHTheme", [](NSCoder& coder) -> Ref<Object> { return CHTheme::initWithCoder(coder); });
    return true;
}();

} // namespace

const CHTheme::Class& CHTheme::themeClass() const {
    static const Class base{"CHTheme", [] { return make<CHTheme>(); }};
    return base;
}

Ref<CHTheme> CHTheme::themeNamed(std::string_view name) {
    for (const Class* kind : registeredClasses())
        if (kind->name == name) return kind->make();
    return nullptr;
}

void CHTheme::registerTheme(const Class& themeClass) {
    Registry& shared = registry();
    std::lock_guard<std::mutex> guard(shared.lock);
    // Compares addresses, not names. A different kind with a name already taken is accepted, and
    // themeNamed goes on returning the earlier one.
    if (std::find(shared.classes.begin(), shared.classes.end(), &themeClass) != shared.classes.end())
        CHRaise(CHExceptionName, "Theme class already registered: " + themeClass.name);
    shared.classes.push_back(&themeClass);
}

std::vector<const CHTheme::Class*> CHTheme::themeClasses() {
    std::vector<const Class*> classes = registeredClasses();
    // Sorts the copy, leaving the registration order that themeNamed relies on. Names that differ
    // just in case, such as "Slate" and "slate", keep that order between them.
    std::stable_sort(classes.begin(), classes.end(),
                     [](const Class* a, const Class* b) { return lowered(a->name) < lowered(b->name); });
    return classes;
}

void CHTheme::setGraphClass(std::string_view className) {
    if (className == graphClass_) return;
    // Checked before the assignment, so a refused name leaves the old class in place.
    if (!graphKind(className)) CHRaise(CHExceptionName, "Invalid graph class for theme; must be a subclass of CHGraph");
    graphClass_ = std::string(className);
}

Ref<CHGraph> CHTheme::makeGraphOfClass(const std::string& className, CGRect frame) {
    const GraphKind* kind = graphKind(className);
    return kind ? kind->make(frame) : nullptr;
}

void CHTheme::applyThemeToGraph(CHGraph& graph) {
    applyThemeToBackground(graph);
    if (const Ref<CHPlotAreaFrame>& frame = graph.plotAreaFrame()) applyThemeToPlotArea(*frame);
    if (Ref<CHAxisSet> axes = graph.axisSet()) applyThemeToAxisSet(*axes);
}

void CHTheme::encodeWithCoder(NSCoder& coder) const {
    (void)coderRegistered;
    // The display name identifies the theme in archives, so renaming a kind stops older archives
    // from finding it.
    coder.encodeValue(name(), "CHTheme.name");
    coder.encodeValue(graphClass_, "CHTheme.graphClass");
}

Ref<CHTheme> CHTheme::initWithCoder(NSCoder& coder) {
    Ref<CHTheme> theme = themeNamed(coder.decodeValue("CHTheme.name").stringValue());
    if (!theme) return nullptr;
    std::string graphClass = coder.decodeValue("CHTheme.graphClass").stringValue();
    // An unknown stored class is skipped here, since setGraphClass would raise; the theme still
    // comes back, with its graph class unset.
    if (graphKind(graphClass)) theme->setGraphClass(graphClass);
    return theme;
}

} // namespace zd
