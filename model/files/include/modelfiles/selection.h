#pragma once
// Logic selection: the list dialogs of the shell through which a logic
// (subprogram), a library block or a library is named, fed by enumeration
// callbacks over the sources ("Standard" for the built-in kinds, "Projekt"
// for the main module, each library module by name) and their entries. In
// some editor states the last chosen name is answered without a dialog.
#include "model/records.h"

#include <cstdint>
#include <string>

namespace modelfiles {

// The five selection flags and the preview flag that the editor sets.
struct SelectionFlags {
  std::uint8_t flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0, flag5 = 0;
  std::uint8_t preview = 0;
};
extern SelectionFlags SelectFlags;

// The shell's list dialogs. Each calls the callbacks below to fill its lists
// and, on a choice, leaves the name with ls_SetLastChosen (and the source
// positioned on the chosen source). The defaults are cancelled dialogs.
//
// The selections that answer without a dialog, because the program knows
// the answer, are the shell's too: the last chosen name (which: 0, 1, 2 for
// the three places that ask it), the two names last chosen, and the first
// listed logic, else "MAIN" (strict: the shell may refuse "MAIN" for the
// window being made). The defaults answer from this unit alone.
class SelectionDialogs {
public:
  virtual ~SelectionDialogs() = default;
  virtual bool blockDialog(bool withPreview) { return false; }
  virtual bool removeLibraryDialog() { return false; }
  virtual bool replaceLibraryDialog() { return false; }
  // The preview gate of a block dialog: a gate of the entry (module: the
  // module's name, "%STD" for "Standard"; name: the entry's own name) made
  // with its kind's default parameters where it is drawn, never in the
  // project; its size. False when the entry makes no gate.
  virtual bool makePreview(const std::string& module, const std::string& name, int& width, int& height) {
    return false;
  }
  virtual void clearPreview() {}
  virtual bool lastChosen(int which, std::string& name);
  virtual bool lastPair(std::string& first, std::string& second);
  virtual bool firstOrMain(bool strict, std::string& name);
};
SelectionDialogs* setSelectionDialogs(SelectionDialogs* d);

// Enumeration callbacks: false when there is no (further) entry.
bool ls_FirstModule(std::string& name);
bool ls_NextModule(std::string& name);
bool ls_PrevModule(std::string& name);
bool ls_FirstEntry(std::string& name);
bool ls_NextEntry(std::string& name);
bool ls_FirstLogic(std::string& name);
bool ls_NextLogic(std::string& name);
bool ls_NoSecondList(std::string& name);
// Stands the walk on the entry of the source it stands on that the dialogs
// list as `name` (up to its first blank); under "Standard" also on a built-in
// kind typed by its name, with or without its "%", which the list leaves out.
// False when the source holds no such block.
bool ls_StandOnEntry(const std::string& name);
// Preview area size of a block dialog: the preview gate of the entry the walk
// stands on is made (the one before is deleted) and the area is its size plus
// 15 and 10; false (nothing made) when the entry makes no gate. The fixed
// 50 x 50 of the dialogs without preview.
bool ls_PreviewBlock(int& width, int& height);
// Deletes the preview gate again.
void ls_ClearPreview();
void ls_NoPreviewSize(int& width, int& height);
void ls_NoPreview();
// The source the walk stands on: null for "Standard".
model::ProjectModule* ls_CurrentSource();

// The program's one last chosen name (and the second name of a pair), which
// the dialogs leave and the dialog-free selections answer (at most 16
// characters each).
void ls_SetLastChosen(const std::string& name, const std::string& second = std::string());
std::string ls_LastChosen();
std::string ls_LastChosenSecond();

// The selector: kinds 1, 3, 4 name a logic of the document, any other kind a
// block of a source. True on a choice; name receives it, module the source
// (null for "Standard").
bool ls_SelectList(int kind, std::string& name, std::string& second, model::ProjectModule*& module);
// 1 a logic of the document (logic set), 2 a library block (logic null) or,
// with kind 4, the second name's logic; 0 nothing. field receives the chosen
// name blank-padded to 16 characters.
int ls_FindLogicByName(char* field, std::size_t length, model::LogicRecord*& logic, int kind);
int ls_FindLogicDirect(const std::string& name, char* field, std::size_t length, model::LogicRecord*& logic,
                       int kind);
bool ls_SelectLogic(model::ProjectModule*& module);
// Replace-library selection: the dialog, then a library load into the
// template document, which is made current (the caller switches back).
bool ls_ReplaceLibrary(model::ProjectModule*& module);
bool ls_SelectAndLoad(model::ProjectModule*& module);
void ls_UnitInit();

} // namespace modelfiles
