// Opening a description and the queries on it.
#include "ddfreader/ddf_reader.h"

#include "parse.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace ddf {

// Empties every bucket first, so a second assign replaces the old contents instead of adding to
// them. Each bucket then ends up sorted by name with one entry per name, which is what the binary
// search in find relies on. For example, entries "B" (first), "A" and "B" (second) in one bucket
// become "A", "B" (first).
template <class T, size_t N> void NameTable<T, N>::assign(std::vector<T> entries) {
  clear();
  // Entries are moved out of the by-value vector. bucketOf must be the same function find uses, or
  // a lookup would search the wrong bucket.
  for (T& e : entries) buckets_[bucketOf(e.name)].push_back(std::move(e));
  for (auto& list : buckets_) {
    // Stable: of equal names the one earlier in the file stays in front, and
    // unique keeps the front one.
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.name < b.name; });
    // std::unique drops only adjacent equal names, so the sort above must come first.
    list.erase(std::unique(list.begin(), list.end(), [](const T& a, const T& b) { return a.name == b.name; }),
               list.end());
  }
}

template <class T, size_t N> const T* NameTable<T, N>::find(std::string_view name) const {
  const auto& list = buckets_[bucketOf(name)];
  // Both branches give the same answer on a sorted, duplicate-free bucket. The size only decides
  // between a linear scan and a binary search.
  if (list.size() <= 8) {
    // The usual list holds a name or two: compared by length first, then
    // byte by byte, without a call per comparison.
    for (const T& e : list) {
      if (e.name.size() != name.size()) continue;
      size_t i = 0;
      while (i < name.size() && e.name[i] == name[i]) ++i;
      // Every byte of an equal-length name matched, so the match is exact. An empty name matches
      // only an entry whose name is empty.
      if (i == name.size()) return &e;
    }
    return nullptr;
  }
  // Finds the first entry whose name is not less than the one sought, using the same ordering that
  // assign sorted by. The test below turns "not less" into "equal".
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const T& e, std::string_view n) { return std::string_view(e.name) < n; });
  return it != list.end() && std::string_view(it->name) == name ? &*it : nullptr;
}

// The member templates are defined in this file, so these explicit instantiations are what let
// other files call assign and find on the module table and the area table.
template class NameTable<Module, 100>;
template class NameTable<Area, 20>;

namespace {

// Reads a whole description file; false when it cannot be opened. Only a
// regular file of a bounded size: a device or a pipe is not read without end.
bool readBinary(const std::string& path, std::vector<uint8_t>& out) {
  std::string data;
  if (!plat::path::readRegularFile(path, data, kMaxDescriptionBytes)) return false;
  out.assign(data.begin(), data.end());
  return true;
}

// Copies at most 12 characters, stopping at stop or at the end of the name. With a null buffer it
// only returns that count. Otherwise it writes up to length - 1 characters plus a terminating zero
// and returns the number written without the zero. For example, "AB.C" cut at the dot gives 2, and
// with length 2 only "A" is written and 1 is returned.
int16_t copyName(const std::string& name, size_t stop, char* buf, int32_t length) {
  size_t n = std::min<size_t>(std::min<size_t>(stop, name.size()), 12);
  if (!buf) return int16_t(n);
  // A buffer with no room writes nothing, not even the zero.
  if (length <= 0) return 0;
  n = std::min<size_t>(n, size_t(length - 1));
  std::memcpy(buf, name.data(), n);
  buf[n] = 0;
  return int16_t(n);
}

}  // namespace

Reader::Reader(Settings& settings, ConverterLoader& loader)
    : settings_(settings), loader_(loader), conv_(settings, loader) {}

Reader::~Reader() { close(); }

// Leaves the reader as it was before any open: tables empty and the converter released. After this
// every query returns its failure value. The destructor and a failed parse both come here.
void Reader::close() {
  modules_.clear();
  areas_.clear();
  conv_.release();
  open_ = false;
}

bool Reader::open(const std::string& path) {
  // A file that cannot be opened changes nothing and is not reported.
  std::vector<uint8_t> image;
  if (path.empty() || !readBinary(path, image)) return false;
  return openImage(image, path);
}

// Closes the reader before parsing, so no query sees a mix of the old and the new description. The
// parser gets a callback that binds the converter for a format number and hands back its table, or
// null when binding fails.
bool Reader::openImage(const std::vector<uint8_t>& image, const std::string& path) {
  // A new reading starts from empty tables.
  open_ = false;
  modules_.clear();
  areas_.clear();
  detail::Parsed p;
  detail::parse(image.data(), image.size(),
                [this](int format) -> const mc01::Table* {
                  return conv_.bind(format) ? &conv_.table() : nullptr;
                },
                p);
  if (!p.ok()) {
    showMessage(kMsgInvalidFormat, path);
    // Also releases a converter bound by the callback during the failed parse.
    close();
    return false;
  }
  header_ = p.header;
  std::vector<Module> modules;
  modules.reserve(p.modules.size());
  for (auto& m : p.modules) modules.push_back(std::move(m.module));
  modules_.assign(std::move(modules));
  // One table for both lists; a contiguous area wins over a segmented one of its name.
  std::vector<Area> areas;
  areas.reserve(p.areas.size() + p.segmented.size());
  for (auto& a : p.areas) areas.push_back(std::move(a.area));
  // The segmented areas are pushed after the contiguous ones because assign keeps the earlier
  // entry of a name.
  for (auto& a : p.segmented) areas.push_back(std::move(a.area));
  areas_.assign(std::move(areas));
  // Set only after both tables are filled.
  open_ = true;
  return true;
}

// This getter and the ones below return 1 on success and 0 when no description is open or a
// required pointer is null.
int16_t Reader::getFileVersion(uint16_t* v) const {
  if (!open_ || !v) return 0;
  *v = header_.version;
  return 1;
}

int16_t Reader::getTargetFormat(uint8_t* f) const {
  if (!open_ || !f) return 0;
  *f = uint8_t(converterFormat(header_.dataFormat));
  return 1;
}

int16_t Reader::getTargetAddressFormat(uint8_t* f) const {
  if (!open_ || !f) return 0;
  *f = header_.addressFormat;
  return 1;
}

int16_t Reader::getDevice(char* buf, int32_t length) const {
  if (!open_) return 0;
  // std::string::find gives npos when there is no dot, and copyName then takes the whole name.
  return copyName(header_.device, header_.device.find('.'), buf, length);
}

int16_t Reader::getProzessorTyp(char* buf, int32_t length) const {
  if (!open_) return 0;
  return copyName(header_.processor, std::string::npos, buf, length);
}

// Each out-pointer may be null and is then skipped; the result is 1 even when both are null.
int16_t Reader::getProgInfo(uint32_t* addr, uint32_t* size) const {
  if (!open_) return 0;
  if (addr) *addr = header_.projInfoAddr;
  if (size) *size = header_.projInfoSize;
  return 1;
}

int16_t Reader::getMinCycleTime(uint32_t* ms) const {
  if (!open_ || !ms) return 0;
  *ms = header_.minCycleTime;
  return 1;
}

int16_t Reader::getMVLAddressAndSize(uint32_t* addr, uint32_t* size) const {
  if (!open_) return 0;
  if (addr) *addr = header_.progMemAddr;
  // The stored size is multiplied by the address format, for example 100 × 4 gives 400.
  if (size) *size = header_.progMemSize * header_.addressFormat;
  return 1;
}

int16_t Reader::getMVLTableAddressAndSize(uint32_t* addr, uint16_t* count) const {
  if (!open_) return 0;
  if (addr) *addr = header_.progTableAddr;
  if (count) *count = header_.progTableCount;
  return 1;
}

int16_t Reader::getMVLStructInfoAddressAndSize(uint32_t* addr, uint32_t* size) const {
  if (!open_) return 0;
  if (addr) *addr = header_.structInfoAddr;
  if (size) *size = header_.structInfoSize;
  return 1;
}

// A name that is not listed falls back to the address of the module "NOP", reported as
// DDF_MODULE_NOP. Only when that is missing too does the result say the module is missing.
int16_t Reader::getModulAddress(const char* name, uint32_t* addr) const {
  if (!open_ || !addr || !name) return DDF_MODULE_MISSING;
  if (const Module* m = modules_.find(name)) {
    *addr = m->address;
    return DDF_MODULE_FOUND;
  }
  if (const Module* nop = modules_.find("NOP")) {
    *addr = nop->address;
    return DDF_MODULE_NOP;
  }
  return DDF_MODULE_MISSING;
}

// An unknown area sets the count to 0. A contiguous area named M, B or PB with 16 elements reports
// 128.
int16_t Reader::getMemoryElementNumber(const char* name, uint32_t* count) const {
  if (!open_ || !count || !name) return 0;
  const Area* a = areas_.find(name);
  if (!a) {
    *count = 0;
    return 0;
  }
  *count = a->elemNum;
  // These areas are counted in bits.
  if (a->kind == 0 && (a->name == "M" || a->name == "B" || a->name == "PB")) *count = a->elemNum * 8;
  return 1;
}

// Address and size are zeroed before any lookup, so every not-found answer after this point leaves
// them at 0.
int16_t Reader::getVarSizeAndAddress(DdfVarQuery* q) const {
  if (!open_ || !q) return DDF_VAR_NOT_FOUND;
  q->address = 0;
  q->size = 0;
  if (!q->name) return DDF_VAR_NOT_FOUND;
  const Area* a = areas_.find(q->name);
  if (!a) return DDF_VAR_NOT_FOUND;
  // A negative index, once cast, is no smaller than any element count and is not found. An area
  // with no elements finds nothing.
  const uint32_t index = uint32_t(q->index);
  if (index >= a->elemNum) return DDF_VAR_NOT_FOUND;
  // An element (or sub-element) lies wholly below the end of the 32-bit
  // address space: in a damaged description one beyond it would wrap round
  // to the bottom of memory, and is not found.
  auto place = [q](uint64_t address, uint32_t size) {
    // An element ending exactly at 2^32 is accepted. One at 0xFFFFFFF0 of size 0x20 is not.
    if (address + size > (uint64_t(1) << 32)) {
      q->address = 0;
      q->size = 0;
      return false;
    }
    q->address = uint32_t(address);
    q->size = size;
    return true;
  };
  if (a->kind == 0) {
    // The arithmetic is done in 64 bits, so index × element size cannot wrap before place checks
    // it.
    const uint64_t element = uint64_t(a->memAddr) + uint64_t(index) * a->elemSize;
    if (!place(element, a->elemSize)) return DDF_VAR_NOT_FOUND;
    // A negative element number asks for the whole element.
    if (q->element < 0) return DDF_VAR_FOUND;
    // This also keeps the division below from dividing by zero.
    if (a->subElemSize == 0) {
      showMessage(kMsgNoSubElements, a->name);
      return DDF_VAR_NO_SUBELEMENTS;
    }
    // A sub-element lies inside its element: "A10.8" of an element of eight
    // sub-elements is no name for the first one of "A11".
    if (uint32_t(q->element) >= a->elemSize / a->subElemSize) {
      q->address = 0;
      q->size = 0;
      return DDF_VAR_NOT_FOUND;
    }
    return place(element + uint64_t(q->element) * a->subElemSize, a->subElemSize) ? DDF_VAR_FOUND
                                                                                  : DDF_VAR_NOT_FOUND;
  }
  // Indices run through the segments in order, each holding size / element size whole elements,
  // with trailing bytes unused. With segments of 10 and 8 bytes and 4-byte elements, index 3 is
  // the second element of the second segment, at its address + 4.
  uint32_t rest = index;
  for (const Segment& s : a->segments) {
    uint32_t n = s.size / a->elemSize;
    if (rest < n)
      return place(uint64_t(s.address) + uint64_t(rest) * a->elemSize, a->elemSize) ? DDF_VAR_FOUND
                                                                                     : DDF_VAR_NOT_FOUND;
    rest -= n;
  }
  // The index lies beyond the elements of all segments.
  return DDF_VAR_NOT_FOUND;
}

// ---- conversions -----------------------------------------------------------

int16_t Reader::convertStringToBin(DdfVarValue* var, const char* value) const {
  // Each conversion needs an open description and a bound converter and returns 0 otherwise. The
  // converter's result is narrowed to int16_t.
  if (!open_ || !conv_.bound()) return 0;
  // The cast below depends on these two layouts matching; the asserts stop the build when they
  // differ.
  static_assert(sizeof(DdfVarValue) == sizeof(MC01_VariableRef));
  static_assert(offsetof(DdfVarValue, buffer) == offsetof(MC01_VariableRef, buffer));
  return int16_t(conv_.table().ConvertStringToBin(reinterpret_cast<MC01_VariableRef*>(var), value));
}

int16_t Reader::convertLongToBin(uint32_t v, unsigned char* out, int32_t len) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().LongToBin(v, out, len));
}

int16_t Reader::convertWordToBin(uint16_t v, unsigned char* out, int32_t len) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().WordToBin(v, out, len));
}

int16_t Reader::convertFloatToBin(float v, unsigned char* out, int32_t len) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().FloatToBin(v, out, len));
}

int16_t Reader::convertTextToBin(const char* text, int32_t textSize, unsigned char* out,
                                 int32_t outSize) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().StringToBin(text, textSize, out, outSize));
}

int16_t Reader::convertAddressToBin(uint32_t v, unsigned char* out, int32_t len) const {
  if (!open_ || !conv_.bound()) return 0;
  // A 2-byte address format writes a word, truncating the value, for example 0x12345 becomes
  // 0x2345. Every other format writes a long.
  if (header_.addressFormat == 2) return int16_t(conv_.table().WordToBin(uint16_t(v), out, len));
  return int16_t(conv_.table().LongToBin(v, out, len));
}

int16_t Reader::convertDLBlockStartAddressToBin(uint32_t v, unsigned char* out, int32_t len) const {
  if (!open_ || !conv_.bound()) return 0;
  if (header_.dataFormat == 5) {
    // The whole output is cleared first, so bytes the word conversion does not write stay zero.
    if (out && len > 0) std::memset(out, 0, size_t(len));
    return int16_t(conv_.table().WordToBin(uint16_t(v), out, len));
  }
  if (!out || len < 4) return 0;
  // Without the converter, four bytes are written lowest first: 0x12345678 gives 78 56 34 12.
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
  return 1;
}

int16_t Reader::convertBinToLong(const unsigned char* in, int32_t count, uint32_t* v) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().BinToLong(in, count, v));
}

int16_t Reader::convertBinToWord(const unsigned char* in, int32_t count, uint16_t* v) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().BinToWord(in, count, v));
}

int16_t Reader::convertBinToFloat(const unsigned char* in, int32_t count, float* v) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().BinToFloat(in, count, v));
}

int16_t Reader::convertBinToText(const unsigned char* in, int32_t count, char* text, int32_t cap) const {
  if (!open_ || !conv_.bound()) return 0;
  return int16_t(conv_.table().BinToString(in, count, text, cap));
}

}  // namespace ddf
