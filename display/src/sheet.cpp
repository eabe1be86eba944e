/*
 * Draws one level of a logic sheet into the current window. ws_Redraw stores the level and its
 * instances in the shared current view, then derives the visible rectangle and text metrics before
 * drawing the optional dot grid, the tiled background text and the gates. Each gate pass walks the
 * gate list and the instance list in step and keeps a running counter of counted gates, which it
 * hands to each drawn gate. ws_DrawSheetB and ws_DrawSheetC redraw only selected gates or a single
 * gate, counting the gates ahead of them on the way.
 */
#include "display/sheet.h"

#include "display/dib.h"
#include "display/gatedraw.h"
#include "display/vdi.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "platform/paths.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace disp {

using model::GateInstance;
using model::GateRecord;

namespace {

// A gate raises the running counter only when its Kind is none of the five listed here and
// model::gt_IsCountedGate accepts it.
bool counted(const GateRecord* g) {
  const unsigned k = g->Kind;
  if (k == 44 || k == 45 || k == 61 || k == 85 || k == 66) return false;
  return model::gt_IsCountedGate(g);
}

// Every pass in this file draws a gate through here, so a gate and its input wires are always
// drawn together.
void gateWithWires(GateRecord* g, GateInstance* inst, int counter) {
  gd_DrawGate(g, inst, counter);
  gd_DrawInputWires(g, 2);
}

} // namespace

void ws_DrawGrid(int major, int minor) {
  const DrawView& v = currentView();
  Device* dc = gdi_CurrentWindow() ? gdi_CurrentDevice() : nullptr;
  // Nothing is drawn without a current window and device, while printing, when the page frame is
  // bound, or for a spacing of zero or less.
  if (!dc || v.printing || v.pageFrameBound || major <= 0 || minor <= 0) return;
  // Offset of the first major line past the scroll: with major 50 and scrollX 120, 120 % 50 is 20,
  // so the first column sits at 30.
  int ox = major - (v.scrollX % major), oy = major - (v.scrollY % major);
  const int right = v.sheetW - v.scrollX, bottom = v.sheetH - v.scrollY;
  gdi_SetLineColor(1);
  gdi_SetLineWidth(2);
  // The sheet's right and bottom edges go through model::clamp16 because Pt16 holds 16-bit
  // coordinates.
  Pt16 edge1[2] = {{model::clamp16(right), 0}, {model::clamp16(right), model::clamp16(bottom)}};
  Pt16 edge2[2] = {{0, model::clamp16(bottom)}, {model::clamp16(right), model::clamp16(bottom)}};
  vdi_Polyline(0, 2, edge1);
  vdi_Polyline(0, 2, edge2);
  gdi_SetLineWidth(1);
  int cw = v.clientW, ch = v.clientH;
  const int devRight = gdi_ScaleX(right), devBottom = gdi_ScaleY(bottom);
  // Under scaling, every spacing, offset and client size moves to device units through gdi_ScaleX,
  // the vertical ones included. Below a major spacing of 40 the minor dots fall on the major ones,
  // and below 20 no grid is drawn.
  if (gdi_Attributes().scaling) {
    major = gdi_ScaleX(major);
    minor = gdi_ScaleX(minor);
    ox = gdi_ScaleX(ox);
    oy = gdi_ScaleX(oy);
    cw = gdi_ScaleX(cw);
    ch = gdi_ScaleX(ch);
    if (major < 40) minor = major;
    if (major < 20) return;
  }
  // Scaling can round a spacing down to zero, and a zero step would never end the loops below.
  if (major <= 0 || minor <= 0) return;
  const Rgb black{0, 0, 0};
  // Kept between redraws: a sheet's dots are tens of thousands of points, and
  // a fresh list would cost its allocation and first touch every time.
  static thread_local std::vector<P32> dots;
  dots.clear();
  // Dots go down each major column at every minor step. Unless the two spacings match, dots also
  // go across each major row. Each run stops at the client size and at the sheet's device edge.
  for (int x = ox; x < cw && x < devRight; x += major)
    for (int y = minor; y < ch && y < devBottom; y += minor) dots.push_back({x, y});
  if (minor != major)
    for (int y = oy; y < ch && y < devBottom; y += major)
      for (int x = minor; x < cw && x < devRight; x += minor) dots.push_back({x, y});
  dc->setPixels(dots.data(), static_cast<int>(dots.size()), black);
}

// Repeats text in light grey across l,t to r,b with escapement and orientation 450. d is w divided
// by the square root of two: text 200 wide gives d 141 and a tile step of 241 both ways.
void drw_TileRotatedText(Device* dc, int l, int t, int r, int b, int height, const std::string& text) {
  if (!dc || text.empty() || height <= 0) return;
  FontSpec f;
  f.height = height;
  f.escapement = f.orientation = 450;
  f.weight = 400;
  f.quality = 0;
  f.pitchAndFamily = 0;
  dc->setFont(f);
  dc->setOpaqueText(false);
  dc->setTextColor(Rgb{208, 208, 208});
  dc->setClip(true, l, t, r, b);
  const int w = dc->textWidth(text);
  const int d = static_cast<int>(std::sqrt(static_cast<double>(w) * w / 2.0));
  const int step = d + 100;
  for (int y = t; y < b; y += step)
    for (int x = l + 10; x < r; x += step) dc->textOut(x, y + d, text);
  dc->setClip(false, 0, 0, 0, 0);
  // The layer's own text state comes back.
  const GdiAttributes a = gdi_Attributes();
  // The rotated font was set on the device directly, so the cached fonts are dropped before the
  // attributes' text class is selected again. Opaque text follows write mode 1.
  gdi_DeleteFonts();
  gdi_SelectFont(a.textClass);
  dc->setOpaqueText(a.writeMode == 1);
  gdi_ApplyTextColor(1);
}

// Only the first 100 characters are tiled, over the whole scrolled sheet rectangle in device
// units, at a height of 72 scaled vertically.
void ws_DrawSheetBackgroundText() {
  const DrawView& v = currentView();
  Device* dc = gdi_CurrentWindow() ? gdi_CurrentDevice() : nullptr;
  if (!dc || v.tiledText.empty()) return;
  const std::string text = v.tiledText.substr(0, 100);
  drw_TileRotatedText(dc, gdi_ScaleX(-v.scrollX), gdi_ScaleY(-v.scrollY), gdi_ScaleX(v.sheetW - v.scrollX),
                      gdi_ScaleY(v.sheetH - v.scrollY), gdi_ScaleY(72), text);
}

void ws_DrawSheet(GateRecord* gates, GateInstance* insts) {
  const DrawView& v = currentView();  // the write mode in it follows the layer's
  // The picture is drawn only when flag bit 0x8000 is set and a directory is given. Its name is
  // the first 12 bytes of Text2, and the 13th byte of name stays zero so the name is terminated.
  if (v.level && (v.level->Flags & 0x8000) && !v.bitmapDir.empty()) {
    char name[13] = {};
    std::memcpy(name, v.level->Text2, 12);
    if (name[0]) {
      DibHandle pic = dib_CachedIn(v.bitmapDir, name);
      int w = 0, h = 0;
      if (pic && dib_GetSize(pic, &w, &h)) drw_DrawDib(pic, -v.scrollX, -v.scrollY, w, h);
    }
  }
  // Gates are drawn in write mode 2, and afterwards both the GDI and the view are set to 1
  // whatever mode came before.
  gdi_SetWriteMode(2);
  currentView().writeMode = 2;
  int counter = 0;
  GateInstance* inst = insts;
  // Once the instance list runs out, the remaining gates get a null instance.
  for (GateRecord* g = gates; g; g = g->Next, inst = inst ? inst->Next : nullptr) {
    // Gates left out while edited are skipped before counting, so they do not raise the counter.
    if (gd_LeftOutWhileEdited(g)) continue;
    if (counted(g)) ++counter;
    gateWithWires(g, inst, counter);
  }
  // After the per-gate pass, the whole list goes once more to gd_DrawGateList.
  gd_DrawGateList(gates, insts, true);
  gdi_SetWriteMode(1);
  currentView().writeMode = 1;
}

// Redraws only the gates whose Selected is 1, but counts every gate on the way.
void ws_DrawSheetB(GateRecord* gates, GateInstance* insts) {
  DrawView& v = currentView();
  int counter = 0;
  GateInstance* inst = insts;
  for (GateRecord* g = gates; g; g = g->Next, inst = inst ? inst->Next : nullptr) {
    if (counted(g)) ++counter;
    if (g->Selected != 1) continue;
    // The state is put back right after the draw, so only gateWithWires sees the cleared value.
    const int state = v.editorState;
    v.editorState = 0;  // no selection frame
    gateWithWires(g, inst, counter);
    v.editorState = state;
  }
}

void ws_DrawSheetC(GateRecord* gate) {
  const DrawView& v = currentView();
  // A gate that is not in the level draws nothing, and the walk stops at the first match.
  if (!v.level || !gate) return;
  int counter = 0;
  // Instances passed to ws_Redraw take precedence over the level's own list.
  GateInstance* inst = v.levelInstances ? v.levelInstances : v.level->FirstInstance;
  for (GateRecord* g = v.level->FirstGate; g; g = g->Next, inst = inst ? inst->Next : nullptr) {
    if (counted(g)) ++counter;
    if (g == gate) {
      gateWithWires(g, inst, counter);
      return;
    }
  }
}

void ws_Redraw(model::LogicRecord* level, model::GateInstance* instances) {
  DrawView& v = currentView();
  // The view is filled first because the helpers below read the level from currentView(). With a
  // null level only the grid and background text are drawn.
  v.level = level;
  v.levelInstances = instances;
  // The wires are clipped by what the window shows, wherever it is
  // scrolled and however large the sheet; texts and values stand by the
  // layer's cells, on the screen as in a printout.
  vw_SetVisibleRect(v);
  vw_DeriveTextMetrics(v);
  if (v.gridOn) ws_DrawGrid(50, 5);
  ws_DrawSheetBackgroundText();
  if (level) ws_DrawSheet(level->FirstGate, instances ? instances : level->FirstInstance);
}

} // namespace disp
