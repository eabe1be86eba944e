/*
 * Implements the widget-free rules behind the dialogs. Name lists are singly linked NameNode
 * chains walked from the caller's head pointer, skipping nodes without a name. A single Services
 * object holds the library's own copy of the callback table, reset at start and end and replaced
 * by set(). The remaining functions map project paths, start-screen lines and worksheet values to
 * what the dialogs show.
 */
#include "core.h"

#include "dialogkit/format.h"

#include <cctype>
#include <cstddef>
#include <cstring>

namespace sw {

bool isValidName(const char* name) {
  if (!name) return false;
  if (name[0] == '&' || name[0] == '$') return false;
  return isBlankFree(name);
}

bool isBlankFree(const char* name) {
  return name && !std::strchr(name, ' ') && !std::strchr(name, '\t');
}

const NameNode* findName(NameNode* const* list, const char* name) {
  if (!list || !name) return nullptr;
  for (const NameNode* n = *list; n; n = n->next)
    if (n->name && std::strcmp(n->name, name) == 0) return n;
  return nullptr;
}

// Counts every equal node, so a caller can tell a name given twice from one given once.
int countName(NameNode* const* list, const char* name) {
  if (!list || !name) return 0;
  int count = 0;
  for (const NameNode* n = *list; n; n = n->next)
    if (n->name && std::strcmp(n->name, name) == 0) ++count;
  return count;
}

std::vector<std::string> listNames(NameNode* const* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const NameNode* n = *list; n; n = n->next)
    if (n->name) out.emplace_back(n->name);
  return out;
}

std::string upperCut(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, kit::utf8Prefix(s, n));
  // Each byte goes through unsigned char first, since a negative char is outside toupper's range.
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// ---- services ----
void Services::reset() {
  t_ = ServiceFunctionTable{};
  t_.size = sizeof(ServiceFunctionTable);
}

// Worked case: a size word of first + 2*entry + 3 gives whole = 2, so two entries are copied and
// the third, only partly covered, stays null. A size at or below first copies none.
void Services::set(const ServiceFunctionTable* table) {
  if (!table) return;
  if (table->size >= sizeof(ServiceFunctionTable)) {
    t_ = *table;
  } else {
    // Whole entries only: an entry that lies partly beyond the size stays null.
    ServiceFunctionTable copy{};
    constexpr std::size_t first = offsetof(ServiceFunctionTable, zoom);
    constexpr std::size_t entry = sizeof(void (*)());
    std::size_t whole = table->size > first ? (table->size - first) / entry : 0;
    std::memcpy(reinterpret_cast<char*>(&copy) + first, reinterpret_cast<const char*>(table) + first,
                whole * entry);
    t_ = copy;
  }
  t_.size = sizeof(ServiceFunctionTable);
}

Services& services() {
  static Services s;
  return s;
}

// ---- default names ----
bool isDefaultProjectName(const char* path, const std::string& tmpl) {
  // With a template whose number formats like %d, "C:\p\Untitled3.mdl" leaves "Untitled3", number
  // 3, and matches. "Untitled03" reformats to "Untitled3" and fails, as does a bare prefix.
  if (!path) return false;
  std::string p = path;
  std::size_t slash = p.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string prefix = tmpl.substr(0, tmpl.find('%'));
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  unsigned number = 0;
  for (std::size_t i = prefix.size(); i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
    number = number * 10 + unsigned(name[i] - '0');
    // Stops the digits before the unsigned value can overflow; such a long number then cannot
    // match.
    if (number > 100000000u) break;
  }
  return kit::formatChecked(tmpl, {int(number)}) == name;
}

// ---- start screen ----
SwWindow StartNotice::tick(const SwWindow* frame) {
  // Returns 0 until the first delivery; after it, sent_ keeps every later tick at 0.
  if (sent_ || clock_() < deadline_ || !frame || *frame == 0) return 0;
  sent_ = true;
  return *frame;
}

std::vector<std::string> startLines(const StartBitmapParams* p) {
  std::vector<std::string> out(3);
  if (!p) return out;
  for (int i = 0; i < 3; ++i)
    if (p->lines[i]) out[std::size_t(i)] = std::string(p->lines[i]).substr(0, 35);
  return out;
}

} // namespace sw

namespace sw {

int zoomPosition(float zoom) {
  // The negated test also sends NaN to position 10.
  if (!(zoom >= 0.3f && zoom <= 10.0f)) return 10;
  // Truncated, so 2.55 shows 2.5; a zoom a thousandth of a step below a
  // tenth is that tenth: the zoom keys add 0.2 in f32 and so hold 4.8 as
  // 4.7999997, which must not show (and come back from OK) as 4.7.
  float product = zoom * 10.0f;
  return int(product + 1e-3f);
}

float zoomFromPosition(int position) { return float(position) * 0.1f; }

// 250 ms gives position 5; anything outside 50..5000 shows 6.
int periodPosition(int periodMs) { return periodMs >= 50 && periodMs <= 5000 ? periodMs / 50 : 6; }

int formatIndex(int format) { return format >= 0 && format <= 5 ? format : 0; }

} // namespace sw
