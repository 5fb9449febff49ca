#include "Support/Pictures.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace lv::test {

namespace {

// The tolerance. The drawing is deterministic, but blending and glyph rasterisation may round a
// level or two apart between library builds and CPUs (pixman picks SIMD paths at run time), and
// a glyph hinted a hair differently touches a few edge pixels. So a pixel counts as changed only
// when a channel moves by more than kChannelTolerance levels, and a picture fails only when more
// than kChangedPixelsAllowed pixels change. What a person would see stays well outside it: a
// 1 pt shift moves every edge by 2 px at 2x (hundreds of pixels for the smallest pill), a colour
// slip of 0.02 in one component moves every pixel of its area by 5 levels, and a corner radius
// 2 pt off changes some 40 pixels at each corner at 2x.
constexpr int kChannelTolerance = 4;
constexpr int kChangedPixelsAllowed = 24;
// The total alone lets a small fault through whole: at 2x a dropped full stop of 13 pt text
// changes 12 pixels, a comma for a full stop 24. Such a fault is dense, where rounding noise is
// scattered (a pixel or two where an edge or a corner rounds the other way). So the picture is
// also cut into tiles of kTile x kTile pixels, and no tile may hold more than
// kChangedPixelsPerTileAllowed changed pixels: those two faults put 12 and 18 into one tile, an
// "l" drawn as "I" 8.
constexpr int kTile = 8;
constexpr int kChangedPixelsPerTileAllowed = 4;

std::filesystem::path referenceFolder() {
    return std::filesystem::path(LV_SOURCE_DIR) / "Tests" / "Pictures";
}
std::filesystem::path failureFolder() {
    return std::filesystem::path(LV_BUILD_DIR) / "pictures" / "failed";
}

bool updating() {
    const char* update = std::getenv("LV_UPDATE_PICTURES");
    return update && std::string(update) == "1";
}

int channelDifference(const sim::ScreenImage::Pixel& a, const sim::ScreenImage::Pixel& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                     std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha)});
}

// The reference faded to grey, changed pixels in red: where to look.
sim::ScreenImage differencePicture(const sim::ScreenImage& reference,
                                   const sim::ScreenImage& image) {
    sim::ScreenImage diff = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const auto now = image.pixel(x, y);
            const auto was = reference.pixel(x, y);
            std::uint8_t* out = &diff.rgba[(std::size_t(y) * image.width + x) * 4];
            if (channelDifference(now, was) > kChannelTolerance) {
                out[0] = 255, out[1] = 0, out[2] = 0, out[3] = 255;
            } else {
                const int grey = 192 + (was.red + was.green + was.blue) / 12;
                out[0] = out[1] = out[2] = std::uint8_t(grey), out[3] = 255;
            }
        }
    return diff;
}

}  // namespace

::testing::AssertionResult matchesReviewedPicture(const sim::ScreenImage& image,
                                                  const std::string& name) {
    const auto reference = referenceFolder() / (name + ".png");
    if (updating()) {
        std::filesystem::create_directories(referenceFolder());
        if (!image.writePng(reference))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    std::filesystem::create_directories(failureFolder());
    const auto actualFile = failureFolder() / (name + ".png");
    const auto diffFile = failureFolder() / (name + "-diff.png");
    auto fail = [&](const std::string& why) {
        image.writePng(actualFile);
        return ::testing::AssertionFailure()
               << name << ": " << why << "\n  new picture: " << actualFile.string()
               << "\n  reference:   " << reference.string()
               << "\n  (LV_UPDATE_PICTURES=1 rewrites the reference; look at it first)";
    };
    const auto expected = sim::ScreenImage::readPng(reference, image.area, image.scale);
    if (!expected) return fail("no reviewed picture");
    auto result = withinTolerance(*expected, image);
    std::filesystem::remove(actualFile);
    std::filesystem::remove(diffFile);
    if (result) return result;
    if (expected->width != image.width || expected->height != image.height)
        return fail(result.message());
    differencePicture(*expected, image).writePng(diffFile);
    return fail(std::string(result.message()) + "\n  difference:  " + diffFile.string());
}

::testing::AssertionResult withinTolerance(const sim::ScreenImage& reference,
                                           const sim::ScreenImage& image) {
    if (reference.width != image.width || reference.height != image.height)
        return ::testing::AssertionFailure()
               << "the picture is " << image.width << "x" << image.height << " px, the reference "
               << reference.width << "x" << reference.height;
    const int tilesAcross = (image.width + kTile - 1) / kTile;
    std::vector<int> perTile(std::size_t(tilesAcross) * ((image.height + kTile - 1) / kTile));
    int changed = 0, largest = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int d = channelDifference(image.pixel(x, y), reference.pixel(x, y));
            largest = std::max(largest, d);
            if (d <= kChannelTolerance) continue;
            ++changed;
            ++perTile[std::size_t(y / kTile) * tilesAcross + x / kTile];
        }
    const auto densest = std::max_element(perTile.begin(), perTile.end());
    const int densestCount = densest == perTile.end() ? 0 : *densest;
    if (changed <= kChangedPixelsAllowed && densestCount <= kChangedPixelsPerTileAllowed)
        return ::testing::AssertionSuccess();
    const auto tile = std::size_t(densest - perTile.begin());
    return ::testing::AssertionFailure()
           << changed << " pixels changed by more than " << kChannelTolerance << " levels (at most "
           << kChangedPixelsAllowed << " may), " << densestCount << " of them in the " << kTile
           << "x" << kTile << " tile at pixel (" << tile % tilesAcross * kTile << ", "
           << tile / tilesAcross * kTile << ") (at most " << kChangedPixelsPerTileAllowed
           << " may); the largest change is " << largest;
}

::testing::AssertionResult facesInstalled(const std::vector<std::string>& faces) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    std::set<std::string> installed;  // "Family" and "Family/Face"
    for (int i = 0; i < count; ++i) {
        const std::string family = pango_font_family_get_name(families[i]);
        installed.insert(family);
        PangoFontFace** list = nullptr;
        int faceCount = 0;
        pango_font_family_list_faces(families[i], &list, &faceCount);
        for (int j = 0; j < faceCount; ++j)
            installed.insert(family + "/" + pango_font_face_get_face_name(list[j]));
        g_free(list);
    }
    g_free(families);
    std::string missing;
    for (const auto& face : faces)
        if (!installed.count(face)) missing += (missing.empty() ? "" : ", ") + face;
    if (missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "faces not installed: " << missing
           << " (scripts/setup.sh installs them); the pictures are not compared without them";
}

// Farther than any blur or shadow the program draws reaches, in points.
constexpr double kBlurReach = 40;

std::optional<sim::ScreenImage> sessionSnapshot(const std::string& name,
                                                const std::filesystem::path& desktop,
                                                const std::string& script, std::string& failure,
                                                std::optional<Rect> area) {
    const auto folder = std::filesystem::path(LV_BUILD_DIR) / "pictures" / "sessions" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto session = folder / "picture.session";
    // A margin around the area, so that a blur or shadow reaching in from just outside it is
    // drawn as on the whole screen; the picture is cut back to the area below.
    const std::optional<Rect> drawn =
        area ? std::optional<Rect>(area->insetBy(-kBlurReach, -kBlurReach)) : std::nullopt;
    {
        std::ofstream out(session);
        out << script << "\nsnapshot picture";
        if (drawn)
            out << " " << drawn->minX() << " " << drawn->minY() << " " << drawn->width() << " "
                << drawn->height();
        out << "\n";
    }
    const auto transcript = folder / "transcript";
    std::ostringstream command;
    command << "'" << LV_BUILD_DIR << "/lumivane' --desktop '" << desktop.string() << "' --script '"
            << session.string() << "' --out '" << folder.string() << "' >'" << transcript.string()
            << "' 2>&1";
    const int status = std::system(command.str().c_str());
    if (status != 0) {
        std::ifstream in(transcript);
        std::stringstream text;
        text << in.rdbuf();
        failure = "the session failed (status " + std::to_string(status) + "):\n" + text.str();
        return std::nullopt;
    }
    auto image = sim::ScreenImage::readPng(folder / "picture.png", Rect(), kSessionScale);
    if (!image) {
        failure = "no snapshot in " + folder.string();
        return std::nullopt;
    }
    if (area) {
        image->area = *drawn;
        return image->cropped(*area);
    }
    image->area = Rect(0, 0, image->width / kSessionScale, image->height / kSessionScale);
    return image;
}

}  // namespace lv::test
