#pragma once
// Clocks and periodic timers (in place of multimedia timers). A timer runs its
// callback on a thread of its own at absolute deadlines (start + n * period), so
// that lateness does not accumulate; ticks that are missed are counted, not
// run twice. Each wake-up's lateness is measured against the first deadline it
// serves, so a wake-up several periods late shows its whole lateness. Every clock sits behind an interface with a fake for tests.
// Threads are stopped cooperatively and joined, never killed.
#include "platform/export.h"
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace plat::time {

using Nanos = std::chrono::nanoseconds;

class PLATFORM_API Clock {
public:
  virtual ~Clock();
  virtual Nanos now() const = 0;                 // monotonic
  virtual void sleepUntil(Nanos deadline) = 0;   // returns at or after the deadline, or on wake()
  virtual void wake() = 0;                       // makes a sleeper return early (for stopping)
};

// The steady system clock.
PLATFORM_API std::shared_ptr<Clock> systemClock();

// A clock that moves only when a test advances it; sleepers wake when the
// time reaches their deadline.
class PLATFORM_API FakeClock : public Clock {
public:
  Nanos now() const override;
  void sleepUntil(Nanos deadline) override;
  void wake() override;
  void advance(Nanos d);
  // Waits (really) until some thread sleeps in sleepUntil with a deadline
  // still ahead of now(), that is until it is really blocked; false when the
  // limit passes first. For lock-step tests: advance, then waitForSleeper, then
  // look at what the sleeper did.
  bool waitForSleeper(std::chrono::milliseconds limit);
  // The same for several threads on one clock: until at least count of them
  // are blocked.
  bool waitForSleepers(std::size_t count, std::chrono::milliseconds limit);
private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  Nanos now_{0};
  std::multiset<Nanos> sleepers_;  // deadlines of the threads in sleepUntil
  std::uint64_t wakeGen_ = 0;
};

struct TimerStats {
  std::uint64_t ticks = 0;     // callbacks run
  std::uint64_t missed = 0;    // deadlines skipped because a wake-up came after them
  Nanos maxLate{0};            // largest wake-up lateness seen
  Nanos meanLate{0};           // mean lateness over the ticks
  Nanos p99Late{0};            // 99th percentile of the lateness, to about 1 % (below 2 ms to the microsecond)
  int policy = 0;              // scheduling policy the timer thread obtained (SCHED_OTHER, SCHED_FIFO, ...)
  int priority = 0;            // and its priority
  // Of the timer thread between its first deadline and its end (where the
  // system counts them): page faults, and times it was taken off the
  // processor against its will.
  std::uint64_t pageFaults = 0;
  std::uint64_t preemptions = 0;
};

// "SCHED_OTHER", "SCHED_FIFO", "SCHED_RR", ... for TimerStats::policy.
PLATFORM_API const char* schedulingPolicyName(int policy);

// The lateness figures of a timer: wake-ups are added one by one; the
// percentile comes from a log-linear histogram (microseconds, exact below
// 2048 us, then 128 steps per doubling), reported at the lower edge of its
// step like a latency histogram in whole microseconds. One thread adds (the
// timer's, without a lock or an allocation); others may read at any time and
// then see the figures of a moment, each one whole.
class PLATFORM_API LatenessStats {
public:
  LatenessStats();
  ~LatenessStats();
  LatenessStats(const LatenessStats&) = delete;
  LatenessStats& operator=(const LatenessStats&) = delete;
  void add(Nanos late);
  void addMissed(std::uint64_t n);
  void reset();
  // ticks, missed, maxLate, meanLate and p99Late of a TimerStats.
  void fill(TimerStats& s) const;
  Nanos percentile(double q) const;
  // Keeps the histogram in memory (where the system allows), so that adding
  // never waits for a page.
  void lockInMemory();
private:
  using Counter = std::atomic<std::uint64_t>;
  static void bump(Counter& c, std::uint64_t n) {
    c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  // The count, the missed ticks, the sum and the maximum of one moment.
  struct Figures {
    std::uint64_t ticks = 0, missed = 0, sumNs = 0;
    std::int64_t maxNs = 0;
  };
  Figures figures() const;
  std::uint64_t beginWrite();
  void endWrite(std::uint64_t seq);
  Nanos percentileOf(double q, const Figures& f) const;
  // Odd while the adding thread writes the figures: a reader reads again
  // until it has read them between two equal even values.
  std::atomic<std::uint64_t> seq_{0};
  Counter ticks_{0}, missed_{0}, sumNs_{0};
  std::atomic<std::int64_t> max_{0};
  std::unique_ptr<Counter[]> buckets_;
  bool locked_ = false;
};

// A mutex for data that a timer's thread shares with threads of lower
// priority: while a real-time thread waits for it, the thread that holds it
// runs at the waiter's priority (priority inheritance where the system has
// it), so a tick never waits for a holder that other work keeps off the
// processor. Optionally recursive; usable with std::lock_guard and
// std::unique_lock (also their timed forms).
class PLATFORM_API InheritMutex {
public:
  explicit InheritMutex(bool recursive = false);
  ~InheritMutex();
  InheritMutex(const InheritMutex&) = delete;
  InheritMutex& operator=(const InheritMutex&) = delete;
  void lock();
  bool try_lock();
  void unlock();
  template <class Rep, class Period> bool try_lock_for(std::chrono::duration<Rep, Period> d) {
    return tryLockNs(std::chrono::duration_cast<Nanos>(d).count());
  }
private:
  bool tryLockNs(std::int64_t ns);
  alignas(16) unsigned char m_[64];   // the system's mutex
};

class PLATFORM_API PeriodicTimer {
public:
  using Callback = std::function<void()>;
  PeriodicTimer();
  ~PeriodicTimer();                    // stops and joins
  // Starts the thread; realtime asks for SCHED_FIFO and falls back quietly.
  bool start(Nanos period, Callback cb, std::shared_ptr<Clock> clock = systemClock(), bool realtime = false);
  void stop();                         // cooperative; joins the thread
  // A new period for a running timer, counted from now; the thread takes it
  // at once without being stopped (the caller never waits for it).
  void setPeriod(Nanos period);
  bool running() const;
  TimerStats stats() const;
private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace plat::time
