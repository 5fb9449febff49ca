/*
 * Turns a session script into a list of checked commands, or into the first error with its line
 * number. parseSessionScript cuts the source at newlines and checks each line's bytes; tokenize
 * then splits the line into words and quoted texts, and read picks the command by its first word.
 * Small helpers check one argument each and throw LineError with a full sentence, which
 * parseSessionScript catches and pairs with the line number. Nothing is carried from one line to
 * the next except the growing command list, so a command is judged by its own line alone.
 */
#include "Platform/Sim/Session/SessionScript.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

namespace {

// Escapes are already resolved in `text`, so `quoted` is the only trace of how a token was
// written. The commands rely on it: `dock menu "X"` names a keyword, while a quoted "menu" in that
// place is refused.
struct Token {
    std::string text;
    bool quoted = false;
};

// Carries the message only; the helpers do not know the line number, which parseSessionScript adds
// when it catches this.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits a line into words and quoted texts; a '#' outside quotes ends the line.
std::vector<Token> tokenize(std::string_view line, std::string& source) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Reached only between tokens. In `wait 5#x` the word loop stops at the '#', and the next
        // turn ends the line here with the tokens `wait` and `5`.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            // Tells a closing quote at the very end of the line from a line that ran out: both
            // leave i at line.size().
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash as the last character leaves `closed` false, so the line is
                    // refused as an unclosed text.
                    if (i >= line.size()) break;
                    const char e = line[i++];
                    // The escapes the transcript prints.
                    if (e == 'n')
                        t.text += '\n';
                    else if (e == 't')
                        t.text += '\t';
                    else if (e == '"' || e == '\\')
                        t.text += e;
                    else
                        throw LineError(std::string("unknown escape \\") + e + " in a text");
                } else {
                    t.text += d;
                }
            }
            if (!closed) throw LineError("a text is not closed with \"");
            // After the closing quote only a blank, a '#' or the line's end may follow, so `"a"b`
            // is an error and not two tokens.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' &&
                line[i] != '\r')
                throw LineError("a text runs into the next word");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' &&
                   line[i] != '\r') {
                if (line[i] == '"') throw LineError("a word runs into a text");
                t.text += line[i++];
            }
        }
        tokens.push_back(std::move(t));
        // Cut again after each token, so it ends with the last one: blanks and a comment after it
        // are left out, while indentation before the first word stays.
        source = std::string(line.substr(0, i));
    }
    return tokens;
}

// `need` says what the command needs, as a sentence: "wait needs a number of seconds".
double number(const Token& t, const std::string& need) {
    double value = 0;
    const char* end = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), end, value);
    // from_chars reports overflow and underflow with the same code and leaves `value` untouched,
    // so strtod tells them apart: 1e999 becomes infinite and is refused, 1e-999 becomes 0.
    if (!t.quoted && ec == std::errc::result_out_of_range && ptr == end) {
        // Beyond a double at the large end; at the small end it is as good as 0.
        if (std::isinf(std::strtod(t.text.c_str(), nullptr)))
            throw LineError(need + "; " + t.text + " is too large");
        return 0;
    }
    // `ptr != end` refuses trailing characters, as in `5s`. The finite check is needed because
    // from_chars also reads the words inf and nan as numbers.
    if (t.quoted || ec != std::errc() || ptr != end || !std::isfinite(value))
        throw LineError(need + ", not " + t.text);
    return value;
}

// A point on any desktop a file can describe; beyond it every position would be meaningless.
Point point(const Token& x, const Token& y, const std::string& command) {
    const std::string need = command + " needs X and Y as numbers";
    const Point p{number(x, need), number(y, need)};
    // The limit itself is still allowed, on either side of 0.
    if (std::abs(p.x) > kLargestCoordinate || std::abs(p.y) > kLargestCoordinate)
        throw LineError("a point lies within ±" + std::to_string(std::int64_t(kLargestCoordinate)));
    return p;
}

// A snapshot's width or height, in points: above 0 and no wider than the whole span of points.
double side(const Token& t, const std::string& name) {
    const double value = number(t, "snapshot needs " + name + " as a number of points");
    // Also catches a size so small that number() answered 0, such as 1e-999.
    if (!(value > 0)) throw LineError("a snapshot's " + name + " is above 0, not " + t.text);
    // Points run from -kLargestCoordinate to +kLargestCoordinate, hence twice the constant.
    if (value > 2 * kLargestCoordinate)
        throw LineError("a snapshot's " + name + " is at most " +
                        std::to_string(std::int64_t(2 * kLargestCoordinate)) + " points");
    return value;
}

// Reads a decimal integer with an optional minus sign. `1.5` stops at the dot, so ptr is not at
// the end and the token is refused, not rounded down.
int whole(const Token& t, const std::string& need) {
    int value = 0;
    const char* end = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), end, value);
    if (!t.quoted && ec == std::errc::result_out_of_range && ptr == end)
        throw LineError(need + "; " + t.text + " is too large");
    if (t.quoted || ec != std::errc() || ptr != end) throw LineError(need + ", not " + t.text);
    return value;
}

// A missing token and an unquoted one give the same message. An empty text passes, which lets an
// expectation ask for "". The reference points into `tokens`, which must outlive it.
const Token& text(const std::vector<Token>& tokens, std::size_t i, const std::string& need) {
    if (i >= tokens.size() || !tokens[i].quoted) throw LineError(need + " in double quotes");
    return tokens[i];
}

// A text that names something (a menu item, a field, a window): an empty one names nothing.
const std::string& name(const std::vector<Token>& tokens, std::size_t i, const std::string& need,
                        const std::string& what) {
    const Token& t = text(tokens, i, need);
    if (t.text.empty()) throw LineError("the " + what + " is empty");
    return t.text;
}

// `used` is the most tokens the command takes, its own word included, so a shorter line passes.
// `point "A" 2 x` has four tokens against 3 and is refused naming x.
void noMore(const std::vector<Token>& tokens, std::size_t used) {
    if (tokens.size() > used)
        throw LineError("unexpected \"" + tokens[used].text + "\" at the end of the line");
}

// Splits at '+' and keeps the written order. The result is never empty: each turn either adds a
// key or throws.
std::vector<SimKey> keys(const Token& t) {
    if (t.quoted) throw LineError("keys are written without quotes, e.g. command+shift");
    std::vector<SimKey> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = t.text.find('+', start);
        // For the last name `plus` is npos; the subtraction still gives a length past the end,
        // which substr cuts to the rest. `command+` leaves an empty rest, and `command++` an empty
        // middle, so both are refused below.
        const std::string named = t.text.substr(start, plus - start);
        if (named.empty()) throw LineError("a key's name is missing in " + t.text);
        auto key = keyNamed(named);
        if (!key) throw LineError("unknown key \"" + named + "\"");
        // Compared by code and not by name, so two names for one key would count as a repeat too.
        for (const auto& k : out)
            if (k.code == key->code) throw LineError("the key " + named + " is named twice");
        out.push_back(*key);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return out;
}

constexpr const char* kExpectations =
    "expect needs what to check: pasteboard, highlight, pill, text or window";

// Bounds that keep any one line from holding a run for long.
constexpr int kMostClicks = 100;
constexpr int kMostNotches = 100;
// 86400 seconds; the message in read spells that number out, so the two must change together.
constexpr double kLongestWait = 24 * 60 * 60;

// The optional N at `i`: the N-th place or a count, from 1.
// `need` as for number(): "point needs a place counted from 1".
int ordinal(const std::vector<Token>& tokens, std::size_t i, const std::string& need) {
    // An index past the end means the number was left out, so callers need not check the size
    // first.
    if (i >= tokens.size()) return 1;
    const int n = whole(tokens[i], need);
    if (n < 1) throw LineError(need + ", not " + tokens[i].text);
    return n;
}

// Needs at least one token. Fields that a command does not use keep their defaults, and `line` and
// `source` are left to the caller. Branches check the token count before indexing, or leave that
// to helpers that take an index.
ScriptCommand read(const std::vector<Token>& tokens) {
    using Kind = ScriptCommand::Kind;
    ScriptCommand c;
    const Token& head = tokens.front();
    const std::string& word = head.text;
    if (head.quoted) throw LineError("a line starts with a command, not a text");
    if (word == "move") {
        c.kind = Kind::move;
        if (tokens.size() < 3) throw LineError("move needs X and Y");
        c.to = point(tokens[1], tokens[2], word);
        noMore(tokens, 3);
    } else if (word == "point") {
        c.kind = Kind::point;
        c.text = name(tokens, 1, "point needs the text to point at", "text to point at");
        c.count = ordinal(tokens, 2, "point needs a place counted from 1");
        noMore(tokens, 3);
    } else if (word == "hold" || word == "release") {
        c.kind = word == "hold" ? Kind::hold : Kind::release;
        if (tokens.size() >= 2) c.keys = keys(tokens[1]);
        // Empty keys here mean there was no second word. That is allowed for release, where it
        // stands for everything held.
        if (c.kind == Kind::hold && c.keys.empty())
            throw LineError("hold needs modifier keys, e.g. command+shift");
        for (const auto& k : c.keys)
            if (!k.modifierFlag)
                throw LineError(word + " takes modifier keys; \"" + std::string(k.name) +
                                "\" is pressed with key");
        noMore(tokens, 2);
    } else if (word == "key") {
        c.kind = Kind::key;
        if (tokens.size() < 2) throw LineError("key needs a key, e.g. command+c");
        c.keys = keys(tokens[1]);
        // Modifiers alone give 0 and pass, `command+c` gives 1, and `a+b` gives 2 and is refused.
        int ordinary = 0;
        for (const auto& k : c.keys)
            ordinary += k.modifierFlag ? 0 : 1;
        if (ordinary > 1) throw LineError("key presses one key besides the modifiers");
        noMore(tokens, 2);
    } else if (word == "click") {
        c.kind = Kind::click;
        // Index of the optional number, moved on by `right`. `click right 2` reads the count at 2
        // and allows three tokens; `click 2` reads it at 1 and allows two.
        std::size_t i = 1;
        if (i < tokens.size() && !tokens[i].quoted && tokens[i].text == "right") {
            c.right = true;
            ++i;
        }
        c.count = ordinal(tokens, i, "click needs a number of clicks from 1");
        if (c.count > kMostClicks)
            throw LineError("click takes at most " + std::to_string(kMostClicks) +
                            " clicks at once");
        noMore(tokens, i + 1);
    } else if (word == "drag") {
        c.kind = Kind::drag;
        // The quotes decide the form: `drag "10"` goes to the text 10, `drag 10 20` to a point.
        if (tokens.size() >= 2 && tokens[1].quoted) {
            c.text = tokens[1].text;
            if (c.text.empty()) throw LineError("the text to drag to is empty");
            c.count = ordinal(tokens, 2, "drag needs a place counted from 1");
            noMore(tokens, 3);
        } else {
            if (tokens.size() < 3) throw LineError("drag needs X and Y or a text");
            c.to = point(tokens[1], tokens[2], word);
            noMore(tokens, 3);
        }
    } else if (word == "wheel") {
        c.kind = Kind::wheel;
        if (tokens.size() < 2) throw LineError("wheel needs a whole number of notches");
        // Here `count` carries a sign, unlike the places and click counts, so the bound below is
        // checked on both sides.
        c.count = whole(tokens[1], "wheel needs a whole number of notches");
        if (c.count == 0) throw LineError("wheel 0 turns nothing");
        if (c.count > kMostNotches || c.count < -kMostNotches)
            throw LineError("wheel turns at most " + std::to_string(kMostNotches) +
                            " notches at once");
        noMore(tokens, 2);
    } else if (word == "wait") {
        c.kind = Kind::wait;
        if (tokens.size() < 2) throw LineError("wait needs a number of seconds");
        c.seconds = number(tokens[1], "wait needs a number of seconds");
        if (c.seconds < 0) throw LineError("wait cannot turn time back");
        if (c.seconds > kLongestWait) throw LineError("wait takes at most one day (86400 seconds)");
        noMore(tokens, 2);
    } else if (word == "menu") {
        c.kind = Kind::menu;
        c.text = name(tokens, 1, "menu needs the item's title", "item's title");
        noMore(tokens, 2);
    } else if (word == "dock") {
        // `dock` clicks the program's Dock icon; `dock menu "TITLE"` chooses from its menu.
        if (tokens.size() >= 2 && !tokens[1].quoted && tokens[1].text == "menu") {
            c.kind = Kind::dockMenu;
            c.text = name(tokens, 2, "dock menu needs the item's title", "item's title");
            noMore(tokens, 3);
        } else {
            // Any other second token, a quoted "menu" included, is refused as unexpected.
            c.kind = Kind::dock;
            noMore(tokens, 1);
        }
    } else if (word == "tap") {
        c.kind = Kind::tap;
        c.text = name(tokens, 1, "tap needs the control's label", "control's label");
        c.count = ordinal(tokens, 2, "tap needs a place counted from 1");
        noMore(tokens, 3);
    } else if (word == "grant" || word == "revoke") {
        c.kind = word == "grant" ? Kind::grant : Kind::revoke;
        if (tokens.size() < 2 || tokens[1].quoted ||
            (tokens[1].text != "accessibility" && tokens[1].text != "screen-recording"))
            throw LineError(word + " needs accessibility or screen-recording");
        c.text = tokens[1].text;
        noMore(tokens, 2);
    } else if (word == "snapshot") {
        c.kind = Kind::snapshot;
        if (tokens.size() < 2 || tokens[1].quoted) throw LineError("snapshot needs a name");
        // Cannot be empty: tokenize makes an unquoted token only from at least one character.
        c.text = tokens[1].text;
        // The cast matters because isalnum is undefined for negative values, which bytes of
        // non-ASCII characters have where char is signed.
        for (char ch : c.text)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_' &&
                ch != '.')
                throw LineError("a snapshot name uses letters, digits, '-', '_' and '.'");
        // A part of the desktop: its top-left corner and its size, in points.
        if (tokens.size() > 2) {
            if (tokens.size() < 6)
                throw LineError("snapshot takes a name, or a name and X Y WIDTH HEIGHT");
            const Point corner = point(tokens[2], tokens[3], word);
            const double width = side(tokens[4], "WIDTH"), height = side(tokens[5], "HEIGHT");
            c.area = Rect(corner.x, corner.y, width, height);
        }
        // Only two tokens, or six and more, get this far, so one call serves both forms.
        noMore(tokens, 6);
    } else if (word == "expect") {
        if (tokens.size() < 2 || tokens[1].quoted) throw LineError(kExpectations);
        const std::string& what = tokens[1].text;
        if (what == "pasteboard") {
            c.kind = Kind::expectPasteboard;
            // Unquoted `none` sets the flag; quoted "none" is the literal text, and "" expects an
            // empty text, which is not the same as none.
            if (tokens.size() >= 3 && !tokens[2].quoted && tokens[2].text == "none")
                c.none = true;
            else
                c.text = text(tokens, 2, "expect pasteboard needs none or the text").text;
            noMore(tokens, 3);
        } else if (what == "highlight") {
            c.kind = Kind::expectHighlight;
            const std::string need = "expect highlight needs a number of rectangles";
            if (tokens.size() < 3) throw LineError(need);
            c.count = whole(tokens[2], need);
            // 0 is allowed and expects no rectangles. Without a fourth token `mode` stays unset.
            if (c.count < 0) throw LineError(need + ", not " + tokens[2].text);
            if (tokens.size() >= 4) {
                if (tokens[3].quoted || (tokens[3].text != "copy" && tokens[3].text != "cut"))
                    throw LineError("expect highlight's mode is copy or cut, not " +
                                    tokens[3].text);
                c.mode = tokens[3].text;
            }
            noMore(tokens, 4);
        } else if (what == "pill") {
            c.kind = Kind::expectPill;
            if (tokens.size() >= 3 && !tokens[2].quoted && tokens[2].text == "none")
                c.none = true;
            else
                c.text = text(tokens, 2, "expect pill needs none or the pill's text").text;
            noMore(tokens, 3);
        } else if (what == "text") {
            c.kind = Kind::expectText;
            // The id must not be empty, but the expected text may be, so a field can be checked
            // for being blank.
            c.field = name(tokens, 2, "expect text needs the field's id", "field's id");
            c.text = text(tokens, 3, "expect text needs the field's text").text;
            noMore(tokens, 4);
        } else if (what == "window") {
            c.kind = Kind::expectWindow;
            c.text = name(tokens, 2, "expect window needs the window's title", "window's title");
            noMore(tokens, 3);
        } else {
            throw LineError(std::string(kExpectations) + ", not \"" + what + "\"");
        }
    } else {
        throw LineError("unknown command \"" + word + "\"");
    }
    return c;
}

}  // namespace

// All or nothing: an error drops the commands already read. An empty source, or one with only
// blanks and comments, gives an empty list.
std::variant<std::vector<ScriptCommand>, ScriptError> parseSessionScript(std::string_view source) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    std::size_t start = 0;
    // After a final newline `start` equals the size, which substr accepts as one more empty line;
    // it yields no tokens, and the break below ends the loop.
    while (start <= source.size()) {
        const std::size_t end = source.find('\n', start);
        const std::string_view line = source.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Counted before any check, blank and comment lines included, so numbers start at 1 and
        // match what an editor shows.
        ++lineNumber;
        try {
            // A script is text: a byte that is no character is a file of another kind, or a
            // broken one, and would only fail a check later.
            if (!isUtf8(line)) throw LineError("the line holds bytes that are not UTF-8 text");
            // Runs before tokenize, so it covers comments as well. Tab and carriage return pass,
            // which lets CR LF files be read; a line break inside a text is written as \n.
            if (std::any_of(line.begin(), line.end(), [](char ch) {
                    return (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\r') ||
                           ch == 0x7f;
                }))
                throw LineError("the line holds a control character");
            std::string written;
            auto tokens = tokenize(line, written);
            if (!tokens.empty()) {
                ScriptCommand c = read(tokens);
                c.line = lineNumber;
                c.source = std::move(written);
                commands.push_back(std::move(c));
            }
        } catch (const LineError& e) {
            return ScriptError{lineNumber, e.what()};
        } catch (const std::exception& e) {
            return ScriptError{lineNumber, e.what()};
        }
        // Tested after the line was read, so a last line without a newline still counts.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return commands;
}

}  // namespace lv::sim
