// The block code assembler's reader on any text: a library text is read
// (every line kind: module and type heads, pins, fields, procedures,
// constants, uses and init blocks), and what it accepts is checked as the
// linker checks it and written into a module. No crash, and an accepted
// library passes the checks or is refused with a message.
#include "zasm/zasm.h"

#include "model/document.h"
#include "model/memory.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    model::mm_UnitInit();
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  zasm::ModuleSource src;
  std::string error;
  if (!zasm::assembleLibrary(text, src, error)) {
    if (error.empty()) __builtin_trap();   // a refusal always says why
    return 0;
  }
  std::string why;
  if (!zasm::checkLibrary(src, why)) return 0;
  model::DocumentRecord* doc = model::doc_New();
  if (!doc) return 0;
  model::CurrentDocument = doc;
  if (model::ProjectModule* m = zasm::buildModule(*doc, src)) zasm::releaseTypeCode(m);
  model::CurrentDocument = nullptr;
  model::doc_Free(doc);
  return 0;
}
