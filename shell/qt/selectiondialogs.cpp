// The logic selection's list dialogs as the program's own dialogs: the
// block dialog (template 5) and the library dialogs to remove (20) and to
// replace (67) a library, fed by the selection's walk over its sources.
#include "shell/dialogs.h"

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

SelectCallbacks walk() {
  SelectCallbacks cb;
  cb.firstLibrary = [](std::string& n) { return modelfiles::ls_FirstModule(n); };
  cb.nextLibrary = [](std::string& n) { return modelfiles::ls_NextModule(n); };
  cb.firstBlock = [](const std::string& source, std::string& n) {
    return positionOn(source) && modelfiles::ls_FirstEntry(n);
  };
  cb.nextBlock = [](const std::string&, std::string& n) { return modelfiles::ls_NextEntry(n); };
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
  bool blockDialog(bool) override {
    const SelectCallbacks cb = walk();
    std::string block, library;
    const int answer = dlg_SelectBlock(cb, block, library);
    return chosen(answer, library, block);
  }
  bool removeLibraryDialog() override {
    const SelectCallbacks cb = walk();
    std::string library;
    const int answer = dlg_RemoveLibrary(cb, library);
    return chosen(answer, library, library);
  }
  bool replaceLibraryDialog() override {
    const SelectCallbacks cb = walk();
    std::string library;
    const int answer = dlg_ReplaceLibrary(cb, library);
    return chosen(answer, library, library);
  }
};

QtSelectionDialogs g_dialogs;

} // namespace

void installQtSelectionDialogs(bool on) { modelfiles::setSelectionDialogs(on ? &g_dialogs : nullptr); }

} // namespace shell
