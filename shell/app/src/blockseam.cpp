// The insert box's editor operations over the frame and the editor.
#include "zerloapp/blockseam.h"

#include "display/gdi.h"
#include "editor/editor.h"
#include "editor/gatescript.h"
#include "editor/ws.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "zerloapp/frame.h"

#include <QApplication>
#include <QCursor>
#include <QMdiArea>

namespace zapp {

void FrameBlockEditor::frameCommand(int id) { frame_.onCommand(id); }

namespace {
// The editor's work on a scratch record leaves the sheets' pointers alone.
struct ScratchWork {
  explicit ScratchWork(Frame& f) : f_(f) { ++f_.scratchWork; }
  ~ScratchWork() { --f_.scratchWork; }
  Frame& f_;
};
} // namespace

void FrameBlockEditor::newScratchDocument(WorksheetWindowData& record) {
  ScratchWork scratch(frame_);
  record.document = nullptr;
  EngineEvent e;
  e.type = editor::kMsgCommand;
  e.code = 232;
  editor::ui_NewDocument3(&record, &e);
}

void FrameBlockEditor::freeScratchDocument(WorksheetWindowData& record) {
  ScratchWork scratch(frame_);
  // The destroy event frees the record's own document and forgets the record.
  EngineEvent e;
  e.type = editor::kMsgDestroy;
  editor::ui_Dispatch(&record, &e);
  record.document = nullptr;
}

void FrameBlockEditor::drawRecord(WorksheetWindowData& record) {
  if (!record.document || !disp::gdi_CurrentDevice()) return;
  ScratchWork scratch(frame_);
  EngineEvent e;
  e.type = editor::kMsgPaint;
  e.right = record.clientW;
  e.bottom = record.clientH;
  editor::ui_Dispatch(&record, &e);
}

// Slot 5: the editor's gate insertion (scr_InsertLibraryGate) into the
// record's document at (x, y); a gate in a scratch record is no change of the
// project.
void* FrameBlockEditor::insertGate(WorksheetWindowData& window, const std::string& module, const std::string& name,
                                   int parameter, std::int16_t x, std::int16_t y) {
  model::DocumentRecord* doc = window.document;
  if (!doc) return nullptr;
  ScratchWork scratch(frame_);
  model::DocumentRecord* previous = model::CurrentDocument;
  doc->ScrollX = window.scrollX;
  doc->ScrollY = window.scrollY;
  model::GateRecord* gate = editor::scr_InsertLibraryGate(&window, module.empty() ? "%STD" : module, name, x, y, parameter);
  if (previous) model::CurrentDocument = previous;
  return gate;
}

bool FrameBlockEditor::gateSize(WorksheetWindowData&, void* gate, int& width, int& height) {
  if (!gate) return false;
  std::int16_t x = 0, y = 0, w = 0, h = 0;
  // The gate's rectangle without the margins of its texts.
  model::gg_GateRect(static_cast<model::GateRecord*>(gate), x, y, w, h, false);
  width = w;
  height = h;
  return true;
}

void FrameBlockEditor::deleteGate(WorksheetWindowData& record, void* gate) {
  model::DocumentRecord* doc = record.document;
  if (!doc || !gate) return;
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = doc;
  if (model::LogicRecord* logic = editor::currentLevelLogic())
    model::ge_DeleteGate(logic, static_cast<model::GateRecord*>(gate));
  if (doc->CurrentGate == gate) doc->CurrentGate = nullptr;
  if (previous) model::CurrentDocument = previous;
}

WorksheetWindowData* FrameBlockEditor::worksheetUnderCursor() {
  for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget())
    if (auto* ws = dynamic_cast<Worksheet*>(w)) return &ws->data;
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
