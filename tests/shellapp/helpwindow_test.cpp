// The help window: help asked for from a modal dialog stays usable while the
// dialog is open (it counts as one of the dialog's windows, which the dialog
// does not block: keys given to it through the window system reach it) and
// stands on its own again once the dialog is gone; Esc closes it. It stays
// one and the same window throughout: its native window is never made anew
// while it shows (that took it from the window manager, which then left it
// showing but deaf to keys).
#include "editor_frame_fixture.h"
#include "platform/uisink.h"
#include "zerloapp/helpviewer.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>

namespace zapp {
namespace {

class HelpWindowTest : public EditorFrameTest {
protected:
  std::string page(const char* name) {
    const fs::path p = dir / name;
    std::ofstream(p) << "<html><body>" << std::string(4000, 'x') << "</body></html>\n";
    return p.string();
  }
};

TEST_F(HelpWindowTest, HelpFromAModalDialogIsUsableAndEscClosesIt) {
  HelpViewer viewer;
  const std::string first = page("first.html");
  QDialog dialog(frame.get());
  bool ownWindow = false, closedWhileTheDialogShows = false;
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(viewer.open(first));
    QWidget* help = viewer.window();
    ASSERT_NE(help, nullptr);
    ownWindow = help->isWindow() && help->parentWidget() == nullptr && help->isVisible();
    // Esc given as the window system gives it: a window the dialog blocks
    // never sees it.
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    closedWhileTheDialogShows = !viewer.isOpen();
    // Open again: it outlives the dialog.
    ASSERT_TRUE(viewer.open(first));
    dialog.accept();
  });
  dialog.exec();
  QApplication::processEvents();
  EXPECT_TRUE(ownWindow);
  EXPECT_TRUE(closedWhileTheDialogShows) << "the dialog blocks the help window";
  QWidget* help = viewer.window();
  ASSERT_NE(help, nullptr) << "the help window outlives the dialog";
  EXPECT_TRUE(viewer.isOpen());
  EXPECT_EQ(help->windowHandle()->transientParent(), nullptr) << "stands on its own once the dialog is gone";
  // Esc in the help window closes it.
  QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(viewer.isOpen());
}

// A modal dialog that shows while the help window is open (the download
// dialog after the compile dialog F1 was pressed in) takes the help window
// along: it is not blocked by the new dialog and can still be read and closed.
TEST_F(HelpWindowTest, TheHelpWindowStaysUsableWhenTheNextModalDialogShows) {
  HelpViewer viewer;
  const std::string first = page("first.html");
  QDialog compile(frame.get()), download(frame.get());
  compile.setModal(true);
  download.setModal(true);
  QWindow* native = nullptr;
  QTimer::singleShot(0, &compile, [&] {
    ASSERT_TRUE(viewer.open(first));
    native = viewer.window()->windowHandle();
    compile.accept();
  });
  compile.exec();
  bool usable = false, sameWindow = false;
  QTimer::singleShot(0, &download, [&] {
    QWidget* help = viewer.window();
    ASSERT_NE(help, nullptr);
    sameWindow = help->windowHandle() == native;
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    usable = !viewer.isOpen();
    ASSERT_TRUE(viewer.open(first));
    download.accept();
  });
  download.exec();
  QApplication::processEvents();
  EXPECT_TRUE(sameWindow) << "the help window was made anew while it showed";
  EXPECT_TRUE(usable) << "the next dialog blocks the help window";
  ASSERT_NE(viewer.window(), nullptr);
  EXPECT_EQ(viewer.window()->windowHandle()->transientParent(), nullptr) << "on its own once the dialogs are gone";
  EXPECT_TRUE(viewer.isOpen());
}

// F1 in one of the program's message boxes asks for the help of what the
// box asks about, as F1 in the program's windows does (the frame's context
// help, the context the box was shown under); Ctrl+F1 does not, and the box
// stays until it is answered.
TEST_F(HelpWindowTest, F1InAMessageBoxAsksForTheContextHelp) {
  HelpViewer viewer;
  auto sink = std::make_shared<HelpSink>(viewer);
  int asked = 0;
  sink->boxHelp = [&] { ++asked; };
  plat::ui::ScopedSink scope(sink);
  bool stayed = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QWidget* at = box->focusWidget() ? box->focusWidget() : box;
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, mods);
      QApplication::sendEvent(at, &f1);
    }
    stayed = QApplication::activeModalWidget() == box;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(at, &esc);
  });
  const int answer = plat::ui::messageBox("Save?", "Zerlo", plat::ui::MB_YESNOCANCEL | plat::ui::MB_ICONQUESTION);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(answer, plat::ui::IDCANCEL);
}

// A box shown over a dialog is about that dialog (a block's form refusing a
// formula says "Help: Press F1"): F1 in the box gives the dialog's own help,
// the page of its block, not the help of the sheet behind. A dialog without
// an F1 of its own leaves the box the program's context help.
TEST_F(HelpWindowTest, F1InABoxOverADialogGivesThatDialogsHelp) {
  HelpViewer viewer;
  auto sink = std::make_shared<HelpSink>(viewer);
  int context = 0;
  sink->boxHelp = [&] { ++context; };
  plat::ui::ScopedSink scope(sink);
  // A dialog that answers F1 itself, as the block forms do.
  class OwnHelp : public QDialog {
  public:
    using QDialog::QDialog;
    int asked = 0;
  protected:
    void keyPressEvent(QKeyEvent* e) override {
      if (e->key() == Qt::Key_F1) {
        ++asked;
        return;
      }
      QDialog::keyPressEvent(e);
    }
  };
  OwnHelp own(frame.get());
  QDialog plain(frame.get());
  for (QDialog* dialog : {static_cast<QDialog*>(&own), &plain}) {
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box, dialog);
        QWidget* at = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(at, &f1);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(at, &esc);
        dialog->reject();
      });
      plat::ui::messageBox("Error:   Invalid syntax. (Help: Press F1)", "Assignment", plat::ui::MB_OK);
    });
    dialog->exec();
  }
  EXPECT_EQ(own.asked, 1) << "the dialog's own help";
  EXPECT_EQ(context, 1) << "only the box over the plain dialog asks for the context help";
}

// Every help request reaches the help window: the page of the request's help
// file, titled by the page; or, where there is none, the window says why (no
// help file named, the file or its index missing, no page for the context).
TEST_F(HelpWindowTest, AHelpRequestShowsItsPageOrSaysWhyNot) {
  HelpViewer viewer;
  HelpSink sink(viewer);
  const fs::path language = dir / "ENGLISH";
  fs::create_directories(language);
  std::ofstream(language / "ZERLO.HLP") << "help";
  std::ofstream(language / "NOINDEX.HLP") << "help";
  std::ofstream(language / "ZERLO.HLP.idx") << "context 48 printing.html\nkeyword contents gone.html\n";
  std::ofstream(language / "printing.html") << "<html><head><title>Zerlo Help - Printing</title></head><body>x</body></html>\n";
  struct Case {
    std::string file;
    bool byKeyword;
    unsigned context;
    const char* says;   // "" : the page shows
  };
  const Case cases[] = {
      {"", false, 48, "no help file"},
      {(language / "GONE.HLP").string(), false, 48, "cannot be found"},
      {(language / "NOINDEX.HLP").string(), false, 48, "has no index"},
      {(language / "ZERLO.HLP").string(), false, 62, "has no page for the help context 62"},
      {(language / "ZERLO.HLP").string(), true, 0, "has no page for the key word \"contents\""},
      {(language / "ZERLO.HLP").string(), false, 48, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.context));
    plat::ui::HelpRequest r;
    r.file = c.file;
    r.byKeyword = c.byKeyword;
    r.keyword = c.byKeyword ? "contents" : "";
    r.context = c.context;
    const bool page = sink.help(r);
    EXPECT_EQ(page, !*c.says);
    QWidget* window = viewer.window();
    ASSERT_NE(window, nullptr) << "the help window shows";
    EXPECT_TRUE(window->isVisible());
    const auto* text = qobject_cast<QTextBrowser*>(window);
    ASSERT_NE(text, nullptr);
    if (*c.says) {
      EXPECT_EQ(window->windowTitle().toStdString(), "Zerlo Help - No help page");
      EXPECT_NE(text->toPlainText().toStdString().find(c.says), std::string::npos) << text->toPlainText().toStdString();
      EXPECT_EQ(viewer.page(), "");
    } else {
      EXPECT_EQ(window->windowTitle().toStdString(), "Zerlo Help - Printing");
      EXPECT_EQ(fs::path(viewer.page()).filename(), "printing.html");
    }
  }
  // A page titled by its topic alone takes the program's name before it.
  std::ofstream(language / "ZERLO.HLP.idx", std::ios::app) << "context 1 topic.html\n";
  std::ofstream(language / "topic.html") << "<html><head><title>Check Interface: test</title></head></html>\n";
  plat::ui::HelpRequest topic;
  topic.file = (language / "ZERLO.HLP").string();
  topic.context = 1;
  EXPECT_TRUE(sink.help(topic));
  EXPECT_EQ(viewer.window()->windowTitle().toStdString(), "Zerlo Help - Check Interface: test");
}

} // namespace
} // namespace zapp
