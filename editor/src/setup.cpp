// Worksheet setup records and the small helpers of the shell's services.
#include "editor/setup.h"

#include "editor/context.h"
#include "editor/ws.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "display/dib.h"
#include "display/gdi.h"
#include "display/sheet.h"
#include "editor/titles.h"
#include "modelfiles/project.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>

namespace editor {

using model::GateRecord;
using model::LogicRecord;

namespace {

// When txt_SetPictureSizer has set this, it replaces folderPictureSize as the way
// txt_FillFieldTable measures the logic's picture. A null value means the picture folder is used.
PictureSizer gPictureSizer = nullptr;
bool folderPictureSize(const std::string& name, int& width, int& height);

// Makes the window's document the current one, so the model calls that follow (currentLevelLogic,
// the dirty-area calls) work on it. A null window, or a window without a document, leaves the
// current document as it was.
void useWindowDocument(WorksheetWindowData* window) {
  if (window && window->document) model::CurrentDocument = window->document;
}

// The picture a gate calling the logic shows (the gate drawing reads it
// there) and the sheet's background picture (the sheet drawing reads it).
char* pictureName(LogicRecord* l) { return l->Text1; }
char* secondName(LogicRecord* l) { return l->Text2; }

// The size of a picture of the project's "BITMAP" folder by its name field.
bool folderPictureSize(const std::string& name, int& width, int& height) {
  // An empty folder or an empty name gives false and leaves width and height untouched. Otherwise
  // the result is true only when the cached picture handle exists and its size could be read.
  const std::string dir = ws_PictureDir();
  if (dir.empty() || name.empty()) return false;
  disp::DibHandle picture = disp::dib_CachedIn(dir, name);
  return picture && disp::dib_GetSize(picture, &width, &height);
}

// Stores the low 16 bits of v, low byte first. For example, 640 (0x0280) is stored as 0x80 then
// 0x02.
void putI16(std::uint8_t* p, int v) {
  p[0] = std::uint8_t(v & 0xFF);
  p[1] = std::uint8_t((v >> 8) & 0xFF);
}
// Reads two bytes back as a signed 16-bit value. Bytes 0x80, 0x02 give 640, and bytes 0xFF, 0xFF
// give -1.
int getI16(const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

// A blank-padded text of up to 9 bytes (eight blanks and a NUL) that stops
// at the end of its record.
void blankText(std::uint8_t* p, std::size_t room) {
  // With room 4 this writes three blanks and a NUL. With room 9 or more it writes eight blanks and
  // a NUL. With room 0 it writes nothing.
  std::size_t n = std::min<std::size_t>(9, room);
  if (n == 0) return;
  std::memset(p, ' ', n - 1);
  p[n - 1] = 0;
}

// Marks the area from the origin to the logic's width plus 350 and height plus 140 for redrawing.
void dirtySheet(const LogicRecord* l) {
  ws_DirtyAddPoint(0, 0);
  ws_DirtyAddPoint(l->Width + 350, l->Height + 140);
}

} // namespace

// Passing nullptr returns the measuring to the picture folder lookup.
void txt_SetPictureSizer(PictureSizer sizer) { gPictureSizer = sizer; }

std::string ws_PictureDir() { return host().pictureDir(); }

// Gives 0 for a null logic, so callers can pass the result of currentLevelLogic unchecked.
std::uint16_t mod_LogicValue(const LogicRecord* l) { return l ? l->AuxWord : 0; }

// Record B always gets the same defaults: 1 at byte 1, 640 and 480 at bytes 4 and 6, and two blank
// texts. Records A and C are decoded from the current level logic's Flags word and its two 12-byte
// names.
void txt_InitFieldTable(WorksheetWindowData* window, SetupRecordA& a, SetupRecordB& b, SetupRecordC& c) {
  useWindowDocument(window);
  LogicRecord* l = currentLevelLogic();
  b.fill(0);
  b[1] = 1;
  putI16(&b[4], 640);
  putI16(&b[6], 480);
  blankText(&b[10], b.size() - 10);
  blankText(&b[19], b.size() - 19);   // record B ends 4 bytes into its second text
  c.fill(0);
  // No logic, or a Flags word of zero, gives the default records: A is zero except byte 0 = 1 and
  // byte 22 = 8, and C is zero. The logic's two 16-byte name buffers are also cleared, so a later
  // fill starts from empty names.
  if (!l || l->Flags == 0) {
    if (l) {
      std::memset(pictureName(l), 0, 16);
      std::memset(secondName(l), 0, 16);
    }
    a.fill(0);
    a[0] = 1;
    a[22] = 8;
    return;
  }
  // This bit layout is the one txt_FillFieldTable writes back. 0x0800→A[1], 0x2000→A[2], the low
  // four bits→A[4..5], 0x1000→A[6], 0x0400→A[7], 0x4000→A[8], 0x0080→A[24], 0x8000→C[0],
  // 0x0200→C[1], 0x0100→C[2]. For example, Flags 0x2803 gives A[1]=1, A[2]=1 and A[4..5]=3.
  const std::uint16_t f = l->Flags;
  a[1] = (f & 0x0800) != 0;
  a[2] = (f & 0x2000) != 0;
  putI16(&a[4], f & 0x000F);
  a[6] = (f & 0x1000) != 0;
  a[7] = (f & 0x0400) != 0;
  a[8] = (f & 0x4000) != 0;
  // The picture name takes A[9..20], and A[21] terminates it even when all 12 characters are used.
  // The second name takes C[4..15] with C[16] as its terminator.
  std::memcpy(&a[9], pictureName(l), 12);
  a[21] = 0;
  a[24] = (f & 0x0080) != 0;
  c[0] = (f & 0x8000) != 0;
  c[1] = (f & 0x0200) != 0;
  c[2] = (f & 0x0100) != 0;
  std::memcpy(&c[4], secondName(l), 12);
  c[16] = 0;
  putI16(&c[18], mod_LogicValue(l));
}

// Writes the three records back into the current level's logic, undoing txt_InitFieldTable. The
// redraw area collects the old sheet, every port box and the new sheet before it is flushed.
void txt_FillFieldTable(WorksheetWindowData* window, const SetupRecordA& a, const SetupRecordB& b,
                        const SetupRecordC& c) {
  useWindowDocument(window);
  LogicRecord* l = currentLevelLogic();
  if (!l) return;
  ws_DirtyReset();
  dirtySheet(l);
  // Each port gets a 20-by-50 box: inputs at x -170, outputs at -110. The boxes stack down from y
  // -30 by line height plus 10, using 10 for the line height without a current document. With line
  // height 12 the tops are -30, -8, 14 and so on.
  int top = -30;
  for (unsigned i = 0; i < unsigned(l->InputPortCount) + l->OutputPortCount; ++i) {
    int x = i < l->InputPortCount ? -170 : -110;
    ws_DirtyAddPoint(x, top);
    ws_DirtyAddPoint(x + 20, top + 50);
    top += 10 + (model::CurrentDocument ? model::CurrentDocument->LineHeight : 10);
  }
  // The old flags are kept because the height rule below depends on whether the second-row bit
  // 0x0400 was set before this write.
  const std::uint16_t old = l->Flags;
  // The names are 12 characters, kept without a terminator when full.
  std::memset(pictureName(l), 0, 16);
  std::memcpy(pictureName(l), &a[9], strnlen(reinterpret_cast<const char*>(&a[9]), 12));
  std::memset(secondName(l), 0, 16);
  std::memcpy(secondName(l), &c[4], strnlen(reinterpret_cast<const char*>(&c[4]), 12));
  // The new Flags start from the whole 16-bit number in A[4..5] with 0x10 always added. Old bits
  // that no record byte stands for are not carried over.
  std::uint16_t f = std::uint16_t(getI16(&a[4]));
  f |= 0x10;
  if (a[1]) f |= 0x0800;
  if (a[6]) f |= 0x1000;
  if (a[2]) f |= 0x2000;
  if (a[7]) f |= 0x0400;
  if (a[24]) f |= 0x0080;
  // With the picture option on, the picture is measured and its size is rounded to tens. The
  // logic's size changes only when it differs, B[3] is 1 and scr_IsLogicModified is false. For
  // example, a 203×97 picture becomes 200×100, and the logic becomes 200×120 unless the old flags
  // had 0x0400.
  if (a[8]) {
    int w = 0, h = 0;
    std::string name(pictureName(l), strnlen(pictureName(l), 12));
    if ((gPictureSizer ? gPictureSizer : folderPictureSize)(name, w, h)) {
      std::int16_t rw = model::clamp16(w), rh = model::clamp16(h);
      ws_RoundTo10(rw, rh);
      ws_DirtyAddPoint(rw + 350, rh + 140);
      // A logic that gates call keeps its size: their pins stand where it says.
      if ((rw != l->Width || rh != l->Height) && b[3] == 1 && !scr_IsLogicModified(window)) {
        l->Width = rw;
        l->Height = model::clamp16(rh + ((old & 0x0400) ? 0 : 20));
      }
    }
    // Bit 0x4000 is set whether or not the picture could be measured.
    f |= 0x4000;
  }
  if (c[0]) f |= 0x8000;
  if (c[1]) f |= 0x0200;
  if (c[2]) f |= 0x0100;
  l->Flags = f;
  l->AuxWord = std::uint16_t(getI16(&c[18]));
  // Marked again after a possible resize, so both the old and the new sheet areas get redrawn.
  dirtySheet(l);
  ws_DirtyFlush();
  host().requestRedraw();
}

// Remainders 0–5 round down and 6–9 round up: 15 becomes 10 and 16 becomes 20. For negatives, %
// gives a negative remainder, so -17 becomes -10. Results go through model::clamp16, which matters
// for values such as 32766, whose rounding gives 32770.
void ws_RoundTo10(std::int16_t& x, std::int16_t& y) {
  auto round = [](std::int16_t& v) {
    int r = v % 10;
    v = model::clamp16(r < 6 ? v - r : v - r + 10);
  };
  round(x);
  round(y);
}

// The answer comes only from model::ge_FindMacroUser on the current level's logic. It is false
// when there is no such logic.
bool scr_IsLogicModified(WorksheetWindowData* window) {
  useWindowDocument(window);
  LogicRecord* l = currentLevelLogic();
  return l && model::ge_FindMacroUser(l);
}

// Zeros AuxWord on every logic reached from the current document's first module.
void mod_ClearLogicValues(WorksheetWindowData* window) {
  useWindowDocument(window);
  model::DocumentRecord* d = model::CurrentDocument;
  for (LogicRecord* l = model::firstLogicOf(d ? d->FirstModule : nullptr); l; l = l->Next)
    l->AuxWord = 0;
}

// Returns 0 after renaming the first match, and 9 for a null name or no match. A stored name is
// compared up to its first blank or NUL (at most 16 characters), so an oldName with trailing
// blanks never matches. newName keeps at most 16 characters, with trailing blanks dropped: "ADD
// " is stored as "ADD" followed by zeros.
int mod_RenameLogic(WorksheetWindowData* window, const char* oldName, const char* newName) {
  useWindowDocument(window);
  model::DocumentRecord* d = model::CurrentDocument;
  if (!oldName || !newName) return 9;
  for (LogicRecord* l = model::firstLogicOf(d ? d->FirstModule : nullptr); l; l = l->Next) {
    std::size_t n = 0;
    while (n < 16 && l->Name[n] && l->Name[n] != ' ') ++n;
    if (std::string(l->Name, n) != oldName) continue;
    // Stored as a new logic's name: the name, then zeros (no blanks).
    std::size_t m = strnlen(newName, 16);
    while (m > 0 && newName[m - 1] == ' ') --m;
    std::memset(l->Name, 0, sizeof l->Name);
    std::memcpy(l->Name, newName, m);
    return 0;
  }
  return 9;
}

void mod_DeleteGate(WorksheetWindowData* window, GateRecord* gate) {
  useWindowDocument(window);
  LogicRecord* l = currentLevelLogic();
  if (!l || !gate) return;
  // After the delete, the document's entry for the current level is set to the logic's first
  // instance, so both stay in step.
  model::ge_DeleteGate(l, gate);
  model::DocumentRecord* d = model::CurrentDocument;
  d->LevelInstances[d->MacroLevel] = l->FirstInstance;
}

int mod_GetExtent1(WorksheetWindowData* window, const GateRecord* gate) {
  useWindowDocument(window);
  std::int16_t x, y, w, h;
  if (!gate) return 0;
  // The extent is the gate's rectangle from model::gg_GateRect. Width is returned here and height
  // in mod_GetExtent2; a null gate gives 0.
  model::gg_GateRect(gate, x, y, w, h, false);
  return w;
}

int mod_GetExtent2(WorksheetWindowData* window, const GateRecord* gate) {
  useWindowDocument(window);
  std::int16_t x, y, w, h;
  if (!gate) return 0;
  model::gg_GateRect(gate, x, y, w, h, false);
  return h;
}

void mod_MakeCurrent(WorksheetWindowData* window) {
  useWindowDocument(window);
  de_RefreshAllLevels(window);
}

void mod_DrawLevelSheet(WorksheetWindowData* window) {
  useWindowDocument(window);
  // Draws by building a paint event sized to the window's client area and handing it to ui_Paint.
  // Nothing is drawn without a level logic or a current GDI device.
  if (!currentLevelLogic() || !disp::gdi_CurrentDevice()) return;
  // The level's gate list is drawn as a worksheet paints it.
  EngineEvent paint;
  paint.type = kMsgPaint;
  paint.right = window ? window->clientW : 0;
  paint.bottom = window ? window->clientH : 0;
  ui_Paint(window, &paint);
}

void mod_DropLevelInstances(WorksheetWindowData* window) {
  useWindowDocument(window);
  model::DocumentRecord* d = model::CurrentDocument;
  if (!d) return;
  // At level 1, every call gate of the level-1 logic is removed first. In every case the document
  // then returns to level 0.
  model::RunDocument = d;
  if (d->MacroLevel == 1)
    if (LogicRecord* l = d->LevelLogics[1]) {
      // The scan restarts from the first gate after each delete, so it never follows the Next link
      // of a gate that has just been deleted.
      for (bool again = true; again;) {
        again = false;
        for (GateRecord* g = l->FirstGate; g; g = g->Next)
          if (g->Kind == model::kKindCall) {
            model::ge_DeleteGate(l, g);
            again = true;
            break;
          }
      }
    }
  d->MacroLevel = 0;
}

namespace {

// The instance name of the call that shows level `level` (its name block
// begins with "_I"); empty when it has none.
std::string instanceNameOf(const model::DocumentRecord& d, int level) {
  // The parent's gates are walked in step with the parent level's instance list, one instance per
  // gate. A gate matches when it calls the shown logic and, if this level has an instance list,
  // its instance's children are that list. Only the first match is read.
  const LogicRecord* parent = d.LevelLogics[level - 1];
  const LogicRecord* shown = d.LevelLogics[level];
  const model::GateInstance* gi = d.LevelInstances[level - 1];
  for (const GateRecord* g = parent ? parent->FirstGate : nullptr; g; g = g->Next, gi = gi ? gi->Next : nullptr) {
    if (model::subLogic(g) != shown || !gi) continue;
    if (d.LevelInstances[level] && gi->Children != d.LevelInstances[level]) continue;
    const double* block = gi->ExtraValues ? gi->ExtraValues : g->Extra;
    // The block is 8 bytes per slot, so 2 slots give 16 bytes and a name of at most 14 characters
    // after the "_I" prefix.
    std::size_t bytes = std::size_t(gi->ExtraValues && gi->ExtraSlotCount ? gi->ExtraSlotCount : g->ExtraCount) * 8;
    if (!block || bytes < 3) return {};
    const char* p = reinterpret_cast<const char*>(block);
    if (p[0] != '_' || p[1] != 'I') return {};
    std::size_t n = 0;
    while (2 + n < bytes && n < 58 && p[2 + n] && p[2 + n] != ' ') ++n;
    return std::string(p + 2, n);
  }
  return {};
}

} // namespace

// Builds a path of level logic names from level 1 up to MacroLevel, capped at kMaxMacroLevel and
// joined by backslashes. From level 2 on, each name gets "::" plus its instance name when it has
// one: "MAIN\ADD::A1". A missing logic leaves an empty segment.
void mod_QualifiedName(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::string path;
  if (const model::DocumentRecord* d = model::CurrentDocument) {
    int levels = std::min<int>(d->MacroLevel, model::kMaxMacroLevel);
    for (int level = 1; level <= levels; ++level) {
      const LogicRecord* l = d->LevelLogics[level];
      if (level > 1) path += '\\';
      if (l) {
        std::size_t n = 0;
        while (n < 16 && l->Name[n] && l->Name[n] != ' ') ++n;
        path.append(l->Name, n);
      }
      if (level > 1) {
        std::string inst = instanceNameOf(*d, level);
        if (!inst.empty()) path += "::" + inst;
      }
    }
  }
  // The path is cut to size - 1 characters and is always NUL-terminated. It is empty without a
  // current document or at level 0.
  std::size_t n = std::min(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
}

namespace {
// Advances one entry. Returns 1 for a gate type (compiled owner), 0 for a logic and -1 at the end
// of the list. The name runs up to the first NUL of the whole Name field.
int listStep(ListIterator& it) {
  if (it.types) {
    const model::GateTypeRecord* t = static_cast<const model::GateTypeRecord*>(it.next);
    if (!t) return -1;
    it.name.assign(t->Name, strnlen(t->Name, sizeof t->Name));
    it.next = t->Next;
    return 1;
  }
  const LogicRecord* l = static_cast<const LogicRecord*>(it.next);
  if (!l) return -1;
  it.name.assign(l->Name, strnlen(l->Name, sizeof l->Name));
  it.next = l->Next;
  return 0;
}
} // namespace

int it_FirstOfList(ListIterator& it, const model::ProjectModule* owner) {
  it = ListIterator{};
  if (!owner) return -1;
  // Whether the list holds gate types or logics is decided once, from the owner, and listStep
  // reads it on every call.
  it.types = model::isCompiled(owner);
  it.next = owner->List;
  return listStep(it);
}

int it_NextOfList(ListIterator& it) { return listStep(it); }

// The first module always returns 3. Later modules return 1 when compiled and 2 otherwise, and -1
// at the end. Names are at most 12 characters.
int it_FirstModule(ModuleIterator& it) {
  model::DocumentRecord* d = model::CurrentDocument;
  model::ProjectModule* m = d ? d->FirstModule : nullptr;
  if (!m) return -1;
  it.name.assign(m->Name, strnlen(m->Name, 12));
  it.next = m->Next;
  return 3;
}

int it_NextModule(ModuleIterator& it) {
  model::ProjectModule* m = it.next;
  if (!m) return -1;
  it.name.assign(m->Name, strnlen(m->Name, 12));
  it.next = m->Next;
  return model::isCompiled(m) ? 1 : 2;
}

} // namespace editor
