// The insert box's editor operations over the frame and the editor.
#include "zerloapp/blockseam.h"

#include "display/gdi.h"
#include "editor/editor.h"
#include "editor/gatecmd.h"
#include "editor/gatescript.h"
#include "editor/scratchpicture.h"
#include "editor/setup.h"
#include "editor/ws.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "shell/prompts.h"
#include "zerloapp/frame.h"

#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <map>

namespace zapp {


// The insert box's scratch records hold a picture of the editor's own
// (editor/scratchpicture.h): their blocks are made in a private document for
// each draw and never in the project.
namespace {
std::map<const WorksheetWindowData*, editor::ScratchPicture*>& pictures() {
  static std::map<const WorksheetWindowData*, editor::ScratchPicture*> p;
  return p;
}
editor::ScratchPicture* pictureOf(const WorksheetWindowData& record) {
  const auto it = pictures().find(&record);
  return it == pictures().end() ? nullptr : it->second;
}
// The editor's work on a scratch record leaves the sheets' pointers alone.
struct ScratchWork {
  explicit ScratchWork(Frame& f) : f_(f) { ++f_.scratchWork; }
  ~ScratchWork() { --f_.scratchWork; }
  Frame& f_;
};
} // namespace

const editor::ScratchPicture* FrameBlockEditor::picture(const WorksheetWindowData& record) const {
  return pictureOf(record);
}

void FrameBlockEditor::newScratchDocument(WorksheetWindowData& record) {
  ScratchWork scratch(frame_);
  record.document = nullptr;
  record.kind = editor::kKindSubFromList;
  freeScratchDocument(record);
  // The logic is named by the record's kind: the reserved name the insert
  // box's service left as the last chosen one (999FBPICW, 999FBINSW, 999FBTMPW).
  std::string name;
  shell::dlg_SelectLastA(name);
  if (name.empty()) name = shell::svc_ScratchName(0);
  if (editor::ScratchPicture* p = editor::pic_New(name)) pictures()[&record] = p;
}

void FrameBlockEditor::freeScratchDocument(WorksheetWindowData& record) {
  const auto it = pictures().find(&record);
  if (it == pictures().end()) return;
  editor::pic_Free(it->second);
  pictures().erase(it);
  record.document = nullptr;
}

void FrameBlockEditor::drawRecord(WorksheetWindowData& record) {
  if (editor::ScratchPicture* p = pictureOf(record)) {
    ScratchWork scratch(frame_);
    editor::pic_Draw(p, record.clientW, record.clientH);
  }
}

// Slot 5: on a scratch record the block goes into its picture; on a worksheet
// through the editor's gate insertion (scr_InsertLibraryGate) into the
// record's document at (x, y), a picture placed, no change of the project.
void* FrameBlockEditor::insertGate(WorksheetWindowData& window, const std::string& module, const std::string& name,
                                   int parameter, std::int16_t x, std::int16_t y) {
  ScratchWork scratch(frame_);
  if (editor::ScratchPicture* p = pictureOf(window)) return editor::pic_AddBlock(p, module, name, parameter, x, y);
  model::DocumentRecord* doc = window.document;
  if (!doc) return nullptr;
  model::DocumentRecord* previous = model::CurrentDocument;
  doc->ScrollX = window.scrollX;
  doc->ScrollY = window.scrollY;
  model::GateRecord* gate = editor::scr_InsertLibraryGate(&window, module.empty() ? "%STD" : module, name, x, y, parameter);
  if (previous) model::CurrentDocument = previous;
  return gate;
}

// Slots 6 and 7: a scratch record's blocks are its picture's; a worksheet's
// gates are measured and deleted by the editor's helpers on its document.
bool FrameBlockEditor::gateSize(WorksheetWindowData& record, void* gate, int& width, int& height) {
  if (editor::ScratchPicture* p = pictureOf(record)) return editor::pic_BlockSize(p, gate, width, height);
  if (!gate || !record.document) return false;
  model::DocumentRecord* previous = model::CurrentDocument;
  width = editor::mod_GetExtent1(&record, static_cast<model::GateRecord*>(gate));
  height = editor::mod_GetExtent2(&record, static_cast<model::GateRecord*>(gate));
  if (previous) model::CurrentDocument = previous;
  return true;
}

void FrameBlockEditor::deleteGate(WorksheetWindowData& record, void* gate) {
  if (editor::ScratchPicture* p = pictureOf(record)) {
    editor::pic_RemoveBlock(p, gate);
    return;
  }
  model::DocumentRecord* doc = record.document;
  if (!doc || !gate) return;
  model::DocumentRecord* previous = model::CurrentDocument;
  editor::mod_DeleteGate(&record, static_cast<model::GateRecord*>(gate));
  if (doc->CurrentGate == gate) doc->CurrentGate = nullptr;
  if (previous) model::CurrentDocument = previous;
}

// The sheet is the frame's child window at the cursor, the top one where
// they overlap, as the sheet area's own children say: not the window the
// window system reports at the point. When a drag of the insert box ends,
// its drag window is destroyed just before the drop; a window manager takes
// the frame it put around that window away only later, and for a moment the
// window system still reports that frame at the cursor, no window of the
// program: the drop found no sheet and placed nothing, without a word.
WorksheetWindowData* FrameBlockEditor::worksheetUnderCursor() {
  QMdiArea* mdi = frame_.mdi;
  if (!mdi || !mdi->isVisible()) return nullptr;
  QWidget* area = mdi->viewport();
  const QPoint at = area->mapFromGlobal(QCursor::pos());
  if (!area->rect().contains(at)) return nullptr;
  const QList<QMdiSubWindow*> children = mdi->subWindowList(QMdiArea::StackingOrder);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    QMdiSubWindow* child = *it;
    if (!child->isVisible() || !child->geometry().contains(at)) continue;
    auto* ws = dynamic_cast<Worksheet*>(child);
    return ws && !ws->isMinimized() ? &ws->data : nullptr;
  }
  return nullptr;
}

void FrameBlockEditor::screenToClient(WorksheetWindowData& window, int& x, int& y) {
  Worksheet* ws = frame_.worksheetOf(&window);
  if (!ws) return;
  const QPoint p = ws->canvas->mapFromGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}

void FrameBlockEditor::activate(WorksheetWindowData& window) {
  Worksheet* ws = frame_.worksheetOf(&window);
  if (!ws) return;
  frame_.mdi->setActiveSubWindow(ws);
  ws->canvas->setFocus();
  ws->invalidate();
}

} // namespace zapp
