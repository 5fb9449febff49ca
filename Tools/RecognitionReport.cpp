// How well the capture's text recognition reads lines it has never seen, side by side with the
// engine's own combined mode on the very same pixels.
//
// It generates lines from a fixed seed (English sentences with one-letter words, initials,
// prices, dates and addresses; Korean sentences; Korean with Latin words, above all Latin words
// glued to particles, and numbers), draws each in a face, size, backing scale and ground of its
// own on a simulated desktop, grabs it as a drag would, and reads the grab:
// - the capture's own recognition (both models, merged by script), as the program asks for it;
// - one engine initialised with "kor+eng", reading the same grey page as a block, as tools
//   built on the engine use it;
// - each model alone through the capture's own line reading, for the line's main script.
// Each line falls by the seed into the tuning half or the held-out half: change the merge
// looking at the tuning half only, and report the held-out half.
//
//   lumivane_recognition_report [--lines N] [--seed S] [--half tuning|held-out|all]
//                               [--misses] [--only english|korean|mixed] [--line INDEX]...
//                               [--trace INDEX]...
//                               [--draw TEXT FAMILY SIZE SCALE]...
//
// --misses prints every line not read exactly; --line reads only the lines given; --trace
// prints what each model read of a line, character by character (a tuning line only, when
// tuning); --draw does so for a line of one's own.
//
// "spellable" lines are those whose every character the models can write: neither has 꿨 or
// 샀 in its alphabet, and a line holding one comes back exact only where its ink puts it right.

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Utf16.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Apps/SimElement.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/LineImage.hpp"
#include "Platform/Sim/Screen/LineReading.hpp"
#include "Platform/Sim/Screen/RecognitionEngine.hpp"

namespace lv {
namespace {

namespace rec = sim::recognition;

// --- The generator ---------------------------------------------------------------------------

// A small, fully specified generator, so a seed draws the same corpus with any library.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }
    template <typename T, std::size_t N>
    const T& pick(const T (&list)[N]) {
        return list[below(N)];
    }
    bool chance(int percent) { return below(100) < std::size_t(percent); }
};

enum class Group { english, korean, mixed };
const char* nameOf(Group g) {
    return g == Group::english ? "english" : g == Group::korean ? "korean" : "mixed";
}

// Korean nouns; the particle after each follows its last syllable's final consonant.
const char* const kNouns[] = {"사과", "책",   "회의", "친구", "가방", "커피",   "학교", "노트북",
                              "사진", "음악", "영화", "메일", "공원", "비밀번호", "창문", "시간",
                              "문서", "일정", "우산", "전화", "가격", "주소",   "휴가", "선물"};
const char* const kPlaces[] = {"서울", "부산", "회사", "집",   "카페", "도서관",
                               "공항", "시장", "병원", "학교", "사무실", "거실"};
const char* const kVerbs[] = {"샀어요",     "봤어요",     "보냈습니다", "열었습니다",
                              "찾았어요",   "좋아합니다", "확인했어요", "바꿨습니다",
                              "준비했어요", "읽었습니다", "정리했어요", "기다려요"};
const char* const kAdverbs[] = {"오늘", "어제", "내일", "다시", "빨리", "천천히", "모두", "함께"};
const char* const kClauses[] = {"날씨가 맑고 바람이 시원합니다", "점심은 김치찌개를 먹었습니다",
                                "회의는 오후에 시작합니다",     "내일 다시 연락드리겠습니다",
                                "창문을 열어 주세요",           "조금만 기다려 주세요",
                                "새 시리즈를 봤어요",           "켜 주세요",
                                "파일을 저장했습니다",          "주문이 완료되었습니다"};

// Latin words as Korean writers glue particles to them; `final` is whether the word as said in
// Korean ends in a consonant (iPhone: 아이폰), which picks the particle's form.
struct LatinWord {
    const char* text;
    bool final;
};
const LatinWord kLatinWords[] = {
    {"Netflix", false}, {"iPhone", true},  {"MacBook", false}, {"Bluetooth", false},
    {"Wi-Fi", false},   {"GitHub", false}, {"Python", true},   {"Excel", true},
    {"Zoom", true},     {"Google", false}, {"USB", false},     {"PDF", false},
    {"Slack", false},   {"Chrome", true},  {"Android", false}, {"YouTube", false},
    {"Notion", true},   {"Figma", false},  {"Docker", false},  {"Safari", false},
    {"Kakao", false},   {"Tesla", false},  {"API", false},     {"CPU", false},
    {"LG", false},      {"SSD", false},    {"OLED", false},    {"Uber", false}};

// The particle forms after a word ending in a consonant, then after one ending in a vowel.
struct Particle {
    const char* afterConsonant;
    const char* afterVowel;
};
const Particle kParticles[] = {{"을", "를"},     {"이", "가"}, {"은", "는"},
                               {"에서", "에서"}, {"으로", "로"}, {"과", "와"},
                               {"도", "도"},     {"의", "의"}, {"입니다", "입니다"},
                               {"에", "에"},     {"까지", "까지"}, {"만", "만"}};

bool endsInConsonant(const std::string& korean) {
    // The last syllable's final consonant, from its code point.
    std::int32_t i = std::int32_t(korean.size());
    UChar32 c = 0;
    U8_PREV(korean.data(), 0, i, c);
    return c >= 0xAC00 && c <= 0xD7A3 && (c - 0xAC00) % 28 != 0;
}

std::string withParticle(const std::string& word, bool finalConsonant, const Particle& p) {
    return word + (finalConsonant ? p.afterConsonant : p.afterVowel);
}
std::string korean(Random& r, const char* const* list, std::size_t n, const Particle& p) {
    const std::string word = list[r.below(n)];
    return withParticle(word, endsInConsonant(word), p);
}
#define KOREAN(r, list, p) korean(r, list, std::size(list), p)

std::string number(Random& r, int below) {
    return std::to_string(r.below(std::size_t(below)));
}

std::string englishLine(Random& r) {
    static const char* const names[] = {"Anna", "Ben", "Clara", "David", "Emma", "Frank",
                                        "Grace", "Henry", "Ivy", "James", "Kate", "Leo"};
    static const char* const surnames[] = {"Park", "Smith", "Lee", "Brown", "Kim", "Jones",
                                           "Miller", "Davis", "Wilson", "Moore"};
    static const char* const nouns[] = {"day", "book", "table", "window", "letter", "train",
                                        "garden", "ticket", "coffee", "report", "river", "song"};
    static const char* const adjectives[] = {"new", "quiet", "long", "small", "bright", "old",
                                             "cold", "busy", "kind", "late"};
    static const char* const months[] = {"January", "March", "May", "June", "August",
                                         "October", "December"};
    static const char* const days[] = {"Monday", "Tuesday", "Friday", "Sunday"};
    static const char* const streets[] = {"Oak", "Main", "Pine", "Elm", "Lake", "Hill"};
    switch (r.below(8)) {
    case 0:
        return std::string("A ") + r.pick(adjectives) + " " + r.pick(nouns) + " begins at dawn.";
    case 1:
        return std::string(r.pick(names)) + " paid $" + number(r, 900) + "." + number(r, 9) +
               number(r, 9) + " on " + r.pick(months) + " " + std::to_string(1 + r.below(28)) +
               ".";
    case 2:
        return std::string("I met ") + char('A' + r.below(26)) + ". " + r.pick(surnames) +
               " at " + std::to_string(1 + r.below(12)) + ":" + number(r, 5) + number(r, 9) +
               " on " + r.pick(days) + ".";
    case 3:
        return "Ship to " + std::to_string(10 + r.below(990)) + " " + r.pick(streets) +
               " St, Apt " + std::to_string(1 + r.below(20)) + char('A' + r.below(6)) + ".";
    case 4:
        return std::string("I think a ") + r.pick(nouns) + " is " + r.pick(adjectives) +
               " and a " + r.pick(nouns) + " is " + r.pick(adjectives) + ".";
    case 5:
        return std::string(r.pick(days)) + ", " + r.pick(months) + " " +
               std::to_string(1 + r.below(28)) + ", " + std::to_string(2020 + r.below(8));
    case 6:
        return std::string("The ") + r.pick(nouns) + " costs $" + number(r, 90) + " and the " +
               r.pick(nouns) + " costs $" + std::to_string(1 + r.below(9)) + ".";
    default:
        return std::string("Send the ") + r.pick(adjectives) + " " + r.pick(nouns) + " to " +
               r.pick(names) + " " + char('A' + r.below(26)) + ". " + r.pick(surnames) + ".";
    }
}

std::string koreanLine(Random& r) {
    const Particle& object = kParticles[0];
    const Particle& subject = kParticles[1];
    const Particle& topic = kParticles[2];
    const Particle& at = kParticles[3];
    switch (r.below(5)) {
    case 0:
        return std::string(r.pick(kAdverbs)) + " " + KOREAN(r, kNouns, object) + " " +
               r.pick(kVerbs) + ".";
    case 1:
        return KOREAN(r, kPlaces, at) + " " + KOREAN(r, kNouns, object) + " " + r.pick(kVerbs);
    case 2:
        return KOREAN(r, kNouns, topic) + " " + KOREAN(r, kPlaces, kParticles[9]) + " 있어요.";
    case 3:
        return std::string(r.pick(kAdverbs)) + " " + r.pick(kClauses) + ".";
    default:
        return KOREAN(r, kNouns, subject) + " " + r.pick(kAdverbs) + " " + r.pick(kClauses);
    }
}

std::string mixedLine(Random& r) {
    const LatinWord& w = r.pick(kLatinWords);
    const LatinWord& v = r.pick(kLatinWords);
    const Particle& p = r.pick(kParticles);
    const std::string glued = withParticle(w.text, w.final, p);
    switch (r.below(7)) {
    case 0:
        return glued + " " + r.pick(kClauses);
    case 1:
        return std::string(r.pick(kAdverbs)) + " " + withParticle(w.text, w.final, kParticles[0]) +
               " " + r.pick(kVerbs);
    case 2:
        return withParticle(w.text, w.final, kParticles[0]) + " 켜고 " +
               withParticle(v.text, v.final, kParticles[6]) + " 켜 주세요";
    case 3:
        return "총 " + std::to_string(1 + r.below(999)) + " " +
               r.pick({"EUR", "USD", "KRW", "GB", "MB"}) + "입니다";
    case 4:
        return std::to_string(1 + r.below(12)) + "시 " + std::to_string(10 + r.below(50)) +
               "분에 " + w.text + " 회의가 있습니다.";
    case 5:
        return KOREAN(r, kPlaces, kParticles[3]) + " " +
               withParticle(w.text, w.final, kParticles[1]) + " " + r.pick(kVerbs);
    default:
        return glued + " " + withParticle(v.text, v.final, kParticles[5]) + " " + r.pick(kVerbs);
    }
}

struct Sample {
    std::size_t index;
    Group group;
    bool heldOut;
    std::string text;
    std::string family;
    double size;
    double scale;
    bool dark;
};

const char* const kFaces[] = {"Liberation Sans",  "Liberation Serif",      "Liberation Mono",
                              "DejaVu Sans",      "DejaVu Serif",          "DejaVu Sans Condensed",
                              "Noto Sans CJK KR", "Noto Serif CJK KR"};

std::vector<Sample> generate(std::uint64_t seed, std::size_t count) {
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < count; ++i) {
        Random r{seed * 1000003u + i};
        Sample s;
        s.index = i;
        s.group = Group(i % 3);
        s.heldOut = r.chance(50);
        s.text = s.group == Group::english  ? englishLine(r)
                 : s.group == Group::korean ? koreanLine(r)
                                            : mixedLine(r);
        s.family = r.pick(kFaces);
        s.size = double(11 + r.below(26));
        s.scale = r.chance(50) ? 1 : 2;
        s.dark = r.chance(25);
        samples.push_back(std::move(s));
    }
    return samples;
}

// --- Drawing and grabbing ---------------------------------------------------------------------

// The line drawn alone in a window on a screen of its scale, grabbed a few points beyond its
// ink on every side, as a person drags; on a dark ground, light on dark.
std::optional<platform::PixelImage> draw(const Sample& s) {
    sim::SimDesktop desktop;
    desktop.addScreen(Rect(0, 0, 1600, 300), std::nullopt, s.scale);
    auto& app = desktop.addApplication("com.apple.Preview", "Preview");
    auto window = app.addWindow("Scan", Rect(0, 0, 1600, 280));
    auto element = sim::makeTextElement("AXTextArea", Rect(30, 40, 1540, 200), toUtf16(s.text));
    element->setFont(sim::TextStyle{s.family, s.size});
    window->add(element);
    desktop.install();
    desktop.activate(app.pid);
    if (element->layout().lines().size() != 1) return std::nullopt;
    const Size drawn = element->layout().size();
    desktop.dispatch().runUntilIdle();
    auto image = desktop.capture().windowListImage(
        Rect(22, 34, drawn.width + 16, drawn.height + 12), platform::WindowListOption::onScreenOnly,
        0, platform::WindowImageOption::bestResolution);
    if (image && s.dark)
        for (std::size_t i = 0; i < image->rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                image->rgba[i + c] = std::uint8_t(255 - image->rgba[i + c]);
    return image;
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
        return normalised(
            AreaCaptureManager::joinedText(rec::readPage(*models_, *page, true)));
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
    const auto image = draw(s);
    if (!image || !korean.api() || !english.api()) return;
    auto page = rec::preparePage(*image);
    if (!page) return;
    rec::recogniseOnThisThreadOnly();
    std::printf("trace #%zu: %s (%s %.0f, %.0f%s)\n", s.index, s.text.c_str(), s.family.c_str(),
                s.size, s.scale, s.dark ? ", dark" : "");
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
    std::printf("  read   : %s\n", readByCapture(s, *image).c_str());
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
        if (c == ' ') continue;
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
    std::vector<double> ms, msCombined;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* name, const Tally& t) {
    const auto pct = [](std::size_t a, std::size_t b) { return b ? 100.0 * double(a) / double(b) : 0; };
    std::printf("| %-8s | %5zu | %5.1f %% | %5zu | %5.1f %% | %5.2f %% | %5.1f %% | %5.2f %% | %4zu "
                "| %6.0f | %6.0f |\n",
                name, t.lines, pct(t.exact, t.lines), t.spellable,
                pct(t.exactSpellable, t.spellable), pct(t.edits, t.chars),
                pct(t.exactCombined, t.lines), pct(t.editsCombined, t.chars), t.worseThanSingle,
                median(t.ms), median(t.msCombined));
}

int run(int argc, char** argv) {
    std::size_t count = 900;
    std::uint64_t seed = 28;
    std::string half = "held-out", only;
    bool misses = false;
    std::vector<std::size_t> traces, lines;
    std::vector<Sample> drawn;  // lines given on the command line, traced
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--lines") count = std::size_t(std::atol(value().c_str()));
        else if (a == "--seed") seed = std::uint64_t(std::atoll(value().c_str()));
        else if (a == "--half") half = value();
        else if (a == "--only") only = value();
        else if (a == "--misses") misses = true;
        else if (a == "--trace") traces.push_back(std::size_t(std::atol(value().c_str())));
        else if (a == "--line") lines.push_back(std::size_t(std::atol(value().c_str())));
        else if (a == "--draw" && i + 4 < argc) {
            Sample d;
            d.index = drawn.size();
            d.text = argv[++i];
            d.family = argv[++i];
            d.size = std::atof(argv[++i]);
            d.scale = std::atof(argv[++i]);
            d.dark = false;
            drawn.push_back(std::move(d));
        }
        else {
            std::fprintf(stderr,
                         "usage: %s [--lines N] [--seed S] [--half tuning|held-out|all] "
                         "[--only english|korean|mixed] [--misses] [--line INDEX]... "
                         "[--trace INDEX]... [--draw TEXT FAMILY SIZE SCALE]...\n",
                         argv[0]);
            return 2;
        }
    }
    const auto request = AreaCaptureManager::recognitionRequest();
    Combined combined;
    Single english("eng"), korean("kor");
    for (const Sample& d : drawn)
        trace(d, korean, english);
    if (!drawn.empty()) return 0;
    if (!traces.empty()) {
        const auto samples = generate(seed, count);
        for (const std::size_t t : traces)
            if (t < samples.size()) trace(samples[t], korean, english);
        return 0;
    }
    std::map<Group, Tally> tallies;
    Tally total;
    std::size_t skipped = 0;
    bool warm = false;
    for (const Sample& s : generate(seed, count)) {
        if (half == "tuning" && s.heldOut) continue;
        if (half == "held-out" && !s.heldOut) continue;
        if (!only.empty() && only != nameOf(s.group)) continue;
        if (!lines.empty() && std::find(lines.begin(), lines.end(), s.index) == lines.end())
            continue;
        const auto image = draw(s);
        if (!image) {
            ++skipped;
            continue;
        }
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
        const std::u32string want = codePoints(s.text);
        const std::size_t edits = distance(want, codePoints(ours));
        std::size_t singleEdits = 0;
        if (s.group == Group::english) {
            singleEdits = distance(want, codePoints(english.read(*image)));
        } else if (s.group == Group::korean) {
            singleEdits = distance(want, codePoints(korean.read(*image)));
        } else {
            singleEdits = std::min(distance(want, codePoints(english.read(*image))),
                                   distance(want, codePoints(korean.read(*image))));
        }
        const bool canSpell = spellable(s.text, korean, english);
        for (Tally* t : {&tallies[s.group], &total}) {
            ++t->lines;
            t->exact += ours == s.text;
            t->spellable += canSpell;
            t->exactSpellable += canSpell && ours == s.text;
            t->edits += edits;
            t->chars += want.size();
            t->exactCombined += theirs == s.text;
            t->editsCombined += distance(want, codePoints(theirs));
            t->worseThanSingle += edits > singleEdits;
            t->ms.push_back(ms);
            t->msCombined.push_back(msCombined);
        }
        if (misses && ours != s.text)
            std::printf("miss #%zu %s | %s %.0f, %.0f%s | %s | ours: %s | combined: %s%s\n",
                        s.index, nameOf(s.group), s.family.c_str(), s.size, s.scale,
                        s.dark ? ", dark" : "", s.text.c_str(), ours.c_str(), theirs.c_str(),
                        edits > singleEdits ? " | WORSE than the single model" : "");
        std::fflush(stdout);
    }
    std::printf("\nseed %llu, %zu lines generated, half: %s%s%s; %zu not drawn on one line\n\n",
                static_cast<unsigned long long>(seed), count, half.c_str(),
                only.empty() ? "" : ", only ", only.c_str(), skipped);
    std::printf("| group    | lines | exact    | spellable | exact of those | CER     | combined "
                "exact | combined CER | worse than one model | ms/line | combined ms/line |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [group, tally] : tallies)
        print(nameOf(group), tally);
    print("total", total);
    return 0;
}

}  // namespace
}  // namespace lv

int main(int argc, char** argv) {
    return lv::run(argc, argv);
}
