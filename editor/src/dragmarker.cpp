// The drag picture of a worksheet window (see dragmarker.h).
#include "editor/dragmarker.h"

#include "display/gdi.h"
#include "display/viewport.h"
#include "model/records.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace editor {

namespace {

// The window whose picture is shown; the area under the picture is the
// view's saved frame area.
struct Shown {
  const WorksheetWindowData* window = nullptr;
  disp::DrawWindow* draw = nullptr;
};
Shown gShown;
int gOriginX = 0, gOriginY = 0;

int px(int units) { return int(std::lround(double(units) * double(disp::gdi_GetZoom()))); }

} // namespace

namespace {

// The guide lines and the picture go; the area under the picture comes back.
void putBack(bool ended) {
  // The guide lines lie over the picture: they go first.
  disp::drg_UpdateDragMarker(gShown.draw, 2, 0, 0, 0, 0);
  if (ended) disp::ws_BlitSavedBackground();
  else disp::drg_RestoreFrameArea();
  gShown = Shown{};
}

} // namespace

void ws_DragMarkerEnd(WorksheetWindowData* window) {
  if (!gShown.window || (window && gShown.window != window)) return;
  putBack(true);
}

void ws_DragPictureOrigin(int& x, int& y) {
  x = gOriginX;
  y = gOriginY;
}

void ws_DragMarkerForget(const WorksheetWindowData* window) {
  if (!window || gShown.window == window) {
    disp::drg_ForgetDragMarker(gShown.draw);
    disp::drg_ForgetFrameArea(gShown.draw);
    gShown = Shown{};
  }
}

bool ws_DragMarkerShown(const WorksheetWindowData* window) { return gShown.window && gShown.window == window; }

int ws_DragMarkerMove(WorksheetWindowData* window, EngineEvent* event) {
  if (!window || !event || !window->drag) return 0;
  // Only the window's own picture is put back; another window's is forgotten.
  if (gShown.window == window) putBack(false);
  else ws_DragMarkerForget(nullptr);
  disp::DrawWindow* draw = host().drawWindow(window);
  int w = window->sheetAreaW, h = window->sheetAreaH;
  if (!draw || w <= 0 || h <= 0) return window->drag(window, event);
  int ax = event->x + window->sheetAreaX, ay = event->y + window->sheetAreaY;
  // Only the part of the picture inside the window is drawn, saved and put
  // back: a selection far larger than the window costs what the window
  // shows, not the area it spans (at least one unit stays, at the edge).
  if (window->clientW > 0 && window->clientH > 0) {
    const int l = std::clamp(ax, 0, window->clientW - 1), t = std::clamp(ay, 0, window->clientH - 1);
    const int r = std::clamp(ax + w, l + 1, std::max<int>(l + 1, window->clientW));
    const int b = std::clamp(ay + h, t + 1, std::max<int>(t + 1, window->clientH));
    ax = l;
    ay = t;
    w = r - l;
    h = b - t;
  }
  int pw = std::max(1, px(w)), ph = std::max(1, px(h));
  const bool saved = disp::drg_SaveFrameArea(draw, px(ax), px(ay), pw, ph);
  int answer = 0;
  bool called = false;
  auto picture = disp::drw_RenderToBitmap(draw, pw, ph, [&] {
    gOriginX = ax;
    gOriginY = ay;
    answer = window->drag(window, event);
    gOriginX = gOriginY = 0;
    called = true;
  });
  if (!called) {
    if (saved) disp::drg_ForgetFrameArea(draw);
    return window->drag(window, event);
  }
  if (picture && saved) {
    disp::drw_BlitBitmapAnd(draw, picture.get(), px(ax), px(ay));
    gShown.window = window;
    gShown.draw = draw;
    // The guide lines through the cursor, over the sheet as the shell draws
    // it: from the window's left and top edge to the sheet's right and
    // bottom edge where the view is scrolled to.
    const model::DocumentRecord* doc = window->document;
    int sheetW = 0, sheetH = 0;
    if (!host().sheetSize(sheetW, sheetH) || sheetW <= 0 || sheetH <= 0) {
      sheetW = doc && doc->SheetWidth ? doc->SheetWidth : window->scrollX + window->clientW;
      sheetH = doc && doc->SheetHeight ? doc->SheetHeight : window->scrollY + window->clientH;
    }
    disp::drg_UpdateDragMarker(draw, 0, px(event->x), px(event->y), std::max(1, sheetW - window->scrollX),
                               std::max(1, sheetH - window->scrollY));
  } else if (saved) {
    disp::drg_ForgetFrameArea(draw);
  }
  disp::drw_ReleaseBitmap(std::move(picture));
  return answer;
}

} // namespace editor
