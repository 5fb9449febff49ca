/*
 * Keeps a simulated pasteboard in memory and reaches it from two sides: through the platform
 * interface, and through SimDesktop's own methods. The items and the change count live in
 * SimDesktop, and both sides hold pasteboardMutex_ while they touch them, so contents and count
 * change together. The nested class has only a reference to the desktop, which must outlive it.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"

#include "Platform/Sim/Text/Unicode.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lv::sim {

// The general pasteboard: typed items and a change count.

class SimDesktop::Pasteboard : public platform::Pasteboard {
public:
    explicit Pasteboard(SimDesktop& d) : d_(d) {}
    // The count rises even when there was nothing to clear, and the new value is the answer: at 4,
    // this returns 5. pasteboardRefusesWrites does not hold it back.
    std::int64_t clearContents() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        d_.pasteboard_.clear();
        return ++d_.pasteboardChangeCount_;
    }
    // Like the real one, a string written after other contents joins the first item.
    bool setString(const std::string& text) override {
        std::lock_guard lock(d_.pasteboardMutex_);
        if (d_.pasteboardRefusesWrites) return false;
        if (d_.pasteboard_.empty()) d_.pasteboard_.emplace_back();
        // Replaces a string the first item already has and leaves its other types alone.
        d_.pasteboard_.front().data[platform::PasteboardType::string] = text;
        ++d_.pasteboardChangeCount_;
        return true;
    }
    std::optional<std::string> string() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        return stringOf(d_.pasteboard_);
    }
    std::vector<platform::PasteboardItem> items() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        return d_.pasteboard_;
    }
    bool writeItems(const std::vector<platform::PasteboardItem>& items) override {
        std::lock_guard lock(d_.pasteboardMutex_);
        if (d_.pasteboardRefusesWrites) return false;
        // Appends, so two items written after one make three; an empty list still raises the
        // count.
        d_.pasteboard_.insert(d_.pasteboard_.end(), items.begin(), items.end());
        ++d_.pasteboardChangeCount_;
        return true;
    }
    // Takes no lock, so callers must hold pasteboardMutex_. Items without a string are skipped.
    static std::optional<std::string> stringOf(const std::vector<platform::PasteboardItem>& items) {
        for (const auto& item : items)
            if (auto it = item.data.find(platform::PasteboardType::string); it != item.data.end())
                return it->second;
        return std::nullopt;
    }
    std::int64_t changeCount() override {
        std::lock_guard lock(d_.pasteboardMutex_);
        return d_.pasteboardChangeCount_;
    }

private:
    SimDesktop& d_;
};

std::unique_ptr<platform::Pasteboard> SimDesktop::makePasteboard(SimDesktop& d) {
    return std::make_unique<Pasteboard>(d);
}

std::optional<std::string> SimDesktop::pasteboardString() const {
    std::lock_guard lock(pasteboardMutex_);
    return Pasteboard::stringOf(pasteboard_);
}

void SimDesktop::setPasteboardString(std::optional<std::string> text) {
    std::vector<platform::PasteboardItem> items;
    // Without text the list stays empty, which empties the pasteboard.
    if (text) items.push_back({{{platform::PasteboardType::string, std::move(*text)}}});
    setPasteboardItems(std::move(items));
}

std::vector<platform::PasteboardItem> SimDesktop::pasteboardItems() const {
    std::lock_guard lock(pasteboardMutex_);
    return pasteboard_;
}

// Replaces the contents with a single step of the count, whatever pasteboardRefusesWrites says.
void SimDesktop::setPasteboardItems(std::vector<platform::PasteboardItem> items) {
    std::lock_guard lock(pasteboardMutex_);
    pasteboard_ = std::move(items);
    ++pasteboardChangeCount_;
}

std::int64_t SimDesktop::pasteboardChangeCount() const {
    std::lock_guard lock(pasteboardMutex_);
    return pasteboardChangeCount_;
}

}  // namespace lv::sim
