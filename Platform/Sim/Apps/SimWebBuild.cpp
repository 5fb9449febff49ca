// Builds a simulated web page from HTML: the document is parsed by gumbo, its elements mapped to
// the accessibility roles a browser exposes, its text nodes to static-text runs in block flows.

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "Platform/Sim/Apps/HtmlNesting.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Apps/WebLayout.hpp"
#include "Platform/Sim/Desktop/InputFile.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv::sim {

namespace {

// Applied as the root box's insets, since the body element gets no box of its own.
constexpr double kBodyMargin = 8;
constexpr double kListIndent = 40;

// A browser's default fonts: "Times New Roman" at 16 px for the page, which fontconfig resolves
// to its metric twin Liberation Serif on Linux; the fixed font at 13 px; form controls at
// 13.33 px in the system face.
TextStyle pageStyle() {
    TextStyle style{"Liberation Serif", 16};
    style.rightToLeft = false;  // a page runs left to right unless its "dir" says otherwise
    return style;
}
constexpr double kMonospaceSize = 13;
constexpr double kControlSize = 13.333333;

// Heading sizes and the vertical margins of spaced blocks, in em of the element's own font, as
// a browser's default style sheet gives them.
double headingScale(const std::string& tag) {
    // Zero stands for "not a heading". The scale multiplies the inherited size, so an h2 in 16 px
    // text comes out at 24 px.
    static const std::map<std::string, double> scales = {{"h1", 2}, {"h2", 1.5},  {"h3", 1.17},
                                                         {"h4", 1}, {"h5", 0.83}, {"h6", 0.67}};
    auto it = scales.find(tag);
    return it == scales.end() ? 0 : it->second;
}

double blockMarginEm(const std::string& tag) {
    // The caller multiplies by the element's font size after heading scaling: an h1 of 32 px gets
    // 0.67 * 32 = 21.44 px above and below. Tags not listed get no margin.
    static const std::map<std::string, double> margins = {
        {"p", 1},          {"h1", 0.67}, {"h2", 0.83}, {"h3", 1},     {"h4", 1.33},
        {"h5", 1.67},      {"h6", 2.33}, {"ul", 1},    {"ol", 1},     {"menu", 1},
        {"blockquote", 1}, {"pre", 1},   {"dl", 1},    {"figure", 1}, {"hr", 0.5}};
    auto it = margins.find(tag);
    return it == margins.end() ? 0 : it->second;
}

std::string lower(std::string_view s) {
    return platform::asciiLowercased(s);
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    // The cast matters: std::isspace is undefined for negative values, which plain char can give
    // for bytes of non-ASCII text.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

std::string tagName(const GumboElement& e) {
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    // For a tag the parser does not know, the name is cut out of the source text. The call below
    // narrows the piece in place, hence the copy, and the source's letter case is still there,
    // hence the lowering.
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return lower(std::string(piece.data, piece.length));
}

const char* attr(const GumboElement& e, const char* name) {
    // Null means the attribute is absent, while one written without a value gives an empty string;
    // callers rely on the difference for "disabled", "hidden" and "border". The pointer belongs to
    // the parse tree and dies with it.
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}

// A CSS length in pixels ("320px" or "320"); nothing for other units.
std::optional<double> parseLength(std::string value) {
    value = lower(trim(value));
    // "320px" becomes "320". Other units stay in place and make the number parse stop early, so
    // "12em" and "50%" are refused below.
    if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0)
        value.resize(value.size() - 2);
    if (value.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    // Lengths beyond any real page are refused like other values the layout cannot use.
    if (end != value.c_str() + value.size() || !(v >= 0 && v <= kLargestCoordinate))
        return std::nullopt;
    return v;
}

// What one element's inline style asks for. An empty optional means the property was not given or
// had an unusable value, and the element then keeps its inherited or default setting.
struct Style {
    std::optional<double> width, maxWidth, height, fontSize, lineHeight;
    std::optional<std::string> fontFamily;
    bool hidden = false;
    bool pre = false;
    bool colours = false;  // names a colour or a background
};

bool namesColours(const std::string& property) {
    return property == "color" || property == "background" || property == "background-color";
}

// The few declarations of an inline style that the layout honours.
Style parseStyle(const char* text) {
    Style style;
    if (!text) return style;
    std::stringstream in(text);
    std::string declaration;
    while (std::getline(in, declaration, ';')) {
        // Split at the first colon, so that a value with colons of its own, such as a URL, stays
        // whole.
        const auto colon = declaration.find(':');
        if (colon == std::string::npos) continue;
        const std::string property = lower(trim(declaration.substr(0, colon)));
        const std::string value = lower(trim(declaration.substr(colon + 1)));
        if (property == "width") style.width = parseLength(value);
        if (property == "max-width") style.maxWidth = parseLength(value);
        if (property == "height") style.height = parseLength(value);
        if (property == "font-size") style.fontSize = parseLength(value);
        if (property == "line-height") style.lineHeight = parseLength(value);
        if (property == "font-family") {
            // The first family of the list; the generic ones as a browser's defaults on Linux.
            std::string family = trim(value.substr(0, value.find(',')));
            // Takes one character off each end: "'arial'" becomes "arial". The value was lowered
            // above, so the generic names compare equal however they were written.
            if (family.size() >= 2 && (family[0] == '"' || family[0] == '\''))
                family = family.substr(1, family.size() - 2);
            if (family == "serif") family = pageStyle().family;
            if (family == "sans-serif") family = TextStyle{}.family;
            if (!family.empty()) style.fontFamily = family;
        }
        if (namesColours(property)) style.colours = true;
        if (property == "display" && value == "none") style.hidden = true;
        if (property == "white-space")
            style.pre = value == "pre" || value == "pre-wrap" || value == "break-spaces";
    }
    return style;
}

std::vector<std::string> splitClasses(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::stringstream in(text);
    std::string name;
    // Extraction skips any stretch of white space, so doubled blanks and line breaks between names
    // give no empty entries.
    while (in >> name)
        out.push_back(name);
    return out;
}

const GumboNode* childAt(const GumboNode* node, unsigned i) {
    // The node's content is a union, so this may be used only on nodes for which hasChildren
    // holds.
    return static_cast<const GumboNode*>(node->v.element.children.data[i]);
}

bool hasChildren(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Visits the nodes under `node` in document order without recursion, however deep the page;
// `enter` answers whether to go into an element's children.
template <typename Enter>
void walkNodes(const GumboNode* node, Enter enter) {
    // Each entry holds a node and the index of its next child to visit, which together replace the
    // call stack. The starting node itself is not passed to `enter`.
    std::vector<std::pair<const GumboNode*, unsigned>> stack{{node, 0}};
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (!hasChildren(parent) || next >= parent->v.element.children.length) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before the push below, because push_back may move the stack's
        // storage and leave `parent` and `next` dangling. Neither may be used after it.
        const GumboNode* child = childAt(parent, next++);
        // `enter` runs first, so that text nodes, which have no children, are visited too.
        if (enter(child) && hasChildren(child)) stack.push_back({child, 0});
    }
}

bool isText(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

std::string textContent(const GumboNode* node) {
    std::string out;
    walkNodes(node, [&](const GumboNode* n) {
        // Text at any depth counts; comments are not text and add nothing.
        if (isText(n)) out += n->v.text.text;
        return true;
    });
    return out;
}

const GumboNode* findElement(const GumboNode* root, GumboTag tag) {
    const GumboNode* found = nullptr;
    walkNodes(root, [&](const GumboNode* n) {
        if (!found && n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == tag) found = n;
        // Once something is found, no further element is entered; the walk just runs out its
        // remaining siblings. Template contents are not searched.
        return !found && n->type == GUMBO_NODE_ELEMENT;
    });
    return found;
}

bool isCollapsibleSpace(char16_t c) {
    // The no-break space is not in this list, so it survives collapsing.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

const std::set<std::string>& skippedTags() {
    // These yield neither nodes nor text. The title and the style sheets still count, because
    // build reads them in separate walks before the tree is made.
    static const std::set<std::string> tags = {"head",     "script", "style",  "template",
                                               "title",    "meta",   "link",   "base",
                                               "noscript", "iframe", "object", "embed"};
    return tags;
}

const std::set<std::string>& blockTags() {
    // A tag in this set gets a box of its own and so ends the flow of text before it; a tag
    // outside it is treated as inline unless handled by name.
    static const std::set<std::string> tags = {
        "address", "article", "aside", "blockquote", "center",     "details", "dialog", "dd",
        "div",     "dl",      "dt",    "fieldset",   "figcaption", "figure",  "footer", "form",
        "h1",      "h2",      "h3",    "h4",         "h5",         "h6",      "header", "hgroup",
        "hr",      "li",      "main",  "nav",        "ol",         "p",       "pre",    "section",
        "summary", "table",   "tbody", "thead",      "tfoot",      "tr",      "td",     "th",
        "caption", "ul",      "menu"};
    return tags;
}

std::string blockRole(const std::string& tag) {
    if (tag == "p") return "AXParagraph";
    // The digit test keeps "hr", also two letters long, from passing as a heading.
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return "AXHeading";
    if (tag == "ul" || tag == "ol" || tag == "menu") return "AXList";
    if (tag == "li") return "AXListItem";
    if (tag == "blockquote") return "AXBlockquote";
    if (tag == "hr") return "AXSplitter";
    if (tag == "table") return "AXTable";
    if (tag == "tr") return "AXRow";
    if (tag == "td" || tag == "th") return "AXCell";
    return "AXGroup";
}

}  // namespace

// Turns a parsed document into two linked structures: the tree of accessibility elements, which
// owns the nodes, and the tree of boxes and flows used for layout, which points at them with raw
// pointers. Building goes in two stages: visit creates elements, boxes and raw text runs, then
// finish collapses white space and drops empty runs. A node removed from the element tree must
// therefore leave its flow too.
class WebBuilder {
public:
    explicit WebBuilder(std::shared_ptr<SimWebArea> area) : area_(std::move(area)) {
        // The area is an element as well, so it carries the same link that attach gives to its
        // descendants.
        area_->area_ = area_;
    }

    void build(const GumboOutput& output) {
        if (const GumboNode* t = findElement(output.root, GUMBO_TAG_TITLE))
            area_->title = trim(textContent(t));
        auto root = std::make_unique<WebBox>();
        root->insetLeft = root->insetRight = root->insetTop = root->insetBottom = kBodyMargin;
        root->style = pageStyle();
        // A walk of its own, because visit does not enter the head, where style sheets usually
        // stand.
        walkNodes(output.root, [&](const GumboNode* n) {
            if (n->type != GUMBO_NODE_ELEMENT) return false;
            if (tagName(n->v.element) == "style" && styleSheetNamesColours(n))
                area_->ownColours_ = true;
            return true;
        });
        visit(output.root, Context{root.get(), area_.get(), false, root->style, 0});
        // Has to wait for the complete tree: whether a blank stays depends on the runs before and
        // after it in the same flow.
        finish(*root);
        area_->root_ = std::move(root);
    }

    // The first element built that carries the attribute, or null. It is kept for the caller,
    // which sets the focus after the layout.
    std::shared_ptr<SimWebElement> autofocus;

private:
    // What an element hands down to its children. The box and the accessibility parent change
    // independently: a link becomes the new parent while its text still goes to the enclosing
    // block's box.
    struct Context {
        WebBox* box;
        SimElement* axParent;
        bool pre;
        TextStyle style;
        int depth = 0;  // of the element being built, the root's children at 1
    };

    template <typename T>
    T* attach(std::shared_ptr<T> element, const Context& ctx) {
        // The parent takes over ownership, so the raw pointer returned is good for as long as the
        // element stays in the tree.
        element->area_ = area_;
        ctx.axParent->add(element);
        return element.get();
    }

    void describeElement(SimWebElement& e, const GumboElement& g, const std::string& tag) {
        e.tag = tag;
        if (const char* id = attr(g, "id")) e.domId = id;
        e.classList = splitClasses(attr(g, "class"));
        e.disabled = attr(g, "disabled") != nullptr;
        // These attributes override the role and subrole set from the tag, so this function has to
        // run after those defaults are in place.
        if (const char* role = attr(g, "data-ax-role")) e.role = role;
        if (const char* subrole = attr(g, "data-ax-subrole")) e.subrole = subrole;
        // shared_from_this needs an element already held by a shared_ptr, as the callers' are.
        if (attr(g, "autofocus") && !autofocus)
            autofocus = std::static_pointer_cast<SimWebElement>(e.shared_from_this());
    }

    WebFlow& openFlow(WebBox& box) {
        // Neighbouring inline content shares one flow, and a box in between starts a new one:
        // "a<div>b</div>c" gives the outer box a flow, a box and a second flow.
        if (box.items.empty() ||
            !std::holds_alternative<std::unique_ptr<WebFlow>>(box.items.back())) {
            box.items.emplace_back(std::make_unique<WebFlow>());
            std::get<std::unique_ptr<WebFlow>>(box.items.back())->style = box.style;
        }
        return *std::get<std::unique_ptr<WebFlow>>(box.items.back());
    }

    SimStaticText* addRun(std::u16string text, const Context& ctx, bool lineBreak = false) {
        auto run = std::make_shared<SimStaticText>(std::move(text));
        run->pre_ = ctx.pre;
        run->lineBreak_ = lineBreak;
        run->style_ = ctx.style;
        attach(run, ctx);
        // The run now stands in both structures: its accessibility parent owns it, and the flow
        // refers to it in reading order. Blank text gets a run as well, and finish decides whether
        // it stays.
        openFlow(*ctx.box).runs.push_back(run.get());
        return run.get();
    }

    void visitChildren(const GumboNode* node, const Context& ctx) {
        const GumboVector& children = node->v.element.children;
        // This recursion is bounded, because element stops descending at kDeepestPageElement.
        for (unsigned i = 0; i < children.length; ++i)
            visit(static_cast<const GumboNode*>(children.data[i]), ctx);
    }

    void visit(const GumboNode* node, const Context& ctx) {
        switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                addRun(toUtf16(node->v.text.text), ctx);
                return;

            case GUMBO_NODE_ELEMENT:
                element(node, ctx);
                return;
            default:
                // Comments and templates produce nothing.
                return;
        }
    }

    // An element a browser does not render or exposes to no one.
    static bool isHidden(const GumboElement& g, const std::string& tag, const Style& style) {
        // The answer covers the whole subtree, since callers do not go inside a hidden element.
        // "hidden" counts whatever its value, "aria-hidden" only when it is "true".
        if (skippedTags().count(tag) || style.hidden || attr(g, "hidden")) return true;
        const char* ariaHidden = attr(g, "aria-hidden");
        return ariaHidden && lower(ariaHidden) == "true";
    }

    // Past the deepest element a page may have, what is inside an element attaches to its
    // deepest allowed ancestor: its text stays, in order, and no deeper node is made.
    void flatten(const GumboNode* node, const Context& ctx) {
        // Runs take the ancestor's style and white-space rule from the context, as the elements
        // between are not built. Hidden subtrees are still left out.
        walkNodes(node, [&](const GumboNode* n) {
            if (isText(n)) addRun(toUtf16(n->v.text.text), ctx);
            if (n->type != GUMBO_NODE_ELEMENT) return false;
            const std::string tag = tagName(n->v.element);
            if (isHidden(n->v.element, tag, parseStyle(attr(n->v.element, "style")))) return false;
            if (tag == "br") addRun(u"\n", ctx, true);
            return true;
        });
    }

    // A style sheet that sets a colour or a background anywhere.
    static bool styleSheetNamesColours(const GumboNode* node) {
        std::string sheet;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                sheet += child->v.text.text;
        }
        // Declarations lie between braces and semicolons; what stands before a colon elsewhere
        // (a selector's pseudo-class) names no property these look for.
        std::replace(sheet.begin(), sheet.end(), '{', ';');
        std::replace(sheet.begin(), sheet.end(), '}', ';');
        std::stringstream in(lower(sheet));
        std::string declaration;
        // "a:hover{color:red}" has become "a:hover;color:red;". The first piece names "a", which
        // is no colour property; the second names "color" and settles the answer.
        while (std::getline(in, declaration, ';')) {
            const auto colon = declaration.find(':');
            if (colon != std::string::npos && namesColours(trim(declaration.substr(0, colon))))
                return true;
        }
        return false;
    }

    // Handles one element in a fixed order: page-wide facts, hiding, the depth cap, the font its
    // content inherits, then the kind of node to make. The branches return early, so an element
    // takes exactly one of them.
    void element(const GumboNode* node, const Context& ctx) {
        const GumboElement& g = node->v.element;
        const std::string tag = tagName(g);
        const Style style = parseStyle(attr(g, "style"));
        // Noted before the hidden check, so a hidden element's own colours count as well.
        if (style.colours || attr(g, "bgcolor") || (tag == "body" && attr(g, "text")) ||
            (tag == "font" && attr(g, "color")))
            area_->ownColours_ = true;
        if (isHidden(g, tag, style)) return;
        if (ctx.depth >= kDeepestPageElement) return flatten(node, ctx);
        // Preserved white space is inherited: once an ancestor has it, everything inside does.
        const bool pre = ctx.pre || style.pre || tag == "pre";
        TextStyle font = ctx.style;
        // Tag defaults are applied first and the inline style after them, so that the page's own
        // declarations win.
        if (const double scale = headingScale(tag); scale > 0) font.size *= scale, font.bold = true;
        if (tag == "b" || tag == "strong" || tag == "th") font.bold = true;
        if (tag == "i" || tag == "em" || tag == "cite" || tag == "var" || tag == "dfn")
            font.italic = true;
        if (tag == "pre" || tag == "code" || tag == "kbd" || tag == "samp" || tag == "tt")
            font.family = "monospace", font.size = kMonospaceSize;
        if (style.fontFamily) {
            // A browser gives the generic fixed face its own smaller default size.
            if (*style.fontFamily == "monospace" && font.size == pageStyle().size)
                font.size = kMonospaceSize;
            font.family = *style.fontFamily;
        }
        // Comes after the family, so an explicit size also replaces the smaller one just given to
        // the fixed font. Zero is ignored and the inherited size stays.
        if (style.fontSize && *style.fontSize > 0) font.size = *style.fontSize;
        if (style.lineHeight && *style.lineHeight > 0) font.lineHeight = style.lineHeight;
        // Other values, such as "auto", leave the inherited direction.
        if (const char* dir = attr(g, "dir")) {
            if (lower(dir) == "rtl") font.rightToLeft = true;
            if (lower(dir) == "ltr") font.rightToLeft = false;
        }
        // Neither gets a node or a box: their children go straight to the root box and the web
        // area, with the font worked out above.
        if (tag == "html" || tag == "body")
            return visitChildren(node,
                                 Context{ctx.box, ctx.axParent, ctx.pre, font, ctx.depth + 1});
        if (tag == "br") {
            addRun(u"\n", ctx, true);
            return;
        }
        // Images and fields do not visit their children; a textarea's content is read by field
        // itself.
        if (tag == "img") return image(g, tag, style, ctx);
        if (tag == "input" || tag == "textarea") return field(node, tag, style, ctx);

        const char* editable = attr(g, "contenteditable");
        // The bare attribute, whose value is empty, counts as editable too.
        const bool isEditable = editable && lower(editable) != "false";
        // An anchor without "href" is no link and, unless it has a role or is editable, only
        // carries its text.
        const bool isLink = tag == "a" && attr(g, "href");
        // A table's row groups are no node of their own: their rows are the table's, as a
        // browser's tree shows them.
        if ((tag == "thead" || tag == "tbody" || tag == "tfoot") &&
            ctx.box->kind == WebBox::Kind::table)
            return visitChildren(node, Context{ctx.box, ctx.axParent, pre, font, ctx.depth + 1});
        if (blockTags().count(tag)) {
            auto e = std::make_shared<SimWebElement>(blockRole(tag), "", WebKind::block);
            auto* el = attach(e, ctx);
            // Set before describeElement, so that a subrole given in the page takes precedence.
            if (isEditable) el->contentEditable = true, el->subrole = "AXContentEditable";
            describeElement(*el, g, tag);
            auto box = std::make_unique<WebBox>();
            box->element = el;
            box->width = style.width;
            box->maxWidth = style.maxWidth;
            box->height = style.height;
            box->style = font;
            const bool list = tag == "ul" || tag == "ol" || tag == "menu";
            // A list inside another list's item has no vertical margin of its own.
            const bool nested = list && ctx.box->element && ctx.box->element->tag == "li";
            // The font is the element's own, already scaled: a p in 16 px text gets 16 px, an h2
            // of 24 px gets 0.83 * 24 = 19.92 px.
            if (!nested) box->marginTop = box->marginBottom = blockMarginEm(tag) * font.size;
            // A list is indented on the side its lines start from.
            if (list)
                (font.rightToLeft.value_or(false) ? box->insetRight : box->insetLeft) = kListIndent;
            if (tag == "blockquote") box->marginLeft = box->marginRight = kListIndent;
            // Replaces a height taken from the inline style.
            if (tag == "hr") box->height = 2;
            if (tag == "table") {
                box->kind = WebBox::Kind::table;
                // "border" alone or with a number of pixels; "0" or none: no border.
                if (const char* b = attr(g, "border")) {
                    const auto n = parseLength(b);
                    // An empty value gives 1, "0" gives 0, "3" gives 3, and text that is no length
                    // gives 1. Widths are capped at 1000.
                    box->border = std::string_view(b).empty() ? 1 : n ? std::min(*n, 1000.0) : 1;
                }
            }
            if (tag == "caption") box->centred = true;
            // Row groups pass the table's box through unchanged, so a row inside tbody still finds
            // the table here. A tr elsewhere stays an ordinary block.
            if (tag == "tr" && ctx.box->kind == WebBox::Kind::table) {
                box->kind = WebBox::Kind::row;
                box->border = ctx.box->border;  // passed on to its cells
            }
            if ((tag == "td" || tag == "th") && ctx.box->kind == WebBox::Kind::row) {
                // A browser's default cell padding.
                // A browser's default cell padding, and inside a table with a border the
                // cell's own 1 pt border around it.
                box->border = ctx.box->border > 0 ? 1 : 0;
                // One for the padding and one for the border if there is any: 2 on each side in a
                // bordered table, 1 otherwise.
                box->insetLeft = box->insetRight = box->insetTop = box->insetBottom =
                    1 + box->border;
                box->centred = tag == "th";
                // Values below 1 or not readable as a length leave the default span. Fractions are
                // cut, so "2.7" spans 2 columns, and the cap keeps a huge number from blowing up
                // the grid.
                if (const char* span = attr(g, "colspan"))
                    if (auto n = parseLength(span); n && *n >= 1)
                        box->columnSpan = int(std::min(*n, 1000.0));
                // Unlike a column span, 0 is accepted here and handed on to the layout as it is.
                if (const char* span = attr(g, "rowspan"))
                    if (auto n = parseLength(span); n && *n >= 0)
                        box->rowSpan = int(std::min(*n, 65534.0));
            }
            // Taken before the box is moved into the list. The box lives on the heap, so the
            // pointer stays good when the list grows while the children are built.
            WebBox* boxPtr = box.get();
            ctx.box->items.emplace_back(std::move(box));
            return visitChildren(node, Context{boxPtr, el, pre, font, ctx.depth + 1});
        }
        // Inline content: links, buttons, editable spans and elements given a role are nodes of
        // their own; other inline elements (b, span, em...) only carry their text.
        std::string role;
        // A later line does not replace an earlier role: an editable link stays a link, and
        // "AXGroup" only fills in where there is none. A role given in the page is put in by
        // describeElement.
        if (isLink) role = "AXLink";
        if (tag == "button") role = "AXButton";
        if (isEditable || attr(g, "data-ax-role")) role = role.empty() ? "AXGroup" : role;
        if (role.empty())
            return visitChildren(node, Context{ctx.box, ctx.axParent, pre, font, ctx.depth + 1});
        auto e = std::make_shared<SimWebElement>(role, "", WebKind::inlineElement);
        auto* el = attach(e, ctx);
        if (isEditable) el->contentEditable = true, el->subrole = "AXContentEditable";
        if (isLink) el->url = attr(g, "href");
        describeElement(*el, g, tag);
        // The element becomes the parent while the box stays the same, so its text wraps together
        // with the text around it.
        visitChildren(node, Context{ctx.box, el, pre, font, ctx.depth + 1});
    }

    void image(const GumboElement& g, const std::string& tag, const Style& style,
               const Context& ctx) {
        auto e = std::make_shared<SimWebElement>("AXImage", "", WebKind::image);
        auto* el = attach(e, ctx);
        describeElement(*el, g, tag);
        if (const char* alt = attr(g, "alt")) el->description = alt;
        auto box = std::make_unique<WebBox>();
        box->kind = WebBox::Kind::replaced;
        box->element = el;
        const char* w = attr(g, "width");
        const char* h = attr(g, "height");
        // The inline style comes first, then the attribute, then 100. With style "width: 50%" and
        // width="200", the percentage is refused by parseLength and the image is 200 wide.
        box->width = style.width ? style.width : (w ? parseLength(w) : std::nullopt);
        box->height = style.height ? style.height : (h ? parseLength(h) : std::nullopt);
        if (!box->width) box->width = 100;
        if (!box->height) box->height = 100;
        // As an item of its own, the image ends the current flow, and text after it starts a new
        // one.
        ctx.box->items.emplace_back(std::move(box));
    }

    void field(const GumboNode* node, const std::string& tag, const Style& style,
               const Context& ctx) {
        const GumboElement& g = node->v.element;
        const std::string type = lower(attr(g, "type") ? attr(g, "type") : "text");
        // Returns before anything is attached, so a hidden input leaves no trace in either tree.
        if (tag == "input" && type == "hidden") return;
        auto box = std::make_unique<WebBox>();
        box->kind = WebBox::Kind::field;
        // Controls do not inherit the page's font, only its direction.
        box->style = TextStyle{TextStyle{}.family, kControlSize};
        box->style.rightToLeft = ctx.style.rightToLeft;  // a field takes its page's direction
        const double lineHeight = TextLayout::lineHeightOf(box->style);
        const double columns = [&] {
            const char* n = attr(g, tag == "textarea" ? "cols" : "size");
            auto v = n ? parseLength(n) : std::nullopt;
            return v.value_or(20);
        }();
        // Without a usable width in the style, the field is as wide as its column count, 20 unless
        // given, times the font's average character width.
        box->width = style.width.value_or(columns * TextLayout::averageCharWidthOf(box->style));
        std::shared_ptr<SimWebElement> e;
        std::u16string text;
        if (tag == "textarea") {
            e = std::make_shared<SimWebElement>("AXTextArea", "", WebKind::textArea);
            const char* rows = attr(g, "rows");
            auto r = rows ? parseLength(rows) : std::nullopt;
            box->height = style.height.value_or(r.value_or(2) * lineHeight);
            text = toUtf16(textContent(node));
        } else if (type == "password") {
            e = std::make_shared<SimWebElement>("AXTextField", "AXSecureTextField",
                                                WebKind::secureField);
            // The box is laid out as a plain rectangle with no flow, so the password is kept in
            // secureValue_ and does not become a static-text run.
            box->kind = WebBox::Kind::replaced;
            box->height = style.height.value_or(lineHeight);
            if (const char* v = attr(g, "value")) e->secureValue_ = toUtf16(v);
        } else if (type == "checkbox" || type == "radio") {
            e = std::make_shared<SimWebElement>(type == "radio" ? "AXRadioButton" : "AXCheckBox",
                                                "", WebKind::control);
            box->kind = WebBox::Kind::replaced;
            // Replaces the width computed above; the inline style has no say here.
            box->width = box->height = 16;
        } else if (type == "submit" || type == "button" || type == "reset") {
            e = std::make_shared<SimWebElement>("AXButton", "", WebKind::control);
            box->kind = WebBox::Kind::replaced;
            const char* v = attr(g, "value");
            // The label is stored as a title, not as text in the page, so text searches over the
            // runs do not meet it. Without a value there is no title.
            if (v) e->values.insert_or_assign("AXTitle", AXValue(toUtf16(v)));
            box->height = lineHeight;
        } else {
            // Also takes in types not named above, such as "email" or "search".
            e = std::make_shared<SimWebElement>("AXTextField", "", WebKind::textField);
            box->height = style.height.value_or(lineHeight);
            if (const char* v = attr(g, "value")) text = toUtf16(v);
        }
        auto* el = attach(e, ctx);
        describeElement(*el, g, tag);
        if (const char* placeholder = attr(g, "placeholder"))
            el->values.insert_or_assign("AXPlaceholderValue", AXValue(toUtf16(placeholder)));
        box->element = el;
        if (el->kind == WebKind::textArea || el->kind == WebKind::textField) {
            // The field's text is one run that keeps its white space, even when empty, so that
            // its caret has a position.
            auto flow = std::make_unique<WebFlow>();
            // A text field stays on one line however long its text, while a text area wraps and
            // may break inside a word.
            flow->noWrap = el->kind == WebKind::textField;
            flow->breakLongWords = el->kind == WebKind::textArea;
            flow->style = box->style;
            auto run = std::make_shared<SimStaticText>(std::move(text));
            run->pre_ = true;
            run->style_ = box->style;
            run->area_ = area_;
            // Added to the field directly rather than through attach, which would make the run a
            // child of the field's parent.
            el->add(run);
            flow->runs.push_back(run.get());
            box->items.emplace_back(std::move(flow));
        }
        ctx.box->items.emplace_back(std::move(box));
    }

    // White space is collapsed across the runs of each flow as a browser renders it: runs of
    // blanks become one space, blanks at the start and end of a line box and around a forced
    // break go. Runs left empty are dropped.
    void finish(WebBox& box) {
        for (auto it = box.items.begin(); it != box.items.end();) {
            if (auto* child = std::get_if<std::unique_ptr<WebBox>>(&*it)) {
                finish(**child);
                ++it;
                continue;
            }
            WebFlow& flow = *std::get<std::unique_ptr<WebFlow>>(*it);
            // A field keeps its text as typed. Collapsing would also drop its empty run, and with
            // it the caret position.
            if (box.kind != WebBox::Kind::field) collapse(flow);
            if (flow.runs.empty())
                it = box.items.erase(it);
            else
                ++it;
        }
        // An editable block with no text still has a caret position.
        if (box.element && box.element->contentEditable && !hasRuns(*box.element)) {
            auto run = std::make_shared<SimStaticText>(u"");
            run->pre_ = true;
            run->area_ = area_;
            run->style_ = box.style;
            box.element->add(run);
            auto flow = std::make_unique<WebFlow>();
            flow->style = box.style;
            flow->runs.push_back(run.get());
            box.items.emplace_back(std::move(flow));
        }
    }

    static bool hasRuns(const SimElement& e) {
        // Looks at descendants of any depth, so text inside a nested element counts.
        for (auto& c : e.children)
            if (c->role == "AXStaticText" || hasRuns(*c)) return true;
        return false;
    }

    void collapse(WebFlow& flow) {
        // Starting as if after a space makes the blanks at the head of the flow vanish. The runs
        // "Hello " and " world " become "Hello " and "world ", and the final trim leaves "world".
        bool afterSpace = true;
        SimStaticText* lastWithText = nullptr;
        auto dropTrailingSpace = [&] {
            // One character is enough, because collapsing never leaves two spaces in a row.
            // Preserved runs keep their trailing blanks.
            if (lastWithText && !lastWithText->pre_ && !lastWithText->text_.empty() &&
                lastWithText->text_.back() == u' ')
                lastWithText->text_.pop_back();
        };
        for (SimStaticText* run : flow.runs) {
            if (run->lineBreak_) {
                // The blank before the break goes here and the blank after it through afterSpace:
                // "one <br> two" becomes "one", the break and "two".
                dropTrailingSpace();
                afterSpace = true;
                lastWithText = run;
                continue;
            }
            if (run->pre_) {
                if (!run->text_.empty()) {
                    // The text itself is left alone, but its last character decides whether a
                    // blank at the start of the next run is dropped.
                    afterSpace = isCollapsibleSpace(run->text_.back());
                    lastWithText = run;
                }
                continue;
            }
            std::u16string out;
            out.reserve(run->text_.size());
            for (char16_t c : run->text_) {
                if (isCollapsibleSpace(c)) {
                    if (!afterSpace) out += u' ';
                    afterSpace = true;
                } else {
                    out += c;
                    afterSpace = false;
                }
            }
            run->text_ = std::move(out);
            if (!run->text_.empty()) lastWithText = run;
        }
        dropTrailingSpace();
        std::vector<SimStaticText*> kept;
        // A second pass is needed because the trimming above can empty a run that was already
        // passed.
        for (SimStaticText* run : flow.runs) {
            if (!run->text_.empty()) {
                kept.push_back(run);
                continue;
            }
            if (auto parent = run->parentElement()) {
                auto& siblings = parent->children;
                // Erasing may destroy the run, since the tree owns it, so it must not be used
                // afterwards. The flow's old list still holds its pointer until it is replaced
                // below.
                siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                              [&](auto& c) { return c.get() == run; }),
                               siblings.end());
            }
        }
        flow.runs = std::move(kept);
    }

    std::shared_ptr<SimWebArea> area_;
};

std::shared_ptr<SimWebArea> loadWebPageFromString(SimApp& app, std::string_view html,
                                                  Rect windowFrame, WebPageOptions options) {
    auto area = std::make_shared<SimWebArea>();
    area->pageURL = options.url.value_or("about:blank");
    // The parser's time grows with the depth of its open elements, so the page reaches it
    // capped, at twice the tree's own cap: the elements just past that one still reach the
    // builder with their attributes (hidden ones stay hidden).
    const std::string capped = capHtmlNesting(html, 2 * kDeepestPageElement);
    // The parse tree points into the source text, and tagName reads names from there, so `capped`
    // has to outlive `output`.
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, capped.data(), capped.size());
    WebBuilder builder(area);
    builder.build(*output);
    // Safe only after build, which copies text and attributes into the elements and leaves no
    // pointer into the parse tree.
    gumbo_destroy_output(&kGumboDefaultOptions, output);

    // Read after the build, which is what fills in the page's title.
    const std::string title = options.windowTitle.value_or(area->title);
    auto window = app.addWindow(title, windowFrame);
    window->values.insert_or_assign("AXTitle", AXValue(toUtf16(title)));
    window->darkAppearance = options.darkAppearance;
    // Keeps the content height from going below zero: an 80 pt toolbar in a window 50 high takes
    // 50 and leaves 0.
    const double top = std::min(options.toolbarHeight, windowFrame.height());
    const Rect content(windowFrame.minX(), windowFrame.minY() + top, windowFrame.width(),
                       windowFrame.height() - top);
    auto scroll = window->add(makeElement("AXScrollArea", content));
    // The frame is set and the area put into the window's tree before the layout runs, and the
    // focus is set last, on a page that is laid out.
    area->frame = content;
    scroll->add(area);
    area->relayout();
    if (builder.autofocus) area->focus(builder.autofocus);
    return area;
}

std::shared_ptr<SimWebArea> loadWebPage(SimApp& app, const std::filesystem::path& html,
                                        Rect windowFrame, WebPageOptions options,
                                        std::string* why) {
    std::string reason;
    const auto text = readInputFile(html, kMostPageBytes, reason);
    if (!text) {
        // The reason is written only on failure, and the caller may pass null when it does not
        // want it.
        if (why) *why = reason;
        return nullptr;
    }
    if (!options.url) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(html, ec);
        options.url = "file://" + (ec ? html : absolute).generic_string();
    }
    return loadWebPageFromString(app, *text, windowFrame, std::move(options));
}

}  // namespace lv::sim
