// Clocks and periodic timers on absolute deadlines.
#include "platform/timer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <thread>

#include <pthread.h>
#ifdef __linux__
#include <climits>
#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <sched.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>

namespace plat::time {

Clock::~Clock() = default;

namespace {

// The steady clock; each instance has its own wake-up so that stopping one
// timer does not disturb others. On Linux the sleeper waits on a futex with
// an absolute deadline of the monotonic clock (that of steady_clock): one
// system call per sleep and no lock that a waking thread could hold while
// the timer's deadline passes.
class SystemClock : public Clock {
public:
  Nanos now() const override {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
  }
#ifdef __linux__
  void sleepUntil(Nanos deadline) override {
    const std::uint32_t gen = gen_.load(std::memory_order_acquire);
    if (deadline < Nanos::zero()) deadline = Nanos::zero();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(deadline.count() % 1000000000);
    while (gen_.load(std::memory_order_acquire) == gen) {
      // FUTEX_WAIT_BITSET takes an absolute time of CLOCK_MONOTONIC.
      long r = ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&gen_), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
                         gen, &ts, nullptr, FUTEX_BITSET_MATCH_ANY);
      if (r == -1 && errno == ETIMEDOUT) return;
      if (r == -1 && errno != EINTR && errno != EAGAIN) {
        // No futex: the portable wait.
        std::unique_lock<std::mutex> lk(mu_);
        std::chrono::steady_clock::time_point tp{std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)};
        cv_.wait_until(lk, tp, [&] { return gen_.load() != gen || std::chrono::steady_clock::now() >= tp; });
        return;
      }
      if (now() >= deadline) return;
    }
  }
  void wake() override {
    gen_.fetch_add(1, std::memory_order_acq_rel);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&gen_), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT32_MAX, nullptr,
              nullptr, 0);
    std::lock_guard<std::mutex> lk(mu_);
    cv_.notify_all();
  }
#else
  void sleepUntil(Nanos deadline) override {
    std::unique_lock<std::mutex> lk(mu_);
    const std::uint32_t gen = gen_.load();
    std::chrono::steady_clock::time_point tp{std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)};
    cv_.wait_until(lk, tp, [&] { return gen_.load() != gen || std::chrono::steady_clock::now() >= tp; });
  }
  void wake() override {
    std::lock_guard<std::mutex> lk(mu_);
    gen_.fetch_add(1);
    cv_.notify_all();
  }
#endif
private:
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  std::atomic<std::uint32_t> gen_{0};
  std::mutex mu_;
  std::condition_variable cv_;
};

} // namespace

std::shared_ptr<Clock> systemClock() { return std::make_shared<SystemClock>(); }

Nanos FakeClock::now() const {
  std::lock_guard<std::mutex> lk(mu_);
  return now_;
}

void FakeClock::sleepUntil(Nanos deadline) {
  std::unique_lock<std::mutex> lk(mu_);
  std::uint64_t gen = wakeGen_;
  auto it = sleepers_.insert(deadline);
  cv_.notify_all();  // for waitForSleeper
  cv_.wait(lk, [&] { return now_ >= deadline || wakeGen_ != gen; });
  sleepers_.erase(it);
}

void FakeClock::wake() {
  std::lock_guard<std::mutex> lk(mu_);
  ++wakeGen_;
  cv_.notify_all();
}

void FakeClock::advance(Nanos d) {
  std::lock_guard<std::mutex> lk(mu_);
  now_ += d;
  cv_.notify_all();
}

bool FakeClock::waitForSleeper(std::chrono::milliseconds limit) { return waitForSleepers(1, limit); }

bool FakeClock::waitForSleepers(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, limit, [&] {
    return std::size_t(std::distance(sleepers_.upper_bound(now_), sleepers_.end())) >= count;
  });
}

namespace {

// The lateness histogram: one bucket per microsecond below 2048 us, then 128
// per doubling up to 2^34 us; later values share the last bucket.
constexpr std::uint64_t kLinear = 2048;
constexpr int kSubBits = 7;
constexpr int kFirstExp = 11, kLastExp = 34;
constexpr std::size_t kBuckets = kLinear + std::size_t(kLastExp - kFirstExp + 1) * (1u << kSubBits);

std::size_t bucketOf(std::uint64_t us) {
  if (us < kLinear) return std::size_t(us);
  int e = std::bit_width(us) - 1;
  if (e > kLastExp) return kBuckets - 1;
  std::uint64_t sub = (us >> (e - kSubBits)) & ((1u << kSubBits) - 1);
  return std::size_t(kLinear + std::uint64_t(e - kFirstExp) * (1u << kSubBits) + sub);
}

std::uint64_t lowerEdgeUs(std::size_t idx) {
  if (idx < kLinear) return idx;
  std::size_t k = idx - kLinear;
  int e = kFirstExp + int(k >> kSubBits);
  std::uint64_t sub = k & ((1u << kSubBits) - 1);
  return ((std::uint64_t(1) << kSubBits) + sub) << (e - kSubBits);
}

} // namespace

const char* schedulingPolicyName(int policy) {
  switch (policy) {
  case SCHED_OTHER: return "SCHED_OTHER";
  case SCHED_FIFO: return "SCHED_FIFO";
  case SCHED_RR: return "SCHED_RR";
#ifdef SCHED_BATCH
  case SCHED_BATCH: return "SCHED_BATCH";
#endif
#ifdef SCHED_IDLE
  case SCHED_IDLE: return "SCHED_IDLE";
#endif
  default: return "unknown";
  }
}

LatenessStats::LatenessStats() : buckets_(new Counter[kBuckets]) { reset(); }

LatenessStats::~LatenessStats() {
  if (locked_) (void)::munlock(buckets_.get(), kBuckets * sizeof(Counter));
}

void LatenessStats::lockInMemory() {
  if (!locked_) locked_ = ::mlock(buckets_.get(), kBuckets * sizeof(Counter)) == 0;
}

void LatenessStats::add(Nanos late) {
  if (late < Nanos::zero()) late = Nanos::zero();
  const auto ns = std::uint64_t(late.count());
  const std::uint64_t seq = beginWrite();
  bump(sumNs_, ns);
  if (late.count() > max_.load(std::memory_order_relaxed)) max_.store(late.count(), std::memory_order_relaxed);
  bump(buckets_[bucketOf(ns / 1000)], 1);
  bump(ticks_, 1);
  endWrite(seq);
}

void LatenessStats::addMissed(std::uint64_t n) {
  const std::uint64_t seq = beginWrite();
  bump(missed_, n);
  endWrite(seq);
}

std::uint64_t LatenessStats::beginWrite() {
  const std::uint64_t seq = seq_.load(std::memory_order_relaxed);
  seq_.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  return seq;
}

void LatenessStats::endWrite(std::uint64_t seq) { seq_.store(seq + 2, std::memory_order_release); }

void LatenessStats::reset() {
  seq_ = 0;
  ticks_ = 0;
  missed_ = 0;
  sumNs_ = 0;
  max_ = 0;
  for (std::size_t i = 0; i < kBuckets; ++i) buckets_[i].store(0, std::memory_order_relaxed);
}

LatenessStats::Figures LatenessStats::figures() const {
  // The adder writes a handful of words per tick, so a retry is rare and
  // short; yielding lets an adder of the same processor finish.
  for (;;) {
    const std::uint64_t before = seq_.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      Figures f;
      f.ticks = ticks_.load(std::memory_order_relaxed);
      f.missed = missed_.load(std::memory_order_relaxed);
      f.sumNs = sumNs_.load(std::memory_order_relaxed);
      f.maxNs = max_.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (seq_.load(std::memory_order_relaxed) == before) return f;
    }
    std::this_thread::yield();
  }
}

Nanos LatenessStats::percentileOf(double q, const Figures& f) const {
  // The buckets may already hold samples added after the figures were read;
  // the rank comes from the figures' count and the result never exceeds
  // their maximum, so the percentile stays within the figures it is told with.
  const Nanos mx{f.maxNs};
  if (f.ticks == 0) return Nanos::zero();
  q = std::clamp(q, 0.0, 1.0);
  auto rank = std::uint64_t(std::ceil(q * double(f.ticks) - 1e-9));  // 0.99 * 100 is 99, not 100
  rank = std::clamp<std::uint64_t>(rank, 1, f.ticks);
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < kBuckets; ++i) {
    acc += buckets_[i].load(std::memory_order_relaxed);
    if (acc >= rank) return std::min(mx, Nanos(std::int64_t(lowerEdgeUs(i) * 1000)));
  }
  return mx;
}

Nanos LatenessStats::percentile(double q) const { return percentileOf(q, figures()); }

void LatenessStats::fill(TimerStats& s) const {
  const Figures f = figures();
  s.ticks = f.ticks;
  s.missed = f.missed;
  s.maxLate = Nanos(f.maxNs);
  s.meanLate = f.ticks ? Nanos(std::int64_t(f.sumNs / f.ticks)) : Nanos::zero();
  s.p99Late = percentileOf(0.99, f);
}

namespace {

// The stack a timer thread keeps in memory: its loop, the clock and the
// callback (the software PLC's run step) run within it.
constexpr std::size_t kLockedStack = 64 * 1024;

// Touches the stack below the caller's frame and locks it where the system
// allows: a tick never waits for a page of its own stack. Gives the locked
// range (empty when locking was refused; the pages are touched anyway).
[[gnu::noinline]] std::pair<void*, std::size_t> holdStack() {
  volatile unsigned char pad[kLockedStack];
  for (std::size_t i = 0; i < kLockedStack; i += 256) pad[i] = 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return {nullptr, 0};
  auto lo = reinterpret_cast<std::uintptr_t>(&pad[0]) & ~std::uintptr_t(page - 1);
  const std::size_t len = kLockedStack - std::size_t(page);
  lo += std::uintptr_t(page);   // the locked range lies inside the touched one
  void* at = reinterpret_cast<void*>(lo);
  if (::mlock(at, len) != 0) return {nullptr, 0};
  return {at, len};
}

struct Usage {
  std::uint64_t faults = 0, preemptions = 0;
};
Usage threadUsage() {
  Usage u;
#ifdef RUSAGE_THREAD
  rusage r{};
  if (::getrusage(RUSAGE_THREAD, &r) == 0) {
    u.faults = std::uint64_t(r.ru_minflt) + std::uint64_t(r.ru_majflt);
    u.preemptions = std::uint64_t(r.ru_nivcsw);
  }
#endif
  return u;
}

// While a real-time timer runs, the processors are asked not to sleep so
// deeply that waking takes longer than the lateness a tick can bear (a power
// management latency request of 0 us, held as long as the file stays open;
// the counterpart of raising the system's timer resolution). Quietly nothing
// where the system refuses it.
class WakeLatencyRequest {
public:
  WakeLatencyRequest() {
#ifdef __linux__
    fd_ = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    const std::int32_t us = 0;
    if (::write(fd_, &us, sizeof us) != static_cast<ssize_t>(sizeof us)) {
      ::close(fd_);
      fd_ = -1;
    }
#endif
  }
  ~WakeLatencyRequest() {
    if (fd_ >= 0) ::close(fd_);
  }
  WakeLatencyRequest(const WakeLatencyRequest&) = delete;
  WakeLatencyRequest& operator=(const WakeLatencyRequest&) = delete;
private:
  int fd_ = -1;
};

} // namespace

// ---- mutex with priority inheritance ----------------------------------------

namespace {
pthread_mutex_t* pm(unsigned char* m) { return reinterpret_cast<pthread_mutex_t*>(m); }
}

InheritMutex::InheritMutex(bool recursive) {
  static_assert(sizeof(pthread_mutex_t) <= sizeof(m_));
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  if (recursive) pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
#if defined(_POSIX_THREAD_PRIO_INHERIT) && _POSIX_THREAD_PRIO_INHERIT > 0
  (void)pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);   // a plain mutex where refused
#endif
  if (pthread_mutex_init(pm(m_), &a) != 0) {
    pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_NONE);
    pthread_mutex_init(pm(m_), &a);
  }
  pthread_mutexattr_destroy(&a);
}

InheritMutex::~InheritMutex() { pthread_mutex_destroy(pm(m_)); }

void InheritMutex::lock() {
  if (int e = pthread_mutex_lock(pm(m_)); e != 0) throw std::system_error(e, std::generic_category(), "mutex");
}

bool InheritMutex::try_lock() { return pthread_mutex_trylock(pm(m_)) == 0; }

void InheritMutex::unlock() { pthread_mutex_unlock(pm(m_)); }

bool InheritMutex::tryLockNs(std::int64_t ns) {
  if (pthread_mutex_trylock(pm(m_)) == 0) return true;
  if (ns <= 0) return false;
  // The timed lock counts on the real-time clock; the wait is bounded either way.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::int64_t t = std::int64_t(ts.tv_nsec) + ns % 1000000000;
  ts.tv_sec += time_t(ns / 1000000000 + t / 1000000000);
  ts.tv_nsec = long(t % 1000000000);
  for (;;) {
    int e = pthread_mutex_timedlock(pm(m_), &ts);
    if (e == 0) return true;
    if (e != EINTR) return false;
  }
}

struct PeriodicTimer::Impl {
  std::shared_ptr<Clock> clock;
  Callback cb;
  Nanos period{0};
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::atomic<std::int64_t> newPeriod{0};   // set by setPeriod, taken by the thread
  // Written by the timer thread alone, read by stats() at any time: the tick
  // takes no lock.
  LatenessStats lateness;
  std::atomic<int> policy{SCHED_OTHER}, priority{0};
  std::atomic<std::uint64_t> pageFaults{0}, preemptions{0};
  std::mutex exitMu;
  std::condition_variable exitCv;
  bool exited = true;

  void run(bool realtime) {
    if (realtime) {
      sched_param sp{};
      sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
      (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);  // quietly stays normal when refused
    }
#ifdef __linux__
    // Wake-ups as close to the deadline as the system can: a thread of the
    // normal policy otherwise gets up to 50 us of slack on every sleep.
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    {
      int pol = SCHED_OTHER;
      sched_param got{};
      if (pthread_getschedparam(pthread_self(), &pol, &got) == 0) {
        policy = pol;
        priority = got.sched_priority;
      }
    }
    std::unique_ptr<WakeLatencyRequest> wakeLatency;
    if (realtime) wakeLatency = std::make_unique<WakeLatencyRequest>();
    // Everything a tick touches is in memory before the first deadline.
    const auto stack = holdStack();
    (void)clock->now();
    const Usage before = threadUsage();
    Nanos start = clock->now();
    std::uint64_t n = 1;
    while (!stop.load()) {
      if (std::int64_t p = newPeriod.exchange(0); p > 0) {
        period = Nanos(p);
        start = clock->now();
        n = 1;
      }
      const Nanos deadline = start + period * n;
      clock->sleepUntil(deadline);
      if (stop.load()) break;
      const Nanos now = clock->now();
      if (now < deadline) continue;  // woken early
      // This wake-up serves deadline n, late by now - deadline; the later
      // deadlines that have passed too are missed, not run.
      std::uint64_t latest = std::uint64_t((now - start) / period);
      std::uint64_t missed = latest > n ? latest - n : 0;
      if (missed) lateness.addMissed(missed);
      lateness.add(now - deadline);
      n += missed;
      cb();
      ++n;
    }
    const Usage after = threadUsage();
    pageFaults = after.faults - before.faults;
    preemptions = after.preemptions - before.preemptions;
    if (stack.second) (void)::munlock(stack.first, stack.second);
    std::lock_guard<std::mutex> lk(exitMu);
    exited = true;
    exitCv.notify_all();
  }
};

PeriodicTimer::PeriodicTimer() : impl_(std::make_unique<Impl>()) {}

PeriodicTimer::~PeriodicTimer() { stop(); }

bool PeriodicTimer::start(Nanos period, Callback cb, std::shared_ptr<Clock> clock, bool realtime) {
  if (period <= Nanos::zero() || !cb || !clock) return false;
  if (impl_->thread.joinable()) {
    if (impl_->thread.get_id() == std::this_thread::get_id() || !impl_->stop.load()) return false;
    stop();  // stopped from its callback before: join it now
  }
  impl_->clock = std::move(clock);
  impl_->cb = std::move(cb);
  impl_->period = period;
  impl_->stop = false;
  impl_->lateness.reset();
  if (realtime) impl_->lateness.lockInMemory();
  impl_->policy = SCHED_OTHER;
  impl_->priority = 0;
  {
    std::lock_guard<std::mutex> lk(impl_->exitMu);
    impl_->exited = false;
  }
  impl_->running = true;
  impl_->thread = std::thread([this, realtime] { impl_->run(realtime); });
  return true;
}

void PeriodicTimer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->stop = true;
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    // Stopped from its own callback: the loop ends after the callback
    // returns; the thread is joined by the next stop() or the destructor.
    impl_->running = false;
    return;
  }
  // The thread may be between its check of the flag and its sleep, so wake it
  // until it has left the loop.
  std::unique_lock<std::mutex> lk(impl_->exitMu);
  while (!impl_->exited) {
    lk.unlock();
    impl_->clock->wake();
    lk.lock();
    impl_->exitCv.wait_for(lk, std::chrono::milliseconds(1), [&] { return impl_->exited; });
  }
  lk.unlock();
  impl_->thread.join();
  impl_->running = false;
}

void PeriodicTimer::setPeriod(Nanos period) {
  if (period <= Nanos::zero() || !impl_->running.load()) return;
  impl_->newPeriod = period.count();
  impl_->clock->wake();
}

bool PeriodicTimer::running() const { return impl_->running.load(); }

TimerStats PeriodicTimer::stats() const {
  TimerStats s;
  impl_->lateness.fill(s);
  s.policy = impl_->policy;
  s.priority = impl_->priority;
  s.pageFaults = impl_->pageFaults;
  s.preemptions = impl_->preemptions;
  return s;
}

} // namespace plat::time
