/*
 * Looks up text and elements in a built page and prints its tree as text. Lookups by run walk
 * runs_, lookups by id or role walk the element tree, and lookups by position search docText_,
 * where a match may cross from one run into the next. Offsets found there are global, so they are
 * brought down to a flow's own offsets before its layout is asked for geometry. Misses come back
 * as null, an empty optional or an empty list.
 */
#include "Platform/Sim/Apps/SimWebArea.hpp"

#include <cstdio>
#include <functional>

#include "Platform/Sim/Apps/WebLayout.hpp"

namespace lv::sim {

// ---------------------------------------------------------------------------------------------
// The web area: finding text and elements, for tests and scripts; the tree as text

std::shared_ptr<SimStaticText> SimWebArea::findStaticText(std::u16string_view text) const {
    // The whole run has to be equal, spaces included. "Hello <b>world</b>" makes the runs "Hello "
    // and "world", so neither "Hello world" nor "Hello" is found here.
    for (SimStaticText* run : runs_)
        if (run->text_ == text)
            return std::static_pointer_cast<SimStaticText>(run->shared_from_this());
    return nullptr;
}

std::shared_ptr<SimStaticText> SimWebArea::findStaticTextContaining(
    std::u16string_view needle) const {
    // An empty needle is found at offset 0 of whichever run comes first.
    for (SimStaticText* run : runs_)
        if (run->text_.find(needle) != std::u16string::npos)
            return std::static_pointer_cast<SimStaticText>(run->shared_from_this());
    return nullptr;
}

std::vector<std::shared_ptr<SimStaticText>> SimWebArea::staticTexts() const {
    std::vector<std::shared_ptr<SimStaticText>> out;
    for (SimStaticText* run : runs_)
        out.push_back(std::static_pointer_cast<SimStaticText>(run->shared_from_this()));
    return out;
}

namespace {
// Appends matches in document order, a parent before its descendants. The starting element itself
// is not tested, and the walk goes on below elements that do not match.
void collect(const SimElement& e, const std::function<bool(const SimWebElement&)>& match,
             std::vector<std::shared_ptr<SimWebElement>>& out) {
    for (auto& c : e.children) {
        if (auto w = std::dynamic_pointer_cast<SimWebElement>(c); w && match(*w)) out.push_back(w);
        collect(*c, match, out);
    }
}
}  // namespace

std::shared_ptr<SimWebElement> SimWebArea::findById(std::string_view domId) const {
    std::vector<std::shared_ptr<SimWebElement>> out;
    collect(
        *this, [&](const SimWebElement& w) { return w.domId == domId; }, out);
    // With a duplicated id, the first element in document order wins.
    return out.empty() ? nullptr : out.front();
}

std::vector<std::shared_ptr<SimWebElement>> SimWebArea::findByRole(std::string_view r) const {
    std::vector<std::shared_ptr<SimWebElement>> out;
    collect(
        *this, [&](const SimWebElement& w) { return w.role == r; }, out);
    return out;
}

std::optional<Rect> SimWebArea::boundsOfText(std::u16string_view needle) const {
    const auto at = docText_.find(needle);
    // An empty needle would be found at offset 0, so it is turned away explicitly.
    if (needle.empty() || at == std::u16string::npos) return std::nullopt;
    return trueBounds(std::int64_t(at), std::int64_t(at + needle.size()));
}

std::vector<Point> SimWebArea::placesOfText(std::u16string_view needle) const {
    // The centre of each place's piece on its first line, so that a wrapped text is still hit.
    std::vector<Point> places;
    if (needle.empty()) return places;
    // Stepping by one unit rather than by the needle's length also finds overlapping places: "aa"
    // in "aaa" gives offsets 0 and 1.
    for (auto at = docText_.find(needle); at != std::u16string::npos;
         at = docText_.find(needle, at + 1)) {
        const WebFlow& f = *flowAt(std::int64_t(at));
        const std::int64_t a = std::int64_t(at) - f.globalStart;
        const Range& line = f.layout->lines()[std::size_t(f.layout->lineForIndex(a))];
        // Both ends are offsets within the flow. With a flow starting at 100, a match at 112 of
        // length 10 and a line ending at 15, a is 12 and the span is cut from 22 to 15.
        auto r = f.lineSpan(a, std::min(a + std::int64_t(needle.size()), line.end()));
        if (!r) continue;
        Point centre{r->midX() - fieldScroll(f), r->midY()};
        // Places outside the clip are left out, so they also take no number in centerOfText.
        if (f.clip && !f.clip->contains(centre)) continue;
        places.push_back(centre);
    }
    return places;
}

std::optional<Point> SimWebArea::centerOfText(std::u16string_view needle, int nth) const {
    // Counting starts at 1.
    if (nth < 1) return std::nullopt;
    const auto places = placesOfText(needle);
    if (std::size_t(nth) > places.size()) return std::nullopt;
    return places[std::size_t(nth - 1)];
}

AXTextMarker SimWebArea::marker(const SimStaticText& text, std::int64_t offset) const {
    // The text's length is itself a valid offset, the caret after the last character. In a run of
    // 5 units, -3 becomes 0 and 99 becomes 5.
    return encode(Pos{const_cast<SimStaticText*>(&text),
                      std::clamp<std::int64_t>(offset, 0, text.text_.size())});
}

AXTextMarkerRange SimWebArea::markerRange(const SimStaticText& text, Range range) const {
    return AXTextMarkerRange{marker(text, range.location), marker(text, range.end())};
}

std::optional<SimWebArea::Position> SimWebArea::position(const AXTextMarker& m) const {
    auto pos = decode(m);
    if (!pos) return std::nullopt;
    return Position{std::static_pointer_cast<SimStaticText>(pos->run->shared_from_this()),
                    pos->offset};
}

namespace {

std::string quote(std::u16string_view text) {
    std::string out = "\"";
    // Comparing single bytes is sound because in UTF-8 no byte of a multi-byte character equals an
    // ASCII one. Escaping line breaks keeps each element on one line of the dump.
    for (char c : toUtf8(text)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

std::string number(double v) {
    char buffer[32];
    // Six significant digits, trailing zeros dropped: 100.0 prints as 100 and 13.333333 as
    // 13.3333.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

std::string SimWebArea::dump(bool withFrames) const {
    std::string out;
    // A std::function rather than auto, so that the lambda can call itself by name.
    std::function<void(const SimElement&, int)> visit = [&](const SimElement& e, int depth) {
        std::string line(std::size_t(depth) * 2, ' ');
        line += e.role;
        if (!e.subrole.empty()) line += "/" + e.subrole;
        if (&e == this)
            line += " url=" + quote(toUtf16(pageURL)) + " title=" + quote(toUtf16(title));
        if (auto* run = dynamic_cast<const SimStaticText*>(&e)) line += " " + quote(run->text_);
        if (auto* w = dynamic_cast<const SimWebElement*>(&e); w && w->kind != WebKind::staticText) {
            if (!w->domId.empty()) line += " id=" + quote(toUtf16(w->domId));
            if (!w->classList.empty()) {
                std::string classes;
                for (const auto& c : w->classList)
                    classes += (classes.empty() ? "" : " ") + c;
                line += " class=" + quote(toUtf16(classes));
            }
            if (!w->url.empty()) line += " url=" + quote(toUtf16(w->url));
            if (!w->description.empty()) line += " alt=" + quote(toUtf16(w->description));
            // Editable content shows its text through the static-text children below it, so no
            // value is repeated here.
            if (w->isTextEntry() && !w->contentEditable) line += " value=" + quote(w->value());
            if (w->contentEditable) line += " editable";
            if (w->isFocused()) line += " focused";
        }
        if (withFrames)
            line += " (" + number(e.frame.origin.x) + ", " + number(e.frame.origin.y) + ", " +
                    number(e.frame.size.width) + ", " + number(e.frame.size.height) + ")";
        out += line + "\n";
        for (auto& c : e.children)
            visit(*c, depth + 1);
    };
    visit(*this, 0);
    return out;
}

}  // namespace lv::sim
