// Zerlo as a process where what it depends on fails or misbehaves: the
// server dies while online, a save is declined, the runtime folder is not
// the user's, another process sends its instance endpoint what the instance
// protocol does not.
#include "platform/endpoint.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zerlotest::ZerloProcess;

// Kill -9 of the server while online: Zerlo tells the user that the
// connection is gone and leaves the online state (Start can be chosen again).
TEST_F(ZerloProcess, TheServersDeathWhileOnlineIsSeen) {
  makeProgramDir();
  const fs::path project = placeFlowProject();
  const std::string script = "open " + project.string() +
                             "\nwait 300\nkey F5\nwait 1500\nnote ---online\nbox 1\nwait 5000\n"
                             "menustate Target\nclose\n";
  const pid_t pid = start(script, 90000);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(awaitLog("---online")) << boxes() << output();
  ASSERT_NE(boxes().find("online on: COMM ON answered 1"), std::string::npos) << boxes();
  const std::vector<pid_t> servers = programsOf(dir, "ONL32NS");
  ASSERT_EQ(servers.size(), 1u) << boxes();
  ASSERT_EQ(kill(servers[0], SIGKILL), 0);
  EXPECT_EQ(finish(pid, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("No connection to software PLC."), std::string::npos) << log;
  EXPECT_NE(log.find("state Target>Start: Compile, Download, Go Online e"), std::string::npos)
      << "the online state was left: Start can be chosen again\n" << log;
}

// A project whose block library did not load: No to "Save the project
// anyway?" writes nothing and reports no failure (an unanswered failure box
// would fail the script).
TEST_F(ZerloProcess, ADeclinedSaveIsNoFailure) {
  makeProgramDir();
  const fs::path project = placeFlowProject();
  // The standard block library cut short: its blocks stay as placeholders.
  const fs::path library = base / "LIB" / "ZRLFB02.MCO";
  const std::string whole = zerlotest::readAll(library);
  std::ofstream(library, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  const std::string before = zerlotest::readAll(project);
  // OK to the load's file error and its note; No to saving anyway.
  const std::string script = "box 1\nbox 1\nbox 1\nopen " + project.string() +
                             "\nwait 300\nnote ---loaded\nmenu \"File>Save Project\"\nbox 7\n"
                             "wait 200\nnote ---saved\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("Save the project anyway?"), std::string::npos) << log;
  EXPECT_NE(log.find("---saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not be saved"), std::string::npos) << log;
  EXPECT_EQ(zerlotest::readAll(project), before);
}

// A runtime folder of another user (as /tmp/zerlo-<uid> can be when
// XDG_RUNTIME_DIR is unset): the box names the folder and what is wrong.
TEST_F(ZerloProcess, ARuntimeFolderOfAnotherUserIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another owner needs root to be made";
  makeProgramDir();
  const fs::path theirs = base / "theirs";
  fs::create_directories(theirs);
  fs::permissions(theirs, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  environment = {{"ZERLO_RUNTIME_DIR", theirs.string()}};
  EXPECT_EQ(run("box 1\n"), 1);
  const std::string log = boxes();
  EXPECT_NE(log.find("The folder " + theirs.string() + " belongs to another user"), std::string::npos) << log;
  EXPECT_EQ(log.find("Further program instances are not supported"), std::string::npos) << log;
}

// Another process of the user sends the instance endpoint a close, a
// command and a sheet of 65535 x 65535: none reaches the frame; the
// protocol's own queries are answered.
TEST_F(ZerloProcess, TheInstanceEndpointTakesOnlyTheInstanceProtocol) {
  makeProgramDir();
  const pid_t pid = start("note ---up\nwait 3000\nnote ---still here\nclose\n", 60000);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(awaitLog("---up")) << boxes() << output();
  setenv("ZERLO_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string ep = "Obel-L|1";
  auto send = [&](std::uint32_t msg, std::int64_t w, std::int64_t l) {
    plat::ipc::Message m;
    m.msg = msg;
    m.wParam = w;
    m.lParam = l;
    const auto a = plat::ipc::send(ep, m, 5000);
    return a ? a->result : -1;
  };
  constexpr std::uint32_t kQuery = 0x400 + 43;
  EXPECT_EQ(send(kQuery, 0, 0), 1);
  const std::int64_t sheet = send(kQuery, 1000, 0);
  EXPECT_EQ(send(kQuery, 1001, std::int64_t(65535) << 16 | 65535), 0);
  EXPECT_EQ(send(kQuery, 1000, 0), sheet) << "the sheet size changed";
  EXPECT_EQ(send(0x0010, 0, 0), 0);          // WM_CLOSE
  EXPECT_EQ(send(0x0111, 203, 0), 0);        // WM_COMMAND: save
  unsetenv("ZERLO_RUNTIME_DIR");
  EXPECT_EQ(finish(pid, 60000), 0) << boxes() << output();
  EXPECT_NE(boxes().find("---still here"), std::string::npos) << "the close reached the frame\n" << boxes();
}

} // namespace
