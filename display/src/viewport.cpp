/*
 * Holds the scroll and world rectangle of the view being drawn, along with a status line, a drag
 * marker and a saved frame area, in file-level state shared by all callers. g_view points at the
 * active ViewFields. DocumentViewScope copies a document's fields in, makes them active and writes
 * them back when it ends. vp_ResetView and vp_RestoreView nest: a reset loads the saved view at
 * zoom 1, and the outermost restore brings the zoom back. The marker and frame code save window
 * pixels into WindowBitmaps before drawing over them, blit them back later, and recycle given-back
 * pixel stores per thread.
 */
#include "display/viewport.h"

#include "display/vdi.h"

#include <algorithm>

namespace disp {

namespace {

// Holds the scroll, limits and world rectangle handed between resets and restores, the zoom kept
// by the outermost reset, and the count of open resets.
struct Saved {
  std::int16_t worldX = 0, worldY = 0, worldW = 1024, worldH = 1024;
  std::int16_t scrollX = 0, scrollY = 0, maxX = 0, maxY = 0;
  float zoom = 1.0f;
  std::int16_t nesting = 0;
};
Saved g_saved;
ViewFields g_defaultView;
// Never null: setters fall back to g_defaultView or the previous pointer.
ViewFields* g_view = &g_defaultView;
std::string g_status;
std::string* g_sink = &g_status;
std::function<void(const std::string&)> g_statusSink;
// While this is above zero, ui_SetStatusText keeps the text but does not call the sink.
int g_statusHeld = 0;

// What lies under one line of the drag marker, and where.
struct Strip {
  int x = 0, y = 0;
  std::unique_ptr<WindowBitmap> under;
};
struct Marker {
  DrawWindow* window = nullptr;
  bool shown = false;
  Strip row, column;
} g_marker;

// Only the scroll and limits are saved. The world rectangle in g_saved changes only through
// vp_StartView or vp_UnitInit.
void saveInto(const ViewFields& v) {
  g_saved.scrollX = v.scrollX;
  g_saved.scrollY = v.scrollY;
  g_saved.maxX = v.maxX;
  g_saved.maxY = v.maxY;
}

// Copies the saved view into a document's view fields.
void loadInto(ViewFields& v) {
  v.worldX = g_saved.worldX;
  v.worldY = g_saved.worldY;
  v.worldW = g_saved.worldW;
  v.worldH = g_saved.worldH;
  v.scrollX = g_saved.scrollX;
  v.scrollY = g_saved.scrollY;
  v.maxX = g_saved.maxX;
  v.maxY = g_saved.maxY;
}

} // namespace

void vp_SetDocumentView(ViewFields* fields) { g_view = fields ? fields : &g_defaultView; }
ViewFields* vp_DocumentView() { return g_view; }

// With a null document the scope changes nothing. Otherwise it copies the document's view fields
// into its own, and those stay active until the destructor.
DocumentViewScope::DocumentViewScope(model::DocumentRecord* doc) : doc_(doc), previous_(g_view) {
  if (!doc_) return;
  const model::DocumentRecord& d = *doc_;
  fields_.handle = d.ViewHandle;
  fields_.worldX = d.WorldX;
  fields_.worldY = d.WorldY;
  fields_.worldW = d.WorldW;
  fields_.worldH = d.WorldH;
  fields_.scrollX = d.ScrollX;
  fields_.scrollY = d.ScrollY;
  fields_.maxX = d.MaxScrollX;
  fields_.maxY = d.MaxScrollY;
  fields_.world2X = d.SavedWorldX;
  fields_.world2Y = d.SavedWorldY;
  fields_.world2W = d.SavedWorldW;
  fields_.world2H = d.SavedWorldH;
  fields_.printScrollX = d.PrintScrollX;
  fields_.printScrollY = d.PrintScrollY;
  g_view = &fields_;
}

// The destructor restores the previous pointer, so scopes must end in reverse order of creation.
// Changes made through vp_DocumentView meanwhile go back into the document.
DocumentViewScope::~DocumentViewScope() {
  g_view = previous_;
  if (!doc_) return;
  model::DocumentRecord& d = *doc_;
  d.ViewHandle = fields_.handle;
  d.WorldX = fields_.worldX;
  d.WorldY = fields_.worldY;
  d.WorldW = fields_.worldW;
  d.WorldH = fields_.worldH;
  d.ScrollX = fields_.scrollX;
  d.ScrollY = fields_.scrollY;
  d.MaxScrollX = fields_.maxX;
  d.MaxScrollY = fields_.maxY;
  d.SavedWorldX = fields_.world2X;
  d.SavedWorldY = fields_.world2Y;
  d.SavedWorldW = fields_.world2W;
  d.SavedWorldH = fields_.world2H;
  d.PrintScrollX = fields_.printScrollX;
  d.PrintScrollY = fields_.printScrollY;
}

void vp_UnitInit() {
  g_saved = Saved{};
  vdi_UnitInitZoom();
}

// Each reset must be matched by one vp_RestoreView. Every reset sets zoom to 1 and loads the saved
// view.
void vp_ResetView() {
  // The outermost reset keeps the zoom the view had: the last restore puts
  // it back.
  if (g_saved.nesting < 1) g_saved.zoom = vdi_GetZoom();
  vdi_UnitInitZoom();
  loadInto(*g_view);
  ++g_saved.nesting;
}

// The scroll is saved at every level, but the zoom and saved view come back only when the count
// drops below 1.
void vp_RestoreView() {
  --g_saved.nesting;
  saveInto(*g_view);
  if (g_saved.nesting < 1) {
    vdi_SetZoom(g_saved.zoom);
    loadInto(*g_view);
  }
}

int vp_Nesting() { return g_saved.nesting; }

// Opens a reset and sets both world rectangles to 0,0 by 1024,1024 with zero scroll and no range.
// It records that rectangle as the saved one, resets the output sink and GDI state, and then
// closes the reset, which loads the saved view.
void vp_StartView() {
  vp_ResetView();
  g_status.clear();
  g_sink = &g_status;
  ViewFields& v = *g_view;
  v.worldX = v.world2X = 0;
  v.worldY = v.world2Y = 0;
  v.worldW = v.world2W = 1024;
  v.worldH = v.world2H = 1024;
  v.scrollX = v.scrollY = static_cast<std::int16_t>(-v.worldX);
  v.maxX = v.maxY = 0;
  v.handle = 0;
  g_saved.worldX = v.worldX;
  g_saved.worldY = v.worldY;
  g_saved.worldW = v.worldW;
  g_saved.worldH = v.worldH;
  gdi_SetWriteMode(1);
  gdi_SetFillColor(0);
  gdi_SetMouseShape(1);
  gdi_ApplyTextColor(1);
  gdi_SetLineColor(1);
  vp_RestoreView();
}

void vp_SaveView() { saveInto(*g_view); }

// Returns v's place within the range in thousandths: v 50, largest 100 and origin 0 give 500. An
// empty range gives 1 instead of dividing by zero.
int vp_PermilleOf(int v, int largest, int origin) {
  const int range = largest + origin;
  if (range == 0) return 1;
  return static_cast<int>(static_cast<long long>(v + origin) * 1000 / range);
}

// The inverse of vp_PermilleOf. With worldX -20 (origin 20), maxX 180 and p 500, the offset is 200
// * 500 / 1000 - 20 = 80, cut to 16 bits.
void vp_ScrollToPermille(bool horizontal, int p) {
  ViewFields& v = *g_view;
  const int origin = horizontal ? -v.worldX : -v.worldY;
  const int largest = horizontal ? v.maxX : v.maxY;
  const auto off = static_cast<std::int16_t>(static_cast<long long>(largest + origin) * p / 1000 - origin);
  (horizontal ? v.scrollX : v.scrollY) = off;
  vp_SaveView();
}

void vp_ClampScroll() {
  ViewFields& v = *g_view;
  auto clamp = [](std::int16_t& s, int lo, int hi) {
    if (s < lo) s = static_cast<std::int16_t>(lo);
    if (s > hi) s = static_cast<std::int16_t>(hi);
  };
  // The lower bound is the world origin itself, so a limit below it pins the scroll to the origin.
  clamp(v.scrollX, -(-v.worldX), std::max<int>(-(-v.worldX), v.maxX));
  clamp(v.scrollY, -(-v.worldY), std::max<int>(-(-v.worldY), v.maxY));
  vp_SaveView();
}

void ui_SetStatusText(const std::string& prefix, const std::string& field) {
  // Text is kept, cut to kStatusMax, even while held, so ui_StatusText always has the latest.
  g_status = (prefix + field).substr(0, kStatusMax);
  if (g_statusSink && g_statusHeld == 0) g_statusSink(g_status);
}
// Holds nest. The sink is called again only after every hold ends, and ending a hold does not send
// the text kept meanwhile.
StatusLineHold::StatusLineHold() { ++g_statusHeld; }
StatusLineHold::~StatusLineHold() { --g_statusHeld; }
void ui_SetStatusSink(std::function<void(const std::string&)> sink) { g_statusSink = std::move(sink); }
const std::string& ui_StatusText() { return g_status; }

// Returns the previous sink so a caller can put it back; null selects g_status.
std::string* vp_SetOutputSink(std::string* buffer) {
  std::string* prev = g_sink;
  g_sink = buffer ? buffer : &g_status;
  return prev;
}
std::string* vp_OutputSink() { return g_sink; }

bool drg_MarkerShown() { return g_marker.shown; }

void drg_ForgetDragMarker(const DrawWindow* window) {
  // A null window forgets the marker whichever window owns it. The strips stay until the next
  // update replaces them, and nothing is blitted back.
  if (!window || g_marker.window == window) {
    g_marker.shown = false;
    g_marker.window = nullptr;
  }
}

// Moves the cross-hair marker. First the pixels under the old lines are blitted back. Then, for
// any mode but 2, a one-pixel row at cy and a column at cx are saved and drawn inverted.
void drg_UpdateDragMarker(DrawWindow* window, int mode, int cx, int cy, int sheetW, int sheetH,
                          const DragFrame& frame) {
  if (!window) return;
  if (g_marker.window && g_marker.window != window) return;  // only the window that owns it
  // Put back what lay under the old lines.
  if (g_marker.shown) {
    for (Strip* s : {&g_marker.row, &g_marker.column}) drw_BlitBitmap(window, s->under.get(), s->x, s->y);
    g_marker = Marker{};
  }
  if (mode == 2) return;
  // The row under the horizontal line (1 high) and the column under the
  // vertical one (1 wide), each drawn inverted where it lies.
  const float z = gdi_GetZoom();
  // Without a frame the lines start at 1 and span the zoomed sheet. With a frame they span the
  // frame, and cx stays inside it: left 10 with width 100 keeps cx between 11 and 109.
  int rowX = 1, rowW = static_cast<int>(sheetW * z), columnY = 1, columnH = static_cast<int>(sheetH * z);
  if (frame.width != 0) {
    rowX = frame.left;
    rowW = frame.width;
    cx = std::clamp(cx, frame.left + 1, frame.left + frame.width - 1);
    columnY = frame.top;
    columnH = frame.height;
  }
  Strip row{rowX, cy, drw_SaveWindowArea(window, rowX, cy, rowW, 1)};
  Strip column{cx, columnY, drw_SaveWindowAreaB(window, cx, columnY, 1, columnH)};
  // If either save fails, nothing is inverted and no marker is recorded.
  if (!row.under || !column.under) return;
  drw_BlitBitmapNot(window, row.under.get(), row.x, row.y);
  drw_BlitBitmapNot(window, column.under.get(), column.x, column.y);
  g_marker.row = std::move(row);
  g_marker.column = std::move(column);
  g_marker.shown = true;
  g_marker.window = window;
}

namespace {

bool blit(DrawWindow* window, const WindowBitmap* b, int x, int y, std::uint32_t rop) {
  // Refuses a bitmap with no area or with fewer stored pixels than w times h, since drawBitmap
  // reads that many.
  if (!window || !b || b->w <= 0 || b->h <= 0 || b->pixels.size() < static_cast<std::size_t>(b->w) * b->h)
    return false;
  Device* dc = window->getDc();
  if (!dc) return false;
  dc->drawBitmap(x, y, b->w, b->h, b->w, b->h, b->pixels.data(), rop, nullptr);
  window->releaseDc();
  return true;
}

// Pixel stores of bitmaps given back, for the next save or picture: a drag
// saves and pictures the window at every mouse move, and fresh memory of that
// size costs page faults that outweigh the copying.
thread_local std::vector<std::vector<std::uint32_t>> t_sparePixels;

std::unique_ptr<WindowBitmap> newBitmap(int w, int h) {
  auto b = std::make_unique<WindowBitmap>();
  b->w = w;
  b->h = h;
  // A spare store is reused when one is kept.
  if (!t_sparePixels.empty()) {
    b->pixels = std::move(t_sparePixels.back());
    t_sparePixels.pop_back();
  }
  // Room for a little more than asked: the next one, a few pixels larger as
  // the mouse moves on, fits too.
  const std::size_t need = std::size_t(w) * std::size_t(h);
  // With w 100 and h 4, a store holding less than 400 is freed and room for 500 is reserved.
  if (b->pixels.capacity() < need) {
    b->pixels.clear();
    b->pixels.shrink_to_fit();
    b->pixels.reserve(need + need / 4);
  }
  return b;
}

struct FrameArea {
  DrawWindow* window = nullptr;
  int x = 0, y = 0;
  std::unique_ptr<WindowBitmap> bitmap;
};
FrameArea g_frame;

void dropFrame() {
  // The frame's pixels go to the spare pool before the frame is emptied.
  drw_ReleaseBitmap(std::move(g_frame.bitmap));
  g_frame = FrameArea{};
}

} // namespace

bool drw_BlitBitmap(DrawWindow* w, const WindowBitmap* b, int x, int y) { return blit(w, b, x, y, kSrcCopy); }
bool drw_BlitBitmapAnd(DrawWindow* w, const WindowBitmap* b, int x, int y) { return blit(w, b, x, y, kSrcAnd); }
bool drw_BlitBitmapNot(DrawWindow* w, const WindowBitmap* b, int x, int y) { return blit(w, b, x, y, kNotSrcCopy); }

std::unique_ptr<WindowBitmap> drw_SaveWindowArea(DrawWindow* window, int x, int y, int w, int h) {
  // A null window, an empty size, a missing device or a failed read each give null.
  if (!window || w <= 0 || h <= 0) return nullptr;
  Device* dc = window->getDc();
  if (!dc) return nullptr;
  auto b = newBitmap(w, h);
  const bool ok = dc->readPixels(x, y, w, h, b->pixels);
  window->releaseDc();
  return ok ? std::move(b) : nullptr;
}

std::unique_ptr<WindowBitmap> drw_SaveWindowAreaB(DrawWindow* window, int x, int y, int w, int h) {
  return drw_SaveWindowArea(window, x, y, w, h);
}

// Draws item on a white off-screen device with fresh GDI attributes and reads the result back. It
// then makes the previous device and window current again, resetting attributes only when a
// previous device existed.
std::unique_ptr<WindowBitmap> drw_RenderToBitmap(DrawWindow* window, int w, int h, const std::function<void()>& item) {
  if (!window || w <= 0 || h <= 0) return nullptr;
  std::unique_ptr<Device> dev = window->createBitmapDevice(w, h);
  if (!dev) return nullptr;
  Device* prevDc = gdi_CurrentDevice();
  DrawWindow* prevWindow = gdi_CurrentWindow();
  gdi_SetCurrent(dev.get(), window);
  dev->setBrush(Rgb{255, 255, 255});
  dev->fillRect(0, 0, w, h);
  gdi_ResetAttributes();
  if (item) item();
  auto b = newBitmap(w, h);
  const bool ok = dev->readPixels(0, 0, w, h, b->pixels);
  gdi_SetCurrent(prevDc, prevWindow);
  if (prevDc) gdi_ResetAttributes();
  return ok ? std::move(b) : nullptr;
}

bool drg_SaveFrameArea(DrawWindow* window, int x, int y, int w, int h) {
  // Only one frame area is held, so a second save fails until the first is restored or forgotten.
  if (g_frame.bitmap) return false;  // saved already
  auto b = drw_SaveWindowArea(window, x, y, w, h);
  if (!b) return false;
  g_frame = FrameArea{window, x, y, std::move(b)};
  return true;
}

bool drg_FrameAreaSaved() { return g_frame.bitmap != nullptr; }

void drg_RestoreFrameArea() {
  // The pixels are drawn back into the window they came from, and the frame is always emptied
  // afterwards.
  if (g_frame.bitmap) drw_BlitBitmap(g_frame.window, g_frame.bitmap.get(), g_frame.x, g_frame.y);
  dropFrame();
}

void drg_ForgetFrameArea(const DrawWindow* window) {
  // A null window drops the frame whichever window it came from, without drawing it back.
  if (!window || g_frame.window == window) dropFrame();
}

void drw_ReleaseBitmap(std::unique_ptr<WindowBitmap> bitmap) {
  // At most four stores are kept per thread. A store with no capacity, or one arriving when four
  // are held, is freed with its bitmap.
  if (bitmap && bitmap->pixels.capacity() && t_sparePixels.size() < 4) t_sparePixels.push_back(std::move(bitmap->pixels));
}

void ws_BlitSavedBackground() {
  // The mouse shape is set to 2 only after the frame is back.
  drg_RestoreFrameArea();
  gdi_SetMouseShape(2);
}

} // namespace disp
