#include "Platform/Sim/Recognition/SyllableShapes.hpp"

#include <pango/pangocairo.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Sim/Recognition/LineImage.hpp"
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

// The box of the pixels inside a box that are ink; none without any.
template <typename IsInk>
std::optional<Box> inkBox(int left, int top, int right, int bottom, IsInk isInk) {
    Box ink{right, bottom, left, top};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (isInk(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x + 1);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    if (ink.right <= ink.left || ink.bottom <= ink.top) return std::nullopt;
    return ink;
}

// The grid of a grey image's ink inside a box (ink: below the ink level).
template <typename Level>
std::optional<Shape> shapeOf(int left, int top, int right, int bottom, Level level) {
    // The ink's own box first.
    const auto box =
        inkBox(left, top, right, bottom, [&](int x, int y) { return level(x, y) < kInkLevel; });
    if (!box) return std::nullopt;
    const int inkLeft = box->left, inkTop = box->top, inkRight = box->right,
              inkBottom = box->bottom;
    Shape shape{};
    std::array<float, kGrid * kGrid> area{};
    const double sx = double(kGrid) / (inkRight - inkLeft),
                 sy = double(kGrid) / (inkBottom - inkTop);
    // Each column's and row's cell, worked out once rather than at every pixel.
    thread_local std::vector<int> columnCells, rowCells;
    columnCells.resize(std::size_t(inkRight - inkLeft));
    rowCells.resize(std::size_t(inkBottom - inkTop));
    for (int x = inkLeft; x < inkRight; ++x)
        columnCells[std::size_t(x - inkLeft)] = std::min(kGrid - 1, int((x - inkLeft) * sx));
    for (int y = inkTop; y < inkBottom; ++y)
        rowCells[std::size_t(y - inkTop)] = std::min(kGrid - 1, int((y - inkTop) * sy));
    for (int y = inkTop; y < inkBottom; ++y) {
        const int gy = rowCells[std::size_t(y - inkTop)];
        for (int x = inkLeft; x < inkRight; ++x) {
            const int gx = columnCells[std::size_t(x - inkLeft)];
            const std::size_t cell = std::size_t(gy * kGrid + gx);
            area[cell] += 1;
            shape[cell] += float(255 - level(x, y)) / 255.f;
        }
    }
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (area[i] > 0) shape[i] /= area[i];
    return shape;
}

// Draws a syllable `pixels` high in a face and hands `use` the square's size and its grey (255
// paper, 0 ink) at each pixel; under the lock every call into Pango holds: recognition runs off the
// main thread while the compositor draws.
template <typename Use>
void drawLarge(const std::string& syllable, const char* family, int pixels, Use use) {
    const std::lock_guard<std::recursive_mutex> pango(pangoMutex());
    const int size = pixels * 4 / 3;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(family);
    pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, syllable.c_str(), -1);
    cairo_move_to(cr, pixels / 12, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    use(size, [&](int x, int y) {
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        return int(pixel & 0xFF);  // grey: any channel
    });
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// A drawing's coverage (0 paper, 1 ink) by its grey.
double coverOfGrey(int grey) {
    return double(255 - grey) / 255.0;
}

// A drawing's level (0 ink, 255 paper) by its grey, worked out once for each of the 256 greys:
// a grid is 16,384 pixels and 2,548 grids are drawn as the models load.
int levelOfGrey(int grey) {
    static const std::array<int, 256> levels = [] {
        std::array<int, 256> out{};
        for (int g = 0; g < 256; ++g)
            out[std::size_t(g)] = int(std::lround(255 * (1 - coverOfGrey(g))));
        return out;
    }();
    return levels[std::size_t(grey)];
}

// How many drawings are kept, in all faces: a grid is 2 KB, a large drawing's sums about 250 KB.
// The grids hold the syllables the Korean model cannot write in each face (drawnAhead) with room
// to spare.
constexpr std::size_t kDrawnShapesKept = 8192, kDrawnInksKept = 128;

// A syllable drawn large in a face, as a grid; kept.
std::optional<Shape> drawnShape(const std::string& syllable, const char* family) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::optional<Shape>> drawn;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(syllable, std::string(family));
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
    if (drawn.size() >= kDrawnShapesKept) drawn.clear();  // a drawing is the same drawn again
    std::optional<Shape> shape;
    drawLarge(syllable, family, 96, [&](int size, auto grey) {
        shape = shapeOf(0, 0, size, size,
                        [&](int x, int y) { return levelOfGrey(grey(x, y)); });
    });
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

void drawAhead(const std::vector<std::string>& syllables) {
    for (const std::string& syllable : syllables)
        for (const char* face : kHangulFaces)
            drawnShape(syllable, face);
}

namespace {

// A syllable drawn large, as sums of its ink's coverage: `sums` at (x, y) is the coverage of the
// drawing's ink box from its corner to that point, so any rectangle's coverage, to a fraction of
// a pixel, is four looks.
struct DrawnInk {
    int width = 0, height = 0;
    std::vector<double> sums;  // (width + 1) × (height + 1)

    double sumTo(double x, double y) const {
        x = std::clamp(x, 0.0, double(width));
        y = std::clamp(y, 0.0, double(height));
        const int x0 = std::min(int(x), width - 1), y0 = std::min(int(y), height - 1);
        const double fx = x - x0, fy = y - y0;
        const auto at = [&](int cx, int cy) { return sums[std::size_t(cy * (width + 1) + cx)]; };
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }
};

// A syllable drawn large in a face; kept. Its box is where the drawing is at least half ink, as
// the ink's is where a pixel is.
std::shared_ptr<const DrawnInk> drawnInk(const std::string& syllable, const char* family) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<const DrawnInk>> drawn;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(syllable, std::string(family));
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
    if (drawn.size() >= kDrawnInksKept) drawn.clear();
    std::shared_ptr<DrawnInk> out;
    drawLarge(syllable, family, 192, [&](int size, auto grey) {
        const auto cover = [&](int x, int y) { return coverOfGrey(grey(x, y)); };
        const auto box = inkBox(0, 0, size, size, [&](int x, int y) { return cover(x, y) > 0.5; });
        if (!box) return;
        const int left = box->left, top = box->top;
        out = std::make_shared<DrawnInk>();
        const int w = out->width = box->width(), h = out->height = box->height();
        out->sums.assign(std::size_t((w + 1) * (h + 1)), 0.0);
        const auto sum = [&](int x, int y) -> double& {
            return out->sums[std::size_t(y * (w + 1) + x)];
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sum(x + 1, y + 1) =
                    cover(left + x, top + y) + sum(x, y + 1) + sum(x + 1, y) - sum(x, y);
    });
    drawn.emplace(key, out);
    return out;
}

// Ink's coverage, pixel by pixel, in the box of its pixels at least half ink.
struct InkCover {
    int width = 0, height = 0;
    std::vector<double> cover;
};

// How unlike small ink a drawing is when the drawing's box spans [l, r) × [t, b) of the ink's
// pixels: the mean difference of coverage, the drawing shrunk to the ink's pixels. A page scaled
// up by two from its screen image (`blurred`) has each pixel a blend of the screen's pixels
// around it: the drawing is blurred the same way, each of its pixels the screen pixel (two wide)
// around it, blended with the ones a pixel to either side.
double fittedDifference(const InkCover& ink, const DrawnInk& d, bool blurred, double l, double r,
                        double t, double b) {
    const double sx = d.width / (r - l), sy = d.height / (b - t);
    // Unit cells of the ink's pixels, half a pixel off when blurred, two more each way; their
    // corners' sums first.
    const double shift = blurred ? -0.5 : 0;
    const int extra = blurred ? 2 : 0;
    const int cw = ink.width + 2 * extra, ch = ink.height + 2 * extra;
    thread_local std::vector<double> corners, cells, rows;
    corners.resize(std::size_t((cw + 1) * (ch + 1)));
    for (int y = 0; y <= ch; ++y)
        for (int x = 0; x <= cw; ++x)
            corners[std::size_t(y * (cw + 1) + x)] =
                d.sumTo((x - extra + shift - l) * sx, (y - extra + shift - t) * sy);
    cells.resize(std::size_t(cw * ch));
    const double area = sx * sy;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const auto c = [&](int cx, int cy) { return corners[std::size_t(cy * (cw + 1) + cx)]; };
            cells[std::size_t(y * cw + x)] =
                (c(x + 1, y + 1) - c(x, y + 1) - c(x + 1, y) + c(x, y)) / area;
        }
    double sum = 0;
    if (!blurred) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            sum += std::fabs(cells[i] - ink.cover[i]);
        return sum / double(cells.size());
    }
    // The blend: a pixel's four cells from one before to two after, 1:3:3:1, each way.
    constexpr double kBlend[] = {0.125, 0.375, 0.375, 0.125};
    rows.resize(std::size_t(ink.width * ch));
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < ink.width; ++x) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += kBlend[k] * cells[std::size_t(y * cw + x + 1 + k)];
            rows[std::size_t(y * ink.width + x)] = v;
        }
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += kBlend[k] * rows[std::size_t((y + 1 + k) * ink.width + x)];
            sum += std::fabs(v - ink.cover[std::size_t(y * ink.width + x)]);
        }
    return sum / double(ink.width * ink.height);
}

// The least difference over the places the drawing's box may stand: each edge of the ink's box
// is within a pixel or so of the drawing's (blurred thin strokes fall short of half ink), found
// edge by edge, again while an edge moves, in finer steps at the end.
double fittedUnlikeness(const InkCover& ink, const DrawnInk& d, bool blurred) {
    double edges[] = {0, double(ink.width), 0, double(ink.height)};
    const auto at = [&] {
        return fittedDifference(ink, d, blurred, edges[0], edges[1], edges[2], edges[3]);
    };
    double best = at();
    constexpr int kRounds = 4;
    for (const double step : {0.5, 0.25}) {
        for (int round = 0; round < kRounds; ++round) {
            bool moved = false;
            for (double& edge : edges) {
                const double kept = edge;
                for (const double s : {-step, step}) {
                    edge = kept + s;
                    if (const double diff = at(); diff < best) {
                        best = diff;
                        moved = true;
                        break;
                    }
                    edge = kept;
                }
            }
            if (!moved) break;
        }
    }
    return best;
}

// A syllable's place in the block of syllables, from 0; none for anything else.
std::optional<int> syllableIndex(const std::string& syllable) {
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(syllable.data(), i, std::int32_t(syllable.size()), c);
    if (c < kFirstSyllable || c > kLastSyllable || std::size_t(i) != syllable.size())
        return std::nullopt;
    return c - kFirstSyllable;
}

// First consonants: ㅁ 6, ㅇ 11, ㅈ 12, ㅊ 14, ㅎ 18.
constexpr int kFirstM = 6, kFirstNg = 11;

}  // namespace

std::vector<std::string> confusableSyllables(const std::string& syllable) {
    const auto at = syllableIndex(syllable);
    if (!at) return {syllable};
    const int index = *at;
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

// A grey line image's level at a pixel.
auto levelsOf(Pix* line) {
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    return
        [data, wpl](int x, int y) { return int(GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x)); };
}

// Some columns of a band, inside the line image.
Box columnsOf(Pix* line, const Box& band, int left, int right) {
    return Box{std::max(0, left), std::max(0, band.top), std::min(pixGetWidth(line), right),
               std::min(pixGetHeight(line), band.bottom)};
}

std::optional<Shape> inkShape(Pix* line, const Box& band, int left, int right) {
    const Box c = columnsOf(line, band, left, right);
    return shapeOf(c.left, c.top, c.right, c.bottom, levelsOf(line));
}

float unlikenessTo(const Shape& ink, const std::string& syllable) {
    float best = 1;
    for (const char* face : kHangulFaces)
        if (const auto drawn = drawnShape(syllable, face))
            best = std::min(best, difference(ink, *drawn));
    return best;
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

// The `count` candidates drawn closest to the ink on the grid, the closest first.
std::vector<std::string> nearestTo(const Shape& ink, const std::vector<std::string>& candidates,
                                   std::size_t count) {
    std::vector<std::pair<float, const std::string*>> ranked;
    ranked.reserve(candidates.size());
    for (const std::string& candidate : candidates)
        ranked.emplace_back(unlikenessTo(ink, candidate), &candidate);
    count = std::min(count, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(count), ranked.end());
    std::vector<std::string> out;
    for (std::size_t k = 0; k < count; ++k)
        out.push_back(*ranked[k].second);
    return out;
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

// The ink in some columns of a band, where it is at most `tallest` pixels high.
std::optional<InkCover> inkCover(Pix* line, const Box& band, int left, int right, int tallest) {
    const auto level = levelsOf(line);
    const Box c = columnsOf(line, band, left, right);
    const auto box = inkBox(c.left, c.top, c.right, c.bottom,
                            [&](int x, int y) { return level(x, y) < kInkLevel; });
    if (!box || box->height() > tallest) return std::nullopt;
    InkCover ink{box->width(), box->height(), {}};
    ink.cover.reserve(std::size_t(ink.width * ink.height));
    for (int y = box->top; y < box->bottom; ++y)
        for (int x = box->left; x < box->right; ++x)
            ink.cover.push_back((255 - level(x, y)) / 255.0);
    return ink;
}

// The syllable some ink is: the one read there unless a candidate drawn at the ink's size is
// clearly closer (`MergeTuning::closerFit`).
std::string fittedSyllable(const InkCover& ink, const std::string& read,
                           const std::vector<std::string>& candidates, double upscale,
                           const MergeTuning& tuning) {
    // A Mac's backing scale is 1 or 2: the page is the screen image or twice its size.
    const bool blurred = upscale >= 1.5;
    const auto unlikeness = [&](const std::string& syllable) {
        double least = 1;
        for (const char* face : kHangulFaces)
            if (const auto drawn = drawnInk(syllable, face))
                least = std::min(least, fittedUnlikeness(ink, *drawn, blurred));
        return least;
    };
    // The model's own way of erring in small text: ㅇ read ㅁ, not the other way.
    const auto first = [](const std::string& syllable) {
        const auto at = syllableIndex(syllable);
        return at ? *at / (kVowels * kFinals) : -1;
    };
    const double readUnlike = unlikeness(read);
    std::string best = read;
    double least = 1;
    for (const std::string& candidate : candidates) {
        if (candidate == read) continue;
        const bool circle = first(read) == kFirstM && first(candidate) == kFirstNg;
        const double d = unlikeness(candidate);
        if (d < readUnlike * (circle ? tuning.closerCircle : tuning.closerFit) && d < least) {
            least = d;
            best = candidate;
        }
    }
    return best;
}

bool isOneSyllable(const std::string& text) {
    return text.size() == 3 && scriptOf(text) == Script::hangul;
}

// A syllable chosen for some ink, and the ink's grid.
struct Fitted {
    std::string syllable;
    Shape shape;
};

// The syllable some columns of a line are, each candidate drawn at the ink's own size: `read`
// (where the model read one syllable there; else the grid's nearest) unless one of `candidates`
// or of the unwritable syllables the grid puts nearest (`MergeTuning::unwritableShortlist`) is
// clearly closer. Drawing all the unwritable syllables so would cost too much. None where the
// columns hold no ink.
std::optional<Fitted> fittedAmongUnwritable(Pix* line, const Box& band, int left, int right,
                                            const std::optional<std::string>& read,
                                            std::vector<std::string> candidates,
                                            const std::vector<std::string>& unwritable,
                                            double upscale, const MergeTuning& tuning) {
    const auto shape = inkShape(line, band, left, right);
    const auto cover = inkCover(line, band, left, right, std::numeric_limits<int>::max());
    if (!shape || !cover) return std::nullopt;
    for (std::string& near : nearestTo(*shape, unwritable, tuning.unwritableShortlist))
        candidates.push_back(std::move(near));
    if (candidates.empty()) return std::nullopt;
    return Fitted{
        fittedSyllable(*cover, read ? *read : candidates.front(), candidates, upscale, tuning),
        *shape};
}

}  // namespace

void correctSyllablesByShape(Reading& korean, Pix* line, const Box& band,
                             const Stretches& stretches, const std::vector<std::string>& unwritable,
                             double upscale, const MergeTuning& tuning) {
    for (Glyph& g : korean.glyphs) {
        const std::string read = g.text;
        const bool unsure = isOneSyllable(read) && g.confidence < tuning.unsureSyllable;
        const auto confusable = confusableSyllables(read);
        if (confusable.size() < 2 && !unsure) continue;
        const auto ink = inkOf(g, stretches);
        if (!ink) continue;
        if (unsure) {
            if (const auto fitted = fittedAmongUnwritable(line, band, ink->first, ink->second, read,
                                                          confusable, unwritable, upscale, tuning))
                g.text = fitted->syllable;
            continue;
        }
        // Small ink is told from the confusable syllables only at its own size.
        if (const auto small =
                inkCover(line, band, ink->first, ink->second, tuning.smallSyllable)) {
            g.text = fittedSyllable(*small, read, confusable, upscale, tuning);
        } else if (const auto shape = inkShape(line, band, ink->first, ink->second)) {
            g.text = *syllableFor(*shape, read, confusable, tuning).first;
        }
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
// ink falls into words at gaps of a share of the syllable's height (`height`,
// `MergeTuning::wordGapPart`) or more (a space; the strokes of a syllable and the syllables of a
// word stand closer; a word's own height may hold a Latin descender, or only a short first stroke
// such as 바's ㅂ), and each character of the reading into the word its box overlaps most (a box
// may reach over a space). Each syllable is drawn in a square as high as the word's ink, so a
// word of syllables is about as many of its heights wide as it has syllables. Only words the
// Korean model read as syllables alone (with closing marks) are measured so.
bool dropsASyllable(const Reading& korean, const Glyph& syllable, int height,
                    const Stretches& stretches, const MergeTuning& tuning) {
    std::vector<Stretch> words;
    for (const Stretch& s : stretches) {
        if (!s.measured()) continue;
        Stretch* word = words.empty() ? nullptr : &words.back();
        if (word && float(s.first - word->second) < tuning.wordGap * float(height)) {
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
    // A mark is no syllable, and its ink no syllable's width: "뭐예요?" is three syllables wide
    // and a question mark, not four syllables.
    int syllables = 0, marks = 0;
    for (const Glyph& g : korean.glyphs) {
        if (wordOf(g) != at) continue;
        if (scriptOf(g.text) == Script::other && g.text.size() == 1) {
            if (const auto ink = inkOf(g, stretches)) marks += ink->second - ink->first;
            continue;
        }
        if (scriptOf(g.text) != Script::hangul) return false;
        ++syllables;
    }
    const Stretch& word = words[*at];
    return float(word.second - word.first - marks) >=
           (float(syllables) + tuning.droppedSyllable) * float(word.bottom - word.top);
}

// The ink of a syllable, where it is wider than a syllable is (`MergeTuning::wideSyllable`).
std::optional<Stretch> wideInk(const Glyph& g, const Stretches& stretches,
                               const MergeTuning& tuning) {
    const auto ink = inkOf(g, stretches);
    if (!ink || !ink->measured()) return std::nullopt;
    const int height = ink->bottom - ink->top, width = ink->second - ink->first;
    if (width <= tuning.wideSyllable * float(height)) return std::nullopt;
    return ink;
}

// The gap between stretches nearest the middle of a wide syllable's ink that leaves each side a
// syllable's width (`MergeTuning::syllableSide`).
std::optional<int> cutOf(const Stretch& ink, const Stretches& stretches,
                         const MergeTuning& tuning) {
    const int middle = (ink.first + ink.second) / 2;
    const int side = int(tuning.syllableSide * float(ink.bottom - ink.top));
    std::optional<int> best;
    for (std::size_t s = 1; s < stretches.size(); ++s) {
        const int cut = (stretches[s - 1].second + stretches[s].first) / 2;
        if (stretches[s - 1].first < ink.first || stretches[s].second > ink.second) continue;
        if (cut - ink.first < side || ink.second - cut < side) continue;
        if (!best || std::abs(cut - middle) < std::abs(*best - middle)) best = cut;
    }
    return best;
}

}  // namespace

std::vector<WideSyllable> wideSyllables(const Reading& korean, const Stretches& stretches,
                                        const MergeTuning& tuning) {
    std::vector<WideSyllable> out;
    // A word's gaps are weighed against the line's syllables' height, not the wide one's: a
    // flat syllable (고 is three quarters as high as 가) took the narrow gap before a
    // neighbour's vertical vowel for a space, and that neighbour's consonant for a syllable
    // the model dropped ("출고가" read 출고꿋가).
    int syllableHeight = 0;
    for (const Glyph& g : korean.glyphs)
        if (scriptOf(g.text) == Script::hangul)
            if (const auto ink = inkOf(g, stretches); ink && ink->measured())
                syllableHeight = std::max(syllableHeight, ink->bottom - ink->top);
    for (std::size_t k = 0; k < korean.glyphs.size(); ++k) {
        const Glyph& g = korean.glyphs[k];
        if (scriptOf(g.text) != Script::hangul) continue;
        const auto ink = wideInk(g, stretches, tuning);
        if (!ink) continue;
        if (!dropsASyllable(korean, g, std::max(syllableHeight, ink->bottom - ink->top), stretches,
                            tuning))
            continue;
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
        if (const auto cut = cutOf(*ink, stretches, tuning))
            out.push_back({k, ink->first, *cut, ink->second});
    }
    return out;
}

void reboxPushedSyllables(Reading& korean, const Stretches& stretches, const MergeTuning& tuning) {
    auto& glyphs = korean.glyphs;
    const auto inkless = [&](std::size_t k) {
        return k < glyphs.size() && scriptOf(glyphs[k].text) == Script::hangul &&
               !inkOf(glyphs[k], stretches);
    };
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        if (scriptOf(glyphs[k].text) != Script::hangul) continue;
        const auto ink = wideInk(glyphs[k], stretches, tuning);
        if (!ink) continue;
        const bool next = inkless(k + 1), before = k > 0 && inkless(k - 1);
        if (next == before) continue;
        const auto cut = cutOf(*ink, stretches, tuning);
        if (!cut) continue;
        Glyph& g = glyphs[k];
        Glyph& pushed = glyphs[next ? k + 1 : k - 1];
        if (next) {
            g.box.right = *cut;
            pushed.box.left = *cut;
            pushed.box.right = ink->second;
        } else {
            g.box.left = *cut;
            pushed.box.left = ink->first;
            pushed.box.right = *cut;
        }
    }
}

std::optional<std::string> syllableOfInk(Pix* line, const Box& band, int left, int right,
                                         const std::string& read,
                                         const std::vector<std::string>& unwritable, double upscale,
                                         const MergeTuning& tuning) {
    const bool one = isOneSyllable(read);
    const auto fitted = fittedAmongUnwritable(
        line, band, left, right, one ? std::optional<std::string>(read) : std::nullopt,
        one ? confusableSyllables(read) : std::vector<std::string>{}, unwritable, upscale, tuning);
    if (fitted && unlikenessTo(fitted->shape, fitted->syllable) <= tuning.alikeShape)
        return fitted->syllable;
    return std::nullopt;
}

bool cutReadsAsSyllables(const AloneReading& left, const AloneReading& right) {
    return isOneSyllable(left.text) || isOneSyllable(right.text);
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
