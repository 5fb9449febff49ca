#pragma once

namespace lv {

// What a click does with the highlighted text: copy it, or cut it out of an editable field.
// A value-initialised mode is copy, the state before any modifier has chosen one.
enum class ActionMode { copy, cut };

}  // namespace lv
