// GateScript: tokeniser, script buffers, writers and the interpreter.
#include "script_fixture.h"

#include "model/gatekinds.h"
#include "model/geometry.h"

#include <cstring>
#include <vector>

using namespace editor;
using namespace editor_test;

TEST(ScriptTokens, HeadsTokensAndNumbers) {
  ScriptHead h;
  // Spaces are removed from both parts: "GATE 1" becomes the name GATE1 and "add Gate" the word
  // addGate.
  ASSERT_TRUE(scr_SplitHead(" GATE 1 = add Gate (x", h));
  EXPECT_EQ(h.name, "GATE1");
  EXPECT_EQ(h.word, "addGate");
  // With no "=" before the parenthesis, the name is empty and the whole head is the word.
  ASSERT_TRUE(scr_SplitHead("WindowType(0);", h));
  EXPECT_EQ(h.name, "");
  EXPECT_EQ(h.word, "WindowType");
  // A head of 126 characters before the parenthesis is accepted and one of 127 is refused, as is a
  // head with no parenthesis.
  EXPECT_FALSE(scr_SplitHead(std::string(127, 'a') + "(", h));
  EXPECT_TRUE(scr_SplitHead(std::string(126, 'a') + "(", h));
  EXPECT_FALSE(scr_SplitHead("no paren", h));

  std::string line = "x(a b ,20);";
  // From index 2, the token "a b " up to the comma becomes "ab" and pos moves past the comma to 7.
  std::size_t pos = 2;
  EXPECT_EQ(scr_Token(line, pos, ','), "ab");
  // pos stays 7 when no delimiter follows, and the rest of the line comes back with its ");".
  EXPECT_EQ(scr_Token(line, pos, ','), "20);");   // no delimiter: the rest, unchanged
  EXPECT_EQ(pos, 7u);
  // scr_Number reads a signed leading number and ignores trailing text; a non-number gives 0 and
  // overflow is clamped to 2147483647.
  EXPECT_EQ(scr_Number("20);"), 20);
  EXPECT_EQ(scr_Number("abc"), 0);
  EXPECT_EQ(scr_Number("-7x"), -7);
  EXPECT_EQ(scr_Number("99999999999"), 2147483647);
  // From index 13 the rest runs to the closing ");", keeping inner commas and spaces; with nothing
  // there the result is empty.
  EXPECT_EQ(scr_RestToken("setText(G,16,a, b);", 13, 2), "a, b");
  EXPECT_EQ(scr_RestToken("x(;", 2, 2), "");
  EXPECT_EQ(scr_RestToken("x(", 2, 3), "");
  // scr_Real gives 0.0 for text that is not a number, and scr_FormatReal writes six decimals, as
  // the writer's REAL parameters use.
  EXPECT_DOUBLE_EQ(scr_Real("2.500000"), 2.5);
  EXPECT_DOUBLE_EQ(scr_Real("nonsense"), 0.0);
  EXPECT_EQ(scr_FormatReal(2.5), "2.500000");
}

TEST(ScriptBuffers, AppendGrowsInTensAndJoinsLines) {
  clip_Reset();
  // Opening with mode 0 on the internal carrier starts a buffer to write into.
  ScriptBuffer* b = clip_OpenBuffer(0, kCarrierInternal);
  ASSERT_NE(b, nullptr);
  // The return value is one more than the length passed in each case: 2 gives 3 and 3 gives 4.
  EXPECT_EQ(clip_AppendLine(b, "A;"), 3);
  // The buffer grows in steps of ten, so the first three bytes take one step of 10.
  EXPECT_EQ(b->size, 10u);
  EXPECT_EQ(std::string(b->text.data()), "A;");
  EXPECT_EQ(clip_AppendLine(b, "B;\n"), 4);
  EXPECT_EQ(clip_CloseBuffer(b), 1);
  // A line without a newline is given one, and a line that already ends in one is not given a
  // second.
  EXPECT_EQ(clip_InternalText(), "A;\nB;\n");
  // A null buffer gives -1 and records kClipNoBuffer as the status.
  EXPECT_EQ(clip_AppendLine(nullptr, "x"), -1);
  EXPECT_EQ(clip_LastStatus(), kClipNoBuffer);
  clip_Reset();
}

TEST(ScriptBuffers, InternalBeforeAnyWriteIsNothing) {
  clip_Reset();
  // Opening the internal carrier for reading before anything was written gives null and
  // kClipNothing.
  EXPECT_EQ(clip_OpenBuffer(1, kCarrierInternal), nullptr);
  EXPECT_EQ(clip_LastStatus(), kClipNothing);
}

// Each test reads and writes a memory clipboard, which is set as the port and has its format
// registered before the test runs.
class ClipboardTest : public ::testing::Test {
protected:
  MemoryClipboard mem;
  void SetUp() override {
    clip_SetPort(&mem);
    clip_RegisterFormat();
  }
  // Resets the clipboard state and detaches the port, so a later test cannot see this test's
  // buffers.
  void TearDown() override {
    clip_Reset();
    clip_SetPort(nullptr);
  }
  // Reads every line from the clipboard until a read returns 0 or less; a null buffer gives an
  // empty list.
  std::vector<std::string> lines(int* secondAnswer = nullptr) {
    std::vector<std::string> out;
    ScriptBuffer* b = clip_OpenBuffer(1, kCarrierClipboard);
    if (!b) return out;
    char room[kScriptLineRoom];
    for (int i = 0;; ++i) {
      // Before reading the second line, a read with size 0 and no room is made, and its answer is
      // stored as a size query.
      if (i == 1 && secondAnswer) *secondAnswer = clip_ReadLine(b, 0, nullptr);
      int n = clip_ReadLine(b, sizeof room, room);
      // If that read left the buffer in kBufPlainDone, the real read's count is stored instead.
      if (i == 1 && secondAnswer && b->kind == kBufPlainDone) *secondAnswer = n;
      if (n <= 0) break;
      out.emplace_back(room);
    }
    clip_CloseBuffer(b);
    return out;
  }
};

TEST_F(ClipboardTest, PlainTextReadsAsATextGate) {
  mem.textData = "abc";
  EXPECT_FALSE(clip_NothingToPaste());
  // Plain text comes back as a script of two lines: a text gate GATE45 at 10,10 and a setText with
  // height 16.
  EXPECT_EQ(lines(), (std::vector<std::string>{"GATE45 = addGate(%STD,Text,10,10);", "setText(GATE45,16,abc);"}));
  mem.textData = std::string(300, 'x');
  int second = 0;
  auto l = lines(&second);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "setText(GATE45,16," + std::string(300, 'x') + ");");
  // "setText(GATE45,16," is 18 characters; adding 300 and ");" gives 320, and the reported 321 is
  // one more, as clip_AppendLine counts.
  EXPECT_EQ(second, 321);
  mem.textData = "a\r\nb";
  // A CR LF in the text becomes a single CR, so the text does not split into more script lines.
  EXPECT_EQ(lines()[1], "setText(GATE45,16,a\rb);");
}

TEST_F(ClipboardTest, ScriptIsPreferredAndBoundedBySize) {
  mem.textData = "plain";
  // When both formats are present, the script format is read; it has no terminating NUL, so
  // reading stops at the data's size.
  mem.scriptData = std::string("WindowType(0);\n\nGATE1 = addGate(%STD,Text,0,0,-1);");  // no NUL
  // The empty line between statements comes back as an empty entry.
  EXPECT_EQ(lines(), (std::vector<std::string>{"WindowType(0);", "", "GATE1 = addGate(%STD,Text,0,0,-1);"}));
  mem.scriptData.reset();
  mem.textData.reset();
  // With neither format present, nothing can be pasted: opening gives null and the status is
  // kClipNothing.
  EXPECT_TRUE(clip_NothingToPaste());
  EXPECT_EQ(clip_OpenBuffer(1, kCarrierClipboard), nullptr);
  EXPECT_EQ(clip_LastStatus(), kClipNothing);
}

TEST_F(ClipboardTest, RefusalsAndFailuresAreReported) {
  mem.refuseSet = true;
  // A write buffer opens even when the clipboard will refuse the data; the refusal only shows when
  // the buffer is closed.
  ScriptBuffer* b = clip_OpenBuffer(0, kCarrierClipboard);
  ASSERT_NE(b, nullptr);
  clip_AppendLine(b, "WindowType(0);\n");
  EXPECT_EQ(clip_CloseBuffer(b), 0);
  EXPECT_EQ(clip_LastStatus(), kClipRefused);
  mem.refuseSet = false;
  mem.failOpen = true;
  EXPECT_EQ(clip_OpenBuffer(0, kCarrierClipboard), nullptr);
  EXPECT_EQ(clip_LastStatus(), kClipNotOpened);
  mem.failOpen = false;
  mem.failEmpty = true;
  EXPECT_EQ(clip_OpenBuffer(0, kCarrierClipboard), nullptr);
  EXPECT_EQ(clip_LastStatus(), kClipNotEmptied);
  // Across the refused close and the two failed opens, the memory clipboard counts one more open
  // than close.
  EXPECT_EQ(mem.opens, mem.closes + 1) << "every open that succeeded is closed";
  mem.failEmpty = false;
  // A failed append is sticky: the partial text is never handed over.
  b = clip_OpenBuffer(0, kCarrierInternal);
  // With failed set by hand, closing returns 0 and the internal text stays empty.
  b->failed = true;
  clip_AppendLine(b, "A;");
  EXPECT_EQ(clip_CloseBuffer(b), 0);
  EXPECT_EQ(clip_InternalText(), "");
  // A bitmap is added to what the clipboard holds.
  mem.scriptData = "WindowType(0);";
  // A null image gives 0 with kClipNothing; a real 2×1 image returns 1 and leaves the script data
  // on the clipboard.
  EXPECT_EQ(clip_PutBitmap(nullptr), 0);
  EXPECT_EQ(clip_LastStatus(), kClipNothing);
  ClipImage img{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
  EXPECT_EQ(clip_PutBitmap(&img), 1);
  EXPECT_TRUE(mem.scriptData.has_value());
  EXPECT_TRUE(mem.image.has_value());
}

// ---- writer and interpreter ----

class GateScriptTest : public ScriptFixture {};

TEST_F(GateScriptTest, WriterGoldenTexts) {
  // Ports as every road places them, with their name block (here named A and B).
  model::GateRecord* in = add(main, "%STD", "Input", 100, 110);
  // Positions are written relative to the top-left corner of the selection (100,100): the Input at
  // 100,110 becomes 0,10 and the Output at 160,100 becomes 60,0.
  model::GateRecord* out = add(main, "%STD", "Output", 160, 100);
  model::gt_SetPortName(main, in, "A");
  model::gt_SetPortName(main, out, "B");
  // Connects the Output's input 1 to the Input's output 1, written as connectInput with T0 and SI.
  wire(main, out, 1, in, 1);
  ASSERT_EQ(scr_WriteSelection(window, main->FirstGate, main->FirstInstance), 1);
  EXPECT_EQ(*clipboard.scriptData,
            "WindowType(0);\n\nGATE1 = addGate(%STD,Input,0,10,1);\n\nsetIOLabel(GATE1,A);\n\n"
            "GATE2 = addGate(%STD,Output,60,0,1);\n\nsetIOLabel(GATE2,B);\n\n"
            "connectInput(GATE2,T0,GATE1,SI);\n");
  // Placed alone at 50,50, the text gate is written at 0,0, and its script name follows its
  // GateNumber.
  model::LogicRecord* other = model::ge_NewLogic("OTHER");
  model::GateRecord* t = add(other, "%STD", "Text", 50, 50, -1);
  ASSERT_TRUE(scr_SetTextBlock(other, t, 16, "Motor on"));
  ASSERT_EQ(scr_WriteSelection(window, other->FirstGate, other->FirstInstance), 1);
  EXPECT_EQ(*clipboard.scriptData, "WindowType(0);\n\nGATE" + std::to_string(t->GateNumber) +
                                       " = addGate(%STD,Text,0,0,-1);\n\nsetText(GATE" +
                                       std::to_string(t->GateNumber) + ",16,Motor on);\n");
  expectSound();
}

TEST_F(GateScriptTest, WriteThenExecuteRecreatesTheGates) {
  // compiledType provides the library type that the LIB ADD2 gate is checked against.
  model::GateTypeRecord* type = compiledType();
  model::GateRecord* in = add(main, "%STD", "Input", 100, 100, 1);
  ASSERT_TRUE(model::gt_SetPortName(main, in, "Start"));
  model::GateRecord* m = add(main, "LIB", "ADD2", 150, 100);
  ASSERT_EQ(model::subType(m), type);
  model::GateRecord* out = add(main, "%STD", "Output", 250, 100, 1);
  model::GateRecord* t = add(main, "%STD", "Text", 100, 200, -1);
  scr_SetTextBlock(main, t, 14, "a, b \"q\"");
  wire(main, m, 2, in, 1);
  wire(main, out, 1, m, 1);
  // Negating and then un-negating pin 1 leaves the pin flags that the recreated gate is later
  // compared with.
  ASSERT_TRUE(model::ge_NegatePin(main, m, 1, true));
  ASSERT_TRUE(model::ge_NegatePin(main, m, 1, false));
  double gain = 2.5;
  std::uint16_t countValue = 4464;
  // The parameter rows hold a double at byte 0, a 16-bit count at byte 8 and a string at byte 16.
  std::memcpy(reinterpret_cast<char*>(m->Extra), &gain, 8);
  std::memcpy(reinterpret_cast<char*>(m->Extra) + 8, &countValue, 2);
  std::memcpy(reinterpret_cast<char*>(m->Extra) + 16, "hello, you", 10);
  // The values are copied into each instance that has its own buffer, so the writer sees the same
  // parameters wherever it reads them.
  for (model::GateInstance* gi = main->FirstInstance; gi; gi = gi->Next)
    if (gi->GateNumber == m->GateNumber && gi->ExtraValues != m->Extra)
      std::memcpy(gi->ExtraValues, m->Extra, 40);
  ASSERT_EQ(scr_WriteSelection(window, main->FirstGate, main->FirstInstance), 1);
  // The REAL row is written with scr_FormatReal's six decimals, so 2.5 appears as "2.500000".
  EXPECT_NE(clipboard.scriptData->find("setPara(GATE2,1,\"Gain\",REAL,\"2.500000\");"), std::string::npos)
      << *clipboard.scriptData;

  model::LogicRecord* target = model::ge_NewLogic("TARGET");
  model::EditLogic(*model::TemplateDocument) = target;
  // Pasting at 500,300 moves the selection's corner (100,100) there, so each gate lands at its old
  // position minus 100 plus the paste point, and is left selected.
  ASSERT_EQ(scr_Execute(window, nullptr, 500, 300, kScriptClipboard), 0);
  ASSERT_EQ(count(target), 4);
  for (model::GateRecord *a = main->FirstGate, *b = target->FirstGate; a && b; a = a->Next, b = b->Next) {
    EXPECT_EQ(a->Kind, b->Kind);
    EXPECT_EQ(b->X, a->X - 100 + 500);
    EXPECT_EQ(b->Y, a->Y - 100 + 300);
    EXPECT_EQ(b->Selected, 1);
    for (unsigned i = 0; i < a->InputCount; ++i) {
      EXPECT_EQ(a->Inputs[i].Flags & 1, b->Inputs[i].Flags & 1);
      EXPECT_EQ(a->Inputs[i].Source != nullptr, b->Inputs[i].Source != nullptr);
      if (a->Inputs[i].Source) {
        EXPECT_EQ(a->Inputs[i].Source->Kind, b->Inputs[i].Source->Kind);
      }
    }
    for (unsigned i = 0; i < a->OutputCount; ++i) EXPECT_EQ(a->Outputs[i].Flags & 1, b->Outputs[i].Flags & 1);
  }
  // The library gate was added second, so it is the second gate of the target.
  model::GateRecord* m2 = nth(target, 1);
  double g2 = 0;
  std::uint16_t c2 = 0;
  std::memcpy(&g2, m2->Extra, 8);
  std::memcpy(&c2, reinterpret_cast<char*>(m2->Extra) + 8, 2);
  EXPECT_DOUBLE_EQ(g2, 2.5);
  EXPECT_EQ(c2, 4464);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m2->Extra) + 16), "hello, you");
  EXPECT_EQ(model::gt_PortName(nth(target, 0)), "Start");
  int height = 0;
  EXPECT_EQ(model::gt_GateText(nth(target, 3), &height), "a, b \"q\"");
  EXPECT_EQ(height, 14);
  expectSound();
}

TEST_F(GateScriptTest, IntegerKeepsItsLowSixteenBitsAndIndexesOutsideAreSkipped) {
  compiledType();
  // The INTEGER value 70000 does not fit in 16 bits and keeps only its low bits: 70000 − 65536 =
  // 4464.
  clipboard.scriptData =
      "WindowType(0);\nG = addGate(LIB,ADD2,10,10);\nsetPara(G,2,\"Count\",INTEGER,\"70000\");\n"
      "setPara(G,9,\"x\",REAL,\"1.0\");\nsetPara(G,0,\"x\",REAL,\"1.0\");\nsetGPara(G,1,\"x\",REAL,\"1.0\");\n"
      "setINo(G,99);\nsetPara(G,1,\"G\",REAL,\"\");\n";
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  std::uint16_t v = 0;
  std::memcpy(&v, reinterpret_cast<char*>(main->FirstGate->Extra) + 8, 2);
  // The other statements name rows 9 and 0 that lie outside the gate, or ask for 99 inputs, and
  // none of them changes the gate.
  EXPECT_EQ(v, 4464);
  EXPECT_EQ(main->FirstGate->InputCount, 2);
  expectSound();
}

TEST_F(GateScriptTest, ReaderRulesFromTheTable) {
  int lastCreation = 0;
  // The inserter hook is captureless, so it writes the creation value through a static pointer.
  static int* seen;
  seen = &lastCreation;
  scr_SetLibraryGateInserter([](model::LogicRecord* l, const std::string& lib, const std::string& type, int x,
                                int y, int creation) {
    *seen = creation;
    return scr_InsertIntoLogic(l, lib, type, x, y, creation);
  });
  clipboard.scriptData = "WindowType(0);\nA = addGate(%STD,Enable-SB,10,20);\n";
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  // For this statement with no fifth field, the hook is handed 20; Enable-SB is created as
  // kKindDisableLogic.
  EXPECT_EQ(lastCreation, 20);
  EXPECT_EQ(main->FirstGate->Kind, model::kKindDisableLogic);
  EXPECT_EQ(main->FirstGate->Y, 20);

  // A name entered twice names the second gate; unknown names are skipped.
  clipboard.scriptData =
      "X = addGate(%STD,Text,0,100,-1);\nX = addGate(%STD,Text,0,200,-1);\nsetText(X,12,second);\n"
      "setText(NOBODY,12,nobody);\nconnectInput(X,T0,NOBODY,SI);\n" + std::string(130, ' ') + "bad(1);\n";
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  model::GateRecord* first = nullptr;
  model::GateRecord* second = nullptr;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindText) (g->Y == 100 ? first : second) = g;
  ASSERT_TRUE(first && second);
  EXPECT_EQ(model::gt_GateText(second), "second");
  EXPECT_EQ(model::gt_GateText(first), "");

  // A script with only a WindowType makes nothing.
  clipboard.scriptData = "WindowType(0);\n";
  // A script that creates nothing returns 9.
  EXPECT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 9);
  expectSound();
}

TEST_F(GateScriptTest, WindowKindMismatchChangesNothing) {
  clipboard.scriptData = "WindowType(0);\nA = addGate(%STD,Text,0,0,-1);\n";
  // kKindSubByName is the kind of this sub window; a script marked WindowType(0) does not fit it,
  // so checking and running both give 9 and no gate is made.
  WorksheetWindowData* sub = host.newWindow(kKindSubByName, model::TemplateDocument);
  EXPECT_EQ(scr_CheckWindowType(sub, kScriptClipboard), 9);
  EXPECT_EQ(scr_Execute(sub, nullptr, 0, 0, kScriptClipboard), 9);
  EXPECT_EQ(main->FirstGate, nullptr);
  // WindowType(2) is refused in the main window and accepted in the sub window.
  clipboard.scriptData = "WindowType(2);\nA = addGate(%STD,Text,0,0,-1);\n";
  EXPECT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 9);
  EXPECT_EQ(scr_Execute(sub, nullptr, 0, 0, kScriptClipboard), 0);
}

TEST_F(GateScriptTest, PortsIntoMainAndIntoThePasteBuffer) {
  clipboard.scriptData =
      "WindowType(0);\nA = addGate(%STD,Input,0,0,1);\nB = addGate(%STD,Output,60,0,1);\n"
      "connectInput(B,T0,A,SI);\n";
  // When the edited logic is "$MAIN", the precheck gives 0 and running the port script gives 9
  // without creating anything.
  model::LogicRecord* mainLogic = model::ge_NewLogic("$MAIN");
  model::EditLogic(*model::TemplateDocument) = mainLogic;
  EXPECT_EQ(scr_PastePrecheck(window, nullptr, 100, 100, kScriptClipboard), 0);
  EXPECT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 9);
  EXPECT_EQ(mainLogic->FirstGate, nullptr);

  // With the paste buffer as the edited logic and SimLogic set, the precheck gives 1 and the
  // script runs, but the first of the two gates made is a text gate holding three spaces at height
  // 16.
  model::LogicRecord* paste = model::ge_NewLogic(" %PasteBuffer");
  model::EditLogic(*model::TemplateDocument) = paste;
  EXPECT_EQ(scr_PastePrecheck(window, nullptr, 100, 100, kScriptClipboard), 1);
  model::TemplateDocument->SimLogic = mainLogic;
  EXPECT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  ASSERT_EQ(count(paste), 2);
  int height = 0;
  EXPECT_EQ(paste->FirstGate->Kind, model::kKindText);
  EXPECT_EQ(model::gt_GateText(paste->FirstGate, &height), "   ");
  EXPECT_EQ(height, 16);
  model::TemplateDocument->SimLogic = nullptr;
  expectSound();
}

TEST_F(GateScriptTest, ReferenceScriptsRebuildEveryCall) {
  // SUB has one input; MAIN calls it twice, wired from Input gates.
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  // The Input gate in SUB becomes input pin 1 of every call of SUB.
  model::GateRecord* sin = add(sub, "%STD", "Input", 0, 0, 1);   // the call's input pin
  model::gt_SetPortName(sub, sin, "X");
  model::GateRecord* callers[2];
  for (int i = 0; i < 2; ++i) {
    model::GateRecord* src = add(main, "%STD", "Input", 100, 100 + 100 * i, 1);
    callers[i] = add(main, "", "SUB", 200, 100 + 100 * i, -1);
    ASSERT_NE(callers[i], nullptr);
    wire(main, callers[i], 1, src, 1);
  }
  // Edit SUB: record its users, add an Input gate, run the script.
  model::EditLogic(*model::TemplateDocument) = sub;
  bool written = false;
  // Writing the port script records the users of SUB and removes the two calls from MAIN, leaving
  // the two Input gates.
  scr_WritePortScript(window, written);
  ASSERT_TRUE(written);
  EXPECT_EQ(count(main), 2) << "the calls are removed";
  model::GateRecord* newIn = add(sub, "%STD", "Output", 0, 60, 1);
  model::gt_SetPortName(sub, newIn, "Y");
  // Running the script rebuilds both calls, now with SUB's new Output port, rewires each input by
  // pin name and leaves the calls unselected.
  scr_RunPortScript(window, nullptr, false);
  ASSERT_EQ(count(main), 4);
  int calls = 0;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) {
      ++calls;
      EXPECT_EQ(g->OutputCount, 1) << "the new port shows";
      ASSERT_GE(g->InputCount, 1);
      EXPECT_NE(g->Inputs[0].Source, nullptr) << "rewired by pin name";
      EXPECT_EQ(g->Selected, 0);
    }
  EXPECT_EQ(calls, 2);
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

TEST_F(GateScriptTest, AThousandGateScriptRuns) {
  std::string s = "WindowType(0);\n";
  // 1000 text gates are laid out 40 to a row, 50 units apart, each followed by its own setText.
  for (int i = 0; i < 1000; ++i)
    s += "GATE" + std::to_string(i) + " = addGate(%STD,Text," + std::to_string((i % 40) * 50) + "," +
         std::to_string((i / 40) * 50) + ",-1);\n\nsetText(GATE" + std::to_string(i) + ",12,gate " +
         std::to_string(i) + ");\n\n";
  clipboard.scriptData = s;
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  EXPECT_EQ(count(main), 1000);
  EXPECT_EQ(model::gt_GateText(nth(main, 999)), "gate 999");
}

// Built-in gates travel with their creation answers and parameter rows: each
// comes back with the counts, pin types and values it was copied with, and
// no question is asked while the script runs.
TEST_F(GateScriptTest, BuiltInGatesComeBackAsTheyWereCopied) {
  struct Case { std::uint8_t kind; std::vector<int> answers; };
  // Each case gives a kind and the integer answers its creation asks; kinds with no named constant
  // appear as their numbers.
  const Case cases[] = {
      {model::kKindAnd, {5}},       {model::kKindOr, {3}},           {4, {}},           {model::kKindCounter, {8}},
      {10, {3, 20}},                {model::kKindMemory, {2, 5}},    {14, {1, 4}},      {15, {2, 3}},
      {16, {6}},                    {17, {5}},                       {20, {3}},         {21, {4}},
      {25, {2, 4}},                 {28, {2, 3}},                    {29, {1, 3}},      {47, {5}},
      {50, {7}},                    {model::kKindBargraph, {83}},    {54, {1, 4}},      {56, {2, 3}},
      {72, {2, 4}},                 {73, {1, 5}},                    {76, {1, 2, 4, 5}}, {76, {2, 1, 6}},
      {78, {3, 1}},                 {88, {3}},                       {89, {4}},         {model::kKindStep, {}},
  };
  model::LogicRecord* target = model::ge_NewLogic("TARGET");
  for (const Case& c : cases) {
    SCOPED_TRACE(model::gt_KindName(c.kind));
    for (int a : c.answers) shellFake.integers.push_back(a);
    model::GateRecord* g = make(main, c.kind, 100, 100);
    ASSERT_NE(g, nullptr);
    // The queue must be empty afterwards, which shows creation asked exactly these answers.
    ASSERT_TRUE(shellFake.integers.empty());
    // Parameter values of its own (the rows the creation derives stay).
    std::size_t keptFirst = 0, keptCount = 0;
    // Bytes in the range that creation derives are left alone; every other byte of the rows gets a
    // pattern value (i × 7 + kind) so the copy can be compared.
    scr_KeptExtraBytes(c.kind, keptFirst, keptCount);
    auto* bytes = reinterpret_cast<std::uint8_t*>(g->Extra);
    for (std::size_t i = 0; i < std::size_t(g->ExtraCount) * 8; ++i)
      if (i < keptFirst || i >= keptFirst + keptCount) bytes[i] = std::uint8_t(i * 7 + c.kind);
    for (model::GateInstance* gi = main->FirstInstance; gi; gi = gi->Next)
      if (gi->GateNumber == g->GateNumber && gi->ExtraValues && gi->ExtraValues != g->Extra)
        std::memcpy(gi->ExtraValues, g->Extra, std::size_t(g->ExtraCount) * 8);
    ASSERT_EQ(scr_WriteSelection(window, g, main->FirstInstance), 1);

    model::EditLogic(*model::TemplateDocument) = target;
    shellFake.calls.clear();
    // No dialog may be called while the script runs, so the shell's call log must stay empty.
    ASSERT_EQ(scr_Execute(window, nullptr, 300, 200, kScriptClipboard), 0) << *clipboard.scriptData;
    model::EditLogic(*model::TemplateDocument) = main;
    EXPECT_TRUE(shellFake.calls.empty()) << shellFake.calls.front();
    ASSERT_EQ(count(target), 1) << *clipboard.scriptData;
    model::GateRecord* b = target->FirstGate;
    EXPECT_EQ(b->Kind, g->Kind);
    EXPECT_EQ(b->X, 300);
    EXPECT_EQ(b->Y, 200);
    EXPECT_EQ(b->InputCount, g->InputCount);
    EXPECT_EQ(b->OutputCount, g->OutputCount);
    EXPECT_EQ(b->ExtraCount, g->ExtraCount);
    EXPECT_EQ(b->StateCount, g->StateCount);
    EXPECT_EQ(b->VectorDimension, g->VectorDimension);
    for (unsigned i = 0; i < g->InputCount; ++i) EXPECT_EQ(b->Inputs[i].Type, g->Inputs[i].Type) << "input " << i;
    for (unsigned i = 0; i < g->OutputCount; ++i) EXPECT_EQ(b->Outputs[i].Type, g->Outputs[i].Type) << "output " << i;
    if (g->ExtraCount) {
      EXPECT_EQ(std::memcmp(b->Extra, g->Extra, std::size_t(g->ExtraCount) * 8), 0) << *clipboard.scriptData;
    }
    // Both gates are deleted so that MAIN and TARGET are empty again for the next case.
    model::ge_DeleteGate(target, b);
    model::ge_DeleteGate(main, g);
  }
  expectSound();
}

// A reference marker copied before its marker, and a Param.-Variation gate
// with the gate it stands before, come back referring to the new gates; wires
// between built-in gates are made again by pin number.
TEST_F(GateScriptTest, MarkersVariationsAndWiresOfBuiltInGates) {
  model::GateRecord* and1 = make(main, model::kKindAnd, 100, 100);
  model::GateRecord* or1 = make(main, model::kKindOr, 200, 100);
  // The AND gate's output 1 feeds the OR gate's input 2, and the OR gate's input 1 is negated.
  wire(main, or1, 2, and1, 1);
  ASSERT_TRUE(model::ge_NegatePin(main, or1, 1, true));
  model::GateRecord* integ = make(main, model::kKindIntegration, 100, 300);
  // The variation is created with AttachPlacement 2 and the markers with 1; the assert below
  // requires the variation to stand directly before the integration gate.
  model::AttachPlacement = 2;
  model::GateRecord* variation = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindParamVariation, nullptr, integ, 60, 300, variation));
  model::GateRecord* marker = nullptr;
  model::GateRecord* ref = nullptr;
  model::AttachPlacement = 1;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindMarker, nullptr, nullptr, 300, 300, marker));
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindReferenceMarker, marker, nullptr, 400, 300, ref));
  // The reference first in the list: it is written after its marker.
  model::GateRecord** link = &main->FirstGate;
  while (*link != ref) link = &(*link)->Next;
  *link = ref->Next;
  ref->Next = main->FirstGate;
  main->FirstGate = ref;
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  ASSERT_EQ(variation->Next, integ);
  // The selection is written with no instance list.
  ASSERT_EQ(scr_WriteSelection(window, main->FirstGate, nullptr), 1);
  // Back in the right order for the instance lists.
  main->FirstGate = ref->Next;
  ref->Next = nullptr;
  link = &main->FirstGate;
  while (*link) link = &(*link)->Next;
  *link = ref;

  model::LogicRecord* target = model::ge_NewLogic("TARGET");
  model::EditLogic(*model::TemplateDocument) = target;
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  model::EditLogic(*model::TemplateDocument) = main;
  ASSERT_EQ(count(target), 6) << *clipboard.scriptData;
  model::GateRecord *nAnd = nullptr, *nOr = nullptr, *nInteg = nullptr, *nVar = nullptr, *nMarker = nullptr,
                    *nRef = nullptr;
  for (model::GateRecord* g = target->FirstGate; g; g = g->Next) {
    switch (g->Kind) {
    case model::kKindAnd: nAnd = g; break;
    case model::kKindOr: nOr = g; break;
    case model::kKindIntegration: nInteg = g; break;
    case model::kKindParamVariation: nVar = g; break;
    case model::kKindMarker: nMarker = g; break;
    case model::kKindReferenceMarker: nRef = g; break;
    default: break;
    }
  }
  ASSERT_TRUE(nAnd && nOr && nInteg && nVar && nMarker && nRef) << *clipboard.scriptData;
  // Pin 2 of the OR gate is index 1 and is fed by output pin 1 of the new AND gate; the negation
  // stays on index 0.
  EXPECT_EQ(nOr->Inputs[1].Source, nAnd);
  EXPECT_EQ(nOr->Inputs[1].SourcePin, 1);
  EXPECT_EQ(nOr->Inputs[0].Flags & model::kPinNegated, model::kPinNegated);
  EXPECT_EQ(nVar->Next, nInteg) << "the variation stands before its gate";
  EXPECT_EQ(nVar->InputCount, variation->InputCount);
  // The new reference marker must point to the new marker, not to the copied one.
  EXPECT_EQ(model::subMarker(nRef), nMarker);
  expectSound();
}

// A built-in gate whose text is damaged or out of range is not made; extra
// rows outside the gate are skipped.
TEST_F(GateScriptTest, BuiltInStatementsOutOfRangeAreSkipped) {
  clipboard.scriptData =
      "WindowType(0);\n"
      "A = addKind(%STD,%And,0,0,-,99);\n"               // 24 inputs at most
      "B = addKind(%STD,%And,0,0,-);\n"                  // the answer is missing
      "C = addKind(%STD,Input,0,0,-,1);\n"               // ports have their own statement
      "D = addKind(%STD,%Nothing,0,0,-,1);\n"
      "E = addKind(%STD,%Reference-Marke,0,0,A);\n"      // no marker
      "F = addKind(%STD,%On-Delay,0,0,-);\n"
      "setExtra(F,0,0000000000000840);\n"
      "setExtra(F,1,0000000000000840);\n"                // beyond its one row
      "setExtra(F,0,00000000000008);\n";                 // not whole rows
  // Only F survives: A asks too many inputs, B lacks its answer, C is a port, D names no kind and
  // E has no marker to refer to.
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  ASSERT_EQ(count(main), 1);
  EXPECT_EQ(main->FirstGate->Kind, 4);
  double v = 0;
  std::memcpy(&v, main->FirstGate->Extra, 8);
  // Only the first setExtra applies: row 1 lies beyond F's single row, and the third text is not a
  // whole row.
  EXPECT_DOUBLE_EQ(v, 3.0);
  EXPECT_TRUE(shellFake.calls.empty());
  expectSound();
}

// A script's recorded route of a branch that starts on another wire of its
// net than the one the connection first named (the last input the output
// fed) makes the branch a branch of the wire it starts on.
TEST_F(GateScriptTest, ARecordedBranchRouteNamesTheWireItStartsOn) {
  // Probe gates measure the pin offsets of an Input and an Output and are then deleted, so the
  // script's absolute wire points can be computed.
  model::GateRecord* probeIn = add(main, "%STD", "Input", 600, 600, 1);
  model::GateRecord* probeOut = add(main, "%STD", "Output", 700, 600, 1);
  std::int16_t px, py, qx, qy;
  std::uint16_t side;
  model::gg_OutputPinPos(probeIn, 1, px, py, side);
  model::gg_InputPinPos(probeOut, 1, qx, qy, side);
  model::ge_DeleteGate(main, probeIn);
  model::ge_DeleteGate(main, probeOut);
  // The values are S's output pin (ox,oy) and the input pins of A, B and C placed at 400,100,
  // 400,300 and 400,500.
  const int ox = 100 + px, oy = 300 + py;
  const int ax = 400 + qx, ay = 100 + qy, bx = 400 + qx, by = 300 + qy, cx = 400 + qx, cy = 500 + qy;
  auto n = [](int v) { return std::to_string(v); };
  // A's route runs from S's pin along x = ox to ay and across; B's begins at A's corner (ox,ay),
  // and C's begins at (ox,200) on A's vertical segment.
  clipboard.scriptData =
      "WindowType(0);\nS = addGate(%STD,Input,100,300,1);\nA = addGate(%STD,Output,400,100,1);\n"
      "B = addGate(%STD,Output,400,300,1);\nC = addGate(%STD,Output,400,500,1);\n"
      "connectInput(A,T0,S,SI);\nconnectInput(B,T0,S,SI);\nconnectInput(C,T0,S,SI);\n"
      "setWire(A,T0," + n(ox) + "," + n(oy) + "," + n(ox) + "," + n(ay) + "," + n(ax) + "," + n(ay) + ");\n"
      "setWire(B,T0," + n(ox) + "," + n(ay) + "," + n(200) + "," + n(ay) + "," + n(200) + "," + n(by) + "," + n(bx) +
      "," + n(by) + ");\n"
      "setWire(C,T0," + n(ox) + "," + n(200) + "," + n(300) + "," + n(200) + "," + n(300) + "," + n(cy) + "," + n(cx) +
      "," + n(cy) + ");\n";
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  model::GateRecord* c = nullptr;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindOutput && g->Y == 500) c = g;
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Inputs[0].Wire, nullptr);
  // C's wire keeps its recorded first point (ox,200) and is checked as a branch of the wire it
  // starts on.
  EXPECT_EQ(c->Inputs[0].Wire->X, ox) << "the recorded route was taken";
  EXPECT_EQ(c->Inputs[0].Wire->Y, 200);
  model::CheckOptions nets;
  nets.branchesOnParents = nets.wiresStraight = nets.wiresAtPins = true;
  EXPECT_EQ(model::model_CheckLogic(*main, nets), std::vector<std::string>{});
  expectSound();
}

// A recorded route of a wire of its own starts on its output pin (or where
// wires leave the pin, 5 units out): a start a few units beside the pin (a
// pasted port whose box differs from the copied one's) is joined to the pin.
TEST_F(GateScriptTest, ARecordedRouteStartsOnItsOutputPin) {
  model::GateRecord* probeIn = add(main, "%STD", "Input", 600, 600, 1);
  model::GateRecord* probeOut = add(main, "%STD", "Output", 700, 600, 1);
  std::int16_t px, py, qx, qy;
  std::uint16_t side, inSide;
  model::gg_OutputPinPos(probeIn, 1, px, py, side);
  model::gg_InputPinPos(probeOut, 1, qx, qy, inSide);
  model::ge_DeleteGate(main, probeIn);
  model::ge_DeleteGate(main, probeOut);
  // The values are S's output pin at 100,100 and A's input pin at 400,300.
  const int ox = 100 + px, oy = 100 + py, ax = 400 + qx, ay = 300 + qy;
  // Moves 5 units away from the pin along the side the pin faces, which is where wires leave it.
  int outX = ox, outY = oy;   // where wires leave the pin
  if (side == model::kSideRight) outX += 5;
  else if (side == model::kSideLeft) outX -= 5;
  else if (side == model::kSideBottom) outY += 5;
  else outY -= 5;
  struct Case {
    int dx, dy;
    bool kept;   // the route's own start stays its first point
  };
  // A start exactly on the pin or on the exit point is kept; one 5 units inward, 3 right, 4 down
  // or 5 left is joined to the pin instead.
  const Case cases[] = {{0, 0, true}, {outX - ox, outY - oy, true}, {ox - outX, oy - outY, false},
                        {3, 0, false}, {0, 4, false}, {-5, 0, false}};
  auto n = [](int v) { return std::to_string(v); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    while (main->FirstGate) model::ge_DeleteGate(main, main->FirstGate);
    const int sx = ox + c.dx, sy = oy + c.dy;
    clipboard.scriptData = "WindowType(0);\nS = addGate(%STD,Input,100,100,1);\nA = addGate(%STD,Output,400,300,1);\n"
                           "connectInput(A,T0,S,SI);\n"
                           "setWire(A,T0," + n(sx) + "," + n(sy) + "," + n(sx) + "," + n(ay) + "," + n(ax) + "," + n(ay) + ");\n";
    ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
    model::GateRecord* a = nullptr;
    for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g->Kind == model::kKindOutput) a = g;
    ASSERT_NE(a, nullptr);
    const model::WirePoint* w = a->Inputs[0].Wire;
    ASSERT_NE(w, nullptr);
    if (c.kept) {
      EXPECT_EQ(w->X, sx);
      EXPECT_EQ(w->Y, sy);
    } else {
      EXPECT_EQ(w->X, ox) << "the wire starts on the pin";
      EXPECT_EQ(w->Y, oy);
    }
    bool through = false;   // the recorded route was taken, not a routed one
    // Some point (sx,ay) must remain, which shows the recorded route was used rather than a newly
    // routed one.
    for (; w; w = w->Next) through |= w->X == sx && w->Y == ay;
    EXPECT_TRUE(through);
    model::CheckOptions nets;
    nets.branchesOnParents = nets.wiresStraight = nets.wiresAtPins = true;
    EXPECT_EQ(model::model_CheckLogic(*main, nets), std::vector<std::string>{});
  }
  expectSound();
}

// ---- drop services ----

class DropServices : public ScriptFixture {};

TEST_F(DropServices, ADroppedOutputJoinsTheInputBeside) {
  model::GateRecord* in = add(main, "%STD", "Input", 100, 100, 1);
  std::int16_t px, py;
  std::uint16_t side;
  model::gg_OutputPinPos(in, 1, px, py, side);
  // The new Output's input pin lands 30 units right of the Input's output.
  model::GateRecord* probe = add(main, "%STD", "Output", 400, 400, 1);
  std::int16_t qx, qy;
  model::gg_InputPinPos(probe, 1, qx, qy, side);
  model::ge_DeleteGate(main, probe);
  // Places the new Output so that its input pin lies 30 units right of the Input's output pin, on
  // the same line.
  int x = in->X + px + 30 - qx, y = in->Y + py - qy;
  model::GateRecord* out = scr_DropService(window, "%STD", "Output", x, y, 0);
  ASSERT_NE(out, nullptr);
  // The drop connects the pins and names the Output Out1.
  EXPECT_EQ(out->Inputs[0].Source, in);
  // An Output gate is an output of the calls: named among the outputs.
  EXPECT_EQ(model::gt_PortName(out), "Out1");
  // Farther than 50 units: nothing joins.
  model::GateRecord* far = scr_DropService(window, "%STD", "Output", x + 200, y + 200, 0);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->Inputs[0].Source, nullptr);
  EXPECT_EQ(model::gt_PortName(far), "Out2");
  // A binary output beside a REAL input: another colour class, nothing joins
  // (and no pin type is changed by a connection the drop tries).
  model::GateRecord* binary = add(main, "%STD", "Input", 100, 500, 1);
  // Gives this Input's output pin type 1; the dropped Output must neither connect to it nor change
  // that type.
  binary->Outputs[0].Type = 1;
  model::GateRecord* other = scr_DropService(window, "%STD", "Output", binary->X + px + 30 - qx, binary->Y + py - qy, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Inputs[0].Source, nullptr);
  EXPECT_EQ(binary->Outputs[0].Type, 1);
  expectSound();
}

// A port dropped beside a pin it does not share a line with is joined to it
// by an axis-parallel wire that starts and ends on the two pins.
TEST_F(DropServices, ADroppedPortJoinsItsNeighbourByAnAxisParallelWire) {
  model::GateRecord* probe = add(main, "%STD", "Output", 400, 400, 1);
  std::int16_t qx, qy;
  std::uint16_t side;
  model::gg_InputPinPos(probe, 1, qx, qy, side);
  model::ge_DeleteGate(main, probe);
  struct Case {
    int dx, dy;
  };
  int row = 0;
  // Each case offsets the dropped Output's input pin from the Input's output pin, and each Input
  // is placed 150 units below the last.
  for (Case c : {Case{30, 0}, Case{30, 15}, Case{25, -20}, Case{5, 40}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    model::GateRecord* in = add(main, "%STD", "Input", 100, 100 + 150 * row++, 1);
    std::int16_t px, py;
    model::gg_OutputPinPos(in, 1, px, py, side);
    model::GateRecord* out = scr_DropService(window, "%STD", "Output", in->X + px + c.dx - qx, in->Y + py + c.dy - qy, 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Inputs[0].Source, in);
    const model::WirePoint* w = out->Inputs[0].Wire;
    ASSERT_NE(w, nullptr);
    // The wire's first point is the Input's output pin, and each following segment keeps either x
    // or y.
    EXPECT_EQ(w->X, in->X + px);
    EXPECT_EQ(w->Y, in->Y + py);
    for (; w->Next; w = w->Next) EXPECT_TRUE(w->X == w->Next->X || w->Y == w->Next->Y) << w->X << "," << w->Y;
  }
  model::CheckOptions nets;
  nets.wiresStraight = nets.wiresAtPins = true;
  for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument, nets)) ADD_FAILURE() << e;
  expectSound();
}

// Both drops end the new gate's run-time state as a placed gate does (the
// block may ask its parameters then), with the new gate as the document's
// current gate.
TEST_F(DropServices, ADroppedBlockEndsItsRunStateAsAPlacedGate) {
  // The hook is captureless, so it collects into a static vector; only calls with reason 2 record
  // the document's current gate.
  static std::vector<model::GateRecord*> ended;
  ended.clear();
  engineHooks().sim_EndGate = [](model::DocumentRecord* d, std::uint16_t reason) {
    if (reason == 2) ended.push_back(d ? d->CurrentGate : nullptr);
  };
  model::GateRecord* out = scr_DropService(window, "%STD", "Output", 300, 300, 0);
  ASSERT_NE(out, nullptr);
  // The drop service ends the run state once, with the new Output as the current gate.
  EXPECT_EQ(ended, std::vector<model::GateRecord*>{out});
  model::GateRecord* replaced = scr_DropItemAt(window, "%STD", "Input", out->X + 5, out->Y + 5);
  ASSERT_NE(replaced, nullptr);
  // Replacing it by a drop at the gate adds a second call, for the replacing gate.
  EXPECT_EQ(ended, (std::vector<model::GateRecord*>{out, replaced}));
  engineHooks().sim_EndGate = nullptr;
  expectSound();
}

TEST_F(DropServices, ADroppedTextAsksItsTextOf255Characters) {
  // The first text answer has 300 characters and is cut to 255; the second cancels the dialog.
  host.textAnswers = {std::string(300, 'w'), "<cancel>"};
  model::GateRecord* t = scr_DropService(window, "%STD", "Text", 100, 100, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(model::gt_GateText(t), std::string(255, 'w'));
  // Cancelling the text dialog deletes the gate just made and gives null, so only the first text
  // gate remains.
  EXPECT_EQ(scr_DropService(window, "%STD", "Text", 200, 100, 0), nullptr) << "Cancel deletes the gate";
  EXPECT_EQ(count(main), 1);
  // An unknown library and type give null.
  EXPECT_EQ(scr_DropService(window, "NOLIB", "NOTYPE", 200, 100, 0), nullptr);
  expectSound();
}

TEST_F(DropServices, DropItemAtReplacesTheGateAndKeepsItsWiring) {
  model::GateRecord* in = add(main, "%STD", "Input", 100, 100, 1);
  model::GateRecord* out = add(main, "%STD", "Output", 200, 100, 1);
  wire(main, out, 1, in, 1);
  // A drop on an empty spot gives null and leaves both gates and their wire as they were.
  EXPECT_EQ(scr_DropItemAt(window, "%STD", "Output", 700, 700), nullptr) << "an empty spot";
  EXPECT_EQ(count(main), 2);
  EXPECT_EQ(out->Inputs[0].Source, in);
  // A drop inside the Output replaces it at the same position with the same source, unselected,
  // and leaves the editor in state 0.
  model::GateRecord* replaced = scr_DropItemAt(window, "%STD", "Output", 205, 105);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(count(main), 2);
  EXPECT_EQ(replaced->X, 200);
  EXPECT_EQ(replaced->Inputs[0].Source, in);
  EXPECT_EQ(replaced->Selected, 0);
  EXPECT_EQ(editorState(), 0u);
  expectSound();
}

TEST_F(DropServices, LabelsDeleteTheUsersAndPictureUsesRefreshTheInsertBox) {
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  add(sub, "%STD", "Input", 0, 0, 1);
  add(main, "", "SUB", 100, 100, -1);
  model::LogicRecord* picture = model::ge_NewLogic("999FBPICW");
  add(picture, "", "SUB", 0, 0, -1);
  model::EditLogic(*model::TemplateDocument) = sub;
  // A script run in SUB that adds a labelled port deletes the calls of SUB in MAIN; the label "Z
  // b" keeps its space.
  clipboard.scriptData = "WindowType(0);\nA = addGate(%STD,Input,0,100,1);\nsetIOLabel(A,Z b);\n";
  ASSERT_EQ(scr_Execute(window, nullptr, 0, 0, kScriptClipboard), 0);
  EXPECT_EQ(count(main), 0) << "the users are deleted";
  EXPECT_EQ(model::gt_PortName(nth(sub, 1)), "Z b");
  // A port dropped into SUB rebuilds the calls; the one in the picture logic
  // is not rebuilt, but the insert box is refreshed.
  add(main, "", "SUB", 100, 100, -1);
  add(picture, "", "SUB", 0, 0, -1);
  // The drop adds an Output port to SUB: MAIN's call is rebuilt with one output, the picture logic
  // is left with no gates, and the insert box is refreshed once.
  ASSERT_NE(scr_DropService(window, "%STD", "Output", 100, 300, 0), nullptr);
  EXPECT_EQ(host.insertBoxRefreshes, 1);
  ASSERT_EQ(count(main), 1);
  EXPECT_EQ(main->FirstGate->OutputCount, 1) << "rebuilt with the new port";
  EXPECT_EQ(count(picture), 0);
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}
