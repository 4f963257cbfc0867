/*
 * Builds URL text from an object's properties. compile() must run before generation, because it
 * parses the pattern and binds the wildcards to properties of the target class; each path and
 * query part then converts one property of the object.
 */
#include "lattice/navigator/LTURLGeneratorPattern.h"

namespace zd {

void LTURLGeneratorPattern::compile() {
    compileURL();
    for (const Ref<LTURLWildcard>& wildcard : wildcards(false)) wildcard->deduceSelectorForClass(targetClass_);
}

std::string LTURLGeneratorPattern::generateURLFromObject(const Ref<Object>& object) const {
    // "zd:/" joined to the parts with "/" gives "zd://host/part".
    std::string URL = scheme() + ":/";
    for (const Ref<LTURLPatternText>& part : path()) URL += "/" + part->convertPropertyOfObject(object);
    std::string pairs;
    for (const auto& [name, part] : query()) {
        if (!pairs.empty()) pairs += "&";
        pairs += name + "=" + part->convertPropertyOfObject(object);
    }
    if (!query().empty()) URL += "?" + pairs;
    return URL;
}

} // namespace zd
