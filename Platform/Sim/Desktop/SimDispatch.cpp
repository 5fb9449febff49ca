/*
 * Runs blocks posted to serial queues against either a virtual clock that moves only when told to,
 * or the real steady clock. A posted block waits in its queue's ready or delayed list; promoteDue
 * moves delayed blocks over as the clock reaches them, and runOne takes one off and runs it. In
 * plain virtual time the stepping thread does this for all queues through runUntilIdle and
 * advance. In real time each queue but the main one has a thread. Interleaved virtual time also
 * has threads, but turn_ lets just one of them, or the stepping thread, proceed at a time.
 */
#include "Platform/Sim/Desktop/SimDispatch.hpp"

#include "Platform/Geometry.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace lv::sim {

namespace {
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// Saturates: a delay too long to count (or not a number) is "never", a negative one "now".
std::int64_t toNanos(double seconds) {
    if (std::isnan(seconds)) return kNever;
    return toInteger(std::round(seconds * 1e9)).value_or(seconds > 0 ? kNever : -kNever);
}

// A time `seconds` after `now` (never negative), saturating at kNever.
std::int64_t nanosAfter(std::int64_t now, double seconds) {
    const std::int64_t delay = toNanos(seconds);
    // Compares before adding so the sum cannot overflow: with now at 100, a delay of kNever - 50
    // gives kNever. This needs now to be zero or more.
    return delay >= kNever - now ? kNever : now + delay;
}

// The queue whose thread is running now, in interleaved virtual time.
thread_local SimQueue* tQueue = nullptr;

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

SimQueue::SimQueue(SimDispatch& owner, std::string label)
    : owner_(owner), label_(std::move(label)) {}

SimQueue::~SimQueue() {
    stopThread();
}

// Work for a queue whose dispatcher has gone is dropped; the owner is told while the lock keeps
// it from going meanwhile.
void SimQueue::async(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (orphaned_) return;
    ready_.push_back(std::move(work));
    wake_.notify_all();
    // queueChanged takes no lock, so calling it with mutex_ held cannot deadlock.
    owner_.queueChanged();
}

void SimQueue::asyncAfter(double delaySeconds, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (orphaned_) return;
    // The order number settles equal due times. A delay of 0.005 posted at 2,000,000 ns is due at
    // 7,000,000 ns.
    delayed_.push_back({nanosAfter(owner_.nowNanos(), std::max(0.0, delaySeconds)), owner_.order_++,
                        std::move(work)});
    wake_.notify_all();
    owner_.queueChanged();
}

std::int64_t SimQueue::promoteDue(std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Blocks due at the same time keep the order they were posted in. With due times 5, 9 and 12
    // and now at 9, the first two join the end of ready_ and 12 is the answer; with none left it
    // is kNever.
    std::sort(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    std::size_t n = 0;
    while (n < delayed_.size() && delayed_[n].due <= now) {
        ready_.push_back(std::move(delayed_[n].work));
        ++n;
    }
    delayed_.erase(delayed_.begin(), delayed_.begin() + static_cast<std::ptrdiff_t>(n));
    return delayed_.empty() ? kNever : delayed_.front().due;
}

bool SimQueue::runOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        // A block that steps its own queue from inside gets false here, so no second block starts
        // within the first.
        if (ready_.empty() || running_) return false;
        work = std::move(ready_.front());
        ready_.pop_front();
        running_ = true;
    }
    // Runs without the lock, so the block may post to its own queue.
    work();
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    return true;
}

void SimQueue::startThread() {
    if (owner_.interleaved_)
        thread_ = std::thread([this] { turnLoop(); });
    else
        thread_ = std::thread([this] { threadLoop(); });
}

void SimQueue::turnLoop() {
    tQueue = this;
    for (;;) {
        {
            std::unique_lock lock(owner_.turnMutex_);
            // A turn already given comes before the stop, so giveTurn is not left waiting. A stop
            // without a turn ends the thread and leaves ready blocks unrun.
            owner_.turnChanged_.wait(lock, [&] { return owner_.turn_ == this || turnStop_; });
            if (owner_.turn_ != this) return;
            turnState_ = Turn::running;
        }
        // The block may pause and resume inside this call through yieldTurn. If nothing is ready
        // the turn is simply handed back.
        runOne();
        std::lock_guard lock(owner_.turnMutex_);
        // State and turn change under one lock, so the stepping thread sees the queue idle as soon
        // as giveTurn returns.
        turnState_ = Turn::idle;
        owner_.turn_ = nullptr;
        owner_.turnChanged_.notify_all();
    }
}

void SimQueue::stopThread() {
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_, where threadLoop checks it before waiting, so the stop cannot slip in
        // between that check and the wait.
        stopping_ = true;
    }
    wake_.notify_all();
    if (owner_.interleaved_ && thread_.joinable()) {
        // A block paused halfway ends first (the clock moves as it spends time).
        for (;;) {
            {
                std::lock_guard lock(owner_.turnMutex_);
                // A queue's own thread must not wait for itself to take a turn.
                if (turnState_ != Turn::sleeping || tQueue == this) break;
                if (wakeAt_ > owner_.virtualNanos_.load()) owner_.virtualNanos_ = wakeAt_;
            }
            // Called after the lock is released because giveTurn takes turnMutex_ too. A block may
            // pause several times, hence the loop.
            owner_.giveTurn(*this);
        }
        std::lock_guard lock(owner_.turnMutex_);
        turnStop_ = true;
        owner_.turnChanged_.notify_all();
    }
    // A thread cannot join itself. When the queue is stopped from its own thread it is detached
    // instead, since destroying a joinable std::thread ends the process.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    if (thread_.joinable()) thread_.detach();
}

void SimQueue::orphan() {
    // Comes first because the last blocks may still post; what they post is swept up by the swaps
    // below.
    stopThread();
    std::deque<std::function<void()>> ready;
    std::vector<Delayed> delayed;
    {
        std::lock_guard lock(mutex_);
        orphaned_ = true;
        ready.swap(ready_);
        delayed.swap(delayed_);
    }
    // The blocks are destroyed outside the lock: what they hold may post again on the way out.
}

void SimQueue::threadLoop() {
    for (;;) {
        std::int64_t next = promoteDue(owner_.nowNanos());
        if (runOne()) continue;
        std::unique_lock lock(mutex_);
        // Reached only once runOne finds nothing, so ready blocks run before the thread ends,
        // while delayed ones that are not yet due do not.
        if (stopping_) return;
        // Catches a block posted after runOne looked and before the lock was taken.
        if (!ready_.empty()) continue;
        if (next == kNever) {
            wake_.wait(lock);
        } else {
            const std::int64_t wait = std::max<std::int64_t>(0, next - owner_.nowNanos());
            wake_.wait_for(lock, std::chrono::nanoseconds(wait));
        }
    }
}

SimDispatch::SimDispatch(Mode mode, double startDate)
    : mode_(mode), startDate_(startDate), realStartNanos_(steadyNanos()) {
    main_ = std::make_shared<SimQueue>(*this, "com.apple.main-thread");
    registerQueue(main_);
}

SimDispatch::~SimDispatch() {
    stopQueues();
}

void SimDispatch::stopQueues() {
    // A block paused halfway would never end: it ends now, before its thread is joined.
    if (interleaved_) finishBlocksInFlight();
    // Outside the lock: the last blocks may still make or look up queues.
    for (auto& q : liveQueues())
        q->orphan();
}

// The strong references keep each queue alive while the caller works on it, without holding
// queuesMutex_. Queues that have gone are skipped.
std::vector<std::shared_ptr<SimQueue>> SimDispatch::liveQueues() {
    std::vector<std::shared_ptr<SimQueue>> live;
    std::lock_guard lock(queuesMutex_);
    for (auto& w : queues_)
        if (auto q = w.lock()) live.push_back(q);
    return live;
}

void SimDispatch::interleaveQueues() {
    if (mode_ != Mode::virtualTime || interleaved_) return;
    // Set before the threads start, because startThread picks the loop by it. Queues made later
    // get their thread in registerQueue.
    interleaved_ = true;
    for (auto& q : liveQueues())
        if (q != main_) q->startThread();
}

// Returns when the block has ended or paused. The caller must not hold turnMutex_.
void SimDispatch::giveTurn(SimQueue& queue) {
    std::unique_lock lock(turnMutex_);
    turn_ = &queue;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [&] { return turn_ == nullptr; });
}

// The caller stores wakeAt_ first: once the turn is released, the stepping thread reads it to
// decide when to resume this block.
void SimDispatch::yieldTurn(SimQueue& queue) {
    std::unique_lock lock(turnMutex_);
    queue.turnState_ = SimQueue::Turn::sleeping;
    turn_ = nullptr;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [&] { return turn_ == &queue; });
    queue.turnState_ = SimQueue::Turn::running;
}

// Picks the earliest event, moves the clock there and gives one turn, until nothing falls within
// the limit. With one queue paused until 10 ms, another block due at 5 ms and a limit of 20 ms,
// the clock goes to 5, then 10, and stays at 10.
int SimDispatch::runQueuesUntil(std::int64_t limit, bool startNew) {
    int turns = 0;
    for (;;) {
        // Paused blocks may still finish after a halt, so only calls that start new work stop
        // here.
        if (halted_ && startNew) return turns;
        // The earliest thing another queue does: resume a paused block or start a ready one.
        SimQueue* next = nullptr;
        std::int64_t at = kNever;
        const std::int64_t now = nowNanos();
        for (auto& q : liveQueues()) {
            if (q == main_) continue;
            std::int64_t when = kNever;
            SimQueue::Turn state;
            std::int64_t wake;
            {
                std::lock_guard lock(turnMutex_);
                state = q->turnState_;
                wake = q->wakeAt_;
            }
            if (state == SimQueue::Turn::sleeping) {
                when = wake;
            } else if (state == SimQueue::Turn::idle && startNew) {
                const std::int64_t due = q->promoteDue(now);
                std::lock_guard lock(q->mutex_);
                when = !q->ready_.empty() ? now : due;
            }
            // Strictly less, so on a tie the queue registered first goes, and an event at kNever
            // is not picked.
            if (when < at) {
                at = when;
                next = q.get();
            }
        }
        if (!next || at > limit) return turns;
        if (at > now) virtualNanos_ = at;
        // The clock may just have moved, so a block that became due must reach ready_ before its
        // thread looks.
        if (startNew) next->promoteDue(nowNanos());
        giveTurn(*next);
        ++turns;
        if (afterEachBlock) afterEachBlock();
    }
}

void SimDispatch::finishBlocksInFlight() {
    runQueuesUntil(kNever, false);
}

// Blocks that are already ready do not count, so advance calls this after runUntilIdle. As a side
// effect it promotes what is due.
std::int64_t SimDispatch::nextDueNanos() {
    std::int64_t next = kNever;
    for (auto& q : liveQueues()) {
        next = std::min(next, q->promoteDue(nowNanos()));
        if (interleaved_ && q != main_) {
            std::lock_guard lock(turnMutex_);
            if (q->turnState_ == SimQueue::Turn::sleeping) next = std::min(next, q->wakeAt_);
        }
    }
    return next;
}

void SimDispatch::registerQueue(const std::shared_ptr<SimQueue>& q) {
    {
        std::lock_guard lock(queuesMutex_);
        // Holds the queue weakly: a serial queue lives as long as its users keep it, while
        // globals_ and main_ own theirs.
        queues_.push_back(q);
    }
    if ((mode_ == Mode::realTime || interleaved_) && q != main_) q->startThread();
}

std::shared_ptr<platform::DispatchQueue> SimDispatch::makeSerialQueue(std::string label,
                                                                      platform::QualityOfService) {
    auto q = std::make_shared<SimQueue>(*this, std::move(label));
    registerQueue(q);
    return q;
}

platform::DispatchQueue& SimDispatch::globalQueue(platform::QualityOfService qos) {
    std::shared_ptr<SimQueue> q;
    {
        std::lock_guard lock(queuesMutex_);
        auto it = globals_.find(qos);
        if (it != globals_.end()) return *it->second;
        q = std::make_shared<SimQueue>(*this, "com.apple.root.global");
        // Looked up and stored under one lock, so two callers get the same queue for a quality of
        // service.
        globals_[qos] = q;
    }
    // Outside the block above because registerQueue takes queuesMutex_ itself.
    registerQueue(q);
    return *q;
}

namespace {
class SimTimer : public platform::Timer {
public:
    void invalidate() override { valid_ = false; }
    bool isValid() const override { return valid_; }

private:
    std::atomic<bool> valid_{true};
};
}  // namespace

std::shared_ptr<platform::Timer> SimDispatch::scheduledTimer(double interval, bool repeats,
                                                             std::function<void()> block) {
    // The queued block knows the timer only weakly, so the caller must keep the returned pointer:
    // dropping it stops the firings.
    auto timer = std::make_shared<SimTimer>();
    std::weak_ptr<SimTimer> weak = timer;
    auto fire = std::make_shared<std::function<void()>>();
    // Only the queued block holds the firing block, which refers to itself weakly: a timer whose
    // next firing never runs (its dispatcher went first) leaves nothing behind.
    std::weak_ptr<std::function<void()>> self = fire;
    *fire = [this, weak, interval, repeats, block = std::move(block), self] {
        auto t = weak.lock();
        if (!t || !t->isValid()) return;
        // Invalidated before the block runs, so a one-shot timer already reads as invalid inside
        // it.
        if (!repeats) t->invalidate();
        block();
        // Checked after the block, which may invalidate its own timer. The interval counts from
        // the block's end: at 1 s, with a block that spends 0.2 s, firings come at 1.0 and 2.2.
        if (repeats && t->isValid())
            if (auto f = self.lock()) main_->asyncAfter(interval, [f] { (*f)(); });
    };
    main_->asyncAfter(interval, [f = fire] { (*f)(); });
    return timer;
}

std::int64_t SimDispatch::nowNanos() {
    if (mode_ == Mode::virtualTime) return virtualNanos_.load();
    return steadyNanos() - realStartNanos_;
}

double SimDispatch::uptime() {
    return static_cast<double>(nowNanos()) / 1e9;
}

double SimDispatch::currentDate() {
    return startDate_ + uptime();
}

void SimDispatch::sleep(double seconds) {
    if (mode_ == Mode::virtualTime) {
        spendTime(seconds);  // the sleeping thread's time passes; nothing else runs meanwhile
    } else if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

void SimDispatch::spendTime(double seconds) {
    if (mode_ == Mode::virtualTime && seconds > 0 && interleaved_) {
        const std::int64_t now = virtualNanos_.load();
        // At least one nanosecond passes: 1e-10 seconds rounds to 0, so the second term, now + 1,
        // wins.
        const std::int64_t until = std::max(nanosAfter(now, seconds), nanosAfter(now, 1e-9));
        if (tQueue && &tQueue->owner_ == this) {
            // This block pauses; the others go on until its time comes.
            {
                std::lock_guard lock(turnMutex_);
                tQueue->wakeAt_ = until;
            }
            yieldTurn(*tQueue);
            return;
        }
        // The main thread is busy meanwhile; the other queues are not.
        runQueuesUntil(until);
        // The queues may have run dry early, leaving the clock short of the time spent.
        if (virtualNanos_.load() < until) virtualNanos_ = until;
        return;
    }
    if (mode_ == Mode::virtualTime && seconds > 0) {
        // At least a nanosecond passes, and the clock stops at "never".
        std::int64_t now = virtualNanos_.load();
        // A failed exchange reloads now, so the new time is worked out again from the clock as it
        // stands.
        while (!virtualNanos_.compare_exchange_weak(
            now, std::max(nanosAfter(now, seconds), nanosAfter(now, 1e-9)))) {
        }
    }
}

int SimDispatch::runUntilIdle() {
    int count = 0;
    if (halted_) return 0;
    if (interleaved_) {
        // The other queues run on their threads, in turn; the main queue here.
        for (;;) {
            // The limit is the present, so this starts or resumes what is due without moving the
            // clock.
            int ran = runQueuesUntil(nowNanos());
            main_->promoteDue(nowNanos());
            while (!halted_ && main_->runOne()) {
                ++ran;
                if (afterEachBlock) afterEachBlock();
            }
            count += ran;
            if (ran == 0) return count;
        }
    }
    // Goes round again after any block ran, since it may have posted to a queue already passed or
    // made one that is not in this round's list.
    for (;;) {
        std::vector<std::shared_ptr<SimQueue>> live;
        {
            std::lock_guard lock(queuesMutex_);
            for (auto& w : queues_)
                if (auto q = w.lock()) live.push_back(q);
        }
        bool ranAny = false;
        const std::int64_t now = nowNanos();
        for (auto& q : live) {
            q->promoteDue(now);
            while (q->runOne()) {
                ++count;
                ranAny = true;
                if (afterEachBlock) afterEachBlock();
            }
        }
        if (!ranAny) return count;
    }
}

// Jumps from one due time to the next, so blocks see the time they were due at. If a block due at
// 1 s posts another for 1 s later, advancing 2.5 s from 0 runs them at 1 and 2 and ends at 2.5.
void SimDispatch::advance(double seconds) {
    if (halted_) return;
    const std::int64_t target = nanosAfter(nowNanos(), seconds);
    for (;;) {
        runUntilIdle();
        const std::int64_t next = nextDueNanos();
        if (next > target || halted_) break;
        if (next > nowNanos()) virtualNanos_ = next;
    }
    if (halted_) return;
    // Blocks that spend time may have carried the clock past the target; it is not set back.
    if (target > nowNanos()) virtualNanos_ = target;
    runUntilIdle();
}

void SimDispatch::queueChanged() {
    // Called with the posting queue's mutex_ held, so it must not lock a queue.
    if (mode_ == Mode::realTime) main_->wake_.notify_all();
}

void SimDispatch::runMainLoop() {
    // Clears an earlier stop, so only one requested after this point ends the loop.
    mainLoopStop_ = false;
    while (!mainLoopStop_ && !(stopSignal && stopSignal->load())) {
        const std::int64_t next = main_->promoteDue(nowNanos());
        if (main_->runOne()) continue;
        std::unique_lock lock(main_->mutex_);
        if (mainLoopStop_ || !main_->ready_.empty()) continue;
        // Waits last 50 ms at most, because a signal handler can set stopSignal but cannot notify
        // the condition variable. With a block due in 120 ms the loop wakes, finds nothing to run
        // and waits again.
        const std::int64_t cap = 50'000'000;
        const std::int64_t wait =
            next == kNever ? cap : std::clamp<std::int64_t>(next - nowNanos(), 0, cap);
        main_->wake_.wait_for(lock, std::chrono::nanoseconds(wait));
    }
}

bool SimDispatch::runMainQueueUntil(const std::function<bool()>& done, double timeoutSeconds) {
    // Real time in both modes, so a virtual clock that stands still cannot hold up the timeout.
    const std::int64_t deadline = steadyNanos() + toNanos(timeoutSeconds);
    while (!done()) {
        if (steadyNanos() > deadline) return false;
        main_->promoteDue(nowNanos());
        if (main_->runOne()) continue;
        std::unique_lock lock(main_->mutex_);
        if (!main_->ready_.empty()) continue;
        // Short waits, because done may depend on something that does not wake this queue.
        main_->wake_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

void SimDispatch::stopMainLoop() {
    mainLoopStop_ = true;
    // If the loop misses this call, it sees the flag when its capped wait ends.
    main_->wake_.notify_all();
}

}  // namespace lv::sim
