/*
 * Finds the sentence, or the run of several sentences, around a hit marker and returns it as a
 * marker range. The first way rebuilds the block's text from its runs, lets the tokenizer cut it,
 * and maps the sentence's offsets back to markers. If any step of that fails, the browser's own
 * sentence is taken and grown in both directions, within the block where one is known. Walked
 * markers are checked by reading their text, and the growth is held back by time, length, line and
 * size limits.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/LVLog.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;

// Used twice in the fallback: once for growing the sentence and again, from a new start, for
// adding further ones.
constexpr double kExpansionBudget = 0.12;
// Applies to each direction separately, while the time budget is shared by both.
constexpr int kMostExpansionSteps = 12;
constexpr std::int64_t kMostExpandedCharacters = 600;
constexpr std::size_t kMostForwardLines = 3;
constexpr double kExpandedHeightShare = 0.4;
constexpr double kExpandedWidthShare = 0.9;
// Counts UTF-16 units, unlike the limit on expanded text, which counts characters.
constexpr std::int64_t kMostFurtherSentenceUnits = 800;
constexpr double kRunSlopX = -4;
constexpr double kRunSlopY = -6;
constexpr std::int64_t kLoggedMatchCharacters = 35;
constexpr std::int64_t kLoggedRejectCharacters = 40;

constexpr std::u16string_view kParagraphBreak = u"\n\n";
constexpr char16_t kObjectReplacement = u'\uFFFC';

// A text never has more characters than units, so a short one is settled without counting.
// Otherwise, if the first `limit` characters do not reach the end of the text, there are more.
bool moreCharactersThan(const std::u16string& text, std::int64_t limit) {
    if (std::int64_t(text.size()) <= limit) return false;
    return platform::text().characterPrefixLength(text, limit) < std::int64_t(text.size());
}

// Counts line breaks plus one, so an empty text is one line and a text with three breaks is four,
// over the limit of three.
std::size_t lineCount(const std::u16string& text) {
    return std::size_t(std::count(text.begin(), text.end(), u'\n')) + 1;
}

bool contains(const std::u16string& text, std::u16string_view piece) {
    return text.find(piece) != std::u16string::npos;
}

bool isBlankText(const std::u16string& text) {
    return !TextRange::trimmed(text, Range{0, std::int64_t(text.size())});
}

std::optional<AXTextMarker> nextMarker(const AXElement& webArea, const AXTextMarker& from) {
    return ax::marker(webArea, "AXNextTextMarkerForTextMarker", AXValue(from));
}

std::optional<AXTextMarker> previousMarker(const AXElement& webArea, const AXTextMarker& from) {
    return ax::marker(webArea, "AXPreviousTextMarkerForTextMarker", AXValue(from));
}

std::optional<AXTextMarkerRange> nativeSentence(const AXElement& webArea, const AXTextMarker& at) {
    return ax::markerRange(webArea, "AXSentenceTextMarkerRangeForTextMarker", AXValue(at));
}

struct SizeLimits {
    double height;
    double width;
    // A rectangle that could not be read counts as within the limits, so a failed measurement does
    // not stop the growth.
    bool exceededBy(const std::optional<Rect>& rect) const {
        return rect && (rect->height() > height || rect->width() > width);
    }
};

SizeLimits expansionLimits() {
    const Rect screen = AccessibilityReader::referenceScreenFrame();
    return SizeLimits{kExpandedHeightShare * screen.height(), kExpandedWidthShare * screen.width()};
}

}  // namespace

// Tells whether the text ends a sentence, ignoring blanks at its end. Blank text does not.
bool AccessibilityReader::isSentenceTerminator(const std::u16string& text) {
    static constexpr std::u16string_view kTerminators = u".?!\u2026";
    static constexpr std::u16string_view kClosers = u"\"')]}\u201D\u2019\u300D\u300F";
    auto isOneOf = [](std::u16string_view set, char16_t unit) {
        return set.find(unit) != std::u16string_view::npos;
    };
    auto trimmed = TextRange::trimmed(text, Range{0, std::int64_t(text.size())});
    if (!trimmed) return false;
    const char16_t last = text[std::size_t(trimmed->end() - 1)];
    if (isOneOf(kTerminators, last)) return true;
    // A last character that is neither a terminator nor a closer settles it: the sentence is still
    // open.
    if (!isOneOf(kClosers, last)) return false;
    // Look through one closing quote or bracket: "Done." and (Done.) end sentences as well.
    auto inner = TextRange::trimmed(text, Range{trimmed->location, trimmed->length - 1});
    // Just one closer is looked through: (Done.) counts as ended, but with a quote and a bracket
    // after the full stop the inner text ends in the quote and the answer is false.
    return inner && isOneOf(kTerminators, text[std::size_t(inner->end() - 1)]);
}

// Returns the tokenizer's pieces as they are cut, with any blanks they include, so their lengths
// can be turned into marker steps.
std::vector<std::u16string> AccessibilityReader::sentenceSegments(const std::u16string& text) {
    std::vector<std::u16string> sentences;
    if (text.empty()) return sentences;
    auto& tokenizer = sentenceTokenizer();
    // The tokenizer is reached by reference and works on the text last given to it, so the string
    // is set before each enumeration.
    tokenizer.setString(text);
    const std::int64_t length = std::int64_t(text.size());
    tokenizer.enumerateTokens(Range{0, length}, [&](Range token) {
        // The tokenizer's ranges are kept inside the text before they cut it.
        const std::int64_t lo = std::clamp<std::int64_t>(token.location, 0, length);
        const std::int64_t hi = std::clamp<std::int64_t>(token.end(), lo, length);
        sentences.push_back(text.substr(std::size_t(lo), std::size_t(hi - lo)));
        // False asks for the next token; sentenceResolution() returns true to stop early.
        return false;
    });
    return sentences;
}

// Works on the block's joined text: find the hit's offset, cut the sentences, then walk to markers
// for both ends. An empty result sends sentenceRange() to the browser's own sentences.
std::optional<SentenceResolution> AccessibilityReader::sentenceResolution(
    const AXElement& webArea, const AXTextMarker& hitMarker, const AXElement& element,
    std::optional<Point> point, std::int64_t count) {
    auto block = blockElement(webArea, element, point);
    if (!block) return std::nullopt;

    std::vector<StaticTextSegment> segments = collectStaticTextSegments(*block, webArea);
    LVLog::write([&] {
        std::string list;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (i > 0) list += ", ";
            list += logfmt::quoted(segments[i].text);
        }
        return "[NotionDiag] 4. Collected AXStaticText Segments (" +
               std::to_string(segments.size()) + " items): [" + list + "]";
    });
    // Joined without separators, exactly as blockOffset counts, so offsets from the tokenizer can
    // be given to marker() unchanged.
    std::u16string fullText;
    for (const StaticTextSegment& segment : segments)
        fullText += segment.text;
    LVLog::write([&] {
        return "[NotionDiag] 5. Reconstructed fullText (" +
               std::to_string(platform::text().characterCount(fullText)) +
               " chars): " + logfmt::quoted(fullText);
    });
    if (isBlankText(fullText)) return std::nullopt;

    // The hovered character's offset in the block text. Where the hit marker is seen to lie
    // inside a run, its offset is known and the marker walks below may start from it.
    std::optional<KnownMarker> hitAnchor;
    // The text from the run's start to the hit marker gives the offset by its length; a failed
    // read counts as the run's start. The marker becomes an anchor just when that text is a
    // non-empty, shorter beginning of the run, which shows that it really lies inside.
    auto offsetIn = [&](const StaticTextSegment& segment) {
        const auto text = markerText(webArea, AXTextMarkerRange{segment.startMarker, hitMarker});
        const std::int64_t length = std::int64_t(text ? text->size() : 0);
        if (text && length > 0 && text->size() < segment.text.size() &&
            segment.text.compare(0, text->size(), *text) == 0)
            hitAnchor = KnownMarker{hitMarker, segment.blockOffset + length};
        return segment.blockOffset + length;
    };
    // Ways to place the hit follow in order of directness: the hovered element is a run, the point
    // lies in a run's box, the text up to the hit matches the beginning of a run, and last the
    // distance from the first run.
    std::optional<std::int64_t> hitOffset;
    for (const StaticTextSegment& segment : segments) {
        if (segment.element == element) {
            hitOffset = offsetIn(segment);
            break;
        }
    }
    if (!hitOffset && point) {
        for (const StaticTextSegment& segment : segments) {
            auto rect =
                markerBounds(webArea, AXTextMarkerRange{segment.startMarker, segment.endMarker});
            if (rect && rect->insetBy(kRunSlopX, kRunSlopY).contains(*point)) {
                hitOffset = offsetIn(segment);
                break;
            }
        }
    }
    // Needs no geometry: the run is recognised because the text from its start to the hit is how
    // the run begins. A match of the full run gives an offset but no anchor, as its end marker is
    // known already.
    if (!hitOffset) {
        for (const StaticTextSegment& segment : segments) {
            auto text = markerText(webArea, AXTextMarkerRange{segment.startMarker, hitMarker});
            // The other process's text is checked against the run's length before it is compared
            // unit by unit.
            if (!text || text->empty() || text->size() > segment.text.size()) continue;
            if (segment.text.compare(0, text->size(), *text) != 0) continue;
            hitOffset = segment.blockOffset + std::int64_t(text->size());
            if (text->size() < segment.text.size()) hitAnchor = KnownMarker{hitMarker, *hitOffset};
            break;
        }
    }
    // The last resort measures from the block's first run. If that read fails too, the offset is 0
    // and the first sentence is taken.
    if (!hitOffset) {
        hitOffset = std::int64_t(
            markerText(webArea, AXTextMarkerRange{segments.front().startMarker, hitMarker})
                .value_or(u"")
                .size());
    }
    const std::int64_t hit = *hitOffset;
    LVLog::write([&] { return "[NotionDiag] 6. hitOffset: " + std::to_string(hit); });

    // The hovered sentence is the first token that does not end at or before the hit; the
    // tokens after it follow until the count is reached.
    const std::int64_t wanted = std::max<std::int64_t>(count, 1);
    const std::int64_t length = std::int64_t(fullText.size());
    std::optional<Range> first, last;
    std::int64_t collected = 0;
    auto& tokenizer = sentenceTokenizer();
    tokenizer.setString(fullText);
    tokenizer.enumerateTokens(Range{0, length}, [&](Range token) {
        // A token's end is exclusive. In "One. Two." the tokens are 0 to 5 and 5 to 9, so a hit at
        // 5 skips the first and chooses the second.
        if (!first && token.end() <= hit) return false;
        if (!first) first = token;
        last = token;
        return ++collected >= wanted;
    });
    // Happens when the hit lies at or behind the end of the last token.
    if (!first) return std::nullopt;

    std::int64_t lo = std::clamp<std::int64_t>(first->location, 0, length);
    std::int64_t hi = std::clamp<std::int64_t>(last->end(), lo, length);
    // Tokens can carry the blank after a sentence: "One. " ends at 5 and is cut back to 4, so the
    // range does not cover the space.
    while (hi > lo && TextRange::isBlank(fullText[std::size_t(hi - 1)]))
        --hi;
    if (hi <= lo) return std::nullopt;
    const Range sentence{lo, hi - lo};

    // Each end is walked to from the nearest known marker: the hit, a run's end, and for the end
    // the start just found. One lookup then costs about twice the sentence in steps, wherever
    // the sentence lies in its run.
    std::vector<KnownMarker> known;
    // An anchor saves steps but is not required; without it the walks start from the ends of the
    // run.
    if (hitAnchor) known.push_back(*hitAnchor);
    auto sMarker = marker(sentence.location, segments, webArea, known);
    if (!sMarker) return std::nullopt;
    // The start has to be found first, because it then serves as a starting place for the end.
    known.push_back(KnownMarker{*sMarker, sentence.location});
    auto eMarker = marker(sentence.end(), segments, webArea, known);
    if (!eMarker) return std::nullopt;
    std::u16string sentenceText = fullText.substr(std::size_t(lo), std::size_t(hi - lo));
    // A walked end rests on the browser's idea of a character; one read proves it agrees with
    // ours before the markers are trusted.
    auto atRunBorder = [&](std::int64_t offset) {
        return std::any_of(segments.begin(), segments.end(), [&](const StaticTextSegment& s) {
            return offset == s.blockOffset || offset == s.blockOffset + std::int64_t(s.text.size());
        });
    };
    // Offsets on a run's border got their markers from the run itself, without a walk. If both
    // ends are such borders the extra read is saved.
    if (!atRunBorder(sentence.location) || !atRunBorder(sentence.end())) {
        auto read = markerText(webArea, AXTextMarkerRange{*sMarker, *eMarker});
        // A failed read is an empty optional and never equals the expected text, so it is refused
        // like a wrong one.
        if (read != sentenceText) {
            LVLog::write([&] {
                return "[sentenceRange] Marker text mismatch: expected=" +
                       logfmt::quoted(
                           logfmt::firstCharacters(sentenceText, kLoggedMatchCharacters)) +
                       ", read=" +
                       logfmt::quoted(
                           logfmt::firstCharacters(read.value_or(u""), kLoggedMatchCharacters));
            });
            return std::nullopt;
        }
    }
    return SentenceResolution{AXTextMarkerRange{*sMarker, *eMarker},
                              std::move(fullText),
                              sentence,
                              std::move(sentenceText),
                              std::move(segments),
                              *sMarker,
                              *eMarker};
}

// Tries the tokenizer's answer first and falls back to the browser's sentence. Both ways honour
// the count, but the fallback may return fewer sentences when it meets a boundary or a limit.
std::optional<AXTextMarkerRange> AccessibilityReader::sentenceRange(const AXElement& webArea,
                                                                    const AXTextMarker& hitMarker,
                                                                    const AXElement& element,
                                                                    std::optional<Point> point,
                                                                    std::int64_t count) {
    if (auto resolution = sentenceResolution(webArea, hitMarker, element, point, count)) {
        LVLog::write([&] {
            return "[sentenceRange] NLTokenizer match: range=" +
                   logfmt::range(resolution->sentenceRange) + ", text=" +
                   logfmt::quoted(
                       logfmt::firstCharacters(resolution->sentenceText, kLoggedMatchCharacters));
        });
        return resolution->markerRange;
    }

    auto base = nativeSentence(webArea, hitMarker);
    if (!base) {
        LVLog::write([] {
            return std::string("[sentenceRange] FAIL: No native baseSentence at hitMarker");
        });
        return std::nullopt;
    }
    // If the text cannot be read, this test is skipped and the range is used as it is.
    if (auto baseText = markerText(webArea, *base)) {
        // An embedded object or a blank line means the browser's sentence runs over blocks.
        if (baseText->find(kObjectReplacement) != std::u16string::npos ||
            contains(*baseText, kParagraphBreak)) {
            LVLog::write([&] {
                return "[sentenceRange] REJECT: Native baseSentence spans multiple blocks: text=" +
                       logfmt::quoted(logfmt::firstCharacters(*baseText, kLoggedRejectCharacters));
            });
            return std::nullopt;
        }
    }

    // May be empty; growth is then held back by the limits alone, not by a block's edges.
    const auto block = blockMarkerRange(webArea, element);
    AXTextMarkerRange result = expandSentenceMarkerRange(webArea, *base, block);

    // Bounded by the count asked for and, like every walk through the other process, by time.
    const double furtherDeadline = platform::dispatch().uptime() + kExpansionBudget;
    // Starts at 1 because the base sentence already counts as one, so a count of 1 or less skips
    // the loop.
    for (std::int64_t added = 1; added < count; ++added) {
        if (platform::dispatch().uptime() >= furtherDeadline) break;
        if (block && result.end == block->end) break;
        // Asking at the current end could give the same sentence again, so the question is put one
        // marker further on.
        auto next = nextMarker(webArea, result.end);
        if (!next || *next == result.end) break;
        auto further = nativeSentence(webArea, *next);
        if (!further) break;
        if (block && *next == block->end) break;
        if (auto text = markerText(webArea, *further)) {
            // Blank or overlong text ends the additions before it is taken in; text that cannot be
            // read does not.
            if (isBlankText(*text) || std::int64_t(text->size()) > kMostFurtherSentenceUnits) break;
        }
        // Without progress the next pass would ask the same question again.
        if (further->end == result.end) break;
        result.end = further->end;
    }

    LVLog::write([&] {
        // Read only for the log.
        const std::u16string text = markerText(webArea, result).value_or(u"");
        return "[sentenceRange] Native fallback match: text=" +
               logfmt::quoted(logfmt::firstCharacters(text, kLoggedMatchCharacters));
    });
    return result;
}

// Grows the range forward until a sentence ends, then backward until the one before it is
// complete. Both loops share one deadline, so a slow forward part leaves less for the backward
// one. Whenever a step fails, the range reached so far is returned.
AXTextMarkerRange AccessibilityReader::expandSentenceMarkerRange(
    const AXElement& webArea, const AXTextMarkerRange& initial,
    const std::optional<AXTextMarkerRange>& blockBoundary) {
    AXTextMarker start = initial.start;
    AXTextMarker end = initial.end;
    auto& dispatch = platform::dispatch();
    const double deadline = dispatch.uptime() + kExpansionBudget;
    auto expired = [&] { return dispatch.uptime() >= deadline; };
    std::optional<AXTextMarker> boundaryStart, boundaryEnd;
    if (blockBoundary) {
        boundaryStart = blockBoundary->start;
        boundaryEnd = blockBoundary->end;
    }
    const SizeLimits limits = expansionLimits();

    // Moves `steps` markers from `from` in one direction, one character each, stopping early at
    // the boundary, at a step that fails or does not move, or when the budget runs out.
    auto walk = [&](AXTextMarker from, std::int64_t steps, bool forward,
                    const std::optional<AXTextMarker>& boundary) {
        // The boundary is tested before each step, so a walk that starts on it does not move.
        for (std::int64_t step = 0; step < steps; ++step) {
            if ((boundary && from == *boundary) || expired()) break;
            auto moved = forward ? nextMarker(webArea, from) : previousMarker(webArea, from);
            if (!moved || *moved == from) break;
            from = std::move(*moved);
        }
        return from;
    };

    for (int step = 0; step < kMostExpansionSteps; ++step) {
        if (expired() || (boundaryEnd && end == *boundaryEnd)) break;
        auto text = markerText(webArea, AXTextMarkerRange{start, end});
        // These limits are tested on the range as it stands at the start of a pass: a sentence
        // added in one pass is measured in the next.
        if (!text || text->empty() || moreCharactersThan(*text, kMostExpandedCharacters) ||
            lineCount(*text) > kMostForwardLines)
            break;
        if (limits.exceededBy(markerBounds(webArea, AXTextMarkerRange{start, end}))) break;
        // A range that already ends in a terminator is not grown forward at all.
        if (isSentenceTerminator(*text) || contains(*text, kParagraphBreak)) break;
        auto next = nextMarker(webArea, end);
        if (!next || *next == end) break;
        // Reaching the block's edge ends the growth exactly there, so nothing from the next block
        // is asked for.
        if (boundaryEnd && *next == *boundaryEnd) {
            end = *boundaryEnd;
            break;
        }
        auto sentence = nativeSentence(webArea, *next);
        auto sentenceText = sentence ? markerText(webArea, *sentence) : std::nullopt;
        // No sentence to be had beyond this place: the single step is kept and growth ends.
        if (!sentenceText || sentenceText->empty()) {
            end = *next;
            break;
        }
        const auto pieces = sentenceSegments(*sentenceText);
        if (pieces.size() >= 2) {
            // The browser's sentence holds the end of ours and more: take only our part.
            end =
                walk(*next, characterSteps(pieces.front(), 0, std::int64_t(pieces.front().size())),
                     true, boundaryEnd);
            break;
        }
        // The browser answered with the sentence we already have, so another pass would repeat
        // this one.
        if (sentence->end == end) break;
        end = sentence->end;
        // The added text alone is tested, since the part before it was found open at the start of
        // this pass.
        if ((boundaryEnd && end == *boundaryEnd) || isSentenceTerminator(*sentenceText)) break;
    }

    // Looks at the sentence in front of the start: if it is finished the range begins here,
    // otherwise it belongs to ours and is taken in.
    for (int step = 0; step < kMostExpansionSteps; ++step) {
        if (expired() || (boundaryStart && start == *boundaryStart)) break;
        auto previous = previousMarker(webArea, start);
        if (!previous || *previous == start) break;
        if (boundaryStart && *previous == *boundaryStart) {
            start = *boundaryStart;
            break;
        }
        auto sentence = nativeSentence(webArea, *previous);
        auto sentenceText = sentence ? markerText(webArea, *sentence) : std::nullopt;
        if (!sentenceText || sentenceText->empty() || contains(*sentenceText, kParagraphBreak))
            break;
        const auto pieces = sentenceSegments(*sentenceText);
        // The text before holds a finished sentence and the beginning of ours. With the pieces
        // "Done. " and "We then ", the start moves back by the 8 characters of the second.
        if (pieces.size() >= 2) {
            const std::int64_t lastLength = std::int64_t(pieces.back().size());
            if (lastLength > 0)
                start =
                    walk(start, characterSteps(pieces.back(), 0, lastLength), false, boundaryStart);
            break;
        }
        // No pieces means that the tokenizer found nothing to judge, so the start stays.
        if (pieces.empty()) break;
        // The text before is a complete sentence: ours begins here.
        if (isSentenceTerminator(*sentenceText) || sentence->start == start) break;
        // Backward, the larger range is measured before it is accepted, so a sentence that would
        // break a limit is left out entirely.
        const AXTextMarkerRange grown{sentence->start, end};
        if (auto grownText = markerText(webArea, grown);
            grownText && moreCharactersThan(*grownText, kMostExpandedCharacters))
            break;
        if (limits.exceededBy(markerBounds(webArea, grown))) break;
        start = sentence->start;
    }

    return AXTextMarkerRange{start, end};
}

}  // namespace lv
