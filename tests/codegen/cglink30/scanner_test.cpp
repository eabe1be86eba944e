// Tokens of the target program text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "scanner.h"

namespace cgtest {
namespace {

// One scanned token reduced to plain values for comparison: the numeric value of an integer,
// script number or float is kept as decimal text in `text`, so every token can be checked with one
// string compare.
struct Tok {
  int code;
  std::string text;
  long index;
  int bit;
};

// Builds a fresh TextSource, Messages and Scanner on each call, so messages from one test text
// never carry into the next. It reads the text under the name "mem" until T_EOF. The stored
// message lines are copied out only when a vector is passed.
std::vector<Tok> scan(const std::string& text, std::vector<std::string>* msgs = nullptr) {
  cg::TextSource texts;
  cg::Messages m(texts, nullptr);
  cg::Scanner s(m);
  s.openMemory(text, "mem");
  std::vector<Tok> out;
  cg::Token t;
  while (s.next(t) != cg::T_EOF) {
    std::string v = t.text;
    // For these two codes the value sits in `num` rather than `text`, e.g. "> S12" yields 12 and
    // is stored as "12".
    if (t.code == cg::T_INT || t.code == cg::T_NEWSCRIPT) v = std::to_string(t.num);
    // std::to_string prints six decimals, so the table builds its float expectations with
    // std::to_string as well and never writes them as literals.
    if (t.code == cg::T_FLOAT) v = std::to_string(t.dbl);
    out.push_back({t.code, v, t.index, t.bit});
  }
  if (msgs) *msgs = m.storedLines();
  return out;
}

// Every text must give exactly one token. Forms without an index give 0 and forms without a bit
// give -1. For example, ":A13.0" splits into name A, index 13 and bit 0, and "#Name_3x12" takes
// only the trailing digits as index 12.
TEST(Scanner, TokensOfEachForm) {
  struct {
    std::string text;
    int code;
    std::string value;
    long index;
    int bit;
  } table[] = {
      {"&BEG", cg::T_BEGIN, "BEG", 0, -1},
      {"&END", cg::T_END, "END", 0, -1},
      {"&beg", cg::T_FUNC, "beg", 0, -1},
      {"&AWW_2", cg::T_FUNC, "AWW_2", 0, -1},
      {": DW17", cg::T_VAR, "DW", 17, -1},
      {":A13.0", cg::T_VAR, "A", 13, 0},
      {":  PW", cg::T_VAR, "PW", 0, -1},
      {"#B1.7", cg::T_DEFVAR, "B", 1, 7},
      {"#Name_3x12", cg::T_DEFVAR, "Name_3x", 12, -1},
      {"% MCRST", cg::T_MARKE, "MCRST", 0, -1},
      {"%0101", cg::T_BIN, "0101", 0, -1},
      {"$ 1fA", cg::T_HEX, "1fA", 0, -1},
      {"> S12", cg::T_NEWSCRIPT, "12", 0, -1},
      {"@readBinFile", cg::T_READBIN, "", 0, -1},
      {"\"a 'b'\"", cg::T_STRING, "a 'b'", 0, -1},
      {"'c:\\x.bin'", cg::T_FILEDATA, "c:\\x.bin", 0, -1},
      {"4294967295", cg::T_INT, "4294967295", 0, -1},
      {"12.5e-1", cg::T_FLOAT, std::to_string(1.25), 0, -1},
      {"3E+2", cg::T_FLOAT, std::to_string(300.0), 0, -1},
      {"0.5", cg::T_FLOAT, std::to_string(0.5), 0, -1},
  };
  for (const auto& c : table) {
    auto toks = scan(c.text);
    // ASSERT ends the test on a wrong count, so toks[0] is never read from an empty vector.
    ASSERT_EQ(toks.size(), 1u) << c.text;
    EXPECT_EQ(toks[0].code, c.code) << c.text;
    EXPECT_EQ(toks[0].text, c.value) << c.text;
    EXPECT_EQ(toks[0].index, c.index) << c.text;
    EXPECT_EQ(toks[0].bit, c.bit) << c.text;
  }
}

TEST(Scanner, LabelsColonsCommentsAndLineEnds) {
  // The text after ';' is dropped up to the line end, and "\r\n" gives a single T_NL. A bare
  // ":100" is a colon and an integer, not a variable. "05" comes out as two integer tokens.
  auto toks = scan(" T_ms  : 100 ;comment : 5\r\n:100\n05\n: ,\n");
  std::vector<int> codes;
  for (auto& t : toks) codes.push_back(t.code);
  EXPECT_EQ(codes, (std::vector<int>{cg::T_ID, cg::T_COLON, cg::T_INT, cg::T_NL, cg::T_COLON, cg::T_INT, cg::T_NL,
                                     cg::T_INT, cg::T_INT, cg::T_NL, cg::T_COLON, cg::T_COMMA, cg::T_NL}));
}

TEST(Scanner, DroppedTokensAndMessages) {
  std::vector<std::string> msgs;
  // Scanning goes on after each bad line, and each message names its own line. "x" after the
  // unknown command leaves no token. The overflowing integer still gives a T_INT, the unclosed
  // string a T_STRING, and "1." a T_FLOAT.
  auto toks = scan(":DW5.9\n@FOO x\n~\n99999999999\n\"open\n1.\n", &msgs);
  std::vector<int> codes;
  for (auto& t : toks) codes.push_back(t.code);
  // DW5.9: the variable is dropped and 9 is read on.
  EXPECT_EQ(codes, (std::vector<int>{cg::T_INT, cg::T_NL, cg::T_NL, cg::T_NL, cg::T_INT, cg::T_NL, cg::T_STRING,
                                     cg::T_NL, cg::T_FLOAT, cg::T_NL}));
  EXPECT_EQ(msgs, (std::vector<std::string>{"Error in line 2 : Unknown command @FOO !",
                                            "Error in line 3 : Unknown character ~!",
                                            "Error in line 4 : Format is invalid.",
                                            "Error in line 5 : String exceeds end of line!",
                                            "Error in line 6 : Error in float number format!"}));
}

// Control characters and bytes beyond ASCII (a piece of a UTF-8 character
// alone is no text of its own) are shown as "\xNN": the message file holds
// only printable ASCII of the scanner's.
TEST(Scanner, ControlCharactersAreShownVisiblyInMessages) {
  std::vector<std::string> msgs;
  scan(std::string("\x01\n\x1b\n") + std::string(1, '\0') + "\n\x7f\n\xc3\xa4\n", &msgs);
  EXPECT_EQ(msgs, (std::vector<std::string>{"Error in line 1 : Unknown character \\x01!",
                                            "Error in line 2 : Unknown character \\x1B!",
                                            "Error in line 3 : Unknown character \\x00!",
                                            "Error in line 4 : Unknown character \\x7F!",
                                            "Error in line 5 : Unknown character \\xC3!",
                                            "Error in line 5 : Unknown character \\xA4!"}));
  // Every byte of every message must lie in the printable range 0x20 to 0x7E.
  for (const auto& m : msgs)
    for (char c : m) {
      EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "raw control byte in: " << m;
      EXPECT_LT(static_cast<unsigned char>(c), 0x7Fu) << "raw byte beyond ASCII in: " << m;
    }
}

TEST(Scanner, HexAndBinaryConstantsBeyond32BitsAreRefused) {
  std::vector<std::string> msgs;
  // The limit is on the value, not on the number of digits. "$000000001" has nine digits but is 1
  // and passes. "$100000000" needs a ninth significant hex digit and fails, and so does a 1
  // followed by 32 zeros in binary.
  auto toks = scan("$FFFFFFFF\n$000000001\n$100000000\n%" + std::string(32, '1') + "\n%1" + std::string(32, '0') + "\n",
                   &msgs);
  EXPECT_EQ(msgs, (std::vector<std::string>{"Error in line 3 : Format is invalid.",
                                            "Error in line 5 : Format is invalid."}));
}

TEST(Scanner, SourceSwitchRestartsTheLineCount) {
  cg::TextSource texts;
  cg::Messages m(texts, nullptr);
  cg::Scanner s(m);
  std::string text = ";#f='first'\nx\n;#f='second.zcd'\n\n~\n;#f=''\n";
  s.openMemory(text, "prelim");
  std::vector<std::pair<std::string, std::string>> switches;
  // The handler is set after openMemory, and the first switch it sees already has "prelim" as the
  // old name.
  s.onSwitch([&](const std::string& a, const std::string& b) { switches.push_back({a, b}); });
  cg::Token t;
  while (s.next(t) != cg::T_EOF) {
  }
  EXPECT_EQ(switches, (std::vector<std::pair<std::string, std::string>>{{"prelim", "first"}, {"first", "second.zcd"}}));
  EXPECT_EQ(s.sourceName(), "second.zcd");
  EXPECT_EQ(m.storedLines(), (std::vector<std::string>{"Error in line 2 : Unknown character ~!"}));
}

// A file is read in pieces of 64 KiB: names, numbers, comments and source
// switches lying across the end of a piece give the tokens, switches and
// line numbers of the same text scanned whole.
TEST(Scanner, TokensAcrossTheReadPiecesAsInMemory) {
  // 65536 bytes, the size of one read piece.
  const size_t piece = size_t(1) << 16;
  const std::string tails[] = {"&FUNCNAME_LONG\n", "#DW12345.3 = 1.5e-3\n", ":  AB12\n", ";#f='other.zcd'\n",
                               "; a comment of some length\n", "%LABEL_X\n", "  Z1   : 4294967295\n"};
  const std::string dir = ::testing::TempDir() + "cglink30_scanpieces_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  for (const std::string& tail : tails) {
    // `before` is the number of bytes of the tail that still fall in the first piece. For example,
    // with before 1 only the tail's first character lies before offset 65536.
    for (size_t before = 1; before < tail.size(); ++before) {
      // Filler lines up to the place where the tail is cut by the piece end.
      std::string text;
      const std::string filler = std::string(60, ' ') + ": PW7\n";
      while (text.size() + filler.size() + 1 < piece - before) text += filler;
      // The line of spaces pads the text to exactly piece - before bytes, so the tail begins
      // there. The ASSERT below checks this.
      text += std::string(piece - before - text.size() - 1, ' ') + "\n";
      // The switch and "&AWW" after the tail add tokens and line numbers after the cut, so a
      // miscount in the second piece would show up.
      text += tail + ";#f='last'\n&AWW\n";
      ASSERT_EQ(text.compare(piece - before, tail.size(), tail), 0);

      // Each token is rendered with all its fields, line included, so the two streams compare as
      // whole vectors.
      auto tokens = [&](cg::Scanner& s, std::vector<std::string>& switches) {
        s.onSwitch([&](const std::string& a, const std::string& b) { switches.push_back(a + ">" + b); });
        std::vector<std::string> out;
        cg::Token t;
        while (s.next(t) != cg::T_EOF)
          out.push_back(std::to_string(t.code) + "|" + t.text + "|" + std::to_string(t.num) + "|" +
                        std::to_string(t.dbl) + "|" + std::to_string(t.index) + "|" + std::to_string(t.bit) + "|" +
                        std::to_string(t.line));
        return out;
      };
      cg::TextSource texts;
      // Separate Messages objects on one TextSource keep each scanner's stored lines apart for the
      // comparison below.
      cg::Messages m1(texts, nullptr), m2(texts, nullptr);
      cg::Scanner inMemory(m1), fromFile(m2);
      const std::string path = dir + "/text.zcd";
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      ASSERT_EQ(fromFile.open(path), 0);
      // The in-memory scanner gets the same path as its name, so the switch strings of both runs
      // match.
      inMemory.openMemory(text, path);
      std::vector<std::string> sw1, sw2;
      const auto want = tokens(inMemory, sw1);
      EXPECT_EQ(tokens(fromFile, sw2), want) << tail << " cut after " << before;
      EXPECT_EQ(sw2, sw1) << tail << " cut after " << before;
      EXPECT_EQ(m2.storedLines(), m1.storedLines());
    }
  }
  // Runs only after every cut has passed. An ASSERT failure returns early and leaves the directory
  // behind.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cgtest
