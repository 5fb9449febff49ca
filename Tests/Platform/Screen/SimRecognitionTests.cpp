#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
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
const std::u16string kKorean = u"오늘은 날씨가 맑고 바람이 시원합니다.";
const std::u16string kMixed = u"한국어 문장과 English words 함께";
const std::string kLatin = "Liberation Sans";
const std::string kHangul = "Noto Sans CJK KR";

// Edits (insertions, deletions, substitutions of characters) that turn one text into another.
// Every character of these texts is one UTF-16 unit.
std::size_t editDistance(const std::u16string& x, const std::u16string& y) {
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] != y[j - 1])});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// A desktop of one tall screen at a scale, with a window that shows texts one below another.
class Page {
public:
    explicit Page(double scale) {
        desktop.addScreen(Rect(0, 0, 1440, 1800), std::nullopt, scale);
        app = &desktop.addApplication("com.apple.Preview", "Preview");
        window = app->addWindow("Scan", Rect(0, 0, 1440, 1780));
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

TEST(SimRecognition, LinesReadAsDrawnAtEverySizeAtBothScales) {
    struct Case {
        std::u16string text;
        std::string family;
        double size;
        // Characters that may differ. 13 pt Korean at one pixel a point: the circle of 오 is
        // a few pixels and the Korean model takes it for the box of 모.
        std::size_t tolerance;
        std::shared_ptr<sim::SimTextElement> element;
    };
    for (const double scale : {1.0, 2.0}) {
        Page page(scale);
        std::vector<Case> cases;
        for (const double size : {13.0, 16.0, 20.0, 24.0, 32.0}) {
            cases.push_back({kEnglish, kLatin, size, 0, nullptr});
            cases.push_back({kKorean, kHangul, size, scale == 1 && size == 13 ? 1u : 0u, nullptr});
        }
        cases.push_back({kMixed, kHangul, scale == 1 ? 20.0 : 16.0, 0, nullptr});
        for (auto& c : cases)
            c.element = page.add(c.text, c.family, c.size);
        for (const auto& c : cases) {
            const auto observations = page.read(Page::around(*c.element));
            const std::string text = AreaCaptureManager::joinedText(observations);
            SCOPED_TRACE(std::to_string(c.size) + " pt at scale " + std::to_string(int(scale)) +
                         ": " + text);
            EXPECT_EQ(observations.size(), 1u);
            if (c.tolerance == 0)
                EXPECT_EQ(text, toUtf8(c.text));
            else
                EXPECT_LE(editDistance(toUtf16(text), c.text), c.tolerance);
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
        const auto korean =
            page.add(u"오늘은 날씨가 맑고 바람이 시원합니다. 우리는 공원에서 산책을 하고 점심을 "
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
            std::u16string line = paragraph->value().substr(std::size_t(range.location),
                                                            std::size_t(range.length));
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
            const double top = (paragraph->frame.minY() + drawn.minY() - area.minY()) /
                               area.height();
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

// Tesseract's networks ask OpenMP for several threads per line. The tests run without
// OMP_THREAD_LIMIT, as a person runs the program: a recognition must add no thread.
TEST(SimRecognition, ARecognitionRunsOnItsCallersThreadAlone) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator{});
    };
    Page page(2);
    const auto line = page.add(kEnglish, kLatin, 24);
    const Rect area = Page::around(*line);
    const auto before = threads();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AreaCaptureManager::joinedText(page.read(area)), toUtf8(kEnglish));
    // The thread that loaded the models may still be on its way out.
    EXPECT_LE(threads(), before + 1);
}

}  // namespace
}  // namespace lv
