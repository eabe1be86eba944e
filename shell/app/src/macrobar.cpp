// The macro bar: the sheet options of the logic the active worksheet shows,
// read into the bar's record for the bar to show, changed by the bar's
// commands 10000..10017 and written back into the logic (saved with it).
#include "zerloapp/frame.h"

#include "editor/editor.h"
#include "shell/binding.h"
#include "shell/help.h"
#include "shell/utilities.h"
#include "stockwin/stockwin.h"

#include <algorithm>
#include <cstring>

namespace zapp {

namespace {

// A picture name into a record field: 12 characters at most, zero filled.
void putName(char (&field)[16], const std::string& name) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 12));
}

std::string nameOf(const char (&field)[16]) { return std::string(field, strnlen(field, 12)); }

// The window whose logic the bar works on: a worksheet showing a document.
WorksheetWindowData* optionsWindow(Worksheet* w) { return w && w->data.document ? &w->data : nullptr; }

} // namespace

bool frm_ReadSheetOptions(WorksheetWindowData* window, shell::MacroBarRecord& r) {
  r = shell::MacroBarRecord{};
  shell::path_BuildBitmapDir(r.bitmapDir, sizeof r.bitmapDir);
  if (!window || !window->document) return false;
  const editor::SheetOptions o = editor::ui_GetSheetOptions(window);
  if (!o.shown) return false;
  r.options[0] = o.raisedFrame;
  r.options[1] = o.nameText;
  r.options[2] = o.boxStyle;
  r.style = std::int16_t(o.textPosition);
  r.secondRow = o.secondRow;
  r.further[0] = o.picture;
  r.further[1] = o.background;
  r.further[2] = o.hideConnections;
  putName(r.picture, o.pictureName);
  putName(r.background, o.backgroundName);
  r.fixedSize = o.fixedSize;
  r.resize = o.resize;
  return true;
}

bool frm_WriteSheetOptions(WorksheetWindowData* window, shell::MacroBarRecord& r) {
  if (!window || !window->document) return false;
  editor::SheetOptions o = editor::ui_GetSheetOptions(window);
  if (!o.shown) return false;
  const editor::SheetOptions before = o;
  o.raisedFrame = r.options[0];
  o.nameText = r.options[1];
  o.boxStyle = r.options[2];
  o.textPosition = std::clamp<int>(r.style, 0, 4);
  o.secondRow = r.secondRow;
  o.picture = r.further[0];
  o.background = r.further[1];
  o.hideConnections = r.further[2];
  o.pictureName = nameOf(r.picture);
  o.backgroundName = nameOf(r.background);
  o.fixedSize = r.fixedSize;
  o.resize = r.resize;
  if (!editor::ui_SetSheetOptions(o, window)) return false;
  const editor::SheetOptions now = editor::ui_GetSheetOptions(window);
  r.logicChanged = now.raisedFrame != before.raisedFrame || now.nameText != before.nameText ||
                   now.boxStyle != before.boxStyle || now.textPosition != before.textPosition ||
                   now.secondRow != before.secondRow || now.picture != before.picture ||
                   now.background != before.background || now.hideConnections != before.hideConnections ||
                   now.pictureName != before.pictureName || now.backgroundName != before.backgroundName ||
                   now.fixedSize != before.fixedSize || now.resize != before.resize;
  return true;
}

void Frame::showMacroBar(bool on) {
  if (!on) {
    shell::bind_SB05_EnableMacroBar(0);
    return;
  }
  Worksheet* w = active();
  if (!w) return;
  shell::MacroBarRecord r;
  const bool shown = frm_ReadSheetOptions(optionsWindow(w), r);
  shell::bind_SB05_SetMacroBarMode(shown ? &r : nullptr);
  shell::bind_SB05_EnableMacroBar(1);
}

void Frame::macroBarCommand(int id) {
  WorksheetWindowData* window = optionsWindow(active());
  shell::MacroBarRecord r;
  if (!frm_ReadSheetOptions(window, r)) return;
  bool repaint = false;
  if (id == 10012 || id == 10013) {
    // The picture dialogs work on the names and choices of the record.
    MacroBmpParams p{};
    p.fixedSize = r.fixedSize;
    std::memcpy(p.symbol, r.picture, sizeof p.symbol);
    p.resize = r.resize;
    std::memcpy(p.background, r.background, sizeof p.background);
    p.directory = r.bitmapDir;
    const std::uint16_t previous = shell::help_SetContext(id == 10012 ? 73 : 74);
    const int answer = pictureDialog ? pictureDialog(id, p) : 2;
    shell::help_SetContext(previous);
    if (answer != 1) return;
    r.fixedSize = std::uint8_t(p.fixedSize != 0);
    r.resize = std::uint8_t(p.resize != 0);
    std::memcpy(r.picture, p.symbol, sizeof r.picture);
    std::memcpy(r.background, p.background, sizeof r.background);
    frm_WriteSheetOptions(window, r);
    repaint = id == 10012;
  } else {
    // The options themselves are the editor's: it toggles them in the logic.
    const int answer = editor::ui_MacroBarCommand(id, window);
    if (answer < 0) {
      showMacroBar(true);
      return;
    }
    repaint = answer == 1;
  }
  if (repaint) redrawAll();
  showMacroBar(true);
}

} // namespace zapp
