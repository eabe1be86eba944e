// Reads arbitrary bytes as a parameter list into a small gate list: a macro
// holding a vector gate, a compiled type with described fields and a few
// built-in kinds.
#include "paramlist_gates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  paramfuzz::Gates gates;
  engine::ParamText text{std::string(reinterpret_cast<const char*>(data), size)};
  gates.walk(text, engine::ParamMode::Read);
  return 0;
}
