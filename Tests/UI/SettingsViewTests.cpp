#include <gtest/gtest.h>

#include "Core/PreferencesManager.hpp"
#include "Support/SettingsPageTest.hpp"
#include "UI/Views/SettingsView.hpp"

namespace lv {
namespace {

namespace ui = platform::ui;

class SettingsViewTest : public test::SettingsPageTest {
protected:
    std::shared_ptr<SettingsView> root;
    sim::SimHosting& open(SettingsTab tab, std::string languageDefault = "en") {
        root = std::make_shared<SettingsView>(tab, std::move(languageDefault));
        view = platform::windows().makeHostingView(Rect(0, 0, 700, 500),
                                                   [r = root] { return r->body(); });
        return host();
    }
};

TEST(SettingsTabs, RawValuesAreExact) {
    EXPECT_EQ(settingsTabFromRawValue("General"), SettingsTab::general);
    EXPECT_EQ(settingsTabFromRawValue("general"), std::nullopt);
    EXPECT_EQ(settingsTabFromRawValue("Appearance"), SettingsTab::appearance);
}

TEST_F(SettingsViewTest, SidebarInEveryLanguage) {
    struct Case {
        const char* code;
        std::vector<std::string> sidebar;  // header, three items, two items, header, one item
    };
    const Case cases[] = {
        {"ko", {"일반", "일반", "단축키", "알림 및 소리", "제외할 앱", "권한", "정보", "정보"}},
        {"en",
         {"GENERAL", "General", "Shortcuts", "Feedback & Sound", "Excluded Apps", "Accessibility",
          "ABOUT", "About"}},
        {"ja",
         {"一般", "一般", "ショートカット", "通知とサウンド", "除外アプリ", "アクセシビリティ",
          "アプリ情報", "情報"}},
        {"zh-Hans",
         {"通用", "通用", "快捷键", "通知与声音", "排除的应用", "辅助功能", "关于", "关于"}},
        {"de",
         {"ALLGEMEIN", "Allgemein", "Kurzbefehle", "Feedback & Ton", "Ausgenommene Apps",
          "Bedienungshilfen", "ÜBER", "Über"}},
        {"fr", {"일반", "일반", "단축키", "알림 및 소리", "제외할 앱", "권한", "정보", "정보"}},
    };
    for (const Case& c : cases) {
        platform::defaults().set(DefaultsKey::appLanguage, c.code);
        auto& host = open(SettingsTab::about);
        const auto texts = host.texts();
        ASSERT_GE(texts.size(), 9u) << c.code;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8), c.sidebar) << c.code;
        EXPECT_EQ(texts[8], c.sidebar.back()) << c.code;  // the page title
    }
}

TEST_F(SettingsViewTest, AbsentLanguageUsesTheDefaultGiven) {
    auto& host = open(SettingsTab::general, "de");
    EXPECT_TRUE(host.frameOfText("ALLGEMEIN"));
}

TEST_F(SettingsViewTest, SidebarSwitchesPagesAndTheirTimers) {
    auto& host = open(SettingsTab::general);
    EXPECT_TRUE(host.frameOfText("Basic Settings"));
    ASSERT_TRUE(host.click("Accessibility"));
    EXPECT_EQ(root->selectedTab, SettingsTab::accessibility);
    EXPECT_TRUE(host.frameOfText("Accessibility permission granted."));
    EXPECT_FALSE(host.frameOfText("Basic Settings"));
    // The permission re-check runs while the page shows, and stops when another page shows.
    sim().trusted = false;
    sim().dispatch().advance(0.8);
    EXPECT_TRUE(host.frameOfText("Accessibility permission required."));
    ASSERT_TRUE(host.click("About"));
    EXPECT_TRUE(host.frameOfText("Support & Feedback"));
    sim().trusted = true;
    sim().dispatch().advance(2);
    ASSERT_TRUE(host.click("Accessibility"));
    EXPECT_TRUE(host.frameOfText("Accessibility permission granted."));
    sim().dispatch().advance(0.12);  // the selection eases in
    // The selected item shows in the accent colour, the others in the label colours.
    EXPECT_EQ(host.findText("Accessibility")->env.color.name, ui::NamedColor::accent);
    EXPECT_EQ(host.findText("About")->env.color.name, ui::NamedColor::primaryLabel);
    writePicture("settings-window-accessibility.png");
}

TEST_F(SettingsViewTest, ChoosingALanguageRedrawsTheWholeWindow) {
    auto& host = open(SettingsTab::general);
    ASSERT_TRUE(host.chooseMenuItem("English", "Deutsch"));
    for (const char* t :
         {"ALLGEMEIN", "Allgemein", "Grundeinstellungen", "Lumivane aktivieren", "Deutsch"})
        EXPECT_TRUE(host.frameOfText(t)) << t;
    // Another writer: the window follows at once.
    platform::defaults().set(DefaultsKey::appLanguage, "ja");
    EXPECT_TRUE(host.frameOfText("基本設定"));
    writePicture("settings-window-general.png");
}

TEST_F(SettingsViewTest, HoverFillShowsOnlyOnUnselectedItems) {
    auto& host = open(SettingsTab::general);
    const auto fills = [&](ui::NamedColor name, double opacity) {
        int n = 0;
        for (const auto& v : host.findAll(ui::Node::Kind::shape))
            if (v.node->fill && v.node->fill->name == name && v.node->fill->opacity == opacity &&
                v.frame.maxX() <= 220)
                ++n;
        return n;
    };
    EXPECT_EQ(fills(ui::NamedColor::accent, 0.12), 1);
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 0);
    host.hover("About");
    sim().dispatch().advance(0.12);  // the fill eases in
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 1);
    host.hover("General");  // the selected item keeps its accent fill
    sim().dispatch().advance(0.12);
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 0);
    EXPECT_EQ(fills(ui::NamedColor::accent, 0.12), 1);
    host.hoverAt(std::nullopt);
    sim().dispatch().advance(0.12);
    EXPECT_EQ(fills(ui::NamedColor::primaryLabel, 0.05), 0);
}

// The sidebar keeps its 220 pt column in German, whose "Ausgenommene Apps" needs more than the
// column leaves a title: the title is cut, the selection fills 8 to 212 pt whichever item is
// selected, the header stays 16 pt in and the titles stay where they are.
TEST_F(SettingsViewTest, TheLongestGermanTitleGivesWayToTheColumn) {
    platform::defaults().set(DefaultsKey::appLanguage, "de");
    std::optional<double> titlesAt;
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::excluded, SettingsTab::about}) {
        auto& host = open(tab);
        std::vector<Rect> fills;
        for (const auto& v : host.findAll(ui::Node::Kind::shape))
            if (v.node->fill && v.node->fill->name == ui::NamedColor::accent &&
                v.node->fill->opacity == 0.12)
                fills.push_back(v.frame);
        ASSERT_EQ(fills.size(), 1u) << rawValue(tab);
        EXPECT_EQ(fills[0].minX(), 8) << rawValue(tab);
        EXPECT_EQ(fills[0].maxX(), 212) << rawValue(tab);
        EXPECT_EQ(host.frameOfText("ALLGEMEIN")->minX(), 16) << rawValue(tab);
        const Rect excluded = *host.frameOfText("Ausgenommene Apps");
        EXPECT_LE(excluded.maxX(), 212 - 12 - 8) << rawValue(tab);  // the margin, the spacer
        const double at = host.frameOfText("Bedienungshilfen")->minX();
        EXPECT_EQ(at, titlesAt.value_or(at)) << rawValue(tab);
        titlesAt = at;
    }
}

// The hover fill eases in and out over 0.12 s on the session's clock.
TEST_F(SettingsViewTest, HoverFillEasesInOverATenthOfASecond) {
    auto& host = open(SettingsTab::general);
    const auto aboutFill = [&]() -> double {
        const Rect about = *host.frameOfText("About");
        for (const auto& v : host.findAll(ui::Node::Kind::shape))
            if (v.node->fill && v.frame.contains({about.minX(), about.midY()}) &&
                v.frame.width() > 100 && v.frame.height() == 34)
                return sim::resolveHostedColor(*v.node->fill, false).alpha;
        return -1;
    };
    EXPECT_DOUBLE_EQ(aboutFill(), 0);
    host.hover("About");
    EXPECT_DOUBLE_EQ(aboutFill(), 0);  // it starts from what showed
    sim().dispatch().advance(0.06);
    const double half = aboutFill();
    EXPECT_GT(half, 0.01);
    EXPECT_LT(half, 0.85 * 0.05 - 0.005);
    sim().dispatch().advance(0.061);
    EXPECT_NEAR(aboutFill(), 0.85 * 0.05, 1e-9);
    host.hoverAt(std::nullopt);
    sim().dispatch().advance(0.121);
    EXPECT_DOUBLE_EQ(aboutFill(), 0);
}

// The detail pane scrolls: the wheel moves the page within its content, the knob shows while
// the page is taller than the pane, and a page shown again starts at its top.
TEST_F(SettingsViewTest, WheelScrollsTheDetailPane) {
    auto& host = open(SettingsTab::shortcuts);
    EXPECT_TRUE(host.frameOfText("Capture to Text"));  // laid out, but below the pane
    EXPECT_FALSE(host.visibleFrameOfText("Capture to Text"));
    const Point pane{460, 300};
    EXPECT_FALSE(host.scrollWheel({100, 300}, -50));  // the sidebar does not scroll
    ASSERT_TRUE(host.scrollWheel(pane, -100));
    EXPECT_DOUBLE_EQ(host.scrollOffset(), 100);
    const Rect moved = *host.frameOfText("Sentence Copy");
    host.scrollWheel(pane, -1e6);  // to the end, no further
    const auto scroll = host.findAll(ui::Node::Kind::scroll).at(0);
    EXPECT_GT(scroll.contentHeight, scroll.frame.height() + 300);
    EXPECT_DOUBLE_EQ(scroll.scrollOffset, scroll.contentHeight - scroll.frame.height());
    EXPECT_NEAR(host.frameOfText("Sentence Copy")->minY(),
                moved.minY() - (scroll.scrollOffset - 100), 1e-9);
    const Rect capture = *host.visibleFrameOfText("Capture to Text");
    EXPECT_LT(capture.maxY(), scroll.frame.maxY());
    // The knob at the right edge of the pane, at the bottom of its track.
    const auto image = picture();
    const auto at = [&image](double x, double y) {
        return image.at({image.area.minX() + x, image.area.minY() + y});
    };
    const auto knob = at(700 - 6, scroll.frame.maxY() - 10);
    const auto clearTrack = at(700 - 6, scroll.frame.minY() + 20);
    EXPECT_LT(knob.red, 180);
    EXPECT_GT(clearTrack.red, 240);
    writePicture("settings-shortcuts-end-en-light.png");
    host.scrollWheel(pane, 1e6);
    EXPECT_DOUBLE_EQ(host.scrollOffset(), 0);

    host.scrollWheel(pane, -200);
    ASSERT_TRUE(host.click("General"));
    const auto general = host.findAll(ui::Node::Kind::scroll).at(0);
    EXPECT_LT(general.contentHeight, general.frame.height());  // no knob: it fits
    ASSERT_TRUE(host.click("Shortcuts"));
    EXPECT_DOUBLE_EQ(host.scrollOffset(), 0);
    EXPECT_NE(host.dump().find("ScrollView content="), std::string::npos);
}

// The window draws every plain toggle inside it as a compact switch row: the label, and the
// switch at the trailing edge of a 46 pt row.
TEST_F(SettingsViewTest, PlainTogglesTakeTheCompactSwitchStyle) {
    view = platform::windows().makeHostingView(Rect(0, 0, 700, 500), [] {
        return SettingsView::frame(
            ui::empty(),
            SettingsView::detailPane(
                "Page", ui::toggle(ui::text("Plain"), ui::storedBool("t", false)), "page"));
    });
    const auto buttons = host().findAll(ui::Node::Kind::button);
    ASSERT_EQ(buttons.size(), 1u);
    const Rect knob = buttons[0].frame;
    EXPECT_EQ(knob.size, (Size{34, 20}));
    EXPECT_NEAR(knob.maxX(), 700 - 24, 0.5);
    EXPECT_NEAR(knob.midY(), host().frameOfText("Plain")->midY(), 0.5);
    host().clickAt({knob.midX(), knob.midY()});
    EXPECT_EQ(sim().storedDefault("t"), platform::PropertyValue(true));
}

TEST_F(SettingsViewTest, PagesLieInTheDetailPane) {
    auto& host = open(SettingsTab::shortcuts);
    const Rect title = *host.frameOfText("Shortcuts");  // the sidebar item
    EXPECT_LT(title.maxX(), 220);
    const Rect group = *host.frameOfText("Sentence Copy");
    EXPECT_NEAR(group.minX(), 220 + 1 + 24, 0.5);
    EXPECT_GT(group.minY(), 50);
}

}  // namespace
}  // namespace lv
