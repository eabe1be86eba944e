// The macro bar's sheet options of the logic a worksheet shows, read and
// written through the worksheet setup records (flags word, the two picture
// names), with the picture dialog's two choices kept beside them.
#include "editor/editor.h"

#include "editor/context.h"
#include "editor/setup.h"
#include "editor/ws.h"
#include "model/records.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

using model::LogicRecord;

// The window whose logic the options are: the template's without a window.
WorksheetWindowData* optionsWindow(WorksheetWindowData* window, WorksheetWindowData& templateWindow) {
  if (window && window->document) return window;
  templateWindow.document = model::TemplateDocument;
  return &templateWindow;
}

LogicRecord* shownLogic(WorksheetWindowData* window) {
  model::DocumentRecord* doc = window ? window->document : nullptr;
  if (!doc || doc->MacroLevel == 0 || doc->MacroLevel > model::kMaxMacroLevel) return nullptr;
  return doc->LevelLogics[doc->MacroLevel];
}

// A name field of a setup record: up to 12 characters, ending at a NUL.
std::string recordText(const std::uint8_t* field) {
  std::size_t n = 0;
  while (n < 12 && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

void putRecordText(std::uint8_t* field, const std::string& text) {
  std::memset(field, 0, 12);
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 12));
}

// What the options change of a logic, to tell whether a write changed it.
struct LogicState {
  std::uint16_t flags, value;
  std::int16_t width, height;
  std::string picture, background;
  std::uint8_t fixedSize, resize;
  bool operator==(const LogicState&) const = default;
};
LogicState stateOf(const LogicRecord* l) {
  return {l->Flags,
          l->AuxWord,
          l->Width,
          l->Height,
          std::string(l->Text1, strnlen(l->Text1, 12)),
          std::string(l->Text2, strnlen(l->Text2, 12)),
          l->Further[0],
          l->Further[1]};
}

// The options are read and written through the worksheet setup records (the
// one transfer between a logic and its setup), with the current document
// put back afterwards.
class CurrentKept {
public:
  CurrentKept() : kept_(model::CurrentDocument) {}
  ~CurrentKept() { model::CurrentDocument = kept_; }
  CurrentKept(const CurrentKept&) = delete;
  CurrentKept& operator=(const CurrentKept&) = delete;

private:
  model::DocumentRecord* kept_;
};

} // namespace

SheetOptions ui_GetSheetOptions(WorksheetWindowData* window) {
  SheetOptions o;
  WorksheetWindowData templateWindow;
  window = optionsWindow(window, templateWindow);
  const LogicRecord* logic = shownLogic(window);
  if (!logic) return o;
  CurrentKept kept;
  SetupRecordA a;
  SetupRecordB b;
  SetupRecordC c;
  txt_InitFieldTable(window, a, b, c);
  o.shown = true;
  o.raisedFrame = a[1];
  o.nameText = a[2];
  o.boxStyle = a[6];
  o.textPosition = std::min<int>(a[4], 4);
  o.secondRow = a[7];
  o.picture = a[8];
  o.background = c[0];
  o.hideConnections = c[1];
  o.pictureName = recordText(&a[9]);
  o.backgroundName = recordText(&c[4]);
  // The picture dialog's two choices are kept with the logic for the next time.
  o.fixedSize = logic->Further[0];
  o.resize = logic->Further[1];
  return o;
}

bool ui_SetSheetOptions(const SheetOptions& o, WorksheetWindowData* window) {
  WorksheetWindowData templateWindow;
  window = optionsWindow(window, templateWindow);
  LogicRecord* logic = shownLogic(window);
  if (!logic) return false;
  CurrentKept kept;
  const LogicState before = stateOf(logic);
  SetupRecordA a;
  SetupRecordB b;
  SetupRecordC c;
  txt_InitFieldTable(window, a, b, c);
  a[1] = o.raisedFrame;
  a[2] = o.nameText;
  a[6] = o.boxStyle;
  a[4] = std::uint8_t(std::clamp(o.textPosition, 0, 4));
  a[5] = 0;
  // The second row exists for the corners only.
  a[7] = o.secondRow && o.textPosition >= 1;
  a[8] = o.picture;
  putRecordText(&a[9], o.pictureName);
  c[0] = o.background;
  c[1] = o.hideConnections;
  putRecordText(&c[4], o.backgroundName);
  // With "resize" the logic takes the size of its picture.
  b[3] = o.resize ? 1 : 0;
  logic->Further[0] = o.fixedSize;
  logic->Further[1] = o.resize;
  txt_FillFieldTable(window, a, b, c);
  if (!(stateOf(logic) == before)) ctx().projectChanged = 1;
  return true;
}

int ui_MacroBarCommand(int id, WorksheetWindowData* window) {
  SheetOptions o = ui_GetSheetOptions(window);
  if (!o.shown) return -1;
  int repaint = 1;
  switch (id) {
  case 10000: o.raisedFrame = !o.raisedFrame; break;
  case 10001: o.nameText = !o.nameText; break;
  case 10002: o.boxStyle = !o.boxStyle; break;
  case 10003: case 10004: case 10005: case 10006: case 10007:
  case 10008: case 10009: case 10010: case 10011:
    // The name's place means something only while the name is shown.
    if (!o.nameText) return -1;
    o.secondRow = id >= 10008;
    o.textPosition = id >= 10008 ? id - 10007 : id - 10003;
    break;
  case 10014: o.picture = !o.picture; repaint = 0; break;
  case 10015: o.background = !o.background; repaint = 0; break;
  case 10016: repaint = 0; break;
  case 10017: o.hideConnections = !o.hideConnections; repaint = 0; break;
  default: return -1;
  }
  ui_SetSheetOptions(o, window);
  return repaint;
}

} // namespace editor
