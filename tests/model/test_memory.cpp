/*
 * Tests the memory manager: zero-filled, counted blocks; a reserve given up on the first shortage
 * before a retry; a stack of work blocks; a release mode that holds freed blocks back; and bulk
 * scopes that cut small blocks from slabs. failingAlloc replaces the system allocator so a test
 * can make the next N system requests fail and count all of them. SetUp and TearDown restore the
 * default allocator and reset the manager, so each test starts with the reserve held and the work
 * depth at 1. The second namespace checks the default shell's messages through the UI sink and the
 * structure-change counters with ScratchEdits.
 */
#include "model/fake_services.h"
#include "model/instances.h"
#include "model/memory.h"

#include "platform/uisink.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace model {
namespace {

int g_failNext = 0;     // number of upcoming system allocations that fail
// Counts every system request, failed ones included, so the bulk test can show slabs keep requests
// few.
int g_systemCalls = 0;
void* failingAlloc(std::size_t n) {
  ++g_systemCalls;
  if (g_failNext > 0) {
    --g_failNext;
    return nullptr;
  }
  return std::malloc(n);
}

class MemoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A null allocator puts back the default system allocator.
    mm_SetSystemAllocator(nullptr, nullptr);
    mm_Reset();
    g_failNext = 0;
    g_systemCalls = 0;
  }
  void TearDown() override {
    mm_SetSystemAllocator(nullptr, nullptr);
    mm_Reset();
  }
};

TEST_F(MemoryTest, ZeroBytesGiveAZeroFilledBlockOfFour) {
  void* p = nullptr;
  const std::size_t before = mm_BytesInUse();
  mm_Allocate(p, 0);
  ASSERT_NE(p, nullptr);
  // Zero bytes still cost 4 in the byte count.
  EXPECT_EQ(mm_BytesInUse(), before + 4);
  const unsigned char* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], 0);
  // The slot is passed by reference and emptied; the size given matches the one allocated.
  mm_Deallocate(p, 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mm_BytesInUse(), before);
  mm_Deallocate(p, 0);   // an empty slot stays empty
  EXPECT_EQ(p, nullptr);
}

TEST_F(MemoryTest, InjectedFailureShowsTheMessageOnceReleasesTheReserveAndRetries) {
  // The default shell shows the message through the platform's UI sink.
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  ASSERT_TRUE(mm_ReserveHeld());
  mm_SetSystemAllocator(failingAlloc, nullptr);
  g_failNext = 1;
  void* p = nullptr;
  // The first system request fails, the message is shown, the reserve is released and the retry
  // gets memory.
  mm_Allocate(p, 64);
  ASSERT_NE(p, nullptr) << "the retry after giving up the reserve succeeds";
  EXPECT_FALSE(mm_ReserveHeld());
  EXPECT_FALSE(mm_AlertShowing());
  auto shown = sink->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Insufficient memory! Save and start again.");
  mm_Deallocate(p, 64);

  // A later shortage shows the message again and leaves the slot empty: the
  // reserve is given up only once.
  g_failNext = 2;
  mm_Allocate(p, 64);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(sink->shown().size(), 2u);
}

TEST_F(MemoryTest, FakeShellSeesMessageAndMenuReduction) {
  FakeShell fake;
  ShellServices* prev = setShell(&fake);
  mm_SetSystemAllocator(failingAlloc, nullptr);
  g_failNext = 1;
  void* p = nullptr;
  mm_Allocate(p, 10);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(fake.calls.size(), 2u);
  // With a FakeShell the shortage shows up as two recorded calls in this order: the numbered
  // message, then the menu reduction.
  EXPECT_EQ(fake.calls[0], "msg 50036");
  EXPECT_EQ(fake.calls[1], "menu reduced");
  mm_Deallocate(p, 10);
  setShell(prev);
}

TEST_F(MemoryTest, WorkBlocksAreRoundedAndStacked) {
  // Depth starts at 1, and pushed blocks take entries from 2 on.
  EXPECT_EQ(mm_WorkDepth(), 1);
  const std::size_t before = mm_BytesInUse();
  void* a = mm_PushWork(5);
  void* b = mm_PushWork(8);
  void* c = mm_PushWork(13);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(mm_WorkEntry(2), a);
  EXPECT_EQ(mm_WorkEntry(3), b);
  EXPECT_EQ(mm_WorkEntry(4), c);
  // The counted sizes are 8, 16 and 16: 5 and 13 round up to 8 and 16, and 8 also counts as 16, so
  // a multiple of 8 still grows a step.
  EXPECT_EQ(mm_BytesInUse(), before + 8 + 16 + 16);
  // Pops pass the size of the matching push, last block first.
  mm_PopWork(13);
  mm_PopWork(8);
  mm_PopWork(5);
  EXPECT_EQ(mm_WorkDepth(), 1);
  EXPECT_EQ(mm_BytesInUse(), before);
  mm_PopWork(8);   // a stray pop changes nothing
  EXPECT_EQ(mm_WorkDepth(), 1);
}

TEST_F(MemoryTest, PushingPastTheTableIsRefusedAndPopsStayMatched) {
  FakeShell fake;
  ShellServices* prev = setShell(&fake);
  const unsigned usable = kWorkTableSize - 2;   // entries 2..3749
  for (unsigned i = 0; i < usable; ++i) ASSERT_NE(mm_PushWork(0), nullptr) << i;
  // After kWorkTableSize - 2 pushes the depth is kWorkTableSize - 1; the refused push reports the
  // shortage once yet still raises the depth to kWorkTableSize.
  EXPECT_EQ(mm_PushWork(0), nullptr);
  EXPECT_EQ(fake.outOfMemory, 1);
  EXPECT_EQ(mm_WorkDepth(), kWorkTableSize);
  // So one more pop than successful pushes, usable + 1, brings the depth back to 1.
  for (unsigned i = 0; i <= usable; ++i) mm_PopWork(0);
  EXPECT_EQ(mm_WorkDepth(), 1);
  setShell(prev);
}

TEST_F(MemoryTest, ReleaseModeZeroHoldsBlocksBack) {
  void* p = nullptr;
  mm_Allocate(p, 128);
  void* const old = p;
  mm_SetReleaseMode(0);
  mm_Deallocate(p, 128);
  EXPECT_EQ(p, nullptr);
  void* q = nullptr;
  mm_Allocate(q, 128);
  // In mode 0 the freed block is held back, so the next allocation of the same size gets another
  // address.
  EXPECT_NE(q, old) << "a block released during a load is not reused";
  mm_Deallocate(q, 128);
  // Mode 1 is restored so later allocations reuse freed blocks again.
  mm_SetReleaseMode(1);
  EXPECT_EQ(mm_ReleaseMode(), 1);
}

TEST_F(MemoryTest, BulkBlocksAreZeroFilledCountedAndReleasedInAnyOrder) {
  mm_SetSystemAllocator(failingAlloc, nullptr);
  const std::size_t bytes = mm_BytesInUse(), blocks = mm_BlocksInUse();
  std::vector<std::pair<void*, std::size_t>> got;
  void* large = nullptr;
  {
    BulkScope outer;
    BulkScope inner;   // scopes nest
    for (std::size_t i = 0; i < 3000; ++i) {
      // Every seventh size is 0; the rest run from 1 to 300, for example i = 1 gives 37 + 1 = 38.
      const std::size_t n = i % 7 == 0 ? 0 : (i * 37) % 300 + 1;
      void* p = nullptr;
      mm_Allocate(p, n);
      ASSERT_NE(p, nullptr);
      // Blocks cut from a slab still keep the alignment of max_align_t.
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << i;
      const unsigned char* b = static_cast<unsigned char*>(p);
      for (std::size_t k = 0; k < (n ? n : 4); ++k) ASSERT_EQ(b[k], 0) << i;
      std::memset(p, 0xA5, n ? n : 4);   // dirty, as a record in use is
      got.emplace_back(p, n);
    }
    mm_Allocate(large, kSlabBlockMax + 1);   // larger blocks come one by one
    ASSERT_NE(large, nullptr);
  }
  // 3001 blocks needing fewer than 20 system requests shows they are carved from slabs.
  EXPECT_LT(g_systemCalls, 20) << "blocks are cut from a few slabs";
  EXPECT_GT(mm_SlabCount(), 0u);
  // 3001 is the 3000 loop blocks plus the large one.
  EXPECT_EQ(mm_BlocksInUse(), blocks + 3001);
  // Every other block first, some of them while blocks are held back, the
  // rest from the last to the first; outside the scope, like an editor's
  // deletions.
  for (std::size_t i = 0; i < got.size(); i += 2) {
    // At i = 1500 the mode drops to 0, so the second half of the even blocks is freed while held
    // back.
    if (i == got.size() / 2) mm_SetReleaseMode(0);
    mm_Deallocate(got[i].first, got[i].second);
    EXPECT_EQ(got[i].first, nullptr);
  }
  mm_SetReleaseMode(1);
  // The odd blocks remain and go last to first; slots already emptied are skipped.
  for (std::size_t i = got.size(); i-- > 0;)
    if (got[i].first) mm_Deallocate(got[i].first, got[i].second);
  mm_Deallocate(large, kSlabBlockMax + 1);
  EXPECT_EQ(mm_BytesInUse(), bytes);
  EXPECT_EQ(mm_BlocksInUse(), blocks);
  EXPECT_EQ(mm_SlabCount(), 0u) << "every slab went back with its last block";
}

TEST_F(MemoryTest, BulkScopeWithoutRoomForASlabAllocatesSingly) {
  FakeShell fake;
  ShellServices* prev = setShell(&fake);
  mm_SetSystemAllocator(failingAlloc, nullptr);
  {
    BulkScope bulk;
    // Only the slab request fails; the single block is then had without any shortage being shown.
    g_failNext = 1;   // the slab
    void* p = nullptr;
    mm_Allocate(p, 40);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(fake.calls.empty()) << "no shortage shown while a single block can be had";
    EXPECT_EQ(mm_SlabCount(), 0u);
    mm_Deallocate(p, 40);
    // Both the slab and the single block fail, so the usual shortage path runs: message, reserve
    // given up, retry.
    g_failNext = 2;   // the slab and the single block: a shortage as ever
    mm_Allocate(p, 40);
    ASSERT_NE(p, nullptr) << "the retry after giving up the reserve succeeds";
    EXPECT_EQ(fake.outOfMemory, 1);
    EXPECT_FALSE(mm_ReserveHeld());
    mm_Deallocate(p, 40);
  }
  EXPECT_EQ(mm_SlabCount(), 0u);
  setShell(prev);
}

} // namespace
} // namespace model

namespace model {
namespace {

TEST(ShellDefaults, NumberedMessagesGoThroughTheSink) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  ShellServices shellDefault;
  // Answers are queued on the sink before the call that shows the box.
  sink->answerBox(plat::ui::IDNO);
  EXPECT_EQ(shellDefault.msg_AskNewPath("PUMP.MDL"), 1);
  shellDefault.msg_FileError();
  sink->answerBox(plat::ui::IDYES);
  EXPECT_TRUE(shellDefault.dlg_AskYesNo(40020));
  auto shown = sink->shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "File PUMP.MDL could not be found.\nEnter new path?");
  EXPECT_EQ(shown[1].text, "File error!");
  EXPECT_EQ(shown[2].text, "All subprogram call-ups are being deleted!");
  // Integer prompts: asked again until a whole number, the user told why
  // the answer was refused; a cancel refuses.
  sink->answerPrompt("abc");
  sink->answerPrompt(" 12 ");
  // v keeps its value when the prompt is cancelled, as the last check shows.
  int v = 2;
  EXPECT_TRUE(shellDefault.askInteger("Number Of Inputs (1..24)?", v));
  EXPECT_EQ(v, 12);
  shown = sink->shown();
  // Counting starts after the first three messages, so only refusals from the integer prompt are
  // counted.
  EXPECT_EQ(std::count_if(shown.begin() + 3, shown.end(),
                          [](const auto& s) { return s.text == "Parameter error!   Invalid parameter values."; }),
            1)
      << "one message for the refused answer";
  sink->cancelPrompt();
  EXPECT_FALSE(shellDefault.askInteger("Number Of Inputs (1..24)?", v));
  EXPECT_EQ(v, 12);
}

// Changes made while a ScratchEdits lives (the pictures of blocks) count for
// the pointers into the model, not for the project.
TEST(StructureCount, ScratchEditsAreNotTheProjects) {
  // Four notes are made: one before the scratch scope, three inside, one of them in a nested
  // scope; only the first counts for the project.
  const std::uint64_t all = structureChanges(), project = projectStructureChanges();
  noteStructureChange();
  {
    ScratchEdits scratch;
    noteStructureChange();
    {
      ScratchEdits nested;
      noteStructureChange();
    }
    // Closing the nested scope does not end the outer one, so this note still does not count for
    // the project.
    noteStructureChange();
  }
  EXPECT_EQ(structureChanges(), all + 4);
  EXPECT_EQ(projectStructureChanges(), project + 1);
  noteStructureChange();
  EXPECT_EQ(projectStructureChanges(), project + 2);
}

} // namespace
} // namespace model
