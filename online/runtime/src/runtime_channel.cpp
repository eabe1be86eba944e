// The service channel of the runtime: the software PLC's channel buffer,
// reached through the kernel under the kernel mutex.
#include "runtime/runtime.h"

#include <cstring>

namespace zrt {

// Binds the kernel through env_.loadKernel, initialises it with the configuration path and cycle
// text, starts the timer, then asks the kernel for the channel buffer and its request and answer
// words. A second call while buffer_ is set returns the same buffer without touching the kernel.
std::uint8_t* Runtime::openServiceChannel(const char* configPath, std::uint32_t* size) {
  if (buffer_) {                      // already open: the same buffer
    if (size) *size = bufferSize_;
    return buffer_;
  }
  // Start the software PLC.
  PlcKernelApi api{};
  // Both the load and api.complete() must succeed; otherwise the library is unloaded and nullptr
  // is returned.
  if (env_.loadKernel && env_.loadKernel(api) && api.complete()) {
    kernel_ = api;
    kernelBound_ = true;
  } else {
    if (env_.unloadKernel) env_.unloadKernel();
    kernel_ = PlcKernelApi{};
    kernelBound_ = false;
    return nullptr;                   // the caller fails
  }
  // A null path is stored as empty. Keeping it in the member keeps the c_str() pointer in rec
  // valid while DSPS_Init runs.
  configPath_ = configPath ? configPath : "";
  std::string cycle = readCycleTimeText();
  {
    std::lock_guard<plat::time::InheritMutex> lk(kernelMu_);
    DspsInitRecord rec{configPath_.c_str(), cycle.c_str()};
    kernel_.DSPS_Init(2, &rec);
  }
  startTimer(periodMsOf(cycle));

  std::uint8_t* buf = nullptr;
  std::uint32_t n = 0;
  std::uint32_t* answer = nullptr;
  std::int32_t* request = nullptr;
  {
    std::lock_guard<plat::time::InheritMutex> lk(kernelMu_);
    kernel_.DSPS_InitSoftComm(&buf, &n, &answer, &request);
  }
  // If any of the four outputs is missing, closeServiceChannel deinitialises and unloads the
  // kernel before nullptr is returned.
  if (!buf || n == 0 || !answer || !request) {
    closeServiceChannel();
    return nullptr;
  }
  buffer_ = buf;
  bufferSize_ = n;
  answerWord_ = answer;
  requestWord_ = request;
  if (size) *size = n;
  return buf;
}

// Always returns 1. Diagnosis and timer are stopped before the kernel is deinitialised.
int Runtime::closeServiceChannel() {
  stopDiagnosis();
  stopTimer();
  if (kernelBound_) {
    std::unique_lock<plat::time::InheritMutex> lk(kernelMu_, std::defer_lock);
    (void)lk.try_lock_for(env_.channelWait);
    kernel_.DSPS_DeinitSoftComm();
    kernel_.DSPS_Deinit();
  }
  buffer_ = nullptr;
  bufferSize_ = 0;
  answerWord_ = nullptr;
  requestWord_ = nullptr;
  // The buffer and words came from the kernel, so they are cleared before it is unloaded.
  if (kernelBound_ && env_.unloadKernel) env_.unloadKernel();
  kernel_ = PlcKernelApi{};
  kernelBound_ = false;
  if (env_.unloadDiag) env_.unloadDiag();
  return 1;
}

// The length is passed minus one. With bufferSize_ 10, nMinus1 may be at most 9, which is 10
// bytes.
int Runtime::writeServiceChannel(std::uint8_t* request, std::uint32_t nMinus1) {
  if (!buffer_ || !request) return kError;
  // The request has nMinus1 + 1 bytes; it must fit in the buffer.
  if (nMinus1 >= bufferSize_) return kError;
  std::unique_lock<plat::time::InheritMutex> lk(kernelMu_, std::defer_lock);
  if (!lk.try_lock_for(env_.channelWait)) return kBusy;
  if (*requestWord_ != 0) return kBusy;          // the previous request was not taken yet
  if (nMinus1 > 1 && request[0] == 1 && request[1] == 11) {
    // Mode TERMINAL: the runtime opens or shows its diagnosis window itself.
    lk.unlock();
    bool created;
    InfoLookOut_Fn lookOut;
    {
      std::lock_guard<std::mutex> dl(diagMu_);
      created = diagCreated_;
      lookOut = diag_.InfoLookOut;
    }
    if (created) {
      if (lookOut) lookOut(100);
    } else {
      initControlDialog();
    }
    return kDone;
  }
  // memmove allows a request that overlaps the buffer. A request that already is the buffer is not
  // copied.
  if (request != buffer_) std::memmove(buffer_, request, nMinus1 + 1);
  *requestWord_ = static_cast<std::int32_t>(nMinus1 + 1);
  kernel_.DSPS_CommMultiPlex();
  return kDone;
}

// Runs the kernel once so it can produce an answer, then reports the answer word's length. The
// answer stays until readServiceReady clears the word.
int Runtime::readServiceChannel(std::uint16_t* answerLength) {
  if (!buffer_) return kError;
  std::unique_lock<plat::time::InheritMutex> lk(kernelMu_, std::defer_lock);
  if (!lk.try_lock_for(env_.channelWait)) return kNothing;
  kernel_.DSPS_CommMultiPlex();
  std::uint32_t n = *answerWord_;
  if (n == 0) return kNothing;
  // Only the low 16 bits are kept: 0x10005 gives 5.
  if (answerLength) *answerLength = static_cast<std::uint16_t>(n & 0xFFFFu);
  return kDone;
}

void Runtime::readServiceReady() {
  if (!answerWord_) return;
  std::unique_lock<plat::time::InheritMutex> lk(kernelMu_, std::defer_lock);
  (void)lk.try_lock_for(env_.channelWait);
  *answerWord_ = 0;
}

} // namespace zrt
