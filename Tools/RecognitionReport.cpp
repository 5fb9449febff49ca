// How well the capture's text recognition reads lines it has never seen, side by side with the
// engine's own combined mode on the very same pixels.
//
// It draws lines of real text from a fixed seed (Tools/ReportCorpus.hpp: Debian's Korean
// translation catalogues and their English originals, and a written list of what catalogues
// lack), draws each in a face, size, backing scale and ground of its own on a simulated
// desktop, grabs it as a drag would, and reads the grab:
// - the capture's own recognition (both models, merged by script), as the program asks for it;
// - one engine initialised with "kor+eng", reading the same grey page as a block, as tools
//   built on the engine use it;
// - each model alone through the capture's own line reading; a line is read worse than one
//   model alone where the better of the two comes closer.
// A line belongs to the tuning half or the held-out half by its source (whole catalogues) and
// its face, never by itself: change the merge looking at the tuning half only, and read the
// held-out half once, at the end. Blocks of two to four lines, drawn in one text view as a
// person drags over a paragraph, are read whole, apart from the lines.
//
//   lumivane_recognition_report [--lines N] [--seed S] [--half tuning|held-out|all|check]
//                               [--misses] [--list] [--only english|korean|mixed|blocks]
//                               [--line INDEX]...
//                               [--trace INDEX]...
//                               [--draw TEXT FAMILY SIZE SCALE]...
//                               [--without STAGE]...
//
// --list prints the lines of the half without reading them; --misses prints every line not
// read exactly; --line reads only the lines given; --trace
// prints what each model read of a line, character by character (a tuning line only, when
// tuning); --draw does so for a line of one's own; --without reads every line without a line
// stage or one of the merge's rules, by its name, to measure what it earns.
//
// "spellable" lines are those whose every character the models can write: neither has 꿨 or
// 샀 in its alphabet, and a line holding one comes back exact only where its ink puts it right.

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Utf16.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Apps/SimElement.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/LineReading.hpp"
#include "Platform/Sim/Recognition/RecognitionEngine.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"
#include "ReportCorpus.hpp"

namespace lv {
namespace {

namespace rec = sim::recognition;

// --- The corpus (Tools/ReportCorpus.cpp) -------------------------------------------------------

using report::Group;
using report::nameOf;
using report::Sample;

// The corpus of a seed; the sources that could not be read are named on stderr. The check half
// is the tuning half's sources drawn with the next seed, in faces neither half draws in.
std::vector<Sample> generate(std::uint64_t seed, std::size_t count, bool check) {
    report::Corpus corpus =
        report::drawCorpus(check ? seed + 1 : seed, count, "/usr/share/locale/ko/LC_MESSAGES",
                           report::kBlocksByLines, check);
    for (const std::string& m : corpus.missing)
        std::fprintf(stderr, "source not read: %s\n", m.c_str());
    std::fprintf(stderr,
                 "lines to draw from: tuning %zu English, %zu Korean, %zu mixed; held out %zu "
                 "English, %zu Korean, %zu mixed\n",
                 corpus.pool[0][0], corpus.pool[0][1], corpus.pool[0][2], corpus.pool[1][0],
                 corpus.pool[1][1], corpus.pool[1][2]);
    return std::move(corpus.samples);
}

// --- Drawing and grabbing ---------------------------------------------------------------------

// What was drawn and grabbed, and the text a person sees there: a line's own text, or a
// block's lines as its text view lays them out, one under another.
struct Drawn {
    platform::PixelImage image;
    std::string text;
};

// The text of each line of a layout, the blanks it hangs at its end and its break left out,
// joined as the capture joins the lines it reads.
std::string linesOf(const std::u16string& text, const sim::TextLayout& layout) {
    std::string out;
    for (const Range& line : layout.lines()) {
        std::u16string part = text.substr(std::size_t(line.location), std::size_t(line.length));
        while (!part.empty() && (part.back() == u' ' || sim::isHardLineSeparator(part.back())))
            part.pop_back();
        if (!out.empty()) out += '\n';
        out += toUtf8(part);
    }
    return out;
}

// The sample drawn in a text view of a window on a screen of its scale, grabbed a few points
// beyond its ink on every side, as a person drags; on a dark ground, light on dark. A line is
// drawn alone on one line; a block's lines one under another, a wrapped paragraph in a view
// narrow enough to wrap it into about as many lines as it was made of.
std::optional<Drawn> draw(const Sample& s) {
    const bool block = s.group == Group::blocks;
    sim::TextStyle style{s.family, s.size};
    style.bold = s.bold;
    const std::u16string text = toUtf16(s.text);
    double width = 1540;
    if (s.wrapInto > 0) {
        const sim::TextLayout unwrapped(text, std::numeric_limits<double>::infinity(), {style});
        width = std::min(width, unwrapped.size().width / double(s.wrapInto) * 1.08 + s.size);
    }
    const double height = block ? 800 : 200;
    sim::SimDesktop desktop;
    desktop.addScreen(Rect(0, 0, 1600, height + 100), std::nullopt, s.scale);
    auto& app = desktop.addApplication("com.apple.Preview", "Preview");
    auto window = app.addWindow("Scan", Rect(0, 0, 1600, height + 80));
    auto element = sim::makeTextElement("AXTextArea", Rect(30, 40, width, height), text);
    element->setFont(style);
    window->add(element);
    desktop.install();
    desktop.activate(app.pid);
    const std::size_t lines = element->layout().lines().size();
    if (block ? lines < 2 || lines > 6 : lines != 1) return std::nullopt;
    const Size drawn = element->layout().size();
    desktop.dispatch().runUntilIdle();
    auto image = desktop.capture().windowListImage(
        Rect(22, 34, drawn.width + 16, drawn.height + 12), platform::WindowListOption::onScreenOnly,
        0, platform::WindowImageOption::bestResolution);
    if (!image) return std::nullopt;
    if (s.dark)
        for (std::size_t i = 0; i < image->rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                image->rgba[i + c] = std::uint8_t(255 - image->rgba[i + c]);
    return Drawn{std::move(*image), block ? linesOf(text, element->layout()) : s.text};
}

// A text of several lines on one line of the report.
std::string oneLine(std::string text) {
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;)
        text.replace(at, 1, " ⏎ ");
    return text;
}

// --- Reading ----------------------------------------------------------------------------------

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Lines trimmed, runs of blanks as one space, empty lines out.
std::string normalised(const std::string& text) {
    std::string out, line;
    const auto flush = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
        line.clear();
    };
    for (const char c : text) {
        if (c == '\n') {
            flush();
        } else if (c == ' ' || c == '\t') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    flush();
    return out;
}

// The engine as tools built on it call it: one engine with both languages, the page read as a
// block of text with its own settings.
class Combined {
public:
    Combined() {
        const std::unique_lock<std::shared_mutex> lock(rec::parametersMutex());
        std::vector<std::string> names{"debug_file"}, values{"/dev/null"};
        ok_ = api_.Init(nullptr, "kor+eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                        false) == 0;
    }
    ~Combined() {
        const std::unique_lock<std::shared_mutex> lock(rec::parametersMutex());
        api_.End();
    }
    std::string read(const platform::PixelImage& image) {
        if (!ok_) return {};
        auto page = rec::preparePage(image);
        if (!page) return {};
        rec::recogniseOnThisThreadOnly();
        api_.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        api_.SetImage(page->pix.get());
        api_.SetSourceResolution(page->dpi);
        const std::shared_lock<std::shared_mutex> reading(rec::parametersMutex());
        std::unique_ptr<char[]> text(api_.GetUTF8Text());
        return normalised(text ? text.get() : "");
    }

private:
    tesseract::TessBaseAPI api_;
    bool ok_ = false;
};

// One model alone, through the capture's own line reading.
class Single {
public:
    explicit Single(const char* language) : models_(rec::loadModels({language}, true)) {}
    tesseract::TessBaseAPI* api() { return models_ ? models_->apis.front().get() : nullptr; }
    std::string read(const platform::PixelImage& image) {
        if (!models_) return {};
        auto page = rec::preparePage(image);
        if (!page) return {};
        return normalised(AreaCaptureManager::joinedText(rec::readPage(*models_, *page, true)));
    }

private:
    rec::ModelsPtr models_;
};

// A desktop at a sample's backing scale, whose capture recognises as the program asks it to.
struct CaptureDesktop {
    explicit CaptureDesktop(double scale) {
        desktop.addScreen(Rect(0, 0, 800, 600), std::nullopt, scale);
        desktop.install();
    }
    sim::SimDesktop desktop;
};

// A sample's image read by the capture's own recognition, as the program asks for it.
std::string readByCapture(const Sample& s, const platform::PixelImage& image) {
    CaptureDesktop reader(s.scale);
    const auto observations =
        reader.desktop.capture().recognizeText(image, AreaCaptureManager::recognitionRequest());
    return normalised(observations ? AreaCaptureManager::joinedText(*observations) : "");
}

// What each model read of each line of a sample, character by character: text, columns,
// confidence, a space before it ("_"); the ink's stretches; and what the capture reads.
void trace(const Sample& s, Single& korean, Single& english) {
    const auto drawn = draw(s);
    if (!drawn || !korean.api() || !english.api()) return;
    auto page = rec::preparePage(drawn->image);
    if (!page) return;
    rec::recogniseOnThisThreadOnly();
    std::printf("trace #%zu: %s (%s %.0f, %.0f%s)\n", s.index, oneLine(drawn->text).c_str(),
                s.family.c_str(), s.size, s.scale, s.dark ? ", dark" : "");
    for (const rec::Box& band : rec::lineBands(*korean.api(), *page)) {
        const auto alone = rec::bandAlone(page->pix.get(), band);
        for (auto* single : {&korean, &english}) {
            const rec::Reading r = rec::readLine(*single->api(), alone.pix.get());
            std::printf("  %s:", single == &korean ? "korean " : "english");
            for (const auto& g : r.glyphs)
                std::printf(" %s%s[%d,%d]%.0f/%.0f", g.spaced ? "_" : "", g.text.c_str(),
                            g.box.left, g.box.right, g.confidence, r.wordConfidences[g.word]);
            std::printf("\n");
        }
        std::printf("  ink:");
        Pix* pix = alone.pix.get();
        for (const rec::Stretch& ink : rec::inkStretches(pix, alone.band))
            std::printf(" %d-%d(%d..%d)", ink.first, ink.second, ink.top, ink.bottom);
        std::printf("\n  band height %d\n", alone.band.height());
    }
    std::printf("  read   : %s\n", oneLine(readByCapture(s, drawn->image)).c_str());
}

// Edits from one text to the other, by code point.
std::size_t distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (std::int32_t i = 0; i < std::int32_t(s.size());) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, std::int32_t(s.size()), c);
        out += char32_t(c);
    }
    return out;
}

// Whether the models can write every character of a line: a syllable outside the Korean
// model's alphabet (샀, 꿨) comes back as the nearest one it has, or none, however the line
// is read.
bool spellable(const std::string& text, Single& korean, Single& english) {
    for (std::int32_t i = 0; i < std::int32_t(text.size());) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
        if (c == ' ' || c == '\n') continue;
        const std::string character = text.substr(std::size_t(start), std::size_t(i - start));
        Single& model = c >= 0xAC00 && c <= 0xD7A3 ? korean : english;
        if (!model.api() || !model.api()->IsValidCharacter(character.c_str())) return false;
    }
    return true;
}

struct Tally {
    std::size_t lines = 0, exact = 0, edits = 0, chars = 0;
    std::size_t spellable = 0, exactSpellable = 0;
    std::size_t exactCombined = 0, editsCombined = 0;
    std::size_t worseThanSingle = 0;
    std::size_t exactKorean = 0, exactEnglish = 0;  // each model alone
    std::vector<double> ms, msCombined;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A row of the table; the ratio is exact lines read by the capture over those read by the
// combined mode.
void print(const char* name, const Tally& t) {
    const auto pct = [](std::size_t a, std::size_t b) {
        return b ? 100.0 * double(a) / double(b) : 0;
    };
    char ratio[16] = "-";
    if (t.exactCombined)
        std::snprintf(ratio, sizeof ratio, "%.2f", double(t.exact) / double(t.exactCombined));
    std::printf(
        "| %-17s | %5zu | %5.1f %% | %5zu | %5.1f %% | %5.2f %% | %5.1f %% | %5.2f %% | %5s | %4zu "
        "| %5.1f %% | %5.1f %% | %6.0f | %6.0f |\n",
        name, t.lines, pct(t.exact, t.lines), t.spellable, pct(t.exactSpellable, t.spellable),
        pct(t.edits, t.chars), pct(t.exactCombined, t.lines), pct(t.editsCombined, t.chars), ratio,
        t.worseThanSingle, pct(t.exactKorean, t.lines), pct(t.exactEnglish, t.lines), median(t.ms),
        median(t.msCombined));
}

// A Korean line (no Latin letter, as every line of its group) with no digit either: only
// Hangul and marks, where the English model has nothing of its own to read.
bool hangulAndMarksOnly(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

int run(int argc, char** argv) {
    std::size_t count = 900;
    std::uint64_t seed = 28;
    std::string half = "held-out", only;
    bool misses = false, list = false;
    std::vector<std::size_t> traces, lines;
    std::vector<Sample> drawn;         // lines given on the command line, traced
    std::vector<std::string> without;  // line stages left out
    bool check = false;                // the check half: tuning sources, other faces
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--half" && i + 1 < argc && std::string_view(argv[i + 1]) == "check") {
            half = "tuning";
            check = true;
            ++i;
        } else if (a == "--lines")
            count = std::size_t(std::atol(value().c_str()));
        else if (a == "--seed")
            seed = std::uint64_t(std::atoll(value().c_str()));
        else if (a == "--half")
            half = value();
        else if (a == "--only")
            only = value();
        else if (a == "--misses")
            misses = true;
        else if (a == "--list")
            list = true;
        else if (a == "--trace")
            traces.push_back(std::size_t(std::atol(value().c_str())));
        else if (a == "--line")
            lines.push_back(std::size_t(std::atol(value().c_str())));
        else if (a == "--without" && i + 1 < argc)
            without.push_back(value());
        else if (a == "--draw" && i + 4 < argc) {
            Sample d;
            d.index = drawn.size();
            d.text = argv[++i];
            d.family = argv[++i];
            d.size = std::atof(argv[++i]);
            d.scale = std::atof(argv[++i]);
            d.dark = false;
            d.bold = false;
            drawn.push_back(std::move(d));
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--lines N] [--seed S] [--half tuning|held-out|all|check] "
                "[--only english|korean|mixed|blocks] [--misses] [--list] [--line INDEX]... "
                "[--trace INDEX]... [--draw TEXT FAMILY SIZE SCALE]... [--without STAGE]...\n",
                argv[0]);
            return 2;
        }
    }
    if (list) {
        for (const Sample& s : generate(seed, count, check))
            if ((half == "all" || (half == "held-out") == s.heldOut) &&
                (only.empty() || only == nameOf(s.group)))
                std::printf("#%zu %s %s | %s%s %.0f, %.0f%s | %s\n", s.index, nameOf(s.group),
                            s.source.c_str(), s.family.c_str(), s.bold ? " bold" : "", s.size,
                            s.scale, s.dark ? ", dark" : "", oneLine(s.text).c_str());
        return 0;
    }
    for (const std::string& stage : without)
        if (!rec::leaveOut(stage)) {
            std::fprintf(stderr,
                         "no stage or rule \"%s\" a line can be read without; the stages:\n",
                         stage.c_str());
            for (const std::string& name : rec::lineStages())
                std::fprintf(stderr, "  %s\n", name.c_str());
            std::fprintf(stderr, "and the merge's rules:\n");
            for (const std::string& name : rec::mergeRules())
                std::fprintf(stderr, "  %s\n", name.c_str());
            return 2;
        }
    const auto request = AreaCaptureManager::recognitionRequest();
    Combined combined;
    Single english("eng"), korean("kor");
    for (const Sample& d : drawn)
        trace(d, korean, english);
    if (!drawn.empty()) return 0;
    if (!traces.empty()) {
        const auto samples = generate(seed, count, check);
        for (const std::size_t t : traces)
            for (const Sample& s : samples)
                if (s.index == t) trace(s, korean, english);
        return 0;
    }
    std::map<Group, Tally> tallies;
    Tally total, hangulOnly;  // total: the lines of the three groups of lines, blocks apart
    std::size_t skipped = 0;
    bool warm = false;
    for (const Sample& s : generate(seed, count, check)) {
        if (half == "tuning" && s.heldOut) continue;
        if (half == "held-out" && !s.heldOut) continue;
        if (!only.empty() && only != nameOf(s.group)) continue;
        if (!lines.empty() && std::find(lines.begin(), lines.end(), s.index) == lines.end())
            continue;
        const auto drawn = draw(s);
        if (!drawn) {
            ++skipped;
            continue;
        }
        const platform::PixelImage* image = &drawn->image;
        const std::string& text = drawn->text;
        CaptureDesktop reader(s.scale);  // the capture's own recognition
        auto& capture = reader.desktop.capture();
        if (!warm) {  // the first recognition loads the models; it is not timed
            capture.recognizeText(*image, request);
            warm = true;
        }
        auto start = std::chrono::steady_clock::now();
        const auto observations = capture.recognizeText(*image, request);
        const double ms = msSince(start);
        const std::string ours =
            normalised(observations ? AreaCaptureManager::joinedText(*observations) : "");
        start = std::chrono::steady_clock::now();
        const std::string theirs = combined.read(*image);
        const double msCombined = msSince(start);
        const std::u32string want = codePoints(text);
        const std::size_t edits = distance(want, codePoints(ours));
        // The better of the two models alone, whatever the line's script, through every stage
        // that reads with one model: a stage left out is measured against them as they are.
        const auto alone = [&](Single& model) {
            auto& leftOut = rec::Engine::shared().lineStagesLeftOut;
            auto& rulesLeftOut = rec::Engine::shared().mergeRulesLeftOut;
            const std::uint32_t kept = leftOut.exchange(0), keptRules = rulesLeftOut.exchange(0);
            const std::string text = model.read(*image);
            leftOut = kept;
            rulesLeftOut = keptRules;
            return text;
        };
        const std::string koreanAlone = alone(korean), englishAlone = alone(english);
        const std::size_t koreanEdits = distance(want, codePoints(koreanAlone));
        const std::size_t englishEdits = distance(want, codePoints(englishAlone));
        const std::size_t singleEdits = std::min(koreanEdits, englishEdits);
        const bool canSpell = spellable(text, korean, english);
        std::vector<Tally*> counted{&tallies[s.group]};
        if (s.group != Group::blocks) counted.push_back(&total);
        if (s.group == Group::korean && hangulAndMarksOnly(text)) counted.push_back(&hangulOnly);
        for (Tally* t : counted) {
            ++t->lines;
            t->exact += ours == text;
            t->spellable += canSpell;
            t->exactSpellable += canSpell && ours == text;
            t->edits += edits;
            t->chars += want.size();
            t->exactCombined += theirs == text;
            t->editsCombined += distance(want, codePoints(theirs));
            t->worseThanSingle += edits > singleEdits;
            t->exactKorean += koreanEdits == 0;
            t->exactEnglish += englishEdits == 0;
            t->ms.push_back(ms);
            t->msCombined.push_back(msCombined);
        }
        if (misses && ours != text)
            std::printf(
                "miss #%zu %s %s | %s%s %.0f, %.0f%s | %s | ours: %s | combined: %s%s%s\n", s.index,
                nameOf(s.group), s.source.c_str(), s.family.c_str(), s.bold ? " bold" : "", s.size,
                s.scale, s.dark ? ", dark" : "", oneLine(text).c_str(), oneLine(ours).c_str(),
                oneLine(theirs).c_str(),
                edits > singleEdits ? " | WORSE than the single model: " : "",
                edits > singleEdits
                    ? oneLine(koreanEdits <= englishEdits ? koreanAlone : englishAlone).c_str()
                    : "");
        std::fflush(stdout);
    }
    std::printf(
        "\nseed %llu, %zu lines generated, half: %s%s%s; %zu not drawn (a line wrapped, a block on "
        "one line or more than six)\n\n",
        static_cast<unsigned long long>(seed), count, half.c_str(), only.empty() ? "" : ", only ",
        only.c_str(), skipped);
    for (const std::string& stage : without)
        std::printf("without \"%s\"\n\n", stage.c_str());
    std::printf(
        "| group             | lines | exact    | spellable | exact of those | CER     | "
        "combined exact | combined CER | exact / combined | worse than one model | korean alone "
        "exact | english alone exact | ms/line | combined ms/line |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [group, tally] : tallies) {
        if (group == Group::blocks) continue;
        print(nameOf(group), tally);
        if (group == Group::korean && hangulOnly.lines) print("korean, no digit", hangulOnly);
    }
    if (total.lines) print("total", total);
    if (tallies.count(Group::blocks)) print("blocks", tallies[Group::blocks]);
    return 0;
}

}  // namespace
}  // namespace lv

int main(int argc, char** argv) {
    return lv::run(argc, argv);
}
