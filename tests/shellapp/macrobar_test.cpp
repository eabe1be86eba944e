// The macro bar of the program's bar library over the frame and the real
// editor: in the face editor the bar shows the sheet options of the face's
// logic, its buttons change them (the frame's commands 10000..10017), the
// picture dialogs write their names, and the options are saved with the
// project.
#include "editor_frame_fixture.h"
#include "../shell/fixtures.h"
#include "dialogkit/qtkit.h"
#include "platform/library.h"
#include "shell/binding.h"
#include "shell/help.h"
#include "shell/menustate.h"
#include "shell/utilities.h"
#include "stockwin/stockwin.h"

#include <QAction>
#include <QToolBar>
#include <cstdio>
#include <cstring>

namespace zapp {
namespace {

class MacroBarTest : public EditorFrameTest {
protected:
  void SetUp() override {
    EditorFrameTest::SetUp();
    // Kept loaded for the process: the bar's actions run code of the library.
    keep_ = plat::lib::load(std::string(ZERLO_BIN_DIR) + "/STOCKBARS.DLL");
    ASSERT_NE(keep_, nullptr) << plat::lib::lastError();
    // The settings library of the fixtures names the program's bar library.
    const std::string fixtures = shelltest::fixtureDir("good");
    shell::setProgramDir(fixtures);
    shelltest::fixtureClear(fixtures, "OBELTOOL.DLL");
    shelltest::fixtureFn<void (*)(const char*, const char*)>(fixtures, "OBELTOOL.DLL", "FixtureSetText")(
        "GetPathToStockBarDLL", ZERLO_BIN_DIR "/STOCKBARS.DLL");
    ASSERT_EQ(shell::bind_LoadObelTool(), 1);
    ASSERT_EQ(shell::bind_LoadStockBar(), 1);
    frame->id = kit::registerOwner(frame.get());
    ASSERT_EQ(shell::bind_SB05_CreateMacroBar(frame->id), 1);
  }
  void TearDown() override {
    shell::bind_SB05_DestroyMacroBar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell::bind_UnloadAll();
    shelltest::fixtureClear(shelltest::fixtureDir("good"), "OBELTOOL.DLL");
    shell::setProgramDir("");
    shell::path_ResetCaches();
    EditorFrameTest::TearDown();
  }
  // The project with the face editor of its subprogram FACE1 active.
  void openFace() {
    open(project);
    frame->copyMacroDialog = [](std::string& from, std::string& to) {
      from = "$MAIN";
      to = "FACE1";
      return 1;
    };
    frame->onCommand(250);
    frame->designOrDeleteDialog = [](int, std::string& name) {
      name = "FACE1";
      return 1;
    };
    frame->onCommand(251);
    ASSERT_NE(frame->active(), nullptr);
    ASSERT_EQ(frame->active()->data.kind, 6);
    settle();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  QToolBar* bar() {
    for (QToolBar* b : frame->findChildren<QToolBar*>())
      if (b->objectName() == "Sheet") return b;
    return nullptr;
  }
  QAction* button(const char* label) {
    QToolBar* b = bar();
    if (!b) return nullptr;
    for (QAction* a : b->actions())
      if (!a->isSeparator() && a->text() == QString::fromUtf8(label)) return a;
    return nullptr;
  }
  // Presses the button as a user does: its command reaches the frame as a
  // window message.
  void press(const char* label) {
    QAction* a = button(label);
    ASSERT_NE(a, nullptr) << label;
    a->trigger();
    settle();
  }
  std::uint16_t flags() {
    model::LogicRecord* l = shownLogic();
    return l ? l->Flags : 0;
  }
  plat::lib::Handle keep_ = nullptr;
};

// The bar shows in the face editor only; each option button changes its flag
// of the face's logic and shows it checked; the places of the name work only
// while the name is shown, one of them checked at a time.
TEST_F(MacroBarTest, ButtonsChangeAndShowTheOptionsOfTheFaceLogic) {
  openFace();
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(shell::menu_State(), 4);
  EXPECT_TRUE(bar()->isVisibleTo(frame.get())) << "the face editor shows the bar";
  ASSERT_NE(shownLogic(), nullptr);
  shownLogic()->Flags = 0;
  frame->wndProc(kMacroBarMessage, 0, 1);
  editor::ctx().projectChanged = 0;

  struct Case { const char* label; std::uint16_t flag; };
  static const Case kOptions[] = {{"Raised Frame", 0x0800}, {"Name in the Box", 0x2000},
                                  {"Box Style of the Built-in Gates", 0x1000}, {"Show the Gate Picture", 0x4000},
                                  {"Show the Sheet Background", 0x8000}, {"Hide the Pin Stubs When Running", 0x0200}};
  // Every write of the options (through the worksheet setup records) marks
  // the flags word with 0x10.
  for (const Case& c : kOptions) {
    SCOPED_TRACE(c.label);
    const std::uint16_t before = flags();
    press(c.label);
    EXPECT_EQ(flags(), before | c.flag | 0x10);
    EXPECT_TRUE(button(c.label)->isChecked());
  }
  EXPECT_TRUE(dispatcher.projectChanged());
  press("Raised Frame");
  EXPECT_FALSE(flags() & 0x0800);
  EXPECT_FALSE(button("Raised Frame")->isChecked());

  // The name's places: the last pressed is the one checked.
  struct Place { const char* label; int position; bool secondRow; };
  static const Place kPlaces[] = {{"Name Bottom Right", 4, false}, {"Name Above, Left", 1, true},
                                  {"Name Below, Right", 4, true}, {"Name Centred", 0, false}};
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(p.label);
    press(p.label);
    EXPECT_EQ(flags() & 0x000F, p.position);
    EXPECT_EQ((flags() & 0x0400) != 0, p.secondRow);
    for (QAction* a : bar()->actions()) {
      const int id = a->data().toInt();
      if (id >= 10003 && id <= 10011) {
        EXPECT_EQ(a->isChecked(), a == button(p.label)) << id;
      }
    }
  }
  // Without the name its places cannot be chosen.
  press("Name in the Box");
  EXPECT_FALSE(flags() & 0x2000);
  EXPECT_FALSE(button("Name Top Left")->isEnabled());
  frame->onCommand(10004);
  EXPECT_EQ(flags() & 0x000F, 0) << "a place while the name is off changes nothing";

  // An editing sheet takes the bar away.
  frame->onCommand(231);
  settle();
  EXPECT_EQ(shell::menu_State(), 3);
  EXPECT_FALSE(bar()->isVisibleTo(frame.get()));
}

// The picture dialogs (10012, 10013) under their help contexts: OK writes the
// chosen names into the logic, Cancel changes nothing; the options are saved
// with the project and read back.
TEST_F(MacroBarTest, PictureNamesAndOptionsAreSavedWithTheProject) {
  openFace();
  ASSERT_NE(shownLogic(), nullptr);
  std::vector<int> contexts;
  for (int answer : {2, 1}) {
    frame->pictureDialog = [&](int id, MacroBmpParams& p) {
      contexts.push_back(shell::help_GetContext());
      EXPECT_NE(p.directory, nullptr);
      if (id == 10012) std::snprintf(p.symbol, sizeof p.symbol, "%s", "GATE.BMP");
      else std::snprintf(p.background, sizeof p.background, "%s", "SHEET.BMP");
      p.resize = 1;
      return answer;
    };
    frame->onCommand(10012);
    frame->onCommand(10013);
    shell::MacroBarRecord r{};
    ASSERT_TRUE(frm_ReadSheetOptions(&frame->active()->data, r));
    EXPECT_EQ(std::string(r.picture), answer == 1 ? "GATE.BMP" : "") << answer;
    EXPECT_EQ(std::string(r.background), answer == 1 ? "SHEET.BMP" : "") << answer;
    EXPECT_EQ(r.resize, answer == 1 ? 1 : 0);
  }
  EXPECT_EQ(contexts, (std::vector<int>{73, 74, 73, 74}));
  shownLogic()->Flags &= std::uint16_t(~0x8800);
  press("Raised Frame");
  press("Show the Sheet Background");
  const std::uint16_t saved = flags();
  ASSERT_EQ(saved & 0x8800, 0x8800);

  frame->onCommand(203);
  EXPECT_FALSE(dispatcher.projectChanged());
  answers = {7};
  frame->onCommand(204);
  open(project);
  const model::LogicRecord* face = nullptr;
  model::DocumentRecord* doc = frame->active() ? frame->active()->data.document : nullptr;
  ASSERT_NE(doc, nullptr);
  for (model::ProjectModule* m = doc->FirstModule; m && !face; m = m->Next)
    for (const model::LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (std::strncmp(l->Name, "FACE1", 5) == 0) face = l;
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Flags & 0xFE0F, saved & 0xFE0F);
  EXPECT_EQ(std::string(face->Text1, strnlen(face->Text1, 12)), "GATE.BMP");
  EXPECT_EQ(std::string(face->Text2, strnlen(face->Text2, 12)), "SHEET.BMP");
}

// "Resize" in the gate picture dialog: with the gate picture shown, the
// logic (the size its calls show) takes the picture's size from the
// project's BITMAP folder, rounded to tens, 20 higher while the name is not
// outside the box.
TEST_F(MacroBarTest, AGatePictureWithResizeGivesTheLogicItsSize) {
  openFace();
  model::LogicRecord* face = shownLogic();
  ASSERT_NE(face, nullptr);
  // A 24-bit picture of 94 x 57 pixels.
  std::vector<std::uint8_t> bmp{'B', 'M'};
  auto put = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(std::uint8_t(v >> (8 * i)));
  };
  put(0, 4), put(0, 4), put(54, 4), put(40, 4), put(94, 4), put(57, 4), put(1, 2), put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  bmp.resize(bmp.size() + std::size_t(((94 * 24 + 31) / 32) * 4) * 57, 0x80);
  fs::create_directories(dir / "BITMAP");
  std::ofstream(dir / "BITMAP" / "GATE.BMP", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  face->Flags &= std::uint16_t(~(0x0400 | 0x4000));
  face->Width = 40;
  face->Height = 40;
  frame->pictureDialog = [](int id, MacroBmpParams& p) {
    if (id == 10012) std::snprintf(p.symbol, sizeof p.symbol, "%s", "GATE.BMP");
    p.resize = 1;
    return 1;
  };
  frame->onCommand(10012);
  EXPECT_EQ(face->Width, 40) << "the picture is not shown yet";
  press("Show the Gate Picture");
  ASSERT_TRUE(flags() & 0x4000);
  EXPECT_EQ(face->Width, 90);
  EXPECT_EQ(face->Height, 80) << "57 rounds to 60, and 20 for the name row";
}

} // namespace
} // namespace zapp
