// The sequence's words (TR, Err, Cps, Cms) of a flow sheet keep off the
// operands the standard block library reserves (DW1-110: the user's VAR1 to
// VAR110, the display and request words), whichever pass allocates them: the
// writer's own road and the run window's, which resets the writer's operand
// table and allocates without it (Setup from the simulation sheet). Sharing
// DW1 with VAR1, the sequencer would overwrite the user's variable on the PLC.
#include "fixture_document.h"

#include "modelfiles/compiled.h"
#include "modelfiles/operands.h"
#include "modelfiles/project.h"
#include "zcdwriter/zcdwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

namespace zcdtest {
namespace {

std::string readAllOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The standard block library, read and linked into the fixture's document.
bool loadFlowLibrary(FixtureDocument& D) {
  D.externs = model::doc_AddModule(*D.doc, "EXTERNAL", model::kModuleCompiled);
  D.externs->Loaded = 1;
  const auto previous = modelfiles::setModuleLinker(engine::vm_LinkCode);
  std::ifstream in(std::string(ZERLO_LIB_DIR) + "/ZRLFB02.MCO", std::ios::binary);
  const std::vector<std::uint8_t> mco((std::istreambuf_iterator<char>(in)), {});
  model::ProjectModule* slot = nullptr;
  modelfiles::LoadStatus.clear();
  const bool read = !mco.empty() && !modelfiles::mdl_ReadCompiledModule(slot, mco.data(), mco.size());
  modelfiles::setModuleLinker(previous);
  return read;
}

TEST(SequenceWords, KeepOffTheOperandsTheLibraryReserves) {
  FixtureDocument D{std::string(ZERLO_TEST_DATA) + "/zcdwriter", false};
  ASSERT_TRUE(loadFlowLibrary(D));

  auto* start = D.block(D.main, "STARTV3");
  auto* out = D.block(D.main, "MOUTPUTV3");
  auto* end = D.block(D.main, "ENDEV3");
  ASSERT_TRUE(start && out && end);
  ASSERT_TRUE(D.wire(D.main, start, 1, out, 1) && D.wire(D.main, out, 1, end, 1));
  D.doc->LevelInstances[1] = D.main->FirstInstance;

  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("seqwords_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  zcd::WriterEnvironment& env = zcd::writerEnvironment();
  const zcd::WriterEnvironment saved = env;
  env.mainPath = [dir] { return (dir / "PROJ.ZCD").string(); };
  env.tempDir = [dir] { return dir.string() + "/"; };

  const std::regex words("(TR|Err|Cps|Cms):DW(\\d+)");
  for (const bool runWindow : {true, false}) {
    SCOPED_TRACE(runWindow ? "the run window's road" : "the writer's road");
    // A fresh program: the writer's table has taken over nothing yet.
    modelfiles::va_ClearReserved();
    if (runWindow) {
      modelfiles::va_ResetAll();
      modelfiles::va_SetModeSearch();
      zcd::pc_AllocateSheet(D.main->FirstGate, D.main->FirstInstance);
      zcd::co_OpenOutput();
      zcd::pc_EmitProgramFrame(D.main->FirstGate, D.main->FirstInstance, 0);
      zcd::co_CloseOutput();
    } else {
      std::string why;
      ASSERT_TRUE(zcd::zcd_WriteProgram(*D.doc, &why)) << why;
    }
    const std::string text = readAllOf(dir / "PROJ.ZCD");
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), words); it != std::sregex_iterator(); ++it, ++found)
      EXPECT_GT(std::stoi((*it)[2]), 110) << (*it)[0] << text;
    EXPECT_EQ(found, 4) << text;
  }
  env = saved;
  std::filesystem::remove_all(dir);
}

// A flow too long for the operand table (its sequence words need more data
// words than there are): the program text is refused with what ran out,
// told once, however many of the sequence's ranges found no room.
TEST(SequenceWords, AFlowTooLongForTheTableIsRefusedOnce) {
  FixtureDocument D{std::string(ZERLO_TEST_DATA) + "/zcdwriter", false};
  ASSERT_TRUE(loadFlowLibrary(D));
  model::GateRecord* last = D.block(D.main, "STARTV3");
  ASSERT_TRUE(last);
  for (int n = 0; n < 5000; ++n) {
    model::GateRecord* out = D.block(D.main, "MOUTPUTV3");
    ASSERT_TRUE(out && D.wire(D.main, last, 1, out, 1)) << n;
    last = out;
  }
  model::GateRecord* end = D.block(D.main, "ENDEV3");
  ASSERT_TRUE(end && D.wire(D.main, last, 1, end, 1));
  D.doc->LevelInstances[1] = D.main->FirstInstance;

  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("seqlong_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  zcd::WriterEnvironment& env = zcd::writerEnvironment();
  const zcd::WriterEnvironment saved = env;
  env.mainPath = [dir] { return (dir / "PROJ.ZCD").string(); };
  env.tempDir = [dir] { return dir.string() + "/"; };
  modelfiles::va_ClearReserved();
  D.shell.numbered.clear();
  std::string why;
  EXPECT_FALSE(zcd::zcd_WriteProgram(*D.doc, &why));
  EXPECT_EQ(why, "The program needs more operands DW than the target has (9999 at most).");
  EXPECT_EQ(D.shell.numbered, std::vector<int>{50029}) << "told once";
  EXPECT_TRUE(modelfiles::va_Refused());
  // A pass that starts anew forgets the refusal.
  modelfiles::va_SetModeSearch();
  EXPECT_FALSE(modelfiles::va_Refused());
  env = saved;
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zcdtest
