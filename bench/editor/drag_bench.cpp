// Dragging and pasting a selection at the size of a real project, on an
// offscreen worksheet window: eight wired gates, Select All, Copy and a grid
// of pastes make projects of about 1,000, 2,000 and 4,000 gates. For each it
// times, in the same run, the plain redraw of the window and the gestures a
// user makes: Select All and a press on the first gate (the selection lifted),
// moves of 25 units (the mean of ten), the release 50 units away; a copy of
// eight gates, their paste with its first move and its click; the paste of
// the whole project. Each is
// printed with its ratio to the redraw. Goals: a move within one redraw, a
// press within 0.1 s. Never fails.
//
// Usage: editor_drag_bench [GATES...]   (default: 1000 2000 4000)
#define ZERLO_EDITOR_HOST_QT
#include "../../tests/support/editor_host.h"

#include "editor/clipboard.h"
#include "editor/gatescript.h"
#include "editor/wiring.h"
#include "model/connections.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using editor_test::CanvasHost;

double seconds(auto&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long residentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, rss = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return rss * 4;
}

struct Session {
  model::FakeShell shell;
  editor::MemoryClipboard clipboard;
  std::unique_ptr<CanvasHost> host;
  model::LogicRecord* logic = nullptr;

  Session() {
    disp::gdi_ResetAll();
    model::setShell(&shell);
    model::mm_UnitInit();
    shell.route = {0, 6, 1};
    host = std::make_unique<CanvasHost>();
    host->canvas.resize(1024, 768);
    editor::setHost(host.get());
    editor::ui_MainInit();
    editor::clip_SetPort(&clipboard);
    editor::clip_RegisterFormat();
    model::CurrentDocument = model::TemplateDocument;
    logic = model::ge_NewLogic("MAIN");
    model::TemplateDocument->MacroLevel = 1;
    model::EditLogic(*model::TemplateDocument) = logic;
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    model::KeepInstances = 1;
    host->shown = host->newWindow(editor::kKindMainSheet, model::TemplateDocument, 1024, 768);
  }
  ~Session() {
    editor::ui_MainShutDown();
    host->windows.clear();
    editor::editor_ResetContext();
    editor::clip_Reset();
    editor::clip_SetPort(nullptr);
    editor::setHost(nullptr);
    host.reset();
    model::setShell(nullptr);
    disp::gdi_ResetAll();
  }
  int command(int id) {
    editor::EngineEvent e;
    e.type = editor::kMsgCommand;
    e.code = std::uint16_t(id);
    disp::gdi_GetWindowDc(&host->canvas);
    const int r = editor::ui_Dispatch(host->shown, &e);
    disp::gdi_ReleaseWindowDc();
    return r;
  }
  void press(int x, int y) { host->mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton); }
  void move(int x, int y) { host->mouse(QEvent::MouseMove, x, y, Qt::NoButton); }
  void release(int x, int y) { host->mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton); }
  int gates() const {
    int n = 0;
    for (const model::GateRecord* g = logic->FirstGate; g; g = g->Next) ++n;
    return n;
  }
  void clearSelection() {
    for (model::GateRecord* g = logic->FirstGate; g; g = g->Next) g->Selected = g->HeldSelected = 0;
    editor::setEditorState(0);
    editor::ctx().mainSlot = editor::ui_TableOfMode(3);
  }
  // Eight wired gates in a 360 x 240 block at (x, y).
  void block(int x, int y) {
    auto add = [&](const char* type, int dx, int dy) {
      return editor_test::addStdGate(logic, type, x + dx, y + dy);
    };
    model::GateRecord* c1 = add("Ana.-Constant", 0, 0);
    model::GateRecord* c2 = add("Ana.-Constant", 0, 80);
    model::GateRecord* sum = add("Summation", 100, 20);
    model::GateRecord* sq = add("Square", 200, 20);
    model::GateRecord* b1 = add("Bin.-Constant", 0, 160);
    model::GateRecord* b2 = add("Bin.-Constant", 0, 200);
    model::GateRecord* a = add("And", 100, 160);
    model::GateRecord* o = add("Or", 200, 160);
    // Wired as drawn wires are: routed round the boxes.
    auto wire = [&](model::GateRecord* dest, unsigned in, model::GateRecord* src) {
      if (editor::scr_LayWire(logic, dest, in, src, 1, nullptr)) editor::ws_LayConnection(dest, in, {}, true, false);
    };
    wire(sum, 1, c1);
    wire(sum, 2, c2);
    wire(sq, 1, sum);
    wire(a, 1, b1);
    wire(a, 2, b2);
    wire(o, 1, a);
  }
};

void measure(int target) {
  Session s;
  s.block(40, 40);
  s.command(370);
  s.command(373);
  // Pastes of the block in a grid, as a user makes a big project from it.
  const int copies = target / 8 - 1;
  double pasteBlock = 0;
  for (int i = 0; i < copies; ++i) {
    const int col = (i + 1) % 20, row = (i + 1) / 20;
    s.clearSelection();
    pasteBlock += seconds([&] {
      s.command(374);
      s.press(40 + 400 * col, 40 + 300 * row);
      s.release(40 + 400 * col, 40 + 300 * row);
    });
  }
  s.clearSelection();
  const int n = s.gates();
  const double redraw = seconds([&] { s.host->paint(); });
  const long kb0 = residentKb();
  // Select All, press on the first gate, one move, release further on.
  s.command(370);
  const int gx = s.logic->FirstGate->X + 5, gy = s.logic->FirstGate->Y + 5;
  const double press = seconds([&] { s.press(gx, gy); });
  // The mean of ten moves of 25 units (one alone is at the mercy of the load).
  const double move = seconds([&] {
                        for (int i = 1; i <= 10; ++i) s.move(gx + 25 * (i % 2 ? 1 : 2), gy);
                      }) / 10;
  const long kbMove = residentKb();
  const double release = seconds([&] { s.release(gx + 50, gy); });
  s.clearSelection();
  // A copy of eight gates out of the whole project.
  const double copyEight = seconds([&] {
    int k = 0;
    for (model::GateRecord* g = s.logic->FirstGate; g && k < 8; g = g->Next, ++k) g->Selected = g->HeldSelected = 1;
    editor::setEditorState(21);
    s.command(373);
  });
  s.clearSelection();
  // The copy of the eight: paste, first move, click.
  double pasteMove = 0, pasteClick = 0;
  const double pasteCmd = seconds([&] { s.command(374); });
  pasteMove = seconds([&] { s.move(500, 500); });
  pasteClick = seconds([&] {
    s.press(500, 500);
    s.release(500, 500);
  });
  s.clearSelection();
  // The whole project copied and pasted once.
  s.command(370);
  s.command(373);
  s.clearSelection();
  const double pasteAll = seconds([&] {
    s.command(374);
    s.press(60, 60);
    s.release(60, 60);
  });
  std::printf("%d gates: redraw %.1f ms; %d pastes of 8: %.1f ms each\n", n, redraw * 1e3, copies,
              copies ? pasteBlock * 1e3 / copies : 0.0);
  // The goal in redraws where there is one (0: none, the figure is for comparison).
  auto line = [&](const char* what, double t, double goal) {
    std::printf("  %-34s %9.1f ms  %8.2f redraws", what, t * 1e3, t / redraw);
    if (goal > 0) std::printf("  (goal %.2f: %s)", goal, t / redraw <= goal ? "met" : "missed");
    std::printf("\n");
  };
  line("press on a selection (all)", press, 0.1 / redraw);
  line("move of the selection by 25 (mean)", move, 1.0);
  line("release of the selection", release, 0.0);
  line("copy of 8", copyEight, 0.0);
  line("paste of 8: command", pasteCmd, 0.0);
  line("paste of 8: first move", pasteMove, 1.0);
  line("paste of 8: click", pasteClick, 0.0);
  line("paste of all", pasteAll, 0.0);
  std::printf("  memory: %ld MB before the press, %ld MB after the move\n", kb0 / 1024, kbMove / 1024);
}

} // namespace

int main(int argc, char** argv) {
  static int qargc = 1;
  static char name[] = "editor_drag_bench";
  static char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 2000, 4000};
  for (int n : sizes) measure(n);
  return 0;
}
