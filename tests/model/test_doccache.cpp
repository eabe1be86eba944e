// Several documents on one project: every document's cached instance lists
// and gate pointers follow the edits made through another, and none keeps a
// freed record.
#include "fixture.h"

#include "model/doccache.h"

namespace model::test {
namespace {

class DocCache : public ModelFixture {
protected:
  DocumentRecord* other = nullptr;   // a second window's document on the same project

  void SetUp() override {
    ModelFixture::SetUp();
    ASSERT_TRUE(mm_New(other));
    doc_Register(other);
  }
  void TearDown() override {
    doc_Unregister(other);
    mm_Delete(other);
    ModelFixture::TearDown();
  }
  // The other document shows logic l on level 1 with its list as it is now.
  void show(LogicRecord* l) {
    other->FirstModule = doc->FirstModule;
    other->MacroLevel = 1;
    other->LevelLogics[1] = l;
    other->LevelInstances[1] = l->FirstInstance;
  }
};

TEST_F(DocCache, LevelOneFollowsDeletionsAndInsertionsAtTheHead) {
  LogicRecord* main = ge_NewLogic("MAIN");
  shellFake.integers = {2, 2, 2};
  GateRecord* first = make(main, kKindAnd, 100, 100);
  make(main, kKindOr, 200, 100);
  show(main);
  other->CurrentGate = first;
  other->PendingGate = first;
  other->MarkedGate = first;
  other->CurrentInstance = main->FirstInstance;
  ASSERT_TRUE(ge_DeleteGate(main, first));
  EXPECT_EQ(other->LevelInstances[1], main->FirstInstance) << "the head that went is not kept";
  EXPECT_EQ(other->CurrentGate, nullptr);
  EXPECT_EQ(other->PendingGate, nullptr);
  EXPECT_EQ(other->MarkedGate, nullptr);
  EXPECT_EQ(other->CurrentInstance, nullptr);
  // Every gate deleted: the list is empty, and so is the cache.
  while (main->FirstGate) ASSERT_TRUE(ge_DeleteGate(main, main->FirstGate));
  EXPECT_EQ(other->LevelInstances[1], nullptr);
  // The first gate of an empty logic is found through the logic.
  make(main, kKindAnd, 100, 100);
  EXPECT_NE(main->FirstInstance, nullptr);
  EXPECT_EQ(other->LevelInstances[1], main->FirstInstance);
  // A gate put at the front of the order heads the list.
  GateRecord* second = make(main, kKindOr, 200, 100);
  std::uint16_t place = 1;
  ASSERT_TRUE(ge_InsertInOrder(main, second, place));
  EXPECT_EQ(main->FirstGate, second);
  EXPECT_EQ(other->LevelInstances[1], main->FirstInstance);
  EXPECT_EQ(main->FirstInstance->GateNumber, second->GateNumber);
  expectSound();
}

TEST_F(DocCache, DeeperLevelsFollowTheCallsList) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.integers = {2, 2, 2};
  GateRecord* head = make(sub, kKindAnd, 100, 100);
  make(sub, kKindOr, 200, 100);
  LogicRecord* main = ge_NewLogic("MAIN");
  GateRecord* call = make(main, kKindCall, 100, 100, sub);
  ASSERT_NE(call, nullptr);
  show(main);
  other->MacroLevel = 2;
  other->LevelLogics[2] = sub;
  other->LevelInstances[2] = instanceOf(main, call)->Children;
  ASSERT_TRUE(ge_DeleteGate(sub, head));
  EXPECT_EQ(other->LevelInstances[2], instanceOf(main, call)->Children) << "the call's list without its old head";
  // The call itself goes: nothing of its values is kept.
  ASSERT_TRUE(ge_DeleteGate(main, call));
  EXPECT_EQ(other->LevelInstances[2], nullptr);
  EXPECT_EQ(other->LevelInstances[1], main->FirstInstance);
  // The logic goes: no level names it any more.
  ASSERT_TRUE(ge_DeleteLogic(sub));
  EXPECT_EQ(other->LevelLogics[2], nullptr);
  expectSound();
}

TEST_F(DocCache, ALogicsListReplacedWholeIsTakenByEveryDocument) {
  LogicRecord* main = ge_NewLogic("MAIN");
  shellFake.integers = {2};
  make(main, kKindAnd, 100, 100);
  show(main);
  GateInstance* fresh = nullptr;
  ASSERT_TRUE(ge_BuildInstanceList(main, fresh));
  GateInstance* old = main->FirstInstance;
  main->FirstInstance = fresh;
  inst_FreeList(old);
  EXPECT_EQ(other->LevelInstances[1], nullptr) << "the freed list is forgotten";
  doc_SyncAllLevelOne();
  EXPECT_EQ(other->LevelInstances[1], fresh);
  // Each document held is visited once.
  int visits = 0, others = 0;
  doc_ForEachKnown([&](DocumentRecord& d) {
    ++visits;
    others += &d == other;
  });
  EXPECT_EQ(others, 1);
  EXPECT_GE(visits, 2);
}

} // namespace
} // namespace model::test
