// Where a record gate's file may lie when its name comes from a project file:
// inside the project's folder only. An absolute path elsewhere or a ".." that
// leaves the folder is refused with "Error!   Invalid file." and nothing
// outside is read or written.
#include "fixture.h"
#include "recordgate_helpers.h"

#include "modelfiles/filelayer.h"
#include "modelfiles/project.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace rec::test {
namespace {

class RecordGatePaths : public RecFixture {
protected:
  std::string savedProject;
  void SetUp() override {
    RecFixture::SetUp();
    savedProject = modelfiles::ProjectPath;
    std::filesystem::create_directories(path("proj/DATA"));
    modelfiles::ProjectPath = path("proj/P.MDL");
  }
  void TearDown() override {
    vdb_CloseAllRecordFiles();
    modelfiles::ProjectPath = savedProject;
    RecFixture::TearDown();
  }
  // The file state as a project file hands it over: a name, the kind of
  // that name, no file open.
  static void fromProject(RecordGate& g, const std::string& name, std::uint16_t kind) {
    RecordFileState st;
    std::memset(st.name, 0, sizeof st.name);
    std::memcpy(st.name, name.data(), std::min<std::size_t>(16, name.size()));
    st.kind = kind;
    vdb_StoreState(&g.gate, &g.inst, st);
  }
  // A Write-Record gate of one input whose stored name comes from a project,
  // simulated `steps` steps and closed; the texts of the boxes shown. path
  // gets the gate's file path before the run.
  std::vector<std::string> writeRecords(const std::string& name, int steps, std::string* path = nullptr) {
    RecordGate w(kKindWriteRecord, 1, 0, 2);
    std::vector<double> in(1, 5.0);
    w.inst.InputValues = in.data();
    w.inst.InputSlotCount = 1;
    fromProject(w, name, kKindVdb);
    if (path) *path = vdb_RecordFilePath(&w.gate, &w.inst);
    ui->clear();
    vdb_ReopenWriteFile(&w.gate, &w.inst);
    for (int step = 0; step < steps; ++step) vdb_StepRecordGate(&w.gate, &w.inst, 0.1 * step);
    vdb_CloseRecordFile(&w.gate, &w.inst);
    EXPECT_EQ(w.fileState().handle, -1);
    std::vector<std::string> texts;
    for (const auto& b : ui->shown()) texts.push_back(b.text);
    return texts;
  }
  static std::string contentOf(const std::string& p) {
    const auto b = bytesOf(p);
    return std::string(b.begin(), b.end());
  }
};

// A Write-Record gate whose stored name leads out of the project's folder,
// simulated three steps: the file there keeps its content and its mode.
TEST_F(RecordGatePaths, AWriteRecordNameFromAProjectNeverLeavesItsFolder) {
  // An absolute name short enough for the 16-character field.
  char victimName[] = "/tmp/zrlXXXXXX";
  const int fd = ::mkstemp(victimName);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string absoluteVictim = victimName;
  writeBytes(absoluteVictim, "keep me");
  ::chmod(absoluteVictim.c_str(), 0640);
  writeBytes(path("Z2.VDB"), "keep me too");
  struct Case {
    std::string name;
    std::string victim;
  };
  const Case cases[] = {{absoluteVictim, absoluteVictim},
                        {"..\\Z2.VDB", path("Z2.VDB")},
                        {"DATA\\..\\..\\Z2.VDB", path("Z2.VDB")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string where = "none";
    EXPECT_EQ(writeRecords(c.name, 3, &where), std::vector<std::string>{"Error!   Invalid file."});
    EXPECT_EQ(where, "");
  }
  EXPECT_EQ(contentOf(absoluteVictim), "keep me");
  EXPECT_EQ(std::filesystem::status(absoluteVictim).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(contentOf(path("Z2.VDB")), "keep me too");
  EXPECT_FALSE(std::filesystem::exists(absoluteVictim + "~"));
  EXPECT_FALSE(std::filesystem::exists(path("Z2.VDB~")));
  std::filesystem::remove(absoluteVictim);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A Read-Record gate is refused the same way; names inside the folder, with
// a ".." that stays inside, are taken.
TEST_F(RecordGatePaths, ReadRecordNamesAreTakenOnlyInsideTheProjectsFolder) {
  const std::string records = vdb(1, {{0.0, 5}, {1.0, 6}});
  writeBytes(path("SECRET.VDB"), records);
  writeBytes(path("proj/IN.VDB"), records);
  writeBytes(path("proj/DATA/IN2.VDB"), records);
  struct Case {
    const char* name;
    bool opens;
  };
  const Case cases[] = {{"IN.VDB", true},           {"DATA\\IN2.VDB", true}, {"DATA\\..\\IN.VDB", true},
                        {"..\\SECRET.VDB", false}, {"/etc/passwd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordGate r(kKindReadRecord, 0, 1, 1);
    fromProject(r, c.name, kKindVdb);
    ui->clear();
    vdb_ReopenRecordFile(&r.gate, &r.inst);
    EXPECT_EQ(r.fileState().handle >= 1, c.opens);
    EXPECT_EQ(ui->shown().size(), c.opens ? 0u : 1u);
    if (!c.opens && !ui->shown().empty()) {
      EXPECT_EQ(ui->shown()[0].text, "Error!   Invalid file.");
    }
    vdb_CloseRecordFile(&r.gate, &r.inst);
  }
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A link inside the project's folder to a folder outside it: stored names
// through the link are refused as names that lead out ("Error!   Invalid
// file."), nothing outside is read, replaced or made; a link that stays
// inside the folder is fine.
TEST_F(RecordGatePaths, AFolderLinkInTheProjectLeadsNowhereOutside) {
  std::filesystem::create_directories(path("outside"));
  writeBytes(path("outside/victim.txt"), "keep me");
  ::chmod(path("outside/victim.txt").c_str(), 0600);
  writeBytes(path("outside/SECRET.VDB"), vdb(1, {{0.0, 5}}));
  ASSERT_EQ(::symlink(path("outside").c_str(), path("proj/D").c_str()), 0);
  ASSERT_EQ(::symlink("DATA", path("proj/IN").c_str()), 0);
  for (const char* name : {"D\\victim.txt", "D\\Z4.VDB"})
    EXPECT_EQ(writeRecords(name, 3), std::vector<std::string>{"Error!   Invalid file."}) << name;
  EXPECT_EQ(contentOf(path("outside/victim.txt")), "keep me");
  EXPECT_EQ(std::filesystem::status(path("outside/victim.txt")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_FALSE(std::filesystem::exists(path("outside/Z4.VDB")));
  EXPECT_FALSE(std::filesystem::exists(path("outside/Z4.VDB~")));
  EXPECT_FALSE(std::filesystem::exists(path("outside/victim.txt~")));

  RecordGate r(kKindReadRecord, 0, 1, 1);
  fromProject(r, "D\\SECRET.VDB", kKindVdb);
  ui->clear();
  vdb_ReopenRecordFile(&r.gate, &r.inst);
  EXPECT_EQ(r.fileState().handle, -1);
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text, "Error!   Invalid file.");

  // Through a link that stays inside, records are written and read.
  EXPECT_TRUE(writeRecords("IN\\W.VDB", 2).empty());
  EXPECT_GT(std::filesystem::file_size(path("proj/DATA/W.VDB")), 2u);
  RecordGate back(kKindReadRecord, 0, 1, 1);
  fromProject(back, "IN\\W.VDB", kKindVdb);
  vdb_ReopenRecordFile(&back.gate, &back.inst);
  EXPECT_GE(back.fileState().handle, 1);
  vdb_CloseRecordFile(&back.gate, &back.inst);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// The passes of a run open a project's record gates again, each time: a
// stored name that is refused is told once for its gate, not at every pass;
// a link planted at the work name inside the folder is removed, never
// followed, and the file is written.
TEST_F(RecordGatePaths, ARefusedStoredNameIsToldOncePerGate) {
  writeBytes(path("SECRET.VDB"), vdb(1, {{0.0, 5}}));
  RecordGate r(kKindReadRecord, 0, 1, 1);
  RecordGate w(kKindWriteRecord, 1, 0, 2);
  fromProject(r, "..\\SECRET.VDB", kKindVdb);
  fromProject(w, "..\\SECRET.VDB", kKindVdb);
  ui->clear();
  for (int pass = 0; pass < 3; ++pass) {
    vdb_ReopenRecordFile(&r.gate, &r.inst);
    vdb_ReopenWriteFile(&w.gate, &w.inst);
  }
  EXPECT_EQ(ui->shown().size(), 2u) << "one box for each of the two gates";
  for (const auto& box : ui->shown()) EXPECT_EQ(box.text, "Error!   Invalid file.");
  EXPECT_EQ(contentOf(path("SECRET.VDB")), vdb(1, {{0.0, 5}}));

  writeBytes(path("victim"), "keep");
  ASSERT_EQ(::symlink(path("victim").c_str(), path("proj/L.VDB~").c_str()), 0);
  EXPECT_TRUE(writeRecords("L.VDB", 2).empty());
  EXPECT_EQ(contentOf(path("victim")), "keep");
  EXPECT_EQ(std::filesystem::file_size(path("proj/L.VDB")), 2u + 2 * 16u);
  EXPECT_FALSE(std::filesystem::exists(path("proj/L.VDB~")));
}

// A file the user chooses outside the project's folder is used in this
// process, but stored by its bare name: the project never carries a name
// that leads out of its folder.
TEST_F(RecordGatePaths, AFileChosenOutsideIsStoredByItsBareName) {
  std::filesystem::create_directories(path("d2"));
  writeBytes(path("d2/B.VDB"), vdb(1, {{0.0, 5}}));
  RecordGate r(kKindReadRecord, 0, 1, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&r.gate, &r.inst, path("d2/B.VDB")));
  EXPECT_STREQ(r.fileState().name, "B.VDB");
  EXPECT_EQ(vdb_RecordFilePath(&r.gate, &r.inst), path("d2/B.VDB"));
  vdb_CloseRecordFile(&r.gate, &r.inst);
}

// The work file a Write-Record gate writes into is made exclusively: a link
// put at its name is never followed.
TEST_F(RecordGatePaths, TheWorkFileIsMadeExclusively) {
  writeBytes(path("victim"), "keep");
  ASSERT_EQ(::symlink(path("victim").c_str(), path("proj/W.VDB~").c_str()), 0);
  std::string work = path("proj/W.VDB~");
  modelfiles::FileHandle h = -1;
  EXPECT_LT(modelfiles::gem_CreateNew(work, h), 1);
  EXPECT_EQ(contentOf(path("victim")), "keep");
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

} // namespace
} // namespace rec::test
