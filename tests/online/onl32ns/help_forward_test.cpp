// The named server's help goes to the help window of a running main
// program: the frame the request names, the logged-in clients (the last
// login first), then any other instance; a request no frame takes comes back
// with why not, for the server to tell the user.
#include "private_runtime_dir.h"
#include "dialogkit/helpmessage.h"
#include "onl32ns/help_forward.h"
#include "onl32ns/server_core.h"
#include "platform/endpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <unistd.h>

namespace onl32ns {
namespace {

TEST(HelpForward, FramesInTheirOrder) {
  const std::vector<std::pair<std::uint32_t, std::string>> live = {
      {11, "Obel-L|1"}, {12, "Obel-L|2"}, {13, "Obel-L|3"}, {20, "ZRLServer|ONL32NS"}, {21, "Obel-L"}};
  EXPECT_EQ(helpFrames(13, {11, 12}, live), (std::vector<std::string>{"Obel-L|3", "Obel-L|2", "Obel-L|1"}));
  EXPECT_EQ(helpFrames(0, {11, 20, 12}, live), (std::vector<std::string>{"Obel-L|2", "Obel-L|1", "Obel-L|3"}));
  EXPECT_EQ(helpFrames(20, {}, live), (std::vector<std::string>{"Obel-L|1", "Obel-L|2", "Obel-L|3"}))
      << "an owner that is no frame, the server itself, is passed over";
  EXPECT_TRUE(helpFrames(0, {}, {{20, "ZRLServer|ONL32NS"}}).empty());
}

// A frame of this test process: answers as the main program's does and keeps
// the requests it was sent.
struct Frame {
  std::mutex mu;
  std::vector<plat::ui::HelpRequest> seen;
  std::int64_t answer = kit::kHelpShown;
  std::unique_ptr<plat::ipc::Endpoint> ep;
  explicit Frame(const std::string& name) {
    ep = plat::ipc::Endpoint::create(name, [this](const plat::ipc::Message& m) {
      plat::ipc::Answer a;
      if (auto r = kit::helpRequestOf(m)) {
        std::lock_guard<std::mutex> lock(mu);
        seen.push_back(*r);
        a.result = answer;
      }
      return a;
    });
  }
};

std::string frameName(int n) { return "Obel-L|" + std::to_string(getpid() % 100000) + "-" + std::to_string(n); }

TEST(HelpForward, TheFirstFrameThatTakesItShowsIt) {
  plat::ui::HelpRequest r;
  r.file = "/z/ENGLISH/TRMD001DLG.HLP";
  r.context = 1;
  Frame refuses(frameName(1)), explains(frameName(2)), shows(frameName(3));
  ASSERT_TRUE(refuses.ep && explains.ep && shows.ep);
  refuses.answer = 0;
  explains.answer = kit::kHelpExplained;
  HelpForwarded f = forwardHelp(r, {frameName(1), frameName(3)});
  EXPECT_TRUE(f.shown);
  EXPECT_TRUE(f.answered);
  ASSERT_EQ(shows.seen.size(), 1u);
  EXPECT_EQ(shows.seen[0].file, r.file);
  EXPECT_EQ(shows.seen[0].context, 1u);
  EXPECT_EQ(refuses.seen.size(), 1u) << "asked first, took nothing";
  // The help window says why not there: nothing more to tell here.
  f = forwardHelp(r, {frameName(2), frameName(3)});
  EXPECT_FALSE(f.shown);
  EXPECT_TRUE(f.answered);
  EXPECT_EQ(shows.seen.size(), 1u);
}

TEST(HelpForward, NoFrameToShowItSaysWhyNot) {
  plat::ui::HelpRequest r;
  r.file = "/z/ENGLISH/ZERLO.HLP";
  r.byKeyword = true;
  r.keyword = "contents";
  HelpForwarded f = forwardHelp(r, {});
  EXPECT_FALSE(f.answered);
  EXPECT_EQ(f.why, serverText(650));
  Frame refuses(frameName(4));
  refuses.answer = 0;
  f = forwardHelp(r, {frameName(4)});
  EXPECT_FALSE(f.answered);
  EXPECT_EQ(f.why, serverText(650));
  f = forwardHelp(r, {frameName(5)}, 500);   // nobody there
  EXPECT_FALSE(f.answered);
  EXPECT_EQ(f.why, serverText(651));
  r.file = "/" + std::string(300, 'x') + ".HLP";
  f = forwardHelp(r, {frameName(4)});
  EXPECT_FALSE(f.answered);
  EXPECT_EQ(f.why, serverText(652));
  for (int id : {650, 651, 652}) EXPECT_NE(std::string(serverText(id)).find("help"), std::string::npos);
}

} // namespace
} // namespace onl32ns
