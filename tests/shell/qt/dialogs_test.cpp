// The program's own dialogs, offscreen, driven through the dialog observer.
#include "shell/dialogs.h"
#include "shell/editorhost.h"
#include "shell/menustate.h"
#include "shell/utilities.h"

#include "display/gdi.h"
#include "engine/params.h"
#include "model/slotvalue.h"
#include "modelfiles/operands.h"
#include "modelfiles/project.h"
#include "editor/setup.h"
#include "shell/fileselect.h"
#include "shell/help.h"
#include "platform/uisink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

using namespace shell;
using namespace plat::ui;

namespace {

// QApplication keeps a reference to argc and uses argv, so both live in static storage. app()
// builds the one application on first use and keeps it for the whole run.
int argc = 1;
char arg0[] = "shell_dialogs_test";
char* argv[] = {arg0, nullptr};
QApplication& app() {
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Called for each program dialog once it is shown. It records the resource id, checks that the
// dialog comes from the "Zerlo" library, and saves a picture the first time a resource id appears.
// It then runs onShown, which is expected to close the dialog. A dialog still open after
// deadlineMs, 5000 ms, fails the test through timedOut.
struct Driver : DialogObserver {
  std::function<void(QDialog*)> onShown;
  std::vector<int> seen;
  void shown(const DialogShown& d) override {
    seen.push_back(d.resourceId);
    EXPECT_EQ(d.library, "Zerlo");
    auto* w = static_cast<QDialog*>(d.widget);
    // The set is static, so one picture per resource id is saved over all tests, not one per
    // Driver.
    static std::set<int> shot;
    if (shot.insert(d.resourceId).second) {
      std::filesystem::create_directories(SHELL_SHOTS);
      w->grab().save(QString::fromStdString(std::string(SHELL_SHOTS) + "/ZERLO-" + std::to_string(d.resourceId) + ".png"));
    }
    if (onShown) onShown(w);
  }
  void timedOut(const DialogShown& d) override { ADD_FAILURE() << "dialog " << d.resourceId << " still open"; }
  int deadlineMs() const override { return 5000; }
};

// A control is found by the object name "c" followed by its id. A missing control is a test
// failure and comes back null.
template <class T> T* child(QDialog* d, int id) {
  T* w = d->findChild<T*>(QStringLiteral("c%1").arg(id));
  EXPECT_NE(w, nullptr) << "c" << id;
  return w;
}
// Clicks only if the button exists, so a missing id gives the failure from child and no crash.
void click(QDialog* d, int id) {
  if (auto* b = child<QPushButton>(d, id)) b->click();
}
// Collects only labels without an object name, which are the fixed texts. Labels named "c<id>"
// carry values and are checked through child.
std::set<std::string> labels(QDialog* d) {
  std::set<std::string> out;
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->objectName().isEmpty()) out.insert(l->text().toStdString());
  return out;
}
// setText alone does not emit textEdited, so the signal is sent by hand to run what the dialog
// does on a user's edit.
void type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->textEdited(e->text());
}

// Two libraries of blocks; sizes and drawing for the preview.
SelectCallbacks library() {
  SelectCallbacks cb;
  // The callbacks keep their place in the statics li and bi, because the first and next calls
  // share one cursor. libs is refilled on each call of library().
  static std::vector<std::string> libs;
  static std::size_t li;
  static std::size_t bi;
  libs = {"Standard", "LOGIC 1.0"};
  auto names = [](const std::string& lib) {
    if (lib == "Standard") return std::vector<std::string>{"Input", "Output", "Text"};
    // Only "LOGIC" has blocks, not "LOGIC 1.0", so the second library's blocks are found only when
    // the dialog passes its name cut at the first blank.
    if (lib == "LOGIC") return std::vector<std::string>{"AND", "OR", "XOR"};
    return std::vector<std::string>{};
  };
  cb.firstLibrary = [](std::string& n) { li = 0; n = libs[0]; return true; };
  cb.nextLibrary = [](std::string& n) { if (++li >= libs.size()) return false; n = libs[li]; return true; };
  cb.firstBlock = [names](const std::string& l, std::string& n) { bi = 0; auto v = names(l); if (v.empty()) return false; n = v[0]; return true; };
  cb.nextBlock = [names](const std::string& l, std::string& n) { auto v = names(l); if (++bi >= v.size()) return false; n = v[bi]; return true; };
  // XOR is 400 wide, so a preview must shrink it, while every other block is 40 x 30. drawBlock
  // paints the same 40 x 30 bar for every block.
  cb.blockSize = [](const std::string& n, int& w, int& h) { w = n == "XOR" ? 400 : 40; h = 30; return true; };
  cb.drawBlock = [](const std::string&, const std::string&, int x, int y) {
    disp::gdi_SetFillColor(1);
    disp::gdi_Bar({std::int16_t(x), std::int16_t(y)}, {std::int16_t(x + 40), std::int16_t(y + 30)});
  };
  return cb;
}

// The driver and a scripted message sink live as long as the test. SetUp installs the driver and
// clears the selection state, the dialog hooks and the records va_ClearAll empties; TearDown
// removes the driver and clears the records again.
class Dialogs : public ::testing::Test {
protected:
  void SetUp() override {
    app();
    setDialogObserver(driver);
    dlg_ResetSelectionState();
    dialogHooks() = DialogHooks{};
    modelfiles::va_ClearAll();
  }
  void TearDown() override {
    setDialogObserver(nullptr);
    modelfiles::va_ClearAll();
  }
  std::shared_ptr<Driver> driver = std::make_shared<Driver>();
  std::shared_ptr<ScriptedSink> sink = std::make_shared<ScriptedSink>();
  ScopedSink scope{sink};
};

} // namespace

// Each case opens one dialog, compares its caption, finds its fixed labels and controls, and
// closes it with its cancel id. A case whose dialog never shows fails on shown.
TEST_F(Dialogs, TemplatesHaveTheirCaptionsLabelsAndControls) {
  struct Case {
    int id;
    std::function<void()> open;
    const char* caption;
    std::set<std::string> labels;
    std::vector<int> controls;
    int cancel;
  };
  const SelectCallbacks cb = library();
  double values[10] = {};
  std::int32_t iv = 0;
  char text[32] = "abc";
  std::string input = "x";
  std::uint8_t flag = 0;
  std::string b, l;
  std::uint16_t ok = 0;
  // The parameter dialogs below for kind 8 and kind 12, number 1, are opened against these
  // records.
  modelfiles::va_EnsureDescriptor(8, 1);
  modelfiles::va_EnsureDescriptor(12, 1);
  const Case cases[] = {
      {5, [&] { dlg_SelectBlock(cb, b, l); }, "Baustein auswählen", {"Auswahl", "Bibliothek", "Baustein"},
       {101, 104, 105, 128, 122, 106, 107}, 107},
      {7, [&] { dlg_Input("", input, 20, &ok); }, "Eingabe", {}, {101, 106, 107}, 107},
      {9, [&] { dlg_VectorInput(values, 8, 1, 7, &ok); }, "Vektoreingabe", {"Dimension", "Nr.", "Para.", "Wert", "Name"},
       {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 127, 1, 2}, 2},
      {10, [&] { dlg_MatrixInput(values, 9, 1, 5, &ok); }, "Matrixeingabe",
       {"Dimension:", "Nr.", "Name 1", "Wert 1", "Name 2", "Wert 2", "Name"},
       {100, 101, 102, 106, 107, 111, 112, 116, 117, 121, 122, 126, 127, 1, 2}, 2},
      {20, [&] { dlg_RemoveLibrary(cb, l); }, "Bibliothek entfernen", {}, {105, 104, 106, 107}, 107},
      {26, [&] { dlg_ParamInt(&iv, 8, 1, &ok); }, "Parametereingabe", {"Parameter", "Bezeichnung", "Wert", "Bemerkung"},
       {111, 112, 113, 114, 115, 1, 2}, 2},
      {31, [&] { dlg_AskOnOff("Motor", &flag, &ok); }, "Zerlo", {}, {109, 133, 132, 1, 2}, 2},
      {32, [&] { dlg_AskBits("Mask", &flag, &ok); }, "Zerlo", {}, {109, 132, 133, 134, 135, 136, 137, 138, 139, 1, 2}, 2},
      {41, [&] { dlg_ParamText(text, 12, 1, &ok); }, "Eingabe Textparameter", {"Parameter", "Bezeichnung", "Text", "Bemerkung"},
       {111, 112, 113, 114, 115, 1, 2}, 2},
      {67, [&] { dlg_ReplaceLibrary(cb, l); }, "Bibliothek ersetzen", {}, {105, 104, 106, 107}, 107},
  };
  for (const auto& c : cases) {
    bool shown = false;
    driver->onShown = [&](QDialog* d) {
      shown = true;
      EXPECT_EQ(d->windowTitle().toStdString(), c.caption) << c.id;
      for (const auto& t : c.labels) EXPECT_TRUE(labels(d).count(t)) << c.id << " " << t;
      for (int id : c.controls) EXPECT_NE(d->findChild<QWidget*>(QStringLiteral("c%1").arg(id)), nullptr) << c.id << " c" << id;
      click(d, c.cancel);
    };
    // onShown runs while open is still inside the dialog call, and it closes the dialog so that
    // open returns.
    c.open();
    EXPECT_TRUE(shown) << c.id;
  }
  // The button texts.
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QPushButton>(d, 122)->text(), "&Hilfe");
    EXPECT_EQ(child<QPushButton>(d, 106)->text(), "&OK");
    EXPECT_EQ(child<QPushButton>(d, 107)->text(), "&Abbruch");
    click(d, 107);
  };
  dlg_SelectBlock(cb, b, l);
}

TEST_F(Dialogs, BlockSelectionOpensOnTextKeepsOpenWithoutNameAndRefills) {
  const SelectCallbacks cb = library();
  // With "Standard" as the last library, the dialog opens on its block "Text", both in the name
  // field and in the list.
  selectionState().blockLibrary = "Standard";
  std::string block = "old", lib = "old";
  int step = 0;
  driver->onShown = [&](QDialog* d) {
    auto* edit = child<QLineEdit>(d, 101);
    auto* blocks = child<QListWidget>(d, 104);
    auto* libs = child<QListWidget>(d, 105);
    EXPECT_EQ(edit->text(), "Text");
    EXPECT_EQ(blocks->currentItem()->text(), "Text");
    // OK with an empty name keeps the dialog open.
    type(edit, "");
    click(d, 106);
    EXPECT_TRUE(d->isVisible());
    // Typing selects the first block that begins with the text.
    type(edit, "Ou");
    EXPECT_EQ(blocks->currentItem()->text(), "Output");
    // Another library refills the blocks and takes its first.
    libs->setCurrentRow(1);
    EXPECT_EQ(blocks->count(), 3);
    EXPECT_EQ(edit->text(), "AND");
    blocks->setCurrentRow(1);
    EXPECT_EQ(edit->text(), "OR");
    step = 1;
    click(d, 106);
  };
  // Returns 1 on OK, once onShown has reached its last step.
  EXPECT_EQ(dlg_SelectBlock(cb, block, lib), 1);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(block, "OR");
  EXPECT_EQ(lib, "LOGIC");   // a library name ends at its first blank
  // The OK came from a click, not from Enter.
  EXPECT_FALSE(selectionState().okFromEnter);
  // Cancel empties both outputs; the next opening shows the last block.
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QLineEdit>(d, 101)->text(), "OR");
    click(d, 107);
  };
  EXPECT_EQ(dlg_SelectBlock(cb, block, lib), 0);
  EXPECT_EQ(block, "");
  EXPECT_EQ(lib, "");
}

// A library clicked with the mouse lists its blocks: the list's current row
// changes before the row is selected, as a press does it.
TEST_F(Dialogs, ALibraryClickedListsItsBlocks) {
  const SelectCallbacks cb = library();
  // Sends a press and a release to the list's viewport at the row's centre, so the current row
  // changes as under a real mouse click rather than through setCurrentRow.
  auto press = [](QListWidget* list, int row) {
    QWidget* port = list->viewport();
    const QPointF at = list->visualItemRect(list->item(row)).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, at, port->mapToGlobal(at), Qt::LeftButton,
                    t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(port, &e);
    }
  };
  std::vector<std::string> seen;
  driver->onShown = [&](QDialog* d) {
    auto* blocks = child<QListWidget>(d, 104);
    press(child<QListWidget>(d, 105), 1);
    std::string names;
    for (int i = 0; i < blocks->count(); ++i) names += blocks->item(i)->text().toStdString() + " ";
    seen.push_back(names);
    if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("c101"))) seen.push_back(edit->text().toStdString());
    click(d, 107);
  };
  std::string block, lib;
  dlg_SelectBlock(cb, block, lib);
  dlg_RemoveLibrary(cb, lib);
  // Both dialogs list LOGIC's blocks after the click. Only block selection has a name field, which
  // takes "AND", so the library removal adds no second entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"AND OR XOR ", "AND", "AND OR XOR "}));
}

// Typing in the name field marks the first block the text begins; a name no
// block begins with marks none, and OK takes the typed name.
TEST_F(Dialogs, TheTypedNameMarksItsBlockOrNone) {
  const SelectCallbacks cb = library();
  std::vector<std::string> marked;
  driver->onShown = [&](QDialog* d) {
    auto* blocks = child<QListWidget>(d, 104);
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("c101"));
    ASSERT_NE(edit, nullptr);
    child<QListWidget>(d, 105)->setCurrentRow(1);   // LOGIC: AND OR XOR
    auto markedNow = [&] {
      const QList<QListWidgetItem*> sel = blocks->selectedItems();
      return sel.isEmpty() ? std::string("-") : sel.front()->text().toStdString();
    };
    // "OR" marks OR, "Xyz" marks nothing, and "AN" marks AND, the first block it begins.
    for (const char* typed : {"OR", "Xyz", "AN"}) {
      edit->setText(QString::fromLatin1(typed));
      emit edit->textEdited(edit->text());
      marked.push_back(markedNow());
    }
    edit->setText(QStringLiteral("Xyz"));
    emit edit->textEdited(edit->text());
    click(d, 106);
  };
  std::string block, lib;
  EXPECT_EQ(dlg_SelectBlock(cb, block, lib), 1);
  EXPECT_EQ(marked, (std::vector<std::string>{"OR", "-", "AND"}));
  // OK returns the typed "Xyz" even though no block matched.
  EXPECT_EQ(block, "Xyz");
}

TEST_F(Dialogs, PreviewFitsTheBlock) {
  // A 40 x 30 block fits a 160 x 120 area at zoom 1 without being enlarged, centred at ((160 - 40)
  // / 2, (120 - 30) / 2) = (60, 45). A 400-wide block gets 160 / 400 = 0.4. A 320 x 480 block gets
  // the smaller of 0.5 and 120 / 480, which is 0.25.
  const PreviewFit small = dlg_PreviewFit(160, 120, 40, 30);
  EXPECT_FLOAT_EQ(small.zoom, 1.0f);
  EXPECT_EQ(small.offsetX, 60);
  EXPECT_EQ(small.offsetY, 45);
  const PreviewFit wide = dlg_PreviewFit(160, 120, 400, 30);
  EXPECT_FLOAT_EQ(wide.zoom, 0.4f);
  EXPECT_EQ(wide.offsetX, 0);
  const PreviewFit both = dlg_PreviewFit(160, 120, 320, 480);
  EXPECT_FLOAT_EQ(both.zoom, 0.25f);
  const SelectCallbacks cb = library();
  const float z = 2.0f;
  disp::gdi_SetZoom(&z);
  // Rendering the preview leaves the global zoom at 2 and no drawing device current afterwards.
  QImage img = dlg_RenderPreview(cb, "Standard", "Text", 160, 120);
  EXPECT_FLOAT_EQ(disp::gdi_GetZoom(), 2.0f);
  EXPECT_EQ(disp::gdi_CurrentDevice(), nullptr);
  int marked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != QColor(Qt::white)) {
        ++marked;
        // The block of 40 x 30 is centred.
        EXPECT_TRUE(x >= 59 && x <= 101 && y >= 44 && y <= 76) << x << "," << y;
      }
  EXPECT_GT(marked, 0);
  const float one = 1.0f;
  disp::gdi_SetZoom(&one);
}

TEST_F(Dialogs, VectorInputShowsAndWritesBackItsElements) {
  // Kind 8 from number 10 with three elements shows no scroll bar and hides the fourth and fifth
  // value rows.
  modelfiles::va_EnsureDescriptor(8, 10);
  double v[200];
  for (int i = 0; i < 200; ++i) v[i] = i;
  std::uint16_t changed = 0;
  driver->onShown = [&](QDialog* d) {
    EXPECT_FALSE(child<QScrollBar>(d, 100)->isVisible());
    EXPECT_FALSE(child<QLineEdit>(d, 115)->isVisible());
    EXPECT_FALSE(child<QLineEdit>(d, 116)->isVisible());
    EXPECT_EQ(child<QLabel>(d, 101)->text(), "3");
    // Row labels count from the number given, so the third row from 10 is PF12, and its value edit
    // 114 writes v[2].
    EXPECT_EQ(child<QLabel>(d, 109)->text(), "PF12");
    EXPECT_EQ(child<QLineEdit>(d, 113)->text(), "1");
    type(child<QLineEdit>(d, 114), "2.5");
    child<QLineEdit>(d, 127)->setText("Pump");
    click(d, 1);
  };
  ASSERT_EQ(dlg_VectorInput(v, 8, 10, 3, &changed), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_DOUBLE_EQ(v[2], 2.5);
  EXPECT_DOUBLE_EQ(v[3], 3.0);
  // The name typed in 127 is stored in record 12 of kind 8, and no record 13 is created.
  EXPECT_EQ(modelfiles::va_Descriptor(8, 12)->name, "Pump");
  EXPECT_EQ(modelfiles::va_Descriptor(8, 13), nullptr);
  // 200 elements: the first 130 are edited and written back.
  driver->onShown = [&](QDialog* d) {
    auto* bar = child<QScrollBar>(d, 100);
    EXPECT_TRUE(bar->isVisible());
    // Five rows show 200 elements, but only the first 130 can be reached: the bar's maximum is 130
    // - 5 = 125, and the last row there is element 129.
    EXPECT_EQ(bar->maximum(), 125);
    bar->setValue(bar->maximum());
    EXPECT_EQ(child<QLabel>(d, 106)->text(), "129");
    type(child<QLineEdit>(d, 116), "-1");
    click(d, 1);
  };
  ASSERT_EQ(dlg_VectorInput(v, 9, 10, 200, &changed), 1);
  EXPECT_DOUBLE_EQ(v[129], -1.0);
  // Element 130 lies past the 130 edited elements and keeps its value.
  EXPECT_DOUBLE_EQ(v[130], 130.0);
}

TEST_F(Dialogs, MatrixInputTakesTheSecondColumnBehindAllRows) {
  double v[140];
  for (int i = 0; i < 140; ++i) v[i] = i;
  std::uint16_t changed = 0;
  driver->onShown = [&](QDialog* d) {
    // With 70 rows the dimension shows 64, while the second column still starts at element 70, the
    // number given. So row r's second value is v[70 + r].
    EXPECT_EQ(child<QLabel>(d, 101)->text(), "64");
    EXPECT_EQ(child<QLineEdit>(d, 122)->text(), "70");   // column 2 starts at element 70
    EXPECT_EQ(child<QLabel>(d, 117)->text(), "PF70");
    type(child<QLineEdit>(d, 122), "7.25");
    type(child<QLineEdit>(d, 112), "9");
    click(d, 1);
  };
  ASSERT_EQ(dlg_MatrixInput(v, 8, 0, 70, &changed), 1);
  EXPECT_DOUBLE_EQ(v[70], 7.25);
  EXPECT_DOUBLE_EQ(v[0], 9.0);
  EXPECT_DOUBLE_EQ(v[64], 64.0);
  EXPECT_DOUBLE_EQ(v[134], 134.0);
  // Fewer than five rows: only those are shown and stored.
  double few[4] = {1, 2, 3, 4};
  driver->onShown = [&](QDialog* d) {
    EXPECT_FALSE(child<QLineEdit>(d, 114)->isVisible());
    EXPECT_EQ(child<QLineEdit>(d, 123)->text(), "4");
    click(d, 1);
  };
  // With two rows the second column starts at element 2, so its second row, edit 123, shows
  // few[3]. The third row's edit 114 is hidden.
  ASSERT_EQ(dlg_MatrixInput(few, 9, 0, 2, &changed), 1);
  EXPECT_DOUBLE_EQ(few[3], 4.0);
}

TEST_F(Dialogs, RefusalsLeaveTheValues) {
  double v[3] = {1, 2, 3};
  std::uint16_t changed = 0;
  // Both calls must be refused before any dialog opens. A dialog shown anyway fails the test and
  // is rejected.
  driver->onShown = [&](QDialog* d) { ADD_FAILURE() << "no dialog expected"; d->reject(); };
  EXPECT_EQ(dlg_VectorInput(v, 7, 0, 3, &changed), 0);    // 40010
  EXPECT_EQ(dlg_MatrixInput(nullptr, 8, 0, 3, &changed), 0);   // 50015
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(changed, 0);
  // No name record: 50013, as cancelled.
  driver->onShown = [&](QDialog* d) {
    child<QLineEdit>(d, 114)->setText("99");
    click(d, 1);
  };
  double r = 1.5;
  EXPECT_EQ(dlg_ParamReal(&r, 8, 5, &changed), 0);
  EXPECT_EQ(r, 1.5);
  EXPECT_EQ(changed, 0);
  // Cancel in the vector dialog.
  driver->onShown = [&](QDialog* d) {
    type(child<QLineEdit>(d, 112), "5");
    click(d, 2);
  };
  EXPECT_EQ(dlg_VectorInput(v, 8, 0, 3, &changed), 0);
  EXPECT_EQ(v[0], 1.0);
}

TEST_F(Dialogs, ParameterEntryStoresDesignationAndRemark) {
  modelfiles::IoDescriptor* e = modelfiles::va_EnsureDescriptor(11, 4);
  // "%%" as the name shows as an empty designation.
  e->name = "%%";
  e->comment = "speed";
  std::int32_t value = 12;
  std::uint16_t changed = 0;
  int sheetNotes = 0;
  dialogHooks().valueSheetChanged = [&] { ++sheetNotes; };
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QLabel>(d, 111)->text(), "PL4");
    EXPECT_EQ(child<QLineEdit>(d, 112)->text(), "");
    EXPECT_EQ(child<QLineEdit>(d, 115)->text(), "speed");
    EXPECT_EQ(child<QLineEdit>(d, 114)->text(), "12");
    // The value is offered selected, so typing replaces it.
    EXPECT_EQ(child<QLineEdit>(d, 114)->selectedText(), "12");
    child<QLineEdit>(d, 112)->setText("    ");
    child<QLineEdit>(d, 114)->setText("-7.9");
    click(d, 1);
  };
  // A designation of only blanks is stored as empty, and "-7.9" becomes -7, cut toward zero. The
  // remark stays, and valueSheetChanged runs once.
  ASSERT_EQ(dlg_ParamInt(&value, 11, 4, &changed), 1);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(e->name, "");
  EXPECT_EQ(e->comment, "speed");
  EXPECT_EQ(sheetNotes, 1);
  // Bits name the byte and the bit; any non-zero number is 1.
  modelfiles::va_EnsureDescriptor(10, 29);
  std::int32_t bit = 0;
  driver->onShown = [&](QDialog* d) {
    // Number 29 of kind 10 is byte 3, bit 5, since 29 = 3 * 8 + 5.
    EXPECT_EQ(child<QLabel>(d, 111)->text(), "B3.5");
    child<QLineEdit>(d, 114)->setText("5");
    click(d, 1);
  };
  ASSERT_EQ(dlg_ParamBit(&bit, 10, 29, &changed), 1);
  EXPECT_EQ(bit, 1);
}

// A value text that is no number of the parameter's kind is refused with
// 50048 and the dialog stays open, nothing stored (designation and remark
// neither); the number given then is taken.
TEST_F(Dialogs, ParameterEntryRefusesAValueThatIsNoNumber) {
  std::vector<int> boxes;
  // The hook records the number of each message box and answers 1.
  msg_SetHook([&](int number, const std::string&, unsigned) {
    boxes.push_back(number);
    return 1;
  });
  struct Case {
    const char* what;
    std::function<int(std::uint16_t*)> open;
    std::vector<std::string> refused;
    const char* taken;
  };
  double real = 1.5;
  std::int32_t integer = 12, bit = 0;
  modelfiles::IoDescriptor* e = modelfiles::va_EnsureDescriptor(8, 3);
  modelfiles::va_EnsureDescriptor(11, 4);
  modelfiles::va_EnsureDescriptor(10, 29);
  const Case cases[] = {
      {"real", [&](std::uint16_t* c) { return dlg_ParamReal(&real, 8, 3, c); }, {"abc", "1e39", "2,5", "inf"}, "-0.25"},
      {"int", [&](std::uint16_t* c) { return dlg_ParamInt(&integer, 11, 4, c); }, {"xyz", "3000000000", "7 8"}, "-9"},
      {"bit", [&](std::uint16_t* c) { return dlg_ParamBit(&bit, 10, 29, c); }, {"on", ""}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e->name = "%%";
    boxes.clear();
    std::size_t shown = 0, round = 0;
    driver->onShown = [&](QDialog* d) {
      ++shown;
      auto* value = child<QLineEdit>(d, 114);
      for (const std::string& t : c.refused) {
        child<QLineEdit>(d, 112)->setText("NEW");
        value->setText(QString::fromStdString(t));
        click(d, 1);
        ++round;
        EXPECT_TRUE(d->isVisible()) << t;
        // A refused value stores nothing, not even the designation typed with it.
        EXPECT_EQ(e->name, "%%") << "nothing stored";
      }
      value->setText(c.taken);
      click(d, 1);
    };
    std::uint16_t changed = 0;
    ASSERT_EQ(c.open(&changed), 1);
    // All rounds happen in one showing, because a refusal never closes and reopens the dialog.
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(boxes, std::vector<int>(c.refused.size(), 50048));
    EXPECT_EQ(changed, 1);
  }
  EXPECT_EQ(real, -0.25);
  EXPECT_EQ(integer, -9);
  EXPECT_EQ(bit, 1);
  msg_SetHook(nullptr);
}

// The dialogs block code opens through the engine's deferred externs: the
// operand shown by the engine's address text; an input/output operand gets
// its name record so that the value is kept; others without one are refused.
TEST_F(Dialogs, EngineParameterDialogsShowTheAddressText) {
  DialogEngineServices services;
  bool bit = false;
  driver->onShown = [&](QDialog* d) {
    // The label is the engine's address text, here "E4.0" for operand "E4".
    EXPECT_EQ(child<QLabel>(d, 111)->text(), "E4.0");
    EXPECT_EQ(child<QLineEdit>(d, 114)->text(), "0");
    child<QLineEdit>(d, 114)->setText("1");
    click(d, 1);
  };
  ASSERT_TRUE(services.dialogBit({"E4", 2, 5}, bit, 0));
  EXPECT_TRUE(bit);
  // Kind 2, number 5 now has a name record.
  EXPECT_NE(modelfiles::va_Descriptor(2, 5), nullptr);
  // Cancel keeps the value.
  driver->onShown = [&](QDialog* d) {
    child<QLineEdit>(d, 114)->setText("0");
    click(d, 2);
  };
  EXPECT_FALSE(services.dialogBit({"E4", 2, 5}, bit, 0));
  EXPECT_TRUE(bit);
  // Integers beyond 16 bits are held at the limit.
  std::int16_t word = 3;
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QLabel>(d, 111)->text(), "PW7");
    child<QLineEdit>(d, 114)->setText("70000");
    click(d, 1);
  };
  ASSERT_TRUE(services.dialogInt({"PW7", 9, 7}, word));
  EXPECT_EQ(word, 32767);
  // A data word has no name record: refused, the value left.
  double real = 1.5;
  driver->onShown = [&](QDialog* d) {
    child<QLineEdit>(d, 114)->setText("99");
    click(d, 1);
  };
  EXPECT_FALSE(services.dialogReal({"DW3", 5, 3}, real));
  EXPECT_EQ(real, 1.5);
  std::string text = "old";
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QLabel>(d, 111)->text(), "PT2");
    child<QLineEdit>(d, 114)->setText("a text longer than seventeen");
    click(d, 1);
  };
  ASSERT_TRUE(services.dialogText({"PT2", 12, 2}, text));
  // The text is cut to 17 characters: "a text longer tha".
  EXPECT_EQ(text, "a text longer tha");
}

TEST_F(Dialogs, TextInputOnOffAndBits) {
  std::string text = "Pump 1   ";
  std::uint16_t ok = 9;
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Name");
    // Trailing blanks are not offered, so "Pump 1   " shows as "Pump 1".
    EXPECT_EQ(child<QLineEdit>(d, 101)->text(), "Pump 1");
    child<QLineEdit>(d, 101)->setText("changed");
    click(d, 107);
  };
  dlg_Input("Name", text, 20, &ok);
  EXPECT_EQ(text, "Pump 1   ");   // Cancel leaves the text
  EXPECT_EQ(ok, 0);
  driver->onShown = [&](QDialog* d) {
    child<QLineEdit>(d, 101)->setText("a longer text than fits");
    click(d, 106);
  };
  dlg_Input("Name", text, 8, &ok);
  // A limit of 8 keeps 7 characters, "a longe".
  EXPECT_EQ(text, "a longe");
  EXPECT_EQ(ok, 1);
  // An empty text is a Cancel; a text of 48 characters is offered empty.
  text = std::string(48, 'x');
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QLineEdit>(d, 101)->text(), "");
    click(d, 106);
  };
  dlg_Input("", text, 60, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(text, std::string(48, 'x'));
  // While the online display runs no dialog opens.
  dialogHooks().onlineDisplayRuns = [] { return true; };
  // A dialog opened anyway is a failure and is rejected so that the test can go on.
  driver->onShown = [&](QDialog* d) { ADD_FAILURE() << "no dialog expected"; d->reject(); };
  dlg_Input("", text, 60, &ok);
  EXPECT_EQ(ok, 0);
  dialogHooks().onlineDisplayRuns = nullptr;

  std::uint8_t v = 1;
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(child<QLabel>(d, 109)->text(), "Motor");
    // Radio 133 stands for 1 and radio 132 for 0. Value 1 opens on 133, and choosing 132 stores 0.
    EXPECT_TRUE(child<QRadioButton>(d, 133)->isChecked());
    child<QRadioButton>(d, 132)->setChecked(true);
    click(d, 1);
  };
  dlg_AskOnOff("Motor", &v, &ok);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ok, 1);
  v = 0x81;
  driver->onShown = [&](QDialog* d) {
    // Boxes 132 to 139 are bits 0 to 7, so 0x81 checks 132 and 139. Clearing 139 and checking 134
    // gives 0x01 | 0x04 = 0x05.
    EXPECT_TRUE(child<QCheckBox>(d, 132)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(d, 139)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(d, 133)->isChecked());
    child<QCheckBox>(d, 139)->setChecked(false);
    child<QCheckBox>(d, 134)->setChecked(true);
    click(d, 1);
  };
  dlg_AskBits("Mask", &v, &ok);
  EXPECT_EQ(v, 0x05);
  // Cancel leaves the bits as they were and reports 0.
  driver->onShown = [&](QDialog* d) { click(d, 2); };
  dlg_AskBits("Mask", &v, &ok);
  EXPECT_EQ(v, 0x05);
  EXPECT_EQ(ok, 0);
}

TEST_F(Dialogs, PreAnsweredSelections) {
  SelectCallbacks none;
  std::string name;
  // With pending kind 503 and no first name, the plain variant returns "MAIN" with 0, while the B
  // variant reports 1 for the same case. Without a pending kind the plain variant reports 1.
  dlg_SetPendingKind(503);
  EXPECT_EQ(dlg_SelectFirstOrMain(none, name), 0);
  EXPECT_EQ(name, "MAIN");
  EXPECT_EQ(dlg_SelectFirstOrMainB(none, name), 1);
  dlg_SetPendingKind(0);
  EXPECT_EQ(dlg_SelectFirstOrMain(none, name), 1);
  SelectCallbacks some;
  some.firstName = [](std::string& n) { n = "PUMP"; return true; };
  dlg_SetPendingKind(503);
  // A first name from the callbacks is taken even under kind 503.
  EXPECT_EQ(dlg_SelectFirstOrMain(some, name), 1);
  EXPECT_EQ(name, "PUMP");
  dlg_SetLastChosen("999FBPICW");
  // The last chosen name comes back unchanged.
  EXPECT_EQ(dlg_SelectLastB(name), 1);
  EXPECT_EQ(name, "999FBPICW");
  dlg_SetLastPair("LOGIC", "AND");
  std::string l, b;
  dlg_SelectLastPair(l, b);
  EXPECT_EQ(l + "/" + b, "LOGIC/AND");
}

// The editor's gate pictures and sheet backgrounds come from the BITMAP
// folder the shell builds for the named project (path_BuildBitmapDir), not
// from a copy of its own; without a project there is none.
TEST_F(Dialogs, EditorHostNamesThePictureFolderOfTheProject) {
  ShellEditorHost host;
  editor::Host* previous = editor::setHost(&host);
  const FileState saved = fileState();
  const std::string savedPath = modelfiles::ProjectPath;
  // With no project folder there is no picture folder, whatever ProjectPath holds.
  fileState().projectDir.clear();
  modelfiles::ProjectPath = "/elsewhere/X.MDL";
  EXPECT_EQ(editor::ws_PictureDir(), "");
  fileState().projectDir = "/p/plant/";
  fileState().projectFile = "PLANT.MDL";
  // The picture folder is the project folder followed by "BITMAP".
  EXPECT_EQ(editor::ws_PictureDir(), "/p/plant/BITMAP");
  // The global file state and ProjectPath are put back for later tests.
  fileState() = saved;
  modelfiles::ProjectPath = savedPath;
  editor::setHost(previous);
}

// The editor's file dialogs (a parameter list to show, 290) take the help
// context of the command that asks, not what the command set meanwhile (the
// pointer's shape sets the sheet's 603): F1 there shows the command's page.
TEST_F(Dialogs, EditorHostFileDialogsTakeTheHelpOfTheCommand) {
  ShellEditorHost host;
  std::vector<unsigned> contexts;
  // The open dialog is replaced by one that records the help context current when it is asked for,
  // and then refuses.
  setOpenDialog([&](const OpenDialogRequest&, std::string&) {
    contexts.push_back(help_GetContext());
    return false;
  });
  const std::uint16_t previous = help_SetContext(603);
  std::string path = "/p/";
  {
    // Inside the command's scope the dialog sees 290, and after the scope ends it sees 603 again.
    const CommandHelpScope command(290);
    EXPECT_FALSE(host.chooseFile("*.LPA", path, false));
  }
  EXPECT_FALSE(host.chooseFile("*.LPA", path, false));
  EXPECT_EQ(contexts, (std::vector<unsigned>{290, 603}));
  EXPECT_EQ(help_GetContext(), 603);
  help_SetContext(previous);
  setOpenDialog(nullptr);
}

// A gate form's REAL and INT: text that is no number, or a number the
// parameter cannot hold, is refused with 50048 and asked again; Cancel after
// a refusal keeps the value.
TEST_F(Dialogs, FormPromptsRefuseWhatIsNoNumberOfTheirType) {
  ShellParamDialogs form;
  std::vector<int> boxes;
  msg_SetHook([&](int number, const std::string&, unsigned) {
    boxes.push_back(number);
    return 1;
  });
  std::vector<std::string> typed;
  std::size_t next = 0;
  driver->onShown = [&](QDialog* d) {
    // Each showing types the next text and presses OK, and once the texts run out it presses
    // Cancel.
    if (next >= typed.size()) return click(d, 107);
    child<QLineEdit>(d, 101)->setText(QString::fromStdString(typed[next++]));
    click(d, 106);
  };
  double real = 7;
  // For the real prompt, "abc" and "1e39" are refused and "2.5" is taken. For the int prompt,
  // "xyz", "99999" beyond 16 bits and "1.5", which is not whole, are refused, and -32768, the
  // lowest 16-bit value, is taken.
  typed = {"abc", "1e39", "2.5"};
  EXPECT_TRUE(form.promptReal("Analogue Constant ?", real));
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(boxes, (std::vector<int>{50048, 50048}));
  std::int16_t word = 3;
  typed = {"xyz", "99999", "1.5", "-32768"};
  next = 0;
  boxes.clear();
  EXPECT_TRUE(form.promptInt("Min. No of Steps", word));
  EXPECT_EQ(word, -32768);
  EXPECT_EQ(boxes, (std::vector<int>{50048, 50048, 50048}));
  typed = {"abc"};
  next = 0;
  boxes.clear();
  // A refusal followed by Cancel returns false and keeps the value. The real prompt gets Cancel at
  // once.
  EXPECT_FALSE(form.promptInt("Min. No of Steps", word));
  EXPECT_FALSE(form.promptReal("Analogue Constant ?", real));
  EXPECT_EQ(word, -32768);
  EXPECT_EQ(real, 2.5);
  msg_SetHook(nullptr);
}

// The value of a word narrower than eight bits is asked with as many bit
// boxes as the word has: none for a bit it does not have, which the answer
// would drop without a word. An I/O value of a 4-bit word alike.
TEST_F(Dialogs, BitDialogOffersTheBitsOfTheWord) {
  ShellParamDialogs form;
  struct Row { int bits; std::vector<int> check; std::uint16_t before, after; };
  // Each row gives the bit count, the boxes checked, and the value before and after. With 3 bits
  // and no box newly checked, 0x5 stays.
  const Row rows[] = {{4, {3}, 0x1, 0x9}, {1, {0}, 0x0, 0x1}, {8, {7}, 0x0, 0x80}, {3, {}, 0x5, 0x5}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bits);
    int offered = -1;
    driver->onShown = [&](QDialog* d) {
      offered = int(d->findChildren<QCheckBox*>().size());
      for (int n = 0; n < 8; ++n)
        EXPECT_EQ(d->findChild<QCheckBox*>(QStringLiteral("c%1").arg(132 + n)) != nullptr, n < r.bits) << "bit " << n;
      for (int n : r.check) child<QCheckBox>(d, 132 + n)->setChecked(true);
      click(d, 1);
    };
    std::uint16_t value = r.before;
    // On OK, promptWord returns true and takes the bits of the word's width from the boxes.
    EXPECT_TRUE(form.promptWord("Digital Value ?", value, r.bits));
    EXPECT_EQ(offered, r.bits);
    EXPECT_EQ(value, r.after);
  }
  // Through the I/O value prompt: a 4-bit word keeps every bit answered.
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(int(d->findChildren<QCheckBox*>().size()), 4);
    child<QCheckBox>(d, 132 + 3)->setChecked(true);
    click(d, 1);
  };
  double slot = 0;
  // A 4-bit I/O value keeps bit 3 set, so the slot's word reads 0x8.
  ASSERT_TRUE(engine::pf_PromptIoValue(form, 4, slot));
  EXPECT_EQ(model::slot_Word(&slot), 0x8);
}

TEST_F(Dialogs, EditorHostPromptsAndMenus) {
  ShellEditorHost host;
  RecordingBarMenus bars;
  setBarMenus(&bars);
  // Menu calls go to the installed bar menus: 237 is enabled, and 324 reads back as checked.
  host.menuEnable(237);
  host.menuChecked(324, true);
  EXPECT_TRUE(bars.items()[237].enabled);
  EXPECT_TRUE(host.menuIsChecked(324));
  setBarMenus(nullptr);
  driver->onShown = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Count");
    // A leading blank is accepted, so " 42" gives 42.
    child<QLineEdit>(d, 101)->setText(" 42");
    click(d, 106);
  };
  int v = 7;
  EXPECT_TRUE(host.promptInt("Count", v));
  EXPECT_EQ(v, 42);
  // Text that is no whole number gets 50048 and the prompt again, with the
  // text as it was typed; Cancel then keeps the value.
  std::vector<int> boxes;
  msg_SetHook([&](int number, const std::string&, unsigned) {
    boxes.push_back(number);
    return 1;
  });
  std::vector<std::string> offered;
  driver->onShown = [&](QDialog* d) {
    offered.push_back(child<QLineEdit>(d, 101)->text().toStdString());
    // The third showing cancels, so two refusals come before the Cancel.
    if (offered.size() == 3) return click(d, 107);
    child<QLineEdit>(d, 101)->setText(offered.size() == 1 ? "x1" : "12abc");
    click(d, 106);
  };
  EXPECT_FALSE(host.promptInt("Count", v));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(boxes, (std::vector<int>{50048, 50048}));
  // Each new prompt shows the text typed before it, and the first shows the value 42.
  EXPECT_EQ(offered, (std::vector<std::string>{"42", "x1", "12abc"}));
  msg_SetHook(nullptr);
  std::string text = "abc";
  driver->onShown = [&](QDialog* d) { click(d, 107); };
  EXPECT_FALSE(host.promptText("Name", text, 10));
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(host.languageText(1002), "Face editor: ");
}
