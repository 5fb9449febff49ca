#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Sim/Input/SimKeys.hpp"

namespace lv::sim {

// One line of a session script, read and checked: a gesture of the person or a check of what
// they see.
struct ScriptCommand {
    enum class Kind {
        move,
        point,
        hold,
        release,
        key,
        click,
        drag,
        wheel,
        wait,
        menu,
        dock,
        dockMenu,
        tap,
        grant,
        revoke,
        snapshot,
        expectPasteboard,
        expectHighlight,
        expectPill,
        expectText,
        expectWindow,
    };
    Kind kind = Kind::move;
    int line = 0;
    std::string source;  // the line as written, without its comment

    std::optional<Point> to;   // move, drag to a point
    std::optional<Rect> area;  // snapshot of a part of the desktop
    std::string
        text;  // point, drag to a text, menu items, tap, grant/revoke, snapshot name, expectations
    std::string field;                // expect text: the field's id
    int count = 1;                    // the N-th place of a text, clicks, wheel notches, rectangles
    bool right = false;               // click right
    bool none = false;                // expect pill none, expect pasteboard none
    std::optional<std::string> mode;  // expect highlight: "copy" or "cut"
    std::vector<SimKey> keys;         // hold, release (empty: everything held), key
    double seconds = 0;               // wait
};

struct ScriptError {
    int line = 0;
    std::string why;
};

// Reads a whole script; the first line that cannot be read is the answer instead.
std::variant<std::vector<ScriptCommand>, ScriptError> parseSessionScript(std::string_view source);

}  // namespace lv::sim
