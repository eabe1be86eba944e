// GateScript text: the tokeniser and the writers.
#include "editor/gatescript.h"

#include "display/gatedraw.h"
#include "engine/params.h"
#include "model/gatekinds.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace editor {

using model::GateInstance;
using model::GateRecord;
using model::LogicRecord;

namespace {

// A fixed-width name field up to its NUL, trailing blanks dropped.
std::string fieldText(const char* field, std::size_t width) {
  // Scanning stops at the width even without a NUL, so a field that fills its whole width is read
  // to the end. Only blanks are trimmed from the right. For example, "OR  " followed by a NUL in a
  // 16-wide field gives n = 4, which is then trimmed to 2 and returns "OR".
  std::size_t n = 0;
  while (n < width && field[n]) ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

} // namespace

// Only the space character is removed; tabs and other whitespace stay. For example, " A , B "
// becomes "A,B".
std::string scr_NoBlanks(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != ' ') r.push_back(c);
  return r;
}

// Walks every module of the current document and every logic of each one, comparing pointers. The
// result is null when there is no document or no module holds the logic; libraryOf writes that
// case as "UNDEF".
model::ProjectModule* scr_ModuleOfLogic(const LogicRecord* logic) {
  model::DocumentRecord* d = model::CurrentDocument;
  for (model::ProjectModule* m = d ? d->FirstModule : nullptr; m; m = m->Next)
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (l == logic) return m;
  return nullptr;
}

// ---- tokenising ----

bool scr_SplitHead(std::string_view line, ScriptHead& head) {
  // Reset first, so a false return leaves an empty head behind.
  head = ScriptHead{};
  std::size_t paren = line.find('(');
  // A line is a head only if it has a '(' and that '(' lies before kScriptHeadLimit.
  if (paren == std::string_view::npos || paren >= kScriptHeadLimit) return false;
  std::string_view h = line.substr(0, paren);
  // Everything before the first '=' is the gate name and everything after it is the verb, both
  // with blanks removed. For example, "GATE7 = addGate(" gives name "GATE7" and word "addGate". A
  // head without '=', such as "selectLogic(", sets only the word.
  std::size_t eq = h.find('=');
  if (eq != std::string_view::npos) {
    head.name = scr_NoBlanks(h.substr(0, eq));
    head.word = scr_NoBlanks(h.substr(eq + 1));
  } else {
    head.word = scr_NoBlanks(h);
  }
  // The index just past '(' is where scr_Token starts reading the arguments.
  head.args = paren + 1;
  return true;
}

std::string scr_Token(std::string_view line, std::size_t& pos, char delimiter) {
  // Clamping pos keeps substr from throwing when a caller has run past the end.
  if (pos > line.size()) pos = line.size();
  std::size_t at = line.find(delimiter, pos);
  // With no further delimiter, the rest of the line is returned as it stands, blanks and closing
  // characters included, and pos does not move.
  if (at == std::string_view::npos) return std::string(line.substr(pos));
  // The token loses its blanks and pos steps over the delimiter. For example, "a, b ,c" with ','
  // from 0 yields "a" with pos 2, then "b" with pos 6.
  std::string token = scr_NoBlanks(line.substr(pos, at - pos));
  pos = at + 1;
  return token;
}

// Returns the text from pos with cut characters dropped from its end. For example, rest "abc);"
// with cut 2 gives "abc);" less 2, that is "abc)". The result is empty when pos is past the end or
// the rest is no longer than cut.
std::string scr_RestToken(std::string_view line, std::size_t pos, std::size_t cut) {
  if (pos >= line.size()) return {};
  std::string_view rest = line.substr(pos);
  if (rest.size() <= cut) return {};
  return std::string(rest.substr(0, rest.size() - cut));
}

// Skips leading C whitespace, then reads an optional sign and decimal digits; no digits gives 0.
int scr_Number(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\v' ||
                          t[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    // The accumulator is capped at 2^31 while reading, so long digit strings cannot overflow. A
    // negative value can then reach INT_MIN exactly, and a positive one is clamped to INT_MAX. For
    // example, "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  return int(v);
}

double scr_Real(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  // A leading '+' is skipped here because std::from_chars does not accept one. The general format
  // accepts both fixed and exponent forms, so "+1.5e2" gives 150. Any parse failure gives 0.0.
  if (i < t.size() && t[i] == '+') ++i;
  double v = 0;
  auto r = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
  return r.ec == std::errc() ? v : 0.0;
}

std::string scr_FormatReal(double value) {
  char buf[400];
  // Fixed notation with six decimals, so 0.5 is written as "0.500000". The 400-byte buffer holds
  // the widest finite double in fixed form.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  return std::string(buf, r.ptr);
}

// Takes at most 16 characters and stops at the first NUL or blank. For example, "ADDER 2" gives
// "ADDER".
std::string scr_LogicBaseName(const LogicRecord* logic) {
  if (!logic) return {};
  std::size_t n = 0;
  while (n < 16 && logic->Name[n] && logic->Name[n] != ' ') ++n;
  return std::string(logic->Name, n);
}

std::string scr_PinName(const GateRecord* g, unsigned pin, bool input) {
  // Pins are 1-based; pin 0 or a null gate has no name.
  if (!g || pin == 0) return {};
  switch (g->Kind) {
  // Each port kind has one fixed pin name on one side and none on the other.
  case model::kKindOutput: return input ? "T0" : std::string();
  case model::kKindDisableLogic: return input ? "I" : std::string();
  case model::kKindInput: return input ? std::string() : "SI";
  case model::kKindCall: case model::kKindCompiled: case model::kKindCompiledNative:
    // Call and module gates use their drawn pin label, cut to 8 characters.
    return disp::gd_PinLabel(g, pin, input).substr(0, 8);
  default:
    // The built-in kinds name their pins by number.
    if (scr_IsKindGate(g->Kind)) return (input ? "I" : "O") + std::to_string(pin);
    return {};
  }
}

bool scr_IsKindGate(unsigned kind) {
  // The four kinds excluded here lie inside the built-in range but are written through libraryOf
  // as "%STD" addGate lines rather than by addKind.
  return kind >= 1 && kind <= model::kKindLastBuiltIn && kind != model::kKindInput && kind != model::kKindOutput &&
         kind != model::kKindText && kind != model::kKindDisableLogic;
}

void scr_KeptExtraBytes(unsigned kind, std::size_t& first, std::size_t& count) {
  // Both values are byte counts, and zero means nothing is kept. A bargraph keeps 2 bytes from
  // offset 0, a spline 4 bytes from 0, and the marker kinds 2 bytes from offset 2.
  first = count = 0;
  switch (kind) {
  case model::kKindBargraph: count = 2; break;                  // the height
  case model::kKindSpline: count = 4; break;                    // the interval counts
  case model::kKindMarker: case model::kKindDefineMarker:
  case model::kKindReferenceMarker: case model::kKindSetMarker:
    first = 2;
    count = 2;                                                  // the signal type
    break;
  default: break;
  }
}

// ---- writers ----

namespace {

// Callers add the "\n" themselves; put passes the text on unchanged.
void put(ScriptBuffer* b, const std::string& s) { clip_AppendLine(b, s.c_str()); }

std::string num(long v) { return std::to_string(v); }
// Every written line names gates by number in this form, for example "GATE12". This is how
// setPara, connectInput and setWire lines refer back to the gate an earlier add line created.
std::string gname(const GateRecord* g) { return "GATE" + num(g->GateNumber); }

bool isFirstModule(const model::ProjectModule* m) {
  return m && model::CurrentDocument && model::CurrentDocument->FirstModule == m;
}

// Library and type words of a gate; false for kinds that are not written.
// mainForm: the library is the project's own module ("MAIN::" form).
bool libraryOf(const GateRecord* g, std::string& library, std::string& type, bool& mainForm) {
  // Cleared first; only a call gate whose logic lies in the document's first module sets it.
  mainForm = false;
  switch (g->Kind) {
  case model::kKindCall: {
    const LogicRecord* sub = model::subLogic(g);
    if (!sub) return false;
    model::ProjectModule* m = scr_ModuleOfLogic(sub);
    // A call gate is typed by its subprogram logic's name, and its library is the name of the
    // module holding that logic.
    type = fieldText(sub->Name, 16);
    if (!m) {
      library = "UNDEF";
    } else {
      library = fieldText(m->Name, 12);
      mainForm = isFirstModule(m);
    }
    return true;
  }
  // The port, text and Enable-SB kinds are written under fixed names in "%STD".
  case model::kKindInput: library = "%STD"; type = "Input"; return true;
  case model::kKindOutput: library = "%STD"; type = "Output"; return true;
  case model::kKindText: library = "%STD"; type = "Text"; return true;
  case model::kKindDisableLogic: library = "%STD"; type = "Enable-SB"; return true;
  // A module gate is typed by its gate type. Its library is the type's module name, or "UNDEF"
  // when the type has none.
  case model::kKindCompiled: {
    const model::GateTypeRecord* t = model::subType(g);
    if (!t) return false;
    library = t->Module ? fieldText(t->Module->Name, 12) : std::string("UNDEF");
    type = fieldText(t->Name, 16);
    return true;
  }
  // Built-in kinds and kKindCompiledNative fall here. Built-ins are written by writeKindGate
  // instead.
  default: return false;
  }
}

std::string addLine(const char* verb, const GateRecord* g, const std::string& library, const std::string& type,
                    bool mainForm, int x, int y) {
  // The line is left open for the caller to close. For example, GATE3 of "LIB","AND" at 40,20
  // gives "GATE3 = addGate(LIB,AND,40,20". With mainForm the library becomes "MAIN::LIB".
  return gname(g) + " = " + verb + "(" + (mainForm ? "MAIN::" : "") + library + "," + type + "," + num(x) + "," +
         num(y);
}

bool isAndOr(const GateRecord* g) {
  const model::GateTypeRecord* t = model::subType(g);
  if (!t) return false;
  std::string n = fieldText(t->Name, 16);
  // Only these two module types are given a setINo line with their input count.
  return n == "AND" || n == "OR";
}

void writeText(ScriptBuffer* b, const GateRecord* g) {
  // Text and labels are written only when the gate has more than one extra row.
  if (g->ExtraCount <= 1) return;
  int height = 0;
  std::string text = model::gt_GateText(g, &height);
  put(b, "setText(" + gname(g) + "," + num(height) + "," + text + ");\n");
}

void writeLabel(ScriptBuffer* b, const GateRecord* g) {
  if (g->ExtraCount <= 1) return;
  put(b, "setIOLabel(" + gname(g) + "," + model::gt_PortName(g) + ");\n");
}

// setPara lines of a module gate from its parameter block.
void writeParams(ScriptBuffer* b, const GateRecord* g, const GateInstance* inst) {
  const model::GateTypeRecord* t = model::subType(g);
  if (!t || !t->ParamFields) return;
  // The instance's own value copy is used when it has one; otherwise the gate's values are used.
  // bytes bounds every field read below.
  const double* values = inst && inst->ExtraValues ? inst->ExtraValues : g->Extra;
  std::size_t bytes = inst && inst->ExtraValues && inst->ExtraSlotCount ? std::size_t(inst->ExtraSlotCount) * 8
                                                                          : std::size_t(g->ExtraCount) * 8;
  if (!values) return;
  // Field descriptors lie packed, kParamFieldSize bytes each, and pf_DecodeField turns each one
  // into a type, offset, count and prompt.
  const auto* raw = static_cast<const std::uint8_t*>(t->ParamFields);
  const auto* block = reinterpret_cast<const std::uint8_t*>(values);
  for (std::size_t i = 0; i < t->ParamFieldCount; ++i) {
    engine::ParamFieldDescriptor d = engine::pf_DecodeField(raw + i * engine::kParamFieldSize);
    std::string word, value;
    // Type 1 is an 8-byte real, type 2 a 16-bit integer and type 3 text of at most 40 bytes up to
    // its NUL. For example, a real at offset 8 in a two-row block (16 bytes) fits, since 8+8 <=
    // 16. Fields that do not fit, or have another type, are skipped, but the numbering still uses
    // i+1, so skipped fields leave gaps.
    if (d.type == 1 && d.offset + 8u <= bytes) {
      double v;
      // memcpy reads the value whatever the alignment of the field offset.
      std::memcpy(&v, block + d.offset, 8);
      word = "REAL";
      value = scr_FormatReal(v);
    } else if (d.type == 2 && d.offset + 2u <= bytes) {
      std::int16_t v;
      std::memcpy(&v, block + d.offset, 2);
      word = "INTEGER";
      value = num(v);
    } else if (d.type == 3) {
      std::size_t size = std::min<std::size_t>(d.count, 40);
      if (d.offset + size > bytes) continue;
      const char* p = reinterpret_cast<const char*>(block + d.offset);
      value.assign(p, strnlen(p, size));
      word = "TEXT";
    } else {
      continue;
    }
    // For example: setPara(GATE4,1,"Gain",REAL,"2.500000");
    put(b, "setPara(" + gname(g) + "," + num(long(i) + 1) + ",\"" + d.prompt + "\"," + word + ",\"" + value +
               "\");\n");
  }
}

void writeInversions(ScriptBuffer* b, const GateRecord* g) {
  // Inputs and outputs are checked separately, and each negated pin is named through scr_PinName
  // with its 1-based number.
  for (unsigned i = 0; i < g->InputCount; ++i)
    if (g->Inputs[i].Flags & model::kPinNegated)
      put(b, "invertInput(" + gname(g) + "," + scr_PinName(g, i + 1, true) + ");\n");
  for (unsigned i = 0; i < g->OutputCount; ++i)
    if (g->Outputs[i].Flags & model::kPinNegated)
      put(b, "invertOutput(" + gname(g) + "," + scr_PinName(g, i + 1, false) + ");\n");
}

// The values of a gate's extra rows: its instance's own copy, else the gate's.
const double* extraValues(const GateRecord* g, const GateInstance* inst, std::size_t& rows) {
  rows = g->ExtraCount;
  // With an instance copy, only as many rows as both the gate and the copy hold are written.
  if (inst && inst->ExtraValues && inst->ExtraSlotCount) {
    rows = std::min<std::size_t>(rows, inst->ExtraSlotCount);
    return inst->ExtraValues;
  }
  return g->Extra;
}

std::uint16_t extraWord(const GateRecord* g, unsigned word) {
  std::uint16_t v = 0;
  // The index counts 16-bit words, four to each 8-byte row. With ExtraCount 1, words 0 to 3 are
  // read, and word 4 gives 0.
  if (g->Extra && g->ExtraCount * 4u > word) std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(g->Extra) + 2 * word, 2);
  return v;
}

// A type above kTypeReal gives its value less 19 as the dimension; every other type counts as 1.
int typeDimension(const model::PinSignalType t) { return t > model::kTypeReal ? int(t) - 19 : 1; }

bool isVectorKind(unsigned k) {
  static const unsigned kinds[] = {10, 12, 13, 14, 15, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                                   41, 42, 43, 48, 51, 53, 54, 55, 57, 58, 59, 60, 67, 69, 72, 73, 74, 75, 76, 77, 78,
                                   79, 80, 86, 87};
  // Kinds in this fixed list put their vector dimension first among their creation answers.
  return std::find(std::begin(kinds), std::end(kinds), k) != std::end(kinds);
}

// The answers a built-in gate was created with, in the order its kind asks
// them (the inverse of the creation's questions and fixed counts).
std::vector<int> kindAnswers(const GateRecord* g) {
  std::vector<int> a;
  const unsigned k = g->Kind;
  // The dimension is taken as at least 1, so the state-count divisions below never divide by zero.
  const int dim = std::max<int>(1, g->VectorDimension);
  const int in = g->InputCount, out = g->OutputCount, extra = g->ExtraCount, state = g->StateCount;
  // Vector kinds, kinds 20 and 21 and the two marker kinds start with the dimension. Matrix
  // multiplication instead starts with the dimensions of its first input and first output.
  if (isVectorKind(k) || k == 20 || k == 21 || k == model::kKindMarker || k == model::kKindDefineMarker)
    a.push_back(dim);
  else if (k == model::kKindMatMultiplic)
    a = {in ? typeDimension(g->Inputs[0].Type) : 1, out ? typeDimension(g->Outputs[0].Type) : 1};
  switch (k) {
  case 1: case 2: case 3: case 25: case 26: case 79: case 80: case 89: a.push_back(in); break;
  case 88: case 15: a.push_back(out); break;
  // Counts are turned back into the answer that produced them. For example, with state 21 and dim
  // 2, kind 10 gives (21-3)/2-3 = 6.
  case 10: a.push_back((state - 3) / dim - 3); break;
  // These kinds answer with a pin type; 2 is used when the gate has no such pin.
  case 11: case 22: case 50: a.push_back(out ? int(g->Outputs[0].Type) : 2); break;
  case 47: a.push_back(in ? int(g->Inputs[0].Type) : 2); break;
  case 16: a.push_back(out); break;
  case 17: a.push_back(in); break;
  case 13: a.push_back(state / dim); break;
  case 14: a.push_back(in - 1); break;
  case 28: case 78: a.push_back((state - 1) / dim - 2); break;
  case 72: a.push_back((state - 1) / dim - 1); break;
  case 29: a.push_back((state - 1) / dim + 1); break;
  case model::kKindBargraph: a.push_back(extraWord(g, 0)); break;
  case model::kKindPolynom: a.push_back(extra - 1); break;
  case 73: a.push_back((extra - 1) / 2 - 1); break;
  // A spline answers with its input count, then its first interval count less 1, and for two
  // inputs its second interval count less 1.
  case model::kKindSpline:
    a.push_back(in);
    a.push_back(int(extraWord(g, 0)) - 1);
    if (in == 2) a.push_back(int(extraWord(g, 1)) - 1);
    break;
  default: break;
  }
  return a;
}

// Each row is 8 bytes, written in memory order as two uppercase hex digits per byte, high nibble
// first, so one row becomes 16 characters.
std::string hexRows(const double* values, std::size_t first, std::size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(values + first);
  for (std::size_t i = 0; i < count * 8; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// A built-in gate: its kind, position relative to the copy, the gate it
// refers to (a marker's reference, the gate a Param.-Variation gate stands
// before; "-" when none), its creation answers, then its extra rows.
void writeKindGate(ScriptBuffer* b, const GateRecord* g, const GateInstance* inst, int dx, int dy,
                   const GateRecord* ref) {
  // Positions are relative to the copy's origin. For example, GATE5 at 140,60 with origin 100,40
  // is written at 40,20. The creation answers follow the reference.
  std::string line = gname(g) + " = addKind(%STD," + model::gt_KindName(g->Kind) + "," + num(g->X - dx) + "," +
                     num(g->Y - dy) + "," + (ref ? gname(ref) : std::string("-"));
  for (int v : kindAnswers(g)) line += "," + num(v);
  put(b, line + ");\n");
  std::size_t rows = 0;
  const double* values = extraValues(g, inst, rows);
  if (!values) return;
  // Rows go out in chunks of kScriptExtraRowsPerLine, each chunk tagged with its first row. With 5
  // rows per line and 12 rows, lines start at 0, 5 and 10 and hold 5, 5 and 2 rows.
  for (std::size_t first = 0; first < rows; first += kScriptExtraRowsPerLine) {
    std::size_t n = std::min<std::size_t>(kScriptExtraRowsPerLine, rows - first);
    put(b, "setExtra(" + gname(g) + "," + num(long(first)) + "," + hexRows(values, first, n) + ");\n");
  }
}

// Callers pass only inputs that have a source. Both ends are named by gate and pin name.
void writeConnection(ScriptBuffer* b, const GateRecord* g, unsigned i) {
  const model::InputPin& p = g->Inputs[i];
  put(b, "connectInput(" + gname(g) + "," + scr_PinName(g, i + 1, true) + "," + gname(p.Source) + "," +
             scr_PinName(p.Source, p.SourcePin, false) + ");\n");
}

// The route of a connection written in reference form, so that a wire made
// again between ends that did not move keeps it.
// A copy writes it relative to the copied block's origin (ox, oy), as it
// writes the gates' positions, so that the pasted wire keeps its shape.
void writeRoute(ScriptBuffer* b, const GateRecord* g, unsigned i, int ox = 0, int oy = 0) {
  const model::WirePoint* w = g->Inputs[i].Wire;
  // A wire with fewer than two points has no route worth writing.
  if (!w || !w->Next) return;
  std::string line = "setWire(" + gname(g) + "," + scr_PinName(g, i + 1, true);
  std::size_t points = 0;
  // At most kScriptRoutePoints points fit on one line. If the wire is longer, w is still set when
  // the loop ends and nothing is written.
  for (; w && points < kScriptRoutePoints; w = w->Next, ++points)
    line += "," + num(w->X - ox) + "," + num(w->Y - oy);
  // A longer route than a line carries is laid anew.
  if (!w) put(b, line + ");\n");
}

} // namespace

void scr_AppendCopy(ScriptBuffer* b, int windowKind, GateRecord* first, GateInstance* instances) {
  // The smallest X and Y over all copied gates become the origin, so the top-left gate of the copy
  // lands at 0,0.
  int minX = 99999, minY = 99999;
  std::vector<std::pair<GateRecord*, GateInstance*>> items;
  GateInstance* inst = instances;
  // The instance list is walked in step with the gates; once it ends, the remaining gates get no
  // instance.
  for (GateRecord* g = first; g; g = g->Next, inst = inst ? inst->Next : nullptr) {
    minX = std::min<int>(minX, g->X);
    minY = std::min<int>(minY, g->Y);
    items.emplace_back(g, inst);
  }
  // A linear search; -1 means the gate is not part of the copy.
  auto indexOf = [&](const GateRecord* g) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].first == g) return long(i);
    return -1L;
  };
  // The window kind is the first line, ahead of any gate.
  put(b, "WindowType(" + num(windowKind) + ");\n");
  // A Param.-Variation gate is written after the gate it stands before, which
  // its creation needs; a reference marker after its marker.
  std::vector<bool> written(items.size(), false);
  // For each gate index, this holds the index of the Param.-Variation gate standing before it, or
  // -1.
  std::vector<long> variationOf(items.size(), -1);
  std::vector<std::size_t> late;
  // Writing a gate is followed at once by writing its variation gate, so the variation always
  // follows its target in the script.
  std::function<void(std::size_t)> writeOne = [&](std::size_t i) {
    GateRecord* g = items[i].first;
    GateInstance* gi = items[i].second;
    written[i] = true;
    std::string library, type;
    bool mainForm = false;
    if (scr_IsKindGate(g->Kind)) {
      // A variation gate refers to the gate after it in the list; any other gate refers to the
      // marker it uses, if any.
      const GateRecord* ref = g->Kind == model::kKindParamVariation ? g->Next : model::subMarker(g);
      writeKindGate(b, g, gi, minX, minY, ref);
    } else if (libraryOf(g, library, type, mainForm)) {
      std::string line = addLine("addGate", g, library, type, mainForm, g->X - minX, g->Y - minY);
      switch (g->Kind) {
      case model::kKindInput: case model::kKindOutput:
        // Ports carry their vector dimension and Text gates carry -1 as their last argument.
        put(b, line + "," + num(g->VectorDimension) + ");\n");
        writeLabel(b, g);
        break;
      case model::kKindText:
        put(b, line + ",-1);\n");
        writeText(b, g);
        break;
      default:
        put(b, line + ");\n");
        if (g->Kind == model::kKindCompiled) {
          if (isAndOr(g)) put(b, "setINo(" + gname(g) + "," + num(g->InputCount) + ");\n");
          writeParams(b, g, gi);
        }
        break;
      }
    }
    writeInversions(b, g);
    if (variationOf[i] >= 0) writeOne(std::size_t(variationOf[i]));
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    GateRecord* g = items[i].first;
    if (g->Kind == model::kKindParamVariation) {
      // Without the gate it belongs to it has nothing to vary: left out.
      long next = g->Next ? indexOf(g->Next) : -1;
      if (next >= 0) variationOf[std::size_t(next)] = long(i);
      continue;
    }
    if (model::subMarker(g)) {
      long marker = indexOf(model::subMarker(g));
      if (marker < 0) continue;   // its marker stays behind: left out
      // A reference gate whose marker is copied but not yet written waits until the main pass
      // ends.
      if (!written[std::size_t(marker)]) {
        late.push_back(i);
        continue;
      }
    }
    writeOne(i);
  }
  // Every other gate has had its turn by now, so the waiting references follow their markers.
  for (std::size_t i : late) writeOne(i);
  // Connections come after all gates so that both ends are named. An input fed from outside the
  // copy still gets connectInput, but its route is written only when the source is copied as well,
  // and relative to the same origin.
  for (GateRecord* g = first; g; g = g->Next)
    for (unsigned i = 0; i < g->InputCount; ++i)
      if (g->Inputs[i].Source) {
        writeConnection(b, g, i);
        if (indexOf(g->Inputs[i].Source) >= 0) writeRoute(b, g, i, minX, minY);
      }
}

int scr_WriteSelection(WorksheetWindowData* window, GateRecord* first, GateInstance* instances) {
  // The copy goes to the clipboard carrier. 0 means no buffer could be opened; otherwise the
  // result is whatever closing the buffer returns.
  ScriptBuffer* b = clip_OpenBuffer(0, kCarrierClipboard);
  if (!b) return 0;
  scr_AppendCopy(b, window ? window->kind : 0, first, instances);
  return clip_CloseBuffer(b);
}

// A writer on the internal carrier, to be closed with scr_CloseWriter.
ScriptBuffer* scr_OpenWriter() { return clip_OpenBuffer(0, kCarrierInternal); }

int scr_CloseWriter(ScriptBuffer* b) { return clip_CloseBuffer(b); }

void scr_WriteSelectLogic(ScriptBuffer* b, WorksheetWindowData*, const char* logicName) {
  // Reads at most 16 characters and removes blanks. For example, "MY LOGIC" becomes "MYLOGIC".
  std::string name = logicName ? std::string(logicName, strnlen(logicName, 16)) : std::string();
  put(b, "selectLogic(" + scr_NoBlanks(name) + ");\n");
}

namespace {

void writeReference(ScriptBuffer* b, int windowKind, LogicRecord* logic, const void* S, const GateRecord* G,
                    const std::string& library, const std::string& type, int creation) {
  put(b, "WindowType(" + num(windowKind) + ");\n");
  auto recreated = [&](const GateRecord* g) {
    // With a gate G, only G is re-created. Otherwise every call gate, or gate of kind
    // kKindCompiled or above, whose Sub is S is re-created.
    if (G) return g == G;
    return S && g->Sub == S && (g->Kind == model::kKindCall || g->Kind >= model::kKindCompiled);
  };
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    std::string ownLib, ownType;
    bool mainForm = false;
    bool known = libraryOf(g, ownLib, ownType, mainForm);
    // Re-created gates take the given library and type and keep their absolute positions; there is
    // no copy origin here.
    if (recreated(g)) {
      bool std = library == "%STD";
      std::string line = gname(g) + " = addGate(" + library + "," + type + "," + num(g->X) + "," + num(g->Y);
      // The "MAIN::" prefix is written only for a call gate whose own logic lies in the first
      // module and whose new library is not "%STD".
      if (g->Kind == model::kKindCall && mainForm && !std)
        line = gname(g) + " = addGate(MAIN::" + library + "," + type + "," + num(g->X) + "," + num(g->Y);
      switch (g->Kind) {
      case model::kKindText:
        put(b, line + ",-1);\n");
        writeText(b, g);
        break;
      case model::kKindInput: case model::kKindOutput: case model::kKindCompiled:
        // Under "%STD", ports and module gates get the creation number as an extra argument.
        put(b, std ? line + "," + num(creation) + ");\n" : line + ");\n");
        if (g->Kind == model::kKindCompiled && isAndOr(g))
          put(b, "setINo(" + gname(g) + "," + num(g->InputCount) + ");\n");
        break;
      default:
        // Call and Enable-SB gates never get the creation number, even under "%STD".
        put(b, (std && g->Kind != model::kKindCall && g->Kind != model::kKindDisableLogic
                    ? line + "," + num(creation) + ");\n"
                    : line + ");\n"));
        break;
      }
      writeInversions(b, g);
      continue;
    }
    // A built-in gate that is not re-created appears only as a refGate line.
    if (scr_IsKindGate(g->Kind)) {
      // Referred to by its kind, so that wires to the re-created gates are made again.
      put(b, gname(g) + " = refGate(%STD," + model::gt_KindName(g->Kind) + "," + num(g->X) + "," + num(g->Y) + ");\n");
      continue;
    }
    // Gates libraryOf cannot describe, and Text gates, are left out, since no wire ends at them.
    if (!known || g->Kind == model::kKindText) continue;
    std::string line = addLine("refGate", g, ownLib, ownType, mainForm, g->X, g->Y);
    if (g->Kind == model::kKindInput || g->Kind == model::kKindOutput)
      put(b, line + "," + num(g->VectorDimension) + ");\n");
    else
      put(b, line + ");\n");
  }
  // Only connections with a re-created gate at either end are written, with absolute routes.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; i < g->InputCount; ++i)
      if (g->Inputs[i].Source && (recreated(g) || recreated(g->Inputs[i].Source))) {
        writeConnection(b, g, i);
        writeRoute(b, g, i);
      }
}

} // namespace

void scr_WriteRefSelection(ScriptBuffer* b, int windowKind, LogicRecord* logic, const void* S,
                           const std::string& library, const std::string& type, int creation) {
  // Re-creates by subprogram or type S; nothing is written without a logic.
  if (logic) writeReference(b, windowKind, logic, S, nullptr, library, type, creation);
}

void scr_WriteRefSelectionB(ScriptBuffer* b, int windowKind, LogicRecord* logic, const GateRecord* G,
                            const std::string& library, const std::string& type, int creation) {
  // Re-creates the single gate G; both the logic and G must be given.
  if (logic && G) writeReference(b, windowKind, logic, nullptr, G, library, type, creation);
}

} // namespace editor
