// The editor walk (tests/support/editor_walk.h): seeded random steps of the
// editor's own commands on a project with a subprogram called twice, the
// model and the net checked after every step. The short run here covers a
// few seeds; fuzz/editor/walk_fuzz.cpp drives the same walk for long runs.
//
// Reproduce a failure: it names the seed and the step; ZERLO_WALK_SEED=S
// runs that seed alone, ZERLO_WALK_STEPS=N sets the steps per seed, and
// ZERLO_WALK_CHECKS=all (or a comma list such as "branches,undo") switches on
// the checks that known faults, listed in kKnownFaults, keep off;
// ZERLO_WALK_DUMP=1 adds the project's dump before and after the failing step.
#include "script_fixture.h"

#include "../support/editor_walk.h"

#include <cstdlib>
#include <deque>
#include <random>

namespace editor_test {
namespace {

class EditorWalkTest : public ScriptFixture {};

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

TEST_F(EditorWalkTest, EveryStepKeepsTheModelAndTheNetSound) {
  const int steps = envInt("ZERLO_WALK_STEPS", 200);
  const int only = envInt("ZERLO_WALK_SEED", 0);
  int clean = 0;
  for (unsigned seed = only ? unsigned(only) : 1u; seed <= (only ? unsigned(only) : 8u); ++seed) {
    // Each seed on a fresh template: tear down and set up the editor again.
    if (seed != (only ? unsigned(only) : 1u)) {
      TearDown();
      SetUp();
    }
    std::mt19937 rng(seed);
    shellFake.route = {std::uint8_t(seed % 2), 6, 1};
    EditorWalk walk(host, shellFake, [&](int n) { return int(rng() % unsigned(n)); });
    ASSERT_TRUE(walk.setUp(window)) << "seed " << seed << ": " << walk.failure();
    for (int i = 0; i < steps; ++i) {
      ASSERT_TRUE(walk.step()) << "seed " << seed << ": " << walk.failure();
      ++clean;
    }
    walk.finish();
  }
  RecordProperty("clean_steps", clean);
}

model::GateRecord* refuseEveryItem(model::LogicRecord*, const std::string&, const std::string&, int, int, int) {
  return nullptr;
}

// The walk's drop check asks what the drop asks: a refusal on a spot another
// gate takes passes, a refusal on a free spot fails "drops". The first call
// of SUB that the set-up places at (300, 60) is wider than 80 and lower than
// 80: a drop at (340, 75) lies inside it while no corner of an 80 x 80 square
// around the drop point lies in its box (nor a corner of its box in the
// square). A Text may lie over other gates, so a Text refused anywhere fails.
TEST_F(EditorWalkTest, TheDropCheckFailsOnlyARefusalOnAFreeSpot) {
  struct Case {
    const char* what;
    bool refuseAll;  // every item refused, as a faulty drop would
    int kind;        // 1: the subprogram from the toolbox, 0: the Text
    int x, y;
    bool fails;
  } cases[] = {
      {"SUB inside the call", false, 1, 340, 75, false},
      {"SUB refused on a free spot", true, 1, 560, 420, true},
      {"Text refused inside the call", true, 0, 340, 75, true},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // The picks of one step: the toolbox drop, the item, the point.
    std::deque<int> picks = {1, c.kind, c.x - 20, c.y - 20};
    EditorWalk walk(host, shellFake, [&](int) {
      if (picks.empty()) return 0;
      const int n = picks.front();
      picks.pop_front();
      return n;
    });
    ASSERT_TRUE(walk.setUp(window)) << c.what << ": " << walk.failure();
    const editor::LibraryGateInserter old = c.refuseAll ? editor::scr_SetLibraryGateInserter(refuseEveryItem) : nullptr;
    const bool passed = walk.step();
    if (c.refuseAll) editor::scr_SetLibraryGateInserter(old);
    EXPECT_TRUE(picks.empty()) << c.what << ": the step took other picks";
    EXPECT_EQ(passed, !c.fails) << c.what << ": " << walk.failure();
    if (c.fails) {
      EXPECT_NE(walk.failure().find("check \"drops\""), std::string::npos) << c.what << ": " << walk.failure();
    }
    walk.finish();
  }
}

} // namespace
} // namespace editor_test
