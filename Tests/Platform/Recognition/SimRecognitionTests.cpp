#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Core/Utf16.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Apps/SimElement.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

// The simulated text recognition reads a dragged area as a person would: line by line, each
// line as drawn, pieces of a row left to right. One desktop per screen scale holds every case,
// and the process's one engine serves them all.

namespace lv {
namespace {

using platform::RecognizedTextObservation;

const std::u16string kEnglish = u"The quick brown fox jumps over the lazy dog.";
const std::string kLatin = "Liberation Sans";
const std::string kHangul = "Noto Sans CJK KR";

std::vector<std::u16string> split(const std::u16string& text, char16_t separator) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::u16string::npos;
         start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A desktop of one tall screen at a scale, with a window that shows texts one below another.
class Page {
public:
    explicit Page(double scale) {
        desktop.addScreen(Rect(0, 0, 1440, 4000), std::nullopt, scale);
        app = &desktop.addApplication("com.apple.Preview", "Preview");
        window = app->addWindow("Scan", Rect(0, 0, 1440, 3980));
        desktop.install();
        desktop.activate(app->pid);
    }

    // A text in a font, laid out `width` wide; answers the element.
    std::shared_ptr<sim::SimTextElement> add(std::u16string text, const std::string& family,
                                             double size, double width = 1300, double x = 30) {
        auto element = sim::makeTextElement("AXTextArea", Rect(x, y, width, 400), std::move(text));
        element->setFont(sim::TextStyle{family, size});
        window->add(element);
        const double height = element->layout().size().height;
        element->frame = Rect(x, y, width, height);
        y += height + 14;
        return element;
    }

    // The text recognised in an area around the drawn text, a few points bigger on every side,
    // as a person drags it.
    std::vector<RecognizedTextObservation> read(Rect area) {
        desktop.dispatch().runUntilIdle();
        const auto image =
            desktop.capture().windowListImage(area, platform::WindowListOption::onScreenOnly, 0,
                                              platform::WindowImageOption::bestResolution);
        if (!image) return {};
        return desktop.capture()
            .recognizeText(*image, AreaCaptureManager::recognitionRequest())
            .value_or(std::vector<RecognizedTextObservation>{});
    }
    static Rect around(const sim::SimTextElement& element) {
        const Size drawn = const_cast<sim::SimTextElement&>(element).layout().size();
        return Rect(element.frame.minX() - 8, element.frame.minY() - 6, drawn.width + 16,
                    drawn.height + 12);
    }

    sim::SimDesktop desktop;
    sim::SimApp* app = nullptr;
    std::shared_ptr<sim::SimElement> window;
    double y = 20;
};

// A corpus of lines as people capture them: English in several faces with prices, dates,
// times, addresses and short words; Korean; Korean sentences with Latin words, numbers and
// units inside; paragraphs, two columns and a small table. "\n" ends a drawn line and "\t"
// starts the next column; each line of each column is read as its own piece.
struct Row {
    const char* family;
    double size;
    double scale;
    std::u16string text;
};

const Row kCorpus[] = {
    // English
    {"Liberation Sans", 24, 2, u"Send the signed copy back by Friday."},
    {"Liberation Serif", 16, 2, u"Thank you for your patience and your kind words."},
    {"DejaVu Sans", 13, 1, u"The invoice total is $1,249.50, due March 15, 2024."},
    {"Liberation Sans", 11, 2, u"Meeting moved to 10:30 AM on Tuesday."},
    {"Liberation Sans", 14, 1, u"Write to support@example.com for help."},
    {"DejaVu Serif", 20, 1, u"Doors open at 7:45 pm; tickets cost $12."},
    {"Liberation Mono", 16, 2, u"Order #A-2291 shipped on 2024-06-03."},
    {"Liberation Sans", 36, 1, u"Plan A"},
    {"Liberation Serif", 28, 2, u"OK"},
    {"DejaVu Sans", 18, 2, u"Go to page 12A, row BS1."},
    {"Liberation Sans", 12, 1, u"Total: $89.99 (tax included)"},
    {"Liberation Serif", 32, 1, u"Call me at 3:15"},
    {"DejaVu Sans", 11, 2, u"Save 25% on orders over $50 until 31/12/2025."},
    {"Liberation Sans", 20, 2, u"jane.doe@mail.example.org"},
    {"Liberation Serif", 13, 2, u"The quick brown fox jumps over the lazy dog."},
    {"DejaVu Serif", 24, 2, u"It is 9:05 on 04/07/2025."},
    {"Liberation Sans", 16, 1, u"Yes, no, maybe: it is up to you."},
    {"Liberation Mono", 13, 1, u"Version 3.2.1 released"},
    {"Liberation Sans", 28, 2, u"Back in 5 min"},
    {"DejaVu Sans", 22, 1, u"Room 4B, floor 12"},
    {"Liberation Serif", 18, 1, u"See you on Monday at noon."},
    {"Liberation Sans", 13, 2, u"Free shipping on orders of $25 or more"},
    {"Liberation Sans", 16, 1, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 32, 2, u"The quick brown fox jumps over the lazy dog."},
    // ... a syllable the Korean model reads over a sure word's last stroke and the gap after it
    {"Noto Serif CJK KR", 11, 1, u"cannot read info directory"},
    {"Noto Serif CJK KR", 11, 2, u"cannot read info directory"},
    // ... lone jamo, Korean text the English model reads as letters or digits
    {"DejaVu Serif", 20, 1, u"ㅠㅠ 오늘도 야근이야"},
    {"DejaVu Serif", 20, 2, u"ㅠㅠ 오늘도 야근이야"},
    {"Inter", 33, 1, u"ㅋㅋㅋ 그게 말이 돼?"},
    {"Inter", 33, 2, u"ㅋㅋㅋ 그게 말이 돼?"},
    // Quote marks both models read as another mark (a straight one or a backtick as curly) or
    // drop, told by their strokes
    {"Inter", 24, 1, u"`report.pdf' 필드의 값"},
    {"DejaVu Serif", 24, 1, u"unexpected token `bg' here"},
    {"Liberation Sans", 22, 2, u"Error deleting file 'hosts'"},
    {"Liberation Sans", 19, 2, u"빈 'msgstr' 항목은 무시됨"},
    // A slash both models read as a letter, told by its one leaning stroke
    {"Liberation Sans", 27, 2, u"'/usr/local/bin' 파일의 잠금 상태를 검사할 수 없습니다"},
    // Korean
    {"Noto Sans CJK KR", 13, 1, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 24, 2, u"봄은 따뜻하고 여름은 덥습니다."},
    {"Noto Sans CJK KR", 32, 1, u"감사합니다"},
    {"Noto Serif CJK KR", 16, 2, u"회의실은 삼층에 있습니다."},
    {"Noto Sans CJK KR", 12, 2, u"내일 다시 연락드리겠습니다."},
    {"Noto Serif CJK KR", 20, 1, u"이 문서를 검토해 주세요."},
    {"Noto Sans CJK KR", 16, 1, u"한국어 문장을 정확하게 읽습니다."},
    {"Noto Sans CJK KR", 28, 2, u"점심은 김치찌개를 먹었습니다."},
    {"Noto Serif CJK KR", 24, 2, u"겨울은 춥고 눈이 많이 옵니다."},
    {"Noto Sans CJK KR", 20, 2, u"안녕하세요"},
    {"Noto Sans CJK KR", 14, 1, u"우리는 공원에서 산책을 했습니다."},
    {"Noto Serif CJK KR", 13, 2, u"가을 하늘이 높고 푸릅니다."},
    {"Noto Sans CJK KR", 20, 2, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 32, 1, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    // Korean with Latin words, numbers and units
    {"Noto Sans CJK KR", 20, 2, u"MacBook Pro입니다"},
    {"Noto Sans CJK KR", 16, 1, u"Python과 함께 배우는 데이터 분석"},
    {"Noto Sans CJK KR", 24, 2, u"USB-C 케이블"},
    {"Noto Sans CJK KR", 16, 2, u"오후 3시에 Zoom 회의가 있습니다."},
    {"Noto Sans CJK KR", 14, 2, u"support@example.com으로 보내 주세요."},
    {"Noto Sans CJK KR", 18, 1, u"가격은 25,000 KRW입니다."},
    {"Noto Sans CJK KR", 20, 1, u"iPhone 15를 새로 샀습니다."},
    {"Liberation Sans", 16, 2, u"Wi-Fi 비밀번호를 입력하세요."},
    {"Noto Sans CJK KR", 13, 2, u"A4 용지 10장을 준비해 주세요."},
    {"Noto Sans CJK KR", 24, 1, u"GitHub에 코드를 올렸습니다."},
    {"Liberation Sans", 20, 1, u"서울에서 Tokyo까지 2시간 걸립니다."},
    {"Noto Sans CJK KR", 18, 2, u"오늘 CPU 사용률은 85%입니다."},
    {"Noto Serif CJK KR", 20, 2, u"Excel 파일을 PDF로 바꿔 주세요."},
    {"Noto Sans CJK KR", 16, 1, u"회의는 10:30에 시작합니다."},
    {"Noto Sans CJK KR", 20, 1, u"한국어 문장과 English words 함께"},
    {"Noto Sans CJK KR", 16, 2, u"한국어 문장과 English words 함께"},
    // Joins of the two scripts as a newcomer drew them: a Latin word glued to a particle, a
    // one-letter word, a number beside a unit and a particle
    {"DejaVu Sans", 18, 1, u"Netflix에서 새 시리즈를 봤어요"},
    {"Liberation Serif", 16, 1, u"A new day begins at dawn."},
    {"Liberation Serif", 16, 2, u"A new day begins at dawn."},
    {"Liberation Sans", 20, 1, u"총 3 EUR입니다"},
    {"Noto Sans CJK KR", 16, 1, u"총 51 EUR입니다"},
    {"Noto Sans CJK KR", 36, 1, u"총 84 MB입니다"},
    {"DejaVu Sans", 16, 1, u"Wi-Fi를 켜고 Bluetooth도 켜 주세요"},
    {"DejaVu Sans", 16, 2, u"Wi-Fi를 켜고 Bluetooth도 켜 주세요"},
    {"Noto Sans CJK KR", 20, 2, u"API를 켜고 PDF도 켜 주세요"},
    {"Liberation Sans", 21, 2, u"I met B. Wilson at 12:13 on Friday."},
    {"Noto Sans CJK KR", 30, 2, u"I think a train is old and a ticket is small."},
    {"Liberation Sans", 16, 1, u"A busy ticket begins at dawn."},
    {"Noto Serif CJK KR", 20, 1, u"A busy day begins at dawn."},
    {"Noto Sans CJK KR", 12, 1, u"Frank paid $83.15 on March 5."},
    // ... a syllable read over a line's only letters the Korean model takes for one, as sure of
    // it as the English model is of them
    {"DejaVu Sans Condensed", 24, 2, u"Ship to 449 Elm St, Apt 2F."},
    {"DejaVu Serif", 32, 2, u"Ship to 305 Elm St, Apt 5F."},
    {"DejaVu Sans", 15, 1, u"Ship to 239 Elm St, Apt 12F."},
    {"Noto Serif CJK KR", 11, 1, u"I met P. Miller at 11:06 on Tuesday."},
    {"Noto Sans CJK KR", 18, 1, u"Send the quiet garden to Henry S. Miller."},
    // Latin words the Korean model reads as syllables or scraps, glued to a particle
    {"Liberation Sans", 21, 2, u"사무실에서 API가 봤어요"},
    {"DejaVu Sans", 14, 2, u"다시 Uber를 준비했어요"},
    {"Liberation Sans", 32, 2, u"공항에서 GitHub가 읽었습니다"},
    {"Liberation Serif", 16, 1, u"함께 PDF를 찾았어요"},
    {"Liberation Serif", 17, 1, u"GitHub를 켜고 Docker도 켜 주세요"},
    {"DejaVu Sans", 11, 2, u"CPU에 조금만 기다려 주세요"},
    {"Liberation Sans", 30, 1, u"CPU를 켜고 Chrome도 켜 주세요"},
    // ... and a Latin word's letters the engine's boxes do not lag behind, or a letter left
    // before the particle when cut
    {"DejaVu Serif", 29, 2, u"Python도 YouTube와 봤어요"},
    {"DejaVu Serif", 13, 2, u"함께 Android를 바꿨습니다"},
    {"Liberation Serif", 34, 1, u"PDF로 주문이 완료되었습니다"},
    // Capitals a monospaced face draws much as its small letters, larger
    {"Liberation Mono", 16, 1, u"Uber를 켜고 Wi-Fi도 켜 주세요"},
    {"Liberation Mono", 32, 2, u"Figma를 켜고 CPU도 켜 주세요"},
    // ... and Latin letters as wide as its cells, wider apart than two Korean words
    {"Liberation Mono", 22, 1, u"2시 12분에 iPhone 회의가 있습니다."},
    {"Liberation Mono", 27, 2, u"8시 11분에 Android 회의가 있습니다."},
    // Upright strokes and rings the English model reads one for another (l read 1, 1 read l or i,
    // 0 read O), told by the heights of the line's letters; and strokes and rings it reads right,
    // which stay
    {"Liberation Mono", 19, 2, u"cannot compare file names libssl3 and backup.tar"},
    {"Noto Serif CJK KR", 14, 2, u"Disk sda1 holds the backup of eth0"},
    {"Inter", 11, 1, u"mount sda1 on eth0"},
    {"Inter", 24, 1, u"Disk sda1 holds the backup of eth0"},
    {"DejaVu Serif", 14, 2, u"fill in the field: 10 of 11"},
    {"Liberation Serif", 16, 2, u"Illinois 1011 lil ID"},
    // Syllables the Korean model takes for one a stroke away (종, 외), or cannot write (샀, 꿨),
    // alone or read over the ink of the next one too
    {"DejaVu Serif", 31, 1, u"총 830 GB입니다"},
    {"Liberation Serif", 13, 2, u"총 342 KRW입니다"},
    {"DejaVu Sans Condensed", 36, 1, u"4시 34분에 Kakao 회의가 있습니다."},
    {"Noto Sans CJK KR", 28, 2, u"오늘 책을 샀어요."},
    {"DejaVu Sans Condensed", 33, 2, u"도서관에서 비밀번호를 바꿨습니다"},
    {"Liberation Serif", 20, 2, u"거실에서 가격을 샀어요"},
    {"DejaVu Sans Condensed", 25, 1, u"병원에서 USB가 바꿨습니다"},
    {"DejaVu Sans", 23, 1, u"회사에서 주소를 샀어요"},
    {"Noto Sans CJK KR", 31, 2, u"함께 창문을 샀어요."},
    {"Liberation Sans", 17, 2, u"거실에서 메일을 바꿨습니다"},
    {"Liberation Mono", 13, 2, u"천천히 학교를 바꿨습니다."},
    {"Noto Serif CJK KR", 22, 2, u"병원에서 커피를 바꿨습니다"},
    {"Noto Serif CJK KR", 15, 1, u"Figma와 Docker와 바꿨습니다"},
    {"Liberation Sans", 33, 1, u"병원에서 Netflix가 샀어요"},
    {"Liberation Sans", 27, 1, u"집에서 Figma가 바꿨습니다"},
    // Small text, where the circle of ㅇ and the box of ㅁ are a few pixels each (어 read 머,
    // 우 read 무), and 준, which 춘 must not take; the two ㅅ of ㅆ, a pixel apart (샀 read 삿
    // unsurely)
    {"DejaVu Sans", 12, 1, u"함께 GitHub를 찾았어요"},
    {"Liberation Sans", 13, 1, u"우산은 서울에 있어요."},
    {"DejaVu Sans", 13, 1, u"어제 iPhone을 준비했어요"},
    {"DejaVu Sans", 12, 2, u"함께 GitHub를 찾았어요"},
    {"Liberation Sans", 11, 2, u"우산은 서울에 있어요."},
    {"Liberation Serif", 13, 2, u"도서관에서 음악을 샀어요"},
    {"Liberation Mono", 11, 1, u"내일 SSD를 샀어요"},
    {"DejaVu Sans", 12, 1, u"학교에서 OLED가 찾았어요"},
    {"DejaVu Serif", 12, 1, u"오늘 Netflix를 열었습니다"},
    // The sentences read at every size and scale before
    {"Liberation Sans", 13, 1, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 13, 2, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 16, 2, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 20, 1, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 20, 2, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 24, 1, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 24, 2, u"The quick brown fox jumps over the lazy dog."},
    {"Liberation Sans", 32, 1, u"The quick brown fox jumps over the lazy dog."},
    {"Noto Sans CJK KR", 13, 2, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 16, 1, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 16, 2, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 20, 1, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 24, 1, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 24, 2, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    {"Noto Sans CJK KR", 32, 2, u"오늘은 날씨가 맑고 바람이 시원합니다."},
    // Paragraphs, columns and a table
    {"Liberation Sans", 16, 1,
     u"Three lines of a paragraph wrap\ninside this narrow text area,\nread from the top."},
    {"Noto Sans CJK KR", 16, 2,
     u"오늘은 날씨가 맑고 바람이 시원합니다.\n우리는 공원에서 산책을 했습니다."},
    {"Liberation Sans", 16, 2,
     u"Alpha one\tBeta one\nAlpha two\tBeta two\nAlpha three\tBeta three"},
    {"DejaVu Sans", 14, 1, u"Item\tQty\tPrice\nApple\t3\t$1.20\nPear\t12\t$0.85"},
    {"Noto Sans CJK KR", 16, 2, u"이름\t수량\n사과\t3개\n배\t12개"},
    {"Liberation Serif", 20, 2,
     u"Dear Ms. Park,\nthe parcel left our store on\nMay 2 and should arrive by May 6."},
    {"Noto Sans CJK KR", 18, 1,
     u"회의 자료는 Google Drive에 있습니다.\n질문은 메일로 보내 주세요."},
    {"Liberation Sans", 13, 2, u"Name\tEmail\nKim\tkim@example.com\nLee\tlee@example.com"},
};

// The models' own misreadings that no merge can mend: the Korean model misreads a syllable
// (or drops one), and the English model reads scraps there, as it does for any Hangul. What
// each model read alone when the row was listed is kept beside it, for whoever lists the next.
struct Misreading {
    std::u16string text;
    double size, scale;
    const char* merged;  // what comes back
};
const Misreading kMisreadings[] = {
    // The Korean model reads the last ㅋ below 99, and the English model's 5 there stands.
    {u"ㅋㅋㅋ 그게 말이 돼?", 33, 1, "ㅋㅋ5 그게 말이 돼?"},
    // Neither model has 춥 among the characters it can write: the Korean model reads 춤 at 87,
    // too surely for the syllables it cannot write to be held against the ink. Korean: "겨울은 춤고
    // 눈이
    // 많이 옵니다."; English: "ASS Bal eo] Fo] SUC."
    {u"겨울은 춥고 눈이 많이 옵니다.", 24, 2, "겨울은 춤고 눈이 많이 옵니다."},
    // Joins the merge does not read exactly yet. Neither model puts a space after A. Korean:
    // "스6\ 087 068105 86 08튀72."; English: "Anew day begins at dawn."
    {u"A new day begins at dawn.", 16, 2, "Anew day begins at dawn."},
};

TEST(SimRecognition, EveryMisreadingListedIsOneOfTheCorpusLines) {
    // So none outlives its line.
    for (const Misreading& m : kMisreadings)
        EXPECT_TRUE(std::any_of(std::begin(kCorpus), std::end(kCorpus), [&](const Row& row) {
            return row.text == m.text && row.size == m.size && row.scale == m.scale;
        })) << m.merged;
}

// The corpus is read in parts, each a test process of its own, so the parts read side by side.
// Every part draws the whole page of its scale, so each line has the same pixels in every part.
constexpr int kCorpusParts = 3;

class TheCorpusReadsExactly : public ::testing::TestWithParam<std::tuple<double, int>> {};

INSTANTIATE_TEST_SUITE_P(SimRecognition, TheCorpusReadsExactly,
                         ::testing::Combine(::testing::Values(1.0, 2.0),
                                            ::testing::Range(0, kCorpusParts)));

TEST_P(TheCorpusReadsExactly, AtItsScale) {
    const auto [scale, part] = GetParam();
    {
        Page page(scale);
        struct Drawn {
            const Row* row;
            Rect area;
        };
        std::vector<Drawn> drawn;
        for (const Row& row : kCorpus) {
            if (row.scale != scale) continue;
            // Each column of cells is one text area; columns stand three ems apart.
            std::vector<std::vector<std::u16string>> cells;  // by line, then column
            for (const auto& line : split(row.text, u'\n'))
                cells.push_back(split(line, u'\t'));
            std::vector<std::u16string> columns;
            for (std::size_t l = 0; l < cells.size(); ++l) {
                for (std::size_t c = 0; c < cells[l].size(); ++c) {
                    if (columns.size() <= c) columns.emplace_back(l, u'\n');
                    columns[c] += cells[l][c];
                }
                for (auto& column : columns)
                    if (l + 1 < cells.size()) column += u'\n';
            }
            const double top = page.y;
            double x = 30, bottom = top;
            Rect area = Rect::null();
            for (const auto& column : columns) {
                page.y = top;
                const auto element = page.add(column, row.family, row.size, 1300 - x, x);
                const Rect around = Page::around(*element);
                area = area.unionWith(around);
                x += element->layout().size().width + 3 * row.size;
                bottom = std::max(bottom, page.y);
            }
            page.y = bottom;
            drawn.push_back({&row, area});
        }
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            if (int(k % kCorpusParts) != part) continue;
            const Drawn& d = drawn[k];
            const Row& row = *d.row;
            std::u16string expected = row.text;
            std::replace(expected.begin(), expected.end(), u'\t', u'\n');
            std::string want = toUtf8(expected);
            for (const Misreading& m : kMisreadings)
                if (m.text == row.text && m.size == row.size && m.scale == row.scale)
                    want = m.merged;
            const std::string text = AreaCaptureManager::joinedText(page.read(d.area));
            EXPECT_EQ(text, want) << row.family << " " << row.size << " pt at scale " << scale;
        }
    }
}

TEST(SimRecognition, AParagraphAndTwoColumnsReadLineByLineWithTheirBoxes) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Page page(scale);
        const auto paragraph = page.add(
            u"Three lines of a paragraph wrap inside this narrow text area, read from the top.",
            kLatin, 16, 240);
        const auto korean = page.add(
            u"오늘은 날씨가 맑고 바람이 시원합니다. 우리는 공원에서 산책을 하고 점심을 "
            u"먹었습니다.",
            kHangul, 16, 330);
        const auto left = page.add(u"Alpha one\nAlpha two\nAlpha three", kLatin, 16, 200);
        const auto right = page.add(u"Beta one\nBeta two\nBeta three", kLatin, 16, 200, 330);
        right->frame = Rect(330, left->frame.minY(), 200, left->frame.height());

        // A paragraph: one observation a line, top to bottom, each box around its drawn line.
        const auto& layout = paragraph->layout();
        ASSERT_EQ(layout.lines().size(), 3u);
        std::string drawnText;
        for (const Range range : layout.lines()) {
            std::u16string line =
                paragraph->value().substr(std::size_t(range.location), std::size_t(range.length));
            while (line.back() == u' ')
                line.pop_back();
            drawnText += (drawnText.empty() ? "" : "\n") + toUtf8(line);
        }
        const Rect area = Page::around(*paragraph);
        const auto lines = page.read(area);
        EXPECT_EQ(AreaCaptureManager::joinedText(lines), drawnText);
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The drawn line in the image's normalised coordinates, origin at the bottom.
            const Rect drawn = layout.lineRect(std::int64_t(i));
            const double top =
                (paragraph->frame.minY() + drawn.minY() - area.minY()) / area.height();
            const double bottom = top + drawn.height() / area.height();
            const Rect box = lines[i].boundingBox;
            EXPECT_NEAR(box.midY(), 1 - (top + bottom) / 2, 0.25 * (bottom - top)) << i;
            EXPECT_NEAR(box.minX(), (paragraph->frame.minX() - area.minX()) / area.width(), 0.03)
                << i;
            EXPECT_NEAR(box.width(), drawn.width() / area.width(), 0.05) << i;
        }

        EXPECT_EQ(AreaCaptureManager::joinedText(page.read(Page::around(*korean))),
                  "오늘은 날씨가 맑고 바람이 시원합니다. 우리는 공\n원에서 산책을 하고 점심을 "
                  "먹었습니다.");

        // Two columns: each line of each column is its own observation, and rows read left to
        // right, as the lines lie.
        const Rect columns(left->frame.minX() - 8, left->frame.minY() - 6, 520,
                           left->frame.height() + 12);
        const auto pieces = page.read(columns);
        EXPECT_EQ(AreaCaptureManager::joinedText(pieces),
                  "Alpha one\nBeta one\nAlpha two\nBeta two\nAlpha three\nBeta three");
        ASSERT_EQ(pieces.size(), 6u);
        EXPECT_LT(pieces[0].boundingBox.maxX(), 0.5);
        EXPECT_GT(pieces[1].boundingBox.minX(), 0.5);
    }
}

// Light text on a dark ground (a window in the dark appearance) reads as dark text on light.
TEST(SimRecognition, LightTextOnADarkGroundReadsAlike) {
    Page page(2);
    const auto english = page.add(u"Send the signed copy back by Friday.", kLatin, 20);
    const auto mixed = page.add(u"오후 3시에 Zoom 회의가 있습니다.", "Noto Sans CJK KR", 20);
    for (const auto& element : {english, mixed}) {
        page.desktop.dispatch().runUntilIdle();
        auto image = page.desktop.capture().windowListImage(
            Page::around(*element), platform::WindowListOption::onScreenOnly, 0,
            platform::WindowImageOption::bestResolution);
        ASSERT_TRUE(image);
        for (std::size_t i = 0; i < image->rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                image->rgba[i + c] = std::uint8_t(255 - image->rgba[i + c]);
        const auto observations =
            page.desktop.capture().recognizeText(*image, AreaCaptureManager::recognitionRequest());
        ASSERT_TRUE(observations);
        EXPECT_EQ(AreaCaptureManager::joinedText(*observations), toUtf8(element->value()));
    }
}

// Tesseract's networks ask OpenMP for several threads per line. The tests run without
// OMP_THREAD_LIMIT, as a person runs the program: each model reads on one thread of its own,
// with no team of threads, and a recognition leaves no thread behind. Lines of one script in a
// row change none of it: every line is read by both models at once.
TEST(SimRecognition, ARecognitionLeavesNoThreadBehind) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator{});
    };
    Page page(2);
    const auto line = page.add(kEnglish, kLatin, 24);
    const Rect area = Page::around(*line);
    const auto before = threads();
    // Each reader of a line waits for the other before it reads: models read one after the
    // other would never meet.
    sim::SimCapture::setReadersMeet(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AreaCaptureManager::joinedText(page.read(area)), toUtf8(kEnglish));
        EXPECT_EQ(sim::SimCapture::readingThreads(), 2) << i;
        EXPECT_EQ(sim::SimCapture::linesReadTogether(), 1) << i;
    }
    sim::SimCapture::setReadersMeet(false);
    // The thread that loaded the models may still be on its way out.
    EXPECT_LE(threads(), before + 1);
}

// A screen image's backing scale is one a display can have: below 1 the upscaling would be
// enormous, far above it the image's resolution overflows. Such an image fails the request.
TEST(SimRecognition, AnImageOfAnImpossibleScaleFailsTheRequest) {
    Page page(1);
    const auto line = page.add(u"Plan A", kLatin, 36);
    page.desktop.dispatch().runUntilIdle();
    auto image = page.desktop.capture().windowListImage(
        Page::around(*line), platform::WindowListOption::onScreenOnly, 0,
        platform::WindowImageOption::bestResolution);
    ASSERT_TRUE(image);
    for (const double scale : {0.0, 0.01, 0.99, 4.01, 1e300}) {
        image->scale = scale;
        EXPECT_FALSE(
            page.desktop.capture().recognizeText(*image, AreaCaptureManager::recognitionRequest()))
            << scale;
    }
}

}  // namespace
}  // namespace lv
