/*
 * Drives the block and logic selection lists, keeping all walk state in the single object g. That
 * state records the current source (the palette shown as "Standard", the main module shown as
 * "Projekt", or another module), the current entry, the last chosen names and a re-entry guard.
 * The ls_ functions are called in sequence by list dialogs: a First call positions the walk, and
 * the Next and Prev calls continue from the stored position. Through deriveContext, SelectFlags
 * decides which names are listed and which prefix is stripped. ls_SelectList either answers from
 * the remembered names or opens a dialog through the replaceable SelectionDialogs.
 */
#include "modelfiles/selection.h"

#include "internal.h"

#include "modelfiles/filelayer.h"
#include "modelfiles/project.h"

#include "model/gatekinds.h"

#include <cstring>

namespace modelfiles {

using namespace model;

SelectionFlags SelectFlags;

namespace {

// removing() holds for this FileCommandCode; ls_ReplaceLibrary sets it only for the length of its
// dialog.
constexpr std::uint16_t kRemoveLibraryCommand = 211;
SelectionDialogs g_defaultDialogs;
SelectionDialogs* g_dialogs = nullptr;
// Returns the dialogs installed with setSelectionDialogs, or else the defaults, which answer from
// g.
SelectionDialogs& dialogs() { return g_dialogs ? *g_dialogs : g_defaultDialogs; }

// Open lists every name. Dollar and Amp list only names with that prefix and show them without it.
// Plain lists only names that have neither prefix.
enum class Context { Open, Dollar, Amp, Plain };

struct State {
  bool standard = true;             // the source is "Standard"
  ProjectModule* source = nullptr;  // else this module
  int paletteIndex = 0;
  LogicRecord* logicPos = nullptr;
  GateTypeRecord* typePos = nullptr;
  LogicRecord* logicWalk = nullptr;
  std::string entry;                // the own name of the entry the walk stands on
  std::string last, lastSecond;
  // Set while ls_SelectList runs, so a nested call answers at once instead of opening a second
  // dialog.
  bool guard = false;
  Context context = Context::Open;
  // This prefix is put before a logic name that ls_SelectList answers; 0 means no prefix.
  char prefix = 0;
  bool initialised = false;
} g;

DocumentRecord* doc() { return CurrentDocument; }
ProjectModule* mainModule() { return doc() ? doc()->FirstModule : nullptr; }
bool removing() { return FileCommandCode == kRemoveLibraryCommand; }

// Empty names and names starting with '%' or a space are left out of every list.
bool neverListed(const std::string& n) { return n.empty() || n[0] == '%' || n[0] == ' '; }

// Stops at the first NUL within n bytes and drops trailing spaces, so a field holding "AB  " gives
// "AB".
std::string nameOf(const char* field, std::size_t n) {
  std::size_t k = 0;
  while (k < n && field[k]) ++k;
  while (k > 0 && field[k - 1] == ' ') --k;
  return std::string(field, k);
}

// Earlier flags win: with flag2 and flag3 both set, the context is Dollar with prefix '$'. flag1
// and flag3 give the same prefix but different contexts, and no flag gives Open with no prefix.
void deriveContext() {
  const SelectionFlags& f = SelectFlags;
  g.prefix = 0;
  if (f.flag1) { g.context = Context::Open; g.prefix = '&'; }
  else if (f.flag2) { g.context = Context::Dollar; g.prefix = '$'; }
  else if (f.flag3) { g.context = Context::Amp; g.prefix = '&'; }
  else if (f.flag4) g.context = Context::Plain;
  else if (f.flag5) { g.context = Context::Amp; g.prefix = '&'; }
  else g.context = Context::Open;
}

// A logic name as the logic lists show it, or false when it is not listed.
bool logicListed(const std::string& n, std::string& shown) {
  if (neverListed(n)) return false;
  switch (g.context) {
  case Context::Open: shown = n; return true;
  case Context::Dollar: if (n[0] != '$') return false; shown = n.substr(1); return true;
  case Context::Amp: if (n[0] != '&') return false; shown = n.substr(1); return true;
  case Context::Plain: if (n[0] == '$' || n[0] == '&') return false; shown = n; return true;
  }
  return false;
}

// An entry name of a module source as listed.
bool entryListed(const ProjectModule* m, const std::string& n, std::string& shown) {
  if (neverListed(n)) return false;
  const SelectionFlags& f = SelectFlags;
  // With flag3 and without flag2, a compiled module whose first type has Flags bit value 2 lists
  // names unchanged; any other source lists only '$' names, stripped. Otherwise prefixed names are
  // listed, stripped, only under flag1.
  if (f.flag3 && !f.flag2) {
    const GateTypeRecord* t = firstTypeOf(m);
    if (isCompiled(m) && t && (t->Flags & 2)) { shown = n; return true; }
    if (n[0] != '$') return false;
    shown = n.substr(1);
    return true;
  }
  if (n[0] == '$' || n[0] == '&') {
    if (!f.flag1) return false;
    shown = n.substr(1);
    return true;
  }
  shown = n;
  return true;
}

bool hasEntries(const ProjectModule* m) { return m && m->List; }

// An index whose palette kind is 0 has no entry. While flag2 is set, names starting with 'I' or
// 'O' are dropped.
bool standardEntry(int index, std::string& name) {
  const std::uint8_t kind = gt_PaletteEntry(index);
  if (!kind) return false;
  name = gt_KindName(kind);
  if (neverListed(name)) return false;
  if (SelectFlags.flag2 && (name[0] == 'I' || name[0] == 'O')) return false;
  return true;
}

std::string sourceName() {
  if (g.standard) return "Standard";
  if (g.source == mainModule()) return "Projekt";
  return nameOf(g.source->Name, 12);
}

// Positions on the source after the current one.
bool stepSource() {
  // From Standard the search starts at the main module; otherwise it starts after the current
  // source. The main module is skipped while removing, and modules without a list are skipped
  // unless getRemoveSysLib is set. When nothing qualifies, g is left unchanged.
  ProjectModule* m = g.standard ? mainModule() : g.source->Next;
  for (; m; m = m->Next) {
    if (m == mainModule() && removing()) continue;
    if (!hasEntries(m) && !fileServices().getRemoveSysLib()) continue;
    g.standard = false;
    g.source = m;
    return true;
  }
  return false;
}

// first restarts the walk; otherwise it resumes after the stored position (paletteIndex, typePos
// or logicPos). Compiled sources walk their type records, and other sources walk their logic
// records. g.entry keeps the stored name with its prefix, while name receives the shown form.
bool nextEntryFrom(std::string& name, bool first) {
  if (g.standard) {
    // Every position of the palette order, the last one included (the
    // grouped order ends with Text).
    for (int i = first ? 0 : g.paletteIndex + 1; i < kKindCount; ++i)
      if (standardEntry(i, name)) {
        g.paletteIndex = i;
        g.entry = name;
        return true;
      }
    return false;
  }
  if (isCompiled(g.source)) {
    for (GateTypeRecord* t = first ? firstTypeOf(g.source) : (g.typePos ? g.typePos->Next : nullptr); t; t = t->Next)
      if (entryListed(g.source, nameOf(t->Name, 16), name)) {
        g.typePos = t;
        g.entry = nameOf(t->Name, 16);
        return true;
      }
    return false;
  }
  for (LogicRecord* l = first ? firstLogicOf(g.source) : (g.logicPos ? g.logicPos->Next : nullptr); l; l = l->Next)
    if (entryListed(g.source, nameOf(l->Name, 16), name)) {
      g.logicPos = l;
      g.entry = nameOf(l->Name, 16);
      return true;
    }
  return false;
}

// Remembers the logic it finds in g.logicWalk, which is where ls_NextLogic continues from.
bool logicFrom(LogicRecord* l, std::string& name) {
  for (; l; l = l->Next)
    if (logicListed(nameOf(l->Name, 16), name)) {
      g.logicWalk = l;
      return true;
    }
  return false;
}

std::string firstListedLogic() {
  std::string n;
  if (logicFrom(firstLogicOf(mainModule()), n)) return n;
  return "MAIN";
}

LogicRecord* findLogic(const std::string& name) {
  for (LogicRecord* l = firstLogicOf(mainModule()); l; l = l->Next)
    if (gt_FieldEquals(l->Name, name.c_str(), 16)) return l;
  return nullptr;
}

// Fills the field with spaces and copies at most length characters, so the result is blank-padded,
// not NUL-terminated.
void padField(char* field, std::size_t length, const std::string& name) {
  std::memset(field, ' ', length);
  std::memcpy(field, name.data(), std::min(length, name.size()));
}

} // namespace

bool SelectionDialogs::lastChosen(int, std::string& name) {
  name = g.last;
  return true;
}
bool SelectionDialogs::lastPair(std::string& first, std::string& second) {
  first = g.last;
  second = g.lastSecond;
  return true;
}
bool SelectionDialogs::firstOrMain(bool, std::string& name) {
  name = firstListedLogic();
  return true;
}

// Returns the previously installed dialogs so they can be restored; passing null brings back the
// defaults.
SelectionDialogs* setSelectionDialogs(SelectionDialogs* d) {
  SelectionDialogs* prev = g_dialogs;
  g_dialogs = d;
  return prev;
}

// While removing, Standard is not offered and the walk goes straight to the first qualifying
// module.
bool ls_FirstModule(std::string& name) {
  g.standard = true;
  g.source = nullptr;
  if (removing() && !stepSource()) return false;
  name = sourceName();
  return true;
}

bool ls_NextModule(std::string& name) {
  if (!stepSource()) return false;
  name = sourceName();
  return true;
}

// Keeps the last module before the current source that passes the same filters as stepSource; when
// there is none, the walk goes back to Standard.
bool ls_PrevModule(std::string& name) {
  if (g.standard) return false;
  ProjectModule* prev = nullptr;
  for (ProjectModule* m = mainModule(); m && m != g.source; m = m->Next) {
    if (m == mainModule() && removing()) continue;
    if (!hasEntries(m) && !fileServices().getRemoveSysLib()) continue;
    prev = m;
  }
  if (prev) g.source = prev;
  else {
    g.standard = true;
    g.source = nullptr;
  }
  name = sourceName();
  return true;
}

bool ls_FirstEntry(std::string& name) {
  g.entry.clear();
  return nextEntryFrom(name, true);
}
bool ls_NextEntry(std::string& name) { return nextEntryFrom(name, false); }
bool ls_FirstLogic(std::string& name) { return logicFrom(firstLogicOf(mainModule()), name); }
bool ls_NextLogic(std::string& name) { return g.logicWalk && logicFrom(g.logicWalk->Next, name); }
bool ls_NoSecondList(std::string& name) {
  name.clear();
  return true;
}

// Matches name against each shown entry up to its first space or form feed. If nothing matches,
// only the Standard source still accepts a kind name through the kind table.
bool ls_StandOnEntry(const std::string& name) {
  if (name.empty()) return false;
  std::string n;
  for (bool ok = ls_FirstEntry(n); ok; ok = ls_NextEntry(n))
    if (n.substr(0, n.find_first_of(" \f")) == name) return true;
  g.entry.clear();
  if (!g.standard) return false;
  g.entry = gt_KindTableName(name);
  return !g.entry.empty();
}

// The reported size adds margins of 15 and 10, so a 100 x 40 block gives 115 x 50. The palette is
// named "%STD" to the dialog.
bool ls_PreviewBlock(int& width, int& height) {
  ls_ClearPreview();
  if (g.entry.empty() || (!g.standard && !g.source)) return false;
  const std::string module = g.standard ? std::string("%STD") : nameOf(g.source->Name, 12);
  int w = 0, h = 0;
  if (!dialogs().makePreview(module, g.entry, w, h)) return false;
  width = w + 15;
  height = h + 10;
  return true;
}
void ls_ClearPreview() { dialogs().clearPreview(); }
void ls_NoPreviewSize(int& width, int& height) {
  width = 50;
  height = 50;
}
void ls_NoPreview() {}

ProjectModule* ls_CurrentSource() { return g.standard ? nullptr : g.source; }

void ls_SetLastChosen(const std::string& name, const std::string& second) {
  g.last = name.substr(0, 16);
  g.lastSecond = second.substr(0, 16);
}
std::string ls_LastChosen() { return g.last; }
std::string ls_LastChosenSecond() { return g.lastSecond; }

// Any kind other than 1, 3 and 4 opens a dialog: the remove-library dialog while removing, the
// block dialog otherwise. On success, name is g.last and module is null for Standard.
bool ls_SelectList(int kind, std::string& name, std::string& second, ProjectModule*& module) {
  if (g.guard) {
    name = g.last;
    module = ls_CurrentSource();
    return true;
  }
  g.guard = true;
  // Kinds 3 and 4 select in the open context for this call only: the first
  // flag belongs to the editor's states and must not outlive the call (left
  // set, later selections of kind 1 would answer the last chosen name without
  // a dialog and the block lists would change their context).
  struct Guard {
    std::uint8_t flag1 = SelectFlags.flag1;
    // Runs on every return below, so the guard is cleared and flag1 restored even after an early
    // answer.
    ~Guard() {
      g.guard = false;
      SelectFlags.flag1 = flag1;
    }
  } guard;
  if (kind == 3 || kind == 4) SelectFlags.flag1 = 1;
  deriveContext();
  module = nullptr;
  if (kind == 1 || kind == 3 || kind == 4) {
    // The logic kinds answer without a dialog, through the selections that
    // know the answer.
    if (kind == 3) return dialogs().lastChosen(0, name);
    if (kind == 1 && SelectFlags.flag1) return dialogs().lastChosen(1, name);
    if (kind == 4) return dialogs().lastPair(name, second);
    std::string answer;
    bool answered = true;
    // Under flag2, with first logic "MAIN", name becomes "$MAIN" while g.last keeps "MAIN". flag3
    // without flag5 or flag2 always uses '$'.
    if (SelectFlags.flag5 || SelectFlags.flag2 || SelectFlags.flag3) {
      answered = dialogs().firstOrMain(false, answer);
      g.last = answer.substr(0, 16);
      if (SelectFlags.flag5 || SelectFlags.flag2) {
        if (g.prefix) answer = std::string(1, g.prefix) + answer;
      } else {
        answer = "$" + answer;
      }
    } else if (SelectFlags.flag4) {
      answered = dialogs().lastChosen(2, answer);
    } else {
      answered = dialogs().firstOrMain(true, answer);
      g.last = answer.substr(0, 16);
    }
    name = answer;
    return answered && !answer.empty();
  }
  // A cancelled dialog gets back the name it may have overwritten while it ran.
  const std::string before = g.last;
  bool chosen = false;
  if (removing()) chosen = dialogs().removeLibraryDialog();
  else chosen = dialogs().blockDialog(SelectFlags.preview != 0);
  if (!chosen) {
    g.last = before;
    return false;
  }
  module = ls_CurrentSource();
  name = g.last;
  return true;
}

// Returns 0 for a blank name and 1 when the main module has that logic; otherwise it returns 2
// with logic null. Kind 4 instead retries with lastSecond and returns 2 only when that logic
// exists.
int ls_FindLogicDirect(const std::string& chosen, char* field, std::size_t length, LogicRecord*& logic, int kind) {
  logic = nullptr;
  padField(field, length, chosen);
  if (nameOf(field, length).empty()) return 0;
  if ((logic = findLogic(chosen))) return 1;
  if (kind == 4) {
    logic = findLogic(g.lastSecond);
    return logic ? 2 : 0;
  }
  return 2;
}

int ls_FindLogicByName(char* field, std::size_t length, LogicRecord*& logic, int kind) {
  std::string name, second;
  ProjectModule* module = nullptr;
  logic = nullptr;
  if (!ls_SelectList(kind, name, second, module)) return 0;
  return ls_FindLogicDirect(name, field, length, logic, kind);
}

bool ls_SelectLogic(ProjectModule*& module) {
  std::string name, second;
  return ls_SelectList(0, name, second, module);
}

// The remove command is in force only during the dialog, so the lists leave out the main module;
// it is restored before any return.
bool ls_ReplaceLibrary(ProjectModule*& module) {
  module = nullptr;
  const std::uint16_t savedCommand = FileCommandCode;
  FileCommandCode = kRemoveLibraryCommand;
  const std::string before = g.last;
  const bool chosen = dialogs().replaceLibraryDialog();
  FileCommandCode = savedCommand;
  if (!chosen) {
    g.last = before;
    return false;
  }
  if (!TemplateDocument) return false;
  CurrentDocument = TemplateDocument;
  ProjectModule* lastBefore = TemplateDocument->LastModule;
  // The library chosen for replacement shares its subprogram names with the
  // new one: no name conflict between the two while the new one loads.
  struct Replacing {
    Replacing() { detail::libraryBeingReplaced() = ls_CurrentSource(); }
    ~Replacing() { detail::libraryBeingReplaced() = nullptr; }
  } replacing;
  if (mdl_LoadProjectFile(0) != 1) return false;
  // module is set only when the load appended a module to the template document.
  module = TemplateDocument->LastModule != lastBefore ? TemplateDocument->LastModule : nullptr;
  return true;
}

bool ls_SelectAndLoad(ProjectModule*& module) { return ls_ReplaceLibrary(module); }

// Runs once. g.last starts as 16 spaces, the width of a padded name field.
void ls_UnitInit() {
  if (g.initialised) return;
  g.initialised = true;
  g.last = std::string(16, ' ');
  g.lastSecond.clear();
}

} // namespace modelfiles
