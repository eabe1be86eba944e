// The server shows nothing once it serves: a box raised while a request is
// handled (the device description reader's warning of a sub-element of an
// area without any) is logged, answered at once and fails that request.
#include "fake_online.h"
#include "onl32ns/server_core.h"
#include "onl32ns/server_sink.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace onl32ns {
namespace {

using test::FakeConverter;
using test::FakeOnline;
using plat::ui::ScriptedSink;

// The reader's answer to DW5.3: the element's address with warning 6 (as a
// box) and 2, "found but the area has no sub-elements".
struct WarningOnline : FakeOnline {
  int getSizeAndAddressOfVarValue(VariableRef& ref) override {
    const int r = FakeOnline::getSizeAndAddressOfVarValue(ref);
    if (r && ref.element >= 0) {
      plat::ui::messageBox("Warning !   Memory " + ref.area + " contents no subelements.", "DdfReader.dll",
                           plat::ui::MB_OK | plat::ui::MB_ICONHAND);
      return 2;
    }
    return r;
  }
};

struct Logged {
  std::mutex mu;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> fn() {
    return [this](const std::string& l) {
      std::lock_guard<std::mutex> lock(mu);
      lines.push_back(l);
    };
  }
};

TEST(ServerSink, BoxesAwayFromTheGuiThreadAreLoggedAndAnsweredAtOnce) {
  auto shown = std::make_shared<ScriptedSink>();
  Logged log;
  ServerSink sink(shown, std::this_thread::get_id(), log.fn());
  // On the GUI thread (the diagnosis window's boxes): shown.
  shown->answerBox(plat::ui::IDCANCEL);
  EXPECT_EQ(sink.messageBox("here", "GUI", plat::ui::MB_OKCANCEL), plat::ui::IDCANCEL);
  EXPECT_EQ(shown->shown().size(), 1u);
  EXPECT_EQ(sink.unshown(), 0u);
  // Elsewhere: logged with the default answer, counted, never shown.
  std::async(std::launch::async, [&] {
    EXPECT_EQ(sink.messageBox("away", "DdfReader.dll", plat::ui::MB_YESNO | plat::ui::MB_DEFBUTTON2), plat::ui::IDNO);
    std::string answer = "x";
    EXPECT_FALSE(sink.prompt("name?", "ONL32NS", answer));
  }).get();
  EXPECT_EQ(shown->shown().size(), 1u);
  EXPECT_EQ(sink.unshown(), 2u);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "DdfReader.dll: away");
  // Without a GUI thread every box is logged.
  ServerSink headless(shown, std::thread::id(), log.fn());
  EXPECT_EQ(headless.messageBox("t", "c", plat::ui::MB_OK), plat::ui::IDOK);
  EXPECT_EQ(headless.unshown(), 1u);
  EXPECT_EQ(shown->shown().size(), 1u);
}

struct ServerWithSink : ::testing::Test {
  WarningOnline online;
  FakeConverter conv;
  Logged log;
  std::shared_ptr<ScriptedSink> shown = std::make_shared<ScriptedSink>();
  // The GUI thread is another one: the requests are handled away from it.
  std::shared_ptr<ServerSink> sink =
      std::make_shared<ServerSink>(shown, std::thread::id(), log.fn());
  std::unique_ptr<plat::ui::ScopedSink> scope;
  std::unique_ptr<ServerCore> core;

  void SetUp() override {
    ServerHooks h;
    h.unshownBoxes = [s = sink] { return s->unshown(); };
    core = std::make_unique<ServerCore>(online, h);
    core->setConverter(&conv);
    online.vars["DW"] = {0x1000, 2};
    scope = std::make_unique<plat::ui::ScopedSink>(sink);
  }
  std::optional<std::string> q(const std::string& t) {
    Reply r = core->query(t);
    return r.hasText ? std::optional<std::string>(r.text) : std::nullopt;
  }
};

TEST_F(ServerWithSink, AWarningOfTheDescriptionFailsItsRequestAndTheNextOneAnswers) {
  EXPECT_EQ(core->command("COMM=ON").number, 1);
  EXPECT_FALSE(q("DW5.3").has_value());
  EXPECT_TRUE(online.watched.empty()) << "nothing entered into the watch list";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "DdfReader.dll: Warning !   Memory DW contents no subelements.");
  EXPECT_TRUE(shown->shown().empty());
  EXPECT_EQ(q("MODE").value_or("<none>"), "Stop");
  EXPECT_EQ(q("DW5").value_or("<none>"), "???");   // a plain read goes on as before
  EXPECT_EQ(online.watched.size(), 1u);
  // A write of such a name writes nothing.
  EXPECT_EQ(core->command("DW5.3=7").number, 0);
  EXPECT_TRUE(online.writes.empty());
  EXPECT_EQ(core->command("DW5=7").number, 1);
  EXPECT_EQ(online.writes.size(), 1u);
  EXPECT_EQ(log.lines.size(), 2u);
}

} // namespace
} // namespace onl32ns
