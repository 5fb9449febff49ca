/*
 * Finds a simulated key by its script name or by its virtual key code. Both lookups scan one
 * constant table from the top and return a copy of the first row that matches, or nothing when no
 * row does. They keep no state between calls, so their order doesn't matter.
 */
#include "Platform/Sim/Input/SimKeys.hpp"

#include <array>

#include "Platform/Events.hpp"
#include "Platform/KeyCodes.hpp"

namespace lv::sim {

namespace {

namespace keyCode = platform::keyCode;
using platform::EventFlags::alternate;
using platform::EventFlags::command;
using platform::EventFlags::control;
using platform::EventFlags::secondaryFn;
using platform::EventFlags::shift;

// A modifier row carries a flag and no character, an ordinary row the reverse; "escape" and
// "delete" have neither, so they type nothing. Rows may stand in any order as long as no name or
// code repeats, since a later duplicate would never be found.
constexpr std::array kKeys{
    SimKey{"command", keyCode::command, command, 0},
    SimKey{"shift", keyCode::shift, shift, 0},
    SimKey{"option", keyCode::option, alternate, 0},
    SimKey{"control", keyCode::control, control, 0},
    SimKey{"fn", keyCode::fn, secondaryFn, 0},
    SimKey{"escape", keyCode::escape, 0, 0},
    SimKey{"return", keyCode::returnKey, 0, u'\n'},
    SimKey{"tab", keyCode::tab, 0, u'\t'},
    SimKey{"space", keyCode::space, 0, u' '},
    SimKey{"delete", keyCode::deleteKey, 0, 0},
    SimKey{"a", keyCode::a, 0, u'a'},
    SimKey{"s", keyCode::s, 0, u's'},
    SimKey{"d", keyCode::d, 0, u'd'},
    SimKey{"f", keyCode::f, 0, u'f'},
    SimKey{"h", keyCode::h, 0, u'h'},
    SimKey{"g", keyCode::g, 0, u'g'},
    SimKey{"z", keyCode::z, 0, u'z'},
    SimKey{"x", keyCode::x, 0, u'x'},
    SimKey{"c", keyCode::c, 0, u'c'},
    SimKey{"v", keyCode::v, 0, u'v'},
    SimKey{"b", keyCode::b, 0, u'b'},
    SimKey{"q", keyCode::q, 0, u'q'},
    SimKey{"w", keyCode::w, 0, u'w'},
    SimKey{"e", keyCode::e, 0, u'e'},
    SimKey{"r", keyCode::r, 0, u'r'},
    SimKey{"y", keyCode::y, 0, u'y'},
    SimKey{"t", keyCode::t, 0, u't'},
    SimKey{"1", keyCode::one, 0, u'1'},
    SimKey{"2", keyCode::two, 0, u'2'},
    SimKey{"3", keyCode::three, 0, u'3'},
    SimKey{"4", keyCode::four, 0, u'4'},
    SimKey{"6", keyCode::six, 0, u'6'},
    SimKey{"5", keyCode::five, 0, u'5'},
    SimKey{"9", keyCode::nine, 0, u'9'},
    SimKey{"7", keyCode::seven, 0, u'7'},
    SimKey{"8", keyCode::eight, 0, u'8'},
    SimKey{"0", keyCode::zero, 0, u'0'},
    SimKey{"o", keyCode::o, 0, u'o'},
    SimKey{"u", keyCode::u, 0, u'u'},
    SimKey{"i", keyCode::i, 0, u'i'},
    SimKey{"p", keyCode::p, 0, u'p'},
    SimKey{"l", keyCode::l, 0, u'l'},
    SimKey{"j", keyCode::j, 0, u'j'},
    SimKey{"k", keyCode::k, 0, u'k'},
    SimKey{"n", keyCode::n, 0, u'n'},
    SimKey{"m", keyCode::m, 0, u'm'},
};

}  // namespace

// The match is exact: "a" is found, "A" and an empty name are not. The returned name views a
// string literal, so it outlives the call.
std::optional<SimKey> keyNamed(std::string_view name) {
    for (const auto& key : kKeys)
        if (key.name == name) return key;
    return std::nullopt;
}

std::optional<SimKey> keyWithCode(std::uint16_t code) {
    for (const auto& key : kKeys)
        if (key.code == code) return key;
    // A code without a row, an arrow key's for instance, ends here, so callers must check before
    // using the key.
    return std::nullopt;
}

}  // namespace lv::sim
