// ZerloRuntime.so loaded by name: its start binds the settings library beside
// it and refuses to load without one of version 0.04 or later; the diagnosis
// library comes from the settings library's program directory.
#include "runtime/runtime_env.h"

#include "platform/library.h"

#include <gtest/gtest.h>

#ifdef ZERLO_TEST_HOLDS_QT
#include <QtGlobal>
#endif

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Dir {
  fs::path path;
  explicit Dir(const std::string& tag) {
    path = fs::path(::testing::TempDir()) / ("zrt-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Dir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void copy(const fs::path& from, const std::string& as = "") {
    fs::copy_file(from, path / (as.empty() ? from.filename().string() : as), fs::copy_options::overwrite_existing);
  }
};

const fs::path kBin = ZERLO_BIN_DIR;

TEST(RuntimeLibrary, LoadsOnlyWithTheSettingsLibraryOfVersion004OrLater) {
  struct Case {
    const char* tool;   // the ObelTool beside the runtime ("" for none)
    bool loads;
  };
  const Case cases[] = {{"", false}, {"v003", false}, {"v004", true}, {"real", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Dir d(std::string("load-") + (*c.tool ? c.tool : "none"));
    d.copy(kBin / "ZerloRuntime.so");
    if (std::string(c.tool) == "real")
      d.copy(kBin / "ObelTool.so");
    else if (*c.tool)
      d.copy(fs::path(TOOLBIND_FAKES) / c.tool / "ObelTool.so");
    plat::lib::Handle h = plat::lib::load((d.path / "ZerloRuntime.dll").string());
    EXPECT_EQ(h != nullptr, c.loads) << plat::lib::lastError();
    if (h) {
      EXPECT_NE(plat::lib::symbol(h, "OpenServiceChannel"), nullptr);
      plat::lib::unload(h);
    }
  }
}

TEST(RuntimeLibrary, DiagnosisLibraryComesFromTheProgramDirectory) {
#ifdef ZERLO_TEST_HOLDS_QT
  // Qt stays loaded over the library's unload, as in the program.
  ASSERT_NE(qVersion(), nullptr);
#endif
  Dir runtimeDir("own"), programDir("program"), empty("empty");
  runtimeDir.copy(kBin / "trmd001dll.so");
  programDir.copy(kBin / "trmd001dll.so");
  std::string bin;
  zrt::RuntimeEnv env = zrt::makeLibraryEnv(runtimeDir.path.string(), [&] { return bin; });
  zrt::DiagApi d{};
  // Not beside the runtime: only where the program directory says.
  bin = empty.path.string();
  EXPECT_FALSE(env.loadDiag(d));
  bin.clear();
  EXPECT_FALSE(env.loadDiag(d));
  bin = programDir.path.string();
  ASSERT_TRUE(env.loadDiag(d)) << plat::lib::lastError();
  EXPECT_NE(d.module, nullptr);
  EXPECT_NE(d.InfoLookOut, nullptr);
  env.unloadDiag();
}

} // namespace
