/*
 * Rewrites loose markup as one well-formed XML element in a single pass from left to right. run()
 * hands each position to the handler for references, for "<" or for plain text; each appends to
 * the shared output and returns the index after what it consumed, which must lie past where it
 * began or the loop would not end. A stack of open element names ties the tags together: start
 * tags push, an end tag pops down to its match, and run() closes what remains before it ends the
 * wrapper. CDATA sections and attribute values reuse the escaping of plain text.
 */
#include "lattice/core/detail/XMLReadyMarkup.h"

#include "core/codecs/detail/UTF8.h"
#include "lattice/core/LTEntityTables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zd::detail {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
// The wrapper supplies the single root element XML demands, even for empty markup. It is not
// pushed on open_, so a "</x>" in the markup cannot close it.
constexpr std::string_view kWrapper = "x";
constexpr size_t kMaxNameLength = 64;

// HTML elements that never have content, so never an end tag.
constexpr std::array<std::string_view, 14> kEmptyElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isNameChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '_' || c == '.' || c == ':'; }

bool isXMLChar(char32_t c) { return LTEntityTables::isDocumentCharacter(c); }

// Holds a view of the markup and a reference to the table, so both must outlive it. run() moves
// the output away, so one converter serves one call.
class Converter {
public:
    Converter(std::string_view markup, const LTEntityTables& entities, XMLReadyOptions options)
        : in_(markup), entities_(entities), options_(options) {
        // Room for the markup, an eighth more for escapes and 16 bytes for the wrapper: 800 bytes
        // reserve 916. It only saves reallocations; the string still grows when escapes need more.
        out_.reserve(markup.size() + markup.size() / 8 + 16);
    }

    std::string run() {
        out_ += "<";
        out_ += kWrapper;
        out_ += ">";
        size_t i = 0;
        while (i < in_.size()) {
            char c = in_[i];
            if (c == '&')
                i = reference(i);
            else if (c == '<')
                i = markup(i);
            else
                i = text(i);
        }
        while (!open_.empty()) closeTop();
        out_ += "</";
        out_ += kWrapper;
        out_ += ">";
        return std::move(out_);
    }

private:
    // One character of text at i, escaped or replaced as XML needs.
    size_t text(size_t i) {
        auto c = static_cast<unsigned char>(in_[i]);
        if (c < 0x80) {
            // run() routes "<" and "&" elsewhere. The "<" branch serves CDATA and attribute
            // values, the "&" branch CDATA.
            if (c == '<')
                out_ += "&#60;";
            else if (c == '&')
                out_ += "&#38;";
            else if (c == '>')
                out_ += "&#62;"; // "]]>" may not stand in text
            else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out_ += kReplacement;
            else
                out_ += static_cast<char>(c);
            return i + 1;
        }
        size_t next = i;
        char32_t code = nextCodePoint(in_, next);
        // A valid character from 0x80 up takes at least two bytes, so an advance of one marks a
        // broken sequence. The second test catches characters that decode but that XML bars, such
        // as U+FFFE.
        if (next - i == 1 || !isXMLChar(code))
            out_ += kReplacement;
        else
            out_.append(in_.substr(i, next - i));
        return next;
    }

    // "&name;", "&#123;" or "&#x7B;" at i; anything else leaves the "&" as text.
    size_t reference(size_t i) {
        const LTEntityTables::Reference found = entities_.referenceAt(in_.substr(i));
        if (!found.length) {
            // Only the "&" is consumed; what follows it is read again as ordinary markup.
            out_ += "&#38;";
            return i + 1;
        }
        if (!found.named) {
            // Written anew in decimal: XML knows no "&#X".
            out_ += "&#" + std::to_string(found.code) + ";";
        } else if (*found.named == "&") {
            // A replacement that is itself markup must be escaped again: "&lt;b" written out as
            // "<b" would start a tag in the reader.
            out_ += "&#38;";
        } else if (*found.named == "<") {
            out_ += "&#60;";
        } else if (*found.named == ">") {
            out_ += "&#62;";
        } else if (*found.named == "\"") {
            out_ += "&#34;"; // may stand inside an attribute value
        } else {
            out_ += *found.named;
        }
        return i + found.length;
    }

    // Whatever starts with "<" at i.
    size_t markup(size_t i) {
        std::string_view rest = in_.substr(i);
        // The order matters: comments and CDATA sections also begin with "<!", and the general
        // case below would end them at the first ">" they contain.
        if (rest.starts_with("<!--")) return skipPast(i + 4, "-->");
        if (rest.starts_with("<![CDATA[")) return cdata(i + 9);
        if (rest.starts_with("<!") || rest.starts_with("<?")) return skipPast(i + 2, ">");
        if (rest.starts_with("</") && rest.size() > 2 && isAsciiLetter(rest[2])) return endTag(i);
        if (rest.size() > 1 && isAsciiLetter(rest[1])) return startTag(i);
        // No letter follows, as in "a < b" or "<3", so the "<" is text.
        out_ += "&#60;";
        return i + 1;
    }

    size_t skipPast(size_t from, std::string_view end) {
        size_t found = in_.find(end, from);
        // Without an end marker, the rest of the input is dropped.
        return found == std::string_view::npos ? in_.size() : found + end.size();
    }

    size_t cdata(size_t from) {
        size_t end = in_.find("]]>", from);
        size_t stop = end == std::string_view::npos ? in_.size() : end;
        // Only text() is used here, not reference(), so "&amp;" inside a CDATA section stays those
        // five characters.
        for (size_t i = from; i < stop;) i = text(i);
        return end == std::string_view::npos ? in_.size() : end + 3;
    }

    // The tag's name from p on, lower case, with ":" (a prefix no namespace
    // declares) made a plain name character. Names only pair start and end
    // tags, so a long one is cut rather than handed to the reader, which
    // refuses very long names.
    std::string nameAt(size_t& p) const {
        std::string name;
        while (p < in_.size() && isNameChar(in_[p])) {
            char c = in_[p++];
            // Characters past the limit are consumed but not stored, so p still ends after the
            // whole name, and a start tag and its end tag are cut at the same place.
            if (name.size() < kMaxNameLength)
                name += c == ':' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return name;
    }

    // The position of the ">" that ends the tag begun at i, outside quoted
    // attribute values; failing that, the first ">" at all; npos when none.
    size_t tagEnd(size_t i) const {
        char quote = 0;
        for (size_t p = i + 1; p < in_.size(); ++p) {
            char c = in_[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return p;
            }
        }
        // Reached with a quote still open, as in <b title="x>text. Without this second search the
        // tag would count as cut off and take the text after it along.
        return in_.find('>', i + 1);
    }

    size_t startTag(size_t i) {
        size_t p = i + 1;
        std::string name = nameAt(p);
        size_t end = tagEnd(i);
        if (end == std::string_view::npos) return in_.size(); // a tag cut off by the end of the text
        // nameAt() has lowered the name, so "<BR>" is found in the list too.
        bool empty = in_[end - 1] == '/' ||
                     std::find(kEmptyElements.begin(), kEmptyElements.end(), name) != kEmptyElements.end();
        size_t attributesEnd = empty && in_[end - 1] == '/' ? end - 1 : end;
        // Empty elements never join open_, so they are written at any depth. When a start tag is
        // dropped at the limit, the text behind it is still read.
        if (empty || open_.size() < kMaxOpenElements) {
            out_ += "<" + name;
            if (options_.keepAttributes) attributes(p, attributesEnd);
            out_ += empty ? "/>" : ">";
            if (!empty) open_.push_back(std::move(name));
        }
        return end + 1;
    }

    // The attributes between p and end, written after the tag's name.
    void attributes(size_t p, size_t end) {
        std::vector<std::string> seen;
        while (p < end) {
            if (!isAsciiLetter(in_[p]) && in_[p] != '_') {
                ++p;
                continue;
            }
            // nameAt() knows nothing of `end`, but the character there is "/" or ">", neither of
            // them a name character, so it stops in time.
            std::string name = nameAt(p);
            while (p < end && isSpace(in_[p])) ++p;
            // Equal positions mean an empty value, which is what a bare name such as "checked"
            // keeps.
            size_t valueStart = p, valueEnd = p;
            if (p < end && in_[p] == '=') {
                ++p;
                while (p < end && isSpace(in_[p])) ++p;
                if (p < end && (in_[p] == '"' || in_[p] == '\'')) {
                    char quote = in_[p++];
                    valueStart = p;
                    while (p < end && in_[p] != quote) ++p;
                    valueEnd = p;
                    // The closing quote can be missing when tagEnd() fell back to the first ">";
                    // the value then runs up to `end`.
                    if (p < end) ++p;
                } else {
                    valueStart = p;
                    while (p < end && !isSpace(in_[p])) ++p;
                    valueEnd = p;
                }
            }
            // Tested only now, when p is already past the value. Names compare as nameAt() made
            // them, so "ID" repeats "id".
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue; // XML refuses a repeated name
            out_ += " " + name + "=\"";
            for (size_t i = valueStart; i < valueEnd;) {
                if (in_[i] == '&')
                    i = reference(i);
                else if (in_[i] == '"')
                    out_ += "&#34;", ++i;
                else
                    i = text(i);
            }
            out_ += "\"";
            seen.push_back(std::move(name));
        }
    }

    size_t endTag(size_t i) {
        size_t p = i + 2;
        std::string name = nameAt(p);
        size_t end = in_.find('>', p);
        // Searching from the top finds the innermost element of that name. "</br>" finds none, as
        // empty elements are never pushed, and writes nothing.
        auto found = std::find(open_.rbegin(), open_.rend(), name);
        if (found != open_.rend()) {
            // With p, b and i open, "</b>" is found one step below the top: rend() - found is 2,
            // so keep is 1, and i and then b are closed while p stays open.
            size_t keep = static_cast<size_t>(open_.rend() - found) - 1;
            while (open_.size() > keep) closeTop();
        }
        return end == std::string_view::npos ? in_.size() : end + 1;
    }

    // open_ must not be empty; both callers check its size before each call.
    void closeTop() {
        out_ += "</" + open_.back() + ">";
        open_.pop_back();
    }

    std::string_view in_;
    const LTEntityTables& entities_;
    XMLReadyOptions options_;
    std::string out_;
    // Elements written but not yet closed, outermost first, at most kMaxOpenElements of them.
    std::vector<std::string> open_;
};

} // namespace

std::string xmlReadyMarkup(std::string_view markup, const LTEntityTables& entities, XMLReadyOptions options) {
    return Converter(markup, entities, options).run();
}

} // namespace zd::detail
