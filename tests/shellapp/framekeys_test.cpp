// The frame over the real editor: the help window that a help request
// opened closes with the frame.
#include "editor_frame_fixture.h"
#include "platform/uisink.h"
#include "shell/help.h"
#include "zerloapp/helpviewer.h"

#include <fstream>

namespace zapp {
namespace {

class FrameKeysTest : public EditorFrameTest {};

// A help page opens in the program's help window; the frame's close asks the
// help to quit, which closes the window.
TEST_F(FrameKeysTest, TheHelpWindowClosesWithTheFrame) {
  const fs::path help = dir / "ZERLO.HLP";
  std::ofstream(help) << "help\n";
  std::ofstream(dir / "ZERLO.HLP.idx") << "context 602 start.html\n";
  std::ofstream(dir / "start.html") << "<html><body><p>Start</p></body></html>\n";
  HelpViewer viewer;
  plat::ui::ScopedSink scope(std::make_shared<HelpSink>(viewer));
  plat::ui::HelpRequest page;
  page.file = help.string();
  page.context = 602;
  ASSERT_TRUE(plat::ui::help(page));
  EXPECT_TRUE(viewer.isOpen());
  EXPECT_EQ(fs::path(viewer.page()).filename(), "start.html");
  // An unknown context opens nothing and leaves the window as it is.
  page.context = 9999;
  EXPECT_FALSE(plat::ui::help(page));
  EXPECT_TRUE(viewer.isOpen());

  open(project);
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(frame->shutDownDone);
  EXPECT_FALSE(viewer.isOpen()) << "the frame's close closed the help";
}

} // namespace
} // namespace zapp
