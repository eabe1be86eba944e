// The message converters of both byte orders (MSGCONVLE, MSGCONVBE) on any
// value text and any target bytes: a variable of an area and size from the
// input takes the text, is turned back into text, and the raw conversions
// run on the bytes. The target form written must fit the variable, a text
// turned back must be a whole text.
//
// Input: byte 0 the byte order (bit 0) and the area (bits 1-2: "DW", "DF",
// "DT", "M"), byte 1 the variable's size (0..255), then the value text up to
// a zero byte, then target bytes.
#include "msgconv/mc01_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const mc01::Table& t = (data[0] & 1) ? mc01::bigEndian() : mc01::littleEndian();
  static const char* const kAreas[] = {"DW", "DF", "DT", "M"};
  const char* area = kAreas[(data[0] >> 1) & 3];
  const std::uint32_t varSize = data[1];
  const char* rest = reinterpret_cast<const char*>(data + 2);
  const std::size_t restSize = size - 2;
  const std::size_t textLength = strnlen(rest, restSize);
  const std::string text(rest, textLength);
  const std::vector<unsigned char> bytes(data + 2 + std::min(restSize, textLength + 1), data + size);

  // A guard byte after the variable: nothing is written past its size.
  std::vector<unsigned char> buffer(varSize + 1, 0xA5);
  MC01_VariableRef ref{area, 1, -1, 0x100, varSize, buffer.data()};
  if (t.ConvertStringToBin(&ref, text.c_str()) && buffer[varSize] != 0xA5) __builtin_trap();
  if (buffer[varSize] != 0xA5) __builtin_trap();
  MC01_MStrBuf out{nullptr, 0, 0};
  if (t.ConvertBinToString(&ref, &out)) {
    if (!out.text || std::strlen(out.text) != std::size_t(out.length)) __builtin_trap();
  }
  t.DeleteMStrBuf(&out);

  // The raw conversions on the target bytes, with every count the input has.
  const int n = int(std::min<std::size_t>(bytes.size(), 64));
  std::uint32_t l = 0;
  std::uint16_t w = 0;
  float f = 0;
  t.BinToLong(bytes.data(), n, &l);
  t.BinToWord(bytes.data(), n, &w);
  t.BinToFloat(bytes.data(), n, &f);
  char txt[32];
  std::memset(txt, 'x', sizeof txt);
  if (t.BinToString(bytes.data(), n, txt, int(sizeof txt)) && std::memchr(txt, 0, sizeof txt) == nullptr)
    __builtin_trap();   // a text given back always ends in the buffer
  unsigned char back[9] = {};
  back[8] = 0x5A;
  t.LongToBin(l, back, n < 8 ? n : 8);
  t.WordToBin(w, back, n < 8 ? n : 8);
  t.FloatToBin(f, back, n < 8 ? n : 8);
  t.StringToBin(text.c_str(), int(text.size() + 1), back, 8);
  if (back[8] != 0x5A) __builtin_trap();
  return 0;
}
