// Prints how the simulated browser lays out a page: each block's box and each text run's line
// boxes, relative to the page's top-left corner, in document order. scripts/compare-with-browser.sh
// sets it beside a real browser's answers for the same page.
//
//   lumivane_layout_dump PAGE.html [WIDTH [HEIGHT]]

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace {

using namespace lv;

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

std::string rect(const Rect& r, Point origin) {
    return number(r.minX() - origin.x) + " " + number(r.minY() - origin.y) + " " +
           number(r.width()) + " " + number(r.height());
}

// The first characters of a run with its white space collapsed, as the browser side prints.
std::string label(const std::u16string& text) {
    std::string out;
    bool space = true;
    for (char c : sim::toUtf8(text)) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank && space) continue;
        out += blank ? ' ' : c;
        space = blank;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void walk(const sim::SimElement& element, Point origin) {
    if (auto* run = dynamic_cast<const sim::SimStaticText*>(&element)) {
        const std::string text = label(run->text());
        if (text.empty()) return;
        std::cout << "text\t" << text;
        for (const Rect& r : run->lineBoxes())
            if (r.width() > 0) std::cout << "\t" << rect(r, origin);
        std::cout << "\n";
        return;
    }
    if (auto* web = dynamic_cast<const sim::SimWebElement*>(&element);
        web && web->kind == sim::WebKind::block && !web->tag.empty())
        std::cout << "block\t" << web->tag << "\t" << rect(web->frame, origin) << "\n";
    for (const auto& child : element.children)
        walk(*child, origin);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " PAGE.html [WIDTH [HEIGHT]]\n";
        return 2;
    }
    const double width = argc > 2 ? std::atof(argv[2]) : 800;
    const double height = argc > 3 ? std::atof(argv[3]) : 600;
    sim::SimDesktop desktop;
    auto& app = desktop.addApplication("com.google.Chrome", "Google Chrome");
    sim::WebPageOptions options;
    options.toolbarHeight = 0;
    auto web = sim::loadWebPage(app, argv[1], Rect(0, 0, width, height), options);
    if (!web) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    walk(*web, web->frame.origin);
    return 0;
}
