// Reading and writing block libraries.
#include "internal.h"
#include "modelfiles/compiled.h"
#include "modelfiles/messages.h"
#include "model/services.h"
#include "modelfiles/project.h"

#include "model/document.h"
#include "model/memory.h"

#include <cstring>
#include <string>
#include <vector>

namespace modelfiles {

using namespace model;
using namespace detail;

// The linking hook for a module's code and the modules it references. When it tests false, reading
// skips linking and keeps the code as read.
extern ModuleLinker g_moduleLinker;

namespace {

// Sizes the refs array on the stack, so the reference count read from the file is checked against
// it before any reference is read.
constexpr int kMaxReferences = 50;

// Both helpers set a LoadStatus flag and return true. mdl_ReadCompiledModule returns them directly
// as its stop result, while the block readers return their negation as false.
bool fileError() {
  LoadStatus.fileError = true;
  return true;
}
bool noMemory() {
  LoadStatus.outOfMemory = true;
  return true;
}

// Reads a block of n bytes into a new zero-filled allocation (null for 0).
bool readBlock(ByteReader& r, void*& out, std::size_t n) {
  // out is cleared first, so on any failure the caller's pointer is null rather than stale. The
  // length is checked before allocating, so a truncated file allocates nothing.
  out = nullptr;
  if (!n) return true;
  if (!r.has(n)) return !fileError();
  mm_Allocate(out, n);
  if (!out) return !noMemory();
  r.raw(out, n);
  return true;
}

// Checks that count rows of rowSize bytes remain and allocates count records, but consumes no
// bytes: the caller fills each row with readTypePinRow. The size_t cast keeps count * rowSize from
// wrapping in 32 bits.
template <class T> bool readRows(ByteReader& r, T*& out, unsigned count, std::size_t rowSize) {
  out = nullptr;
  if (!count) return true;
  if (!r.has(std::size_t(count) * rowSize)) return !fileError();
  if (!mm_New(out, count)) return !noMemory();
  return true;
}

// The pin tables, descriptor list, variable table and procedures of a type.
bool readTypeData(ByteReader& r, GateTypeRecord* t) {
  // Each table starts with a u32 byte count that must equal the record's element count times the
  // fixed row size. For example, 3 inputs need exactly 3 * kTypePinRowSize. A mismatch or a short
  // read of the prefix sets fileError.
  std::uint32_t n = r.u32();
  if (r.failed() || n != std::uint32_t(t->InputCount) * kTypePinRowSize) return !fileError();
  if (!readRows(r, t->InputPins, t->InputCount, kTypePinRowSize)) return false;
  for (unsigned i = 0; i < t->InputCount; ++i) readTypePinRow(r, t->InputPins[i]);
  n = r.u32();
  if (r.failed() || n != std::uint32_t(t->OutputCount) * kTypePinRowSize) return !fileError();
  if (!readRows(r, t->OutputPins, t->OutputCount, kTypePinRowSize)) return false;
  for (unsigned i = 0; i < t->OutputCount; ++i) readTypePinRow(r, t->OutputPins[i]);
  n = r.u32();
  if (r.failed() || n != std::uint32_t(t->ParamFieldCount) * kParamFieldSize) return !fileError();
  if (!readBlock(r, t->ParamFields, n)) return false;
  n = r.u32();
  // The variable table has no count in the type record, so only its presence in the remaining
  // bytes is checked.
  if (r.failed() || !r.has(n)) return !fileError();
  // The size is known before the table is there, so that the table is
  // always released with its size.
  setVariableTableSize(t, n);
  if (!readBlock(r, t->VariableTable, n)) return false;
  // A zero StepLength marks a step procedure not stored in the file. A null lookup flags a version
  // conflict and stops the whole read.
  if (t->StepLength == 0) {
    // A native step procedure: none is known here.
    t->StepProc = mdl_NativeProcedure(t->Module ? t->Module->Name : "", t->Name, 0);
    if (!t->StepProc) {
      LoadStatus.versionConflict = true;
      return false;
    }
  }
  // Step and procedure bytes carry no size prefix: their lengths come from StepLength and
  // ProcLength[0..6] in the type record, read in that order.
  if (!readBlock(r, t->StepProc, t->StepLength)) return false;
  for (int i = 0; i < 7; ++i)
    if (!readBlock(r, t->Procs[i], t->ProcLength[i])) return false;
  return true;
}

// A type read over a known one releases the known one's code first.
void clearTypeData(GateTypeRecord* t) {
  // The freed pointers are nulled, so nothing points into released memory before the caller copies
  // the new image over the record.
  mdl_FreeTypeCode(t);
  if (t->InputPins) mm_Delete(t->InputPins, t->InputCount);
  if (t->OutputPins) mm_Delete(t->OutputPins, t->OutputCount);
  t->StepProc = nullptr;
  for (void*& p : t->Procs) p = nullptr;
  t->VariableTable = nullptr;
  t->ParamFields = nullptr;
}

ProjectModule* findCompiled(const char* name) {
  DocumentRecord* d = CurrentDocument;
  // Skips the document's first module and matches only compiled modules on the 12-byte name field.
  // The result is null with no document or no match.
  for (ProjectModule* m = d && d->FirstModule ? d->FirstModule->Next : nullptr; m; m = m->Next)
    if (isCompiled(m) && mdl_NamesEqual(m->Name, 12, name, 12, 12)) return m;
  return nullptr;
}

// Drops the code of every type of a module: the names, counts, lengths, pin
// tables and descriptor lists stay, the procedures go and the flags word is
// cleared, as in a placeholder.
void makePlaceholders(ProjectModule* m) {
  for (GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) {
    // Each procedure is released with the length recorded for it.
    if (t->StepProc) mm_Deallocate(t->StepProc, t->StepLength);
    t->StepProc = nullptr;
    for (int i = 0; i < 7; ++i) {
      if (t->Procs[i]) mm_Deallocate(t->Procs[i], t->ProcLength[i]);
      t->Procs[i] = nullptr;
    }
    t->Flags = 0;
  }
}

void appendModule(ProjectModule* m) {
  DocumentRecord& d = *CurrentDocument;
  // Appends at the tail. m->Next is expected to be null already, as mdl_InitCompiledModule zeroes
  // the record.
  if (d.LastModule) d.LastModule->Next = m; else d.FirstModule = m;
  d.LastModule = m;
}

} // namespace

void mdl_MarkLibraryMissing(ProjectModule* m) {
  if (!m) return;
  // A block library read part way keeps no code: its gates run nothing.
  if (isCompiled(m)) makePlaceholders(m);
  // The kLibraryMissing mark is what mdl_MissingLibraries lists. A non-compiled module gets only
  // the mark and keeps its content.
  m->Loaded = kLibraryMissing;
}

bool mdl_LibraryMissing(const ProjectModule* m) { return m && m->Loaded == kLibraryMissing; }

std::string mdl_LibraryFileName(const ProjectModule* m) {
  if (!m) return {};
  std::string name = fieldText(m->Name, 12);
  // For a compiled module, the name is cut at its first space or dot and given ".MCO": "MYLIB.XYZ"
  // gives "MYLIB.MCO" and "LIB A" gives "LIB.MCO". Other modules return the field text as it is.
  if (isCompiled(m)) {
    const std::size_t end = name.find_first_of(" .");
    name = name.substr(0, end) + ".MCO";
  }
  return name;
}

std::vector<std::string> mdl_MissingLibraries(const DocumentRecord& doc) {
  std::vector<std::string> names;
  // As in findCompiled, the document's first module is never listed.
  for (const ProjectModule* m = doc.FirstModule ? doc.FirstModule->Next : nullptr; m; m = m->Next)
    if (mdl_LibraryMissing(m)) names.push_back(mdl_LibraryFileName(m));
  return names;
}

std::string mdl_MissingLibrariesText(const DocumentRecord& doc) {
  const std::vector<std::string> names = mdl_MissingLibraries(doc);
  if (names.empty()) return {};
  std::string list;
  // Two names give "The libraries A.MCO, B.MCO were not loaded: their blocks ...", with singular
  // wording for one; no names give an empty string.
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  const bool one = names.size() == 1;
  return std::string(one ? "The library " : "The libraries ") + list + (one ? " was" : " were") +
         " not loaded: " + (one ? "its" : "their") +
         " blocks and their connections are kept as placeholders without their code.";
}

void mdl_InitCompiledModule(ProjectModule* m) {
  if (!m) return;
  // Zeroing the whole record leaves Loaded at 0, which the reader and the reference loop treat as
  // "not yet read", along with every pointer and size.
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->Flags = kModuleCompiled;
}

// Returns null for every name, so a type with a zero StepLength stops with a version conflict.
void* mdl_NativeProcedure(const char*, const char*, int) { return nullptr; }

bool mdl_ReadCompiledModule(ProjectModule*& slot, const std::uint8_t* data, std::size_t size) {
  // Reads one library image into slot, creating and appending a module when slot is null. True
  // means the read stopped early or LoadStatus holds a failure, and with no current document
  // nothing is read and true is returned. False means the whole image was read with nothing
  // flagged.
  if (!CurrentDocument) return true;
  ByteReader r(data, size);
  char name[12];
  if (!r.raw(name, 12)) return fileError();
  if (slot) {
    // An existing module with a different name is left untouched; only nameConflict is set.
    if (!mdl_NamesEqual(slot->Name, 12, name, 12, 12)) {
      LoadStatus.nameConflict = true;
      return true;
    }
  } else {
    ProjectModule* m = nullptr;
    if (!mm_New(m)) return noMemory();
    mdl_InitCompiledModule(m);
    std::memcpy(m->Name, name, 12);
    appendModule(m);
    slot = m;
  }
  ProjectModule* m = slot;
  const std::uint32_t loaded = r.u32();
  // Only a module read for the first time takes the stored value, with 0 raised to 1; a stored
  // kLibraryMissing or a re-read gives 1. For a new module, stored 5 gives 5 and stored 0 gives 1;
  // a module already at 3 gets 1.
  m->Loaded = m->Loaded == 0 && loaded != kLibraryMissing ? (loaded ? loaded : 1) : 1;
  std::uint8_t end = r.u8();
  if (r.failed()) return fileError();
  // An end byte comes before each type: 0 means a type follows, and any other value ends the list.
  while (end == 0) {
    if (!r.has(kTypeRecordSize)) return fileError();
    GateTypeRecord image{};
    std::uint32_t next = 0;
    readTypeRecord(r, image, next);
    GateTypeRecord* t = nullptr;
    // A type whose 16-byte name matches an existing one is overwritten in place, keeping Next and
    // LinkId, so its list position and link identity survive. New types go to the list's end in
    // file order.
    for (GateTypeRecord* k = firstTypeOf(m); k; k = k->Next)
      if (mdl_NamesEqual(k->Name, 16, image.Name, 16, 16)) { t = k; break; }
    if (t) {
      clearTypeData(t);
      GateTypeRecord* keepNext = t->Next;
      const std::uint32_t keepId = t->LinkId;
      *t = image;
      t->Next = keepNext;
      t->LinkId = keepId;
    } else {
      if (!mm_New(t)) return noMemory();
      *t = image;
      t->Next = nullptr;
      t->LinkId = 0;
      GateTypeRecord* last = firstTypeOf(m);
      if (!last) m->List = t;
      else {
        while (last->Next) last = last->Next;
        last->Next = t;
      }
    }
    t->Module = m;
    // A failure inside the type has already set its LoadStatus flag, so only the stop is returned.
    if (!readTypeData(r, t)) return true;
    end = r.u8();
    if (r.failed()) return fileError();
  }
  // The module's code, variable and constant blocks.
  std::uint32_t n = r.u32();
  if (r.failed() || !r.has(n)) return fileError();
  if (m->CodeBlock) mm_Deallocate(m->CodeBlock, m->CodeBlockSize);
  // The size is zeroed before the read, so a failed read leaves size 0 beside the null pointer
  // readBlock set.
  m->CodeBlockSize = 0;
  if (!readBlock(r, m->CodeBlock, n)) return true;
  m->CodeBlockSize = n;
  const std::uint32_t vars = r.u32();
  if (r.failed()) return fileError();
  if (vars > kMaxVariableBlock) return fileError();
  // Only the variable block's size is stored in the file. The block is reallocated only when the
  // size changes or none exists, so a present block of the same size is left as it is.
  if (vars != m->VariableBlockSize || (!m->VariableBlock && vars)) {
    if (m->VariableBlock) mm_Deallocate(m->VariableBlock, m->VariableBlockSize);
    m->VariableBlockSize = 0;
    if (vars) {
      mm_Allocate(m->VariableBlock, vars);
      if (!m->VariableBlock) return noMemory();
    }
    m->VariableBlockSize = vars;
  }
  n = r.u32();
  if (r.failed() || !r.has(n)) return fileError();
  if (m->ConstantBlock) mm_Deallocate(m->ConstantBlock, m->ConstantBlockSize);
  m->ConstantBlockSize = 0;
  if (!readBlock(r, m->ConstantBlock, n)) return true;
  m->ConstantBlockSize = n;
  // Referenced modules.
  const std::uint16_t count = r.u16();
  // The count is followed by an unused 16-bit word. Each reference then takes 16 bytes: a skipped
  // u32 and a 12-byte name.
  r.u16();
  if (r.failed()) return fileError();
  if (count > kMaxReferences || !r.has(std::size_t(count) * 16)) return fileError();
  ProjectModule* refs[kMaxReferences] = {};
  for (unsigned i = 0; i < count; ++i) {
    r.u32();
    char refName[12];
    r.raw(refName, 12);
    // An unknown reference gets a fresh compiled module appended. A reference not yet read (Loaded
    // 0) is loaded now unless it is this module, and a true result stops this read.
    ProjectModule* ref = findCompiled(refName);
    if (!ref) {
      if (!mm_New(ref)) return noMemory();
      mdl_InitCompiledModule(ref);
      std::memcpy(ref->Name, refName, 12);
      appendModule(ref);
    }
    if (!ref->Loaded && ref != m && mdl_LoadReferencedModule(ref)) return true;
    refs[i] = ref;
  }
  n = r.u32();
  if (r.failed() || !r.has(n)) return fileError();
  // The link bytes go to the linker together with the resolved references in file order.
  const std::uint8_t* link = r.take(n);
  if (g_moduleLinker && !g_moduleLinker(m, link, n, refs, count)) {
    // A library whose code cannot link must not make the project that uses
    // it unopenable: its types become placeholders (as before the library is
    // read) and its gates run nothing; 50041 says so once per load.
    makePlaceholders(m);
    if (!LoadStatus.linkFailureShown) {
      LoadStatus.linkFailureShown = true;
      model::shell().msg_FatalVersionConflict();
    }
  }
  return LoadStatus.anyFailure();
}

// Builds the image mdl_ReadCompiledModule reads, in the same field order. Names are cut to 12 or
// 16 bytes and zero-padded. Two types are written as 0, A, 0, B, 1, and no types as a single 1.
std::vector<std::uint8_t> mdl_EncodeCompiledModule(const McoModule& mod) {
  ByteWriter w;
  char name[12] = {};
  std::memcpy(name, mod.name.data(), std::min<std::size_t>(mod.name.size(), 12));
  w.raw(name, 12);
  w.u32(mod.loaded);
  w.u8(mod.types.empty() ? 1 : 0);
  for (std::size_t i = 0; i < mod.types.size(); ++i) {
    const McoType& s = mod.types[i];
    GateTypeRecord t{};
    std::memcpy(t.Name, s.name.data(), std::min<std::size_t>(s.name.size(), 16));
    t.ExtraCount = s.extraCount;
    t.StateCount = s.stateCount;
    t.InputCount = std::uint16_t(s.inputs.size());
    t.OutputCount = std::uint16_t(s.outputs.size());
    t.Height = s.height;
    t.Width = s.width;
    t.VariableCount = s.variableCount;
    // The field count is the byte length divided by kParamFieldSize, rounded down, while the
    // section prefix below holds the full byte length.
    t.ParamFieldCount = std::uint16_t(s.paramFields.size() / kParamFieldSize);
    std::memcpy(t.AuxType, s.auxType, 2);
    t.Flags = s.flags;
    t.StepLength = std::uint16_t(s.step.size());
    for (int k = 0; k < 7; ++k) t.ProcLength[k] = std::uint16_t(s.procs[k].size());
    writeTypeRecord(w, t, 0, 0);
    w.u32(std::uint32_t(s.inputs.size() * kTypePinRowSize));
    for (const TypePinRow& p : s.inputs) writeTypePinRow(w, p);
    w.u32(std::uint32_t(s.outputs.size() * kTypePinRowSize));
    for (const TypePinRow& p : s.outputs) writeTypePinRow(w, p);
    w.u32(std::uint32_t(s.paramFields.size()));
    w.raw(s.paramFields.data(), s.paramFields.size());
    w.u32(std::uint32_t(s.variableTable.size()));
    w.raw(s.variableTable.data(), s.variableTable.size());
    w.raw(s.step.data(), s.step.size());
    for (const auto& p : s.procs) w.raw(p.data(), p.size());
    w.u8(i + 1 == mod.types.size() ? 1 : 0);
  }
  w.u32(std::uint32_t(mod.code.size()));
  w.raw(mod.code.data(), mod.code.size());
  // Only the variable block's size is written, never its contents.
  w.u32(mod.variableSize);
  w.u32(std::uint32_t(mod.constants.size()));
  w.raw(mod.constants.data(), mod.constants.size());
  // The reader skips the second word and each reference's leading u32, so both are written as 0.
  w.u16(std::uint16_t(mod.references.size()));
  w.u16(0);
  for (const std::string& ref : mod.references) {
    w.u32(0);
    char rn[12] = {};
    std::memcpy(rn, ref.data(), std::min<std::size_t>(ref.size(), 12));
    w.raw(rn, 12);
  }
  w.u32(std::uint32_t(mod.linkBlock.size()));
  w.raw(mod.linkBlock.data(), mod.linkBlock.size());
  return std::move(w.bytes);
}

} // namespace modelfiles
