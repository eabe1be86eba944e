#include "shell/opendialog.h"
#include "shell/help.h"
#include "platform/uisink.h"
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

int argc = 1;
char arg0[] = "shell_qt_test";
char* argv[] = {arg0, nullptr};

QApplication& app() {
  static QApplication* a = new QApplication(argc, argv);   // lives until the process ends
  return *a;
}

TEST(OpenDialog, TitleFilterAndField) {
  app();
  shell::OpenDialogRequest r{"File", "[*.TRD]", "*.TRD", "*.TRD", testing::TempDir()};
  auto d = shell::makeOpenDialog(r, nullptr);
  EXPECT_EQ(d->windowTitle(), "File");
  EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
  ASSERT_EQ(d->nameFilters().size(), 1);
  EXPECT_EQ(d->nameFilters().first(), "[*.TRD] (*.TRD)");
}

TEST(OpenDialog, TheSelectorAnswersWhatTheDialogChose) {
  app();
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testing::TempDir()) / "shell_qt_open";
  fs::create_directories(dir);
  std::ofstream(dir / "RUN1.TRD") << "x";
  shell::installQtOpenDialog();
  // The modal dialog is answered from the event loop: the file is chosen and accepted.
  bool answered = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        d->selectFile(QString::fromStdString((dir / "RUN1.TRD").string()));
        QMetaObject::invokeMethod(d, "accept");
        answered = true;
      }
    }
  });
  QTimer::singleShot(5000, [] {   // never hang: give up after five seconds
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w)) d->reject();
  });
  char path[shell::kPathBuffer];
  char name[shell::kNameBuffer] = "";
  std::strcpy(path, (dir.string() + "/*.TRD").c_str());
  std::uint16_t ok = 0;
  shell::fsel_OpenWithDirList(path, name, &ok);
  EXPECT_TRUE(answered);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(std::string(path), fs::canonical(dir).string() + "/");
  EXPECT_STREQ(name, "RUN1.TRD");
  shell::setOpenDialog(nullptr);
  fs::remove_all(dir);
}

// F1 in the toolkit's dialogs, which know no help of their own (the print
// dialog of the printer set-up, the file dialogs, the text input), opens the
// help of the current context, which the command set (48 for the printer
// set-up); Ctrl+F1 does not, and a dialog of the program's own is left to
// its own F1.
TEST(DialogHelpKey, F1InTheToolkitsDialogsAsksForTheContextHelp) {
  app();
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  shell::installDialogHelpKey();
  const std::uint16_t previous = shell::help_SetContext(48);
  QPrinter printer;
  struct Case {
    const char* what;
    std::function<QDialog*()> make;
    bool asks;
  };
  const Case cases[] = {
      {"print", [&] { return new QPrintDialog(&printer); }, true},
      {"file", [] {
         auto* d = new QFileDialog;
         d->setOption(QFileDialog::DontUseNativeDialog, true);
         return d;
       }, true},
      {"input", [] { return new QInputDialog; }, true},
      {"own", [] { return new QDialog; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QDialog> d(c.make());
    d->show();
    QApplication::processEvents();
    QWidget* at = d->focusWidget() ? d->focusWidget() : d.get();
    const std::size_t before = sink->helps().size();
    QKeyEvent ctrlF1(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    QApplication::sendEvent(at, &ctrlF1);
    EXPECT_EQ(sink->helps().size(), before) << "Ctrl+F1 asks nothing";
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(at, &f1);
    const auto helps = sink->helps();
    ASSERT_EQ(helps.size(), before + (c.asks ? 1u : 0u));
    if (c.asks) {
      EXPECT_EQ(helps.back().context, 48u);
    }
    d->hide();
  }
  shell::help_SetContext(previous);
}

} // namespace
