#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "Accessibility/AccessibilityReader.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {

// A simulated session with a browser whose pages tests open from HTML text or from the fixture
// files, and a reader to aim at them.
class WebPageTest : public SimTest {
protected:
    static constexpr Rect kBrowserWindow{0, 25, 1440, 875};

    // Opens a page in a new window of the browser; `web` is the page opened last.
    std::shared_ptr<sim::SimWebArea> page(std::string_view html, Rect frame = kBrowserWindow) {
        web = sim::loadWebPageFromString(chrome, html, frame);
        EXPECT_TRUE(web);
        return web;
    }
    std::shared_ptr<sim::SimWebArea> fixture(const char* name, Rect frame = kBrowserWindow) {
        web = sim::loadWebPage(
            chrome, std::filesystem::path(LV_SOURCE_DIR) / "Tests/Fixtures" / name, frame);
        EXPECT_TRUE(web) << name;
        return web;
    }
    // The static text whose value is `text`, in a given page or in the last one.
    static std::shared_ptr<sim::SimStaticText> runIn(const std::shared_ptr<sim::SimWebArea>& page,
                                                     std::u16string_view text) {
        auto found = page->findStaticText(text);
        EXPECT_TRUE(found) << toUtf8(text);
        return found;
    }
    std::shared_ptr<sim::SimStaticText> run(std::u16string_view text) { return runIn(web, text); }

    sim::SimApp& chrome = sim().addApplication("com.google.Chrome", "Google Chrome");
    AccessibilityReader reader;
    std::shared_ptr<sim::SimWebArea> web;
};

}  // namespace lv::test
