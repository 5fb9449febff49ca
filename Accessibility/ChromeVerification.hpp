#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lv {

// The built-in end-to-end check of the text targeting against the fixture page open in Chrome.
namespace ChromeVerification {

// Prints one line per result through `log`; answers 0 when every fixture passes, 1 when any
// fails, 2 when the check cannot run.
std::int32_t run(const std::function<void(const std::string&)>& log = {});

}  // namespace ChromeVerification

}  // namespace lv
