// Arithmetic, functions, comparisons and selection.
#include "handlers.h"
#include "plc_fixture.h"

#include <cmath>

namespace plctest {
namespace {

// Each test builds one block record from a name and its operand words, runs it, and checks the
// memory cells it writes. The test suite is instantiated for every BothPaths parameter.
class MathBlocks : public BothPaths {
protected:
  // Runs one block built from the name and operands; expects no fault.
  void run(const char* name, std::vector<std::uint32_t> ops) {
    // Resetting the cursor builds each record at the start of the program area again, instead of
    // after the previous one.
    cursor = k.progBase();
    Addr rec = block(name, std::move(ops));
    // An ASSERT inside a void helper returns only from run; the block name is printed with the
    // failure.
    ASSERT_TRUE(runBlock(rec)) << name;
  }
  // Stores a and b in x and y, runs name with the operands x, y, out, and returns out read back as
  // T.
  template <class T> T bin(const char* name, T a, T b, Addr x, Addr y, Addr out) {
    set<T>(x, a);
    set<T>(y, b);
    run(name, {x, y, out});
    return get<T>(out);
  }
};

TEST_P(MathBlocks, WordAndLongArithmetic) {
  struct Case { const char* op; std::int32_t a, b, r; };
  // Word results wrap to 16 bits: 300 * 300 = 90000, and 90000 - 65536 = 24464. Division truncates
  // towards zero. A zero divisor gives +-32767 by the dividend's sign (0 / 0 gives +32767), and
  // -32768 / -1 is held at 32767.
  const Case words[] = {
      {"ADDW", 2, 3, 5},         {"ADDW", 32767, 1, -32768}, {"SUBW", -32768, 1, 32767},
      {"MULW", 300, 300, 24464}, {"DIVW", 7, 2, 3},          {"DIVW", -7, 2, -3},
      {"DIVW", -5, 0, -32767},   {"DIVW", 5, 0, 32767},      {"DIVW", 0, 0, 32767},
      {"DIVW", -32768, -1, 32767},
  };
  for (const Case& c : words)
    EXPECT_EQ(bin<std::int16_t>(c.op, static_cast<std::int16_t>(c.a), static_cast<std::int16_t>(c.b), DW(1), DW(2), DW(3)), c.r)
        << c.op << " " << c.a << " " << c.b;
  // Long results wrap to 32 bits, so 65536 * 65536 = 2^32 gives 0. A zero divisor and INT_MIN / -1
  // are held at +-2147483647 as with words.
  const Case longs[] = {
      {"ADDL", 2147483647, 1, -2147483647 - 1}, {"SUBL", 5, 7, -2}, {"MULL", 65536, 65536, 0},
      {"DIVL", 0, 0, 2147483647},               {"DIVL", -1, 0, -2147483647},
      {"DIVL", -2147483647 - 1, -1, 2147483647}, {"DIVL", -9, 4, -2},
  };
  for (const Case& c : longs) EXPECT_EQ(bin<std::int32_t>(c.op, c.a, c.b, DL(1), DL(2), DL(3)), c.r) << c.op;
}

TEST_P(MathBlocks, FloatArithmeticAndFunctions) {
  EXPECT_FLOAT_EQ(bin<float>("ADDF", 1.5f, 2.25f, DF(1), DF(2), DF(3)), 3.75f);
  EXPECT_FLOAT_EQ(bin<float>("SUBF", 1.5f, 2.25f, DF(1), DF(2), DF(3)), -0.75f);
  EXPECT_FLOAT_EQ(bin<float>("MULF", 1.5f, 2.0f, DF(1), DF(2), DF(3)), 3.0f);
  EXPECT_FLOAT_EQ(bin<float>("PG", 1.5f, -2.0f, DF(1), DF(2), DF(3)), -3.0f);
  EXPECT_FLOAT_EQ(bin<float>("DIVF", 1.0f, 4.0f, DF(1), DF(2), DF(3)), 0.25f);
  // Float division by zero gives +-3.4e38 by the dividend's sign, not infinity.
  EXPECT_FLOAT_EQ(bin<float>("DIVF", 1.0f, 0.0f, DF(1), DF(2), DF(3)), 3.4e38f);
  EXPECT_FLOAT_EQ(bin<float>("DIVF", -1.0f, 0.0f, DF(1), DF(2), DF(3)), -3.4e38f);
  // Sgn returns the first value's magnitude with the second's sign, and a zero second operand
  // counts as positive.
  EXPECT_FLOAT_EQ(bin<float>("Sgn", 2.0f, -1.0f, DF(1), DF(2), DF(3)), -2.0f);
  EXPECT_FLOAT_EQ(bin<float>("Sgn", 2.0f, 0.0f, DF(1), DF(2), DF(3)), 2.0f);
  EXPECT_FLOAT_EQ(bin<float>("Pow", 2.0f, 10.0f, DF(1), DF(2), DF(3)), 1024.0f);
  struct Case { const char* op; float a, r; };
  // Ln and Log act on the magnitude, so Log(-100) = 2, and zero gives -3.4e38. Sqrt(-9) gives -3,
  // the root of the magnitude with the input's sign.
  const Case unary[] = {
      {"Abs", -2.5f, 2.5f}, {"Cos", 0.0f, 1.0f},           {"Sin", 0.0f, 0.0f},
      {"Tan", 0.0f, 0.0f},  {"Exp", 0.0f, 1.0f},           {"Ln", -1.0f, 0.0f},
      {"Ln", 0.0f, -3.4e38f}, {"Log", -100.0f, 2.0f},      {"Log", 0.0f, -3.4e38f},
      {"Sqrt", -9.0f, -3.0f}, {"Sqrt", 16.0f, 4.0f},
  };
  for (const Case& c : unary) {
    set<float>(DF(1), c.a);
    run(c.op, {DF(1), DF(2)});
    EXPECT_FLOAT_EQ(get<float>(DF(2)), c.r) << c.op << " " << c.a;
  }
}

TEST_P(MathBlocks, Comparisons) {
  struct Case { std::int16_t a, b; std::uint8_t r[4]; };
  // CMPW writes four flag bytes: equal, unequal, greater, lower. 3 vs 3 sets only equal; -4 vs 3
  // sets unequal and lower.
  const Case cases[] = {{3, 3, {255, 0, 0, 0}}, {4, 3, {0, 255, 255, 0}}, {-4, 3, {0, 255, 0, 255}}};
  for (const Case& c : cases) {
    set<std::int16_t>(DW(1), c.a);
    set<std::int16_t>(DW(2), c.b);
    // Filling every flag byte with 1 first proves that each of the four is written, not only the
    // true ones.
    set<std::uint32_t>(M(5), 0x01010101);
    run("CMPW", {DW(1), DW(2), M(5)});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get<std::uint8_t>(M(5, i)), c.r[i]) << c.a << " " << c.b << " " << i;
  }
  setText(DT(1), "abc");
  setText(DT(2), "abd");
  run("CMPT", {DT(1), DT(2), M(6)});
  // "abc" is lower than "abd", so flag byte 3 (lower) is 255.
  EXPECT_EQ(get<std::uint8_t>(M(6, 3)), 255);
  set<float>(DF(1), 2.0f);
  set<float>(DF(2), 1.0f);
  run("GMF", {DF(1), DF(2), M(7)});
  EXPECT_EQ(get<std::uint8_t>(M(7)), 255);
  run("GMF", {DF(2), DF(1), M(7)});
  EXPECT_EQ(get<std::uint8_t>(M(7)), 0);
}

TEST_P(MathBlocks, Bounds) {
  struct Case { std::int16_t in, out; std::uint8_t lo, hi; };
  // BGW operands are in, out, lower, upper, at-lower and at-upper. The input is clamped to 0..10,
  // and a flag is also set when the input equals its bound, as with 0 and 10.
  const Case cases[] = {{-5, 0, 255, 0}, {0, 0, 255, 0}, {5, 5, 0, 0}, {10, 10, 0, 255}, {11, 10, 0, 255}};
  set<std::int16_t>(DW(2), 0);
  set<std::int16_t>(DW(3), 10);
  for (const Case& c : cases) {
    set<std::int16_t>(DW(1), c.in);
    run("BGW", {DW(1), DW(4), DW(2), DW(3), M(1, 0), M(1, 1)});
    EXPECT_EQ(get<std::int16_t>(DW(4)), c.out) << c.in;
    EXPECT_EQ(get<std::uint8_t>(M(1, 0)), c.lo) << c.in;
    EXPECT_EQ(get<std::uint8_t>(M(1, 1)), c.hi) << c.in;
  }
}

TEST_P(MathBlocks, Multiplexers) {
  for (int i = 0; i < 4; ++i) set<std::int16_t>(DW(10 + i), static_cast<std::int16_t>(100 + i));
  struct Case { std::int16_t index, r; };
  // MUXW operands are n, n table cells, the index word and the output. The index is clamped to
  // 0..n-1, so 7 takes cell 3 (103) and -3 takes cell 0 (100).
  const Case cases[] = {{7, 103}, {-3, 100}, {0, 100}, {2, 102}, {3, 103}};
  for (const Case& c : cases) {
    set<std::int16_t>(DW(1), c.index);
    run("MUXW", {4, DW(10), DW(11), DW(12), DW(13), DW(1), DW(2)});
    EXPECT_EQ(get<std::int16_t>(DW(2)), c.r) << c.index;
  }
  // n = 0 or below leaves the output unchanged and reads nothing before the table.
  for (std::uint32_t n : {0u, 0xFFFFFFFFu}) {
    set<std::int16_t>(DW(2), 555);
    // With n = 0 or 0xFFFFFFFF (read as -1) the record has no table, so DW(1) is the index and
    // DW(2) the output, and that output keeps 555.
    run("MUXW", {n, DW(1), DW(2)});
    EXPECT_EQ(get<std::int16_t>(DW(2)), 555);
  }
  set<std::int32_t>(DL(1), 11);
  set<std::int32_t>(DL(2), 22);
  set<std::int16_t>(DW(1), 1);
  run("MUXL", {2, DL(1), DL(2), DW(1), DL(3)});
  EXPECT_EQ(get<std::int32_t>(DL(3)), 22);
  setText(DT(1), "first");
  setText(DT(2), "second");
  set<std::int16_t>(DW(1), 0);
  run("MUXT", {2, DT(1), DT(2), DW(1), DT(3)});
  EXPECT_EQ(text(DT(3)), "first");
}

TEST_P(MathBlocks, SelectionAndTexts) {
  set<float>(DF(1), 1.0f);
  set<float>(DF(2), 2.0f);
  set<std::uint8_t>(M(1), 0);
  // A zero selector picks the first input and a nonzero one the second.
  run("SCHF", {DF(1), DF(2), M(1), DF(3)});
  EXPECT_EQ(get<float>(DF(3)), 1.0f);
  set<std::uint8_t>(M(1), 1);
  run("SCHF", {DF(1), DF(2), M(1), DF(3)});
  EXPECT_EQ(get<float>(DF(3)), 2.0f);
  setText(DT(1), "Hello, ");
  setText(DT(2), "World and more");
  // "Hello, " (7 bytes) plus 10 bytes of the second text fills the 17 characters of an 18-byte
  // cell; the rest is cut.
  run("ADDT", {DT(1), DT(2), DT(3)});
  EXPECT_EQ(text(DT(3)), "Hello, World and ");   // cut to one 18-byte cell
  EXPECT_EQ(get<std::uint8_t>(DT(3) + 17), 0);
  set<std::uint8_t>(M(1), 255);
  setText(DT(4), "copy me");
  // T2D copies the text only while its flag byte is set, and the flag is 255 here.
  run("T2D", {M(1), DT(4), DT(5)});
  EXPECT_EQ(text(DT(5)), "copy me");
  struct Cw { std::int32_t mode, value; std::int16_t w; std::uint8_t r; };
  // CMWV operands are mode, value, word, result. Mode 1 tests equal, 2 greater and 3 lower than
  // the value; mode 9 gives 255 for 5 and 0 for 4.
  const Cw cw[] = {{1, 5, 5, 255}, {2, 5, 6, 255}, {2, 5, 5, 0}, {3, 5, 4, 255}, {9, 5, 5, 255}, {9, 5, 4, 0}};
  for (const Cw& c : cw) {
    set<std::int16_t>(DW(1), c.w);
    run("CMWV", {static_cast<std::uint32_t>(c.mode), static_cast<std::uint32_t>(c.value), DW(1), M(2)});
    EXPECT_EQ(get<std::uint8_t>(M(2)), c.r) << c.mode;
  }
}

TEST_P(MathBlocks, JumpAndInit) {
  set<std::uint8_t>(M(1), 0);
  cursor = k.progBase();
  // JPZ operands are a target and a condition byte. A zero condition makes the next address the
  // target; otherwise it is rec + 16, just after this record.
  Addr rec = block("JPZ", {0x12345678, M(1)});
  ASSERT_TRUE(runBlock(rec));
  EXPECT_EQ(lastNext, 0x12345678u);
  set<std::uint8_t>(M(1), 3);
  ASSERT_TRUE(runBlock(rec));
  EXPECT_EQ(lastNext, rec + 16);
  set<std::uint8_t>(M(2), 0);
  // Init sets both bytes to 255 while its first byte is 0. Once that byte is 255, a second run
  // leaves the cleared second byte at 0.
  run("Init", {M(2), M(3)});
  EXPECT_EQ(get<std::uint8_t>(M(2)), 255);
  EXPECT_EQ(get<std::uint8_t>(M(3)), 255);
  set<std::uint8_t>(M(3), 0);
  run("Init", {M(2), M(3)});
  EXPECT_EQ(get<std::uint8_t>(M(3)), 0);
}

// The rows no other case takes, by their words: the float and long bounds,
// comparisons of longs beyond a word, of floats with NaN (unequal only) and
// of texts bytewise as unsigned bytes, the float and long multiplexer (one
// handler, four-byte cells), the long, bit-element and text selections.
TEST_P(MathBlocks, RowsOfEveryType) {
  // BGF and BGL: in, out, lower, upper, at-lower, at-upper.
  struct Bf { float in, out; std::uint8_t lo, hi; };
  // The bounds are -0.25 and 1.0. The input 0.0 sets no flag, while 1.0 both stays 1.0 and sets
  // at-upper.
  const Bf bf[] = {{-0.5f, -0.25f, 255, 0}, {0.0f, 0.0f, 0, 0}, {1.5f, 1.0f, 0, 255}, {1.0f, 1.0f, 0, 255}};
  set<float>(DF(2), -0.25f);
  set<float>(DF(3), 1.0f);
  for (const Bf& c : bf) {
    set<float>(DF(1), c.in);
    run("BGF", {DF(1), DF(4), DF(2), DF(3), M(1, 0), M(1, 1)});
    EXPECT_EQ(get<float>(DF(4)), c.out) << c.in;
    EXPECT_EQ(get<std::uint8_t>(M(1, 0)), c.lo) << c.in;
    EXPECT_EQ(get<std::uint8_t>(M(1, 1)), c.hi) << c.in;
  }
  struct Bl { std::int32_t in, out; std::uint8_t lo, hi; };
  // The bounds are +-70000. The input 2147483647 is clamped to 70000, and -69999, just inside,
  // sets no flag.
  const Bl bl[] = {{-100000, -70000, 255, 0}, {-69999, -69999, 0, 0}, {70000, 70000, 0, 255}, {2147483647, 70000, 0, 255}};
  set<std::int32_t>(DL(2), -70000);
  set<std::int32_t>(DL(3), 70000);
  for (const Bl& c : bl) {
    set<std::int32_t>(DL(1), c.in);
    run("BGL", {DL(1), DL(4), DL(2), DL(3), M(1, 0), M(1, 1)});
    EXPECT_EQ(get<std::int32_t>(DL(4)), c.out) << c.in;
    EXPECT_EQ(get<std::uint8_t>(M(1, 0)), c.lo) << c.in;
    EXPECT_EQ(get<std::uint8_t>(M(1, 1)), c.hi) << c.in;
  }
  // CMPL, CMPF and CMPT: equal, unequal, greater, lower.
  struct Cl { std::int32_t a, b; std::uint8_t r[4]; };
  // 2147483647 - INT_MIN would overflow, yet CMPL must still report greater.
  const Cl cl[] = {{70000, 70000, {255, 0, 0, 0}},
                   {2147483647, -2147483647 - 1, {0, 255, 255, 0}},   // no overflow of a - b
                   {-2147483647 - 1, 1, {0, 255, 0, 255}}};
  for (const Cl& c : cl) {
    set<std::int32_t>(DL(1), c.a);
    set<std::int32_t>(DL(2), c.b);
    set<std::uint32_t>(M(5), 0x01010101);
    run("CMPL", {DL(1), DL(2), M(5)});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get<std::uint8_t>(M(5, i)), c.r[i]) << c.a << " " << c.b << " " << i;
  }
  struct Cf { float a, b; std::uint8_t r[4]; };
  // 0.0 and -0.0 compare equal. A NaN on either side sets only unequal, neither greater nor lower.
  const Cf cf[] = {{0.0f, -0.0f, {255, 0, 0, 0}}, {1.0f, 2.0f, {0, 255, 0, 255}}, {std::nanf(""), 1.0f, {0, 255, 0, 0}},
                   {std::nanf(""), std::nanf(""), {0, 255, 0, 0}}};
  for (const Cf& c : cf) {
    set<float>(DF(1), c.a);
    set<float>(DF(2), c.b);
    set<std::uint32_t>(M(5), 0x01010101);
    run("CMPF", {DF(1), DF(2), M(5)});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get<std::uint8_t>(M(5, i)), c.r[i]) << c.a << " " << c.b << " " << i;
  }
  struct Ct { const char *a, *b; std::uint8_t r[4]; };
  // Bytes compare unsigned: 0xE4 is above 'z' (0x7A), so "a\xE4" is greater. "ab" is lower than
  // "abc", and two empty texts are equal.
  const Ct ct[] = {{"abc", "abc", {255, 0, 0, 0}}, {"ab", "abc", {0, 255, 0, 255}},
                   {"a\xE4", "az", {0, 255, 255, 0}},   // bytes above 127 are large
                   {"", "", {255, 0, 0, 0}}};
  for (const Ct& c : ct) {
    setText(DT(1), c.a);
    setText(DT(2), c.b);
    set<std::uint32_t>(M(5), 0x01010101);
    run("CMPT", {DT(1), DT(2), M(5)});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get<std::uint8_t>(M(5, i)), c.r[i]) << c.a << " " << c.b << " " << i;
  }
  // MUXF: floats through the four-byte handler of MUXL, index held to 0..n-1.
  set<float>(DF(1), 1.25f);
  set<float>(DF(2), -2.5f);
  set<float>(DF(3), 1e30f);
  struct Mx { std::int16_t index; float r; };
  // MUXF uses the same clamping over three cells: -1 takes cell 0 and 32767 takes cell 2.
  const Mx mx[] = {{-1, 1.25f}, {1, -2.5f}, {2, 1e30f}, {32767, 1e30f}};
  for (const Mx& c : mx) {
    set<std::int16_t>(DW(1), c.index);
    run("MUXF", {3, DF(1), DF(2), DF(3), DW(1), DF(4)});
    EXPECT_EQ(get<float>(DF(4)), c.r) << c.index;
  }
  // MUXT: an index of 0 or below takes the first text, with its zero.
  setText(DT(1), "one");
  setText(DT(2), "second text");
  // Filling the output with 17 X's would expose a copy that leaves out the terminating zero.
  setText(DT(3), "XXXXXXXXXXXXXXXXX");
  for (std::int16_t index : {-5, 0}) {
    set<std::int16_t>(DW(1), index);
    run("MUXT", {2, DT(1), DT(2), DW(1), DT(3)});
    EXPECT_EQ(text(DT(3)), "one") << index;
  }
  // SCHL, SCHB (a bit element of 8 bytes) and SCHT.
  set<std::int32_t>(DL(1), -70000);
  set<std::int32_t>(DL(2), 70000);
  // The selector values 0 and 7 show that any nonzero byte selects the second input, for longs,
  // 8-byte bit elements and texts alike.
  for (std::uint8_t sel : {0, 7}) {
    set<std::uint8_t>(M(1), sel);
    run("SCHL", {DL(1), DL(2), M(1), DL(3)});
    EXPECT_EQ(get<std::int32_t>(DL(3)), sel ? 70000 : -70000);
    set<std::uint64_t>(M(2), 0x1122334455667788ull);
    set<std::uint64_t>(M(3), 0xFF00FF00FF00FF00ull);
    run("SCHB", {M(2), M(3), M(1), M(4)});
    EXPECT_EQ(get<std::uint64_t>(M(4)), sel ? 0xFF00FF00FF00FF00ull : 0x1122334455667788ull);
    setText(DT(4), "left");
    setText(DT(5), "right");
    setText(DT(6), "XXXXXXXXXXXXXXXXX");
    run("SCHT", {DT(4), DT(5), M(1), DT(6)});
    EXPECT_EQ(text(DT(6)), sel ? "right" : "left");
  }
}

PLC_ON_BOTH_PATHS(MathBlocks);

} // namespace
} // namespace plctest
