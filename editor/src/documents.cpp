// Window documents: whole copies that share the template's project.
#include "editor/documents.h"
#include "editor/selection.h"
#include "model/editing.h"

#include "editor/context.h"
#include "model/doccache.h"
#include "model/memory.h"

#include <cstring>
#include <vector>

namespace editor {

// A self-copy is skipped. Otherwise every field, pointers included, is copied byte for byte, so
// dst shares src's modules and logics. Only UndoLogic and CopyWork are cleared, since a freed
// document releases its own undo copy.
void doc_CopyWhole(model::DocumentRecord& dst, const model::DocumentRecord& src) {
  if (&dst == &src) return;
  std::memcpy(static_cast<void*>(&dst), &src, sizeof(model::DocumentRecord));
  dst.UndoLogic = nullptr;
  dst.CopyWork = nullptr;
}

model::DocumentRecord* doc_NewWindowDocument(const model::DocumentRecord& src) {
  model::DocumentRecord* d = nullptr;
  // On allocation failure nothing is registered and nullptr comes back.
  if (!model::mm_New(d)) return nullptr;
  doc_CopyWhole(*d, src);
  model::doc_Register(d);
  model::NewDocument = d;
  return d;
}

bool doc_ShownByWindow(const model::DocumentRecord* doc) {
  for (const WorksheetWindowData* w : ctx().liveWindows)
    if (w->document == doc) return true;
  return false;
}

// Every known document still starting at oldFirst takes over from's module and logic bounds, so
// whole copies keep sharing one project. Null entries, from itself and documents already moved are
// skipped; a document listed twice matches only once.
void doc_ShareProjectWords(const model::DocumentRecord& from, model::ProjectModule* oldFirst) {
  std::vector<model::DocumentRecord*> docs = {model::TemplateDocument, model::RunDocument, model::CurrentDocument,
                                              model::NewDocument};
  for (WorksheetWindowData* w : ctx().liveWindows) docs.push_back(w->document);
  for (model::DocumentRecord* d : docs) {
    if (!d || d == &from || d->FirstModule != oldFirst) continue;
    d->FirstModule = from.FirstModule;
    d->LastModule = from.LastModule;
    d->FirstLogic = from.FirstLogic;
    d->LastLogic = from.LastLogic;
  }
}

void doc_FreeWindowDocument(model::DocumentRecord*& doc) {
  model::DocumentRecord* d = doc;
  // The caller's pointer is cleared even when the document is kept.
  doc = nullptr;
  if (!d || d == model::TemplateDocument || d == model::PasteDocument) return;
  EditorContext& c = ctx();
  // Every global and window reference leaves d before it is freed; current and run fall back to
  // the template.
  if (model::CurrentDocument == d) model::CurrentDocument = model::TemplateDocument;
  if (model::NewDocument == d) model::NewDocument = nullptr;
  if (model::RunDocument == d) model::RunDocument = model::TemplateDocument;
  if (c.ActivatedDocument == d) c.ActivatedDocument = nullptr;
  if (c.DragDocument == d) c.DragDocument = nullptr;
  for (WorksheetWindowData* w : c.liveWindows)
    if (w->document == d) w->document = nullptr;
  // The undo copy belongs to the document alone.
  if (model::LogicRecord* undo = d->UndoLogic) {
    d->UndoLogic = nullptr;
    model::ge_FreeDetachedLogic(undo);
  }
  // Marks and registration go before the memory does.
  de_ForgetMarks(d);
  model::doc_Unregister(d);
  model::mm_Delete(d);
}

} // namespace editor
