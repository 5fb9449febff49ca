#pragma once

#include <string>
#include <string_view>

namespace lv::sim {

// A browser caps the depth of a page's tree: elements past the cap attach to the deepest
// allowed ancestor, so their text stays. The simulated pages do the same at this depth.
constexpr int kDeepestPageElement = 512;

// The page with every start tag (and its end tag) that would open an element deeper than
// `deepest` taken out, their text left where it was. The nesting is followed as the parser
// builds it where it matters for depth (void elements, raw text, comments, the elements whose
// end tags may be left out), so an ordinary page comes back unchanged; the parser then never
// holds more than about `deepest` open elements, and its time stays linear in the page.
std::string capHtmlNesting(std::string_view html, int deepest = kDeepestPageElement);

}  // namespace lv::sim
