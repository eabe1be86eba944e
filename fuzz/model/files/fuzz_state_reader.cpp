// Fuzzes the logic state reader: a state file read into a logic with a
// subprogram call two levels deep, vector pins, a marker pair and gates that
// keep states; then the same bytes as a value tree read at a file's position.
#include "fuzz_common.h"

#include "model/connections.h"
#include "model/editing.h"
#include "model/gatekinds.h"
#include "modelfiles/state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

model::GateRecord* add(model::LogicRecord* l, std::uint8_t kind, void* sub = nullptr, std::uint16_t dim = 1) {
  model::CreateParams p;
  p.kind = kind;
  model::GateRecord* g = nullptr;
  model::GateInstance* inst = nullptr;
  std::uint16_t seq = 0;
  model::OfferedCreateAnswers offered;
  if (!model::gt_AskCreateParamsDim(p, sub, nullptr, dim)) return nullptr;
  model::ge_CreateGate(l, model::gateSpecFrom(p, sub, nullptr, 100, 100), seq, g, inst);
  return g;
}

// The logic the states are read into: MAIN calls MID, which calls DEEP.
model::LogicRecord* buildLogics() {
  model::LogicRecord* deep = model::ge_NewLogic("DEEP");
  model::GateRecord* in = add(deep, model::kKindInput, nullptr, 3);
  model::GateRecord* sum = add(deep, 25);
  add(deep, model::kKindOutput, nullptr, 3);
  if (in && sum) model::ge_ConnectGates(deep, sum, 1, in, 1, nullptr, nullptr);
  model::LogicRecord* mid = model::ge_NewLogic("MID");
  add(mid, model::kKindCall, deep);
  add(mid, 10);
  model::LogicRecord* main = model::ge_NewLogic("MAIN");
  add(main, model::kKindCall, mid);
  add(main, model::kKindAnd);
  add(main, 48);
  model::GateRecord* define = add(main, model::kKindDefineMarker);
  add(main, model::kKindSetMarker, define);
  add(main, 13);
  return main;
}

std::string& stateFile() {
  static std::string path = [] {
    char dir[] = "/tmp/zerlo-state-fuzz-XXXXXX";
    const char* made = ::mkdtemp(dir);
    return std::string(made ? made : "/tmp") + "/F.000";
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace modelfiles;
  fuzz::initOnce();
  fuzz::FreshDocument d;
  model::LogicRecord* main = buildLogics();
  if (!main) return 0;
  const std::string& path = stateFile();
  FileHandle h = gem_Create(path);
  if (h < 1) return 0;
  long n = long(size);
  gem_Fwrite(h, n, data);
  gem_Fclose(h);
  mdl_ReadLogicStateFile(main, path);
  std::string p = path;
  FileHandle r = 0;
  if (gem_OpenForReading(p, r) >= 1) {
    mdl_ReadValueTree(r, main->FirstGate, main->FirstInstance);
    gem_Fclose(r);
  }
  return 0;
}
