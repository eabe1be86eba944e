// IDENT and RESOURCES: the target's device description is fetched over the
// channel into a file, which then becomes the open description.
#include "onl32/online_server.h"
#include "internal.h"

#include "platform/paths.h"
#include "protocol/bytes.h"

#include <cstring>

namespace onl32 {

namespace {
constexpr std::uint32_t kOldKernelUsable = 900;
// The version is buf_[1] * 100 + buf_[2], so answer bytes 3 and 0 give 300: from that version on,
// the usable size comes from the answer and the description from command 33.
constexpr int kVersionWithUsableSize = 300;

// Holds the reader mutex and then the channel mutex, releasing both at the end.
struct TwoLocks {
  std::timed_mutex* reader = nullptr;
  std::timed_mutex* channel = nullptr;
  // Unlocks in the reverse order of locking; a null pointer marks a lock not yet taken, so an
  // early return after only the reader lock releases just that one.
  ~TwoLocks() {
    if (channel) channel->unlock();
    if (reader) reader->unlock();
  }
};
} // namespace

// Writes the answer of n bytes in buf_ as the description file and opens it.
bool OnlineServer::replaceDescription(const std::string& path, std::uint16_t n) {
  std::string err;
  // The answer is copied out of buf_ first, since later channel work reuses the buffer.
  std::string data(reinterpret_cast<const char*>(buf_), n);
  if (!plat::path::writeFileAtomic(path, data, &err)) {
    msg(kMsgCreateFile, path);
    return false;
  }
  if (cancelled()) return false;
  if (ddfOpen_) ddf_.Close();
  ddfOpen_ = false;
  openDescription_.clear();
  // On a failed open, ddfOpen_ stays false and openDescription_ empty, so descriptionIsTargets
  // then reports a match without asking the target.
  if (ddf_.Open(path.c_str()) != 1) {
    msg(kMsgLoadDdf, path);
    return false;
  }
  ddfOpen_ = true;
  openDescription_ = std::move(data);
  return true;
}

// Fetches the description again, as workIdent does, and compares it byte for byte with the open
// one; a failed or malformed exchange counts as a mismatch.
bool OnlineServer::descriptionIsTargets() {
  if (!ddfOpen_ || openDescription_.empty()) return true;
  buf_[0] = 2;
  std::uint16_t n = 0;
  if (!opExchange(1, n) || n < 3 || buf_[0] != 2) return false;
  if (buf_[1] * 100 + buf_[2] >= kVersionWithUsableSize) {
    buf_[0] = 33;
    if (!opExchange(1, n)) return false;
  }
  return openDescription_.size() == n && std::memcmp(openDescription_.data(), buf_, n) == 0;
}

bool OnlineServer::workIdent(const std::string& path) {
  msg(kMsgSearching);
  TwoLocks locks;
  if (!lockStepwise(readerMu_)) return false;
  locks.reader = &readerMu_;
  if (!lockStepwise(channelMu_)) return false;
  locks.channel = &channelMu_;
  if (!channelOpen_) return false;
  // Polling is paused for the exchange and resumed only on success; after a failure it stays off.
  bool wasPolling = pollingOn_.load();
  if (wasPolling) switchPolling(false);

  bool ok = false;
  do {
    // Reset to the full buffer before asking, so an answer of any size the buffer holds can
    // arrive; it is capped below.
    usable_ = fullSize_;
    buf_[0] = 2;
    std::uint16_t n = 0;
    if (!opExchange(1, n)) break;
    if (n < 3 || buf_[0] != 2) break;            // not a description: nothing written
    int version = buf_[1] * 100 + buf_[2];
    if (version < kVersionWithUsableSize) {
      usable_ = std::min(usable_.load(), kOldKernelUsable);
      ok = replaceDescription(path, n);
      break;
    }
    // The target announces the usable size itself: never more than the
    // buffer holds.
    if (n < 21) break;
    // The announced size sits in answer bytes 17 to 20, hence the check for at least 21 bytes.
    std::uint32_t announced = protocol::getU32(buf_ + 17);
    usable_ = std::min(usable_.load(), announced);
    if (cancelled()) break;
    buf_[0] = 33;
    if (!opExchange(1, n)) break;
    ok = replaceDescription(path, n);
  } while (false);

  if (ok && wasPolling) switchPolling(true);
  return ok && !cancelled();
}

bool OnlineServer::workResources(const std::string& res, const std::string& ddf) {
  {
    // The version check runs under the reader lock alone; the adopting lock releases it when this
    // block is left, before both locks are taken stepwise.
    std::unique_lock<std::timed_mutex> lk(readerMu_, std::defer_lock);
    if (!lockStepwise(readerMu_)) return false;
    lk = std::unique_lock<std::timed_mutex>(readerMu_, std::adopt_lock);
    std::uint16_t version = 0;
    if (!ddfOpen_ || ddf_.GetFileVersion(&version) == 0) version = 0;
    if (version < 300) return false;             // no exchange
  }
  msg(kMsgResources);
  TwoLocks locks;
  if (!lockStepwise(readerMu_)) return false;
  locks.reader = &readerMu_;
  if (!lockStepwise(channelMu_)) return false;
  locks.channel = &channelMu_;
  if (!channelOpen_) return false;
  bool wasPolling = pollingOn_.load();
  if (wasPolling) switchPolling(false);

  bool ok = false;
  do {
    std::uint32_t usable = usable_.load();
    if (usable < 2) break;
    buf_[0] = 32;
    std::int32_t len = ddf_.BuildResourceRequest(buf_ + 1, static_cast<std::int32_t>(usable - 1), res.c_str());
    // A request longer than the room left after the command byte is refused.
    if (len <= 0 || static_cast<std::uint32_t>(len) > usable - 1) break;
    std::uint16_t n = 0;
    if (!opExchange(1 + static_cast<std::size_t>(len), n)) break;
    ok = replaceDescription(ddf, n);
  } while (false);

  if (ok && wasPolling) switchPolling(true);
  return ok && !cancelled();
}

} // namespace onl32
