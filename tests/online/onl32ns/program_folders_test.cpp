// One software PLC per program folder: the named server is found by its name
// and by the program folder it serves (that of its interface settings). Two
// program folders of one user never share a server, copies of one program
// folder always do.
#include "server_e2e.h"

#include "srvclient/protocol.h"

namespace {

// The interface settings of a program folder with the server's driver.
std::string programFolder(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  const std::string ini = (folder / "INTERFACE.INI").string();
  std::string base;
  plat::path::readFile(kBin + "/INTERFACE.INI", base);
  if (!plat::path::writeFileAtomic(ini, base) ||
      !plat::profile::writeString(ini, name, "driver", "ZerloRuntime.dll") ||
      !plat::profile::writeString(ini, "SETTINGS", "CYCLETIME", "10"))
    return {};
  return ini;
}

TEST(ServerTitle, NamesTheProgramFolderAsItIsOnDisk) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("server-title-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Run" / "bin");
  fs::create_directories(dir / "other");
  fs::create_symlink(dir / "Run", dir / "linked");
  const std::string a = srv::serverTitle("ZerloRuntime", (dir / "Run/bin/INTERFACE.INI").string());
  EXPECT_EQ(a.rfind("ZerloRuntime@", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("ZerloRuntime@").size() + 16) << a;
  // The same folder by another road: through a link, in another case, with
  // the separators of the settings.
  EXPECT_EQ(srv::serverTitle("ZerloRuntime", (dir / "linked/bin/interface.ini").string()), a);
  EXPECT_EQ(srv::serverTitle("ZerloRuntime", (dir / "RUN/BIN/INTERFACE.INI").string()), a);
  std::string backslashed = (dir / "Run/bin").string() + "\\INTERFACE.INI";
  EXPECT_EQ(srv::serverTitle("ZerloRuntime", backslashed), a);
  EXPECT_NE(srv::serverTitle("ZerloRuntime", (dir / "other/INTERFACE.INI").string()), a);
  EXPECT_NE(srv::serverTitle("Other", (dir / "Run/bin/INTERFACE.INI").string()), a);
  fs::remove_all(dir);
}

// Two program folders start two servers of the same name, each with its own
// software PLC; a copy of the first program folder finds the first one
// again (by another spelling of its folder too) and starts none.
struct ProgramFolders : ServerE2E {};

TEST_F(ProgramFolders, TwoProgramFoldersNeverShareTheirServer) {
  const std::string a = programFolder(dir / "A" / "bin", name), b = programFolder(dir / "B" / "bin", name);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  const std::string program = kBin + "/ONL32NS.EXE";
  endpoint = srv::findOrStart(program, name, a);
  ASSERT_FALSE(endpoint.empty()) << "the first folder's server did not start";
  const std::string other = srv::findOrStart(program, name, b);
  ASSERT_FALSE(other.empty()) << "the second folder's server did not start";
  struct Shutdown {
    std::string e;
    ~Shutdown() { srv::shutdown(e); }
  } stop{other};
  EXPECT_NE(other, endpoint);
  const pid_t first = serverPid(endpoint), second = serverPid(other);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(srv::find(srv::kServerClass, name, a), endpoint);
  EXPECT_EQ(srv::find(srv::kServerClass, name, b), other);
  // Another copy of program folder A: its server is shared.
  fs::create_symlink(dir / "A", dir / "A-copy");
  EXPECT_EQ(srv::findOrStart(program, name, (dir / "A-copy" / "bin" / "interface.ini").string()), endpoint);
  EXPECT_EQ(serverPid(endpoint), first);
  // Both serve.
  srv::Client ca(endpoint), cb(other);
  EXPECT_TRUE(ca.query("VERS").has_value());
  EXPECT_TRUE(cb.query("VERS").has_value());
}

} // namespace
