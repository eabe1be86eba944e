// The folder the PLC's file transfers (request 35) write into: one of its
// own in the temporary folder, made at start, never the folder of the
// configuration file, which is the program's folder with its settings and
// libraries.
#include "kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace plctest {
namespace {

namespace fs = std::filesystem;
using namespace protocol;

class TempSettings : public plc::SettingsSource {
public:
  std::string temp;
  bool getKXIFSettings(plc::IfSettings&) override { return false; }
  bool getKXIFPort(int, plc::IfPort&) override { return false; }
  std::string tempPath() override { return temp; }
};

class PlcFileFolder : public ::testing::Test {
protected:
  plc::Kernel k;
  fs::path dir;
  std::string config;
  std::shared_ptr<TempSettings> settings = std::make_shared<TempSettings>();
  std::uint8_t* buf = nullptr;
  std::uint32_t size = 0, *answer = nullptr;
  std::int32_t* rq = nullptr;

  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("plc_folder_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    config = (dir / "bin" / "INTERFACE.INI").string();
    std::ofstream(config) << "[SETTINGS]\n";
    std::ofstream(dir / "bin" / "TRMD001DLL.INI") << "shipped";
    settings->temp = (dir / "TEMP").string();
    k.hooksFromRuntime = false;
  }
  void TearDown() override { fs::remove_all(dir); }
  void start() {
    DspsInitRecord rec{config.c_str(), "10"};
    k.dspsInit(2, &rec);
    k.initSoftComm(&buf, &size, &answer, &rq);
  }
  // One file write request with mode "w"; the answer text.
  std::string put(const std::string& name, const std::string& data) {
    std::vector<std::uint8_t> r = {kReqFileWrite, 0, 0};
    putU16(&r[1], static_cast<std::uint16_t>(name.size()));
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0);
    r.push_back('w');
    r.insert(r.end(), data.begin(), data.end());
    std::memcpy(buf, r.data(), r.size());
    *rq = static_cast<std::int32_t>(r.size());
    *answer = 0;
    k.commMultiPlex();
    k.commMultiPlex();
    std::string a(reinterpret_cast<char*>(buf), *answer);
    *answer = 0;
    return a.empty() ? "<none>" : a.substr(0, a.size() - 1);
  }
  static std::string content(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

// A file named like the program's own settings goes into the PLC's folder:
// the program's file stays as shipped.
TEST_F(PlcFileFolder, TransfersGoIntoAFolderOfTheirOwnNeverTheProgramsFolder) {
  k.settings = settings;
  start();
  const fs::path folder = dir / "TEMP" / "PLCFILES";
  ASSERT_TRUE(fs::is_directory(folder)) << "the folder is made at start";
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(put("TRMD001DLL.INI", "replaced"), "OK");
  EXPECT_EQ(content(dir / "bin" / "TRMD001DLL.INI"), "shipped");
  EXPECT_EQ(content(folder / "TRMD001DLL.INI"), "replaced");
}

// Without a temporary folder in the settings there is no file folder: a
// transfer writes nothing anywhere.
TEST_F(PlcFileFolder, WithoutAFolderNothingIsWritten) {
  start();
  EXPECT_EQ(put("TRMD001DLL.INI", "replaced"), "Can't found destination directorie");
  EXPECT_EQ(content(dir / "bin" / "TRMD001DLL.INI"), "shipped");
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
}

// A link in the folder is never written through, a FIFO never waited on.
TEST_F(PlcFileFolder, LinksAndFifosInTheFolderAreNotWrittenThrough) {
  k.settings = settings;
  start();
  const fs::path folder = dir / "TEMP" / "PLCFILES";
  fs::create_symlink(dir / "bin" / "TRMD001DLL.INI", folder / "LINK.INI");
  ASSERT_EQ(::mkfifo((folder / "PIPE").c_str(), 0600), 0);
  EXPECT_EQ(put("LINK.INI", "replaced"), "Can't open destination file");
  EXPECT_EQ(put("PIPE", "replaced"), "Can't open destination file");
  EXPECT_EQ(content(dir / "bin" / "TRMD001DLL.INI"), "shipped");
}

// A folder link inside the PLC's folder ("PLCFILES/DL" -> a folder outside):
// a transfer through it is refused, nothing outside is written; a link that
// stays inside the folder is fine.
TEST_F(PlcFileFolder, AFolderLinkThatLeadsOutIsRefused) {
  k.settings = settings;
  start();
  const fs::path folder = dir / "TEMP" / "PLCFILES";
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "X6.TXT") << "precious";
  fs::create_symlink(dir / "outside", folder / "DL");
  fs::create_directories(folder / "SUB");
  fs::create_symlink("SUB", folder / "IN");
  EXPECT_EQ(put("DL/X6.TXT", "src"), "Can't open destination file");
  EXPECT_EQ(put("DL\\NEW.TXT", "src"), "Can't open destination file");
  EXPECT_EQ(content(dir / "outside" / "X6.TXT"), "precious");
  EXPECT_FALSE(fs::exists(dir / "outside" / "NEW.TXT"));
  EXPECT_EQ(put("IN/X6.TXT", "src"), "OK");
  EXPECT_EQ(content(folder / "SUB" / "X6.TXT"), "src");
}

} // namespace
} // namespace plctest
