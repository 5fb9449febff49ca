#pragma once

// The lines the recognition report reads: real text nobody on the project wrote, from the
// Korean translation catalogues that Debian's packages install (their English originals for
// English lines), and a list of the kinds of text a person captures that catalogues lack. Lines
// are held out by source (a whole catalogue, or the held-out half of the list) and by face,
// never by line, so that a change tuned on one half is judged on text and faces it never saw.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lv::report {

// A block is a paragraph of a few lines dragged over at once: lines of either script, read whole.
enum class Group { english, korean, mixed, blocks };
const char* nameOf(Group g);

// A small, fully specified generator, so a seed draws the same corpus with any compiler and
// library. Every draw is a statement of its own: the order of draws in one expression is
// unspecified in C++.
struct Random {
    std::uint64_t state;
    std::uint64_t next();
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }
    bool chance(int percent) { return below(100) < std::size_t(percent); }
};

// One message of a catalogue: the English original and its Korean translation (the first
// plural form where there are several).
struct Message {
    std::string english, korean;
};

// The messages of a catalogue as `msgunfmt` prints it (PO text), the header left out.
std::vector<Message> parsePo(std::string_view po);

// A message's printf-style placeholders (%s, %d, %1$s, %<PRIu64>, %(name)s, %%) filled with
// values a person would see there: names, paths, versions, counts. The values are drawn from
// `r`, one placeholder after the other; Korean text may get a Korean noun for %s.
std::string fillPlaceholders(std::string_view text, Random& r, bool korean);

// The lines of one side of a message worth drawing alone: mnemonics taken out ("_Open",
// "열기(_O)"), placeholders filled, each line trimmed; lines too short or too long to be a
// capture, or with columns, tabs or characters no one draws, left out.
std::vector<std::string> linesOf(std::string_view text, Random& r, bool korean);

// A source of lines: a catalogue (by its domain, from the package that installs it) or a
// part of the written list; and which half it belongs to.
struct Source {
    const char* name;     // the catalogue's domain, or "list"
    const char* package;  // the package that installs it
    bool heldOut;
};
extern const Source kSources[];
extern const std::size_t kSourceCount;

// A face the lines are drawn in, in the half it belongs to.
struct Face {
    const char* family;
    bool bold;
    bool heldOut;
};
extern const Face kFaces[];
extern const std::size_t kFaceCount;
// Faces of neither half, for checking the tuning half's rules on faces they were not tuned on
// without reading the held-out half (`drawCorpus`'s `check`).
extern const Face kCheckFaces[];
extern const std::size_t kCheckFaceCount;

struct Sample {
    std::size_t index;
    Group group;
    bool heldOut;
    std::string source;
    std::string text;
    std::string family;
    bool bold;
    double size;
    double scale;
    bool dark;
    // A block's text is its corpus lines, one after another: broken where they end (each line
    // on a line of its own), or, where this is more than zero, joined by spaces into one
    // paragraph that a text view as narrow as this many lines of it wraps.
    std::size_t wrapInto = 0;
};

// What the corpus was drawn from: the lines of each half and group, and the sources that could
// not be read (a package not installed), by name with the reason.
struct Corpus {
    std::vector<Sample> samples;
    std::vector<std::string> missing;
    std::size_t pool[2][3] = {};  // lines to draw from, by half (held out second) and group
};

// `count` lines from `seed`: line i is of group i % 3 and of the tuning half where (i / 3) is
// even, else held out; its text is drawn from its half's sources, its face from its half's
// faces, its size from 11 to 36 pt, its backing scale 1 or 2, one in four light on dark.
// Then `blocks` blocks (by default one for every nine lines), indexed after the lines, from a
// stream of their own so the lines stay what the seed drew before there were blocks: block b
// belongs to the tuning half where b is even; it holds two to four lines of that half's
// sources, any group each, and is drawn in one face, size, scale and ground like a line.
// Catalogues are read from `localeDir` (/usr/share/locale/ko/LC_MESSAGES) with msgunfmt.
// With `check`, the tuning half's lines are drawn in `kCheckFaces` instead of its own faces.
inline constexpr std::size_t kBlocksByLines = std::size_t(-1);
Corpus drawCorpus(std::uint64_t seed, std::size_t count,
                  const std::filesystem::path& localeDir = "/usr/share/locale/ko/LC_MESSAGES",
                  std::size_t blocks = kBlocksByLines, bool check = false);

}  // namespace lv::report
