#include "Platform/Sim/Screen/SyllableShapes.hpp"

#include <pango/pangocairo.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Sim/Screen/LineImage.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"

namespace lv::sim::recognition {

namespace {

constexpr UChar32 kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr int kVowels = 21, kFinals = 28;

std::string utf8(UChar32 c) {
    char buffer[4];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, c);
    return std::string(buffer, std::size_t(length));
}

// Ink on a fixed grid: each cell the share of its area that is ink, the ink's box stretched to
// the grid's size.
constexpr int kGrid = 24;
using Shape = std::array<float, kGrid * kGrid>;

// The grid of a grey image's ink inside a box (ink: below the ink level).
template <typename Level>
std::optional<Shape> shapeOf(int left, int top, int right, int bottom, Level level) {
    // The ink's own box first.
    int inkLeft = right, inkTop = bottom, inkRight = left, inkBottom = top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (level(x, y) < kInkLevel) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y + 1);
            }
    if (inkRight <= inkLeft || inkBottom <= inkTop) return std::nullopt;
    Shape shape{};
    std::array<float, kGrid * kGrid> area{};
    const double sx = double(kGrid) / (inkRight - inkLeft),
                 sy = double(kGrid) / (inkBottom - inkTop);
    for (int y = inkTop; y < inkBottom; ++y) {
        for (int x = inkLeft; x < inkRight; ++x) {
            const int gx = std::min(kGrid - 1, int((x - inkLeft) * sx));
            const int gy = std::min(kGrid - 1, int((y - inkTop) * sy));
            const std::size_t cell = std::size_t(gy * kGrid + gx);
            area[cell] += 1;
            shape[cell] += float(255 - level(x, y)) / 255.f;
        }
    }
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (area[i] > 0) shape[i] /= area[i];
    return shape;
}

// A syllable drawn large in a face, as a grid; kept. Drawn under the lock every call into Pango
// holds: recognition runs off the main thread while the compositor draws.
std::optional<Shape> drawnShape(const std::string& syllable, const char* family) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::optional<Shape>> drawn;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(syllable, std::string(family));
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
    const std::lock_guard<std::recursive_mutex> pango(pangoMutex());
    constexpr int kSize = 128, kPixels = 96;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(family);
    pango_font_description_set_absolute_size(font, kPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, syllable.c_str(), -1);
    cairo_move_to(cr, 8, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto shape = shapeOf(0, 0, kSize, kSize, [&](int x, int y) {
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        return int(pixel & 0xFF);  // grey: any channel
    });
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    drawn.emplace(key, shape);
    return shape;
}

float difference(const Shape& a, const Shape& b) {
    float sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::fabs(a[i] - b[i]);
    return sum / float(a.size());
}

const char* const kHangulFaces[] = {"Noto Sans CJK KR", "Noto Serif CJK KR"};

}  // namespace

std::vector<std::string> confusableSyllables(const std::string& syllable) {
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(syllable.data(), i, std::int32_t(syllable.size()), c);
    if (c < kFirstSyllable || c > kLastSyllable || std::size_t(i) != syllable.size())
        return {syllable};
    const int index = c - kFirstSyllable;
    const int first = index / (kVowels * kFinals), vowel = index / kFinals % kVowels,
              last = index % kFinals;
    const auto compose = [&](int f, int l) {
        return utf8(kFirstSyllable + (f * kVowels + vowel) * kFinals + l);
    };
    std::vector<std::string> out{syllable};
    // First consonants: ㅁ 6, ㅇ 11, ㅈ 12, ㅊ 14, ㅎ 18. Last: ㅅ 19, ㅆ 20.
    const std::vector<std::vector<int>> firsts = {{6, 11, 18}, {12, 14}};
    for (const auto& group : firsts)
        if (std::find(group.begin(), group.end(), first) != group.end())
            for (const int f : group)
                if (f != first) out.push_back(compose(f, last));
    if (last == 19 || last == 20) out.push_back(compose(first, last == 19 ? 20 : 19));
    return out;
}

namespace {

std::optional<Shape> inkShape(Pix* line, const Box& band, int left, int right) {
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    return shapeOf(std::max(0, left), std::max(0, band.top), std::min(pixGetWidth(line), right),
                   std::min(pixGetHeight(line), band.bottom), [&](int x, int y) {
                       return int(GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x));
                   });
}

float unlikenessTo(const Shape& ink, const std::string& syllable) {
    float best = 1;
    for (const char* face : kHangulFaces)
        if (const auto drawn = drawnShape(syllable, face))
            best = std::min(best, difference(ink, *drawn));
    return best;
}

// The columns of a syllable's ink: the stretches centred in its box.
std::optional<Stretch> inkOf(const Glyph& g, const Stretches& stretches) {
    Stretch ink{g.box.right, g.box.left, 0, 0};
    for (const Stretch& s : stretches) {
        const int centre = (s.first + s.second) / 2;
        if (centre < g.box.left || centre >= g.box.right) continue;
        if (!ink.measured()) {
            ink.top = s.top;
            ink.bottom = s.bottom;
        }
        ink.first = std::min(ink.first, s.first);
        ink.second = std::max(ink.second, s.second);
        if (s.measured()) {
            ink.top = std::min(ink.top, s.top);
            ink.bottom = std::max(ink.bottom, s.bottom);
        }
    }
    if (ink.second <= ink.first) return std::nullopt;
    return ink;
}

// The candidate drawn closest to the ink, and how unlike it it is; none when none can be drawn.
std::pair<std::optional<std::string>, float> closestTo(const Shape& ink,
                                                       const std::vector<std::string>& candidates) {
    std::optional<std::string> closest;
    float least = 1;
    for (const std::string& candidate : candidates) {
        const float d = unlikenessTo(ink, candidate);
        if (d < least) {
            least = d;
            closest = candidate;
        }
    }
    return {closest, least};
}

// The syllable some ink is, with how unlike it its drawing is: the one read there (`read`,
// where there is one) unless a candidate's drawing is clearly closer (`MergeTuning::closerShape`);
// without a reading, the closest candidate. None when nothing can be drawn.
std::pair<std::optional<std::string>, float> syllableFor(const Shape& ink,
                                                         const std::optional<std::string>& read,
                                                         const std::vector<std::string>& candidates,
                                                         const MergeTuning& tuning) {
    const auto [closest, least] = closestTo(ink, candidates);
    if (read) {
        const float readUnlike = unlikenessTo(ink, *read);
        if (!closest || least >= readUnlike * tuning.closerShape) return {read, readUnlike};
    }
    return {closest, least};
}

bool isOneSyllable(const std::string& text) {
    return text.size() == 3 && scriptOf(text) == Script::hangul;
}

}  // namespace

void correctSyllablesByShape(Reading& korean, Pix* line, const Box& band,
                             const Stretches& stretches, const std::vector<std::string>& unwritable,
                             const MergeTuning& tuning) {
    for (Glyph& g : korean.glyphs) {
        auto candidates = confusableSyllables(g.text);
        if (isOneSyllable(g.text) && g.confidence < tuning.unsureSyllable)
            candidates.insert(candidates.end(), unwritable.begin(), unwritable.end());
        if (candidates.size() < 2) continue;
        const auto ink = inkOf(g, stretches);
        const auto shape = ink ? inkShape(line, band, ink->first, ink->second) : std::nullopt;
        if (!shape) continue;
        g.text = *syllableFor(*shape, g.text, candidates, tuning).first;
    }
}

std::vector<std::string> commonSyllables() {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("EUC-KR", &status);
    if (U_FAILURE(status)) return out;
    // The syllables fill rows 0xB0 to 0xC8 of the set, 94 each, in the order of their sounds.
    for (int row = 0xB0; row <= 0xC8; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            const char bytes[2] = {char(row), char(cell)};
            UChar unit[2];
            status = U_ZERO_ERROR;
            const int32_t length = ucnv_toUChars(converter, unit, 2, bytes, 2, &status);
            if (U_FAILURE(status) || length != 1 || unit[0] < kFirstSyllable ||
                unit[0] > kLastSyllable)
                continue;
            out.push_back(utf8(unit[0]));
        }
    }
    ucnv_close(converter);
    return out;
}

namespace {

// Whether the word of ink a syllable stands in reads fewer syllables than it holds. The line's
// ink falls into words at gaps of a third of their height or more (a space; the strokes of a
// syllable and the syllables of a word stand closer), and each character of the reading into
// the word its box overlaps most (a box may reach over a space). Each syllable is drawn in a
// square as high as the word's ink, so a word of syllables is about as many of its heights wide
// as it has syllables. Only words the Korean model read as syllables alone (with closing marks)
// are measured so.
bool dropsASyllable(const Reading& korean, const Glyph& syllable, const Stretches& stretches,
                    const MergeTuning& tuning) {
    std::vector<Stretch> words;
    for (const Stretch& s : stretches) {
        if (!s.measured()) continue;
        Stretch* word = words.empty() ? nullptr : &words.back();
        if (word && s.first - word->second < (word->bottom - word->top) / 3) {
            word->second = s.second;
            word->top = std::min(word->top, s.top);
            word->bottom = std::max(word->bottom, s.bottom);
        } else {
            words.push_back(s);
        }
    }
    const auto wordOf = [&](const Glyph& g) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        int most = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const int overlap =
                std::min(g.box.right, words[w].second) - std::max(g.box.left, words[w].first);
            if (overlap > most) {
                most = overlap;
                best = w;
            }
        }
        return best;
    };
    const auto at = wordOf(syllable);
    if (!at) return false;
    int syllables = 0;
    for (const Glyph& g : korean.glyphs) {
        if (wordOf(g) != at) continue;
        if (scriptOf(g.text) == Script::other && g.text.size() == 1) continue;  // a mark
        if (scriptOf(g.text) != Script::hangul) return false;
        ++syllables;
    }
    const Stretch& word = words[*at];
    return float(word.second - word.first) >=
           (float(syllables) + tuning.droppedSyllable) * float(word.bottom - word.top);
}

}  // namespace

std::vector<WideSyllable> wideSyllables(const Reading& korean, const Stretches& stretches,
                                        const MergeTuning& tuning) {
    std::vector<WideSyllable> out;
    for (std::size_t k = 0; k < korean.glyphs.size(); ++k) {
        const Glyph& g = korean.glyphs[k];
        if (scriptOf(g.text) != Script::hangul) continue;
        const auto ink = inkOf(g, stretches);
        if (!ink || !ink->measured()) continue;
        const int height = ink->bottom - ink->top, width = ink->second - ink->first;
        if (width <= tuning.wideSyllable * float(height)) continue;
        if (!dropsASyllable(korean, g, stretches, tuning)) continue;
        // Ink another character of the reading stands in is that one's, whatever this box
        // reaches over.
        const bool shared =
            std::any_of(korean.glyphs.begin(), korean.glyphs.end(), [&](const Glyph& o) {
                return &o != &g && o.centre() >= ink->first && o.centre() < ink->second;
            });
        // A character beside it without ink of its own is the second syllable, its box pushed
        // off the strokes ("았어" read with 어's box empty after 았's).
        const bool inkless =
            (k > 0 && !inkOf(korean.glyphs[k - 1], stretches)) ||
            (k + 1 < korean.glyphs.size() && !inkOf(korean.glyphs[k + 1], stretches));
        if (shared || inkless) continue;
        const int middle = (ink->first + ink->second) / 2;
        const int side = int(tuning.syllableSide * float(height));
        std::optional<int> best;
        for (std::size_t s = 1; s < stretches.size(); ++s) {
            const int cut = (stretches[s - 1].second + stretches[s].first) / 2;
            if (stretches[s - 1].first < ink->first || stretches[s].second > ink->second) continue;
            if (cut - ink->first < side || ink->second - cut < side) continue;
            if (!best || std::abs(cut - middle) < std::abs(*best - middle)) best = cut;
        }
        if (best) out.push_back({k, ink->first, *best, ink->second});
    }
    return out;
}

std::optional<std::string> syllableOfInk(Pix* line, const Box& band, int left, int right,
                                         const std::string& read,
                                         const std::vector<std::string>& unwritable,
                                         const MergeTuning& tuning) {
    const auto ink = inkShape(line, band, left, right);
    if (!ink) return std::nullopt;
    const bool one = isOneSyllable(read);
    std::vector<std::string> candidates;
    if (one) candidates = confusableSyllables(read);
    candidates.insert(candidates.end(), unwritable.begin(), unwritable.end());
    const auto [closest, least] = syllableFor(
        *ink, one ? std::optional<std::string>(read) : std::nullopt, candidates, tuning);
    if (closest && least <= tuning.alikeShape) return closest;
    return std::nullopt;
}

void splitSyllable(Reading& korean, const WideSyllable& wide, const AloneReading& left,
                   const AloneReading& right) {
    if (wide.glyph >= korean.glyphs.size()) return;
    Glyph first = korean.glyphs[wide.glyph];
    Glyph second = first;
    first.text = left.text;
    first.confidence = left.confidence;
    first.box.left = std::min(first.box.left, wide.left);
    first.box.right = wide.cut;
    second.text = right.text;
    second.confidence = right.confidence;
    second.box.left = wide.cut;
    second.box.right = std::max(second.box.right, wide.right);
    second.spaced = false;
    korean.glyphs[wide.glyph] = std::move(first);
    korean.glyphs.insert(korean.glyphs.begin() + std::ptrdiff_t(wide.glyph) + 1, std::move(second));
}

}  // namespace lv::sim::recognition
