// The insert box's pictures, made in a private document (see scratchpicture.h).
#include "editor/scratchpicture.h"

#include "display/gdi.h"
#include "editor/context.h"
#include "editor/documents.h"
#include "editor/editor.h"
#include "editor/gatecmd.h"
#include "editor/setup.h"
#include "display/viewport.h"
#include "model/doccache.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/memory.h"

#include <memory>
#include <vector>

namespace editor {

struct PictureBlock {
  std::string module, name;
  int parameter = 0;
  int x = 0, y = 0;
};

struct ScratchPicture {
  std::string name;
  std::vector<std::unique_ptr<PictureBlock>> blocks;
};

namespace {

// Makes the blocks (all, or the one given) in a private document on a logic
// of its own, shown on level 1 of a subprogram sheet (kind 2) that the
// editor's helpers work on (mod_MakeCurrent ... mod_DropLevelInstances);
// hands that sheet and the gates made (null where a block could not be made)
// to use, and frees it all again. The project's changed mark, the current and
// the run document, the dirty rectangle and the status line are as they were
// afterwards (the status line the user sees never shows the scratch sheet's
// texts), and the project's structure counts no change.
template <class Use>
bool withGates(const ScratchPicture& picture, const PictureBlock* only, Use use) {
  model::DocumentRecord* tmpl = model::TemplateDocument;
  if (!tmpl) return false;
  model::ScratchEdits scratch;
  disp::StatusLineHold statusLine;
  model::DocumentRecord* doc = nullptr;
  if (!model::mm_New(doc)) return false;
  doc_CopyWhole(*doc, *tmpl);
  model::doc_Register(doc);
  model::DocumentRecord* previous = model::CurrentDocument;
  model::DocumentRecord* run = model::RunDocument;
  const std::uint8_t changed = ctx().projectChanged;
  const std::string status = disp::ui_StatusText();
  const DirtyRect dirty = ctx().dirty;
  model::CurrentDocument = doc;
  model::LogicRecord* logic = model::ge_NewDetachedLogic(picture.name.c_str());
  bool ok = logic != nullptr;
  if (ok) {
    for (int level = 0; level <= model::kMaxMacroLevel; ++level) {
      doc->LevelLogics[level] = nullptr;
      doc->LevelInstances[level] = nullptr;
    }
    doc->MacroLevel = 1;
    doc->LevelLogics[1] = logic;
    doc->EditView = 1;
    doc->RunView = 0;
    doc->ListSwitch4 = 0;
    doc->TrendView = 0;
    doc->ScrollX = doc->ScrollY = 0;
    doc->UndoLogic = nullptr;
    WorksheetWindowData sheet;
    sheet.kind = kKindSubFromList;
    sheet.document = doc;
    mod_MakeCurrent(&sheet);
    std::vector<model::GateRecord*> gates;
    for (const auto& b : picture.blocks) {
      if (only && b.get() != only) continue;
      doc->CurrentGate = nullptr;
      // A block of the standard table ("%STD") is made as stored gates are,
      // with its parameter as a port's dimension: a picture asks nothing.
      const int made = b->module.empty() ? fn_InsertLibraryGate(b->name, true, b->x, b->y)
                                         : fn_InsertGateByName(b->module, b->name, true, b->x, b->y, b->parameter);
      gates.push_back(made == 1 ? doc->CurrentGate : nullptr);
    }
    doc->CurrentGate = nullptr;
    doc->CurrentInstance = nullptr;
    model::doc_SyncLevelOne(*doc);
    use(sheet, gates);
    // The calls go first (they are known to the logics they call), then the level.
    mod_DropLevelInstances(&sheet);
    model::ge_FreeDetachedLogic(logic);
  }
  model::doc_Unregister(doc);
  model::CurrentDocument = previous;
  model::RunDocument = run;
  model::mm_Delete(doc);
  ctx().projectChanged = changed;
  ctx().dirty = dirty;
  disp::ui_SetStatusText("", status);
  return ok;
}

// The picture's block of a handle; null when it is none of its own.
const PictureBlock* findBlock(const ScratchPicture* picture, const void* block) {
  if (!picture || !block) return nullptr;
  for (const auto& b : picture->blocks)
    if (b.get() == block) return b.get();
  return nullptr;
}

} // namespace

ScratchPicture* pic_New(const std::string& name) {
  auto* p = new (std::nothrow) ScratchPicture;
  if (p) p->name = name;
  return p;
}

void pic_Free(ScratchPicture* picture) { delete picture; }

std::string pic_Name(const ScratchPicture* picture) { return picture ? picture->name : std::string(); }

void* pic_AddBlock(ScratchPicture* picture, const std::string& module, const std::string& name, int parameter,
                   int x, int y) {
  if (!picture || name.empty()) return nullptr;
  auto block = std::make_unique<PictureBlock>(PictureBlock{module, name, parameter, x, y});
  ScratchPicture probe{picture->name, {}};
  probe.blocks.push_back(std::move(block));
  bool made = false;
  withGates(probe, nullptr, [&](WorksheetWindowData&, const std::vector<model::GateRecord*>& gates) {
    made = !gates.empty() && gates.front();
  });
  if (!made) return nullptr;
  picture->blocks.push_back(std::move(probe.blocks.front()));
  return picture->blocks.back().get();
}

bool pic_BlockSize(ScratchPicture* picture, void* block, int& width, int& height) {
  const PictureBlock* own = findBlock(picture, block);
  if (!own) return false;
  bool sized = false;
  withGates(*picture, own, [&](WorksheetWindowData& sheet, const std::vector<model::GateRecord*>& gates) {
    if (gates.empty() || !gates.front()) return;
    // The block's rectangle without the margins of its texts: the drag
    // window fits the block.
    width = mod_GetExtent1(&sheet, gates.front());
    height = mod_GetExtent2(&sheet, gates.front());
    sized = true;
  });
  return sized;
}

bool pic_BlockBox(const void* block, int& x, int& y, int& width, int& height) {
  if (!block) return false;
  ScratchPicture one;
  one.name = "999FBTMPW";
  one.blocks.push_back(std::make_unique<PictureBlock>(*static_cast<const PictureBlock*>(block)));
  bool boxed = false;
  withGates(one, nullptr, [&](WorksheetWindowData&, const std::vector<model::GateRecord*>& gates) {
    if (gates.empty() || !gates.front()) return;
    std::int16_t bx = 0, by = 0, bw = 0, bh = 0;
    model::gg_GateBox(gates.front(), bx, by, bw, bh, false);
    x = bx;
    y = by;
    width = bw;
    height = bh;
    boxed = true;
  });
  return boxed;
}

bool pic_RemoveBlock(ScratchPicture* picture, void* block) {
  if (!findBlock(picture, block)) return false;
  std::erase_if(picture->blocks, [&](const auto& b) { return b.get() == block; });
  return true;
}

void pic_Draw(ScratchPicture* picture, int clientW, int clientH) {
  if (!picture || picture->blocks.empty() || !disp::gdi_CurrentDevice()) return;
  withGates(*picture, nullptr, [&](WorksheetWindowData& sheet, const std::vector<model::GateRecord*>&) {
    sheet.clientW = std::int16_t(clientW);
    sheet.clientH = std::int16_t(clientH);
    mod_DrawLevelSheet(&sheet);
  });
}

} // namespace editor
