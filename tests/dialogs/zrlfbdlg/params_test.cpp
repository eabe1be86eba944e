// Write-back of the wait, counting, display, message and terminal dialogs.
#include "params.h"

#include "platform/ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace fbd;

// waitText reports a negative value as its magnitude and sets random, and waitValue negates the
// text again when random is set, so -2.5 survives the round trip; NaN opens as "0.00" and infinity
// is capped at "999.99".
TEST(Wait, OpenAndStore) {
  bool random = false;
  EXPECT_EQ(waitText(-2.5, random), "2.50");
  EXPECT_TRUE(random);
  EXPECT_EQ(waitValue("2.50", true), -2.5);
  EXPECT_EQ(waitText(0, random), "0.00");
  EXPECT_FALSE(random);
  EXPECT_EQ(waitText(std::nan(""), random), "0.00");
  EXPECT_FALSE(random);
  EXPECT_EQ(waitText(std::numeric_limits<double>::infinity(), random), "999.99");
  struct Case { const char* text; bool random; double value; };
  // Stored text is cut to two decimals (1.234 gives 1.23) and capped at 999.99. Negative or
  // unreadable text gives 0. A leading space and trailing letters are accepted (" 7.5s" gives
  // 7.5), and "+2" with random gives -2.
  const Case cases[] = {{"1.234", false, 1.23}, {"1234", false, 999.99}, {"-3", false, 0}, {"abc", false, 0},
                        {" 7.5s", false, 7.5}, {"+2", true, -2}, {"1e999", false, 999.99}, {"nan", false, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(waitValue(c.text, c.random), c.value) << c.text;
  // 0 random is minus zero, which reopens as defined.
  double z = waitValue("0", true);
  // waitText sets random only for values below zero, so the sign bit of -0 alone does not set it.
  EXPECT_TRUE(std::signbit(z));
  waitText(z, random);
  EXPECT_FALSE(random);
}

// A counter name "Z3" with the flag set is copied to text, and its number 3 lands in v[2]. v[3] is
// cleared on each write-back.
TEST(Counting, WriteBack) {
  char text[6] = "";
  std::int16_t aux[2] = {9, 9};
  double v[4] = {0, 0, 0, 9};
  EXPECT_EQ(incDecWriteBack("Z3", true, text, aux, v), "Z3");
  EXPECT_STREQ(text, "Z3");
  EXPECT_EQ(aux[0], 0);
  EXPECT_EQ(aux[1], 1);
  EXPECT_EQ(v[1], 9);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 0);
  // With the flag cleared, the text becomes "VAR?", the two aux flags swap, and "E5" puts 5 in
  // v[1] instead.
  incDecWriteBack("E5", false, text, aux, v);
  EXPECT_STREQ(text, "VAR?");
  EXPECT_EQ(aux[0], 1);
  EXPECT_EQ(aux[1], 0);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], 0);
  double w[4] = {0, -1, -1, -1};
  // A null aux array is accepted. A name outside the Z and E forms leaves v[1] at its old -1.
  incDecWriteBack("VAR4", true, text, nullptr, w);
  EXPECT_STREQ(text, "VAR4");
  EXPECT_EQ(w[1], -1);
}

TEST(Display, WriteBack) {
  struct Case { const char* field; int display; const char* text; std::int16_t a0, a1, a2; double h1, h2; };
  // Each row gives the field, the display mode, the expected text, three aux values and v[1],
  // v[2]. Lowercase is raised ("z2" gives "Z2"). A number wraps to 16 bits (40000 - 65536 =
  // -25536). "E3" under mode 1 stores "0".
  const Case cases[] = {
      {"EY", 2, "EY", 2, 5, 0, 5, 106}, {"-17", 1, "-17", 1, 1, -17, 0, 0}, {"E3", 1, "0", 1, 1, 0, 0, 0},
      {"abc", 0, "abc", 1, 1, 0, 0, 0}, {"z2", 1, "Z2", 1, 2, 0, 9, 2}, {"ec", 2, "EC", 2, 2, 0, 5, 103},
      {"40000", 1, "-25536", 1, 1, -25536, 0, 0},
  };
  for (const Case& c : cases) {
    char text[10];
    // The buffer is filled with 'x' first, so a missing terminator would fail EXPECT_STREQ.
    std::memset(text, 'x', sizeof text);
    std::int16_t aux[3] = {9, 9, 9};
    double v[4] = {0, 7, 7, 7};
    displayWriteBack(c.field, c.display, text, aux, v);
    EXPECT_STREQ(text, c.text) << c.field;
    EXPECT_EQ(aux[0], c.a0) << c.field;
    EXPECT_EQ(aux[1], c.a1) << c.field;
    EXPECT_EQ(aux[2], c.a2) << c.field;
    EXPECT_EQ(v[1], c.h1) << c.field;
    EXPECT_EQ(v[2], c.h2) << c.field;
    EXPECT_EQ(v[3], 0) << c.field;
  }
  std::int16_t aux[3] = {9, 9, 9};
  // With null text and values, aux is left untouched.
  displayWriteBack("EY", 2, nullptr, aux, nullptr);
  EXPECT_EQ(aux[0], 9);
}

TEST(Message, ColoursAndWriteBack) {
  // messageButton maps codes to colour indices and gives -1 for codes outside the map. The codes
  // are not contiguous: 8 gives 108 but 9 gives 111. The loop checks the round trip for every
  // index below kColourCount.
  EXPECT_EQ(messageButton(113), 11);  // Lightcyan
  EXPECT_EQ(messageButton(99), -1);
  EXPECT_EQ(messageButton(108), 8);
  EXPECT_EQ(messageButton(116), -1);
  EXPECT_EQ(messageCode(-1), 100);
  EXPECT_EQ(messageCode(8), 108);
  EXPECT_EQ(messageCode(9), 111);
  EXPECT_EQ(messageCode(13), 115);
  for (int i = 0; i < kColourCount; ++i) EXPECT_EQ(messageButton(messageCode(i)), i);
  char text[18];
  std::int16_t aux[1] = {0};
  // A 20-character message into an 18-byte buffer is cut to 17 characters plus the terminator.
  // aux[0] gets messageCode(11), which is 113.
  messageWriteBack(std::string(20, 'm'), 11, text, aux);
  EXPECT_EQ(std::strlen(text), 17u);
  EXPECT_EQ(aux[0], 113);
}

TEST(Terminal, Values) {
  // terminalValue skips leading blanks, reads a signed run of digits, stops at the first other
  // character and wraps to 16 bits (70000 - 65536 = 4464). No digits gives 0.
  EXPECT_EQ(terminalValue("-0012"), -12);
  EXPECT_EQ(terminalValue("70000"), 4464);
  EXPECT_EQ(terminalValue("  +5x"), 5);
  EXPECT_EQ(terminalValue("x"), 0);
  EXPECT_EQ(terminalValue("-"), 0);
  // terminalAccepted is stricter. The whole text, blanks and tabs aside, must be one integer in
  // the int16 range, with no trailing characters, decimals or exponent.
  for (const char* t : {"0", "-0012", " +5 ", "32767", "-32768", "\t7\t"}) EXPECT_TRUE(terminalAccepted(t)) << t;
  for (const char* t : {"", "  ", "70000", "32768", "-32769", "  +5x", "x", "-", "+", "+-5", "1.5", "1e3"})
    EXPECT_FALSE(terminalAccepted(t)) << t;
  std::int16_t aux[2] = {7, 12};
  EXPECT_EQ(terminalParameter(aux), 0);
  // terminalText formats aux[1], and a null array gives "0".
  EXPECT_EQ(terminalText(aux), "12");
  std::int16_t b[2] = {3, -32768};
  EXPECT_EQ(terminalParameter(b), 3);
  EXPECT_EQ(terminalText(b), "-32768");
  EXPECT_EQ(terminalText(nullptr), "0");
}

TEST(Output, OpenSwitchAndWriteBack) {
  std::int16_t aux[3] = {9, 5, 0};
  OutputState s = outputOpen(aux);
  EXPECT_EQ(s.output, 8);
  EXPECT_EQ(s.type, 2);
  EXPECT_EQ(s.state, 0);
  // The write-back after opening {9, 5, 0} stores 8 and 2 and a state of 2.
  outputWriteBack(s.output, s.type, s.state, aux);
  EXPECT_EQ(aux[0], 8);
  EXPECT_EQ(aux[1], 2);
  EXPECT_EQ(aux[2], 2);
  OutputState d = outputOpen(nullptr);
  EXPECT_EQ(d.output, 1);
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.state, 1);
  // Motor "off" (third button) switched to lamp keeps "off" on the second: action 3.
  int st = outputStateForType(1, 2);
  EXPECT_EQ(st, 1);
  outputWriteBack(1, 1, st, aux);
  EXPECT_EQ(aux[2], 3);
  // Nothing chosen (0, -1, -1) stores 1, 0, 0.
  outputWriteBack(0, -1, -1, aux);
  EXPECT_EQ(aux[0], 1);
  EXPECT_EQ(aux[1], 0);
  EXPECT_EQ(aux[2], 0);
}

TEST(Input, TypesAndWriteBack) {
  // inputTypes lists the types allowed for an input number. inputTypeFor keeps a type only if it
  // is listed, otherwise it takes the first one (3 with 5 gives 0).
  EXPECT_EQ(inputTypes(20), std::vector<int>{5});
  EXPECT_EQ(inputTypes(3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(inputTypes(33), std::vector<int>{6});
  EXPECT_EQ(inputTypes(48), std::vector<int>{7});
  EXPECT_EQ(inputTypeFor(20, 0), 5);
  EXPECT_EQ(inputTypeFor(3, 5), 0);
  EXPECT_EQ(inputTypeFor(3, 2), 2);
  std::int16_t a[3] = {27, 0, 0};
  EXPECT_EQ(inputOpen(a), 1);
  std::int16_t b[3] = {20, 0, 1};
  EXPECT_EQ(inputOpen(b), 20);
  inputWriteBack(20, inputTypeFor(20, b[1]), true, b);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], 1);
  // An input of 0 and a type of -1 leave b[0] and b[1] as they were; only the flag is stored, here
  // as 0.
  inputWriteBack(0, -1, false, b);
  EXPECT_EQ(b[0], 20);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], 0);
}

TEST(Position, StandardCounterAndResult) {
  // Counter numbers past the standard range give "VAR?" (20 does).
  EXPECT_EQ(positionStandardCounter(5), "Z5");
  EXPECT_EQ(positionStandardCounter(20), "VAR?");
  char text[20];
  std::memset(text, 'x', sizeof text);
  std::int16_t aux[5] = {};
  double v[4] = {0, 0, 0, 7};
  positionWriteBack(5, true, true, "", "25", text, aux, v);
  EXPECT_STREQ(text, "Z5");
  // The second result text is written ten bytes into the same buffer.
  EXPECT_STREQ(text + 10, "25");
  EXPECT_EQ(aux[0], 5);
  EXPECT_EQ(aux[1], 11);
  EXPECT_EQ(aux[2], 1);
  EXPECT_EQ(aux[3], 0);
  EXPECT_EQ(aux[4], 0);
  EXPECT_EQ(v[1], 9);
  EXPECT_EQ(v[2], 5);
  EXPECT_EQ(v[3], 0);
  // With the first flag cleared, both texts become "VAR?" and aux[1] moves from 11 to 12.
  positionWriteBack(5, false, true, "E3", "ez", text, aux, v);
  EXPECT_STREQ(text, "VAR?");
  EXPECT_STREQ(text + 10, "VAR?");
  EXPECT_EQ(aux[1], 12);
  EXPECT_EQ(aux[3], 1);
  EXPECT_EQ(aux[4], 1);
  positionWriteBack(20, true, false, "", "ea", text, aux, v);
  EXPECT_STREQ(text, "VAR?");
  EXPECT_STREQ(text + 10, "EA");
  EXPECT_EQ(aux[1], 2);
  EXPECT_EQ(aux[4], 0);
}

TEST(Edge, WriteBack) {
  std::int16_t aux[2] = {9, 9};
  // Edge number 0 is stored as 1, and the flag as 1 or 0; a null aux is accepted.
  edgeWriteBack(0, true, aux);
  EXPECT_EQ(aux[0], 1);
  EXPECT_EQ(aux[1], 1);
  edgeWriteBack(31, false, aux);
  EXPECT_EQ(aux[0], 31);
  EXPECT_EQ(aux[1], 0);
  edgeWriteBack(3, true, nullptr);
}

TEST(Beep, NoteSearchAndSliders) {
  struct Case { int f; Note note; int slider; };
  // noteFor picks the first table entry at or above the frequency. Below the table it gives octave
  // 1 "c", past it octave 6 "b". The slider is clamped to 50..10000.
  const Case cases[] = {
      {440, {3, 10}, 440},   // the a of row 3 is 438: the note at or above is "a#"
      {20, {1, 0}, 50},      // row 0 gives octave 1 "c"
      {5000, {6, 11}, 5000}, // past the table: octave 6 "b"
      {781, {4, 7}, 781},    {65, {1, 0}, 65}, {3940, {6, 11}, 3940}, {0, {1, 0}, 50}, {20000, {6, 11}, 10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(noteFor(c.f), c.note) << c.f;
    EXPECT_EQ(frequencySliderPosition(c.f), c.slider) << c.f;
  }
  // Back from the note page: a# of octave 3.
  EXPECT_EQ(noteFrequency(3, 10), 465);
  EXPECT_EQ(noteFrequency(4, 7), 781);
  // An octave past 6 or a semitone past 11 gives 0.
  EXPECT_EQ(noteFrequency(7, 0), 0);
  EXPECT_EQ(noteFrequency(1, 12), 0);
}

TEST(Beep, DurationPositionAndTicks) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double seconds; int position; };
  // durationPosition rounds seconds times 100 and clamps to 1..500: 0.016 gives 1.6, rounded to 2,
  // and 0.014 gives 1. NaN and -inf give 1.
  const Case cases[] = {{0.29, 29}, {7, 500}, {0, 1}, {-1, 1}, {0.014, 1}, {0.016, 2}, {inf, 500}, {-inf, 1},
                        {std::nan(""), 1}, {5.0, 500}};
  for (const Case& c : cases) EXPECT_EQ(durationPosition(c.seconds), c.position) << c.seconds;
  EXPECT_EQ(frequencyTicks(), (std::vector<int>{50, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
  std::vector<int> d = durationTicks();
  ASSERT_EQ(d.size(), 11u);
  EXPECT_EQ(d.front(), 1);
  EXPECT_EQ(d[1], 50);
  EXPECT_EQ(d.back(), 500);
}

TEST(Beep, PlayToneOnTheToneOutput) {
  auto tone = std::make_shared<plat::io::RecordingTone>();
  auto prev = plat::io::setToneOut(tone);
  // A zero frequency or a zero duration plays nothing and records no event. The previous output is
  // restored before the checks, so a failing assertion cannot leave the recorder installed.
  EXPECT_EQ(fbd_PlayTone(0, 100), 0);
  EXPECT_EQ(fbd_PlayTone(440, 0), 0);
  EXPECT_TRUE(tone->events().empty());
  EXPECT_EQ(fbd_PlayTone(50, 10), 0);
  plat::io::setToneOut(prev);
  ASSERT_EQ(tone->events().size(), 1u);
  EXPECT_EQ(tone->events()[0], (plat::io::ToneEvent{false, 50, 10, 0}));
}
