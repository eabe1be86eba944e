// Name lists, module queries, default connector names, accelerators, cursors
// and worksheet points.
#include "shell/names.h"
#include "shell/namechain.h"
#include "model/document.h"
#include "model/gatekinds.h"
#include "dialogkit/format.h"
#include "editor/setup.h"
#include "editor/ws.h"
#include "shell/menustate.h"
#include "shell/resources.h"
#include "shell/windowhost.h"
#include "srvclient/kc.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace shell {

// ---- name lists ----
NameList nl_Empty() { return NameList{nullptr, nullptr}; }

// Takes ownership of the list, which the destructor frees, and builds a vector of mirror nodes
// that share each node's name pointer. head() therefore stays valid only while this chain lives.
NameChain::NameChain(NameList names) : owned_(names) {
  for (NameNode* n = owned_.first; n; n = n->next) nodes_.push_back(::NameNode{n->name, nullptr});
  // The links are set only after every push_back, because growing the vector can move its elements
  // and would invalidate earlier addresses.
  for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].next = &nodes_[i + 1];
  head_ = nodes_.empty() ? nullptr : &nodes_[0];
}
// nl_FreeAll releases the strings that the mirror nodes point at, so any head() taken earlier
// dangles once the chain is destroyed.
NameChain::~NameChain() { nl_FreeAll(&owned_); }

// Copies the name, including its terminator, into a new node at the tail. A null list or name, or
// a failed allocation, returns quietly and leaves the list unchanged. Duplicates are not checked,
// so the same name can appear twice.
void nl_Append(NameList* list, const char* name) {
  if (!list || !name) return;
  auto* node = new (std::nothrow) NameNode{nullptr, nullptr};
  if (!node) return;
  std::size_t n = std::strlen(name);
  node->name = new (std::nothrow) char[n + 1];
  if (!node->name) {
    delete node;
    return;
  }
  std::memcpy(node->name, name, n + 1);
  // In an empty list the new node also becomes first; otherwise it is hooked behind the current
  // last.
  if (list->last) list->last->next = node;
  else list->first = node;
  list->last = node;
}

// Frees the string and then the node, and nulls the caller's pointer so that a second call is a
// no-op.
void nl_FreeNode(NameNode** node) {
  if (!node || !*node) return;
  delete[] (*node)->name;
  delete *node;
  *node = nullptr;
}

void nl_FreeAll(NameList* list) {
  if (!list) return;
  NameNode* n = list->first;
  // next is saved before the node is freed. The final reset to nl_Empty lets the caller reuse the
  // list.
  while (n) {
    NameNode* next = n->next;
    nl_FreeNode(&n);
    n = next;
  }
  *list = nl_Empty();
}

// Returns the first node whose name matches exactly, case-sensitively. Nodes with a null name are
// skipped.
NameNode* nl_Find(const NameList* list, const char* name) {
  if (!list || !name) return nullptr;
  for (NameNode* n = list->first; n; n = n->next)
    if (n->name && std::strcmp(n->name, name) == 0) return n;
  return nullptr;
}

std::vector<std::string> nl_Names(const NameList* list) {
  std::vector<std::string> out;
  // A null list gives an empty vector, and null names become empty strings, so positions still
  // match the list.
  for (NameNode* n = list ? list->first : nullptr; n; n = n->next) out.emplace_back(n->name ? n->name : "");
  return out;
}

// ---- modules ----
int mod_HasMdlExtension(const char* name, std::size_t n) {
  // The scan is bounded by n because the field may lack a terminator. It finds ".MDL"
  // case-insensitively at any position, not only at the end: "Proj.mdl" with n 20 has len 8 and
  // matches at i 4.
  if (!name) return 0;
  static const char kExt[] = ".MDL";
  std::size_t len = 0;
  while (len < n && name[len]) ++len;
  for (std::size_t i = 0; i + 4 <= len; ++i) {
    // k counts the matching characters and stops at the first mismatch; only all four give a hit.
    std::size_t k = 0;
    while (k < 4 && std::toupper(static_cast<unsigned char>(name[i + k])) == kExt[k]) ++k;
    if (k == 4) return 1;
  }
  return 0;
}

int mod_IsOrdinaryName(const char* name) {
  // Rejects null, empty and '&'-prefixed names, and three reserved names by exact comparison.
  if (!name || !*name || name[0] == '&') return 0;
  for (const char* r : {"999FBPICW", "999FBINSW", "999FBTMPW"})
    if (std::strcmp(name, r) == 0) return 0;
  return 1;
}

model::ProjectModule* mod_ProjectModule() {
  model::DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return nullptr;
  // sizeof m->Name keeps the scan inside the fixed name field. The first module that qualifies
  // wins; null when there is no document or no such module.
  for (model::ProjectModule* m = doc->FirstModule; m; m = m->Next)
    if (mod_HasMdlExtension(m->Name, sizeof m->Name)) return m;
  return nullptr;
}

// A name field up to n characters or the first blank, upper-cased.
static std::string fieldName(const char* field, std::size_t n) {
  std::string s;
  // The copy stops at n characters, a terminator or the first blank, so "main x" gives "MAIN".
  for (std::size_t i = 0; i < n && field[i] && field[i] != ' '; ++i)
    s += char(std::toupper(static_cast<unsigned char>(field[i])));
  return s;
}

NameList mod_ListSubprograms(bool withoutMain) {
  NameList list = nl_Empty();
  model::ProjectModule* m = mod_ProjectModule();
  // Gives an empty list when there is no project module or it is compiled. The caller owns the
  // result and frees it with nl_FreeAll or a NameChain.
  if (!m || model::isCompiled(m)) return list;
  editor::ListIterator it;
  // Iteration ends when the iterator returns a negative entry. Each 14-character name field is
  // upper-cased before it is filtered, so "$MAIN" is compared in upper case.
  for (int entry = editor::it_FirstOfList(it, m); entry >= 0; entry = editor::it_NextOfList(it)) {
    std::string name = fieldName(it.name.c_str(), 14);
    if (!mod_IsOrdinaryName(name.c_str())) continue;
    if (withoutMain && name == "$MAIN") continue;
    nl_Append(&list, name.c_str());
  }
  return list;
}

namespace {
std::vector<std::string> portNames(model::LogicRecord* logic, std::uint8_t kind) {
  std::vector<std::string> names;
  // Collects port names of gates of the given Kind in gate order, skipping gates whose name is
  // empty.
  for (model::GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next) {
    if (g->Kind != kind) continue;
    std::string n = model::gt_PortName(g);
    if (!n.empty()) names.push_back(n);
  }
  return names;
}
} // namespace

NameList mod_ListConnectorNames(int which, model::LogicRecord* logic) {
  NameList list = nl_Empty();
  // The active worksheet's: the logic its document shows, when it is a
  // subprogram sheet (its events and drops make its document current).
  if (!logic && windowHost().activeWindowKind() == 2) logic = editor::currentLevelLogic();
  if (!logic) return list;
  // which 1 lists input gates; every other value lists output gates.
  for (const std::string& n : portNames(logic, which == 1 ? model::kKindInput : model::kKindOutput))
    nl_Append(&list, n.c_str());
  return list;
}

int mod_FindModule(int kind, char** out) {
  if (!out) return 0;
  *out = nullptr;
  if (kind != 1 && kind != 2) return 0;
  // A zeroed 13-byte buffer is handed to the caller before success is known. So kind 1 without a
  // project module returns 0 with *out holding an empty string, while any other kind returns 0
  // with *out null.
  char* buf = new char[13]();
  *out = buf;
  if (kind == 2) {
    std::strcpy(buf, "%STD");
    return 1;
  }
  model::ProjectModule* m = mod_ProjectModule();
  if (!m) return 0;
  // At most 12 characters are copied, so the zeroed 13th byte always terminates.
  std::size_t n = 0;
  while (n < 12 && m->Name[n]) ++n;
  std::memcpy(buf, m->Name, n);
  return 1;
}

// 1 when the current document has a module of that name, else 0.
int mod_ModuleExists(const char* name) { return model::doc_ModuleNamed(model::CurrentDocument, name) ? 1 : 0; }

// ---- default connector names ----
// The model's rule (gt_DefaultPortName) numbered by the language string, else the fallback.
static void defaultName(char* out, model::LogicRecord* logic, const char* proposal, std::uint8_t takenKind,
                        unsigned stringId, const char* fallback) {
  if (!out) return;
  // The numbering callback formats language string stringId with n. When that comes back empty it
  // uses the fallback, so n 3 gives "In3" for inputs. The whole result with its terminator is
  // copied to out, which must have room for it.
  const std::string result = model::gt_DefaultPortName(logic, takenKind, proposal, [&](int n) {
    std::string name;
    res_FormatString(name, stringId, n);
    return name.empty() ? kit::formatChecked(fallback, {n}) : name;
  });
  std::memcpy(out, result.c_str(), result.size() + 1);
}

void blk_DefaultInputName(char* out, model::LogicRecord* logic, const char* proposal) {
  // Inputs use string 20 and the "In%d" fallback; outputs use string 21 and "Out%d".
  defaultName(out, logic, proposal, model::kKindInput, 20, "In%d");
}
void blk_DefaultOutputName(char* out, model::LogicRecord* logic, const char* proposal) {
  defaultName(out, logic, proposal, model::kKindOutput, 21, "Out%d");
}

void path_CutExtension(std::string& name) {
  // Cuts at the last dot, so "plant.v2.mdl" becomes "plant.v2". A name without a dot is left as it
  // is.
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
}

// ---- accelerators ----
const std::vector<Accelerator>& app_LoadAccelerators() {
  // The program's table 1 (the language library carries no accelerator table).
  constexpr std::uint8_t V = kAccelVirtKey, C = kAccelControl, S = kAccelShift;
  // Built once, on the first call. Each entry holds flags, a key code and a command id. Several
  // keys lead to the same command; for example '1' and 0x61 both give 246.
  static const std::vector<Accelerator> table = {
      {V, '1', 246}, {V, '2', 247}, {V, '3', 248}, {V, '4', 244}, {V, '5', 245},
      {V, 0x61, 246}, {V, 0x62, 247}, {V, 0x63, 248}, {V, 0x64, 244}, {V, 0x65, 245},
      {V | C, 'A', 370}, {V | C, 'C', 373}, {V | C, 0x2D, 373}, {V | C, 'U', 371},
      {V | C, 'V', 374}, {V | S, 0x2D, 374}, {V | C, 'X', 372}, {V | C, 0x2E, 372},
      {V, 0x2E, 239}, {V, 0x2D, 237}, {V, 0x71, 237}, {V, 0x70, 330}, {V, 0x72, 243},
      {V | S, 0x73, 360}, {V, 0x74, 261}, {V | S, 0x74, 361}, {V, 0x75, 231}, {V, 0x76, 232},
      {V, 0x77, 233}, {V, 0x78, 262}, {V, 0x79, 203},
  };
  return table;
}

// ---- cursors ----
namespace {
// Draws a cursor from a few strokes on a 32 x 32 grid.
struct Canvas {
  // 32 rows of 32 blanks; drawn pixels become '#'.
  std::vector<std::string> rows = std::vector<std::string>(32, std::string(32, ' '));
  void dot(int x, int y, char c = '#') {
    // Points off the grid are dropped, so strokes may run past an edge.
    if (x >= 0 && x < 32 && y >= 0 && y < 32) rows[std::size_t(y)][std::size_t(x)] = c;
  }
  void line(int x0, int y0, int x1, int y1) {
    // n is the larger of dx and dy, so the major axis moves one pixel per step and the minor one
    // follows by truncating division. line(0,0,4,2) plots (0,0), (1,0), (2,1), (3,1), (4,2); equal
    // endpoints plot one dot.
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), n = std::max(dx, dy);
    for (int i = 0; i <= n; ++i) dot(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0));
  }
  void box(int x0, int y0, int x1, int y1) {
    line(x0, y0, x1, y0); line(x1, y0, x1, y1); line(x1, y1, x0, y1); line(x0, y1, x0, y0);
  }
  void arrow(int x, int y) {  // a pointer with its tip at (x, y)
    // Row i gets a run of i/2+1 pixels right of x, widening every second row, plus a diagonal edge
    // from the tip.
    for (int i = 0; i < 12; ++i) line(x, y + i, x + i / 2 + 1, y + i);
    line(x, y, x + 8, y + 8);
  }
};

// Runs the draw strokes on a fresh canvas and copies its rows, together with the id, name and
// hotspot, into the picture.
CursorPicture make(int id, const char* name, int hx, int hy, const std::function<void(Canvas&)>& draw) {
  Canvas c;
  draw(c);
  CursorPicture p;
  p.id = id; p.name = name; p.hotX = hx; p.hotY = hy; p.rows = c.rows;
  return p;
}

const std::vector<CursorPicture>& cursors() {
  // A function-local static built on first use, so pointers returned by app_LoadCursor stay valid
  // for the rest of the run.
  static const std::vector<CursorPicture> all = {
      make(103, "CUR_ERASOR", 4, 27, [](Canvas& c) { c.box(4, 16, 20, 27); c.line(4, 16, 14, 6); c.line(20, 16, 28, 8); c.line(14, 6, 28, 8); }),
      make(104, "MARKER", 16, 16, [](Canvas& c) { c.line(16, 4, 16, 28); c.line(4, 16, 28, 16); }),
      make(105, "HAMMERMARKER", 16, 16, [](Canvas& c) { c.line(16, 4, 16, 28); c.line(4, 16, 28, 16); c.box(20, 2, 30, 8); }),
      make(106, "CHANGEMARKER", 16, 16, [](Canvas& c) { c.line(16, 4, 16, 28); c.line(4, 16, 28, 16); c.line(22, 4, 30, 12); }),
      make(107, "ARROW", 1, 1, [](Canvas& c) { c.arrow(1, 1); }),
      make(108, "CIRCLEARROW", 1, 1, [](Canvas& c) { c.arrow(1, 1); c.box(16, 16, 26, 26); }),
      make(109, "CUR_MOVEXY", 16, 16, [](Canvas& c) { c.line(16, 2, 16, 30); c.line(2, 16, 30, 16); c.line(16, 2, 12, 6); c.line(16, 2, 20, 6); c.line(2, 16, 6, 12); c.line(2, 16, 6, 20); }),
      make(110, "CUR_MOVEY", 16, 16, [](Canvas& c) { c.line(16, 2, 16, 30); c.line(16, 2, 12, 6); c.line(16, 2, 20, 6); c.line(16, 30, 12, 26); c.line(16, 30, 20, 26); }),
      make(111, "CUR_MOVEX", 16, 16, [](Canvas& c) { c.line(2, 16, 30, 16); c.line(2, 16, 6, 12); c.line(2, 16, 6, 20); c.line(30, 16, 26, 12); c.line(30, 16, 26, 20); }),
      make(112, "CUR_HAND", 10, 2, [](Canvas& c) { c.box(10, 2, 14, 16); c.box(6, 14, 24, 28); }),
      make(113, "CUR_REPLACE", 1, 1, [](Canvas& c) { c.arrow(1, 1); c.line(16, 20, 28, 20); c.line(16, 24, 28, 24); }),
      make(114, "CUR_MOVEWORKSHEET", 16, 16, [](Canvas& c) { c.box(4, 4, 28, 28); c.line(16, 8, 16, 24); c.line(8, 16, 24, 16); }),
      make(115, "CUR_COPY", 1, 1, [](Canvas& c) { c.arrow(1, 1); c.box(16, 16, 24, 24); c.box(20, 20, 28, 28); }),
      make(116, "CUR_VERTLINE_LEFT", 16, 16, [](Canvas& c) { c.line(16, 2, 16, 30); c.line(4, 16, 14, 16); }),
      make(117, "CUR_VERTLINE_RIGHT", 16, 16, [](Canvas& c) { c.line(16, 2, 16, 30); c.line(18, 16, 28, 16); }),
      make(118, "CUR_HORZLINE_UP", 16, 16, [](Canvas& c) { c.line(2, 16, 30, 16); c.line(16, 4, 16, 14); }),
      make(119, "CUR_HORZLINE_DOWN", 16, 16, [](Canvas& c) { c.line(2, 16, 30, 16); c.line(16, 18, 16, 28); }),
      make(120, "CUR_HORZVERT_RIGHTDOWN", 16, 16, [](Canvas& c) { c.line(16, 16, 30, 16); c.line(16, 16, 16, 30); }),
      make(121, "CUR_PEN", 2, 29, [](Canvas& c) { c.line(2, 29, 26, 5); c.line(5, 30, 29, 6); c.line(26, 5, 29, 6); }),
  };
  return all;
}
} // namespace

const CursorPicture* app_LoadCursor(int id) {
  // Linear search by id; unknown ids give null.
  for (const CursorPicture& c : cursors())
    if (c.id == id) return &c;
  return nullptr;
}

// ---- points ----
void ws_SnapPoint(Point& p) {
  // Rounds each coordinate to the nearest multiple of 5: 7 becomes 5 and 8 becomes 10.
  p.x = ((p.x + 2) / 5) * 5;
  p.y = ((p.y + 2) / 5) * 5;
}

static int mulDivRound(int a, int b, int c) {
  if (c == 0) return a;
  // The product is formed in 64 bits, and the result is a*b/c rounded half away from zero: (7, 3,
  // 2) gives 22/2 = 11. A zero divisor returns a unchanged.
  long long prod = static_cast<long long>(a) * b;
  long long q = (prod >= 0 ? prod + c / 2 : prod - c / 2) / c;
  return int(q);
}

void ws_PrepareMousePoint(Point& p, MousePointContext& c) {
  // lastMouse records the point after the frame offset but before any scaling. Without a worksheet
  // the point stays in window units.
  if (c.frameOffset) p.y += c.captionHeight + c.menuHeight;
  c.lastMouse = p;
  if (!c.hasWorksheet) return;
  // Window kind 4 always uses 0.8. Any zoom outside 0.98 to 1.02 scales by the stored ratios; a
  // zoom such as 1.01 is snapped to exactly 1 with no scaling.
  float zoom = c.windowKind == 4 ? 0.8f : c.zoomSetting;
  if (zoom <= 0.98f || zoom >= 1.02f) {
    c.printerScaling = true;
    p.x = mulDivRound(p.x, c.xNum, c.xDen);
    p.y = mulDivRound(p.y, c.yNum, c.yDen);
  } else {
    c.printerScaling = false;
    zoom = 1.0f;
  }
  // Fonts are deleted only when the zoom differs from the last one, so repeated moves at one zoom
  // keep the cached fonts.
  if (zoom != c.lastZoom && c.deleteFonts) c.deleteFonts();
  c.lastZoom = zoom;
  c.zoom = zoom;
  if (c.setZoom) c.setZoom(zoom);
}

namespace {
Hwnd g_targetWindow = 0;
}
void app_SetTargetWindow(Hwnd server) { g_targetWindow = server; }
// The stored target window is returned only while the online flag is set; otherwise 0.
Hwnd app_GetActiveTarget() { return programFlags().online ? g_targetWindow : 0; }

void ws_RestartOnlineDisplay(bool onlineDisplayRuns) {
  // The connection is turned off and then on again, and only while the online display runs.
  if (!onlineDisplayRuns) return;
  srv::kc::CommOff();
  srv::kc::CommOn();
}

} // namespace shell
