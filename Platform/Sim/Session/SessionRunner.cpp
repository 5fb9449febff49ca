/*
 * Plays a list of script commands on the simulated desktop and writes a timed transcript of what
 * changes there. run() hands the commands one by one to execute(): input commands become hardware
 * events sent through feed(), and expectations compare the desktop's state with the script and are
 * counted as failures where they do not hold. observe() compares the desktop with the snapshot
 * kept in Seen, prints the differences and stores the new state; it runs after dispatched blocks,
 * fed events and pauses. Its first look has to come before anything the transcript should report,
 * because that look prints nothing. The held keys and the last click outlive a command, so one
 * command can affect the next.
 */
#include "Platform/Sim/Session/SessionRunner.hpp"

#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Sim/Session/ProgramScreen.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

using platform::Event;
using platform::EventType;
namespace Field = platform::EventField;

namespace {

// How long the hand takes: a button or key stays down this long, clicks of a double click and
// wheel notches follow each other at this pace, a drag moves in this many steps.
constexpr double kPressSeconds = 0.05;
// Well below kDoubleClickSeconds, so the clicks of one command on one spot add up to a multiple
// click in click().
constexpr double kBetweenClicks = 0.1;
constexpr double kBetweenNotches = 0.05;
constexpr int kDragSteps = 10;
// Ten steps of 0.02 s put 0.2 s of virtual time between the press and the release of a drag.
constexpr double kDragStepSeconds = 0.02;
// Two 6K displays at their full pixel count; a bigger snapshot would only cost memory.
constexpr double kMostSnapshotPixels = 50e6;
// The system counts a click as the next of a multiple click within this time and distance.
constexpr double kDoubleClickSeconds = 0.5;
// The limit is inclusive and measured in a straight line: 3 across and 2 down is about 3.6 and
// still the same spot, 4 across and 1 down is about 4.1 and is not.
constexpr double kDoubleClickDistance = 4;

// Escaping line breaks lets a text that spans several lines stay on one transcript line.
// Characters beyond ASCII pass through untouched, as none of their UTF-8 bytes equals a character
// tested here.
std::string inQuotes(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // The comma makes both appends one statement, so both belong to this branch. Backslashes
        // are escaped as well, which keeps a typed backslash followed by n apart from a real line
        // break.
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

std::string inQuotes(const std::u16string& text) {
    return inQuotes(toUtf8(text));
}

// The order of the calls below fixes the order of the names, whatever order the keys went down in:
// shift pressed before command still reads "command+shift". Flags not listed add nothing.
std::string flagNames(std::uint64_t flags) {
    std::string out;
    auto add = [&](std::uint64_t bit, const char* name) {
        if (!(flags & bit)) return;
        if (!out.empty()) out += '+';
        out += name;
    };
    add(platform::EventFlags::command, "command");
    add(platform::EventFlags::alternate, "option");
    add(platform::EventFlags::control, "control");
    add(platform::EventFlags::shift, "shift");
    add(platform::EventFlags::secondaryFn, "fn");
    return out;
}

// The modifiers come from the event's own flags, not from the keys the script holds. A key code
// without a known name is written as its number, as in "key up code 200".
std::string describe(const Event& e) {
    std::string what;
    switch (e.type) {
        case EventType::keyDown:
        case EventType::keyUp: {
            const auto code = std::uint16_t(e.field(Field::keyboardEventKeycode));
            auto key = keyWithCode(code);
            what = std::string(e.type == EventType::keyDown ? "key down " : "key up ");
            const std::string mods = flagNames(e.flags);
            what += mods.empty() ? "" : mods + "+";
            what += key ? std::string(key->name) : "code " + std::to_string(code);
            break;
        }
        case EventType::flagsChanged:
            what = "modifiers " + (e.flags ? flagNames(e.flags) : std::string("none"));
            break;
        default:
            what = "event " + std::to_string(std::uint32_t(e.type));
    }
    return what;
}

// One rectangle in copy colour reads "1 highlight rectangle, copy". A count of zero leaves the
// mode out, in step with check(), which ignores the mode when nothing is highlighted.
std::string highlightText(int count, const std::optional<std::string>& mode) {
    if (count == 0) return "no highlight";
    return std::to_string(count) + (count == 1 ? " highlight rectangle" : " highlight rectangles") +
           (mode ? ", " + *mode : std::string());
}

// " a 2nd time" after a text looked for more than once.
std::string nthText(int n) {
    // The first occurrence needs no mention, so the message stays plain for a count of 1.
    if (n <= 1) return "";
    // The last two digits are needed because 11, 12 and 13 take "th" in spite of their last digit:
    // 112 gives "112th", while 22 gives "22nd".
    const int tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return " a " + std::to_string(n) + suffix + " time";
}

// One decimal at most, with a bare ".0" cut off: 12.34 becomes "12.3" and 12 becomes "12", so
// whole coordinates stay short in the transcript.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string out = text;
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
    return out;
}

// "X,Y WxH", in points.
std::string rectText(const Rect& r) {
    return number(r.minX()) + "," + number(r.minY()) + " " + number(r.width()) + "x" +
           number(r.height());
}

// " at X,Y WxH": where a panel shows, so a transcript pins its position too.
std::string atText(const std::optional<Rect>& r) {
    return r ? " at " + rectText(*r) : std::string();
}

// The list must not be empty, since front() of an empty vector is undefined. observe() calls this
// in the branch where a highlight is shown.
Rect unionOf(const std::vector<Rect>& rects) {
    Rect all = rects.front();
    for (const auto& r : rects)
        all = all.unionWith(r);
    return all;
}

std::string windowText(const ProgramWindow& w) {
    return "window " + inQuotes(w.title);
}

// A menu opening with its items ("✓" before a checked one), an item chosen, a menu closing, the
// open panel's answer.
std::string noticeText(const SimWindows::MenuNotice& n) {
    using Kind = SimWindows::MenuNotice::Kind;
    switch (n.kind) {
        case Kind::opened: {
            // A checked "Copy" followed by an unchecked "Quit" gives: menu opens: ✓ "Copy",
            // "Quit".
            std::string line = "menu opens:";
            for (std::size_t i = 0; i < n.items.size(); ++i)
                line += std::string(i ? ", " : " ") + (n.items[i].second ? "✓ " : "") +
                        inQuotes(n.items[i].first);
            return line;
        }
        case Kind::chosen:
            return "menu item " + inQuotes(n.text.value_or("")) + " chosen";
        case Kind::closed:
            return "menu closes";
        case Kind::openPanel:
            return n.text ? "open panel: " + inQuotes(*n.text) + " chosen"
                          : std::string("open panel: cancelled");
    }
    // The cases above all return; this gives the function a result should the kind hold some other
    // value.
    return {};
}

// An empty range is a caret: location 5 with length 0 reads "caret 5", location 3 with length 4
// reads "selection 3+4".
std::string rangeText(Range r) {
    if (r.length == 0) return "caret " + std::to_string(r.location);
    return "selection " + std::to_string(r.location) + "+" + std::to_string(r.length);
}

// Every element of an application's windows, depth first.
template <typename F>
void walk(const std::shared_ptr<SimElement>& element, const F& visit) {
    // A parent is visited before its children, and the walk cannot be stopped halfway. Visitors
    // that look for one match therefore test at their start whether they already have it. A
    // visitor must not change a children list while it is being walked.
    visit(element);
    for (const auto& child : element->children)
        walk(child, visit);
}

}  // namespace

// The desktop as observe() last found it, the baseline for the next look. Lists of past happenings
// are remembered by their length, everything else by its last value.
struct SessionRunner::Seen {
    std::int64_t pasteboardCount = 0;
    // Each is the number of list entries already dealt with, so it is also the index of the next
    // entry to print.
    std::size_t sounds = 0, haptics = 0, posted = 0;
    int beeps = 0;
    // The key is the id of a native field or web element without its application, so ids are
    // expected to differ between applications.
    std::map<std::string, std::u16string> fields;
    std::map<std::string, Range> selections;
    std::map<pid_t, std::int64_t> scrolls;
    std::optional<pid_t> front;
    // The addresses here and in the taps below serve as identities; nothing is read through them.
    std::map<const void*, std::string> statusItems;
    std::map<const void*, bool> taps;
    ProgramScreen screen;
    platform::Cursor cursor = platform::Cursor::arrow;
    std::size_t notices = 0;
    int quits = 0;
    // False until the first observe(), which uses it to take in the starting state without
    // printing it.
    bool started = false;
};

// The desktop and the output stream must outlive the runner: the destructor still reaches into the
// desktop, and the stream is not copied.
SessionRunner::SessionRunner(SimDesktop& desktop, std::vector<ScriptCommand> commands,
                             std::filesystem::path outDir, std::ostream& out)
    : desktop_(desktop),
      commands_(std::move(commands)),
      outDir_(std::move(outDir)),
      out_(out),
      seen_(std::make_unique<Seen>()) {}

// Defined here, where Seen is a complete type, because deleting the snapshot needs its definition.
SessionRunner::~SessionRunner() {
    // The hook set in run() captures this object. Clearing it here covers a run() left by an
    // exception, after which the desktop would otherwise call into a destroyed runner.
    desktop_.dispatch().afterEachBlock = nullptr;
}

// Returns 0 when no command failed, 1 when at least one did, and 2 when the clock's limit stopped
// the run.
int SessionRunner::run() {
    auto& dispatch = desktop_.dispatch();
    observe();  // what was there before the program started is no news
    // Set after the quiet first look, so that what the program's first blocks change is reported
    // as news.
    dispatch.afterEachBlock = [this] { observe(); };
    // Work that is already due at the start runs before the first command touches the desktop.
    dispatch.runUntilIdle();
    // Each command happens at the clock's time; what it set going runs at its own pace (only
    // what is due now runs before the next command), and a quit ends the run.
    for (const auto& c : commands_) {
        // Commands left over after the program quit are skipped and do not count as failures.
        if (dispatch.halted()) break;
        // The clock has an end; a run that would pass it stops rather than wrap or stand still.
        const double after =
            dispatch.uptime() + (c.kind == ScriptCommand::Kind::wait ? c.seconds : 0);
        // A wait is checked with its full length before it starts: at 10 s, a wait of 5 is tested
        // as 15. Other commands are tested with the present time alone, without the short pauses
        // of their gestures.
        if (after > kLongestRunSeconds) {
            say("line " + std::to_string(c.line) +
                ": the virtual clock would pass 100 years; the run stops");
            // The hook goes before the last blocks finish, as at the normal end, so that their
            // effects print nothing.
            dispatch.afterEachBlock = nullptr;
            dispatch.finishBlocksInFlight();
            return 2;
        }
        execute(c);
        dispatch.runUntilIdle();
        // A command may change the desktop without an event or a block, as granting a permission
        // does; this look catches such changes before the next command starts.
        observe();
    }
    dispatch.afterEachBlock = nullptr;
    say(failures_ ? "end: " + std::to_string(failures_) + " failed" : "end: every check held");
    // Work still under way ends unseen, before the program goes.
    dispatch.finishBlocksInFlight();
    return failures_ ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Commands

void SessionRunner::execute(const ScriptCommand& c) {
    using Kind = ScriptCommand::Kind;
    // A command that cannot be carried out is reported through fail() and the run goes on, so one
    // transcript can show several failures.
    switch (c.kind) {
        case Kind::move:
            // A move relies on its target being set. Drag, further down, takes either a point or a
            // text to find.
            moveTo(*c.to);
            return;
        case Kind::point:
            // The count says which occurrence of the text is meant, starting at 1.
            if (auto p = placeOfText(c.text, c.count))
                moveTo(*p);
            else
                fail(c, "no " + inQuotes(c.text) + nthText(c.count) + " on screen");
            return;
        case Kind::hold:
            // The keys stay in held_ after this command, so the clicks and keys of later commands
            // happen with them down until a release.
            for (const auto& k : c.keys)
                press(k);
            return;
        case Kind::release: {
            if (c.keys.empty()) {
                while (!held_.empty())
                    lift(held_.back());
                return;
            }
            // Named keys come up in the reverse of their listed order, mirroring how hold pressed
            // them.
            for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it)
                lift(*it);
            return;
        }
        // A whole chord: the missing modifiers go down, the ordinary key is struck, and the
        // modifiers added here come up again. Without an ordinary key, the modifiers alone are
        // tapped.
        case Kind::key: {
            std::vector<SimKey> added;
            std::optional<SimKey> ordinary;
            for (const auto& k : c.keys) {
                if (!k.modifierFlag) {
                    ordinary = k;
                    continue;
                }
                // A modifier that an earlier hold keeps down is neither pressed again nor noted in
                // added, so it is still down after the chord.
                if (std::none_of(held_.begin(), held_.end(),
                                 [&](const SimKey& h) { return h.code == k.code; })) {
                    press(k);
                    added.push_back(k);
                }
            }
            if (ordinary) {
                // No flags are set on this event here; press() has told the stream about the held
                // modifiers through setHeldFlags().
                Event down{EventType::keyDown};
                down.fields[Field::keyboardEventKeycode] = ordinary->code;
                down.fields[Field::keyboardEventAutorepeat] = 0;
                feed(down);
                pause(kPressSeconds);
                // Copying the press gives the release the same key code and fields.
                Event up = down;
                up.type = EventType::keyUp;
                feed(up);
            }
            for (auto it = added.rbegin(); it != added.rend(); ++it)
                lift(*it);
            return;
        }
        case Kind::click:
            click(c.right, c.count);
            return;
        case Kind::drag:
            // A point given in the script wins over a text; the text is searched for when there is
            // no point.
            if (c.to) {
                drag(*c.to);
            } else if (auto p = placeOfText(c.text, c.count)) {
                drag(*p);
            } else {
                fail(c, "no " + inQuotes(c.text) + nthText(c.count) + " on screen");
            }
            return;
        case Kind::wheel:
            wheel(c.count);
            return;
        case Kind::wait:
            pause(c.seconds);
            return;
        case Kind::menu: {
            auto items = desktop_.statusItems();
            if (items.empty()) {
                fail(c, "no status item of this program");
                return;
            }
            // The first status item that accepts the text ends the command; the failure below is
            // reached after all of them have refused.
            for (const auto& item : items)
                if (item->click(c.text)) return;
            fail(c, "no menu item " + inQuotes(c.text));
            return;
        }
        case Kind::dock:
            // The Dock is there while the program runs under the regular policy.
            if (!desktop_.clickDockIcon()) fail(c, "no Dock icon of this program");
            return;
        case Kind::dockMenu:
            // The menu has to open before an item can be chosen, and the two steps fail with
            // different messages.
            if (!desktop_.openDockMenu())
                fail(c, "no Dock icon of this program");
            else if (!desktop_.chooseDockMenuItem(c.text))
                fail(c, "no Dock menu item " + inQuotes(c.text));
            return;
        case Kind::tap: {
            // The open menu's items first, then the program's front titled window: the N-th
            // control showing the label takes a click at its centre, through the event stream
            // like any click (outside an open menu, the click closes the menu).
            if (const auto menu = desktop_.windows().menuWindow()) {
                const auto places = simHosting(menu->contentView().get())->placesOf(c.text);
                // Matches in the menu do not count towards the window's: with one match in the
                // menu and a count of 2, the window itself must hold two. placeOfText() differs,
                // as it adds matches up across windows.
                if (places.size() >= std::size_t(c.count)) {
                    const Rect r = places[std::size_t(c.count - 1)].control;
                    moveTo(globalInContent(*menu, Point{r.midX(), r.midY()}));
                    click(false, 1);
                    return;
                }
            }
            const auto windows = desktop_.windows().visibleWindowsBackToFront();
            for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
                // Untitled windows, such as a pill or a highlight, are passed over. The first
                // titled window from the front then decides alone: if it lacks the control the
                // command fails, and windows behind it are not tried.
                if ((*it)->title().empty() || !(*it)->contentView()) continue;
                SimHosting* hosting = simHosting((*it)->contentView().get());
                const auto places =
                    hosting ? hosting->placesOf(c.text) : std::vector<SimHosting::Place>{};
                if (places.size() < std::size_t(c.count)) {
                    fail(c, "no control " + inQuotes(c.text) + nthText(c.count) + " in " +
                                inQuotes((*it)->title()));
                    return;
                }
                const Rect r = places[std::size_t(c.count - 1)].control;
                moveTo(globalInContent(**it, Point{r.midX(), r.midY()}));
                click(false, 1);
                return;
            }
            fail(c, "no window of this program");
            return;
        }
        case Kind::grant:
        case Kind::revoke: {
            const bool granted = c.kind == Kind::grant;
            // Any word but "accessibility" sets the screen recording permission, so this relies on
            // the script naming one of the two.
            if (c.text == "accessibility")
                desktop_.trusted = granted;
            else
                desktop_.capture().screenRecordingGranted = granted;
            return;
        }
        case Kind::expectWindow: {
            // Remembers whether some titled window was seen, so the message can tell a wrong title
            // from no window at all.
            bool any = false;
            for (const auto& window : desktop_.windows().visibleWindowsBackToFront()) {
                if (window->title().empty()) continue;
                if (window->title() == c.text) return;
                any = true;
            }
            fail(c, any ? "no window " + inQuotes(c.text) : "no window of this program");
            return;
        }
        case Kind::snapshot: {
            // Every screen (or the part asked for) as a person sees it now, at the densest
            // screen's backing scale.
            std::error_code ec;
            // With an error code the call reports trouble without throwing. A directory that could
            // not be made shows up later as a picture that cannot be written.
            std::filesystem::create_directories(outDir_, ec);
            const auto file = outDir_ / (c.text + ".png");
            // The drawing, the image and the PNG each hold the whole picture, so it has a
            // budget; an area beside every screen would show nothing.
            const auto screens = desktop_.services().screens->screens();
            double scale = 1;
            Rect extent = Rect::null();
            for (const auto& screen : screens) {
                scale = std::max(scale, screen.backingScaleFactor);
                // The frames are flipped into the top-left origin used for global places, so the
                // extent can be compared with an area from the script.
                extent = extent.unionWith(ScreenSpace::ofPrimary(screens).flipped(screen.frame));
            }
            const Rect area = c.area.value_or(extent);
            if (!area.intersects(extent)) {
                fail(c, "the snapshot's area lies on no screen");
                return;
            }
            // Each side is rounded up, as a partly covered pixel still takes room. An area of 3000
            // by 2000 points at scale 2 makes 24 million pixels and passes; 5000 by 5000 makes 100
            // million and is refused. Working in doubles keeps a huge area from overflowing an
            // integer.
            const double pixels =
                std::ceil(area.width() * scale) * std::ceil(area.height() * scale);
            if (pixels > kMostSnapshotPixels) {
                char why[160];
                // The size asked for is rounded up, so 50.2 million prints as 51 and cannot read
                // as equal to the limit of 50.
                std::snprintf(why, sizeof why,
                              "a snapshot draws at most %.0f million pixels; this one would "
                              "draw %.0f million",
                              kMostSnapshotPixels / 1e6, std::ceil(pixels / 1e6));
                fail(c, why);
                return;
            }
            const ScreenImage image = Compositor(desktop_).drawArea(area, scale);
            if (!image.writePng(file)) fail(c, "cannot write " + file.string());
            return;
        }
        case Kind::expectPasteboard:
        case Kind::expectHighlight:
        case Kind::expectPill:
        case Kind::expectText: {
            std::string found;
            if (!check(c, found)) fail(c, found);
            return;
        }
    }
}

// Returns whether the expectation holds. When it does not, found receives the whole message, which
// execute() passes on to fail(); when it does, found is left as it was.
bool SessionRunner::check(const ScriptCommand& c, std::string& found) {
    using Kind = ScriptCommand::Kind;
    switch (c.kind) {
        case Kind::expectPasteboard: {
            auto text = desktop_.pasteboardString();
            // "None" means that there is no text at all: a pasteboard holding an empty string does
            // not satisfy it.
            if (c.none ? !text : text && *text == c.text) return true;
            found = "expected pasteboard " + (c.none ? std::string("none") : inQuotes(c.text)) +
                    ", found " + (text ? inQuotes(*text) : std::string("nothing"));
            return false;
        }
        case Kind::expectText: {
            std::optional<std::u16string> value;
            for (auto& app : desktop_.applications())
                walk(app->element, [&](const std::shared_ptr<SimElement>& e) {
                    // The first match in walking order wins; later elements with the same id are
                    // ignored.
                    if (value) return;
                    if (auto* native = dynamic_cast<SimTextElement*>(e.get());
                        native && native->fieldId == c.field)
                        value = native->value();
                    else if (auto* web = dynamic_cast<SimWebElement*>(e.get());
                             web && !web->domId.empty() && web->domId == c.field &&
                             web->isTextEntry())
                        value = web->value();
                });
            // Reached when no element has the id. A field that is there but empty has an empty
            // string as its value and goes on to the comparison.
            if (!value) {
                found = "no field " + inQuotes(c.field) + " on screen";
                return false;
            }
            if (toUtf8(*value) == c.text) return true;
            found = "expected field " + inQuotes(c.field) + " to hold " + inQuotes(c.text) +
                    ", found " + inQuotes(*value);
            return false;
        }
        case Kind::expectHighlight: {
            const auto screen = programScreen();
            const auto count = int(screen.highlight.size());
            // The colour matters when the script names one and there is a rectangle to carry it.
            // Expecting 0 in copy colour passes when nothing is highlighted.
            if (count == c.count && (!c.mode || count == 0 || screen.mode == c.mode)) return true;
            found = "expected " + highlightText(c.count, c.mode) + ", found " +
                    highlightText(count, screen.mode);
            return false;
        }
        case Kind::expectPill: {
            const auto screen = programScreen();
            // An expected empty text matches a pill whose label is hidden, as read() stores "" for
            // it. With no pill shown the optional is empty, which equals no text, not even "".
            if (c.none ? !screen.pill : screen.pill == c.text) return true;
            found = "expected pill " + (c.none ? std::string("none") : inQuotes(c.text)) +
                    ", found " + (screen.pill ? inQuotes(*screen.pill) : std::string("none"));
            return false;
        }
        // Kinds that execute() settles by itself have nothing to compare here.
        default:
            return true;
    }
}

ProgramScreen SessionRunner::programScreen() {
    // Pending layout is settled first, so the frames read next belong to the present state.
    desktop_.windows().layoutIfNeeded();
    return ProgramScreen::read(desktop_.windows(),
                               ScreenSpace::ofPrimary(desktop_.services().screens->screens()));
}

// ---------------------------------------------------------------------------------------------
// The hand

std::uint64_t SessionRunner::heldFlags() const {
    // Worked out afresh from the held keys, not switched on and off. If two held keys carry the
    // same flag, lifting one leaves the flag set by the other.
    std::uint64_t flags = 0;
    for (const auto& k : held_)
        flags |= k.modifierFlag;
    return flags;
}

// The hand's events all pass through here. Looking right after each one puts its effects in the
// transcript before those of the next event.
void SessionRunner::feed(Event event) {
    if (desktop_.dispatch().halted()) return;  // the program quit halfway through a gesture
    desktop_.eventStream().hardwareEvent(std::move(event));
    observe();
}

// Moves the virtual clock, so a long wait in a script costs no real waiting by itself. The look
// afterwards picks up what the passing time changed.
void SessionRunner::pause(double seconds) {
    desktop_.dispatch().advance(seconds);
    observe();
}

// The pointer is set before the event goes out, since the event gets no position here. It jumps in
// one step, unlike in a drag.
void SessionRunner::moveTo(Point p) {
    desktop_.eventStream().setPointer(p);
    feed(Event{EventType::mouseMoved});
}

void SessionRunner::press(const SimKey& key) {
    if (std::any_of(held_.begin(), held_.end(),
                    [&](const SimKey& h) { return h.code == key.code; }))
        return;
    // The list and the stream's flags change before the event is built, so its flags already
    // include the new key. With command held, pressing shift sends both flags along with shift's
    // key code.
    held_.push_back(key);
    desktop_.eventStream().setHeldFlags(heldFlags());
    Event change{EventType::flagsChanged, heldFlags()};
    change.fields[Field::keyboardEventKeycode] = key.code;
    feed(change);
}

void SessionRunner::lift(const SimKey& key) {
    auto it = std::find_if(held_.begin(), held_.end(),
                           [&](const SimKey& h) { return h.code == key.code; });
    // A key that is not down is ignored and sends no event.
    if (it == held_.end()) return;
    held_.erase(it);
    desktop_.eventStream().setHeldFlags(heldFlags());
    Event change{EventType::flagsChanged, heldFlags()};
    change.fields[Field::keyboardEventKeycode] = key.code;
    feed(change);
}

void SessionRunner::click(bool right, int count) {
    auto& dispatch = desktop_.dispatch();
    for (int i = 0; i < count; ++i) {
        if (i > 0) pause(kBetweenClicks);
        const Point at = desktop_.eventStream().pointer();
        const double now = dispatch.uptime();
        // A click continues the previous one if it is close enough in time and place, even across
        // two commands. A negative lastClickAt_ means there is nothing to continue. For a double
        // click, the second press comes 0.1 s after the first release, within 0.5 s, and gets
        // state 2.
        const bool next =
            lastClickAt_ >= 0 && now - lastClickAt_ <= kDoubleClickSeconds &&
            std::hypot(at.x - lastClickPoint_.x, at.y - lastClickPoint_.y) <= kDoubleClickDistance;
        clickState_ = next ? clickState_ + 1 : 1;
        Event down{right ? EventType::rightMouseDown : EventType::leftMouseDown};
        down.fields[Field::mouseEventClickState] = clickState_;
        feed(down);
        pause(kPressSeconds);
        // The release carries the click state of its press.
        Event up = down;
        up.type = right ? EventType::rightMouseUp : EventType::leftMouseUp;
        feed(up);
        // Time and place are taken after the release, so the gap to the next click does not
        // include how long the button was down.
        lastClickAt_ = dispatch.uptime();
        lastClickPoint_ = desktop_.eventStream().pointer();
    }
}

void SessionRunner::drag(Point to) {
    auto& stream = desktop_.eventStream();
    // The start is kept from before the press, because the loop moves the pointer and each step is
    // measured from here.
    const Point from = stream.pointer();
    Event down{EventType::leftMouseDown};
    down.fields[Field::mouseEventClickState] = 1;
    feed(down);
    for (int step = 1; step <= kDragSteps; ++step) {
        pause(kDragStepSeconds);
        // The fraction of the way covered: dragging from x 100 to x 300, step 3 gives 0.3 and x
        // 160, and step 10 gives 1, the target.
        const double f = double(step) / kDragSteps;
        stream.setPointer(Point{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        Event moved{EventType::leftMouseDragged};
        moved.fields[Field::mouseEventClickState] = 1;
        feed(moved);
    }
    Event up{EventType::leftMouseUp};
    up.fields[Field::mouseEventClickState] = 1;
    feed(up);
    // A drag is not a click to build on, so the next press counts as a first click however soon it
    // follows.
    lastClickAt_ = -1;
}

void SessionRunner::wheel(int notches) {
    // A notch away from the person is a positive line; natural scrolling turns it round, as the
    // system does before any tap sees it.
    const std::int64_t line = (notches > 0 ? 1 : -1) * (desktop_.naturalScrolling() ? -1 : 1);
    // One event goes out per notch. With natural scrolling off, 3 notches send three events of +1;
    // with it on, -2 notches send two events of +1. Zero notches send nothing.
    for (int i = 0; i < std::abs(notches); ++i) {
        if (i > 0) pause(kBetweenNotches);
        Event e{EventType::scrollWheel};
        e.fields[Field::scrollWheelEventDeltaAxis1] = line;
        e.fields[Field::scrollWheelEventPointDeltaAxis1] = line * 10;
        // Zero marks a wheel that turns in lines, as opposed to the continuous scrolling of a
        // trackpad.
        e.fields[Field::scrollWheelEventIsContinuous] = 0;
        feed(e);
    }
}

Point SessionRunner::globalInContent(const SimWindow& window, Point local) {
    // Local points are measured from the top-left corner of the content, not of the window. That
    // is why the content's height is passed along with the frame.
    const Point origin = ScreenSpace::ofPrimary(desktop_.services().screens->screens())
                             .contentTopLeft(window.frame(), window.contentHeight());
    return Point{origin.x + local.x, origin.y + local.y};
}

std::optional<Point> SessionRunner::placeOfText(const std::string& text, int nth) {
    // Matches passed so far, counted on through all windows and then through the applications, so
    // the wanted occurrence may lie in any of them.
    int seen = 0;
    // This program's windows lie over the applications' windows, the front one first.
    desktop_.windows().layoutIfNeeded();
    const auto windows = desktop_.windows().visibleWindowsBackToFront();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->contentView() || (*it)->alphaValue() <= 0.01) continue;
        SimHosting* hosting = simHosting((*it)->contentView().get());
        if (!hosting) continue;
        const auto places = hosting->placesOf(text);
        // Looking for the 3rd match with 2 in the front window, seen is 2 at the next window; one
        // match there reaches 3, and the index is 3 - 2 - 1 = 0.
        if (seen + int(places.size()) >= nth) {
            const Rect r = places[std::size_t(nth - seen - 1)].text;
            return globalInContent(**it, Point{r.midX(), r.midY()});
        }
        seen += int(places.size());
    }
    // The elements' values are UTF-16, so the text is converted once and the positions found can
    // index the layout directly.
    const std::u16string needle = toUtf16(text);
    std::optional<Point> place;
    for (auto& app : desktop_.applicationsFrontFirst()) {
        walk(app->element, [&](const std::shared_ptr<SimElement>& e) {
            if (place || seen >= nth) return;
            // Secure fields are left out, so their contents are neither found nor counted.
            if (auto* native = dynamic_cast<SimTextElement*>(e.get()); native && !native->secure) {
                const auto& value = native->value();
                // The search resumes one unit after each hit, so overlapping matches count
                // separately: "aa" occurs twice in "aaa".
                for (auto at = value.find(needle); at != std::u16string::npos;
                     at = value.find(needle, at + 1)) {
                    if (++seen < nth) continue;
                    // The middle of its piece on its first line, so that a wrapped text is hit.
                    const auto& layout = native->layout();
                    const Range& line =
                        layout.lines()[std::size_t(layout.lineForIndex(std::int64_t(at)))];
                    // A match of 6 units at 8, on a line ending at 10, is cut to 8 up to 10. The
                    // bounds of a wrapped match would span both lines, and their middle could miss
                    // the text.
                    const std::int64_t end =
                        std::min<std::int64_t>(std::int64_t(at + needle.size()), line.end());
                    const Rect r = layout.boundsOf(Range{std::int64_t(at), end - std::int64_t(at)});
                    place =
                        Point{native->frame.origin.x + r.midX(), native->frame.origin.y + r.midY()};
                    return;
                }
            } else if (auto* area = dynamic_cast<SimWebArea*>(e.get())) {
                // Every place shown on the page counts.
                const auto places = area->placesOfText(needle);
                if (seen + int(places.size()) >= nth) {
                    place = places[std::size_t(nth - seen - 1)];
                    seen = nth;
                } else {
                    seen += int(places.size());
                }
            }
        });
        // The walk itself cannot stop early, but the remaining applications can be skipped.
        if (place || seen >= nth) break;
    }
    return place;
}

// ---------------------------------------------------------------------------------------------
// The transcript

void SessionRunner::say(const std::string& line) {
    // The time is the virtual uptime in seconds, as in "12.050 menu closes". Flushing after each
    // line keeps the transcript complete up to the last line should the process end abruptly.
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", desktop_.dispatch().uptime());
    out_ << time << ' ' << line << '\n';
    out_.flush();
}

// Counts the failure and names the script's line, without stopping anything. run() turns the count
// into its last line and its result.
void SessionRunner::fail(const ScriptCommand& c, const std::string& why) {
    ++failures_;
    say("line " + std::to_string(c.line) + ": " + why);
}

// A look at an unchanged desktop prints nothing, so extra calls do no harm. When several things
// changed since the last look, the order of the sections below is the order of their lines.
void SessionRunner::observe() {
    Seen& s = *seen_;
    const bool quiet = !s.started;  // the first look only learns what is there
    s.started = true;

    // Menus and panels first: what a chosen item brings about comes after it.
    const auto& notices = desktop_.windows().notices();
    // On the quiet look the loop prints nothing, yet the count below still moves on, so older
    // notices do not turn up later. The other lists in this method work the same way.
    for (std::size_t i = s.notices; i < notices.size() && !quiet; ++i)
        say(noticeText(notices[i]));
    s.notices = notices.size();
    for (const auto& tap : desktop_.eventStream().taps()) {
        const bool live = tap->inRunLoop() && tap->isEnabled();
        // One call tells a tap seen for the first time from a known one: try_emplace leaves an
        // existing entry alone and reports whether it added one.
        auto [it, added] = s.taps.try_emplace(tap.get(), live);
        if (added && live && !quiet) say("event tap on");
        if (!added && it->second != live) {
            it->second = live;
            if (!quiet) say(live ? "event tap on again" : "event tap turned off by the system");
        }
    }
    for (const auto& item : desktop_.statusItems()) {
        // The whole state is put into one text, so a change of the icon or of any checked entry
        // shows as a single comparison and prints the full state again.
        std::string state = "status item: icon ";
        state += item->appearsDisabled ? "dimmed" : "on";
        if (item->menu)
            for (const auto& entry : item->menu->items)
                if (!entry.isSeparator && entry.state != platform::MenuItemState::off) {
                    state += ", " + inQuotes(entry.title) + " checked";
                }
        auto [it, added] = s.statusItems.try_emplace(item.get(), state);
        if ((added || it->second != state) && !quiet) say(state);
        it->second = state;
    }
    // One reading serves all comparisons below and then becomes the next baseline, so a line
    // cannot mix two moments.
    const auto screen = programScreen();
    if (!quiet) {
        if (screen.highlight != s.screen.highlight || screen.mode != s.screen.mode) {
            if (screen.highlight.empty())
                say("highlight cleared");
            else
                say((s.screen.highlight.empty() ? "highlight shown: " : "highlight changed: ") +
                    highlightText(int(screen.highlight.size()), screen.mode) + ", union " +
                    rectText(unionOf(screen.highlight)));
        }
        // The frame is compared as well, so a pill that moves without changing its text gets a new
        // line.
        if (screen.pill != s.screen.pill || screen.pillFrame != s.screen.pillFrame)
            say(screen.pill ? "pill " + inQuotes(*screen.pill) + atText(screen.pillFrame)
                            : std::string("pill gone"));
        if (screen.pastePreview != s.screen.pastePreview ||
            screen.pastePreviewFrame != s.screen.pastePreviewFrame)
            say(screen.pastePreview ? "paste preview " + inQuotes(*screen.pastePreview) +
                                          atText(screen.pastePreviewFrame)
                                    : std::string("paste preview gone"));
        // The start of the dimming is printed before the selection and its end after it, so a
        // capture reads in its natural order even when one look sees several changes.
        if (screen.captureDim && !s.screen.captureDim) say("capture dims the screens");
        if (screen.captureSelection != s.screen.captureSelection)
            say(screen.captureSelection ? "capture selection " + rectText(*screen.captureSelection)
                                        : std::string("capture selection gone"));
        if (!screen.captureDim && s.screen.captureDim) say("capture dimming ends");
        if (const auto cursor = desktop_.capture().cursor; cursor != s.cursor)
            say(cursor == platform::Cursor::crosshair ? "pointer crosshair" : "pointer arrow");
        // Windows are told apart by their titles; one that kept its title may show another page.
        auto named = [](const std::vector<ProgramWindow>& list, const std::string& title) {
            return std::find_if(list.begin(), list.end(),
                                [&](const ProgramWindow& w) { return w.title == title; });
        };
        // A minimised window is missing from the list of shown windows just like a closed one;
        // this list tells the two apart.
        auto minimized = [](const ProgramScreen& in, const std::string& title) {
            return std::find(in.minimized.begin(), in.minimized.end(), title) != in.minimized.end();
        };
        for (const auto& was : s.screen.windows)
            if (named(screen.windows, was.title) == screen.windows.end())
                say(windowText(was) +
                    (minimized(screen, was.title) ? " is minimised into the Dock" : " closes"));
        // A title missing from the last look either comes back from the Dock or opens anew. A
        // known title prints a line when its page heading changed to another one; losing the
        // heading prints nothing.
        for (const auto& now : screen.windows) {
            const auto was = named(s.screen.windows, now.title);
            if (was == s.screen.windows.end() && minimized(s.screen, now.title))
                say(windowText(now) + " comes back from the Dock" +
                    (now.page ? " at " + inQuotes(*now.page) : ""));
            else if (was == s.screen.windows.end())
                say(windowText(now) + " opens" + (now.page ? " at " + inQuotes(*now.page) : ""));
            else if (was->page != now.page && now.page)
                say(windowText(now) + " shows " + inQuotes(*now.page));
        }
    }
    // Stored after the comparisons, which still need the old state, and on the quiet look too.
    s.screen = screen;
    s.cursor = desktop_.capture().cursor;
    // A change to no front application, or to a process the desktop does not know, is remembered
    // without a line.
    if (desktop_.frontmostPid != s.front) {
        s.front = desktop_.frontmostPid;
        if (!quiet && s.front) {
            if (*s.front == desktop_.ownPid)
                say(desktop_.ownName + " comes to the front");
            else if (SimApp* app = desktop_.app(*s.front))
                say(app->name + " comes to the front");
        }
    }
    if (desktop_.terminateCount > s.quits) {
        s.quits = desktop_.terminateCount;
        if (!quiet) say(desktop_.ownName + " quits");
    }
    // The change count decides, not the text, so copying the same text again is still reported.
    if (const auto count = desktop_.pasteboardChangeCount(); count != s.pasteboardCount) {
        s.pasteboardCount = count;
        if (!quiet) {
            auto text = desktop_.pasteboardString();
            say(text ? "pasteboard: " + inQuotes(*text) : "pasteboard emptied");
        }
    }
    const auto posted = desktop_.postedEvents();
    for (std::size_t i = s.posted; i < posted.size() && !quiet; ++i) {
        const auto& p = posted[i];
        std::string line = "posted " + describe(p.event);
        if (p.event.field(Field::eventSourceUserData) != 0) line += " (tagged)";
        if (p.pid) {
            SimApp* app = desktop_.app(*p.pid);
            line += " to " + (app ? app->name : "process " + std::to_string(*p.pid));
        } else {
            line += " into the event stream";
        }
        say(line);
    }
    s.posted = posted.size();
    const auto sounds = desktop_.playedSounds();
    for (std::size_t i = s.sounds; i < sounds.size() && !quiet; ++i)
        say("sound " + sounds[i].file.filename().string());
    s.sounds = sounds.size();
    const auto haptics = desktop_.performedHaptics();
    // Indexed by the value of the haptic pattern, so the order must match the enumeration, and a
    // new pattern needs a name here.
    static const char* const patterns[] = {"generic", "alignment", "level change"};
    for (std::size_t i = s.haptics; i < haptics.size() && !quiet; ++i)
        say(std::string("haptic ") + patterns[int(haptics[i].pattern)]);
    s.haptics = haptics.size();
    if (const int beeps = desktop_.beepCount(); beeps != s.beeps) {
        // Prints one line per beep since the last look: going from 2 to 5 gives three.
        for (int i = s.beeps; i < beeps && !quiet; ++i)
            say("beep");
        s.beeps = beeps;
    }
    for (auto& app : desktop_.applications()) {
        // An application not met before starts at 0 here, so lines it has already scrolled by then
        // are reported in full.
        auto& scrolled = s.scrolls[app->pid];
        if (app->scrolledLines != scrolled && !quiet) {
            // The sign gives the direction: from 3 to 1 reads "-2 lines", from 0 to 1 reads "+1
            // line".
            const auto by = app->scrolledLines - scrolled;
            say(app->name + " receives the wheel (" + (by > 0 ? "+" : "") + std::to_string(by) +
                (std::abs(by) == 1 ? " line)" : " lines)"));
        }
        scrolled = app->scrolledLines;
        walk(app->element, [&](const std::shared_ptr<SimElement>& e) {
            std::string id;
            std::u16string value;
            Range selection;
            if (auto* native = dynamic_cast<SimTextElement*>(e.get());
                native && !native->fieldId.empty()) {
                id = native->fieldId;
                value = native->value();
                selection = native->selectedRange;
            } else if (auto* web = dynamic_cast<SimWebElement*>(e.get());
                       web && !web->domId.empty() && web->isTextEntry()) {
                id = web->domId;
                value = web->value();
                selection = web->selectedRange;
            } else {
                // Elements without an id, and web elements that take no text, are not tracked.
                return;
            }
            // A field's first appearance is stored without a line; later changes are printed. The
            // value is handled before the selection, so typed text is reported ahead of the caret
            // it moved.
            auto [v, newValue] = s.fields.try_emplace(id, value);
            if (!newValue && v->second != value && !quiet)
                say("field " + inQuotes(id) + " holds " + inQuotes(value));
            v->second = value;
            auto [r, newRange] = s.selections.try_emplace(id, selection);
            if (!newRange && r->second != selection && !quiet)
                say("field " + inQuotes(id) + " " + rangeText(selection));
            r->second = selection;
        });
    }
}

}  // namespace lv::sim
