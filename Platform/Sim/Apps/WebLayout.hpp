#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

class SimStaticText;
class SimWebElement;

// The inline content of a block between two boxes: its runs laid out as one text in the
// block's font (each run in its own), so lines wrap across run borders as a browser's do.
struct WebFlow {
    std::vector<SimStaticText*> runs;
    std::u16string text;
    std::unique_ptr<TextLayout> layout;
    TextStyle style;
    Point origin;
    double width = 0;
    bool noWrap = false;
    bool breakLongWords = false;  // a page lets a longer word overflow; a text area breaks it
    std::int64_t globalStart = 0;
    // A text field's box: its text is drawn inside it only, however long.
    std::optional<Rect> clip;

    std::int64_t length() const { return std::int64_t(text.size()); }
    double height() const { return layout ? layout->size().height : 0; }
    Rect rect() const { return Rect(origin, Size{width, height()}); }
    // Global box of one unit and the union of the character boxes of [from, to) on one line.
    Rect boxOf(std::int64_t index) const;
    std::optional<Rect> lineSpan(std::int64_t from, std::int64_t to) const;
    // The union over every line of [from, to); nothing when no unit there has a width.
    std::optional<Rect> span(std::int64_t from, std::int64_t to) const;
    std::vector<Rect> lineBoxes(std::int64_t from, std::int64_t to) const;
};

// A box of the page in block layout: an element (none for the page body) holding flows and
// child boxes in document order.
struct WebBox {
    // A table's rows lay their cells out side by side in shared columns; a cell is a block.
    enum class Kind { block, replaced, field, table, row };
    Kind kind = Kind::block;
    bool centred = false;  // a header cell centres its line
    int columnSpan = 1;    // a cell's "colspan"
    int rowSpan = 1;       // a cell's "rowspan"; 0: to the table's last row
    // A table's "border" width, drawn outset (a row holds its table's for its cells); a cell's
    // own border, 1 pt inset, when its table has one.
    double border = 0;
    Rect borderBox;  // a table's: around its rows, inside it its caption above them
    SimWebElement* element = nullptr;
    std::vector<std::variant<std::unique_ptr<WebFlow>, std::unique_ptr<WebBox>>> items;
    double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    double insetLeft = 0, insetRight = 0, insetTop = 0, insetBottom = 0;
    std::optional<double> width, maxWidth, height;
    TextStyle style;  // the font of its inline content
};

// A block without insets shares its first (last) child's top (bottom) margin; the margin that
// shows outside a box is the largest of those it shares.
bool collapsesThroughTop(const WebBox& box);
bool collapsesThroughBottom(const WebBox& box);
double collapsedMarginTop(const WebBox& box);
double collapsedMarginBottom(const WebBox& box);

}  // namespace lv::sim
