// Port and tone backends.
#include "platform/ports.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace plat::io {

namespace {

// Width 4 or more keeps all 32 bits and width 2 keeps 16 bits. Every other width, including 0, 1
// and 3, keeps only the low byte. For example, width 3 gives 0xFF.
std::uint32_t mask(unsigned width) {
  return width >= 4 ? 0xFFFFFFFFu : (width == 2 ? 0xFFFFu : 0xFFu);
}

// Maps base, base+1 and base+2 onto the ppdev data, status and control ioctls. It owns a
// descriptor that openParallelPort has already claimed, and the destructor releases the claim and
// then closes it.
class ParallelPort : public PortIo {
public:
  ParallelPort(int fd, std::uint16_t base) : fd_(fd), base_(base) {}
  ~ParallelPort() override {
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
  }
  // Mapped registers always return a single byte whatever width asks for, and v stays 0xFF if the
  // ioctl fails. Unmapped ports never reach the device and read as all ones for the width.
  std::uint32_t in(std::uint16_t port, unsigned width) override {
    std::lock_guard<std::mutex> lk(mu_);
    unsigned char v = 0xFF;
    if (port == base_) ::ioctl(fd_, PPRDATA, &v);
    else if (port == base_ + 1) ::ioctl(fd_, PPRSTATUS, &v);
    else if (port == base_ + 2) ::ioctl(fd_, PPRCONTROL, &v);
    else return mask(width);
    return v;
  }
  // Only the low byte is sent and width is ignored. Writes to base+1 and to unmapped ports are
  // dropped without any error.
  void out(std::uint16_t port, unsigned, std::uint32_t value) override {
    std::lock_guard<std::mutex> lk(mu_);
    unsigned char v = static_cast<unsigned char>(value & 0xFF);
    if (port == base_) ::ioctl(fd_, PPWDATA, &v);
    else if (port == base_ + 2) ::ioctl(fd_, PPWCONTROL, &v);
  }
private:
  // Serializes ioctls so that concurrent callers cannot interleave on one descriptor.
  std::mutex mu_;
  int fd_;
  std::uint16_t base_;
};

class SilentTone : public ToneOut {
public:
  void tone(unsigned, unsigned) override {}
  void beep(unsigned) override {}
};

// Guards swaps and reads of both process-wide backends.
std::mutex gMu;
// The backend is created on first use, so a simulated backend is in place before any setter runs.
std::shared_ptr<PortIo>& currentPorts() {
  static std::shared_ptr<PortIo> p = std::make_shared<SimulatedPorts>();
  return p;
}
std::shared_ptr<ToneOut>& currentTone() {
  static std::shared_ptr<ToneOut> t = std::make_shared<SilentTone>();
  return t;
}

} // namespace

PortIo::~PortIo() = default;
ToneOut::~ToneOut() = default;
void ToneOut::speakerOn(unsigned) {}
void ToneOut::speakerOff() {}

// Sources are tried in order: a scripted value (each consumed once), then the last written value,
// then the idle value, then all ones. The result is masked and logged as a read.
std::uint32_t SimulatedPorts::in(std::uint16_t port, unsigned width) {
  std::lock_guard<std::mutex> lk(mu_);
  std::uint32_t v;
  auto s = scripted_.find(port);
  if (s != scripted_.end() && !s->second.empty()) {
    v = s->second.front();
    s->second.pop_front();
  } else if (auto l = last_.find(port); l != last_.end()) {
    v = l->second;
  } else if (auto i = idle_.find(port); i != idle_.end()) {
    v = i->second;
  } else {
    v = 0xFFFFFFFFu;
  }
  // A port last written with 0x1234 at width 2 reads back as 0x34 at width 1.
  v &= mask(width);
  record({false, port, width, v});
  return v;
}

// Callers already hold mu_. The log keeps at most kLogLimit entries and drops the oldest, so
// accesses and writesTo see only that window.
void SimulatedPorts::record(const PortAccess& a) {
  if (log_.size() >= kLogLimit) log_.pop_front();
  log_.push_back(a);
}

void SimulatedPorts::out(std::uint16_t port, unsigned width, std::uint32_t value) {
  std::lock_guard<std::mutex> lk(mu_);
  // The masked value is stored so that later reads echo exactly what was written.
  value &= mask(width);
  last_[port] = value;
  record({true, port, width, value});
}

void SimulatedPorts::scriptRead(std::uint16_t port, std::uint32_t value) {
  std::lock_guard<std::mutex> lk(mu_);
  scripted_[port].push_back(value);
}

void SimulatedPorts::setIdle(std::uint16_t port, std::uint32_t value) {
  std::lock_guard<std::mutex> lk(mu_);
  idle_[port] = value;
}

std::vector<PortAccess> SimulatedPorts::accesses() const {
  std::lock_guard<std::mutex> lk(mu_);
  return {log_.begin(), log_.end()};
}

std::vector<std::uint32_t> SimulatedPorts::writesTo(std::uint16_t port) const {
  std::lock_guard<std::mutex> lk(mu_);
  std::vector<std::uint32_t> out;
  for (const PortAccess& a : log_)
    if (a.write && a.port == port) out.push_back(a.value);
  return out;
}

// Idle values survive a clear, so a fixture's defaults persist between runs.
void SimulatedPorts::clear() {
  std::lock_guard<std::mutex> lk(mu_);
  scripted_.clear();
  last_.clear();
  log_.clear();
}

// On failure it returns null and fills err only when err is non-null. The descriptor is closed if
// claiming fails.
std::unique_ptr<PortIo> openParallelPort(const std::string& device, std::uint16_t base, std::string* err) {
  int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = device + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::ioctl(fd, PPCLAIM) != 0) {
    if (err) *err = device + ": cannot claim the port: " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<ParallelPort>(fd, base);
}

// A null argument is replaced by a fresh simulator, so portIo never yields null. The previous
// backend is returned so the caller can restore it.
std::shared_ptr<PortIo> setPortIo(std::shared_ptr<PortIo> io) {
  if (!io) io = std::make_shared<SimulatedPorts>();
  std::lock_guard<std::mutex> lk(gMu);
  std::shared_ptr<PortIo> prev = currentPorts();
  currentPorts() = std::move(io);
  return prev;
}

std::shared_ptr<PortIo> portIo() {
  std::lock_guard<std::mutex> lk(gMu);
  return currentPorts();
}

void RecordingTone::tone(unsigned hz, unsigned ms) {
  std::lock_guard<std::mutex> lk(mu_);
  events_.push_back({false, hz, ms, 0});
}

void RecordingTone::beep(unsigned kind) {
  std::lock_guard<std::mutex> lk(mu_);
  events_.push_back({true, 0, 0, kind});
}

// The trailing true marks speaker events, and a zero hz separates speakerOff from speakerOn.
void RecordingTone::speakerOn(unsigned hz) {
  std::lock_guard<std::mutex> lk(mu_);
  events_.push_back({false, hz, 0, 0, true});
}

void RecordingTone::speakerOff() {
  std::lock_guard<std::mutex> lk(mu_);
  events_.push_back({false, 0, 0, 0, true});
}

std::vector<ToneEvent> RecordingTone::events() const {
  std::lock_guard<std::mutex> lk(mu_);
  return events_;
}

void RecordingTone::clear() {
  std::lock_guard<std::mutex> lk(mu_);
  events_.clear();
}

// Same swap rule as setPortIo, with a silent backend used in place of null.
std::shared_ptr<ToneOut> setToneOut(std::shared_ptr<ToneOut> t) {
  if (!t) t = std::make_shared<SilentTone>();
  std::lock_guard<std::mutex> lk(gMu);
  std::shared_ptr<ToneOut> prev = currentTone();
  currentTone() = std::move(t);
  return prev;
}

std::shared_ptr<ToneOut> toneOut() {
  std::lock_guard<std::mutex> lk(gMu);
  return currentTone();
}

} // namespace plat::io
