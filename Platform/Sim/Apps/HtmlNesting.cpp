#include "Platform/Sim/Apps/HtmlNesting.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

namespace lv::sim {

namespace {

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isVoid(const std::string& name) {
    return isOneOf(
        name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
               "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose text is not markup: everything up to their end tag is text.
bool isRawText(const std::string& name) {
    return isOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                          "noframes", "plaintext"});
}

// Start tags that close an open paragraph.
bool closesParagraph(const std::string& name) {
    return isOneOf(
        name, {"address", "article", "aside",  "blockquote", "center", "details",  "dialog",
               "dir",     "div",     "dl",     "dd",         "dt",     "fieldset", "figcaption",
               "figure",  "footer",  "form",   "h1",         "h2",     "h3",       "h4",
               "h5",      "h6",      "header", "hgroup",     "hr",     "li",       "listing",
               "main",    "menu",    "nav",    "ol",         "p",      "pre",      "section",
               "summary", "table",   "ul"});
}

// Where a search for an open element to close stops: the parser's default scope.
bool isScopeBoundary(const std::string& name) {
    return isOneOf(name, {"html", "table", "td", "th", "caption", "template", "applet", "marquee",
                          "object", "svg", "math"});
}

// The parser's special elements: an end tag of another element does not close past them.
bool isSpecial(const std::string& name) {
    return closesParagraph(name) || isScopeBoundary(name) ||
           isOneOf(name, {"body", "head", "tbody", "thead", "tfoot", "tr", "colgroup", "select",
                          "button", "frameset", "noscript", "iframe", "textarea"});
}

class Capper {
public:
    Capper(std::string_view html, int deepest) : in_(html), deepest_(std::size_t(deepest)) {
        out_.reserve(html.size());
    }

    std::string run() {
        std::size_t i = 0;
        while (i < in_.size()) {
            const std::size_t lt = in_.find('<', i);
            if (lt == std::string_view::npos) {
                out_.append(in_.substr(i));
                break;
            }
            out_.append(in_.substr(i, lt - i));
            i = markup(lt);
        }
        return std::move(out_);
    }

private:
    static bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)); }

    // The position after what starts at `lt` (a '<'), copied to the output unless dropped.
    std::size_t markup(std::size_t lt) {
        const std::string_view rest = in_.substr(lt);
        if (rest.substr(0, 4) == "<!--") return copyThrough(lt, "-->");
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) return copyThrough(lt, ">");
        const bool end = rest.size() > 1 && rest[1] == '/';
        const std::size_t nameAt = lt + (end ? 2 : 1);
        if (nameAt >= in_.size() || !isNameStart(in_[nameAt])) {
            out_ += '<';
            return lt + 1;
        }
        std::size_t j = nameAt;
        std::string name;
        while (j < in_.size() && !std::isspace(static_cast<unsigned char>(in_[j])) &&
               in_[j] != '/' && in_[j] != '>')
            name += char(std::tolower(static_cast<unsigned char>(in_[j++])));
        // The rest of the tag: attributes, whose quoted values may hold '>'.
        char quote = 0;
        bool selfClosing = false;
        while (j < in_.size()) {
            const char c = in_[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                selfClosing = j > 0 && in_[j - 1] == '/';
                break;
            }
            ++j;
        }
        const std::size_t after = std::min(j + 1, in_.size());
        const std::string_view tag = in_.substr(lt, after - lt);
        if (end) {
            if (endTag(name)) out_.append(tag);
            return after;
        }
        if (startTag(name, selfClosing)) out_.append(tag);
        if (isRawText(name)) {
            if (name == "plaintext") return after;
            return copyRawText(after, name);
        }
        return after;
    }

    std::size_t copyThrough(std::size_t from, std::string_view terminator) {
        const std::size_t at = in_.find(terminator, from + 1);
        const std::size_t after =
            at == std::string_view::npos ? in_.size() : at + terminator.size();
        out_.append(in_.substr(from, after - from));
        return after;
    }

    // Raw text up to (not including) the element's end tag, in any case.
    std::size_t copyRawText(std::size_t from, const std::string& name) {
        std::size_t j = from;
        while ((j = in_.find("</", j)) != std::string_view::npos) {
            const std::string_view candidate = in_.substr(j + 2, name.size());
            bool same = candidate.size() == name.size();
            for (std::size_t k = 0; same && k < name.size(); ++k)
                same = std::tolower(static_cast<unsigned char>(candidate[k])) == name[k];
            if (same) break;
            j += 2;
        }
        const std::size_t until = j == std::string_view::npos ? in_.size() : j;
        out_.append(in_.substr(from, until - from));
        return until;
    }

    bool inForeignContent() const { return openCount("svg") > 0 || openCount("math") > 0; }

    int openCount(std::string_view name) const {
        auto it = counts_.find(std::string(name));
        return it == counts_.end() ? 0 : it->second;
    }

    // Closes the open element at `k` and everything opened inside it.
    void closeFrom(std::size_t k) {
        for (std::size_t i = k; i < open_.size(); ++i)
            --counts_[open_[i]];
        open_.resize(k);
    }

    // Closes the nearest open element named one of `names`, searching down to the scope's end;
    // with `stopAtSpecial`, also to a special element other than address, div and p (a list
    // item closes the one before it, not one in an enclosing list).
    void closeNearest(std::initializer_list<std::string_view> names, bool stopAtSpecial) {
        // Most searches find nothing open; they end at once, keeping deep pages linear.
        if (std::none_of(names.begin(), names.end(),
                         [&](std::string_view n) { return openCount(n) > 0; }))
            return;
        for (std::size_t k = open_.size(); k-- > 0;) {
            const std::string& n = open_[k];
            if (isOneOf(n, names)) {
                closeFrom(k);
                return;
            }
            if (isScopeBoundary(n) || n == "button") return;
            if (stopAtSpecial && isSpecial(n) && !isOneOf(n, {"address", "div", "p"})) return;
        }
    }

    // Whether the start tag stays.
    bool startTag(const std::string& name, bool selfClosing) {
        if (isVoid(name) || isRawText(name)) return true;
        if (selfClosing && (name == "svg" || name == "math" || inForeignContent())) return true;
        if (closesParagraph(name)) closeNearest({"p"}, false);
        if (name == "li") closeNearest({"li"}, true);
        if (name == "dd" || name == "dt") closeNearest({"dd", "dt"}, true);
        if (name == "option" || name == "optgroup") {
            if (!open_.empty() && open_.back() == "option") closeFrom(open_.size() - 1);
            if (name == "optgroup" && !open_.empty() && open_.back() == "optgroup")
                closeFrom(open_.size() - 1);
        }
        if (name == "td" || name == "th" || name == "tr") closeNearest({"td", "th"}, false);
        if (name == "tr") closeNearest({"tr"}, false);
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6' &&
            !open_.empty() && open_.back().size() == 2 && open_.back()[0] == 'h' &&
            open_.back()[1] >= '1' && open_.back()[1] <= '6')
            closeFrom(open_.size() - 1);
        if (open_.size() >= deepest_) {
            ++dropped_[name];
            return false;
        }
        open_.push_back(name);
        ++counts_[name];
        return true;
    }

    // Whether the end tag stays: the end of a dropped element goes with it. An end tag closes
    // its element as the parser does: not past the scope's end for a special element, not past
    // any special element for another one; the document's own ends close nothing.
    bool endTag(const std::string& name) {
        if (auto it = dropped_.find(name); it != dropped_.end() && it->second > 0) {
            --it->second;
            return false;
        }
        if (isOneOf(name, {"html", "body", "head"}) || openCount(name) == 0) return true;
        const bool special = isSpecial(name);
        for (std::size_t k = open_.size(); k-- > 0;) {
            const std::string& n = open_[k];
            if (n == name) {
                closeFrom(k);
                // Whatever was dropped inside it ends with it.
                dropped_.clear();
                return true;
            }
            if (special ? isScopeBoundary(n) : isSpecial(n)) return true;
        }
        return true;
    }

    std::string_view in_;
    std::size_t deepest_;
    std::string out_;
    std::vector<std::string> open_;
    std::map<std::string, int> counts_;  // of each name in open_
    std::map<std::string, int> dropped_;
};

}  // namespace

std::string capHtmlNesting(std::string_view html, int deepest) {
    return Capper(html, deepest).run();
}

}  // namespace lv::sim
