#include "platform/graphics/detail/BidiState.h"

#include "platform/graphics/HardBreak.h"

#include <fribidi.h>

#include <algorithm>
#include <array>

namespace zd::detail {

namespace {

// The deepest level an embedding or isolate may open (X1: max_depth).
constexpr int kMaxDepth = 125;
// Controls past the deepest level matter only to as many closing ones as
// a window holds; a prefix repeats no more of them than this.
constexpr std::uint32_t kMaxOverflowWritten = 1024;

constexpr std::string_view kLRE = "\u202A", kRLE = "\u202B", kPDF = "\u202C", kLRO = "\u202D", kRLO = "\u202E";
constexpr std::string_view kLRI = "\u2066", kRLI = "\u2067", kPDI = "\u2069";
constexpr std::string_view kLRM = "\u200E", kRLM = "\u200F", kALM = "\u061C";
// Type AN, and no strong type: the side a neutral sees after it is R,
// while W2 and W7 still see the strong type before it.
constexpr std::string_view kArabicNumber = "\u0660";
// Type B: FriBidi reads no embedding control after a paragraph separator
// inside the text it is given, as it reads none after this one.
constexpr std::string_view kParagraphSeparator = "\x1C";

// One character of valid UTF-8 from `at`, which it moves past; a broken
// byte reads as U+FFFD.
char32_t decode(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
    at += length;
    return c;
}

FriBidiCharType typeOf(char32_t c) {
    static const std::array<FriBidiCharType, 128> ascii = [] {
        std::array<FriBidiCharType, 128> types{};
        for (char32_t i = 0; i < 128; ++i) types[i] = fribidi_get_bidi_type(i);
        return types;
    }();
    return c < 128 ? ascii[c] : fribidi_get_bidi_type(c);
}

bool opensIsolate(FriBidiCharType type) {
    return type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI;
}

GUnicodeScript scriptOf(char32_t c) {
    if (c < 128) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? G_UNICODE_SCRIPT_LATIN : G_UNICODE_SCRIPT_COMMON;
    return g_unichar_get_script(c);
}

bool hasScript(GUnicodeScript script) {
    return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED;
}

// Whether the characters `text` starts with that have no script of their
// own take one other than `script` from what follows them.
bool leadsIntoOtherScript(std::string_view text, GUnicodeScript script) {
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const GUnicodeScript next = scriptOf(decode(text, at));
        if (hasScript(next)) return start > 0 && next != script;
    }
    return !text.empty();
}

// Whether a character of `type` makes Pango resolve a paragraph at
// `level` rather than set it all at that level.
bool makesResolve(FriBidiCharType type, int level) {
    if (level % 2 == 0) return (type & (FRIBIDI_MASK_RTL | FRIBIDI_MASK_ARABIC | FRIBIDI_MASK_ISOLATE)) != 0;
    return FRIBIDI_IS_ISOLATE(type) || FRIBIDI_IS_NUMBER(type) || (FRIBIDI_IS_STRONG(type) && !FRIBIDI_IS_RTL(type));
}

int levelAbove(int level, bool rightToLeft) { return rightToLeft ? (level + 1) | 1 : (level + 2) & ~1; }

} // namespace

// Rules P2 and P3 for first-strong isolates, as FriBidi applies them: an
// FSI takes the direction of the first strong letter after it with as many
// isolate initiators as PDIs between them, matched or not. (FriBidi does
// not stop at the FSI's own PDI: in "FSI ! PDI LRI א PDI" the FSI finds
// the א.) One scan runs ahead of the reader for every FSI it meets, so a
// text of many FSIs is read once; it looks no further than
// kFirstStrongReach past the text, and an FSI that finds nothing is left
// to right.
class FirstStrongScan {
public:
    FirstStrongScan(std::string_view text, const BidiState::Following& following)
        : text_(text), following_(following) {}

    // Whether the FSI whose text starts at `at` in the text is right to left.
    bool rightToLeft(size_t at) {
        if (frontier_ < at) {
            frontier_ = at;
            count_ = 0;
            waiting_.clear();
            waiting_.push_back({0, at});
        }
        for (;;) {
            if (auto found = std::find_if(resolved_.begin(), resolved_.end(), [&](const auto& r) { return r.first == at; });
                found != resolved_.end()) {
                const bool right = found->second;
                resolved_.erase(found);
                return right;
            }
            char32_t c = 0;
            if (!next(c)) {
                for (const Waiting& waiting : waiting_) resolved_.push_back({waiting.at, false});
                waiting_.clear();
                continue;
            }
            const FriBidiCharType type = typeOf(c);
            if (opensIsolate(type)) {
                ++count_;
                if (type == FRIBIDI_TYPE_FSI) waiting_.push_back({count_, frontier_});
            } else if (type == FRIBIDI_TYPE_PDI) {
                --count_;
            } else if (type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL) {
                for (auto w = waiting_.begin(); w != waiting_.end();) {
                    if (w->count != count_) {
                        ++w;
                        continue;
                    }
                    resolved_.push_back({w->at, type != FRIBIDI_TYPE_LTR});
                    w = waiting_.erase(w);
                }
            }
        }
    }

private:
    struct Waiting {
        int count;
        size_t at;
    };
    // The next character at the frontier, which it moves past; false at
    // the end of the paragraph or of the reach.
    bool next(char32_t& c) {
        if (frontier_ < text_.size()) {
            c = decode(text_, frontier_);
            return true;
        }
        const size_t beyond = frontier_ - text_.size();
        if (beyond >= BidiState::kFirstStrongReach || !following_) return false;
        if (beyond >= partStart_ + part_.size()) {
            partStart_ = beyond;
            part_ = following_(beyond);
            if (part_.empty()) return false;
        }
        size_t at = beyond - partStart_;
        c = decode(part_, at);
        frontier_ = text_.size() + partStart_ + at;
        return true;
    }

    std::string_view text_;
    const BidiState::Following& following_;
    std::string_view part_; // of the following text, from partStart_
    size_t partStart_ = 0;
    size_t frontier_ = 0;   // what is read, from the text's start
    int count_ = 0;
    std::vector<Waiting> waiting_;
    std::vector<std::pair<size_t, bool>> resolved_; // not asked for yet
};

BidiState::BidiState(PangoDirection direction) : paragraphLevel_(direction == PANGO_DIRECTION_RTL ? 1 : 0) {}

BidiState::Sequence BidiState::startOf(int level) {
    // sos and eos: the direction of the higher of the levels on either side.
    return level % 2 ? Sequence{Type::R, Type::R} : Sequence{Type::L, Type::L};
}

BidiState::Chain& BidiState::chain(std::uint32_t depth) {
    if (chains_.size() <= depth)
        chains_.resize(depth + 1, Chain{.lastLevel = paragraphLevel_, .sequence = startOf(paragraphLevel_)});
    return chains_[depth];
}

void BidiState::read(std::string_view text, const Following& following) {
    // Plain ASCII after nothing but left-to-right text in a left-to-right
    // paragraph leaves all as it was (an L sees L, a number after it too),
    // but for its last letter: read at the speed of a byte scan.
    if (paragraphLevel_ == 0 && stack_.empty() && !stopped_ && overflowEmbeddings_ == 0 && overflowIsolates_ == 0 &&
        awaitingRight_.empty() && chains_.size() <= 1 &&
        (chains_.empty() || (chains_[0].lastLevel == 0 && chains_[0].sequence == startOf(0))) &&
        std::all_of(text.begin(), text.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; })) {
        if (text.empty()) return;
        Chain& here = chain(0);
        here.begun = true;
        const char last = text.back();
        here.endsNeutral = !((last | 0x20) >= 'a' && (last | 0x20) <= 'z') && !(last >= '0' && last <= '9');
        const auto letter = std::find_if(text.rbegin(), text.rend(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
        if (letter != text.rend()) scriptLetter_ = char32_t(*letter);
        return;
    }
    FirstStrongScan scan(text, following);
    for (size_t at = 0; at < text.size();) {
        const char32_t c = decode(text, at);
        const FriBidiCharType type = typeOf(c);
        // Outside every embedding and isolate, a letter, number or neutral
        // only moves its sequence on (the most of any text): read here.
        if (stack_.empty() && !stopped_ && awaitingRight_.empty() && overflowIsolates_ == 0 &&
            !FRIBIDI_IS_EXPLICIT(type) && !FRIBIDI_IS_ISOLATE(type) && type != FRIBIDI_TYPE_BS &&
            type != FRIBIDI_TYPE_NSM && type != FRIBIDI_TYPE_BN && !chains_.empty() &&
            chains_[0].lastLevel == paragraphLevel_) {
            if (!resolved_ && makesResolve(type, paragraphLevel_)) resolved_ = true;
            Chain& here = chains_[0];
            here.begun = true;
            here.endsNeutral = false;
            switch (type) {
            case FRIBIDI_TYPE_LTR: here.sequence = {Type::L, Type::L}; break;
            case FRIBIDI_TYPE_RTL: here.sequence = {Type::R, Type::R}; break;
            case FRIBIDI_TYPE_AL: here.sequence = {Type::AL, Type::R}; break;
            case FRIBIDI_TYPE_EN: here.sequence.seen = here.sequence.strong == Type::L ? Type::L : Type::R; break;
            case FRIBIDI_TYPE_AN: here.sequence.seen = Type::R; break;
            default: here.endsNeutral = true; break;
            }
            continue;
        }
        step(c, &scan, at);
    }
    // The last letter of a script, looked for from the end.
    for (size_t end = text.size(); end > 0;) {
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        size_t at = start;
        const char32_t c = decode(text, at);
        if (hasScript(scriptOf(c))) {
            scriptLetter_ = c;
            break;
        }
        end = start;
    }
}

bool BidiState::operator==(const BidiState& other) const {
    return stack_ == other.stack_ && chains_ == other.chains_ && overflowIsolates_ == other.overflowIsolates_ &&
           overflowEmbeddings_ == other.overflowEmbeddings_ && validIsolates_ == other.validIsolates_ &&
           isolateCount_ == other.isolateCount_ && awaitingRight_ == other.awaitingRight_ &&
           paragraphLevel_ == other.paragraphLevel_ && stopped_ == other.stopped_ && resolved_ == other.resolved_ &&
           scriptOf(scriptLetter_) == scriptOf(other.scriptLetter_);
}

void BidiState::place(Step& step, std::uint8_t level, std::uint32_t type) {
    Chain& here = chain(validIsolates_);
    step.level = level;
    step.before = here.lastLevel;
    if (level != here.lastLevel) {
        here.sequence = startOf(std::max(level, here.lastLevel));
        step.newRun = true;
    }
    here.begun = true;
    here.lastLevel = level;
    // P2 reads letters as they are, overridden or not.
    if (!awaitingRight_.empty() && (type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL))
        std::erase(awaitingRight_, isolateCount_);
    if (!stack_.empty() && type != FRIBIDI_TYPE_BS) {
        step.overridden = stack_.back().control == Control::LRO || stack_.back().control == Control::RLO;
        if (stack_.back().control == Control::LRO) type = FRIBIDI_TYPE_LTR;
        if (stack_.back().control == Control::RLO) type = FRIBIDI_TYPE_RTL;
    }
    // A mark (NSM) takes the type of what it follows, which is already read.
    if (type == FRIBIDI_TYPE_NSM) return;
    Sequence& sequence = here.sequence;
    here.endsNeutral = false;
    switch (type) {
    case FRIBIDI_TYPE_LTR: sequence = {Type::L, Type::L}; break;
    case FRIBIDI_TYPE_RTL: sequence = {Type::R, Type::R}; break;
    case FRIBIDI_TYPE_AL: sequence = {Type::AL, Type::R}; break;
    // W2 makes a European number after AL an Arabic one and W7 one after L
    // an L; the neutrals after a number see R (N1).
    case FRIBIDI_TYPE_EN: sequence.seen = sequence.strong == Type::L ? Type::L : Type::R; break;
    case FRIBIDI_TYPE_AN: sequence.seen = Type::R; break;
    default: here.endsNeutral = true; return;
    }
    step.typed = true;
    step.letter = type != FRIBIDI_TYPE_EN && type != FRIBIDI_TYPE_AN;
    step.seen = sequence.seen;
}

BidiState::Step BidiState::step(char32_t c, FirstStrongScan* scan, size_t after) {
    const FriBidiCharType type = typeOf(c);
    if (!resolved_ && makesResolve(type, paragraphLevel_)) resolved_ = true;
    Step step;
    switch (type) {
    case FRIBIDI_TYPE_BN: step.removed = true; return step;
    case FRIBIDI_TYPE_LRE:
    case FRIBIDI_TYPE_RLE:
    case FRIBIDI_TYPE_LRO:
    case FRIBIDI_TYPE_RLO: {
        // X2 to X5.
        step.removed = true;
        if (stopped_) return step;
        const bool rightToLeft = type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_RLO;
        const int level = levelAbove(topLevel(), rightToLeft);
        if (level <= kMaxDepth && overflowIsolates_ == 0 && overflowEmbeddings_ == 0) {
            const Control control = type == FRIBIDI_TYPE_LRE   ? Control::LRE
                                    : type == FRIBIDI_TYPE_RLE ? Control::RLE
                                    : type == FRIBIDI_TYPE_LRO ? Control::LRO
                                                               : Control::RLO;
            stack_.push_back({std::uint8_t(level), control});
        } else if (overflowIsolates_ == 0) {
            ++overflowEmbeddings_;
        }
        return step;
    }
    case FRIBIDI_TYPE_PDF:
        // X7.
        step.removed = true;
        if (stopped_ || overflowIsolates_ > 0) return step;
        if (overflowEmbeddings_ > 0) --overflowEmbeddings_;
        else if (!stack_.empty() && !stack_.back().isolate()) stack_.pop_back();
        return step;
    case FRIBIDI_TYPE_LRI:
    case FRIBIDI_TYPE_RLI:
    case FRIBIDI_TYPE_FSI: {
        // X5a to X5c: the initiator is a character outside its isolate.
        place(step, topLevel(), type);
        ++isolateCount_;
        bool rightToLeft = type == FRIBIDI_TYPE_RLI;
        if (stopped_) return step;
        if (type == FRIBIDI_TYPE_FSI && scan && scan->rightToLeft(after)) {
            rightToLeft = true;
            if (std::find(awaitingRight_.begin(), awaitingRight_.end(), isolateCount_) == awaitingRight_.end())
                awaitingRight_.push_back(isolateCount_);
        }
        const bool fits = overflowIsolates_ == 0 && overflowEmbeddings_ == 0 && topLevel() < kMaxDepth;
        const int level = levelAbove(topLevel(), rightToLeft);
        if (fits && level <= kMaxDepth) {
            ++validIsolates_;
            stack_.push_back({std::uint8_t(level), rightToLeft ? Control::RLI : Control::LRI});
        } else {
            ++overflowIsolates_;
        }
        return step;
    }
    case FRIBIDI_TYPE_PDI:
        // X6a: a matching PDI closes what its isolate opened.
        --isolateCount_;
        if (stopped_) {
        } else if (overflowIsolates_ > 0) {
            --overflowIsolates_;
        } else if (validIsolates_ > 0) {
            overflowEmbeddings_ = 0;
            while (!stack_.back().isolate()) stack_.pop_back();
            stack_.pop_back();
            --validIsolates_;
        }
        place(step, topLevel(), type);
        return step;
    case FRIBIDI_TYPE_BS:
        // X8: a paragraph separator ends every embedding.
        stack_.clear();
        overflowIsolates_ = overflowEmbeddings_ = validIsolates_ = 0;
        stopped_ = true;
        place(step, paragraphLevel_, type);
        return step;
    default: place(step, topLevel(), type); return step;
    }
}

void BidiState::write(std::string& out, Sequence sequence) {
    switch (sequence.strong) {
    case Type::L: out += kLRM; break;
    case Type::R: out += kRLM; break;
    case Type::AL: out += kALM; break;
    }
    if (sequence.strong == Type::L && sequence.seen == Type::R) out += kArabicNumber;
}

namespace {

std::string_view controlText(int level, bool isolate) {
    if (isolate) return level % 2 ? kRLI : kLRI;
    return level % 2 ? kRLE : kLRE;
}

} // namespace

bool BidiState::needsResolving(std::string_view window) const {
    if (!resolved_) return false;
    for (size_t at = 0; at < window.size();)
        if (makesResolve(typeOf(decode(window, at)), paragraphLevel_)) return false;
    return true;
}

std::string BidiState::prefix(std::string_view window) const {
    const std::uint32_t depth = validIsolates_;
    const bool deeper =
        !awaitingRight_.empty() || std::any_of(chains_.begin() + std::min<size_t>(chains_.size(), depth + 1),
                                               chains_.end(), [](const Chain& chain) { return chain.begun; });
    const bool resolve = needsResolving(window);
    const bool asStart = stack_.empty() && !stopped_ && overflowEmbeddings_ == 0 && overflowIsolates_ == 0 &&
                         isolateCount_ == 0 && !deeper &&
                         (chains_.empty() || (chains_[0].lastLevel == paragraphLevel_ &&
                                              chains_[0].sequence == startOf(paragraphLevel_)));
    if (asStart && !resolve && (scriptLetter_ == 0 || !leadsIntoOtherScript(window, scriptOf(scriptLetter_))))
        return {};
    std::string out;
    // An empty isolate, which changes no level, where the paragraph is
    // resolved and the window alone would not be.
    if (resolve) out.append(kLRI).append(kPDI);
    // The last letter of a script, just before the place's own sequence
    // is written (which sets its strong type again), or before its
    // isolate's initiator where it has none yet: the script of what
    // follows the place before its next letter.
    auto letter = [&] {
        if (scriptLetter_ == 0) return;
        char bytes[8];
        out.append(bytes, size_t(g_unichar_to_utf8(scriptLetter_, bytes)));
    };
    // As many isolate initiators less PDIs as before the place, for FSIs
    // after it (FirstStrongScan).
    const int written = int(validIsolates_ + std::min(overflowIsolates_, kMaxOverflowWritten));
    for (int i = isolateCount_; i < written; ++i) out += kPDI;
    // The sequences of isolates closed before the place, which isolates
    // in the text after it go on with: each written in isolates as deep,
    // at its last character's level, the deepest first, since the
    // initiators of each are characters of those above it. The place's own
    // sequence too, where its last character stood lower than its isolate
    // now opens (in an isolate as deep before this one).
    const auto innermost = std::find_if(stack_.rbegin(), stack_.rend(), [](const Entry& entry) { return entry.isolate(); });
    const std::uint8_t ownBase = innermost == stack_.rend() ? paragraphLevel_ : innermost->level;
    const bool ownWritten = depth < chains_.size() && chains_[depth].begun && chains_[depth].lastLevel >= ownBase;
    for (size_t d = chains_.size(); d-- > depth + (ownWritten ? 1 : 0);) {
        const Chain& closed = chains_[d];
        if (!closed.begun) continue;
        int level = paragraphLevel_;
        for (size_t i = 0; i < d; ++i) out += controlText(++level, true);
        while (level < closed.lastLevel) out += controlText(++level, false);
        write(out, closed.sequence);
        for (size_t i = 0; i < d; ++i) out += kPDI;
    }
    if (stopped_) {
        out += kParagraphSeparator;
        for (int i = written; i < isolateCount_; ++i) out += kLRI;
    }
    // The open controls. Each sequence's last character before an isolate
    // opened is its initiator, at the level there; the place's own
    // sequence is written at its last character's level, in an embedding
    // opened and closed for it where that is closed now.
    auto control = [&](const Entry& entry) {
        switch (entry.control) {
        case Control::LRE: out += kLRE; break;
        case Control::RLE: out += kRLE; break;
        case Control::LRO: out += kLRO; break;
        case Control::RLO: out += kRLO; break;
        case Control::LRI: out += kLRI; break;
        case Control::RLI: out += kRLI; break;
        }
    };
    size_t d = 0;
    size_t segment = 0; // the first entry of the innermost isolate's text
    for (size_t i = 0; i < stack_.size(); ++i) {
        if (!stack_[i].isolate()) continue;
        for (size_t j = segment; j < i; ++j) control(stack_[j]);
        if (d + 1 == depth && !ownWritten) letter();
        write(out, chains_[d].sequence);
        control(stack_[i]);
        segment = i + 1;
        ++d;
    }
    if (depth == 0 && !ownWritten) letter();
    // The place's own sequence, at the highest position of its isolate's
    // text not above its last character's level (an override there must
    // give the type it has), raised to that level in embeddings opened and
    // closed for it.
    const size_t entries = stack_.size() - segment;
    auto levelAt = [&](size_t j) { return j == 0 ? (segment > 0 ? stack_[segment - 1].level : paragraphLevel_) : stack_[segment + j - 1].level; };
    size_t at = entries + 1;
    if (ownWritten) {
        const Chain& own = chains_[d];
        at = 0;
        while (at < entries && levelAt(at + 1) <= own.lastLevel) ++at;
        if (at > 0 && levelAt(at) == own.lastLevel) {
            const Control control = stack_[segment + at - 1].control;
            const Type type = own.sequence.strong;
            if ((control == Control::LRO && type != Type::L) || (control == Control::RLO && type == Type::L)) --at;
        }
    }
    for (size_t j = 0; j <= entries; ++j) {
        if (j == at) {
            const Chain& own = chains_[d];
            int level = levelAt(j), opened = 0;
            for (; level < own.lastLevel; ++opened) out += controlText(++level, false);
            letter();
            write(out, own.sequence);
            for (int i = 0; i < opened; ++i) out += kPDF;
        }
        if (j < entries) control(stack_[segment + j]);
    }
    // Past the deepest level every one of these is counted, not opened.
    for (std::uint32_t i = 0; i < std::min(overflowEmbeddings_, kMaxOverflowWritten); ++i) out += kLRE;
    for (std::uint32_t i = 0; i < std::min(overflowIsolates_, kMaxOverflowWritten); ++i) out += kLRI;
    out += kLineSeparator;
    return out;
}

bool BidiState::mayNeedSuffix() const {
    // Only neutrals at the window's end can take their side from after it
    // (and those before an isolate open at its end, and an FSI's letter).
    if (validIsolates_ > 0 || !awaitingRight_.empty()) return true;
    if (chains_.empty() || !chains_[0].endsNeutral) return false;
    return chains_[0].sequence.seen != startOf(chains_[0].lastLevel).seen;
}

std::string BidiState::suffix(std::string_view window, std::string_view following) const {
    // Read on from the window's end, as far as it takes to find, for the
    // sequence the window ends in and each around an isolate open there,
    // the first type its neutrals at the window's end see (or the end of
    // their level run), and the PDIs that close those isolates. A type is
    // written as no strong letter unless it was one: an FSI in the window
    // whose first strong letter lies after it looks on into the suffix,
    // and finds there the R it found in the whole (or else nothing).
    BidiState state = *this;
    // After one blank, which Pango lets hang past the width, so that
    // nothing after the window moves where its lines break.
    const std::string_view blank = !window.empty() && (window.back() == ' ' || window.back() == '\t') ? "" : " ";
    std::string out(blank);
    std::uint32_t open = validIsolates_;
    int count = isolateCount_;
    std::vector<int> awaiting = awaitingRight_;
    // Whether what is written changes anything. Neutrals at the end of the
    // window's own sequence, between the side the last type before them
    // shows and the end of their run, take their run's direction (N1, N2:
    // the end of a run shows its own direction); with the type after them
    // they take another only where it and the one before them agree
    // against the run's direction.
    bool matters = false;
    if (!mayNeedSuffix()) return {};
    const Chain* own = open < chains_.size() && chains_[open].begun ? &chains_[open] : nullptr;
    const Type before = own ? own->sequence.seen : startOf(paragraphLevel_).seen;
    const Type runs = startOf(own ? own->lastLevel : paragraphLevel_).seen;
    auto differs = [&](Type seen) { return seen == before && seen != runs; };
    auto right = [&] {
        if (std::erase(awaiting, count) == 0) return;
        out += kRLM;
        matters = true;
    };
    // A number or an R as an Arabic number, an L after L as a European
    // one: only an L letter is written as one. One whose type its
    // override sets is written as a neutral in the same override.
    // (Where nothing before made Pango resolve a right-to-left paragraph,
    // no number may make it: an R is written as a mark.)
    const std::string_view anR = resolved_ || paragraphLevel_ % 2 == 0 ? kArabicNumber : kRLM;
    auto mark = [&](const Step& step) {
        if (step.overridden) out += '!';
        else out += step.seen == Type::R ? anR : step.letter ? kLRM : std::string_view("0");
        if (differs(step.seen)) matters = true;
    };
    bool looking = true;
    for (size_t at = 0; at < following.size() && (looking || open > 0);) {
        const char32_t c = decode(following, at);
        const std::uint32_t inside = state.validIsolates_;
        const bool stopped = state.stopped_;
        const Step step = state.step(c, nullptr, 0);
        if (state.stopped_ != stopped) break;
        if (state.validIsolates_ < open) {
            right();
            out += kPDI;
            matters = true;
            --count;
            open = state.validIsolates_;
            looking = !step.typed;
            if (step.typed) mark(step);
            continue;
        }
        if (!looking || (inside > open && state.validIsolates_ > open)) continue;
        if (step.removed) {
            // The embeddings that end the run, as they are: the next run's
            // level decides the end's direction.
            switch (typeOf(c)) {
            case FRIBIDI_TYPE_LRE: out += kLRE; break;
            case FRIBIDI_TYPE_RLE: out += kRLE; break;
            case FRIBIDI_TYPE_LRO: out += kLRO; break;
            case FRIBIDI_TYPE_RLO: out += kRLO; break;
            case FRIBIDI_TYPE_PDF: out += kPDF; break;
            default: break;
            }
        } else if (step.newRun) {
            out += '!';
            if (differs(startOf(std::max(step.level, step.before)).seen)) matters = true;
            looking = false;
        } else if (step.typed) {
            mark(step);
            looking = false;
        }
    }
    right();
    // FSIs waiting deeper find their R in isolates written for them.
    std::sort(awaiting.begin(), awaiting.end());
    int opened = 0;
    for (int wanted : awaiting) {
        if (wanted < count || wanted - count > kMaxDepth) continue;
        for (; count < wanted; ++count, ++opened) out += kLRI;
        out += kRLM;
        matters = true;
    }
    for (int i = 0; i < opened; ++i) out += kPDI;
    return matters ? out : std::string();
}

} // namespace zd::detail
