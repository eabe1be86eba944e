// Operand names, handles, number readers and the formula dialogs' write-back.
#include "operand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace fbd;

// Each case gives the text, the expected read flag, kind, number and normal form. From the table,
// kind 0 takes VAR1 to VAR99, kind 1 takes Z1 to Z16, kind 2 takes EA to ED as 0 to 3, kind 3
// takes EX and EY as 0 and 1, and kind 4 takes E1 to E48. Leading blanks are skipped and trailing
// text is ignored ("Z3X" reads as Z3).
TEST(Operand, ReadAndNormalForm) {
  struct Case { const char* in; int read, kind, number; const char* normal; };
  const Case cases[] = {
      {"Var5", 1, 0, 5, "VAR5"}, {"V5", 1, 0, 5, "VAR5"}, {" VAR5", 1, 0, 5, "VAR5"}, {"\tVAR12 x", 1, 0, 12, "VAR12"},
      {"VAR", 0, 0, 0, "VAR?"}, {"VAX5", 0, 0, 0, "VAR?"}, {"VAR100", 0, 0, 0, "VAR?"}, {"VAR0", 0, 0, 0, "VAR?"},
      {"Q1", 0, 0, 0, "VAR?"}, {"", 0, 0, 0, "VAR?"}, {"ea", 1, 2, 0, "EA"}, {"ED", 1, 2, 3, "ED"},
      {"EY", 1, 3, 1, "EY"}, {"ex", 1, 3, 0, "EX"}, {"E48", 1, 4, 48, "E48"}, {"E05", 1, 4, 5, "E5"},
      {"E49", 0, 0, 0, "VAR?"}, {"E0", 0, 0, 0, "VAR?"}, {"Z3X", 1, 1, 3, "Z3"}, {"z16", 1, 1, 16, "Z16"},
      {"Z17", 0, 0, 0, "VAR?"}, {"E", 0, 0, 0, "VAR?"}, {"V", 0, 0, 0, "VAR?"},
  };
  for (const Case& c : cases) {
    // Both outputs start at 7, so a failed read that leaves them alone shows up. Every failure in
    // the table expects both reset to 0.
    int kind = 7, number = 7;
    EXPECT_EQ(fbd_ParseOperand(c.in, kind, number), c.read) << c.in;
    EXPECT_EQ(kind, c.kind) << c.in;
    EXPECT_EQ(number, c.number) << c.in;
    std::string normal;
    // The normal form is built from what was parsed. A failed read leaves kind 0 with number 0,
    // which formats as "VAR?", and "E05" comes back as "E5".
    fbd_FormatOperand(kind, number, normal);
    EXPECT_EQ(normal, c.normal) << c.in;
  }
  int k = 1, n = 1;
  // A null text reads nothing. Both outputs start at 1, so a sum of 0 shows they were reset.
  EXPECT_EQ(fbd_ParseOperand(nullptr, k, n), 0);
  EXPECT_EQ(k + n, 0);
  std::string out = "x";
  // Kind 5 matches no kind in the table, so the output is emptied; its old "x" does not survive.
  fbd_FormatOperand(5, 1, out);
  EXPECT_EQ(out, "");
  fbd_FormatOperand(1, 0, out);
  EXPECT_EQ(out, "Z?");
  fbd_FormatOperand(4, 0, out);
  EXPECT_EQ(out, "E?");
}

TEST(Operand, Handles) {
  struct Case { int kind, number; double cls, index; std::int16_t mark; };
  const Case cases[] = {{0, 7, 5, 7, 0}, {1, 3, 9, 3, 0}, {2, 0, 5, 101, 0}, {2, 3, 5, 104, 0},
                        {3, 0, 5, 105, 0}, {3, 1, 5, 106, 0}, {4, 48, 2, 49, 1}, {0, 0, 5, 0, 0}};
  for (const Case& c : cases) {
    double v[4] = {1, -1, -1, -1};
    std::int16_t mark = 9;
    // The handle is written from the pointer on: v[1] gets the class, v[2] the index and v[3] is
    // cleared. For example, E48 gives class 2 and index 49 with mark 1, and EY (kind 3, number 1)
    // gives class 5 and index 106.
    fbd_WriteOperandHandle(c.kind, c.number, v + 1, &mark);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], c.cls);
    EXPECT_EQ(v[2], c.index);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(mark, c.mark);
  }
  double v[4] = {1, -1, -1, -1};
  // Kind 5 with a null mark writes nothing, so v[1] keeps its -1. The next call, with a null
  // vector, must simply return.
  fbd_WriteOperandHandle(5, 1, v + 1, nullptr);
  fbd_WriteOperandHandle(4, 1, nullptr, nullptr);
  EXPECT_EQ(v[1], -1);
  // A null mark does not stop the vector being written: E2 gives class 2.
  fbd_WriteOperandHandle(4, 2, v + 1, nullptr);
  EXPECT_EQ(v[1], 2);
}

TEST(Numbers, BoundedAndShort) {
  EXPECT_EQ(fbd_ParseBoundedNumber("05", 1, 48), 5);
  EXPECT_EQ(fbd_ParseBoundedNumber("99999999999999999999", 1, 99), 0);
  EXPECT_EQ(fbd_ParseBoundedNumber("0", 1, 99), 0);
  EXPECT_EQ(fbd_ParseBoundedNumber(nullptr, 0, 99), 0);
  struct Case { const char* in; int read, value; };
  // The text is read after blanks and an optional sign and stops at the first non-digit. The
  // result is kept as 16 bits: 40000 - 65536 = -25536.
  const Case cases[] = {{"  -12x", 1, -12}, {"40000", 1, -25536}, {"+", 0, 0}, {"x1", 0, 0}, {"32767", 1, 32767},
                        {"-32768", 1, -32768}, {"99999999999", 1, 0}, {"+7", 1, 7}};
  for (const Case& c : cases) {
    int v = 99;
    EXPECT_EQ(fbd_ParseShort(c.in, v), c.read) << c.in;
    // For this case the table's value of 0 is not used. 99999 kept as 16 bits is 34463, and 34463
    // - 65536 = -31073.
    if (std::strcmp(c.in, "99999999999") == 0) {
      // Digits stop adding once the value reaches 32768: 99999 kept as 16 bits.
      EXPECT_EQ(v, int(std::int16_t(99999 & 0xFFFF)));
    } else {
      EXPECT_EQ(v, c.value) << c.in;
    }
  }
  int v = 5;
  // A null text reads nothing and sets the value to 0.
  EXPECT_EQ(fbd_ParseShort(nullptr, v), 0);
  EXPECT_EQ(v, 0);
  // The numbers that would wrap to another value.
  for (const char* t : {"40000", "32768", "-32769", "99999999999", " +70000x"}) EXPECT_TRUE(fbd_ShortOutOfRange(t)) << t;
  // Only text that reads as a number and would wrap counts as out of range. Text that reads
  // nothing ("x1", "+", "", "VAR1") does not.
  for (const char* t : {"32767", "-32768", "  -12x", "+7", "x1", "+", "", "VAR1", "EY"})
    EXPECT_FALSE(fbd_ShortOutOfRange(t)) << t;
  EXPECT_FALSE(fbd_ShortOutOfRange(nullptr));
}

TEST(Inputs, ListAndStrings) {
  const auto& l = inputList();
  // The list holds 42 of the input numbers 1 to 48. Its position gives the string id, 100 plus the
  // index: 31 sits at index 26 and has id 126, and 48 at index 41 has id 141. Numbers not in the
  // list (27, 40) give 0.
  ASSERT_EQ(l.size(), 42u);
  EXPECT_EQ(l.front(), 1);
  EXPECT_EQ(l[26], 31);
  EXPECT_EQ(l[34], 41);
  EXPECT_EQ(l.back(), 48);
  EXPECT_EQ(inputStringId(1), 100u);
  EXPECT_EQ(inputStringId(31), 126u);
  EXPECT_EQ(inputStringId(48), 141u);
  EXPECT_EQ(inputStringId(27), 0u);
  EXPECT_EQ(inputStringId(40), 0u);
}

TEST(Caller, BoundedTextsAndOwner) {
  const char unterminated[4] = {'V', 'A', 'R', '1'};
  // At most the given count of characters is read, so a text with no terminator still ends at 4.
  EXPECT_EQ(readBounded(unterminated, 4), "VAR1");
  EXPECT_EQ(readBounded("ab", 10), "ab");
  EXPECT_EQ(readBounded(nullptr, 10), "");
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // Five characters are copied and a terminator goes at buf[5]; buf[6] is not touched.
  kit::copyBounded(buf, "abcdefgh", 5);
  EXPECT_EQ(std::string(buf), "abcde");
  EXPECT_EQ(buf[6], 'x');

  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double v; std::uint32_t id; };
  // The owner id is vec[0] only when it is a whole number from 0 to 4294967295, the largest 32-bit
  // value. A fraction, a negative number, an infinity, NaN or 1e20 all give 0.
  const Case cases[] = {{0, 0}, {17, 17}, {17.5, 0}, {-3, 0}, {inf, 0}, {-inf, 0},
                        {std::nan(""), 0}, {4294967295.0, 4294967295u}, {1e20, 0}};
  for (const Case& c : cases) {
    double vec[1] = {c.v};
    EXPECT_EQ(ownerOf(vec), c.id) << c.v;
  }
  EXPECT_EQ(ownerOf(nullptr), 0u);
}

TEST(Formula, InsertAtSelection) {
  // 33 characters: "/" makes 34; a further one passes the limit.
  std::string f(33, 'a');
  int caret = -1;
  // The arguments are the selection start and end, the text to insert, the length limit and the
  // caret out. 33 + 1 = 34 meets the limit of 34 and puts the caret after the insert.
  EXPECT_TRUE(insertAtSelection(f, 33, 33, "/", 34, caret));
  EXPECT_EQ(f.size(), 34u);
  EXPECT_EQ(caret, 34);
  std::string before = f;
  // 34 + 1 = 35 passes the limit, so the call refuses and the text stays as it was.
  EXPECT_FALSE(insertAtSelection(f, 34, 34, "/", 34, caret));
  EXPECT_EQ(f, before);
  // 38 characters, caret in the middle: " AND " would pass 40.
  std::string c(38, 'b');
  EXPECT_FALSE(insertAtSelection(c, 19, 19, " AND ", 40, caret));
  EXPECT_EQ(c, std::string(38, 'b'));
  std::string c35(35, 'b');
  // 35 + 5 = 40 meets the limit, and the caret lands at 10 + 5 = 15.
  EXPECT_TRUE(insertAtSelection(c35, 10, 10, " AND ", 40, caret));
  EXPECT_EQ(c35, std::string(10, 'b') + " AND " + std::string(25, 'b'));
  EXPECT_EQ(caret, 15);
  // A selection is replaced.
  std::string s = "VAR1+VAR2";
  // Selection 4 to 5 covers the "+", which is replaced by "*"; the caret goes to 4 + 1 = 5.
  EXPECT_TRUE(insertAtSelection(s, 4, 5, "*", 34, caret));
  EXPECT_EQ(s, "VAR1*VAR2");
  EXPECT_EQ(caret, 5);
}

TEST(Formula, AssignAndConditionWriteBack) {
  std::string v, e;
  EXPECT_EQ(assignFormula(v, e), "VAR?=0");
  EXPECT_EQ(v, "VAR?");
  EXPECT_EQ(e, "0");
  char text[70];
  std::memset(text, 'x', sizeof text);
  std::int16_t aux[5] = {1, 2, 3, 4, 5};
  // The variable goes to text[0] and the expression to text + 10. 70 ones are cut to 59 so that 10
  // + 59 + the terminator fill the 70 bytes. aux[3] is cleared and aux[2] keeps its 3.
  assignWriteBack("VAR1", std::string(70, '1'), text, aux);
  EXPECT_STREQ(text, "VAR1");
  EXPECT_EQ(std::strlen(text + 10), 59u);
  EXPECT_EQ(aux[3], 0);
  EXPECT_EQ(aux[2], 3);

  EXPECT_EQ(conditionText("", true), "VAR?=0");
  EXPECT_EQ(conditionText("", false), "E?");
  EXPECT_EQ(conditionText("E1", false), "E1");
  char cond[41];
  std::int16_t a[5] = {1, 1, 1, 7, 7};
  // With both switches set, the condition is written and a[3] = 1, a[4] = 0. The next call has the
  // second switch off and a null target, so no text is written but a[3] still becomes 0.
  conditionWriteBack("E3 OR E2", true, true, cond, a);
  EXPECT_STREQ(cond, "E3 OR E2");
  EXPECT_EQ(a[3], 1);
  EXPECT_EQ(a[4], 0);
  conditionWriteBack("E3", true, false, nullptr, a);
  EXPECT_EQ(a[3], 0);
  std::int16_t r[5] = {1, 1, 1, 7, 7};
  // With the first switch off, a[3] is cleared but a[4] keeps its 7.
  conditionWriteBack("E3", false, true, nullptr, r);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(r[4], 7);
}

TEST(Formula, VisualWriteBack) {
  char text[6] = "";
  std::int16_t aux[2] = {9, 9};
  double v[4] = {0, 0, 0, 9};
  // "ex" is written back in normal form as "EX" and its handle goes in: kind 3, number 0 gives
  // class 5 and index 105, and v[3] is cleared.
  EXPECT_EQ(visualWriteBack("ex", text, aux, v), "EX");
  EXPECT_STREQ(text, "EX");
  EXPECT_EQ(aux[0], 0);
  EXPECT_EQ(aux[1], 0);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], 105);
  EXPECT_EQ(v[3], 0);
  // E7 gives class 2 and index 8, with aux[1] = 1 like the mark of the handle.
  visualWriteBack("E7", text, aux, v);
  EXPECT_STREQ(text, "E7");
  EXPECT_EQ(aux[1], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 8);
  // Text that does not read is written as "VAR?", with aux[0] = 1 and the handle of VAR number 0
  // (class 5, index 0).
  visualWriteBack("junk", text, aux, v);
  EXPECT_STREQ(text, "VAR?");
  EXPECT_EQ(aux[0], 1);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], 0);
  // Without aux neither aux nor the vector are written.
  double w[4] = {0, -1, -1, -1};
  visualWriteBack("Z2", text, nullptr, w);
  EXPECT_EQ(w[1], -1);
  EXPECT_STREQ(text, "Z2");
}
