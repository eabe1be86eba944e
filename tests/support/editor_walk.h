#pragma once
// A seeded random walk over the worksheet editor's own commands, as a user
// gives them: Insert Block and drops from the toolbox, Replace, gate and
// selection moves, segment drags, wires with corners, branches, negations,
// wires removed with the Delete tool, delete, cut, copy and paste, Undo,
// ports dropped into a called subprogram on a free or a taken spot and ports
// dragged in its face editor (the calls are rebuilt). Every step goes through
// the editor's dispatcher and drop services on a headless host (no X); the
// sheet changes between the main logic and the subprogram as the level
// commands change it.
//
// After every step the document must pass model_CheckDocument with the net
// invariants switched on (every wire ends at its pins, every branch starts on
// its parent wire, every stretch axis-parallel or at 45 degrees, every call's
// pins match its subprogram's ports), and the walk's own checks hold: an Undo
// gives back the dump of the logic the undo copy was taken from, gate
// numbers stay when a port is added to a subprogram, and the project written
// as a project file and read into a fresh document is the same project and
// holds every check.
//
// Where each invariant lives: the net invariants are options of
// model_CheckDocument (off by default), because they are plain properties of
// the model that any tool may ask for, but the program does not keep all of
// them yet; the walk switches them on. The undo and numbering checks compare
// two moments of an editing session and so live in the walk; so does the
// file check, which compares the project with its read-back.
//
// Known faults: a check that the editor is known to break (a fault still open)
// is listed in kKnownFaults and skipped unless the
// environment variable ZERLO_WALK_CHECKS names it ("all" switches every one
// on). A failure reports the seed, the step index and the steps that led there.
// A failed drop is a failure too: the walk drops the items by the names the
// toolbox gives them, so each drop must place its block.
//
// Free of the test framework, so that the fuzz target drives the same walk.
#include "editor_host.h"

#include "editor/clipboard.h"
#include "editor/documents.h"
#include "editor/gatescript.h"
#include "editor/ws.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "modelfiles/dump.h"
#include "modelfiles/project.h"
#include "recorder/faceedit.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace editor_test {

// The checks of the walk; each can be switched off as a known fault.
struct WalkCheck {
  const char* name;
  const char* what;
};
inline constexpr WalkCheck kWalkChecks[] = {
    {"sound", "model_CheckDocument without options (records, lists, instances)"},
    {"wire-ends", "every wire ends at its input pin and starts at its source pin"},
    {"branches", "every branch starts on its parent wire"},
    {"straight", "every stretch axis-parallel or at 45 degrees"},
    {"call-ports", "a call's pins match its subprogram's ports"},
    {"undo", "Undo gives back the logic the undo copy was taken from"},
    {"numbers", "adding a port keeps the gate numbers of the calling logic"},
    {"file", "the project written and read back is the same project and holds every check"},
    {"drops", "a toolbox drop or Replace places the item"},
};

// Known until mended, each with the fault that breaks it on the main line.
// The lead removes an entry when the branch that mends it is merged.
struct KnownFault {
  const char* check;
  const char* fault;
};
// None known now: every check of the walk is on.
inline constexpr std::array<KnownFault, 0> kKnownFaults{};

class EditorWalk {
public:
  // pick(n) gives a number in 0..n-1: a seeded generator or the fuzzer's bytes.
  using Picker = std::function<int(int)>;

  EditorWalk(HeadlessHost& host, model::ShellServices& shell, Picker pick) : host_(host), pick_(std::move(pick)) {
    (void)shell;
    const char* env = std::getenv("ZERLO_WALK_CHECKS");
    const std::string on = env ? env : "";
    for (const WalkCheck& c : kWalkChecks) {
      bool known = false;
      for (const KnownFault& k : kKnownFaults) known |= std::string(k.check) == c.name;
      const bool named = on == "all" || ("," + on + ",").find(std::string(",") + c.name + ",") != std::string::npos;
      if (!known || named) enabled_.insert(c.name);
    }
  }

  bool enabled(const std::string& check) const { return enabled_.count(check) != 0; }
  void enable(const std::string& check, bool on) {
    if (on) enabled_.insert(check);
    else enabled_.erase(check);
  }

  // MAIN with two calls of SUB (ports X, Y and Q) and a few gates of every
  // signal type; the sheet shows MAIN.
  bool setUp(WorksheetWindowData* window) {
    window_ = window;
    runner_ = std::make_unique<ScriptRunner>(host_, window);
    doc_ = model::TemplateDocument;
    model::CurrentDocument = doc_;
    main_ = model::EditLogic(*doc_);
    sub_ = model::ge_NewLogic("SUB");
    if (!main_ || !sub_) {
      failure_ = "set-up: no logic";
      return false;
    }
    auto add = [&](model::LogicRecord* l, const char* type, int x, int y) {
      model::CurrentDocument = doc_;
      return addStdGate(l, type, x, y);
    };
    model::GateRecord* x = add(sub_, "Input", 20, 40);
    model::GateRecord* y = add(sub_, "Input", 20, 120);
    model::GateRecord* sq = add(sub_, "Square", 120, 120);
    model::GateRecord* q = add(sub_, "Output", 260, 120);
    if (!x || !y || !sq || !q) {
      failure_ = std::string("set-up: the subprogram's gates ") + (x ? "x" : "-") + (y ? "y" : "-") + (sq ? "s" : "-") + (q ? "q" : "-");
      return false;
    }
    model::gt_SetPortName(sub_, x, "X");
    model::gt_SetPortName(sub_, y, "Y");
    model::gt_SetPortName(sub_, q, "Q");
    model::CurrentDocument = doc_;
    model::ge_ConnectGates(sub_, sq, 1, y, 1, nullptr, nullptr);
    model::ge_ConnectGates(sub_, q, 1, sq, 1, nullptr, nullptr);
    for (int i = 0; i < 2; ++i)
      if (!editor::scr_InsertIntoLogic(main_, "", "SUB", 300, 60 + 200 * i, -1)) {
        failure_ = "set-up: a call of SUB";
        return false;
      }
    const char* types[] = {"Ana.-Constant", "Dig.-Constant", "Bin.-Constant", "And", "Summation", "Build-Vector"};
    int n = 0;
    for (const char* t : types) {
      add(main_, t, 60 + 120 * (n % 2), 60 + 90 * (n / 2));
      ++n;
    }
    model::EditLogic(*doc_) = main_;
    model::EditInstances(*doc_) = main_->FirstInstance;
    steps_.push_back("set-up");
    return checkAll("set-up");
  }

  // One step; false when a check failed (failure() tells which, with the steps).
  bool step() {
    const int index = int(steps_.size());
    const std::string before = dumpShown();
    beforeDump_ = before;
    const model::LogicRecord* copyBefore = doc_->UndoLogic;
    const std::string copyPrintBefore = copyPrint();
    // The logic as it was when an undo copy was taken during the step (a
    // step of several gestures, such as a wire that ends on a pin it passes
    // and a branch drawn on from there, takes one copy for each).
    copyTaken_ = {};
    // Undo is enabled again later too (as a sheet is made current): a copy
    // is noted when it is first seen.
    host_.onMenuEnable = [this](int id) {
      if (id != 256 || !doc_->UndoLogic) return;
      std::string print = copyPrint();
      if (copyTaken_.copy != doc_->UndoLogic || copyTaken_.print != print)
        copyTaken_ = {doc_->UndoLogic, std::move(print), dumpShown()};
    };
    std::string what = doStep();
    host_.onMenuEnable = nullptr;
    steps_.push_back(what);
    settle();
    if (!pendingDetail_.empty()) return fail(pendingCheck_, what, pendingDetail_);
    if (!checkAll(what)) return false;
    // A new undo copy was taken in this step: it holds the logic as it was
    // when the copy was taken.
    if (doc_->UndoLogic && (doc_->UndoLogic != copyBefore || copyPrint() != copyPrintBefore)) {
      const bool seen = copyTaken_.copy == doc_->UndoLogic && copyTaken_.print == copyPrint();
      undoExpected_ = seen ? copyTaken_.dump : before;
      undoLogic_ = shownLogic();
    }
    if (!doc_->UndoLogic) undoExpected_.clear();
    (void)index;
    return true;
  }

  const std::string& failure() const { return failure_; }
  const std::vector<std::string>& steps() const { return steps_; }
  std::string replay() const {
    std::string s;
    for (std::size_t i = 0; i < steps_.size(); ++i) s += "  " + std::to_string(i) + ": " + steps_[i] + "\n";
    return s;
  }
  // Cleans up the sheet (no pending drag or paste).
  void finish() {
    if (editor::editorState() != 0) runner_->run("key esc\n");
    editor::setEditorState(0);
    model::EditLogic(*doc_) = main_;
    model::EditInstances(*doc_) = main_ ? main_->FirstInstance : nullptr;
  }

private:
  HeadlessHost& host_;
  Picker pick_;
  std::set<std::string> enabled_;
  WorksheetWindowData* window_ = nullptr;
  std::unique_ptr<ScriptRunner> runner_;
  model::DocumentRecord* doc_ = nullptr;
  model::LogicRecord* main_ = nullptr;
  model::LogicRecord* sub_ = nullptr;
  std::vector<std::string> steps_;
  std::string failure_;
  std::string pendingCheck_, pendingDetail_;  // a walk check that failed inside the step
  std::string undoExpected_;
  std::string beforeDump_;   // the project before the step being taken
  struct CopyTaken {
    const model::LogicRecord* copy = nullptr;
    std::string print, dump;
  } copyTaken_;   // the last undo copy taken in the step being taken
  const model::LogicRecord* undoLogic_ = nullptr;
  int portNo_ = 0;
  WorksheetWindowData* faceWindow_ = nullptr;  // the face editor of SUB, opened at the first face step
  std::unique_ptr<ScriptRunner> faceRunner_;

  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  int pick(int n) { return n <= 0 ? 0 : pick_(n); }
  model::LogicRecord* shownLogic() const { return model::EditLogic(*doc_); }

  std::vector<model::GateRecord*> gates() const {
    std::vector<model::GateRecord*> out;
    for (model::GateRecord* g = shownLogic()->FirstGate; g; g = g->Next) out.push_back(g);
    return out;
  }
  model::GateRecord* anyGate() {
    auto all = gates();
    return all.empty() ? nullptr : all[std::size_t(pick(int(all.size())))];
  }
  static bool pinAt(model::GateRecord* g, unsigned n, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    bool ok = input ? model::gg_InputPinPos(g, n, px, py, side) : model::gg_OutputPinPos(g, n, px, py, side);
    x = g->X + px;
    y = g->Y + py;
    return ok;
  }
  // What a toolbox drop hands the drop services, by the names the toolbox
  // gives its items: its "Text" button under "Standard" (the standard
  // module), and a subprogram from its list under "Projekt" (the project's
  // own module) on a sheet that does not show that subprogram. The ports
  // (its "Input" and "Output" buttons) drop in the port step; its flow-chart
  // blocks need the block library, which this project does not hold.
  struct ToolboxItem {
    std::string module, name;
  };
  ToolboxItem toolboxItem(bool inSub) {
    if (!inSub && pick(2)) {
      for (model::ProjectModule* m = doc_->FirstModule; m; m = m->Next)
        if (!model::isCompiled(m)) return {std::string(m->Name, strnlen(m->Name, sizeof m->Name)), sub_->Name};
    }
    return {"%STD", "Text"};
  }
  // Whether the drop must place the item at the window point (x, y): what
  // the drop asks of the gate it made there. The gate lands on the snapped
  // sheet point (the box offsets of the kinds are multiples of 5), and the
  // 20 x 20 square there must be free of other gates; a Text gate may lie
  // over others.
  bool dropSpotFree(const ToolboxItem& item, int x, int y) const {
    if (item.module == "%STD" && item.name == "Text") return true;
    const int sx = model::gg_Snap(std::max(0, x + editor::ws_ScrollX(window_)));
    const int sy = model::gg_Snap(std::max(0, y + editor::ws_ScrollY(window_)));
    return model::gg_AreaIsFree(shownLogic(), sx, sy, 20, 20, nullptr);
  }
  // A point inside the gate's box.
  static void inside(model::GateRecord* g, int& x, int& y) {
    std::int16_t bx, by, bw, bh;
    model::gg_GateBox(g, bx, by, bw, bh, 0);
    x = bx + std::max(1, bw / 2);
    y = by + std::max(1, bh / 2);
  }

  // The project as the dump prints it, without the selection marks (Undo
  // gives back positions and wiring, not what is selected) and without the
  // paste buffer's logic (the clipboard, which Undo leaves as it is and a
  // save never writes).
  std::string dumpShown() const {
    modelfiles::DumpOptions o;
    o.values = false;
    static const std::regex sel(" sel [0-9]+ [0-9]+");
    const std::string all = std::regex_replace(modelfiles::mdl_DumpDocument(*doc_, o), sel, "");
    std::string out;
    bool paste = false;
    for (std::size_t from = 0; from < all.size();) {
      std::size_t end = all.find('\n', from);
      end = end == std::string::npos ? all.size() : end + 1;
      const std::string line = all.substr(from, end - from);
      if (line.rfind("  logic ", 0) == 0 || line.rfind("module ", 0) == 0)
        paste = line.rfind("  logic \" %PasteBuffer\"", 0) == 0;
      if (!paste) out += line;
      from = end;
    }
    return out;
  }
  std::string copyPrint() const {
    std::string s;
    if (const model::LogicRecord* c = doc_->UndoLogic)
      for (const model::GateRecord* g = c->FirstGate; g; g = g->Next) {
        s += std::to_string(g->X) + "," + std::to_string(g->Y) + ";";
        // A copy taken in place of one that differs only in a pin's type,
        // negation or connection is a new copy too.
        for (unsigned k = 0; g->Inputs && k < g->InputCount; ++k) {
          const model::InputPin& in = g->Inputs[k];
          s += "i" + std::to_string(in.Type) + "/" + std::to_string(in.Flags) + "/" +
               std::to_string(in.Source ? in.Source->GateNumber : 0) + "." + std::to_string(in.SourcePin) + " ";
          for (const model::WirePoint* p = in.Wire; p; p = p->Next)
            s += std::to_string(p->X) + "," + std::to_string(p->Y) + " ";
        }
        for (unsigned k = 0; g->Outputs && k < g->OutputCount; ++k)
          s += "o" + std::to_string(g->Outputs[k].Type) + "/" + std::to_string(g->Outputs[k].Flags) + " ";
      }
    return s;
  }

  void settle() {
    host_.blockPicks.answers.clear();
    host_.textAnswers.clear();
    if (editor::editorState() != 0) runner_->run("key esc\n");
    editor::setEditorState(0);
    runner_->failures.clear();
    editor::ctx().mainSlot = editor::ui_TableOfMode(3);
  }

  bool fail(const std::string& check, const std::string& what, const std::string& detail) {
    failure_ = "check \"" + check + "\" failed after step " + std::to_string(steps_.size() - 1) + " (" + what +
               "):\n" + detail + "\nsteps:\n" + replay();
    // ZERLO_WALK_DUMP set: the project before and after the failing step too.
    if (std::getenv("ZERLO_WALK_DUMP")) failure_ += "dump before:\n" + beforeDump_ + "dump after:\n" + dumpShown();
    return false;
  }

  bool checkAll(const std::string& what) {
    std::vector<std::string> errors;
    if (enabled("sound"))
      for (auto& e : model::model_CheckDocument(*doc_)) errors.push_back(e);
    if (!errors.empty()) return fail("sound", what, join(errors));
    struct Opt {
      const char* check;
      model::CheckOptions o;
    };
    model::CheckOptions ends, branches, straight, calls;
    ends.wiresAtPins = true;
    branches.branchesOnParents = true;
    straight.wiresStraight = true;
    calls.callsMatchPorts = true;
    for (const Opt& o : {Opt{"wire-ends", ends}, Opt{"branches", branches}, Opt{"straight", straight},
                         Opt{"call-ports", calls}}) {
      if (!enabled(o.check)) continue;
      auto all = model::model_CheckDocument(*doc_, o.o);
      if (!all.empty()) return fail(o.check, what, join(all));
    }
    if (enabled("file")) {
      std::string detail = readBackDifference();
      if (!detail.empty()) return fail("file", what, detail);
    }
    return true;
  }
  // The project written as a project file and read into a fresh document:
  // "" when the read-back dump equals the project's and holds every check of
  // the model, else what differs.
  std::string readBackDifference() {
    const std::vector<std::uint8_t> bytes = modelfiles::mdl_EncodeProject(*doc_);
    model::DocumentRecord* copy = model::doc_New();
    if (!copy) return "  no document to read into\n";
    model::CurrentDocument = copy;
    const bool flagged = modelfiles::mdl_ReadProject(bytes.data(), bytes.size(), true);
    std::string detail;
    if (flagged) detail = "  the read reports a failure\n";
    model::CheckOptions every;
    every.wiresAtPins = every.branchesOnParents = every.wiresStraight = every.callsMatchPorts = true;
    if (detail.empty()) {
      const std::string mine = dumpOf(*doc_), read = dumpOf(*copy);
      if (mine != read) detail = "  the read-back differs:\n" + firstDifference(mine, read);
    }
    if (detail.empty()) {
      auto errors = model::model_CheckDocument(*copy);
      for (auto& e : model::model_CheckDocument(*copy, every)) errors.push_back(e);
      if (!errors.empty()) detail = "  the read-back breaks the checks:\n" + join(errors);
    }
    model::CurrentDocument = nullptr;
    modelfiles::mdl_FreeDocument(copy);
    model::CurrentDocument = doc_;
    return detail;
  }
  // A document's dump (values included) without selection marks and the
  // paste buffer's logic, which a save never writes.
  static std::string dumpOf(const model::DocumentRecord& d) {
    std::string all = modelfiles::mdl_DumpDocument(d);
    // " sel N N" cut out by hand: a regex over the whole dump at every step
    // would cost more than the write and the read.
    for (std::size_t at = all.find(" sel "); at != std::string::npos; at = all.find(" sel ", at)) {
      std::size_t end = at + 5;
      for (int field = 0; field < 2; ++field) {
        while (end < all.size() && all[end] >= '0' && all[end] <= '9') ++end;
        if (field == 0 && end < all.size() && all[end] == ' ') ++end;
      }
      all.erase(at, end - at);
    }
    std::string out;
    bool paste = false;
    for (std::size_t from = 0; from < all.size();) {
      std::size_t end = all.find('\n', from);
      end = end == std::string::npos ? all.size() : end + 1;
      const std::string line = all.substr(from, end - from);
      if (line.rfind("  logic ", 0) == 0 || line.rfind("module ", 0) == 0)
        paste = line.rfind("  logic \" %PasteBuffer\"", 0) == 0 || line.rfind("  logic \" %PASTEBUFFER\"", 0) == 0;
      if (!paste) out += line;
      from = end;
    }
    return out;
  }
  static std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size() && i < 8; ++i) s += "  " + v[i] + "\n";
    return s;
  }

  std::string run(const std::string& script) {
    runner_->run(script);
    std::string flat = script;
    for (char& c : flat)
      if (c == '\n') c = ';';
    return flat;
  }

  // Chooses and gives one command; answers the description for the replay.
  std::string doStep() {
    editor::ctx().mainSlot = editor::ui_TableOfMode(3);
    auto all = gates();
    int what = pick(17);
    if (all.size() < 3 && what > 2) what = 0;
    const bool inSub = shownLogic() == sub_;
    switch (what) {
    case 0: { // Insert Block (Ins): the gate follows the mouse and drops where released.
      static const char* kinds[] = {"And", "Or", "Exor", "Multiplexer", "Ana.-Constant", "Square",
                                    "Dig.-Constant", "Summation", "Bin.-Constant"};
      host_.blockPicks.answers = {kinds[pick(9)]};
      return run("cmd 237\nup " + at(20 + pick(700), 20 + pick(500)) + "\n");
    }
    case 1: { // A drop from the toolbox.
      const ToolboxItem item = toolboxItem(inSub);
      const int x = 20 + pick(700), y = 20 + pick(500);
      host_.textAnswers = {"T" + std::to_string(steps_.size())};
      const std::string what = "drop " + item.name + " (" + item.module + ") " + at(x, y);
      // A block dropped on a spot another gate takes is refused; anywhere
      // else the drop must place it.
      const bool free = dropSpotFree(item, x, y);
      if (!editor::scr_DropService(window_, item.module, item.name, x, y, 0) && enabled("drops") && free)
        pend("drops", "  the drop placed nothing on a free spot");
      return what;
    }
    case 2: { // A port dropped into the subprogram, on a free or a taken spot.
      if (!inSub) return enterSub();
      const bool taken = pick(2) == 0;
      int x = 40 + pick(400), y = 200 + pick(300);
      if (taken && !all.empty()) inside(all[std::size_t(pick(int(all.size())))], x, y);
      const char* kind = pick(2) ? "Input" : "Output";
      host_.textAnswers = {"P" + std::to_string(++portNo_)};
      const std::string numbers = numbersOf(main_);
      editor::scr_DropService(window_, "%STD", kind, x, y, 1);
      if (enabled("numbers") && numbersOf(main_) != numbers)
        pend("numbers", "  MAIN's numbers " + numbers + "became " + numbersOf(main_));
      return std::string("port ") + kind + (taken ? " on a gate " : " ") + at(x, y);
    }
    case 3: { // Move a gate.
      model::GateRecord* g = anyGate();
      int x, y;
      inside(g, x, y);
      return run("down " + at(x, y) + "\nmove " + at(x + 10, y + 10) + "\nup " +
                 at(x + pick(200) - 100, y + pick(200) - 100) + "\n");
    }
    case 4: { // Select gates with Ctrl and drag the selection.
      model::GateRecord* a = anyGate();
      model::GateRecord* b = anyGate();
      int ax, ay, bx, by;
      inside(a, ax, ay);
      inside(b, bx, by);
      std::string s = "down " + at(ax, ay) + " ctrl\nup " + at(ax, ay) + " ctrl\n";
      if (a != b) s += "down " + at(bx, by) + " ctrl\nup " + at(bx, by) + " ctrl\n";
      const int dx = pick(160) - 80, dy = pick(160) - 80;
      s += "down " + at(ax, ay) + "\nmove " + at(ax + dx / 2, ay + dy / 2) + "\nmove " + at(ax + dx, ay + dy) +
           "\nup " + at(ax + dx, ay + dy) + "\n";
      return run(s);
    }
    case 5:
    case 6: { // A wire, with corners on the way.
      model::GateRecord* a = anyGate();
      model::GateRecord* b = anyGate();
      if (!a->OutputCount || !b->InputCount || a == b) return "no wire";
      int sx, sy, ex, ey;
      pinAt(a, unsigned(1 + pick(a->OutputCount)), false, sx, sy);
      pinAt(b, unsigned(1 + pick(b->InputCount)), true, ex, ey);
      editor::ctx().mainSlot = editor::ui_TableOfMode(7);
      std::string s = "down " + at(sx, sy) + "\n";
      const int corners = pick(3);
      int cx = sx + 20 + pick(40);
      for (int c = 0; c < corners; ++c) {
        s += "down " + at(cx, c % 2 ? ey : sy) + "\n";
        if (c % 2 == 0) s += "down " + at(cx, ey) + "\n";
      }
      s += "down " + at(ex, ey) + "\n";
      return run(s);
    }
    case 7: { // A branch: from a point of a wire to a free input.
      model::GateRecord* b = anyGate();
      model::WirePoint* p = nullptr;
      for (model::GateRecord* g : all)
        for (unsigned k = 0; g->Inputs && k < g->InputCount && !p; ++k)
          if (g->Inputs[k].Wire && g->Inputs[k].Wire->Next && pick(2)) p = g->Inputs[k].Wire->Next;
      if (!p || !b->InputCount) return "no branch";
      int ex, ey;
      pinAt(b, unsigned(1 + pick(b->InputCount)), true, ex, ey);
      editor::ctx().mainSlot = editor::ui_TableOfMode(7);
      return run("down " + at(p->X, p->Y) + "\ndown " + at(ex, ey) + "\n");
    }
    case 8: { // Drag a segment of a wire sideways.
      for (model::GateRecord* g : all)
        for (unsigned k = 0; g->Inputs && k < g->InputCount; ++k) {
          model::WirePoint* w = g->Inputs[k].Wire;
          if (!w || !w->Next || !w->Next->Next || pick(3)) continue;
          model::WirePoint* a = w->Next;
          model::WirePoint* b = a->Next;
          const int mx = (a->X + b->X) / 2, my = (a->Y + b->Y) / 2;
          const int d = pick(80) - 40;
          return run("down " + at(mx, my) + "\nmove " + at(mx + d / 2, my + d / 2) + "\nup " + at(mx + d, my + d) +
                     "\n");
        }
      return "no segment";
    }
    case 9: { // Negate an input (Ctrl + right press on the pin), or disconnect a wire in Delete mode.
      if (pick(2)) return disconnect(all);
      model::GateRecord* g = anyGate();
      if (!g->InputCount) return "no input";
      int x, y;
      pinAt(g, unsigned(1 + pick(g->InputCount)), true, x, y);
      return run("down " + at(x, y) + " ctrl right\n");
    }
    case 10: { // Delete a selected gate.
      model::GateRecord* g = anyGate();
      int x, y;
      inside(g, x, y);
      return run("down " + at(x, y) + " ctrl\nup " + at(x, y) + " ctrl\ncmd 375\n");
    }
    case 11: { // Cut a selected gate.
      model::GateRecord* g = anyGate();
      int x, y;
      inside(g, x, y);
      return run("down " + at(x, y) + " ctrl\nup " + at(x, y) + " ctrl\ncmd 372 ctrl\n");
    }
    case 12: { // Copy (all, or one gate) and paste at a point.
      std::string s;
      if (pick(2)) {
        s = "cmd 370\n";
      } else {
        int x, y;
        inside(anyGate(), x, y);
        s = "down " + at(x, y) + " ctrl\nup " + at(x, y) + " ctrl\n";
      }
      if (all.size() > 40) return "too many to copy";
      const int x = 20 + pick(600), y = 20 + pick(400);
      return run(s + "cmd 373\ncmd 374\ndown " + at(x, y) + "\nup " + at(x, y) + "\n");
    }
    case 13: { // Undo.
      const bool had = doc_->UndoLogic != nullptr;
      const std::string expected = undoExpected_;
      const model::LogicRecord* logic = undoLogic_;
      std::string s = run("cmd 256\n");
      if (had && enabled("undo") && logic == shownLogic() && !expected.empty() && dumpShown() != expected)
        pend("undo", "  the logic differs from the one the copy was taken from:\n" + firstDifference(expected, dumpShown()));
      return s;
    }
    case 14: { // Replace a gate by a toolbox item (Replace Mode's drop on it).
      const ToolboxItem item = toolboxItem(inSub);
      model::GateRecord* g = anyGate();
      int x, y;
      inside(g, x, y);
      host_.textAnswers = {"T" + std::to_string(steps_.size())};
      const std::string what = "replace by " + item.name + " (" + item.module + ") at " + at(x, y);
      if (!editor::scr_DropItemAt(window_, item.module, item.name, x, y) && enabled("drops"))
        pend("drops", "  the replacement placed nothing");
      return what;
    }
    case 15:
      return faceStep();
    default: // Change sheets: MAIN <-> SUB.
      return inSub ? leaveSub() : enterSub();
    }
  }

  // A port of SUB dragged in its face editor onto an edge of the box (or
  // from the list of unplaced ports): the calls take the new face.
  // A click on a wire with the Delete tool removes its connection.
  std::string disconnect(const std::vector<model::GateRecord*>& all) {
    for (model::GateRecord* g : all)
      for (unsigned k = 0; g->Inputs && k < g->InputCount; ++k) {
        model::WirePoint* w = g->Inputs[k].Wire;
        if (!w || !w->Next || pick(3)) continue;
        const int x = (w->X + w->Next->X) / 2, y = (w->Y + w->Next->Y) / 2;
        editor::ctx().mainSlot = editor::ui_TableOfMode(4);
        return run("down " + at(x, y) + "\nup " + at(x, y) + "\n");
      }
    return "no wire to remove";
  }

  std::string faceStep() {
    if (!faceWindow_) {
      model::DocumentRecord* face = editor::doc_NewWindowDocument(*doc_);
      if (!face) return "no face editor";
      face->MacroLevel = 1;
      face->LevelLogics[1] = sub_;
      face->LevelInstances[1] = sub_->FirstInstance;
      faceWindow_ = host_.newWindow(editor::kKindFaceEditor, face);
      faceRunner_ = std::make_unique<ScriptRunner>(host_, faceWindow_);
    }
    const bool input = pick(2) == 0 || !sub_->OutputPortCount;
    const unsigned count = input ? sub_->InputPortCount : sub_->OutputPortCount;
    if (!count) return "no port";
    const unsigned k = unsigned(pick(int(count)));
    const model::PortRow& row = (input ? sub_->InputPorts : sub_->OutputPorts)[k];
    // Placed or still in the list, the row holds the port's place in the view.
    const int x = rec::kFaceX + row.X, y = rec::kFaceY + row.Y;
    const int w = std::max<int>(sub_->Width, 20), h = std::max<int>(sub_->Height, 20);
    int ex = rec::kFaceX, ey = rec::kFaceY;
    switch (pick(4)) {
    case 0: ey += 10 * (1 + pick(std::max(1, h / 10 - 1))); break;
    case 1: ex += w; ey += 10 * (1 + pick(std::max(1, h / 10 - 1))); break;
    case 2: ex += 10 * (1 + pick(std::max(1, w / 10 - 1))); break;
    default: ex += 10 * (1 + pick(std::max(1, w / 10 - 1))); ey += h; break;
    }
    const std::string script = "msg 1027\ndown " + at(x, y) + "\nup " + at(ex, ey) + "\n";
    faceRunner_->run(script);
    faceRunner_->failures.clear();
    model::CurrentDocument = doc_;
    std::string flat = script;
    for (char& c : flat)
      if (c == '\n') c = ';';
    return "face: " + flat;
  }

  void pend(const std::string& check, const std::string& detail) {
    pendingCheck_ = check;
    pendingDetail_ = detail;
  }

  // The sheet shows another logic as the program's level commands show it:
  // they drop the undo copy, which belongs to the logic shown before.
  std::string enterSub() {
    editor::ws_DropUndoBuffer();
    model::EditLogic(*doc_) = sub_;
    model::EditInstances(*doc_) = sub_->FirstInstance;
    undoExpected_.clear();
    return "show SUB";
  }
  std::string leaveSub() {
    editor::ws_DropUndoBuffer();
    model::EditLogic(*doc_) = main_;
    model::EditInstances(*doc_) = main_->FirstInstance;
    undoExpected_.clear();
    return "show MAIN";
  }
  static std::string numbersOf(const model::LogicRecord* l) {
    std::string s;
    for (const model::GateRecord* g = l->FirstGate; g; g = g->Next) s += std::to_string(g->GateNumber) + " ";
    return s;
  }
  // The lines only one of the two dumps has (at most ten of each), in order.
  static std::string firstDifference(const std::string& a, const std::string& b) {
    auto lines = [](const std::string& s) {
      std::vector<std::string> out;
      for (std::size_t from = 0; from < s.size();) {
        std::size_t end = s.find('\n', from);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(from, end - from));
        from = end + 1;
      }
      return out;
    };
    const std::vector<std::string> la = lines(a), lb = lines(b);
    auto only = [](const std::vector<std::string>& x, const std::vector<std::string>& y, const char* tag) {
      std::multiset<std::string> other(y.begin(), y.end());
      std::string out;
      int n = 0;
      for (const std::string& l : x) {
        auto it = other.find(l);
        if (it != other.end()) other.erase(it);
        else if (n++ < 10) out += std::string("  ") + tag + l + "\n";
      }
      return out;
    };
    return only(la, lb, "was:  ") + only(lb, la, "now:  ");
  }
};

} // namespace editor_test
