// The instance endpoint takes only the instance protocol's messages, with
// values in their ranges: another process of the user cannot send the frame
// commands, a close or a sheet of 65535 x 65535 through it.
#include "zerloapp/instances.h"

#include "dialogkit/helpmessage.h"
#include "platform/uisink.h"

#include <gtest/gtest.h>

namespace zapp {
namespace {

std::int64_t size(int w, int h) { return std::int64_t(w) << 16 | h; }

TEST(InstanceMessages, OnlyTheProtocolsMessagesAndValuesPass) {
  struct Case {
    std::uint32_t msg;
    std::int64_t w, l;
    bool passes;
  };
  const Case cases[] = {
      {kInstanceQuery, 0, 0, true},
      {kInstanceQuery, 1, 0, true},
      {kInstanceQuery, 1000, 0, true},
      {kInstanceQuery, 1001, size(1600, 1130), true},
      {kInstanceQuery, 1001, size(1130, 1600), true},
      {kInstanceQuery, 1001, size(2500, 1770), true},
      {kInstanceQuery, 1001, size(885, 1250), true},
      {kInstanceQuery, 1001, size(65535, 65535), false},
      {kInstanceQuery, 1001, size(1600, 885), false},
      {kInstanceQuery, 1001, size(0, 1130), false},
      {kInstanceQuery, 1001, -1, false},
      {kInstanceQuery, 1001, std::int64_t(1) << 40 | size(1600, 1130), false},
      {kInstanceQuery, 2, 0, false},
      {kInstanceQuery, -1, 0, false},
      {kStopRequest, 0, 0, true},
      {kInterfaceChanged, 0, 0, true},
      {kStopRequest, 1, 0, false},
      {0x0010, 0, 0, false},          // a close
      {0x0111, 203, 0, false},        // a command
      {kWmUser + 41, 0, 0, false},    // the start screen's end
      {kWmUser + 44, 0, 0, false},
      {0, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inst_IsProtocolMessage(c.msg, c.w, c.l), c.passes)
        << "message " << c.msg << " " << c.w << " " << c.l;
}

// Help asked for in another process (the named server's diagnosis window)
// reaches this program's help: by context and by key word, with the help
// file it names; the answer says whether a page shows or the help window
// says why not. A message naming anything but an absolute ".HLP" file, and
// every other message, is no help request.
TEST(InstanceMessages, HelpOfAnotherProcessReachesTheProgramsHelp) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  plat::ui::HelpRequest byContext;
  byContext.file = "/z/ENGLISH/TRMD001DLG.HLP";
  byContext.context = 1;
  plat::ui::HelpRequest byWord;
  byWord.file = "/z/ENGLISH/ZERLO.HLP";
  byWord.byKeyword = true;
  byWord.keyword = "Interface Settings";
  const auto m1 = kit::helpRequestMessage(byContext);
  const auto m2 = kit::helpRequestMessage(byWord);
  ASSERT_TRUE(m1 && m2);
  sink->answerHelp(true);
  sink->answerHelp(false);
  const auto a1 = inst_OnHelpMessage(*m1);
  const auto a2 = inst_OnHelpMessage(*m2);
  ASSERT_TRUE(a1 && a2);
  EXPECT_EQ(a1->result, kit::kHelpShown);
  EXPECT_EQ(a2->result, kit::kHelpExplained);
  const auto helps = sink->helps();
  ASSERT_EQ(helps.size(), 2u);
  EXPECT_EQ(helps[0].file, byContext.file);
  EXPECT_FALSE(helps[0].byKeyword);
  EXPECT_EQ(helps[0].context, 1u);
  EXPECT_EQ(helps[1].file, byWord.file);
  EXPECT_TRUE(helps[1].byKeyword);
  EXPECT_EQ(helps[1].keyword, "Interface Settings");
  // No help file known to the asker: the help window says so.
  plat::ui::HelpRequest none = byContext;
  none.file.clear();
  ASSERT_TRUE(inst_OnHelpMessage(*kit::helpRequestMessage(none)));
  EXPECT_EQ(sink->helps().back().file, "");
  // Not help requests: other files, other messages, quits, texts too long.
  for (const char* file : {"/z/ENGLISH/notes.txt", "ENGLISH/ZERLO.HLP", "/z/ENGLISH/X.HLP\n"}) {
    plat::ui::HelpRequest r = byContext;
    r.file = file;
    const auto m = kit::helpRequestMessage(r);
    ASSERT_TRUE(m);
    EXPECT_FALSE(inst_OnHelpMessage(*m)) << file;
  }
  plat::ipc::Message other;
  other.msg = kInstanceQuery;
  EXPECT_FALSE(inst_OnHelpMessage(other));
  plat::ui::HelpRequest quit;
  quit.quit = true;
  EXPECT_FALSE(kit::helpRequestMessage(quit));
  plat::ui::HelpRequest huge = byContext;
  huge.file = "/" + std::string(300, 'x') + ".HLP";
  EXPECT_FALSE(kit::helpRequestMessage(huge));
  EXPECT_EQ(sink->helps().size(), 3u);
}

} // namespace
} // namespace zapp
