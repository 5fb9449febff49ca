// Block layout of a simulated web page: boxes stacked top to bottom, inline runs flowing and
// wrapping in their block with the fonts' own advances and line heights.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Apps/WebLayout.hpp"

namespace lv::sim {

Rect WebFlow::boxOf(std::int64_t index) const {
    Rect b = layout->boxOf(index);
    b.origin.x += origin.x;
    b.origin.y += origin.y;
    return b;
}

std::optional<Rect> WebFlow::lineSpan(std::int64_t from, std::int64_t to) const {
    // Every box with a width counts: in a right-to-left run the first character is drawn at the
    // right, and a line of both directions may reorder its runs.
    std::optional<Rect> span;
    for (std::int64_t i = from; i < to; ++i)
        if (layout->boxOf(i).size.width > 0) span = span ? span->unionWith(boxOf(i)) : boxOf(i);
    return span;
}

std::vector<Rect> WebFlow::lineBoxes(std::int64_t from, std::int64_t to) const {
    std::vector<Rect> out;
    if (from >= to || !layout) return out;
    const auto& lines = layout->lines();
    const std::int64_t firstLine = layout->lineForIndex(from);
    const std::int64_t lastLine = layout->lineForIndex(to - 1);
    for (std::int64_t l = firstLine; l <= lastLine; ++l) {
        const Range& line = lines[std::size_t(l)];
        const std::int64_t a = std::max(from, line.location), b = std::min(to, line.end());
        if (a >= b) continue;
        if (auto r = lineSpan(a, b)) out.push_back(*r);
    }
    return out;
}

std::optional<Rect> WebFlow::span(std::int64_t from, std::int64_t to) const {
    std::optional<Rect> result;
    for (const Rect& r : lineBoxes(from, to))
        result = result ? result->unionWith(r) : r;
    return result;
}

void SimWebArea::layoutFlow(WebFlow& flow, Point origin, double width) {
    flow.layout.reset();
    flow.text.clear();
    LayoutOptions options{flow.style};
    options.breakLongWords = flow.breakLongWords;
    for (SimStaticText* run : flow.runs) {
        run->flow_ = &flow;
        run->flowOffset_ = std::int64_t(flow.text.size());
        if (!(run->style_ == flow.style))
            options.spans.push_back(
                StyleSpan{Range{run->flowOffset_, std::int64_t(run->text_.size())}, run->style_});
        flow.text += run->text_;
    }
    flow.origin = origin;
    flow.width = width;
    // A single-line field never wraps: its line is as long as any text it could hold.
    const double wrapWidth = flow.noWrap ? std::numeric_limits<double>::infinity() : width;
    flow.layout = std::make_unique<TextLayout>(flow.text, wrapWidth, options);
    flows_.push_back(&flow);
}

namespace {

bool isBlock(const WebBox& box) {
    return box.kind == WebBox::Kind::block && box.element;
}

const WebBox* firstChildBox(const WebBox& box) {
    if (box.items.empty()) return nullptr;
    auto* child = std::get_if<std::unique_ptr<WebBox>>(&box.items.front());
    return child ? child->get() : nullptr;
}

const WebBox* lastChildBox(const WebBox& box) {
    if (box.items.empty()) return nullptr;
    auto* child = std::get_if<std::unique_ptr<WebBox>>(&box.items.back());
    return child ? child->get() : nullptr;
}

}  // namespace

bool collapsesThroughTop(const WebBox& box) {
    return isBlock(box) && box.insetTop == 0 && firstChildBox(box);
}

bool collapsesThroughBottom(const WebBox& box) {
    return isBlock(box) && box.insetBottom == 0 && !box.height && lastChildBox(box);
}

double collapsedMarginTop(const WebBox& box) {
    if (!collapsesThroughTop(box)) return box.marginTop;
    return std::max(box.marginTop, collapsedMarginTop(*firstChildBox(box)));
}

double collapsedMarginBottom(const WebBox& box) {
    if (!collapsesThroughBottom(box)) return box.marginBottom;
    return std::max(box.marginBottom, collapsedMarginBottom(*lastChildBox(box)));
}

void SimWebArea::layoutBox(WebBox& box, double x, double y, double available, double& height) {
    double width = available;
    if (box.width) width = std::min(width, *box.width);
    if (box.maxWidth) width = std::min(width, *box.maxWidth);
    width = std::max(width, 0.0);

    if (box.kind == WebBox::Kind::replaced) {
        height = box.height.value_or(0);
        if (box.element) box.element->frame = Rect(x, y, width, height);
        return;
    }
    if (box.kind == WebBox::Kind::field) {
        height = box.height.value_or(TextLayout::lineHeightOf(box.style));
        for (auto& item : box.items) {
            if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&item)) {
                layoutFlow(**flow, Point{x, y}, width);
                // A text area grows with its text rather than scrolling it; a text field keeps
                // its box and shows what fits.
                if (!(*flow)->noWrap) height = std::max(height, (*flow)->height());
                (*flow)->clip.reset();
                if ((*flow)->noWrap) (*flow)->clip = Rect(x, y, width, height);
            }
        }
        if (box.element) box.element->frame = Rect(x, y, width, height);
        return;
    }

    if (box.kind == WebBox::Kind::table) return layoutTable(box, x, y, width, height);

    const double cx = x + box.insetLeft;
    const double cw = std::max(width - box.insetLeft - box.insetRight, 0.0);
    // Margins collapse as a browser's do: between siblings, and through a block without insets
    // into its first and last children (the page body's margin is its inset and collapses too).
    const bool body = box.element == nullptr;
    const bool throughTop = !body && collapsesThroughTop(box);
    const bool throughBottom = !body && collapsesThroughBottom(box);
    double cy = body ? y : y + box.insetTop;
    double pendingMargin = body ? box.insetTop : 0;
    for (std::size_t i = 0; i < box.items.size(); ++i) {
        auto& item = box.items[i];
        if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&item)) {
            cy += pendingMargin;
            pendingMargin = 0;
            layoutFlow(**flow, Point{cx, cy}, cw);
            cy += (*flow)->height();
        } else {
            auto& child = *std::get<std::unique_ptr<WebBox>>(item);
            if (!(i == 0 && throughTop)) cy += std::max(pendingMargin, collapsedMarginTop(child));
            double childHeight = 0;
            layoutBox(child, cx + child.marginLeft, cy,
                      std::max(cw - child.marginLeft - child.marginRight, 0.0), childHeight);
            cy += childHeight;
            pendingMargin = collapsedMarginBottom(child);
        }
    }
    if (body)
        cy += std::max(pendingMargin, box.insetBottom);
    else if (!throughBottom)
        cy += pendingMargin + box.insetBottom;
    height = cy - y;
    if (box.height) height = std::max(height, *box.height);
    if (box.element) box.element->frame = Rect(x, y, width, height);
}

namespace {

// Moves a laid-out box with everything in it.
void shiftBox(WebBox& box, double dx, double dy) {
    for (auto& item : box.items) {
        if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&item)) {
            (*flow)->origin.x += dx, (*flow)->origin.y += dy;
            if ((*flow)->clip) (*flow)->clip->origin.x += dx, (*flow)->clip->origin.y += dy;
        } else {
            shiftBox(*std::get<std::unique_ptr<WebBox>>(item), dx, dy);
        }
    }
    if (box.element) box.element->frame.origin.x += dx, box.element->frame.origin.y += dy;
    box.borderBox.origin.x += dx, box.borderBox.origin.y += dy;
}

// A table's border drawn outset and its cells' inset, in a browser's default grey: the lit
// sides light, the shaded ones dark.
void drawBorders(cairo_t* cr, const WebBox& box, bool darkPage) {
    const auto frame = [darkPage](cairo_t* c, Rect r, double width, bool inset) {
        const double light = darkPage ? 0.55 : 0.75, dark = darkPage ? 0.35 : 0.5;
        const double topLeft = inset ? dark : light, bottomRight = inset ? light : dark;
        cairo_set_source_rgb(c, topLeft, topLeft, topLeft);
        cairo_rectangle(c, r.minX(), r.minY(), r.width(), width);
        cairo_rectangle(c, r.minX(), r.minY(), width, r.height());
        cairo_fill(c);
        cairo_set_source_rgb(c, bottomRight, bottomRight, bottomRight);
        cairo_move_to(c, r.maxX(), r.minY());
        cairo_line_to(c, r.maxX(), r.maxY());
        cairo_line_to(c, r.minX(), r.maxY());
        cairo_line_to(c, r.minX() + width, r.maxY() - width);
        cairo_line_to(c, r.maxX() - width, r.maxY() - width);
        cairo_line_to(c, r.maxX() - width, r.minY() + width);
        cairo_close_path(c);
        cairo_fill(c);
    };
    if (box.border > 0 && box.kind == WebBox::Kind::table)
        frame(cr, box.borderBox, box.border, false);
    if (box.border > 0 && box.kind == WebBox::Kind::block && box.element)
        frame(cr, box.element->frame, box.border, true);
    for (const auto& item : box.items)
        if (const auto* child = std::get_if<std::unique_ptr<WebBox>>(&item))
            drawBorders(cr, **child, darkPage);
}

// The selected part [from, to) of a flow behind its text, each selected character's box across
// its line's height, so a line of both directions lights only what is selected. `scroll`: how
// far a field's text is drawn to the left.
void drawSelection(cairo_t* cr, const WebFlow& flow, std::int64_t from, std::int64_t to,
                   double scroll, bool dark) {
    if (from >= to) return;
    const auto& lines = flow.layout->lines();
    const std::int64_t lastLine = flow.layout->lineForIndex(to - 1);
    for (std::int64_t l = flow.layout->lineForIndex(from); l <= lastLine; ++l) {
        const Range& line = lines[std::size_t(l)];
        const std::int64_t a = std::max(from, line.location), b = std::min(to, line.end());
        const auto span = a < b ? flow.lineSpan(a, b) : std::nullopt;
        if (!span) continue;
        for (std::int64_t i = a; i < b; ++i) {
            const Rect c = flow.boxOf(i);
            if (c.width() > 0)
                cairo_rectangle(cr, c.minX() - scroll, span->minY(), c.width(), span->height());
        }
    }
    cairo_save(cr);
    setSelectionSource(cr, dark);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

double SimWebArea::maxContentWidth(WebBox& box) {
    if (box.kind == WebBox::Kind::replaced || box.kind == WebBox::Kind::field)
        return box.width.value_or(0);
    if (box.kind == WebBox::Kind::row) {
        // A row's cells stand side by side, 2 pt apart and around.
        double sum = 2;
        for (auto& item : box.items)
            if (auto* cell = std::get_if<std::unique_ptr<WebBox>>(&item))
                sum += maxContentWidth(**cell) + (*cell)->insetLeft + (*cell)->insetRight + 2;
        return sum;
    }
    double widest = 0;
    for (auto& item : box.items) {
        if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&item)) {
            // Laid out once without a width to measure it; the real layout comes later.
            layoutFlow(**flow, Point{}, std::numeric_limits<double>::infinity());
            flows_.pop_back();
            widest = std::max(widest, (*flow)->layout->size().width);
        } else {
            auto& child = *std::get<std::unique_ptr<WebBox>>(item);
            widest = std::max(widest, maxContentWidth(child) + child.marginLeft +
                                          child.marginRight + child.insetLeft + child.insetRight);
        }
    }
    if (box.width) widest = std::min(widest, *box.width);
    return widest;
}

// A table as a browser lays it out by default: rows top to bottom, their cells side by side in
// columns as wide as their widest cell's unwrapped content (a cell spanning columns widens them
// in proportion when it needs more; all narrowed in proportion when the table would be wider than
// its room), 2 pt between cells and around them, inside the table's border; a cell spanning rows
// takes its columns in those rows too, and they grow in proportion when it needs more height.
// Each cell is as tall as its rows with its content in the middle, a header cell's line centred.
// A right-to-left table starts at the right: its first column is the rightmost.
void SimWebArea::layoutTable(WebBox& table, double x, double y, double available, double& height) {
    constexpr double spacing = 2;
    const double border = table.border;
    std::vector<std::pair<WebBox*, std::vector<WebBox*>>> rows;
    for (auto& item : table.items) {
        auto* row = std::get_if<std::unique_ptr<WebBox>>(&item);
        if (!row || (*row)->kind != WebBox::Kind::row) continue;
        rows.emplace_back(row->get(), std::vector<WebBox*>{});
        for (auto& cell : (*row)->items)
            if (auto* c = std::get_if<std::unique_ptr<WebBox>>(&cell))
                rows.back().second.push_back(c->get());
    }
    // Each cell's slot: its first column, how many columns and rows it spans and the width it
    // needs. A cell takes the first column no cell from a row above still holds. Columns in
    // which no cell starts or ends are merged, as a browser's effective columns are, so a
    // "colspan" reaching past every other cell adds no empty columns.
    struct Slot {
        std::size_t first = 0, span = 1, rowSpan = 1;
        double need = 0;
    };
    // The columns a row's cells cannot take, as [first, end) spans held by cells from above.
    // Each row a spanning cell reaches below its own costs one entry; past kHeldSpans entries
    // in a table (a page built to make them pile up) a cell spans its own row only.
    constexpr std::size_t kHeldSpans = 1'000'000;
    std::size_t heldSpans = 0;
    std::vector<std::vector<Slot>> placed(rows.size());
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> held(rows.size());
    std::vector<std::size_t> edges{0};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& taken = held[r];
        std::sort(taken.begin(), taken.end());
        std::size_t next = 0;  // the first held span not yet passed
        std::size_t column = 0;
        for (WebBox* cell : rows[r].second) {
            for (; next < taken.size() && taken[next].first <= column; ++next)
                column = std::max(column, taken[next].second);
            const std::size_t span = std::size_t(cell->columnSpan);
            std::size_t down = cell->rowSpan == 0
                                   ? rows.size() - r
                                   : std::min(std::size_t(cell->rowSpan), rows.size() - r);
            if (heldSpans + down - 1 > kHeldSpans) down = 1;
            heldSpans += down - 1;
            for (std::size_t below = r + 1; below < r + down; ++below)
                held[below].emplace_back(column, column + span);
            const double need = maxContentWidth(*cell) + cell->insetLeft + cell->insetRight;
            placed[r].push_back(Slot{column, span, down, need});
            edges.push_back(column);
            column += span;
            edges.push_back(column);
        }
        taken.clear();
        taken.shrink_to_fit();
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto effective = [&](std::size_t column) {
        return std::size_t(std::lower_bound(edges.begin(), edges.end(), column) - edges.begin());
    };
    for (auto& row : placed)
        for (Slot& slot : row) {
            const std::size_t first = effective(slot.first);
            slot.span = effective(slot.first + slot.span) - first;
            slot.first = first;
        }
    // The columns' widths: single cells first, spanning cells widening what they span.
    std::vector<double> widths(edges.size() - 1, 0);
    for (const auto& row : placed)
        for (const Slot& slot : row)
            if (slot.span == 1) widths[slot.first] = std::max(widths[slot.first], slot.need);
    for (const auto& row : placed)
        for (const Slot& slot : row) {
            if (slot.span == 1) continue;
            double spanned = 0;
            for (std::size_t c = slot.first; c < slot.first + slot.span; ++c)
                spanned += widths[c];
            const double extra = slot.need - spanned - spacing * double(slot.span - 1);
            if (extra <= 0) continue;
            // In proportion to the columns' own widths, evenly among columns of none.
            for (std::size_t c = slot.first; c < slot.first + slot.span; ++c)
                widths[c] += spanned > 0 ? extra * widths[c] / spanned : extra / double(slot.span);
        }
    const double gaps = spacing * double(widths.size() + 1) + 2 * border;
    double sum = 0;
    for (double w : widths)
        sum += w;
    if (const double room = std::max(available - gaps, 0.0); sum > room && sum > 0)
        for (double& w : widths)
            w *= room / sum;
    double tableWidth = gaps;
    for (double w : widths)
        tableWidth += w;

    const bool rightToLeft = table.style.rightToLeft.value_or(false);
    if (rightToLeft) x += std::max(available - tableWidth, 0.0);
    // Where each column starts, from the table's left edge.
    std::vector<double> columnX(widths.size() + 1, border + spacing);
    for (std::size_t c = 0; c < widths.size(); ++c)
        columnX[c + 1] = columnX[c] + widths[c] + spacing;

    // What else a table holds (its caption) goes above its rows, as wide as the table.
    double cy = y;
    for (auto& item : table.items) {
        if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&item)) {
            layoutFlow(**flow, Point{x, cy}, tableWidth);
            cy += (*flow)->height();
            continue;
        }
        WebBox& other = *std::get<std::unique_ptr<WebBox>>(item);
        if (other.kind == WebBox::Kind::row) continue;
        double h = 0;
        layoutBox(other, x, cy, tableWidth, h);
        if (other.centred)
            for (auto& inner : other.items)
                if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&inner);
                    flow && (*flow)->layout && (*flow)->layout->lines().size() == 1)
                    (*flow)->origin.x +=
                        std::max(((*flow)->width - (*flow)->layout->lineRect(0).width()) / 2, 0.0);
        cy += h;
    }
    const double tableTop = cy;
    cy += border + spacing;
    // Every cell laid out at its width from the top, then the rows' heights: the cells of one
    // row first, then a cell spanning rows adds what it lacks to the last of them.
    std::vector<std::vector<double>> heights(rows.size()), cellWidths(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < rows[r].second.size(); ++i) {
            const std::size_t first = placed[r][i].first;
            const std::size_t last = first + placed[r][i].span;
            // Text is measured in 1/1024 pt: a sum of column widths a rounding error short of
            // the content it was sized to would wrap it.
            const double width =
                std::round((columnX[last] - columnX[first] - spacing) * 1024) / 1024;
            const double left = rightToLeft ? tableWidth - columnX[last] : columnX[first];
            double h = 0;
            layoutBox(*rows[r].second[i], x + left, 0, width, h);
            heights[r].push_back(h);
            cellWidths[r].push_back(width);
        }
    std::vector<double> rowHeights(rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < heights[r].size(); ++i)
            if (placed[r][i].rowSpan == 1) rowHeights[r] = std::max(rowHeights[r], heights[r][i]);
    auto spanHeight = [&](std::size_t r, std::size_t down) {
        double h = spacing * double(down - 1);
        for (std::size_t k = r; k < r + down; ++k)
            h += rowHeights[k];
        return h;
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < heights[r].size(); ++i) {
            const std::size_t down = placed[r][i].rowSpan;
            const double extra = down > 1 ? heights[r][i] - spanHeight(r, down) : 0;
            if (extra <= 0) continue;
            // In proportion to the rows' own heights, evenly among rows of none.
            const double rowsTall = spanHeight(r, down) - spacing * double(down - 1);
            for (std::size_t k = r; k < r + down; ++k)
                rowHeights[k] += rowsTall > 0 ? extra * rowHeights[k] / rowsTall
                                              : extra / double(down);
        }
    std::vector<double> rowTops(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rowTops[r] = cy;
        cy += rowHeights[r] + spacing;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& [row, cells] = rows[r];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            WebBox& cell = *cells[i];
            const double tall = spanHeight(r, placed[r][i].rowSpan);
            shiftBox(cell, 0, rowTops[r] + (tall - heights[r][i]) / 2);
            if (cell.element)
                cell.element->frame =
                    Rect(cell.element->frame.minX(), rowTops[r], cellWidths[r][i], tall);
            if (!cell.centred) continue;
            for (auto& item : cell.items)
                if (auto* flow = std::get_if<std::unique_ptr<WebFlow>>(&item);
                    flow && (*flow)->layout && (*flow)->layout->lines().size() == 1) {
                    const double dx = ((*flow)->width - (*flow)->layout->lineRect(0).width()) / 2;
                    (*flow)->origin.x += std::max(dx, 0.0);
                }
        }
        if (row->element)
            row->element->frame = Rect(x + border + spacing, rowTops[r],
                                       tableWidth - 2 * (border + spacing), rowHeights[r]);
    }
    cy += border;
    height = cy - y;
    if (table.element) table.element->frame = Rect(x, y, tableWidth, height);
    table.borderBox = Rect(x, tableTop, tableWidth, cy - tableTop);
}

// Fills in each element's run range and, for inline content, its line boxes and frame.
void SimWebArea::summarize(SimWebElement& element) {
    if (element.kind == WebKind::staticText) {
        auto& run = static_cast<SimStaticText&>(element);
        element.runBegin_ = run.runIndex_;
        element.runEnd_ = run.runIndex_ + 1;
        return;
    }
    std::size_t begin = std::numeric_limits<std::size_t>::max(), end = 0;
    std::vector<Rect> fragments;
    const bool isInline = element.kind == WebKind::inlineElement;
    for (auto& c : element.children) {
        auto* child = dynamic_cast<SimWebElement*>(c.get());
        if (!child) continue;
        summarize(*child);
        if (child->runEnd_ > child->runBegin_) {
            begin = std::min(begin, child->runBegin_);
            end = std::max(end, child->runEnd_);
        }
        if (isInline)
            fragments.insert(fragments.end(), child->fragments_.begin(), child->fragments_.end());
    }
    element.runBegin_ = end == 0 ? 0 : begin;
    element.runEnd_ = end;
    if (isInline) {
        Rect box = Rect::null();
        for (const Rect& r : fragments)
            box = box.unionWith(r);
        element.frame = box.isNull() ? Rect() : box;
        element.fragments_ = std::move(fragments);
    }
}

double SimWebArea::fieldScroll(const WebFlow& flow) const {
    if (!flow.clip || flow.runs.empty() || !flow.layout) return 0;
    // Scrolled only while focused, just far enough that the caret shows at the right edge.
    const auto field = flow.runs.front()->parentElement();
    auto focused = focusedElement();
    if (!focused || focused.get() != field.get()) return 0;
    const std::int64_t caret =
        std::clamp<std::int64_t>(focused->selectedRange.end(), 0, flow.length());
    const double caretX = flow.layout->boxOf(caret).minX();
    return std::max(0.0, caretX - (flow.clip->width() - 1));
}

void SimWebArea::drawText(cairo_t* cr, bool dark) const {
    if (root_) {
        cairo_save(cr);
        drawBorders(cr, *root_, dark);
        cairo_restore(cr);
    }
    const auto selection = selectedSpan();
    const auto drawSelected = [&](const WebFlow& flow, double scroll) {
        if (!selection) return;
        drawSelection(cr, flow, std::max<std::int64_t>(selection->first - flow.globalStart, 0),
                      std::min(selection->second - flow.globalStart, flow.length()), scroll, dark);
    };
    for (const WebFlow* flow : flows_) {
        if (!flow->layout) continue;
        if (!flow->clip) {
            drawSelected(*flow, 0);
            flow->layout->draw(cr, flow->origin);
            continue;
        }
        // A browser's default text field: a thin grey border around the box, the text inside
        // it, scrolled to the caret while the field has the focus.
        // In the dark appearance the field has a ground of its own, lighter than the page's.
        const Rect box = *flow->clip;
        cairo_save(cr);
        cairo_rectangle(cr, box.minX() - 2.5, box.minY() - 1.5, box.width() + 5, box.height() + 3);
        if (dark) {
            cairo_set_source_rgb(cr, 0.23, 0.23, 0.23);
            cairo_fill_preserve(cr);
        }
        const double edge = dark ? 0.55 : 0.46;
        cairo_set_source_rgb(cr, edge, edge, edge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_rectangle(cr, box.minX(), box.minY(), box.width(), box.height());
        cairo_clip(cr);
        const double scroll = fieldScroll(*flow);
        drawSelected(*flow, scroll);
        flow->layout->draw(cr, Point{flow->origin.x - scroll, flow->origin.y});
        cairo_restore(cr);
    }
}

void SimWebArea::relayout() {
    flows_.clear();
    runs_.clear();
    runsById_.clear();
    docText_.clear();
    invalidateSentences();
    if (!root_) return;
    double height = 0;
    layoutBox(*root_, frame.origin.x, frame.origin.y, frame.width(), height);

    for (std::size_t i = 0; i < flows_.size(); ++i) {
        if (i > 0) docText_ += u'\n';
        flows_[i]->globalStart = std::int64_t(docText_.size());
        docText_ += flows_[i]->text;
    }
    for (WebFlow* f : flows_) {
        WebFlow& flow = *f;
        for (SimStaticText* run : flow.runs) {
            run->runIndex_ = runs_.size();
            runs_.push_back(run);
            runsById_[run->id_] = run;
            run->globalStart_ = flow.globalStart + run->flowOffset_;
            const std::int64_t len = std::int64_t(run->text_.size());
            run->fragments_ = flow.lineBoxes(run->flowOffset_, run->flowOffset_ + len);
            Rect box = Rect::null();
            for (const Rect& r : run->fragments_)
                box = box.unionWith(r);
            run->frame = box.isNull() ? caretBox(run->globalStart_) : box;
        }
    }
    summarize(*this);

    // Edits and relayouts keep every selection inside its element's text.
    std::vector<SimElement*> stack{this};
    while (!stack.empty()) {
        SimElement* e = stack.back();
        stack.pop_back();
        if (auto* w = dynamic_cast<SimWebElement*>(e); w && w->isTextEntry()) {
            const std::int64_t n = std::int64_t(w->value().size());
            Range& r = w->selectedRange;
            r.location = std::clamp<std::int64_t>(r.location, 0, n);
            r.length = std::clamp<std::int64_t>(r.length, 0, n - r.location);
        }
        for (auto& c : e->children)
            stack.push_back(c.get());
    }
}

}  // namespace lv::sim
