/*
 * Turns a screen image into the grey pictures the models read, and measures the ink in them. A
 * page is prepared once; its text rows are then found by Tesseract's layout, grown to their ink
 * and joined where they overlap, and each band is copied out onto white. The stretches and arms
 * are measured on such a copy: they take dark pixels as ink whatever the ground, so they need the
 * dark-on-light image the copying step gives. Boxes and stretches are half-open: right and bottom
 * lie one past the last pixel.
 */
#include "Platform/Sim/Recognition/LineImage.hpp"

#include "Platform/Sim/Recognition/RecognitionEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lv::sim::recognition {

namespace {

// Whether more than half a band's pixels are dark: light text on a dark ground.
bool onDarkGround(Pix* page, const Box& band) {
    const l_uint32* data = pixGetData(page);
    const int wpl = pixGetWpl(page);
    const int left = std::max(0, band.left), right = std::min(pixGetWidth(page), band.right);
    const int top = std::max(0, band.top), bottom = std::min(pixGetHeight(page), band.bottom);
    long dark = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            dark += GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x) < kInkLevel;
    // Doubling the count avoids a division, and an exact half counts as a light ground.
    return dark * 2 > long(right - left) * (bottom - top);
}

}  // namespace

Box grownToItsInk(Pix* page, Box row) {
    const int height = pixGetHeight(page);
    const l_uint32* data = pixGetData(page);
    const int wpl = pixGetWpl(page);
    const int left = std::max(0, row.left), right = std::min(pixGetWidth(page), row.right);
    if (right <= left || row.height() <= 0) return row;
    // The ground is judged once, from the row as the layout boxed it, so ink means the same in the
    // rows tested beyond it.
    const bool dark = onDarkGround(page, row);
    const auto inked = [&](int y) {
        const l_uint32* line = data + std::ptrdiff_t(y) * wpl;
        for (int x = left; x < right; ++x)
            if ((GET_DATA_BYTE(line, x) < kInkLevel) != dark) return true;
        return false;
    };
    // A row 40 high may have 5 rows of ink outside its box and stay as it is; a sixth makes it
    // grow. The floor of 2 keeps very low rows from growing over a blurred edge.
    const int reach = std::max(2, row.height() / 8);
    int top = row.top, bottom = row.bottom;
    // The bound at 0 is tested first, so the row above is never looked up off the page.
    while (top > std::max(0, row.top - row.height()) && inked(top - 1))
        --top;
    while (bottom < std::min(height, row.bottom + row.height()) && inked(bottom))
        ++bottom;
    // Each edge is settled alone, and both limits come from the original row, so growth at the top
    // does not lengthen the reach at the bottom.
    if (row.top - top > reach) row.top = top;
    if (bottom - row.bottom > reach) row.bottom = bottom;
    return row;
}

PixPtr greyPix(const platform::PixelImage& image) {
    PixPtr pix(pixCreate(image.width, image.height, 8));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < image.width; ++x) {
            // Four bytes a pixel, rows without padding: the caller must have checked that the
            // buffer holds width × height × 4 bytes.
            const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            const double a = p[3] / 255.0;
            // Blended over white: black at alpha 0 gives 255, at alpha 128 gives 127. The weights
            // add up to 1, so the result stays within a byte.
            SET_DATA_BYTE(line, x, int(std::lround(luma * a + 255 * (1 - a))));
        }
    }
    return pix;
}

std::optional<Page> preparePage(const platform::PixelImage& image) {
    // The scale test is written as a negated range so that NaN fails too, and the sizes are
    // widened before multiplying so the product cannot overflow an int.
    if (image.width <= 0 || image.height <= 0 ||
        !(image.scale >= kLeastScale && image.scale <= kGreatestScale) ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return std::nullopt;
    Page page{greyPix(image), 0};
    if (!page.pix) return std::nullopt;
    double factor = 1;
    if (image.scale < 2) {
        // Scale 1 is doubled and scale 1.5 grows by a third, both ending at 144 dpi; scale 3 is
        // left alone at 216.
        factor = 2 / image.scale;
        page.pix.reset(pixScale(page.pix.get(), float(factor), float(factor)));
        if (!page.pix) return std::nullopt;
    }
    page.upscale = factor;
    page.dpi = int(std::lround(72 * image.scale * factor));
    pixSetResolution(page.pix.get(), page.dpi, page.dpi);
    return page;
}

std::vector<Box> lineBands(tesseract::TessBaseAPI& api, Page& page) {
    std::vector<Box> rows;
    // A dragged area is read as a block of lines, each line on its own: the automatic page
    // layout takes lines of Korean for pictures and drops them.
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    // The resolution belongs to the image just set, so it has to follow this call.
    api.SetImage(page.pix.get());
    api.SetSourceResolution(page.dpi);
    const auto reading = sharedReading();
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (!it) return rows;
    do {
        Box b;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &b.left, &b.top, &b.right, &b.bottom))
            rows.push_back(grownToItsInk(page.pix.get(), b));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    // Top to bottom, because the joining below compares a row with the last band only.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Box& a, const Box& b) { return a.top < b.top; });
    std::vector<Box> bands;
    for (const Box& row : rows) {
        if (!bands.empty()) {
            Box& last = bands.back();
            // Negative where the rows lie apart. Rows 100–140 and 115–150 share 25; twice that is
            // more than the lower height of 35, so they become one band, which the next row is
            // then held against.
            const int shared = std::min(last.bottom, row.bottom) - std::max(last.top, row.top);
            if (shared * 2 > std::min(last.height(), row.height())) {
                last.unite(row);
                continue;
            }
        }
        bands.push_back(row);
    }
    return bands;
}

BandImage bandAlone(Pix* page, const Box& band) {
    const int width = pixGetWidth(page), height = pixGetHeight(page);
    // Rows this near the band are its own: the strokes that reach out of the layout's box.
    const int pad = std::max(2, band.height() / 8);
    // Two ranges: the rows copied, and the taller image around them. A band at 200–240 has rows
    // 195–245 copied into an image of rows 160–280, where the band stands at 40–80. Columns keep
    // their page positions, as the image is as wide as the page.
    const int top = std::max(0, band.top - pad), bottom = std::min(height, band.bottom + pad);
    const int imageTop = std::max(0, band.top - band.height());
    const int imageBottom = std::min(height, band.bottom + band.height());
    BandImage out;
    out.top = imageTop;
    out.band = band;
    out.band.top -= imageTop;
    out.band.bottom -= imageTop;
    out.pix.reset(pixCreate(width, std::max(1, imageBottom - imageTop), 8));
    if (!out.pix) return out;
    Pix* alone = out.pix.get();
    pixSetResolution(alone, pixGetXRes(page), pixGetYRes(page));
    // All bits set is white at 8 bits, so the rows not copied over remain blank paper.
    pixSetAll(alone);
    // Judged over the copied rows at full width, and only those are inverted; the margins are
    // white already.
    const bool darkGround = onDarkGround(page, Box{0, top, width, bottom});
    pixRasterop(alone, 0, top - imageTop, width, bottom - top,
                darkGround ? PIX_NOT(PIX_SRC) : PIX_SRC, page, 0, top);
    return out;
}

Stretches inkStretches(Pix* line, const Box& band) {
    const int width = pixGetWidth(line), height = pixGetHeight(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    // Each column's highest and lowest inked row within the band; none: no ink.
    std::vector<int> tops(std::size_t(width), -1), bottoms(std::size_t(width), -1);
    for (int y = std::max(0, band.top); y < std::min(height, band.bottom); ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < width; ++x) {
            if (GET_DATA_BYTE(row, x) >= kInkLevel) continue;
            // Rows are walked downwards, so the first ink met is the top and each later one moves
            // the bottom.
            if (tops[std::size_t(x)] < 0) tops[std::size_t(x)] = y;
            bottoms[std::size_t(x)] = y + 1;
        }
    }
    Stretches stretches;
    for (int x = 0; x < width; ++x) {
        const int top = tops[std::size_t(x)], bottom = bottoms[std::size_t(x)];
        if (top < 0) continue;
        // The last stretch ends at this column only if the column before held ink. Ink in columns
        // 3, 4 and 6 gives 3–5 and 6–7: a single blank column parts two stretches.
        if (!stretches.empty() && stretches.back().second == x) {
            Stretch& s = stretches.back();
            ++s.second;
            s.top = std::min(s.top, top);
            s.bottom = std::max(s.bottom, bottom);
        } else {
            stretches.push_back({x, x + 1, top, bottom});
        }
    }
    return stretches;
}

std::vector<Arms> armsOf(Pix* line, const Stretches& stretches) {
    const int height = pixGetHeight(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    // How far right the ink reaches in some rows of a stretch, as a share of its width.
    const auto reach = [&](const Stretch& s, int from, int to) {
        int right = s.first;
        for (int y = std::max(0, from); y < std::min(height, to); ++y) {
            const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
            // Scans in from the right edge and stops at the furthest ink found so far, since
            // nothing left of it can change the answer. Ink up to column 14 in a stretch 10–20
            // gives 0.5; no ink in the rows gives 0.
            for (int x = s.second - 1; x >= right; --x)
                if (GET_DATA_BYTE(row, x) < kInkLevel) {
                    right = x + 1;
                    break;
                }
        }
        return float(right - s.first) / float(std::max(1, s.second - s.first));
    };
    std::vector<Arms> arms;
    for (const Stretch& s : stretches) {
        // The top and bottom fifths, at least one row each: a stretch 32 high is looked at in its
        // first 6 and last 6 rows. One entry is added per stretch, so both lists share their
        // indices.
        const int rows = std::max(1, (s.bottom - s.top) / 5);
        arms.push_back({reach(s, s.top, s.top + rows), reach(s, s.bottom - rows, s.bottom)});
    }
    return arms;
}

}  // namespace lv::sim::recognition
