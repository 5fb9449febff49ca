#pragma once

#include <string>
#include <vector>

#include "Accessibility/TextTarget.hpp"

namespace lv {

// The sentences collected by copy clicks, oldest first; the pasteboard gets them all together.
class MultiCollectManager {
public:
    std::vector<TextTarget> targets;

    bool contains(const TextTarget& target) const;
    void append(const TextTarget& target) { targets.push_back(target); }
    // The collected texts joined by an empty line.
    std::u16string combinedText() const;

    // Whether two targets are the same piece of text, by the most exact identity both carry:
    // their marker range, else their element and character range, else their text at the same
    // place on the screen.
    static bool isSameTarget(const TextTarget& a, const TextTarget& b);
};

}  // namespace lv
