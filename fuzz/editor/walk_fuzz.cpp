// The editor walk driven by the fuzzer's bytes: each byte chooses the next
// command or its argument (a seeded generator takes over when the bytes run
// out, so that a short input still makes a walk). The walk's checks are
// those of the short run (tests/editor/test_walk.cpp): the known faults stay
// off unless ZERLO_WALK_CHECKS switches them on. A failed check prints the
// steps and aborts.
#include "../../tests/support/editor_walk.h"

#include "editor/documents.h"
#include "editor/hooks.h"
#include "editor/ws.h"
#include "model/fake_services.h"
#include "model/memory.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

model::FakeShell gShell;
editor::MemoryClipboard gClipboard;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static bool ready = [] {
    model::mm_UnitInit();
    model::setShell(&gShell);
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  editor_test::HeadlessHost host;
  editor::setHost(&host);
  editor::clip_SetPort(&gClipboard);
  editor::clip_RegisterFormat();
  model::KeepInstances = 1;
  model::DefaultVectorDimension = 1;
  editor::ctx().optionDirectory = "/nonexistent-option-dir";
  editor::ui_MainInit();
  editor::ctx().optionDirectory = "/nonexistent-option-dir";
  model::CurrentDocument = model::TemplateDocument;
  model::LogicRecord* main = model::ge_NewLogic("MAIN");
  model::TemplateDocument->MacroLevel = 1;
  model::EditLogic(*model::TemplateDocument) = main;
  model::EditInstances(*model::TemplateDocument) = main ? main->FirstInstance : nullptr;
  gShell.route = {std::uint8_t(data[0] & 1), 6, 1};
  std::size_t at = 1;
  std::mt19937 rng(data[0]);
  auto pick = [&](int n) {
    if (at + 1 < size) {
      const unsigned v = unsigned(data[at]) | unsigned(data[at + 1]) << 8;
      at += 2;
      return int(v % unsigned(n));
    }
    return int(rng() % unsigned(n));
  };
  {
    editor_test::EditorWalk walk(host, gShell, pick);
    bool ok = walk.setUp(host.newWindow(editor::kKindMainSheet, model::TemplateDocument));
    const int steps = int(std::min<std::size_t>(200, 20 + size / 2));
    for (int i = 0; ok && i < steps; ++i) ok = walk.step();
    if (!ok) {
      std::fprintf(stderr, "%s\n", walk.failure().c_str());
      std::abort();
    }
    walk.finish();
  }
  editor::ui_MainShutDown();
  host.windows.clear();
  editor::editor_ResetContext();
  editor::clip_Reset();
  editor::clip_SetPort(nullptr);
  editor::setHost(nullptr);
  return 0;
}
