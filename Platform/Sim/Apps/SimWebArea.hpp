#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Sim/Apps/SimElement.hpp"

namespace lv::sim {

struct SimApp;
class SimWebArea;
class SimStaticText;
struct WebBox;
struct WebFlow;

using platform::AXTextMarker;
using platform::AXTextMarkerRange;

// What a node of a page is to the layout and the editing code.
enum class WebKind {
    block,          // laid out as a box of its own (paragraph, heading, list item, div...)
    inlineElement,  // flows with the text of its block (link, button)
    staticText,     // one text run
    image,
    textField,    // <input>: one line, no wrapping
    textArea,     // <textarea>
    secureField,  // <input type=password>
    control,      // a button, check box or radio button drawn as a box
};

// One accessibility node of a simulated web page, below the web area. Frames are global, top-left
// origin, recomputed by the web area's layout.
class SimWebElement : public SimElement {
public:
    SimWebElement(std::string role, std::string subrole, WebKind kind);

    WebKind kind;
    std::string tag;  // the HTML tag name
    std::string domId;
    std::vector<std::string> classList;
    std::string url;               // a link's href
    std::string description;       // an image's alt text
    bool contentEditable = false;  // the root of a contenteditable region
    bool disabled = false;

    // Editable state of text fields, text areas and contenteditable roots; selection in UTF-16
    // units of the value.
    Range selectedRange{0, 0};
    // Focus belongs to the application: an element is focused while the application answers it
    // as its "AXFocusedUIElement" (SimApp::focus or SimWebArea::focus).
    bool isFocused() const;

    bool isTextEntry() const;  // a field whose value can be edited (not a password field)
    std::shared_ptr<SimWebArea> webArea() const { return area_.lock(); }
    // The text an editable element holds: the page text of its runs.
    std::u16string value() const;
    // Replaces the whole value or the selection, as typing would; the page is laid out again.
    bool setValue(const std::u16string& value);
    bool replaceSelection(const std::u16string& text);
    // Command-X in an editable element: removes the selection and answers it.
    std::optional<std::u16string> cutSelection() override;
    bool paste(const std::u16string& text) override;
    // The line boxes of inline content (runs, links); empty for boxes.
    const std::vector<Rect>& fragments() const { return fragments_; }

    std::optional<AXValue> attribute(std::string_view name) override;
    std::vector<std::string> attributeNames() override;
    std::optional<AXValue> parameterized(std::string_view name, const AXValue& parameter) override;
    std::vector<std::string> parameterizedNames() override;
    bool isSettable(std::string_view name) override;
    bool setAttribute(std::string_view name, const AXValue& value) override;
    std::shared_ptr<SimElement> hitTest(Point point) override;
    std::string describe() const override;

protected:
    friend class SimWebArea;
    friend class WebBuilder;

    std::weak_ptr<SimWebArea> area_;
    std::vector<Rect> fragments_;
    // The runs of this subtree: indexes [runBegin_, runEnd_) into the area's document-order runs.
    std::size_t runBegin_ = 0;
    std::size_t runEnd_ = 0;
    std::u16string secureValue_;  // what was typed into a password field; never answered
};

// An "AXStaticText" leaf: one run of text, laid out in its block's flow. Its frame is the bounding
// box of its line boxes.
class SimStaticText : public SimWebElement {
public:
    explicit SimStaticText(std::u16string text);

    const std::u16string& text() const { return text_; }
    std::uint64_t nodeId() const { return id_; }
    // The global box of one UTF-16 unit of this run, and of a range of them (the union of the
    // character boxes; an empty range gives a caret box).
    Rect charBox(std::int64_t offset) const;
    Rect boundsOf(Range range) const;
    const std::vector<Rect>& lineBoxes() const { return fragments_; }

    std::optional<AXValue> attribute(std::string_view name) override;
    std::vector<std::string> attributeNames() override;
    std::optional<AXValue> parameterized(std::string_view name, const AXValue& parameter) override;
    std::vector<std::string> parameterizedNames() override;

private:
    friend class SimWebArea;
    friend class SimWebElement;
    friend class WebBuilder;

    std::u16string text_;
    std::uint64_t id_;
    bool pre_ = false;        // white space is kept as written
    bool lineBreak_ = false;  // a <br>
    TextStyle style_;         // its font, from the elements around it
    WebFlow* flow_ = nullptr;
    std::int64_t flowOffset_ = 0;
    std::int64_t globalStart_ = 0;
    std::size_t runIndex_ = 0;
};

// What "AXBoundsForTextMarkerRange" answers instead of the truth for ranges that touch a text.
struct BoundsOverride {
    enum class Kind { noValue, nullRect, infinite, pageSized, offScreen, zero, rect };
    std::shared_ptr<SimStaticText> text;  // nothing: every range
    std::optional<Range> range;           // within the text's value; nothing: all of it
    Kind kind = Kind::noValue;
    Rect rect;                // the answer of Kind::rect
    bool exactRange = false;  // only a range of exactly that text, not every range touching it
};

// The web area's own faults, on top of the per-attribute faults every element has.
struct WebFaults {
    bool noMarkerForPosition = false;      // "AXTextMarkerForPosition" answers nothing
    std::optional<Point> markerSnapPoint;  // it answers the marker at this point instead
    bool sentencesWithinRuns = false;      // native sentences stop at the borders of a text run
    std::vector<BoundsOverride> boundsOverrides;     // the first that matches answers
    std::set<const SimElement*> withoutMarkerRange;  // "AXTextMarkerRangeForUIElement" fails
};

struct WebPageOptions {
    std::optional<std::string> windowTitle;  // default: the page's <title>
    std::optional<std::string> url;          // default: the file's URL, or "about:blank"
    double toolbarHeight = 60;               // tab strip and toolbar above the page
    std::optional<bool> darkAppearance;      // the window's own; none: the system's
};

// The "AXWebArea" of a simulated browser window, built from HTML by a real parser. The text of
// the page is addressed by markers, each a position (static text, UTF-16 offset). Positions form
// one line of text in document order: the runs of one block follow each other with nothing
// between them (the end of one run is the start of the next), and consecutive blocks are
// separated by one line feed. Stepping moves one grapheme cluster of a run's text (or over the
// line feed between blocks), never into a surrogate pair or an emoji sequence. As in a real
// browser: at a soft wrap, and on an empty line, the line-end query answers the position it was
// given; a range given end first reads as no text and has no bounds; the browser's sentence
// spans the runs of its block and runs on over a blank line after text that ends no sentence.
class SimWebArea : public SimWebElement {
public:
    SimWebArea();
    ~SimWebArea() override;

    WebFaults webFaults;
    std::string title;
    std::string pageURL;

    // Finding things to aim at.
    std::shared_ptr<SimStaticText> findStaticText(std::u16string_view text) const;
    std::shared_ptr<SimStaticText> findStaticTextContaining(std::u16string_view needle) const;
    std::shared_ptr<SimWebElement> findById(std::string_view domId) const;
    std::vector<std::shared_ptr<SimWebElement>> findByRole(std::string_view role) const;
    std::vector<std::shared_ptr<SimStaticText>> staticTexts() const;
    // The global bounds of the first occurrence of a text in the page text, and its centre.
    std::optional<Rect> boundsOfText(std::u16string_view needle) const;
    // The centre of the N-th place (from 1) where a text shows, as drawn: a part of a text
    // field's value outside its box is not shown. placesOfText lists every such centre.
    std::optional<Point> centerOfText(std::u16string_view needle, int nth = 1) const;
    std::vector<Point> placesOfText(std::u16string_view needle) const;

    // The page text of every block, blocks separated by a line feed.
    const std::u16string& documentText() const { return docText_; }
    AXTextMarker marker(const SimStaticText& text, std::int64_t offset) const;
    AXTextMarkerRange markerRange(const SimStaticText& text, Range range) const;
    struct Position {
        std::shared_ptr<SimStaticText> text;
        std::int64_t offset = 0;
    };
    std::optional<Position> position(const AXTextMarker& marker) const;

    // A tree dump in the manner of a browser's accessibility tests: one node per line, indented
    // two blanks per level, role, then the notable attributes.
    std::string dump(bool withFrames = false) const;

    // Focus moves to an element of the page (nothing: off the page); the application and the
    // window answer it as their "AXFocusedUIElement".
    void focus(const std::shared_ptr<SimWebElement>& element);
    std::shared_ptr<SimWebElement> focusedElement() const;

    // Lays the page out again, after the frame or an element's text changed.
    void relayout();
    // Draws the text of every block where accessibility reports it, in the context's current
    // source (a compositor clips to the area's frame and scrolls); a text field's box with its
    // text inside it.
    // `dark`: the page follows the dark appearance (its borders, fields and selection drawn for
    // a dark ground). The selection is drawn behind its text in the system's highlight.
    void drawText(cairo_t* cr, bool dark = false) const;
    // The page names colours of its own (a style's colour or background, a body's or font's
    // colour attribute): a browser keeps such a page as it is in the dark appearance.
    bool setsOwnColours() const { return ownColours_; }
    // How far a text field's text is drawn scrolled to the left: to its caret while focused.
    double fieldScroll(const WebFlow& flow) const;

    std::shared_ptr<SimElement> scrollArea() const { return parentElement(); }
    std::shared_ptr<SimElement> window() const;

    std::optional<AXValue> attribute(std::string_view name) override;
    std::vector<std::string> attributeNames() override;
    std::optional<AXValue> parameterized(std::string_view name, const AXValue& parameter) override;
    std::vector<std::string> parameterizedNames() override;
    bool isSettable(std::string_view name) override;
    bool setAttribute(std::string_view name, const AXValue& value) override;

    // The parameterised attribute names about markers that every node of the page answers.
    static const std::vector<std::string>& markerAttributeNames();

private:
    friend class SimWebElement;
    friend class SimStaticText;
    friend class WebBuilder;

    struct Pos {  // a position in the page text
        SimStaticText* run = nullptr;
        std::int64_t offset = 0;
        std::int64_t global() const;
    };

    std::optional<Pos> decode(const AXTextMarker& marker) const;
    AXTextMarker encode(Pos pos) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> decodeRange(
        const AXTextMarkerRange& range) const;  // ordered global offsets
    WebFlow* flowAt(std::int64_t global) const;
    // The position at a global offset, anchored in the run after it or in the run before it.
    Pos anchorAfter(std::int64_t global) const;
    Pos anchorBefore(std::int64_t global) const;
    Pos anchorWithin(std::int64_t global, const SimWebElement& element, bool after) const;

    std::optional<Pos> positionForPoint(Point point);
    std::optional<Pos> nextPosition(Pos pos) const;
    std::optional<Pos> previousPosition(Pos pos) const;
    std::optional<Pos> nextLineEnd(Pos pos) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> sentenceAt(Pos pos);
    std::int64_t sentenceEndOverBlankLines(std::int64_t start, std::int64_t end);
    std::optional<AXTextMarkerRange> rangeForElement(const SimElement* element) const;
    std::optional<Rect> boundsForRange(std::int64_t start, std::int64_t end) const;
    Rect trueBounds(std::int64_t start, std::int64_t end) const;
    Rect caretBox(std::int64_t global) const;
    // The focused field whose selection is the page's, and that selection in global offsets.
    std::shared_ptr<SimWebElement> selectingField() const;
    std::pair<std::int64_t, std::int64_t> fieldSelection(const SimWebElement& field) const;
    // The selection as the page answers it, in ordered global offsets; nothing: none was made.
    std::optional<std::pair<std::int64_t, std::int64_t>> selectedSpan() const;
    std::optional<AXTextMarkerRange> selectedMarkerRange() const;
    bool setSelectedMarkerRange(const AXTextMarkerRange& range);
    bool owns(const SimElement& element) const;
    bool replaceText(SimWebElement& field, Range range, std::u16string text);
    std::shared_ptr<SimWebElement> editableFieldFor(std::size_t runBegin, std::size_t runEnd) const;

    void layoutBox(WebBox& box, double x, double y, double available, double& height);
    void layoutTable(WebBox& table, double x, double y, double available, double& height);
    // The width a box's content takes on lines that never wrap.
    double maxContentWidth(WebBox& box);
    void layoutFlow(WebFlow& flow, Point origin, double width);
    void summarize(SimWebElement& element);
    void invalidateSentences();

    std::unique_ptr<WebBox> root_;
    bool ownColours_ = false;
    std::vector<WebFlow*> flows_;       // document order
    std::vector<SimStaticText*> runs_;  // document order
    std::unordered_map<std::uint64_t, SimStaticText*> runsById_;
    std::u16string docText_;
    std::optional<std::pair<Pos, Pos>> docSelection_;

    struct SentenceCache;
    std::unique_ptr<SentenceCache> sentences_;
};

// Opens a page in a new browser window of the application: an "AXWindow" (titled after the page)
// holding an "AXScrollArea" below the toolbar, holding the "AXWebArea". Nothing when the file
// cannot be read or is no regular file of at most kMostPageBytes, with the reason in `why`.
std::shared_ptr<SimWebArea> loadWebPage(SimApp& app, const std::filesystem::path& html,
                                        Rect windowFrame, WebPageOptions options = {},
                                        std::string* why = nullptr);
std::shared_ptr<SimWebArea> loadWebPageFromString(SimApp& app, std::string_view html,
                                                  Rect windowFrame, WebPageOptions options = {});

}  // namespace lv::sim
