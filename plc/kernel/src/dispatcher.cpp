// The service channel and the request dispatcher: target requests arrive in
// the channel buffer and are answered in the same buffer.
#include "kernel.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plc {

using namespace protocol;

// Hands out pointers into the kernel's own buffer and words. Any null out-parameter is skipped,
// and the channel counts as open from here on.
void Kernel::initSoftComm(std::uint8_t** buffer, std::uint32_t* size, std::uint32_t** answer,
                          std::int32_t** request) {
  std::lock_guard lk(mu);
  if (buffer) *buffer = buf.data();
  if (size) *size = static_cast<std::uint32_t>(kChannelSize);
  if (answer) *answer = &answerWord;
  if (request) *request = &requestWord;
  channelOpen = true;
}

void Kernel::deinitSoftComm() {
  std::lock_guard lk(mu);
  channelOpen = false;
  answerPending = false;
}

// A non-zero requestWord means a request is waiting; its length is passed out cut to 16 bits.
int Kernel::readServiceChannel(std::uint16_t* len) {
  std::lock_guard lk(mu);
  if (!channelOpen || requestWord == 0) return 0;
  if (len) *len = static_cast<std::uint16_t>(requestWord);
  return 1;
}

void Kernel::readServiceReady() {
  std::lock_guard lk(mu);
  requestWord = 0;
}

// Copies n + 1 bytes, at most kChannelSize, and publishes the count in answerWord: n = 4 gives 5
// bytes. memmove is needed because commMultiPlex passes a source inside buf itself. Returns 3 when
// the channel is closed or the input is bad, otherwise 1.
int Kernel::writeServiceChannel(const std::uint8_t* src, int n) {
  std::lock_guard lk(mu);
  if (!channelOpen) return 3;
  if (n < 0 || !src) return 3;
  std::size_t count = static_cast<std::size_t>(n) + 1;
  if (count > kChannelSize) count = kChannelSize;
  std::memmove(buf.data(), src, count);
  answerWord = static_cast<std::uint32_t>(count);
  return 1;
}

// Works over two calls: one call reads and dispatches a request and stages its answer, and the
// next call writes that answer back. Mode tails run after the lock is released, with tChannelTail
// set and its outer value restored afterwards.
std::uint16_t Kernel::commMultiPlex() {
  std::vector<int> tails;
  int result;
  {
    std::lock_guard lk(mu);
    if (answerPending) {
      // answerLen - 1 offsets the + 1 that writeServiceChannel adds, so exactly answerLen bytes go
      // out: 3 staged bytes give n = 2 and a count of 3.
      result = writeServiceChannel(buf.data() + answerStart, static_cast<int>(answerLen) - 1);
      if (result == 1 || result == 3) answerPending = false;
      return static_cast<std::uint16_t>(result);
    }
    std::uint16_t len = 0;
    result = readServiceChannel(&len);
    if (result != 1) return static_cast<std::uint16_t>(result);
    // A negative request word counts as no data, and a longer one is held at the buffer size.
    std::size_t n = requestWord < 0 ? 0 : static_cast<std::size_t>(requestWord);
    if (n > kChannelSize) n = kChannelSize;
    dispatch(n, tails);
    readServiceReady();
  }
  const bool outer = tChannelTail;
  tChannelTail = true;
  for (int m : tails) modeTail(m);
  tChannelTail = outer;
  return 0;
}

namespace {

std::string fileWrite(Kernel& k, const std::uint8_t* b, std::size_t len);

bool isDirectory(const std::string& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// The first byte selects the request. A request shorter than its minimum length returns with no
// answer. Requests that never call answer() leave answerPending false, so nothing is written back.
void Kernel::dispatch(std::size_t len, std::vector<int>& tails) {
  answerPending = false;
  if (len == 0) return;
  std::uint8_t* b = buf.data();
  // A zero count stages nothing; a range past the buffer end is cut there.
  auto answer = [&](std::size_t start, std::size_t count) {
    if (count == 0) return;
    if (start + count > kChannelSize) count = kChannelSize - start;
    answerStart = start;
    answerLen = count;
    answerPending = true;
  };
  // Text answers start at byte 0 and include their terminating zero: "OK" is staged as 3 bytes.
  auto answerText = [&](const std::string& s) {
    std::size_t n = std::min(s.size(), kChannelSize - 1);
    std::memcpy(b, s.data(), n);
    b[n] = 0;
    answer(0, n + 1);
  };
  switch (b[0]) {
    case kReqGetState:
      b[0] = mode.load();
      b[1] = errorByte;
      answer(0, kAnsGetState);
      break;
    case kReqSetState: {
      if (len < kLenSetState) return;
      int md = b[kOffSetStateMode];
      std::uint8_t err = b[kOffSetStateError];
      // The mode changes now, but its tail is queued to run after the channel lock is released.
      setModeCore(md);
      tails.push_back(md);
      errorByte = err;
      // The overrun bits survive only while the error byte keeps the realtime flag.
      if (!(err & kErrRealtime)) overrunWord = 0;
      break;
    }
    case kReqShortInfo:
      answer(0, writeShortInfo(b, kChannelSize));
      break;
    case kReqStart:
      // A start passes through reset to online, queuing both tails in that order, and sends no
      // answer.
      setModeCore(kModeReset);
      tails.push_back(kModeReset);
      setModeCore(kModeOnline);
      tails.push_back(kModeOnline);
      errorByte = 0;
      break;
    case kReqReadMemory: {
      if (len < kLenReadMemory) return;
      Addr a = getU32(b + kOffMemAddress);
      std::size_t count = getU16(b + kOffReadCount);
      std::size_t n = readMemoryAnswerSize(count);
      if (n <= kChannelSize && announced(a, n)) {
        mem.read(a, b, n);
        answer(0, n);
      } else {
        // Refused: an answer of the wrong length, which the sender rejects.
        b[0] = 0;
        b[1] = 0;
        // The refusal never has length n: n = 1 gives 2 bytes, and any other n gives 1.
        answer(0, n == 1 ? 2 : 1);
      }
      break;
    }
    case kReqWriteMemory: {
      if (len < kMinLenWriteMemory) return;
      Addr a = getU32(b + kOffMemAddress);
      // The data is everything after the header. An empty or unannounced range is dropped
      // silently, and no answer is sent.
      std::size_t n = len - kOffWriteData;
      if (n && announced(a, n)) mem.write(a, b + kOffWriteData, n);
      break;
    }
    case kReqVersionText:
      answerText(std::string(kPlcVersionText));
      break;
    case kReqErrorWord: {
      // t becomes one less than the first task with a zero cycle (15 when there is none), and
      // overrun bits 1 to t - 1 are mirrored to bit t + 1 - k. With task 4 first at zero, t = 3:
      // overrun bit 1 goes to bit 3, and bit 2 stays at bit 2.
      int t = 16;
      for (int i = 1; i < kTaskCount; ++i)
        if (taskCycle(i) == 0) { t = i; break; }
      t -= 1;
      std::uint16_t w = 0;
      for (int k = 1; k <= t - 1; ++k)
        if (overrunWord & (1u << k)) w |= static_cast<std::uint16_t>(1u << (t + 1 - k));
      putU16(b, w);
      answer(0, kAnsErrorWord);
      break;
    }
    case kReqReadValues: {
      // The answer is built behind the request at offset len, so items are read from the front
      // while values are written after them: the time counter first, then each item's bytes, then
      // a closing zero.
      std::size_t start = len;
      if (start + kReadValuesTimeSize + 1 > kChannelSize) return;
      std::size_t pos = start;
      putU32(b + pos, timeCounter);
      pos += kReadValuesTimeSize;
      // Items start at byte 1, each an address followed by a count byte. The first item that does
      // not fit or is not announced ends the list.
      for (std::size_t item = 1; item + kReadValueItemSize <= len; item += kReadValueItemSize) {
        Addr a = getU32(b + item);
        std::size_t c = b[item + 4];
        // Every value must fit with the one further byte of the answer.
        if (pos + c + 1 > kChannelSize) break;
        if (c && !announced(a, c)) break;
        if (c) mem.read(a, b + pos, c);
        pos += c;
      }
      b[pos] = 0;
      answer(start, pos - start + 1);
      break;
    }
    case kReqSetTimeCounter:
      if (len < kLenSetTimeCounter) return;
      timeCounter = getU32(b + kOffTimeCounter);
      break;
    case kReqParamChanged:
      b[0] = paramChanged;
      answer(0, kAnsParamChanged);
      break;
    case kReqSaveParams:
      paramChanged = 0;
      break;
    case kReqResources: {
      if (len < kMinLenResources) return;
      std::vector<AreaDecl> decls;
      // A declaration list that does not parse gets no answer. Otherwise the full info is returned
      // after loading, and loadDeclarations may queue tails as a mode change does.
      if (!parseResourceRequest(b + kOffResourceRequest, len - kOffResourceRequest, decls)) return;
      loadDeclarations(decls, tails);
      answer(0, writeFullInfo(b, kChannelSize));
      break;
    }
    case kReqFullInfo:
      answer(0, writeFullInfo(b, kChannelSize));
      break;
    case kReqTextCommand: {
      std::string text(reinterpret_cast<const char*>(b + 1), len - 1);
      text = text.c_str();   // up to the first zero
      char word[64] = {0}, area[3] = {0};
      int at = 0;
      std::string reply = "TESK30 hat Befehl nicht erkannt";
      // The index is read as the number it is (held at the ends of the long
      // long range), never wrapped onto another element.
      long long index = 0;
      bool haveIndex = false;
      // Only the form word, area, number is accepted: %n marks where the area ends, and strtoll
      // must consume at least one digit from there.
      if (std::sscanf(text.c_str(), "%63s %2s%n", word, area, &at) == 2) {
        const char* from = text.c_str() + at;
        char* end = nullptr;
        index = std::strtoll(from, &end, 10);
        haveIndex = end != from;
      }
      if (haveIndex && std::strcmp(word, "getvalue") == 0 && std::strcmp(area, "DW") == 0) {
        const Area* dw = named(Named::DW);
        char out[64];
        std::int16_t v = 0;
        // The index must be below the area's element count, and elements must be at least 2 bytes
        // wide. Element i lies i times size past the first block, so DW3 of 2-byte elements is at
        // offset 6. A failed read also gives the not-exist reply.
        if (dw && index >= 0 && static_cast<unsigned long long>(index) < dw->number && dw->size >= 2 &&
            mem.read(dw->blocks[0].addr + static_cast<Addr>(index) * dw->size, &v, 2)) {
          std::snprintf(out, sizeof out, "DW%lld=%d", index, static_cast<int>(v));
        } else {
          std::snprintf(out, sizeof out, "Memory DW%lld not exist", index);
        }
        reply = out;
      }
      answerText(reply);
      break;
    }
    case kReqFileWrite:
      if (len < kMinLenFileWrite) return;
      {
        std::size_t nameLen = getU16(b + kOffFileNameLength);
        // The data offset behind the name must lie within the request.
        if (fileWriteDataOffset(nameLen) > len) return;
        answerText(fileWrite(*this, b, len));
      }
      break;
    default:
      break;   // no meaning: no answer
  }
}

namespace {

// Request 35: stores a piece of a file inside the PLC's own file folder.
std::string fileWrite(Kernel& k, const std::uint8_t* b, std::size_t len) {
  // The name ends at nameLen, at 128 characters or at the first zero, whichever comes first.
  std::size_t nameLen = getU16(b + kOffFileNameLength);
  std::string name;
  for (std::size_t i = 0; i < nameLen && i < 128; ++i) {
    char c = static_cast<char>(b[kOffFileName + i]);
    if (c == 0) break;
    name.push_back(c);
  }
  char modeChar = static_cast<char>(b[fileWriteModeOffset(nameLen)]);
  const std::uint8_t* data = b + fileWriteDataOffset(nameLen);
  std::size_t dataLen = len - fileWriteDataOffset(nameLen);
  // Create truncates and append appends; any other mode character is refused.
  if (modeChar != kFileModeCreate && modeChar != kFileModeAppend) return "Error";
  // Only names relative to the PLC's file directory, without "..".
  std::string rel = plat::path::normalize(name);
  bool drive = name.size() >= 2 && name[1] == ':';
  if (rel.empty() || drive || plat::path::isAbsolute(rel) || (!name.empty() && (name[0] == '\\' || name[0] == '/')))
    return "Error";
  std::size_t s = 0;
  // Each '/' segment is checked, the last one included: a/../b fails on its middle segment, while
  // a/..b passes.
  while (s <= rel.size()) {
    std::size_t e = rel.find('/', s);
    if (e == std::string::npos) e = rel.size();
    if (rel.compare(s, e - s, "..") == 0 && e - s == 2) return "Error";
    s = e + 1;
  }
  // The PLC's own file folder only: never the program's folder.
  const std::string base = k.fileDir;
  // The target's parent folder must already exist; no folders are made here.
  if (base.empty() || !isDirectory(base)) return "Can't found destination directorie";
  std::string path = plat::path::join(base, rel);
  std::string dir = plat::path::dirName(path);
  if (!dir.empty() && !isDirectory(dir)) return "Can't found destination directorie";
  // A plain file inside the folder only, also after links are resolved: a
  // folder link on the way that leads out is refused, a link as the file
  // itself is not followed, a FIFO not waited on.
  const int fd = plat::path::openInside(base, rel, O_WRONLY | O_CREAT |
                                                       (modeChar == kFileModeCreate ? O_TRUNC : O_APPEND));
  if (fd < 0) return "Can't open destination file";
  std::size_t w = 0;
  // Retries on EINTR and stops at an error or a zero-length write, leaving a short count.
  while (w < dataLen) {
    const ssize_t n = ::write(fd, data + w, dataLen - w);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    w += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  // "OK" only when every byte was written and close succeeded.
  return (w == dataLen && closed) ? "OK" : "Can't write destination file";
}

} // namespace

bool Kernel::makeFileDir() {
  // Once set, the folder is only checked, not made again.
  if (!fileDir.empty()) return isDirectory(fileDir);
  const std::string temp = settings ? settings->tempPath() : std::string();
  if (temp.empty()) return false;
  // The temporary folder first (made as Zerlo makes it, when missing), then
  // the PLC's own folder in it, for this user alone.
  if (::mkdir(temp.c_str(), 0777) != 0 && errno != EEXIST) return false;
  const std::string dir = plat::path::join(plat::path::normalize(temp), "PLCFILES");
  // mkdir accepts an existing folder. lstat must then show it as a real directory, not a link,
  // owned by the effective user; only then is fileDir set.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  fileDir = dir;
  return true;
}

} // namespace plc
