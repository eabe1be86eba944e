/*
 * Wraps a drawing device in one process-wide State. Callers bind a device and window
 * (gdi_BeginPaint, gdi_GetWindowDc or gdi_SetCurrent), set pen, fill, font, zoom and text
 * attributes, then draw with 16-bit point lists that are scaled into a 32-bit scratch buffer and
 * handed to the Device. Pens, brushes and fonts are built lazily as optional specs indexed by
 * their attributes, counted in GdiCounts, and fonts are dropped whenever zoom, print scale or
 * rotation changes their size. Every drawing call returns without effect while no device and
 * window are bound. gdi_SetMouseShape turns shape numbers into cursor ids and help contexts
 * through the ShellHooks.
 */
#include "display/gdi.h"

#include "model/services.h"
#include "platform/uisink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace disp {

namespace {

// Indices 0 and 2..23; index 1 (and every index the table does not name) is
// the default colour, black.
constexpr Rgb kDefaultColor{0, 0, 0};
constexpr std::array<Rgb, 23> kColorTable{{
    {255, 255, 255}, {255, 0, 0}, {0, 128, 0},   {0, 0, 128},   {0, 128, 128}, {255, 255, 0},
    {128, 0, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
    {0, 255, 255},   {220, 220, 0}, {255, 0, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
    {255, 0, 0},     {0, 255, 0},   {0, 0, 255},   {255, 0, 0},   {0, 255, 0},
}};

// Pen style for line types 0 to 6; gdi_SelectPen uses it only for the two thinnest widths.
constexpr PenStyle kLineStyles[7] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot,
                                     PenStyle::Dash,  PenStyle::DashDotDot, PenStyle::Null};
// Font height and character-cell height per text class 0 to 3; the cell width used elsewhere is
// half the cell height.
constexpr int kFontHeights[4] = {10, 12, 18, 24};
constexpr int kCellHeights[4] = {10, 12, 19, 24};

struct State {
  Device* dc = nullptr;
  DrawWindow* window = nullptr;
  int lineType = 0, widthIndex = 0, lineColor = 1, fillColor = 0;
  int startEnd = 0, endEnd = 0;
  int textClass = 1, rotation = 0, mouseShape = -1, textWidthLimit = -1, writeMode = 1;
  // One cached pen per (type, width index, colour), at index (type * 6 + widthIndex) * kColors +
  // color.
  std::array<std::optional<PenSpec>, 7 * 6 * kColors> pens;
  std::array<std::optional<Rgb>, kColors> brushes;
  std::array<std::optional<FontSpec>, 4> fonts;
  std::array<FontSpec, 4> templates;
  float zoom = 1.0f;
  // Scale ratios applied only while scaling is true; otherwise coordinates pass through unchanged.
  int xNum = 1000, xDen = 1000, yNum = 1000, yDen = 1000;
  bool scaling = false;
  std::array<P32, kScratchPoints> scratch;
  GdiCounts counts;
  ShellHooks* hooks = nullptr;
  int previousHelp = 0;
  bool haveCursor = false;
  std::function<void(int)> message;

  // Font templates: pitch and family 0x41 for classes 0 to 2 and 0x42 for class 3, with escapement
  // and orientation following the current rotation.
  State() { resetTemplates(); }
  void resetTemplates() {
    for (int i = 0; i < 4; ++i) {
      FontSpec f;
      f.height = kFontHeights[i];
      f.escapement = f.orientation = rotation;
      f.pitchAndFamily = i < 3 ? 0x41 : 0x42;
      templates[i] = f;
    }
  }
};

// Created on first use and shared by every gdi_ call.
State& st() {
  static State s;
  return s;
}

// A handler set with gdi_SetMessageHandler takes the message id; without one the shell shows it in
// an OK box with an exclamation icon.
void showMessage(int id) {
  auto& s = st();
  if (s.message) {
    s.message(id);
    return;
  }
  // Without a handler of the program's the model's shell services show it
  // (the text is the message table's, not the layer's).
  model::shell().bind_SW50_CallMBWithID(id, plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
}

bool canDraw() { return st().dc != nullptr && st().window != nullptr; }

// Copies and scales a point list into the scratch list; false (message 50035)
// when it does not fit.
bool toScratch(int count, const Pt16* pts) {
  // Lists longer than the scratch buffer are refused with message 50035 and nothing is copied.
  if (count > kScratchPoints) {
    showMessage(50035);
    return false;
  }
  auto& s = st();
  for (int i = 0; i < count; ++i) s.scratch[i] = P32{gdi_ScaleX(pts[i].x), gdi_ScaleY(pts[i].y)};
  return true;
}

// Filled triangle 6 units long and 4 wide with its tip at (x, y), pointing away from the segment:
// direction 0 (segment runs right) points left.
void arrowHead(int x, int y, int dir) {
  Pt16 p[4];
  auto mk = [](int px, int py) { return Pt16{static_cast<std::int16_t>(px), static_cast<std::int16_t>(py)}; };
  switch (dir) {
    case 0: p[0] = mk(x + 6, y - 2); p[1] = mk(x, y); p[2] = mk(x + 6, y + 2); break;
    case 1: p[0] = mk(x - 6, y - 2); p[1] = mk(x, y); p[2] = mk(x - 6, y + 2); break;
    case 2: p[0] = mk(x - 2, y + 6); p[1] = mk(x, y); p[2] = mk(x + 2, y + 6); break;
    default: p[0] = mk(x - 2, y - 6); p[1] = mk(x, y); p[2] = mk(x + 2, y - 6); break;
  }
  // Repeats the first point to close the triangle.
  p[3] = p[0];
  auto& s = st();
  // The head is filled in the line colour; the fill colour is restored afterwards.
  int fill = s.fillColor;
  gdi_SetFillColor(s.lineColor);
  gdi_FillArea(4, p);
  gdi_SetFillColor(fill);
}

// Direction of the segment that runs on from a towards b; -1 when not axis-parallel.
int direction(Pt16 a, Pt16 b) {
  if (a.y == b.y && b.x > a.x) return 0;
  if (a.y == b.y && b.x < a.x) return 1;
  if (a.x == b.x && b.y > a.y) return 2;
  if (a.x == b.x && b.y < a.y) return 3;
  return -1;
}

} // namespace

void gdi_SetShellHooks(ShellHooks* hooks) { st().hooks = hooks; }
void gdi_SetMessageHandler(std::function<void(int)> handler) { st().message = std::move(handler); }

void gdi_SetCurrent(Device* device, DrawWindow* window) {
  st().dc = device;
  st().window = window;
}
Device* gdi_CurrentDevice() { return st().dc; }
DrawWindow* gdi_CurrentWindow() { return st().window; }

// Replaces the whole state, including the bound device, the caches and the zoom, while keeping the
// shell hooks and the message handler.
void gdi_ResetAll() {
  auto hooks = st().hooks;
  auto message = st().message;
  st() = State();
  st().hooks = hooks;
  st().message = message;
}

GdiCounts gdi_Counts() { return st().counts; }

// Multiplies in 64 bits and rounds half away from zero: (7, 1, 2) gives (7 + 1) / 2 = 4 and (-7,
// 1, 2) gives -4. A zero divisor or a result outside 32 bits returns -1.
int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long half = std::llabs(static_cast<long long>(c)) / 2;
  long long q = ((p < 0) != (c < 0)) ? (p - (c < 0 ? -half : half)) / c : (p + (c < 0 ? -half : half)) / c;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

int gdi_ScaleX(int v) { return st().scaling ? mulDiv(v, st().xNum, st().xDen) : v; }
int gdi_ScaleY(int v) { return st().scaling ? mulDiv(v, st().yNum, st().yDen) : v; }

Rgb gdi_ColorIndexToRgb(int color) {
  // Colour 0 is entry 0 and colours 2 to 23 are entry color - 1; colour 1 and every out-of-range
  // index give black.
  if (color == 0) return kColorTable[0];
  if (color >= 2 && color <= 23) return kColorTable[color - 1];
  return kDefaultColor;
}

// Clamps the width index to at most 5; a colour outside 0..23, a type outside 0..6 or a negative
// width returns 1 and changes nothing. On success it builds the pen once per slot, records type,
// width and colour, and selects the pen when a device is bound.
int gdi_SelectPen(int type, int widthIndex, int color) {
  auto& s = st();
  if (widthIndex > 5) widthIndex = 5;
  if (color < 0 || color > 23 || type < 0 || type > 6 || widthIndex < 0) return 1;
  auto& slot = s.pens[(type * 6 + widthIndex) * kColors + color];
  if (!slot) {
    PenSpec p;
    p.color = gdi_ColorIndexToRgb(color);
    // Pen width is index + 1; wider pens (index 2 and up) are always solid.
    p.width = widthIndex + 1;
    p.style = widthIndex <= 1 ? kLineStyles[type] : PenStyle::Solid;
    slot = p;
    ++s.counts.pens;
  }
  s.lineType = type;
  s.widthIndex = widthIndex;
  s.lineColor = color;
  if (s.dc) s.dc->setPen(*slot);
  return 0;
}

int gdi_SetLineType(int type) { return gdi_SelectPen(type, st().widthIndex, st().lineColor); }
// Width is 1-based here: gdi_SetLineWidth(1) selects index 0.
int gdi_SetLineWidth(int width) { return gdi_SelectPen(st().lineType, width - 1, st().lineColor); }
int gdi_SetLineColor(int color) { return gdi_SelectPen(st().lineType, st().widthIndex, color); }

void gdi_SetLineEnds(int startStyle, int endStyle) {
  st().startEnd = startStyle;
  st().endEnd = endStyle;
}

// Same caching as pens, one brush per colour 0 to 23; out of range returns 1.
int gdi_SetFillColor(int color) {
  auto& s = st();
  if (color < 0 || color > 23) return 1;
  auto& slot = s.brushes[color];
  if (!slot) {
    slot = gdi_ColorIndexToRgb(color);
    ++s.counts.brushes;
  }
  s.fillColor = color;
  if (s.dc) s.dc->setBrush(*slot);
  return 0;
}

// Mode 1 draws text opaque and mode 2 transparent; any other mode, or no bound device, returns 1.
int gdi_SetWriteMode(int mode) {
  auto& s = st();
  if ((mode != 1 && mode != 2) || !s.dc) return 1;
  s.writeMode = mode;
  s.dc->setOpaqueText(mode == 1);
  return 0;
}

// A class outside 0..3 becomes 1. Without a device only the class is recorded; with one, the font
// is built from the template at the scaled height and selected, returning 1.
int gdi_SelectFont(int cls) {
  auto& s = st();
  if (cls < 0 || cls > 3) cls = 1;
  if (!s.dc) {
    s.textClass = cls;
    return 0;
  }
  if (!s.fonts[cls]) {
    FontSpec f = s.templates[cls];
    f.height = kFontHeights[cls];
    if (s.scaling) f.height = mulDiv(f.height, s.yNum, s.yDen);
    // A scaled height of 0 or less (including -1 from mulDiv) leaves the font unbuilt and the
    // class unchanged, returning 0.
    if (f.height <= 0) return 0;
    s.fonts[cls] = f;
    ++s.counts.fonts;
  }
  s.textClass = cls;
  s.dc->setFont(*s.fonts[cls]);
  return 1;
}

void gdi_SetTextHeight(int height, int* charWidth, int* charHeight, int* cellWidth, int* cellHeight) {
  // Below 10 is class 0, 10 to 12 class 1, 13 to 20 class 2, above 20 class 3; height 16 reports a
  // character height of 18, cell height 19, widths 9.
  int cls = height < 10 ? 0 : height <= 12 ? 1 : height <= 20 ? 2 : 3;
  if (charHeight) *charHeight = kFontHeights[cls];
  if (charWidth) *charWidth = kFontHeights[cls] / 2;
  if (cellHeight) *cellHeight = kCellHeights[cls];
  if (cellWidth) *cellWidth = kCellHeights[cls] / 2;
  st().textClass = cls;
  gdi_SelectFont(cls);
}

// Rotation is in tenths of a degree; a change drops the cached fonts, rewrites the templates and
// reselects the current class at the new angle.
void gdi_SetTextRotation(int tenths) {
  auto& s = st();
  if (tenths == s.rotation) return;
  s.rotation = tenths;
  gdi_DeleteFonts();
  for (auto& t : s.templates) t.escapement = t.orientation = tenths;
  gdi_SelectFont(s.textClass);
}

void gdi_ApplyTextColor(int color) {
  if (st().dc) st().dc->setTextColor(gdi_ColorIndexToRgb(color));
}

void gdi_SetZoom(const float* zoomPtr) {
  if (!zoomPtr) return;
  auto& s = st();
  float z = *zoomPtr;
  // The negated test also catches NaN, which becomes 0.3.
  if (!(z >= 0.3f)) z = 0.3f;  // also NaN
  if (z > 10.0f) z = 10.0f;
  // Cached fonts are sized for the old scale, so a new zoom drops them.
  if (z != s.zoom) gdi_DeleteFonts();
  s.zoom = z;
  // Zoom 1.5 gives ratios 1500/1000; zooms between 0.98 and 1.02 are stored but drawn unscaled.
  s.xNum = s.yNum = static_cast<int>(z * 1000.0f);
  s.xDen = s.yDen = 1000;
  s.scaling = z < 0.98f || z > 1.02f;
}

float gdi_GetZoom() { return st().zoom; }

bool gdi_ClientSize(int& w, int& h) {
  const DrawWindow* win = st().window;
  return win && win->clientSize(w, h);
}

// Zero denominators are ignored; otherwise scaling is switched on even for 1:1 ratios, until
// gdi_SetZoom replaces them.
void gdi_SetPrintScale(int xNum, int xDen, int yNum, int yDen) {
  auto& s = st();
  if (xDen == 0 || yDen == 0) return;
  gdi_DeleteFonts();
  s.xNum = xNum;
  s.xDen = xDen;
  s.yNum = yNum;
  s.yDen = yDen;
  s.scaling = true;
}

// Returns the previous shape. Asking for the current shape returns at once; shapes outside 0..33,
// or no hooks, are recorded without touching the cursor.
int gdi_SetMouseShape(int shape) {
  auto& s = st();
  if (shape == s.mouseShape) return s.mouseShape;
  int previous = s.mouseShape;
  s.mouseShape = shape;
  if (shape < 0 || shape > 33 || !s.hooks) return previous;
  ShellHooks& h = *s.hooks;
  // Saves the current help context before switching, so shape 2 can tell that a context was set
  // earlier.
  auto help = [&](int ctx) {
    s.previousHelp = h.helpContext();
    h.setHelpContext(ctx);
  };
  int cursor = 0;
  bool change = true;
  switch (shape) {
    case 0: cursor = 104; break;
    case 1:
    case 23:
      // Shapes 1 and 23 need a window with window data; cursor 0 then marks that no cursor of this
      // layer is active.
      if (!s.window || !s.window->hasWindowData()) return previous;
      cursor = 0;
      help(s.window->windowKind() == 6 ? 621 : 613);
      break;
    case 2:
      // While the shell is busy shape 2 shows cursor 112; otherwise the arrow, restoring help
      // context 603 if one had been saved.
      if (h.busy()) {
        cursor = 112;
      } else {
        cursor = kCursorArrow;
        if (s.window && s.previousHelp) help(603);
      }
      break;
    case 3: cursor = kCursorUpArrow; break;
    case 4: cursor = kCursorIBeam; break;
    case 5: cursor = kCursorWait; break;
    case 6: cursor = kCursor32641; break;
    case 7: cursor = kCursorSizeNESW; break;
    case 8: cursor = kCursorSizeWE; break;
    case 9: cursor = kCursorSizeNWSE; break;
    case 10: cursor = kCursorSizeNS; break;
    case 11: cursor = 105; help(614); break;
    case 12: cursor = 106; help(615); break;
    case 13: cursor = kCursorSizeAll; break;
    case 14: cursor = 107; break;
    case 15: cursor = 108; break;
    case 16: cursor = 109; help(611); break;
    case 17: cursor = 111; help(612); break;
    case 18: cursor = 110; help(612); break;
    case 19: cursor = 112; break;
    case 20:
      cursor = kCursorArrow;
      if (h.helpContext() != 616) help(616);
      break;
    case 21: cursor = 114; help(610); break;
    case 22: cursor = 115; help(617); break;
    case 24:
    // These shapes are recorded but keep the current cursor.
    case 27: change = false; break;
    case 25: cursor = 117; help(623); break;
    case 26: cursor = 116; help(623); break;
    case 28: cursor = 118; help(622); break;
    case 29: cursor = 119; help(622); break;
    case 30: cursor = 120; help(624); break;
    case 31: cursor = 121; help(625); break;
    case 32: cursor = 107; help(626); break;
    case 33: cursor = 103; help(627); break;
    default: change = false; break;
  }
  if (change) {
    h.setCursor(cursor);
    // haveCursor tells gdi_DeletePenCache whether to put the arrow back.
    s.haveCursor = cursor != 0;
  }
  return previous;
}

int gdi_GetMouseShape() { return st().mouseShape; }

// Zero or negative widths switch truncation off.
void gdi_SetTextWidthLimit(int width) { st().textWidthLimit = width <= 0 ? -1 : width; }

// Reapplies pen, font class 1, fill colour 0 and opaque text to a newly bound device.
void gdi_ResetAttributes() {
  auto& s = st();
  gdi_SelectPen(s.lineType, s.widthIndex, s.lineColor);
  gdi_SelectFont(1);
  gdi_SetFillColor(0);
  gdi_SetWriteMode(1);
}

void gdi_DeleteFonts() {
  for (auto& f : st().fonts) f.reset();
}

// Drops every cached pen, brush and font, and puts back the arrow cursor if this layer had set
// one.
void gdi_DeletePenCache() {
  auto& s = st();
  for (auto& p : s.pens) p.reset();
  for (auto& b : s.brushes) b.reset();
  gdi_DeleteFonts();
  if (s.hooks && s.haveCursor) s.hooks->setCursor(kCursorArrow);
  s.haveCursor = false;
}

GdiAttributes gdi_Attributes() {
  auto& s = st();
  return {s.lineType, s.widthIndex, s.lineColor, s.fillColor, s.startEnd, s.endEnd, s.textClass,
          s.rotation, s.mouseShape, s.textWidthLimit, s.writeMode, s.scaling};
}

// Returns the point at angle tenths (in tenths of a degree, normalised to 0..3599) on the square
// of half-side r around (x, y), not on a circle; screen y grows downward. 0 gives (x + r, y), 450
// about (x + r, y - r), and -900 becomes 2700, about (x, y + r).
P32 gdi_ArcPoint(int x, int y, int r, int tenths) {
  tenths %= 3600;
  if (tenths < 0) tenths += 3600;
  const double a = tenths / 1800.0 * 3.14159;
  auto t = [r](double v) { return static_cast<int>(std::tan(v) * r); };
  if (tenths < 450) return {x + r, y - t(a)};
  if (tenths < 900) return {x + t(1.570795 - a), y - r};
  if (tenths < 1350) return {x - t(a - 1.570795), y - r};
  if (tenths < 1800) return {x - r, y - t(3.14159 - a)};
  if (tenths < 2250) return {x - r, y + t(a - 3.14159)};
  if (tenths < 2700) return {x - t(4.712385 - a), y + r};
  if (tenths < 3150) return {x + t(a - 4.712385), y + r};
  return {x + r, y + t(6.28318 - a)};
}

// Draws arrowheads for line-end style 1 at whichever end has an axis-parallel segment, then the
// polyline.
void gdi_Polyline(int count, const Pt16* pts) {
  if (!canDraw() || count <= 0 || !pts) return;
  if (count > kScratchPoints) {
    showMessage(50035);
    return;
  }
  auto& s = st();
  // The arrowheads go through gdi_FillArea, which overwrites the scratch buffer, so they must be
  // drawn before the polyline's points are copied there.
  if (count >= 2) {
    if (s.startEnd == 1) {
      int d = direction(pts[0], pts[1]);
      if (d >= 0) arrowHead(pts[0].x, pts[0].y, d);
    }
    if (s.endEnd == 1) {
      int d = direction(pts[count - 1], pts[count - 2]);
      if (d >= 0) arrowHead(pts[count - 1].x, pts[count - 1].y, d);
    }
  }
  if (!toScratch(count, pts)) return;
  s.dc->polyline(s.scratch.data(), count);
}

// Plots one black pixel per point, with line type 2 and width 1 meanwhile; width is index + 1
// because gdi_SetLineWidth takes the 1-based width.
void gdi_Markers(int count, const Pt16* pts) {
  if (!canDraw() || count <= 0 || !pts) return;
  auto& s = st();
  int type = s.lineType, width = s.widthIndex + 1;
  gdi_SetLineType(2);
  gdi_SetLineWidth(1);
  if (toScratch(count, pts))
    for (int i = 0; i < count; ++i) s.dc->setPixel(s.scratch[i].x, s.scratch[i].y, kDefaultColor);
  gdi_SetLineType(type);
  gdi_SetLineWidth(width);
}

// The polygon's outline is drawn in the fill colour, and the line colour is restored afterwards.
void gdi_FillArea(int count, const Pt16* pts) {
  if (!canDraw() || count <= 0 || !pts) return;
  if (count > kScratchPoints) {
    showMessage(50035);
    return;
  }
  auto& s = st();
  int line = s.lineColor;
  gdi_SetLineColor(s.fillColor);
  if (toScratch(count, pts)) s.dc->polygon(s.scratch.data(), count);
  gdi_SetLineColor(line);
}

// Rectangle outlined in the fill colour, like gdi_FillArea.
void gdi_Bar(Pt16 a, Pt16 b) {
  if (!canDraw()) return;
  auto& s = st();
  int line = s.lineColor;
  gdi_SetLineColor(s.fillColor);
  s.dc->rectangle(gdi_ScaleX(a.x), gdi_ScaleY(a.y), gdi_ScaleX(b.x), gdi_ScaleY(b.y));
  gdi_SetLineColor(line);
}

void gdi_FillRect(Pt16 a, Pt16 b) {
  if (!canDraw()) return;
  st().dc->fillRect(gdi_ScaleX(a.x), gdi_ScaleY(a.y), gdi_ScaleX(b.x), gdi_ScaleY(b.y));
}

void gdi_Circle(int x, int y, int radius) {
  if (!canDraw()) return;
  // The radius is scaled with the x ratio only.
  int cx = gdi_ScaleX(x), cy = gdi_ScaleY(y), r = gdi_ScaleX(radius);
  st().dc->ellipse(cx - r, cy - r, cx + r, cy + r);
}

void gdi_Ellipse(int x, int y, int rx, int ry) {
  if (!canDraw()) return;
  int cx = gdi_ScaleX(x), cy = gdi_ScaleY(y), a = gdi_ScaleX(rx), b = gdi_ScaleY(ry);
  st().dc->ellipse(cx - a, cy - b, cx + a, cy + b);
}

namespace {
// The start and end points lie on the square around the larger radius; the device draws between
// the rays through them within the bounding ellipse.
void arcOrPie(bool pie, int x, int y, int rx, int ry, int start, int end) {
  if (!canDraw()) return;
  int cx = gdi_ScaleX(x), cy = gdi_ScaleY(y), a = gdi_ScaleX(rx), b = gdi_ScaleY(ry);
  int r = std::max(a, b);
  P32 s = gdi_ArcPoint(cx, cy, r, start), e = gdi_ArcPoint(cx, cy, r, end);
  if (pie)
    st().dc->pie(cx - a, cy - b, cx + a, cy + b, s, e);
  else
    st().dc->arc(cx - a, cy - b, cx + a, cy + b, s, e);
}
} // namespace

void gdi_Arc(int x, int y, int rx, int ry, int start, int end) { arcOrPie(false, x, y, rx, ry, start, end); }
void gdi_PieSlice(int x, int y, int rx, int ry, int start, int end) { arcOrPie(true, x, y, rx, ry, start, end); }
// Circular forms with one radius for both axes.
void gdi_ArcIfEnabled(int x, int y, int radius, int start, int end) { gdi_Arc(x, y, radius, radius, start, end); }
void gdi_PieIfEnabled(int x, int y, int radius, int start, int end) {
  gdi_PieSlice(x, y, radius, radius, start, end);
}

void gdi_RoundedBox(Pt16 a, Pt16 b) {
  if (!canDraw()) return;
  int x1 = gdi_ScaleX(a.x), y1 = gdi_ScaleY(a.y), x2 = gdi_ScaleX(b.x), y2 = gdi_ScaleY(b.y);
  // Corner rounding is a quarter of the scaled width and height.
  st().dc->roundRect(x1, y1, x2, y2, (x2 - x1) / 4, (y2 - y1) / 4);
}

// Four edges stopping h short of each corner plus four quarter arcs of diameter d; for 0..80 by
// 0..40, d = min(20, 10) = 10 and h = 5.
void gdi_RoundedFrame(Pt16 a, Pt16 b) {
  if (!canDraw()) return;
  Device& dc = *st().dc;
  int x1 = gdi_ScaleX(a.x), y1 = gdi_ScaleY(a.y), x2 = gdi_ScaleX(b.x), y2 = gdi_ScaleY(b.y);
  int d = std::min((x2 - x1) / 4, (y2 - y1) / 4);
  int h = d / 2;
  auto line = [&](int ax, int ay, int bx, int by) {
    P32 p[2] = {{ax, ay}, {bx, by}};
    dc.polyline(p, 2);
  };
  line(x1 + h, y1, x2 - h, y1);
  line(x2, y1 + h, x2, y2 - h);
  line(x2 - h, y2, x1 + h, y2);
  line(x1, y2 - h, x1, y1 + h);
  // Quarter arcs, counterclockwise from the end of one edge to the start of the next.
  dc.arc(x2 - d, y1, x2, y1 + d, {x2, y1 + h}, {x2 - h, y1});          // top right
  dc.arc(x1, y1, x1 + d, y1 + d, {x1 + h, y1}, {x1, y1 + h});          // top left
  dc.arc(x1, y2 - d, x1 + d, y2, {x1, y2 - h}, {x1 + h, y2});          // bottom left
  dc.arc(x2 - d, y2 - d, x2, y2, {x2 - h, y2}, {x2, y2 - h});          // bottom right
}

// Moves y up by 12 unscaled units before scaling. With a width limit, text too wide for it is cut
// and ends in "...".
void gdi_Text(int x, int y, const std::string& text) {
  if (!canDraw()) return;
  auto& s = st();
  int px = gdi_ScaleX(x), py = gdi_ScaleY(y - 12);
  if (s.textWidthLimit <= 0 || text.empty()) {
    s.dc->textOut(px, py, text);
    return;
  }
  int limit = gdi_ScaleX(s.textWidthLimit);
  int wW = std::max(1, s.dc->textWidth("W"));
  int wDots = s.dc->textWidth("...");
  int len = static_cast<int>(text.size());
  // Starting prefix length estimated from the width of "W": limit 100, "..." 12 and "W" 10 give 88
  // / 10 - 1 = 7.
  int n = std::clamp((limit - wDots) / wW - 1, 0, std::max(0, len - 1));
  int remembered = n;
  bool stopped = false;
  // Measures prefixes up to len - 2 characters; the first one wider than the limit stops the loop
  // and the remembered prefix plus "..." is drawn, otherwise the whole text is.
  for (int k = n; k <= len - 2; ++k) {
    int w = s.dc->textWidth(text.substr(0, k));
    if (w > limit) {
      stopped = true;
      break;
    }
    if (w + wDots < limit) remembered = k;
  }
  if (stopped)
    s.dc->textOut(px, py, text.substr(0, remembered) + "...");
  else
    s.dc->textOut(px, py, text);
}

// The last two arguments are ignored.
void gdi_JustifiedText(int x, int y, const std::string& text, int, int) { gdi_Text(x, y, text); }

// y is the baseline: the font's ascent in device units is subtracted from the scaled y.
void gdi_TextAtBaseline(int x, int y, const std::string& text) {
  if (!canDraw() || text.empty()) return;
  auto& s = st();
  int ascent = s.dc->textAscent();
  // Without the device's metrics: the ascent of a usual face, 4/5 of the cell.
  if (ascent < 0) ascent = gdi_ScaleY(kFontHeights[s.textClass]) * 4 / 5;
  s.dc->textOut(gdi_ScaleX(x), gdi_ScaleY(y) - ascent, text);
}

// Corners may come in any order; they are sorted before scaling.
void gdi_ClipInside(Pt16 a, Pt16 b) {
  if (!canDraw()) return;
  const int l = gdi_ScaleX(std::min(a.x, b.x)), r = gdi_ScaleX(std::max(a.x, b.x));
  const int t = gdi_ScaleY(std::min(a.y, b.y)), bt = gdi_ScaleY(std::max(a.y, b.y));
  // A frame's line is one pixel wide at every zoom: the inside begins one
  // pixel in from it.
  st().dc->setClip(true, l + 1, t + 1, std::max(l + 1, r), std::max(t + 1, bt));
}

void gdi_ClipOff() {
  if (canDraw()) st().dc->setClip(false, 0, 0, 0, 0);
}

// Returns width in unscaled units: the device width divided back by the x ratio. Without a device
// or a built font it estimates half a cell per character, e.g. "SUM" at class 1 is 3 * 6 = 18.
int gdi_TextWidth(const std::string& text) {
  auto& s = st();
  if (!s.dc || !s.fonts[s.textClass])
    return static_cast<int>(text.size()) * (kCellHeights[s.textClass] / 2);
  const int w = s.dc->textWidth(text);
  return s.scaling && s.xNum > 0 ? mulDiv(w, s.xDen, s.xNum) : w;
}

// Fills from (x, y) outward until the border colour's RGB is reached.
void gdi_FloodFill(int x, int y, int borderColor) {
  if (!canDraw()) return;
  st().dc->floodFill(gdi_ScaleX(x), gdi_ScaleY(y), gdi_ColorIndexToRgb(borderColor));
}

// Only pictogram ids 0 to 6 are drawn.
void gdi_DrawPictogram(int x, int y, int id) {
  if (!canDraw() || id < 0 || id > 6) return;
  st().dc->drawPictogram(gdi_ScaleX(x), gdi_ScaleY(y), id);
}

// Binds the window's paint device and resets attributes; returns 0, leaving the binding unchanged,
// when the window has no device.
int gdi_BeginPaint(DrawWindow* window) {
  if (!window) return 0;
  Device* d = window->beginPaint();
  if (!d) return 0;
  gdi_SetCurrent(d, window);
  gdi_ResetAttributes();
  return 1;
}

// Resets attributes before ending the paint, then unbinds device and window.
void gdi_EndPaint() {
  auto& s = st();
  if (!s.window) return;
  gdi_ResetAttributes();
  s.window->endPaint();
  gdi_SetCurrent(nullptr, nullptr);
}

int gdi_GetWindowDc(DrawWindow* window) {
  if (!window) return 0;
  Device* d = window->getDc();
  if (!d) return 0;
  gdi_SetCurrent(d, window);
  gdi_ResetAttributes();
  return 1;
}

// Releases and unbinds without resetting attributes first.
void gdi_ReleaseWindowDc() {
  auto& s = st();
  if (!s.window) return;
  s.window->releaseDc();
  gdi_SetCurrent(nullptr, nullptr);
}

} // namespace disp
