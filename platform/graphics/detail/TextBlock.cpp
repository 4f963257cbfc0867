#include "platform/graphics/detail/TextBlock.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/KeptByKey.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/detail/Shortening.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zd::detail {

// Where each paragraph of a text measured whole starts, and what it holds.
struct TextRecord {
    struct Entry {
        size_t start, end, next;
        int firstLine;
        PangoDirection given;
        MetricsRef metrics;
        double widestBefore; // of the paragraphs before it
    };
    std::vector<Entry> paragraphs;
    int lines = 0;
    double width = 0;
    bool changed = false;  // preparing changed the text:
    std::string prepared;  // the text as prepared
};

namespace {

// Records of long texts: a megabyte of short lines costs some 4 MB.
constexpr size_t kMaxRecords = 256;
constexpr size_t kMaxRecordCost = 16 << 20;

KeptByKey<std::shared_ptr<const TextRecord>>& records() {
    thread_local KeptByKey<std::shared_ptr<const TextRecord>> kept(kMaxRecords, kMaxRecordCost);
    return kept;
}

// A box that could hold this many lines of a long paragraph measures all
// of it rather than walk its windows to the box's end.
constexpr int kManyLines = 256;

int pangoWidth(CGFloat width) { return pango_units_from_double(std::clamp(double(width), 0.0, double(kNoLimit))); }

bool truncates(UILineBreakMode mode) {
    return mode == UILineBreakMode::HeadTruncation || mode == UILineBreakMode::MiddleTruncation ||
           mode == UILineBreakMode::TailTruncation;
}

} // namespace

double baselineIn(double ascent, double descent, double lineHeight) {
    return (lineHeight - (ascent + descent)) / 2 + ascent;
}

double baselineIn(PangoLayoutLine* line, double lineHeight) {
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    const double ascent = -pango_units_to_double(logical.y);
    return baselineIn(ascent, pango_units_to_double(logical.height) - ascent, lineHeight);
}

double alignedX(UITextAlignment alignment, PangoDirection direction, double boxWidth, double width) {
    const bool rightToLeft = direction == PANGO_DIRECTION_RTL;
    switch (alignment) {
    case UITextAlignment::Center: return (boxWidth - width) / 2;
    case UITextAlignment::Right: return rightToLeft ? 0 : boxWidth - width;
    case UITextAlignment::Left: break;
    }
    return rightToLeft ? boxWidth - width : 0;
}

TextBlock::~TextBlock() = default;

TextBlock::TextBlock(PreparedText& text, const UIFont& font, CGSize box, UILineBreakMode mode, const Sight* sight)
    : text_(&text), font_(font), lineHeight_(std::max(double(font.lineHeight()), 1e-3)) {
    unlimitedWidth_ = !(box.width < kNoLimit);
    boxWidth_ = box.width;
    const bool unlimitedHeight = !(box.height < kNoLimit);
    maxLines_ = unlimitedHeight ? std::numeric_limits<int>::max()
                                : int(std::clamp(std::floor(box.height / lineHeight_ + 1e-6), 1.0, 1e8));
    shape_ = {unlimitedWidth_ ? -1 : pangoWidth(box.width),
              mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR};
    std::string key;
    if (text.original().size() > kRecordBytes) {
        layoutKey(key, text.original(), font, shape_);
        if (const auto* found = records().find(key)) {
            record_ = *found;
            layFromRecord(*record_, mode, sight);
            return;
        }
    }
    walk(mode, sight, std::move(key));
}

bool TextBlock::lineInSight(const ParagraphLine& line, double top, const Sight& sight) const {
    if (sight.seesRows(top, top + lineHeight_)) return true;
    const double reach = inkReach(lineHeight_);
    if (!line.line || !sight.seesRows(top - reach, top + lineHeight_ + reach)) return false;
    PangoRectangle ink;
    pango_layout_line_get_extents(line.line, &ink, nullptr);
    const double baseline = top + baselineIn(line.line, lineHeight_);
    return sight.seesRows(baseline + pango_units_to_double(ink.y), baseline + pango_units_to_double(ink.y + ink.height));
}

void TextBlock::keepInSight(const ParagraphLine& line, double top) {
    inSight_.push_back({shareLayout(line.layout), line.line, line.start, top, line.width, line.direction});
}

void TextBlock::collect(Paragraph& paragraph, int firstLine, int lines, const Sight& sight) {
    const double top = firstLine * lineHeight_;
    const double reach = inkReach(lineHeight_);
    const int from = int(std::clamp(std::floor((sight.top - reach - top) / lineHeight_), 0.0, double(lines)));
    const int to = int(std::clamp(std::ceil((sight.bottom + reach - top) / lineHeight_), 0.0, double(lines)));
    if (from >= to) return;
    paragraph.visit(from, [&](const ParagraphLine& line) {
        if (line.index >= to) return false;
        const double lineTop = top + line.index * lineHeight_;
        if (lineInSight(line, lineTop, sight)) keepInSight(line, lineTop);
        return true;
    });
}

void TextBlock::walk(UILineBreakMode mode, const Sight* sight, std::string key) {
    PreparedText& text = *text_;
    std::shared_ptr<TextRecord> record = key.empty() ? nullptr : std::make_shared<TextRecord>();
    // A paragraph with no letter of a direction takes the one before it's,
    // and before any has one, the first the text has (as Pango sets a text).
    std::optional<PangoDirection> previous, textFirst;
    size_t at = 0;
    auto inherited = [&]() -> PangoDirection {
        if (previous) return *previous;
        if (!textFirst)
            textFirst = firstStrongDirectionFrom(text, at) == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL
                                                                                 : PANGO_DIRECTION_LTR;
        return *textFirst;
    };
    // The first lines of a text are kept, which boxes show and draw again;
    // the rest of a long one, read through once to measure it, would push
    // them out of the layout cache.
    auto keep = [&] { return sight || at < LayoutCache::kMaxTextBytes / 4; };

    bool full = false;
    size_t lastStart = 0; // of the last line shown
    PangoDirection lastDirection = PANGO_DIRECTION_LTR; // of its paragraph
    double widest = 0;
    for (;;) {
        Paragraph paragraph(text, at, font_, shape_, inherited, keep());
        previous = paragraph.direction();
        const int room = maxLines_ - lines_;
        const int firstLine = lines_;
        MetricsRef metrics = paragraph.cheapMetrics();
        if (!metrics && room >= kManyLines) metrics = paragraph.metrics();
        if (metrics && metrics->lines <= room) {
            lines_ += metrics->lines;
            width_ = std::max(width_, metrics->width);
            if (sight) collect(paragraph, firstLine, metrics->lines, *sight);
            if (record)
                record->paragraphs.push_back({paragraph.start(), paragraph.end(), paragraph.next(), firstLine,
                                              paragraph.given(), metrics, widest});
            widest = width_;
            if (lines_ >= maxLines_ && paragraph.next() != std::string::npos && truncates(mode))
                paragraph.visit(metrics->lines - 1, [&](const ParagraphLine& line) {
                    lastStart = line.start;
                    lastDirection = paragraph.direction();
                    return false;
                });
        } else {
            // The box fills inside this paragraph (or it is long, and not
            // measured whole for a box this low).
            int shown = 0;
            paragraph.visit(0, [&](const ParagraphLine& line) {
                if (shown == room) {
                    full = true;
                    return false;
                }
                const double top = (firstLine + shown) * lineHeight_;
                ++shown;
                width_ = std::max(width_, line.width);
                lastStart = line.start;
                lastDirection = paragraph.direction();
                if (sight && lineInSight(line, top, *sight)) keepInSight(line, top);
                return true;
            });
            lines_ += shown;
            record = nullptr;
            if (full) break;
        }
        const size_t next = paragraph.next();
        if (next == std::string::npos) break;
        if (lines_ >= maxLines_) {
            full = true;
            break;
        }
        at = next;
    }

    if (full && truncates(mode) && !unlimitedWidth_) shortenAt(lastStart, mode, lastDirection);
    if (record && !full) {
        record->lines = lines_;
        record->width = width_;
        record->changed = text.changed();
        if (record->changed) record->prepared = text.rest(0);
        const size_t cost = key.size() + record->prepared.size() + record->paragraphs.size() * (sizeof(TextRecord::Entry) + 128);
        records().keep(std::move(key), std::move(record), cost);
    }
}

void TextBlock::layFromRecord(const TextRecord& record, UILineBreakMode mode, const Sight* sight) {
    // The text as it was prepared, read as it is.
    recorded_.emplace(PreparedText::alreadyPrepared(record.changed ? std::string_view(record.prepared) : text_->original()));
    text_ = &*recorded_;
    const std::vector<TextRecord::Entry>& paragraphs = record.paragraphs;
    auto paragraphAt = [&](size_t k) {
        const TextRecord::Entry& entry = paragraphs[k];
        return Paragraph(*text_, entry.start, entry.end, entry.next, font_, shape_, entry.given, entry.metrics,
                         /*keep=*/sight != nullptr);
    };
    // The paragraph that holds a line.
    auto holding = [&](int line) {
        auto after = std::upper_bound(paragraphs.begin(), paragraphs.end(), line,
                                      [](int l, const TextRecord::Entry& e) { return l < e.firstLine; });
        return size_t(std::max<ptrdiff_t>(after - paragraphs.begin() - 1, 0));
    };

    const bool full = record.lines > maxLines_;
    lines_ = std::min(record.lines, maxLines_);
    width_ = record.width;
    if (full) {
        // The widest of the lines shown: whole paragraphs, and the start of the last.
        const size_t k = holding(lines_ - 1);
        width_ = paragraphs[k].widestBefore;
        Paragraph last = paragraphAt(k);
        last.visit(0, [&](const ParagraphLine& line) {
            if (line.index >= lines_ - paragraphs[k].firstLine) return false;
            width_ = std::max(width_, line.width);
            return true;
        });
    }
    if (sight && lines_ > 0) {
        const double reach = inkReach(lineHeight_);
        const int from = int(std::clamp(std::floor((sight->top - reach) / lineHeight_), 0.0, double(lines_ - 1)));
        const int to = int(std::clamp(std::ceil((sight->bottom + reach) / lineHeight_), 0.0, double(lines_)));
        for (size_t k = holding(from); k < paragraphs.size() && paragraphs[k].firstLine < to; ++k) {
            Paragraph paragraph = paragraphAt(k);
            const int shown = std::min(paragraphs[k].metrics->lines, lines_ - paragraphs[k].firstLine);
            collect(paragraph, paragraphs[k].firstLine, shown, *sight);
        }
    }
    if (full && truncates(mode) && !unlimitedWidth_) {
        const size_t k = holding(lines_ - 1);
        Paragraph last = paragraphAt(k);
        size_t start = 0;
        last.visit(lines_ - 1 - paragraphs[k].firstLine, [&](const ParagraphLine& line) {
            start = line.start;
            return false;
        });
        shortenAt(start, mode, last.direction());
    }
}

void TextBlock::shortenAt(size_t start, UILineBreakMode mode, PangoDirection direction) {
    lastTop_ = (lines_ - 1) * lineHeight_;
    // In its paragraph's direction: alone, the line would find its own
    // from its first letter, and a Hebrew paragraph's line that starts with
    // a Latin word would be set, and "…" placed, left to right.
    last_ = shortened(*text_, start, font_, boxWidth_, mode, direction, /*mayFit=*/true);
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(last_.get(), 0), nullptr, &logical);
    lastWidth_ = pango_units_to_double(logical.width);
    width_ = std::max(width_, lastWidth_);
    // The line it stands in for is not drawn.
    if (!inSight_.empty() && inSight_.back().top >= lastTop_ - 1e-9) inSight_.pop_back();
}

} // namespace zd::detail
