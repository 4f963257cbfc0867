/*
 * Turns bracket code into markup or into a plain one-line preview, with readTag as the common tag
 * reader. The Renderer alternates between escaping a run of text and handing a bracket to
 * handleTag, which says how many characters it used. A stack of open tags keeps the output
 * properly nested even when the source is not. What cannot be used as a tag is shown as typed,
 * while the preview drops anything shaped like a tag. Filling in the server's origin is a separate
 * text replacement that neither of them calls.
 */
#include "tools/demo-forum/detail/BBCode.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace zd::demo {

namespace {

// The argument is kept as typed, so it must be escaped or checked before it goes into markup.
struct Tag {
    std::string name; // lower case, without "/"
    std::string argument;
    bool closing = false;
    size_t length = 0; // of the whole "[...]"
};

// Checks the shape alone; whether a name is known is left to the caller. "[quote=Ann]" gives name
// "quote", argument "Ann" and length 11.
std::optional<Tag> readTag(std::string_view text) {
    // text starts at '['
    size_t end = text.find(']');
    // A closing bracket more than 200 characters on does not count, so a tag with a very long
    // address is treated as text.
    if (end == std::string_view::npos || end > 200) return std::nullopt;
    std::string_view inner = text.substr(1, end - 1);
    Tag tag;
    tag.length = end + 1;
    if (inner.starts_with('/')) {
        tag.closing = true;
        inner.remove_prefix(1);
    }
    size_t equals = inner.find('=');
    std::string_view name = inner.substr(0, equals);
    // Turns down "[]", "[/]" and "[=x]" as well as long words in brackets.
    if (name.empty() || name.size() > 10) return std::nullopt;
    for (char c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
        tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (equals != std::string_view::npos) {
        if (tag.closing) return std::nullopt;
        std::string_view argument = inner.substr(equals + 1);
        // Quote marks come off as a pair; the size test keeps a lone one from counting as both
        // ends.
        if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
            argument = argument.substr(1, argument.size() - 2);
        tag.argument = argument;
    }
    return tag;
}

// Apostrophes pass unchanged, so attributes built with this must stand in double quotes.
void escapeInto(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

bool isWebAddress(std::string_view address) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    bool printable = std::none_of(address.begin(), address.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>';
    });
    return printable && (startsWithNoCase("http://") || startsWithNoCase("https://"));
}

// Exactly "#" and six hex digits, which is why the renderer can put the value into an attribute
// without escaping it.
bool isColour(std::string_view value) {
    return value.size() == 7 && value[0] == '#' &&
           std::all_of(value.begin() + 1, value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Where "[/name]" closes, from text's start, or npos.
size_t findClosing(std::string_view text, std::string_view name) {
    // The first matching close wins; an opening tag of the same name in between is not counted.
    for (size_t at = text.find("[/"); at != std::string_view::npos; at = text.find("[/", at + 2)) {
        auto tag = readTag(text.substr(at));
        if (tag && tag->closing && tag->name == name) return at;
    }
    return std::string_view::npos;
}

// Good for one run, which moves the result out.
class Renderer {
public:
    explicit Renderer(Flavour flavour) : html_(flavour == Flavour::Html) {}

    RenderedText run(std::string_view source) {
        size_t at = 0;
        while (at < source.size()) {
            size_t bracket = source.find('[', at);
            // With no bracket left, the length is larger than what remains and substr takes the
            // rest.
            appendText(source.substr(at, bracket - at));
            if (bracket == std::string_view::npos) break;
            // handleTag uses at least one character, so the loop moves forward.
            at = bracket + handleTag(source.substr(bracket));
        }
        while (!open_.empty()) closeTop();
        return std::move(result_);
    }

private:
    // Returns how many characters of text were consumed.
    size_t handleTag(std::string_view text) {
        auto tag = readTag(text);
        if (!tag) return literal(text);
        if (tag->closing) {
            // Tags opened inside the one being closed are closed first: "[b][i]x[/b]" gives
            // "<b><i>x</i></b>", and a later "[/i]" then matches nothing and is shown as text.
            auto it = std::find(open_.rbegin(), open_.rend(), tag->name);
            if (it == open_.rend()) return literal(text);
            while (open_.back() != tag->name) closeTop();
            closeTop();
            return tag->length;
        }
        const std::string& name = tag->name;
        if (name == "b" || name == "i") return open(*tag, "<" + name + ">");
        // Writes no markup, but goes on the stack so that its closing tag is swallowed too.
        if (name == "u") return open(*tag, "");
        if (name == "spoiler") return open(*tag, html_ ? "<div class=\"spoiler\">" : "<spoiler>");
        if (name == "color") {
            if (!isColour(tag->argument)) return literal(text);
            return open(*tag, html_ ? "<span style=\"color:" + tag->argument + "\">"
                                    : "<color color=\"" + tag->argument + "\">");
        }
        if (name == "quote") {
            // The box style stops at 2 while the depth counts on, so a fourth nested quote is
            // "quoted2" and closing tags still balance.
            int level = std::min(quoteDepth_, 2);
            ++quoteDepth_;
            std::string opening = "<div class=\"quoted" + std::to_string(level) + "\">";
            if (!tag->argument.empty()) {
                opening += "<b>";
                escapeInto(opening, tag->argument);
                opening += " wrote:</b>";
                opening += html_ ? "<br/>" : "\n";
            }
            return open(*tag, opening);
        }
        if (name == "url" || name == "img") return addressTag(*tag, text);
        return literal(text);
    }

    // Takes the whole element up to its closing tag at once, so it never enters the stack, and
    // tags inside a link's label appear as text.
    size_t addressTag(const Tag& tag, std::string_view text) {
        std::string_view rest = text.substr(tag.length);
        size_t closing = findClosing(rest, tag.name);
        if (closing == std::string_view::npos) return literal(text);
        std::string_view content = rest.substr(0, closing);
        size_t consumed = tag.length + closing + tag.name.size() + 3;
        std::string_view address = tag.argument.empty() ? content : std::string_view(tag.argument);
        // With any other kind of address the content stays as plain text and the tags vanish.
        if (!isWebAddress(address)) {
            appendText(content);
            return consumed;
        }
        if (tag.name == "img") {
            result_.markup += "<img src=\"";
            escapeInto(result_.markup, address);
            result_.markup += "\"/>";
            // The list holds the address unescaped, unlike the markup.
            result_.images.emplace_back(address);
        } else {
            result_.markup += "<a href=\"";
            escapeInto(result_.markup, address);
            result_.markup += "\">";
            appendText(content);
            result_.markup += "</a>";
        }
        return consumed;
    }

    // A name pushed here needs a matching branch in closeTop if its opening markup has to be
    // closed.
    size_t open(const Tag& tag, const std::string& opening) {
        result_.markup += opening;
        open_.push_back(tag.name);
        return tag.length;
    }

    void closeTop() {
        // This refers into the stack, so the pop must come last.
        const std::string& name = open_.back();
        if (name == "b" || name == "i") result_.markup += "</" + name + ">";
        else if (name == "spoiler") result_.markup += html_ ? "</div>" : "</spoiler>";
        else if (name == "color") result_.markup += html_ ? "</span>" : "</color>";
        else if (name == "quote") {
            result_.markup += "</div>";
            --quoteDepth_;
        }
        open_.pop_back();
    }

    // Uses up just the bracket, so that a tag further on is still found: "[x[b]" shows "[x" and
    // then opens bold.
    size_t literal(std::string_view) {
        result_.markup += '[';
        return 1;
    }

    void appendText(std::string_view run) {
        if (!html_) {
            escapeInto(result_.markup, run);
            return;
        }
        // The bound includes the end: after a final newline one more round sees an empty rest and
        // stops.
        for (size_t at = 0; at <= run.size();) {
            size_t newline = run.find('\n', at);
            escapeInto(result_.markup, run.substr(at, newline - at));
            if (newline == std::string_view::npos) break;
            result_.markup += "<br/>";
            at = newline + 1;
        }
    }

    bool html_;
    RenderedText result_;
    std::vector<std::string> open_;
    // Equals the number of "quote" entries in open_.
    int quoteDepth_ = 0;
};

void appendCodePoints(std::string& out, std::string_view text, size_t& budget, bool& cut) {
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The first byte of a UTF-8 sequence tells its length; a stray byte counts as one
        // character.
        size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xe ? 3 : lead >> 3 == 0x1e ? 4 : 1;
        // Tested before copying, so text that fits exactly is not marked as cut: with a budget of
        // 3, "abc" is whole and "abcd" is cut.
        if (budget == 0) {
            cut = true;
            return;
        }
        out.append(text.substr(i, length));
        i += length;
        --budget;
    }
}

} // namespace

RenderedText renderBBCode(std::string_view source, Flavour flavour) { return Renderer(flavour).run(source); }

std::string previewText(std::string_view source, size_t maxCharacters) {
    std::string plain;
    int quoteDepth = 0;
    for (size_t at = 0; at < source.size();) {
        if (source[at] == '[') {
            if (auto tag = readTag(source.substr(at))) {
                // A closing tag without an open quote leaves the depth at 0, so it cannot hide or
                // reveal later text.
                if (tag->name == "quote") quoteDepth += tag->closing ? (quoteDepth > 0 ? -1 : 0) : 1;
                // Here the content is an address, not words, so it is skipped. A link with an
                // argument keeps its label.
                if ((tag->name == "img" || (tag->name == "url" && tag->argument.empty())) && !tag->closing) {
                    size_t closing = findClosing(source.substr(at + tag->length), tag->name);
                    if (closing != std::string_view::npos) {
                        // Lands on the closing tag, which the next round reads and drops.
                        at += tag->length + closing;
                        continue;
                    }
                }
                at += tag->length;
                continue;
            }
        }
        char c = source[at++];
        // Quoted text is passed over one character at a time, so that tags inside it still change
        // the depth.
        if (quoteDepth > 0) continue;
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        // Folds runs of blanks into one and drops leading ones, before the length is counted.
        if (c == ' ' && (plain.empty() || plain.back() == ' ')) continue;
        plain += c;
    }
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    std::string out;
    size_t budget = maxCharacters;
    bool cut = false;
    appendCodePoints(out, plain, budget, cut);
    if (cut) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // The dots come on top of the limit: "one two three" cut to 4 is "one ", which becomes
        // "one...".
        out += "...";
    }
    return out;
}

std::string escapedHTML(std::string_view text) {
    std::string out;
    escapeInto(out, text);
    return out;
}

std::string expandOrigin(std::string_view source, std::string_view origin) {
    constexpr std::string_view token = "{origin}";
    std::string out;
    out.reserve(source.size() + 64);
    size_t at = 0;
    for (size_t found = source.find(token); found != std::string_view::npos; found = source.find(token, at)) {
        out.append(source.substr(at, found - at));
        out.append(origin);
        // Continues behind the token, so the inserted origin is not searched again.
        at = found + token.size();
    }
    out.append(source.substr(at));
    return out;
}

} // namespace zd::demo
