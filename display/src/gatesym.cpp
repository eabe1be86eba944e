/*
 * Draws the symbol of one gate in a logic diagram. gs_DrawGateKind shifts the gate's position by
 * the view's scroll and sizes its box with gs_BoxSize. It then draws the fill and frame (or a
 * rounded box or a diamond for a few kinds), the input bars, the kind's polylines from
 * symbolShapes, the text from gs_SymbolText and the pin letters, and finally the frame again on
 * top. Subprogram gates (kind 0) go to subprogramBody instead, steered by flag bits of their
 * sub-logic record. All output goes through the vdi_/gdi_ layer, whose line colour, fill colour
 * and text height are shared state, so each step sets what it needs and line colour 1 is restored
 * at the end.
 */
#include "display/gatesym.h"

#include "display/dib.h"
#include "display/vdi.h"
#include "model/geometry.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace disp {

using model::GateRecord;
using model::LogicRecord;

namespace {

// Integer point in box-relative units, not yet clamped to 16 bits.
struct Pt {
  int x, y;
};

// Clamps both coordinates with model::clamp16, so positions that have grown past the 16-bit range
// after scrolling or offsetting still fit a Pt16.
Pt16 p16(int x, int y) {
  return Pt16{model::clamp16(x), model::clamp16(y)};
}

// Translates every point by (ox, oy), clamps it and draws the result as one polyline; a list with
// fewer than two points, such as the empty shape, draws nothing.
void poly(const std::vector<Pt>& pts, int ox, int oy) {
  if (pts.size() < 2) return;
  std::vector<Pt16> out;
  out.reserve(pts.size());
  for (auto p : pts) out.push_back(p16(ox + p.x, oy + p.y));
  vdi_Polyline(0, static_cast<int>(out.size()), out.data());
}

// A two-point polyline in absolute coordinates (offset 0, 0).
void line(int x1, int y1, int x2, int y2) { poly({{x1, y1}, {x2, y2}}, 0, 0); }

bool mirrored(const GateRecord* g) { return g->Flags & model::kGateMirrored; }

// A VectorDimension of 0 counts as one value, so the divisions by this count in drawPinNotes never
// divide by zero.
int valueCount(const GateRecord* g) { return g->VectorDimension ? g->VectorDimension : 1; }

// The special line symbols, as polylines in box coordinates.
using Shape = std::vector<Pt>;
const Shape kTimer{{9, 18}, {9, 23}, {30, 23}, {30, 18}};
const Shape kPulse{{9, 25}, {16, 25}, {16, 13}, {23, 13}, {23, 25}, {30, 25}};
const Shape kSquareWave{{4, 25}, {10, 25}, {10, 13}, {16, 13}, {16, 25}, {22, 25},
                        {22, 13}, {28, 13}, {28, 25}, {34, 25}, {34, 13}};
const Shape kFanA{{2, 2}, {9, 15}, {3, 27}, {2, 27}, {9, 14}, {3, 2}};
const Shape kFanB{{27, 2}, {20, 15}, {26, 27}, {27, 27}, {20, 14}, {26, 2}};
const Shape kRootSign{{3, 15}, {9, 15}, {14, 30}, {20, 12}, {34, 12}};
const Shape kChevron{{2, 2}, {10, 10}, {17, 3}, {17, 2}, {9, 10}, {2, 3}};
const Shape kDoubleDiagonal{{29, 0}, {0, 29}, {1, 29}, {29, 1}};
const Shape kHystSwitch{{3, 30}, {25, 30}, {25, 10}, {36, 10}, {15, 10}, {15, 30}};
const Shape kLimitation{{3, 30}, {10, 30}, {30, 10}, {36, 10}};
const Shape kDeadBand{{3, 30}, {13, 20}, {27, 20}, {36, 11}};
const Shape kInitialLoad{{11, 36}, {20, 27}, {20, 13}, {30, 3}};
const Shape kHysteresis{{5, 30}, {20, 15}, {30, 15}, {35, 10}, {20, 25}, {10, 25}};
const Shape kWave{{10, 24}, {16, 18}, {28, 30}, {34, 24}};
const Shape kDelayStep{{18, 24}, {18, 12}, {36, 12}};
const Shape kRamp{{10, 24}, {20, 14}, {36, 14}};

// Axis crosses for the curve symbols: axesA puts its origin near the lower left at (10, 24), axesB
// centres it at (20, 20).
std::vector<Shape> axesA() { return {{{3, 24}, {36, 24}}, {{10, 10}, {10, 30}}}; }
std::vector<Shape> axesB() { return {{{3, 20}, {36, 20}}, {{20, 3}, {20, 36}}}; }
// Four thin vertical strokes from y 20 to 37, starting at x = 34, or at x = 2 when mirrored so the
// comb moves to the other side.
Shape comb(bool mir) {
  int a = mir ? 2 : 34;
  return {{a, 20}, {a, 37}, {a + 1, 37}, {a + 1, 20}, {a + 2, 20}, {a + 2, 37}, {a + 3, 37}, {a + 3, 20}};
}
// A triangle pointing into the box at height v on the left edge, or on the right edge measured
// from width w when mirrored; for w = 50, v = 25 mirrored it gives (49,21), (41,25), (49,29).
Shape clockMark(int v, int w, bool mir) {
  if (mir) return {{w - 1, v - 4}, {w - 9, v}, {w - 1, v + 4}};
  return {{0, v - 4}, {8, v}, {0, v + 4}};
}

// Returns the kind's polylines in box coordinates; kinds not listed get an empty list, so nothing
// extra is drawn. w is used only to place mirrored clock marks.
std::vector<Shape> symbolShapes(const GateRecord* g, int w) {
  const bool mir = mirrored(g);
  // Takes the axis list by value and appends the curve, so the axes are drawn first and the curve
  // over them.
  auto with = [](std::vector<Shape> a, const Shape& s) {
    a.push_back(s);
    return a;
  };
  switch (g->Kind) {
    case 4: case 5: return {kTimer};
    case 6: return {kPulse};
    case 7: return {kSquareWave};
    case 8: return {comb(mir), {{0, 20}, {39, 20}}};
    case 9: {
      // The horizontal line starts after the 8-unit clock mark on the left; when mirrored the mark
      // is at the right edge, so the line starts at 0.
      int b = mir ? 0 : 8;
      return {comb(mir), clockMark(20, w, mir), {{b, 20}, {b + 31, 20}}};
    }
    case 10: return with(axesA(), kDelayStep);
    case 11: case 22: return {clockMark(25, w, mir)};
    case 12: return {mir ? Shape{{34, 0}, {34, 49}} : Shape{{15, 0}, {15, 49}}};
    // Kind 15 uses the mirror image of kind 14's fan, and the two swap when the gate is mirrored.
    case 14: return {mir ? kFanB : kFanA};
    case 15: return {mir ? kFanA : kFanB};
    case 16: case 17: case 18: case 19: case 20: case 21: return {kDoubleDiagonal};
    case 39: case 86: return {kRootSign};
    case 42: return with(axesA(), kRamp);
    case 44: case 45: return {kChevron};
    case 53: case 68: return {clockMark(20, w, mir)};
    case 57: return with(axesB(), kHystSwitch);
    case 58: return with(axesB(), kLimitation);
    case 59: return with(axesB(), kDeadBand);
    case 60: return with(axesB(), kInitialLoad);
    case 67: return with(axesB(), kHysteresis);
    case 69: return with(axesA(), kWave);
    case 84: return {clockMark(10, w, mir)};
    default: return {};
  }
}

// A pin letter placed at (dx, dy) from the box origin; when the gate is mirrored a mirroredDx of 0
// or more replaces dx.
struct Note {
  const char* text;
  int dx, dy;
  int mirroredDx;  // -1: the same x when mirrored
};

// Returns the fixed pin letters of a kind, or an empty list for every other kind.
std::vector<Note> pinNotes(unsigned kind) {
  switch (kind) {
    case 4: return {{"R", 16, 36, -1}, {"t", 6, 16, -1}, {"0", 27, 16, -1}};
    case 5: return {{"R", 16, 36, -1}, {"0", 6, 16, -1}, {"t", 27, 16, -1}};
    case 6: case 7: return {{"R", 16, 36, -1}};
    case 8: return {{"S", 4, 13, 28}, {"R", 4, 33, 28}, {"C", 16, 36, -1}};
    case 9: return {{"J", 4, 13, 28}, {"K", 4, 33, 28}, {"C", 16, 36, -1}, {"P", 21, 9, -1}};
    case 11:
      return {{"V", 4, 15, 38}, {"UD", 4, 41, 30}, {"O", 38, 15, 4}, {"0", 38, 28, 4},
              {"OV", 30, 41, 4}, {"C", 21, 46, -1}, {"P", 21, 9, -1}};
    case 12:
      return {{"1", 5, 15, 37}, {"2", 5, 41, 37}, {"1>2", 20, 15, 4}, {"1=2", 20, 28, 4}, {"1<2", 20, 41, 4}};
    case 13: return {{"I", 4, 15, 38}, {"E", 4, 41, 38}, {"A", 21, 46, -1}, {"RW", 18, 9, -1}, {"O", 38, 15, 4}};
    case 14: case 15: return {{"A", 11, 26, -1}};
    case 22:
      return {{"I", 4, 15, 38}, {"SI", 4, 41, 30}, {"L", 21, 46, -1}, {"><", 17, 9, -1},
              {"O", 38, 15, 4}, {"SO", 30, 41, 4}};
    case 38: return {{"2", 24, 10, -1}};
    case 39: return {{"2", 6, 10, -1}, {"X", 24, 30, -1}};
    case 41: return {{"Y", 24, 10, -1}};
    case 86: return {{"Y", 6, 10, -1}, {"X", 24, 30, -1}};
    default: return {};
  }
}

// Converter letters: input side at (6, 12), output side at (17, 24), swapped when mirrored.
bool converterLetters(unsigned kind, const char*& in, const char*& out) {
  // Sets both pointers to string literals and returns true only for kinds 16 to 21; for any other
  // kind it leaves them untouched and returns false.
  switch (kind) {
    case 16: in = "D"; out = "B"; return true;
    case 17: in = "B"; out = "D"; return true;
    case 18: in = "D"; out = "A"; return true;
    case 19: in = "A"; out = "D"; return true;
    case 20: in = "V"; out = "A"; return true;
    case 21: in = "A"; out = "V"; return true;
    default: return false;
  }
}

// Only the side effect on the current text height is kept; the metrics written into th are
// discarded.
void setTextHeight(int h) {
  TextHeight th;
  vdi_SetTextHeight(th, h);
}

// Draws the small pin letters, the branch labels of kind 65, the converter letters and the order
// number, in the view's small text height, all relative to the box origin (x, y).
void drawPinNotes(const GateRecord* g, int x, int y) {
  const bool mir = mirrored(g);
  const DrawView& v = currentView();
  setTextHeight(v.smallTextHeight);
  // Each note's point is its baseline: placed by the font's own ascent, a
  // small note stays inside the box, below its top edge.
  for (const Note& n : pinNotes(g->Kind)) {
    // Uses the mirrored x only when the note gives one; -1 keeps dx on both sides.
    int dx = mir && n.mirroredDx >= 0 ? n.mirroredDx : n.dx;
    gdi_TextAtBaseline(x + dx, y + n.dy, n.text);
  }
  // The decision diamond's two branch labels trade sides when mirrored; the right-hand label sits
  // at x + 55 or x + 63 depending on which text it is.
  if (g->Kind == 65) {
    if (mir) {
      gdi_TextAtBaseline(x + 10, y + 46, "=1");
      gdi_TextAtBaseline(x + 63, y + 46, "?");
    } else {
      gdi_TextAtBaseline(x + 10, y + 46, "?");
      gdi_TextAtBaseline(x + 55, y + 46, "=1");
    }
    gdi_TextAtBaseline(x + 32, y + 65, "=0");
  }
  const char* in = nullptr;
  const char* out = nullptr;
  if (converterLetters(g->Kind, in, out)) {
    gdi_TextAtBaseline(x + 6, y + 12, mir ? out : in);
    gdi_TextAtBaseline(x + 17, y + 24, mir ? in : out);
  }
  // Order numbers of the integrating and polynomial kinds.
  int number = -1000;
  int s = g->StateCount, vc = valueCount(g);
  switch (g->Kind) {
    // Order numbers come from the state count per value: kind 28 with StateCount 7 and one value
    // gives (7 - 1) / 1 - 2 = 4, and kind 29 with StateCount 3 gives 3.
    case 28: case 78: number = (s - 1) / vc - 2; break;
    case 29: number = (s - 1) / vc + 1; break;
    case 72: number = (s - 1) / vc - 1; break;
    case 54: number = vc; break;
    default: break;
  }
  // Only 0 to 19 are drawn; two-digit numbers move 4 units left, so 12 starts at x + 21 instead of
  // x + 25.
  if (number >= 0 && number <= 19) {
    int nx = x + (g->Kind == 78 ? 30 : 25), ny = y + 30;
    std::string text = std::to_string(number);
    if (number >= 10) nx -= 4;
    gdi_TextAtBaseline(nx, ny, text);
  }
}

// The filled box and its frame (single or double outline).
void boxAndFrame(const GateRecord* g, int x, int y, int w, int h, bool frameOnly) {
  // Closed five-point outline whose last point repeats the first; the far corner is x + w - 1, so
  // the box covers exactly w by h pixels.
  std::vector<Pt16> box{p16(x, y), p16(x + w - 1, y), p16(x + w - 1, y + h - 1), p16(x, y + h - 1), p16(x, y)};
  if (!frameOnly) {
    gdi_SetFillColor(0);
    vdi_FillArea(0, 5, box.data());
  }
  int color = 1;
  // Input and output kinds take their frame colour from the signal type of their first pin; every
  // other kind keeps colour 1.
  if (g->Kind == model::kKindInput && g->OutputCount > 0) color = gs_PinColor(g->Outputs[0].Type);
  if (g->Kind == model::kKindOutput && g->InputCount > 0) color = gs_PinColor(g->Inputs[0].Type);
  gdi_SetLineColor(color);
  const unsigned k = g->Kind;
  // These kinds get a single outline; all others get the double one.
  bool single = (k >= 46 && k <= 53) || k == 68 || (k >= 81 && k <= 84);
  if (single) {
    vdi_Polyline(0, 5, box.data());
  } else {
    // Appends the rectangle one pixel inside and draws both outlines as a single 10-point
    // polyline, which also joins (x, y) to the inner start (x, y + 1).
    std::vector<Pt16> dbl = box;
    for (Pt16 p : {p16(x, y + 1), p16(x + w - 2, y + 1), p16(x + w - 2, y + h - 2), p16(x + 1, y + h - 2),
                   p16(x + 1, y)})
      dbl.push_back(p);
    vdi_Polyline(0, 10, dbl.data());
  }
}

// A bar of `lines` vertical lines at the side starting at bx (stepping by
// `step` toward the nearer edge), from y0 for `len` units.
void bar(int bx, int step, int lines, int y0, int len) {
  // Each line is 1 unit from the one before, so bx = x + 2 with step -1 covers x + 2, x + 1 and x.
  for (int i = 0; i < lines; ++i) line(bx + i * step, y0, bx + i * step, y0 + len);
}

// Draws the thick line along the input side, and the extra output bar of kinds 15, 16 and 20; the
// bars lengthen and extend past the box when there are many pins.
void inputBars(const GateRecord* g, int x, int y, int w, int h) {
  const unsigned k = g->Kind;
  // These kinds have no bars at all.
  if (k == 63 || k == 64 || k == 65 || k == 52 || k == 82 || k == 66) return;
  const bool mir = mirrored(g);
  // Inputs are on the left and outputs on the right; mirroring swaps the sides and the step, so
  // each bar still thickens toward its own outer edge.
  const int inX = mir ? x + w - 3 : x + 2, inStep = mir ? 1 : -1;
  const int outX = mir ? x + 2 : x + w - 3, outStep = mir ? -1 : 1;
  const int n = g->InputCount;
  // Kind 14 leaves one of its inputs out of the bar length.
  int counted = k == 14 ? n - 1 : n;
  if ((k == 1 || k == 2 || k == 3 || k == 14 || k == 17 || k == 21) && counted > 3) {
    // Beyond 3 inputs the bar grows 10 units per input and stays centred: counted = 5 starts at y
    // - 10 and runs 50 units, 10 past each end of the 30-unit box.
    bar(inX, inStep, 3, y - (counted - 3) * 5, counted * 10);
  } else if ((k == 25 || k == 26 || k == 61 || k == 79 || k == 80) && n > 4) {
    // Same for these kinds, whose threshold is 4 inputs: n = 6 starts at y - 10 and runs 60 units
    // over a 40-unit box.
    bar(inX, inStep, 3, y - (n - 4) * 5, n * 10);
    if (k == 61) {
      // Kind 61 also gets two horizontal lines at y + 38 and y + 39, with the bar's offset and
      // length applied along x.
      line(x - (n - 4) * 5, y + 38, x - (n - 4) * 5 + n * 10, y + 38);
      line(x - (n - 4) * 5, y + 39, x - (n - 4) * 5 + n * 10, y + 39);
    }
  } else if ((k >= 46 && k <= 51) || k == 53 || k == 68 || k == 81 || k == 83 || k == 84) {
    bar(inX, inStep, 2, y, h - 1);
  } else {
    bar(inX, inStep, 1, y, h - 1);
  }
  const int outs = g->OutputCount;
  // Output bars exist only for kinds 15, 16 and 20 with more than 3 outputs, sized like the input
  // bars.
  if ((k == 15 || k == 16 || k == 20) && outs > 3) bar(outX, outStep, 2, y - (outs - 3) * 5, outs * 10);
}

// The subprogram's flag bits choose the body: 0x4000 a picture, otherwise 0x800 a bevelled panel,
// otherwise 0x1000 the plain gate box. 0x2000 adds the symbol lines and pin letters, and 0x1000
// redraws the frame over everything at the end.
void subprogramBody(const GateRecord* g, int x, int y, int w, int h) {
  const LogicRecord* sub = model::subLogic(g);
  if (!sub) return;
  const std::uint16_t f = sub->Flags;
  if (f & 0x4000) {
    // The picture named in the subprogram, from the project's picture folder.
    char name[13] = {};
    // Copies 12 bytes into a 13-byte buffer, so the name is terminated even when Text1 fills all
    // 12.
    std::memcpy(name, sub->Text1, 12);
    const DrawView& v = currentView();
    // Skips the picture when the name or the view's picture folder is empty; a null handle from
    // dib_CachedIn draws nothing.
    if (name[0] && !v.bitmapDir.empty()) {
      if (DibHandle pic = dib_CachedIn(v.bitmapDir, name)) drw_DrawDib(pic, x, y, w, h);
    }
  } else if (f & 0x800) {
    // Bevel width is 1/16 of the smaller side, e.g. 2 for a 40 by 80 box.
    int d = std::min(w, h) / 16;
    gdi_SetFillColor(9);
    Pt16 a = p16(x, y), b = p16(x + w, y + h);
    gdi_FillRect(a, b);
    gdi_SetFillColor(8);
    // The lower-right L-shaped bevel is filled with colour 8, then the upper-left inner edge is
    // drawn in colour 0 and the outer outline in colour 1.
    std::vector<Pt16> bevel{p16(x, y + h), p16(x + w, y + h), p16(x + w, y), p16(x + w - d, y + d),
                            p16(x + w - d, y + h - d), p16(x + d, y + h - d), p16(x, y + h)};
    vdi_FillArea(0, static_cast<int>(bevel.size()), bevel.data());
    gdi_SetLineColor(0);
    poly({{x + d, y + h - d}, {x + d, y + d}, {x + w - d, y + d}}, 0, 0);
    gdi_SetLineColor(1);
    poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}, 0, 0);
    // Fill colour goes back to 0, which later box fills expect.
    gdi_SetFillColor(0);
  } else if (f & 0x1000) {
    boxAndFrame(g, x, y, w, h, false);
  }
  if (f & 0x2000) {
    for (const Shape& s : symbolShapes(g, w)) poly(s, x, y);
    drawPinNotes(g, x, y);
  }
  // Frame-only pass so the frame lies over the symbol lines and letters.
  if (f & 0x1000) boxAndFrame(g, x, y, w, h, true);
}

} // namespace

// Maps signal types 20, 21, 22, 23, 25 and 26 to colour indices; any other type, 24 included, gets
// colour 1.
int gs_PinColor(model::PinSignalType t) {
  switch (t) {
    case 20: return 3;
    case 21: return 11;
    case 22: return 4;
    case 23: return 7;
    case 25: return 5;
    case 26: return 13;
    default: return 1;
  }
}

// An empty string means the kind has no symbol text; gs_DrawGateKind then skips the text step.
std::string gs_SymbolText(unsigned kind) {
  switch (kind) {
    case 1: return "&";
    case 2: return ">=1";
    case 3: return "=1";
    case 13: return "MEM";
    case 23: return "+";
    case 24: return "*";
    case 25: return "SUM";
    case 26: return "MUL";
    case 27: return "DIV";
    case 28: return "I";
    case 29: return "D";
    case 30: return "SIN";
    case 31: return "COS";
    case 32: return "TAN";
    case 33: return "ASN";
    case 34: return "ACS";
    case 35: return "ATN";
    case 36: return "LN";
    case 37: return "LOG";
    case 38: return "X";
    case 40: return "EXP";
    case 41: return "X";
    case 43: return "RAN";
    case 54: return "P";
    case 55: return "VSU";
    case 56: return "VMU";
    case 61: return "PAV";
    case 63: return "START";
    case 64: return "STOP";
    case 70: return "S";
    case 71: return "T";
    case 72: return "S";
    case 73: return "FG";
    case 74: return "ABS";
    case 75: return "SIG";
    case 76: return "SPL";
    case 77: return "S&H";
    case 78: return "IL";
    case 79: return "MIN";
    case 80: return "MAX";
    case 85: return "E";
    case 87: return "GL";
    default: return "";
  }
}

// Box width and height in view units per kind, 40 by 40 unless listed. Kind 0 takes its size from
// the sub-logic record, or 40 by 40 without one.
BoxSize gs_BoxSize(const GateRecord* g) {
  const unsigned k = g->Kind;
  // With no pins, the first pin's type counts as 1.
  auto inType = [&] { return g->InputCount ? int(g->Inputs[0].Type) : 1; };
  auto outType = [&] { return g->OutputCount ? int(g->Outputs[0].Type) : 1; };
  switch (k) {
    case 0: {
      const LogicRecord* sub = model::subLogic(g);
      return sub ? BoxSize{sub->Width, sub->Height} : BoxSize{40, 40};
    }
    case 1: case 2: case 3: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21:
    case 23: case 24:
      return {30, 30};
    case 11: case 12: case 13: case 22: return {50, 50};
    case 44: case 45: case 46: case 49: case 70: case 71: case 85: return {20, 20};
    // Width grows with the pin's type: type 3 gives 3 * 10 + 5 = 35.
    case 47: return {inType() * 10 + 5, 20};
    // Height grows 12 units per value: 2 values give 3 * 12 - 5 = 31.
    case 48: case 51: return {90, (valueCount(g) + 1) * 12 - 5};
    case 50: return {outType() * 10 + 5, 20};
    // Kind 52's height and the widths of kinds 81 to 84 come from the gate's first extra word.
    case 52: return {10, model::gg_ExtraWord(g, 0)};
    case 53: case 68: return {100, 40};
    case 62: case 65: return {80, 80};
    case 63: case 64: return {80, 30};
    case 81: case 82: case 83: case 84: return {model::gg_ExtraWord(g, 0), 20};
    // Ten units per output plus one, e.g. 4 outputs give 50.
    case 88: return {30, (g->OutputCount + 1) * 10};
    case 89: return {30, (g->InputCount + 1) * 10};
    default: return {40, 40};
  }
}

void gs_UnitInit() {}

// Draws one gate at its scrolled position; a null gate draws nothing.
void gs_DrawGateKind(const GateRecord* g) {
  if (!g) return;
  const DrawView& v = currentView();
  const int x = g->X - v.scrollX, y = g->Y - v.scrollY;
  const BoxSize box = gs_BoxSize(g);
  const int w = box.w, h = box.h;
  gdi_SetLineWidth(1);
  setTextHeight(v.defaultTextHeight);
  const unsigned k = g->Kind;
  // These kinds all have 20 by 20 boxes, so they use the small text height.
  if (k == 44 || k == 45 || k == 46 || k == 49 || k == 70 || k == 71 || k == 85) setTextHeight(v.smallTextHeight);

  // Subprograms draw only their body and return early, leaving line colour 1 as every other path
  // does.
  if (k == 0) {
    subprogramBody(g, x, y, w, h);
    gdi_SetLineColor(1);
    return;
  }
  // Box, frame and bars.
  if (k == 63 || k == 64) {
    // START and STOP boxes: two rounded rectangles, the second one pixel inside the first,
    // matching their 80 by 30 size.
    vdi_RfBox(0, VdiRect{model::clamp16(x), model::clamp16(y), model::clamp16(x + 79), model::clamp16(y + 29)});
    vdi_RoundBox(0, VdiRect{model::clamp16(x + 1), model::clamp16(y + 1), model::clamp16(x + 78),
                            model::clamp16(y + 28)});
  } else if (k == 65) {
    gdi_SetFillColor(0);
    // The decision diamond has its corners at the edge midpoints of the 80 by 80 box; the five
    // points shifted by one pixel make a double outline in a single 10-point polyline.
    std::vector<Pt16> d1{p16(x + 40, y), p16(x + 79, y + 39), p16(x + 39, y + 79), p16(x, y + 40), p16(x + 40, y)};
    vdi_FillArea(0, 5, d1.data());
    std::vector<Pt16> dd = d1;
    for (Pt16 p : {p16(x + 39, y), p16(x + 79, y + 40), p16(x + 40, y + 79), p16(x, y + 39), p16(x + 39, y)})
      dd.push_back(p);
    gdi_SetLineColor(1);
    vdi_Polyline(0, 10, dd.data());
  } else if (k != model::kKindText) {
    boxAndFrame(g, x, y, w, h, false);
    inputBars(g, x, y, w, h);
  }
  // Special line symbol.
  for (const Shape& s : symbolShapes(g, w)) poly(s, x, y);
  // Symbol text.
  std::string sym = gs_SymbolText(k);
  if (!sym.empty()) {
    // At x + 5 in the height chosen above. Two departures keep the text
    // readable: a text that would run into the right-hand frame takes the next
    // smaller class, and the Memory's "MEM", which at x + 5 would cover its
    // "I" and "E" letters, is centred between the letter columns.
    static constexpr int kClassHeight[4] = {9, 12, 20, 24};
    const bool betweenLetters = k == 13;
    // Width available to the text: w - 8 normally, and for "MEM" in its 50-wide box 24 units
    // between the letter columns.
    const int room = betweenLetters ? w - 26 : w - 8;
    TextHeight th;
    // The four heights fall into classes 0 to 3 of gdi_SetTextHeight (9, 12, 20, 24), so indexing
    // with textClass reselects the current class and fills th with its metrics.
    vdi_SetTextHeight(th, kClassHeight[gdi_Attributes().textClass]);  // the height chosen above
    // Steps down one class at a time while the text is wider than room; class 0 is the floor, even
    // if the text still does not fit.
    for (int cls = gdi_Attributes().textClass; cls > 0 && gdi_TextWidth(sym) > room; --cls)
      vdi_SetTextHeight(th, kClassHeight[cls - 1]);
    // "MEM" is centred across the whole box: a 20-wide text in a 50-wide box starts at x + 15.
    const int tx = betweenLetters ? x + (w - gdi_TextWidth(sym)) / 2 : x + 5;
    // Vertically centred with the cell height of the last class chosen, relative to the view's
    // baseline offset.
    vdi_Text(0, tx, y + v.baseline - 5 + (h - th.cellHeight) / 2, sym);
  }
  // Pin annotation texts.
  drawPinNotes(g, x, y);
  // The frame once more on top.
  if (k != model::kKindText && k != 63 && k != 64 && k != 65) boxAndFrame(g, x, y, w, h, true);
  // Leaves line colour 1 for the next caller.
  gdi_SetLineColor(1);
}

} // namespace disp
