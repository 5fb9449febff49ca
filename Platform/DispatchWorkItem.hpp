#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "Platform/Dispatch.hpp"

namespace lv::platform {

// A block that can be cancelled before it runs: once cancelled, performing it does nothing.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}

    void perform() {
        if (!cancelled_) block_();
    }
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

    // Runs the item on `queue` after `delaySeconds`, unless it is cancelled by then.
    static void asyncAfter(DispatchQueue& queue, double delaySeconds,
                           const std::shared_ptr<DispatchWorkItem>& item) {
        queue.asyncAfter(delaySeconds, [item] { item->perform(); });
    }

private:
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace lv::platform
