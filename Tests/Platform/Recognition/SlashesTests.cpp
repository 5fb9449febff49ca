#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Core/Utf16.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/Slashes.hpp"
#include "Tests/Support/DrawnLines.hpp"

// Slashes told by the ink of their one leaning stroke.

namespace lv::sim::recognition {
namespace {

// A line as drawn, read back through the stage from what the models made of it: the English
// model read `read` one character in each drawn character's place, its words parted at spaces.
// Each word keeps its characters' boxes. Where `shared` names a drawn character, the English model
// read two characters over it (the first over most of it, the second over its last columns and the
// gap after it).
std::string slashesReadBack(const DrawnLine& line, const std::string& read,
                            std::optional<std::size_t> shared = std::nullopt) {
    Pix* pix = line.page.pix.get();
    std::vector<Box> boxes = line.boxes;
    if (shared) {
        Box& first = boxes.at(*shared);
        Box second = first;
        first.right = second.left = first.left + first.width() * 3 / 4;
        second.right = *shared + 1 < line.boxes.size() ? boxes[*shared + 1].left : first.right;
        boxes.insert(boxes.begin() + std::ptrdiff_t(*shared + 1), second);
    }
    Reading english;
    std::vector<Word> words;
    bool spaced = false;
    forEachCharacter(read, [&](const std::string& character, UChar32 c) {
        const Box box = boxes.at(english.glyphs.size());
        english.glyphs.push_back({character, box, 95});
        if (c == ' ') {
            spaced = true;
        } else if (words.empty() || spaced) {
            words.push_back({character, box, spaced, {}});
            words.back().characters.push_back({character.size(), box});
            spaced = false;
        } else {
            words.back().text += character;
            words.back().box.unite(box);
            words.back().characters.push_back({words.back().text.size(), box});
        }
    });
    slashesByInk(words, &english, pix, line.band, inkStretches(pix, line.band), line.page.upscale);
    // Each word's characters' boxes stay in step with its text.
    for (const Word& word : words)
        EXPECT_TRUE(word.charactersInStep()) << word.text;
    return textOf(words);
}

struct SlashCase {
    const char16_t* drawn;
    const char* face;
    bool bold;
    double size, scale;
    const char* read;
    bool italic = false;
};

TEST(Slashes, ANarrowLetterReadOverOneLeaningStrokeIsASlash) {
    const SlashCase cases[] = {
        // Between letters
        {u"feature/login", "Liberation Sans", true, 34, 1, "featurellogin"},
        {u"origin/main", "Liberation Sans", true, 28, 1, "originfmain"},
        {u"origin/main", "DejaVu Serif", false, 20, 2, "originimain"},
        {u"etc/hosts", "Noto Serif CJK KR", false, 24, 2, "etcjhosts"},
        {u"dev/null", "Inter", false, 18, 2, "dev1null"},
        // At a path's start, and after a quote mark
        {u"/etc/hosts", "Liberation Sans", true, 24, 2, "letclhosts"},
        {u"/dev/null", "Liberation Sans", true, 14, 1, "idev|null"},
        {u"'/usr", "Liberation Sans", false, 27, 2, "'Yusr"},
        {u"'/usr", "DejaVu Serif", false, 30, 1, "'!usr"},
        // Leaning the other way
        {u"C:\\tmp", "Liberation Sans", false, 24, 2, "C:ltmp"},
        {u"a\\b", "DejaVu Serif", false, 20, 1, "a}b"},
        // In an italic line, against the line's slant
        {u"hill / bell", "Liberation Sans", false, 24, 2, "hill l bell", true},
    };
    for (const SlashCase& c : cases) {
        const auto line = drawnLine(c.drawn, c.face, c.size, c.scale, c.bold, false, c.italic);
        EXPECT_EQ(slashesReadBack(line, c.read), toUtf8(c.drawn))
            << c.face << (c.bold ? " bold " : " ") << c.size << " pt at " << c.scale << ", read "
            << c.read;
    }
}

TEST(Slashes, TwoCharactersReadOverOneSlashAreThatSlash) {
    const struct {
        const char16_t* drawn;
        const char* face;
        double size, scale;
        const char* read;
        std::size_t shared;
    } cases[] = {
        {u"'/usr/local'", "Liberation Mono", 27, 1, "'/Jusr/local'", 1},
        {u"to/from", "Liberation Sans", 30, 2, "tollfrom", 2},
    };
    for (const auto& c : cases) {
        const auto line = drawnLine(c.drawn, c.face, c.size, c.scale);
        EXPECT_EQ(slashesReadBack(line, c.read, c.shared), toUtf8(c.drawn))
            << c.face << " " << c.size << " pt at " << c.scale << ", read " << c.read;
    }
}

// Where a letter split in two (u in DejaVu Serif at 14 pt) and a letter run into the next (the
// final l and the slash of "local/") even out, counting the word's stretches lands on the l
// beside the slash: its own ink under its box says it is a letter.
TEST(Slashes, ALetterBesideASlashIsNotTakenForIt) {
    const auto line = drawnLine(u"cd /usr/local/bin", "DejaVu Serif", 14, 1);
    EXPECT_EQ(slashesReadBack(line, "cd lusrllocallbin"), "cd /usrllocallbin");
}

TEST(Slashes, UprightLettersAndStrokesWithABarDotOrHookStayAsRead) {
    const SlashCase cases[] = {
        {u"l", "Liberation Sans", false, 30, 2, "l"},
        {u"I", "DejaVu Serif", false, 30, 2, "I"},
        {u"1", "Liberation Sans", true, 24, 1, "1"},
        {u"f", "Noto Serif CJK KR", false, 30, 2, "f"},
        {u"ill", "Inter", false, 24, 1, "ill"},
        {u"7/8", "Liberation Mono", false, 24, 2, "7/8"},
        {u"7/8", "Noto Serif CJK KR", false, 11, 2, "7/8"},
        {u"yvxk", "DejaVu Sans", false, 30, 1, "yvxk"},
        {u"(j)", "Liberation Serif", false, 30, 2, "(j)"},
        // An italic face's stems lean as much as a slash of an upright bold face does; its bar
        // stands upright, or leans with the line where the face is the upright one slanted, and
        // a line of a few strokes shows no slant to hold a stroke against
        {u"all Ill", "Liberation Sans", false, 24, 2, "all Ill", true},
        {u"hill 1", "DejaVu Sans", true, 30, 1, "hill 1", true},
        {u"hill | bell", "Liberation Sans", false, 24, 2, "hill | bell", true},
        {u"a | b", "Inter", false, 24, 2, "a | b", true},
        // Too small to tell: the blur leaves a slash's lean a pixel or less
        {u"a/b", "Liberation Sans", true, 11, 1, "alb"},
    };
    for (const SlashCase& c : cases) {
        const auto line = drawnLine(c.drawn, c.face, c.size, c.scale, c.bold, false, c.italic);
        EXPECT_EQ(slashesReadBack(line, c.read), c.read)
            << c.face << (c.bold ? " bold " : " ") << c.size << " pt at " << c.scale;
    }
}

}  // namespace
}  // namespace lv::sim::recognition
