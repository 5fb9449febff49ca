#include "Platform/Sim/Input/SimKeys.hpp"

#include <array>

#include "Platform/Events.hpp"

namespace lv::sim {

namespace {

using platform::EventFlags::alternate;
using platform::EventFlags::command;
using platform::EventFlags::control;
using platform::EventFlags::secondaryFn;
using platform::EventFlags::shift;

constexpr std::array kKeys{
    SimKey{"command", 55, command, 0},
    SimKey{"shift", 56, shift, 0},
    SimKey{"option", 58, alternate, 0},
    SimKey{"control", 59, control, 0},
    SimKey{"fn", 63, secondaryFn, 0},
    SimKey{"escape", 53, 0, 0},
    SimKey{"return", 36, 0, u'\n'},
    SimKey{"tab", 48, 0, u'\t'},
    SimKey{"space", 49, 0, u' '},
    SimKey{"delete", 51, 0, 0},
    SimKey{"a", 0, 0, u'a'},
    SimKey{"s", 1, 0, u's'},
    SimKey{"d", 2, 0, u'd'},
    SimKey{"f", 3, 0, u'f'},
    SimKey{"h", 4, 0, u'h'},
    SimKey{"g", 5, 0, u'g'},
    SimKey{"z", 6, 0, u'z'},
    SimKey{"x", 7, 0, u'x'},
    SimKey{"c", 8, 0, u'c'},
    SimKey{"v", 9, 0, u'v'},
    SimKey{"b", 11, 0, u'b'},
    SimKey{"q", 12, 0, u'q'},
    SimKey{"w", 13, 0, u'w'},
    SimKey{"e", 14, 0, u'e'},
    SimKey{"r", 15, 0, u'r'},
    SimKey{"y", 16, 0, u'y'},
    SimKey{"t", 17, 0, u't'},
    SimKey{"1", 18, 0, u'1'},
    SimKey{"2", 19, 0, u'2'},
    SimKey{"3", 20, 0, u'3'},
    SimKey{"4", 21, 0, u'4'},
    SimKey{"6", 22, 0, u'6'},
    SimKey{"5", 23, 0, u'5'},
    SimKey{"9", 25, 0, u'9'},
    SimKey{"7", 26, 0, u'7'},
    SimKey{"8", 28, 0, u'8'},
    SimKey{"0", 29, 0, u'0'},
    SimKey{"o", 31, 0, u'o'},
    SimKey{"u", 32, 0, u'u'},
    SimKey{"i", 34, 0, u'i'},
    SimKey{"p", 35, 0, u'p'},
    SimKey{"l", 37, 0, u'l'},
    SimKey{"j", 38, 0, u'j'},
    SimKey{"k", 40, 0, u'k'},
    SimKey{"n", 45, 0, u'n'},
    SimKey{"m", 46, 0, u'm'},
};

}  // namespace

std::optional<SimKey> keyNamed(std::string_view name) {
    for (const auto& key : kKeys)
        if (key.name == name) return key;
    return std::nullopt;
}

std::optional<SimKey> keyWithCode(std::uint16_t code) {
    for (const auto& key : kKeys)
        if (key.code == code) return key;
    return std::nullopt;
}

}  // namespace lv::sim
