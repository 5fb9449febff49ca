#pragma once

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Dispatch.hpp"

namespace lv::sim {

class SimDispatch;

// A serial queue of the simulated system. In virtual time its blocks run only when the test
// steps the dispatcher; in real time a thread of its own drains it (the main queue is drained
// by runMainLoop on the thread that calls it).
class SimQueue : public platform::DispatchQueue, public std::enable_shared_from_this<SimQueue> {
public:
    SimQueue(SimDispatch& owner, std::string label);
    ~SimQueue() override;

    void async(std::function<void()> work) override;
    void asyncAfter(double delaySeconds, std::function<void()> work) override;
    const std::string& label() const override { return label_; }

private:
    friend class SimDispatch;
    struct Delayed {
        std::int64_t due;  // nanoseconds of uptime
        std::uint64_t order;
        std::function<void()> work;
    };

    // Moves delayed blocks that are due at `now` to the ready list; answers the next due time.
    std::int64_t promoteDue(std::int64_t now);
    bool runOne();  // runs one ready block; false when none was ready
    void startThread();
    // Lets the thread finish the blocks that are ready, then joins it.
    void stopThread();
    // Stops the queue for good as its dispatcher goes: pending work is dropped, later work too.
    void orphan();
    void threadLoop();
    // Interleaved virtual time: the thread runs a block only while it holds the turn.
    void turnLoop();

    SimDispatch& owner_;
    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> ready_;
    std::vector<Delayed> delayed_;
    std::thread thread_;
    bool stopping_ = false;
    bool running_ = false;  // a block is executing (keeps the queue serial)
    bool orphaned_ = false;
    // Interleaved virtual time, guarded by the dispatcher's turn lock.
    enum class Turn { idle, running, sleeping };
    Turn turnState_ = Turn::idle;
    std::int64_t wakeAt_ = 0;
    bool turnStop_ = false;
};

class SimDispatch : public platform::Dispatch {
public:
    enum class Mode { virtualTime, realTime };
    explicit SimDispatch(Mode mode, double startDate = 1'797'379'200.0 /* 2026-12-16 */);
    ~SimDispatch() override;

    platform::DispatchQueue& mainQueue() override { return *main_; }
    std::shared_ptr<platform::DispatchQueue> makeSerialQueue(
        std::string label, platform::QualityOfService qos) override;
    platform::DispatchQueue& globalQueue(platform::QualityOfService qos) override;
    std::shared_ptr<platform::Timer> scheduledTimer(double intervalSeconds, bool repeats,
                                                    std::function<void()> block) override;
    double uptime() override;
    std::int64_t nowNanos();
    double currentDate() override;
    void sleep(double seconds) override;

    Mode mode() const { return mode_; }

    // Virtual time: called on the stepping thread after every block that runs (a session
    // script's transcript watches the screen with it).
    std::function<void()> afterEachBlock;

    // Virtual time: runs every block that is ready now, on the calling thread, until none is left.
    // Answers the number of blocks run.
    int runUntilIdle();
    // Virtual time: moves the clock forward, running each delayed block at its due time.
    void advance(double seconds);
    // Moves the virtual clock without running anything (an accessibility call that takes time).
    void spendTime(double seconds);

    // Virtual time with queues interleaved: every queue but the main queue runs its blocks on a
    // thread of its own, one thread at a time, in the order of the clock. A block that spends
    // time (an accessibility call's latency, a bounded wait) pauses there, and the main queue,
    // the other queues and whoever steps the clock go on meanwhile, as on real threads: a key
    // released 5 ms into a 10 ms lookup lands while the lookup still runs. Without it a block
    // runs whole when it is stepped. Switched on before the program starts.
    void interleaveQueues();
    bool interleaved() const { return interleaved_; }
    // Interleaved: lets every block that has begun run to its end (the clock moves as it spends
    // time); nothing new starts.
    void finishBlocksInFlight();

    // Virtual time: the process has ended; nothing more runs and the clock stands (blocks in
    // flight may still be finished, unseen).
    void halt() { halted_ = true; }
    bool halted() const { return halted_; }

    // Stops and joins every queue's thread; queues that outlive the dispatcher (the logger's, held
    // for the whole process) drop their work from then on instead of reaching it.
    void stopQueues();

    // Real time: drains the main queue on this thread until stopMainLoop is called.
    void runMainLoop();
    // Drains the main queue on this thread, and nothing else, until `done` answers true or the
    // timeout (real seconds) passes; answers whether `done` came true.
    bool runMainQueueUntil(const std::function<bool()>& done, double timeoutSeconds);
    void stopMainLoop();
    // Real time: the main loop also ends once this flag (set by a signal handler) is set.
    const std::atomic<int>* stopSignal = nullptr;

private:
    friend class SimQueue;
    void registerQueue(const std::shared_ptr<SimQueue>& q);
    void queueChanged();
    std::vector<std::shared_ptr<SimQueue>> liveQueues();
    // Interleaved: runs the other queues' blocks and resumes their paused ones, in the order of
    // the clock, up to `limit`; answers how many turns were taken.
    int runQueuesUntil(std::int64_t limit, bool startNew = true);
    void giveTurn(SimQueue& queue);   // on the stepping thread: until the queue hands it back
    void yieldTurn(SimQueue& queue);  // on the queue's thread: until it is given back
    std::int64_t nextDueNanos();

    Mode mode_;
    double startDate_;
    std::atomic<std::int64_t> virtualNanos_{0};
    std::int64_t realStartNanos_;
    std::mutex queuesMutex_;
    std::vector<std::weak_ptr<SimQueue>> queues_;
    std::shared_ptr<SimQueue> main_;
    std::map<platform::QualityOfService, std::shared_ptr<SimQueue>> globals_;
    std::atomic<std::uint64_t> order_{0};
    std::atomic<bool> mainLoopStop_{false};
    bool interleaved_ = false;
    std::atomic<bool> halted_{false};
    std::mutex turnMutex_;
    std::condition_variable turnChanged_;
    SimQueue* turn_ = nullptr;  // the queue whose thread runs now; none: the stepping thread
};

}  // namespace lv::sim
