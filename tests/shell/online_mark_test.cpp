// The online mode's check mark: Target > Online Mode is checked exactly while
// the online mode is on, whatever state the menus are put in.
#include "shell/insertbox.h"
#include "shell/menustate.h"
#include "shell/utilities.h"

#include <gtest/gtest.h>

using namespace shell;

namespace {

class OnlineMark : public ::testing::Test {
protected:
  void SetUp() override {
    setBarMenus(&bars);
    menu_Reset();
    ins_Reset();
    programFlags() = ProgramFlags{};
    menuHooks() = MenuHooks{};
    menuHooks().worksheetExists = [] { return true; };
    menuHooks().interfaceActive = [] { return false; };
    menuHooks().offProgram = [] { return false; };
    menuHooks().language = [] { return 0; };
    wnd_ClearWindowTable();
  }
  void TearDown() override {
    setBarMenus(nullptr);
    menuHooks() = MenuHooks{};
    programFlags() = ProgramFlags{};
    menu_Reset();
    ins_Reset();
  }
  RecordingBarMenus bars;
};

} // namespace

TEST_F(OnlineMark, OnlineModeIsCheckedOnlyWhileOnline) {
  struct Step { bool online; int requested; bool checked; bool enabled; };
  // Simulation sheet, Start's download (state 5 with the chain), online (9),
  // offline again (5); a state asked for while online still resolves to 9.
  const Step steps[] = {{false, 5, false, false}, {false, 8, false, false}, {true, 9, true, true},
                        {true, 5, true, true},    {false, 5, false, false}, {false, 3, false, false}};
  for (const Step& s : steps) {
    programFlags().online = s.online;
    programFlags().chain1 = true;
    menu_UpdateState(s.requested);
    EXPECT_EQ(bars.isChecked(262), s.checked) << "online " << s.online << ", state " << s.requested;
    EXPECT_EQ(bars.items()[262].enabled, s.enabled) << "online " << s.online << ", state " << s.requested;
  }
}
