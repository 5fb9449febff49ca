#include <gtest/gtest.h>

#include <vector>

#include "Platform/DeclarativeViews.hpp"
#include "Support/SettingsPageTest.hpp"

namespace lv::test {
namespace {

namespace ui = platform::ui;

class SymbolTest : public SettingsPageTest {};

// The volume row's speakers at 10 pt keep the platform symbols' proportions: the plain speaker
// about as wide as it is high, the one with three waves half again as wide, and its waves apart
// from the speaker and from each other by gaps a person sees (a point or more).
TEST_F(SymbolTest, SpeakersKeepTheirProportionsAndTheirWavesApart) {
    auto& host = show(
        [] {
            const auto speaker = [](const char* name) {
                return ui::symbol(name)
                    .font(ui::Font::system(10))
                    .foregroundColor(ui::Color::secondary());
            };
            return ui::hstack(ui::VAlign::center, 8,
                              {speaker("speaker.fill"), speaker("speaker.wave.3.fill")});
        },
        40);
    const auto symbols = host.findAll(ui::Node::Kind::symbol);
    ASSERT_EQ(symbols.size(), 2u);
    const auto image = picture();
    // The runs of ink along a row inside a symbol's frame, in points: [start, end) pairs.
    const auto runs = [&](const Rect& f, double y) {
        std::vector<std::pair<double, double>> out;
        bool inked = false;
        for (double x = f.minX(); x < f.maxX(); x += 0.5) {
            const bool now = image.at({image.area.minX() + x, image.area.minY() + y}).red < 200;
            if (now && !inked) out.push_back({x, x});
            if (now) out.back().second = x + 0.5;
            inked = now;
        }
        return out;
    };
    struct Case {
        const char* name;
        double frameWidth;  // the frame is 12 pt high at 10 pt
        double minInk;      // the ink's width along the middle row
        std::size_t parts;  // the speaker, then each wave
    } cases[] = {{"speaker.fill", 9.6, 8, 1}, {"speaker.wave.3.fill", 18, 15, 4}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        const Rect f = symbols[i].frame;
        EXPECT_EQ(symbols[i].node->text, c.name);
        EXPECT_DOUBLE_EQ(f.height(), 12) << c.name;
        EXPECT_DOUBLE_EQ(f.width(), c.frameWidth) << c.name;
        const auto middle = runs(f, f.midY());
        ASSERT_EQ(middle.size(), c.parts) << c.name;
        EXPECT_GE(middle.back().second - middle.front().first, c.minInk) << c.name;
        for (std::size_t k = 1; k < middle.size(); ++k)
            EXPECT_GE(middle[k].first - middle[k - 1].second, 1) << c.name << " gap " << k;
    }
}

}  // namespace
}  // namespace lv::test
