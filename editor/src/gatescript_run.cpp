// The GateScript interpreter, its window-kind check and paste pre-check, and
// the library gate insertion that every script, drop and paste goes through.
#include "editor/gatescript.h"
#include "platform/paths.h"
#include "editor/gatecmd.h"

#include "editor/context.h"
#include "editor/hooks.h"
#include "editor/ws.h"
#include "editor/wiring.h"
#include "engine/params.h"
#include "engine/timestep.h"
#include "model/connections.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/gatekinds.h"
#include "model/services.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/memory.h"
#include "model/wires.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace editor {

using model::GateInstance;
using model::GateRecord;
using model::LogicRecord;

namespace {

LibraryGateInserter gInserter = scr_InsertIntoLogic;
GateRecord* gLastCreated = nullptr;

bool inLogic(const LogicRecord* logic, const GateRecord* gate) {
  for (const GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next)
    if (g == gate) return true;
  return false;
}

std::string logicNameNoBlanks(const LogicRecord* l) {
  return l ? scr_NoBlanks(std::string_view(l->Name, strnlen(l->Name, 16))) : std::string();
}

// Reads every line of an open buffer; fn gets each (without its line feed).
template <class F> void forEachLine(ScriptBuffer* b, F fn) {
  std::vector<char> room(kScriptLineRoom);
  for (;;) {
    int n = clip_ReadLine(b, room.size(), room.data());
    if (n <= 0) break;
    if (!fn(std::string_view(room.data(), std::size_t(n - 1)))) break;
  }
}

} // namespace

LibraryGateInserter scr_SetLibraryGateInserter(LibraryGateInserter inserter) {
  LibraryGateInserter old = gInserter;
  gInserter = inserter ? inserter : scr_InsertIntoLogic;
  return old;
}

GateRecord* scr_InsertIntoLogic(LogicRecord* logic, const std::string& library, const std::string& type, int x,
                               int y, int creation) {
  model::DocumentRecord* doc = model::CurrentDocument;
  if (!doc || !logic) return nullptr;
  WorkingLogic working(logic);
  GateRecord* const previous = doc->CurrentGate;
  model::GateInstance* const previousInstance = doc->CurrentInstance;
  doc->CurrentGate = nullptr;
  // The gate commands work in window positions and add the scroll position
  // back; a port without a creation parameter has one element.
  const int made = fn_InsertGateByName(library, type, true, x - ws_ScrollX(), y - ws_ScrollY(), creation < 1 ? 1 : creation);
  GateRecord* gate = made == 1 && inLogic(logic, doc->CurrentGate) ? doc->CurrentGate : nullptr;
  if (!gate) {
    doc->CurrentGate = previous;
    doc->CurrentInstance = previousInstance;
  }
  return gate;
}

GateRecord* scr_InsertLibraryGate(WorksheetWindowData* window, const std::string& library, const std::string& type,
                                  int x, int y, int creation) {
  if (window && window->document) model::CurrentDocument = window->document;
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return nullptr;
  return gInserter(logic, library, type, x + ws_ScrollX(), y + ws_ScrollY(), creation == 0 ? -1 : creation);
}

GateRecord* scr_LastCreatedGate() { return gLastCreated; }

namespace {

// A pin's point on the sheet, moved `negatedOut` units out on the pin's side
// when the pin is negated.
void pinPointOut(GateRecord* g, unsigned pin, bool input, int negatedOut, int& x, int& y) {
  std::int16_t px = 0, py = 0;
  std::uint16_t side = 0;
  if (input) model::gg_InputPinPos(g, pin, px, py, side);
  else model::gg_OutputPinPos(g, pin, px, py, side);
  x = g->X + px;
  y = g->Y + py;
  const auto flags = input ? g->Inputs[pin - 1].Flags : g->Outputs[pin - 1].Flags;
  if (!(flags & model::kPinNegated)) return;
  switch (side) {
  case model::kSideRight: x += negatedOut; break;
  case model::kSideLeft: x -= negatedOut; break;
  case model::kSideBottom: y += negatedOut; break;
  case model::kSideTop: y -= negatedOut; break;
  default: break;
  }
}

// Where a laid wire ends at a pin: on the pin, or 5 units out on the pin's
// side when the pin is negated - outside its circle, where drawn wires end
// and where the model keeps the end when the gate moves. (The pin points
// 3 and 2 units out only find partner pins; a wire ending there would stand
// off its pin, and the router would hang a stub back onto the grid.)
void wireEnd(GateRecord* g, unsigned pin, bool input, int& x, int& y) { pinPointOut(g, pin, input, 5, x, y); }

} // namespace

void scr_PinPoint(GateRecord* g, unsigned pin, bool input, int& x, int& y) {
  pinPointOut(g, pin, input, input ? 3 : 2, x, y);
}

bool scr_LayWire(LogicRecord* logic, GateRecord* dest, unsigned in, GateRecord* src, unsigned out,
                 GateRecord* branchOf) {
  int ix, iy, ox, oy;
  wireEnd(dest, in, true, ix, iy);
  wireEnd(src, out, false, ox, oy);
  model::WirePoint* wire = nullptr;
  model::WirePoint* end = nullptr;
  if (!model::mm_New(wire)) return false;
  if (!model::mm_New(end)) {
    model::mm_Delete(wire);
    return false;
  }
  wire->X = model::clamp16(ox);
  wire->Y = model::clamp16(oy);
  wire->Next = end;
  end->X = model::clamp16(ix);
  end->Y = model::clamp16(iy);
  if (model::ge_ConnectGates(logic, dest, in, src, out, branchOf, wire)) return true;
  model::ge_FreeWirePoints(wire);
  return false;
}

bool scr_LayTouchingWire(LogicRecord* logic, GateRecord* dest, unsigned in, GateRecord* src, unsigned out) {
  if (!scr_LayWire(logic, dest, in, src, out)) return false;
  const model::WirePoint* w = dest->Inputs[in - 1].Wire;
  if (w && w->Next && w->X != w->Next->X && w->Y != w->Next->Y) ws_LayConnection(dest, in, {}, false, false);
  return true;
}

// The text store of the gate commands, with the script's line limit.
bool scr_SetTextBlock(LogicRecord* logic, GateRecord* g, int height, const std::string& text) {
  return scr_SetTextGateText(g, height, text.substr(0, kScriptLineRoom), logic);
}

// ---- window kind and pre-check ----

namespace {

bool kindSuits(int scriptKind, int windowKind) {
  if (scriptKind == 0) return windowKind == 0;
  if (scriptKind == 1 || scriptKind == 2) return windowKind != 0;
  return true;
}

} // namespace

int scr_CheckWindowType(WorksheetWindowData* window, int source) {
  ScriptBuffer* b = clip_OpenBuffer(1, source == kScriptInternal ? kCarrierInternal : kCarrierClipboard);
  if (!b) return 0;
  int answer = 0;
  forEachLine(b, [&](std::string_view line) {
    ScriptHead head;
    if (!scr_SplitHead(line, head) || head.word != "WindowType") return true;
    std::size_t pos = head.args;
    int kind = scr_Number(scr_Token(line, pos, ')'));
    answer = kindSuits(kind, window ? window->kind : 0) ? 0 : 9;
    return false;
  });
  clip_CloseBuffer(b);
  return answer;
}

int scr_PastePrecheck(WorksheetWindowData* window, EngineEvent*, int, int, int source) {
  if (scr_CheckWindowType(window, source) == 9) return 0;
  model::DocumentRecord* saved = model::CurrentDocument;
  if (window && window->document) model::CurrentDocument = window->document;
  bool isMain = logicNameNoBlanks(currentLevelLogic()) == "$MAIN";
  model::CurrentDocument = saved;
  ScriptBuffer* b = clip_OpenBuffer(1, source == kScriptInternal ? kCarrierInternal : kCarrierClipboard);
  if (!b) return 0;
  int answer = 0;
  forEachLine(b, [&](std::string_view line) {
    ScriptHead head;
    if (!scr_SplitHead(line, head) || head.word != "addGate") return true;
    std::size_t pos = head.args;
    std::string library = scr_Token(line, pos, ',');
    std::string type = scr_Token(line, pos, ',');
    if (library == "%STD" && (type == "Input" || type == "Output") && !isMain) {
      answer = 1;
      return false;
    }
    return true;
  });
  clip_CloseBuffer(b);
  return answer;
}

// ---- the interpreter ----

namespace {

struct Run {
  model::DocumentRecord* doc = nullptr;
  LogicRecord* logic = nullptr;
  int dx = 0, dy = 0;
  int source = 0;
  WorkingLogic* working = nullptr;   // the logic the statements place, wire and route on
  std::string ownModule;
  std::vector<std::pair<std::string, GateRecord*>> names;   // searched from the back
  std::vector<std::string> missing;   // pasted blocks this project does not hold ("NAME (LIBRARY)")
  // The connection the last connectInput made, not yet routed: a setWire
  // right after it that gives its route spares the router; any other
  // statement, or the end of the script, routes it first.
  GateRecord* unroutedGate = nullptr;
  unsigned unroutedPin = 0;

  std::unordered_map<std::string, std::size_t> lastNamed;   // name -> its last entry in names
  // Where gates looked up were found (a walk of the logic each time is what a
  // paste of thousands cannot afford); dropped when gates are deleted.
  std::unordered_map<const GateRecord*, const LogicRecord*> home;
  // Gates this run made, and the gates it connected to each: the inputs a
  // made gate feeds are only those.
  std::unordered_set<const GateRecord*> made;
  std::unordered_map<const GateRecord*, std::vector<GateRecord*>> fedBy;
  std::vector<LogicRecord*> wired;    // the logics the script connected or laid wires in
  // The module gate this run last put at the front of a "$" logic: the next
  // one goes after it, so the gates keep the order the script makes them in.
  GateRecord* frontGate = nullptr;
  const LogicRecord* frontLogic = nullptr;
  void noteWired() {
    if (logic && std::find(wired.begin(), wired.end(), logic) == wired.end()) wired.push_back(logic);
  }

  GateRecord* find(const std::string& name) const {
    auto it = lastNamed.find(name);
    return it == lastNamed.end() ? nullptr : names[it->second].second;
  }
  bool holds(const LogicRecord* l, const GateRecord* g) {
    if (!l || !g) return false;
    if (auto it = home.find(g); it != home.end() && it->second == l) return true;
    if (!inLogic(l, g)) return false;
    home[g] = l;
    return true;
  }
  void forget(const GateRecord* g) {
    if (g == frontGate) frontGate = nullptr;
    home.erase(g);
    made.erase(g);
    fedBy.erase(g);
  }
  // After gates were deleted anywhere: the names of gates that are gone are dropped.
  void purge() {
    std::unordered_set<const GateRecord*> live;
    for (model::ProjectModule* m = doc ? doc->FirstModule : nullptr; m; m = m->Next)
      for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
        for (GateRecord* g = l->FirstGate; g; g = g->Next) live.insert(g);
    std::erase_if(names, [&](const auto& e) { return !live.count(e.second); });
    lastNamed.clear();
    for (std::size_t i = 0; i < names.size(); ++i) lastNamed[names[i].first] = i;
    home.clear();
    made.clear();
    fedBy.clear();
    if (gLastCreated && !live.count(gLastCreated)) gLastCreated = nullptr;
    if (frontGate && !live.count(frontGate)) frontGate = nullptr;
  }
  void enter(const std::string& name, GateRecord* g, bool madeHere = true) {
    g->Selected = 1;
    g->HeldSelected = 1;
    names.emplace_back(name, g);
    lastNamed[name] = names.size() - 1;
    if (madeHere) made.insert(g);
  }
};

bool hasModule(const model::DocumentRecord* d, const std::string& name) {
  return model::doc_ModuleNamed(d, name.c_str()) != nullptr;
}

// "MAIN::NAME" becomes "NAME"; true when it was cut.
bool cutMain(std::string& library) {
  if (library.find("MAIN::") == std::string::npos) return false;
  std::size_t colon = library.find(':');
  library = colon + 2 <= library.size() ? library.substr(colon + 2) : std::string();
  return true;
}

unsigned pinByName(const GateRecord* g, const std::string& name, bool input) {
  if (!g) return 0;
  const unsigned k = g->Kind;
  if (input && (k == model::kKindInput || k == model::kKindOutput || k == model::kKindDisableLogic))
    return g->InputCount >= 1 ? 1 : 0;
  if (!input && (k == model::kKindInput || k == model::kKindOutput)) return g->OutputCount >= 1 ? 1 : 0;
  unsigned count = input ? g->InputCount : g->OutputCount;
  for (unsigned i = 1; i <= count; ++i)
    if (scr_PinName(g, i, input) == name) return i;
  // The reader drops every blank of a token, so a pin named with a blank
  // (a subprogram's port "A B") is read as "AB": compared without its blanks.
  for (unsigned i = 1; i <= count; ++i) {
    std::string pin = scr_PinName(g, i, input);
    std::erase(pin, ' ');
    if (pin == name) return i;
  }
  return 0;
}

void doConnect(Run& r, std::string_view line, std::size_t pos) {
  std::string dn = scr_Token(line, pos, ',');
  std::string dp = scr_Token(line, pos, ',');
  std::string sn = scr_Token(line, pos, ',');
  std::string sp = scr_Token(line, pos, ')');
  GateRecord* dest = r.find(dn);
  GateRecord* src = r.find(sn);
  if (!dest || !src || !r.holds(r.logic, dest) || !r.holds(r.logic, src)) return;
  unsigned in = pinByName(dest, dp, true), out = pinByName(src, sp, false);
  if (!in || !out) return;
  // A second input fed by the same output is a branch of the net: of the
  // wire of the last gate of the logic that already takes its input from it.
  // A gate this run made feeds only what the run connected to it; the logic
  // is searched for the last one when there are several.
  auto feeds = [&](const GateRecord* g) {
    for (unsigned i = 0; i < g->InputCount; ++i)
      if ((g != dest || i + 1 != in) && g->Inputs[i].Source == src && g->Inputs[i].SourcePin == out) return true;
    return false;
  };
  GateRecord* branch = nullptr;
  int fed = 2;
  if (r.made.count(src)) {
    fed = 0;
    auto it = r.fedBy.find(src);
    if (it != r.fedBy.end())
      for (GateRecord* g : it->second)
        if (g != branch && r.holds(r.logic, g) && feeds(g)) branch = g, ++fed;
  }
  if (fed >= 2) {
    branch = nullptr;
    for (GateRecord* g = r.logic->FirstGate; g; g = g->Next)
      if (feeds(g)) branch = g;
  }
  if (!scr_LayWire(r.logic, dest, in, src, out, branch)) return;
  if (r.made.count(src)) {
    std::vector<GateRecord*>& dests = r.fedBy[src];
    if (std::find(dests.begin(), dests.end(), dest) == dests.end()) dests.push_back(dest);
  }
  // Every connection the script makes is routed, whatever the routing
  // option (a branch into its net), and laid as a drawn wire is where the
  // router finds no way; unless the setWire that follows gives its route
  // (a copy carries the routes of its wires), so routing waits for it.
  r.unroutedGate = dest;
  r.unroutedPin = in;
}

// Routes the connection the last connectInput left for its setWire.
void routeWaiting(Run& r) {
  GateRecord* g = r.unroutedGate;
  const unsigned pin = r.unroutedPin;
  r.unroutedGate = nullptr;
  r.unroutedPin = 0;
  if (g && pin >= 1 && pin <= g->InputCount && g->Inputs[pin - 1].Source) ws_LayConnection(g, pin, {}, true, false);
}

// setWire: the route recorded for the connection of a named input, taken
// when the connection runs between the ends the route has.
bool onSegment(const model::WirePoint* a, const model::WirePoint* b, int x, int y) {
  if (a->X == b->X) return x == a->X && y >= std::min(a->Y, b->Y) && y <= std::max(a->Y, b->Y);
  if (a->Y == b->Y) return y == a->Y && x >= std::min(a->X, b->X) && x <= std::max(a->X, b->X);
  return false;
}

// Whether a wire that starts at (x, y) leaves the output pin: on the pin or
// 5 units out from it, where drawn and routed wires leave it.
bool leavesPin(GateRecord* g, unsigned pin, int x, int y) {
  std::int16_t px = 0, py = 0;
  std::uint16_t side = 0;
  if (!model::gg_OutputPinPos(g, pin, px, py, side)) return true;
  const int ox = g->X + px, oy = g->Y + py;
  if (x == ox && y == oy) return true;
  switch (side) {
  case model::kSideRight: return x == ox + 5 && y == oy;
  case model::kSideLeft: return x == ox - 5 && y == oy;
  case model::kSideBottom: return x == ox && y == oy + 5;
  case model::kSideTop: return x == ox && y == oy - 5;
  // A port row not placed on the face has no side to leave it by: its wires
  // start on the pin itself (as the router lays them).
  default: return false;
  }
}

void doSetWire(Run& r, std::string_view line, std::size_t pos) {
  GateRecord* g = r.find(scr_Token(line, pos, ','));
  const std::string pinName = scr_Token(line, pos, ',');
  const std::size_t close = line.rfind(')');
  if (!g || !r.holds(r.logic, g) || close == std::string_view::npos || close < pos) return;
  std::vector<int> v;
  for (std::size_t at = pos; at < close;) {
    std::size_t comma = line.find(',', at);
    if (comma == std::string_view::npos || comma > close) comma = close;
    // Points are relative to where the script is run, as gate positions are.
    v.push_back(scr_Number(line.substr(at, comma - at)) + ((v.size() % 2) ? r.dy : r.dx));
    at = comma + 1;
  }
  const unsigned in = pinByName(g, pinName, true);
  // A route for another connection than the one waiting: that one is routed
  // first, as it would have been before this statement.
  if (r.unroutedGate && !(r.unroutedGate == g && r.unroutedPin == in)) routeWaiting(r);
  if (!in || v.size() < 4 || v.size() % 2 != 0) return;
  model::InputPin& p = g->Inputs[in - 1];
  if (!p.Source) return;
  for (std::size_t i = 2; i < v.size(); i += 2)
    if (v[i] != v[i - 2] && v[i + 1] != v[i - 1]) return;   // a slanted route is laid anew
  int ix, iy, ox, oy;
  wireEnd(g, in, true, ix, iy);
  scr_PinPoint(p.Source, p.SourcePin, false, ox, oy);
  const int fx = v[0], fy = v[1];
  if (v[v.size() - 2] != ix || v.back() != iy) return;
  // The start at the output pin, or up to 5 units off it along the pin's
  // line (where drawn and routed wires leave a pin), or on the net's wire.
  // A branch hangs on the last wire of its net (in gate order) that the
  // start lies on, as the router would hang it.
  // "Along the pin's line" is outwards from the pin's side: a start 5 units
  // beside a pin on the top of its gate is no start out of that pin (it lies
  // on the net's wire, if anywhere).
  std::int16_t spx = 0, spy = 0;
  std::uint16_t sside = 0;
  model::gg_OutputPinPos(p.Source, p.SourcePin, spx, spy, sside);
  const int sdx = fx - ox, sdy = fy - oy;
  // Near the pin: up to 5 units off it on one of its lines, whatever side.
  const bool nearPin = (fx == ox || fy == oy) && std::abs(sdx) + std::abs(sdy) <= 5;
  bool startKept = nearPin;
  switch (sside) {
  case model::kSideRight: startKept = sdy == 0 && sdx >= 0 && sdx <= 5; break;
  case model::kSideLeft: startKept = sdy == 0 && sdx <= 0 && sdx >= -5; break;
  case model::kSideBottom: startKept = sdx == 0 && sdy >= 0 && sdy <= 5; break;
  case model::kSideTop: startKept = sdx == 0 && sdy <= 0 && sdy >= -5; break;
  default: break;
  }
  GateRecord* parent = nullptr;
  int covering = 0;
  auto covers = [&](GateRecord* o) {
    for (unsigned i = 0; i < o->InputCount; ++i) {
      const model::InputPin& q = o->Inputs[i];
      if (&q == &p || q.Source != p.Source || q.SourcePin != p.SourcePin) continue;
      for (const model::WirePoint* w = q.Wire; w && w->Next; w = w->Next)
        if (onSegment(w, w->Next, fx, fy)) return true;
    }
    return false;
  };
  if (!startKept || p.BranchOf) {
    // A gate this run made feeds only what the run connected to it; the
    // logic is searched for the last wire when several hold the start.
    if (r.made.count(p.Source)) {
      if (auto it = r.fedBy.find(p.Source); it != r.fedBy.end())
        for (GateRecord* o : it->second)
          if (r.holds(r.logic, o) && covers(o)) parent = o, ++covering;
    } else {
      covering = 2;
    }
    if (covering >= 2) {
      parent = nullptr;
      for (GateRecord* o = r.logic->FirstGate; o; o = o->Next)
        if (covers(o)) parent = o;
    }
  }
  // A start near the pin that lies on no wire of the net is the pasted gate's
  // pin standing elsewhere on its box: the route is kept and joined to the pin
  // below. Anything else off the pin and off the net is laid anew.
  if (!startKept && !parent && !nearPin) return;
  // A start on the net's wire that is no start out of the pin hangs on that
  // wire as a branch.
  const bool branch = parent && (p.BranchOf || !startKept);
  model::WirePoint* route = nullptr;
  for (std::size_t i = 0; i < v.size(); i += 2)
    if (!model::ge_MoveWireEnd(v[i], v[i + 1], route, false)) {
      model::ge_FreeWirePoints(route);
      return;
    }
  // A wire of its own (no branch) starts on the output pin or where wires
  // leave it, 5 units out; a start a few units beside it (the pasted gate's
  // pin lies elsewhere on its box than the copied one's did) is joined to
  // the pin by one more stretch along the pin's line.
  if (!branch && !leavesPin(p.Source, p.SourcePin, fx, fy)) {
    std::int16_t px = 0, py = 0;
    std::uint16_t side = 0;
    model::gg_OutputPinPos(p.Source, p.SourcePin, px, py, side);
    if (!model::ge_MoveWireEnd(p.Source->X + px, p.Source->Y + py, route, true)) {
      model::ge_FreeWirePoints(route);
      return;
    }
  }
  model::ge_FreeWirePoints(p.Wire);
  p.Wire = route;
  // The connection made it a branch when another wire of the net was
  // connected before it (gate order, not the order the net was drawn in); a
  // route that leaves the pin and lies on no wire of the net is a wire of
  // its own (the branches of its net are hung on it afterwards).
  p.BranchOf = branch ? parent : nullptr;
  if (r.unroutedGate == g && r.unroutedPin == in) r.unroutedGate = nullptr, r.unroutedPin = 0;
  for (model::WirePoint* w = route; w; w = w->Next) ws_DirtyAddPoint(w->X, w->Y);
}

// setINo: a compiled AND or OR block is made again with the count, in its
// place and its place of the order, before anything is wired to it; its pin
// rows and instances follow the count. Counts outside 2..8 (what the input
// count question allows), other gates and wired gates are skipped.
void doSetInputs(Run& r, std::string_view line, std::size_t pos) {
  GateRecord* g = r.find(scr_Token(line, pos, ','));
  const int count = scr_Number(scr_Token(line, pos, ')'));
  if (!g || g->Kind != model::kKindCompiled || count < 2 || count > 8 || unsigned(count) == g->InputCount) return;
  const model::GateTypeRecord* t = model::subType(g);
  const std::string type = t ? scr_NoBlanks(std::string_view(t->Name, strnlen(t->Name, 16))) : std::string();
  if (type != "AND" && type != "OR") return;
  LogicRecord* logic = model::ge_LogicOfGate(g);
  if (!logic) return;
  for (unsigned i = 0; i < g->InputCount; ++i)
    if (g->Inputs[i].Source) return;
  for (GateRecord* o = logic->FirstGate; o; o = o->Next)
    for (unsigned i = 0; i < o->InputCount; ++i)
      if (o->Inputs[i].Source == g || o->Inputs[i].BranchOf == g) return;
  model::CreateParams p;
  p.kind = g->Kind;
  if (!model::gt_AskCreateParamsDim(p, g->Sub, nullptr, 1)) return;
  p.inputCount = std::uint16_t(count);
  int ordinal = 0;
  model::gg_GateOrdinal(logic, g, ordinal);
  std::uint16_t seq = 0;
  GateRecord* made = nullptr;
  GateInstance* inst = nullptr;
  if (!model::ge_CreateGate(logic, model::gateSpecFrom(p, g->Sub, nullptr, g->X, g->Y), seq, made, inst) || !made)
    return;
  for (unsigned i = 0; i < g->OutputCount && i < made->OutputCount; ++i)
    made->Outputs[i].Flags = g->Outputs[i].Flags;
  if (ordinal >= 1) {
    std::uint16_t place = std::uint16_t(ordinal);
    model::ge_InsertInOrder(logic, made, place);
  }
  for (auto& e : r.names)
    if (e.second == g) e.second = made;
  made->Selected = g->Selected;
  made->HeldSelected = g->HeldSelected;
  if (gLastCreated == g) gLastCreated = made;
  if (r.doc && r.doc->CurrentGate == g) {
    r.doc->CurrentGate = made;
    r.doc->CurrentInstance = inst;
  }
  r.forget(g);
  model::ge_DeleteGate(logic, g);
}

// setPara: the index-th field of the type's parameter descriptors.
void doParam(Run& r, std::string_view line, std::size_t pos) {
  std::string gn = scr_Token(line, pos, ',');
  int index = scr_Number(scr_Token(line, pos, ','));
  scr_Token(line, pos, '"');
  scr_Token(line, pos, '"');
  scr_Token(line, pos, ',');
  std::string word = scr_Token(line, pos, ',');
  scr_Token(line, pos, '"');
  std::string value = scr_RestToken(line, pos, 3);
  GateRecord* g = r.find(gn);
  if (!g || g->Kind != model::kKindCompiled) return;
  const model::GateTypeRecord* t = model::subType(g);
  if (!t || !t->ParamFields || index < 1 || index > t->ParamFieldCount) return;
  engine::ParamFieldDescriptor d = engine::pf_DecodeField(static_cast<const std::uint8_t*>(t->ParamFields) +
                                                          std::size_t(index - 1) * engine::kParamFieldSize);
  LogicRecord* owner = r.holds(r.logic, g) ? r.logic : model::ge_LogicOfGate(g);
  auto write = [&](double* values, std::size_t rows) {
    if (!values) return;
    auto* at = reinterpret_cast<std::uint8_t*>(values);
    std::size_t bytes = rows * 8;
    if (word == "TEXT") {
      std::size_t size = std::min<std::size_t>(d.count, 40);
      if (d.offset + size > bytes) return;
      std::memset(at + d.offset, 0, size);
      std::memcpy(at + d.offset, value.data(), std::min(size, value.size()));
    } else if (word == "INTEGER") {
      if (d.offset + 2u > bytes) return;
      std::uint16_t v = std::uint16_t(std::uint32_t(scr_Number(value)) & 0xFFFF);
      std::memcpy(at + d.offset, &v, 2);
    } else if (word == "REAL") {
      if (d.offset + 8u > bytes) return;
      double v = scr_Real(value);
      std::memcpy(at + d.offset, &v, 8);
    }
  };
  write(g->Extra, g->ExtraCount);
  if (owner)
    model::inst_ForEachList(owner, [&](GateInstance*& head) {
      if (GateInstance* gi = model::inst_Parallel(owner, head, g))
        if (gi->ExtraValues != g->Extra) write(gi->ExtraValues, gi->ExtraSlotCount);
    });
}

void doAddGate(Run& r, const ScriptHead& head, std::string_view line, bool reference) {
  std::size_t pos = head.args;
  std::string library = scr_Token(line, pos, ',');
  std::string type = scr_Token(line, pos, ',');
  int x = scr_Number(scr_Token(line, pos, ','));
  int y = 0, fifth = -1;
  bool cut = cutMain(library);
  if (library == "%STD") {
    y = scr_Number(scr_Token(line, pos, ','));
    fifth = scr_Number(scr_Token(line, pos, ')'));
  } else {
    y = scr_Number(scr_Token(line, pos, ')'));
  }
  if (reference) {
    GateRecord* g = nullptr;
    int ordinal = 0;
    if (model::gg_GateAtPoint(r.logic, x, y, g, ordinal) && g) r.enter(head.name, g, false);
    return;
  }
  if (cut && r.source == kScriptClipboard && !hasModule(r.doc, library) && !r.ownModule.empty())
    library = r.ownModule;
  bool port = library == "%STD" && (type == "Input" || type == "Output");
  bool textInstead = false;
  std::string logicName = logicNameNoBlanks(r.logic);
  if (port) {
    if (logicName == "$MAIN") return;
    if (logicName == "%PasteBuffer" && r.doc && logicNameNoBlanks(r.doc->SimLogic) == "$MAIN") {
      textInstead = true;
      type = "Text";
      fifth = -1;
    }
  }
  if (r.source == kScriptClipboard && library != "%STD") {
    // A call of a subprogram (or a block of a library) this project does not
    // hold cannot be pasted: noted, to be told once the paste is done.
    std::uint8_t kind = 0;
    void* found = nullptr;
    if (!model::gt_FindStdModule(library.c_str(), type.c_str(), r.logic, kind, found)) {
      const std::string what = type + " (" + library + ")";
      if (std::find(r.missing.begin(), r.missing.end(), what) == r.missing.end()) r.missing.push_back(what);
      return;
    }
  }
  int creation = library == "%STD" ? fifth : -1;
  auto at = [](int v, int offset) { return int(model::clamp16(int(std::clamp<long long>(0LL + v + offset, -32768, 32767)))); };
  GateRecord* g = gInserter(r.logic, library, type, at(x, r.dx), at(y, r.dy), creation);
  if (!g || !r.holds(r.logic, g)) return;
  gLastCreated = g;
  if (textInstead) scr_SetTextBlock(r.logic, g, 16, "   ");
  r.enter(head.name, g);
  if (logicName.size() && logicName[0] == '$' && g->Kind == model::kKindCompiled) {
    // A module gate goes to the front of the execution order; the ones this
    // run made before it stay in front of it, so that a pasted chain of
    // blocks runs in the order it had where it was copied.
    if (!(r.frontGate && r.frontLogic == r.logic && model::ge_PlaceAfter(r.logic, g, r.frontGate))) {
      std::uint16_t n = 1;
      model::ge_InsertInOrder(r.logic, g, n);
    }
    r.frontGate = g;
    r.frontLogic = r.logic;
  }
}

// addKind: a built-in gate made from its creation answers, without asking.
void doAddKind(Run& r, const ScriptHead& head, std::string_view line) {
  std::size_t close = line.rfind(')');
  if (close == std::string_view::npos || close < head.args) return;
  std::vector<std::string> args;
  std::size_t pos = head.args;
  for (;;) {
    std::size_t comma = line.find(',', pos);
    if (comma == std::string_view::npos || comma > close) comma = close;
    args.push_back(scr_NoBlanks(line.substr(pos, comma - pos)));
    if (comma == close) break;
    pos = comma + 1;
  }
  if (args.size() < 5 || args[0] != "%STD") return;
  std::uint8_t kind = 0;
  void* type = nullptr;
  if (!model::gt_FindStdModule("%STD", args[1].c_str(), r.logic, kind, type) || !scr_IsKindGate(kind)) return;
  std::vector<int> answers;
  for (std::size_t i = 5; i < args.size(); ++i) answers.push_back(scr_Number(args[i]));
  GateRecord* ref = args[4] == "-" ? nullptr : r.find(args[4]);
  if (ref && !r.holds(r.logic, ref)) ref = nullptr;
  void* sub = nullptr;
  GateRecord* attached = nullptr;
  if (kind == model::kKindReferenceMarker || kind == model::kKindSetMarker) {
    if (!ref) return;
    sub = ref;
  } else if (kind == model::kKindParamVariation) {
    if (!ref) return;
    attached = ref;
  }
  model::CreateParams p;
  p.kind = kind;
  if (!model::gt_CreateParamsAnswered(p, sub, attached, answers)) return;
  auto at = [](int v, int offset) { return int(std::clamp<long long>(0LL + v + offset, -32768, 32767)); };
  const int x = at(scr_Number(args[2]), r.dx), y = at(scr_Number(args[3]), r.dy);
  const std::uint32_t placement = model::AttachPlacement;
  if (attached) model::AttachPlacement = 2;
  // Placed as Insert Block places it (in window positions), without its
  // questions: the answers are the script's.
  if (r.doc) r.doc->CurrentGate = nullptr;
  bool made = de_PlaceGateAt(p, sub, attached, x - ws_ScrollX(), y - ws_ScrollY(), false);
  model::AttachPlacement = placement;
  GateRecord* g = made && r.doc ? r.doc->CurrentGate : nullptr;
  if (!g || !r.holds(r.logic, g)) return;
  gLastCreated = g;
  r.enter(head.name, g);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// setExtra: extra rows of a built-in gate, byte for byte, on the gate and on
// every instance that keeps its own copy; the rows must lie within the gate's.
void doSetExtra(Run& r, std::string_view line, std::size_t pos) {
  GateRecord* g = r.find(scr_Token(line, pos, ','));
  int first = scr_Number(scr_Token(line, pos, ','));
  std::string hex = scr_Token(line, pos, ')');
  if (!g || !scr_IsKindGate(g->Kind) || first < 0 || hex.empty() || hex.size() % 16 != 0) return;
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return;
    bytes[i] = std::uint8_t(hi * 16 + lo);
  }
  const std::size_t rows = bytes.size() / 8;
  if (std::size_t(first) + rows > g->ExtraCount) return;
  std::size_t keptFirst = 0, keptCount = 0;
  scr_KeptExtraBytes(g->Kind, keptFirst, keptCount);
  auto write = [&](double* values, std::size_t slotRows) {
    if (!values || std::size_t(first) + rows > slotRows) return;
    auto* at = reinterpret_cast<std::uint8_t*>(values + first);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::size_t offset = std::size_t(first) * 8 + i;
      if (offset >= keptFirst && offset < keptFirst + keptCount) continue;
      at[i] = bytes[i];
    }
  };
  write(g->Extra, g->ExtraCount);
  LogicRecord* owner = r.holds(r.logic, g) ? r.logic : model::ge_LogicOfGate(g);
  // A constant puts its value on its output at once, as its form does: a
  // pasted constant shows (and saves) the value it carries.
  if (owner)
    model::inst_ForEachList(owner, [&](GateInstance*& head) {
      if (GateInstance* gi = model::inst_Parallel(owner, head, g)) {
        if (gi->ExtraValues != g->Extra) write(gi->ExtraValues, gi->ExtraSlotCount);
        engine::sim_ConstantOutput(g, gi);
      }
    });
}

LogicRecord* findFirstModuleLogic(const model::DocumentRecord* d, const std::string& name) {
  model::ProjectModule* m = d ? d->FirstModule : nullptr;
  for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
    if (scr_LogicBaseName(l) == name) return l;
  return nullptr;
}

void runStatement(Run& r, std::string_view line) {
  ScriptHead head;
  if (line.empty() || !scr_SplitHead(line, head)) return;
  std::size_t pos = head.args;
  const std::string& w = head.word;
  if (w != "setWire") routeWaiting(r);
  if (w == "addGate" || w == "refGate") {
    doAddGate(r, head, line, w == "refGate");
  } else if (w == "addKind") {
    doAddKind(r, head, line);
  } else if (w == "setExtra") {
    doSetExtra(r, line, pos);
  } else if (w == "selectLogic") {
    if (LogicRecord* l = findFirstModuleLogic(r.doc, scr_Token(line, pos, ')'))) {
      r.logic = l;
      if (r.working) r.working->select(l);
    }
  } else if (w == "connectInput") {
    r.noteWired();
    doConnect(r, line, pos);
  } else if (w == "setWire") {
    r.noteWired();
    doSetWire(r, line, pos);
    routeWaiting(r);
  } else if (w == "setText") {
    GateRecord* g = r.find(scr_Token(line, pos, ','));
    int height = scr_Number(scr_Token(line, pos, ','));
    std::string text = scr_RestToken(line, pos, 2);
    if (g && g->Kind == model::kKindText) scr_SetTextBlock(model::ge_LogicOfGate(g), g, height, text);
  } else if (w == "setIOLabel") {
    std::string gn = scr_Token(line, pos, ',');
    std::string label = scr_RestToken(line, pos, 2);
    model::ge_DeleteLogicCalls(r.logic);
    r.purge();
    GateRecord* g = r.find(gn);
    if (g && (g->Kind == model::kKindInput || g->Kind == model::kKindOutput))
      model::gt_SetPortName(model::ge_LogicOfGate(g), g, label);
  } else if (w == "invertInput" || w == "invertOutput") {
    bool input = w == "invertInput";
    GateRecord* g = r.find(scr_Token(line, pos, ','));
    unsigned pin = pinByName(g, scr_Token(line, pos, ')'), input);
    if (g && pin) model::ge_NegatePin(model::ge_LogicOfGate(g), g, pin, input);
  } else if (w == "setINo") {
    doSetInputs(r, line, pos);
  } else if (w == "setPara") {
    doParam(r, line, pos);
  }
  // setGPara: gate types here carry one parameter descriptor list, so a
  // second-list index is always outside it and the statement is skipped.
}

} // namespace

int scr_Execute(WorksheetWindowData* window, EngineEvent*, int x, int y, int source) {
  if (scr_CheckWindowType(window, source) == 9) return 9;
  if (window && window->document) model::CurrentDocument = window->document;
  Run r;
  r.doc = model::CurrentDocument;
  r.logic = currentLevelLogic();
  r.dx = x;
  r.dy = y;
  r.source = source;
  gLastCreated = nullptr;
  if (!r.doc || !r.logic) return 9;
  for (model::ProjectModule* m = r.doc->FirstModule; m; m = m->Next) {
    std::string n(m->Name, strnlen(m->Name, 12));
    if (plat::path::toUpper(n).find(".MDL") != std::string::npos) {
      r.ownModule = n;
      break;
    }
  }
  ScriptBuffer* b = clip_OpenBuffer(1, source == kScriptInternal ? kCarrierInternal : kCarrierClipboard);
  if (!b) return 9;
  {
    WorkingLogic working(r.logic);
    // The calls of the logics the statements change are found once.
    model::InstanceListBatch batch;
    r.working = &working;
    forEachLine(b, [&](std::string_view line) {
      runStatement(r, line);
      return true;
    });
    routeWaiting(r);
    r.working = nullptr;
  }
  clip_CloseBuffer(b);
  // Routes recorded in the script were laid after the connections they
  // branch from: every branch starts on a wire of its net again, naming it.
  for (LogicRecord* l : r.wired) {
    std::set<std::pair<GateRecord*, unsigned>> nets;
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
        const model::InputPin& in = g->Inputs[i];
        if (in.BranchOf && in.Source) nets.emplace(in.Source, in.SourcePin);
      }
    for (auto [source, pin] : nets) model::ge_KeepBranchesOnNet(l, source, pin);
  }
  // The gates the script made or named end their run state (extern call
  // reason 3: no block asks its parameters here), each once.
  std::unordered_set<const GateRecord*> ended;
  for (const auto& [name, gate] : r.names) {
    if (!ended.insert(gate).second) continue;
    hk_EndGateOf(gate, 3);
  }
  if (!r.missing.empty()) {
    std::string text = "Not in this project, not pasted:";
    for (const std::string& m : r.missing) text += "\n" + m;
    model::shell().msg_Notice(text);
  }
  host().requestRedraw();
  return r.names.empty() ? 9 : 0;
}

} // namespace editor
