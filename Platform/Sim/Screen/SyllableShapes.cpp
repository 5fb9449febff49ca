#include "Platform/Sim/Screen/SyllableShapes.hpp"

#include <pango/pangocairo.h>
#include <unicode/utf8.h>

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
    const double sx = double(kGrid) / (inkRight - inkLeft), sy = double(kGrid) / (inkBottom - inkTop);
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

float unlikeness(Pix* line, const Box& band, int left, int right, const std::string& syllable) {
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    const auto ink = shapeOf(std::max(0, left), std::max(0, band.top),
                             std::min(pixGetWidth(line), right),
                             std::min(pixGetHeight(line), band.bottom), [&](int x, int y) {
                                 return int(GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x));
                             });
    if (!ink) return 1;
    float best = 1;
    for (const char* face : kHangulFaces)
        if (const auto drawn = drawnShape(syllable, face))
            best = std::min(best, difference(*ink, *drawn));
    return best;
}

void correctSyllablesByShape(Reading& korean, Pix* line, const Box& band,
                             const Stretches& stretches, const MergeTuning& tuning) {
    for (Glyph& g : korean.glyphs) {
        const auto candidates = confusableSyllables(g.text);
        if (candidates.size() < 2) continue;
        // The syllable's ink: the stretches centred in its box.
        int left = g.box.right, right = g.box.left;
        for (const Stretch& s : stretches) {
            const int centre = (s.first + s.second) / 2;
            if (centre >= g.box.left && centre < g.box.right) {
                left = std::min(left, s.first);
                right = std::max(right, s.second);
            }
        }
        if (right <= left) continue;
        const float read = unlikeness(line, band, left, right, g.text);
        std::string closest = g.text;
        float least = read;
        for (std::size_t k = 1; k < candidates.size(); ++k) {
            const float d = unlikeness(line, band, left, right, candidates[k]);
            if (d < least) {
                least = d;
                closest = candidates[k];
            }
        }
        if (least < read * tuning.closerShape) g.text = closest;
    }
}

}  // namespace lv::sim::recognition
