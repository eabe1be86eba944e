// The insert box's editor operations over the frame and the editor.
#include "zerloapp/blockseam.h"

#include "display/gdi.h"
#include "editor/editor.h"
#include "editor/gatecmd.h"
#include "editor/scratchpicture.h"
#include "editor/ws.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "zerloapp/frame.h"

#include <QApplication>
#include <QCursor>
#include <QMdiArea>

#include <map>

namespace zapp {

void FrameBlockEditor::frameCommand(int id) { frame_.onCommand(id); }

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
} // namespace

void FrameBlockEditor::newScratchDocument(WorksheetWindowData& record) {
  record.document = nullptr;
  record.kind = editor::kKindSubFromList;
  freeScratchDocument(record);
  if (editor::ScratchPicture* p = editor::pic_New("999FBPICW")) pictures()[&record] = p;
}

void FrameBlockEditor::freeScratchDocument(WorksheetWindowData& record) {
  const auto it = pictures().find(&record);
  if (it == pictures().end()) return;
  editor::pic_Free(it->second);
  pictures().erase(it);
  record.document = nullptr;
}

void FrameBlockEditor::drawRecord(WorksheetWindowData& record) {
  if (editor::ScratchPicture* p = pictureOf(record)) editor::pic_Draw(p, record.clientW, record.clientH);
}

void* FrameBlockEditor::insertGate(WorksheetWindowData& window, const std::string& module, const std::string& name,
                                   int parameter, std::int16_t x, std::int16_t y) {
  editor::ScratchPicture* p = pictureOf(window);
  return p ? editor::pic_AddBlock(p, module, name, parameter, x, y) : nullptr;
}

bool FrameBlockEditor::gateSize(WorksheetWindowData& record, void* gate, int& width, int& height) {
  editor::ScratchPicture* p = pictureOf(record);
  return p && editor::pic_BlockSize(p, gate, width, height);
}

void FrameBlockEditor::deleteGate(WorksheetWindowData& record, void* gate) {
  if (editor::ScratchPicture* p = pictureOf(record)) editor::pic_RemoveBlock(p, gate);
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
