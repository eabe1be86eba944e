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

TEST(SequenceWords, KeepOffTheOperandsTheLibraryReserves) {
  FixtureDocument D{std::string(ZERLO_TEST_DATA) + "/zcdwriter", false};
  D.externs = model::doc_AddModule(*D.doc, "EXTERNAL", model::kModuleCompiled);
  D.externs->Loaded = 1;
  const auto previous = modelfiles::setModuleLinker(engine::vm_LinkCode);
  std::ifstream in(std::string(ZERLO_LIB_DIR) + "/ZRLFB02.MCO", std::ios::binary);
  const std::vector<std::uint8_t> mco((std::istreambuf_iterator<char>(in)), {});
  model::ProjectModule* slot = nullptr;
  modelfiles::LoadStatus.clear();
  ASSERT_FALSE(mco.empty() || modelfiles::mdl_ReadCompiledModule(slot, mco.data(), mco.size()));
  modelfiles::setModuleLinker(previous);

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

} // namespace
} // namespace zcdtest
