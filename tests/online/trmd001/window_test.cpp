// The diagnosis window offscreen over a fake process image.
#include "trmd001/diag_window.h"

#include "../../../online/trmd001/src/diag_widgets.h"
#include "../../../online/trmd001/src/texts.h"
#include "../../../online/trmd001/src/window_runner.h"

#include "dialogkit/boxes.h"
#include "platform/uisink.h"

#include "platform/endpoint.h"
#include "platform/library.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QGuiApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "../../support/private_runtime_dir.h"

namespace {

// The fake process image: 8 bytes per data point.
std::map<std::pair<std::string, int>, std::array<std::uint8_t, 8>> g_image;
std::vector<std::pair<std::string, int>> g_writes;
int g_mode = 4;
int g_actions = 0;

// The program's message text (DT 1, 18 bytes).
std::array<char, 18> g_message{};

int readV(const char* area, int index, void* buf, int size) {
  if (std::string(area) == "DT" && index == 1) {
    std::memcpy(buf, g_message.data(), std::min<std::size_t>(std::size_t(size), g_message.size()));
    return 1;
  }
  auto it = g_image.find({area, index});
  if (it == g_image.end()) return 0;
  std::memcpy(buf, it->second.data(), std::min(size, 8));
  return 1;
}
int writeV(const char* area, int index, const void* value) {
  auto& slot = g_image[{area, index}];
  std::memcpy(slot.data(), value, std::string(area) == "DW" ? 2 : 2);
  g_writes.emplace_back(area, index);
  return 1;
}
void setM(int m) { g_mode = m; }
int getM() { return g_mode; }
int action(int) { return ++g_actions; }
std::array<std::uint8_t, 8>& img(const char* area, int n) { return g_image[{area, n}]; }

QApplication& app() {
  static int argc = 1;
  static char name[] = "trmd001_window_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the process ends with the application still there.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

std::array<std::uint8_t, 8> bytes(std::initializer_list<int> v) {
  std::array<std::uint8_t, 8> b{};
  int i = 0;
  for (int x : v) b[i++] = static_cast<std::uint8_t>(x);
  return b;
}

struct Window : ::testing::Test {
  trmd::DiagState st;
  std::filesystem::path dir;
  std::string ini;
  void SetUp() override {
    app();
    g_image.clear();
    g_writes.clear();
    g_mode = 4;
    g_actions = 0;
    for (int n = 1; n <= 26; ++n) g_image[{"E", n}] = bytes({0});
    for (int n = 1; n <= 11; ++n) g_image[{"A", n}] = bytes({0, 0});
    for (int n = 101; n <= 110; ++n) g_image[{"DW", n}] = bytes({0, 0});
    g_image[{"DT", 1}] = {};
    g_message = {};
    g_image[{"PW", 17}] = bytes({100, 0});
    RuntimeFunctionTable t{kRuntimeFunctionTableSize, &readV, &writeV, &setM, &getM, &action};
    ASSERT_EQ(st.initFunctionTable(&t), 1);
    dir = std::filesystem::path(testing::TempDir()) / ("trmd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ini = (dir / "INTERFACE.INI").string();
    writeIfaces(1);
    // The set port has a driver library (the library's start asks the
    // settings library; see DiagnosisLibrary below).
    trmd::environment() = trmd::Environment{};
    trmd::environment().portHasDriver = [] { return true; };
  }
  void TearDown() override {
    trmd::environment() = trmd::Environment{};
    std::filesystem::remove_all(dir);
  }
  void writeIfaces(int n, const char* driver = "kxsim.dll") {
    std::ofstream(ini) << "[SETTINGS]\nPORT=1\nIFACENUM=" << n << "\n[PORTS]\n1=SIM\n[SIM]\nDRIVER=" << driver << "\n";
  }
  void key(QWidget& w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
  void shot(QWidget& w, const char* name) {
    std::filesystem::path out = std::filesystem::path(ZERLO_BIN_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(out);
    w.grab().save(QString::fromStdString((out / name).string()));
  }
};

TEST_F(Window, RotarySwitchTwoToCwWritesTheByteFlagsToA2) {
  st.interfaceError(0);
  trmd::DiagWindow w(st, ini);
  w.show();
  w.tick();
  EXPECT_EQ(w.statusText(), "Connection to interface o.k.");
  g_image[{"E", 3}] = bytes({1});
  g_image[{"DW", 105}] = bytes({0xF4, 0x01});   // 500
  w.rotary(1)->setPosition(1);
  g_writes.clear();
  w.tick();
  EXPECT_EQ(img("A", 2)[0], 0);
  EXPECT_EQ(img("A", 2)[1], 1);
  EXPECT_EQ(w.lamp(2)->state(), 1);
  // The software PLC answers with its byte flags: the switch stays at cw.
  g_image[{"A", 2}] = bytes({0, 0xFF});
  w.tick();
  EXPECT_EQ(w.rotary(1)->position(), 1);
  w.rotary(0)->setPosition(-1);
  w.tick();
  EXPECT_EQ(img("A", 1)[0], 1);
  EXPECT_EQ(img("A", 1)[1], 0);
  shot(w, "trmd001_test_layout.png");
}

TEST_F(Window, ModeOneSwitchesToTheTerminalAndEscapeMinimises) {
  st.interfaceError(0);
  int result = -1;
  trmd::DiagWindow w(st, ini);
  w.onFinished = [&](int r) { result = r; };
  w.show();
  w.tick();
  EXPECT_EQ(w.layout(), 0);
  g_mode = 1;
  const char text[18] = "Hello";
  std::memcpy(g_message.data(), text, 18);
  g_image[{"PW", 17}] = bytes({101, 0});
  g_image[{"A", 3}] = bytes({0, 0xFF});
  g_image[{"E", 22}] = bytes({1});
  w.tick();
  EXPECT_EQ(w.layout(), 1);
  w.tick();
  EXPECT_EQ(w.messageTextColour(), 0x000000u);   // code 101: black
  EXPECT_EQ(w.messageTextShown(), "Hello");
  // The text as the block's text was typed (UTF-8 through the target text and the PLC).
  const char typed[18] = "T\xC3\xBCr 'auf' 100%";
  std::memcpy(g_message.data(), typed, 18);
  w.tick();
  EXPECT_EQ(w.messageTextShown(), "T\xC3\xBCr 'auf' 100%");
  EXPECT_TRUE(static_cast<QCheckBox*>(w.terminalSwitch(0))->isChecked());
  // A key pressed by the user reaches its input.
  w.terminalKey(0)->setState(1);
  w.tick();
  EXPECT_EQ(img("E", 17)[0], 1);
  shot(w, "trmd001_terminal_layout.png");
  key(w, Qt::Key_Escape);
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(w.isShownFlag());
  g_mode = 4;
  w.tick();
  EXPECT_EQ(w.layout(), 0);
  key(w, Qt::Key_Escape);
  EXPECT_EQ(result, 100);
}

// The terminal minimised by Escape, then the program back in the test mode
// and the window restored: the lamps and the instruments show the program's
// values again, not the dark lamps and zeros of the layout change.
TEST_F(Window, ARestoredWindowShowsTheValuesAgain) {
  st.interfaceError(0);
  trmd::DiagWindow w(st, ini);
  w.show();
  w.tick();
  g_mode = 1;
  w.tick();
  ASSERT_EQ(w.layout(), 1);
  key(w, Qt::Key_Escape);
  EXPECT_FALSE(w.isShownFlag());
  g_mode = 4;
  w.tick();
  w.tick();
  EXPECT_EQ(w.layout(), 0);
  w.showNormal();
  QApplication::processEvents();
  g_image[{"E", 1}] = bytes({1});
  g_image[{"DW", 105}] = bytes({200, 0});
  w.tick();
  EXPECT_TRUE(w.isShownFlag());
  EXPECT_EQ(w.lamp(0)->state(), 1);
  EXPECT_FLOAT_EQ(w.instrument(0)->value(), 200.0f);
}

// The window minimised in the terminal and asked for again (Online
// Diagnosis chosen once more: the re-show request) comes back, also while
// it is kept on top; the request is used up either way.
TEST_F(Window, AMinimisedWindowAskedForAgainComesBackAlsoWhenKeptOnTop) {
  for (bool onTop : {false, true}) {
    SCOPED_TRACE(onTop);
    st.interfaceError(0);
    trmd::DiagWindow w(st, ini);
    if (onTop) w.toggleTopmost();
    ASSERT_EQ(w.topmost(), onTop);
    w.show();
    w.tick();
    g_mode = 1;
    w.tick();
    ASSERT_EQ(w.layout(), 1);
    key(w, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());
    st.infoLookOut(100);
    w.tick();
    QApplication::processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isShownFlag());
    EXPECT_FALSE(st.reshowRequest());
    g_mode = 4;
  }
}

// The four parameter fields of the terminal show DW101..DW104 as the program
// has them, and a value the user enters is written to its data word.
TEST_F(Window, ParameterFieldsReadAndWriteTheirDataWords) {
  st.interfaceError(0);
  trmd::DiagWindow w(st, ini);
  w.show();
  g_mode = 1;
  w.tick();
  ASSERT_EQ(w.layout(), 1);
  const auto spins = w.findChildren<QSpinBox*>();
  ASSERT_EQ(spins.size(), 4);
  g_image[{"DW", 101}] = bytes({0xD2, 0x04});   // 1234
  g_image[{"DW", 104}] = bytes({0x00, 0x80});   // -32768
  g_writes.clear();
  w.tick();
  EXPECT_EQ(spins[0]->value(), 1234);
  EXPECT_EQ(spins[3]->value(), -32768);
  EXPECT_TRUE(g_writes.empty()) << "a value read is not written back";
  spins[1]->setValue(-5);
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_EQ(g_writes[0], std::make_pair(std::string("DW"), 102));
  std::int16_t v = 0;
  std::memcpy(&v, img("DW", 102).data(), 2);
  EXPECT_EQ(v, -5);
  w.tick();
  EXPECT_EQ(spins[1]->value(), -5);
}

// Every value the program has is shown, -1 included: the instruments and the
// seven-segment displays are never left at the 0 of their set-up.
TEST_F(Window, AnalogueValuesOfMinusOneAreShown) {
  st.interfaceError(0);
  trmd::DiagWindow w(st, ini);
  w.show();
  g_image[{"DW", 105}] = bytes({0xFF, 0xFF});
  g_image[{"DW", 106}] = bytes({0xFF, 0xFF});
  g_image[{"DW", 109}] = bytes({0xFF, 0xFF});
  g_image[{"DW", 110}] = bytes({0xFF, 0xFF});
  w.tick();
  std::vector<trmd::Instrument*> inst;
  for (QWidget* c : w.findChildren<QWidget*>())
    if (auto* i = dynamic_cast<trmd::Instrument*>(c)) inst.push_back(i);
  ASSERT_EQ(inst.size(), 2u);
  EXPECT_EQ(inst[0]->value(), -1.0f);
  EXPECT_EQ(inst[1]->value(), -1.0f);
  g_mode = 1;
  w.tick();
  ASSERT_EQ(w.layout(), 1);
  w.tick();
  const auto seg = w.findChildren<QLCDNumber*>();
  ASSERT_EQ(seg.size(), 2);
  EXPECT_EQ(seg[0]->value(), -1.0);
  EXPECT_EQ(seg[1]->value(), -1.0);
}

TEST_F(Window, StatusTexts) {
  trmd::DiagWindow w(st, ini);
  w.tick();
  EXPECT_EQ(w.statusText(), "No connection to interface");
  st.interfaceError(601);
  st.setStatusShown(-999);
  w.tick();
  EXPECT_EQ(w.statusText(), "Port not available");
  st.infoLookOut(0);
  w.tick();
  EXPECT_EQ(w.statusText(), "Simulation mode");
  // No value is read while the interface state is not 0.
  g_image[{"E", 1}] = bytes({1});
  w.tick();
  EXPECT_EQ(w.lamp(0)->state(), 0);
  st.interfaceError(0);
  w.tick();
  EXPECT_EQ(w.statusText(), "Simulation mode");
  EXPECT_EQ(w.lamp(0)->state(), 1);
  st.infoLookOut(1);
  w.tick();
  EXPECT_EQ(w.statusText(), "Connection to interface o.k.");
}

// The window's texts come by number from the language resources: the status
// line, the names of the inputs and motors and the rotary switches' positions
// of a language library; English where it has none.
TEST_F(Window, TextsFollowTheLanguageResources) {
  ASSERT_TRUE(trmd::resources().loadLanguage(TRMD_TEST_GERMAN)) << trmd::resources().lastError();
  struct Unload {
    ~Unload() { trmd::resources().unloadLanguage(); }
  } unload;
  trmd::DiagWindow w(st, ini);
  EXPECT_EQ(w.statusText(), "Keine Verbindung zur Schnittstelle");
  QStringList labels;
  for (QLabel* l : w.findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Eingang 1 :")) << labels.join("|").toStdString();
  EXPECT_TRUE(labels.contains("E2 :")) << "English where the language has no text";
  EXPECT_TRUE(labels.contains("Motor 1")) << labels.join("|").toStdString();
  st.interfaceError(601);
  st.setStatusShown(-999);
  w.tick();
  EXPECT_EQ(w.statusText(), "Port fehlt");
  st.infoLookOut(0);
  w.tick();
  EXPECT_EQ(w.statusText(), "Simulation");
  QImage rotary(w.rotary(0)->size(), QImage::Format_RGB32);
  rotary.fill(Qt::white);
  w.rotary(0)->render(&rotary);
  QImage english(rotary.size(), QImage::Format_RGB32);
  english.fill(Qt::white);
  trmd::resources().unloadLanguage();
  trmd::DiagWindow e(st, ini);
  e.rotary(0)->render(&english);
  EXPECT_NE(rotary, english) << "the rotary switch names its positions in the language";
}

TEST_F(Window, APortWithoutDriverIsSimulated) {
  trmd::environment().portHasDriver = [] { return false; };
  trmd::DiagWindow w(st, ini);
  EXPECT_EQ(w.statusText(), "Simulation mode");
  EXPECT_EQ(st.interfaceState(), 0);
  // Without the settings library no driver is known either.
  trmd::environment().portHasDriver = nullptr;
  trmd::DiagState other;
  trmd::DiagWindow w2(other, ini);
  EXPECT_EQ(w2.statusText(), "Simulation mode");
}

TEST_F(Window, TabsFollowTheNumberOfInterfaces) {
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 1}, {0, 1}};
  for (auto [n, tabs] : cases) {
    writeIfaces(n);
    trmd::DiagWindow w(st, ini);
    EXPECT_EQ(w.tabCount(), tabs) << n;
  }
  writeIfaces(1);
  trmd::DiagWindow w(st, ini);
  writeIfaces(2);
  g_mode = 10;
  w.tick();
  EXPECT_EQ(w.tabCount(), 2);
}

// The second interface's tab shows its lamps and switches where the first
// tab shows them: only the instruments, which it has not, are left out.
TEST_F(Window, TheSecondTabKeepsThePlacesOfTheFirst) {
  writeIfaces(2);
  trmd::DiagWindow w(st, ini);
  w.show();
  QApplication::processEvents();
  ASSERT_EQ(w.tabCount(), 2);
  std::vector<QPoint> first;
  for (int i = 0; i < 8; ++i) first.push_back(w.lamp(i)->pos());
  for (int i = 0; i < 4; ++i) first.push_back(w.rotary(i)->pos());
  const QSize size = w.size();
  w.showTab(1);
  QApplication::processEvents();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w.lamp(i)->pos(), first[std::size_t(i)]) << "lamp " << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.rotary(i)->pos(), first[std::size_t(8 + i)]) << "switch " << i;
  EXPECT_EQ(w.size(), size);
}

// The place kept from the last time lies off the screen (another screen
// since): the window opens as near to it as it fits whole on the screen;
// a place on the screen is kept as it was.
TEST_F(Window, AKeptPlaceOffTheScreenOpensTheWindowOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect a = screen->availableGeometry();
  const std::string profile = (dir / "TRMD001DLL.INI").string();
  struct Case {
    int x, y;
  };
  for (const Case c : {Case{5000, -3000}, Case{-4000, 9000}, Case{a.left() + 10, a.top() + 20}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    std::ofstream(profile) << "[OPTIONS]\nXPOS=" << c.x << "\nYPOS=" << c.y << "\nTOPMOST=OFF\n";
    trmd::DiagWindow w(st, ini, profile);
    const QRect r(w.pos(), w.frameGeometry().size());
    EXPECT_TRUE(a.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    if (a.contains(QRect(QPoint(c.x, c.y), r.size()))) {
      EXPECT_EQ(w.pos(), QPoint(c.x, c.y));
    }
  }
}

// (Before the test below, which leaves a failed binding behind.)
// The program went online (or a download began) while the settings dialog
// was open: closing it does not open the interface anew under the running
// program (PARACHANGE stops it and clears its data while the main program
// still shows it online); the tabs still follow the settings.
TEST_F(Window, SetupInterfaceLeavesAProgramThatWentOnlineMeanwhileRunning) {
  for (int running : {1, 6, 8}) {
    SCOPED_TRACE(running);
    ::unsetenv("FAKE_ZRLTGTWIN_CALLS");
    ::setenv("FAKE_ZRLTGTWIN_VERSION", "1.0", 1);
    writeIfaces(1);
    trmd::DiagWindow w(st, ini, "", FAKE_TGT_DIR);
    ASSERT_EQ(w.tabCount(), 1);
    writeIfaces(2);
    // Offline when the item was chosen; the mode the dialog returns to.
    g_mode = running;
    w.setupInterface();
    EXPECT_STREQ(std::getenv("FAKE_ZRLTGTWIN_CALLS"), "1");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (w.settingsRunning() && std::chrono::steady_clock::now() < until) QApplication::processEvents();
    EXPECT_EQ(g_mode, running) << "the running program's mode was changed";
    EXPECT_FALSE(w.settingsRunning());
    EXPECT_EQ(w.tabCount(), 2);
  }
}

// The server closes while the window's Setup Interface dialog is open (a
// close request, the window closed and deleted while the dialog runs its
// events): once the dialog returns nothing more is done, no PARACHANGE to
// the closing server and nothing of the gone window touched.
TEST_F(Window, AWindowClosedWhileItsSetupInterfaceDialogIsOpenDoesNothingMore) {
  struct NestedSink : plat::ui::ScriptedSink {
    std::function<void()> during;
    int messageBox(const std::string&, const std::string&, unsigned) override {
      if (during) during();
      return 1;
    }
  };
  auto sink = std::make_shared<NestedSink>();
  plat::ui::ScopedSink scoped(sink);
  ::unsetenv("FAKE_ZRLTGTWIN_CALLS");
  ::setenv("FAKE_ZRLTGTWIN_VERSION", "1.0", 1);
  ::setenv("FAKE_ZRLTGTWIN_BOX", "1", 1);
  st.interfaceError(0);
  auto* w = new trmd::DiagWindow(st, ini, "", FAKE_TGT_DIR);
  w->setAttribute(Qt::WA_DeleteOnClose);
  int result = -1;
  w->onFinished = [&](int r) { result = r; };
  w->show();
  QPointer<trmd::DiagWindow> alive(w);
  sink->during = [&] {
    st.callDialog(1);
    QEventLoop loop;
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
  };
  g_mode = 4;
  w->setupInterface();
  ::unsetenv("FAKE_ZRLTGTWIN_BOX");
  EXPECT_STREQ(std::getenv("FAKE_ZRLTGTWIN_CALLS"), "1");
  EXPECT_EQ(result, 300);
  EXPECT_TRUE(alive.isNull()) << "the window was not deleted while the dialog ran";
  EXPECT_EQ(g_mode, 4) << "PARACHANGE after the window ended";
  if (alive) delete alive.data();
}

TEST_F(Window, SetupInterfaceCallsTheTargetDialogsAndWaitsForStop) {
  ::unsetenv("FAKE_ZRLTGTWIN_CALLS");
  ::setenv("FAKE_ZRLTGTWIN_VERSION", "1.0", 1);
  trmd::DiagWindow w(st, ini, "", FAKE_TGT_DIR);
  writeIfaces(2);
  w.setupInterface();
  ASSERT_NE(std::getenv("FAKE_ZRLTGTWIN_CALLS"), nullptr);
  EXPECT_STREQ(std::getenv("FAKE_ZRLTGTWIN_CALLS"), "1");
  EXPECT_STREQ(std::getenv("FAKE_ZRLTGTWIN_MODE"), "0");
  EXPECT_EQ(g_mode, 10);
  EXPECT_TRUE(w.settingsRunning());
  g_mode = 2;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (w.settingsRunning() && std::chrono::steady_clock::now() < until) QApplication::processEvents();
  EXPECT_FALSE(w.settingsRunning());
  EXPECT_EQ(w.tabCount(), 2);

  // Older than 1.0: nothing happens, and the failed binding stays failed.
  ::setenv("FAKE_ZRLTGTWIN_VERSION", "0.9", 1);
  w.setupInterface();
  ::setenv("FAKE_ZRLTGTWIN_VERSION", "1.0", 1);
  w.setupInterface();
  EXPECT_STREQ(std::getenv("FAKE_ZRLTGTWIN_CALLS"), "1");
  EXPECT_FALSE(w.settingsRunning());
}

TEST_F(Window, TheInterfaceChangeReachesTheMainProgramWindows) {
  static std::atomic<int> changed{0};
  changed = 0;
  auto ep = plat::ipc::Endpoint::create("Obel-L|1", [](const plat::ipc::Message& m) {
    if (m.msg == 0x400 + 47) ++changed;
    return plat::ipc::Answer{m.msg == 0x400 + 43 ? 1 : 0, {}};
  });
  ASSERT_TRUE(ep);
  EXPECT_EQ(trmd::DiagWindow::tellMainWindows(), 1);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (changed == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(changed.load(), 1);
  ep->close();
}

// Language resources missing at the library's start: the window warns once
// when it opens, with a box kept on top.
TEST_F(Window, MissingLanguageResourcesAreWarnedAboutWhenTheWindowOpens) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  trmd::environment() = trmd::Environment{};
  { trmd::DiagWindow w(st, ini); }
  EXPECT_TRUE(sink->shown().empty());
  trmd::environment().resourcesMissing = true;
  sink->answerBox(plat::ui::IDCANCEL);   // the answer changes nothing
  trmd::DiagWindow w(st, ini);
  trmd::environment() = trmd::Environment{};
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].caption, "Check interface");
  EXPECT_NE(sink->shown()[0].text.find("TRMD001_RES"), std::string::npos);
  EXPECT_EQ(sink->shown()[0].style & (plat::ui::MB_OKCANCEL | plat::ui::MB_TOPMOST),
            unsigned(plat::ui::MB_OKCANCEL | plat::ui::MB_TOPMOST));
  EXPECT_EQ(w.windowTitle(), "Check Interface");
}

// F1 asks for the page of the layout: context 1 in the test layout, 100 in
// the terminal; with help numbers on, the number comes first.
TEST_F(Window, F1AsksForTheHelpOfTheLayout) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  trmd::environment() = trmd::Environment{false, true, "/help/ENGLISH/TRMD001DLG.HLP", {}};
  st.interfaceError(0);
  trmd::DiagWindow w(st, ini);
  w.show();
  w.tick();
  key(w, Qt::Key_F1);
  g_mode = 1;
  w.tick();
  ASSERT_EQ(w.layout(), 1);
  key(w, Qt::Key_F1);
  trmd::environment() = trmd::Environment{};
  const auto helps = sink->helps();
  ASSERT_EQ(helps.size(), 2u);
  EXPECT_EQ(helps[0].context, 1u);
  EXPECT_EQ(helps[1].context, 100u);
  EXPECT_EQ(helps[0].file, "/help/ENGLISH/TRMD001DLG.HLP");
  const auto boxes = sink->shown();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Help context: 1");
  EXPECT_EQ(boxes[1].text, "Help context: 100");
  EXPECT_EQ(boxes[1].caption, "Check interface");
}

// The shipped help file names a page for each layout's context, and the
// shipped language library gives the window's texts.
TEST(ShippedFiles, HelpPagesAndLanguageLibrary) {
  for (unsigned context : {trmd::kHelpTest, trmd::kHelpTerminal}) {
    plat::ui::HelpRequest r;
    r.file = std::string(ZERLO_BIN_DIR) + "/ENGLISH/TRMD001DLG.HLP";
    r.context = context;
    EXPECT_TRUE(kit::resolveHelpPage(r).has_value()) << context;
  }
  kit::Resources res(trmd::englishTable());
  ASSERT_TRUE(res.loadLanguage(kit::languageLibraryPath(std::string(ZERLO_BIN_DIR) + "/ENGLISH", "TRMD001_RES.DLL")))
      << res.lastError();
  EXPECT_EQ(res.text(trmd::kStrCheckInterface), "Check interface");
  res.unloadLanguage();
}

TEST_F(Window, MessageColours) {
  // The message text: UTF-8 as written, a character cut at the end left
  // out, bytes that are no UTF-8 taken as Latin-1.
  struct Text { const char* bytes; const char* shown; };
  for (const Text& c : {Text{"Hello", "Hello"}, Text{"T\xC3\xBCr 100%", "T\xC3\xBCr 100%"},
                        Text{"Gr\xC3\xBC\xC3", "Gr\xC3\xBC"}, Text{"T\xFCr", "T\xC3\xBCr"},
                        Text{"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"}, Text{"", ""}})
    EXPECT_EQ(trmd::messageText(c.bytes, std::strlen(c.bytes) + 1), c.shown) << c.bytes;
  EXPECT_EQ(trmd::messageColour(100), 0xFFFFFFu);
  EXPECT_EQ(trmd::messageColour(101), 0x000000u);
  EXPECT_EQ(trmd::messageColour(102), 0xFF0000u);
  EXPECT_EQ(trmd::messageColour(104), 0x000080u);
  EXPECT_EQ(trmd::messageColour(116), 0x000000u);
}

TEST_F(Window, ACloseRequestFromAnotherThreadEndsTheDialog) {
  st.setDialogRunner([](trmd::DiagState& s) { return trmd::runWindow(s); });
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    st.callDialog(1);
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(st.callDialog(0), 300);
  closer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// The diagnosis library as the runtime loads it: its start binds the
// settings library beside it, and the window asks that library for the record
// of the set port (GetKXIFSettings, GetKXIFPort). A record the settings
// library refuses (here: no TYPE, no MAXIFNUM) is no port: the window says
// "Simulation mode", as the software PLC, reading the same record, opens no
// interface; a whole record with a driver leaves it waiting for the interface.
TEST(DiagnosisLibrary, ThePortRecordIsTheSettingsLibrarys) {
  app();
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* portSection;
    const char* status;
  };
  const Case cases[] = {
      {"incomplete", "[SIM]\nDRIVER=kxsim.dll\n", "Simulation mode"},
      {"whole", "[SIM]\nDRIVER=kxsim.dll\nMAXIFNUM=2\nTYPE=ACTIVE\nSETTINGS=NO\n", "No connection to interface"},
      {"no driver", "[SIM]\nMAXIFNUM=2\nTYPE=ACTIVE\nSETTINGS=NO\n", "Simulation mode"},
  };
  auto sink = std::make_shared<plat::ui::ScriptedSink>();   // the warning of the missing language library
  plat::ui::ScopedSink scope(sink);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own each: the library stays mapped once its window showed.
    const fs::path dir =
        fs::path(testing::TempDir()) / ("trmdlib_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"trmd001dll.so", "ObelTool.so"})
      fs::copy_file(fs::path(ZERLO_BIN_DIR) / f, dir / f);
    std::ofstream(dir / "INTERFACE.INI") << "[SETTINGS]\nPORT=1\nIFACENUM=1\nCYCLETIME=50\nMINVIS=OFF\n[PORTS]\n1=SIM\n"
                                         << c.portSection;
    plat::lib::Handle h = plat::lib::load((dir / "trmd001dll.dll").string());
    ASSERT_NE(h, nullptr) << plat::lib::lastError();
    auto init = reinterpret_cast<int (*)(const RuntimeFunctionTable*)>(plat::lib::symbol(h, "InitZRLRTFunc"));
    auto call = reinterpret_cast<int (*)(int)>(plat::lib::symbol(h, "CallTrmd001Dlg"));
    ASSERT_TRUE(init && call);
    RuntimeFunctionTable t{kRuntimeFunctionTableSize, &readV, &writeV, &setM, &getM, &action};
    g_mode = 4;
    ASSERT_EQ(init(&t), 1);
    // The window opens with its status line; then it is asked to close.
    std::string status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* line = w->isVisible() ? w->findChild<QLabel*>("c4501") : nullptr; line && !line->text().isEmpty())
          status = line->text().toStdString();
      if (!status.empty() || std::chrono::steady_clock::now() > deadline) {
        poll.stop();
        call(1);
      }
    });
    poll.start();
    call(0);
    plat::lib::unload(h);
    fs::remove_all(dir);
    EXPECT_EQ(status, c.status);
  }
}

} // namespace
