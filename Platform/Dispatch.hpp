#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lv::platform {

enum class QualityOfService { userInteractive, userInitiated, standard, utility, background };

// A queue of blocks. Serial queues run one block at a time, in submission order.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> work) = 0;
    virtual void asyncAfter(double delaySeconds, std::function<void()> work) = 0;
    virtual const std::string& label() const = 0;
};

// A timer on the main run loop; its owner invalidates it when it stops.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

class Dispatch {
public:
    virtual ~Dispatch() = default;
    virtual DispatchQueue& mainQueue() = 0;
    virtual std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label,
                                                           QualityOfService qos) = 0;
    virtual DispatchQueue& globalQueue(QualityOfService qos) = 0;
    virtual std::shared_ptr<Timer> scheduledTimer(double intervalSeconds, bool repeats,
                                                  std::function<void()> block) = 0;

    // Seconds since the system started; never goes backwards.
    virtual double uptime() = 0;
    // Wall-clock time in seconds since 1970-01-01 UTC.
    virtual double currentDate() = 0;
    // Blocks the calling thread for a while.
    virtual void sleep(double seconds) = 0;
};

}  // namespace lv::platform
