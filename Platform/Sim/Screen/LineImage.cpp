/*
 * Turns a captured screen into the pictures and measurements that line reading works from. The
 * capture becomes an 8-bit grey page, the page layout gives the bands, and a band is copied to a
 * white page of the same size, where its inked columns can be measured. Since that copy keeps the
 * page's coordinates, band boxes, character boxes and ink stretches compare directly, with no
 * offset.
 */
#include "Platform/Sim/Screen/LineImage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lv::sim::recognition {

PixPtr greyPix(const platform::PixelImage& image) {
    PixPtr pix(pixCreate(image.width, image.height, 8));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            // The grey level is blended over white by alpha: a black pixel with alpha 128 comes
            // out as 127, and a fully transparent one as 255 whatever its colour.
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            const double a = p[3] / 255.0;
            SET_DATA_BYTE(line, x, int(std::lround(luma * a + 255 * (1 - a))));
        }
    }
    return pix;
}

std::vector<Box> lineBands(tesseract::TessBaseAPI& api) {
    std::vector<Box> rows;
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (!it) return rows;
    do {
        Box b;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &b.left, &b.top, &b.right, &b.bottom))
            rows.push_back(b);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    // The merge below compares a row with the last band alone, so overlapping rows must first be
    // brought together by their tops.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Box& a, const Box& b) { return a.top < b.top; });
    std::vector<Box> bands;
    for (const Box& row : rows) {
        if (!bands.empty()) {
            Box& last = bands.back();
            // Negative when the rows are apart. Rows 10 to 50 and 25 to 55 share 25, and 25 * 2 >
            // 30 makes them one band.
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

PixPtr bandAlone(Pix* page, const Box& band) {
    const int width = pixGetWidth(page), height = pixGetHeight(page);
    const int pad = std::max(2, band.height() / 8);
    const int top = std::max(0, band.top - pad), bottom = std::min(height, band.bottom + pad);
    PixPtr alone(pixCreate(width, height, 8));
    if (!alone) return nullptr;
    pixSetResolution(alone.get(), pixGetXRes(page), pixGetYRes(page));
    pixSetAll(alone.get());
    // Counted over the padded rows at full width. An exact half of dark pixels is not enough to
    // invert.
    const bool darkGround = [&] {
        std::vector<int> levels(256, 0);
        const l_uint32* data = pixGetData(page);
        const int wpl = pixGetWpl(page);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x)
                ++levels[GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x)];
        int dark = 0;
        for (int level = 0; level < 128; ++level)
            dark += levels[std::size_t(level)];
        return dark * 2 > width * (bottom - top);
    }();
    pixRasterop(alone.get(), 0, top, width, bottom - top, darkGround ? PIX_NOT(PIX_SRC) : PIX_SRC,
                page, 0, top);
    return alone;
}

Stretches inkStretches(Pix* line, const Box& band) {
    const int width = pixGetWidth(line), height = pixGetHeight(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    std::vector<bool> inked(std::size_t(width), false);
    // Rows are taken from the band without the padding bandAlone adds, and a level under 128
    // counts as ink, so the line must already be dark on light.
    for (int y = std::max(0, band.top); y < std::min(height, band.bottom); ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < width; ++x)
            if (GET_DATA_BYTE(row, x) < 128) inked[std::size_t(x)] = true;
    }
    Stretches stretches;
    for (int x = 0; x < width; ++x) {
        if (!inked[std::size_t(x)]) continue;
        // Stretches are half-open: inked columns 3, 4 and 5 give {3, 6}, and ink at column 6 would
        // extend that stretch.
        if (!stretches.empty() && stretches.back().second == x)
            ++stretches.back().second;
        else
            stretches.push_back({x, x + 1});
    }
    return stretches;
}

}  // namespace lv::sim::recognition
