/*
 * Reads the characters of one text band with one or two models and turns them into words and then
 * pieces. The band is isolated and read, the character boxes are fitted to the measured ink, and
 * the readings are merged by script; during the merge, doubtful columns can be read again by both
 * models. Which model may go first alone is remembered in Models from one band to the next, so the
 * order in which bands are read affects the work done, and calls sharing a Models must not
 * overlap.
 */
#include "Platform/Sim/Screen/LineReading.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>

#include "Platform/Sim/Screen/LineImage.hpp"
#include "Platform/Sim/Screen/ScriptMerge.hpp"

namespace lv::sim::recognition {

Reading readLine(tesseract::TessBaseAPI& api, Pix* line) {
    recogniseOnThisThreadOnly();
    Reading reading;
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetImage(line);
    // The resolution belongs to the image just set, so this has to follow SetImage.
    api.SetSourceResolution(pixGetXRes(line));
    if (api.Recognize(nullptr) != 0) return reading;
    std::unique_ptr<char[]> lineText(api.GetUTF8Text());
    const std::string text = lineText ? lineText.get() : "";
    // Spacing is recovered by finding the characters one after another in the full text. In "ab
    // cd", c is looked for at 2 and found at 3, so it is spaced; d is found just where it is
    // looked for. A character that is not found counts as spaced and leaves the position alone.
    std::size_t at = 0;  // where the next character is looked for in the line's text
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD)) return reading;
    std::vector<Box> words;
    std::vector<std::size_t> firstGlyphs;
    do {
        Box word;
        if (!it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom))
            continue;
        const float confidence = it->Confidence(tesseract::RIL_WORD);
        const std::size_t first = reading.glyphs.size();
        do {
            std::unique_ptr<char[]> glyphText(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            Glyph glyph;
            if (glyphText && *glyphText.get() &&
                it->BoundingBox(tesseract::RIL_SYMBOL, &glyph.box.left, &glyph.box.top,
                                &glyph.box.right, &glyph.box.bottom)) {
                glyph.text = glyphText.get();
                glyph.confidence = it->Confidence(tesseract::RIL_SYMBOL);
                glyph.word = words.size();
                const std::size_t found = text.find(glyph.text, at);
                glyph.spaced = found == std::string::npos || found > at;
                if (found != std::string::npos) at = found + glyph.text.size();
                reading.glyphs.push_back(std::move(glyph));
            }
        } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 it->Next(tesseract::RIL_SYMBOL));
        // A word without usable characters is dropped from all the lists together, so that
        // Glyph::word stays a valid index into wordConfidences.
        if (reading.glyphs.size() == first) continue;
        words.push_back(word);
        firstGlyphs.push_back(first);
        reading.wordConfidences.push_back(confidence);
    } while (it->Next(tesseract::RIL_WORD));
    // An end mark, so that the last word's characters also run from firstGlyphs[w] to
    // firstGlyphs[w + 1].
    firstGlyphs.push_back(reading.glyphs.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        Box word = words[w];
        // A word from 10 to 60 followed by one starting at 50 ends at 50. The outer max keeps the
        // right edge from falling left of the left one, which clamp below relies on.
        if (w + 1 < words.size())
            word.right = std::max(word.left, std::min(word.right, words[w + 1].left));
        for (std::size_t g = firstGlyphs[w]; g < firstGlyphs[w + 1]; ++g) {
            Box& box = reading.glyphs[g].box;
            int right = word.right;
            // The next character's box has not been clipped yet, so its left edge is still the one
            // the engine gave.
            if (g + 1 < firstGlyphs[w + 1]) right = std::min(right, reading.glyphs[g + 1].box.left);
            box.left = std::clamp(box.left, word.left, word.right);
            box.right = std::clamp(box.right, box.left, std::max(box.left, right));
        }
    }
    return reading;
}

void fitToInk(Reading& reading, const Stretches& stretches, int lineHeight) {
    auto& glyphs = reading.glyphs;
    const auto overlap = [](const Box& b, const std::pair<int, int>& s) {
        return std::max(0, std::min(b.right, s.second) - std::max(b.left, s.first));
    };
    // Fitted boxes are gathered apart from the glyphs, so that all stretches are measured against
    // the raw boxes and the result for one does not shift the next.
    std::vector<std::optional<Box>> fitted(glyphs.size());
    const auto add = [&](std::size_t g, int left, int right) {
        Box piece = glyphs[g].box;
        piece.left = left;
        piece.right = right;
        if (fitted[g])
            fitted[g]->unite(piece);
        else
            fitted[g] = piece;
    };
    for (const auto& s : stretches) {
        int most = 0;
        for (const Glyph& g : glyphs)
            most = std::max(most, overlap(g.box, s));
        if (most == 0) {
            std::optional<std::size_t> nearest;
            // The comparison is strict, so ink may lie up to a quarter of the line's height away:
            // for height 40 the limit starts at 11 and a gap of 10 still joins. Ink further off
            // goes to no character, and on a tie the earlier glyph keeps it.
            int distance = lineHeight / 4 + 1;
            for (std::size_t g = 0; g < glyphs.size(); ++g) {
                const int d =
                    std::max(glyphs[g].box.left - s.second, s.first - glyphs[g].box.right);
                if (d < distance) {
                    distance = d;
                    nearest = g;
                }
            }
            if (nearest) add(*nearest, s.first, s.second);
            continue;
        }
        std::vector<std::size_t> sharing;
        for (std::size_t g = 0; g < glyphs.size(); ++g)
            if (overlap(glyphs[g].box, s) * 2 >= most) sharing.push_back(g);
        // Inner edges come from the raw boxes. A stretch from 10 to 30 under boxes 8 to 19 and 19
        // to 32 is covered by 9 and 11 columns, so both share it: the first gets 10 to 19, the
        // second 19 to 30.
        for (std::size_t k = 0; k < sharing.size(); ++k) {
            const Box& raw = glyphs[sharing[k]].box;
            const int left = k == 0 ? s.first : std::max(s.first, raw.left);
            const int right = k + 1 == sharing.size() ? s.second : std::min(s.second, raw.right);
            if (left < right) add(sharing[k], left, right);
        }
    }
    // A character that received no ink keeps its raw box and is marked as not inked.
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (fitted[g]) glyphs[g].box = *fitted[g];
        glyphs[g].inked = fitted[g].has_value();
    }
}

std::optional<bool> readsHangulAlone(tesseract::TessBaseAPI& korean,
                                     tesseract::TessBaseAPI& english, Pix* line, const Box& band,
                                     int left, int right) {
    // Above and below, the margin is taken from the line itself; at the sides it is added as white
    // after the cut, so the neighbouring characters' strokes stay out.
    const int pad = band.height() / 4;
    const int top = std::max(0, band.top - pad);
    const int bottom = std::min(pixGetHeight(line), band.bottom + pad);
    left = std::max(0, left);
    right = std::min(pixGetWidth(line), right);
    if (right <= left || bottom <= top) return std::nullopt;
    BOX* area = boxCreate(left, top, right - left, bottom - top);
    PixPtr place(area ? pixClipRectangle(line, area, nullptr) : nullptr);
    boxDestroy(&area);
    if (!place) return std::nullopt;
    PixPtr padded(pixAddBorderGeneral(place.get(), pad, pad, 0, 0, 255));
    if (!padded) return std::nullopt;
    pixSetResolution(padded.get(), pixGetXRes(line), pixGetYRes(line));
    int confidence[2] = {0, 0};
    std::string text;
    for (const int which : {0, 1}) {
        tesseract::TessBaseAPI& api = which == 0 ? korean : english;
        // The mode stays set on the model afterwards; readLine sets its own before it reads.
        api.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
        api.SetImage(padded.get());
        api.SetSourceResolution(pixGetXRes(line));
        if (api.Recognize(nullptr) != 0) return std::nullopt;
        confidence[which] = api.MeanTextConf();
        if (which == 0) {
            std::unique_ptr<char[]> read(api.GetUTF8Text());
            text = read ? read.get() : "";
        }
    }
    bool hangul = false;
    // Walks the Korean model's text by code point. Spaces are passed over, the first character of
    // another script settles the answer as false, and a text with nothing but spaces also gives
    // false, not an empty result.
    for (std::int32_t i = 0; i < std::int32_t(text.size());) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
        if (u_isspace(c)) continue;
        if (scriptOf(text.substr(std::size_t(start), std::size_t(i - start))) != Script::hangul)
            return false;
        hangul = true;
    }
    // A tie goes to Hangul: 80 against 80 is true.
    return hangul && confidence[0] >= confidence[1];
}

std::vector<Word> readBand(Models& models, Pix* page, const Box& band,
                           std::optional<std::size_t> hangulModel,
                           std::optional<std::size_t> latinModel) {
    const PixPtr alone = bandAlone(page, band);
    if (!alone) return {};
    Pix* line = alone.get();
    std::optional<Reading> readings[2];  // [0]: Korean, [1]: English
    const std::optional<std::size_t> model[2] = {hangulModel, latinModel};
    const auto read = [&](int which) {
        readings[which] = readLine(*models.apis[*model[which]], line);
    };
    // With one model missing, the other reads the band by itself. At least one must be given,
    // since read uses its index unchecked.
    if (!hangulModel || !latinModel) {
        read(hangulModel ? 0 : 1);
    } else if (models.alone) {
        const int first = models.alone == hangulModel ? 0 : 1;
        read(first);
        // Forgetting the lone model here lets the choice at the end be made afresh from both
        // readings.
        if (!readSurely(first == 0, *readings[first])) {
            read(1 - first);
            models.alone.reset();
        }
    } else {
        // The two threads fill separate elements of readings and must use separate engines, so the
        // two indices have to differ. The get waits for the second reading before anything below
        // uses it, and passes on an exception thrown there.
        auto other = std::async(std::launch::async, [&] { read(1); });
        read(0);
        other.get();
    }
    const Stretches stretches = inkStretches(line, band);
    for (auto& reading : readings)
        if (reading) fitToInk(*reading, stretches, band.height());
    // Runs both engines again, so it needs both to have read the line and to be idle by now.
    const ReadAlone readAlone = [&](int left, int right) -> std::optional<bool> {
        if (!readings[0] || !readings[1]) return std::nullopt;
        return readsHangulAlone(*models.apis[*hangulModel], *models.apis[*latinModel], line, band,
                                left, right);
    };
    std::vector<Word> words =
        mergeByScript(readings[0], readings[1], stretches, band.height(), readAlone);
    // A model that read the line surely, and alone would have read it as the two did, reads
    // the next line alone first.
    if (readings[0] && readings[1] && !models.alone) {
        // Each sure reading is merged by itself and its text compared with the merged one. If both
        // models pass, the English one is kept, as it is tried last.
        for (const int which : {0, 1}) {
            if (!readSurely(which == 0, *readings[which])) continue;
            std::optional<Reading> only[2];
            only[which] = readings[which];
            if (textOf(mergeByScript(only[0], only[1], stretches, band.height())) == textOf(words))
                models.alone = model[which];
        }
    }
    return words;
}

// of spaces counting as one.
std::vector<Piece> pieces(const std::vector<Word>& words, const Box& band) {
    std::vector<Piece> out;
    for (const Word& word : words) {
        // The gap is measured from the right edge of the piece so far. For a band 25 high the
        // limit is 37, so a gap of 37 joins and 38 splits. A word that opens a piece gets no
        // leading space, even when it is marked as spaced.
        const bool split =
            !out.empty() && word.box.left - out.back().box.right > band.height() * 3 / 2;
        if (out.empty() || split) {
            out.push_back(Piece{word.text, word.box});
        } else {
            Piece& piece = out.back();
            if (word.spaced) piece.text += ' ';
            piece.text += word.text;
            piece.box.unite(word.box);
        }
    }
    // The pieces of one line share its height, so they stay one row whatever their letters
    // reach up or down to.
    for (Piece& piece : out) {
        piece.box.top = band.top;
        piece.box.bottom = band.bottom;
    }
    return out;
}

}  // namespace lv::sim::recognition
