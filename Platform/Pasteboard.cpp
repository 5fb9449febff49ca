/*
 * Clears before writing saved items, because writeItems appends to present ones.
 */
#include "Platform/Pasteboard.hpp"

namespace lv::platform {

bool Pasteboard::restore(const std::vector<PasteboardItem>& saved) {
    clearContents();
    return saved.empty() || writeItems(saved);
}

}  // namespace lv::platform
