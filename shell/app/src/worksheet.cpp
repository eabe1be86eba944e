// The worksheet windows: the sheet canvas and the worksheet window.

#include "zerloapp/frame.h"

#include "frameparts.h"

#include "display/gdi.h"
#include "display/viewport.h"
#include "editor/clipboard.h"
#include "editor/dragmarker.h"
#include "editor/editor.h"
#include "editor/eventmap.h"
#include "engine/vm.h"
#include "shell/names.h"
#include "shell/printing.h"
#include "shell/prompts.h"
#include "shell/utilities.h"
#include "zerloapp/startup.h"
#include "zerloapp/valuesheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <map>

namespace zapp {

namespace {

// A cursor of the drawing layer's numbers: the program's named cursors
// (103..121, app_LoadCursor), the system's (negative), none (0).
QCursor cursorOf(int id) {
  switch (id) {
  case 0: return QCursor(Qt::BlankCursor);
  case disp::kCursorArrow: return QCursor(Qt::ArrowCursor);
  case disp::kCursorUpArrow: return QCursor(Qt::UpArrowCursor);
  case disp::kCursorIBeam: return QCursor(Qt::IBeamCursor);
  case disp::kCursorWait: return QCursor(Qt::WaitCursor);
  case disp::kCursor32641: return QCursor(Qt::BusyCursor);
  case disp::kCursorSizeNESW: return QCursor(Qt::SizeBDiagCursor);
  case disp::kCursorSizeWE: return QCursor(Qt::SizeHorCursor);
  case disp::kCursorSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
  case disp::kCursorSizeNS: return QCursor(Qt::SizeVerCursor);
  case disp::kCursorSizeAll: return QCursor(Qt::SizeAllCursor);
  default: break;
  }
  static std::map<int, QCursor> made;
  if (auto it = made.find(id); it != made.end()) return it->second;
  const shell::CursorPicture* c = shell::app_LoadCursor(id);
  if (!c) return QCursor(Qt::ArrowCursor);
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 32 && y < int(c->rows.size()); ++y)
    for (int x = 0; x < 32 && x < int(c->rows[std::size_t(y)].size()); ++x) {
      const char p = c->rows[std::size_t(y)][std::size_t(x)];
      if (p == '#') img.setPixel(x, y, 0xFF000000);
      else if (p == '.') img.setPixel(x, y, 0xFFFFFFFF);
    }
  return made.emplace(id, QCursor(QPixmap::fromImage(img), c->hotX, c->hotY)).first->second;
}

// The scroll bars' range: per mille of the sheet's scroll range.
constexpr int kPermille = 1000;

Worksheet* worksheetOfCanvas(QWidget* canvas) {
  return dynamic_cast<Worksheet*>(canvas->parentWidget() ? canvas->parentWidget()->parentWidget() : nullptr);
}

} // namespace

// Sets the scroll bars' steps and thumbs from the window's sheet units.
void updateScrollSteps(Worksheet& w);

// ---- worksheet canvas ----

void SheetCanvas::paintEvent(QPaintEvent* event) {
  if (dirty && redraw) {
    dirty = false;
    redraw();
  }
  disp::WorksheetCanvas::paintEvent(event);
}

void SheetCanvas::resizeEvent(QResizeEvent* event) {
  disp::WorksheetCanvas::resizeEvent(event);
  dirty = true;
  // The visible size in sheet units follows the window (WM_SIZE), and the
  // editor hears of the new size (1036).
  auto* ws = dynamic_cast<Worksheet*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
  if (ws && ws->canvas == this) {
    ws->updateVisibleSize();
    ws->frame().sendEngineEvent(ws, editor::kMsgResize, 0);
  }
}

void SheetCanvas::keyPressEvent(QKeyEvent* event) {
  auto* ws = dynamic_cast<Worksheet*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
  if (!ws) return disp::WorksheetCanvas::keyPressEvent(event);
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  // The page and arrow keys: the trend sheet gets them as its own events
  // (WM_USER+27 page up .. +36 home), the face editor ignores them, every
  // other sheet scrolls.
  static const std::pair<int, int> kTrendKeys[] = {
      {Qt::Key_PageUp, 27}, {Qt::Key_PageDown, 28}, {Qt::Key_Up, 29},   {Qt::Key_Down, 30},
      {Qt::Key_Left, 31},   {Qt::Key_Right, 32},    {Qt::Key_Home, 35}, {Qt::Key_End, 36}};
  for (const auto& [key, offset] : kTrendKeys) {
    if (event->key() != key) continue;
    if (ws->data.kind == 5) ws->frame().sendEngineEvent(ws, kWmUser0 + offset, 0);
    if (ws->data.kind == 5 || ws->data.kind == 6) return;
    break;
  }
  switch (event->key()) {
  case Qt::Key_Plus: if (keypad) return ws->zoomKey(1); break;
  case Qt::Key_Minus: if (keypad) return ws->zoomKey(-1); break;
  case Qt::Key_Slash: if (!keypad) return ws->zoomKey(0); break;   // the main keys' slash only
  case Qt::Key_PageUp: return ws->scroll(true, 2);
  case Qt::Key_PageDown: return ws->scroll(true, 3);
  case Qt::Key_End: return ws->scroll(true, 7);
  case Qt::Key_Home: ws->scroll(true, 6); return ws->scroll(false, 6);
  case Qt::Key_Left: return ws->scroll(false, 0);
  case Qt::Key_Right: return ws->scroll(false, 1);
  case Qt::Key_Up: return ws->scroll(true, 0);
  case Qt::Key_Down: return ws->scroll(true, 1);
  case Qt::Key_Control: return ws->controlKey(true);
  case Qt::Key_F1:
    if (event->modifiers() & Qt::ControlModifier) return ws->frame().showGateHelp(ws, ws->lastX(), ws->lastY());
    break;
  case Qt::Key_Escape: {
    ws->dragging = false;
    ws->frame().sendEngineEvent(ws, editor::kMsgKeyDown, editor::kVkEscape);
    return;
  }
  default: break;
  }
  disp::WorksheetCanvas::keyPressEvent(event);
}

void SheetCanvas::keyReleaseEvent(QKeyEvent* event) {
  auto* ws = dynamic_cast<Worksheet*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
  if (ws && event->key() == Qt::Key_Control && !event->isAutoRepeat()) return ws->controlKey(false);
  disp::WorksheetCanvas::keyReleaseEvent(event);
}


void SheetCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (Worksheet* ws = worksheetOfCanvas(this)) ws->mouse(event);
}
void SheetCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (Worksheet* ws = worksheetOfCanvas(this)) ws->mouse(event);
}
void SheetCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (Worksheet* ws = worksheetOfCanvas(this)) ws->mouse(event);
}
void SheetCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (Worksheet* ws = worksheetOfCanvas(this)) ws->mouse(event);
}
void SheetCanvas::focusInEvent(QFocusEvent* event) {
  disp::WorksheetCanvas::focusInEvent(event);
  // The menus show the program state again (another window may have changed them).
  if (Worksheet* ws = worksheetOfCanvas(this)) ws->frame().setMenuState(ws->frame().menuState);
}

// ---- worksheet window ----

Worksheet::Worksheet(Frame& frame, int kind) : frame_(frame) {
  setAttribute(Qt::WA_DeleteOnClose);
  data.kind = kind;
  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  canvas = new SheetCanvas;
  canvas->setFocusPolicy(Qt::StrongFocus);
  canvas->setMouseTracking(true);
  canvas->setWindowKind(kind);
  canvas->redraw = [this] { paintSheet(); };
  hbar = new QScrollBar(Qt::Horizontal);
  vbar = new QScrollBar(Qt::Vertical);
  grid->addWidget(canvas, 0, 0);
  grid->addWidget(vbar, 0, 1);
  grid->addWidget(hbar, 1, 0);
  if (kind == 7) {
    // The value sheet shows the parameters' values instead of a picture.
    canvas->hide();
    values = new ValueList;
    grid->addWidget(values, 0, 0);
  }
  setWidget(body);
  if (hasScrollBars(kind)) {
    data.rangeX = std::int16_t(std::max(0, shell::ws_SheetWidth() - 100));
    data.rangeY = std::int16_t(std::max(0, shell::ws_SheetHeight() - 100));
  } else {
    hbar->hide();
    vbar->hide();
  }
  // The scroll bars run in per mille of the scroll range; the thumb's place
  // becomes the scroll position through the view (vp_ScrollToPermille).
  for (QScrollBar* bar : {hbar, vbar}) {
    bar->setRange(0, kPermille);
    const bool vertical = bar == vbar;
    QObject::connect(bar, &QScrollBar::actionTriggered, [this, bar, vertical](int action) {
      switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: return scroll(vertical, 1);
      case QAbstractSlider::SliderSingleStepSub: return scroll(vertical, 0);
      case QAbstractSlider::SliderPageStepAdd: return scroll(vertical, 3);
      case QAbstractSlider::SliderPageStepSub: return scroll(vertical, 2);
      case QAbstractSlider::SliderToMinimum: return scroll(vertical, 6);
      case QAbstractSlider::SliderToMaximum: return scroll(vertical, 7);
      default: return scroll(vertical, 8, bar->sliderPosition());
      }
    });
  }
  updateScrollSteps(*this);
}

Worksheet::~Worksheet() {
  // The record is always freed and the Window-menu entry removed, also while
  // online or simulating: a destroyed window must not stay in the table.
  if (frame_.timerWindow == this) frame_.stopSheetTimer();
  if (frame_.routedTo == this) frame_.routedTo = nullptr;
  if (frame_.lastActive == this) frame_.lastActive = nullptr;
  model::DocumentRecord* document = data.document;
  frame_.sendEngineEvent(this, editor::kMsgDestroy, 0);
  // The window's document went with it: the interpreter, which a time step
  // of this window bound to it, must not read it at the next module link.
  if (document && engine::vm().document() == document) engine::vm().attachDocument(nullptr);
  shell::wnd_RemoveFromWindowTable(shell::Hwnd(data.id));
  // This window has left the frame's list: the menus are those of the
  // sheet now in front, or those of a project without a sheet.
  const std::vector<Worksheet*> left = frame_.worksheets();
  Worksheet* front = frame_.active();
  if (front == this || std::find(left.begin(), left.end(), front) == left.end())
    front = left.empty() ? nullptr : left.back();
  if (!front) frame_.setMenuState(2);
  else frame_.applySheetState(front);
}

void Worksheet::paintSheet() {
  // While a handler's prompt is open the editor paints nothing: the picture
  // stays as it is and is drawn anew afterwards.
  if (frame_.dispatcher.busy()) {
    canvas->dirty = true;
    QTimer::singleShot(50, canvas, [c = canvas] { c->update(); });
    return;
  }
  zoom();
  canvas->clearImage();
  if (disp::gdi_BeginPaint(canvas) != 1) return;
  editor::EngineEvent e;
  // Every paint makes the window's picture anew: a trend window asks for its
  // full redraw (1058), every other window for the sheet's paint.
  e.type = data.kind == 5 ? editor::kMsgTrendRedraw : editor::kMsgPaint;
  e.x = data.scrollX;
  e.y = data.scrollY;
  e.right = std::int16_t(data.scrollX + data.clientW);
  e.bottom = std::int16_t(data.scrollY + data.clientH);
  frame_.dispatcher.dispatch(&data, &e);
  disp::gdi_EndPaint();
}

float Worksheet::zoom() {
  // The shell's rule (a fixed 0.8 for the parameter sheet, else the zoom
  // setting), which also gives the drawing layer the window's zoom.
  shell::Point p;
  shell::MousePointContext c;
  c.windowKind = data.kind;
  c.zoomSetting = app().settings.zoom;
  c.lastZoom = disp::gdi_GetZoom();
  c.deleteFonts = [] { disp::gdi_DeleteFonts(); };
  c.setZoom = [](float z) { disp::gdi_SetZoom(&z); };
  shell::ws_PrepareMousePoint(p, c);
  return c.zoom;
}

void Worksheet::updateVisibleSize() {
  const float z = zoom();
  data.clientW = std::int16_t(canvas->width() / z);
  data.clientH = std::int16_t(canvas->height() / z);
  updateScrollSteps(*this);
}

void updateScrollSteps(Worksheet& w) {
  const WorksheetWindowData& data = w.data;
  QScrollBar* hbar = w.hbar;
  QScrollBar* vbar = w.vbar;
  // A line is kScrollStep sheet units, a page the visible size: in per mille.
  auto permille = [](int units, int range) { return range > 0 ? std::max(1, units * kPermille / range) : 1; };
  hbar->setSingleStep(permille(kScrollStep, data.rangeX));
  vbar->setSingleStep(permille(kScrollStep, data.rangeY));
  hbar->setPageStep(permille(data.clientW, data.rangeX));
  vbar->setPageStep(permille(data.clientH, data.rangeY));
  hbar->setValue(disp::vp_PermilleOf(data.scrollX, data.rangeX, 0));
  vbar->setValue(disp::vp_PermilleOf(data.scrollY, data.rangeY, 0));
}

void Worksheet::invalidate() {
  canvas->dirty = true;
  canvas->update();
}

void Worksheet::setScroll(int x, int y, int rangeX, int rangeY) {
  if (!hasScrollBars(data.kind)) return;
  auto unit = [](int v) { return std::int16_t(std::clamp(v, 0, 32767)); };
  data.rangeX = unit(rangeX);
  data.rangeY = unit(rangeY);
  data.scrollX = std::min(unit(x), data.rangeX);
  data.scrollY = std::min(unit(y), data.rangeY);
  updateScrollSteps(*this);
}

void Worksheet::scroll(bool vertical, int code, int pos) {
  if (!hasScrollBars(data.kind)) return;
  std::int16_t& at = vertical ? data.scrollY : data.scrollX;
  const int range = vertical ? data.rangeY : data.rangeX;
  const int page = vertical ? data.clientH : data.clientW;
  int v = at;
  switch (code) {
  case 0: v -= kScrollStep; break;
  case 1: v += kScrollStep; break;
  case 2: v -= page; break;
  case 3: v += page; break;
  case 4: v = pos; break;
  case 6: v = 0; break;
  case 7: v = range; break;
  case 8: {
    // The thumb at pos per mille: the view's scroll operation on this
    // window's scroll range places the sheet.
    disp::ViewFields fields;
    fields.worldX = fields.worldY = 0;
    fields.maxX = data.rangeX;
    fields.maxY = data.rangeY;
    fields.scrollX = data.scrollX;
    fields.scrollY = data.scrollY;
    disp::ViewFields* previous = disp::vp_DocumentView();
    disp::vp_SetDocumentView(&fields);
    disp::vp_ScrollToPermille(!vertical, std::clamp(pos, 0, kPermille));
    disp::vp_SetDocumentView(previous);
    v = vertical ? fields.scrollY : fields.scrollX;
    break;
  }
  default: return;
  }
  v = std::clamp(v, 0, range);
  at = std::int16_t(v);
  QScrollBar* bar = vertical ? vbar : hbar;
  const QSignalBlocker quiet(bar);
  bar->setValue(disp::vp_PermilleOf(v, range, 0));
  invalidate();
}

void Worksheet::setShape(int s) {
  shape_ = s;
  // The drawing layer's rule of mouse shapes picks the cursor (and the help
  // context a tool's shape sets), for this window: the layer keeps one shape
  // for the program, so it is set afresh (24 changes nothing).
  // Outside of the window's events (a tool chosen from the frame) the window
  // is the layer's drawing window for the call, as the rule asks for one.
  const bool own = !disp::gdi_CurrentWindow() && disp::gdi_GetWindowDc(canvas) == 1;
  frame_.cursorTarget = this;
  disp::gdi_SetMouseShape(24);
  disp::gdi_SetMouseShape(s);
  frame_.cursorTarget = nullptr;
  if (own) disp::gdi_ReleaseWindowDc();
}

void Worksheet::showCursor(int id) { canvas->setCursor(cursorOf(id)); }

void Worksheet::controlKey(bool down) {
  // With the wiring tool of edit mode 4 (tool 7), Ctrl shows over a
  // connection whether a press would take its vertical or another segment;
  // letting Ctrl go brings the tool's own pointer back.
  if (data.kind < 0 || data.kind > 2 || editor::ui_CurrentToolMode() != 7 || frame_.helpContext == 613) return;
  if (!down) return setShape(31);
  if (shape_ == 2 || shape_ == 17 || shape_ == 18) return;
  setShape(frame_.dispatcher.pickShapeAtPoint(&data, lastX_, lastY_));
}

void Worksheet::zoomKey(int step) {
  if (data.kind == 4 || data.kind == 5) return;
  float& z = app().settings.zoom;
  if (step > 0) z = std::min(10.0f, z + 0.2f);
  else if (step < 0) z = std::max(0.3f, z - 0.2f);
  else z = 1.0f;
  // Every worksheet's visible size follows, and each is drawn anew.
  shell::ws_SetZoomAll(z);
}

int Worksheet::mouse(QMouseEvent* event) {
  const std::optional<EngineEvent> e = editor::qt_MouseEvent(*event, zoom());
  if (!e) return 0;
  EngineEvent ev = *e;
  struct Modifiers {
    Frame& f;
    Modifiers(Frame& frame, Qt::KeyboardModifiers m) : f(frame) { f.eventModifiers = m; }
    ~Modifiers() { f.eventModifiers = {}; }
  } modifiers(frame_, event->modifiers());
  if (ev.type == editor::kMsgMouseMove) {
    if (ev.x == lastX_ && ev.y == lastY_) return 0;
    lastX_ = ev.x;
    lastY_ = ev.y;
  }
  if (dragging && data.drag && (ev.type == editor::kMsgMouseMove || ev.type == editor::kMsgLButtonUp)) {
    // The editor's gesture follows the mouse through its stored callback.
    // A move redraws the picture that follows the mouse (the area under the
    // last one put back first); the release puts the last area back before
    // the callback ends the gesture.
    if (disp::gdi_GetWindowDc(canvas) == 1) {
      if (ev.type == editor::kMsgMouseMove) {
        editor::ws_DragMarkerMove(&data, &ev);
      } else {
        editor::ws_DragMarkerEnd(&data);
        data.drag(&data, &ev);
      }
      disp::gdi_ReleaseWindowDc();
    }
    canvas->update();
    if (ev.type == editor::kMsgMouseMove) return 0;
    dragging = false;
  }
  const int answer = frame_.sendEngineEvent(this, ev.type, ev.code, ev.x, ev.y);
  switch (ev.type) {
  case editor::kMsgLButtonDown:
    // Lifting a gate (3), placing a new one (4) and a Shift-copy (10) hand
    // the mouse to the editor's drag callback, which draws the follower.
    dragging = answer == 3 || answer == 4 || answer == 10;
    marker_ = (answer >= 3 && answer <= 8) || answer == 10;
    // A gesture that moves something shows its pointer until the release.
    switch (answer) {
    case 3: setShape(21); break;
    case 4: case 7: case 8: setShape(16); break;
    case 5: setShape(17); break;
    case 6: setShape(18); break;
    case 10: setShape(22); break;
    default: break;
    }
    if (!dragging && frame_.menuState >= 5 && frame_.menuState != 10 && frame_.menuState != 12 &&
        shell::ui_RunDeferredCalls()) {
      // Deferred calls of the engine ran: every worksheet shows their
      // outcome, the value sheet the values they changed.
      for (Worksheet* w : frame_.worksheets()) w->wndProc(kWmUser0 + 19, 0, 0);
      frame_.notifyValueSheet();
    } else if (!dragging && (data.kind == 3 || data.kind == 4)) {
      // A press on a block of a run sheet may have changed its parameters
      // in the block's dialog: the value sheet shows them.
      frame_.notifyValueSheet();
    }
    break;
  case editor::kMsgLButtonUp:
    if (answer == 4) {
      dragging = marker_ = true;
      setShape(16);
    } else {
      if (marker_) setShape(editor::ui_CurrentToolMode() == 7 ? 31 : 2);
      marker_ = false;
      invalidate();
    }
    break;
  default:
    break;
  }
  return answer;
}

std::int64_t Worksheet::wndProc(std::uint32_t msg, std::int64_t w, std::int64_t l) {
  (void)l;
  switch (msg) {
  case kWmCommand: {
    const int id = int(w);
    switch (id) {
    case 212: return shell::prn_PrintWorksheet(&data, shell::Hwnd(data.id));
    case 242: shell::ws_CopyWindowPicture(shell::Hwnd(data.id)); return 0;   // the window's picture
    case 383:
      // Back to the upper level: on the run sheet a right press on its free
      // corner; any other sheet (the parameter sheet) takes the command.
      if (data.kind == editor::kKindRunSheet) return frame_.sendEngineEvent(this, editor::kMsgRButtonDown, 2, 20, 20);
      break;
    default: break;
    }
    if (id == 374) QApplication::setOverrideCursor(Qt::WaitCursor);
    const int answer = frame_.sendEngineEvent(this, editor::kMsgCommand, id);
    if (id == 374) QApplication::restoreOverrideCursor();
    // A gesture the command began (a gate to place, a paste) follows the mouse.
    if (answer == 3 || answer == 4 || (id == 374 && (answer == 7 || answer == 8))) dragging = true;
    if (id == 291) {
      // The values read back show on every sheet and on the value sheet.
      frame_.redrawAll();
      frame_.notifyValueSheet();
    }
    if (id == 372 || id == 373) {
      // Cut and copy: the sheet's picture goes beside the copied gates, and
      // the menus follow the clipboard (Paste becomes possible).
      copyPicture();
      frame_.setMenuState(frame_.menuState);
    }
    return answer;
  }
  case kWmUser0 + 16:
    // Values changed: the first child (the value sheet's list) reads them again.
    if (values) values->refresh();
    return 0;
  case kWmUser0 + 19:
    if (data.kind == 4 || data.kind == 7) return 0;
    return frame_.sendEngineEvent(this, kWmUser0 + 19, 0);
  case kWmUser0 + 26:
    frame_.redrawAll();
    return 0;
  default:
    return 0;
  }
}

void Worksheet::copyPicture() {
  const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  editor::ClipImage image;
  image.width = picture.width();
  image.height = picture.height();
  image.pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
    image.pixels.insert(image.pixels.end(), row, row + image.width);
  }
  editor::clip_PutBitmap(&image);
}

void Worksheet::closeEvent(QCloseEvent* event) {
  // Closing is refused while online or simulating.
  if (app().online || app().simulation) {
    event->ignore();
    return;
  }
  // While an editor handler's prompt is open the window and its document
  // stay: the prompt ends as with Cancel, the window closes after the handler.
  if (frame_.dispatcher.busy()) {
    event->ignore();
    frame_.endModalPrompt();
    QTimer::singleShot(20, this, [this] { close(); });
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

} // namespace zapp
