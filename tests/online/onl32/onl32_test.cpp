// The online server library against a scripted fake target.
#include "fake_target.h"

#include "platform/paths.h"

#include "protocol/dlf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tests the onl32 online server against a fake target, reader and loader, which it reaches through
// fake::g_target and fake::g_reader. The Onl32 fixture points those globals at its own members and
// builds a fresh server for each test in its own temporary directory. It records reported message
// ids and progress values so that tests can check them afterwards. Most tests call init(), then
// ident() to fetch a description and learn the usable size, then drive an operation through
// fake::runToEnd and inspect the target's recorded requests, its memory and the files written. A
// separate test covers WatchList ordering and paging.
std::vector<int> g_progress;
std::mutex g_progressMu;
// Progress callback handed to fake::initRecord; appends under g_progressMu so a test can copy
// g_progress while the server may still be reporting.
void recordProgress(int p) {
  std::lock_guard<std::mutex> lk(g_progressMu);
  g_progress.push_back(p);
}

// Fixture shared by every TEST_F here; each test gets its own server, fake target, reader, loader
// and directory, so no state carries over between tests.
class Onl32 : public ::testing::Test {
protected:
  void SetUp() override {
    // The globals must point at this fixture's fakes before the server is built, because the
    // server is created with the loader and timing right below.
    fake::g_target = &target;
    fake::g_reader = &reader;
    {
      std::lock_guard<std::mutex> lk(g_progressMu);
      // Clears progress left by an earlier test; the vector is global and outlives the fixture.
      g_progress.clear();
    }
    // The test name and process id keep the directory apart from other tests and from parallel
    // runs; remove_all first drops leftovers of a crashed run.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("onl32_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    server = std::make_unique<onl32::OnlineServer>(loader, fake::fastTiming());
    // Records only the message id; guarded by msgMu, which sawMessage and the tests that clear the
    // list also take.
    server->setMessageHook([this](int id, const std::string&) {
      std::lock_guard<std::mutex> lk(msgMu);
      messages.push_back(id);
    });
  }
  void TearDown() override {
    // Destroys the server first, while the fake globals still point at live members, and only then
    // clears them and removes the directory.
    server.reset();
    fake::g_target = nullptr;
    fake::g_reader = nullptr;
    std::filesystem::remove_all(dir);
  }
  // Returns true when initOnline gives a non-zero result; softReset is passed through to
  // fake::initRecord, and DownloadFailures uses 1 instead of the default 2.
  bool init(std::uint32_t softReset = 2) {
    auto rec = fake::initRecord(&recordProgress, softReset);
    return server->initOnline(&rec) != 0;
  }
  // IDENT so that a description is open and the usable size is the target's.
  void ident() {
    std::string p = (dir / "target.ddf").string();
    // Asserts inside a void helper, so a failed IDENT only ends this helper; the calling test goes
    // on unless it checks HasFatalFailure.
    ASSERT_EQ(fake::runToEnd([&](int k) { return server->loadDDF(p.c_str(), k); }), OD01_DONE);
  }
  bool sawMessage(int id) {
    std::lock_guard<std::mutex> lk(msgMu);
    // True once any message with this id was reported since SetUp or since a test last cleared
    // messages.
    return std::find(messages.begin(), messages.end(), id) != messages.end();
  }
  std::string file(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    // Reads the whole file as bytes; a missing file leaves the stream failed and yields an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  fake::Target target;
  fake::Reader reader;
  // Shared with the server, which receives it in SetUp; tests set missing and read loads and
  // unloads on it.
  std::shared_ptr<fake::Loader> loader = std::make_shared<fake::Loader>();
  std::unique_ptr<onl32::OnlineServer> server;
  std::filesystem::path dir;
  std::mutex msgMu;
  std::vector<int> messages;
};

// ---- start and end -----------------------------------------------------------

TEST_F(Onl32, InitRefusesWrongRecordSizeAndLoadsNothing) {
  auto rec = fake::initRecord();
  // Any size other than the one fake::initRecord fills in must be refused before any library is
  // loaded.
  rec.size = 33;
  EXPECT_EQ(server->initOnline(&rec), 0);
  EXPECT_EQ(loader->loads, 0);
  // A null record is refused as well.
  EXPECT_EQ(server->initOnline(nullptr), 0);
}

TEST_F(Onl32, InitFailsOnMissingOperationsAndReleasesEverything) {
  for (const char* name : {"OpenServiceChannel", "WriteServiceChannel", "DDF01_BuildResourceRequest"}) {
    SCOPED_TRACE(name);
    // Each pass leaves out one operation; whichever is missing, init must fail, start no polling
    // thread and unload every library it loaded.
    loader->missing = {name};
    auto rec = fake::initRecord();
    EXPECT_EQ(server->initOnline(&rec), 0);
    EXPECT_FALSE(server->initialised());
    EXPECT_FALSE(server->pollingThreadAlive());
    EXPECT_EQ(loader->loads, loader->unloads);
  }
}

TEST_F(Onl32, InitOpensChannelAndDeinitJoinsPollingThread) {
  ASSERT_TRUE(init());
  EXPECT_EQ(target.opens, 1);
  // 2000 is the usable size before any IDENT; IdentClampsTheAnnouncedUsableSize shows the same
  // ceiling applied to announced sizes.
  EXPECT_EQ(server->usableSize(), 2000u);
  EXPECT_TRUE(server->pollingThreadAlive());
  // deInitOnline must join the polling thread and close the channel exactly once.
  server->deInitOnline();
  EXPECT_FALSE(server->pollingThreadAlive());
  EXPECT_EQ(target.closes, 1);
  EXPECT_FALSE(server->initialised());
}

// ---- operation codes ---------------------------------------------------------

TEST_F(Onl32, StartQueryAndCancelFollowTheCallKinds) {
  ASSERT_TRUE(init());
  std::uint8_t mode = 0;
  // Nothing ran yet: cancel and query answer the last result (0).
  EXPECT_EQ(server->getMode(&mode, OD01_KIND_CANCEL), OD01_DONE);
  // 99 is no known call kind, so it fails.
  EXPECT_EQ(server->getMode(&mode, 99), OD01_FAILED);

  target.busyForever = true;                 // keeps the operation running
  EXPECT_EQ(server->getMode(&mode, OD01_KIND_START), OD01_RUNNING);
  // A second START of another operation while getMode runs is refused without disturbing the
  // running one.
  EXPECT_EQ(server->getError(&mode, OD01_KIND_START), OD01_FAILED);   // another runs
  EXPECT_EQ(server->getMode(&mode, OD01_KIND_QUERY), OD01_RUNNING);
  // CANCEL does not end the operation at once: it answers RUNNING, and the cancelled state shows
  // up through later QUERY calls.
  EXPECT_EQ(server->getMode(&mode, OD01_KIND_CANCEL), OD01_RUNNING);
  int r = OD01_RUNNING;
  // Polls for up to about 5 s; the loop stops as soon as the result is no longer RUNNING.
  for (int i = 0; i < 5000 && r == OD01_RUNNING; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r = server->getMode(&mode, OD01_KIND_QUERY);
  }
  EXPECT_EQ(r, OD01_CANCELLED);
  target.busyForever = false;
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMode(&mode, k); }), OD01_DONE);
  // With busyForever off a full run completes, and the fake answers mode 4.
  EXPECT_EQ(mode, 4);
}

TEST_F(Onl32, ModeAndErrorChangesKeepTheOtherPart) {
  ASSERT_TRUE(init());
  // Changing the mode must leave the error part as the target had it (64), and changing the error
  // must leave mode 7 in place.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setMode(7, k); }), OD01_DONE);
  EXPECT_EQ(target.mode, 7);
  EXPECT_EQ(target.err, 64);
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setError(1, k); }), OD01_DONE);
  EXPECT_EQ(target.mode, 7);
  EXPECT_EQ(target.err, 1);
  std::uint8_t word[2] = {};
  // The two bytes arrive in the order the target sent them, 0x12 then 0x34.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getRealTimeErrorWord(word, k); }), OD01_DONE);
  EXPECT_EQ(word[0], 0x12);
  EXPECT_EQ(word[1], 0x34);
  char text[8];
  // "vFAKE-K" is 7 characters, so together with its terminator it exactly fills the 8-byte buffer.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getKernelVersion(text, sizeof text, k); }), OD01_DONE);
  EXPECT_STREQ(text, "vFAKE-K");
}

TEST_F(Onl32, ExchangeTimeOutsAndErrorsFail) {
  ASSERT_TRUE(init());
  std::uint8_t mode = 0;
  target.neverAnswer = true;
  // neverAnswer makes the exchange run into its time-out, reported as kMsgTimeOut.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMode(&mode, k); }), OD01_FAILED);
  EXPECT_TRUE(sawMessage(onl32::kMsgTimeOut));
  target.neverAnswer = false;
  // A non-zero write result is a communication error, reported as kMsgCommError.
  target.writeResult = 1;
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMode(&mode, k); }), OD01_FAILED);
  EXPECT_TRUE(sawMessage(onl32::kMsgCommError));
  target.writeResult = 0;
  // A few busy answers are retried and the exchange still completes.
  target.busyWrites = 5;                     // busy a few times, then taken
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMode(&mode, k); }), OD01_DONE);
}

// ---- IDENT and RESOURCES -----------------------------------------------------

TEST_F(Onl32, IdentClampsTheAnnouncedUsableSize) {
  struct Case { int version; std::uint32_t announced; std::uint32_t usable; int result; };
  // Each case is {kernel version, announced size, expected usable size, result}. Version 301 keeps
  // 1000 and clamps 5000 to 2000; version 250 is held to 900; an announced 0 fails.
  for (Case c : {Case{301, 1000, 1000, OD01_DONE}, Case{301, 5000, 2000, OD01_DONE}, Case{250, 5000, 900, OD01_DONE},
                 Case{300, 0, 0, OD01_FAILED}}) {
    SCOPED_TRACE(c.announced);
    // init and the deInitOnline at the end of the loop give every case a fresh connection.
    ASSERT_TRUE(init());
    target.version = c.version;
    target.announced = c.announced;
    // Removed first, so the failing case really shows that nothing was written.
    std::filesystem::remove(dir / "t.ddf");
    std::string p = (dir / "t.ddf").string();
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDDF(p.c_str(), k); }), c.result);
    EXPECT_EQ(server->usableSize(), c.usable);
    if (c.result == OD01_DONE) {
      EXPECT_TRUE(reader.opened);
      EXPECT_EQ(reader.openedPath, p);
      // Version 3 files hold the full kernel information (request 33), older the short one.
      EXPECT_EQ(file("t.ddf").size(), c.version >= 300 ? 100u : 21u);
    } else {
      // No room announced: nothing more is sent and no file is written.
      EXPECT_FALSE(std::filesystem::exists(dir / "t.ddf"));
    }
    server->deInitOnline();
  }
}

TEST_F(Onl32, OldKernelNeverGetsRequestsAbove900Bytes) {
  ASSERT_TRUE(init());
  // Version 210 is below 250, so like the 250 case above its usable size is held to 900; a
  // 3000-byte write must therefore be split into requests of at most 900 bytes.
  target.version = 210;
  ident();
  std::vector<std::uint8_t> data(3000, 0x5A);
  OD01_MemoryRecord m{target.memBase, static_cast<std::uint16_t>(data.size()), nullptr, data.data()};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setMemory(&m, k); }), OD01_DONE);
  for (auto& r : target.requests) EXPECT_LE(r.size(), 900u);
}

TEST_F(Onl32, ResourcesNeedsDescriptionVersion300) {
  ASSERT_TRUE(init());
  // Both paths lie in the test directory; the resource file is not created by the test.
  std::string res = (dir / "x.res").string(), ddf = (dir / "r.ddf").string();
  // No description open: fails without any exchange.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setResourceAndLoadDDF(res.c_str(), ddf.c_str(), k); }),
            OD01_FAILED);
  // Refused before any exchange, so the target recorded no request at all.
  EXPECT_TRUE(target.requests.empty());
  ident();
  // The reader reports a description version below 300: refused again and nothing sent beyond the
  // requests made by ident().
  reader.version = 299;
  std::size_t before = target.requests.size();
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setResourceAndLoadDDF(res.c_str(), ddf.c_str(), k); }),
            OD01_FAILED);
  EXPECT_EQ(target.requests.size(), before);
  reader.version = 300;
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setResourceAndLoadDDF(res.c_str(), ddf.c_str(), k); }),
            OD01_DONE);
  // A successful call sends exactly one request with code 32, 31 bytes long, and writes a 100-byte
  // description.
  auto r32 = target.requestsWithCode(32);
  ASSERT_EQ(r32.size(), 1u);
  EXPECT_EQ(r32[0].size(), 31u);
  EXPECT_EQ(file("r.ddf"), std::string(100, '\x20'));
}

// ---- memory ------------------------------------------------------------------

TEST_F(Onl32, SetMemoryPiecesFollowEachOther) {
  ASSERT_TRUE(init());
  // The usable size minus 8 bytes gives the data per piece: 108 - 8 = 100.
  target.announced = 108;   // pieces of 100 bytes
  ident();
  struct Case { std::size_t count; std::size_t pieces; };
  // 100 bytes fit one piece, 101 need 100 + 1, and 250 need 100 + 100 + 50.
  for (Case c : {Case{100, 1}, Case{101, 2}, Case{250, 3}}) {
    SCOPED_TRACE(c.count);
    // Cleared so that only this case's write requests are counted.
    target.requests.clear();
    std::vector<std::uint8_t> data(c.count);
    // Distinct byte values make a misplaced or swapped piece show up in the final memcmp.
    for (std::size_t i = 0; i < c.count; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    OD01_MemoryRecord m{target.memBase + 16, static_cast<std::uint16_t>(c.count), nullptr, data.data()};
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->setMemory(&m, k); }), OD01_DONE);
    auto w = target.requestsWithCode(5);
    ASSERT_EQ(w.size(), c.pieces);
    std::uint32_t expect = target.memBase + 16;
    for (auto& r : w) {
      // Bytes 1 to 4 of a write request hold the address, lowest byte first; everything after
      // those 5 leading bytes is data. Each piece must start where the previous one ended.
      std::uint32_t a = r[1] | (r[2] << 8) | (r[3] << 16) | (static_cast<std::uint32_t>(r[4]) << 24);
      EXPECT_EQ(a, expect);
      expect += static_cast<std::uint32_t>(r.size() - 5);
    }
    EXPECT_EQ(0, std::memcmp(target.mem.data() + 16, data.data(), c.count));
  }
}

TEST_F(Onl32, MemoryOperationsRefuseWithoutRoomOrData) {
  ASSERT_TRUE(init());
  std::uint8_t byte = 1;
  // A count of 0, or a missing data pointer, must fail before any request is sent.
  OD01_MemoryRecord zero{target.memBase, 0, nullptr, &byte};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setMemory(&zero, k); }), OD01_FAILED);
  OD01_MemoryRecord nodata{target.memBase, 4, nullptr, nullptr};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->setMemory(&nodata, k); }), OD01_FAILED);
  EXPECT_TRUE(target.requests.empty());
  // A usable size of 8 leaves no byte per piece: both directions fail at once
  // (never a piece of 0 bytes or one that wraps around).
  for (std::uint32_t announced : {6u, 7u, 8u}) {
    SCOPED_TRACE(announced);
    target.announced = announced;
    ident();
    std::size_t before = target.requests.size();
    OD01_MemoryRecord w{target.memBase, 4, nullptr, &byte};
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->setMemory(&w, k); }), OD01_FAILED);
    std::string p = (dir / "m.bin").string();
    OD01_MemoryRecord r{target.memBase, 4, p.c_str(), nullptr};
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMemory(&r, k); }), OD01_FAILED);
    EXPECT_EQ(target.requests.size(), before);
  }
}

TEST_F(Onl32, GetMemoryWritesExactlyTheAskedBytes) {
  ASSERT_TRUE(init());
  // 58 - 8 = 50 data bytes per piece.
  target.announced = 58;   // pieces of 50
  ident();
  // XOR with a constant gives neighbouring bytes different values, so an off-by-one offset is
  // caught.
  for (std::size_t i = 0; i < 1000; ++i) target.mem[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  // 0 must still succeed and give an empty file; 50 and 51 sit on a piece boundary; 777 takes 15
  // full pieces plus one of 27.
  for (std::uint16_t count : {0, 1, 50, 51, 777}) {
    SCOPED_TRACE(count);
    std::string p = (dir / "mem.bin").string();
    OD01_MemoryRecord r{target.memBase + 3, count, p.c_str(), nullptr};
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMemory(&r, k); }), OD01_DONE);
    std::string got = file("mem.bin");
    // The file must hold exactly count bytes, with nothing left over from a longer earlier read.
    ASSERT_EQ(got.size(), count);
    EXPECT_EQ(0, std::memcmp(got.data(), target.mem.data() + 3, count));
  }
}

// A read that fails in its first or a later piece, or is cancelled, never
// leaves a file that looks like target memory: no file where there was none,
// and a file of an earlier read keeps its bytes.
TEST_F(Onl32, AFailedMemoryReadLeavesNoFileBehind) {
  ASSERT_TRUE(init());
  target.announced = 58;   // pieces of 50
  ident();
  struct Case { int takenWrites; bool earlierFile; };
  // takenWrites 0 fails the first piece and 2 a later one; earlierFile decides whether mem.bin
  // already exists before the read.
  for (Case c : {Case{0, false}, Case{2, false}, Case{0, true}, Case{2, true}}) {
    SCOPED_TRACE(::testing::Message() << c.takenWrites << " " << c.earlierFile);
    std::filesystem::remove(dir / "mem.bin");
    if (c.earlierFile) std::ofstream(dir / "mem.bin", std::ios::binary) << "earlier read";
    std::string p = (dir / "mem.bin").string();
    OD01_MemoryRecord r{target.memBase, 777, p.c_str(), nullptr};
    // Set only for the read itself and reset to -1 straight after it.
    target.writesUntilError = c.takenWrites;
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->getMemory(&r, k); }), OD01_FAILED);
    target.writesUntilError = -1;
    if (c.earlierFile)
      EXPECT_EQ(file("mem.bin"), "earlier read");
    else
      EXPECT_FALSE(std::filesystem::exists(dir / "mem.bin"));
  }
}

// ---- text command and file transfer ------------------------------------------

TEST_F(Onl32, CommandAnswersAreBoundedAndTooLongTextsNotSent) {
  ASSERT_TRUE(init());
  // Usable size 300 sets the bound for the text commands below.
  target.announced = 300;
  ident();
  char answer[16];
  std::memset(answer, '#', sizeof answer);
  // The "long" command gets an answer longer than the buffer; it must be cut to 15 characters plus
  // a terminator, with none of the '#' filler left.
  OD01_TextRecord t{"long", answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getCommandResponse(&t, k); }), OD01_DONE);
  EXPECT_EQ(std::string(answer), std::string(15, 'x'));
  OD01_TextRecord e{"hi", answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getCommandResponse(&e, k); }), OD01_DONE);
  EXPECT_STREQ(answer, "ECHO:hi");
  // text length + 2 must stay below the usable size.
  std::size_t before = target.requests.size();
  // 298 + 2 = 300 is not below 300, so it is refused without a request; 297 + 2 = 299 fits.
  std::string tooLong(298, 'a');
  OD01_TextRecord l{tooLong.c_str(), answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getCommandResponse(&l, k); }), OD01_FAILED);
  EXPECT_EQ(target.requests.size(), before);
  std::string fits(297, 'a');
  OD01_TextRecord f{fits.c_str(), answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getCommandResponse(&f, k); }), OD01_DONE);
}

TEST_F(Onl32, FileTransferSendsPiecesAndReportsItsEnd) {
  ASSERT_TRUE(init());
  target.announced = 300;
  ident();
  std::string src = (dir / "src.bin").string();
  // i * 13 spreads values over all 256 bytes, so every byte value has to survive the transfer.
  std::string content(1000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
  ASSERT_TRUE(plat::path::writeFileAtomic(src, content));
  char answer[128] = {};
  // The command text is a leading number, the destination name on the target, and the local source
  // path.
  std::string cmd = "6 DEST.BIN " + src;
  OD01_TextRecord t{cmd.c_str(), answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->ftpWriteFile(&t, k); }), OD01_DONE);
  EXPECT_STREQ(answer, "OK");
  EXPECT_EQ(target.files["DEST.BIN"], content);
  auto pieces = target.requestsWithCode(35);
  // 1000 bytes at 278 per piece give 278 + 278 + 278 + 166, four pieces.
  ASSERT_EQ(pieces.size(), 4u);                 // 300 - 8 - 14 = 278 bytes each
  for (auto& p : pieces) EXPECT_LE(p.size(), 300u);
  // Byte 12 of a piece, just after its first 12 bytes, is 'w' in the first piece and 'a' in the
  // second.
  EXPECT_EQ(pieces[0][8 + 4], 'w');
  EXPECT_EQ(pieces[1][8 + 4], 'a');

  // The target refuses a piece: the transfer stops with its text.
  target.ftpAnswer = "Disk full";
  // The target's refusal text is copied into the caller's answer buffer.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->ftpWriteFile(&t, k); }), OD01_FAILED);
  EXPECT_STREQ(answer, "Disk full");

  // A missing source.
  std::string bad = "6 X " + (dir / "none.bin").string();
  OD01_TextRecord b{bad.c_str(), answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->ftpWriteFile(&b, k); }), OD01_FAILED);
  // A missing source fails with this fixed text and sends nothing.
  EXPECT_STREQ(answer, "Error> Can't found source file");

  // A name so long that no data byte fits: refused, never a wrapped piece size.
  target.ftpAnswer = "OK";
  std::size_t before = target.requests.size();
  // 290 name characters leave no data byte in a 300-byte request, so the transfer is refused with
  // no request sent.
  std::string longName = "6 " + std::string(290, 'N') + " " + src;
  OD01_TextRecord n{longName.c_str(), answer, sizeof answer};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->ftpWriteFile(&n, k); }), OD01_FAILED);
  EXPECT_EQ(target.requests.size(), before);

  // Cancelled while a piece waits for the target: "ESC".
  target.busyForever = true;
  // Driven by hand rather than through runToEnd, because the cancel has to arrive while the first
  // piece is still waiting.
  EXPECT_EQ(server->ftpWriteFile(&t, OD01_KIND_START), OD01_RUNNING);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(server->ftpWriteFile(&t, OD01_KIND_CANCEL), OD01_RUNNING);
  int r = OD01_RUNNING;
  for (int i = 0; i < 5000 && r == OD01_RUNNING; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r = server->ftpWriteFile(&t, OD01_KIND_QUERY);
  }
  // The cancelled transfer ends as CANCELLED and leaves "ESC" in the answer.
  EXPECT_EQ(r, OD01_CANCELLED);
  EXPECT_STREQ(answer, "ESC");
  target.busyForever = false;

  // The read direction always fails and leaves the buffer as it is.
  std::strcpy(answer, "keep");
  // The read direction fails every time and must not touch the answer buffer.
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->ftpReadFile(&t, k); }), OD01_FAILED);
  EXPECT_STREQ(answer, "keep");
}

// ---- download ------------------------------------------------------------------

std::string dlf(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& blocks) {
  // These 12 leading bytes are where DownloadFileNamingAnotherDescriptionIsRefused puts a
  // description identity.
  std::string s(12, '\0');
  auto u16 = [&](std::uint16_t v) { s.push_back(static_cast<char>(v)); s.push_back(static_cast<char>(v >> 8)); };
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i))); };
  u16(static_cast<std::uint16_t>(blocks.size()));
  for (auto& b : blocks) {
    u32(b.first);
    u16(static_cast<std::uint16_t>(b.second.size()));
    s.append(b.second.begin(), b.second.end());
    u32(0xFFFF);
  }
  return s;
}

TEST_F(Onl32, DownloadReportsProgressWritesIdentAndStarts) {
  ASSERT_TRUE(init());
  // 508 - 8 = 500 data bytes per piece.
  target.announced = 508;   // pieces of 500
  ident();
  std::vector<std::uint8_t> code(1200), table(64);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i * 3 + 1);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(0xF0 ^ i);
  std::string path = (dir / "prog.dlf").string();
  // Two blocks at different offsets from memBase, the code above the table, so each must land at
  // its own address.
  ASSERT_TRUE(plat::path::writeFileAtomic(path, dlf({{target.memBase + 0x1000, code}, {target.memBase + 0x40, table}})));

  OD01_DownloadRecord rec{};
  rec.path = path.c_str();
  // hasIdent asks for the program information block to be written as well; getProgInfo reads it
  // back below.
  rec.hasIdent = 1;
  std::strcpy(rec.info.name, "MY PROG");
  rec.info.day = 10; rec.info.month = 12; rec.info.year = 26;
  rec.info.hour = 13; rec.info.minute = 5; rec.info.second = 9;
  rec.info.size = 123456; rec.info.check = 0xAB;
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_DONE);
  // After the download the target's mode is 1.
  EXPECT_EQ(target.mode, 1);
  EXPECT_EQ(0, std::memcmp(target.mem.data() + 0x1000, code.data(), code.size()));
  EXPECT_EQ(0, std::memcmp(target.mem.data() + 0x40, table.data(), table.size()));

  std::vector<int> p;
  {
    std::lock_guard<std::mutex> lk(g_progressMu);
    p = g_progress;
  }
  // At least 8 values; the list must start with 1 then 3, end at 99, pass 84, 88 and 92, never
  // fall and never exceed 99.
  ASSERT_GE(p.size(), 8u);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(p.back(), 99);
  EXPECT_NE(std::find(p.begin(), p.end(), 84), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), 88), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), 92), p.end());
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
  for (int v : p) EXPECT_LE(v, 99);

  // The first request set the load mode, the pieces stayed within the size.
  auto w = target.requestsWithCode(5);
  EXPECT_EQ(w.size(), 3u + 1u + 1u);       // 1200 in 3 pieces, the table, the ident block
  for (auto& r : w) EXPECT_LE(r.size(), 508u);

  OD01_ProgInfo info{};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getProgInfo(&info, k); }), OD01_DONE);
  EXPECT_STREQ(info.name, "MY PROG");
  EXPECT_EQ(info.day, 10);
  EXPECT_EQ(info.second, 9);
  EXPECT_EQ(info.size, 123456u);
  EXPECT_EQ(info.check, 0xAB);
}

// A target that placed its memory anew after the description was fetched
// (the interface opened, other resources) refuses the download before its
// mode changes: nothing is written, and the message says why. Once the
// description is fetched again the same download goes through.
TEST_F(Onl32, DownloadForAnotherDescriptionIsRefusedBeforeTheTargetChanges) {
  ASSERT_TRUE(init());
  ident();
  std::vector<std::uint8_t> code(300, 0x11);
  std::string path = (dir / "prog.dlf").string();
  ASSERT_TRUE(plat::path::writeFileAtomic(path, dlf({{target.memBase + 0x1000, code}})));
  OD01_DownloadRecord rec{};
  rec.path = path.c_str();
  // A different mark on the target means the description fetched by ident() no longer matches it.
  target.descriptionMark = 7;
  const std::uint8_t before = target.mode;
  const std::size_t requestsBefore = target.requests.size();
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_FAILED);
  EXPECT_TRUE(sawMessage(onl32::kMsgOtherDescription));
  EXPECT_EQ(target.mode, before);
  EXPECT_TRUE(target.requestsWithCode(1).empty());
  EXPECT_TRUE(target.requestsWithCode(5).empty());
  // During the refused attempt only requests whose first byte is 2 or 33 were exchanged; no mode
  // change (1) and no write (5).
  for (std::size_t i = requestsBefore; i < target.requests.size(); ++i)
    EXPECT_TRUE(target.requests[i][0] == 2 || target.requests[i][0] == 33);
  EXPECT_EQ(target.mem[0x1000], 0);
  // A fresh ident() picks up the new mark, and the same file then loads.
  ident();
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_DONE);
  EXPECT_EQ(target.mem[0x1000], 0x11);
}

// A download file names the description it was translated for (its first
// twelve bytes): a file made for another description than the one fetched
// from the target is refused before the target changes. A file that names
// none (twelve zero bytes, or an identity of another kind) goes as before.
TEST_F(Onl32, DownloadFileNamingAnotherDescriptionIsRefused) {
  ASSERT_TRUE(init());
  ident();
  // The description that ident() wrote; its identity is what a matching download file must carry.
  const std::string fetched = file("target.ddf");
  ASSERT_FALSE(fetched.empty());
  // One extra byte gives description bytes that the test expects to have another identity.
  const std::string other = fetched + "x";
  const auto idOf = [](const std::string& d) {
    const auto id = protocol::dlf::descriptionIdentity(d.data(), d.size());
    return std::string(id.begin(), id.end());
  };
  struct Case {
    const char* name;
    std::string head;
    int result;
  };
  const Case cases[] = {{"the fetched one", idOf(fetched), OD01_DONE},
                        {"another one", idOf(other), OD01_FAILED},
                        {"none", std::string(12, '\0'), OD01_DONE},
                        {"of another kind", "ZZZZ12345678", OD01_DONE}};
  // Each case writes a new value, so a refused case leaves the previous case's value in memory,
  // which the EXPECT_NE checks.
  std::uint8_t value = 0x20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++value;
    std::string image = dlf({{target.memBase + 0x1000, std::vector<std::uint8_t>(16, value)}});
    // Puts the 12 identity bytes of this case in front of the image.
    image.replace(0, 12, c.head);
    const std::string path = (dir / "prog.dlf").string();
    ASSERT_TRUE(plat::path::writeFileAtomic(path, image));
    OD01_DownloadRecord rec{};
    rec.path = path.c_str();
    {
      std::lock_guard<std::mutex> lk(msgMu);
      // Cleared for each case, so sawMessage only sees messages from this case.
      messages.clear();
    }
    const std::size_t loadsBefore = target.requestsWithCode(1).size();
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), c.result);
    if (c.result == OD01_DONE) {
      EXPECT_EQ(target.mem[0x1000], value);
    } else {
      EXPECT_TRUE(sawMessage(onl32::kMsgOtherDescription));
      EXPECT_EQ(target.requestsWithCode(1).size(), loadsBefore) << "the mode never changed";
      EXPECT_NE(target.mem[0x1000], value);
    }
  }
}

TEST_F(Onl32, DownloadFailures) {
  // Connects with softReset 1 rather than the default 2.
  ASSERT_TRUE(init(1));
  ident();
  OD01_DownloadRecord rec{};
  // An empty file fails before the mode is changed.
  std::string empty = (dir / "empty.dlf").string();
  ASSERT_TRUE(plat::path::writeFileAtomic(empty, ""));
  rec.path = empty.c_str();
  std::size_t before = target.requests.size();
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_FAILED);
  EXPECT_EQ(target.requests.size(), before);
  // A missing file.
  std::string none = (dir / "none.dlf").string();
  rec.path = none.c_str();
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_FAILED);
  EXPECT_TRUE(sawMessage(onl32::kMsgFileNotFound));
  // A truncated block.
  std::string cut = dlf({{target.memBase, std::vector<std::uint8_t>(40, 1)}});
  // Cutting 10 bytes removes the 4-byte trailer and the last 6 data bytes of the single block, so
  // reading the block fails with kMsgReadFile.
  cut.resize(cut.size() - 10);
  std::string cutPath = (dir / "cut.dlf").string();
  ASSERT_TRUE(plat::path::writeFileAtomic(cutPath, cut));
  rec.path = cutPath.c_str();
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_FAILED);
  EXPECT_TRUE(sawMessage(onl32::kMsgReadFile));
  // A target that stays in load mode past the time-out: failed, not done.
  std::string ok = (dir / "ok.dlf").string();
  ASSERT_TRUE(plat::path::writeFileAtomic(ok, dlf({{target.memBase, {1, 2, 3}}})));
  rec.path = ok.c_str();
  // The target stays in mode 6 after the start, so waiting for the load to end runs out and the
  // download fails.
  target.modeAfterStart = 6;
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_FAILED);
  EXPECT_EQ(target.mode, 6);
}

TEST_F(Onl32, ProgInfoBlockOnlyWhereItFits) {
  ASSERT_TRUE(init());
  ident();
  std::string path = (dir / "p.dlf").string();
  ASSERT_TRUE(plat::path::writeFileAtomic(path, dlf({{target.memBase, {9}}})));
  OD01_DownloadRecord rec{};
  rec.path = path.c_str();
  rec.hasIdent = 1;
  std::strcpy(rec.info.name, "ABC");
  // The reader offers 10 bytes for program information, less than the 23-byte block needs.
  reader.progInfoLen = 10;                  // too small for the 23-byte block
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_DONE);
  // No write request has the size of an ident block: 5 leading bytes plus 23.
  for (auto& r : target.requestsWithCode(5)) EXPECT_NE(r.size(), 5u + 23u);
  OD01_ProgInfo info{};
  EXPECT_EQ(fake::runToEnd([&](int k) { return server->getProgInfo(&info, k); }), OD01_DONE);
  EXPECT_EQ(info.name[0], 0);
  // getProgInfo still succeeds but gives an empty name, and sends no request with code 4.
  EXPECT_TRUE(target.requestsWithCode(4).empty());
}

// ---- watch list and polling ------------------------------------------------------

TEST(WatchList, KeepsOrderAndSplitsPages) {
  onl32::WatchList w;
  std::uint8_t v[4];
  // 25 addresses inserted from 1000 downwards in steps of 4; each is new, so findOrInsert returns
  // false and fills nothing.
  for (std::uint32_t a = 0; a < 25; ++a) EXPECT_FALSE(w.findOrInsert(1000 - a * 4, 2, v));
  EXPECT_EQ(w.size(), 25u);
  EXPECT_GE(w.pageCount(), 3u);
  for (auto& p : w.pages()) EXPECT_LE(p.size(), onl32::WatchList::kPageSize);
  std::vector<std::uint32_t> seen;
  // forEach visits entries by ascending address, whatever order they were inserted in.
  w.forEach([&](onl32::WatchEntry& e) { seen.push_back(e.address); });
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_FALSE(w.findOrInsert(1000, 2, v));  // known, but not fetched by a poll yet
  // Marks every entry as fetched with size bytes of 7, the way a poll would, so the next lookup
  // can answer.
  w.forEach([](onl32::WatchEntry& e) { e.fetched = true; e.value.assign(e.size, 7); });
  EXPECT_TRUE(w.findOrInsert(1000, 2, v));
  EXPECT_EQ(v[0], 7);
  EXPECT_FALSE(w.findOrInsert(1000, 4, v));   // same address, other size: its own entry
  EXPECT_EQ(w.size(), 26u);
}

TEST_F(Onl32, WatchedValuesArriveAfterAPoll) {
  ASSERT_TRUE(init());
  ident();
  target.mem[10] = 0x34;
  target.mem[11] = 0x12;
  std::uint8_t value[2] = {};
  // Variable "DW" 5 resolves to memBase + 10, where the two bytes 0x34 and 0x12 are placed.
  OD01_VariableRef ref{"DW", 5, -1, 0, 0, value};
  EXPECT_EQ(server->readValue(&ref), 0);     // polling off
  EXPECT_NE(server->getSizeAndAddressOfVarValue(&ref), 0);
  EXPECT_EQ(ref.address, target.memBase + 10);
  // 2 is not accepted as a polling setting; 1 switches polling on.
  EXPECT_EQ(server->setComm(2), 0);
  EXPECT_EQ(server->setComm(1), 1);
  EXPECT_EQ(server->getComm(), 1);
  EXPECT_EQ(server->readValue(&ref), 0);     // entered
  int r = 0;
  // readValue returns 0 until a poll has fetched the entry, then 1 with the bytes copied into
  // value.
  for (int i = 0; i < 5000 && r != 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r = server->readValue(&ref);
  }
  ASSERT_EQ(r, 1);
  EXPECT_EQ(value[0], 0x34);
  EXPECT_EQ(value[1], 0x12);
  std::uint8_t t[4];
  // The system time is available while polling runs and no longer after it is switched off.
  EXPECT_EQ(server->getSysTime(t), 1);
  // Off and on again empties the list.
  EXPECT_EQ(server->setComm(0), 1);
  EXPECT_EQ(server->watchCount(), 0u);
  EXPECT_EQ(server->getSysTime(t), 0);
}

TEST_F(Onl32, ValueListRequestsAndTheirAnswersFitTheUsableSize) {
  ASSERT_TRUE(init());
  target.announced = 400;
  ident();
  EXPECT_EQ(server->setComm(1), 1);
  // 60 variables of 40 bytes, 2400 bytes in all, cannot fit into one request or answer of 400
  // bytes.
  std::vector<std::vector<std::uint8_t>> bufs(60, std::vector<std::uint8_t>(40));
  for (int i = 0; i < 60; ++i) {
    OD01_VariableRef ref{"X", i, -1, target.memBase + 64u * static_cast<std::uint32_t>(i), 40, bufs[i].data()};
    server->readValue(&ref);
  }
  std::uint64_t polls = server->pollCount();
  // Waits for at least two complete polls after all entries were added, so the whole list has been
  // asked for.
  for (int i = 0; i < 5000 && server->pollCount() < polls + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(server->pollCount(), polls + 2);
  server->setComm(0);
  // target.mu is taken while reading the footprints, since they are recorded during exchanges.
  std::lock_guard<std::mutex> lk(target.mu);
  ASSERT_FALSE(target.req13Footprint.empty());
  for (std::size_t f : target.req13Footprint) EXPECT_LE(f, 400u);
}

TEST_F(Onl32, ImmediateQueriesNeedAnOpenDescription) {
  ASSERT_TRUE(init());
  char dev[13];
  // Before IDENT there is no description, so the device name is unknown and 0 is returned.
  EXPECT_EQ(server->getDevice(dev, sizeof dev), 0);
  ident();
  // After IDENT the call returns the name's length, 4 for "FAKE".
  EXPECT_EQ(server->getDevice(dev, sizeof dev), 4);
  EXPECT_STREQ(dev, "FAKE");
  std::uint32_t ms = 0;
  EXPECT_NE(server->getMinCycleTime(&ms), 0);
  EXPECT_EQ(ms, 10u);
  EXPECT_EQ(server->setDrvOptions(), 1);    // the fake installs nothing
  EXPECT_EQ(target.installs, 1);
}

// ---- sources from outside ---------------------------------------------------

// Opens a FIFO for a moment after a delay, so that a reader that waits in
// its open is let go (and the test cannot hang); joined at its end.
struct FifoRelease {
  std::mutex mu;
  std::condition_variable cv;
  bool ending = false;
  std::thread t;
  // The thread waits up to 3 s, or less once the destructor sets ending, then opens and closes the
  // FIFO. Opening it O_RDWR and non-blocking returns at once and releases a reader blocked in its
  // own open. mu, cv and ending are declared before t, so they exist before the thread starts.
  explicit FifoRelease(const std::string& fifo) : t([this, fifo] {
    {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait_for(lock, std::chrono::seconds(3), [this] { return ending; });
    }
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }) {}
  // Setting ending under the lock and notifying lets the thread open the FIFO at once, so join
  // never waits the full 3 s.
  ~FifoRelease() {
    {
      std::lock_guard<std::mutex> lock(mu);
      ending = true;
    }
    cv.notify_all();
    t.join();
  }
};

// The source of a file transfer and the download file are regular files:
// a FIFO is refused at once (a transfer waited for a writer on the operation
// thread, holding the server), a device likewise (/dev/zero sent nothing and
// answered "OK", or was read without end), a file beyond the bound is not
// read at all.
TEST_F(Onl32, SourcesThatAreNoRegularFilesAreRefusedAtOnce) {
  ASSERT_TRUE(init());
  target.announced = 300;
  ident();
  const std::string fifo = (dir / "pipe").string();
  // A FIFO and a 65 MiB sparse file, next to /dev/zero, are the sources that must be refused.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir / "big.dlf").string();
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(65) << 20), 0);   // sparse, beyond the bound
    ::close(fd);
  }
  // Declared after the FIFO exists and destroyed at the end of the test, which joins its thread.
  FifoRelease release(fifo);
  for (const std::string& source : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(source);
    char answer[128] = {};
    const std::string cmd = "6 TRMD001DLL.INI " + source;
    OD01_TextRecord t{cmd.c_str(), answer, sizeof answer};
    const std::size_t before = target.requestsWithCode(35).size();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->ftpWriteFile(&t, k); }), OD01_FAILED);
    // Each refusal must come within a second and send no data piece (code 35).
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_STREQ(answer, "Error> Can't found source file");
    EXPECT_EQ(target.requestsWithCode(35).size(), before);
  }
  for (const std::string& path : {fifo, std::string("/dev/zero"), big}) {
    SCOPED_TRACE(path);
    OD01_DownloadRecord rec{};
    rec.path = path.c_str();
    const std::size_t before = target.requests.size();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(fake::runToEnd([&](int k) { return server->loadDLF(&rec, k); }), OD01_FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // A download from any of these paths must fail without a single request and report
    // kMsgFileNotFound.
    EXPECT_EQ(target.requests.size(), before) << "the target was changed";
    EXPECT_TRUE(sawMessage(onl32::kMsgFileNotFound));
  }
}

} // namespace
