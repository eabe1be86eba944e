// The insert box and the block-picture services of the standard dialogs library.
#include "shell/insertbox.h"
#include "shell/namechain.h"
#include "display/gdi.h"
#include "editor/editor.h"
#include "editor/gatescript.h"
#include "model/records.h"
#include "shell/binding.h"
#include "shell/menustate.h"
#include "shell/names.h"
#include "shell/prompts.h"
#include "shell/utilities.h"

#include <cstring>
#include <memory>
#include <strings.h>

namespace shell {

// ---- the library's operations ----
BoxHandle InsertBoxLibrary::create(Hwnd owner, const SwInsertBoxAttribs* a, ::NameNode** names, int state) {
  // Each operation passes straight to the bound dialog library; setInsertBoxLibrary can replace
  // the whole object.
  return bind_SW10_CreateInsertBoxDlg(owner, a, names, state);
}
void InsertBoxLibrary::destroy(BoxHandle box) { bind_SW10_DestroyInsertBoxDlg(box); }
int InsertBoxLibrary::getAttribs(BoxHandle box, SwInsertBoxAttribs* a) { return bind_SW10_GetInsertBoxDlgAttribs(box, a); }
int InsertBoxLibrary::setAttribs(BoxHandle box, const SwInsertBoxAttribs* a) { return bind_SW10_SetInsertBoxDlgAttribs(box, a); }
void InsertBoxLibrary::freeAttribs(SwInsertBoxAttribs* a) {
  if (isBound(Lib::StockWin)) bind_SW10_FreeInsertBoxDlgAttribs(a);
  else if (a) *a = SwInsertBoxAttribs{};   // nothing of the library's to free
}
void InsertBoxLibrary::addName(BoxHandle box, const char* name) { bind_SW10_AddInsertBoxUPName(box, name); }
void InsertBoxLibrary::renameName(BoxHandle box, const char* f, const char* t) { bind_SW10_RenameInsertBoxUPName(box, f, t); }
int InsertBoxLibrary::selectName(BoxHandle box, const char* name) { return bind_SW10_SelectInsertBoxUPName(box, name); }
void InsertBoxLibrary::updateSelection(BoxHandle box) { bind_SW10_UpdateInsertBoxUPSelection(box); }
void InsertBoxLibrary::setState(BoxHandle box, int state) { bind_SW10_SetInsertBoxState(box, state); }
int InsertBoxLibrary::message(Hwnd owner, int number, unsigned style) { return bind_SW50_CallMBWithID(owner, number, style); }

namespace {
InsertBoxLibrary g_defaultLib;
// g_lib and g_seam always point to an object, because setting null restores the default.
InsertBoxLibrary* g_lib = &g_defaultLib;
BlockEditorSeam g_defaultSeam;
BlockEditorSeam* g_seam = &g_defaultSeam;

// The user's show setting, the box handle while the box exists, mode 0..2, sheet class 1..3, the
// kept position and page, and whether the standard library is missing.
struct InsertBoxState {
  bool shown = true;
  BoxHandle box = nullptr;
  int mode = 0;
  int sheetClass = 1;
  SwInsertBoxAttribs attribs{};
  bool libraryMissing = false;
} g;
int g_dropFlag = 0;

// The picture's device as a window of the drawing layer.
class DeviceWindow : public disp::DrawWindow {
public:
  explicit DeviceWindow(disp::Device* d) : d_(d) {}
  disp::Device* beginPaint() override { return d_; }
  void endPaint() override {}
  disp::Device* getDc() override { return d_; }
  void releaseDc() override {}
  int windowKind() const override { return 2; }
private:
  disp::Device* d_;
};

const char* const kScratchNames[3] = {"999FBPICW", "999FBINSW", "999FBTMPW"};

} // namespace

InsertBoxLibrary& insertBoxLibrary() { return *g_lib; }
InsertBoxLibrary* setInsertBoxLibrary(InsertBoxLibrary* lib) {
  InsertBoxLibrary* prev = g_lib;
  g_lib = lib ? lib : &g_defaultLib;
  // The previous library is returned, or null when it was the default, so restoring that null
  // brings the default back.
  return prev == &g_defaultLib ? nullptr : prev;
}
namespace {
// Runs a drop service on the window's document and puts the current document back.
template <typename Drop>
int dropWith(WorksheetWindowData& window, Drop drop) {
  // A window with no document places nothing.
  if (!window.document) return 0;
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = window.document;
  // The drop services work on the current document, so the window's document and scroll position
  // are put in place first. A null previous document leaves the window's document current.
  window.document->ScrollX = window.scrollX;
  window.document->ScrollY = window.scrollY;
  const bool placed = drop() != nullptr;
  if (placed) editor::ui_SetProjectChanged(1);
  if (previous) model::CurrentDocument = previous;
  return placed ? 1 : 0;
}
} // namespace

int BlockEditorSeam::dropNew(WorksheetWindowData& window, const std::string& module, const std::string& name,
                             int parameter, std::int16_t x, std::int16_t y) {
  return dropWith(window, [&] { return editor::scr_DropService(&window, module, name, x, y, parameter); });
}

int BlockEditorSeam::dropReplace(WorksheetWindowData& window, const std::string& module, const std::string& name,
                                 int, std::int16_t x, std::int16_t y) {
  return dropWith(window, [&] { return editor::scr_DropItemAt(&window, module, name, x, y); });
}

BlockEditorSeam& blockEditor() { return *g_seam; }
BlockEditorSeam* setBlockEditor(BlockEditorSeam* seam) {
  BlockEditorSeam* prev = g_seam;
  g_seam = seam ? seam : &g_defaultSeam;
  return prev == &g_defaultSeam ? nullptr : prev;
}

void ins_ReadSettings(const InsertBoxAttribs* s) {
  g.shown = true;
  // The old attributes are freed before new ones are read. Null settings leave the box shown at a
  // default position.
  g_lib->freeAttribs(&g.attribs);
  g.attribs = SwInsertBoxAttribs{};
  if (!s) return;
  // Only the low byte of the first setting decides visibility, and the page keeps only its low
  // byte.
  g.shown = (s->a0 & 0xFF) != 0;
  g.attribs.x = s->a1;
  g.attribs.y = s->a2;
  g.attribs.width = s->a3;
  g.attribs.height = s->a4;
  g.attribs.page = std::int32_t(s->a5 & 0xFF);
}

void ins_WriteSettings(InsertBoxAttribs* s) {
  if (!s) return;
  // A box that still exists has the newest position.
  if (g.box) {
    g_lib->freeAttribs(&g.attribs);
    g_lib->getAttribs(g.box, &g.attribs);
  }
  s->a0 = g.shown ? 1u : 0u;
  s->a1 = g.attribs.x;
  s->a2 = g.attribs.y;
  s->a3 = g.attribs.width;
  s->a4 = g.attribs.height;
  s->a5 = std::uint32_t(g.attribs.page) & 0xFF;
}

void ins_FreeAttribs() { g_lib->freeAttribs(&g.attribs); }
int ins_IsInsertBoxShown() { return g.shown && !g.libraryMissing ? 1 : 0; }

void ins_ShowInsertBox(bool on) {
  // A call with the setting already in force does nothing.
  if (on == g.shown) return;
  g.shown = on;
  ins_CreateOrDestroy(on);
}

void ins_CreateOrDestroy(bool on) {
  if (on) {
    if (g.box) return;
    // The box is filled with the subprogram names and opens in the state of the current mode and
    // sheet class.
    NameChain names(mod_ListSubprograms(true));
    g.box = g_lib->create(windowHost().frameWindow(), &g.attribs, names.head(), ins_BoxState());
  } else if (g.box) {
    // The attributes outlive the box.
    g_lib->freeAttribs(&g.attribs);
    g_lib->getAttribs(g.box, &g.attribs);
    g_lib->destroy(g.box);
    g.box = nullptr;
  }
}

void ins_SetSheetClass(int c) {
  if (c >= 1 && c <= 3) g.sheetClass = c;
}
int ins_GetSheetClass() { return g.sheetClass; }
void ins_SetMode(int mode) { g.mode = mode >= 1 && mode <= 2 ? mode : 0; }
int ins_GetMode() { return g.mode; }
// Mode 0 gives state 0. Mode 1 gives 1..3 and mode 2 gives 4..6 by sheet class: mode 2 on class 3
// gives (2 - 1) * 3 + 3 = 6.
int ins_BoxState() { return g.mode == 0 ? 0 : (g.mode - 1) * 3 + g.sheetClass; }
void ins_PushState() {
  if (g.box) g_lib->setState(g.box, ins_BoxState());
}
void ins_AddSubprogramName(const char* name) {
  if (g.box) g_lib->addName(g.box, name);
}
void ins_RenameSubprogramName(const char* from, const char* to) {
  if (g.box) g_lib->renameName(g.box, from, to);
}
void ins_RemoveSubprogramName(const char* name) {
  // A name is taken away by rebuilding the box from the current subprogram list and sending its
  // state again.
  if (!g.box || !name || !*name) return;
  ins_CreateOrDestroy(false);
  ins_CreateOrDestroy(true);
  ins_PushState();
}
void ins_SelectSubprogramName(const char* name) {
  if (g.box) g_lib->selectName(g.box, name);
}
void ins_UpdateInsertBoxSelection() {
  if (g.box) g_lib->updateSelection(g.box);
}

int ins_DiscardScratchRecords() {
  // Only while no box exists: one scratch record of each of the three kinds is made and freed at
  // once. With a box open, nothing happens and the answer is 0.
  if (g.box) return 0;
  for (int kind = 0; kind < 3; ++kind) svc_FreeBlockRecord(svc_CreateBlockRecord(kind));
  return 1;
}

BoxHandle ins_Handle() { return g.box; }
const SwInsertBoxAttribs& ins_Attribs() { return g.attribs; }

void ins_OnMenuState(int state, int editMode) {
  // In state 3 with edit modes other than 2, 4 and 5, command 324 is enabled, with mode 2 for edit
  // mode 3 and mode 1 otherwise. Any other state disables the command, closes the box and sets
  // mode 0.
  if (state == 3 && editMode != 2 && editMode != 4 && editMode != 5) {
    barMenus().enable(324, true);
    ins_SetMode(editMode == 3 ? 2 : 1);
    if (ins_IsInsertBoxShown()) ins_CreateOrDestroy(true);
    ins_PushState();
  } else {
    barMenus().enable(324, false);
    ins_CreateOrDestroy(false);
    ins_SetMode(0);
  }
}

void ins_ToggleCommand() {
  // The toggle goes by what is shown, so with the library missing the first toggle turns the box
  // on and clears the missing mark.
  const bool on = !ins_IsInsertBoxShown();
  g.shown = on;
  g.libraryMissing = false;
  if (on) {
    // In mode 0 the box is only marked shown; it opens at the next ins_OnMenuState that sets a
    // mode.
    if (g.mode != 0) ins_CreateOrDestroy(true);
  } else {
    ins_CreateOrDestroy(false);
  }
  barMenus().check(324, on);
}

void ins_SetLibraryMissing(bool missing) {
  g.libraryMissing = missing;
  if (missing) ins_CreateOrDestroy(false);
  barMenus().check(324, ins_IsInsertBoxShown() != 0);
}

void ins_OnModuleRemoved(const std::string& name) {
  // The library name is compared without regard to case.
  if (strcasecmp(name.c_str(), kStandardBlockLibrary) == 0) ins_SetLibraryMissing(true);
}

void ins_OnBoxClosed(long wParam) {
  // Only close reason 2 hides the box and unchecks its command.
  if (wParam != 2) return;
  ins_ShowInsertBox(false);
  barMenus().check(324, false);
}

void ins_OnWorksheetActivated(int kind) {
  // Only kinds 0..2 change the class; kind 2 gives class 3.
  if (kind < 0 || kind > 2) return;
  // A further window of the main program (kind 0) is edited as the main
  // program's own sheet (kind 1): it takes the same blocks. The box's first
  // class would leave it disabled on a sheet the menus offer for editing.
  ins_SetSheetClass(kind == 0 ? 2 : kind + 1);
  ins_PushState();
}

void ins_Reset() {
  // The attributes are freed through the library before the whole state is replaced.
  g_lib->freeAttribs(&g.attribs);
  g = InsertBoxState{};
  g_dropFlag = 0;
}

// ---- the callbacks ----
void app_SetDropFlag(int number) { g_dropFlag = number; }
int app_DropFlag() { return g_dropFlag; }

const char* svc_ScratchName(int kind) { return kind >= 0 && kind < 3 ? kScratchNames[kind] : nullptr; }

float svc_GetZoom() { return disp::gdi_GetZoom(); }

void* svc_CreateBlockRecord(int kind) {
  // The sheet is deselected first, and a failed allocation gives null. The kind's scratch name
  // becomes the last chosen name before the seam makes the scratch document.
  app_SendDeselect();
  auto* rec = new (std::nothrow) WorksheetWindowData{};
  if (!rec) return nullptr;
  if (const char* name = svc_ScratchName(kind)) dlg_SetLastChosen(name);
  g_seam->newScratchDocument(*rec);
  return rec;
}

int svc_FreeBlockRecord(void* record) {
  if (!record) return 0;
  auto* rec = static_cast<WorksheetWindowData*>(record);
  g_seam->freeScratchDocument(*rec);
  // The record made by svc_CreateBlockRecord is freed here, its scratch document first.
  delete rec;
  return 1;
}

int svc_DrawBlockRecord(void* record, const PictureDrawParams* target) {
  if (!record || !target) return 0;
  // The current device, window and zoom are saved and restored after drawing, so the picture draws
  // at the target's scale without changing the sheet's. Fonts are dropped and attributes reset
  // both before and after.
  disp::Device* prevDevice = disp::gdi_CurrentDevice();
  disp::DrawWindow* prevWindow = disp::gdi_CurrentWindow();
  const float prevZoom = disp::gdi_GetZoom();
  DeviceWindow window(static_cast<disp::Device*>(target->device));
  disp::gdi_SetCurrent(window.getDc(), window.getDc() ? &window : nullptr);
  const float zoom = target->scale;
  disp::gdi_SetZoom(&zoom);
  disp::gdi_DeleteFonts();
  disp::gdi_ResetAttributes();
  g_seam->drawRecord(*static_cast<WorksheetWindowData*>(record));
  disp::gdi_SetCurrent(prevDevice, prevWindow);
  disp::gdi_SetZoom(&prevZoom);
  disp::gdi_DeleteFonts();
  disp::gdi_ResetAttributes();
  return 1;
}

std::intptr_t svc_PlaceItem(WorksheetWindowData& window, const BlockDropRecord& drop, Placement how) {
  // "Projekt" uses the project's module. "Standard" uses the standard module or "%STD", and places
  // only Text, plus Input and Output on a subprogram sheet (kind 2). Any other library is itself
  // the module.
  if (!drop.name || !drop.library) return 0;
  std::string module, name = drop.name;
  int parameter = 0;
  const std::string library = drop.library;
  auto findModule = [&](int kind) {
    // mod_FindModule hands back an array that is freed here with delete[], after its trailing
    // blanks are trimmed into module.
    char* m = nullptr;
    const bool found = mod_FindModule(kind, &m) && m;
    if (found) {
      module = m;
      while (!module.empty() && module.back() == ' ') module.pop_back();
    }
    delete[] m;
    return found;
  };
  if (library == "Projekt") {
    if (!findModule(1)) return 0;
  } else if (library != "Standard") {
    module = library;
  } else {
    if (!findModule(2)) module = "%STD";
    if (name == "Text") {
    } else if ((name == "Input" || name == "Output") && window.kind == 2) {
      // SubIn places an input of the subprogram's calls (an Input gate),
      // SubOut an output (an Output gate).
      parameter = 1;
    } else {
      return 0;
    }
  }
  const auto x = std::int16_t(drop.x), y = std::int16_t(drop.y);
  switch (how) {
  // Insert answers with the new gate's pointer as an integer; the two drops answer 1 or 0.
  case Placement::Insert: return reinterpret_cast<std::intptr_t>(g_seam->insertGate(window, module, name, parameter, x, y));
  case Placement::DropNew: return g_seam->dropNew(window, module, name, parameter, x, y) ? 1 : 0;
  case Placement::DropReplace: return g_seam->dropReplace(window, module, name, parameter, x, y) ? 1 : 0;
  }
  return 0;
}

void* svc_FillBlockRecord(void* record, const BlockDropRecord* drop) {
  if (!record || !drop) return nullptr;
  return reinterpret_cast<void*>(svc_PlaceItem(*static_cast<WorksheetWindowData*>(record), *drop, Placement::Insert));
}

int svc_GetBlockRecordSize(void* record, void* gate, int* width, int* height) {
  if (!record || !gate) return 0;
  int w = 0, h = 0;
  g_seam->gateSize(*static_cast<WorksheetWindowData*>(record), gate, w, h);
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int svc_DeleteBlockGate(void* record, void* gate) {
  if (!record || !gate) return 0;
  g_seam->deleteGate(*static_cast<WorksheetWindowData*>(record), gate);
  return 1;
}

namespace {
int dropAt(const BlockDropRecord* drop, Placement how) {
  // The flag is cleared first, so the message shown on failure is only one set during this drop.
  g_dropFlag = 0;
  bool placed = false;
  if (drop) {
    if (WorksheetWindowData* w = g_seam->worksheetUnderCursor()) {
      if (w->kind >= 0 && w->kind <= 2) {
        // Screen coordinates become client coordinates, then sheet units by dividing by the zoom:
        // at zoom 2, client point (200, 100) becomes (100, 50) before snapping.
        int x = drop->x, y = drop->y;
        g_seam->screenToClient(*w, x, y);
        const float zoom = disp::gdi_GetZoom();
        if (zoom > 0) {
          x = int(float(x) / zoom);
          y = int(float(y) / zoom);
        }
        Point at{x, y};
        ws_SnapPoint(at);
        // A point that snaps to a negative coordinate places nothing.
        if (at.x >= 0 && at.y >= 0) {
          BlockDropRecord snapped = *drop;
          snapped.x = at.x;
          snapped.y = at.y;
          placed = svc_PlaceItem(*w, snapped, how) != 0;
          if (placed) g_seam->activate(*w);
        }
      }
      // The window found under the cursor is unlocked whether or not anything was placed.
      g_seam->unlock(*w);
    }
  }
  if (!placed && g_dropFlag) g_lib->message(windowHost().frameWindow(), g_dropFlag, 0);
  return placed ? 1 : 0;
}
} // namespace

int svc_DropAtCursor(const BlockDropRecord* drop) { return dropAt(drop, Placement::DropNew); }
int svc_DropAtCursorB(const BlockDropRecord* drop) { return dropAt(drop, Placement::DropReplace); }

const ServiceFunctionTable& svc_Table() {
  // The table starts with its own size, followed by the services in this order.
  static const ServiceFunctionTable table = {
      sizeof(ServiceFunctionTable), svc_GetZoom,          svc_CreateBlockRecord, svc_DrawBlockRecord,
      svc_FreeBlockRecord,          svc_FillBlockRecord,  svc_GetBlockRecordSize, svc_DeleteBlockGate,
      svc_DropAtCursor,             svc_DropAtCursorB};
  return table;
}

} // namespace shell
