#pragma once
// A record gate with instance arrays of its own, and the bytes of a ".VDB"
// file, for the record gate tests.
#include "fixture.h"

#include "modelfiles/bytes.h"
#include "recorder/recordgate.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace rec::test {

// A record gate with its own instance arrays.
struct RecordGate {
  model::GateRecord gate{};
  model::GateInstance inst{};
  std::vector<double> extra = std::vector<double>(4, 0.0);
  std::vector<double> state;
  std::vector<double> outputs;
  RecordGate(std::uint8_t kind, unsigned inputs, unsigned outputCount, unsigned states) {
    gate.Kind = kind;
    gate.InputCount = std::uint16_t(inputs);
    gate.OutputCount = std::uint16_t(outputCount);
    gate.StateCount = std::uint16_t(states);
    state.assign(std::max(1u, states), 0.0);
    outputs.assign(std::max(1u, outputCount), 0.0);
    inst.ExtraValues = extra.data();
    inst.ExtraSlotCount = 4;
    inst.StateValues = state.data();
    inst.StateSlotCount = std::uint16_t(state.size());
    inst.OutputValues = outputs.data();
    inst.OutputSlotCount = std::uint16_t(outputs.size());
    vdb_StoreState(&gate, &inst, RecordFileState{});
  }
  RecordFileState fileState() {
    RecordFileState s;
    vdb_LoadState(&gate, &inst, s);
    return s;
  }
};

// While it lives, no file of this process grows past `bytes` (a write beyond
// fails with EFBIG, as on a full disk; the signal it would raise is ignored).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lower = previous_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

inline std::string vdb(unsigned count, const std::vector<std::vector<double>>& records) {
  modelfiles::ByteWriter w;
  w.u16(std::uint16_t(count));
  for (const auto& rec : records)
    for (double v : rec) w.f64(v);
  return std::string(w.bytes.begin(), w.bytes.end());
}

} // namespace rec::test
