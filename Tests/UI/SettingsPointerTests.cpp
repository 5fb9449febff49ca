#include <gtest/gtest.h>

#include <cmath>

#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/KeyCodes.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Support/SimTest.hpp"

namespace lv {
namespace {

using platform::Event;
using platform::EventType;
using Notice = sim::SimWindows::MenuNotice;

// The settings window under a person's pointer: every move, press, drag and key goes through
// the system's event stream to the window where it lies, as on a Mac.
class SettingsPointerTest : public test::SimTest {
protected:
    void open(SettingsTab tab) {
        platform::defaults().set(DefaultsKey::appLanguage, std::string("en"));
        SettingsWindowManager::shared().show(tab);
        sim().dispatch().runUntilIdle();
    }
    std::shared_ptr<sim::SimWindow> window() {
        return std::static_pointer_cast<sim::SimWindow>(SettingsWindowManager::shared().window());
    }
    sim::SimHosting& host() { return *sim::simHosting(window()->contentView().get()); }
    // A point of the window's content in global top-left points.
    Point global(const sim::SimWindow& w, Point local) {
        const Point origin = screenSpace().contentTopLeft(w.frame(), w.contentHeight());
        return {origin.x + local.x, origin.y + local.y};
    }
    Point textAt(const std::string& text) {
        const auto f = host().visibleFrameOfText(text);
        EXPECT_TRUE(f) << text;
        return global(*window(), f ? Point{f->midX(), f->midY()} : Point{});
    }
    Point itemAt(const std::string& text) {
        const auto menu = sim().windows().menuWindow();
        EXPECT_TRUE(menu) << text;
        if (!menu) return {};
        const auto places = sim::simHosting(menu->contentView().get())->placesOf(text);
        EXPECT_FALSE(places.empty()) << text;
        return places.empty() ? Point{}
                              : global(*menu, {places[0].control.midX(), places[0].control.midY()});
    }
    void send(EventType type, Point at, std::int64_t key = -1) {
        Event e{type};
        e.location = at;
        if (key >= 0) e.fields[platform::EventField::keyboardEventKeycode] = key;
        platform::events().post(e);
        sim().dispatch().runUntilIdle();
    }
    void click(Point at) {
        send(EventType::leftMouseDown, at);
        send(EventType::leftMouseUp, at);
    }
    // What a person sees at a point of the screen now.
    sim::ScreenImage::Pixel pixelAt(Point at) {
        const Rect around(std::floor(at.x) - 2, std::floor(at.y) - 2, 4, 4);
        return sim::Compositor(sim()).drawArea(around, 1).at(at);
    }
    std::vector<Notice::Kind> notices() {
        std::vector<Notice::Kind> out;
        for (const auto& n : sim().windows().notices())
            out.push_back(n.kind);
        return out;
    }
};

// Hover follows the pointer at the pace of its animation: the unselected sidebar item takes its
// 5 % fill once the pointer rests on it, and loses it when the pointer leaves the window.
TEST_F(SettingsPointerTest, HoverShowsUnderThePointerAndLeavesWithIt) {
    open(SettingsTab::general);
    const Point item = textAt("Shortcuts");
    const Point fill{item.x + 130, item.y};  // the item's background, right of its title
    EXPECT_EQ(pixelAt(fill).red, 255);
    send(EventType::mouseMoved, item);
    sim().dispatch().advance(0.06);
    const int midway = pixelAt(fill).red;
    sim().dispatch().advance(0.3);
    EXPECT_EQ(pixelAt(fill).red, 245);
    EXPECT_GT(midway, 245);
    EXPECT_LT(midway, 255);
    send(EventType::mouseMoved, {1300, 880});
    sim().dispatch().advance(0.3);
    EXPECT_EQ(pixelAt(fill).red, 255);
}

// The pop-up controls and the quiet buttons light up under the pointer as the sidebar does: each
// control's ground darkens from its resting fill to its hover fill and back when the pointer
// leaves. Read beside the title, inside the control's margin.
TEST_F(SettingsPointerTest, PopUpControlsAndButtonsLightUpUnderThePointer) {
    struct Case {
        SettingsTab tab;
        const char* title;
        double resting, hovered;  // the primary label colour's opacity on the white card
        double pressed;           // held down (a quiet button); 0: not looked at
    } cases[] = {
        {SettingsTab::general, "English", 0.04, 0.08, 0},                 // the language menu
        {SettingsTab::excluded, "Add Running App…", 0.04, 0.09, 0},       // the running-apps menu
        {SettingsTab::excluded, "Browse Other Apps…", 0.04, 0.09, 0.14},  // a quiet button
        {SettingsTab::about, "Copy email address", 0.04, 0.09, 0},
    };
    for (const Case& c : cases) {
        open(c.tab);
        const auto f = host().visibleFrameOfText(c.title);
        ASSERT_TRUE(f) << c.title;
        const Point title = global(*window(), {f->midX(), f->midY()});
        const Point ground = global(*window(), {f->minX() - 4, f->midY()});
        // The primary label colour is black at 85 %.
        const auto level = [](double alpha) { return 255 * (1 - 0.85 * alpha); };
        send(EventType::mouseMoved, {1300, 880});
        sim().dispatch().advance(0.3);
        EXPECT_NEAR(pixelAt(ground).red, level(c.resting), 1) << c.title;
        send(EventType::mouseMoved, title);
        sim().dispatch().advance(0.3);
        EXPECT_NEAR(pixelAt(ground).red, level(c.hovered), 1) << c.title;
        if (c.pressed > 0) {
            // Held down, then let go away from it: nothing runs.
            send(EventType::leftMouseDown, title);
            sim().dispatch().advance(0.3);
            EXPECT_NEAR(pixelAt(ground).red, level(c.pressed), 1) << c.title;
            send(EventType::leftMouseDragged, {1300, 880});
            send(EventType::leftMouseUp, {1300, 880});
        }
        send(EventType::mouseMoved, {1300, 880});
        sim().dispatch().advance(0.3);
        EXPECT_NEAR(pixelAt(ground).red, level(c.resting), 1) << c.title;
    }
}

// A click on the language menu opens it as a menu window under the control; Esc and a click
// outside close it, and that click reaches nothing below; a click on an item chooses it.
TEST_F(SettingsPointerTest, LanguageMenuOpensClosesAndChooses) {
    open(SettingsTab::general);
    const Point control = textAt("English");
    click(control);
    const auto menu = sim().windows().menuWindow();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_GT(menu->level(), window()->level());
    const auto& opened = sim().windows().notices().back();
    EXPECT_EQ(opened.items, (std::vector<std::pair<std::string, bool>>{{"한국어", false},
                                                                       {"English", true},
                                                                       {"日本語", false},
                                                                       {"简体中文", false},
                                                                       {"Deutsch", false}}));
    // Under the control, its left edge with the control's.
    EXPECT_GT(itemAt("한국어").y, control.y);

    send(EventType::keyDown, control, platform::keyCode::escape);
    EXPECT_FALSE(sim().windows().menuWindow());
    click(control);
    // Outside: closes the menu, and the switch under the click stays on. The key is stored
    // first: one never written reads false, as a switch just turned off does.
    platform::defaults().set(DefaultsKey::enabled, true);
    click(textAt("Enable Lumivane"));
    EXPECT_FALSE(sim().windows().menuWindow());
    EXPECT_TRUE(platform::defaults().boolForKey(DefaultsKey::enabled));

    click(control);
    click(itemAt("Deutsch"));
    EXPECT_FALSE(sim().windows().menuWindow());
    EXPECT_EQ(platform::defaults().stringForKey(DefaultsKey::appLanguage), "de");
    EXPECT_TRUE(host().visibleFrameOfText("Grundeinstellungen"));
    EXPECT_EQ(notices(), (std::vector<Notice::Kind>{Notice::Kind::opened, Notice::Kind::closed,
                                                    Notice::Kind::opened, Notice::Kind::closed,
                                                    Notice::Kind::opened, Notice::Kind::chosen,
                                                    Notice::Kind::closed}));
    EXPECT_EQ(sim().windows().notices()[5].text, "Deutsch");

    // Pressed on the control and let go over an item: that item.
    send(EventType::leftMouseDown, textAt("Deutsch"));
    const Point english = itemAt("English");
    send(EventType::leftMouseDragged, english);
    send(EventType::leftMouseUp, english);
    EXPECT_EQ(platform::defaults().stringForKey(DefaultsKey::appLanguage), "en");
}

// A window pushed past the screen's right edge: its language menu, whose control lies on no
// screen, opens kept on the primary screen, against its right edge.
TEST_F(SettingsPointerTest, AMenuOfAControlOnNoScreenStaysOnThePrimaryScreen) {
    open(SettingsTab::general);
    Rect f = window()->frame();
    f.origin.x = 1440 - 300;  // the language control lies some 300 pt right of the screen
    window()->setFrame(f, false);
    const Point control = textAt("English");
    ASSERT_GT(control.x, 1440);
    click(control);
    const auto menu = sim().windows().menuWindow();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->frame().maxX(), 1440);
    EXPECT_GT(screenSpace().flipped(menu->frame()).minY(), control.y);  // under the control
}

// Press, drag and release on the volume slider: the knob follows the pointer stop by stop, each
// new stop is stored and previews the copy sound at its volume; a press beside the slider moves
// nothing.
TEST_F(SettingsPointerTest, VolumeSliderFollowsADrag) {
    open(SettingsTab::appearance);
    const auto slider = host().findAll(platform::ui::Node::Kind::slider);
    ASSERT_EQ(slider.size(), 1u);
    const Rect track = slider[0].frame;
    const auto at = [&](double x) { return global(*window(), {x, track.midY()}); };
    const double knob = track.minX() + 8 + (track.width() - 16) * (0.5 - 0.05) / 0.95;

    send(EventType::leftMouseDown, at(knob + 3));  // on the knob, right of its centre
    EXPECT_TRUE(sim().playedSounds().empty());
    const double stop = (track.width() - 16) * 0.05 / 0.95;
    for (int i = 1; i <= 3; ++i)
        send(EventType::leftMouseDragged, at(knob + 3 + stop * i));
    send(EventType::leftMouseDragged, at(track.maxX() + 200));  // past the end: the last stop
    send(EventType::leftMouseUp, at(track.maxX() + 200));
    const auto played = sim().playedSounds();
    ASSERT_EQ(played.size(), 4u);
    EXPECT_FLOAT_EQ(played[0].volume, 0.55f);
    EXPECT_FLOAT_EQ(played[2].volume, 0.65f);
    EXPECT_FLOAT_EQ(played[3].volume, 1.0f);
    EXPECT_DOUBLE_EQ(platform::defaults().doubleForKey(DefaultsKey::soundVolume), 1.0);
    EXPECT_TRUE(host().visibleFrameOfText("100%"));

    // Beside the track nothing is taken; on the track the knob jumps to the press.
    send(EventType::leftMouseDown, at(track.minX() - 30));
    send(EventType::leftMouseDragged, at(track.minX() + 8));
    send(EventType::leftMouseUp, at(track.minX() + 8));
    EXPECT_DOUBLE_EQ(platform::defaults().doubleForKey(DefaultsKey::soundVolume), 1.0);
    click(at(track.minX()));
    EXPECT_DOUBLE_EQ(platform::defaults().doubleForKey(DefaultsKey::soundVolume), 0.05);
    EXPECT_TRUE(host().visibleFrameOfText("5%"));
}

// "Browse Other Apps…" runs the open panel; the person's answer decides: a bundle is added by
// its identifier, a cancel adds nothing.
TEST_F(SettingsPointerTest, OpenPanelAnswersAsThePersonChose) {
    sim().installedApps.push_back({"/Applications/Notes.app", "com.apple.Notes", "Notes"});
    open(SettingsTab::excluded);
    click(textAt("Browse Other Apps…"));
    EXPECT_EQ(platform::defaults()
                  .stringArrayForKey(DefaultsKey::excludedAppBundleIDs)
                  .value_or(std::vector<std::string>{"none stored"}),
              std::vector<std::string>{"none stored"});
    sim().openPanelAnswer = platform::OpenPanelResult{true, "/Applications/Notes.app"};
    click(textAt("Browse Other Apps…"));
    EXPECT_EQ(platform::defaults().stringArrayForKey(DefaultsKey::excludedAppBundleIDs),
              std::vector<std::string>{"com.apple.Notes"});
    EXPECT_TRUE(host().visibleFrameOfText("Notes"));
    const auto& n = sim().windows().notices();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_FALSE(n[0].text);
    EXPECT_EQ(n[1].text, "/Applications/Notes.app");
}

}  // namespace
}  // namespace lv
