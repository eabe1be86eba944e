/*
 * Edits the face of a logic (the box its calls are drawn as, with ports placed on the box's edges)
 * and draws that editor. All functions share one state, gState: the logic being edited, a call
 * gate of its own built by fe_FrameInit so the drawing layer can draw the box, the selected port,
 * the mouse and the mode. fe_FaceEditor is a small state machine. In mode 0, a press on a port
 * starts a move (mode 1) and a press on the box's bottom-right corner starts a resize (mode 2),
 * and the next release ends either one. Areas to repaint are collected and also passed to the
 * onRedraw and onDirty hooks.
 */
#include "recorder/faceedit.h"

#include "display/gatedraw.h"
#include "display/gdi.h"
#include "display/view.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "platform/uisink.h"
#include "recorder/recfiles.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace rec {

using disp::Pt16;

namespace {

FaceEditorState gState;

// How high a port's name, drawn beside its point in the pin labels' text
// height, rises above the point's line (sheet units).
constexpr int kLabelRise = 12;

// The character cell of text height 4.
void cell(int& cw, int& ch) {
  // Sets the layer's text height to 4 as a side effect; only the last two outputs are kept as the
  // cell.
  int charW = 0, charH = 0;
  disp::gdi_SetTextHeight(4, &charW, &charH, &cw, &ch);
}

model::PortRow* row(bool input, int n) {
  model::LogicRecord* l = gState.logic;
  // Ports are numbered from 1; a number past the count, or a direction without rows, gives null.
  if (!l || n < 1) return nullptr;
  if (input) return l->InputPorts && n <= l->InputPortCount ? &l->InputPorts[n - 1] : nullptr;
  return l->OutputPorts && n <= l->OutputPortCount ? &l->OutputPorts[n - 1] : nullptr;
}

void redraw(int x, int y, int w, int h) {
  const FeArea a{x, y, w, h};
  gState.redraws.push_back(a);
  if (gState.onRedraw) gState.onRedraw(a);
}

void redrawFace() {
  const model::LogicRecord* l = gState.logic;
  redraw(0, 0, (l ? l->Width : 0) + 350, (l ? l->Height : 0) + 140);
}

void addDirty(int x, int y, int w, int h) {
  const FeArea a{x, y, w, h};
  gState.dirty.push_back(a);
  if (gState.onDirty) gState.onDirty(a);
}

bool atCorner(int x, int y) {
  const model::LogicRecord* l = gState.logic;
  // An exact match: callers snap the point to the 10-unit grid first, and fe_ResizeFace keeps
  // Width and Height on that grid.
  return l && x == kFaceX + l->Width && y == kFaceY + l->Height;
}

// Asks 40020 when a macro gate calls the logic and unlinks the calls on Yes.
bool confirmUnlink(model::LogicRecord* logic) {
  // Without a calling macro gate there is nothing to unlink and no question; No leaves the calls
  // and the face untouched.
  if (!model::ge_FindMacroUser(logic)) return true;
  if (recShowMessage(40020, plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION) != plat::ui::IDYES) return false;
  model::ge_DeleteLogicCalls(logic);
  return true;
}

// Lays out the unplaced ports of one direction: in the order of the ports
// (as the calls number their pins), whichever was taken off last.
void reflow(bool input) {
  model::LogicRecord* l = gState.logic;
  const int count = input ? l->InputPortCount : l->OutputPortCount;
  int cw = 0, ch = 0;
  cell(cw, ch);
  // Only ports with a negative X are stacked, so the unplaced columns must lie below zero for
  // reflow to see them. Each such port takes the next row, so with a cell 6 high the rows are
  // kUnplacedStartY, +16 and +32, and placed ports leave no gaps.
  int y = kUnplacedStartY;
  for (int n = 1; n <= count; ++n)
    if (row(input, n)->X < 0) {
      row(input, n)->Y = std::int16_t(y);
      y += ch + 10;
    }
}

bool startFace(model::LogicRecord* logic) {
  if (!confirmUnlink(logic)) return false;
  model::PortRow* in = nullptr;
  model::PortRow* out = nullptr;
  // A direction with no ports keeps null rows, so a logic without any port gains no rows and still
  // counts as a new face at the next event.
  const bool okIn = logic->InputPortCount == 0 || model::mm_New(in, logic->InputPortCount);
  const bool okOut = okIn && (logic->OutputPortCount == 0 || model::mm_New(out, logic->OutputPortCount));
  // If either allocation fails, the rows already obtained are freed, so the logic is left with
  // neither set.
  if (!okIn || !okOut) {
    if (in) model::mm_Delete(in, logic->InputPortCount);
    if (out) model::mm_Delete(out, logic->OutputPortCount);
    redraw(0, 0, 550, 190);
    return false;
  }
  logic->InputPorts = in;
  logic->OutputPorts = out;
  gState.newFace = false;
  int cw = 0, ch = 0;
  cell(cw, ch);
  // Every port starts unplaced, inputs and outputs in their own columns, stacked the way reflow
  // stacks them.
  for (int n = 0; n < logic->InputPortCount; ++n)
    in[n] = model::PortRow{kUnplacedInputX, std::int16_t(kUnplacedStartY + n * (ch + 10)), model::kPortSlotUnplaced};
  for (int n = 0; n < logic->OutputPortCount; ++n)
    out[n] = model::PortRow{kUnplacedOutputX, std::int16_t(kUnplacedStartY + n * (ch + 10)), model::kPortSlotUnplaced};
  return true;
}

void startResize(int x, int y) {
  gState.mouseShape = 1;
  disp::gdi_SetMouseShape(1);
  gState.state = 2;
  // The snapped corner is kept so that fe_ResizeFace sizes the box by how far the release lies
  // from it.
  gState.startX = x;
  gState.startY = y;
}

void setShape(int s) {
  gState.mouseShape = s;
  disp::gdi_SetMouseShape(s);
}

} // namespace

FaceEditorState& fe_State() { return gState; }

void fe_UnitInit() { gState.state = 0; }

int fe_Snap10(int v) {
  // Rounds to the nearest multiple of 10, with a remainder of 5 going down: 15 gives 10 and 16
  // gives 20. A negative remainder is first moved into 0..9, so -3 gives 0 and -7 gives -10.
  int r = v % 10;
  if (r < 0) r += 10;
  return r <= 5 ? v - r : v - r + 10;
}

void fe_SnapToGrid10(int& x, int& y) {
  x = fe_Snap10(x);
  y = fe_Snap10(y);
}

void fe_FrameInit(model::LogicRecord* logic) {
  gState.logic = logic;
  if (!logic) return;
  // The frame gate's pins point into these vectors, so they must keep their size until
  // fe_FrameDone.
  gState.inputs.assign(logic->InputPortCount, model::InputPin{});
  for (auto& p : gState.inputs) p.Flags = 1;
  gState.outputs.assign(logic->OutputPortCount, model::OutputPin{});
  for (std::size_t i = 0; i < gState.outputs.size(); ++i) {
    gState.outputs[i].Flags = 1;
    gState.outputs[i].FirstElement = std::uint16_t(i + 1);
  }
  model::GateRecord& g = gState.frameGate;
  // Zeroed first so that every field not set below is zero; the gate is then drawn as a call of
  // the logic.
  std::memset(&g, 0, sizeof g);
  g.Kind = model::kKindCall;
  g.X = kFaceX;
  g.Y = kFaceY;
  g.Sub = logic;
  g.InputCount = logic->InputPortCount;
  g.OutputCount = logic->OutputPortCount;
  g.Inputs = gState.inputs.empty() ? nullptr : gState.inputs.data();
  g.Outputs = gState.outputs.empty() ? nullptr : gState.outputs.data();
  g.VectorDimension = 1;
  // A logic with no port rows has no face yet; the first press lays one out through startFace.
  gState.newFace = !logic->InputPorts && !logic->OutputPorts;
}

void fe_FrameDone() {
  gState.inputs.clear();
  gState.outputs.clear();
  std::memset(&gState.frameGate, 0, sizeof gState.frameGate);
}

bool fe_EdgeAtPoint(int x, int y, int& px, int& py, std::uint16_t& side) {
  const model::LogicRecord* l = gState.logic;
  if (!l) return false;
  // The point is made relative to the box, with 3 more taken off y, and snapped, then tested
  // against a band up to 49 units outside each edge. The top and bottom need x strictly inside the
  // width, and the sides need y strictly inside the height, so corners take no port. Example: for
  // a 100 by 60 box, relative (34, -20) snaps to (30, -20) and gives the top edge at (30, 0).
  x -= kFaceX;
  y -= kFaceY + 3;
  fe_SnapToGrid10(x, y);
  const int w = l->Width, h = l->Height;
  if (x > 0 && x < w) {
    if (y >= -49 && y <= 0) {
      px = x, py = 0, side = model::kSideTop;
      return true;
    }
    if (y >= h && y <= h + 49) {
      px = x, py = h, side = model::kSideBottom;
      return true;
    }
  } else if (y > 0 && y < h) {
    if (x >= -49 && x <= 0) {
      px = 0, py = y, side = model::kSideLeft;
      return true;
    }
    if (x >= w && x <= w + 49) {
      px = w, py = y, side = model::kSideRight;
      return true;
    }
  }
  return false;
}

void fe_PortBox(int x, int y, std::uint16_t side, int& bx, int& by, int& bw, int& bh) {
  int cw = 0, ch = 0;
  cell(cw, ch);
  // Left: the box reaches 7 cells left of the point and is 8 cells wide. Right: it starts 3 units
  // left of the point. Top and bottom: it stands upright, one cell across and 8 cells long,
  // reaching 7 cells above the point for the top and running down from it for the bottom.
  switch (side) {
  case model::kSideLeft: bx = x - 7 * cw, by = y - 2, bw = cw * 8, bh = ch; break;
  case model::kSideBottom: bx = x - 4, by = y - 2, bw = ch, bh = cw * 8; break;
  case model::kSideTop: bx = x - 4, by = y - 7 * cw, bw = ch, bh = cw * 8; break;
  default: bx = x - 3, by = y - 2, bw = cw * 8, bh = ch; break;
  }
  // A name beside its point stands on the point's line (its text rises from
  // there, kLabelRise high): the box reaches up over the name, so that a
  // press on the name takes the port as a press on its mark does.
  if (side != model::kSideTop && side != model::kSideBottom) {
    by -= kLabelRise;
    bh += kLabelRise;
  }
}

bool fe_PortAtPoint(int& bx, int& by, int& bw, int& bh) {
  const model::LogicRecord* l = gState.logic;
  if (!l) return false;
  // Inputs are tried before outputs, and the first box holding the mouse wins and sets the
  // selection that fe_SetPort and fe_PlacePort act on. On a miss, the box outputs hold the last
  // box tried, if any.
  for (int pass = 0; pass < 2; ++pass) {
    const bool input = pass == 0;
    const int count = input ? l->InputPortCount : l->OutputPortCount;
    for (int n = 1; n <= count; ++n) {
      const model::PortRow* r = row(input, n);
      if (!r) continue;
      fe_PortBox(r->X + kFaceX, r->Y + kFaceY, r->Slot, bx, by, bw, bh);
      if (gState.mouseX >= bx && gState.mouseX < bx + bw && gState.mouseY >= by && gState.mouseY < by + bh) {
        gState.selected = n;
        gState.selectedInput = input;
        return true;
      }
    }
  }
  return false;
}

void fe_SetPort(bool place, int x, int y, std::uint16_t side) {
  model::PortRow* r = row(gState.selectedInput, gState.selected);
  if (!r) return;
  if (place) {
    r->X = std::int16_t(x);
    r->Y = std::int16_t(y);
    r->Slot = side;
    // Reflow runs after placing too, since the placed port leaves the list and the ports below it
    // close up.
    reflow(gState.selectedInput);
  } else {
    r->Slot = model::kPortSlotUnplaced;
    r->X = std::int16_t(gState.selectedInput ? kUnplacedInputX : kUnplacedOutputX);
    reflow(gState.selectedInput);
  }
}

void fe_PlacePort(model::LogicRecord* logic, int x, int y) {
  if (!logic || gState.newFace) return;
  model::PortRow* r = row(gState.selectedInput, gState.selected);
  if (!r) return;
  int cw = 0, ch = 0;
  cell(cw, ch);
  // The release point is shifted by the scroll and by half a character cell before it is tested.
  x += gState.scrollX + cw / 2;
  y += gState.scrollY + ch / 2;
  const int oldX = r->X + kFaceX, oldY = r->Y + kFaceY;
  // Left of the double line that fe_DrawEditor draws at 146/147 lies the port list, and dropping
  // there takes the port off the box.
  if (x < 147) {
    fe_SetPort(false, 0, 0, 0);
  } else {
    int px = 0, py = 0;
    std::uint16_t side = 0;
    if (!fe_EdgeAtPoint(x, y, px, py, side)) return;
    // A point already held by a placed port of either direction refuses the drop, including the
    // port's own place, and nothing is marked dirty.
    for (int pass = 0; pass < 2; ++pass) {
      const bool input = pass == 0;
      const int count = input ? logic->InputPortCount : logic->OutputPortCount;
      for (int n = 1; n <= count; ++n) {
        const model::PortRow* o = row(input, n);
        if (o && o->X == px && o->Y == py && o->Slot != model::kPortSlotUnplaced) return;   // occupied
      }
    }
    fe_SetPort(true, px, py, side);
  }
  // An 80 by 80 area around both the old place and the new one is marked, so both are repainted.
  addDirty(oldX - 40, oldY - 40, 80, 80);
  addDirty(r->X + kFaceX - 40, r->Y + kFaceY - 40, 80, 80);
}

void fe_ResizeFace(model::LogicRecord* logic, int x, int y) {
  if (!logic) return;
  x += gState.scrollX;
  y += gState.scrollY;
  // The size grows by how far the release lies from the press: Width 100, start x 300 and release
  // x 337 give 137, which snaps to 140. The result is at least 20 and at most 30000.
  int w = std::max(20, logic->Width - gState.startX + x);
  int h = std::max(20, logic->Height - gState.startY + y);
  logic->Width = std::int16_t(std::min(fe_Snap10(w), 30000));
  logic->Height = std::int16_t(std::min(fe_Snap10(h), 30000));
  // The ports on the right and bottom edges move with them; a port whose
  // place along its edge the box no longer has goes back into the list, so
  // that no port (and no pin of a call) is left beside the box.
  for (int pass = 0; pass < 2; ++pass) {
    const bool input = pass == 0;
    model::PortRow* rows = input ? logic->InputPorts : logic->OutputPorts;
    const int count = input ? logic->InputPortCount : logic->OutputPortCount;
    bool off = false;
    for (int n = 0; rows && n < count; ++n) {
      model::PortRow& r = rows[n];
      if (r.Slot == model::kSideRight) r.X = logic->Width;
      if (r.Slot == model::kSideBottom) r.Y = logic->Height;
      const bool leftOrRight = r.Slot == model::kSideLeft || r.Slot == model::kSideRight;
      const bool topOrBottom = r.Slot == model::kSideTop || r.Slot == model::kSideBottom;
      if ((leftOrRight && !(r.Y > 0 && r.Y < logic->Height)) || (topOrBottom && !(r.X > 0 && r.X < logic->Width))) {
        r.Slot = model::kPortSlotUnplaced;
        r.X = std::int16_t(input ? kUnplacedInputX : kUnplacedOutputX);
        off = true;
      }
    }
    // Reflow reaches the rows through gState.logic, so it can only rearrange the list of the logic
    // being edited.
    if (off && gState.logic == logic) reflow(input);
  }
  redrawFace();
}

void fe_FaceEditor(model::LogicRecord* logic, FeEvent event, int x, int y) {
  if (!logic) return;
  if (gState.logic != logic) fe_FrameInit(logic);
  gState.mouseX = x;
  gState.mouseY = y;
  const bool release = event == FeEvent::Release;
  const bool press = event == FeEvent::Press;
  const bool command = event == FeEvent::Command;
  if (gState.state == 1) {
    // Only a release below the top edge (y > 0) ends a move; every other event is ignored while
    // the port is held.
    if (release && y > 0) {
      fe_PlacePort(logic, x, y);
      setShape(14);
      gState.state = 0;
      redrawFace();
    }
    return;
  }
  if (gState.state == 2) {
    if (release && y > 0) {
      // Redrawn before resizing so that the area of the old size is repainted too; fe_ResizeFace
      // then redraws the new one.
      redrawFace();
      fe_ResizeFace(logic, x, y);
      setShape(14);
      gState.state = 0;
    }
    return;
  }
  // Recomputed from the rows at every idle event rather than taken from fe_FrameInit.
  gState.newFace = !logic->InputPorts && !logic->OutputPorts;
  if (gState.newFace) {
    // Without a face, only a press or commands 1041 and 1042 act, and each lays out a fresh face
    // through startFace, which may ask to unlink calls. Command 1042 stops there; the others start
    // a resize when the snapped point lies on the new box's corner.
    if (!(press || (command && (x == 1041 || x == 1042)))) return;
    if (!startFace(logic)) return;
    if (command && x == 1042) {
      redraw(0, 0, 550, 190);
      return;
    }
    int sx = command ? x : x, sy = y;
    fe_SnapToGrid10(sx, sy);
    if (atCorner(sx, sy)) startResize(sx, sy);
    else redraw(0, 0, 550, 190);
    return;
  }
  // With a face in place, command 1041 does nothing; a press or command 1042 picks a port at the
  // mouse, or else a corner for resizing.
  if (command && x == 1041) return;
  if (!(press || (command && x == 1042))) return;
  int bx = 0, by = 0, bw = 0, bh = 0;
  if (!fe_PortAtPoint(bx, by, bw, bh)) {
    int sx = x, sy = y;
    fe_SnapToGrid10(sx, sy);
    if (!atCorner(sx, sy)) return;
    // The calls of a used subprogram are made again with the new box when
    // the resize ends (by the editor's release), as for a port moved on the
    // face: the question is whether to change it, not to delete the calls.
    if (model::ge_FindMacroUser(logic) &&
        recShowMessage(40021, plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION) != plat::ui::IDYES)
      return;
    startResize(sx, sy);
    return;
  }
  // The question is asked only for a port whose hit box starts at x 156 or beyond; No keeps the
  // editor in mode 0.
  if (bx >= 156 && model::ge_FindMacroUser(logic) &&
      recShowMessage(40021, plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION) != plat::ui::IDYES)
    return;
  // Mode 1 holds the selected port until a release places it or takes it off the box.
  setShape(15);
  gState.state = 1;
}

// ---- drawing ----

void fe_DrawEdgeTick(std::uint16_t side) {
  const model::LogicRecord* l = gState.logic;
  if (!l) return;
  const int w = l->Width, h = l->Height;
  auto tick = [](int x1, int y1, int x2, int y2) {
    const Pt16 p[2] = {Pt16{std::int16_t(x1), std::int16_t(y1)}, Pt16{std::int16_t(x2), std::int16_t(y2)}};
    disp::gdi_Polyline(2, p);
  };
  // Ticks are 10 units apart and 3 long, pointing outward, and run from 10 past one corner to
  // before the other: a width of 40 gives ticks at 10, 20 and 30.
  if (side == model::kSideTop || side == model::kSideBottom) {
    const int y = side == model::kSideTop ? kFaceY : kFaceY + h;
    const int d = side == model::kSideTop ? -3 : 3;
    for (int x = kFaceX + 10; x < kFaceX + w; x += 10) tick(x, y, x, y + d);
  } else {
    const int x = side == model::kSideLeft ? kFaceX : kFaceX + w;
    const int d = side == model::kSideLeft ? -3 : 3;
    for (int y = kFaceY + 10; y < kFaceY + h; y += 10) tick(x, y, x + d, y);
  }
}

void fe_DrawGrid() {
  const disp::DrawView& v = disp::currentView();
  std::vector<Pt16> pts;
  const int top = v.viewY + 30, bottom = v.viewY + v.viewH;
  const int left = v.viewX, right = v.viewX + v.viewW;
  for (int y = top; y < bottom; y += 5) {
    const int step = (y - top) % 50 == 0 ? 5 : 50;
    int x = (left + 49) / 50 * 50;
    for (; x < right; x += step) {
      pts.push_back(Pt16{std::int16_t(x - v.scrollX), std::int16_t(y - v.scrollY)});
      // Markers are sent in batches of 100 points, so the buffer never grows past one batch.
      if (pts.size() == 100) {
        disp::gdi_Markers(100, pts.data());
        pts.clear();
      }
    }
  }
  if (!pts.empty()) disp::gdi_Markers(int(pts.size()), pts.data());
}

void fe_DrawEditor(model::LogicRecord* logic) {
  if (!logic) return;
  fe_FrameInit(logic);
  // Every port shows its label: those on the box and those left of it.
  disp::DrawView& v = disp::currentView();
  // The grid fills this window and the texts stand by the layer's cells, as
  // on a sheet, whatever was drawn before.
  disp::vw_SetVisibleRect(v);
  disp::vw_DeriveTextMetrics(v);
  // Saved here and restored before returning, so forcing the labels on leaves the view's own
  // settings as they were.
  gState.savedPinLabels = v.showPinLabels;
  gState.savedLeftPinLabels = v.showLeftPinLabels;
  v.showPinLabels = true;
  v.showLeftPinLabels = true;
  disp::gdi_SetWriteMode(1);
  disp::gdi_SetLineColor(1);
  auto line = [](int x1, int y1, int x2, int y2) {
    const Pt16 p[2] = {Pt16{std::int16_t(x1), std::int16_t(y1)}, Pt16{std::int16_t(x2), std::int16_t(y2)}};
    disp::gdi_Polyline(2, p);
  };
  const int sx = gState.scrollX, sy = gState.scrollY;
  // The double line at y 30/31 closes the title row. The double line at x 146/147 bounds the port
  // list and is the same 147 that fe_PlacePort takes as the list's edge. The single line at 70
  // splits the list into the two titled columns.
  line(0 - sx, 30 - sy, v.viewW + 1000 - sx, 30 - sy);
  line(0 - sx, 31 - sy, v.viewW + 1000 - sx, 31 - sy);
  line(146 - sx, 10 - sy, 146 - sx, v.viewH + 1000 - sy);
  line(147 - sx, 10 - sy, 147 - sx, v.viewH + 1000 - sy);
  line(70 - sx, 10 - sy, 70 - sx, v.viewH + 1000 - sy);
  disp::gd_DrawGate(&gState.frameGate, nullptr, 0);
  // A new face has no ports yet, and its edges get no ticks.
  if (!gState.newFace)
    for (std::uint16_t side = 1; side <= 4; ++side) fe_DrawEdgeTick(side);
  int cw = 0, ch = 0, charW = 0, charH = 0;
  disp::gdi_SetTextHeight(13, &charW, &charH, &cw, &ch);
  // The column titles: language strings 10 and 11, at most 29 characters.
  auto title = [](int number) {
    return gState.languageText ? gState.languageText(number).substr(0, 29) : std::string();
  };
  disp::gdi_Text(14 - sx, 20 - sy, title(10));
  disp::gdi_Text(78 - sx, 20 - sy, title(11));
  // Two one-blank cells on the title row, drawn opaque (the write mode 4
  // asked for one of them is none the drawing layer takes).
  disp::gdi_Text(400 - sx, 20 - sy, " ");
  disp::gdi_Text(200 - sx, 20 - sy, " ");
  disp::gdi_SetWriteMode(1);
  fe_DrawGrid();
  v.showPinLabels = gState.savedPinLabels;
  v.showLeftPinLabels = gState.savedLeftPinLabels;
  // Clears the vectors the frame gate's pins point into and zeroes the gate; gState.logic stays
  // set.
  fe_FrameDone();
}

} // namespace rec
