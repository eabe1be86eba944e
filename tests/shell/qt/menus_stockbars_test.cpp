// The program state's table applied to the real bar library, read back from
// its state dump: every state, every command of its menus, with the flags
// that decide the conditional cells.
#include "shell/menustate.h"
#include "shell/insertbox.h"
#include "shell/utilities.h"

#include "platform/library.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace shell;

namespace {

// QApplication keeps references to argc and argv, so both live in static storage and outlive the
// application object.
int argc = 1;
char arg0[] = "shell_menus_test";
char* argv[] = {arg0, nullptr};
QApplication& app() {
  // The application is built on the first call and never deleted, so every test in the process
  // shares it.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// The bar library's exports, called directly.
struct LibraryBars : BarMenus {
  // Handle of the loaded bar library; the test sets it right after loading, and every override
  // below goes through it.
  plat::lib::Handle h = nullptr;
  // Looks each export up by name on every call and casts it to F, so F has to match the export's
  // real signature.
  template <class F> F fn(const char* name) { return plat::lib::symbolAs<F>(h, name); }
  void enable(int id, bool on) override { fn<int (*)(int32_t, int32_t)>("SB00_EnableBarItem")(id, on); }
  void check(int id, bool on) override { fn<int (*)(int32_t, int32_t)>("SB06_CheckMenuItem")(id, on); }
  // Any nonzero answer from the library counts as checked.
  bool isChecked(int id) override { return fn<int (*)(int32_t)>("SB06_IsMenuItemChecked")(id) != 0; }
  void setText(int id, const std::string& t) override { fn<int (*)(int32_t, const char*)>("SB06_SetMenuItemText")(id, t.c_str()); }
  void insertItem(int before, int id, const std::string& t) override {
    fn<int (*)(int32_t, int32_t, const char*)>("SB06_InsertMenuItem")(before, id, t.c_str());
  }
  void deleteItem(int id) override { fn<int (*)(int32_t)>("SB06_DeleteMenuItem")(id); }
  void changeBarsForMode(int s) override { fn<int (*)(int32_t)>("SB00_ChangeBarsForMode")(s); }
  void changeBarsForEditMode(int m) override { fn<int (*)(int32_t)>("SB00_ChangeBarsForEditMode")(m); }
  int editMode() override { return fn<int (*)()>("SB00_GetEditMode")(); }
  // Both bars report enabled unconditionally, so menu code that depends on them takes its enabled
  // path.
  bool statusBarEnabled() override { return true; }
  bool toolBarEnabled() override { return true; }
  // "item <id> e|d [c] text" lines of the dump.
  std::map<int, bool> items() {
    // The dump is called twice: first with no buffer and size 0 to learn its length, then into a
    // buffer one char longer for the terminating NUL (a reported 120 gives a 121-char string).
    auto dump = fn<int (*)(char*, int)>("SB99_DumpState");
    std::string s(std::size_t(dump(nullptr, 0)) + 1, '\0');
    dump(s.data(), int(s.size()));
    std::map<int, bool> out;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::string where, state;
      int id = 0;
      // Lines that do not start with "item" or do not parse are skipped. The third word decides
      // the value: "e" is enabled, anything else ("d") is disabled. A repeated id keeps its last
      // line.
      if (l >> where >> id >> state && where == "item") out[id] = state == "e";
    }
    return out;
  }
};

// The caller uses this only for cells other than Unchanged; any cell not listed falls to false.
bool cellOn(Cell c, const ProgramFlags& f, bool iface, int edit) {
  switch (c) {
  case Cell::Enabled: return true;
  case Cell::UnlessOnline: return !f.online;
  case Cell::IfOnline: return f.online;
  case Cell::IfChain1: return f.chain1;
  case Cell::IfTrendSheet: return f.trendSheet;
  case Cell::IfInterface: return iface;
  case Cell::IfEditMode1: return edit == 1;
  case Cell::IfEditMode1Paste: return edit == 1 && f.clipboard;
  default: return false;
  }
}

} // namespace

// For five flag sets and every requested state, each dumped item's enabled state is compared with
// the table's prediction. Ids whose state is set outside the table are then overridden.
TEST(MenusInTheBarLibrary, EveryStateEveryCommand) {
  app();
  LibraryBars bars;
  bars.h = plat::lib::load(std::string(ZERLO_BIN_DIR) + "/STOCKBARS.DLL");
  ASSERT_NE(bars.h, nullptr) << plat::lib::lastError();
  // The menu has to exist before any item call reaches the library; a zero result means it was not
  // created.
  ASSERT_NE(bars.fn<std::uint32_t (*)()>("SB06_CreateMenu")(), 0u);
  setBarMenus(&bars);
  menu_Reset();
  ins_Reset();
  wnd_ClearWindowTable();
  bool iface = false, offProg = false;
  menuHooks().worksheetExists = [] { return true; };
  // These hooks capture the locals by reference, so the loop changes what the menu code sees
  // without reinstalling them.
  menuHooks().interfaceActive = [&] { return iface; };
  menuHooks().offProgram = [&] { return offProg; };
  menuHooks().language = [] { return 2; };

  struct Flags { ProgramFlags f; bool iface; bool offProg; int edit; };
  const Flags sets[] = {
      {{}, false, false, 1},
      {{.online = true, .chain1 = true}, true, true, 3},
      {{.simulation = true, .chain2 = true, .downloaded = true, .trendSheet = true, .clipboard = true},
       true, false, 1},
      {{.trendSheet = true, .clipboard = true}, false, true, 2},
      {{.online = true, .chain1 = true, .trendSheet = true}, false, false, 1},
  };
  int checked = 0;
  for (const auto& set : sets) {
    for (int requested = 1; requested <= kProgramStates; ++requested) {
      programFlags() = set.f;
      iface = set.iface;
      offProg = set.offProg;
      // The edit mode is set before the snapshot, so the snapshot already reflects it.
      bars.changeBarsForEditMode(set.edit);
      // Cells marked Unchanged must keep this earlier value. Because before.at throws, an id that
      // appears only after the update fails the test.
      const auto before = bars.items();
      menu_UpdateState(requested);
      const int state = menu_State();
      // A requested state may resolve to a different one; the table is read for the resolved
      // state.
      EXPECT_EQ(state, menu_ResolveState(requested));
      const auto after = bars.items();
      for (const auto& [id, on] : after) {
        bool expected = before.at(id);
        const Cell c = menu_Cell(id, state);
        if (c != Cell::Unchanged) expected = cellOn(c, set.f, set.iface, set.edit);
        // Id 273 is on in states 5 to 8. Outside them it is off when off-program, otherwise
        // unchanged (state 6 gives true; state 3 with offProg gives false).
        if (id == 273) expected = state >= 5 && state <= 8 ? true : (set.offProg ? false : before.at(id));
        if (id == 256 && state <= 2) expected = false;   // nothing to undo without a sheet
        if (id == 322) expected = state != 9;
        if (id == 323) expected = true;
        if (id >= 40021 && id <= 40027) expected = state != 9 && state != 11;
        if (id == 324) expected = state == 3 && set.edit != 2 && set.edit != 4 && set.edit != 5;
        // Online or simulation overrides the table for these ids, whatever the state.
        if (set.f.online || set.f.simulation) {
          for (int d : {230, 231, 232, 234, 235, 236, 267, 270, 271, 363})
            if (id == d) expected = false;
          if (id == 268 || id == 269) expected = true;
        }
        // Online, the online mode can always be left.
        if (set.f.online && id == 262) expected = true;
        EXPECT_EQ(on, expected) << "state " << state << " id " << id;
        ++checked;
      }
    }
  }
  // Guards against an empty or truncated dump, which would make the loop pass vacuously.
  EXPECT_GT(checked, 60 * 70);
  // Reduced menus: only 207, 229 and 216 of the table stay enabled, and stay so.
  menu_UpdateReduced();
  menu_UpdateState(3);
  for (const auto& [id, on] : bars.items())
    if (menu_Cell(id, 1) != Cell::Unchanged) {
      EXPECT_EQ(on, id == 207 || id == 229 || id == 216) << id;
    }
  // Globals are restored and the bars detached before the menu is destroyed, so later tests start
  // from defaults.
  menu_Reset();
  ins_Reset();
  menuHooks() = MenuHooks{};
  programFlags() = ProgramFlags{};
  setBarMenus(nullptr);
  bars.fn<int (*)()>("SB06_DestroyMenu")();
}
