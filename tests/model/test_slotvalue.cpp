#include "model/slotvalue.h"

#include <gtest/gtest.h>

#include <limits>

namespace model {
namespace {

// A word written by one reader is read back by every other by its type, and
// never as the f64 the eight bytes would otherwise make.
TEST(SlotValue, WordTypesUseTheFirstTwoBytesMaskedToTheirWidth) {
  struct Case { PinSignalType type; double in; double out; };
  const Case cases[] = {
    {kTypeBinary, 1, 1}, {kTypeBinary, 5, 1}, {kTypeBinary, 2, 0},
    {8, 0x85, 0x85}, {8, 0x1FF, 0xFF}, {4, 15, 15}, {4, 16, 0},
    {16, 65535, 65535}, {kTypeOpenWord, 70000, 65535}, {kTypeSequence, 1, 1},
    {8, -3, 0}, {8, 2.9, 2}, {8, std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    double slot = 123.456;  // the bytes beyond the word are left alone
    slot_SetValue(&slot, c.type, c.in);
    EXPECT_EQ(slot_Value(&slot, c.type), c.out) << "type " << c.type << " value " << c.in;
    EXPECT_EQ(slot_Word(&slot), std::uint16_t(c.out)) << "type " << c.type;
  }
}

TEST(SlotValue, RealTypesHoldTheF64) {
  double slot = 0;
  slot_SetValue(&slot, kTypeReal, 2.5);
  EXPECT_EQ(slot, 2.5);
  EXPECT_EQ(slot_Value(&slot, kTypeReal), 2.5);
  slot_SetValue(&slot, 23, -1e300);
  EXPECT_EQ(slot_Value(&slot, 23), -1e300);
  EXPECT_EQ(slot_Value(nullptr, kTypeReal), 0.0);
}

TEST(SlotValue, WidthsAndMasks) {
  EXPECT_EQ(slot_WordMask(kTypeBinary), 1u);
  EXPECT_EQ(slot_WordMask(8), 0xFFu);
  EXPECT_EQ(slot_WordMask(16), 0xFFFFu);
  EXPECT_EQ(slot_WordMask(kTypeOpen), 0xFFFFu);
  EXPECT_EQ(slot_WordWidth(kTypeBinary), 1);
  EXPECT_EQ(slot_WordWidth(12), 12);
  EXPECT_EQ(slot_WordWidth(kTypeOpenWord), 16);
}

} // namespace
} // namespace model
