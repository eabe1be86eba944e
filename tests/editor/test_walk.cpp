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

} // namespace
} // namespace editor_test
