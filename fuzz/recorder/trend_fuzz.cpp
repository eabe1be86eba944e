// Recorded samples from any bytes drawn into the trend window as the trend
// tool draws a data file: the first byte picks rolling or paging and the
// time per division, then each 16 bytes are a time and a value (infinite,
// not a number or huge times among them). Every time ends in bounded work:
// a sample that would draw columns without end runs into the fuzzer's
// time-out.
#include "common.h"
#include "recorder/trend.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  model::LogicRecord* logic = rec::fuzz::fuzzLogic();
  if (size < 1) return 0;
  rec::Recorder r;
  rec::tr_SetChannelCount(r, 1, 1);
  rec::tr_BindChannel(r, logic, logic->FirstInstance, 200, 120);
  r.recRoll = data[0] & 1;
  r.recTimePerDivision = 0.01 * double(1 + (data[0] >> 1));
  rec::tr_SetLayout(r, 0, 0, 800, 450);
  for (std::size_t at = 1; at + 16 <= size; at += 16) {
    double t = 0, v = 0;
    std::memcpy(&t, data + at, 8);
    std::memcpy(&v, data + at + 8, 8);
    rec::tr_DrawSample(r, false, t, &v);
    r.channels[0]->lastValue = v;
    r.recLastDrawnTime = t;
  }
  return 0;
}
