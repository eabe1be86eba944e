// The logic selection's list dialogs as the program's own dialogs: the
// block dialog (template 5) and the library dialogs to remove (20) and to
// replace (67) a library, fed by the selection's walk over its sources.
#include "shell/dialogs.h"

#include "editor/scratchpicture.h"
#include "model/gatekinds.h"
#include "modelfiles/selection.h"
#include "shell/prompts.h"

namespace shell {

namespace {

// A source or entry name as the dialogs list it: up to its first blank.
std::string listed(const std::string& n) { return n.substr(0, n.find_first_of(" \f")); }

// Positions the selection's walk on the source the dialogs list as `source`.
bool positionOn(const std::string& source) {
  std::string n;
  for (bool ok = modelfiles::ls_FirstModule(n); ok; ok = modelfiles::ls_NextModule(n))
    if (listed(n) == source) return true;
  return false;
}

// The preview gate of the block dialog: a picture of the program's block
// pictures (made where it is drawn, never in the project), the entry's block
// at the preview's point.
struct Preview {
  editor::ScratchPicture* picture = nullptr;
  std::string module, name;
  void clear() {
    if (picture) editor::pic_Free(picture);
    picture = nullptr;
  }
  // Holds the block at (x, y); false when it makes no gate.
  bool place(int x, int y, int* width = nullptr, int* height = nullptr) {
    // A picture asks nothing: the block's questions take what they offer.
    model::OfferedCreateAnswers offered;
    if (picture) editor::pic_Free(picture);
    picture = editor::pic_New("999FBPREVIEW");
    void* block = picture ? editor::pic_AddBlock(picture, module, name, 1, x, y) : nullptr;
    if (!block) return false;
    int w = 0, h = 0;
    if (!editor::pic_BlockSize(picture, block, w, h)) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
  }
};
Preview g_preview;

// The lists of the selection's walk; with the block preview (the block
// dialog with previews) or with the fixed empty area of the dialogs without.
SelectCallbacks walk(bool withPreview) {
  SelectCallbacks cb;
  cb.firstLibrary = [](std::string& n) { return modelfiles::ls_FirstModule(n); };
  cb.nextLibrary = [](std::string& n) { return modelfiles::ls_NextModule(n); };
  cb.firstBlock = [](const std::string& source, std::string& n) {
    return positionOn(source) && modelfiles::ls_FirstEntry(n);
  };
  cb.nextBlock = [](const std::string&, std::string& n) { return modelfiles::ls_NextEntry(n); };
  // The preview of the typed block in the library shown: its gate made by
  // the selection (ls_PreviewBlock) and drawn where the dialog places it.
  cb.blockSize = [](const std::string& name, int& width, int& height) {
    return modelfiles::ls_StandOnEntry(name) && modelfiles::ls_PreviewBlock(width, height);
  };
  // Drawn as the insert box's pictures are, on a sheet without a client area
  // of its own: the block without the sheet's grid.
  cb.drawBlock = [](const std::string&, const std::string&, int x, int y) {
    model::OfferedCreateAnswers offered;
    if (g_preview.place(x, y)) editor::pic_Draw(g_preview.picture, 0, 0);
  };
  if (!withPreview) {
    cb.blockSize = [](const std::string&, int& width, int& height) {
      modelfiles::ls_NoPreviewSize(width, height);
      return true;
    };
    cb.drawBlock = [](const std::string&, const std::string&, int, int) { modelfiles::ls_NoPreview(); };
  }
  return cb;
}

// A choice leaves the name as the last chosen one, the walk on its source.
bool chosen(int answer, const std::string& source, const std::string& name) {
  if (answer != 1 || !positionOn(source)) return false;
  dlg_SetLastChosen(name);
  return true;
}

class QtSelectionDialogs : public PreAnsweredSelections {
public:
  bool blockDialog(bool withPreview) override {
    const SelectCallbacks cb = walk(withPreview);
    std::string block, library;
    const int answer = dlg_SelectBlock(cb, block, library);
    modelfiles::ls_ClearPreview();
    return chosen(answer, library, block);
  }
  bool makePreview(const std::string& module, const std::string& name, int& width, int& height) override {
    g_preview.module = module;
    g_preview.name = name;
    return g_preview.place(0, 0, &width, &height);
  }
  void clearPreview() override { g_preview.clear(); }
  bool removeLibraryDialog() override {
    const SelectCallbacks cb = walk(false);
    std::string library;
    const int answer = dlg_RemoveLibrary(cb, library);
    return chosen(answer, library, library);
  }
  bool replaceLibraryDialog() override {
    const SelectCallbacks cb = walk(false);
    std::string library;
    const int answer = dlg_ReplaceLibrary(cb, library);
    return chosen(answer, library, library);
  }
};

QtSelectionDialogs g_dialogs;

} // namespace

void installQtSelectionDialogs(bool on) { modelfiles::setSelectionDialogs(on ? &g_dialogs : nullptr); }

} // namespace shell
