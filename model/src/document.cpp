/*
 * Creates, frees, starts up and shuts down documents and their module lists, and keeps the hooks
 * that the freeing path calls. Freeing goes down from module to logic to gate to wire points. Each
 * logic and each gate is passed to doc_ForgetLogic or doc_ForgetGate before its memory goes, so
 * the cached document pointers and the forget listeners let go of it first. A compiled module
 * instead frees its gate types, after handing each one to the type-code releaser, and then its
 * code, variable and constant blocks. doc_Free makes the freed document current while its modules
 * are released, then clears every global that names it.
 */
#include "model/document.h"

#include "internal.h"
#include "model/doccache.h"
#include "model/instances.h"
#include "platform/paths.h"

#include <string>
#include <string_view>

namespace model {

DocumentRecord* CurrentDocument = nullptr;
DocumentRecord* TemplateDocument = nullptr;
DocumentRecord* PasteDocument = nullptr;
DocumentRecord* NewDocument = nullptr;
DocumentRecord* RunDocument = nullptr;

namespace {
TypeCodeReleaser g_typeCodeReleaser = nullptr;
// Up to eight extra releasers are held; doc_AddExtraReleaser drops a duplicate, and drops any new
// one once all slots are taken.
ExtraReleaser g_extraReleasers[8] = {};
} // namespace

void doc_AddExtraReleaser(ExtraReleaser releaser) {
  for (ExtraReleaser& r : g_extraReleasers) {
    if (r == releaser) return;
    if (!r) {
      r = releaser;
      return;
    }
  }
}

void doc_ReleaseExtra(double* extra, std::size_t count) {
  if (!extra) return;
  // Each releaser sees the gate's Extra array while it still exists; freeGateRecord deletes the
  // array only afterwards.
  for (ExtraReleaser r : g_extraReleasers)
    if (r) r(extra, count);
}

// The previous releaser is returned so that a caller can restore or chain it; null turns the hook
// off.
TypeCodeReleaser doc_SetTypeCodeReleaser(TypeCodeReleaser releaser) {
  TypeCodeReleaser prev = g_typeCodeReleaser;
  g_typeCodeReleaser = releaser;
  return prev;
}

namespace detail {

// The pointer is taken by reference and ends as null, so the owner never keeps a dangling head.
void freeWireSilently(WirePoint*& w) {
  while (w) {
    WirePoint* next = w->Next;
    mm_Delete(w);
    w = next;
  }
}

void freeGateRecord(GateRecord*& g) {
  if (!g) return;
  // The gate is forgotten before any of its parts are freed, so no cache or listener is left
  // pointing at freed memory. Input wires are freed before the Inputs array that holds their
  // heads.
  doc_ForgetGate(g);
  for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) freeWireSilently(g->Inputs[i].Wire);
  if (g->Extra) {
    doc_ReleaseExtra(g->Extra, g->ExtraCount);
    mm_Delete(g->Extra, g->ExtraCount);
  }
  if (g->Outputs) mm_Delete(g->Outputs, g->OutputCount);
  if (g->Inputs) mm_Delete(g->Inputs, g->InputCount);
  mm_Delete(g);
}

void freeLogicRecord(LogicRecord*& l) {
  if (!l) return;
  doc_ForgetLogic(l);
  // The instance list is freed first. FirstGate is advanced before each gate is freed, so the
  // logic never names a freed gate.
  inst_FreeList(l->FirstInstance);
  while (GateRecord* g = l->FirstGate) {
    l->FirstGate = g->Next;
    freeGateRecord(g);
  }
  if (l->InputPorts) mm_Delete(l->InputPorts, l->InputPortCount);
  if (l->OutputPorts) mm_Delete(l->OutputPorts, l->OutputPortCount);
  mm_Delete(l);
}

void freeModuleRecord(ProjectModule*& m) {
  if (!m) return;
  // isCompiled decides what the module's list holds: gate types for a compiled module, logics
  // otherwise. Next is read before each record is deleted.
  if (isCompiled(m)) {
    GateTypeRecord* t = firstTypeOf(m);
    while (t) {
      GateTypeRecord* next = t->Next;
      if (g_typeCodeReleaser) g_typeCodeReleaser(t);
      if (t->InputPins) mm_Delete(t->InputPins, t->InputCount);
      if (t->OutputPins) mm_Delete(t->OutputPins, t->OutputCount);
      mm_Delete(t);
      t = next;
    }
    if (m->CodeBlock) mm_Deallocate(m->CodeBlock, m->CodeBlockSize);
    if (m->VariableBlock) mm_Deallocate(m->VariableBlock, m->VariableBlockSize);
    if (m->ConstantBlock) mm_Deallocate(m->ConstantBlock, m->ConstantBlockSize);
  } else {
    LogicRecord* l = firstLogicOf(m);
    while (l) {
      LogicRecord* next = l->Next;
      freeLogicRecord(l);
      l = next;
    }
  }
  // The list pointer is cleared because the records it named have been freed above.
  m->List = nullptr;
  mm_Delete(m);
}

} // namespace detail

StepBlock defaultStepBlock() {
  // These are the step settings every new document starts with, and they are copied into each
  // logic that ge_NewDetachedLogic creates.
  StepBlock s{};
  s.simTime = 0.0;
  s.interval = 0.1;
  s.minInterval = 0.001;
  s.maxInterval = 1.0;
  s.incrInterval = 2.0;
  s.maxIterations = 100;
  s.stepFlags = 0;
  return s;
}

DocumentRecord* doc_New() {
  DocumentRecord* d = nullptr;
  // A failed allocation returns null and leaves nothing behind.
  if (!mm_New(d)) return nullptr;
  d->DefaultStepBlock = defaultStepBlock();
  d->InitialValue = 0.0;
  d->WorldW = 1024;
  d->WorldH = 1024;
  d->CharWidth = 8;
  d->LineHeight = 10;
  d->ViewScale = 1.0;
  d->requestedStep = 1e38;
  return d;
}

void doc_Free(DocumentRecord*& doc) {
  if (!doc) return;
  // The document is made current while its modules are released, so any code reached during the
  // release that works on the current document works on this one. The module and logic lists are
  // detached first, so nothing reached from there walks modules that are half freed.
  DocumentRecord* saved = CurrentDocument;
  CurrentDocument = doc;
  ProjectModule* m = doc->FirstModule;
  doc->FirstModule = doc->LastModule = nullptr;
  doc->FirstLogic = doc->LastLogic = nullptr;
  while (m) {
    ProjectModule* next = m->Next;
    detail::freeModuleRecord(m);
    m = next;
  }
  // The previous current document comes back, unless it was the one being freed; in that case the
  // current document is left null.
  CurrentDocument = saved == doc ? nullptr : saved;
  for (DocumentRecord** p : {&TemplateDocument, &PasteDocument, &NewDocument, &RunDocument})
    if (*p == doc) *p = nullptr;
  // Every other global that names the document is cleared and its registry entry removed, so no
  // cached pointer outlives the record.
  doc_Unregister(doc);
  mm_Delete(doc);
}

bool doc_StartUp() {
  // Documents that already exist are kept, so a second start-up creates nothing. The template
  // becomes current even when its creation failed, and the return value tells whether both
  // documents exist.
  if (!TemplateDocument) TemplateDocument = doc_New();
  if (!PasteDocument) PasteDocument = doc_New();
  CurrentDocument = TemplateDocument;
  return TemplateDocument && PasteDocument;
}

void doc_ShutDown() {
  // The array holds copies of the globals. When one record fills several slots, the later slots
  // are nulled before it is freed: just after start-up, CurrentDocument and TemplateDocument are
  // the same record, so slot 0 frees it and slot 4 is skipped.
  DocumentRecord* docs[] = {CurrentDocument, NewDocument, RunDocument, PasteDocument, TemplateDocument};
  for (DocumentRecord*& d : docs) {
    if (!d) continue;
    for (DocumentRecord*& other : docs)
      if (&other != &d && other == d) other = nullptr;
    doc_Free(d);
  }
  CurrentDocument = TemplateDocument = PasteDocument = NewDocument = RunDocument = nullptr;
}

std::string logicName(const LogicRecord* logic) {
  if (!logic) return {};
  // The name field holds up to 16 characters with no terminator required, so the length is counted
  // up to that bound.
  std::size_t n = 0;
  while (n < 16 && logic->Name[n]) ++n;
  return std::string(logic->Name, n);
}

ProjectModule* doc_AddModule(DocumentRecord& doc, const char* name, std::uint16_t flags) {
  ProjectModule* m = nullptr;
  if (!mm_New(m)) return nullptr;
  // The module is appended, so FirstModule stays the main module once one exists.
  detail::copyName(m->Name, sizeof m->Name, name);
  m->Flags = flags;
  if (doc.LastModule) doc.LastModule->Next = m; else doc.FirstModule = m;
  doc.LastModule = m;
  return m;
}

ProjectModule* doc_ModuleNamed(const DocumentRecord* doc, const char* name) {
  if (!doc || !name) return nullptr;
  // Names are compared on their first field: at most 12 characters, ending at a space or a
  // terminator, and upper-cased. So "main calc" and "MAIN" match.
  auto field = [](const char* f) {
    std::size_t n = 0;
    while (n < 12 && f[n] && f[n] != ' ') ++n;
    return plat::path::toUpper(std::string_view(f, n));
  };
  const std::string want = field(name);
  for (ProjectModule* m = doc->FirstModule; m; m = m->Next)
    if (field(m->Name) == want) return m;
  return nullptr;
}

ProjectModule* doc_MainModule(DocumentRecord& doc, bool create) {
  // A new main module is made only when the document has none and create is set; otherwise the
  // current head, possibly null, is returned.
  if (doc.FirstModule || !create) return doc.FirstModule;
  return doc_AddModule(doc, "", kModuleCurrentSizes);
}

} // namespace model
